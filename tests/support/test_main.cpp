// Test main: offscreen platform unless one is set, one QApplication, the scripted dialog
// double reporting unexpected prompts as test failures.
#include "tests/support/test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Terlamo"));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installListeners();
    return RUN_ALL_TESTS();
}
