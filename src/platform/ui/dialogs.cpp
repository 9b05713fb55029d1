/*
 * Keeps the dialog service in use as one static pointer and falls back to a function-local
 * QtDialogs while none is installed. ScopedDialogService saves the previous pointer and restores
 * it on destruction, so nested guards unwind in order.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"

#include <QCoreApplication>

namespace ui {

namespace {
DialogService *&installed()
{
    static DialogService *s = nullptr;
    return s;
}
} // namespace

DialogService &dialogs()
{
    if (installed())
        return *installed();
    static QtDialogs qt;
    return qt;
}

void setDialogs(DialogService *service)
{
    installed() = service;
}

DialogService *installedDialogs()
{
    return installed();
}

QString applicationTitle()
{
    const QString n = QCoreApplication::applicationName();
    return n.isEmpty() ? QStringLiteral("Terlamo") : n;
}

ScopedDialogService::ScopedDialogService(DialogService *s)
    : m_saved(installed())
{
    installed() = s;
}

ScopedDialogService::~ScopedDialogService()
{
    installed() = m_saved;
}

} // namespace ui
