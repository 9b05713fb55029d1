#include "platform/ui/dialogs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(ScriptedDialogs, GivesScriptedAnswersInOrder)
{
    testsupport::dialogs()
        .expectMsgBox(QStringLiteral("¿Seguro?"), QStringLiteral("Aviso al Operador"), ui::Yes)
        .expectInputBox(QStringLiteral("Clave"), QStringLiteral("Acceso"), QStringLiteral("x"));
    EXPECT_EQ(ui::MsgBox(QStringLiteral("¿Seguro?"), ui::YesNo, QStringLiteral("Aviso al Operador")), ui::Yes);
    EXPECT_EQ(ui::dialogs().inputBox(QStringLiteral("Clave"), QStringLiteral("Acceso"), {}, true).text,
              QStringLiteral("x"));
    ASSERT_EQ(testsupport::dialogs().shown().size(), 2);
    EXPECT_EQ(testsupport::dialogs().shown()[1].style, 1); // masked
}

TEST(ScriptedDialogs, ReportsUnexpectedPromptsAndAnswersNeutrally)
{
    ui::ScriptedDialogs own;
    QStringList failures;
    own.setFailureHandler([&](const QString &m) { failures << m; });
    ui::ScopedDialogService guard(&own);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("x"), ui::AbortRetryIgnore, QStringLiteral("t")), ui::Abort);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("x"), ui::YesNo, QStringLiteral("t")), ui::No);
    EXPECT_EQ(failures.size(), 2);
    own.expectMsgBox(QStringLiteral("a"), QStringLiteral("t"), ui::OK);
    EXPECT_EQ(own.takeUnconsumed().size(), 1);
}
