// The dialog service: every message box, input box, file dialog, print dialog and modal form
// of the program goes through it. The Qt implementation shows real dialogs; tests install the
// scripted double (scripted_dialogs.h).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace ui {

// Message-box buttons, icons and default button, combined by addition.
enum MsgBoxStyle : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    SystemModal = 4096,
};

// Message-box answers.
enum MsgBoxAnswer : int {
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

struct InputBoxResult
{
    QString text;
    bool cancelled = false; // the text is "" then
};

struct FileDialogOptions
{
    QString title;
    // Filter as "Description|*.ext;*.ext2|Other|*.x" (pairs separated by "|").
    QString filter;
    QString initialDir;
    QString fileName;
    // The filter chosen (1 for the first pair): the one shown first; saveFile writes back the
    // one the user left chosen, and adds its extension to a name typed without one.
    int filterIndex = 1;
};

struct PrintDialogOptions
{
    QString title;
    int pageCount = 1; // pages of the document: the range offered is 1 to pageCount
    int currentPage = 1; // the page in view (1 for the first)
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    // Shows a message box; returns the answer 1..7. An empty title shows the program name.
    // Buttons left to right as the style lists them; Esc and closing the window answer
    // Cancel (OK for an OK-only box); Abort/Retry/Ignore and Yes/No boxes cannot be escaped
    // or closed. A default button beyond the style's buttons means the first one.
    virtual int msgBox(const QString &prompt, int style = OKOnly, const QString &title = {}) = 0;
    // Input box; `masked` hides what is typed (passwords).
    virtual InputBoxResult inputBox(const QString &prompt, const QString &title = {},
        const QString &defaultText = {}, bool masked = false)
        = 0;
    // File dialogs: "" (or an empty list) when cancelled.
    virtual QString openFile(const FileDialogOptions &options) = 0;
    virtual QStringList openFiles(const FileDialogOptions &options) = 0;
    virtual QString saveFile(FileDialogOptions &options) = 0;
    // The print dialog for `printer`, whose printer, paper and orientation are already set:
    // the user may choose another printer, the pages and the copies. On OK the printer holds
    // the choices (a page range, or every page; the current page comes back as a range of
    // one) and true is returned; Cancel returns false.
    virtual bool printDialog(QPrinter &printer, const PrintDialogOptions &options) = 0;
    // Shows a form modally and returns when it is hidden or closed. `name` identifies the
    // form to the scripted double (its object name when empty).
    virtual void showModal(QWidget *form, const QString &name = {}) = 0;
    // Lets the event loop process pending events.
    virtual void doEvents() = 0;
};

// The service in use (the Qt implementation unless one was installed).
DialogService &dialogs();
// Installs a service (not owned); nullptr restores the Qt implementation.
void setDialogs(DialogService *service);

// Convenience wrappers.
inline int MsgBox(const QString &prompt, int style = OKOnly, const QString &title = {})
{
    return dialogs().msgBox(prompt, style, title);
}
inline void DoEvents()
{
    dialogs().doEvents();
}

// The title shown for an empty one.
QString applicationTitle();

} // namespace ui
