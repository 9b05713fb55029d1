// Type tests, name routines and SQL literals of DB_Dll (no database needed).
#include "db/db_dll.h"

#include "platform/runtime/regional.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Helper for an explicit null Variant, which is distinct from the default-constructed one used at
// the ADONumeric check below.
rt::Variant null()
{
    return rt::Variant::null();
}

TEST(DbDllTypes, EveryCodeBelongsToItsGroupOnly)
{
    // Each code from -2 to 300 is checked against every predicate. Each predicate must be true
    // exactly for its own set, with 6 the only currency code and 11 the only boolean one.
    // ADOComilla gives a single quote only for date and text codes and an empty string for all the
    // rest.
    const std::set<int> dates { 7, 64, 133, 134, 135, 137 };
    const std::set<int> texts { 8, 129, 130, 200, 201, 202, 203 };
    const std::set<int> numbers { 2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131 };
    DB_Dll db;
    for (int code = -2; code <= 300; ++code) {
        SCOPED_TRACE(code);
        const rt::Variant v(code);
        EXPECT_EQ(db.adodate(v), dates.count(code) == 1);
        EXPECT_EQ(db.ADOText(v), texts.count(code) == 1);
        EXPECT_EQ(db.ADONumeric(v), numbers.count(code) == 1);
        EXPECT_EQ(db.ADOCurrency(v), code == 6);
        EXPECT_EQ(db.ADOBoolean(v), code == 11);
        const bool quoted = dates.count(code) == 1 || texts.count(code) == 1;
        EXPECT_EQ(db.ADOComilla(v), quoted ? QStringLiteral("'") : QString());
    }
}

TEST(DbDllTypes, CodesAsTextNullAndNonNumbers)
{
    DB_Dll db;
    // A code given as text is converted first, so "8" counts as text and "135" as a quoted date. A
    // null gives false and an empty quote, and an empty Variant is not numeric. Text that is no
    // number raises ErrorVB 13 instead of returning false.
    EXPECT_TRUE(db.ADOText(rt::Variant(QStringLiteral("8"))));
    EXPECT_EQ(db.ADOComilla(rt::Variant(QStringLiteral("135"))), QStringLiteral("'"));
    EXPECT_FALSE(db.adodate(null()));
    EXPECT_EQ(db.ADOComilla(null()), QString());
    EXPECT_FALSE(db.ADONumeric(rt::Variant()));
    try {
        db.ADOText(rt::Variant(QStringLiteral("abc")));
        ADD_FAILURE() << "a code that is not a number must fail";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, 13);
    }
}

TEST(DbDllNames, OwnerAndPartOfAName)
{
    DB_Dll db;
    struct Case
    {
        QString name;
        int part;
        QString result;
        QString argumentAfter;
    };
    // With two parts, part 0 is the owner and part 1 the name, and the argument stays unchanged.
    // With three parts, the leading part is cut from the argument itself, and both part numbers
    // return what remains, "dbo.T". A name without a point returns itself for part 1.
    const Case cases[] = {
        { QStringLiteral("dbo.MA_CUENTAS"), 0, QStringLiteral("dbo"),
            QStringLiteral("dbo.MA_CUENTAS") },
        { QStringLiteral("dbo.MA_CUENTAS"), 1, QStringLiteral("MA_CUENTAS"),
            QStringLiteral("dbo.MA_CUENTAS") },
        { QStringLiteral("base.dbo.T"), 0, QStringLiteral("dbo.T"), QStringLiteral("dbo.T") },
        { QStringLiteral("base.dbo.T"), 1, QStringLiteral("dbo.T"), QStringLiteral("dbo.T") },
        { QStringLiteral("T"), 1, QStringLiteral("T"), QStringLiteral("T") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " part " + std::to_string(c.part));
        QString arg = c.name;
        EXPECT_EQ(db.stSTF(arg, std::int16_t(c.part)), c.result);
        EXPECT_EQ(arg, c.argumentAfter);
    }

    QString owner = QStringLiteral("dbo.T");
    // StripOwner writes the shortened name back into its argument. A name without a point comes
    // back as it was.
    EXPECT_EQ(db.StripOwner(owner), QStringLiteral("T"));
    EXPECT_EQ(owner, QStringLiteral("T"));
    QString plain = QStringLiteral("T");
    EXPECT_EQ(db.StripOwner(plain), QStringLiteral("T"));
}

TEST(DbDllNames, BracketsConnectSuffixAndFolder)
{
    DB_Dll db;
    // Brackets are added only when the name holds a space, and a name that already starts
    // bracketed is left alone.
    EXPECT_EQ(db.AddBrackets(QStringLiteral("Mis Datos")), QStringLiteral("[Mis Datos]"));
    EXPECT_EQ(db.AddBrackets(QStringLiteral("[Mis Datos]")), QStringLiteral("[Mis Datos]"));
    EXPECT_EQ(db.AddBrackets(QStringLiteral("MisDatos")), QStringLiteral("MisDatos"));

    // When the first character is '[', both the first and the last character are dropped, whatever
    // the last one is. So "[Mis Datos" loses its final "s" and "[]" becomes empty.
    EXPECT_EQ(db.StripBrackets(QStringLiteral("[Mis Datos]")), QStringLiteral("Mis Datos"));
    EXPECT_EQ(db.StripBrackets(QStringLiteral("[Mis Datos")), QStringLiteral("Mis Dato"));
    EXPECT_EQ(db.StripBrackets(QStringLiteral("[]")), QString());
    EXPECT_EQ(db.StripBrackets(QStringLiteral("MisDatos")), QStringLiteral("MisDatos"));

    // The name is cut at "->" and one more character before it is dropped: "Tabla ->Origen" loses
    // the space, giving "Tabla", while "Tabla->Origen" loses the "a", giving "Tabl".
    EXPECT_EQ(db.StripConnect(QStringLiteral("Tabla ->Origen")), QStringLiteral("Tabla"));
    EXPECT_EQ(db.StripConnect(QStringLiteral("Tabla->Origen")), QStringLiteral("Tabl"));
    EXPECT_EQ(db.StripConnect(QStringLiteral("Tabla")), QStringLiteral("Tabla"));

    // The last path segment is removed at either kind of slash, without the separator. A bare file
    // name gives an empty folder.
    EXPECT_EQ(
        db.StripFileName(QStringLiteral("/datos/ventas/a.mdb")), QStringLiteral("/datos/ventas"));
    EXPECT_EQ(db.StripFileName(QStringLiteral("C:\\Datos\\a.mdb")), QStringLiteral("C:\\Datos"));
    EXPECT_EQ(db.StripFileName(QStringLiteral("a.mdb")), QString());
}

TEST(DbDllNames, InvalidArgumentsFail)
{
    DB_Dll db;
    // Asserts that `f` raises ErrorVB number 5. Returning normally, or raising anything else
    // uncaught, fails the test.
    auto expectInvalid = [](const char *what, const std::function<void()> &f) {
        SCOPED_TRACE(what);
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, 5);
        }
    };
    // Part 0 of a name without a point, "->" with nothing before it, and a lone "[" are each
    // rejected with that error.
    expectInvalid("stSTF part 0 without a point", [&] {
        QString n = QStringLiteral("TABLA");
        db.stSTF(n, 0);
    });
    expectInvalid(
        "StripConnect starting with ->", [&] { db.StripConnect(QStringLiteral("->Origen")); });
    expectInvalid("StripBrackets of [", [&] { db.StripBrackets(QStringLiteral("[")); });
}

// One SQLValue check: the value, the kind string passed as the second argument, and the literal
// expected back.
struct LiteralCase
{
    rt::Variant value;
    QString kind;
    QString literal;
};

// The same literal under either regional profile.
void expectLiterals(const std::vector<LiteralCase> &cases)
{
    // Every case must give the same literal under both regional profiles. DB_Dll is created inside
    // each profile's scope so that it sees that profile.
    for (const auto &profile :
        { rt::RegionalSettings::argentina(), rt::RegionalSettings::unitedStates() }) {
        rt::ScopedRegional regional(profile);
        DB_Dll db;
        for (const LiteralCase &c : cases) {
            SCOPED_TRACE((QStringLiteral("decimal sign ") + profile.decimalSign
                + QStringLiteral(", kind [") + c.kind + QStringLiteral("] value ") + c.value.text())
                             .toStdString());
            const rt::Variant v = db.SQLValue(c.value, c.kind);
            // SQLValue always returns a string Variant, even for numeric literals.
            EXPECT_TRUE(v.isString());
            EXPECT_EQ(v.text(), c.literal);
        }
    }
}

TEST(DbDllSqlValue, TextRawAndNull)
{
    // The "'" kind quotes the value and doubles inner quotes, so "''" becomes two surrounding
    // quotes around four, six in all. A null gives NULL for every kind but "@", where it gives 0.
    // Other kinds pass the text through raw, unescaped quote included.
    expectLiterals({
        { rt::Variant(QStringLiteral("abc")), QStringLiteral("'"), QStringLiteral("'abc'") },
        { rt::Variant(QStringLiteral("O'Brien")), QStringLiteral("'"),
            QStringLiteral("'O''Brien'") },
        { rt::Variant(QStringLiteral("''")), QStringLiteral("'"), QStringLiteral("''''''") },
        { rt::Variant(QString()), QStringLiteral("'"), QStringLiteral("''") },
        { null(), QStringLiteral("'"), QStringLiteral("NULL") },
        { null(), QString(), QStringLiteral("NULL") },
        { null(), QStringLiteral("x"), QStringLiteral("NULL") },
        { null(), QStringLiteral("@"), QStringLiteral("0") },
        { rt::Variant(7), QString(), QStringLiteral("7") },
        { rt::Variant(QStringLiteral("GETDATE()")), QString(), QStringLiteral("GETDATE()") },
        { rt::Variant(QStringLiteral("a'b")), QStringLiteral("x"), QStringLiteral("a'b") },
    });
}

TEST(DbDllSqlValue, NumbersAlwaysWithAPoint)
{
    // The "@" kind writes numbers with a point and drops trailing zeros. The raw currency 12345000
    // reads as 1234.5, so one raw unit is a ten-thousandth. Text that is not a number, and empty
    // text, give 0.
    expectLiterals({
        { rt::Variant(12.5), QStringLiteral("@"), QStringLiteral("12.5") },
        { rt::Variant(rt::Currency::fromRaw(12345000)), QStringLiteral("@"),
            QStringLiteral("1234.5") },
        { rt::Variant(-0.25), QStringLiteral("@"), QStringLiteral("-0.25") },
        { rt::Variant(3), QStringLiteral("@"), QStringLiteral("3") },
        { rt::Variant(QStringLiteral("abc")), QStringLiteral("@"), QStringLiteral("0") },
        { rt::Variant(QString()), QStringLiteral("@"), QStringLiteral("0") },
        // A number given to the text or raw kind keeps "." too: a regional comma would split
        // a value list.
        { rt::Variant(12.5), QStringLiteral("'"), QStringLiteral("'12.5'") },
        { rt::Variant(12.5), QString(), QStringLiteral("12.5") },
    });
}

TEST(DbDllSqlValue, NumberKindReadsTheRegionalText)
{
    {
        // Under this profile the comma is the decimal sign and the point groups thousands, so
        // "1.234,5678" is read as 1234.5678 and written back with a point.
        rt::ScopedRegional regional(rt::RegionalSettings::argentina());
        DB_Dll db;
        EXPECT_EQ(db.SQLValue(rt::Variant(QStringLiteral("12,5")), QStringLiteral("@")).text(),
            QStringLiteral("12.5"));
        EXPECT_EQ(
            db.SQLValue(rt::Variant(QStringLiteral("1.234,5678")), QStringLiteral("@")).text(),
            QStringLiteral("1234.5678"));
    }
    {
        // With the other profile the roles swap: the comma groups thousands and the point marks
        // decimals, giving the same 1234.5678.
        rt::ScopedRegional regional(rt::RegionalSettings::unitedStates());
        DB_Dll db;
        EXPECT_EQ(db.SQLValue(rt::Variant(QStringLiteral("12.5")), QStringLiteral("@")).text(),
            QStringLiteral("12.5"));
        EXPECT_EQ(
            db.SQLValue(rt::Variant(QStringLiteral("1,234.5678")), QStringLiteral("@")).text(),
            QStringLiteral("1234.5678"));
    }
}

TEST(DbDllProviders, Names)
{
    DB_Dll db;
    // The provider names come back as fixed strings.
    EXPECT_EQ(db.pJETOLEDB40(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(db.pJETOLEDB35(), QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
    EXPECT_EQ(db.pSQLOLEDB(), QStringLiteral("SQLOLEDB"));
}

} // namespace
