// The Terlamo executable: starts the program as the suite starts it (command line, connection,
// configuration, access row), then shows the main window.
#include "core/apariencia.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/trelvonrep/tbarrep.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/program_end.h"
#include "platform/runtime/step_runner.h"
#include "platform/skin/skin_framework.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The main window. The report form takes its place; until then it holds the skin object and the
// report tool bar that the start-up gives their appearance.
class FrmTerlamo : public QWidget
{
public:
    FrmTerlamo()
    {
        setObjectName(QStringLiteral("FrmTerlamo"));
        setWindowTitle(QStringLiteral("Terlamo"));
        // 7365 x 4470 twips.
        setFixedSize(491, 298);
        SkinFramework1 = new skin::SkinFramework(this);
        SkinFramework1->setObjectName(QStringLiteral("SkinFramework1"));
        TBarRep1 = new TrelvonRep2021::TBarRep(this);
        TBarRep1->setObjectName(QStringLiteral("TBarRep1"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(TBarRep1);
        m_estado = new QLabel(this);
        m_estado->setObjectName(QStringLiteral("lblEstado"));
        m_estado->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_estado, 1);
    }

    void Form_Load()
    {
        ModGlobal::InicioSistema(false, QString(), QString(), 3);
        ModGlobal::AplicarSkin(this);
        ModGlobal::AplicarIconoYBarras(this);
        const DB_Dll &db = gDB();
        m_estado->setText(db.gDBName + QStringLiteral(" / ") + db.gServidor + QStringLiteral(" - ")
            + ModGlobal::gUsuarioLogeado);
        gFunciones().RestaurarFormulario(this, QString());
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Unload: keep the layout, then end the program; every step ignores errors.
        rt::StepRunner paso = rt::StepRunner::ignoring();
        paso([&] { gFunciones().GuardarFormulario(this, QString()); });
        paso([&] { hide(); });
        event->accept();
        QApplication::quit();
    }

private:
    skin::SkinFramework *SkinFramework1 = nullptr;
    TrelvonRep2021::TBarRep *TBarRep1 = nullptr;
    QLabel *m_estado = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terlamo"));

    FrmTerlamo form;
    try {
        form.Form_Load();
    } catch (const ErrorVB &e) {
        // Errors the load handler does not trap end the program, as an untrapped error would.
        qCritical("Terlamo: %s", qPrintable(e.description));
        ErrorLog::showStartupError(e);
        return 1;
    }
    form.show();

    // TERLAMO_SCREENSHOT=<file.png>: save the window and quit (demo runs without a display).
    const QString shot = qEnvironmentVariable("TERLAMO_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(800, &form, [&form, shot] {
            form.grab().save(shot);
            form.close();
        });
    }
    return app.exec();
}
