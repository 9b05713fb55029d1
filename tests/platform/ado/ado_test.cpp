// The ADO layer on real databases, run over the embedded engine and over the SQLite ODBC
// driver: both must behave alike.
#include "tests/platform/ado/ado_fixture.h"

#include "platform/runtime/currency.h"

#include <QElapsedTimer>

using namespace adotest;
using namespace ado;

namespace {

// Runs the same checks of the ADO layer against each engine the suite is instantiated with, on a
// database that SetUp fills from the schema text below: two tables tied by a foreign key and a
// view over the first. Each test drives the fixture's connection, opens recordsets on it and
// checks states, values, field metadata and the error numbers that errorOf catches, so anything
// one engine shows the other must show too. Every test begins with the empty tables SetUp creates
// and adds its own rows through addArticles or exec. The schema is one batch of statements split
// by CRLF, so a single Execute must run several statements.
const char *kSchema
    = "CREATE TABLE TA_ARTICULOS (\r\n"
      "  IdArticulo CHAR(10) NOT NULL,\r\n"
      "  Descripcion VARCHAR(40) NULL,\r\n"
      "  Nombre NVARCHAR(30) NULL,\r\n"
      "  Notas TEXT NULL,\r\n"
      "  Cantidad INT NULL,\r\n"
      "  Corto SMALLINT NULL,\r\n"
      "  Chico TINYINT NULL,\r\n"
      "  Grande BIGINT NULL,\r\n"
      "  Activo BIT NULL,\r\n"
      "  Precio MONEY NULL,\r\n"
      "  Tasa DECIMAL(10,2) NULL,\r\n"
      "  Peso FLOAT NULL,\r\n"
      "  Alta DATETIME NULL,\r\n"
      "  CONSTRAINT PK_TA_ARTICULOS PRIMARY KEY (IdArticulo))\r\n"
      "CREATE TABLE TA_LINEAS (\r\n"
      "  Id INT IDENTITY(1,1) NOT NULL PRIMARY KEY,\r\n"
      "  IdArticulo CHAR(10) NOT NULL,\r\n"
      "  Cantidad INT NULL,\r\n"
      "  CONSTRAINT FK_TA_LINEAS_ART FOREIGN KEY (IdArticulo) REFERENCES TA_ARTICULOS "
      "(IdArticulo))\r\n"
      "CREATE VIEW V_ARTICULOS AS SELECT IdArticulo, Descripcion, Precio FROM TA_ARTICULOS\r\n";

// Parameterized over Engine (see the instantiation at the end), so GetParam tells which engine
// backs conn.
class AdoSuite : public AdoFixture
{
protected:
    // Order matters: the base SetUp must prepare the fixture before open() connects, and the
    // schema can only run once conn is open; every test therefore starts with the three objects
    // present and no rows.
    void SetUp() override
    {
        AdoFixture::SetUp();
        open();
        conn->Execute(QString::fromLatin1(kSchema));
    }

    // Inserts A1, A2 and A3 with quantities 10, 20 and 30; the A3 price 1234.5678 uses all four
    // decimals of MONEY, which MoneyIsExact relies on. The statements are separated by a bare CR
    // and sent as one batch.
    void addArticles()
    {
        exec(QStringLiteral("INSERT INTO TA_ARTICULOS (IdArticulo, Descripcion, Cantidad, Precio) "
                            "VALUES ('A1', 'Tornillo', 10, 0.1)\r"
                            "INSERT INTO TA_ARTICULOS (IdArticulo, Descripcion, Cantidad, Precio) "
                            "VALUES ('A2', 'Tuerca', 20, 0.2)\r"
                            "INSERT INTO TA_ARTICULOS (IdArticulo, Descripcion, Cantidad, Precio) "
                            "VALUES ('A3', 'Arandela', 30, 1234.5678)\r"));
    }

    // Counts through a fresh query, so callers see committed or rolled-back effects directly; the
    // table name is appended unquoted, so pass plain names only.
    long count(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLong();
    }
};

// After Close the connection keeps its connection string: Open with no argument reconnects, and
// the schema from SetUp is still there but empty. Open or setConnectionString on an open
// connection fail with ObjectOpen; Close twice or Execute on a closed one fail with ObjectClosed.
TEST_P(AdoSuite, OpenCloseAndStateErrors)
{
    EXPECT_EQ(conn->State(), adStateOpen);
    EXPECT_EQ(conn->DefaultDatabase(), QStringLiteral("GESTION"));
    EXPECT_EQ(errorOf([&] { open(); }), err::ObjectOpen);
    EXPECT_EQ(errorOf([&] { conn->setConnectionString(QStringLiteral("x")); }), err::ObjectOpen);
    conn->Close();
    EXPECT_EQ(conn->State(), adStateClosed);
    EXPECT_EQ(errorOf([&] { conn->Close(); }), err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { conn->Execute(QStringLiteral("SELECT 1")); }), err::ObjectClosed);
    auto rs = Recordset::create();
    // A recordset given a closed connection reports ConnectionUnusable rather than ObjectClosed
    // and stays closed, so MoveNext on it fails with ObjectClosed.
    EXPECT_EQ(
        errorOf([&] { rs->Open(QStringLiteral("SELECT 1"), conn); }), err::ConnectionUnusable);
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), err::ObjectClosed);
    // Reopened with the text it keeps.
    conn->Open();
    EXPECT_EQ(conn->State(), adStateOpen);
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 0);
}

TEST_P(AdoSuite, ExecuteReportsRecordsAffected)
{
    // Starts at -5 so each check shows Execute overwrote it: the two-statement batch reports 2,
    // summed over its statements, an UPDATE matching nothing 0, and a SELECT -1.
    long n = -5;
    conn->Execute(QStringLiteral("INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('X1')\r"
                                 "INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('X2')"),
        n);
    EXPECT_EQ(n, 2);
    auto none = conn->Execute(
        QStringLiteral("UPDATE TA_ARTICULOS SET Cantidad = 1 WHERE IdArticulo = 'ZZ'"), n);
    EXPECT_EQ(n, 0);
    // A statement that returns no rows still gives back a recordset object, but a closed one.
    EXPECT_EQ(none->State(), adStateClosed);
    conn->Execute(QStringLiteral("UPDATE TA_ARTICULOS SET Cantidad = 1"), n);
    EXPECT_EQ(n, 2);
    auto rs = conn->Execute(
        QStringLiteral("SELECT IdArticulo FROM TA_ARTICULOS ORDER BY IdArticulo"), n);
    EXPECT_EQ(n, -1);
    ASSERT_EQ(rs->State(), adStateOpen);
    // Execute opens its result forward-only and read-only; the CHAR(10) key comes back padded to
    // ten characters, 'X1' plus eight blanks.
    EXPECT_EQ(rs->CursorType(), adOpenForwardOnly);
    EXPECT_EQ(rs->LockType(), adLockReadOnly);
    EXPECT_EQ(rs->Fields()->Item(0)->Value().toString(), QStringLiteral("X1        "));
}

TEST_P(AdoSuite, TransactionsRollBackEverything)
{
    conn->BeginTrans();
    exec(QStringLiteral("INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('T1')"));
    conn->RollbackTrans();
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 0);

    conn->BeginTrans();
    exec(QStringLiteral("INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('T1')"));
    conn->CommitTrans();
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 1);
    // A second CommitTrans with no transaction open must raise some error; only that it is
    // non-zero is checked.
    EXPECT_NE(errorOf([&] { conn->CommitTrans(); }), 0);

    // A script that opens its transaction, a failing statement, and the rollback sent apart.
    const long failed = errorOf([&] {
        // The batch opens a transaction, inserts T2, then tries the duplicate T1; the empty
        // statements between CRs must not fail. Whichever step undoes it, T2 must be gone after
        // the separate ROLLBACK, leaving only the committed T1, and that ROLLBACK must itself
        // succeed.
        conn->Execute(QStringLiteral(
            "BEGIN TRANSACTION \r\r\rINSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('T2')"
            "\rINSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('T1')\r"));
    });
    EXPECT_EQ(failed, err::IntegrityViolation);
    conn->Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 1);

    // A transaction begun in one Execute and committed in a later one must span both calls: T3 is
    // kept, giving 2 rows.
    conn->Execute(QStringLiteral(
        "BEGIN TRANSACTION \r\rINSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('T3')\r"));
    conn->Execute(QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 2);
}

TEST_P(AdoSuite, ForwardOnlyNavigation)
{
    auto rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT IdArticulo FROM TA_ARTICULOS"), conn);
    // Opening on an empty table gives Bof and Eof together; reading a field or moving then fails
    // with BofOrEof.
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(errorOf([&] { rs->Fields()->Item(0)->Value(); }), err::BofOrEof);
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), err::BofOrEof);
    rs->Close();

    addArticles();
    rs->Open(QStringLiteral("SELECT IdArticulo, Cantidad FROM TA_ARTICULOS ORDER BY IdArticulo"),
        conn, adOpenForwardOnly, adLockReadOnly);
    // A forward-only cursor reports -1 for RecordCount even with three rows to read.
    EXPECT_EQ(rs->RecordCount(), -1);
    EXPECT_FALSE(rs->Bof());
    QStringList seen;
    while (!rs->Eof()) {
        // Field names match without regard to case; trimmed drops the CHAR(10) padding.
        seen << rs->Fields()->Item("idarticulo")->Value().toString().trimmed();
        rs->MoveNext();
    }
    EXPECT_EQ(seen, (QStringList { "A1", "A2", "A3" }));
    // Past the last row, moving forward or reading fails with BofOrEof, while any backward move on
    // a forward-only cursor fails with FetchBackward instead.
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), err::BofOrEof);
    EXPECT_EQ(errorOf([&] { rs->Fields()->Item(1)->Value(); }), err::BofOrEof);
    EXPECT_EQ(errorOf([&] { rs->MovePrevious(); }), err::FetchBackward);
    EXPECT_EQ(errorOf([&] { rs->MoveLast(); }), err::FetchBackward);
    // MoveFirst runs the query again.
    rs->MoveFirst();
    // After the rerun the cursor is back on A1, whose Cantidad is 10.
    EXPECT_EQ(rs->Fields()->Item(1)->Value().toLong(), 10);

    // A field kept after Close no longer reads.
    std::shared_ptr<Field> kept = rs->Fields()->Item(0);
    rs->Close();
    // The shared_ptr keeps the Field object alive, but reading it after its recordset closed
    // raises ObjectClosed.
    EXPECT_EQ(errorOf([&] { kept->Value(); }), err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs->Close(); }), err::ObjectClosed);
}

TEST_P(AdoSuite, ClientCursorMovesBothWaysAndCountsRows)
{
    addArticles();
    // A forward-only request on a client-side connection gets a static cursor, as the
    // lookup tree relies on: first, last, first again, then all rows in one block.
    conn->setCursorLocation(adUseClient);
    auto executed = conn->Execute(QStringLiteral("SELECT IdArticulo FROM TA_ARTICULOS"));
    // With the client location set, Execute also returns a static cursor, so RecordCount is the
    // true count 3 instead of -1.
    EXPECT_EQ(executed->CursorType(), adOpenStatic);
    EXPECT_EQ(executed->RecordCount(), 3);
    auto rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT IdArticulo, Descripcion FROM TA_ARTICULOS ORDER BY IdArticulo"),
        conn, adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(rs->CursorType(), adOpenStatic);
    ASSERT_EQ(rs->RecordCount(), 3);
    rs->MoveFirst();
    rs->MoveLast();
    EXPECT_EQ(rs->value(QStringLiteral("Descripcion")).toString(), QStringLiteral("Arandela"));
    rs->MovePrevious();
    EXPECT_EQ(rs->value(QStringLiteral("Descripcion")).toString(), QStringLiteral("Tuerca"));
    rs->MoveFirst();
    // GetRows returns fields first, then records: 2 columns by 3 rows here, so rows[0][2] is the
    // third key, padded, and rows[1][0] the first description. Reading every row leaves the cursor
    // at Eof, where a further GetRows fails.
    const Rows rows = rs->GetRows(rs->RecordCount());
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 3u);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("A3        "));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Tornillo"));
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(errorOf([&] { rs->GetRows(); }), err::BofOrEof);
    rs->MoveFirst();
    // MovePrevious from the first row is allowed and lands on Bof; only a second step back fails.
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(errorOf([&] { rs->MovePrevious(); }), err::BofOrEof);

    // Part of the rows, then the rest.
    rs->MoveFirst();
    // GetRows(2) from the first row returns two records and leaves the cursor on the third, so the
    // call without a count returns just one.
    EXPECT_EQ(rs->GetRows(2)[0].size(), 2u);
    EXPECT_EQ(rs->GetRows()[0].size(), 1u);

    // A client cursor over no rows counts 0 and refuses MoveFirst and MoveLast with BofOrEof
    // rather than treating them as no-ops.
    auto empty = conn->Execute(QStringLiteral("SELECT * FROM TA_ARTICULOS WHERE 1 = 0"));
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_TRUE(empty->Bof() && empty->Eof());
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), err::BofOrEof);
    EXPECT_EQ(errorOf([&] { empty->MoveLast(); }), err::BofOrEof);
}

TEST_P(AdoSuite, FieldsByIndexAndNameWithoutRegardToCase)
{
    addArticles();
    auto rs = conn->Execute(QStringLiteral(
        "SELECT IdArticulo, Cantidad AS Stock FROM TA_ARTICULOS ORDER BY IdArticulo"));
    const auto &f = rs->Fields();
    EXPECT_EQ(f->Count(), 2);
    // Lookup ignores case, but Name gives back the alias as the query wrote it.
    EXPECT_EQ(f->Item("STOCK")->Name(), QStringLiteral("Stock"));
    // Every form of lookup, by name, by number or by a Variant holding either, yields the same
    // Field object, so the pointers are compared.
    EXPECT_EQ(f->Item("stock").get(), f->Item(1).get());
    EXPECT_EQ(f->Item(rt::Variant(QStringLiteral("IDARTICULO"))).get(), f->Item(0).get());
    EXPECT_EQ(f->Item(rt::Variant(1)).get(), f->Item(1).get());
    // Unknown names and indexes outside 0..Count-1, negative ones included, all raise
    // ItemNotFound.
    EXPECT_EQ(errorOf([&] { f->Item("PUNTOPEDIDO"); }), err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { f->Item(2); }), err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { f->Item(-1); }), err::ItemNotFound);
}

TEST_P(AdoSuite, FieldTypesSizesAndPrecision)
{
    auto rs = conn->Execute(QStringLiteral("SELECT * FROM TA_ARTICULOS"));
    struct Row
    {
        const char *name;
        DataTypeEnum type;
        long size;
        int precision;
        int scale;
    };
    // Expected metadata per column; 255 is reported wherever precision or scale does not apply to
    // the type, and fixed sizes are in bytes, e.g. 4 for INT and 8 for MONEY.
    const Row rows[] = {
        { "IdArticulo", adChar, 10, 255, 255 },
        { "Descripcion", adVarChar, 40, 255, 255 },
        { "Nombre", adVarWChar, 30, 255, 255 },
        { "Notas", adLongVarChar, 2147483647, 255, 255 },
        { "Cantidad", adInteger, 4, 10, 255 },
        { "Corto", adSmallInt, 2, 5, 255 },
        { "Chico", adUnsignedTinyInt, 1, 3, 255 },
        { "Grande", adBigInt, 8, 19, 255 },
        { "Activo", adBoolean, 2, 255, 255 },
        { "Precio", adCurrency, 8, 19, 4 },
        { "Tasa", adNumeric, 19, 10, 2 },
        { "Peso", adDouble, 8, 15, 255 },
        { "Alta", adDBTimeStamp, 16, 23, 3 },
    };
    // Makes sure SELECT * yields exactly these thirteen columns, none missing or extra.
    ASSERT_EQ(rs->Fields()->Count(), long(std::size(rows)));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const auto &f = rs->Fields()->Item(r.name);
        EXPECT_EQ(f->Type(), r.type);
        EXPECT_EQ(f->DefinedSize(), r.size);
        EXPECT_EQ(f->Precision(), r.precision);
        EXPECT_EQ(f->NumericScale(), r.scale);
    }
    // Through a view the columns keep their table's types.
    auto v = conn->Execute(QStringLiteral("SELECT * FROM V_ARTICULOS"));
    // A view's columns must report the base table's declared types: MONEY as adCurrency and
    // CHAR(10) with size 10.
    EXPECT_EQ(v->Fields()->Item("Precio")->Type(), adCurrency);
    EXPECT_EQ(v->Fields()->Item("IdArticulo")->DefinedSize(), 10);
}

TEST_P(AdoSuite, ValuesKeepTheirTypes)
{
    // One fully filled row ('ab') and one with only its key ('nulos'); ORDER BY puts 'ab' first.
    exec(QStringLiteral(
        "INSERT INTO TA_ARTICULOS (IdArticulo, Descripcion, Nombre, Cantidad, Corto, Chico, "
        "Grande, "
        "Activo, Precio, Tasa, Peso, Alta) VALUES ('ab', '', 'Ñandú', 7, -3, 200, 9000000000, 1, "
        "1234.5678, 12.34, 0.5, '2021-03-01 10:20:30')\r"
        "INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('nulos')"));
    auto rs = conn->Execute(QStringLiteral("SELECT * FROM TA_ARTICULOS ORDER BY IdArticulo"));
    // Reads the current row on each call, so after MoveNext it sees the second row.
    auto v = [&](const char *n) { return rs->Fields()->Item(n)->Value(); };
    EXPECT_EQ(v("IdArticulo").toString(), QStringLiteral("ab        ")); // CHAR(10) padded
    EXPECT_TRUE(v("Descripcion").isString());
    EXPECT_EQ(v("Descripcion").toString(), QString()); // empty, not Null
    EXPECT_EQ(v("Nombre").toString(), QStringLiteral("Ñandú"));
    // Each integer width keeps its own Variant type: INT Long, SMALLINT Integer, TINYINT Byte, and
    // BIGINT holds 9000000000, more than 32 bits can hold.
    EXPECT_EQ(v("Cantidad").type(), rt::VarType::Long);
    EXPECT_EQ(v("Corto").type(), rt::VarType::Integer);
    EXPECT_EQ(v("Corto").toLong(), -3);
    EXPECT_EQ(v("Chico").type(), rt::VarType::Byte);
    EXPECT_EQ(v("Grande").toLongLong(), 9000000000LL);
    EXPECT_EQ(v("Activo").type(), rt::VarType::Boolean);
    EXPECT_TRUE(v("Activo").toBool());
    EXPECT_EQ(v("Precio").type(), rt::VarType::Currency);
    // MONEY arrives as Currency scaled by 10000: 1234.5678 is raw 12345678.
    EXPECT_EQ(v("Precio").toCurrency(), rt::Currency::fromRaw(12345678));
    EXPECT_EQ(v("Tasa").type(), rt::VarType::Decimal);
    EXPECT_EQ(v("Tasa").toDouble(), 12.34);
    EXPECT_EQ(v("Peso").type(), rt::VarType::Double);
    ASSERT_TRUE(v("Alta").isDate());
    EXPECT_EQ(v("Alta").toDate().toDateTime(), QDateTime(QDate(2021, 3, 1), QTime(10, 20, 30)));
    // Every column but the key is Null in the second row, unlike the empty Descripcion of the
    // first.
    rs->MoveNext();
    for (const char *n :
        { "Descripcion", "Nombre", "Notas", "Cantidad", "Activo", "Precio", "Tasa", "Alta" }) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(v(n).isNull());
    }
}

TEST_P(AdoSuite, MoneyIsExact)
{
    addArticles();
    auto rs = conn->Execute(QStringLiteral("SELECT Precio FROM TA_ARTICULOS ORDER BY IdArticulo"));
    // Currency holds whole ten-thousandths, so the sum is exact: 1000 + 2000 + 12345678 =
    // 12348678, where doubles would not add 0.1 and 0.2 exactly.
    rt::Currency sum;
    while (!rs->Eof()) {
        sum += rs->Fields()->Item(0)->Value().toCurrency();
        rs->MoveNext();
    }
    EXPECT_EQ(sum, rt::Currency::fromRaw(12348678)); // 0.1 + 0.2 + 1234.5678, to the last digit
    // Two separate queries read A1 and A2, and their Currency values add to exactly 0.3, raw 3000.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Precio FROM TA_ARTICULOS WHERE IdArticulo = 'A1'"))
                  .toCurrency()
            + scalar(QStringLiteral("SELECT Precio FROM TA_ARTICULOS WHERE IdArticulo = 'A2'"))
                  .toCurrency(),
        rt::Currency::fromRaw(3000));
}

TEST_P(AdoSuite, TextComparesWithoutCaseAndTrailingBlanks)
{
    addArticles();
    // The key 'a1   ' matches the stored 'A1' despite case and trailing blanks, and Descripcion
    // matches in another case too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TA_ARTICULOS WHERE IdArticulo = 'a1   '"))
                  .toLong(),
        1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM TA_ARTICULOS WHERE Descripcion = 'TORNILLO'"))
            .toLong(),
        1);
    // scalar takes the first row, so the sorted first description, Arandela, is returned.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM TA_ARTICULOS ORDER BY Descripcion"))
                  .toString(),
        QStringLiteral("Arandela"));
}

TEST_P(AdoSuite, OpenSchemaTablesAndColumnsWithRestrictions)
{
    // With no restrictions every table and view is listed, and TABLE_TYPE tells TABLE from VIEW.
    auto tables = conn->OpenSchema(adSchemaTables);
    QMap<QString, QString> types;
    while (!tables->Eof()) {
        types.insert(tables->value(QStringLiteral("TABLE_NAME")).toString(),
            tables->value(QStringLiteral("TABLE_TYPE")).toString());
        tables->MoveNext();
    }
    EXPECT_EQ(types.value(QStringLiteral("TA_ARTICULOS")), QStringLiteral("TABLE"));
    EXPECT_EQ(types.value(QStringLiteral("V_ARTICULOS")), QStringLiteral("VIEW"));

    // Restrictions are positional: catalog, schema, table name, then column name for columns.
    // Empty Variants match anything and names match without regard to case, so 'v_articulos' finds
    // only the view.
    auto one = conn->OpenSchema(adSchemaTables,
        { rt::Variant(), rt::Variant(), rt::Variant(QStringLiteral("v_articulos")) });
    EXPECT_EQ(one->RecordCount(), 1);

    // Columns come back in declaration order, with TABLE_NAME as the table was created, whatever
    // the case of the restriction.
    auto cols = conn->OpenSchema(adSchemaColumns,
        { rt::Variant(QStringLiteral("GESTION")), rt::Variant(),
            rt::Variant(QStringLiteral("ta_lineas")), rt::Variant() });
    QStringList names;
    while (!cols->Eof()) {
        EXPECT_EQ(
            cols->value(QStringLiteral("TABLE_NAME")).toString(), QStringLiteral("TA_LINEAS"));
        names << cols->value(QStringLiteral("COLUMN_NAME")).toString();
        cols->MoveNext();
    }
    EXPECT_EQ(names, (QStringList { "Id", "IdArticulo", "Cantidad" }));

    auto col = conn->OpenSchema(adSchemaColumns,
        { rt::Variant(), rt::Variant(), rt::Variant(QStringLiteral("TA_ARTICULOS")),
            rt::Variant(QStringLiteral("precio")) });
    ASSERT_EQ(col->RecordCount(), 1);
    // DATA_TYPE holds the same enum value that Field::Type reports.
    EXPECT_EQ(col->value(QStringLiteral("DATA_TYPE")).toLong(), adCurrency);

    // A catalog other than the connection's database matches nothing, and a missing table gives an
    // empty recordset rather than an error.
    auto otherCatalog = conn->OpenSchema(adSchemaColumns,
        { rt::Variant(QStringLiteral("OTRA")), rt::Variant(),
            rt::Variant(QStringLiteral("TA_LINEAS")) });
    EXPECT_TRUE(otherCatalog->Eof());
    auto missing = conn->OpenSchema(adSchemaColumns,
        { rt::Variant(), rt::Variant(), rt::Variant(QStringLiteral("NO_EXISTE")) });
    EXPECT_TRUE(missing->Bof() && missing->Eof());
}

TEST_P(AdoSuite, ErrorsCollectionKeptUntilTheNextFailure)
{
    // A fresh connection has no error records.
    EXPECT_EQ(conn->Errors().Count(), 0);
    EXPECT_EQ(
        errorOf([&] { exec(QStringLiteral("SELECT * FROM NO_EXISTE")); }), err::ObjectNotFound);
    ASSERT_EQ(conn->Errors().Count(), 1);
    // The record carries the server-style native number, the mapped ADO number, a SQLSTATE and a
    // description naming the missing object.
    EXPECT_EQ(conn->Errors().Item(0).NativeError(), 208);
    EXPECT_EQ(conn->Errors().Item(0).Number(), err::ObjectNotFound);
    EXPECT_EQ(conn->Errors().Item(0).SQLState(), QStringLiteral("42S02"));
    EXPECT_TRUE(conn->Errors().Item(0).Description().contains(QLatin1String("NO_EXISTE")));
    // Success leaves the records; the layer's own errors do not touch them.
    exec(QStringLiteral("SELECT 1"));
    // ItemNotFound comes from the layer itself, so Errors still holds the one record from the
    // failed query, and indexing past it also raises ItemNotFound.
    EXPECT_EQ(errorOf([&] { conn->Execute(QStringLiteral("SELECT 1"))->Fields()->Item(5); }),
        err::ItemNotFound);
    EXPECT_EQ(conn->Errors().Count(), 1);
    EXPECT_EQ(errorOf([&] { conn->Errors().Item(1); }), err::ItemNotFound);
    // Clear empties the collection, which a success alone does not.
    conn->Errors().Clear();
    EXPECT_EQ(conn->Errors().Count(), 0);
}

// One expected failure: its label, the statement, the ADO number errorOf should catch, the native
// number of the first error record and how many records the failure leaves.
struct NativeCase
{
    const char *what;
    const char *sql;
    long number;
    long native;
    int records;
};

TEST_P(AdoSuite, EngineFailuresCarryServerNumbers)
{
    addArticles();
    // Order matters: the duplicate-key and referenced-row cases need A1 present, and A1 must
    // survive both, as the final count of 3 checks. Statements that change data leave two records,
    // queries one.
    const NativeCase cases[] = {
        { "duplicate key", "INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('A1')",
            err::IntegrityViolation, 2627, 2 },
        { "foreign key", "INSERT INTO TA_LINEAS (IdArticulo, Cantidad) VALUES ('NADA', 1)",
            err::IntegrityViolation, 547, 2 },
        { "referenced row", "DELETE FROM TA_ARTICULOS WHERE IdArticulo = 'A1'",
            err::IntegrityViolation, 547, 2 },
        { "not null", "INSERT INTO TA_ARTICULOS (Descripcion) VALUES ('x')",
            err::IntegrityViolation, 515, 2 },
        { "too long",
            "INSERT INTO TA_ARTICULOS (IdArticulo, Descripcion) VALUES ('B1', "
            "'12345678901234567890123456789012345678901')",
            err::Truncation, 8152, 2 },
        { "char too long", "INSERT INTO TA_ARTICULOS (IdArticulo) VALUES ('12345678901')",
            err::Truncation, 8152, 2 },
        { "missing table", "SELECT * FROM TA_NADA", err::ObjectNotFound, 208, 1 },
        { "missing column", "SELECT Nada FROM TA_ARTICULOS", err::CommandTextError, 207, 1 },
        { "syntax", "SELECT FROM WHERE", err::CommandTextError, 102, 1 },
    };
    // Gives A1 a dependent line, so deleting it violates the foreign key.
    exec(QStringLiteral("INSERT INTO TA_LINEAS (IdArticulo, Cantidad) VALUES ('A1', 1)"));
    for (const NativeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { exec(QString::fromUtf8(c.sql)); }), c.number);
        // Count equals the case's own figure rather than growing, so each failure replaces the
        // records of the one before.
        ASSERT_EQ(conn->Errors().Count(), c.records);
        EXPECT_EQ(conn->Errors().Item(0).NativeError(), c.native);
        if (c.records == 2) {
            // The second record of a data-changing failure carries native number 3621.
            EXPECT_EQ(conn->Errors().Item(1).NativeError(), 3621);
        }
    }
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 3);
}

TEST_P(AdoSuite, UpdatableRecordsetAddsAndEditsRows)
{
    addArticles();
    auto rs = Recordset::create();
    // TOP 0 opens an empty cursor that still accepts AddNew; the NOLOCK hint must be accepted too.
    rs->Open(QStringLiteral("select top 0 * from TA_LINEAS with(nolock)"), conn, adOpenDynamic,
        adLockOptimistic);
    EXPECT_TRUE(rs->Eof());
    rs->AddNew();
    EXPECT_EQ(rs->EditMode(), adEditAdd);
    rs->Fields()->Item("IdArticulo")->setValue(rt::Variant(QStringLiteral("A2")));
    // The text '5' is converted to the column's type on assignment, so Value already reads back as
    // Long before Update.
    rs->Fields()->Item("Cantidad")->setValue(rt::Variant(QStringLiteral("5")));
    EXPECT_EQ(rs->Fields()->Item("Cantidad")->Value().type(), rt::VarType::Long);
    rs->Update();
    EXPECT_EQ(rs->EditMode(), adEditNone);
    // After Update the new row's identity value is read back into the recordset, and the row
    // counts as one record.
    EXPECT_GE(rs->Fields()->Item("Id")->Value().toLong(), 1); // identity read back
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->Close();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Cantidad FROM TA_LINEAS WHERE IdArticulo = 'A2'")).toLong(),
        5);

    // Editing an existing row, found by its key.
    rs->Open(QStringLiteral("SELECT * FROM TA_ARTICULOS ORDER BY IdArticulo"), conn, adOpenKeyset,
        adLockOptimistic);
    // Moves onto A2; assigning a field there starts an edit in progress.
    rs->MoveNext();
    rs->Fields()->Item("Precio")->setValue(rt::Variant(rt::Currency::fromRaw(99999)));
    rs->Fields()->Item("Alta")->setValue(
        rt::Variant(rt::OleDate::fromDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)))));
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    // Close refuses with NotAllowedInContext while an edit is pending; moving to another row saves
    // it instead.
    EXPECT_EQ(errorOf([&] { rs->Close(); }), err::NotAllowedInContext);
    rs->MoveNext(); // saves the pending edit
    // Raw 99999 is 9.9999; both the Currency and the date written are read back exactly through
    // separate queries.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Precio FROM TA_ARTICULOS WHERE IdArticulo = 'A2'"))
                  .toCurrency(),
        rt::Currency::fromRaw(99999));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Alta FROM TA_ARTICULOS WHERE IdArticulo = 'A2'"))
                  .toDate()
                  .toDateTime(),
        QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));

    // CancelUpdate drops a new row.
    rs->AddNew();
    rs->Fields()->Item("IdArticulo")->setValue(rt::Variant(QStringLiteral("A9")));
    // The CHAR(10) value is padded on assignment, before anything reaches the database.
    EXPECT_EQ(rs->Fields()->Item("IdArticulo")->Value().toString(), QStringLiteral("A9        "));
    rs->CancelUpdate();
    // The cancelled row is not counted: the recordset still has its three rows.
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->Close();
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 3);

    // A failing Update leaves the edit pending and reports the server's error.
    rs->Open(QStringLiteral("SELECT * FROM TA_ARTICULOS"), conn, adOpenKeyset, adLockOptimistic);
    rs->AddNew();
    rs->Fields()->Item("IdArticulo")->setValue(rt::Variant(QStringLiteral("A1")));
    // The duplicate key A1 fails with the same number and native 2627 as a plain INSERT, and the
    // edit stays in add mode so it can be corrected or cancelled.
    EXPECT_EQ(errorOf([&] { rs->Update(); }), err::IntegrityViolation);
    EXPECT_EQ(conn->Errors().Item(0).NativeError(), 2627);
    EXPECT_EQ(rs->EditMode(), adEditAdd);
    rs->CancelUpdate();
    rs->Close();

    // Through a view the row goes to the view's table.
    rs->Open(QStringLiteral("SELECT * FROM V_ARTICULOS"), conn, adOpenDynamic, adLockOptimistic);
    rs->AddNew();
    rs->Fields()->Item("IdArticulo")->setValue(rt::Variant(QStringLiteral("V1")));
    rs->Fields()->Item("Precio")->setValue(rt::Variant(2.5));
    // The double 2.5 stored through the view into a MONEY column reads back as raw 25000.
    rs->Update();
    rs->Close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Precio FROM TA_ARTICULOS WHERE IdArticulo = 'V1'"))
                  .toCurrency(),
        rt::Currency::fromRaw(25000));

    // Read-only recordsets refuse writing.
    rs = Recordset::create();
    // Open with no cursor or lock arguments gives a read-only recordset, where setValue and AddNew
    // raise NotSupported.
    rs->Open(QStringLiteral("SELECT * FROM TA_ARTICULOS"), conn);
    EXPECT_EQ(errorOf([&] { rs->Fields()->Item(0)->setValue(rt::Variant(QStringLiteral("x"))); }),
        err::NotSupported);
    EXPECT_EQ(errorOf([&] { rs->AddNew(); }), err::NotSupported);
}

TEST_P(AdoSuite, CommandTimeoutBoundsALongStatement)
{
    // A ten-row table crossed with itself nine times gives the statement enough work that the
    // one-second bound must cut it short.
    exec(QStringLiteral("CREATE TABLE T (A INT)"));
    for (int i = 0; i < 10; ++i)
        exec(QStringLiteral("INSERT INTO T (A) VALUES (%1)").arg(i));
    // The timeout is in seconds; the 20-second limit below only checks that the statement was
    // interrupted rather than run to the end.
    conn->setCommandTimeout(1);
    QElapsedTimer t;
    t.start();
    // 10^9 rows to count.
    const long e = errorOf([&] {
        exec(QStringLiteral("SELECT COUNT(*) FROM T a, T b, T c, T d, T e, T f, T g, T h, T i"));
    });
    EXPECT_EQ(e, err::Timeout);
    EXPECT_LT(t.elapsed(), 20000);
    ASSERT_GE(conn->Errors().Count(), 1);
    // Timeouts carry SQLSTATE HYT00 in the first record.
    EXPECT_EQ(conn->Errors().Item(0).SQLState(), QStringLiteral("HYT00"));
    // The connection goes on working; 0 means no bound.
    conn->setCommandTimeout(0);
    // With 0 set, the same connection runs statements again after the interrupted one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 + 1")).toLong(), 2);
}

TEST_P(AdoSuite, DroppedConnectionFailsLikeALostServer)
{
    addArticles();
    auto streaming = Recordset::create();
    streaming->Open(QStringLiteral("SELECT IdArticulo FROM TA_ARTICULOS"), conn);
    // Breaks the link beneath the connection while its State still reads open, as after a lost
    // server.
    conn->dropConnectionForTesting();
    EXPECT_EQ(conn->State(), adStateOpen);
    // Execute and Recordset::Open both fail with ProviderFailure and a network-error description,
    // and the recordset that failed to open stays closed.
    EXPECT_EQ(errorOf([&] { exec(QStringLiteral("SELECT 1")); }), err::ProviderFailure);
    ASSERT_EQ(conn->Errors().Count(), 1);
    EXPECT_TRUE(
        conn->Errors().Item(0).Description().contains(QLatin1String("General network error")));
    auto rs = Recordset::create();
    EXPECT_EQ(errorOf([&] { rs->Open(QStringLiteral("SELECT * FROM TA_ARTICULOS"), conn); }),
        err::ProviderFailure);
    EXPECT_EQ(rs->State(), adStateClosed);
    // Only under the embedded engine is the recordset already streaming required to fail; under
    // ODBC its state is not checked.
    if (GetParam() == Engine::Embedded) {
        // Rows still being read from the engine are lost with it.
        EXPECT_EQ(errorOf([&] { streaming->Fields()->Item(0)->Value(); }), err::ProviderFailure);
    }
    // The reconnection path: close (no error) and open again.
    conn->setCommandTimeout(5);
    // Close succeeds on a dropped connection, and the timeout set before it survives Close and
    // Open; the three rows are still there.
    conn->Close();
    conn->Open();
    EXPECT_EQ(count(QStringLiteral("TA_ARTICULOS")), 3);
    EXPECT_EQ(conn->CommandTimeout(), 5);
}

TEST_P(AdoSuite, ClosingTheConnectionClosesItsRecordsets)
{
    addArticles();
    auto rs = Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM TA_ARTICULOS"), conn, adOpenStatic, adLockReadOnly);
    // Closing the connection closes every recordset open on it, even a static one.
    conn->Close();
    EXPECT_EQ(rs->State(), adStateClosed);
}

// Every TEST_P above runs once per engine; engineName gives each instance a readable suffix.
INSTANTIATE_TEST_SUITE_P(
    Engines, AdoSuite, ::testing::Values(Engine::Embedded, Engine::OdbcSqlite), engineName);

} // namespace
