// Stored values, declared types and engine failures as the layer reads them.
#include "tests/platform/ado/ado_fixture.h"

#include "platform/ado/engines/column_types.h"

using namespace adotest;
using namespace ado;
using namespace ado::detail;

namespace {

// Calls the helpers the engines use directly, with no connection: they turn stored text and
// numbers into Variants, read declared column types and map engine failures to server-style
// errors. Each helper is fed a table of inputs, and SCOPED_TRACE names the failing entry. Dates
// are compared as rt::OleDate serials, so the parser and the runtime must share one day count and
// time fraction. The last two tests open a connection through the fixture to check field lookup by
// name and a statement the layer cannot translate.
TEST(AdoStoredValues, DatesReadAndWrittenInTheStorageForm)
{
    struct Case
    {
        const char *text;
        QDateTime expected; // invalid: not a stored date
    };
    // Accepts a space or T before the time, optional seconds and milliseconds, a date alone at
    // midnight, and dates before the epoch; an impossible month, trailing text, another layout or
    // empty input are refused.
    const Case cases[] = {
        { "2021-03-01 10:20:30", QDateTime(QDate(2021, 3, 1), QTime(10, 20, 30)) },
        { "2021-03-01T10:20:30", QDateTime(QDate(2021, 3, 1), QTime(10, 20, 30)) },
        { "2021-03-01 10:20:30.500", QDateTime(QDate(2021, 3, 1), QTime(10, 20, 30, 500)) },
        { "2021-03-01 10:20", QDateTime(QDate(2021, 3, 1), QTime(10, 20)) },
        { "2021-03-01", QDateTime(QDate(2021, 3, 1), QTime(0, 0)) },
        { "1899-12-30 00:00:00", QDateTime(QDate(1899, 12, 30), QTime(0, 0)) },
        { "1850-06-15 18:00:00", QDateTime(QDate(1850, 6, 15), QTime(18, 0)) },
        { "2021-13-01 00:00:00", {} },
        { "2021-02-30x", {} },
        { "01/03/2021", {} },
        { "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double serial = 0;
        // The length is passed apart from the text, so the parser reads only that many characters.
        const bool parsed = parseStoredDate(c.text, int(strlen(c.text)), &serial);
        EXPECT_EQ(parsed, c.expected.isValid());
        if (!parsed)
            continue;
        EXPECT_NEAR(serial, rt::OleDate::fromDateTime(c.expected).serial(), 1e-9);
        // formatStoredDate is compared at whole seconds, so cases with milliseconds are skipped;
        // inputs without seconds or time come back with zeros filled in.
        if (c.expected.time().msec() == 0) {
            EXPECT_EQ(formatStoredDate(serial),
                c.expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
    // The epoch's serial and a date before it keep the runtime's convention.
    double serial = 0;
    ASSERT_TRUE(parseStoredDate("1899-12-29 06:00:00", 19, &serial));
    // One day before the epoch at 06:00: the day part is -1 and the quarter day keeps the same
    // sign, giving -1.25 rather than -0.75.
    EXPECT_DOUBLE_EQ(serial, -1.25);
    EXPECT_EQ(formatStoredDate(-1.25), QStringLiteral("1899-12-29 06:00:00"));
}

TEST(AdoStoredValues, NumbersBecomeExactAmounts)
{
    struct Dec
    {
        double value;
        int scale;
        const char *text;
    };
    // Rounds to the scale and drops trailing zeros: 12.3 at scale 2 stays 12.3, 12.0 becomes 12,
    // -0.0001 at scale 2 rounds to 0 with no sign, and 0.1 + 0.2 at scale 4 is exactly 0.3.
    const Dec decimals[] = {
        { 12.34, 2, "12.34" },
        { 12.3, 2, "12.3" },
        { 12.0, 4, "12" },
        { -0.0001, 2, "0" },
        { -5.5, 1, "-5.5" },
        { 0.1 + 0.2, 4, "0.3" },
        { 1e15, 2, "1000000000000000" },
    };
    for (const Dec &d : decimals) {
        SCOPED_TRACE(d.text);
        const rt::Variant v = decimalFromDouble(d.value, d.scale);
        EXPECT_EQ(v.type(), rt::VarType::Decimal);
        // identical compares the type as well as the value against a Decimal built from the text.
        EXPECT_TRUE(v.identical(rt::Variant::decimal(QString::fromLatin1(d.text))));
    }
    struct Money
    {
        double value;
        std::int64_t raw;
    };
    // Raw Currency counts ten-thousandths: 0.1 is 1000, and the double sum 0.1 + 0.2 still lands
    // on 3000; the largest case checks that fifteen digits survive.
    const Money money[] = { { 0.1, 1000 }, { 0.2, 2000 }, { 0.1 + 0.2, 3000 },
        { 1234.5678, 12345678 }, { -1234.5678, -12345678 }, { 99999999999.9999, 999999999999999 } };
    for (const Money &m : money) {
        SCOPED_TRACE(m.raw);
        EXPECT_EQ(currencyFromDouble(m.value).toCurrency(), rt::Currency::fromRaw(m.raw));
    }
}

TEST(AdoStoredValues, DeclaredTypesAsTheServerStatesThem)
{
    struct Case
    {
        const char *declared;
        DataTypeEnum type;
        long size;
        int precision;
        int scale;
        int pad;
    };
    // pad is the width values are padded to: CHAR and NCHAR pad to their length, every other type
    // 0. A bare char has length 1, NUMERIC defaults to precision 18 and scale 0, and MAX lengths
    // give the long types.
    const Case cases[] = {
        { "CHAR(10)", adChar, 10, 255, 255, 10 },
        { "char", adChar, 1, 255, 255, 1 },
        { "nchar(3)", adWChar, 3, 255, 255, 3 },
        { "VARCHAR(40)", adVarChar, 40, 255, 255, 0 },
        { "varchar(max)", adLongVarChar, 2147483647, 255, 255, 0 },
        { "NVARCHAR(MAX)", adLongVarWChar, 1073741823, 255, 255, 0 },
        { "decimal(18, 4)", adNumeric, 19, 18, 4, 0 },
        { "NUMERIC", adNumeric, 19, 18, 0, 0 },
        { "smallmoney", adCurrency, 4, 10, 4, 0 },
        { "smalldatetime", adDBTimeStamp, 16, 16, 0, 0 },
        { "image", adLongVarBinary, 2147483647, 255, 255, 0 },
        { "varbinary(16)", adVarBinary, 16, 255, 255, 0 },
        { "uniqueidentifier", adGUID, 16, 255, 255, 0 },
        { "real", adSingle, 4, 7, 255, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declared);
        // The last argument may be null when the read kind is not wanted.
        const ColumnInfo i
            = columnFromDeclared(QStringLiteral("x"), QString::fromLatin1(c.declared), nullptr);
        EXPECT_EQ(i.type, c.type);
        EXPECT_EQ(i.definedSize, c.size);
        EXPECT_EQ(i.precision, c.precision);
        EXPECT_EQ(i.numericScale, c.scale);
        EXPECT_EQ(i.padTo, c.pad);
    }
    ReadKind kind;
    // An empty declared type gives a column read without a type.
    columnFromDeclared(QStringLiteral("x"), QString(), &kind);
    EXPECT_EQ(kind, ReadKind::Untyped);
}

TEST(AdoStoredValues, EngineMessagesBecomeServerErrors)
{
    struct Case
    {
        int code;
        const char *message;
        const char *statement;
        long number;
        long native;
        const char *text;
    };
    // Each engine code and message becomes an ADO number, a server-style native number and text
    // naming the object involved. The two code 275 cases differ only in the constraint name yet
    // map to a truncation and to a check conflict, and the conflict text names the statement's
    // verb.
    const Case cases[] = {
        { 1555, "UNIQUE constraint failed: TA_X.Codigo", "insert into TA_X values ('a')",
            err::IntegrityViolation, 2627, "Violation of PRIMARY KEY constraint 'PK_TA_X'" },
        { 2067, "UNIQUE constraint failed: TA_X.a, TA_X.b", "INSERT INTO TA_X",
            err::IntegrityViolation, 2627,
            "duplicate key in object 'dbo.TA_X'. The duplicate key is in (a, b)." },
        { 275, "CHECK constraint failed: len_TA_X_Nombre", "UPDATE TA_X SET Nombre = 'x'",
            err::Truncation, 8152, "String or binary data would be truncated." },
        { 275, "CHECK constraint failed: CK_Positivo", "update TA_X set a = -1",
            err::IntegrityViolation, 547,
            "The UPDATE statement conflicted with the CHECK constraint \"CK_Positivo\"." },
        { 787, "FOREIGN KEY constraint failed", "delete from TA_X", err::IntegrityViolation, 547,
            "The DELETE statement conflicted with the REFERENCE constraint." },
        { 1299, "NOT NULL constraint failed: TA_X.Codigo", "INSERT INTO TA_X (b) VALUES (1)",
            err::IntegrityViolation, 515,
            "Cannot insert the value NULL into column 'Codigo', table 'dbo.TA_X'" },
        { 1, "no such table: main.TA_NADA", "SELECT 1", err::ObjectNotFound, 208,
            "Invalid object name 'TA_NADA'." },
        { 1, "no such column: Nada", "SELECT Nada", err::CommandTextError, 207,
            "Invalid column name 'Nada'." },
        { 1, "table TA_X already exists", "CREATE TABLE TA_X (a int)", err::CommandTextError, 2714,
            "There is already an object named 'TA_X' in the database." },
        { 1, "near \"FROM\": syntax error", "SELECT FROM", err::CommandTextError, 102,
            "Incorrect syntax near 'FROM'." },
        { 9, "interrupted", "SELECT 1", err::Timeout, 0, "Query timeout expired" },
        { 5, "database is locked", "UPDATE T SET a = 1", err::ProviderFailure, 1222,
            "Lock request time out" },
        { 13, "database or disk is full", "INSERT INTO T", err::ProviderFailure, 13,
            "database or disk is full" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const ProviderError e = sqliteFailure(c.code, QString::fromLatin1(c.message),
            QString::fromLatin1(c.statement), QStringLiteral("SQLite"));
        EXPECT_EQ(e.number, c.number);
        ASSERT_FALSE(e.records.isEmpty());
        EXPECT_EQ(e.records.first().NativeError(), c.native);
        // On failure the full description is printed.
        EXPECT_TRUE(e.description.contains(QLatin1String(c.text))) << e.description.toStdString();
        // The first record repeats the error's description word for word.
        EXPECT_EQ(e.records.first().Description(), e.description);
    }
}

// Not parameterized: each test opens the connection string it gives.
class AdoFields : public AdoFixture
{
};

TEST_F(AdoFields, NamesFoundByAnySpellingAndTheFirstOfTwinsAnswers)
{
    conn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;"));
    // Lookup ignores case but not accents: CÓDIGO finds Código while CODIGO finds codigo, and ano
    // matches no column, so indexOf returns -1 instead of raising. A bracketed name keeps its
    // blank.
    auto rs = conn->Execute(
        QStringLiteral("SELECT 1 AS Año, 2 AS Código, 3 AS codigo, 4 AS [Con Blanco]"));
    const auto &f = rs->Fields();
    EXPECT_EQ(f->Item("AÑO")->Value().toLong(), 1);
    EXPECT_EQ(f->Item(QStringLiteral("año"))->Value().toLong(), 1);
    EXPECT_EQ(f->Item("CÓDIGO")->Value().toLong(), 2);
    EXPECT_EQ(f->Item("CODIGO")->Value().toLong(), 3);
    EXPECT_EQ(f->Item(QLatin1StringView("con blanco"))->Value().toLong(), 4);
    EXPECT_EQ(f->indexOf(QStringView(u"ano")), -1);
    // A Null Variant as the key raises ItemNotFound.
    EXPECT_EQ(errorOf([&] { f->Item(rt::Variant::null()); }), err::ItemNotFound);
}

TEST_F(AdoFields, UntranslatableTextFillsTheErrors)
{
    conn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;"));
    // An unterminated string literal fails with CommandTextError and leaves one record in Errors,
    // as an engine failure does.
    EXPECT_EQ(errorOf([&] { conn->Execute(QStringLiteral("SELECT 'sin cerrar")); }),
        err::CommandTextError);
    ASSERT_EQ(conn->Errors().Count(), 1);
    EXPECT_EQ(conn->Errors().Item(0).Number(), err::CommandTextError);
}

} // namespace
