/*
 * Prepares each messaging test on the demo installation and puts things back afterwards. SetUp
 * sets a temporary folder, the logged user and fresh sender-form variables. It then saves the
 * current routine table and swaps in lambdas that write to this fixture's fields. TearDown unloads
 * any loaded forms, destroys them at once, and only then restores the saved routines and resets
 * the variables again. cfg, instalacion and usuario edit the configuration table, Instalacion.ini
 * and the user row. registro reads the sending log back.
 */
#include "mensajeria_fixture.h"

#include "core/config.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace mensajeriatest {

void MensajeriaTest::SetUp()
{
    DemoTest::SetUp();
    carpeta = demo().folder() + QStringLiteral("/tmp/");
    QDir().mkpath(carpeta);
    ModGlobal::gUsuarioLogeado = QStringLiteral("demo");
    FrmEnviar::reiniciarVariables();
    // Saved before the replacements below so TearDown can restore them. The doubles capture this,
    // so they must not outlive the fixture.
    m_enlacesPrevios = mensajeria::enlaces();
    auto &e = mensajeria::enlaces();
    // Normalises the extension in place, so "pdf" becomes ".pdf". Name "informe" then gives
    // carpeta + "informe.pdf", and an empty name gets a fixed one. Any file already at that path
    // is removed, so the caller never finds a leftover.
    e.archivoTemporal = [this](const QString &nombre, QString &extension) {
        if (!extension.startsWith(QLatin1Char('.')))
            extension.prepend(QLatin1Char('.'));
        const QString ruta
            = carpeta + (nombre.isEmpty() ? QStringLiteral("120000") : nombre) + extension;
        QFile::remove(ruta);
        return ruta;
    };
    // Records each call as "report|destination|format" in exportados, then copies the report file
    // to the destination in place of an export.
    e.exportarReporte = [this](const QString &reporte, const QString &destino, long formato) {
        exportados.append(QStringLiteral("%1|%2|%3").arg(reporte, destino).arg(formato));
        QFile::copy(reporte, destino);
    };
    // Rewrites the caller's string too, since it is taken by reference: "a\rb" becomes
    // "<HTML><BODY>a<BR>b</BODY></HTML>".
    e.textoAHtml = [](QString &cuerpo) {
        cuerpo.replace(QLatin1Char('\r'), QStringLiteral("<BR>"));
        return QStringLiteral("<HTML><BODY>") + cuerpo + QStringLiteral("</BODY></HTML>");
    };
    e.generarEstilosCSS = [](const QString &ruta) {
        testsupport::writeFile(ruta + mensajeria::kArchivoEstilos, ".TableRowClasificacion {}\n");
    };
    // Ignores the query text and returns whatever the test put in valoresConsulta.
    e.consultarVarios = [this](const QString &) { return valoresConsulta; };
}

void MensajeriaTest::TearDown()
{
    if (FrmMsgBox::isLoaded())
        FrmMsgBox::Unload();
    if (FrmEnviar::isLoaded())
        FrmEnviar::Unload();
    // Delivers pending deferred deletes so the unloaded forms are destroyed now, before the
    // routines that capture this fixture are replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mensajeria::enlaces() = m_enlacesPrevios;
    FrmEnviar::reiniciarVariables();
    DemoTest::TearDown();
}

void MensajeriaTest::cfg(const QString &clave, const QString &valor)
{
    // Delete then insert, so setting a key twice leaves one row holding the latest value.
    demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(clave));
    demo().execute(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, Grupo, PoliticaNegocio) "
                       "VALUES ('%1', '%2', 'DATOS', 0)")
            .arg(clave, valor));
}

void MensajeriaTest::instalacion(const QString &seccion, const QString &clave, const QString &valor)
{
    const QString ruta = demo().folder() + QStringLiteral("/Instalacion.ini");
    // The file is split on '\n'. A missing section is appended after an empty line, and the key
    // goes directly under the header, ahead of any earlier line of the same key. For example,
    // ("Correo", "Servidor", "x") on a file without [Correo] appends "", "[Correo]", "Servidor=x".
    QStringList lineas = QString::fromUtf8(testsupport::readFile(ruta)).split(QLatin1Char('\n'));
    const QString cabecera = QLatin1Char('[') + seccion + QLatin1Char(']');
    qsizetype i = lineas.indexOf(cabecera);
    if (i < 0) {
        lineas << QString() << cabecera;
        i = lineas.size() - 1;
    }
    lineas.insert(i + 1, clave + QLatin1Char('=') + valor);
    testsupport::writeFile(ruta, lineas.join(QLatin1Char('\n')).toUtf8());
}

void MensajeriaTest::usuario(const QString &asignaciones)
{
    demo().execute(QStringLiteral("UPDATE TA_USUARIOS SET %1 WHERE Nombre = '%2'")
                       .arg(asignaciones, ModGlobal::gUsuarioLogeado));
}

QList<QMap<QString, QString>> MensajeriaTest::registro()
{
    QList<QMap<QString, QString>> filas;
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM MA_EMAILMOV ORDER BY Id"), demo().checker());
    while (!rs->Eof()) {
        QMap<QString, QString> fila;
        for (int i = 0; i < rs->Fields()->Count(); ++i) {
            const auto f = rs->Fields()->Item(i);
            // Null columns become empty strings, so a null and "" read the same here.
            fila.insert(f->Name(), f->Value().isNull() ? QString() : f->Value().toString());
        }
        filas.append(fila);
        rs->MoveNext();
    }
    return filas;
}

} // namespace mensajeriatest
