// The Terlamo executable: the main report form is the start-up object; its Load starts the
// program as the suite starts it (command line, connection, configuration, access row).
#include "app/servicio_consultas.h"
#include "core/errors.h"
#include "lookup/lib_clscons3.h"
#include "messaging/enlaces.h"
#include "platform/runtime/errorvb.h"
#include "platform/ui/traducciones_qt.h"
#include "report/frm_terlamo.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terlamo"));
    if (!ui::instalarTraduccionesQt(app))
        qWarning("Terlamo: no se encontraron las traducciones de Qt (qtbase_es.qm)");

    consultas::registrarEnInicio();
    mensajeria::instalarServicioEnvio();
    terlamo::instalarServicioConsultas();
    auto *form = new FrmTerlamo;
    try {
        form->Form_Load();
    } catch (const ErrorVB &e) {
        // Errors the load handler does not trap end the program, as an untrapped error would.
        qCritical("Terlamo: %s", qPrintable(e.description));
        ErrorLog::showStartupError(e);
        return 1;
    }
    form->show();

    // TERLAMO_SCREENSHOT=<file.png>: save the window and quit (demo runs without a display).
    const QString shot = qEnvironmentVariable("TERLAMO_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(800, form, [form, shot] {
            form->grab().save(shot);
            QApplication::quit();
        });
    }
    const int codigo = app.exec();
    delete form;
    return codigo;
}
