/*
 * Carries out the report form's work without its widgets. A tool-bar word becomes an Accion
 * through accionDe, and prepararDestino sets the report destination for it. imprimirReporte builds
 * range filters from the boxes with armarFiltros, turns them into a selection formula, and prints
 * the variant's report file on gReporte. prepararDestino and imprimir share gArchivoMensaje: the
 * file named for MENSAJE is the one later sent or kept. consultarCampo fills one range box through
 * the lookup service, or through the date picker for the FECHA tag.
 */
#include "report/terlamo_reporte.h"

#include "core/config.h"
#include "core/inicio.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"
#include "report/email_aux.h"
#include "report/nombre_reporte.h"
#include "report/servicios_vecinos.h"

namespace ModGlobal {
QString gArchivoMensaje;
} // namespace ModGlobal

namespace terlamo {

namespace {

const QString kAviso = QStringLiteral("Aviso al Operador");

// One range row of the print.
struct Fila
{
    // sufijo is the column appended to the view name; desde and hasta are the DataFields of the
    // range's two boxes.
    const char *sufijo;
    const char *desde;
    const char *hasta;
    int ancho; // fixed code width; 0 keeps the value as typed (trimmed)
};

// A width applies to both ends of a range, so a rubro typed as 12 is fitted to four characters by
// FormatearCodigo before it enters the formula.
const Fila kFilas[] = {
    { ".IdArticulo", "codigo_desde", "codigo_Hasta", 25 },
    { ".idrubro", "rubros_desde", "rubros_Hasta", 4 },
    { ".cuentaproveedor", "prov_desde", "prov_Hasta", 0 },
    { ".idTipo", "TIPO_desde", "TIPO_hasta", 4 },
    { ".Descripcion", "Descripcion_desde", "Descripcion_Hasta", 0 },
    { ".IdFamilia", "Familia_desde", "Familia_hasta", 0 },
};

} // namespace

Variante variante(bool porInsumos)
{
    if (porInsumos)
        return { QStringLiteral("V_MA_ARTICULOS_1"), QStringLiteral("Terlamo1") };
    return { QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("Terlamo2") };
}

QList<FiltroRango> armarFiltros(const QString &vista, const ValorCampo &valor)
{
    QList<FiltroRango> filtros;
    for (const Fila &f : kFilas) {
        auto escrito = [&](const char *campo) {
            const QString v = valor(QString::fromLatin1(campo)).trimmed();
            return f.ancho ? gFunciones().FormatearCodigo(v, f.ancho) : v;
        };
        FiltroRango r;
        // With vista V_MA_ARTICULOS, the first row's field is {V_MA_ARTICULOS.IdArticulo}.
        r.Campo = QStringLiteral("{") + vista + QString::fromLatin1(f.sufijo) + QStringLiteral("}");
        r.Desde = escrito(f.desde);
        r.Hasta = escrito(f.hasta);
        r.SinTrim = 1;
        r.Tipo = 129;
        filtros.append(r);
    }
    return filtros;
}

Accion accionDe(const QString &palabra)
{
    // The word is uppercased before comparing, and anything unmatched, including an empty word,
    // gives Ninguna.
    const QString p = palabra.toUpper();
    const std::pair<const char *, Accion> palabras[] = {
        { "MENSAJE", Accion::Mensaje },
        { "PANTALLA", Accion::Pantalla },
        { "IMPRESORA", Accion::Impresora },
        { "CERRAR", Accion::Cerrar },
        { "CONSULTAR", Accion::Consultar },
    };
    for (const auto &[texto, accion] : palabras)
        if (rt::textEquals(p, QString::fromLatin1(texto)))
            return accion;
    return Accion::Ninguna;
}

bool prepararDestino(Accion accion)
{
    MotorRep::Reporte &r = gReporte();
    switch (accion) {
    case Accion::Mensaje: {
        // MENSAJE prints to a file. The new temporary name is stored in gArchivoMensaje before it
        // becomes PrintFileName, so imprimir can send that same file afterwards.
        r.Destino(r.DestinoArchivo());
        QString extension = QStringLiteral(".RPT");
        ModGlobal::gArchivoMensaje = eMailAux::ArchivoTemporal(QString(), extension);
        r.AsignarPropiedad(
            QStringLiteral("PrintFileName"), rt::Variant(ModGlobal::gArchivoMensaje));
        r.AsignarPropiedad(QStringLiteral("PrintFileType"), rt::Variant(7));
        return true;
    }
    case Accion::Pantalla:
        r.Destino(r.DestinoPantalla());
        return true;
    case Accion::Impresora:
        r.Destino(r.DestinoImpresora());
        return true;
    // Cerrar, Consultar and Ninguna leave the destination as it was.
    default:
        return false;
    }
}

namespace {

void imprimir(bool porInsumos, const QString &formula, const QString &asunto,
    eMailAux::ArchivoPasajero &archivoMensaje)
{
    MotorRep::Reporte &r = gReporte();
    const Variante v = variante(porInsumos);
    r.IndicadorD(true);
    r.IndicadorC(true);
    const QString empresa = QStringLiteral("empresa = '") + ModGlobal::Cfg(QStringLiteral("NOMBRE"))
        + QStringLiteral("'");
    r.IndicadorB(true);
    r.Formulas(QStringList(4), 5);
    // NombreReporte rewrites its name argument, so a copy of the key is passed. A null SinPrefijo
    // counts as blank, so the per-workstation row is tried first.
    QString clave = v.clave;
    const QString archivo = ModGlobal::NombreReporte(clave, QString());
    r.Imprimir(archivo, QStringList(1), formula, ModGlobal::gStrConexionReportes,
        rt::Variant(empresa), rt::Variant(QString()), rt::Variant(QString()),
        rt::Variant(QString()), rt::Variant(QString()), QString(), QString(), QString());
    // Only the file destination goes on to sending; screen and printer output end here.
    if (r.Destino() != r.DestinoArchivo())
        return;
    ServicioEnvio &envio = servicioEnvio();
    if (!envio.disponible()) {
        // Keeping the file makes the path shown to the operator point at a file that still exists.
        archivoMensaje.conservar();
        ui::MsgBox(QStringLiteral("El envío por e-mail todavía no está disponible en este "
                                  "programa.\r\nEl reporte quedó guardado en ")
                + ModGlobal::gArchivoMensaje,
            ui::OKOnly + ui::Information, kAviso);
        return;
    }
    envio.Enviar(ModGlobal::gArchivoMensaje, asunto, true);
}

} // namespace

bool imprimirReporte(bool porInsumos, const ValorCampo &valor, const QString &asunto)
{
    // The temporary report file of "MENSAJE" lasts until its sender form has closed, or goes
    // at once when nothing is printed into it.
    eMailAux::ArchivoPasajero archivoMensaje(gReporte().Destino() == gReporte().DestinoArchivo()
            ? ModGlobal::gArchivoMensaje
            : QString());
    QString formula;
    QString mensaje;
    ModGlobal::ArmarFormulaFiltros(
        armarFiltros(variante(porInsumos).vista, valor), formula, &mensaje);
    if (!mensaje.isEmpty()) {
        ui::MsgBox(mensaje, ui::OKOnly + ui::Exclamation, kAviso);
        return false;
    }
    try {
        imprimir(porInsumos, formula, asunto, archivoMensaje);
    } catch (const ErrorVB &) {
        // FinImpresion runs with its own errors ignored, so the ErrorVB that is rethrown is the
        // original one.
        rt::ignoreErrors([] { gReporte().FinImpresion(20); });
        throw;
    }
    gReporte().FinImpresion(20);
    return true;
}

std::optional<QString> consultarCampo(const QString &tag, const QString &texto)
{
    const QString t = tag.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString T = texto.trimmed();
    QString R;
    // FECHA uses the date picker and needs no lookup service, so it works even when lookups are
    // unavailable.
    if (rt::textEquals(t, QStringLiteral("FECHA"))) {
        gFunciones().ElegirFecha(R);
        return R.trimmed();
    }
    ServicioConsultas &c = servicioConsultas();
    const bool like
        = rt::textEquals(ModGlobal::Cfg(QStringLiteral("UsaConsultaLIKE")), QStringLiteral("SI"));
    using Ruta = ServicioConsultas::Ruta;
    // Articles and suppliers take the LIKE route when UsaConsultaLIKE is SI, else the list route;
    // families take the tree route, and any other tag goes by table. The route is checked before
    // any call so the operator is told first.
    Ruta ruta = Ruta::PorTabla;
    if (rt::textEquals(t, QStringLiteral("V_MA_ARTICULOS"))
        || rt::textEquals(t, QStringLiteral("VT_PROVEEDORES")))
        ruta = like ? Ruta::Like : Ruta::Lista;
    else if (rt::textEquals(t, QStringLiteral("V_TA_FAMILIAS")))
        ruta = Ruta::Arbol;
    if (!c.disponible(ruta)) {
        ui::MsgBox(QStringLiteral("Las consultas todavía no están disponibles en este programa."),
            ui::OKOnly + ui::Information, kAviso);
        return std::nullopt;
    }
    auto siElegido = [&] {
        const rt::Variant v = c.ValorDevuelto();
        if (!v.text().isEmpty())
            R = v.text();
    };
    if (rt::textEquals(t, QStringLiteral("V_MA_ARTICULOS"))) {
        // R starts as the typed text, so a cancelled search, which returns an empty value, leaves
        // the box unchanged.
        R = T;
        c.CampoDevuelto(QStringLiteral("IdArticulo"));
        if (like) {
            c.SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), T, R);
        } else {
            c.ConsultaSearch(
                QStringLiteral("SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR "
                               "FROM V_MA_ARTICULOS ORDER BY IdArticulo"),
                false, false);
            siElegido();
        }
    } else if (rt::textEquals(t, QStringLiteral("VT_PROVEEDORES"))) {
        if (like) {
            c.SubConsultaLike(QStringLiteral("VT_PROVEEDORES"), T, R);
        } else {
            c.CampoDevuelto(QStringLiteral("CODIGO"));
            c.ConsultaSearch(QStringLiteral("VT_PROVEEDORES"), true, false);
            // Unlike the other searches, this one takes the returned value as is, so a cancel
            // empties the box.
            R = c.ValorDevuelto().text();
        }
    } else if (rt::textEquals(t, QStringLiteral("V_TA_FAMILIAS"))) {
        R = T;
        c.CampoDevuelto(QStringLiteral("IDFamilia"));
        c.ConsultaSearch(
            QStringLiteral("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"),
            false, true);
        siElegido();
    } else {
        // ConsultaPorTabla writes the choice into R, which starts empty on this path.
        c.ConsultaPorTabla(t, R);
    }
    return R.trimmed();
}

} // namespace terlamo
