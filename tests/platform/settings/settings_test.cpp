/*
 * Checks the settings store reached through GetSetting, SaveSetting and DeleteSetting. Each
 * application keeps its own INI-style file inside a settings folder, and setSettingsFolder can
 * redirect that folder. The SettingsStore fixture points the folder at a fresh temporary directory
 * before each test, so no test sees another's files. The tests cover defaults for absent entries,
 * exact round trips of arbitrary text, case-insensitive lookup that keeps the saved spelling,
 * nested sections, the file name made from an application name, deletion, error numbers and file
 * permissions.
 */
#include "platform/runtime/errorvb.h"
#include "platform/settings/settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using settings::DeleteSetting;
using settings::GetSetting;
using settings::SaveSetting;
using testsupport::errorOf;

namespace {

// The application name most tests share; its file is VUVIDUvirire.ini.
const QString kApp = QStringLiteral("VUVIDUvirire");
const QString kSec = QStringLiteral("Settings");

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An invalid QTemporaryDir has an empty path, and an empty path restores the default
        // folder (see SettingsFolder below). The assert keeps a failed fixture from writing into
        // the user's real settings.
        ASSERT_TRUE(m_dir.isValid());
        settings::setSettingsFolder(m_dir.path());
    }
    QString folder() const { return m_dir.path(); }

private:
    // Removed with its contents when the fixture is destroyed after each test.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsStore, KeepsTextsAndGivesTheDefaultForWhatIsAbsent)
{
    // No file exists yet for kApp, so the lookup gives the default, which is empty when none is
    // passed.
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Server")), QString()); // no file yet
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("def")),
        QStringLiteral("def"));
    SaveSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("ftp.example.com"));
    SaveSetting(kApp, kSec, QStringLiteral("User"), QStringLiteral("ana"));
    // Saving an existing key replaces its value.
    SaveSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("ftp2.example.com"));
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("def")),
        QStringLiteral("ftp2.example.com"));
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("User")), QStringLiteral("ana"));
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Password"), QStringLiteral("d")),
        QStringLiteral("d"));
    // Another section or another application does not see these keys.
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Otra"), QStringLiteral("User"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_EQ(GetSetting(QStringLiteral("OtraApp"), kSec, QStringLiteral("User")), QString());
    // a key saved empty is present: its empty text, not the default
    SaveSetting(kApp, kSec, QStringLiteral("Password"), QString());
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Password"), QStringLiteral("d")), QString());
    // empty names read the default
    EXPECT_EQ(GetSetting(QString(), kSec, QStringLiteral("User"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_EQ(GetSetting(kApp, QString(), QStringLiteral("User"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_EQ(GetSetting(kApp, kSec, QString(), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(SettingsStore, EveryTextComesBackAsItWasSaved)
{
    // Each value holds characters that carry meaning in INI text: list commas, = and brackets, an
    // @Variant prefix, surrounding blanks, line breaks, backslashes and quotes, a leading #,
    // non-ASCII text, a boolean word and =-padding.
    const QString values[] = {
        QStringLiteral("a,b,c"),
        QStringLiteral("clave=valor; [Settings]"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("  blancos  "),
        QStringLiteral("línea 1\r\nlínea 2\nfin"),
        QStringLiteral("C:\\Archivos\\x \"y\" 'z'"),
        QStringLiteral("#no es comentario"),
        QStringLiteral("ñandú €"),
        QStringLiteral("true"),
        QStringLiteral("v1:AbC-_=="),
    };
    int i = 0;
    // Keys K0, K1 and so on pair each value with its index. The index is reset before reading
    // back, so the same key names are rebuilt.
    for (const QString &v : values)
        SaveSetting(kApp, kSec, QStringLiteral("K%1").arg(i++), v);
    i = 0;
    for (const QString &v : values)
        EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("K%1").arg(i++)), v) << v.toStdString();
}

TEST_F(SettingsStore, SectionsAndKeysAreFoundWithoutRegardToCaseAndKeepTheirSpelling)
{
    SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Server"), QStringLiteral("uno"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("SETTINGS"), QStringLiteral("server")),
        QStringLiteral("uno"));
    // A save under a different case finds the existing entry and overwrites it, keeping the first
    // spelling.
    SaveSetting(kApp, QStringLiteral("settings"), QStringLiteral("SERVER"), QStringLiteral("dos"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("Settings"), QStringLiteral("Server")),
        QStringLiteral("dos"));
    // The raw bytes of kApp's file show that it holds [Settings] and Server=dos once and that
    // "uno" is gone.
    const QByteArray text = testsupport::readFile(settings::settingsFile(kApp));
    EXPECT_TRUE(text.contains("[Settings]")) << text.constData();
    EXPECT_TRUE(text.contains("Server=dos")) << text.constData();
    EXPECT_EQ(text.count("dos"), 1);
    EXPECT_FALSE(text.contains("uno"));
}

TEST_F(SettingsStore, BackslashAndSlashBothNestSections)
{
    // Backslash and slash both separate nested sections, and the parent section does not see its
    // child's keys.
    SaveSetting(
        kApp, QStringLiteral("Sitios\\Central"), QStringLiteral("Host"), QStringLiteral("h1"));
    EXPECT_EQ(GetSetting(kApp, QStringLiteral("sitios/central"), QStringLiteral("host")),
        QStringLiteral("h1"));
    EXPECT_EQ(
        GetSetting(kApp, QStringLiteral("Sitios"), QStringLiteral("Host"), QStringLiteral("d")),
        QStringLiteral("d"));
}

// Slashes, backslashes, colons and non-ASCII characters become _, and a leading dot gets a _ in
// front. For example, "../../etc/evil" turns into ".._.._etc_evil" and then "_.._.._etc_evil".
TEST_F(SettingsStore, ApplicationNamesStayFilesInsideTheFolder)
{
    const struct
    {
        QString app, file;
    } rows[] = {
        { QStringLiteral("VUVIDUvirire"), QStringLiteral("VUVIDUvirire.ini") },
        { QStringLiteral("../../etc/evil"), QStringLiteral("_.._.._etc_evil.ini") },
        { QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d.ini") },
        { QStringLiteral(".oculto"), QStringLiteral("_.oculto.ini") },
        { QStringLiteral("Año Fiscal"), QStringLiteral("A_o Fiscal.ini") },
    };
    for (const auto &row : rows) {
        // The file sits directly in the folder, joined with one slash.
        EXPECT_EQ(settings::settingsFile(row.app), folder() + QLatin1Char('/') + row.file);
        SaveSetting(row.app, kSec, QStringLiteral("k"), row.app);
        EXPECT_EQ(GetSetting(row.app, kSec, QStringLiteral("k")), row.app);
    }
    // Hidden is included so that a file starting with a dot would also be counted. One file per
    // row shows that no name left the folder or shared a file with another.
    const QStringList made = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(made.size(), int(std::size(rows)));
}

TEST_F(SettingsStore, DeletesAKeyOrAWholeSectionAndIgnoresWhatIsAbsent)
{
    SaveSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("s"));
    SaveSetting(kApp, kSec, QStringLiteral("User"), QStringLiteral("u"));
    // Settings\Sub is nested under Settings and must go with it, while SettingsOtra only shares a
    // prefix and must survive.
    SaveSetting(kApp, QStringLiteral("Settings\\Sub"), QStringLiteral("X"), QStringLiteral("x"));
    SaveSetting(kApp, QStringLiteral("SettingsOtra"), QStringLiteral("Y"), QStringLiteral("y"));

    // The key is found to delete regardless of the case of section and key.
    DeleteSetting(kApp, QStringLiteral("SETTINGS"), QStringLiteral("server"));
    EXPECT_EQ(
        GetSetting(kApp, kSec, QStringLiteral("Server"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("User")), QStringLiteral("u"));

    // Without a key, DeleteSetting removes the whole section with its subsections.
    DeleteSetting(kApp, kSec);
    EXPECT_EQ(
        GetSetting(kApp, kSec, QStringLiteral("User"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(
        GetSetting(kApp, QStringLiteral("Settings/Sub"), QStringLiteral("X"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_EQ(
        GetSetting(kApp, QStringLiteral("SettingsOtra"), QStringLiteral("Y")), QStringLiteral("y"));

    // Absent keys, sections and files are ignored, and deleting from an absent file does not
    // create it.
    EXPECT_NO_THROW(DeleteSetting(kApp, kSec, QStringLiteral("Nada")));
    EXPECT_NO_THROW(DeleteSetting(kApp, QStringLiteral("NoHay")));
    EXPECT_NO_THROW(DeleteSetting(QStringLiteral("SinArchivo"), kSec));
    EXPECT_FALSE(QFile::exists(settings::settingsFile(QStringLiteral("SinArchivo"))));
}

TEST_F(SettingsStore, EmptyNamesAndUnwritableFilesRaiseErrors)
{
    // Each row names the call for the failure message. A blank application name and a section that
    // is only a separator raise 5, just as empty names do.
    const struct
    {
        const char *what;
        std::function<void()> call;
        long number;
    } rows[] = {
        { "save, no app", [] { SaveSetting(QStringLiteral(" "), kSec, QStringLiteral("k"), {}); },
            5 },
        { "save, no section",
            [] { SaveSetting(kApp, QStringLiteral("\\"), QStringLiteral("k"), {}); }, 5 },
        { "save, no key", [] { SaveSetting(kApp, kSec, QString(), {}); }, 5 },
        { "delete, no app", [] { DeleteSetting(QString(), kSec); }, 5 },
        { "delete, no section", [] { DeleteSetting(kApp, QString(), QStringLiteral("k")); }, 5 },
    };
    for (const auto &row : rows)
        EXPECT_EQ(errorOf(row.call), row.number) << row.what;

    // a folder that cannot exist (its parent is a file)
    const QString blocker = testsupport::writeFile(folder() + QStringLiteral("/archivo"), "x");
    // The folder would have to sit under a regular file and cannot be created, so saving raises 75
    // while reading quietly gives the default.
    settings::setSettingsFolder(blocker + QStringLiteral("/sub"));
    EXPECT_EQ(
        errorOf([] { SaveSetting(kApp, kSec, QStringLiteral("k"), QStringLiteral("v")); }), 75);
    EXPECT_EQ(
        GetSetting(kApp, kSec, QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(SettingsStore, FilesAreReadableByTheUserAlone)
{
    // Two levels that do not exist yet, so the save itself must create the folder being checked.
    settings::setSettingsFolder(folder() + QStringLiteral("/nueva/Terlamo"));
    SaveSetting(kApp, kSec, QStringLiteral("Password"), QStringLiteral("protegida"));
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const auto filePerm = QFile::permissions(settings::settingsFile(kApp));
    // The file must be readable and writable by its owner, with no group or other bits.
    EXPECT_EQ(filePerm & (owner | others), owner);
    const auto dirPerm = QFile::permissions(settings::settingsFolder());
    // The folder may keep any owner bits but none for group or others.
    EXPECT_EQ(dirPerm & others, QFileDevice::Permissions());
}

TEST(SettingsFolder, DefaultsToTheUsersConfigurationFolderAndCanBeRedirected)
{
    // The test main points the user's configuration folder at a folder of the run.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    // With no override, the folder is Terlamo under XDG_CONFIG_HOME.
    EXPECT_EQ(settings::settingsFolder(), config + QStringLiteral("/Terlamo"));
    settings::setSettingsFolder(QStringLiteral("/tmp/x"));
    EXPECT_EQ(settings::settingsFolder(), QStringLiteral("/tmp/x"));
    // An empty path removes the override and brings the default back.
    settings::setSettingsFolder(QString());
    EXPECT_EQ(settings::settingsFolder(), config + QStringLiteral("/Terlamo"));
}

TEST(SettingsFolder, AHandWrittenListValueReadsAsItsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    settings::setSettingsFolder(dir.path());
    // Written by hand with a lower-case section and key, an unquoted comma, and blanks around =
    // and after the value.
    testsupport::writeFile(settings::settingsFile(kApp), "[settings]\nserver=a,b\nUSER = ana \n");
    // The comma-separated value reads as its raw text, and lookup finds the lower-case names.
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("Server")), QStringLiteral("a,b"));
    // The blanks around the value are trimmed.
    EXPECT_EQ(GetSetting(kApp, kSec, QStringLiteral("User")), QStringLiteral("ana"));
}
