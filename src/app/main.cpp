// The Terlamo executable.
#include "platform/runtime/environment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terlamo"));

    QMainWindow window;
    window.setObjectName(QStringLiteral("FrmTerlamo"));
    window.setWindowTitle(QStringLiteral("Terlamo"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Terlamo - carpeta del programa: ") + rt::appPath(), central));
    window.setCentralWidget(central);
    window.resize(640, 360);
    window.show();

    // TERLAMO_SCREENSHOT=<file.png>: save the window and quit (demo runs without a display).
    const QString shot = qEnvironmentVariable("TERLAMO_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(500, &window, [&window, shot] {
            window.grab().save(shot);
            QApplication::quit();
        });
    }
    return app.exec();
}
