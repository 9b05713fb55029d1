// Text, number and date services of Funciones.
#include "outside/koruval2/koruval2.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

using KoruVal2::Funciones;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Each case pairs a text and a width with the exact result, so widths of zero or below give empty
// text, and "ñandú" cut to 3 gives "ñan", which shows the width counts characters and not UTF-8
// bytes.
TEST(Funciones, AlinearIzquierdaCutsOrPadsToTheExactWidth)
{
    struct Caso
    {
        const char *texto;
        int ancho;
        const char *esperado;
    };
    // The " a " case keeps its leading blank and pads only on the right, so nothing is trimmed
    // before fitting.
    const Caso casos[] = {
        { "abc", 5, "abc  " },
        { "abcdef", 3, "abc" },
        { "abc", 3, "abc" },
        { "", 2, "  " },
        { " a ", 4, " a  " },
        { "abc", 0, "" },
        { "abc", -2, "" },
        { "ñandú", 3, "ñan" },
    };
    Funciones f;
    // The text and width go into the failure message so that a failing row names itself.
    for (const Caso &c : casos)
        EXPECT_EQ(f.AlinearIzquierda(q(c.texto), c.ancho), q(c.esperado))
            << c.texto << "/" << c.ancho;
}

// Right alignment never cuts: "12345.50" has eight characters against a width of 7 and comes back
// whole, while "12.50" gets two blanks on the left.
TEST(Funciones, AlinearDerechaPadsOnTheLeftAndKeepsALongerTextWhole)
{
    struct Caso
    {
        const char *texto;
        int ancho;
        const char *esperado;
    };
    // Unlike AlinearIzquierda, a width of 0 here returns "x" as it was and not "".
    const Caso casos[] = {
        { "12.50", 7, "  12.50" },
        { "1234.50", 7, "1234.50" },
        { "12345.50", 7, "12345.50" },
        { "", 3, "   " },
        { "x", 0, "x" },
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.AlinearDerecha(q(c.texto), c.ancho), q(c.esperado))
            << c.texto << "/" << c.ancho;
    // The kitchen-ticket line: 24 characters, "$ " and the amount in 7.
    EXPECT_EQ(f.AlinearIzquierda(q("Milanesa napolitana con papas"), 24) + q("$ ")
            + f.AlinearDerecha(q("1250.00"), 7),
        q("Milanesa napolitana con $ 1250.00"));
}

// The content chooses the rule: a value of digits only is right-aligned like a number ("12" in 4
// becomes "  12"), any other value is trimmed and padded on the right ("FC" becomes "FC  "), and
// neither kind is cut when it is longer than the width.
TEST(Funciones, FormatearCodigoRightAlignsDigitsPadsOtherCodesAndNeverCuts)
{
    struct Caso
    {
        const char *valor;
        int ancho;
        const char *esperado;
    };
    // An empty or all-blank value trims to nothing and stays empty even with width 25, so an
    // absent code is never padded into blanks.
    const Caso casos[] = {
        { "1", 4, "   1" },
        { "12", 4, "  12" },
        { "0012", 4, "0012" },
        { "1", 2, " 1" },
        { "FC", 4, "FC  " },
        { "  FC ", 4, "FC  " }, // trimmed before it is fitted
        { "RM", 4, "RM  " },
        { "A100", 25, "A100                     " },
        { "100A", 6, "100A  " }, // a letter anywhere makes it a text code
        { "1 2", 4, "1 2 " }, // so does an inner blank
        { "-5", 4, "-5  " }, // and a sign
        { "Todo", 4, "Todo" }, // a code of the full width comes back unchanged
        { "12345", 4, "12345" }, // longer: kept whole
        { "ABCDE", 4, "ABCDE" },
        { "", 4, "" },
        { "    ", 25, "" },
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.FormatearCodigo(q(c.valor), c.ancho), q(c.esperado))
            << c.valor << "/" << c.ancho;
    // Without a width: the display text of a list cell.
    EXPECT_EQ(f.FormatearCodigo(q("  12,5  ")), q("12,5"));
    // A null value gives empty text.
    EXPECT_EQ(f.FormatearCodigo(QString()), QString());
}

// Every occurrence of each given character is deleted, and an empty argument removes nothing, so
// "abc" with all three empty comes back unchanged.
TEST(Funciones, QuitarCaracteresRemovesUpToThreeCharacters)
{
    // Built from QChar(0) because a C literal passed to q() would end at that byte and give empty
    // text.
    const QString nul(QChar(0));
    const QString ye(QChar(0xFF)); // ÿ, the padding of fixed-length records
    struct Caso
    {
        // The fields are QString and not char pointers so that texts holding NUL can be stated
        // whole.
        QString texto, c1, c2, c3, esperado;
    };
    // In the "V_TA" row the first character removes the NULs and the second removes the ÿ padding,
    // which together strip the whole tail.
    const Caso casos[] = {
        { q("O'Brien's"), q("'"), {}, {}, q("OBriens") },
        { q("|L1|L2|"), q("|"), {}, {}, q("L1L2") },
        { q("V_TA") + nul + nul + ye + ye, nul, ye, {}, q("V_TA") },
        { q("01/02") + nul, nul, {}, {}, q("01/02") },
        { q("a-b/c d"), q("-"), q("/"), q(" "), q("abcd") }, { q("abc"), {}, {}, {}, q("abc") },
        { q("aAa"), q("a"), {}, {}, q("A") }, // case counts
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.QuitarCaracteres(c.texto, c.c1, c.c2, c.c3), c.esperado)
            << c.texto.toStdString();
}

// Reemplazar is case-sensitive: in "Aa" only the lower "a" becomes "x". An empty sought text
// leaves the input as it is.
TEST(Funciones, ReemplazarReplacesEveryOccurrence)
{
    Funciones f;
    EXPECT_EQ(f.Reemplazar(q("12,5"), q(","), q(".")), q("12.5"));
    EXPECT_EQ(f.Reemplazar(q("a*b*"), q("*"), q("%")), q("a%b%"));
    // Each "|" becomes the column prefix, so the trailing pipe leaves one prefix with nothing
    // after it at the end.
    EXPECT_EQ(f.Reemplazar(q("|A|B|"), q("|"), q(",STK_MA_ARTICULOS.")),
        q(",STK_MA_ARTICULOS.A,STK_MA_ARTICULOS.B,STK_MA_ARTICULOS."));
    EXPECT_EQ(f.Reemplazar(q("Aa"), q("a"), q("x")), q("Ax"));
    EXPECT_EQ(f.Reemplazar(q("abc"), QString(), q("x")), q("abc")); // nothing sought
    // In statements the sought text is found in any case.
    EXPECT_EQ(f.ReemplazarTexto(q("select * from v_ma_articulos a, V_MA_ARTICULOS"),
                  q("V_MA_ARTICULOS"), q("VT_MA_ARTICULOS")),
        q("select * from VT_MA_ARTICULOS a, VT_MA_ARTICULOS"));
    // ReemplazarTexto also leaves the text as it is when the sought text is empty.
    EXPECT_EQ(f.ReemplazarTexto(q("x"), QString(), q("y")), q("x"));
}

// Leading, trailing and repeated blanks, tabs and line breaks never make empty words, so
// "\ta\t\tb\t" counts 2. Symbols count as words: "5" and "*" bring "SELECT TOP 5 * FROM T" to 6.
TEST(Funciones, ContarPalabrasSeparatesAtAnyRunOfWhiteSpace)
{
    struct Caso
    {
        const char *texto;
        int palabras;
    };
    const Caso casos[] = {
        { "", 0 },
        { "   ", 0 },
        { "LEN", 1 },
        { "  LEN  ", 1 },
        { "a b", 2 },
        { "a    b", 2 },
        { "a\tb", 2 },
        { "\ta\t\tb\t", 2 },
        { "a\r\nb\nc", 3 },
        { "SELECT TOP 5 * FROM T", 6 },
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.ContarPalabras(q(c.texto)), c.palabras) << c.texto;
}

// Trailing separators of either kind collapse into a single "/": "IMAGENES\\" becomes "IMAGENES/"
// and "/opt/terlamo///" keeps one slash. An empty path stays empty and does not become "/".
TEST(Funciones, AgregarBarraEndsInExactlyOneSlash)
{
    struct Caso
    {
        const char *ruta;
        const char *esperado;
    };
    const Caso casos[] = {
        { "/opt/terlamo", "/opt/terlamo/" },
        { "/opt/terlamo/", "/opt/terlamo/" },
        { "/opt/terlamo///", "/opt/terlamo/" },
        { "IMAGENES\\", "IMAGENES/" },
        { "/", "/" },
        { "", "" },
        { "datos", "datos/" },
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.AgregarBarra(q(c.ruta)), q(c.esperado)) << c.ruta;
}

// The extension is the text after the file name's last dot, so "a.b.tar.gz" gives "gz" with name
// "a.b.tar". A leading dot alone (".oculto") is no extension, a trailing dot gives an empty
// extension and is dropped from the name, and a path ending in "/" has no file.
TEST(Funciones, PartesRutaSplitsFolderNameAndExtension)
{
    struct Caso
    {
        const char *ruta, *carpeta, *archivo, *extension, *nombre;
    };
    const Caso casos[] = {
        { "/home/u/Fotos/Logo.JPG", "/home/u/Fotos/", "Logo.JPG", "JPG", "Logo" },
        { "/tmp/a.b.tar.gz", "/tmp/", "a.b.tar.gz", "gz", "a.b.tar" },
        { "/tmp/sinextension", "/tmp/", "sinextension", "", "sinextension" },
        { "foto.png", "", "foto.png", "png", "foto" },
        { "/tmp/.oculto", "/tmp/", ".oculto", "", ".oculto" },
        { "/tmp/final.", "/tmp/", "final.", "", "final" },
        { "/tmp/carpeta/", "/tmp/carpeta/", "", "", "" },
    };
    Funciones f;
    for (const Caso &c : casos) {
        // Every output starts as "x", so a part that PartesRuta left unwritten would fail instead
        // of passing as empty, as carpeta must become "" for "foto.png".
        QString carpeta = q("x"), archivo = q("x"), extension = q("x"), nombre = q("x");
        f.PartesRuta(q(c.ruta), carpeta, archivo, extension, nombre);
        EXPECT_EQ(carpeta, q(c.carpeta)) << c.ruta;
        EXPECT_EQ(archivo, q(c.archivo)) << c.ruta;
        EXPECT_EQ(extension, q(c.extension)) << c.ruta;
        EXPECT_EQ(nombre, q(c.nombre)) << c.ruta;
    }
}

TEST(Funciones, CleaningTexts)
{
    Funciones f;
    const QString nul(QChar(0));
    // LimpiarTexto: control characters go, digits stay, "" when nothing printable is left.
    EXPECT_EQ(f.LimpiarTexto(q("  L-123\x01\x1b  ")), q("L-123"));
    // A NUL inside a phone number is dropped, joining "549" and "11" into "54911".
    EXPECT_EQ(f.LimpiarTexto(q("549") + nul + q("11")), q("54911"));
    // Only control characters and blanks are present, so the result is empty.
    EXPECT_EQ(f.LimpiarTexto(q("\x01\x02 \r\n\t ")), QString());
    EXPECT_EQ(f.LimpiarTexto(QString()), QString());
    // "0" is kept and not taken as an empty value.
    EXPECT_EQ(f.LimpiarTexto(q("0")), q("0"));
    // Line breaks inside a message body survive.
    EXPECT_EQ(f.LimpiarTexto(q("Hola\r\nAdjunto el\tcomprobante\r\n")),
        q("Hola\r\nAdjunto el\tcomprobante"));

    // NormalizarTexto trims both ends and turns every inner run of blanks and tabs into one space.
    EXPECT_EQ(f.NormalizarTexto(q("  Aduana   de\t Buenos  Aires ")), q("Aduana de Buenos Aires"));
    EXPECT_EQ(f.NormalizarTexto(q("   ")), QString());

    // LimpiarCampoFijo: padding of blanks or NULs on either side goes, inner text stays.
    EXPECT_EQ(f.LimpiarCampoFijo(q("COM1") + QString(6, QChar(0))), q("COM1"));
    // The inner blank between the words stays and only the trailing run goes.
    EXPECT_EQ(f.LimpiarCampoFijo(q("Cocina central      ")), q("Cocina central"));
    EXPECT_EQ(f.LimpiarCampoFijo(QString(10, QChar(' '))), QString());
    // Blanks and NULs mixed in any order are all padding, so the result is empty.
    EXPECT_EQ(f.LimpiarCampoFijo(q(" ") + nul + q(" ") + nul), QString());
    // Inner "|" characters stay, while the trailing NUL and the blank after it are both removed.
    EXPECT_EQ(f.LimpiarCampoFijo(q("A|B|") + nul + q(" ")), q("A|B|"));
}

// Membership is an exact match of the whole text: "oc" in lower case, the prefix "NCC" of "NCCP"
// and "OC " with a trailing blank all miss, and an empty list never matches.
TEST(Funciones, EstaEnListaComparesWholeTextsWithCase)
{
    Funciones f;
    const QStringList lista = { q("RMC"), q("OC"), q("FCC"), q("NCCP") };
    EXPECT_TRUE(f.EstaEnLista(q("OC"), lista));
    EXPECT_TRUE(f.EstaEnLista(q("NCCP"), lista));
    EXPECT_FALSE(f.EstaEnLista(q("oc"), lista));
    EXPECT_FALSE(f.EstaEnLista(q("NCC"), lista));
    EXPECT_FALSE(f.EstaEnLista(q("OC "), lista));
    EXPECT_FALSE(f.EstaEnLista(q("OC"), {}));
}

TEST(Funciones, ValorATextoGivesNullAsEmptyText)
{
    // Argentine settings are in effect while `ar` lives, which is why 12.5 reads "12,5" and the
    // date is written day first.
    rt::ScopedRegional ar(rt::RegionalSettings::argentina());
    Funciones f;
    EXPECT_EQ(f.ValorATexto(rt::Variant::null()), QString());
    EXPECT_EQ(f.ValorATexto(rt::Variant()), QString());
    // Text passes through with its blanks, untrimmed.
    EXPECT_EQ(f.ValorATexto(rt::Variant(q("  abc "))), q("  abc "));
    EXPECT_EQ(f.ValorATexto(rt::Variant(42)), q("42"));
    EXPECT_EQ(f.ValorATexto(rt::Variant(12.5)), q("12,5"));
    // The currency's raw value counts ten-thousandths, so -12345 is -1.2345, written with the
    // regional comma.
    EXPECT_EQ(f.ValorATexto(rt::Variant(rt::Currency::fromRaw(-12345))), q("-1,2345"));
    EXPECT_EQ(
        f.ValorATexto(rt::Variant(rt::OleDate::fromDate(QDate(2024, 3, 5)))), q("05/03/2024"));

    // A field, or a reference to one, is read through its Value().
    struct Campo
    {
        // A local type with only Value() is enough for ValorATexto to read it as a field.
        rt::Variant v;
        rt::Variant Value() const { return v; }
    };
    EXPECT_EQ(f.ValorATexto(Campo { rt::Variant::null() }), QString());
    EXPECT_EQ(f.ValorATexto(Campo { rt::Variant(q("FC")) }), q("FC"));
    EXPECT_EQ(f.ValorATexto(std::make_shared<Campo>(Campo { rt::Variant(7) })), q("7"));
    // A null pointer to a field gives empty text like a null value.
    EXPECT_EQ(f.ValorATexto(std::shared_ptr<Campo>()), QString());
}

// Raw values count ten-thousandths, so "12,5" is 125000. Halves round to the even raw: "0,00005"
// is 0.5 raw and gives 0, while "0,00015" is 1.5 raw and gives 2. Unreadable text, such as
// "12abc", "1.2.3,4,5" or twenty digits that overflow, gives 0 and not an error.
TEST(Funciones, TextoAMonedaReadsRegionalNumbersToFourDecimals)
{
    struct Caso
    {
        const char *texto;
        std::int64_t raw;
    };
    // Argentina: "," decimal, "." groups.
    const Caso argentina[] = {
        { "12,5", 125000 },
        { "1.234,56", 12345600 },
        { "1.500", 15000000 },
        { "-3,25", -32500 },
        { "  7  ", 70000 },
        { "0,00005", 0 },
        { "0,00015", 2 },
        { "$ 10,5", 105000 },
        { "", 0 },
        { "abc", 0 },
        { "12abc", 0 },
        { "1.2.3,4,5", 0 },
        // A point that cannot group thousands is a decimal point (built-in width lines).
        { "1529.188", 15291880 },
        { "659.4944", 6594944 },
        { "12.5", 125000 },
        { "1,5E3", 15000000 },
        { "99999999999999999999", 0 },
    };
    {
        // In Argentina "1.500" reads 1500 because the point can group thousands. "1529.188"
        // cannot, having four digits before the point, so it reads 1529.188, which is raw
        // 15291880.
        rt::ScopedRegional r(rt::RegionalSettings::argentina());
        Funciones f;
        for (const Caso &c : argentina)
            EXPECT_EQ(f.TextoAMoneda(q(c.texto)).raw(), c.raw) << "AR " << c.texto;
    }
    // In the United States the comma groups, so "1,500" is 1500, but "12,5" has one digit after
    // the comma, cannot group, and reads 12.5.
    const Caso eeuu[] = {
        { "12.5", 125000 },
        { "1,234.56", 12345600 },
        { "1,500", 15000000 },
        { "-3.25", -32500 },
        { "1529.188", 15291880 },
        { "12,5", 125000 },
        { "", 0 },
        { "x1", 0 },
    };
    {
        rt::ScopedRegional r(rt::RegionalSettings::unitedStates());
        Funciones f;
        for (const Caso &c : eeuu)
            EXPECT_EQ(f.TextoAMoneda(q(c.texto)).raw(), c.raw) << "US " << c.texto;
    }
}

// Blanks are dropped before reading (" 1 2 3" gives 123), the fraction is truncated toward zero
// ("-2.7" gives -2), and an exponent applies ("1e3" gives 1000) unless it has no digits ("7e"
// gives 7). A comma ends the number ("1,5" gives 1).
TEST(Funciones, TextoAEnteroReadsTheLeadingNumberTruncated)
{
    struct Caso
    {
        const char *texto;
        int valor;
    };
    const Caso casos[] = {
        { "12", 12 },
        { " 1 2 3", 123 },
        { "2.7", 2 },
        { "-2.7", -2 },
        { "3abc", 3 },
        { "abc", 0 },
        { "", 0 },
        { "+5", 5 },
        { "1e3", 1000 },
        { "7e", 7 },
        { "1,5", 1 },
        { ".9", 0 },
        { "-", 0 },
        { "4.", 4 },
        { "2147483647", 2147483647 },
    };
    Funciones f;
    for (const Caso &c : casos)
        EXPECT_EQ(f.TextoAEntero(q(c.texto)), c.valor) << c.texto;
    // Each value lies outside int: one past 2147483647, minus a trillion, and beyond even a
    // double's range.
    for (const char *grande : { "2147483648", "-1e12", "1e400" }) {
        try {
            (void)f.TextoAEntero(q(grande));
            // Reached only if no exception was thrown.
            ADD_FAILURE() << "no overflow for " << grande;
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, rt::err::Overflow) << grande;
        }
    }
}

// A date read by the regional order becomes Date(yyyy,mm,dd) with two-digit month and day, and
// "24" becomes 2024. A time after the date is dropped, and text that is not a date returns
// unchanged.
TEST(Funciones, FechaAFormulaWritesTheFormulaDateLiteral)
{
    struct Caso
    {
        const char *fecha;
        const char *esperado;
    };
    const Caso argentina[] = {
        { "05/03/2024", "Date(2024,03,05)" },
        { "5/3/24", "Date(2024,03,05)" },
        { "31-12-1999", "Date(1999,12,31)" },
        { "2024-03-05", "Date(2024,03,05)" },
        { "  01/01/2000  ", "Date(2000,01,01)" },
        { "05/03/2024 10:30", "Date(2024,03,05)" },
        { "31/02/2024", "31/02/2024" }, // not a date: unchanged
        { "hoy", "hoy" },
        { "10:30", "10:30" }, // a time alone is not a date
        { "", "" },
    };
    // A single Funciones serves both regions, so the day and month order is taken from the
    // settings at the moment of each call.
    Funciones f;
    {
        rt::ScopedRegional r(rt::RegionalSettings::argentina());
        for (const Caso &c : argentina)
            EXPECT_EQ(f.FechaAFormula(q(c.fecha)), q(c.esperado)) << c.fecha;
        // NUL padding of a fixed-length date is ignored when reading it.
        EXPECT_EQ(f.FechaAFormula(q("05/03/2024") + QString(3, QChar(0))), q("Date(2024,03,05)"));
    }
    {
        // The United States order reads the month first: "03/05/2024" is March 5, while
        // "13/05/2024" has month 13 and stays as text.
        rt::ScopedRegional r(rt::RegionalSettings::unitedStates());
        EXPECT_EQ(f.FechaAFormula(q("03/05/2024")), q("Date(2024,03,05)"));
        EXPECT_EQ(f.FechaAFormula(q("13/05/2024")), q("13/05/2024"));
    }
}

TEST(Funciones, ProgramWideInstancesAreCreatedOnce)
{
    // Each accessor returns the same object on every call.
    EXPECT_EQ(&gFunciones(), &gFunciones());
    EXPECT_EQ(&gEntorno(), &gEntorno());
    EXPECT_EQ(&gIni(), &gIni());
    EXPECT_EQ(&gControles(), &gControles());
    // The shared instance formats like a local one.
    EXPECT_EQ(gFunciones().FormatearCodigo(q("FC"), 4), q("FC  "));
}
