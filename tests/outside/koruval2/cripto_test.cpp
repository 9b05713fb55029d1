// Protection of stored credentials with the installation's key.
#include "outside/koruval2/funciones.h"

#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using KoruVal2::Funciones;

namespace {

// Each test gets its own program folder, so the key file starts out absent.
class Cripto : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The key lives in the program folder as Instalacion.key, and the tests check it at this path.
    QString rutaClave() const { return dir.path() + QStringLiteral("/Instalacion.key"); }

    testsupport::ProgramFolder dir;
    Funciones f;
};

// Texts of every kind a credential might hold: separators, line breaks, accents, symbols.
QString textoAlAzar(QRandomGenerator &g)
{
    // One character in three comes from these samples and the rest are printable ASCII from 32 to
    // 126. Lengths run from 1 to 59.
    static const QString muestras = QStringLiteral(",;|=\r\n\t \"'\\/:@#ñÑáé€ü漢\x01");
    QString t;
    const int largo = int(g.bounded(1, 60));
    for (int i = 0; i < largo; ++i) {
        if (g.bounded(3) == 0)
            t += muestras[int(g.bounded(int(muestras.size())))];
        else
            t += QChar(char16_t(g.bounded(32, 127)));
    }
    return t;
}

} // namespace

TEST_F(Cripto, RoundTripsAndTheOutputHoldsNoSeparatorOrLineBreak)
{
    // A fixed seed makes the 300 texts the same on every run, so any failure can be reproduced.
    QRandomGenerator g(20240305);
    for (int i = 0; i < 300; ++i) {
        const QString claro = textoAlAzar(g);
        const QString protegido = f.Encriptar(claro);
        // The protected text is the prefix KV1: followed only by base64url characters, so it can
        // sit in INI values or separated lists without escaping.
        ASSERT_TRUE(protegido.startsWith(QStringLiteral("KV1:"))) << protegido.toStdString();
        for (QChar c : protegido) {
            const bool seguro = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
                || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':';
            ASSERT_TRUE(seguro) << "character " << int(c.unicode()) << " in "
                                << protegido.toStdString();
        }
        ASSERT_EQ(f.Desencriptar(protegido), claro) << claro.toStdString();
    }
}

TEST_F(Cripto, EmptyTextStaysEmptyAndTwoEncryptionsDiffer)
{
    EXPECT_EQ(f.Encriptar(QString()), QString());
    EXPECT_EQ(f.Desencriptar(QString()), QString());
    // Encrypting or decrypting an empty text needs no key, so no key file is created.
    EXPECT_FALSE(QFile::exists(rutaClave())); // nothing protected yet, no key needed

    const QString a = f.Encriptar(QStringLiteral("sa"));
    const QString b = f.Encriptar(QStringLiteral("sa"));
    // Equal plain texts give different outputs, yet both decrypt back to the same value.
    EXPECT_NE(a, b);
    EXPECT_EQ(f.Desencriptar(a), QStringLiteral("sa"));
    EXPECT_EQ(f.Desencriptar(b), QStringLiteral("sa"));
    // Blanks around a stored value (fields and INI values are trimmed) do not matter.
    EXPECT_EQ(f.Desencriptar(QStringLiteral("  ") + a + QStringLiteral(" ")), QStringLiteral("sa"));
}

TEST_F(Cripto, KeyFileIsCreatedOnFirstUseWithOwnerOnlyAccess)
{
    (void)f.Encriptar(QStringLiteral("clave"));
    ASSERT_TRUE(QFile::exists(rutaClave()));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(rutaClave()).constData(), &st), 0);
    // The key file is readable and writable only by its owner and holds 32 bytes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // The key is read back, not replaced, by later calls.
    const QByteArray clave = testsupport::readFile(rutaClave());
    const QString protegido = f.Encriptar(QStringLiteral("x"));
    EXPECT_EQ(testsupport::readFile(rutaClave()), clave);
    // A fresh Funciones reads the same file, so the key is not tied to one object.
    EXPECT_EQ(Funciones().Desencriptar(protegido), QStringLiteral("x"));
}

TEST_F(Cripto, InvalidOrTamperedOrForeignTextsDecryptToEmpty)
{
    const QString protegido = f.Encriptar(QStringLiteral("secreto"));
    // The body is everything after the four-character prefix.
    const QString cuerpo = protegido.mid(4);

    QString alterado = protegido;
    const qsizetype medio = alterado.size() / 2;
    // The middle character is swapped between A and B, which changes it whatever it was.
    alterado[medio] = alterado[medio] == u'A' ? u'B' : u'A';

    const QString invalidos[] = {
        QStringLiteral("secreto"), // a plain text
        cuerpo, // without the prefix
        QStringLiteral("KV1:"), // nothing after it
        QStringLiteral("KV1:abc"), // too short for nonce and tag
        QStringLiteral("KV1:!!!!not*base64"), // not base64url
        QStringLiteral("KV1:ñ") + cuerpo, // not ASCII
        QStringLiteral("KV2:") + cuerpo, // another version
        protegido.left(protegido.size() - 2), // truncated
        alterado, // one character changed
        protegido + QStringLiteral("AA"), // extended
    };
    // Every invalid form yields an empty text rather than an error.
    for (const QString &t : invalidos)
        EXPECT_EQ(f.Desencriptar(t), QString()) << t.toStdString();

    // Another installation (another key) cannot read it.
    QTemporaryDir otra;
    // Pointing the program path at an empty folder stands for another installation with its own
    // key.
    rt::setAppPath(otra.path());
    EXPECT_EQ(f.Desencriptar(protegido), QString());
    EXPECT_FALSE(QFile::exists(otra.path() + QStringLiteral("/Instalacion.key")))
        << "reading must not create a key";
    const QString propio = f.Encriptar(QStringLiteral("secreto"));
    EXPECT_EQ(f.Desencriptar(propio), QStringLiteral("secreto"));
    rt::setAppPath(dir.path());
    // After switching back, each installation can read only the texts protected with its own key.
    EXPECT_EQ(f.Desencriptar(propio), QString());
    EXPECT_EQ(f.Desencriptar(protegido), QStringLiteral("secreto"));
}

TEST_F(Cripto, DamagedKeyFileRaisesInsteadOfBeingReplaced)
{
    // A key file of the wrong length must raise a file-access error that names the file, and the
    // file must be left untouched so stored credentials are not lost to a new key.
    testsupport::writeFile(rutaClave(), QByteArray("corta"));
    try {
        (void)f.Encriptar(QStringLiteral("x"));
        ADD_FAILURE() << "no error for a damaged key";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, rt::err::PathFileAccess);
        EXPECT_TRUE(e.description.contains(QStringLiteral("Instalacion.key")));
    }
    EXPECT_EQ(testsupport::readFile(rutaClave()), QByteArray("corta"));
}

TEST_F(Cripto, ConcurrentFirstUsesAgreeOnOneKey)
{
    // Eight threads, each with its own Funciones, encrypt at once in a folder that has no key yet.
    // Every output decrypting with the main object proves that all threads settled on one key.
    constexpr int hilos = 8;
    QString salida[hilos];
    std::vector<std::thread> grupo;
    for (int i = 0; i < hilos; ++i)
        grupo.emplace_back([&, i] {
            Funciones propia;
            salida[i] = propia.Encriptar(QStringLiteral("clave %1").arg(i));
        });
    for (auto &t : grupo)
        t.join();
    for (int i = 0; i < hilos; ++i)
        EXPECT_EQ(f.Desencriptar(salida[i]), QStringLiteral("clave %1").arg(i));
}
