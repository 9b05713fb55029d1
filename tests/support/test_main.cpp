// Test main: offscreen platform unless one is set, a private temporary folder of the run (which
// holds every temporary file and folder the tests and the code under test make, and the run's
// configuration), one QApplication, the scripted dialog double reporting unexpected prompts as
// test failures.
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// Drops the offscreen platform's notices that every window shown repeats.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the run stays in the system's temporary folder: temporary files and folders go
    // into this one, removed when the run ends.
    QTemporaryDir run;
    if (run.isValid()) {
        const QByteArray path = QFile::encodeName(run.path());
        qputenv("TMPDIR", path);
        for (const char *name : { "TMP", "TEMP" })
            if (!qEnvironmentVariableIsEmpty(name))
                qputenv(name, path);
    }
    // Per-user configuration written by the code under test lands in a folder of this run,
    // never in the user's own.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QTemporaryDir runtime; // created owner-only, as the runtime folder must be
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terlamo"));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installListeners();
    return RUN_ALL_TESTS();
}
