/*
 * Builds a reproducible demo main database and a small statistics database by writing rows table
 * by table through prepared inserts. In fillMainDatabase one Rng, seeded from the options, feeds
 * every random choice, so a given seed always yields the same data. Adding, removing or reordering
 * any draw shifts everything generated after it. The sections run in a fixed order: the company
 * tax number is drawn first, supplier and client accounts are kept in lists that articles and
 * vouchers later pick from, and vouchers are written in date order with numbering per series.
 * Totals are gathered along the way and returned in Counts.
 */
#include "sample/demo_data.h"

#include "sample/demo_catalog.h"
#include "sample/sqlite_writer.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace sample {

namespace {

// Supplier codes count up from 200001 and client codes from 100001, so these sizes also fix the
// code ranges; kSuppliers is also the modulus that spreads articles over suppliers.
constexpr int kSuppliers = 300;
constexpr int kClients = 200;
constexpr int kVouchers = 600;
constexpr int kSellers = 5;

// SplitMix64: the same sequence on every platform and standard library.
class Rng
{
public:
    // The seed is the whole state, so two generators with equal seeds give equal sequences.
    explicit Rng(quint64 seed)
        : m_state(seed)
    {
    }
    // Each call adds a fixed increment to the state, then mixes the result with two
    // xor-shift-multiply rounds and a final xor-shift, returning 64 bits.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces by modulo into [0, n); a non-positive n yields 0 without calling next(), so no draw
    // is consumed.
    qint64 below(qint64 n) { return n <= 0 ? 0 : qint64(next() % quint64(n)); }
    // Inclusive on both ends: between(400, 499) is below(100) shifted by 400, giving 400..499.
    qint64 between(qint64 from, qint64 to) { return from + below(to - from + 1); }
    // chance(0) is never true and chance(100) always is; each call consumes one draw either way.
    bool chance(int percent) { return below(100) < percent; }
    // Draws a uniform index and returns a reference to the element in the list.
    const QString &pick(const QStringList &list) { return list.at(int(below(list.size()))); }

private:
    quint64 m_state;
};

// Formats the text timestamps used in every table, with seconds fixed at zero:
// dateTime(QDate(2024, 1, 2), 9) gives "2024-01-02 09:00:00".
QString dateTime(const QDate &date, int hour = 0, int minute = 0)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" %1:%2:00")
              .arg(hour, 2, 10, QLatin1Char('0'))
              .arg(minute, 2, 10, QLatin1Char('0'));
}

// Vouchers are dated from the first date on, article creation dates count from the second, and
// article modification dates are clamped to the third.
const QDate kFirstVoucherDate(2024, 1, 2);
const QDate kFirstArticleDate(2015, 3, 1);
const QDate kLastDate(2024, 12, 30);

// Argentine tax number "PP-NNNNNNNN-D" with its check digit.
QString cuit(Rng &rng, int prefix)
{
    // Weights for the ten digits before the check digit. Example: digits "3050000000" give 3*5 +
    // 5*3 = 30, and 30 % 11 = 8, so the check is 11 - 8 = 3 and the result is "30-50000000-3".
    static const int weights[10] = { 5, 4, 3, 2, 7, 6, 5, 4, 3, 2 };
    // With the two-digit prefix used here, both number ranges give eight digits, so ten digits are
    // summed. The loop redraws while the check would be 10; a result of 11 is written as 0.
    for (;;) {
        const QString digits = QString::number(prefix)
            + QString::number(
                prefix >= 30 ? rng.between(50000000, 71999999) : rng.between(10000000, 45999999));
        int sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += digits.at(i).digitValue() * weights[i];
        int check = 11 - sum % 11;
        if (check == 11)
            check = 0;
        if (check == 10)
            continue; // such numbers take another prefix in practice; draw again
        return digits.left(2) + QLatin1Char('-') + digits.mid(2, 8) + QLatin1Char('-')
            + QString::number(check);
    }
}

// EAN-13 with the country prefix 779.
QString barcode(Rng &rng)
{
    // Twelve digits: the three-digit prefix plus nine drawn digits. Digits at odd positions weigh
    // 3. Example: 779100000000 sums 7 + 21 + 9 + 3 = 40, so the check digit is (10 - 0) % 10 = 0.
    QString digits = QStringLiteral("779") + QString::number(rng.between(100000000, 999999999));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

// Keeps what later sections need of a client or supplier: the code written to MA_CUENTAS, the
// name, and the tax number as generated (dashed for firms, plain digits for persons).
struct Account
{
    QString code;
    QString name;
    QString taxNumber;
    // Condition 1 gives letter A on invoices, notes and purchases; 1 and 4 also select the CUIT
    // document type.
    int ivaCondition = 1;
};

// key and group are UTF-8 C strings; insertConfiguration converts both and upper-cases only the
// key.
struct ConfigRow
{
    const char *key;
    QString value;
    const char *group;
};

// Takes the already drawn company tax number, so the "cuit" key matches the number written for the
// first business unit.
QList<ConfigRow> mainConfiguration(const QString &companyTaxNumber)
{
    const char *datos = "DATOS";
    return {
        // Loaded at start-up into the program-wide values.
        { "MostrarStockenConsultas", "SI", datos },
        { "TituloClientes", text("Clientes"), datos },
        { "TituloProveedores", text("Proveedores"), datos },
        { "EXIGECLAVECONSULTALIKEARTICULOS", "NO", datos },
        { "UsaConsultaLike", "NO", datos },
        { "CantidadDecimales", "2", datos },
        { "SS_CONFIDENCIALIDAD", "NO", datos },
        { "UsaMultilesMonedas", "SI", datos },
        { "UsaFacturaProforma", "NO", datos },
        { "USACCOSTO", "NO", datos },
        { "USA_STK_STOCK_UDKG", "NO", datos },
        { "UNIDADDEMEDIDA_M3", "M3", datos },
        { "UNIDADDEMEDIDA_BL", "BL", datos },
        { "UNIDADDEMEDIDA_KG", "KG", datos },
        { "PERIODO", "2024", datos },
        { "RazonSocialPorUneg", "NO", datos },
        { "VALIDACODIGOBARRA", "NO", datos },
        { "CFondo", "12648447", datos }, // light yellow
        { "CLetra", "0", datos },
        { "ModuloOrdenDeTrabajo", "SI", datos },
        { "V_ModificaCPrecio", "SI", datos },
        { "C_ModificaCPrecio", "SI", datos },
        { "MADERERA", "NO", datos },
        { "MAD_TIRAS", "TIR", datos },
        { "MAD_P2", "P2", datos },
        { "MAD_ML", "ML", datos },
        { "MAD_M2", "M2", datos },
        { "MAD_HOJAS", "HOJ", datos },
        { "MAD_ML_P2", "MLP2", datos },
        { "MAD_M2_P2", "M2P2", datos },
        { "MAD_ML_M2", "MLM2", datos },
        { "CuentaCtroDist", "5201", datos },
        { "MaxDto", "15", datos },
        { "MaxDtoProforma", "10", datos },
        { "PideClave_StockNeg", "NO", datos },
        { "PideClave_MarkUpBase", "NO", datos },
        { "PideClave_LimiteCredito", "NO", datos },
        { "SS_BloqueoActivo", "NO", datos },
        { "UTILIZARFECHADIA", "NO", datos },
        { "AsignacionAutomaticaDeLoteING", "NO", datos },
        { "AsignacionAutomaticaDeLoteINGOP", "NO", datos },
        { "CONDIVAEMPRESA", "1", datos },
        { "Top_Default", "1000", datos },
        { "CantidadDecimalesVentas", "2", datos },
        { "CONDIVA", "1", datos },
        // Read by name by the report, the lookups and the report-file resolution.
        { "NOMBRE", text("FERRETERÍA INDUSTRIAL DEL PLATA S.A."), datos },
        { "cuit", companyTaxNumber, datos },
        { "THEME", "1", datos },
        { "TopConsArt", "1000", datos },
        { "ConsultaArticuloConImagen", "NO", datos },
        { "RUTA_FORMULARIOS_EFACTURA", QString(), datos },
        { "FechaInicioeFacQR", "01/03/2021", datos },
        { "SeparadorHora", ":", datos },
        { "CALLE", text("AV. SAN MARTÍN"), datos },
        { "NUMERO", "1450", datos },
        { "PISO", QString(), datos },
        { "Departamento", QString(), datos },
        { "LOCALIDAD", "ROSARIO", datos },
        { "CPOSTAL", "2000", datos },
        { "TELEFONO", "(0341) 421-5500", datos },
    };
}

void insertConfiguration(SqliteFile &db, const QList<ConfigRow> &rows)
{
    // ValorAux is always null and PoliticaNegocio is always 0. Keys are upper-cased, so "cuit" is
    // stored as "CUIT", while values and groups keep their case.
    Insert insert(db,
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo, "
                       "PoliticaNegocio) VALUES (?, ?, ?, ?, 0)"));
    for (const ConfigRow &row : rows)
        insert.row({ QString::fromUtf8(row.key).toUpper(), row.value, Value(),
            QString::fromUtf8(row.group) });
}

// Joins words with one blank. The values come in a braced list, so the random draws that
// produce them happen in the order written (operands of "+" have no such order).
QString words(std::initializer_list<QString> parts)
{
    QStringList list;
    for (const QString &part : parts)
        list.append(part);
    return list.join(QLatin1Char(' '));
}

// A catalog street name followed by a house number in 100..4800.
QString address(Rng &rng)
{
    return words({ rng.pick(catalog::streets()), QString::number(rng.between(100, 4800)) });
}

// Yields "(<area code>) 4xx-yyyy", with 4xx in 400..499 and yyyy in 1000..9999.
QString phone(Rng &rng, const catalog::Place &place)
{
    return QStringLiteral("(%1) %2-%3")
        .arg(QString::fromUtf8(place.areaCode))
        .arg(rng.between(400, 499))
        .arg(rng.between(1000, 9999));
}

} // namespace

// Examples: fixedCode("12", 4) gives "  12" and fixedCode("FC", 4) gives "FC  ".
QString fixedCode(const QString &code, int width)
{
    const bool digitsOnly = std::all_of(code.cbegin(), code.cend(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    return digitsOnly ? code.rightJustified(width, QLatin1Char(' '))
                      : code.leftJustified(width, QLatin1Char(' '));
}

Counts fillMainDatabase(SqliteFile &db, const Options &options)
{
    // The only generator for the main database; the statistics database uses no random draws.
    Rng rng(options.seed);
    Counts counts;

    // First draw of the run. It feeds the "cuit" configuration key and the first business unit.
    const QString companyTaxNumber = cuit(rng, 30);
    const QList<ConfigRow> configuration = mainConfiguration(companyTaxNumber);
    insertConfiguration(db, configuration);
    counts.configurationKeys = int(configuration.size());

    // Currencies.
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_MONEDAS VALUES (?, ?, ?, ?)"));
        insert.row({ fixedCode("1", 2), text("PESOS"), text("$"), 1.0 });
        // The dollar rate 850.5 is repeated below: imported article costs are divided by 850.50,
        // and dollar vouchers carry 850.5 as their rate.
        insert.row({ fixedCode("2", 2), text("DÓLARES"), text("U$S"), 850.5 });
        insert.row({ fixedCode("3", 2), text("EUROS"), text("€"), 920.25 });
    }

    // Business units: the first two issue electronic vouchers.
    {
        Insert insert(
            db, QStringLiteral("INSERT INTO TA_UNIDADNEGOCIO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Only units 1 and 2 get the last-but-one flag set to 1, and only vouchers of those two
        // units get rows in MV_CPTE_ELECTRONICOS.
        insert.row({ fixedCode("1", 4), text("CASA CENTRAL"),
            text("FERRETERÍA INDUSTRIAL DEL PLATA S.A."), companyTaxNumber,
            text("AV. SAN MARTÍN 1450"), text("ROSARIO"), text("0001"), qint64(1), Value() });
        insert.row({ fixedCode("2", 4), text("SUCURSAL NORTE"), Value(), Value(),
            text("BV. RONDEAU 3120"), text("ROSARIO"), text("0002"), qint64(1), Value() });
        insert.row({ fixedCode("3", 4), text("DEPÓSITO SUR"), Value(), Value(),
            text("AV. OVIDIO LAGOS 5800"), text("ROSARIO"), text("0003"), qint64(0), Value() });
    }

    // Voucher types.
    struct VoucherType
    {
        const char *code;
        const char *name;
        const char *system;
        int sign;
        bool electronic;
    };
    // sign is +1, -1 or 0. electronic is set only for FC, NC and ND, the sales types that can
    // receive an AFIP code in the voucher section.
    static const VoucherType voucherTypes[] = {
        { "FC", "FACTURA", "Ventas", 1, true },
        { "NC", "NOTA DE CRÉDITO", "Ventas", -1, true },
        { "ND", "NOTA DE DÉBITO", "Ventas", 1, true },
        { "FP", "FACTURA PROFORMA", "Ventas", 1, false },
        { "PE", "PEDIDO", "Ventas", 0, false },
        { "OT", "ORDEN DE TRABAJO", "Ventas", 0, false },
        { "RM", "REMITO", "Stock", 0, false },
        { "CB", "COBRANZA", "Contable", -1, false },
        { "FCC", "FACTURA DE COMPRA", "Compras", 1, false },
        { "NCC", "NOTA DE CRÉDITO DE COMPRA", "Compras", -1, false },
        { "OC", "ORDEN DE COMPRA", "Compras", 0, false },
        { "OPG", "ORDEN DE PAGO", "Compras", -1, false },
        { "AS", "ASIENTO MANUAL", "Contable", 0, false },
    };
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_COMPROBANTES VALUES (?, ?, ?, ?, ?)"));
        // Codes are padded to four, so "FC" is stored as "FC  " and "FCC" as "FCC ", the same form
        // the voucher TC column uses.
        for (const VoucherType &type : voucherTypes)
            insert.row({ fixedCode(text(type.code), 4), text(type.name), text(type.system),
                qint64(type.sign), qint64(type.electronic ? 1 : 0) });
    }

    // Rubros and brands.
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_RUBROS VALUES (?, ?)"));
        // Codes are the 1-based positions in the catalog list; articles refer to rubros through
        // line.rubro and to brands by index + 1.
        for (int i = 0; i < catalog::rubros().size(); ++i)
            insert.row({ fixedCode(QString::number(i + 1), 4), catalog::rubros().at(i) });
        counts.rubros = int(catalog::rubros().size());
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_TIPOARTICULO VALUES (?, ?)"));
        for (int i = 0; i < catalog::brands().size(); ++i)
            insert.row({ fixedCode(QString::number(i + 1), 4), catalog::brands().at(i) });
        counts.types = int(catalog::brands().size());
    }

    // Family tree.
    {
        // Family codes are written as the catalog gives them, unpadded; articles copy line.family
        // into IdFamilia the same way.
        Insert insert(db, QStringLiteral("INSERT INTO TA_FAMILIAS VALUES (?, ?)"));
        for (const catalog::Family &family : catalog::families())
            insert.row({ text(family.code), text(family.name) });
        counts.families = int(catalog::families().size());
    }

    // Classifications (colours in the platform's order: red in the lowest byte).
    {
        Insert insert(db, QStringLiteral("INSERT INTO ta_clasificaciones VALUES (?, ?, ?)"));
        insert.row({ fixedCode("1", 4), text("CLIENTE PREFERENCIAL"), qint64(12648384) });
        insert.row({ fixedCode("2", 4), text("MOROSO"), qint64(12632319) });
        insert.row({ fixedCode("3", 4), text("MAYORISTA"), qint64(16777152) });
        insert.row({ fixedCode("4", 4), text("SIN CLASIFICAR"), Value() });
    }

    // Accounts: general ledger, clients and suppliers.
    QList<Account> clients;
    QList<Account> suppliers;
    {
        Insert insert(db,
            QStringLiteral(
                "INSERT INTO MA_CUENTAS (Codigo, Descripcion, TipoCuenta, Razon_Social, "
                "Nombre_Fantasia, "
                "Cuit, CondicionIva, Domicilio, Localidad, Provincia, Cod_Postal, Telefono, "
                "Contacto, "
                "Dada_De_Baja, FechaAlta) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Ledger accounts have type G, no party data and a fixed creation date. 5201 is also the
        // value of the CuentaCtroDist configuration key.
        static const char *const ledger[][2] = {
            { "1101", "CAJA" },
            { "1102", "BANCO NACIÓN CUENTA CORRIENTE" },
            { "1103", "VALORES A DEPOSITAR" },
            { "1201", "DEUDORES POR VENTAS" },
            { "1301", "IVA CRÉDITO FISCAL" },
            { "1401", "MERCADERÍAS" },
            { "2101", "PROVEEDORES" },
            { "2201", "IVA DÉBITO FISCAL" },
            { "4101", "VENTAS" },
            { "5101", "COSTO DE MERCADERÍAS VENDIDAS" },
            { "5201", "GASTOS GENERALES" },
            { "5202", "SUELDOS Y JORNALES" },
            { "5301", "GASTOS BANCARIOS" },
        };
        for (const auto &row : ledger)
            insert.row({ text(row[0]), text(row[1]), text("G"), Value(), Value(), Value(), Value(),
                Value(), Value(), Value(), Value(), Value(), Value(), qint64(0),
                dateTime(QDate(2015, 1, 1)) });

        // The set is shared by suppliers and clients, so no two accounts of either kind get the
        // same name. uniqueName calls make until it gets an unseen name, and each retry consumes
        // further draws.
        QSet<QString> names;
        auto uniqueName = [&](auto make) {
            for (;;) {
                QString name = make();
                if (!names.contains(name)) {
                    names.insert(name);
                    return name;
                }
            }
        };
        // Legal-form suffixes shared by supplier names and firm client names.
        const QStringList societies = { "S.A.", "S.R.L.", "S.A.I.C.", "S.H.", "S.A.S." };
        const QStringList clientActivities = { "CONSTRUCTORA", "INSTALACIONES", "TALLERES",
            "CARPINTERIA", "ESTUDIO", "MANTENIMIENTO" };
        for (int i = 0; i < kSuppliers; ++i) {
            const QString name = uniqueName([&] {
                // All five values are drawn before the switch, so every attempt consumes the same
                // draws whichever pattern wins.
                const QString surname = rng.pick(catalog::surnames());
                const QString other = rng.pick(catalog::surnames());
                const auto &place = catalog::places().at(int(rng.below(catalog::places().size())));
                const QString activity = rng.pick(catalog::supplierActivities());
                const QString society = rng.pick(societies);
                switch (rng.below(5)) {
                case 0:
                    return words({ surname, QStringLiteral("HNOS."), society });
                case 1:
                    return words({ activity, QString::fromUtf8(place.city), society });
                case 2:
                    return words({ surname, QStringLiteral("Y"), other, society });
                case 3:
                    return words({ activity, surname, society });
                default:
                    return words({ surname, QStringLiteral("E HIJOS"), society });
                }
            });
            // The address place is drawn apart from any place used in the name, so a name may
            // mention another city.
            const auto &place = catalog::places().at(int(rng.below(catalog::places().size())));
            // 90% of suppliers get IVA condition 1 and the rest get 6; the tax number always has
            // prefix 30.
            Account account { QString::number(200001 + i), name, cuit(rng, 30),
                rng.chance(90) ? 1 : 6 };
            // Creation dates fall up to 2999 days after 2015-01-05; 5% of suppliers are written as
            // dropped.
            const QDate since = QDate(2015, 1, 5).addDays(rng.below(3000));
            insert.row({ account.code, name, text("P"), name, Value(), account.taxNumber,
                qint64(account.ivaCondition), address(rng), text(place.city), text(place.province),
                text(place.postalCode), phone(rng, place),
                words({ rng.pick(catalog::firstNames()), rng.pick(catalog::surnames()) }),
                qint64(rng.chance(5) ? 1 : 0), dateTime(since) });
            suppliers.append(account);
        }
        for (int i = 0; i < kClients; ++i) {
            // Half the clients are persons named "SURNAME, NAME"; the others are firms.
            const bool person = rng.chance(50);
            const QString name = uniqueName([&] {
                if (person)
                    return words({ rng.pick(catalog::surnames()) + QLatin1Char(','),
                        rng.pick(catalog::firstNames()) });
                return words({ rng.pick(clientActivities), rng.pick(catalog::surnames()),
                    rng.pick(societies) });
            });
            const auto &place = catalog::places().at(int(rng.below(catalog::places().size())));
            const qint64 roll = rng.below(100);
            // Persons get condition 5 for rolls 0..69 and 6 otherwise; firms get 1 for rolls 0..89
            // and 4 otherwise. A roll of 75 gives a person 6 and a firm 1.
            const int condition = person ? (roll < 70 ? 5 : 6) : (roll < 90 ? 1 : 4);
            // Persons keep a plain document number, and their Cuit column is written as null;
            // firms get a checked number with prefix 30.
            Account account { QString::number(100001 + i), name,
                person ? QString::number(rng.between(10000000, 45000000)) : cuit(rng, 30),
                condition };
            const QDate since = QDate(2016, 2, 1).addDays(rng.below(3000));
            insert.row({ account.code, name, text("C"), name, Value(),
                person ? Value() : Value(account.taxNumber), qint64(condition), address(rng),
                text(place.city), text(place.province), text(place.postalCode), phone(rng, place),
                Value(), qint64(rng.chance(3) ? 1 : 0), dateTime(since) });
            clients.append(account);
        }
        counts.suppliers = kSuppliers;
        counts.clients = kClients;
    }

    // Articles: codes ascending, right-aligned in 25 characters.
    {
        Insert insert(db,
            QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, CuentaProveedor, "
                           "IdRubro, IdTipo, "
                           "IdFamilia, CodigoArtProveedor, CodigoBarra, Unidad, Moneda, Costo, "
                           "Precio, AlicuotaIva, "
                           "Stock, PuntoPedido, Insumo, Suspendido, Pesable, TalleDefault, "
                           "RutaImagen, FechaAlta, "
                           "FechaModificacion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?, ?, "
                           "?, ?)"));
        const QList<catalog::ProductLine> &lines = catalog::productLines();
        // Starts at 1000 and grows by 1..3 per article, so codes are unique and ascending, the
        // first in 1001..1003. Being all digits, they are right-aligned in 25.
        qint64 code = 1000;
        for (int i = 0; i < options.articles; ++i) {
            code += rng.between(1, 3);
            const int lineIndex = int(rng.below(lines.size()));
            const catalog::ProductLine &line = lines.at(lineIndex);
            const int brand = int(rng.below(catalog::brands().size()));
            const QString description = words({ rng.pick(line.nouns), rng.pick(line.sizes),
                rng.pick(line.variants), catalog::brands().at(brand) });
            const Account &supplier
                = suppliers.at((lineIndex * 7 + int(rng.below(6))) % kSuppliers);
            // Only lines with costFrom of at least 30000 may be imported. For other lines chance()
            // is not called, so no draw is spent.
            const bool imported = line.costFrom >= 30000 && rng.chance(30);
            // Cost with four decimals; imported goods are priced in dollars.
            qint64 cost = rng.between(qint64(line.costFrom) * 10000, qint64(line.costTo) * 10000);
            // Cost is kept in ten-thousandths. Multiplying by 2 and dividing by 1701 divides by
            // 850.5 with truncation: 8505000 (850.5000 pesos) becomes 10000, one dollar.
            if (imported)
                cost = cost * 2 / 1701; // at 850.50 a dollar
            const qint64 markup = rng.between(135, 180); // percent
            // Applies the markup and rounds half up to cents. Cost 123456 with markup 150 gives
            // 185184, then (185184 + 50) / 100 = 1852 cents.
            const qint64 priceCents = (cost * markup / 100 + 50) / 100;
            // Articles sold by KG or M get one-decimal stock in 0..2000.0 and the Pesable flag.
            // Others get whole units, which may be as low as -5.
            const bool byWeight = qstrcmp(line.unit, "KG") == 0 || qstrcmp(line.unit, "M") == 0;
            const double stock
                = byWeight ? double(rng.between(0, 20000)) / 10.0 : double(rng.between(-5, 480));
            const QDate created = kFirstArticleDate.addDays(rng.below(3400));
            // Modification lies up to 399 days after creation but never past kLastDate.
            QDate modified = created.addDays(rng.below(400));
            if (modified > kLastDate)
                modified = kLastDate;
            // The supplier article code joins the last three characters of the supplier code with
            // a drawn number. Currency "2" marks imported goods, whose cost is already in dollars.
            // VAT is 21 for about 85% of articles and 10.5 for the rest.
            insert.row({ fixedCode(QString::number(code), 25), description, supplier.code,
                fixedCode(QString::number(line.rubro), 4), fixedCode(QString::number(brand + 1), 4),
                text(line.family),
                QStringLiteral("%1-%2").arg(supplier.code.right(3)).arg(rng.between(1000, 99999)),
                barcode(rng), text(line.unit), fixedCode(imported ? "2" : "1", 2), Money { cost },
                Money::cents(priceCents), rng.chance(85) ? 21.0 : 10.5, stock,
                double(rng.between(5, 60)), qint64(rng.chance(line.suppliesPercent) ? 1 : 0),
                qint64(rng.chance(3) ? 1 : 0), qint64(byWeight ? 1 : 0), Value(), Value(),
                dateTime(created, 9), dateTime(modified, 17, 30) });
            ++counts.articles;
        }
        counts.supplies = -1; // counted below from the table itself
    }

    // Vouchers of the year, in date order.
    {
        Insert insert(db,
            QStringLiteral(
                "INSERT INTO MV_CPTE (TC, IdComprobante, IdComplemento, Fecha, Cuenta, Nombre, "
                "UNegocio, "
                "Moneda, Cotizacion, ImporteNeto, ImporteIva, Importe, CodCpteAfip, DocumentoTipo, "
                "DocumentoNumero, CondicionIva, ComprobanteOrigen, TcOrigen, Transporte, "
                "IdVendedor, "
                "Observaciones, Anulado) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, "
                "?, ?, ?)"));
        Insert electronic(db,
            QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IdComprobante, Fecha_Cpte, CAE, "
                           "Vencimiento_CAE, "
                           "Resultado) VALUES (?, ?, ?, ?, ?, 'A')"));
        // The key joins type, point of sale and letter, for example "FC0001A". The first voucher
        // of each series gets number 1.
        QHash<QString, int> lastNumber; // per type, point of sale and letter
        // Only the ids are read back, when a remito picks its origin. An order is appended after
        // it is written, so a remito can point only to an earlier order.
        QList<QPair<QString, QString>> orders; // (unit, IdComprobante) of the orders
        // The weights add up to 100, so the selection loop always finds a type. A roll of 60
        // passes FC (48), NC (7) and ND (3) and lands on PE with 2 left.
        static const struct
        {
            const char *type;
            int weight;
        } mix[] = { { "FC", 48 }, { "NC", 7 }, { "ND", 3 }, { "PE", 12 }, { "RM", 15 }, { "OT", 7 },
            { "FCC", 8 } };
        // Voucher i is dated i * span / kVouchers days after the first date, so dates never go
        // backward. With span 361, the last voucher gets offset 360, which is 2024-12-27.
        const int span = int(kFirstVoucherDate.daysTo(QDate(2024, 12, 28)));
        for (int i = 0; i < kVouchers; ++i) {
            qint64 roll = rng.below(100);
            QString type;
            for (const auto &m : mix) {
                if (roll < m.weight) {
                    type = text(m.type);
                    break;
                }
                roll -= m.weight;
            }
            // Unit 1 with 60%; otherwise a second draw picks unit 2 with 70% or else unit 3. That
            // second draw happens only when the first one fails.
            const int unit = rng.chance(60) ? 1 : (rng.chance(70) ? 2 : 3);
            const QString pointOfSale = QStringLiteral("%1").arg(unit, 4, 10, QLatin1Char('0'));
            const bool purchase = type == QLatin1String("FCC");
            const Account &account = purchase ? suppliers.at(int(rng.below(kSuppliers)))
                                              : clients.at(int(rng.below(kClients)));
            // Sales invoices, notes and purchases get A for IVA condition 1 and B otherwise;
            // remitos get R, and all other types get X.
            QString letter = QStringLiteral("X");
            if (type == QLatin1String("FC") || type == QLatin1String("NC")
                || type == QLatin1String("ND") || purchase)
                letter = account.ivaCondition == 1 ? QStringLiteral("A") : QStringLiteral("B");
            else if (type == QLatin1String("RM"))
                letter = QStringLiteral("R");
            const QString series = type + pointOfSale + letter;
            // Sales numbers run per series. Purchases carry a random supplier number, so theirs
            // may repeat. Point of sale 0001, number 1 and letter A give the id "000100000001A".
            const int number = purchase ? int(rng.between(1, 99999)) : ++lastNumber[series];
            const QString id
                = pointOfSale + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')) + letter;
            const QDate date = kFirstVoucherDate.addDays(qint64(i) * span / kVouchers);
            const qint64 netCents = rng.between(100000, 50000000);
            // 21% VAT rounded half up: a net of 100050 cents gives 21010.5, which is written as
            // 21011.
            const qint64 vatCents = (netCents * 21 + 50) / 100;
            const bool dollars = !purchase && rng.chance(5);
            // Letter A sales get code 1 for FC, 2 for ND and 3 otherwise. Letter B vouchers get 6,
            // 7 or 8 by the same rule. All others get 0, which is written as null.
            int afip = 0;
            if (letter == QLatin1String("A") && !purchase)
                afip = type == QLatin1String("FC") ? 1 : type == QLatin1String("ND") ? 2 : 3;
            else if (letter == QLatin1String("B"))
                afip = type == QLatin1String("FC") ? 6 : type == QLatin1String("ND") ? 7 : 8;
            QString origin;
            QString originType;
            // Only remitos with at least one earlier order draw here. 60% of them point to a
            // random earlier order, typed as "PE  ".
            if (type == QLatin1String("RM") && !orders.isEmpty() && rng.chance(60)) {
                origin = orders.at(int(rng.below(orders.size()))).second;
                originType = fixedCode(QStringLiteral("PE"), 4);
            }
            // Selects CUIT as document type for conditions 1 and 4 and for every purchase, and DNI
            // otherwise. Dashes are stripped from the number written.
            const bool company = account.ivaCondition == 1 || account.ivaCondition == 4 || purchase;
            const int hour = int(rng.between(8, 19));
            const int minute = int(rng.below(60));
            insert.row({ fixedCode(type, 4), id, dateTime(date, hour, minute), account.code,
                account.name, fixedCode(QString::number(unit), 4),
                fixedCode(dollars ? "2" : "1", 2), dollars ? 850.5 : 1.0, Money::cents(netCents),
                Money::cents(vatCents), Money::cents(netCents + vatCents),
                afip ? Value(qint64(afip)) : Value(), company ? text("CUIT") : text("DNI"),
                QString(account.taxNumber).remove(QLatin1Char('-')), qint64(account.ivaCondition),
                origin.isEmpty() ? Value() : Value(origin),
                originType.isEmpty() ? Value() : Value(originType), Value(),
                fixedCode(QString::number(rng.between(1, kSellers)), 4),
                rng.chance(10) ? Value(text("ENTREGAR POR LA MAÑANA")) : Value(),
                qint64(rng.chance(2) ? 1 : 0) });
            // An order is recorded only after its own row is written, so later remitos can refer
            // to it.
            if (type == QLatin1String("PE"))
                orders.append({ pointOfSale, id });
            ++counts.vouchers;
            // Only coded vouchers of units 1 and 2 get an electronic row. The CAE joins 8 and 6
            // drawn digits into 14, and its expiry is 10 days after the voucher date.
            if (afip && unit <= 2) {
                const qint64 caeHigh = rng.between(70000000, 79999999);
                const qint64 caeLow = rng.between(100000, 999999);
                electronic.row({ fixedCode(type, 4), id, dateTime(date),
                    QString::number(caeHigh) + QString::number(caeLow),
                    dateTime(date.addDays(10)) });
                ++counts.electronicVouchers;
            }
        }
    }

    // Users, menu entries and their tasks.
    {
        Insert insert(db,
            QStringLiteral(
                "INSERT INTO TA_USUARIOS (Nombre, NombreCompleto, Administrador, unegocio, "
                "verproforma, "
                "email_usuario, eMail_Server, email_De) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        static const struct
        {
            const char *name;
            const char *fullName;
            int admin;
            int unit;
            int proforma;
        } users[] = {
            { kDemoUser, "USUARIO DE DEMOSTRACIÓN", 1, 1, 1 },
            { kSupervisorUser, "SUPERVISOR DEL SISTEMA", 1, 1, 1 },
            { "mgonzalez", "MARÍA GONZÁLEZ", 0, 1, 0 },
            { "jperez", "JUAN PÉREZ", 0, 2, 1 },
            { "lfernandez", "LAURA FERNÁNDEZ", 0, 3, 0 },
            { "deposito", "ENCARGADO DE DEPÓSITO", 0, 3, 0 },
            { "mostrador", "VENTAS DE MOSTRADOR", 0, 1, 0 },
        };
        for (const auto &user : users) {
            // The same address is written as the user's mail and as the sender, with SMTP as the
            // server.
            const QString mail = text(user.name) + QStringLiteral("@ferreteria.example");
            insert.row({ text(user.name), text(user.fullName), qint64(user.admin),
                fixedCode(QString::number(user.unit), 4), qint64(user.proforma), mail, text("SMTP"),
                mail });
            ++counts.users;
        }
    }
    {
        Insert menu(db, QStringLiteral("INSERT INTO TA_MENU VALUES (?, ?, ?)"));
        static const char *const entries[][3] = {
            { "0101", "VENTAS", "FACTURACIÓN" },
            { "0102", "VENTASMOSTRADOR", "VENTAS DE MOSTRADOR" },
            { "0201", "COMPRAS", "COMPRAS Y PROVEEDORES" },
            { "0301", "STOCK", "MOVIMIENTOS DE STOCK" },
            { "0305", "TERLAMO", "INFORME DE INSUMOS POR RANGO" },
            { "0401", "CONTABILIDAD", "ASIENTOS CONTABLES" },
            { "0501", "ARTICULOS", "MAESTRO DE ARTÍCULOS" },
            { "0901", "QD731ZT", "MENÚ PRINCIPAL" },
        };
        for (const auto &entry : entries)
            menu.row({ text(entry[0]), text(entry[1]), text(entry[2]) });

        Insert tasks(db, QStringLiteral("INSERT INTO TA_TAREAS VALUES (?, ?)"));
        // Every code assigned here is one of the menu codes listed above.
        static const char *const assigned[][2] = {
            { kDemoUser, "0101" },
            { kDemoUser, "0201" },
            { kDemoUser, "0301" },
            { kDemoUser, "0305" },
            { kDemoUser, "0501" },
            { "mgonzalez", "0101" },
            { "mgonzalez", "0305" },
            { "jperez", "0201" },
            { "jperez", "0301" },
            { "jperez", "0305" },
            { "deposito", "0301" },
            { "mostrador", "0102" },
        };
        for (const auto &task : assigned)
            tasks.row({ text(task[0]), text(task[1]) });
    }

    // Report files of the range report.
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_REPORTES VALUES (?, ?, ?, ?, ?, ?)"));
        insert.row({ text("Terlamo1"), text("INSUMOS POR RANGO"), text("InsumosPorRango"), Value(),
            Value(), Value() });
        insert.row({ text("Terlamo2"), text("ARTÍCULOS POR RANGO"), text("ArticulosPorRango"),
            Value(), Value(), Value() });
    }

    return counts;
}

// Uses no random draws. Keys are upper-cased as in the main database, so "TimeOut" is stored as
// "TIMEOUT". Returns the number of keys written.
int fillStatisticsDatabase(SqliteFile &db)
{
    const QList<ConfigRow> rows = {
        { "TimeOut", "360", "BaseDeDatos" },
        { "FTP_CODIGOCTA", "DEMO", "DATOS" },
    };
    insertConfiguration(db, rows);
    return int(rows.size());
}

} // namespace sample
