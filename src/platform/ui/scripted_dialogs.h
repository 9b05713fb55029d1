// Scripted dialog double for tests: expects prompts in order (matched by text and title),
// gives the scripted answers, records what was shown and reports any prompt it did not
// expect through its failure handler.
#pragma once

#include "platform/ui/dialogs.h"

#include <QList>
#include <functional>

namespace ui {

class ScriptedDialogs : public DialogService
{
public:
    enum class Kind { MsgBox, InputBox, OpenFile, OpenFiles, SaveFile, Print, Form };

    struct Shown
    {
        Kind kind;
        QString text; // prompt, form name; print dialog: the printer chosen (or its file)
        QString title;
        int style = 0;
        int answer = 0;
        QString textAnswer;
        bool expected = true;
        QString defaultText; // input box: the text offered
        FileDialogOptions fileOptions; // file dialogs: what the dialog was given
        PrintDialogOptions printOptions; // print dialog: what the dialog was given
    };

    using FormScript = std::function<void(QWidget *form)>;

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Expectations are consumed in the order they were added.
    ScriptedDialogs &expectMsgBox(const QString &text, const QString &title, int answer);
    // The prompt need only contain `part`.
    ScriptedDialogs &expectMsgBoxContaining(const QString &part, const QString &title, int answer);
    ScriptedDialogs &expectInputBox(
        const QString &prompt, const QString &title, const QString &answer, bool cancel = false);
    // The prompt need only contain `part`.
    ScriptedDialogs &expectInputBoxContaining(
        const QString &part, const QString &title, const QString &answer, bool cancel = false);
    ScriptedDialogs &expectOpenFile(const QString &title, const QString &path);
    ScriptedDialogs &expectOpenFiles(const QString &title, const QStringList &paths);
    // `filterIndex` > 0: the filter the user leaves chosen.
    ScriptedDialogs &expectSaveFile(const QString &title, const QString &path, int filterIndex = 0);
    // File dialogs are matched by title; an empty path (or list) answers as a cancel.
    // The print dialog is matched by title. Accepted, it leaves every page chosen, or pages
    // `fromPage` to `toPage` when `fromPage` > 0, and `copies` copies (collated).
    ScriptedDialogs &expectPrintDialog(
        const QString &title, bool accept, int fromPage = 0, int toPage = 0, int copies = 1);
    // The script drives the form while it is "shown modally"; the form is hidden after it
    // (the script may also hide, close or delete it). Forms are matched by name: the name
    // given to showModal, else the form's object name.
    ScriptedDialogs &expectForm(const QString &name, FormScript script);

    const QList<Shown> &shown() const { return m_shown; }
    int pending() const { return int(m_expected.size()); }
    // Descriptions of the expectations not consumed; clears them.
    QStringList takeUnconsumed();

    // Called with a description of each unexpected prompt, and of a scripted answer that is
    // not a button of the message box shown (default: qWarning).
    void setFailureHandler(std::function<void(const QString &)> handler)
    {
        m_fail = std::move(handler);
    }

    int msgBox(const QString &prompt, int style, const QString &title) override;
    InputBoxResult inputBox(const QString &prompt, const QString &title, const QString &defaultText,
        bool masked) override;
    QString openFile(const FileDialogOptions &options) override;
    QStringList openFiles(const FileDialogOptions &options) override;
    QString saveFile(FileDialogOptions &options) override;
    bool printDialog(QPrinter &printer, const PrintDialogOptions &options) override;
    void showModal(QWidget *form, const QString &name) override;
    void doEvents() override;

    static QString kindName(Kind k);
    // True when `answer` is one of the buttons of message-box `style`.
    static bool isButtonOf(int answer, int style);

private:
    struct Expectation
    {
        Kind kind;
        QString text;
        QString title;
        bool partial = false;
        int answer = 0;
        QString textAnswer;
        QStringList paths;
        bool cancel = false;
        FormScript script;
        int fromPage = 0, toPage = 0, copies = 1; // print dialog
    };

    // Takes the next expectation when it matches, else reports and returns nullopt.
    std::optional<Expectation> take(Kind kind, const QString &text, const QString &title);

    QList<Expectation> m_expected;
    QList<Shown> m_shown;
    std::function<void(const QString &)> m_fail;
};

// Installs a service for the lifetime of the guard.
class ScopedDialogService
{
public:
    explicit ScopedDialogService(DialogService *s);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService &) = delete;
    ScopedDialogService &operator=(const ScopedDialogService &) = delete;

private:
    DialogService *m_saved;
};

// The service currently installed (nullptr when the Qt implementation is in use).
DialogService *installedDialogs();

} // namespace ui
