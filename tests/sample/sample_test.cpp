// The demo installation builder: databases, data, settings and command line.
#include "sample/demo_builder.h"

#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

namespace {

// A plain sqlite3 connection with the dialect's functions and collation, as any reader of
// the demo databases opens it.
class Db
{
public:
    // Opens the file read-only; a failure to open is recorded but the object is still built, and
    // registering the dialect's functions must succeed.
    explicit Db(const QString &path)
    {
        const QByteArray file = path.toUtf8();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        EXPECT_EQ(ado::dialect::registerFunctions(m_db), SQLITE_OK);
    }
    // sqlite3_close accepts a null handle, so this is harmless even when opening failed.
    ~Db() { sqlite3_close(m_db); }

    // All rows of a query, each value as text (NULL as an invalid QVariant).
    QList<QVariantList> rows(const QString &sql) const
    {
        // Values keep their storage class: NULL becomes an invalid QVariant, integers become
        // qint64, floats become double, and anything else is read as UTF-8 text.
        QList<QVariantList> result;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        // A statement that cannot be prepared is recorded as a failure and gives no rows.
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return result;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_NULL:
                    row.append(QVariant());
                    break;
                case SQLITE_INTEGER:
                    row.append(qint64(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    row.append(sqlite3_column_double(stmt, i));
                    break;
                default:
                    row.append(QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
                }
            }
            result.append(row);
        }
        // A step that stops on an error is recorded; the rows read before it are still returned.
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return result;
    }

    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql) const
    {
        const QList<QVariantList> r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }
    // An invalid value reads as 0, so a failing query looks like a count of zero.
    qint64 count(const QString &sql) const { return scalar(sql).toLongLong(); }

    // Every row of every table, in storage order, as one text.
    QString dump() const
    {
        QString out;
        for (const QVariantList &table :
            rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                "LIKE 'sqlite_%' ORDER BY name"))) {
            const QString name = table.first().toString();
            out += QStringLiteral("== %1\n").arg(name);
            for (const QVariantList &row : rows(QStringLiteral("SELECT * FROM %1").arg(name))) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells.append(v.isValid() ? v.toString() : QStringLiteral("<null>"));
                out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// An odd size, so that counts which equal it show the option was applied.
constexpr int kArticles = 777;

// One demo installation shared by the read-only tests of this file.
class DemoDatabase : public ::testing::Test
{
protected:
    // Builds the demo once for every DemoDatabase test; these tests only read it.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        sample::Options options;
        options.articles = kArticles;
        options.seed = 7;
        // Fixed seed, so the data the cases read is the same on each run.
        s_result = new sample::Result(sample::buildDemo(s_dir->path(), options));
    }
    static void TearDownTestSuite()
    {
        // The result is deleted before the folder, which QTemporaryDir removes when it is
        // destroyed.
        delete s_result;
        delete s_dir;
        s_result = nullptr;
        s_dir = nullptr;
    }

    static QTemporaryDir *s_dir;
    static sample::Result *s_result;
};

QTemporaryDir *DemoDatabase::s_dir = nullptr;
sample::Result *DemoDatabase::s_result = nullptr;

TEST_F(DemoDatabase, LaysOutTheProgramFolder)
{
    const QString folder = s_dir->path();
    EXPECT_EQ(
        s_result->mainDatabasePath, QDir(folder).filePath(QStringLiteral("datos/GESTION.sqlite")));
    EXPECT_EQ(s_result->statisticsDatabasePath,
        QDir(folder).filePath(QStringLiteral("datos/ESTADISTICAS.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(s_result->mainDatabasePath));
    EXPECT_TRUE(QFileInfo::exists(s_result->statisticsDatabasePath));
    // No work file is left behind.
    EXPECT_EQ(
        QDir(QDir(folder).filePath(QStringLiteral("datos"))).entryList(QDir::Files).size(), 2);
}

// Every table and view the program reads must hold at least one row.
TEST_F(DemoDatabase, EveryTableAndViewTheProgramReadsHasRows)
{
    const Db db(s_result->mainDatabasePath);
    const char *const objects[] = {
        "TA_CONFIGURACION",
        "TA_USUARIOS",
        "TA_REPORTES",
        "TA_TAREAS",
        "TA_MENU",
        "V_MA_ARTICULOS",
        "V_MA_ARTICULOS_1",
        "VT_PROVEEDORES",
        "V_TA_RUBROS",
        "V_TA_TIPOARTICULO",
        "V_TA_FAMILIAS",
        "V_MV_CPTE",
        "V_MV_CPTE_ELECTRONICOS",
        "V_TA_UNIDADNEGOCIO",
        "V_TA_CPTE",
        "ta_clasificaciones",
        "MA_ARTICULOS",
        "MA_CUENTAS",
        "TA_RUBROS",
        "TA_TIPOARTICULO",
        "TA_FAMILIAS",
        "TA_MONEDAS",
        "TA_UNIDADNEGOCIO",
        "TA_COMPROBANTES",
        "MV_CPTE",
        "MV_CPTE_ELECTRONICOS",
    };
    for (const char *name : objects)
        EXPECT_GT(db.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(name))), 0)
            << name;
    // The two logs exist and start empty.
    for (const char *name : { "Control_Acceso", "AUX_ERR" })
        EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(name))), 0)
            << name;

    const Db statistics(s_result->statisticsDatabasePath);
    // The statistics database has its own configuration, with the timeout key set to "360".
    EXPECT_EQ(statistics.scalar(
                  QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'timeout'")),
        QVariant(QStringLiteral("360")));
}

TEST_F(DemoDatabase, ColumnsKeepTheirServerTypes)
{
    const Db db(s_result->mainDatabasePath);
    const struct
    {
        const char *table;
        const char *column;
        const char *type;
    } cases[] = {
        { "MA_ARTICULOS", "IdArticulo", "char(25)" },
        { "MA_ARTICULOS", "IdRubro", "char(4)" },
        { "MA_ARTICULOS", "Moneda", "char(2)" },
        { "MA_ARTICULOS", "Costo", "money" },
        { "MA_ARTICULOS", "Suspendido", "bit" },
        { "MA_ARTICULOS", "FechaAlta", "datetime" },
        { "MA_ARTICULOS", "Stock", "decimal(18,4)" },
        { "MV_CPTE", "TC", "char(4)" },
        { "MV_CPTE", "IdComprobante", "char(13)" },
        { "MV_CPTE", "Importe", "money" },
        { "TA_CONFIGURACION", "VALOR", "varchar(255)" },
        { "TA_USUARIOS", "Administrador", "int" },
        { "AUX_ERR", "Descripcion", "varchar(250)" },
    };
    for (const auto &c : cases) {
        QString declared;
        for (const QVariantList &row :
            db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(c.table))))
            if (row.at(1).toString().compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
                declared = row.at(2).toString();
        // Lowercased and with spaces removed, so a declaration such as "DECIMAL(18, 4)" matches
        // "decimal(18,4)".
        EXPECT_EQ(declared.toLower().remove(QLatin1Char(' ')), QLatin1String(c.type))
            << c.table << "." << c.column;
    }
}

TEST_F(DemoDatabase, CountsFollowTheOptions)
{
    const Db db(s_result->mainDatabasePath);
    EXPECT_EQ(s_result->counts.articles, kArticles);
    // The article master also holds the cafeteria articles, so every count is kArticles plus
    // those.
    const int all = kArticles + s_result->counts.cafeteriaArticles;
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), all);
    // The view's joins neither lose nor repeat articles.
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")), all);
    // Equal total and distinct counts show the view's joins neither drop nor duplicate articles.
    EXPECT_EQ(
        db.count(QStringLiteral("SELECT COUNT(DISTINCT IdArticulo) FROM V_MA_ARTICULOS")), all);
    const qint64 supplies = db.count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS_1"));
    EXPECT_EQ(supplies, s_result->counts.supplies);
    EXPECT_GT(supplies, 0);
    // The supplies view must be a proper, non-empty part of the articles.
    EXPECT_LT(supplies, kArticles);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM VT_PROVEEDORES")),
        s_result->counts.suppliers);
    EXPECT_GE(s_result->counts.suppliers, 200);
    EXPECT_EQ(
        db.count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), s_result->counts.vouchers);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS")),
        s_result->counts.electronicVouchers);
}

// Every non-null value must fill its width, with digits right-aligned and other codes
// left-aligned.
TEST_F(DemoDatabase, CodesAreFittedInTheirWidths)
{
    const Db db(s_result->mainDatabasePath);
    // column expression, source, width
    const struct
    {
        const char *column;
        const char *source;
        int width;
    } cases[] = {
        { "IdArticulo", "V_MA_ARTICULOS", 25 },
        { "IdRubro", "V_MA_ARTICULOS", 4 },
        { "IdTipo", "V_MA_ARTICULOS", 4 },
        { "Moneda", "V_MA_ARTICULOS", 2 },
        { "IDRUBRO", "V_TA_RUBROS", 4 },
        { "IDTIPO", "V_TA_TIPOARTICULO", 4 },
        { "CODIGO", "V_TA_UNIDADNEGOCIO", 4 },
        { "CODIGO", "V_TA_CPTE", 4 },
        { "TC", "V_MV_CPTE", 4 },
        { "UNegocio", "V_MV_CPTE", 4 },
        { "Moneda", "V_MV_CPTE", 2 },
        { "TC", "V_MV_CPTE_ELECTRONICOS", 4 },
        { "unegocio", "TA_USUARIOS", 4 },
        { "Codigo", "TA_MONEDAS", 2 },
    };
    for (const auto &c : cases) {
        const QString where = QStringLiteral("FROM %1 WHERE %2 IS NOT NULL")
                                  .arg(QLatin1String(c.source), QLatin1String(c.column));
        // A column with no values would pass the fit check vacuously, so at least one is required.
        const qint64 all = db.count(QStringLiteral("SELECT COUNT(*) ") + where);
        EXPECT_GT(all, 0) << c.source << "." << c.column;
        // The full width; digits right-aligned (no blank at the end), any other code padded on
        // the right (no blank at the start).
        EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) %1 AND length(%2) = %3 AND "
                                          "CASE WHEN trim(%2) GLOB '*[^0-9]*' "
                                          "THEN substr(%2, 1, 1) <> ' ' "
                                          "ELSE substr(%2, %3, 1) <> ' ' END")
                               .arg(where, QLatin1String(c.column))
                               .arg(c.width)),
            all)
            << c.source << "." << c.column << " not fitted in " << c.width;
    }
    // Voucher numbers: point of sale (4), number (8) and letter (1).
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE IdComprobante NOT GLOB "
                                      "'[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"
                                      "[0-9][A-Z]'")),
        0);
}

TEST_F(DemoDatabase, ReferencesBetweenRowsHold)
{
    const Db db(s_result->mainDatabasePath);
    // Each query counts rows that break one rule, and every count must be 0.
    const char *const orphans[] = {
        // articles whose rubro, type, family or supplier is missing
        "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_RUBROS r WHERE r.IDRUBRO = a.IdRubro)",
        "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_TIPOARTICULO t WHERE t.IDTIPO = a.IdTipo)",
        "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_FAMILIAS f WHERE f.IDFAMILIA = a.IdFamilia)",
        "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE NOT EXISTS "
        "(SELECT 1 FROM VT_PROVEEDORES p WHERE p.CODIGO = a.CuentaProveedor)",
        // articles sit on the leaves of the family tree
        "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE EXISTS (SELECT 1 FROM TA_FAMILIAS f WHERE "
        "f.IdFamilia <> a.IdFamilia AND substr(f.IdFamilia, 1, length(a.IdFamilia)) = a.IdFamilia)",
        // every family below the top level hangs under an existing family two characters shorter
        // (but 070301, which lacks its middle level on purpose)
        "SELECT COUNT(*) FROM TA_FAMILIAS f WHERE length(f.IdFamilia) > 2 AND f.IdFamilia <> "
        "'070301' AND NOT EXISTS "
        "(SELECT 1 FROM TA_FAMILIAS p WHERE p.IdFamilia = substr(f.IdFamilia, 1, "
        "length(f.IdFamilia) - 2))",
        // the tree dialog's parent rule (the largest code below that is shorter) finds the
        // prefix one level up, and nothing for the top level
        "SELECT COUNT(*) FROM TA_FAMILIAS b WHERE b.IdFamilia <> '070301' AND (SELECT a.IdFamilia "
        "FROM TA_FAMILIAS a WHERE "
        "a.IdFamilia < b.IdFamilia AND length(trim(a.IdFamilia)) < length(trim(b.IdFamilia)) "
        "ORDER BY a.IdFamilia DESC LIMIT 1) IS NOT CASE WHEN length(b.IdFamilia) > 2 THEN "
        "substr(b.IdFamilia, 1, length(b.IdFamilia) - 2) END",
        // vouchers: type, business unit, account
        "SELECT COUNT(*) FROM V_MV_CPTE c WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_CPTE t WHERE t.CODIGO = c.TC)",
        "SELECT COUNT(*) FROM V_MV_CPTE c WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_UNIDADNEGOCIO u WHERE u.CODIGO = c.UNegocio)",
        "SELECT COUNT(*) FROM V_MV_CPTE c WHERE NOT EXISTS "
        "(SELECT 1 FROM MA_CUENTAS m WHERE m.Codigo = c.Cuenta)",
        // electronic vouchers are vouchers of a unit that issues them, dated as the voucher
        "SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS e WHERE NOT EXISTS (SELECT 1 FROM V_MV_CPTE c "
        "JOIN V_TA_UNIDADNEGOCIO u ON u.CODIGO = c.UNegocio AND u.usaefc = 1 WHERE c.TC = e.TC AND "
        "c.IdComprobante = e.IDCOMPROBANTE AND substr(c.Fecha, 1, 10) = substr(e.fecha_CPTE, 1, "
        "10))",
        // delivery notes made from an order name an existing order
        "SELECT COUNT(*) FROM V_MV_CPTE r WHERE r.ComprobanteOrigen IS NOT NULL AND NOT EXISTS "
        "(SELECT 1 FROM V_MV_CPTE o WHERE o.TC = r.TcOrigen AND o.IdComprobante = "
        "r.ComprobanteOrigen)",
        // users and tasks
        "SELECT COUNT(*) FROM TA_TAREAS t WHERE NOT EXISTS "
        "(SELECT 1 FROM TA_MENU m WHERE m.Clave = t.TAREA)",
        "SELECT COUNT(*) FROM TA_USUARIOS u WHERE NOT EXISTS "
        "(SELECT 1 FROM V_TA_UNIDADNEGOCIO n WHERE n.CODIGO = u.unegocio)",
    };
    // The query itself is printed on failure, as it names the broken rule.
    for (const char *sql : orphans)
        EXPECT_EQ(db.count(QString::fromUtf8(sql)), 0) << sql;
    // At least one voucher has an origin, so the origin check above is not vacuous.
    EXPECT_GT(db.count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE ComprobanteOrigen IS "
                                      "NOT NULL")),
        0);
}

// Money columns hold values that are exact to four decimals; only the cost uses the third and
// fourth, and the others are whole cents.
TEST_F(DemoDatabase, MoneyHoldsFourDecimalValues)
{
    const Db db(s_result->mainDatabasePath);
    const struct
    {
        const char *column;
        const char *table;
    } money[] = { { "Costo", "MA_ARTICULOS" }, { "Precio", "MA_ARTICULOS" },
        { "Importe", "MV_CPTE" }, { "ImporteNeto", "MV_CPTE" }, { "ImporteIva", "MV_CPTE" } };
    for (const auto &m : money) {
        const QList<QVariantList> values
            = db.rows(QStringLiteral("SELECT %1 FROM %2")
                          .arg(QLatin1String(m.column), QLatin1String(m.table)));
        ASSERT_FALSE(values.isEmpty()) << m.table << "." << m.column;
        int offScale = 0;
        int usingFourDecimals = 0;
        for (const QVariantList &row : values) {
            // For 12.3456, scaled is 123456: it is on the four-decimal scale, and 123456 % 100 =
            // 56 counts it as using four decimals; 12.34 gives 123400 and does not.
            const double scaled = row.first().toDouble() * 10000.0;
            // 1e-4 of a scaled unit allows for the floating-point error of the multiplication.
            if (std::fabs(scaled - std::round(scaled)) > 1e-4)
                ++offScale;
            if (qint64(std::llround(scaled)) % 100 != 0)
                ++usingFourDecimals;
        }
        EXPECT_EQ(offScale, 0) << m.table << "." << m.column;
        if (QLatin1String(m.column) == QLatin1String("Costo"))
            EXPECT_GT(usingFourDecimals, 0) << "costs carry four decimals";
        else
            EXPECT_EQ(usingFourDecimals, 0) << m.table << "." << m.column << " is in cents";
    }
    // Totals add up.
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM MV_CPTE WHERE abs(ImporteNeto + "
                                      "ImporteIva - Importe) > 0.00005")),
        0);
}

TEST_F(DemoDatabase, ConfigurationHasEveryStartUpKey)
{
    const Db db(s_result->mainDatabasePath);
    // Both "UsaConsultaLike" and "UsaConsultaLIKE" are listed, and each must find exactly one row,
    // so both reach the same row through the collation.
    const char *const keys[] = {
        "MostrarStockenConsultas",
        "TituloClientes",
        "TituloProveedores",
        "EXIGECLAVECONSULTALIKEARTICULOS",
        "UsaConsultaLike",
        "CantidadDecimales",
        "SS_CONFIDENCIALIDAD",
        "UsaMultilesMonedas",
        "UsaFacturaProforma",
        "USACCOSTO",
        "USA_STK_STOCK_UDKG",
        "UNIDADDEMEDIDA_M3",
        "UNIDADDEMEDIDA_BL",
        "UNIDADDEMEDIDA_KG",
        "PERIODO",
        "RazonSocialPorUneg",
        "VALIDACODIGOBARRA",
        "CFondo",
        "CLetra",
        "ModuloOrdenDeTrabajo",
        "V_ModificaCPrecio",
        "C_ModificaCPrecio",
        "MADERERA",
        "MAD_TIRAS",
        "MAD_P2",
        "MAD_ML",
        "MAD_M2",
        "MAD_HOJAS",
        "MAD_ML_P2",
        "MAD_M2_P2",
        "MAD_ML_M2",
        "CuentaCtroDist",
        "MaxDto",
        "MaxDtoProforma",
        "PideClave_StockNeg",
        "PideClave_MarkUpBase",
        "PideClave_LimiteCredito",
        "SS_BloqueoActivo",
        "UTILIZARFECHADIA",
        "AsignacionAutomaticaDeLoteING",
        "AsignacionAutomaticaDeLoteINGOP",
        "CONDIVAEMPRESA",
        "Top_Default",
        "CantidadDecimalesVentas",
        "CONDIVA",
        "NOMBRE",
        "UsaConsultaLIKE",
        "THEME",
    };
    for (const char *key : keys) {
        // One row per key, found through the collation whatever the case of the key.
        EXPECT_EQ(
            db.count(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                         .arg(QLatin1String(key))),
            1)
            << key;
    }
    // Compared with BINARY, so the stored key must literally be trimmed and upper-case.
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE <> "
                                      "upper(trim(CLAVE)) COLLATE BINARY")),
        0)
        << "keys are stored trimmed and in upper case";
    // Grouped under the column's collation, so keys differing only in case would also count as
    // duplicates.
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT CLAVE FROM TA_CONFIGURACION "
                                      "GROUP BY CLAVE HAVING COUNT(*) > 1)")),
        0);
    // The flags read as the loader compares them.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = "
                                       "'ss_confidencialidad'")),
        QVariant(QStringLiteral("NO")));
}

TEST_F(DemoDatabase, DemoUserCanStartTheReport)
{
    const Db db(s_result->mainDatabasePath);
    // Administrator (no confidential views are needed), with a business unit.
    EXPECT_EQ(
        db.count(QStringLiteral("SELECT Administrador FROM TA_USUARIOS WHERE Nombre = 'DEMO'")), 1);
    // A task of the report program for the access log.
    EXPECT_EQ(
        db.scalar(QStringLiteral(
            "SELECT TA_MENU.Nombre FROM TA_TAREAS JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave "
            "WHERE TA_TAREAS.USUARIO = 'demo' AND TA_MENU.Proceso LIKE '%terlamo%'")),
        QVariant(QStringLiteral("INFORME DE INSUMOS POR RANGO")));
    // The report names of both report variants resolve to template names.
    for (const char *name : { "Terlamo1", "Terlamo2" })
        EXPECT_FALSE(db.scalar(QStringLiteral("SELECT Archivo FROM TA_REPORTES WHERE NOMBRE = '%1'")
                                   .arg(QLatin1String(name)))
                         .toString()
                         .trimmed()
                         .isEmpty())
            << name;
}

TEST_F(DemoDatabase, WritesTheInstallationSettingsAndCommandLine)
{
    QFile ini(s_result->settingsPath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString settings = QString::fromUtf8(ini.readAll());
    // The server entry points DEMO at the datos folder through the sqlite engine.
    EXPECT_TRUE(settings.contains(QStringLiteral("[Servidores]\nDEMO=sqlite:datos\n")));
    for (const char *line : { "BaseEstadisticas=ESTADISTICAS", "UsuarioEstadisticas=demo",
             "UsuarioSupervisor=supervisor", "UsuarioPorDefecto=demo" })
        EXPECT_TRUE(settings.contains(QLatin1String(line) + QLatin1Char('\n'))) << line;
    // The embedded engine has no logins: no password is written.
    EXPECT_TRUE(settings.contains(QStringLiteral("\nClaveEstadisticas=\n")));
    EXPECT_TRUE(settings.contains(QStringLiteral("\nClavePorDefecto=\n")));

    QFile args(s_result->argumentsPath);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
        QStringLiteral(" ; @server=DEMO; @dbname=GESTION; @usuario=demo; @Password=; "
                       "@ParametroAdicional=; koru@ ; @UsuarioLogeado = demo; @Caja=1;\n"));
    // The arguments file is the command line followed by one newline.
    EXPECT_EQ(s_result->commandLine + QLatin1Char('\n'),
        QStringLiteral(" ; @server=DEMO; @dbname=GESTION; @usuario=demo; @Password=; "
                       "@ParametroAdicional=; koru@ ; @UsuarioLogeado = demo; @Caja=1;\n"));
}

// Two builds with the same seed must match row for row, and a third build with another seed must
// differ.
TEST(DemoBuild, SameSeedGivesTheSameDatabasesAndAnotherSeedOthers)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir third;
    sample::Options options;
    options.articles = 300;
    options.seed = 42;
    const sample::Result a = sample::buildDemo(first.path(), options);
    const sample::Result b = sample::buildDemo(second.path(), options);
    options.seed = 43;
    const sample::Result c = sample::buildDemo(third.path(), options);

    // The program folder is the one setting that names where the demo lies.
    const QString dumpA = Db(a.mainDatabasePath).dump().replace(first.path(), "<carpeta>");
    // Guards against two empty dumps comparing equal.
    EXPECT_GT(dumpA.size(), 10000);
    EXPECT_TRUE(dumpA.contains("<carpeta>"));
    EXPECT_EQ(dumpA, Db(b.mainDatabasePath).dump().replace(second.path(), "<carpeta>"));
    // The statistics database is compared with no replacement, so it holds no folder path.
    EXPECT_EQ(Db(a.statisticsDatabasePath).dump(), Db(b.statisticsDatabasePath).dump());
    EXPECT_NE(dumpA, Db(c.mainDatabasePath).dump());
}

// A second build in the same folder replaces the databases entirely, rather than adding to them.
TEST(DemoBuild, RebuildingReplacesTheDatabases)
{
    QTemporaryDir dir;
    sample::Options options;
    options.articles = 120;
    const sample::Result first = sample::buildDemo(dir.path(), options);
    ASSERT_EQ(Db(first.mainDatabasePath).count(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")),
        120 + first.counts.cafeteriaArticles);

    // A file in the way of the work file, and a foreign row, are both gone after the rebuild.
    {
        // Opened read-write to add a row the builder did not write, with the dialect's functions
        // registered as the demo's readers do.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(first.mainDatabasePath.toUtf8().constData(), &db), SQLITE_OK);
        ado::dialect::registerFunctions(db);
        EXPECT_EQ(sqlite3_exec(
                      db, "INSERT INTO AUX_ERR (Proceso) VALUES ('x')", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    // A stale file at the builder's work path, holding bytes that are not a database.
    QFile stale(first.mainDatabasePath + QStringLiteral(".tmp"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a database");
    stale.close();

    options.articles = 60;
    const sample::Result second = sample::buildDemo(dir.path(), options);
    const Db db(second.mainDatabasePath);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")),
        60 + second.counts.cafeteriaArticles);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")), 0);
    // The work file is gone once the build finishes.
    EXPECT_FALSE(QFileInfo::exists(first.mainDatabasePath + QStringLiteral(".tmp")));
}

TEST(DemoBuild, DefaultSizeAndAnEmptyArticleMaster)
{
    QTemporaryDir dir;
    // With default options the master holds 5000 articles plus the cafeteria ones.
    const sample::Result result = sample::buildDemo(dir.path());
    EXPECT_EQ(
        Db(result.mainDatabasePath).count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")),
        5000 + result.counts.cafeteriaArticles);

    sample::Options none;
    none.articles = 0;
    // Built into the same folder: zero articles leaves the view empty, while suppliers are still
    // generated.
    const sample::Result empty = sample::buildDemo(dir.path(), none);
    const Db db(empty.mainDatabasePath);
    EXPECT_EQ(db.count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")), 0);
    EXPECT_GT(db.count(QStringLiteral("SELECT COUNT(*) FROM VT_PROVEEDORES")), 0);

    sample::Options negative;
    negative.articles = -1;
    // A negative article count is refused with ErrorVB.
    EXPECT_THROW(sample::buildDemo(dir.path(), negative), ErrorVB);
}

TEST(DemoBuild, FolderThatCannotBeCreatedIsReported)
{
    QTemporaryDir dir;
    // A plain file created where the program folder would be.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("archivo"));
    QFile blocker(file);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The program folder is a plain file: nothing can be created below it.
    EXPECT_THROW(sample::buildDemo(file), ErrorVB);
}

TEST(SchemaScript, SplitsAtGoLinesAndDropsComments)
{
    // Covers CRLF and LF line ends, GO in any case with surrounding blanks, full-line comments
    // including indented ones, a 'GO' inside a statement, and a closing GO with no newline after
    // it.
    const QString script = QStringLiteral("-- heading\r\nCREATE TABLE A (x int)\r\ngo\r\n"
                                          "  GO  \n\nCREATE VIEW V AS\n  -- note\nSELECT x FROM A\n"
                                          "SELECT 'GO' AS y\nGO");
    // Lines holding only GO split the script, comment lines are dropped, the line with 'GO' inside
    // it stays, and no empty batch is produced between the two GO lines.
    EXPECT_EQ(sample::splitBatches(script),
        QStringList({ QStringLiteral("CREATE TABLE A (x int)"),
            QStringLiteral("CREATE VIEW V AS\nSELECT x FROM A\nSELECT 'GO' AS y") }));
    // Both shipped scripts are found, case of the database name aside.
    EXPECT_FALSE(sample::splitBatches(sample::schemaScript(QStringLiteral("GESTION"))).isEmpty());
    EXPECT_FALSE(
        sample::splitBatches(sample::schemaScript(QStringLiteral("estadisticas"))).isEmpty());
    // A database name with no shipped script is refused with ErrorVB.
    EXPECT_THROW(sample::schemaScript(QStringLiteral("OTRA")), ErrorVB);
}

} // namespace
