/*
 * Checks how numbers and amounts are turned into Spanish words. It covers whole numbers up to
 * twelve digits, amounts with cents and a currency under both decimal signs, the optional fixed
 * length, and the loading of the global word tables the conversion reads. Each case compares the
 * exact text returned.
 */
#include "voucher_prep/letras.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

// One whole-number case: the input text and the exact words expected back.
struct Caso
{
    const char *numero;
    const char *letras;
};

TEST(EnteroEnLetras, WordsOfWholeNumbers)
{
    // Ones and twenty-ones take the short forms un and veintiun, 100 alone is cien but 101 is
    // ciento un, and thousands read un mil. A negative gets menos, but -0,5 gives cero rather than
    // menos cero, and text that is not a number gives cero. 1000000000000, one past twelve digits,
    // comes back unchanged as digits.
    const Caso casos[] = {
        { "1", "un" },
        { "16", "dieciseis" },
        { "21", "veintiun" },
        { "22", "veintidos" },
        { "31", "treinta y un" },
        { "100", "cien" },
        { "101", "ciento un" },
        { "115", "ciento quince" },
        { "200", "doscientos" },
        { "1000", "un mil" },
        { "1100", "un mil cien" },
        { "21000", "veintiun mil" },
        { "100000", "cien mil" },
        { "101000", "ciento un mil" },
        { "1000000", "un millón" },
        { "1234567", "un millón doscientos treinta y cuatro mil quinientos sesenta y siete" },
        { "2000001", "dos millones un" },
        { "1000000000", "un mil millones" },
        { "2500000000", "dos mil quinientos millones" },
        { "999999999999",
            "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos "
            "noventa y nueve mil novecientos noventa y nueve" },
        { "-5", "menos cinco" },
        { "0", "cero" },
        { "-0,5", "cero" },
        { "abc", "cero" },
        { "1000000000000", "1000000000000" },
    };
    // The input number is streamed with each failure so the failing case can be found.
    for (const Caso &c : casos)
        EXPECT_EQ(EnteroEnLetras(QString::fromUtf8(c.numero)), QString::fromUtf8(c.letras))
            << c.numero;
}

TEST(ImporteEnLetras, CentsAndCurrencyUnderBothDecimalSigns)
{
    // One amount case, where # in the amount stands for the decimal sign of the current pass.
    struct CasoImporte
    {
        const char *importe;
        const char *moneda; // nullptr: missing
        const char *letras;
    };
    // Cents come from two decimals: a single 5 reads 50/100, and 999 reads 99/100 rather than
    // rounding up. A whole amount gets con 00/100, but an explicit #00 with a currency drops the
    // cents part. Blanks inside the number are ignored, and the currency is trimmed.
    const CasoImporte casos[] = {
        { "1234#5", "Pesos", "un mil doscientos treinta y cuatro Pesos con 50/100" },
        { "1234", "Pesos", "un mil doscientos treinta y cuatro Pesos con 00/100" },
        { "1234#00", "Pesos", "un mil doscientos treinta y cuatro Pesos" },
        { "1234#05", nullptr, "un mil doscientos treinta y cuatro con 05/100" },
        { "1 234#5", nullptr, "un mil doscientos treinta y cuatro con 50/100" },
        { "10#999", " DÓLARES ", "diez DÓLARES con 99/100" },
        { "21", "Pesos", "veintiun Pesos con 00/100" },
        { "-5", "Pesos", "menos cinco Pesos con 00/100" },
        { "1000000000", "Pesos", "un mil millones Pesos con 00/100" },
    };
    // Every case runs once with a comma and once with a point as decimal sign, so the amount
    // parsing must follow the regional setting.
    for (const bool coma : { true, false }) {
        rt::ScopedRegional regional(
            coma ? rt::RegionalSettings::argentina() : rt::RegionalSettings::unitedStates());
        for (const CasoImporte &c : casos) {
            const QString importe
                = QString::fromUtf8(c.importe).replace(QLatin1Char('#'), coma ? ',' : '.');
            // A missing currency is passed as nullopt, and the expected text then has no currency
            // word.
            const std::optional<rt::Variant> moneda = c.moneda
                ? std::optional<rt::Variant>(rt::Variant(QString::fromUtf8(c.moneda)))
                : std::nullopt;
            // The cents word given as the fourth argument appears in no expected text; cents
            // always read as n/100.
            EXPECT_EQ(ImporteEnLetras(
                          importe, std::nullopt, moneda, rt::Variant(QStringLiteral("Centavos"))),
                QString::fromUtf8(c.letras))
                << importe.toStdString();
        }
    }
}

TEST(ImporteEnLetras, FixedLengthPadsOrCutsBeforeTheZeroCents)
{
    // With length 12 the words are cut to veintiun Pes, twelve characters, and only then is con
    // 00/100 appended.
    EXPECT_EQ(ImporteEnLetras(
                  QStringLiteral("21"), rt::Variant(12), rt::Variant(QStringLiteral("Pesos"))),
        QStringLiteral("veintiun Pes con 00/100"));
    // With 40, wider than the text, the whole result including the cents is padded with blanks to
    // 40 characters.
    EXPECT_EQ(ImporteEnLetras(
                  QStringLiteral("21,5"), rt::Variant(40), rt::Variant(QStringLiteral("Pesos"))),
        QStringLiteral("veintiun Pesos con 50/100").leftJustified(40));
    // A length of zero leaves the text neither cut nor padded.
    EXPECT_EQ(
        ImporteEnLetras(QStringLiteral("2"), rt::Variant(0)), QStringLiteral("dos con 00/100"));
    // A length that is not a number, or one as large as 40000, raises ErrorVB.
    EXPECT_THROW(ImporteEnLetras(QStringLiteral("2"), rt::Variant(QStringLiteral("x"))), ErrorVB);
    EXPECT_THROW(ImporteEnLetras(QStringLiteral("2"), rt::Variant(40000)), ErrorVB);
}

TEST(CargarTablasLetras, FillsTheFiveTables)
{
    // The tables are globals, so the checks below read them directly once they are loaded.
    CargarTablasLetras();
    EXPECT_EQ(gUnidades[9], QStringLiteral("nueve"));
    EXPECT_EQ(gDecenas[1], QStringLiteral("diez"));
    // The hundreds table keeps cien at index 10.
    EXPECT_EQ(gCentenas[10], QStringLiteral("cien"));
    EXPECT_EQ(gDecenasCompuestas[2], QStringLiteral("veinti"));
    EXPECT_EQ(gDecenasCompuestas[3], QStringLiteral("treinta y "));
    EXPECT_EQ(gEspeciales[15], QStringLiteral("quince"));
    // Index 0 of the specials table stays empty.
    EXPECT_EQ(gEspeciales[0], QString());
}

} // namespace
