/*
 * Reads and writes the fixed-width query-mask records and turns a table's mask into a SELECT
 * column list. codificar and decodificar map a record to and from its 1,202 Windows-1252 bytes.
 * agregarMascaras appends encoded records after the file's last record, and buscarMascara scans
 * from record 1 for the first record whose key matches. CamposMascaraConsulta scans the same way
 * but stores every record it reads in the shared gMascaraConsulta, so afterwards that global holds
 * the matching record, or else the last record read. Table names are compared trimmed and ignoring
 * case throughout.
 */
#include "lookup/mascaras.h"

#include "core/config.h"
#include "lookup/anchos.h"
#include "lookup/lib_clscons3.h"
#include "lookup/rutas.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/textfile.h"

#include <QFileInfo>

// The shared record buffer: CamposMascaraConsulta overwrites it with each record it reads.
RegMascaraConsulta ModGlobal::gMascaraConsulta;

namespace {

// Widths of the four fields; with the CR LF that ends each record they add up to 1,202,
// LargoRegistroMascara.
constexpr int LargoTitulo = 100;
constexpr int LargoTabla = 100;
constexpr int LargoCampos = 500;
constexpr int LargoExtra = 500;

// A fixed-length field: cut at its width or padded with blanks.
QByteArray campoFijo(const QString &texto, int largo)
{
    // The cut is made after conversion, so the width counts Windows-1252 bytes; left() never
    // returns more than largo bytes, so the padding count is never negative, e.g. "ABC" with largo
    // 5 gives "ABC  ".
    QByteArray bytes = rt::toCp1252(texto).left(largo);
    bytes.append(QByteArray(largo - bytes.size(), ' '));
    return bytes;
}

// Both sides are trimmed before the case-blind comparison, so " clientes" matches "CLIENTES ".
bool mismaTabla(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray RegMascaraConsulta::codificar() const
{
    QByteArray bytes;
    bytes.reserve(consultas::LargoRegistroMascara);
    bytes += campoFijo(Titulo, LargoTitulo);
    bytes += campoFijo(Tabla, LargoTabla);
    bytes += campoFijo(Campos, LargoCampos);
    bytes += campoFijo(Extra, LargoExtra);
    // The CR LF takes the last two of the 1,202 bytes and ends each record as a text line.
    bytes += "\r\n";
    return bytes;
}

RegMascaraConsulta RegMascaraConsulta::decodificar(const QByteArray &bytes)
{
    RegMascaraConsulta r;
    int desde = 0;
    // leer reads the next largo bytes and advances the cursor, so the four calls must stay in the
    // record's field order; a short record yields short or empty fields instead of failing.
    auto leer = [&](int largo) {
        const QString texto = rt::fromCp1252(bytes.mid(desde, largo));
        desde += largo;
        return texto;
    };
    r.Titulo = leer(LargoTitulo);
    r.Tabla = leer(LargoTabla);
    r.Campos = leer(LargoCampos);
    r.Extra = leer(LargoExtra);
    return r;
}

QString RegMascaraConsulta::clave() const
{
    return gFunciones().QuitarCaracteres(Tabla, QString(QChar(0)), QString(QChar(255))).trimmed();
}

namespace consultas {

const QList<RegMascaraConsulta> &mascarasBasicas()
{
    // Each entry gives Titulo, Tabla, Campos and Extra in field order; the empty Extra is written
    // as 500 blanks.
    static const QList<RegMascaraConsulta> mascaras = {
        { "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", {} },
        { "CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|", {} },
        { "PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", {} },
        { "CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|", {} },
        { "VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|", {} },
        { "TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", {} },
        { "MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|", {} },
        { "CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|", {} },
        { "TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|", {} },
        { "UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|", {} },
        { "DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|", {} },
    };
    return mascaras;
}

void agregarMascaras(const QString &ruta, const QList<RegMascaraConsulta> &registros)
{
    rt::RecordFile archivo(resolverRuta(ruta), LargoRegistroMascara);
    for (const RegMascaraConsulta &r : registros) {
        // Tabla is kept exactly as given while the other three fields are trimmed; readers trim
        // Tabla anyway when they build the key.
        const RegMascaraConsulta limpio { r.Titulo.trimmed(), r.Tabla, r.Campos.trimmed(),
            r.Extra.trimmed() };
        // Records are numbered from 1, so recordCount() + 1 is the slot after the last whole
        // record, and on an empty file the first write goes to record 1; the count is asked again
        // for each record.
        archivo.write(archivo.recordCount() + 1, limpio.codificar());
    }
    archivo.close();
}

std::optional<RegMascaraConsulta> buscarMascara(const QString &ruta, const QString &tabla)
{
    rt::RecordFile archivo(
        resolverRuta(ruta), LargoRegistroMascara, rt::RecordFile::Access::ReadOnly);
    const qint64 cantidad = archivo.recordCount();
    // The first match ends the scan, so a duplicate mask for the same table further on is never
    // returned.
    for (qint64 n = 1; n <= cantidad; ++n) {
        RegMascaraConsulta r = RegMascaraConsulta::decodificar(archivo.read(n));
        if (mismaTabla(r.clave(), tabla))
            return r;
    }
    return std::nullopt;
}

} // namespace consultas

namespace ModGlobal {

void AgregarMascarasBasicas()
{
    // Nothing is checked before appending, so a second call stores every default mask again;
    // readers keep finding the first copies.
    consultas::agregarMascaras(gConsulta().gRutaMascaraConsultas, consultas::mascarasBasicas());
}

void AgregarMascarasTropa(const QString &Tabla)
{
    struct Tropa
    {
        const char *tabla;
        const char *titulo;
        const char *campos;
        const char *anchos;
    };
    // Each entry gives a table, its mask title, its column list and a widths line holding one
    // width per column, in column order and ended by "|".
    static const Tropa tropas[] = {
        { "v_mv_tropa", "TROPA", "|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|",
            "1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|" },
        { "V_MV_TROPA_STOCK", "TROPA_STOCK",
            "|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|",
            "1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|" },
    };
    for (const Tropa &t : tropas) {
        // The name must equal the entry's table ignoring case; it is not trimmed first.
        if (Tabla.compare(QLatin1String(t.tabla), Qt::CaseInsensitive) != 0)
            continue;
        try {
            // The mask goes to CONSULTAS.VLX in the application folder, not to the path in
            // gConsulta().gRutaMascaraConsultas used by AgregarMascarasBasicas.
            const QString ruta
                = consultas::rutaEnCarpeta(rt::appPath(), QStringLiteral("CONSULTAS.VLX"));
            consultas::agregarMascaras(
                ruta, { { QLatin1String(t.titulo), Tabla, QLatin1String(t.campos), {} } });
        } catch (const ErrorVB &) {
            // A failed append returns before the widths are saved, so a widths line is only
            // written after its mask.
            return;
        }
        // Tabla as passed, not the entry's spelling, is stored as the key of both the mask and its
        // widths.
        GuardarAnchosConsulta(Tabla, QLatin1String(t.anchos));
        return;
    }
}

void CamposMascaraConsulta(const QString &Tabla, QString &Campos, QString &PrimerCampo)
{
    static const QString stk = QStringLiteral("STK_MA_ARTICULOS");
    static const QString articulos = QStringLiteral("V_MA_ARTICULOS");
    // Only PrimerCampo is cleared; when there is no file or no match, the caller's Campos stays as
    // passed, and only a blank one becomes "*".
    PrimerCampo.clear();
    const QString ruta = consultas::resolverRuta(gConsulta().gRutaMascaraConsultas);
    if (!ruta.isEmpty() && QFileInfo(ruta).isFile()) {
        const KoruVal2::Funciones &f = gFunciones();
        // armar turns "|A|B|" into "A,B". For the two article tables, each column is prefixed with
        // the requested table's name: after LimpiarCampoFijo and dropping the last bar,
        // "|DESCRIPCION|IDARTICULO" becomes
        // ",V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO", and the leading comma is
        // removed below.
        auto armar = [&](const RegMascaraConsulta &r) {
            QString campos = r.Campos;
            QString prefijo;
            if (mismaTabla(Tabla, stk))
                prefijo = stk;
            else if (mismaTabla(Tabla, articulos))
                prefijo = articulos;
            if (!prefijo.isEmpty()) {
                campos = f.LimpiarCampoFijo(campos);
                if (campos.endsWith(QLatin1Char('|')))
                    campos.chop(1);
                campos = f.Reemplazar(
                    campos, QStringLiteral("|"), QLatin1Char(',') + prefijo + QLatin1Char('.'));
            } else {
                campos = f.Reemplazar(campos, QStringLiteral("|"), QStringLiteral(","));
            }
            // The trim removes the padding blanks before the edge commas are checked, e.g.
            // ",RAZON_SOCIAL,CODIGO,   " ends as "RAZON_SOCIAL,CODIGO".
            campos = campos.trimmed();
            if (campos.startsWith(QLatin1Char(',')))
                campos.remove(0, 1);
            if (campos.endsWith(QLatin1Char(',')))
                campos.chop(1);
            Campos = campos;
            // A single column has no "," and is its own first column.
            PrimerCampo = campos.section(QLatin1Char(','), 0, 0);
        };
        rt::RecordFile archivo(
            ruta, consultas::LargoRegistroMascara, rt::RecordFile::Access::ReadOnly);
        const qint64 cantidad = archivo.recordCount();
        for (qint64 n = 1; n <= cantidad; ++n) {
            gMascaraConsulta = RegMascaraConsulta::decodificar(archivo.read(n));
            const QString clave = gMascaraConsulta.clave();
            if (mismaTabla(clave, Tabla)) {
                armar(gMascaraConsulta);
                break;
            }
            // For STK_MA_ARTICULOS, the V_MA_ARTICULOS record also serves: its columns get the
            // stock table's prefix, plus Deposito and, with gMostrarStockenConsultas, Stock and
            // PuntoPedido. Whichever of the two records comes first in the file decides.
            if (mismaTabla(clave, articulos) && mismaTabla(Tabla, stk)) {
                armar(gMascaraConsulta);
                Campos += gMostrarStockenConsultas ? QStringLiteral(",Deposito,Stock,PuntoPedido")
                                                   : QStringLiteral(",Deposito");
                break;
            }
        }
    }
    // "*" selects every column when Campos is still blank here.
    if (Campos.trimmed().isEmpty())
        Campos = QStringLiteral("*");
}

} // namespace ModGlobal
