/*
 * Writes the cafeteria's fixed demo rows into an open SQLite file and builds its kitchen printer
 * file and serial port settings; no random numbers are drawn. fillCafeteria always inserts the
 * eight sellers, then, when articles are wanted, the business unit, three families, the twelve
 * articles of kArticles and three "PE" orders with their lines. Each order line finds its article
 * through article(), and each order names its waiter by a seller code, so the article table and
 * the seller list must stay in step with the order data. writeKitchenPrinters and
 * serialPortsSettings are independent of the databases.
 */
#include "sample/demo_cafeteria.h"

#include "sample/demo_data.h"
#include "sample/sqlite_writer.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/textfile.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QSaveFile>

namespace sample {

namespace {

// One fixed cafeteria article; kArticles holds twelve, with codes 900001 to 900012 in order.
struct Article
{
    int code;
    const char *description;
    // Also the source of the article's cost (half of it) and of every amount on the order lines.
    qint64 priceCents;
    const char *route; // TalleDefault: C kitchen, B bar
    bool weighable;
    int family; // 1 drinks, 2 kitchen
};

// Prices in cents; "C"/"B" in either case route the article.
const Article kArticles[] = {
    { 900001, "CAFE EN JARRITO", 180000, "B", false, 1 },
    { 900002, "CAFÉ CON LECHE", 220000, "B", false, 1 },
    { 900003, "LICUADO DE BANANA CON LECHE", 380000, "CB", false, 1 },
    { 900004, "AGUA MINERAL SIN GAS 500 ML", 150000, "", false, 1 },
    { 900005, "CERVEZA TIRADA PINTA", 350000, "b", false, 1 },
    { 900006, "MEDIALUNAS DE MANTECA", 90000, "C", false, 2 },
    { 900007, "TOSTADO DE JAMÓN Y QUESO", 540000, "C", false, 2 },
    { 900008, "MILANESA NAPOLITANA CON PAPAS FRITAS Y ENSALADA MIXTA", 1250000, "C", false, 2 },
    { 900009, "ENSALADA CÉSAR", 820000, "c", false, 2 },
    { 900010, "HELADO ARTESANAL POR KG", 1600000, "C", true, 2 },
    { 900011, "QUESO Y DULCE POR KG", 1400000, "cb", true, 2 },
    { 900012, "PROPINA SUGERIDA", 100000, "", false, 2 },
};

// Linear search by code. An unknown code falls back to the first entry instead of failing, so an
// order line with a code outside kArticles would silently take that entry's description and price.
const Article &article(int code)
{
    for (const Article &a : kArticles) {
        if (a.code == code)
            return a;
    }
    return kArticles[0];
}

// One order line; quantity, prepared and toInvoice are written to Cantidad, CantidadPreparada and
// CantidadAFacturar.
struct Line
{
    int article;
    double quantity;
    double prepared; // < 0: NULL
    double toInvoice;
};

struct Order
{
    int number;
    const char *table;
    int waiter;
    const char *customer;
    QList<Line> lines;
};

// Formats every article code through fixedCode at width 25, both for MA_ARTICULOS and for
// MV_CPTEINSUMOS, so the order line rows carry the same IdArticulo as the article rows.
QString fixedArticle(int code)
{
    return fixedCode(QString::number(code), 25);
}

// A fixed field of Comanderas.cfg: Windows-1252, cut or padded with blanks.
QByteArray field(const QString &value, int width)
{
    // Conversion comes before the cut, so the width counts Windows-1252 bytes, not characters. For
    // example "COM1" at width 5 gives four bytes and one blank.
    QByteArray bytes = rt::toCp1252(value).left(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

// Builds one fixed-length record of 254+150+5+2+151+151+1+1+151+41+1+2 = 910 bytes, so the two
// records make an 1820-byte file. The layout is fixed only by the order and widths of these
// appends, and changing any one of them shifts every later field.
QByteArray kitchenPrinter(
    const QString &terminal, const char *name, const char *port, bool withPrices)
{
    QByteArray r;
    r += field(terminal, 254);
    r += field(text(name), 150);
    r += field(text(port), 5);
    r += QByteArray(2, '\0'); // never filled
    r += "S" + field(text("CAFÉ DEL PLATA"), 150);
    r += "S" + field(QString(), 150); // empty: the company's address
    r += "S"; // voucher number
    r += "N"; // customer
    r += "S" + field(text("GRACIAS POR SU VISITA"), 150);
    r += QByteArray(1 + 20 + 20, '\0');
    r += withPrices ? "S" : "N";
    r += QByteArray(2, '\0');
    return r;
}

} // namespace

// Sellers get codes 1 to 8 from ++code in list order. The waiters 6, 7 and 8 of the orders are
// therefore the sixth to eighth names.
CafeteriaCounts fillCafeteria(SqliteFile &db, bool withArticles)
{
    CafeteriaCounts counts;
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_VENDEDORES VALUES (?, ?)"));
        static const char *const names[]
            = { "RAMIRO SOSA", "VALERIA MÉNDEZ", "OSCAR LUNA", "PATRICIA ACOSTA", "GUSTAVO ROMERO",
                  "LUCAS BENÍTEZ", "MARÍA DE LOS ÁNGELES FERREYRA", "TOMÁS AGÜERO" };
        int code = 0;
        for (const char *name : names)
            insert.row({ fixedCode(QString::number(++code), 4), text(name) });
    }
    // Without articles the sellers are the only rows written, and both counts stay 0.
    if (!withArticles)
        return counts;
    {
        Insert insert(
            db, QStringLiteral("INSERT INTO TA_UNIDADNEGOCIO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Business unit 4 and point of sale "0004" match the UNegocio and the IdComprobante prefix
        // of the orders below.
        insert.row({ fixedCode("4", 4), text("CAFETERÍA"), Value(), Value(),
            text("AV. SAN MARTÍN 1450"), text("ROSARIO"), text("0004"), qint64(0), Value() });
        Insert families(db, QStringLiteral("INSERT INTO TA_FAMILIAS VALUES (?, ?)"));
        families.row({ text("90"), text("GASTRONOMÍA") });
        families.row({ text("9001"), text("BEBIDAS") });
        families.row({ text("9002"), text("COCINA") });
    }
    {
        Insert insert(db,
            QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, CuentaProveedor, "
                           "IdRubro, IdTipo, IdFamilia, Unidad, Moneda, Costo, Precio, "
                           "AlicuotaIva, Stock, Insumo, Suspendido, Pesable, TalleDefault, "
                           "FechaAlta) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, "
                           "'2024-03-01 09:00:00')"));
        for (const Article &a : kArticles) {
            // Cost is the price halved by integer division (180000 gives 90000). Stock is 25 for
            // weighable articles and 100 for the others. An empty route is detected by its first
            // character and stored as NULL, not as an empty string.
            insert.row({ fixedArticle(a.code), text(a.description), text("200001"),
                fixedCode("1", 4), fixedCode("1", 4), text(a.family == 1 ? "9001" : "9002"),
                text(a.weighable ? "KG" : "UN"), fixedCode("1", 2), Money::cents(a.priceCents / 2),
                Money::cents(a.priceCents), 21.0, a.weighable ? 25.0 : 100.0,
                qint64(a.weighable ? 1 : 0), *a.route ? Value(text(a.route)) : Value() });
            ++counts.articles;
        }
    }

    // Orders of the cafeteria's point of sale 0004: quantity, prepared, to invoice.
    const QList<Order> orders = {
        { 1, "12", 6, "CONSUMIDOR FINAL",
            { { 900007, 2, 1, 2 }, { 900002, 2, 0, 1 }, { 900003, 1, 0, 1 }, { 900004, 1, 1, 0 },
                { 900008, 1, -1, 1 }, { 900010, 0.35, 0, 0.35 } } },
        { 2, "4", 7, "GÓMEZ, ANDREA",
            { { 900006, 6, 6, 6 }, { 900001, 2, 0, 0 }, { 900005, 3, 0, 1 },
                { 900009, 1, 0, 1 } } },
        { 3, "BARRA", 8, "CONSUMIDOR FINAL", { { 900011, 0.5, 0.25, 0.5 }, { 900012, 1, 0, 1 } } },
    };
    Insert voucher(db,
        QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, IdComplemento, Fecha, Cuenta, "
                       "Nombre, UNegocio, Moneda, Cotizacion, ImporteNeto, ImporteIva, Importe, "
                       "DocumentoTipo, CondicionIva, Transporte, IdVendedor, Anulado) VALUES (?, "
                       "?, 0, ?, '100001', ?, ?, ?, 1, ?, ?, ?, 'DNI', 5, ?, ?, 0)"));
    Insert line(db,
        QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdArticulo, Descripcion, "
                       "Cantidad, CantidadPreparada, CantidadAFacturar, Importe_S_Iva, Importe) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Order &order : orders) {
        // The number is padded to eight digits between "0004" and "X": order 1 gives
        // 000400000001X. The lines and the voucher share this id.
        const QString id = QStringLiteral("0004%1X").arg(order.number, 8, 10, QLatin1Char('0'));
        const QString type = fixedCode(QStringLiteral("PE"), 4);
        qint64 totalCents = 0;
        for (const Line &l : order.lines) {
            const Article &a = article(l.article);
            // The total adds each line's price times quantity, rounded per line. Order 1 comes to
            // 1080000+440000+380000+150000+1250000+560000 = 3860000 cents.
            totalCents += qRound64(double(a.priceCents) * l.quantity);
            // Both line amounts are per unit, with the net being the price divided by 1.21 and
            // rounded. A negative prepared quantity becomes NULL.
            line.row({ type, id, fixedArticle(a.code), text(a.description), l.quantity,
                l.prepared < 0 ? Value() : Value(l.prepared), l.toInvoice,
                Money::cents(qRound64(double(a.priceCents) / 1.21)), Money::cents(a.priceCents) });
        }
        // The net comes from the rounded total and the VAT is the remainder, so net plus VAT
        // equals the total exactly. For order 1, 3860000 / 1.21 rounds to 3190083, which leaves
        // 669917.
        const qint64 netCents = qRound64(double(totalCents) / 1.21);
        // The minute is 10 plus the order number (21:11 to 21:13). The table goes into Transporte
        // and the waiter code into IdVendedor.
        voucher.row({ type, id, QStringLiteral("2024-12-28 21:%1:00").arg(10 + order.number),
            text(order.customer), fixedCode("4", 4), fixedCode("1", 2), Money::cents(netCents),
            Money::cents(totalCents - netCents), Money::cents(totalCents), text(order.table),
            fixedCode(QString::number(order.waiter), 4) });
        ++counts.orders;
    }
    return counts;
}

QString writeKitchenPrinters(const QString &programFolder)
{
    // Both records are keyed to this workstation as machine name, "|" and user name.
    const QString terminal = shell::machineName() + QLatin1Char('|') + shell::userName();
    const QString path = QDir(programFolder).absoluteFilePath(QStringLiteral("Comanderas.cfg"));
    // QSaveFile writes to a temporary file and replaces the path only on commit. On a failed open,
    // a short write or a failed commit, nothing is replaced and ErrorVB is raised.
    QSaveFile file(path);
    const QByteArray bytes = kitchenPrinter(terminal, "COCINA", "COM1", true)
        + kitchenPrinter(terminal, "BARRA", "COM2", false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ErrorVB(rt::err::PathFileAccess, QStringLiteral("No se puede escribir %1").arg(path),
            QStringLiteral("terlamo-sample"));
    return path;
}

// The text starts with a newline before the section header, so it can be appended right after the
// settings file's last line. Both %1 take the same absolute dev path: for folder /demo this gives
// COM1=/demo/dev/comandera-cocina.
QString serialPortsSettings(const QString &programFolder)
{
    const QString dev = QDir(programFolder).absoluteFilePath(QStringLiteral("dev"));
    return QStringLiteral("\n[PuertosSerie]\n"
                          "COM1=%1/comandera-cocina\n"
                          "COM2=%1/comandera-barra\n")
        .arg(dev);
}

} // namespace sample
