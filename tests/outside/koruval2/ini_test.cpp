// The Windows-style settings-file reader.
#include "outside/koruval2/ini.h"

#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using KoruVal2::Ini;

namespace {

// Each test gets its own program folder, where a bare file name such as "QD731zt.INI" is looked
// up, along with one Ini reader.
class LeerIni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Emptying the cache before every test keeps values parsed in an earlier test from
        // answering for a file of the same name.
        Ini::vaciarCache();
    }
    QString escribir(const QString &nombre, const QByteArray &bytes)
    {
        // Returns the full path written, which tests use when they pass a path with a folder.
        return testsupport::writeFile(dir.path() + QLatin1Char('/') + nombre, bytes);
    }

    testsupport::ProgramFolder dir;
    Ini ini;
};

// The sample holds comment lines starting with ";" (indented too), blanks around names and values,
// an empty value, a quoted value, "=" inside a value, a repeated key, a line without "=", and a
// section that appears twice. A "|" is an ordinary character of a section name.
const QByteArray kArchivo = "; settings of the workstation\r\n"
                            "[PC01|JUAN]\r\n"
                            "FlatToolbars = 0 \r\n"
                            "  ; Styles=9\r\n"
                            "[PC01|JUANBaseDeDatos]\r\n"
                            "Servidor=DEMO\r\n"
                            "DbName =  ventas\r\n"
                            "Usuario=\r\n"
                            "Comillas=\"  con blancos  \"\r\n"
                            "Igual=a=b\r\n"
                            "Servidor=SEGUNDO\r\n"
                            "sin igual\r\n"
                            "  [ Juan_VENTASStyles ]  \r\n"
                            "Styles=7\r\n"
                            "[PC01|JUAN]\r\n"
                            "Tarde=1\r\n"
                            "FlatToolbars=9\r\n";

} // namespace

// FlatToolbars reads "0" and not the later "9", because the first occurrence wins even across a
// repeated section.
TEST_F(LeerIni, FindsSectionsAndKeysWithoutRegardToCase)
{
    const QString ruta = escribir(QStringLiteral("QD731zt.INI"), kArchivo);
    struct Caso
    {
        const char *seccion, *clave, *esperado;
    };
    const Caso casos[] = {
        { "PC01|JUAN", "FlatToolbars", "0" }, // value trimmed
        { "pc01|juan", "FLATTOOLBARS", "0" }, // case ignored
        { "PC01|JUAN", "Styles", "def" }, // commented out
        { "PC01|JUANBaseDeDatos", "Servidor", "DEMO" }, // first occurrence wins
        { "PC01|JUANBaseDeDatos", "DbName", "ventas" },
        { "PC01|JUANBaseDeDatos", "Usuario", "" }, // present and empty: not the default
        { "PC01|JUANBaseDeDatos", "Comillas", "  con blancos  " },
        { "PC01|JUANBaseDeDatos", "Igual", "a=b" }, { "PC01|JUANBaseDeDatos", "sin igual", "def" },
        { " juan_ventasstyles ", " styles ", "7" }, // blanks around names ignored
        { "PC01|JUAN", "Tarde", "1" }, // a repeated section adds its keys
        { "PC01|JUANX", "FlatToolbars", "def" }, // missing section
        { "PC01|JUAN", "Nada", "def" }, // missing key
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ini.LeerIni(QStringLiteral("QD731zt.INI"), QString::fromUtf8(c.seccion),
                      QString::fromUtf8(c.clave), QStringLiteral("def")),
            QString::fromUtf8(c.esperado))
            << c.seccion << "/" << c.clave;
    // A path with a folder is used as given.
    EXPECT_EQ(ini.LeerIni(ruta, QStringLiteral("PC01|JUAN"), QStringLiteral("FlatToolbars")),
        QStringLiteral("0"));
}

// Without a byte-order mark the bytes are Windows-1252 (0xF1 is ñ, 0xED is í, 0x80 is €), lines
// may end in LF alone, and the last line needs no line end.
TEST_F(LeerIni, ReadsLfFilesAndWindows1252Bytes)
{
    // The literal is split after \xF1 and \xED because a hex escape would otherwise swallow the
    // hex letters "a" and "Ca" that follow.
    escribir(QStringLiteral("lf.ini"),
        "[Empresa]\nNombre=Pe\xF1"
        "a & C\xED"
        "a\nMoneda=\x80\n"
        "Ultima=sin fin de linea");
    EXPECT_EQ(
        ini.LeerIni(QStringLiteral("lf.ini"), QStringLiteral("empresa"), QStringLiteral("nombre")),
        QStringLiteral("Peña & Cía"));
    EXPECT_EQ(
        ini.LeerIni(QStringLiteral("lf.ini"), QStringLiteral("Empresa"), QStringLiteral("Moneda")),
        QStringLiteral("€"));
    EXPECT_EQ(
        ini.LeerIni(QStringLiteral("lf.ini"), QStringLiteral("Empresa"), QStringLiteral("Ultima")),
        QStringLiteral("sin fin de linea"));
    // A UTF-8 file announces itself with a byte-order mark.
    escribir(QStringLiteral("utf8.ini"), "\xEF\xBB\xBF[S]\r\nK=Peña\r\n");
    EXPECT_EQ(ini.LeerIni(QStringLiteral("utf8.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QStringLiteral("Peña"));
}

// A missing file or an empty name gives the default, and with no default given, empty text.
TEST_F(LeerIni, MissingFileOrNameGivesTheDefault)
{
    EXPECT_EQ(ini.LeerIni(QStringLiteral("noexiste.ini"), QStringLiteral("S"), QStringLiteral("K"),
                  QStringLiteral("4")),
        QStringLiteral("4"));
    EXPECT_EQ(ini.LeerIni(QString(), QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("4")),
        QStringLiteral("4"));
    EXPECT_EQ(ini.LeerIni(QStringLiteral("noexiste.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QString());
    // A folder of that name is not a file.
    QDir(dir.path()).mkdir(QStringLiteral("carpeta.ini"));
    // A folder named like the file is not read as one.
    EXPECT_EQ(ini.LeerIni(QStringLiteral("carpeta.ini"), QStringLiteral("S"), QStringLiteral("K"),
                  QStringLiteral("d")),
        QStringLiteral("d"));
}

// Each call checks the file again, and the same-size rewrite in the same timestamp tick ("K=22" to
// "K=33") must be seen too, so the reread cannot depend on size and modification time alone.
TEST_F(LeerIni, AChangedFileIsReadAgain)
{
    escribir(QStringLiteral("c.ini"), "[S]\r\nK=1\r\n");
    EXPECT_EQ(ini.LeerIni(QStringLiteral("c.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QStringLiteral("1"));
    escribir(QStringLiteral("c.ini"), "[S]\r\nK=22\r\n");
    EXPECT_EQ(ini.LeerIni(QStringLiteral("c.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QStringLiteral("22"));
    // Same size, written within the same timestamp tick.
    escribir(QStringLiteral("c.ini"), "[S]\r\nK=33\r\n");
    EXPECT_EQ(ini.LeerIni(QStringLiteral("c.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QStringLiteral("33"));
    // Once the file is deleted, the default comes back and not the last value read.
    QFile::remove(dir.path() + QStringLiteral("/c.ini"));
    EXPECT_EQ(ini.LeerIni(QStringLiteral("c.ini"), QStringLiteral("S"), QStringLiteral("K"),
                  QStringLiteral("d")),
        QStringLiteral("d"));
    // Another program folder holds another file of the same name.
    QTemporaryDir otra;
    testsupport::writeFile(otra.path() + QStringLiteral("/c.ini"), "[S]\nK=otra\n");
    // After the program folder changes, the same bare name resolves in the new folder, so values
    // of the old file must not answer.
    rt::setAppPath(otra.path());
    EXPECT_EQ(ini.LeerIni(QStringLiteral("c.ini"), QStringLiteral("S"), QStringLiteral("K")),
        QStringLiteral("otra"));
}
