#include "messaging/enlaces.h"

#include "platform/runtime/errorvb.h"

namespace mensajeria {

namespace {

[[noreturn]] void sinEnlace(const char *rutina)
{
    throw ErrorVB(rt::err::InvalidCall,
        QStringLiteral("%1 no está disponible en este programa").arg(QLatin1String(rutina)),
        QStringLiteral("FrmEnviar"));
}

Enlaces porDefecto()
{
    Enlaces e;
    e.archivoTemporal = [](const QString &, QString &) -> QString { sinEnlace("ArchivoTemporal"); };
    e.exportarReporte
        = [](const QString &, const QString &, long) { sinEnlace("ExportarReporte"); };
    e.textoAHtml = [](QString &) -> QString { sinEnlace("TextoAHtml"); };
    e.generarEstilosCSS = [](const QString &) { sinEnlace("GenerarEstilosCSS"); };
    e.consultarVarios = [](const QString &) -> QStringList { sinEnlace("gConsulta"); };
    return e;
}

} // namespace

Enlaces &enlaces()
{
    static Enlaces e = porDefecto();
    return e;
}

} // namespace mensajeria
