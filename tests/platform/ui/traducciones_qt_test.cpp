// Qt's own dialogs in Spanish once the program's start-up installed Qt's translations.
#include "platform/ui/traducciones_qt.h"

#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Each test gets Qt's translations freshly installed on the running application, and they are
// taken away again afterwards.
class TraduccionesQt : public ::testing::Test
{
protected:
    // Keeps the translator that was returned so TearDown can undo exactly this installation. A
    // null result stops each test at its ASSERT_NE instead of comparing untranslated text.
    void SetUp() override { traductor = ui::instalarTraduccionesQt(*QCoreApplication::instance()); }
    void TearDown() override
    {
        if (traductor) {
            // The translator is removed before it is deleted, so the application never holds a
            // pointer to a freed translator.
            QCoreApplication::removeTranslator(traductor);
            delete traductor;
        }
    }
    QTranslator *traductor = nullptr;
};

TEST_F(TraduccionesQt, StandardButtonsSpeakSpanish)
{
    ASSERT_NE(traductor, nullptr);
    QDialogButtonBox botones(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save
        | QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    struct Caso
    {
        QDialogButtonBox::StandardButton boton;
        const char *texto;
    };
    // Yes and No keep their ampersand because the letter after it is the button's keyboard
    // mnemonic. Save, Cancel and Ok are compared as plain words.
    const Caso casos[] = {
        { QDialogButtonBox::Yes, "&Sí" },
        { QDialogButtonBox::No, "&No" },
        { QDialogButtonBox::Save, "Guardar" },
        { QDialogButtonBox::Cancel, "Cancelar" },
        { QDialogButtonBox::Ok, "Aceptar" },
    };
    for (const Caso &c : casos)
        EXPECT_EQ(botones.button(c.boton)->text().toStdString(), c.texto);
}

TEST_F(TraduccionesQt, TheFileDialogSpeaksSpanish)
{
    ASSERT_NE(traductor, nullptr);
    QFileDialog dialogo;
    // Forces Qt's own widget dialog, so the look-in label is a child widget that findChild can
    // reach by its object name.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    auto *buscarEn = dialogo.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(buscarEn, nullptr);
    EXPECT_EQ(buscarEn->text().toStdString(), "Ver en:");
}

} // namespace
