// The dialog service on Qt widgets.
#pragma once

#include "platform/ui/dialogs.h"

#include <QList>

namespace ui {

class QtDialogs : public DialogService
{
public:
    int msgBox(const QString &prompt, int style, const QString &title) override;
    InputBoxResult inputBox(const QString &prompt, const QString &title, const QString &defaultText,
        bool masked) override;
    QString openFile(const FileDialogOptions &options) override;
    QStringList openFiles(const FileDialogOptions &options) override;
    QString saveFile(FileDialogOptions &options) override;
    bool printDialog(QPrinter &printer, const PrintDialogOptions &options) override;
    void showModal(QWidget *form, const QString &name) override;
    void doEvents() override;

    // "Text files|*.txt;*.log|All|*.*" -> "Text files (*.txt *.log);;All (*.*)"
    static QString qtFilter(const QString &filter);
    // Line breaks as the message and input boxes show them (CR LF and a lone CR become LF).
    static QString displayText(const QString &text);

    struct Button
    {
        QString caption;
        int answer;
    };
    // The buttons of a message-box style, left to right.
    static QList<Button> buttonsFor(int style);
    // The answer of Esc and of closing the window; 0 when the style has none (Abort/Retry/
    // Ignore and Yes/No, whose window cannot be closed).
    static int escapeAnswer(int style);
};

} // namespace ui
