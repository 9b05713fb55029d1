/*
 * Shows the program's dialogs with Qt widgets, each parented to the active window. Message boxes
 * build their own buttons from the style bits and map the clicked one back to an answer. File
 * dialogs turn the "Description|patterns" filter into Qt's form through qtFilterPairs. The same
 * pairs give the filter numbers and extensions that runFileDialog uses for the first filter shown,
 * the save suffix and the filter written back. showModal runs a nested event loop, which ends when
 * a HideWatcher sees the form hidden or when the form is destroyed.
 */
#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QWidget>

namespace ui {

namespace {

// This is null when no window of the program is active, and the dialogs then have no parent.
QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

// Watches a form until it is hidden or destroyed.
class HideWatcher : public QObject
{
public:
    HideWatcher(QWidget *w, QEventLoop *loop)
        : m_form(w)
        , m_loop(loop)
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A close that the form refuses leaves it visible; only hiding ends the wait.
        if (o == m_form && e->type() == QEvent::Hide)
            m_loop->quit();
        return QObject::eventFilter(o, e);
    }

private:
    // The form is only compared by address and never dereferenced.
    QObject *m_form;
    QEventLoop *m_loop;
};

} // namespace

namespace {

// One pair of a filter as Qt shows it: its number among the pairs (1 for the first), Qt's
// text, and the extension of its first plain pattern ("*.pdf" -> "pdf"; "" for "*.*").
struct QtFilterPair
{
    int index;
    QString text;
    QString extension;
};

QList<QtFilterPair> qtFilterPairs(const QString &filter)
{
    QList<QtFilterPair> out;
    if (filter.isEmpty())
        return out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Pairs of description and patterns; a description without patterns is dropped (Qt would
    // take it as a pattern of its own).
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A trailing odd part is ignored: "A|*.a|B" gives one pair.
        const QString description = parts[i].trimmed();
        QStringList list = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : list)
            p = p.trimmed();
        // Patterns made only of blanks become empty after trimming and are removed here;
        // SkipEmptyParts dropped only the truly empty ones.
        list.removeAll(QString());
        if (list.isEmpty())
            continue;
        // Qt separates patterns by blanks: "*.txt;*.log" becomes "*.txt *.log".
        const QString patterns = list.join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(") + patterns + QLatin1Char(')');
        QString text;
        // "Text|*.txt" gives "Text (*.txt)". A description that already ends with the same
        // patterns in parentheses is kept as it is, so they are not repeated.
        if (description.isEmpty())
            text = suffix;
        else if (description.endsWith(suffix)) // "Texto (*.txt)|*.txt"
            text = description;
        else
            text = description + QLatin1Char(' ') + suffix;
        QString extension;
        // Only the first pattern gives the extension: "*.tar.gz" gives "tar.gz", while "*.*" and
        // "*.t?t" give "" because wildcards remain.
        if (list[0].startsWith(QLatin1String("*.")))
            extension = list[0].mid(2);
        if (extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
            extension.clear();
        // The number counts pairs as written, so a dropped pair still uses up its number: in
        // "A||B|*.b" the kept pair is number 2.
        out.append({ int(i / 2 + 1), text, extension });
    }
    return out;
}

} // namespace

QString QtDialogs::qtFilter(const QString &filter)
{
    QStringList out;
    for (const QtFilterPair &f : qtFilterPairs(filter))
        out << f.text;
    return out.join(QStringLiteral(";;"));
}

QString QtDialogs::displayText(const QString &text)
{
    QString t = text;
    // CR LF is replaced before a lone CR, so that ending becomes one line break, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QList<QtDialogs::Button> QtDialogs::buttonsFor(int style)
{
    const QString ok = QStringLiteral("Aceptar");
    const QString cancel = QStringLiteral("Cancelar");
    const QString yes = QStringLiteral("&S\u00ed");
    const QString no = QStringLiteral("&No");
    const QString retry = QStringLiteral("&Reintentar");
    // Only the low three bits pick the buttons, and the values 6 and 7 fall to OK alone.
    switch (style & 7) {
    case OKCancel:
        return { { ok, OK }, { cancel, Cancel } };
    case AbortRetryIgnore:
        return { { QStringLiteral("&Anular"), Abort }, { retry, Retry },
            { QStringLiteral("&Omitir"), Ignore } };
    case YesNoCancel:
        return { { yes, Yes }, { no, No }, { cancel, Cancel } };
    case YesNo:
        return { { yes, Yes }, { no, No } };
    case RetryCancel:
        return { { retry, Retry }, { cancel, Cancel } };
    default:
        return { { ok, OK } };
    }
}

int QtDialogs::escapeAnswer(int style)
{
    // 0 means there is no escape answer; msgBox then leaves Esc without effect and removes the
    // close button.
    switch (style & 7) {
    case OKOnly:
        return OK;
    case AbortRetryIgnore:
    case YesNo:
        return 0;
    default:
        return Cancel;
    }
}

int QtDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(prompt));
    // Bits 4 to 6 pick the icon; both 0 and 0x70 show none.
    switch (style & 0x70) {
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    const QList<Button> buttons = buttonsFor(style);
    // One role for every button keeps them in the order given under every platform layout,
    // and leaves Qt no button to pick as the escape button by itself.
    QList<QPushButton *> made;
    for (const Button &b : buttons)
        made << box.addButton(b.caption, QMessageBox::ActionRole);
    // Bits 8 and 9 pick the default button. YesNo + DefaultButton2 (4 + 256) gives index 1, "No".
    // DefaultButton3 on a two-button box is past the end and falls back to the first button.
    const int def = (style >> 8) & 3;
    box.setDefaultButton(made[def < made.size() ? def : 0]);
    const int escape = escapeAnswer(style);
    if (escape != 0) {
        // Every button is checked, so the escape answer is found wherever it sits; Cancel is last
        // in each box that has it.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i].answer == escape)
                box.setEscapeButton(made[i]);
    } else {
        // No escape answer: Esc does nothing and the window cannot be closed.
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    box.exec();
    // With every button in ActionRole, exec's return value says nothing, so the clicked button
    // tells which one ended the box.
    const qsizetype idx = made.indexOf(static_cast<QPushButton *>(box.clickedButton()));
    if (idx >= 0)
        return buttons[idx].answer;
    // Ended without a button (the box was rejected from outside): the escape answer, else
    // the answer that leaves.
    if (escape != 0)
        return escape;
    // Only Abort/Retry/Ignore and Yes/No boxes get here, and they give Abort or No.
    return (style & 7) == AbortRetryIgnore ? Abort : No;
}

InputBoxResult QtDialogs::inputBox(
    const QString &prompt, const QString &title, const QString &defaultText, bool masked)
{
    QInputDialog dlg(parentWindow());
    dlg.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setLabelText(displayText(prompt));
    // The labels are set to plain text after the prompt is given, so markup in the prompt is shown
    // as written.
    for (QLabel *label : dlg.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dlg.setTextValue(defaultText);
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("Aceptar"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    InputBoxResult r;
    // Any other result, such as closing the window, counts as cancelled with an empty text.
    if (dlg.exec() == QDialog::Accepted)
        r.text = dlg.textValue();
    else
        r.cancelled = true;
    return r;
}

namespace {

QString startPath(const FileDialogOptions &o)
{
    // With "/docs" and "a.txt" the start path is "/docs/a.txt". An absolute file name, or a
    // missing folder, leaves the file name alone.
    if (o.fileName.isEmpty())
        return o.initialDir;
    if (o.initialDir.isEmpty() || QFileInfo(o.fileName).isAbsolute())
        return o.fileName;
    return o.initialDir + QLatin1Char('/') + o.fileName;
}

// Shows the dialog; `chosenFilter` receives the filter left chosen. A save dialog adds the
// chosen filter's extension to a name typed without one (and asks before replacing that file).
QStringList runFileDialog(const FileDialogOptions &o, QFileDialog::FileMode mode,
    QFileDialog::AcceptMode accept, const QString &defaultTitle, int *chosenFilter = nullptr)
{
    const QList<QtFilterPair> filters = qtFilterPairs(o.filter);
    QFileDialog dlg(parentWindow(), o.title.isEmpty() ? defaultTitle : o.title, startPath(o),
        QtDialogs::qtFilter(o.filter));
    dlg.setFileMode(mode);
    dlg.setAcceptMode(accept);
    // The lambda copies the pair list, so it stays valid for the filterSelected connection. It
    // sets a suffix only in save mode, and a pair without an extension sets an empty suffix, so
    // then nothing is added.
    const auto useFilter = [&dlg, filters, accept](const QString &text) {
        for (const QtFilterPair &f : filters)
            if (f.text == text && accept == QFileDialog::AcceptSave)
                dlg.setDefaultSuffix(f.extension);
    };
    // If filterIndex matches no pair, Qt's first filter stays chosen and no suffix is set.
    for (const QtFilterPair &f : filters)
        if (f.index == o.filterIndex) {
            dlg.selectNameFilter(f.text);
            useFilter(f.text);
        }
    // This keeps the default suffix in step when the user picks another filter.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, useFilter);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // On cancel, or when the selected text matches no pair, the caller's number is left unchanged.
    if (chosenFilter)
        for (const QtFilterPair &f : filters)
            if (f.text == dlg.selectedNameFilter())
                *chosenFilter = f.index;
    return dlg.selectedFiles();
}

} // namespace

QString QtDialogs::openFile(const FileDialogOptions &o)
{
    const QStringList files = runFileDialog(
        o, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, QStringLiteral("Abrir"));
    // value(0) gives "" for the empty list of a cancelled dialog.
    return files.value(0);
}

QStringList QtDialogs::openFiles(const FileDialogOptions &o)
{
    return runFileDialog(
        o, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, QStringLiteral("Abrir"));
}

QString QtDialogs::saveFile(FileDialogOptions &o)
{
    const QStringList files = runFileDialog(o, QFileDialog::AnyFile, QFileDialog::AcceptSave,
        QStringLiteral("Guardar como"), &o.filterIndex);
    return files.value(0);
}

bool QtDialogs::printDialog(QPrinter &printer, const PrintDialogOptions &o)
{
    // A pageCount below 1 is raised to 1, and the current page is clamped into 1..pages:
    // currentPage 9 with 5 pages becomes 5.
    const int pages = std::max(1, o.pageCount);
    const int current = std::clamp(o.currentPage, 1, pages);
    QPrintDialog dlg(&printer, parentWindow());
    dlg.setWindowTitle(o.title.isEmpty() ? applicationTitle() : o.title);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setMinMax(1, pages);
    dlg.setFromTo(1, pages);
    // Every page is the first choice, whatever range the printer held before.
    printer.setPrintRange(QPrinter::AllPages);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The current page comes back as the range current..current, so the caller sees either a page
    // range or every page.
    if (printer.printRange() == QPrinter::CurrentPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(current, current);
    }
    return true;
}

void QtDialogs::showModal(QWidget *form, const QString &)
{
    if (!form)
        return;
    // The QPointer turns null if the form is destroyed while the loop runs, so it is checked
    // before the form is used afterwards.
    QPointer<QWidget> guard(form);
    // This is saved so that the form's own modality is restored once the wait is over.
    const Qt::WindowModality before = form->windowModality();
    // Modality takes effect when a window is shown; a form already on screen is shown again.
    if (form->isVisible())
        form->hide();
    QEventLoop loop;
    HideWatcher watcher(form, &loop);
    // Deleting the form also ends the wait.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // A form that hides itself while it is being shown sends no later Hide, so the loop runs only
    // while the form is visible.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The filter is removed and the modality restored only for a form that still exists.
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(before);
    }
}

void QtDialogs::doEvents()
{
    // This processes the events already pending and returns without waiting for more.
    QApplication::processEvents();
}

} // namespace ui
