// The Qt dialog service driven for real under the offscreen platform.
#include "platform/ui/qt_dialogs.h"
#include "tests/support/test_support.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::ModalDriver;

// The message box's push buttons from left to right.
QList<QAbstractButton *> buttonsLeftToRight(QMessageBox *box)
{
    // The list is sorted by each button's x position inside the box, because the order buttons()
    // returns is not taken to be the on-screen order. The tests both compare captions and click
    // buttons by their visual position.
    QList<QAbstractButton *> list = box->buttons();
    std::sort(list.begin(), list.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    return list;
}

// Keeps the order of the given list, so the result can be compared directly with a row's expected
// captions.
QStringList captions(const QList<QAbstractButton *> &buttons)
{
    QStringList out;
    for (auto *b : buttons)
        out << b->text();
    return out;
}

// One message-box style per row. It holds the captions expected from left to right, the answer
// each of those buttons must give, and the answer expected from Esc or from closing the window.
struct StyleRow
{
    int style;
    QStringList captions;
    QList<int> answers; // per button, left to right
    int escape; // answer of Esc and of closing; 0 = Esc and closing do nothing
};

const QList<StyleRow> &styleRows()
{
    // Both the click test and the Esc/close test use this table. Of the six styles, only
    // AbortRetryIgnore and YesNo carry an escape of 0, so their box must ignore Esc and closing.
    // OKOnly has no Cancel button but still answers ui::OK on Esc.
    static const QList<StyleRow> rows = {
        { ui::OKOnly, { QStringLiteral("Aceptar") }, { ui::OK }, ui::OK },
        { ui::OKCancel, { QStringLiteral("Aceptar"), QStringLiteral("Cancelar") },
            { ui::OK, ui::Cancel }, ui::Cancel },
        { ui::AbortRetryIgnore,
            { QStringLiteral("&Anular"), QStringLiteral("&Reintentar"), QStringLiteral("&Omitir") },
            { ui::Abort, ui::Retry, ui::Ignore }, 0 },
        { ui::YesNoCancel,
            { QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("Cancelar") },
            { ui::Yes, ui::No, ui::Cancel }, ui::Cancel },
        { ui::YesNo, { QStringLiteral("&Sí"), QStringLiteral("&No") }, { ui::Yes, ui::No }, 0 },
        { ui::RetryCancel, { QStringLiteral("&Reintentar"), QStringLiteral("Cancelar") },
            { ui::Retry, ui::Cancel }, ui::Cancel },
    };
    return rows;
}

} // namespace

// Each style and button pair gets its own driver. The driver records the captions from left to
// right and clicks the i-th button. msgBox's return value must then equal that button's answer in
// the row, e.g. OKCancel with i = 1 must give ui::Cancel.
TEST(QtMsgBox, EachStyleShowsItsButtonsInOrderAndAnswersForTheOneClicked)
{
    ui::QtDialogs qt;
    for (const StyleRow &row : styleRows()) {
        for (qsizetype i = 0; i < row.answers.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "style " << row.style << ", button " << i);
            QStringList shown;
            // The driver ignores widgets that are not message boxes. The i < size check stops a
            // box with fewer buttons than the row from being indexed out of range; the captions
            // expectation then reports the mismatch.
            ModalDriver drive([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return;
                const auto buttons = buttonsLeftToRight(box);
                shown = captions(buttons);
                if (i < buttons.size())
                    buttons[i]->click();
            });
            const int answer
                = qt.msgBox(QStringLiteral("¿Continuar?"), row.style, QStringLiteral("t"));
            EXPECT_EQ(shown, row.captions);
            EXPECT_EQ(answer, row.answers[i]);
        }
    }
}

// Every style is tried twice, first with the Esc key and then by closing the window. The box's
// reaction must match the row's escape value.
TEST(QtMsgBox, EscapeAndClosingGiveTheEscapeAnswerOrDoNothing)
{
    ui::QtDialogs qt;
    for (const StyleRow &row : styleRows()) {
        for (const bool byClose : { false, true }) {
            SCOPED_TRACE(
                testing::Message() << "style " << row.style << (byClose ? ", close" : ", Esc"));
            bool stayedOpen = false;
            // Starts at true, so the check that the close button is absent can only pass once the
            // driver has really read the window flags.
            bool closeHint = true;
            ModalDriver drive([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return;
                // Records whether the title bar offers a close button. Styles that ignore Esc and
                // closing are expected to hide it.
                closeHint = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                if (byClose)
                    box->close();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
                // A box still visible after Esc or close has refused it. Clicking the first button
                // lets msgBox return so the loop can go on.
                stayedOpen = box->isVisible();
                if (stayedOpen) // finish with the first button
                    buttonsLeftToRight(box).first()->click();
            });
            const int answer = qt.msgBox(QStringLiteral("x"), row.style, QString());
            // Escape 0 means the box stayed open, had no close hint, and returned the first
            // button's answer: Abort for AbortRetryIgnore, Yes for YesNo.
            if (row.escape == 0) {
                EXPECT_TRUE(stayedOpen);
                EXPECT_FALSE(closeHint);
                EXPECT_EQ(answer, row.answers.first());
            } else {
                EXPECT_FALSE(stayedOpen);
                EXPECT_EQ(answer, row.escape);
            }
        }
    }
}

// The style value adds a button set, an optional DefaultButtonN and sometimes an icon flag. Return
// must press the default button. For example, AbortRetryIgnore + DefaultButton2 selects the second
// button from the left, Retry, and adding Critical does not change which one is the default.
TEST(QtMsgBox, EnterChoosesTheDefaultButton)
{
    struct Row
    {
        int style;
        int answer;
    };
    const Row rows[] = {
        { ui::OKCancel, ui::OK },
        { ui::OKCancel + ui::DefaultButton2, ui::Cancel },
        { ui::AbortRetryIgnore, ui::Abort },
        { ui::AbortRetryIgnore + ui::DefaultButton2, ui::Retry },
        { ui::AbortRetryIgnore + ui::DefaultButton3 + ui::Critical, ui::Ignore },
        { ui::YesNoCancel + ui::DefaultButton3, ui::Cancel },
        { ui::YesNo + ui::DefaultButton2 + ui::Question, ui::No },
        { ui::RetryCancel + ui::DefaultButton2, ui::Cancel },
        // a default beyond the buttons falls back to the first one
        { ui::OKOnly + ui::DefaultButton2, ui::OK },
        { ui::YesNo + ui::DefaultButton3, ui::Yes },
        { ui::YesNo + 768, ui::Yes },
    };
    ui::QtDialogs qt;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "style " << row.style);
        // The widget type is not checked, so Return goes to whatever window the driver is handed.
        ModalDriver drive([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
        EXPECT_EQ(qt.msgBox(QStringLiteral("x"), row.style, QStringLiteral("t")), row.answer);
    }
}

// Alt+R matches the "&Reintentar" mnemonic of AbortRetryIgnore, so the box must answer Retry.
TEST(QtMsgBox, MnemonicKeyPressesItsButton)
{
    ui::QtDialogs qt;
    ModalDriver drive([](QWidget *w) {
        w->activateWindow(); // shortcuts reach the active window only
        (void)QTest::qWaitForWindowActive(w, 2000);
        QTest::keyClick(w, Qt::Key_R, Qt::AltModifier);
    });
    EXPECT_EQ(qt.msgBox(QStringLiteral("x"), ui::AbortRetryIgnore, QStringLiteral("t")), ui::Retry);
}

// Each icon flag must map to its QMessageBox icon. An empty title falls back to "Terlamo", and the
// text is shown as plain text with its line breaks normalised.
TEST(QtMsgBox, IconTitleAndPlainTextWithLineBreaks)
{
    struct Row
    {
        int style;
        QMessageBox::Icon icon;
    };
    const Row rows[] = {
        { ui::OKOnly, QMessageBox::NoIcon },
        { ui::Critical, QMessageBox::Critical },
        { ui::Question + ui::YesNo, QMessageBox::Question },
        { ui::Exclamation + ui::OKCancel, QMessageBox::Warning },
        { ui::Information + ui::DefaultButton2, QMessageBox::Information },
    };
    ui::QtDialogs qt;
    for (const Row &row : rows) {
        // Each style is tried with an empty title and with a given one, so both the fallback and
        // the pass-through of the title are checked.
        for (const QString &title : { QString(), QStringLiteral("Aviso al Operador") }) {
            SCOPED_TRACE(testing::Message() << "style " << row.style);
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QString shownTitle, text;
            Qt::TextFormat format = Qt::AutoText;
            ModalDriver drive([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return;
                icon = box->icon();
                shownTitle = box->windowTitle();
                text = box->text();
                format = box->textFormat();
                // Any button closes the box, because this test does not check the answer.
                box->buttons().first()->click();
            });
            // The lone \r and the \r\n must each become one \n. The "<b>x</b>" must stay literal,
            // since the format is expected to be PlainText.
            qt.msgBox(QStringLiteral("Uno\rDos\r\nTres <b>x</b>"), row.style, title);
            EXPECT_EQ(icon, row.icon);
            EXPECT_EQ(shownTitle, title.isEmpty() ? QStringLiteral("Terlamo") : title);
            EXPECT_EQ(text, QStringLiteral("Uno\nDos\nTres <b>x</b>"));
            EXPECT_EQ(format, Qt::PlainText);
        }
    }
}

namespace {

// Holds what the input dialog showed. It has to be captured while the dialog is open, because
// inputBox returns only after the dialog is gone.
struct InputSeen
{
    QString title, label, initial;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QStringList buttons;
};

// Returns an empty InputSeen for any widget that is not a QInputDialog. The button captions are
// sorted, so the comparison does not depend on layout order.
InputSeen inspect(QWidget *w)
{
    InputSeen s;
    auto *dlg = qobject_cast<QInputDialog *>(w);
    if (!dlg)
        return s;
    s.title = dlg->windowTitle();
    s.label = dlg->labelText();
    if (auto *edit = dlg->findChild<QLineEdit *>()) {
        s.initial = edit->text();
        s.echo = edit->echoMode();
    }
    for (auto *b : dlg->findChildren<QPushButton *>())
        s.buttons << b->text();
    s.buttons.sort();
    return s;
}

} // namespace

// Runs once unmasked and once masked. Each time the driver replaces the preset "previa" with
// "clave ñ" and presses Return. The returned text must be the same both times; only the echo mode
// of the field may differ.
TEST(QtInputBox, TypedTextIsReturnedOnAcceptAndMaskingHidesIt)
{
    ui::QtDialogs qt;
    for (const bool masked : { false, true }) {
        InputSeen seen;
        ModalDriver drive([&](QWidget *w) {
            seen = inspect(w);
            auto *edit = w->findChild<QLineEdit *>();
            if (!edit)
                return;
            // Selecting everything first makes the typed text replace the initial text instead of
            // being appended to it.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("clave "));
            edit->insert(QStringLiteral("ñ")); // QTest types ASCII only
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // The title passed is empty, so the dialog must show the fallback "Terlamo".
        const ui::InputBoxResult r = qt.inputBox(
            QStringLiteral("Ingrese la clave"), QString(), QStringLiteral("previa"), masked);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.text, QStringLiteral("clave ñ"));
        EXPECT_EQ(seen.title, QStringLiteral("Terlamo"));
        EXPECT_EQ(seen.label, QStringLiteral("Ingrese la clave"));
        EXPECT_EQ(seen.initial, QStringLiteral("previa"));
        EXPECT_EQ(seen.echo, masked ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(
            seen.buttons, (QStringList { QStringLiteral("Aceptar"), QStringLiteral("Cancelar") }));
    }
}

// Backing out by Esc and by the Cancel button must both give cancelled and an empty text, not the
// "algo" that was preset.
TEST(QtInputBox, CancelAndEscapeGiveCancelledWithEmptyText)
{
    ui::QtDialogs qt;
    for (const bool byEscape : { false, true }) {
        ModalDriver drive([&](QWidget *w) {
            if (byEscape) {
                QTest::keyClick(w, Qt::Key_Escape);
                return;
            }
            // The Cancel button is found by its caption, because the driver only receives the
            // dialog widget.
            for (auto *b : w->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Cancelar"))
                    b->click();
        });
        const ui::InputBoxResult r = qt.inputBox(
            QStringLiteral("p"), QStringLiteral("Título"), QStringLiteral("algo"), false);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.text, QString());
    }
}

// Each row pairs an application filter, made of description|pattern pairs, with the expected Qt
// form "Desc (patterns)" joined by ";;". In the rows, patterns split by ";" become space-separated
// and empty ones are dropped. A description that already ends in its patterns is not doubled. A
// pair with no pattern or an empty pattern is left out, an empty description leaves "(*.txt)", and
// an empty input gives an empty result.
TEST(QtFileDialogs, FilterConversion)
{
    const struct
    {
        QString in, out;
    } rows[] = {
        { QStringLiteral("Texto|*.txt|Todos|*.*"), QStringLiteral("Texto (*.txt);;Todos (*.*)") },
        { QStringLiteral("Imágenes|*.jpg;*.png"), QStringLiteral("Imágenes (*.jpg *.png)") },
        { QStringLiteral("Reportes|*.rpt; *.RPT;"), QStringLiteral("Reportes (*.rpt *.RPT)") },
        { QStringLiteral("Texto (*.txt)|*.txt"), QStringLiteral("Texto (*.txt)") },
        { QStringLiteral("Texto|*.txt|Sin patrón"), QStringLiteral("Texto (*.txt)") },
        { QStringLiteral("Texto|*.txt|Vacío||Todos|*.*"),
            QStringLiteral("Texto (*.txt);;Todos (*.*)") },
        { QStringLiteral("|*.txt"), QStringLiteral("(*.txt)") },
        { QString(), QString() },
    };
    for (const auto &row : rows)
        EXPECT_EQ(ui::QtDialogs::qtFilter(row.in), row.out) << row.in.toStdString();
}

// The title, the converted filter and the initial folder must reach the QFileDialog. The dialog
// must be in ExistingFile mode, and the path selected in it must come back.
TEST(QtFileDialogs, OpenFileShowsFilterFolderAndTitleAndReturnsTheChosenPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = testsupport::writeFile(dir.filePath(QStringLiteral("datos.txt")), "x");
    ui::QtDialogs qt;
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Elija el archivo");
    o.filter = QStringLiteral("Texto|*.txt|Todos|*.*");
    o.initialDir = dir.path();

    QStringList filters;
    QString title, folder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (!d)
            return;
        filters = d->nameFilters();
        title = d->windowTitle();
        folder = d->directory().absolutePath();
        mode = d->fileMode();
        // QFileDialog declares accept() protected. Calling it through QDialog reaches the same
        // override by virtual dispatch, so the file dialog's own accept still runs.
        d->selectFile(file);
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(qt.openFile(o), file);
    EXPECT_EQ(
        filters, (QStringList { QStringLiteral("Texto (*.txt)"), QStringLiteral("Todos (*.*)") }));
    EXPECT_EQ(title, o.title);
    // Both sides are made absolute, because directory() is read back as an absolute path.
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
}

// kind 0, 1 and 2 call openFile, openFiles and saveFile. The options carry no title, so the
// default titles "Abrir" and "Guardar como" must appear, and Esc must give an empty result.
TEST(QtFileDialogs, CancelGivesNothing)
{
    ui::QtDialogs qt;
    ui::FileDialogOptions o;
    o.filter = QStringLiteral("Todos|*.*");
    for (int kind = 0; kind < 3; ++kind) {
        QString title;
        ModalDriver drive([&](QWidget *w) {
            title = w->windowTitle();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        if (kind == 0) {
            EXPECT_EQ(qt.openFile(o), QString());
            EXPECT_EQ(title, QStringLiteral("Abrir"));
        } else if (kind == 1) {
            EXPECT_EQ(qt.openFiles(o), QStringList());
            EXPECT_EQ(title, QStringLiteral("Abrir"));
        } else {
            EXPECT_EQ(qt.saveFile(o), QString());
            EXPECT_EQ(title, QStringLiteral("Guardar como"));
        }
        EXPECT_TRUE(drive.acted());
    }
}

// Two quoted names, one of them containing a space, are typed into the name field. openFiles must
// return both as full paths. The result is sorted because the order is not asserted.
TEST(QtFileDialogs, OpenFilesReturnsEverySelectedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = testsupport::writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    const QString b = testsupport::writeFile(dir.filePath(QStringLiteral("b c.txt")), "b");
    ui::QtDialogs qt;
    ui::FileDialogOptions o;
    o.initialDir = dir.path();
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (!d)
            return;
        mode = d->fileMode();
        // The name field is looked up by object name. If it is not found, accept runs with
        // whatever the dialog already holds.
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QStringLiteral("\"a.txt\" \"b c.txt\""));
        static_cast<QDialog *>(d)->accept();
    });
    QStringList got = qt.openFiles(o);
    got.sort();
    EXPECT_EQ(got, (QStringList { a, b }));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
}

// The preset file name must appear in the name field of a dialog in save mode. Accepting must
// return that name as an absolute path inside the initial folder, which is empty.
TEST(QtFileDialogs, SaveFileStartsAtFolderAndNameAndReturnsANewPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ui::QtDialogs qt;
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Guardar reporte");
    o.filter = QStringLiteral("PDF|*.pdf");
    o.initialDir = dir.path();
    o.fileName = QStringLiteral("reporte.pdf");
    QString typed;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    ModalDriver drive([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (!d)
            return;
        accept = d->acceptMode();
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed = edit->text();
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(qt.saveFile(o), QDir(dir.path()).absoluteFilePath(QStringLiteral("reporte.pdf")));
    EXPECT_EQ(typed, QStringLiteral("reporte.pdf"));
    EXPECT_EQ(accept, QFileDialog::AcceptSave);
}

// The filter the user chooses comes back, and a name typed without an extension gets the
// chosen filter's.
TEST(QtFileDialogs, SaveFileGivesTheChosenFilterAndItsExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        // The indexes are 1-based over the application's pairs and include the pattern-less "Sin
        // patrón" pair. Example: starting on 1 (PDF) and choosing 3 (Excel), "informe" must become
        // "informe.xlsx", the first Excel pattern. "informe.v2" already has an extension and is
        // kept as it is.
        int inicial, elegido; // 0: the user leaves the filter as it is
        const char *escrito, *devuelto;
    } casos[] = {
        { 1, 3, "informe", "informe.xlsx" }, { 1, 0, "informe", "informe.pdf" },
        { 3, 0, "informe", "informe.xlsx" }, { 1, 3, "informe.v2", "informe.v2" },
        { 2, 4, "informe", "informe" }, // "Todos (*.*)" has no extension to add
    };
    for (const auto &c : casos) {
        ui::QtDialogs qt;
        ui::FileDialogOptions o;
        o.title = QStringLiteral("Exportar");
        o.filter = QStringLiteral("PDF|*.pdf|Sin patrón||Excel|*.xlsx;*.xls|Todos|*.*");
        o.initialDir = dir.path();
        o.filterIndex = c.inicial;
        ModalDriver drive([&](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d)
                return;
            auto *tipos = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            if (c.elegido > 0 && tipos) {
                // The pair without patterns is not listed: the third pair is Qt's second.
                const int fila = c.elegido == 4 ? 2 : 1;
                tipos->setCurrentIndex(fila);
                // setCurrentIndex does not emit activated. Both signals are emitted by hand so the
                // dialog reacts as it would to a user's choice.
                emit tipos->activated(fila); // as a click on the list does
                emit tipos->textActivated(tipos->itemText(fila));
            }
            if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(QString::fromUtf8(c.escrito));
            static_cast<QDialog *>(d)->accept();
        });
        const QString devuelto = qt.saveFile(o);
        EXPECT_EQ(devuelto, QDir(dir.path()).absoluteFilePath(QString::fromUtf8(c.devuelto)))
            << c.escrito << " " << c.elegido << " " << devuelto.toStdString();
        // saveFile writes the choice back into o.filterIndex. If the user did not change the
        // filter, the initial index must stay.
        EXPECT_EQ(o.filterIndex, c.elegido > 0 ? c.elegido : c.inicial) << c.escrito;
    }
}

namespace {

// Lets a test refuse a close. With allowClose false, closeEvent ignores the event and close()
// leaves the form on screen.
class Form : public QWidget
{
public:
    bool allowClose = true;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (allowClose)
            e->accept();
        else
            e->ignore();
    }
};

} // namespace

// While the driver runs, the form must be the shown widget, application-modal and visible. Once it
// is hidden, showModal must return and the form's modality must be back to NonModal.
TEST(QtShowModal, ReturnsWhenTheFormHidesAndRestoresItsModality)
{
    ui::QtDialogs qt;
    Form form;
    bool modalWhileShown = false, visibleWhileShown = false;
    ModalDriver drive([&](QWidget *w) {
        modalWhileShown = (w == &form) && form.windowModality() == Qt::ApplicationModal;
        visibleWhileShown = form.isVisible();
        form.hide();
    });
    qt.showModal(&form, {});
    EXPECT_TRUE(modalWhileShown);
    EXPECT_TRUE(visibleWhileShown);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
}

// The first close is refused, and the form must still be visible and still be the active modal
// widget. Allowing the close and closing again must then end showModal.
TEST(QtShowModal, ARefusedCloseKeepsWaitingUntilTheFormCloses)
{
    ui::QtDialogs qt;
    Form form;
    form.allowClose = false;
    bool openAfterRefusal = false;
    ModalDriver drive([&](QWidget *) {
        form.close();
        openAfterRefusal = form.isVisible() && QApplication::activeModalWidget() == &form;
        form.allowClose = true;
        form.close();
    });
    qt.showModal(&form, {});
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_FALSE(form.isVisible());
}

// The form vanishes in two ways: by a direct delete, or by a close with WA_DeleteOnClose. The
// QPointer turns null on deletion, and that is what the test checks.
TEST(QtShowModal, ReturnsWhenTheFormIsDeleted)
{
    ui::QtDialogs qt;
    for (const bool deleteOnClose : { false, true }) {
        auto *form = new Form;
        QPointer<QWidget> guard(form);
        if (deleteOnClose)
            form->setAttribute(Qt::WA_DeleteOnClose);
        ModalDriver drive([&](QWidget *w) {
            if (deleteOnClose)
                w->close();
            else
                delete w;
        });
        qt.showModal(form, {});
        if (deleteOnClose) // deferred deletion happens at the next event-loop pass
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        // A form that survived a failed pass is deleted here, so it does not remain for the next
        // pass.
        if (guard)
            delete guard.data();
    }
}

// A form that is already visible before the call must still be handed to the driver, showing that
// showModal puts it up modally rather than treating it as done.
TEST(QtShowModal, AFormAlreadyOnScreenIsShownModally)
{
    ui::QtDialogs qt;
    Form form;
    form.show();
    bool modal = false;
    ModalDriver drive([&](QWidget *w) {
        modal = w == &form;
        form.hide();
    });
    qt.showModal(&form, {});
    EXPECT_TRUE(modal);
}

// The print dialog offers every page of the document and its current page, and gives the
// printer back set to the pages and copies chosen (the current page as a range of one); Cancel
// gives false.
TEST(QtPrintDialog, GivesBackThePagesAndCopiesChosen)
{
    QTemporaryDir dir;
    ui::QtDialogs qt;
    // The options carry the title, 12 pages and current page 3. That is why the dialog must offer
    // pages 1 to 12, and why choosing the current page gives a range of 3 to 3.
    const ui::PrintDialogOptions o { QStringLiteral("Artículos por rango"), 12, 3 };
    // Checks the range radio button found by its object name. It sets from and to only when from
    // is positive, then sets the copy count.
    const auto choose = [](QPrintDialog *d, const char *button, int from, int to, int copies) {
        if (auto *b = d->findChild<QRadioButton *>(QLatin1String(button)))
            b->setChecked(true);
        if (from > 0) {
            d->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(from);
            d->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(to);
        }
        d->findChild<QSpinBox *>(QStringLiteral("copies"))->setValue(copies);
    };
    const struct
    {
        const char *what;
        const char *button; // the range's radio button
        int from, to, copies;
        bool accept;
        QPrinter::PrintRange range;
        int first, last; // the printer's range afterwards
    } rows[] = {
        { "every page", "printAll", 0, 0, 1, true, QPrinter::AllPages, 0, 0 },
        { "pages 2 to 5, two copies", "printRange", 2, 5, 2, true, QPrinter::PageRange, 2, 5 },
        { "the current page", "printCurrentPage", 0, 0, 1, true, QPrinter::PageRange, 3, 3 },
        { "cancel", "printRange", 2, 5, 2, false, QPrinter::AllPages, 0, 0 },
    };
    for (const auto &c : rows) {
        SCOPED_TRACE(c.what);
        // A fresh PDF printer is used for each row, so the settings accepted in one row cannot
        // make the next row pass.
        QPrinter p;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath(QStringLiteral("impreso.pdf")));
        QString title;
        int minimum = 0, maximum = 0;
        bool currentOffered = false;
        ModalDriver drive([&](QWidget *w) {
            auto *d = qobject_cast<QPrintDialog *>(w);
            if (!d)
                return;
            title = d->windowTitle();
            minimum = d->minPage();
            maximum = d->maxPage();
            currentOffered = d->testOption(QAbstractPrintDialog::PrintCurrentPage);
            choose(d, c.button, c.from, c.to, c.copies);
            if (c.accept)
                d->accept();
            else
                d->reject();
        });
        EXPECT_EQ(qt.printDialog(p, o), c.accept);
        EXPECT_TRUE(drive.acted());
        EXPECT_EQ(title, o.title);
        EXPECT_EQ(std::pair(minimum, maximum), std::pair(1, 12));
        EXPECT_TRUE(currentOffered);
        // After Cancel, only the return value and what the dialog showed are checked, not the
        // printer's state.
        if (!c.accept)
            continue;
        EXPECT_EQ(p.printRange(), c.range);
        // fromPage and toPage are compared only for a page range, since the AllPages rows expect
        // no particular range.
        if (c.range == QPrinter::PageRange) {
            EXPECT_EQ(std::pair(p.fromPage(), p.toPage()), std::pair(c.first, c.last));
        }
        EXPECT_EQ(p.copyCount(), c.copies);
        EXPECT_EQ(p.outputFileName(), dir.filePath(QStringLiteral("impreso.pdf")));
    }
}
