// Type tests, name routines, SQL literals and schema routines of the database access class.
#include "db/db_dll.h"
#include "db/db_dll_internal.h"

#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <initializer_list>

namespace dbdll {

// Formats a value as SQL text. Numbers other than booleans use the runtime's string form, with the
// regional decimal sign then swapped for a point: with a comma as the decimal sign, 12,5 becomes
// "12.5". Anything else, booleans included, is returned as its plain text.
QString valueText(const rt::Variant &value)
{
    if (value.isNumber() && value.type() != rt::VarType::Boolean) {
        QString s = value.toString();
        const QChar sign = rt::regional().decimalSign;
        if (sign != QLatin1Char('.'))
            s.replace(sign, QLatin1Char('.'));
        return s;
    }
    return value.toString();
}

// Writes a double as an SQL number. Zero gives "0". Whole values below 1e15 in magnitude go
// through long long, so 42.0 gives "42" and not an exponent form. Anything else keeps 15
// significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
QString numberLiteral(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 15);
}

// Quotes text as an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'.
// An empty text gives ''.
QString textLiteral(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Reads one column of the current row; the recordset must be non-null and positioned on a row.
rt::Variant field(const std::shared_ptr<ado::Recordset> &rs, const QString &name)
{
    return rs->Fields()->Item(name)->Value();
}

std::optional<double> typeCode(const rt::Variant &code)
{
    if (code.isNull())
        return std::nullopt;
    if (code.isEmpty())
        return 0.0;
    return code.toDouble();
}

} // namespace dbdll

namespace {

// True when the code equals one of the group's numbers. A null code is never in a group, and since
// none of the groups below holds 0, an empty code is in none of them either.
bool inGroup(const rt::Variant &code, std::initializer_list<int> group)
{
    const std::optional<double> c = dbdll::typeCode(code);
    if (!c)
        return false;
    return std::any_of(group.begin(), group.end(), [&](int g) { return *c == g; });
}

} // namespace

// ---- type tests ---------------------------------------------------------------------------

bool DB_Dll::adodate(const rt::Variant &Qtype) const
{
    return inGroup(Qtype, { 7, 64, 133, 134, 135, 137 });
}

// Returns the single quote that a value of this type needs around it in SQL. Numeric, currency,
// boolean and unknown codes get an empty string, so callers can always write quote + value +
// quote.
QString DB_Dll::ADOComilla(const rt::Variant &Qtype) const
{
    return (adodate(Qtype) || ADOText(Qtype)) ? QStringLiteral("'") : QString();
}

bool DB_Dll::ADOText(const rt::Variant &Qtype) const
{
    return inGroup(Qtype, { 8, 129, 130, 200, 201, 202, 203 });
}

bool DB_Dll::ADONumeric(const rt::Variant &Qtype) const
{
    return inGroup(Qtype, { 2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131 });
}

bool DB_Dll::ADOCurrency(const rt::Variant &Qtype) const
{
    return inGroup(Qtype, { 6 });
}

bool DB_Dll::ADOBoolean(const rt::Variant &Qtype) const
{
    return inGroup(Qtype, { 11 });
}

// ---- name routines ------------------------------------------------------------------------

QString DB_Dll::stSTF(QString &rsName, std::int16_t rnPart)
{
    // With two or more points, rsName is replaced by its text after the first point and that is
    // returned whatever rnPart asks: "db.dbo.T" becomes "dbo.T". With one point, part 0 is the
    // text before it and any other part the text after it, so "dbo.T" gives "dbo" or "T".
    const int p = rt::InStr(rsName, QStringLiteral("."));
    if (p > 0 && rt::InStr(p + 1, rsName, QStringLiteral(".")) > 0) {
        rsName = StripOwner(rsName);
        return rsName;
    }
    if (rnPart == 0)
        return rt::Left(rsName, p - 1); // no "." : invalid argument
    return rt::Mid(rsName, p + 1);
}

// "Order Lines" gives "[Order Lines]"; names without a space, or already starting with "[", are
// returned unchanged.
QString DB_Dll::AddBrackets(const QString &rObjName)
{
    if (rObjName.contains(QLatin1Char(' ')) && rt::Left(rObjName, 1) != QLatin1String("["))
        return QLatin1Char('[') + rObjName + QLatin1Char(']');
    return rObjName;
}

QString DB_Dll::StripConnect(const QString &rsTblName)
{
    // The kept name ends one character before the arrow, as in "TBL ->CONN", which gives "TBL".
    const int p = rt::InStr(rsTblName, QStringLiteral("->"));
    if (p > 0)
        return rt::Left(rsTblName, p - 2); // "->" first: invalid argument
    return rsTblName;
}

QString DB_Dll::StripBrackets(const QString &rsObjName)
{
    // Drops the first and last character when the name starts with a bracket, so "[Order Lines]"
    // gives "Order Lines".
    if (rt::Left(rsObjName, 1) == QLatin1String("["))
        return rt::Mid(rsObjName, 2, rt::Len(rsObjName) - 2); // "[" alone: invalid argument
    return rsObjName;
}

QString DB_Dll::StripOwner(QString &rsTblName)
{
    // Changes the caller's variable as well as returning it. Only the part up to the first point
    // goes, so "db.dbo.T" gives "dbo.T".
    const int p = rt::InStr(rsTblName, QStringLiteral("."));
    if (p > 0)
        rsTblName = rt::Mid(rsTblName, p + 1);
    return rsTblName;
}

QString DB_Dll::StripFileName(const QString &rsFileName)
{
    // Folders are separated by "/" here; "\" is accepted as well.
    QString result;
    rt::ignoreErrors([&] {
        // The folder is the text before the last separator of either kind, without the separator:
        // "/opt/app/a.txt" gives "/opt/app", and "a.txt" gives an empty string.
        const int p = std::max(
            rsFileName.lastIndexOf(QLatin1Char('/')), rsFileName.lastIndexOf(QLatin1Char('\\')));
        result = p >= 0 ? rsFileName.left(p) : QString();
    });
    return result;
}

// ---- SQL literals -------------------------------------------------------------------------

rt::Variant DB_Dll::SQLValue(rt::Variant Valor, const QString &Tipo)
{
    enum class Kind { Text, Number, Raw };
    Kind kind = Kind::Raw;
    if (Tipo == QLatin1String("'"))
        kind = Kind::Text;
    else if (Tipo == QLatin1String("@"))
        kind = Kind::Number;

    // A null becomes NULL for text and raw values, but 0 for the number form.
    if (Valor.isNull())
        return rt::Variant(kind == Kind::Number ? QStringLiteral("0") : QStringLiteral("NULL"));

    switch (kind) {
    case Kind::Number: {
        // The number form goes through the currency conversion of the value's text. Every comma in
        // its regional form then becomes a point, so "1234,5" is written as 1234.5.
        const rt::Currency amount = funciones().TextoAMoneda(Valor.toString());
        const QString regional = amount.toString(rt::regional().decimalSign);
        return rt::Variant(
            funciones().Reemplazar(regional, QStringLiteral(","), QStringLiteral(".")));
    }
    case Kind::Text:
        return rt::Variant(dbdll::textLiteral(dbdll::valueText(Valor)));
    case Kind::Raw:
        break;
    }
    return rt::Variant(dbdll::valueText(Valor));
}

// ---- schema routines ----------------------------------------------------------------------

void DB_Dll::AddField(const QString &Tabla, const QString &Campo, const QString &Tipo,
    bool PermiteNulos, std::optional<rt::Variant> ValorDefault)
{
    // Errors in any step go to TratamientoErrores tagged errAddField.
    rt::StepRunner run([](const ErrorVB &e) {
        return gDB().TratamientoErrores(e, {}, rt::Variant(QStringLiteral("errAddField")));
    });
    QString nulos, porDefecto, sql;
    run([&] { nulos = PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "); });
    run([&] {
        porDefecto.clear();
        if (ValorDefault) {
            // The default becomes a named constraint. Table CLIENTES, field SALDO and default 0
            // give " CONSTRAINT DF_CLIENTES_SALDO DEFAULT (0)". The value is written by valueText,
            // so a text default must already carry its own quotes.
            porDefecto = QStringLiteral(" CONSTRAINT DF_") + rt::Trim(Tabla) + QLatin1Char('_')
                + rt::Trim(Campo) + QStringLiteral(" DEFAULT (") + dbdll::valueText(*ValorDefault)
                + QLatin1Char(')');
        }
    });
    run([&] {
        // The table is always taken under the dbo owner, for example "ALTER TABLE dbo.CLIENTES ADD
        // SALDO money Not Null" followed by the default.
        sql = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo
            + QLatin1Char(' ') + Tipo + nulos + porDefecto;
    });
    run([&] {
        std::int32_t afectados = 0;
        EjecutaConsultaSQL(sql, &afectados, nullptr);
    });
}

namespace {

// Whether a row of the schema that `abre` opens holds `buscado` (trimmed, any case) in
// `columna`; false when a step fails and the error handler leaves.
bool esquemaNombra(
    const std::function<RecordsetPtr()> &abre, const QString &columna, const QString &buscado)
{
    rt::StepRunner run([](const ErrorVB &e) {
        return gDB().TratamientoErrores(e, {}, rt::Variant(QStringLiteral("VerificaCampos")));
    });
    bool result = false;
    RecordsetPtr rs;
    run([&] { rs = abre(); });
    run([&] {
        // An empty schema result leaves result false without walking any row.
        if (!rs || (rs->Bof() && rs->Eof()))
            return;
        const QString nombre = rt::Trim(buscado);
        while (!rs->Eof()) {
            if (rt::textEquals(rt::Trim(dbdll::field(rs, columna).text()), nombre)) {
                result = true;
                break;
            }
            rs->MoveNext();
        }
    });
    if (run.left())
        return false;
    // The recordset is closed only when it is open (state not 0), and errors while closing are
    // ignored.
    rt::ignoreErrors([&] {
        if (rs && rs->State() != 0)
            rs->Close();
    });
    return result;
}

} // namespace

bool DB_Dll::ExisteTablaDB(const QString &Tabla)
{
    return esquemaNombra(
        [&] { return gCnn->OpenSchema(ado::adSchemaTables); }, QStringLiteral("TABLE_NAME"), Tabla);
}

bool DB_Dll::ExisteCampoDB(const QString &Tabla, const QString &Campo)
{
    // For an Oracle provider the column is taken as present without asking the schema, so
    // VerCampoDB never adds a field there.
    if (gDB().gProveedor.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return true;
    return esquemaNombra(
        [&] {
            // Restrictions follow the ADO column schema order: catalog, schema, table, column. The
            // current database and the table are fixed, while owner and column are left open, so
            // every column of that table comes back.
            const QList<rt::Variant> restricciones { rt::Variant(gDBName), rt::Variant(),
                rt::Variant(Tabla), rt::Variant() };
            return gCnn->OpenSchema(ado::adSchemaColumns, restricciones);
        },
        QStringLiteral("COLUMN_NAME"), Campo);
}

bool DB_Dll::VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar,
    const QString &Tipo, bool PermiteNulos, std::optional<rt::Variant> ValorDefault)
{
    // Adds the field only when the table exists, the field does not, and Agregar is set. The
    // result is true in every case, so it does not report whether the field is there.
    if (ExisteTablaDB(Tabla)) {
        if (!ExisteCampoDB(Tabla, Campo) && Agregar)
            AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    }
    return true;
}
