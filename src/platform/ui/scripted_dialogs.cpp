/*
 * Stands in for the real dialog service in tests. Tests queue expectations with the expect calls.
 * Every box, dialog or form the code under test opens goes through take(), which consumes the
 * front expectation only when kind, text and title match. A match yields the scripted answer. A
 * mismatch leaves the queue as it is, is reported through the failure handler and falls back to a
 * cancel-like answer. Every call, matched or not, is appended to the shown list with its expected
 * flag, so a test can check the sequence afterwards and use takeUnconsumed() for expectations
 * never reached.
 */
#include "platform/ui/scripted_dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <QtDebug>

namespace ui {

// The default handler only logs; a test that must fail on an unexpected prompt installs its own.
ScriptedDialogs::ScriptedDialogs()
    : m_fail([](const QString &m) { qWarning("%s", qPrintable(m)); })
{
}

ScriptedDialogs::~ScriptedDialogs() = default;

QString ScriptedDialogs::kindName(Kind k)
{
    switch (k) {
    case Kind::MsgBox:
        return QStringLiteral("message box");
    case Kind::InputBox:
        return QStringLiteral("input box");
    case Kind::OpenFile:
        return QStringLiteral("open-file dialog");
    case Kind::OpenFiles:
        return QStringLiteral("open-files dialog");
    case Kind::SaveFile:
        return QStringLiteral("save-file dialog");
    case Kind::Print:
        return QStringLiteral("print dialog");
    case Kind::Form:
        return QStringLiteral("modal form");
    }
    return {};
}

ScriptedDialogs &ScriptedDialogs::expectMsgBox(
    const QString &text, const QString &title, int answer)
{
    // Aggregate fields in order: kind, text, title, partial, answer, textAnswer, paths, cancel,
    // script, fromPage, toPage, copies.
    m_expected.append({ Kind::MsgBox, text, title, false, answer, {}, {}, false, {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectMsgBoxContaining(
    const QString &part, const QString &title, int answer)
{
    m_expected.append({ Kind::MsgBox, part, title, true, answer, {}, {}, false, {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectInputBox(
    const QString &prompt, const QString &title, const QString &answer, bool cancel)
{
    m_expected.append({ Kind::InputBox, prompt, title, false, 0, answer, {}, cancel, {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectInputBoxContaining(
    const QString &part, const QString &title, const QString &answer, bool cancel)
{
    m_expected.append({ Kind::InputBox, part, title, true, 0, answer, {}, cancel, {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectOpenFile(const QString &title, const QString &path)
{
    // The text slot stays empty because take() does not compare text for file dialogs; an empty
    // path doubles as a cancel.
    m_expected.append(
        { Kind::OpenFile, {}, title, false, 0, path, {}, path.isEmpty(), {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectOpenFiles(const QString &title, const QStringList &paths)
{
    m_expected.append(
        { Kind::OpenFiles, {}, title, false, 0, {}, paths, paths.isEmpty(), {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectSaveFile(
    const QString &title, const QString &path, int filterIndex)
{
    // The filter index is stored in the answer slot; saveFile() writes it back only when it is
    // greater than zero.
    m_expected.append(
        { Kind::SaveFile, {}, title, false, filterIndex, path, {}, path.isEmpty(), {}, 0, 0, 1 });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectPrintDialog(
    const QString &title, bool accept, int fromPage, int toPage, int copies)
{
    m_expected.append(
        { Kind::Print, {}, title, false, 0, {}, {}, !accept, {}, fromPage, toPage, copies });
    return *this;
}

ScriptedDialogs &ScriptedDialogs::expectForm(const QString &name, FormScript script)
{
    // The form name goes in the text slot; the title stays empty because take() ignores titles for
    // forms.
    m_expected.append(
        { Kind::Form, name, {}, false, 0, {}, {}, false, std::move(script), 0, 0, 1 });
    return *this;
}

QStringList ScriptedDialogs::takeUnconsumed()
{
    QStringList out;
    for (const Expectation &e : m_expected)
        out << QStringLiteral("expected %1 \"%2\" (title \"%3\") was never shown")
                   .arg(kindName(e.kind), e.text, e.title);
    // Emptying the queue makes a second call return an empty list.
    m_expected.clear();
    return out;
}

std::optional<ScriptedDialogs::Expectation> ScriptedDialogs::take(
    Kind kind, const QString &text, const QString &title)
{
    if (!m_expected.isEmpty()) {
        const Expectation &e = m_expected.front();
        // For file and print dialogs the text is not compared, so only kind and title decide.
        // Other kinds need equal text, or containment for partial expectations.
        bool textOk = e.kind == Kind::OpenFile || e.kind == Kind::OpenFiles
            || e.kind == Kind::SaveFile || e.kind == Kind::Print
            || (e.partial ? text.contains(e.text) : text == e.text);
        // On a mismatch the front expectation stays queued, so every later call is judged against
        // it too.
        if (e.kind == kind && textOk && (kind == Kind::Form || title == e.title))
            return m_expected.takeFirst();
    }
    QString msg = QStringLiteral("unexpected %1: text \"%2\", title \"%3\"")
                      .arg(kindName(kind), text, title);
    if (!m_expected.isEmpty()) {
        const Expectation &e = m_expected.front();
        msg += QStringLiteral("; next expected %1 \"%2\" (title \"%3\")")
                   .arg(kindName(e.kind), e.text, e.title);
    }
    m_fail(msg);
    return std::nullopt;
}

bool ScriptedDialogs::isButtonOf(int answer, int style)
{
    // Only the low three bits select the button set; other bits of the style are ignored, and an
    // unknown set accepts no answer.
    switch (style & 7) {
    case OKOnly:
        return answer == OK;
    case OKCancel:
        return answer == OK || answer == Cancel;
    case AbortRetryIgnore:
        return answer == Abort || answer == Retry || answer == Ignore;
    case YesNoCancel:
        return answer == Yes || answer == No || answer == Cancel;
    case YesNo:
        return answer == Yes || answer == No;
    case RetryCancel:
        return answer == Retry || answer == Cancel;
    default:
        return false;
    }
}

int ScriptedDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    auto e = take(Kind::MsgBox, prompt, title);
    int answer;
    // An answer that is no button of this style is reported but still returned, so the caller sees
    // exactly what the test scripted.
    if (e && !isButtonOf(e->answer, style)) {
        m_fail(QStringLiteral(
            "scripted answer %1 is not a button of the message box \"%2\" (style %3)")
                   .arg(e->answer)
                   .arg(prompt)
                   .arg(style));
    }
    if (e) {
        answer = e->answer;
    } else {
        // A neutral answer that makes callers leave rather than loop.
        switch (style & 7) {
        case OKOnly:
            answer = OK;
            break;
        case AbortRetryIgnore:
            answer = Abort;
            break;
        case YesNo:
            answer = No;
            break;
        // OKCancel, YesNoCancel, RetryCancel and unknown styles fall back to Cancel.
        default:
            answer = Cancel;
            break;
        }
    }
    m_shown.append({ Kind::MsgBox, prompt, title, style, answer, {}, bool(e), {}, {}, {} });
    return answer;
}

InputBoxResult ScriptedDialogs::inputBox(
    const QString &prompt, const QString &title, const QString &defaultText, bool masked)
{
    auto e = take(Kind::InputBox, prompt, title);
    InputBoxResult r;
    if (e) {
        r.cancelled = e->cancel;
        // A scripted cancel returns an empty text even when an answer was given; an unmatched
        // prompt is cancelled with an empty text.
        r.text = e->cancel ? QString() : e->textAnswer;
    } else {
        r.cancelled = true;
    }
    m_shown.append(
        { Kind::InputBox, prompt, title, masked ? 1 : 0, 0, r.text, bool(e), defaultText, {}, {} });
    return r;
}

QString ScriptedDialogs::openFile(const FileDialogOptions &o)
{
    auto e = take(Kind::OpenFile, o.filter, o.title);
    const QString path = e ? e->textAnswer : QString();
    m_shown.append({ Kind::OpenFile, o.filter, o.title, 0, 0, path, bool(e), {}, o, {} });
    return path;
}

QStringList ScriptedDialogs::openFiles(const FileDialogOptions &o)
{
    auto e = take(Kind::OpenFiles, o.filter, o.title);
    const QStringList paths = e ? e->paths : QStringList();
    // The paths are recorded joined with "|", e.g. "a.txt|b.txt"; the caller still gets the list.
    m_shown.append({ Kind::OpenFiles, o.filter, o.title, 0, 0, paths.join(QLatin1Char('|')),
        bool(e), {}, o, {} });
    return paths;
}

QString ScriptedDialogs::saveFile(FileDialogOptions &o)
{
    auto e = take(Kind::SaveFile, o.filter, o.title);
    const QString path = e ? e->textAnswer : QString();
    // The record below is made after this write, so it holds the updated filter index.
    if (e && e->answer > 0)
        o.filterIndex = e->answer;
    m_shown.append({ Kind::SaveFile, o.filter, o.title, 0, 0, path, bool(e), {}, o, {} });
    return path;
}

bool ScriptedDialogs::printDialog(QPrinter &printer, const PrintDialogOptions &o)
{
    // The output file when one is set, else the printer name; it is recorded, not compared.
    const QString destino
        = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    auto e = take(Kind::Print, destino, o.title);
    const bool accepted = e && !e->cancel;
    Shown s { Kind::Print, destino, o.title, 0, accepted ? OK : Cancel, {}, bool(e), {}, {}, o };
    m_shown.append(s);
    // A refused or unexpected dialog leaves the printer settings untouched.
    if (!accepted)
        return false;
    // fromPage 2 with toPage 5 selects pages 2 to 5; toPage is used as given.
    if (e->fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(e->fromPage, e->toPage);
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
    printer.setCopyCount(e->copies);
    printer.setCollateCopies(true);
    return true;
}

void ScriptedDialogs::showModal(QWidget *form, const QString &name)
{
    const QString n = !name.isEmpty() ? name : (form ? form->objectName() : QString());
    auto e = take(Kind::Form, n, form ? form->windowTitle() : QString());
    m_shown.append(
        { Kind::Form, n, form ? form->windowTitle() : QString(), 0, 0, {}, bool(e), {}, {}, {} });
    // The guard becomes null if the script deletes the form, so the check and hide below never
    // touch a destroyed widget.
    QPointer<QWidget> guard(form);
    if (guard) {
        guard->show();
        // The form is shown even for an unexpected call. No event loop runs, so without a script
        // it is shown and hidden at once.
        if (e && e->script)
            e->script(guard);
        if (guard && !guard->isHidden())
            guard->hide();
    }
}

void ScriptedDialogs::doEvents()
{
    // One pass over the pending events; it does not wait for new ones.
    QCoreApplication::processEvents();
}

} // namespace ui
