#include "tests/outside/motorrep/libreoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace motorrep_test {

namespace {

struct Conversion
{
    bool termino = false;
    int estado = 0; // -1: it crashed
    bool murio = false; // soffice itself died: a crash, which it reports as an application error
    QString salida;
};

// One soffice run, with a profile folder of its own.
Conversion convertirUnaVez(const QString &archivo, const QString &filtro, const QString &carpeta)
{
    static int llamada = 0;
    const QString perfil = QDir(carpeta).filePath(QStringLiteral("perfil-%1").arg(++llamada));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"),
        { QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(perfil).toString(),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"), filtro,
            QStringLiteral("--outdir"), carpeta, archivo });
    Conversion c;
    c.termino = p.waitForFinished(240000);
    c.salida = QString::fromLocal8Bit(p.readAll());
    if (!c.termino)
        p.kill();
    c.estado = p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    // A file it cannot load or store ends with a message and status 0; a crash of soffice.bin
    // ends with "Unspecified Application Error", status 1.
    c.murio = c.termino
        && (c.estado != 0 || c.salida.contains(QLatin1String("Unspecified Application Error")));
    return c;
}

} // namespace

QString convertirConLibreOffice(
    const QString &archivo, const QString &filtro, const QString &extension, const QString &carpeta)
{
    const QString convertido
        = QDir(carpeta).filePath(QFileInfo(archivo).completeBaseName() + u'.' + extension);
    Conversion c = convertirUnaVez(archivo, filtro, carpeta);
    // On a loaded machine soffice now and then dies while converting: it gets a second run.
    if (c.murio && !QFileInfo::exists(convertido)) {
        const QString primera = c.salida;
        c = convertirUnaVez(archivo, filtro, carpeta);
        c.salida = primera + QStringLiteral("\n(run again)\n") + c.salida;
    }
    if (!c.termino || c.estado != 0 || !QFileInfo::exists(convertido)) {
        ADD_FAILURE() << "soffice did not convert " << archivo.toStdString() << ": "
                      << c.salida.toStdString();
        return {};
    }
    return convertido;
}

QMultiMap<QString, EstiloTexto> estilosOdt(const QString &fodt)
{
    QFile f(fodt);
    QMultiMap<QString, EstiloTexto> r;
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << fodt.toStdString();
        return r;
    }
    // Styles by name: bold and italic when they say so.
    QHash<QString, EstiloTexto> estilos;
    QXmlStreamReader x(&f);
    QString estilo, parrafo, texto;
    EstiloTexto primero;
    bool conEstilo = false; // `primero` holds the paragraph's first piece's style
    int nivelParrafo = 0;
    while (!x.atEnd()) {
        x.readNext();
        const QStringView n = x.qualifiedName();
        if (x.isStartElement()) {
            const QXmlStreamAttributes a = x.attributes();
            if (n == u"style:style") {
                estilo = a.value(QLatin1String("style:name")).toString();
            } else if (n == u"style:text-properties" && !estilo.isEmpty()) {
                EstiloTexto &e = estilos[estilo];
                e.negrita = a.value(QLatin1String("fo:font-weight")) == u"bold";
                e.cursiva = a.value(QLatin1String("fo:font-style")) == u"italic";
            } else if (n == u"text:p") {
                ++nivelParrafo;
                parrafo = a.value(QLatin1String("text:style-name")).toString();
                texto.clear();
                conEstilo = false;
            } else if (n == u"text:span" && nivelParrafo > 0 && !conEstilo) {
                primero = estilos.value(
                    a.value(QLatin1String("text:style-name")).toString(), estilos.value(parrafo));
                conEstilo = true;
            }
        } else if (x.isCharacters() && nivelParrafo > 0) {
            if (!conEstilo)
                primero = estilos.value(parrafo);
            conEstilo = true;
            texto += x.text();
        } else if (x.isEndElement() && n == u"text:p") {
            --nivelParrafo;
            if (!texto.isEmpty())
                r.insert(texto, primero);
        }
    }
    if (x.hasError())
        ADD_FAILURE() << fodt.toStdString() << ": " << x.errorString().toStdString();
    return r;
}

} // namespace motorrep_test
