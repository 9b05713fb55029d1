/*
 * Fills the lookup tables with fixed demo rows and can replace the cost centres with a generated
 * tree. fillLookupTables calls five writers in turn; articleRows reads MA_ARTICULOS, so the
 * articles must already exist. Cost-centre and position codes are prefix codes, where a code's
 * ancestors are its shorter prefixes, as 1 and 11 are for 1101. costCentreCodes builds such a tree
 * in depth-first order, and fillCostCentres deletes every TA_CCOSTO row, the fixed ones included,
 * before writing it.
 */
#include "sample/demo_consultas_tablas.h"

#include "sample/sqlite_writer.h"

#include <functional>

namespace sample {

namespace {

// Three levels by prefix; each third-level code adds two digits to its second-level parent.
void costCentres(SqliteFile &db)
{
    Insert insert(db, QStringLiteral("INSERT INTO TA_CCOSTO VALUES (?, ?)"));
    static const char *const rows[][2] = {
        { "1", "ADMINISTRACIÓN" },
        { "11", "CONTADURÍA" },
        { "1101", "CAJA Y TESORERÍA" },
        { "1102", "CUENTAS A PAGAR" },
        { "12", "RECURSOS HUMANOS" },
        { "2", "COMERCIAL" },
        { "21", "VENTAS MOSTRADOR" },
        { "22", "VENTAS MAYORISTAS" },
        { "2201", "ZONA NORTE" },
        { "2202", "ZONA SUR" },
        { "3", "OPERACIONES" },
        { "31", "DEPÓSITO CENTRAL" },
        { "32", "LOGÍSTICA" },
        { "3201", "REPARTO" },
        { "3202", "FLOTA PROPIA" },
    };
    for (const auto &r : rows)
        insert.row({ text(r[0]), text(r[1]) });
}

// Positions grow one character per level: A, A1, A11.
void positions(SqliteFile &db)
{
    Insert insert(db, QStringLiteral("INSERT INTO MA_POSICIONES VALUES (?, ?)"));
    static const char *const rows[][2] = {
        { "A", "DIRECCIÓN" },
        { "A1", "GERENCIA ADMINISTRATIVA" },
        { "A11", "JEFE DE CONTADURÍA" },
        { "A12", "AUXILIAR CONTABLE" },
        { "A2", "GERENCIA COMERCIAL" },
        { "A21", "VENDEDOR DE MOSTRADOR" },
        { "A22", "VENDEDOR VIAJANTE" },
        { "B", "DEPÓSITO" },
        { "B1", "ENCARGADO DE DEPÓSITO" },
        { "B2", "OPERARIO DE CARGA" },
    };
    for (const auto &r : rows)
        insert.row({ text(r[0]), text(r[1]) });
}

// Deposit 2 gets only every third article, with a stock of abs(Stock) % 7, so from 0 to 6. List 2
// is list 1 less 10%, rounded to two decimals; for example, 150 gives 135.
void articleRows(SqliteFile &db)
{
    // Stock in deposits 1 and 2 for every article; price lists 1 and 2.
    db.exec(QStringLiteral(
        "INSERT INTO MA_DEPOSITOS_STOCK (IdArticulo, Deposito, Stock) "
        "SELECT IdArticulo, '   1', Stock FROM MA_ARTICULOS;"
        "INSERT INTO MA_DEPOSITOS_STOCK (IdArticulo, Deposito, Stock) "
        "SELECT IdArticulo, '   2', abs(Stock) % 7 FROM MA_ARTICULOS WHERE rowid % 3 = 0;"
        "INSERT INTO MA_PRECIOS SELECT IdArticulo, 1, Precio FROM MA_ARTICULOS;"
        "INSERT INTO MA_PRECIOS SELECT IdArticulo, 2, round(Precio * 0.9, 2) FROM MA_ARTICULOS"));
    // A family whose middle level is missing: 0703 does not exist.
    db.exec(QStringLiteral("INSERT INTO TA_FAMILIAS VALUES ('070301', 'MANGUERAS Y ACOPLES')"));
}

void recipients(SqliteFile &db)
{
    // leftJustified pads with blanks but does not truncate, and every value here fits its width:
    // OBRA-LAS-TOSCAS, at 15 characters, becomes 16.
    Insert insert(db, QStringLiteral("INSERT INTO MA_DESTINATARIOS VALUES (?, ?, ?, ?, ?)"));
    static const char *const rows[][5] = {
        { "C001", "ENTREGA-01", "SUC01", "DEPÓSITO NORTE", "Ruta 8 km 52, Pilar" },
        { "C001", "ENTREGA-02", "SUC02", "LOCAL CENTRO", "Av. Rivadavia 1234, CABA" },
        { "C002", "OBRA-LAS-TOSCAS", "OB1", "OBRA LAS TOSCAS", "Calle 12 y 45, La Plata" },
        { "C003", "D'ALESSANDRO", "CASA", "D'ALESSANDRO HNOS.", "Mitre 455, Quilmes" },
    };
    // Stored at their widths, so that Cliente + Codigo + Sucursal is 26 characters.
    for (const auto &r : rows)
        insert.row({ text(r[0]).leftJustified(4), text(r[1]).leftJustified(16),
            text(r[2]).leftJustified(6), text(r[3]), text(r[4]) });
}

void otherTables(SqliteFile &db)
{
    {
        Insert insert(db,
            QStringLiteral(
                "INSERT INTO MA_EMAIL (Evento, Descripcion, Destinatarios) VALUES (?, ?, ?)"));
        insert.row({ text("FACTURA"), text("Envío de facturas"), text("ventas@ferreteria.test") });
        insert.row(
            { text("PEDIDO"), text("Pedidos a proveedores"), text("compras@ferreteria.test") });
        insert.row(
            { text("RECIBO"), text("Recibos de cobranza"), text("cobranzas@ferreteria.test") });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO VT_MAPINFO_CALLES VALUES (?, ?)"));
        for (const char *c :
            { "AV. RIVADAVIA", "AV. SAN MARTÍN", "BELGRANO", "MITRE", "SARMIENTO", "O'HIGGINS" })
            insert.row({ text(c), text("CABA") });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO MAPINFO_LOCALIDADES VALUES (?, ?, ?)"));
        insert.row({ text("PILAR"), text("PILAR"), text("1629") });
        insert.row({ text("LA PLATA"), text("LA PLATA"), text("1900") });
        insert.row({ text("QUILMES"), text("QUILMES"), text("1878") });
        insert.row({ text("SAN ISIDRO"), text("SAN ISIDRO"), text("1642") });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO MV_TROPA VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.row({ qint64(101), text("2024-03-04 00:00:00"), text("DTE-000101"), text("AB123CD"),
            text("RUIZ, MARIO"), text("G-5501"), text("20-12345678-9") });
        insert.row({ qint64(102), text("2024-03-11 00:00:00"), text("DTE-000102"), text("AC456EF"),
            text("PAZ, JORGE"), text("G-5502"), text("20-23456789-0") });
    }
    {
        Insert insert(
            db, QStringLiteral("INSERT INTO MV_TROPA_STOCK VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Both stock rows refer to lot 101 of MV_TROPA; lot 102 has no stock rows.
        insert.row({ qint64(1), qint64(101), text("NOVILLO"), qint64(1), text("D"), 112.5,
            text("FRIGORÍFICO SUR"), text("2024-03-05 00:00:00"), qint64(7) });
        insert.row({ qint64(2), qint64(101), text("NOVILLO"), qint64(1), text("I"), 110.0,
            text("FRIGORÍFICO SUR"), text("2024-03-05 00:00:00"), qint64(7) });
    }
}

} // namespace

QStringList costCentreCodes(int n)
{
    QStringList codes;
    // std::function lets the lambda call itself. It captures codes by reference, so each call sees
    // the running count.
    std::function<void(const QString &, int)> visit = [&](const QString &code, int depth) {
        // The count is checked on entry and in the loop, so no code is added past n; an n of zero
        // or less yields an empty list.
        if (codes.size() >= n)
            return;
        codes.append(code);
        // Depth-5 codes have five digits and no children, so at most 9 × 11111 = 99999 codes
        // exist.
        if (depth == 5)
            return;
        for (int d = 0; d < 10 && codes.size() < n; ++d)
            visit(code + QString::number(d), depth + 1);
    };
    // Roots run from 1 to 9, never 0. Example with n = 3: "1", "10", "100".
    for (int d = 1; d <= 9 && codes.size() < n; ++d)
        visit(QString::number(d), 1);
    return codes;
}

void fillCostCentres(SqliteFile &db, int n)
{
    // This also removes the fixed centres written by costCentres.
    db.exec(QStringLiteral("DELETE FROM TA_CCOSTO"));
    Insert insert(db, QStringLiteral("INSERT INTO TA_CCOSTO VALUES (?, ?)"));
    for (const QString &code : costCentreCodes(n))
        insert.row({ code, QStringLiteral("CENTRO DE COSTO ") + code });
}

void fillLookupTables(SqliteFile &db)
{
    costCentres(db);
    positions(db);
    articleRows(db);
    recipients(db);
    otherTables(db);
}

} // namespace sample
