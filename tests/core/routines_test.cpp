// Small routines: files, the export file, the e-mail footer, amount and hours texts.
#include "core/routines.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/textfile.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// TEMP and TMP point at a temporary folder for the test; restored afterwards.
class TemporalPropio
{
public:
    // Both the values and whether each variable was set are saved, so the destructor can unset a
    // variable that was absent rather than leave it empty.
    TemporalPropio()
    {
        m_temp = qgetenv("TEMP");
        m_tmp = qgetenv("TMP");
        m_tempSet = qEnvironmentVariableIsSet("TEMP");
        m_tmpSet = qEnvironmentVariableIsSet("TMP");
        // TEMP only has to be set; its value "x" is not where the folder goes. TMP gets blanks on
        // both sides, and the expected folder has none, so the routine must trim them.
        qputenv("TEMP", "x");
        qputenv(
            "TMP", QFile::encodeName(QStringLiteral("  ") + m_dir.path() + QStringLiteral("  ")));
    }
    ~TemporalPropio()
    {
        m_tempSet ? qputenv("TEMP", m_temp) : qunsetenv("TEMP");
        m_tmpSet ? qputenv("TMP", m_tmp) : qunsetenv("TMP");
    }
    QString base() const { return m_dir.path() + QLatin1Char('/'); }
    QString carpeta() const
    {
        // The expected private folder is "terlamo-" plus the numeric user id under the trimmed TMP
        // path. Example: uid 1000 gives base + "terlamo-1000/".
        return base() + QStringLiteral("terlamo-") + QString::number(::getuid()) + QLatin1Char('/');
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_temp, m_tmp;
    bool m_tempSet = false, m_tmpSet = false;
};

// A fixed byte pattern whose i/251 term breaks the 256-byte period of i*7. At i = 256 the byte is
// (1792 + 1) & 0xFF = 1, not 0, so a block copied to the wrong offset shows up.
QByteArray bytesDePrueba(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// ---- temporary folder ---------------------------------------------------------------------

TEST(CarpetaTemporal, IsAPrivateFolderOfTheUserUnderTmpWhenTempIsSet)
{
    TemporalPropio temporal;
    const QString carpeta = ModGlobal::CarpetaTemporal();
    EXPECT_EQ(carpeta, temporal.carpeta());
    struct stat st
    {
    };
    // lstat does not follow links, so the mode checked is that of the folder entry itself. Only
    // the permission bits are compared with 0700.
    ASSERT_EQ(::lstat(QFile::encodeName(carpeta).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder left open to others is closed again.
    ::chmod(QFile::encodeName(carpeta).constData(), 0777);
    ModGlobal::CarpetaTemporal();
    ::lstat(QFile::encodeName(carpeta).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CarpetaTemporal, RefusesASymbolicLinkInItsPlace)
{
    TemporalPropio temporal;
    QTemporaryDir otra;
    QDir().mkpath(temporal.base());
    // The link takes the folder's name without its trailing slash. The routine must refuse it with
    // PermissionDenied instead of using the linked folder.
    ASSERT_TRUE(QFile::link(otra.path(), temporal.carpeta().chopped(1)));
    try {
        ModGlobal::CarpetaTemporal();
        ADD_FAILURE() << "a link was accepted";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, rt::err::PermissionDenied);
    }
}

TEST(CarpetaTemporal, UsesTheLibraryFolderWithoutTemp)
{
    TemporalPropio temporal;
    // TEMP is removed after the guard set TMP, so TMP is still set. The folder must still not be
    // under TMP's base, but it keeps the same terlamo-uid name and is created.
    qunsetenv("TEMP");
    const QString carpeta = ModGlobal::CarpetaTemporal();
    EXPECT_FALSE(carpeta.startsWith(temporal.base()));
    EXPECT_TRUE(carpeta.endsWith(
        QStringLiteral("/terlamo-") + QString::number(::getuid()) + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(carpeta).isDir());
}

// ---- file tests and copy ------------------------------------------------------------------

TEST(ArchivosPequenos, ExisteArchivoRemovesQuotesPuedeAbrirArchivoDoesNot)
{
    QTemporaryDir dir;
    const QString ruta
        = testsupport::writeFile(dir.filePath(QStringLiteral("con blanco.txt")), "x");
    const QString entreComillas = QLatin1Char('"') + ruta + QLatin1Char('"');
    // ExisteArchivo strips the surrounding quotes before checking, while PuedeAbrirArchivo takes
    // the text as given and finds no such file.
    EXPECT_TRUE(ModGlobal::ExisteArchivo(entreComillas));
    EXPECT_FALSE(ModGlobal::PuedeAbrirArchivo(entreComillas));
    EXPECT_TRUE(ModGlobal::PuedeAbrirArchivo(ruta));
    EXPECT_EQ(entreComillas.count(QLatin1Char('"')), 2); // the caller's text is not changed
    // An empty name, a directory and a missing file are all false for both tests.
    for (const QString &nada :
        { QString(), dir.path(), dir.filePath(QStringLiteral("falta.txt")) }) {
        EXPECT_FALSE(ModGlobal::ExisteArchivo(nada)) << nada.toStdString();
        EXPECT_FALSE(ModGlobal::PuedeAbrirArchivo(nada)) << nada.toStdString();
    }
}

TEST(CopiarArchivo, CopiesEverySizeByteForByte)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("destino.bin"));
    testsupport::writeFile(destino, "old contents that must go");
    // The sizes straddle the 16 KiB and 32 KiB edges and include zero. The destination already
    // holds longer text, so the copy must replace it, not write over its start.
    for (const qsizetype n : { 0, 1, 16383, 16384, 32767, 32768, 32769, 65536 + 5, 100000 }) {
        const QByteArray datos = bytesDePrueba(n);
        const QString origen
            = testsupport::writeFile(dir.filePath(QStringLiteral("origen.bin")), datos);
        EXPECT_TRUE(ModGlobal::CopiarArchivo(origen, destino)) << n;
        EXPECT_EQ(testsupport::readFile(destino), datos) << n;
    }
}

TEST(CopiarArchivo, BlockCountIsNotLimitedToSixteenBits)
{
    // With one-byte blocks a 16-bit block counter would overflow past 65,535 bytes, as it does
    // past 512 MiB with the real block size.
    QTemporaryDir dir;
    struct
    {
        qint64 bloque;
        qsizetype tamano;
    } casos[] = { { 1, 70001 }, { 4, 0 }, { 4, 7 }, { 4, 8 }, { 4, 9 }, { 4, 17 }, { 3, 300000 } };
    for (const auto &c : casos) {
        const QByteArray datos = bytesDePrueba(c.tamano);
        const QString origen = testsupport::writeFile(dir.filePath(QStringLiteral("o.bin")), datos);
        const QString destino = dir.filePath(QStringLiteral("d.bin"));
        EXPECT_TRUE(ModGlobal::CopiarArchivoEnBloques(origen, destino, c.bloque)) << c.tamano;
        EXPECT_EQ(testsupport::readFile(destino), datos) << c.bloque << " " << c.tamano;
    }
}

TEST(CopiarArchivo, FailsWithoutWritingWhenTheSourceIsMissing)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("d.bin"));
    // A missing source must fail before the destination is created. A destination in a missing
    // folder fails too.
    EXPECT_FALSE(ModGlobal::CopiarArchivo(dir.filePath(QStringLiteral("falta.bin")), destino));
    EXPECT_FALSE(QFileInfo::exists(destino));
    const QString origen = testsupport::writeFile(dir.filePath(QStringLiteral("o.bin")), "abc");
    EXPECT_FALSE(ModGlobal::CopiarArchivo(origen, dir.filePath(QStringLiteral("no/existe/d.bin"))));
}

// Only a regular file counts as one that opens, and only a regular file is copied: a FIFO's
// open would wait for a writer, a device would be copied without end.
TEST(ArchivosPequenos, OnlyRegularFilesOpenAndCopy)
{
    QTemporaryDir dir;
    const QString tubo = testsupport::makeFifo(dir.filePath(QStringLiteral("tubo")));
    const struct
    {
        QString ruta;
        bool abre;
    } casos[] = {
        { testsupport::writeFile(dir.filePath(QStringLiteral("a.txt")), "abc"), true },
        { QStringLiteral("/dev/zero"), false },
        { QStringLiteral("/dev/urandom"), false },
        { tubo, false },
        { dir.path(), false },
        { dir.filePath(QStringLiteral("falta.txt")), false },
    };
    const QString destino = dir.filePath(QStringLiteral("copia.bin"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        QFile::remove(destino);
        {
            const testsupport::FifoWatchdog guardia(tubo);
            EXPECT_EQ(ModGlobal::PuedeAbrirArchivo(c.ruta), c.abre);
            EXPECT_EQ(ModGlobal::ExisteArchivo(c.ruta), c.abre);
            EXPECT_EQ(ModGlobal::CopiarArchivo(c.ruta, destino), c.abre);
        }
        // Only the regular file leaves a copy behind; every other case must fail without creating
        // the destination.
        EXPECT_EQ(QFileInfo::exists(destino), c.abre);
    }

    // The copy opens the name as given, quotes and all, after the check without them: a FIFO
    // under the quoted name is not copied either.
    testsupport::writeFile(dir.filePath(QStringLiteral("x")), "abc");
    // The plain "x" is a regular file, while the name with quotes is a FIFO. ExisteArchivo,
    // checking the unquoted name, says true, but the copy must still refuse.
    const QString entreComillas = testsupport::makeFifo(dir.filePath(QStringLiteral("\"x\"")));
    QFile::remove(destino);
    {
        const testsupport::FifoWatchdog guardia(entreComillas);
        EXPECT_TRUE(ModGlobal::ExisteArchivo(entreComillas));
        EXPECT_FALSE(ModGlobal::CopiarArchivo(entreComillas, destino));
    }
    EXPECT_FALSE(QFileInfo::exists(destino));
}

// ---- export file --------------------------------------------------------------------------

class Exportacion : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QString ext, ruta;
        // Action 4 closes and deletes any export file a test left open (the first test shows the
        // file gone afterwards), so the next test starts with none.
        ModGlobal::ArchivoExportacion(4, QString(), ext, ruta); // leaves no file open
    }
    TemporalPropio temporal;
};

TEST_F(Exportacion, NamesTheFileByTheTimeOfDayInThePrivateTemporaryFolder)
{
    // With the clock fixed at 14:15:15 the file is named 141515. The extension given without a dot
    // comes back with one.
    rt::ScopedClock reloj(QDateTime(QDate(2026, 3, 5), QTime(14, 15, 15)));
    QString extension = QStringLiteral("htm");
    QString ruta;
    // Action 1 opens the file; its blank text adds no line, since the content starts with Línea.
    // Action 2 appends a line, written in Windows-1252 (í as 0xED), and an empty line still ends
    // the line. Each .htm line ends in CR CR LF.
    ModGlobal::ArchivoExportacion(1, QStringLiteral("  "), extension, ruta);
    EXPECT_EQ(extension, QStringLiteral(".htm"));
    EXPECT_EQ(ruta, temporal.carpeta() + QStringLiteral("141515.htm"));
    ModGlobal::ArchivoExportacion(2, QStringLiteral("Línea"), extension, ruta);
    ModGlobal::ArchivoExportacion(2, QString(), extension, ruta);

    // A second file in the same second gets a name of its own; the first is left as it was.
    QString segunda;
    // The second name gets "_1" because "141515.htm" is taken. The first file's content is checked
    // afterwards to show it was not reopened.
    ModGlobal::ArchivoExportacion(1, QStringLiteral("otra"), extension, segunda);
    EXPECT_EQ(segunda, temporal.carpeta() + QStringLiteral("141515_1.htm"));
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("L\xEDnea\r\r\n\r\r\n"));
    ModGlobal::ArchivoExportacion(4, QString(), extension, segunda);
    EXPECT_FALSE(QFileInfo::exists(segunda));
}

TEST_F(Exportacion, SpreadsheetLinesEndInCrLfAndAGivenPathIsUsedAsItStands)
{
    QTemporaryDir dir;
    QString extension = QStringLiteral(".txt");
    QString ruta = dir.filePath(QStringLiteral("LISTA.XLS"));
    testsupport::writeFile(ruta, "previous");
    // A path already in Ruta is kept, even though its extension differs from ".txt". Its old
    // content is replaced, and each spreadsheet line ends in plain CR LF.
    ModGlobal::ArchivoExportacion(1, QStringLiteral("Codigo\tNombre"), extension, ruta);
    EXPECT_EQ(ruta, dir.filePath(QStringLiteral("LISTA.XLS")));
    ModGlobal::ArchivoExportacion(2, QStringLiteral("1\tUno"), extension, ruta);

    // Closing and opening hands the file to its program.
    ModGlobal::ArchivoExportacion(3, QString(), extension, ruta);
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("Codigo\tNombre\r\n1\tUno\r\n"));
    // The test shell records the opened URLs instead of starting a program; exactly one open is
    // expected after action 3.
    ASSERT_EQ(testsupport::shell().opened.size(), 1);
    EXPECT_EQ(testsupport::shell().opened.first().toLocalFile(), ruta);

    // Writing once the file is closed reports nothing and leaves Ruta alone.
    QString sinCambio = QStringLiteral("sin cambio");
    // After the close, action 2 neither writes to the old file nor fills in Ruta.
    ModGlobal::ArchivoExportacion(2, QStringLiteral("x"), extension, sinCambio);
    EXPECT_EQ(sinCambio, QStringLiteral("sin cambio"));
    EXPECT_EQ(testsupport::readFile(ruta), QByteArray("Codigo\tNombre\r\n1\tUno\r\n"));
}

TEST(AbrirDocumento, OpensThePathWithBlanksWhole)
{
    QTemporaryDir dir;
    const QString ruta
        = testsupport::writeFile(dir.filePath(QStringLiteral("mi informe.pdf")), "%PDF");
    // The path with a blank must reach the shell as one local file, not be split at the blank.
    ModGlobal::AbrirDocumento(ruta, rt::Variant(true));
    ASSERT_EQ(testsupport::shell().opened.size(), 1);
    EXPECT_EQ(testsupport::shell().opened.first().toLocalFile(), ruta);
}

// ---- texts ---------------------------------------------------------------------------------

TEST(Formatos, FixedPatternsAndSmallTests)
{
    // These patterns stay fixed whatever the regional settings.
    EXPECT_EQ(ModGlobal::FormatoFechaHora(), QStringLiteral("dd/mm/yy hh:mm"));
    EXPECT_EQ(ModGlobal::FormatoFecha(), QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(ModGlobal::FormatoHora(), QStringLiteral("hh:mm"));
    EXPECT_TRUE(ModGlobal::ContieneApostrofe(QStringLiteral("O'Brien")));
    EXPECT_TRUE(ModGlobal::ContieneApostrofe(QStringLiteral("'")));
    // Only the ASCII apostrophe counts; the typographic U+2019 does not.
    EXPECT_FALSE(ModGlobal::ContieneApostrofe(QStringLiteral("O\u2019Brien")));
    EXPECT_FALSE(ModGlobal::ContieneApostrofe(QString()));
    EXPECT_EQ(ModGlobal::SeparadorDecimal(), QStringLiteral(","));
    // Regional settings switch to the United States until the end of the scope, turning the comma
    // into a point.
    rt::ScopedRegional us(rt::RegionalSettings::unitedStates());
    EXPECT_EQ(ModGlobal::SeparadorDecimal(), QStringLiteral("."));
}

struct CasoMoneda
{
    const char *importe;
    int decimales;
    bool miles;
    const char *texto;
};

TEST(FmtMoneda, RoundsHalfToEvenAndUsesTheRegionalSigns)
{
    // The decimals argument picks the count: a positive n gives n places, 0 the regional currency
    // count (2 here), -1 the configured count (3 here), and -2 none. With -3 the text is returned
    // unchanged.
    ModGlobal::gCantidadDecimales = QStringLiteral("3");
    // Halves go to the even digit: 2,5 → 2, 3,5 → 4, 0,125 → 0,12, 0,135 → 0,14. The value -0,4
    // rounds to a zero without a sign. Text that is not a number formats as zero, except with -3.
    const CasoMoneda casos[] = {
        { "1234,5", 2, true, "1.234,50" },
        { "1234,5", 2, false, "1234,50" },
        { "1234,5", -2, true, "1.234" },
        { "2,5", -2, false, "2" },
        { "3,5", -2, false, "4" },
        { "0,125", 2, false, "0,12" },
        { "0,135", 2, false, "0,14" },
        { "-1234567,891", 2, true, "-1.234.567,89" },
        { "-0,4", -2, false, "0" },
        { "1234,5", 0, true, "1.234,50" }, // the regional currency decimals
        { "1234,5", -1, false, "1234,500" },
        { "1234,5", 6, false, "1234,500000" },
        { "999999999999", 1, true, "999.999.999.999,0" },
        { "abc", 2, true, "0,00" },
        { "", -2, true, "0" },
        { "abc", -3, true, "abc" },
        { "", -3, false, "" },
    };
    for (const CasoMoneda &c : casos) {
        EXPECT_EQ(
            ModGlobal::FmtMoneda(QString::fromUtf8(c.importe), rt::Variant(c.decimales), c.miles),
            QString::fromUtf8(c.texto))
            << c.importe << " " << c.decimales;
    }

    rt::ScopedRegional us(rt::RegionalSettings::unitedStates());
    EXPECT_EQ(ModGlobal::FmtMoneda(QStringLiteral("1234.5"), rt::Variant(2), true),
        QStringLiteral("1,234.50"));
}

TEST(FmtMoneda, ConfiguredDecimalsAndInvalidCounts)
{
    // A non-numeric configured count gives 2 places for -1 (1,5 → 1,50). A configured -2 rounds to
    // a whole number, 1,5 → 2 by halving to even.
    ModGlobal::gCantidadDecimales = QStringLiteral("abc");
    EXPECT_EQ(ModGlobal::FmtMoneda(QStringLiteral("1,5"), rt::Variant(-1), false),
        QStringLiteral("1,50"));
    ModGlobal::gCantidadDecimales = QStringLiteral("-2");
    EXPECT_EQ(
        ModGlobal::FmtMoneda(QStringLiteral("1,5"), rt::Variant(-1), false), QStringLiteral("2"));
    // An argument of -4, or -1 with a configured -5, is rejected with InvalidCall rather than
    // formatted.
    for (const auto &[configurados, decimales] :
        { std::pair { "2", -4 }, std::pair { "-5", -1 } }) {
        ModGlobal::gCantidadDecimales = QString::fromUtf8(configurados);
        try {
            ModGlobal::FmtMoneda(QStringLiteral("1"), rt::Variant(decimales), false);
            ADD_FAILURE() << decimales;
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, rt::err::InvalidCall);
        }
    }
    // The count is a global, so it is cleared to keep later tests from inheriting it.
    ModGlobal::gCantidadDecimales.clear();
}

TEST(FormatoHoras, ColonWhenTheMainConnectionIsClosed)
{
    struct
    {
        rt::Variant minutos;
        const char *texto;
        int horas;
        int resto;
    } casos[] = {
        { rt::Variant(90), "01:30", 1, 30 },
        { rt::Variant(1505), "25:05", 25, 5 },
        { rt::Variant(0), "00:00", 0, 0 },
        { rt::Variant(59.5), "01:00", 1, 0 },
        { rt::Variant(58.5), "00:58", 0, 58 },
        { rt::Variant(QStringLiteral("120")), "02:00", 2, 0 },
        { rt::Variant(-90), "-01:-30", -1, -30 },
    };
    for (const auto &c : casos) {
        // The outputs start at 77 so each case shows they were overwritten with the hours and the
        // remaining minutes.
        std::int32_t horas = 77, resto = 77;
        EXPECT_EQ(
            ModGlobal::FormatoHoras(c.minutos, horas, resto, false), QString::fromUtf8(c.texto));
        EXPECT_EQ(horas, c.horas) << c.texto;
        EXPECT_EQ(resto, c.resto) << c.texto;
    }
    std::int32_t h = 0, r = 0;
    try {
        // Empty text is not taken as zero minutes; it raises TypeMismatch.
        ModGlobal::FormatoHoras(rt::Variant(QString()), h, r, true);
        ADD_FAILURE() << "no error for an empty text";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, rt::err::TypeMismatch);
    }
}

// ---- with the demo database ----------------------------------------------------------------

class RutinasConBase : public testdb::DemoTest
{
protected:
    // Deletes the key, then inserts it again unless the value is null, so a null value leaves the
    // key missing. Quotes in the value are doubled for the SQL text; the key is inserted as given.
    void clave(const QString &clave, const QString &valor)
    {
        demo().execute(
            QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(clave));
        if (!valor.isNull())
            demo().execute(
                QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')")
                    .arg(clave, QString(valor).replace(QLatin1Char('\''), QLatin1String("''"))));
    }
};

TEST_F(RutinasConBase, FormatoHorasWithTheConfiguredSeparator)
{
    struct
    {
        const char *separador; // nullptr: the key is missing
        bool forzar;
        rt::Variant minutos;
        const char *texto;
    } casos[] = {
        { nullptr, false, rt::Variant(90), "01:30" },
        { "h", false, rt::Variant(90), "01h30" },
        { "h", true, rt::Variant(90), "01:30" },
        { "   ", false, rt::Variant(90), "01:30" },
        { ".", false, rt::Variant(90), "1.50" },
        { ".", false, rt::Variant(30), ".50" },
        { ".", false, rt::Variant(1505), "25.08" },
        { ".", false, rt::Variant(0), ".00" },
    };
    for (const auto &c : casos) {
        clave(QStringLiteral("SeparadorHora"),
            c.separador ? QString::fromUtf8(c.separador) : QString());
        std::int32_t horas = 77, resto = 77;
        EXPECT_EQ(
            ModGlobal::FormatoHoras(c.minutos, horas, resto, c.forzar), QString::fromUtf8(c.texto))
            << (c.separador ? c.separador : "(missing)");
        // In the decimal-hours form the hours and minutes outputs are not written.
        if (c.separador && QByteArray(c.separador) == "." && !c.forzar) {
            EXPECT_EQ(horas, 77); // left as passed
            EXPECT_EQ(resto, 77);
        }
    }
}

TEST_F(RutinasConBase, PiePaginaIsWrittenByteForByteWithTheNameEscaped)
{
    TemporalPropio temporal;
    struct
    {
        const char *nombre; // nullptr: the key is missing
        QByteArray linea;
    } casos[] = {
        { nullptr, "<B> </B><BR>" },
        { "Ferretería Pérez & Hijos <S.A.>",
            "<B>Ferreter\xED"
            "a P\xE9"
            "rez &amp; Hijos &lt;S.A.&gt;</B><BR>" },
        { "\"O'Brien\" \xCE\xA9", "<B>&quot;O&#39;Brien&quot; &#937;</B><BR>" },
    };
    for (const auto &c : casos) {
        clave(QStringLiteral("NOMBRE"), c.nombre ? QString::fromUtf8(c.nombre) : QString());
        QString ruta = QStringLiteral("antes");
        // The routine replaces the "antes" path with PiePag.htm in the private temporary folder,
        // and every line ends in CR LF.
        ModGlobal::CrearPiePaginaHtml(ruta);
        EXPECT_EQ(ruta, temporal.carpeta() + QStringLiteral("PiePag.htm"));
        EXPECT_EQ(testsupport::readFile(ruta),
            QByteArray("<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<BR>\r\n") + c.linea
                + QByteArray("\r\n<BR>\r\n<BR>\r\n</BODY>\r\n</HTML>\r\n"))
            << testsupport::readFile(ruta).toPercentEncoding(" <>/&;#").toStdString();
    }
}

TEST_F(RutinasConBase, FechaServidorComesFromTheDatabase)
{
    // The server's time must lie within two seconds of this machine's clock and come without
    // milliseconds.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    const QDateTime fecha = ModGlobal::FechaServidor();
    EXPECT_GE(fecha, antes);
    EXPECT_LE(fecha, QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(fecha.time().msec(), 0);
}

} // namespace

namespace {

TEST(FechaServidor, WithoutADatabaseItIsTheWorkstationClock)
{
    const QDateTime fijo(QDate(2026, 3, 5), QTime(14, 15, 15));
    rt::ScopedClock reloj(fijo);
    ModGlobal::gUtilizarFechaDia = false;
    // The closed connection is reported by the query routine; the answer Abort ends the query.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (3709)"),
        QStringLiteral("ADODB.Recordset - AbrirRecordset Aviso al operador!!! - 5 "), 3);
    EXPECT_EQ(ModGlobal::FechaServidor(), fijo);
}

} // namespace
