// The dialog service on Qt widgets.
#pragma once

#include "platform/ui/dialogs.h"

namespace ui {

class QtDialogs : public DialogService
{
public:
    int msgBox(const QString &prompt, int style, const QString &title) override;
    InputBoxResult inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                            bool masked) override;
    QString openFile(const FileDialogOptions &options) override;
    QStringList openFiles(const FileDialogOptions &options) override;
    QString saveFile(const FileDialogOptions &options) override;
    void showModal(QWidget *form, const QString &name) override;
    void doEvents() override;

    // "Text files|*.txt|All|*.*" -> "Text files (*.txt);;All (*.*)"
    static QString qtFilter(const QString &filter);
};

} // namespace ui
