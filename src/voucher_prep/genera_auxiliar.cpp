/*
 * Drives the whole preparation. It reads every selected V_MV_CPTE row into memory, then opens one
 * transaction on gDB and deletes the workstation's rows unless Agregar is set. Then, voucher by
 * voucher, it fills the shared Preparacion with derived values and runs the row-writing steps in a
 * fixed order. A LlamadaFallida or ErrorVB rolls back an open transaction, writes one line to
 * VXERR.LOG and makes the function return false. gCamposValores is cleared on both the success
 * path and the failure path.
 */
#include "voucher_prep/genera_auxiliar.h"

#include "voucher_prep/letras.h"
#include "voucher_prep/observaciones.h"
#include "voucher_prep/pasos_lineas.h"
#include "voucher_prep/preparacion.h"
#include "voucher_prep/seleccion.h"

#include "core/config.h"
#include "core/errors.h"
#include "db/db_dll.h"
#include "db/sql_builders.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <QList>

namespace ModGlobal {

namespace {

using voucher_prep::FilaComprobante;
using voucher_prep::LlamadaFallida;
using voucher_prep::Preparacion;

// The routine name that each VXERR.LOG line is tagged with.
const QString kRutina = QStringLiteral("GeneraAuxiliarComprobantes");

// Copies every column of every row by name into a FilaComprobante, so that the steps later read
// p.Fila without an open recordset.
QList<FilaComprobante> leerSeleccion(Preparacion &p, const QString &condicion)
{
    QList<FilaComprobante> filas;
    const auto rs = p.Abrir(QStringLiteral("SELECT * FROM V_MV_CPTE ") + condicion);
    const auto &campos = rs->Fields();
    while (!rs->Eof()) {
        FilaComprobante fila;
        for (long i = 0; i < campos->Count(); ++i)
            fila.poner(campos->Item(i)->Name(), campos->Item(i)->Value());
        filas.append(fila);
        rs->MoveNext();
    }
    return filas;
}

// The first value of a one-column query, "" when there is no row.
QString primerValor(Preparacion &p, const QString &sentencia)
{
    const auto rs = p.Abrir(sentencia);
    return rs->Eof() ? QString()
                     : KoruVal2::Funciones().ValorATexto(rs->Fields()->Item(0L)->Value());
}

// The amount as text, rounded to cents, so that the words say what the figures print.
QString importeEnCentavos(const rt::Variant &importe)
{
    const KoruVal2::Funciones f;
    const QString texto = f.ValorATexto(importe);
    // A blank amount is passed through unchanged.
    if (texto.trimmed().isEmpty())
        return texto;
    const std::int64_t raw = f.TextoAMoneda(texto).raw();
    // Rounds half away from zero at the cent, using Currency's four decimals. Raw 123456 (12,3456)
    // gives 1235 cents, written back as 12,35, and raw -123456 gives -12,35.
    const std::int64_t centavos = raw >= 0 ? (raw + 50) / 100 : (raw - 50) / 100;
    return f.ValorATexto(rt::Variant(rt::Currency::fromRaw(centavos * 100)));
}

bool esFacturaCredito(const rt::Variant &codigo)
{
    const int n = KoruVal2::Funciones().TextoAEntero(KoruVal2::Funciones().ValorATexto(codigo));
    // The codes that mark the voucher as a credit invoice. FacturaCredito then feeds the QR's
    // voucher-type choice.
    static const int codigos[] = { 201, 202, 203, 206, 207, 208, 211, 212, 213 };
    for (int c : codigos) {
        if (n == c)
            return true;
    }
    return false;
}

// Computes the values of the current voucher that the steps read.
void valoresComprobante(Preparacion &p, const QString &tc)
{
    const KoruVal2::Funciones f;
    const FilaComprobante &fila = p.Fila;
    const QString id = f.ValorATexto(fila[QStringLiteral("IdComprobante")]).trimmed();
    // TC is fitted to four characters before any key below uses it.
    p.TC = f.FormatearCodigo(tc, 4);
    p.CAE = primerValor(p,
        QStringLiteral("SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE IDCOMPROBANTE = ")
            + Preparacion::Literal(id) + QStringLiteral(" AND TC = ") + Preparacion::Literal(p.TC));
    p.FacturaCredito = esFacturaCredito(fila[QStringLiteral("CodCpteAfip")]);
    const QString moneda = f.ValorATexto(fila[QStringLiteral("Moneda")]);
    // A blank currency is stored as "1".
    p.Moneda = moneda.trimmed().isEmpty() ? QStringLiteral("1") : moneda;
    const QString importe = importeEnCentavos(fila[QStringLiteral("Importe")]);
    // Only currency codes above 1 take their name from ta_monedas; codes of 1 and below are
    // written as Pesos.
    if (f.TextoAMoneda(moneda) > rt::Currency(1)) {
        const QString descripcion = primerValor(p,
            QStringLiteral("SELECT Descripcion FROM ta_monedas WHERE LTRIM(RTRIM(Codigo)) = ")
                + Preparacion::Literal(f.FormatearCodigo(moneda, 4).trimmed()));
        p.ImporteEnLetras = ImporteEnLetras(importe, std::nullopt, rt::Variant(descripcion),
            rt::Variant(QStringLiteral("Centavos")));
    } else {
        p.ImporteEnLetras = ImporteEnLetras(importe, std::nullopt,
            rt::Variant(QStringLiteral("Pesos")), rt::Variant(QStringLiteral("Centavos")));
    }
    // IdComprobante is read as 4 characters of branch, 8 of number and 1 letter, so
    // "000100001234A" gives 0001, 00001234 and A.
    p.Sucursal = id.mid(0, 4);
    p.Numero = id.mid(4, 8);
    p.Letra = id.mid(12, 1);
    // IdComplemento is rewritten as a plain integer text because CondicionCpte uses it unquoted.
    p.IdComplemento
        = QString::number(f.TextoAEntero(f.ValorATexto(fila[QStringLiteral("IdComplemento")])));
    // CondicionCpte is the WHERE clause that the line steps append to their views.
    p.CondicionCpte = QStringLiteral(" WHERE TC = ") + Preparacion::Literal(p.TC)
        + QStringLiteral(" AND IDCOMPROBANTE = ") + Preparacion::Literal(p.IdComprobante())
        + QStringLiteral(" AND IDCOMPLEMENTO = ") + p.IdComplemento;
}

void pasosComprobante(Preparacion &p)
{
    // Each step ends at its first E_FAIL or its end; the next step runs whatever happened.
    auto pasos = rt::StepRunner::ignoring();
    pasos([&] { voucher_prep::FilaEncabezado(p); });
    pasos([&] { voucher_prep::FilaQR(p); });
    pasos([&] { voucher_prep::LineasTareas(p); });
    pasos([&] { voucher_prep::LineasInsumos(p); });
    pasos([&] {
        // LineasPedidoOrigen runs only for RM vouchers, and only when RETAIL is "SI".
        if (p.TC.trimmed().compare(QLatin1String("RM"), Qt::CaseInsensitive) == 0
            && Cfg(QStringLiteral("RETAIL")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0)
            voucher_prep::LineasPedidoOrigen(p);
    });
    pasos([&] { voucher_prep::LineasOtrosConceptos(p); });
    pasos([&] { voucher_prep::FilaPieDePagina(p); });
    pasos([&] { voucher_prep::LetrasEnFilas(p); });
    pasos([&] { voucher_prep::EncabezadoEnFilas(p); });
}

void registrarFallo(const QString &motivo)
{
    // Errors while logging are swallowed, so a failed write to VXERR.LOG never replaces the
    // failure being reported.
    rt::ignoreErrors([&] {
        ErrorLog::append(ErrorLog::folder() + QStringLiteral("VXERR.LOG"),
            ErrorLog::line(rt::Variant(kRutina), ErrorLog::prompt(0, ErrorLog::scrub(motivo)), 0));
    });
}

} // namespace

bool GeneraAuxiliarComprobantes(QString &TC, const QString &SucursalDesde,
    const QString &NumeroDesde, const QString &LetraDesde, const QString &IdComplementoDesde,
    std::int16_t AltoTitulo, const QString &SucursalHasta, const QString &NumeroHasta,
    const QString &LetraHasta, const QString &IdComplementoHasta, const QString &ListaIds,
    const QString &ListaIdComprobantes, const QString &IdTarea, const rt::Variant &Agregar)
{
    const KoruVal2::Funciones f;
    Preparacion p;
    p.IdTarea = IdTarea;
    p.AltoTitulo = AltoTitulo;
    bool enTransaccion = false;
    try {
        voucher_prep::LeerConfiguracion(p, TC);
        TC = f.FormatearCodigo(TC, 4);
        const bool todo = voucher_prep::EsTodo(TC);
        const std::optional<QString> condicion = voucher_prep::CondicionSeleccion(
            { TC, SucursalDesde, NumeroDesde, LetraDesde, IdComplementoDesde, SucursalHasta,
                NumeroHasta, LetraHasta, IdComplementoHasta, ListaIds, ListaIdComprobantes });
        // This throw reaches the catch below, so an invalid selection is logged and returns false
        // before any transaction opens.
        if (!condicion)
            throw LlamadaFallida(QStringLiteral("Selección no válida"));
        const QList<FilaComprobante> filas = leerSeleccion(p, *condicion);
        if (todo)
            TC = filas.isEmpty()
                ? QString()
                : f.FormatearCodigo(f.ValorATexto(filas.first()[QStringLiteral("TC")]), 4);

        // The transaction opens only after the selection has been read. enTransaccion tells the
        // error path whether a rollback is owed.
        gDB().gCnn->BeginTrans();
        enTransaccion = true;
        // An empty Agregar counts as False, so the workstation's earlier rows are deleted.
        if (!(Agregar.isEmpty() ? false : Agregar.toBool()))
            p.Ejecutar(QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = ")
                + Preparacion::Literal(Preparacion::ClaveEstacion().trimmed()) + QLatin1Char(' '));
        for (const FilaComprobante &fila : filas) {
            p.Fila = fila;
            valoresComprobante(p, todo ? f.ValorATexto(fila[QStringLiteral("TC")]) : TC);
            pasosComprobante(p);
        }
        gDB().gCnn->CommitTrans();
        enTransaccion = false;
        gCamposValores.clear();
        return true;
    } catch (const LlamadaFallida &e) {
        registrarFallo(e.motivo);
    } catch (const ErrorVB &e) {
        registrarFallo(QString::number(e.number) + QLatin1Char(' ') + e.description);
    }
    if (enTransaccion)
        rt::ignoreErrors([] { gDB().gCnn->RollbackTrans(); });
    gCamposValores.clear();
    return false;
}

} // namespace ModGlobal
