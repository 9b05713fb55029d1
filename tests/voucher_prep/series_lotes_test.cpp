/*
 * Tests the two parsers of series and lot lists. Cuenta_Series_Y_Lotes splits "|"-separated text
 * into trimmed entries and always ends the list with one empty entry. Cuenta_Series_Lotes keeps
 * the lots whose matching series entry is a positive number and writes each followed by a blank.
 * It also strips character 0xFF from the lot text it was passed. The overflow tests drive the
 * error dialog the routines raise when a position or count passes the 16-bit range, answering its
 * buttons through the dialog stub.
 */
#include "voucher_prep/series_lotes.h"

#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

TEST(CuentaSeriesYLotes, SplitsIntoTrimmedEntriesWithAClosingEmptyOne)
{
    struct Caso
    {
        const char *texto;
        QStringList lista;
    };
    // The closing empty entry is added once, whether or not the text ends in "|". A leading bar
    // adds no entry, but an inner empty piece stays, as in "A||B". Empty, blank or bar-only text
    // gives just the closing entry.
    const Caso casos[] = {
        { "A|B|", { "A", "B", "" } },
        { "A|B", { "A", "B", "" } },
        { "|A", { "A", "" } },
        { "A||B", { "A", "", "B", "" } },
        { " L1 | L2 ", { "L1", "L2", "" } },
        { "", { "" } },
        { "   ", { "" } },
        { "|", { "" } },
    };
    for (const Caso &c : casos) {
        // Filled beforehand so the expected lists show the call replaces the list rather than
        // appending to it.
        QStringList lista { QStringLiteral("basura") };
        Cuenta_Series_Y_Lotes(QString::fromUtf8(c.texto), lista);
        EXPECT_EQ(lista, c.lista) << c.texto;
    }
}

TEST(CuentaSeriesLotes, LotsWithAPositiveSeriesEntry)
{
    struct Caso
    {
        QString lotes;
        const char *series;
        const char *resultado;
    };
    // 0xFF is removed before splitting: "L\xFF1|\xFF" becomes "L1|".
    const QString ff(QChar(0xFF));
    // Entries pair up by position. In "5|0|2" the 0 drops L2. With a series list shorter than the
    // lot list, the lots left over are dropped. A positive entry with no lot adds "" plus its
    // blank ("L1  "). "x", -1 and 0 are not positive, while "1,5" and "0,0001" are.
    const Caso casos[] = {
        { "L1|L2|L3", "5|0|2", "L1 L3 " },
        { "L1|L2", "3", "L1 " },
        { "L1", "3|4", "L1  " },
        { "L1|L2", "", "" },
        { "L1|L2|L3|L4", "x|-1|0|1", "L4 " },
        { " L1 | L2 ", " 1 | 1 ", "L1 L2 " },
        { "|L1", "1", "L1 " },
        { "L1||L3", "1|1|1", "L1  L3 " },
        { "L" + ff + "1|" + ff, "1|1", "L1  " },
        { ff + ff, "1", " " }, // no lot: the lone closing entry of the lot list
        { "L1|L2", "1,5|0,0001", "L1 L2 " },
    };
    for (const Caso &c : casos) {
        QString lotes = c.lotes;
        EXPECT_EQ(
            Cuenta_Series_Lotes(lotes, QString::fromUtf8(c.series)), QString::fromUtf8(c.resultado))
            << c.lotes.toStdString() << " / " << c.series;
        // The lot text is passed by reference and comes back without 0xFF.
        EXPECT_FALSE(lotes.contains(QChar(0xFF)));
    }
}

class SeriesLotesDesborde : public testdb::DemoTest
{
protected:
    static QString titulo(const char *rutina)
    {
        // The title the dialog is expected to show: ErrorLog's title for the routine name with the
        // operator warning text.
        return ErrorLog::title(QString(), rt::Variant(QString::fromLatin1(rutina)),
            QStringLiteral(" Aviso al operador!!! - 5 "));
    }
};

TEST_F(SeriesLotesDesborde, BarBeyondTheSixteenBitRangeIsReportedAndEndsTheSplit)
{
    // Retry runs the failing step again; abort ends the split with what it found.
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("(6)"), titulo("Cuenta_Series_Y_Lotes%"), 4)
        .expectMsgBoxContaining(QStringLiteral("(6)"), titulo("Cuenta_Series_Y_Lotes%"), 3);
    QStringList lista;
    // 32767 letters put the bar at character 32768, one past the 16-bit range. The first answer
    // (4) retries and fails again; the second (3) leaves only the closing empty entry.
    Cuenta_Series_Y_Lotes(QString(32767, QLatin1Char('a')) + QStringLiteral("|b"), lista);
    EXPECT_EQ(lista, QStringList { QString() });

    // A bar at character 32,767 is still in range.
    Cuenta_Series_Y_Lotes(QString(32766, QLatin1Char('a')) + QStringLiteral("|b"), lista);
    EXPECT_EQ(
        lista, (QStringList { QString(32766, QLatin1Char('a')), QStringLiteral("b"), QString() }));
}

// 32770 lots are more than 32767. The first call is answered 5 and still returns the first lot;
// the second is answered 3 and returns empty text.
TEST_F(SeriesLotesDesborde, MoreLotsThanTheSixteenBitRange)
{
    QStringList lotes;
    for (int i = 0; i < 32770; ++i)
        lotes.append(QStringLiteral("L"));
    const QString series = QStringLiteral("1");
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("(6)"), titulo("Cuenta_Series_Lotes"), 5)
        .expectMsgBoxContaining(QStringLiteral("(6)"), titulo("Cuenta_Series_Lotes"), 3);
    QString texto = lotes.join(QLatin1Char('|'));
    EXPECT_EQ(Cuenta_Series_Lotes(texto, series), QStringLiteral("L "));
    // Rebuilt because the first call takes the text by reference and may have changed it.
    texto = lotes.join(QLatin1Char('|'));
    EXPECT_EQ(Cuenta_Series_Lotes(texto, series), QString());
}

} // namespace
