/*
 * Tests GeneraAuxiliarComprobantes and the Preparacion title band, which fill AUX_MV_CPTE with
 * rows for each voucher, including header, footer and title rows, under the workstation's Usuario.
 * The PrepTest fixture's preparar prepares one voucher, filas reads a user's rows back in the form
 * fila builds, and cuenta runs a count query. Estacion switches the workstation between calls. The
 * checks cover the text on header and footer rows, how vouchers are chosen by range, id lists and
 * type, refusal of malformed selections, separation between workstations, and undoing a whole call
 * when a row is refused or fails.
 */
#include "tests/voucher_prep/prep_fixture.h"

#include "voucher_prep/genera_auxiliar.h"
#include "voucher_prep/preparacion.h"

#include "core/errors.h"
#include "db/db_dll.h"
#include "platform/ado/connection.h"
#include "sample/sqlite_writer.h"

#include <QFile>
#include <QMap>
#include <QScopeGuard>

namespace preptest {
namespace {

// The Usuario written by the fixture's default workstation; most tests read its rows.
const QString kAna = QStringLiteral("PC-CAJA1|ana");
// The columns compared by fila and filas, in this order.
const QString kColumnas = QStringLiteral(
    "Usuario,TC,IdComprobante,IdComplemento,Tipo,Seccion,Encabezado,PieDePagina,IMPORTEENLETRAS,"
    "Columna1,Columna2,Columna3,Columna4,Columna5,Columna6,Columna7,Columna8,Columna9,Columna10,"
    "Columna11,Columna12,Columna13,Columna14,Columna15,Columna16,Columna17,CANTIDAD_ORIGEN,"
    "IDARTICULO");

// The expected text of a row: the given columns, every other one Null.
QString fila(const QMap<QString, QString> &valores)
{
    // Each column becomes 'name=value', with '~' for Null. For example {TC: 'FC  '} yields
    // 'Usuario=~|TC=FC  |IdComprobante=~|…'.
    QStringList partes;
    for (const QString &c : kColumnas.split(QLatin1Char(',')))
        partes.append(c + QLatin1Char('=') + valores.value(c, QStringLiteral("~")));
    return partes.join(QLatin1Char('|'));
}

using GeneraAuxiliar = PrepTest;

TEST_F(GeneraAuxiliar, HeaderAndFooterWithApostrophesAreStoredWholeOnEveryRow)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
    const QString letras = QStringLiteral(" cuarenta y ocho mil cuatrocientos Pesos con 00/100");
    const QString encabezado = QStringLiteral("Cliente: O'Higgins Hnos.");
    const QMap<QString, QString> clave { { QStringLiteral("Usuario"), kAna },
        { QStringLiteral("TC"), QStringLiteral("FC  ") },
        { QStringLiteral("IdComprobante"), QStringLiteral("000900000004A") },
        { QStringLiteral("IdComplemento"), QStringLiteral("0") },
        { QStringLiteral("Tipo"), QString() }, { QStringLiteral("Encabezado"), encabezado },
        { QStringLiteral("IMPORTEENLETRAS"), letras } };
    // The footer row equals the header row with PieDePagina added.
    QMap<QString, QString> pie = clave;
    pie.insert(QStringLiteral("PieDePagina"), QStringLiteral("Retira: Sr. D'Alessandro"));
    // Rows with an empty Tipo come back as the header row followed by the footer row.
    const QStringList filas = this->filas(kAna, kColumnas, QStringLiteral("Tipo = ''"));
    EXPECT_EQ(filas, (QStringList { fila(clave), fila(pie) }));
    // The footer row comes last and every row of the voucher carries the header and the words.
    EXPECT_EQ(this->filas(kAna, QStringLiteral("PieDePagina")).last(),
        QStringLiteral("PieDePagina=Retira: Sr. D'Alessandro"));
    // No row of the voucher, detail rows included, holds another header or other words. The
    // apostrophe is doubled only for this query's literal.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Encabezado <> "
                                    "'Cliente: O''Higgins Hnos.' OR IMPORTEENLETRAS <> '%1'")
                         .arg(letras)),
        0);
}

TEST_F(GeneraAuxiliar, VoucherWithoutObservationsGetsADotHeaderAndNoFooter)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    // With no observations the whole preparation is this single row: the header is '.', the amount
    // reads as zero, and there is no footer.
    EXPECT_EQ(filas(kAna, kColumnas),
        QStringList { fila({ { QStringLiteral("Usuario"), kAna },
            { QStringLiteral("TC"), QStringLiteral("FC  ") },
            { QStringLiteral("IdComprobante"), QStringLiteral("000900000005B") },
            { QStringLiteral("IdComplemento"), QStringLiteral("0") },
            { QStringLiteral("Tipo"), QString() },
            { QStringLiteral("Encabezado"), QStringLiteral(".") },
            { QStringLiteral("IMPORTEENLETRAS"), QStringLiteral(" cero Pesos con 00/100") } }) });
}

TEST_F(GeneraAuxiliar, HeaderWithoutApostropheAndNoFooter)
{
    ASSERT_TRUE(preparar(QStringLiteral("OT"), QStringLiteral("000900000001X")));
    // The OT voucher's header carries observations without an apostrophe, and its footer is Null.
    EXPECT_EQ(filas(kAna, QStringLiteral("Encabezado,PieDePagina,IMPORTEENLETRAS"),
                  QStringLiteral("Tipo = ''")),
        QStringList { QStringLiteral("Encabezado=Equipo: compresor 50 L, motor 2 HP|PieDePagina=~|"
                                     "IMPORTEENLETRAS= ciento ochenta y cinco mil Pesos con "
                                     "00/100") });
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Encabezado <> "
                                    "'Equipo: compresor 50 L, motor 2 HP'")),
        0);
}

TEST_F(GeneraAuxiliar, TaskIdLeavesObservationsOutButSetsTheWords)
{
    // With a task id no empty-Tipo row is written, yet every row gets the words and no header.
    ASSERT_TRUE(
        preparar(QStringLiteral("OT"), QStringLiteral("000900000001X"), QStringLiteral("T01")));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Tipo = ''")), 0);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Encabezado IS NOT NULL "
                                    "OR IMPORTEENLETRAS IS NULL")),
        0);
}

TEST_F(GeneraAuxiliar, ForeignCurrencyWordsUseTheCurrencyDescription)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001B")));
    // The fourth argument true keeps the rows already written, so both vouchers appear.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000002B"), {}, true));
    EXPECT_EQ(
        filas(kAna, QStringLiteral("IdComprobante,IMPORTEENLETRAS"), QStringLiteral("Tipo = ''")),
        (QStringList {
            QStringLiteral("IdComprobante=000900000001B|IMPORTEENLETRAS= un mil quinientos "
                           "DÓLARES con 50/100"),
            QStringLiteral("IdComprobante=000900000002B|IMPORTEENLETRAS= doscientos cincuenta "
                           "DÓLARES con 00/100") }));
}

// Calls GeneraAuxiliarComprobantes directly to test which vouchers it chooses.
class Seleccion : public PrepTest
{
protected:
    // Empty Tipo with no footer keeps one header row per prepared voucher.
    QStringList cabeceras()
    {
        QStringList salida;
        for (const QString &f : filas(kAna, QStringLiteral("TC,IdComprobante,IdComplemento"),
                 QStringLiteral("Tipo = '' AND PieDePagina IS NULL")))
            salida.append(f);
        return salida;
    }
    // TC is padded to four characters as stored. cab("RM", "000900000001R", 1) gives 'TC=RM
    // |IdComprobante=000900000001R|IdComplemento=1'.
    static QString cab(const char *tc, const char *id, int compl_ = 0)
    {
        return QStringLiteral("TC=%1|IdComprobante=%2|IdComplemento=%3")
            .arg(QString::fromLatin1(tc).leftJustified(4), QString::fromLatin1(id))
            .arg(compl_);
    }
    // A 13-character id splits into branch (4), number (8) and letter (1): '000900000001A' gives
    // 0009, 00000001 and A. tc is passed by reference because the call rewrites it.
    bool llamar(QString &tc, const QString &desde, const QString &complDesde, const QString &hasta,
        const QString &complHasta, const QString &ids, const QString &idComprobantes)
    {
        return ModGlobal::GeneraAuxiliarComprobantes(tc, desde.mid(0, 4), desde.mid(4, 8),
            desde.mid(12, 1), complDesde, 3, hasta.mid(0, 4), hasta.mid(4, 8), hasta.mid(12, 1),
            complHasta, ids, idComprobantes, {}, rt::Variant(false));
    }
};

TEST_F(Seleccion, RangeListsAndTodo)
{
    QString tc = QStringLiteral("FC");
    ASSERT_TRUE(llamar(tc, QStringLiteral("000900000001A"), QStringLiteral("0"),
        QStringLiteral("000900000006A"), QStringLiteral("0"), {}, {}));
    // tc comes back padded to four characters.
    EXPECT_EQ(tc, QStringLiteral("FC  "));
    // The range compares branch, number and letter together, so 1B and 2B fall between 1A and 6A.
    EXPECT_EQ(cabeceras(),
        (QStringList { cab("FC", "000900000001A"), cab("FC", "000900000001B"),
            cab("FC", "000900000002B"), cab("FC", "000900000003A"), cab("FC", "000900000004A"),
            cab("FC", "000900000005B"), cab("FC", "000900000006A") }));

    // RM with both complements by range on IdComplemento.
    tc = QStringLiteral("RM");
    ASSERT_TRUE(llamar(tc, QStringLiteral("000900000001R"), QStringLiteral("0"),
        QStringLiteral("000900000001R"), QStringLiteral("1"), {}, {}));
    EXPECT_EQ(cabeceras(),
        (QStringList { cab("RM", "000900000001R", 0), cab("RM", "000900000001R", 1) }));

    // ListaIds keeps to the type code.
    const QString ids
        = QStringLiteral("%1, %2")
              .arg(idComprobante(QStringLiteral("FC"), QStringLiteral("000900000003A")))
              .arg(idComprobante(QStringLiteral("ND"), QStringLiteral("000900000001A")));
    tc = QStringLiteral("FC");
    // The ids come from idComprobante, and the ND one is dropped because tc is FC.
    ASSERT_TRUE(llamar(tc, {}, QStringLiteral("0"), {}, {}, ids, {}));
    EXPECT_EQ(cabeceras(), QStringList { cab("FC", "000900000003A") });

    // ListaIdComprobantes wins over a range and ListaIds.
    tc = QStringLiteral("FC");
    ASSERT_TRUE(llamar(tc, QStringLiteral("000900000001A"), QStringLiteral("0"),
        QStringLiteral("000900000006A"), QStringLiteral("0"), ids,
        QStringLiteral("'000900000004A' , '000900000001B'")));
    // Only the two listed vouchers are chosen, in id order rather than the listed order, and the
    // range and ids are ignored.
    EXPECT_EQ(
        cabeceras(), (QStringList { cab("FC", "000900000001B"), cab("FC", "000900000004A") }));

    // "Todo": every voucher keeps its own type.
    tc = QStringLiteral("Todo");
    const QString todos
        = QStringLiteral("%1,%2")
              .arg(idComprobante(QStringLiteral("ND"), QStringLiteral("000900000001A")))
              .arg(idComprobante(QStringLiteral("OT"), QStringLiteral("000900000001X")));
    ASSERT_TRUE(llamar(tc, {}, QStringLiteral("0"), {}, {}, todos, {}));
    EXPECT_EQ(tc, QStringLiteral("OT  "));
    EXPECT_EQ(
        cabeceras(), (QStringList { cab("OT", "000900000001X"), cab("ND", "000900000001A") }));
    // No row is written with an empty or missing TC.
    EXPECT_EQ(
        cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE TC = '' OR TC IS NULL")), 0);
}

TEST_F(Seleccion, MalformedArgumentsPrepareNothing)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    const QStringList antes = filas(kAna, QStringLiteral("*"));
    struct Caso
    {
        const char *desde;
        const char *complDesde;
        const char *ids;
        const char *idComprobantes;
    };
    // In order: a list with a stray parenthesis, a list with an empty element, a quoted list with
    // extra text, an unquoted id, an unterminated quote, an empty complement, and a complement
    // that is not a number.
    const Caso casos[] = {
        { "", "0", "1) OR (1=1", "" },
        { "", "0", "1,,2", "" },
        { "", "0", "", "'000900000001A') OR ('1'='1" },
        { "", "0", "", "000900000001A" },
        { "", "0", "", "'000900000001A" },
        { "000900000001A", "", "", "" },
        { "000900000001A", "0 OR 1=1", "", "" },
    };
    for (const Caso &c : casos) {
        QString tc = QStringLiteral("FC");
        EXPECT_FALSE(llamar(tc, QString::fromLatin1(c.desde), QString::fromLatin1(c.complDesde), {},
            {}, QString::fromLatin1(c.ids), QString::fromLatin1(c.idComprobantes)))
            << c.ids << c.idComprobantes << c.complDesde;
        // After each refused call the earlier rows are all still there.
        EXPECT_EQ(filas(kAna, QStringLiteral("*")), antes);
    }
    // An apostrophe in a key part is a value, not SQL: nothing matches, the rows are deleted.
    QString tc = QStringLiteral("F'C");
    // An apostrophe inside TC and branch still forms a well-shaped call: it succeeds, matches no
    // voucher and, like an empty selection, clears this user's rows.
    EXPECT_TRUE(llamar(tc, QStringLiteral("0009' OR '1'='1"), QStringLiteral("0"), {}, {}, {}, {}));
    EXPECT_TRUE(filas(kAna, QStringLiteral("*")).isEmpty());
}

TEST_F(GeneraAuxiliar, AgregarTwiceWritesEveryRowTwiceAndEmptySelectionDeletes)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
    const int una = int(filas(kAna, QStringLiteral("ID")).size());
    // With true the same voucher's rows are written a second time.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A"), {}, true));
    EXPECT_EQ(filas(kAna, QStringLiteral("ID")).size(), 2 * una);
    // Four empty-Tipo rows: the header and footer of each copy.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Tipo = ''")), 4);

    estacion(QStringLiteral("PC-CAJA2"), QStringLiteral("o'brien"));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    // Preparing a voucher that does not exist clears the second workstation's earlier rows and
    // writes none, while the first workstation's doubled rows stay.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("009999999999Z")));
    EXPECT_TRUE(filas(QStringLiteral("PC-CAJA2|o'brien"), QStringLiteral("ID")).isEmpty());
    EXPECT_EQ(filas(kAna, QStringLiteral("ID")).size(), 2 * una);
}

TEST_F(GeneraAuxiliar, TwoWorkstationsNeverTouchEachOthersRows)
{
    const QString obrien = QStringLiteral("PC-CAJA2|o'brien");
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
    const QStringList deAna = filas(kAna, QStringLiteral("*"));
    estacion(QStringLiteral("PC-CAJA2"), QStringLiteral("o'brien"));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    // The second workstation's work leaves the first one's rows unchanged.
    EXPECT_EQ(filas(kAna, QStringLiteral("*")), deAna);
    // Its later preparation replaced its own earlier one, leaving only 5B's single row.
    EXPECT_EQ(filas(obrien, QStringLiteral("IdComprobante,Encabezado")),
        QStringList { QStringLiteral("IdComprobante=000900000005B|Encabezado=.") });
}

TEST_F(GeneraAuxiliar, RefusedRowRollsTheWholeCallBack)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    // A QR row of another user, counted below, must survive the failed call.
    demo().execute(QStringLiteral("INSERT INTO AUX_MV_CPTEQR (Usuario, TC, IdComprobante, "
                                  "muestra_logo) VALUES ('OTRA', 'FC  ', '000900000004A', 'NO')"));
    const QStringList antes = filas(kAna, QStringLiteral("*"));
    const int qr = cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR"));
    {
        // The footer row of the first voucher is refused without an error: a count of none.
        sample::SqliteFile db(demo().mainDatabasePath());
        // RAISE(IGNORE) skips only footer rows, and 4A, the first voucher of the range, has one.
        db.exec(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON AUX_MV_CPTE "
                               "WHEN NEW.PieDePagina IS NOT NULL BEGIN SELECT RAISE(IGNORE); END"));
    }
    QString tc = QStringLiteral("FC");
    // The range 4A to 5B reaches the refused footer, so the call returns false.
    EXPECT_FALSE(ModGlobal::GeneraAuxiliarComprobantes(tc, QStringLiteral("0009"),
        QStringLiteral("00000004"), QStringLiteral("A"), QStringLiteral("0"), 3,
        QStringLiteral("0009"), QStringLiteral("00000005"), QStringLiteral("B"),
        QStringLiteral("0"), {}, {}, {}, rt::Variant(false)));
    // The earlier rows and the QR table are as before: the deletions and inserts of the call are
    // undone together.
    EXPECT_EQ(filas(kAna, QStringLiteral("*")), antes);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR")), qr);
    QFile log(ErrorLog::folder() + QStringLiteral("VXERR.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The failure is logged under the function's name exactly once.
    EXPECT_EQ(
        QString::fromLatin1(log.readAll()).count(QStringLiteral("GeneraAuxiliarComprobantes")), 1);
    // The connection is usable afterwards.
    EXPECT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001B")));
}

// A session under SET NOCOUNT ON (a server then sends no counts of rows): the voucher is still
// prepared whole, and a row the database refuses with an error still fails the call, on the
// embedded engine and over the SQLite ODBC driver.
TEST_F(GeneraAuxiliar, RowsAreJudgedByTheDatabasesErrorNotByAWithheldCount)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
    const QStringList escritas = filas(kAna, kColumnas);
    ASSERT_FALSE(escritas.isEmpty());
    // The guard clears the extension path set for the ODBC pass.
    const auto restaura = qScopeGuard([] { ado::setSqliteExtensionPath({}); });
    // The first pass uses the embedded engine; the second reopens the same file through the ODBC
    // driver on the shared connection.
    for (const bool odbc : { false, true }) {
        SCOPED_TRACE(odbc ? "OdbcSqlite" : "Embedded");
        if (odbc) {
            ado::setSqliteExtensionPath(QStringLiteral(TERLAMO_SQLITE_EXT_PATH));
            gDB().gCnn->Close();
            gDB().gCnn->Open(QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=")
                + demo().mainDatabasePath() + QStringLiteral(";NoCreat=1"));
        }
        QString sinCuenta = QStringLiteral("SET NOCOUNT ON");
        ASSERT_TRUE(gDB().EjecutaConsultaSQL(sinCuenta));
        std::int32_t afectadas = 0;
        QString cambio = QStringLiteral("UPDATE AUX_MV_CPTE SET Tipo = Tipo");
        // After SET NOCOUNT ON an UPDATE reports -1 instead of a row count, so the preparation
        // cannot rely on counts.
        ASSERT_TRUE(gDB().EjecutaConsultaSQL(cambio, &afectadas));
        ASSERT_EQ(afectadas, -1);

        // Clearing the table first means the comparison sees only this pass's rows.
        demo().execute(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        EXPECT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
        EXPECT_EQ(filas(kAna, kColumnas), escritas);

        {
            sample::SqliteFile db(demo().mainDatabasePath());
            // RAISE(ABORT) fails the footer insert with an error, unlike RAISE(IGNORE).
            db.exec(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON AUX_MV_CPTE WHEN "
                                   "NEW.PieDePagina IS NOT NULL BEGIN SELECT RAISE(ABORT, 'no'); "
                                   "END"));
        }
        demo().execute(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        EXPECT_FALSE(preparar(QStringLiteral("FC"), QStringLiteral("000900000004A")));
        // No row stays: the rows written before the failing footer are undone as well.
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")), 0);
        // Dropping the trigger lets the next pass start without it.
        sample::SqliteFile(demo().mainDatabasePath()).exec(QStringLiteral("DROP TRIGGER rechazo"));
    }
}

TEST_F(GeneraAuxiliar, TitleBandHeights)
{
    struct Caso
    {
        int alto;
        const char *tipos;
    };
    // AltoTitulo 3 gives '3M3', 2 gives '3M', 1 or less gives 'M', 4 gives '33M3', and -2 gives
    // '3'.
    const Caso casos[] = { { 3, "3M3" }, { 2, "3M" }, { 1, "M" }, { 0, "M" }, { -1, "M" },
        { 4, "33M3" }, { -2, "3" } };
    for (const Caso &c : casos) {
        // Clearing the table for each case means only this case's title rows are read.
        demo().execute(QStringLiteral("DELETE FROM AUX_MV_CPTE"));
        voucher_prep::Preparacion p;
        p.AltoTitulo = std::int16_t(c.alto);
        p.TC = QStringLiteral("FC  ");
        p.Sucursal = QStringLiteral("0009");
        p.Numero = QStringLiteral("00000001");
        p.Letra = QStringLiteral("A");
        p.IdComplemento = QStringLiteral("0");
        p.TituloBanda = QStringLiteral("Detalle");
        p.BandaTitulo();
        QString tipos;
        for (const QString &f : filas(kAna, QStringLiteral("Tipo,Seccion"))) {
            // mid(5) drops 'Tipo=' and leaves the row's type. Only 'M' rows carry the band title
            // in Seccion.
            tipos += f.section(QLatin1Char('|'), 0, 0).mid(5);
            EXPECT_EQ(f.section(QLatin1Char('|'), 1),
                f.startsWith(QLatin1String("Tipo=M")) ? QStringLiteral("Seccion=Detalle")
                                                      : QStringLiteral("Seccion=~"));
        }
        EXPECT_EQ(tipos, QString::fromLatin1(c.tipos)) << c.alto;
    }
}

} // namespace
} // namespace preptest
