/*
 * Tests ScriptedDialogs, the double that answers ui::MsgBox and ui::dialogs() in tests. Each
 * expect call queues one expected prompt with its answer. Prompts consume the queue in order when
 * their kind, text and title match, and every prompt is recorded in shown(). A prompt that matches
 * nothing goes to the failure handler and gets a neutral answer, while expectations never met are
 * returned by takeUnconsumed(). OwnDouble installs a private double through ScopedDialogService,
 * so a test can inspect failures instead of failing.
 */
#include "platform/ui/dialogs.h"
#include "tests/support/test_support.h"

#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <gtest/gtest.h>

// Two chained expectations are consumed in the order of the calls. The masked input box must be
// recorded with style 1.
TEST(ScriptedDialogs, GivesScriptedAnswersInOrder)
{
    testsupport::dialogs()
        .expectMsgBox(QStringLiteral("¿Seguro?"), QStringLiteral("Aviso al Operador"), ui::Yes)
        .expectInputBox(QStringLiteral("Clave"), QStringLiteral("Acceso"), QStringLiteral("x"));
    EXPECT_EQ(
        ui::MsgBox(QStringLiteral("¿Seguro?"), ui::YesNo, QStringLiteral("Aviso al Operador")),
        ui::Yes);
    EXPECT_EQ(
        ui::dialogs().inputBox(QStringLiteral("Clave"), QStringLiteral("Acceso"), {}, true).text,
        QStringLiteral("x"));
    ASSERT_EQ(testsupport::dialogs().shown().size(), 2);
    EXPECT_EQ(testsupport::dialogs().shown()[1].style, 1); // masked
}

// With nothing queued, each box is unexpected: AbortRetryIgnore answers Abort, YesNo answers No,
// and each one yields a failure. An expectation queued afterwards and never used must come back
// from takeUnconsumed.
TEST(ScriptedDialogs, ReportsUnexpectedPromptsAndAnswersNeutrally)
{
    ui::ScriptedDialogs own;
    QStringList failures;
    own.setFailureHandler([&](const QString &m) { failures << m; });
    // For this scope, the guard routes ui::MsgBox to the double named own.
    ui::ScopedDialogService guard(&own);
    EXPECT_EQ(
        ui::MsgBox(QStringLiteral("x"), ui::AbortRetryIgnore, QStringLiteral("t")), ui::Abort);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("x"), ui::YesNo, QStringLiteral("t")), ui::No);
    EXPECT_EQ(failures.size(), 2);
    own.expectMsgBox(QStringLiteral("a"), QStringLiteral("t"), ui::OK);
    EXPECT_EQ(own.takeUnconsumed().size(), 1);
}

namespace {

// A double of the test's own whose failures are collected instead of failing the test.
struct OwnDouble
{
    ui::ScriptedDialogs d;
    QStringList failures;
    // d is declared before guard, so it is built first and destroyed last. The guard therefore
    // never outlives the double it points to.
    ui::ScopedDialogService guard { &d };
    OwnDouble()
    {
        // The handler captures this, so its failures land in the same object's list.
        d.setFailureHandler([this](const QString &m) { failures << m; });
    }
};

} // namespace

// Only "exact" and "partial" may match. An exact expectation of only part of the text, a title
// missing its trailing blank, or an expectation of another kind must each leave the box
// unexpected. Such a box answers Abort, reports a failure, and leaves the expectation queued.
TEST(ScriptedDialogs, MatchesTextTitleAndKindExactlyUnlessPartial)
{
    const QString prompt = QStringLiteral("Ha ocurrido el Siguiente Error (3021) Sin registro");
    const QString title = QStringLiteral("Origen - Rutina Aviso al operador!!! - 2 ");
    struct Row
    {
        const char *what;
        std::function<void(ui::ScriptedDialogs &)> script;
        bool matches;
    };
    const Row rows[] = {
        { "exact", [&](auto &d) { d.expectMsgBox(prompt, title, ui::Retry); }, true },
        { "partial",
            [&](auto &d) { d.expectMsgBoxContaining(QStringLiteral("(3021)"), title, ui::Retry); },
            true },
        { "exact text is not a part",
            [&](auto &d) { d.expectMsgBox(QStringLiteral("(3021)"), title, ui::Retry); }, false },
        { "title differs in trailing blank",
            [&](auto &d) { d.expectMsgBox(prompt, title.trimmed(), ui::Retry); }, false },
        { "other kind", [&](auto &d) { d.expectInputBox(prompt, title, QStringLiteral("x")); },
            false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        OwnDouble own;
        row.script(own.d);
        const int answer = ui::MsgBox(prompt, ui::AbortRetryIgnore + ui::Critical, title);
        EXPECT_EQ(answer, row.matches ? ui::Retry : ui::Abort);
        EXPECT_EQ(own.failures.isEmpty(), row.matches)
            << own.failures.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(own.d.shown().size(), 1);
        EXPECT_EQ(own.d.shown()[0].expected, row.matches);
        // shown() keeps the full style, including the Critical icon flag, not just the button set.
        EXPECT_EQ(own.d.shown()[0].style, ui::AbortRetryIgnore + ui::Critical);
        // an unmatched expectation stays queued and is reported at the end
        EXPECT_EQ(own.d.takeUnconsumed().size(), row.matches ? 0 : 1);
    }
}

// An answer of Yes scripted for an OKCancel box is still returned but reported as "not a button".
TEST(ScriptedDialogs, ReportsAScriptedAnswerThatIsNotAButtonOfTheBox)
{
    OwnDouble own;
    own.d.expectMsgBox(QStringLiteral("¿Seguro?"), QStringLiteral("t"), ui::Yes);
    EXPECT_EQ(ui::MsgBox(QStringLiteral("¿Seguro?"), ui::OKCancel, QStringLiteral("t")), ui::Yes);
    ASSERT_EQ(own.failures.size(), 1);
    EXPECT_TRUE(own.failures[0].contains(QStringLiteral("not a button")))
        << own.failures[0].toStdString();

    // The table lists, for base styles 0 to 5, which answer codes count as buttons of that style.
    // Adding Question and DefaultButton2 to each style must not change the result of isButtonOf.
    for (int style = 0; style <= 5; ++style)
        for (int answer = 1; answer <= 7; ++answer) {
            const bool expected = (style == 0 && answer == 1)
                || (style == 1 && (answer == 1 || answer == 2))
                || (style == 2 && answer >= 3 && answer <= 5)
                || (style == 3 && (answer == 6 || answer == 7 || answer == 2))
                || (style == 4 && answer >= 6) || (style == 5 && (answer == 4 || answer == 2));
            EXPECT_EQ(
                ui::ScriptedDialogs::isButtonOf(answer, style + ui::Question + ui::DefaultButton2),
                expected)
                << style << "/" << answer;
        }
}

// The first expectation matches "Contraseña" inside a longer prompt and gives "s3creta". The
// second, passed true, must cancel with an empty text, ignoring "ignored". shown() records each
// default text, with style 1 for masked and 0 for unmasked.
TEST(ScriptedDialogs, InputBoxesRecordDefaultAndMaskAndMayCancelOrMatchPartially)
{
    testsupport::dialogs()
        .expectInputBoxContaining(
            QStringLiteral("Contraseña"), QStringLiteral("Acceso"), QStringLiteral("s3creta"))
        .expectInputBox(QStringLiteral("Nombre"), QString(), QStringLiteral("ignored"), true);
    const ui::InputBoxResult a = ui::dialogs().inputBox(QStringLiteral("Ingrese la Contraseña:"),
        QStringLiteral("Acceso"), QStringLiteral("x"), true);
    const ui::InputBoxResult b
        = ui::dialogs().inputBox(QStringLiteral("Nombre"), QString(), QStringLiteral("Juan"));
    EXPECT_EQ(a.text, QStringLiteral("s3creta"));
    EXPECT_FALSE(a.cancelled);
    EXPECT_TRUE(b.cancelled);
    EXPECT_EQ(b.text, QString());
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].defaultText, QStringLiteral("x"));
    EXPECT_EQ(shown[0].style, 1);
    EXPECT_EQ(shown[1].defaultText, QStringLiteral("Juan"));
    EXPECT_EQ(shown[1].style, 0);
}

// File dialogs are matched by title. Each record keeps the options it was given. The openFiles
// answer is stored joined with "|", and the empty saveFile answer stands for a cancel.
TEST(ScriptedDialogs, FileDialogsAnswerByTitleAndRecordWhatTheyWereGiven)
{
    testsupport::dialogs()
        .expectOpenFile(QStringLiteral("Adjuntar"), QStringLiteral("/tmp/a.pdf"))
        .expectOpenFiles(
            QStringLiteral("Subir"), { QStringLiteral("/tmp/1"), QStringLiteral("/tmp/2") })
        .expectSaveFile(QStringLiteral("Guardar"), QString());
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Adjuntar");
    o.filter = QStringLiteral("PDF|*.pdf");
    o.initialDir = QStringLiteral("/home");
    EXPECT_EQ(ui::dialogs().openFile(o), QStringLiteral("/tmp/a.pdf"));
    o.title = QStringLiteral("Subir");
    EXPECT_EQ(ui::dialogs().openFiles(o),
        (QStringList { QStringLiteral("/tmp/1"), QStringLiteral("/tmp/2") }));
    o.title = QStringLiteral("Guardar");
    o.fileName = QStringLiteral("x.pdf");
    EXPECT_EQ(ui::dialogs().saveFile(o), QString()); // cancelled
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, ui::ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(shown[0].fileOptions.filter, QStringLiteral("PDF|*.pdf"));
    EXPECT_EQ(shown[0].fileOptions.initialDir, QStringLiteral("/home"));
    EXPECT_EQ(shown[1].textAnswer, QStringLiteral("/tmp/1|/tmp/2"));
    EXPECT_EQ(shown[2].fileOptions.fileName, QStringLiteral("x.pdf"));
}

// The three expectations give pages 2 to 3 with two copies, then all pages, then a cancel. The
// second call must reset the printer to AllPages and one copy, although the first call left two.
// Each record keeps the printer's output file as its text, and the cancel is recorded as
// ui::Cancel.
TEST(ScriptedDialogs, PrintDialogsAnswerByTitleAndSetTheRangeAndCopies)
{
    const QString title = QStringLiteral("Artículos");
    testsupport::dialogs()
        .expectPrintDialog(title, true, 2, 3, 2)
        .expectPrintDialog(title, true)
        .expectPrintDialog(title, false);
    QPrinter p;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QStringLiteral("/tmp/impreso.pdf"));
    EXPECT_TRUE(ui::dialogs().printDialog(p, { title, 9, 4 }));
    EXPECT_EQ(p.printRange(), QPrinter::PageRange);
    EXPECT_EQ(std::pair(p.fromPage(), p.toPage()), std::pair(2, 3));
    EXPECT_EQ(p.copyCount(), 2);
    EXPECT_TRUE(ui::dialogs().printDialog(p, { title, 9, 4 }));
    EXPECT_EQ(p.printRange(), QPrinter::AllPages);
    EXPECT_EQ(p.copyCount(), 1);
    EXPECT_FALSE(ui::dialogs().printDialog(p, { title, 9, 4 }));
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_EQ(shown.size(), 3);
    for (const auto &s : shown) {
        EXPECT_EQ(s.kind, ui::ScriptedDialogs::Kind::Print);
        EXPECT_EQ(s.text, QStringLiteral("/tmp/impreso.pdf"));
        EXPECT_EQ(s.printOptions.pageCount, 9);
        EXPECT_EQ(s.printOptions.currentPage, 4);
    }
    EXPECT_EQ(shown[2].answer, ui::Cancel);

    // One nobody expected is a failure, answered as a cancel.
    OwnDouble own;
    // This dialog comes after the three expectations are used up, while own is the installed
    // double with nothing queued. It must therefore be reported and answered false.
    EXPECT_FALSE(ui::dialogs().printDialog(p, { title, 9, 4 }));
    ASSERT_EQ(own.failures.size(), 1);
    EXPECT_TRUE(own.failures[0].contains(QStringLiteral("unexpected print dialog")));
}

// Forms are matched by object name. In each of the three passes the form must be visible while its
// script runs, and afterwards it must be hidden unless the script deleted it. With the FrmEnviar
// form this makes four records; the first one keeps the form's window title.
TEST(ScriptedDialogs, FormsAreScriptedByNameAndMayHideCloseOrDeleteThemselves)
{
    enum class End { Nothing, Hide, Delete };
    for (const End end : { End::Nothing, End::Hide, End::Delete }) {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("frmElegirFecha"));
        form->setWindowTitle(QStringLiteral("Fecha"));
        QPointer<QWidget> guard(form);
        bool visibleInScript = false;
        testsupport::dialogs().expectForm(QStringLiteral("frmElegirFecha"), [&](QWidget *w) {
            visibleInScript = w == form && w->isVisible();
            if (end == End::Hide)
                w->hide();
            else if (end == End::Delete)
                delete w;
        });
        ui::dialogs().showModal(form);
        EXPECT_TRUE(visibleInScript);
        EXPECT_EQ(guard.isNull(), end == End::Delete);
        if (guard) {
            EXPECT_FALSE(guard->isVisible()); // hidden once the script is done
            delete guard.data();
        }
    }
    // a name given to showModal wins over the object name
    QWidget other;
    other.setObjectName(QStringLiteral("w"));
    testsupport::dialogs().expectForm(QStringLiteral("FrmEnviar"), {});
    ui::dialogs().showModal(&other, QStringLiteral("FrmEnviar"));
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].title, QStringLiteral("Fecha"));
    EXPECT_EQ(shown[3].text, QStringLiteral("FrmEnviar"));
}

// The expectation for the box is queued after the form's. The MsgBox inside the form's script
// consumes it, giving No.
TEST(ScriptedDialogs, PromptsInsideAFormScriptFollowTheFormInTheQueue)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmAcceso"));
    int answer = 0;
    testsupport::dialogs()
        .expectForm(QStringLiteral("frmAcceso"),
            [&](QWidget *) {
                answer = ui::MsgBox(QStringLiteral("¿Salir?"), ui::YesNo, QStringLiteral("t"));
            })
        .expectMsgBox(QStringLiteral("¿Salir?"), QStringLiteral("t"), ui::No);
    ui::dialogs().showModal(&form);
    EXPECT_EQ(answer, ui::No);
}

// An unexpected open-file dialog returns empty. Its failure message names the next expected
// prompt, which stays pending. Each neutral box answer below is the one that backs out of the box.
// At the end, takeUnconsumed describes the "uno" message box that was never shown and empties the
// queue.
TEST(ScriptedDialogs, UnexpectedPromptsAreDescribedWithWhatWasExpectedNext)
{
    OwnDouble own;
    own.d.expectMsgBox(QStringLiteral("uno"), QStringLiteral("t"), ui::OK);
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Abrir");
    EXPECT_EQ(own.d.openFile(o), QString());
    ASSERT_EQ(own.failures.size(), 1);
    EXPECT_TRUE(own.failures[0].contains(QStringLiteral("unexpected open-file dialog")));
    EXPECT_TRUE(own.failures[0].contains(QStringLiteral("next expected message box \"uno\"")));
    EXPECT_EQ(own.d.pending(), 1);
    // neutral answers of unexpected boxes make callers leave
    const struct
    {
        int style, answer;
    } neutral[] = { { ui::OKOnly, ui::OK }, { ui::OKCancel, ui::Cancel },
        { ui::AbortRetryIgnore, ui::Abort }, { ui::YesNoCancel, ui::Cancel }, { ui::YesNo, ui::No },
        { ui::RetryCancel, ui::Cancel } };
    for (const auto &n : neutral)
        EXPECT_EQ(own.d.msgBox(QStringLiteral("otro"), n.style, {}), n.answer);
    EXPECT_TRUE(own.d.inputBox(QStringLiteral("otro"), {}, {}, false).cancelled);
    const QStringList left = own.d.takeUnconsumed();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(
        left[0], QStringLiteral("expected message box \"uno\" (title \"t\") was never shown"));
    EXPECT_EQ(own.d.pending(), 0);
}
