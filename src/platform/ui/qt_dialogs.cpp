#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ui {

namespace {

QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

// Watches a form until it is hidden or destroyed.
class HideWatcher : public QObject
{
public:
    HideWatcher(QWidget *w, QEventLoop *loop) : m_loop(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
            QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop *m_loop;
};

} // namespace

QString QtDialogs::qtFilter(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out << parts.last();
    return out.join(QStringLiteral(";;"));
}

int QtDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(prompt);
    switch (style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QString text; QMessageBox::ButtonRole role; int answer; };
    QList<B> buttons;
    switch (style & 7) {
    case OKCancel: buttons = {{QStringLiteral("Aceptar"), QMessageBox::AcceptRole, OK}, {QStringLiteral("Cancelar"), QMessageBox::RejectRole, Cancel}}; break;
    case AbortRetryIgnore: buttons = {{QStringLiteral("&Anular"), QMessageBox::RejectRole, Abort}, {QStringLiteral("&Reintentar"), QMessageBox::AcceptRole, Retry}, {QStringLiteral("&Omitir"), QMessageBox::ActionRole, Ignore}}; break;
    case YesNoCancel: buttons = {{QStringLiteral("&Sí"), QMessageBox::YesRole, Yes}, {QStringLiteral("&No"), QMessageBox::NoRole, No}, {QStringLiteral("Cancelar"), QMessageBox::RejectRole, Cancel}}; break;
    case YesNo: buttons = {{QStringLiteral("&Sí"), QMessageBox::YesRole, Yes}, {QStringLiteral("&No"), QMessageBox::NoRole, No}}; break;
    case RetryCancel: buttons = {{QStringLiteral("&Reintentar"), QMessageBox::AcceptRole, Retry}, {QStringLiteral("Cancelar"), QMessageBox::RejectRole, Cancel}}; break;
    default: buttons = {{QStringLiteral("Aceptar"), QMessageBox::AcceptRole, OK}}; break;
    }
    QList<QPushButton *> made;
    for (const B &b : buttons)
        made << box.addButton(b.text, b.role);
    const int def = (style >> 8) & 3;
    if (def < made.size())
        box.setDefaultButton(made[def]);
    if ((style & 7) == OKOnly || (style & 7) == OKCancel || (style & 7) == YesNoCancel || (style & 7) == RetryCancel)
        box.setEscapeButton(made.last());
    box.exec();
    const int idx = int(made.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    if (idx < 0) // closed without a button: the escape answer
        return buttons.last().answer;
    return buttons[idx].answer;
}

InputBoxResult QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                                   bool masked)
{
    QInputDialog dlg(parentWindow());
    dlg.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(defaultText);
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("Aceptar"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    InputBoxResult r;
    if (dlg.exec() == QDialog::Accepted)
        r.text = dlg.textValue();
    else
        r.cancelled = true;
    return r;
}

QString QtDialogs::openFile(const FileDialogOptions &o)
{
    QString start = o.initialDir;
    if (!o.fileName.isEmpty())
        start = start.isEmpty() ? o.fileName : start + QLatin1Char('/') + o.fileName;
    return QFileDialog::getOpenFileName(parentWindow(), o.title, start, qtFilter(o.filter));
}

QStringList QtDialogs::openFiles(const FileDialogOptions &o)
{
    return QFileDialog::getOpenFileNames(parentWindow(), o.title, o.initialDir, qtFilter(o.filter));
}

QString QtDialogs::saveFile(const FileDialogOptions &o)
{
    QString start = o.initialDir;
    if (!o.fileName.isEmpty())
        start = start.isEmpty() ? o.fileName : start + QLatin1Char('/') + o.fileName;
    return QFileDialog::getSaveFileName(parentWindow(), o.title, start, qtFilter(o.filter));
}

void QtDialogs::showModal(QWidget *form, const QString &)
{
    if (!form)
        return;
    QPointer<QWidget> guard(form);
    QEventLoop loop;
    HideWatcher watcher(form, &loop);
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->setWindowModality(Qt::NonModal);
}

void QtDialogs::doEvents()
{
    QApplication::processEvents();
}

} // namespace ui
