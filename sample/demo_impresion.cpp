/*
 * Fills the printing demo tables in a fixed order: voucher types, VAT conditions and two ledger
 * accounts, printing keys, printer rows for every workstation, report files, then nine vouchers of
 * point of sale 0007 with their lines, and last the receipts applied to them and their accounting
 * entries. Every table is written through a prepared Insert whose row() binds values by position,
 * so each brace list must match the placeholders of its SQL in count and order. Only fillImpresion
 * is visible outside this file, and it returns the voucher counts that comprobantes computes.
 */
#include "sample/demo_impresion.h"

#include "sample/demo_data.h"
#include "sample/sqlite_writer.h"

#include <iterator>

namespace sample {

namespace {

// Converts the UTF-8 literals of the row tables so accented names such as "CRÉDITO" reach the
// database intact.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A null pointer in a row table stands for an SQL NULL column; any other string is bound as text.
Value opt(const char *utf8)
{
    return utf8 ? Value(u(utf8)) : Value();
}

void tipos(SqliteFile &db)
{
    // The fourth placeholder is always bound to 0 in the loop and the fifth column is the literal
    // 0, so only the four-character code, the description and the group vary from row to row.
    Insert insert(db, QStringLiteral("INSERT INTO TA_COMPROBANTES VALUES (?, ?, ?, ?, 0)"));
    static const char *const filas[][3] = {
        { "CBCT", "RECIBO DE CONTADO", "Ventas" },
        { "CBFP", "RECIBO DE PROFORMA", "Ventas" },
        { "PG", "PAGO A PROVEEDOR", "Compras" },
        { "AJ", "AJUSTE DE STOCK", "STOCK" },
    };
    for (const auto &f : filas)
        insert.row({ fixedCode(u(f[0]), 4), u(f[1]), u(f[2]), qint64(0) });

    // The VAT condition codes are bound as text, not as integers.
    Insert iva(db, QStringLiteral("INSERT INTO TA_CONDIVA VALUES (?, ?)"));
    iva.row({ u("1"), u("RESPONSABLE INSCRIPTO") });
    iva.row({ u("4"), u("EXENTO") });
    iva.row({ u("5"), u("CONSUMIDOR FINAL") });
    iva.row({ u("6"), u("RESPONSABLE MONOTRIBUTO") });

    // Both accounts are of type 'G', so the MV_CPTE account subquery below, which takes the lowest
    // code of type 'C', never picks them.
    Insert cuentas(db,
        QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, TipoCuenta, Dada_De_Baja) "
                       "VALUES (?, ?, 'G', 0)"));
    cuentas.row({ u("1104"), u("TARJETAS DE CRÉDITO A COBRAR") });
    cuentas.row({ u("1105"), u("CAJA MOSTRADOR") });
}

void claves(SqliteFile &db)
{
    // Every key goes into group IMPRESION; the third column stays NULL unless the row gives a
    // ValorAux.
    Insert insert(db,
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo, "
                       "PoliticaNegocio) VALUES (?, ?, ?, 'IMPRESION', 0)"));
    static const char *const filas[][3] = {
        { "COPIAS_EFACTURA", "2", nullptr },
        { "PROVINCIA", "SANTA FE", nullptr },
        { "NROINGRESOSBRUTOS", "021-334455-7", nullptr },
        { "INICIOACTIVIDADES", "01/04/1998", nullptr },
        { "IMPRESIONPAGOSCONSUBREPORTE", "SI", nullptr },
        // Extra tickets of an "NP": rubros 1 and 4 of any business unit, on the kitchen printer.
        { "NPS_IMPRESION_COCINA", "COCINA|USB002", "1,4|" },
    };
    // opt(f[2]) turns the nullptr of the plain keys into NULL, so only NPS_IMPRESION_COCINA gets
    // the text "1,4|".
    for (const auto &f : filas)
        insert.row({ u(f[0]), u(f[1]), opt(f[2]) });
}

// Every workstation (USUARIO NULL): printer, copies, lines and default destination.
void impresoras(SqliteFile &db)
{
    // USUARIO is the literal NULL, so each row applies to all workstations; six values are bound
    // per row.
    Insert insert(db,
        QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, "
                       "CantLineas, DestinoDefault) VALUES (?, ?, NULL, ?, ?, ?, ?)"));
    static const struct
    {
        const char *tc, *letra, *impresora;
        int copias, lineas;
        const char *destino;
    } filas[] = {
        { "FC", "A", "HP LaserJet|USB001", 3, 24, "Impresora" },
        { "FC", "B", "HP LaserJet|USB001", 2, 24, "Pantalla" },
        { "NC", "A", "HP LaserJet|USB001", 2, 24, "Pantalla" },
        { "NC", "B", "HP LaserJet|USB001", 2, 24, "Pantalla" },
        { "ND", "A", "HP LaserJet|USB001", 2, 24, "Pantalla" },
        { "ND", "B", "HP LaserJet|USB001", 2, 24, "Pantalla" },
        { "FP", "X", "HP LaserJet|USB001", 1, 24, "Pantalla" },
        { "NP", "X", "HP LaserJet|USB001", 1, 30, "Impresora" },
        { "PE", "X", "COCINA|COM1", 1, 0, "Comandera : COCINA" },
        { "RM", "R", "Epson LX-350|LPT1", 3, 18, "Impresora" },
        { "OT", "X", "HP LaserJet|USB001", 1, 30, "Pantalla" },
        { "CBCT", "X", "HP LaserJet|USB001", 2, 0, "Pantalla" },
        { "CBFP", "X", "HP LaserJet|USB001", 2, 0, "Pantalla" },
        { "CB", "X", "HP LaserJet|USB001", 1, 0, "Pantalla" },
        { "OPG", "X", "HP LaserJet|USB001", 1, 0, "Pantalla" },
        { "PG", "X", "HP LaserJet|USB001", 1, 0, "Pantalla" },
        { "AJ", "X", "HP LaserJet|USB001", 1, 40, "Pantalla" },
        { "FCC", "A", "HP LaserJet|USB001", 1, 0, "Pantalla" },
        { "FCC", "B", "HP LaserJet|USB001", 1, 0, "Pantalla" },
        { "OC", "X", "HP LaserJet|USB001", 1, 0, "Pantalla" },
    };
    // Copies and lines are widened to qint64 so they bind as integers; a lines value of 0 is
    // stored as 0, not as NULL.
    for (const auto &f : filas)
        insert.row({ fixedCode(u(f.tc), 4), u(f.letra), u(f.impresora), qint64(f.copias),
            qint64(f.lineas), u(f.destino) });
}

// Report files of the keys the demo's voucher types reach (bare names: the program folder).
void reportes(SqliteFile &db)
{
    // Six columns per row: key, description and four report names; opt turns the nullptr cells
    // into NULL.
    Insert insert(db, QStringLiteral("INSERT INTO TA_REPORTES VALUES (?, ?, ?, ?, ?, ?)"));
    static const char *const filas[][6] = {
        { "FC-A", "FACTURA A", "FC-A", "FC-A-DUP", "FC-A-TRIP", nullptr },
        { "FC-B", "FACTURA B", "Factura", nullptr, nullptr, nullptr },
        { "NC-A", "NOTA DE CRÉDITO A", "Factura", nullptr, nullptr, nullptr },
        { "NC-B", "NOTA DE CRÉDITO B", "Factura", nullptr, nullptr, nullptr },
        { "ND-A", "NOTA DE DÉBITO A", "Factura", nullptr, nullptr, nullptr },
        { "ND-B", "NOTA DE DÉBITO B", "Factura", nullptr, nullptr, nullptr },
        { "FP-X", "FACTURA PROFORMA", "Factura", nullptr, nullptr, nullptr },
        { "NP-X", "NOTA DE PEDIDO", "Factura", nullptr, nullptr, nullptr },
        { "RM-R", "REMITO", "RM-R", nullptr, nullptr, nullptr },
        { "OT-X", "ORDEN DE TRABAJO", "OT-X", nullptr, nullptr, nullptr },
        { "COMANDA", "COMANDA", "COMANDA", nullptr, nullptr, nullptr },
        { "COMANDA_COCINA", "COMANDA DE COCINA", "COMANDA", nullptr, nullptr, nullptr },
        { "COMANDA_BAR", "COMANDA DE BARRA", "COMANDA", nullptr, nullptr, nullptr },
        { "COMANDA_BAR2", "COMANDA DE BARRA 2", "COMANDA", nullptr, nullptr, nullptr },
        { "STK5", "MOVIMIENTO DE STOCK", "STK5", nullptr, nullptr, nullptr },
        { "CBCT-X", "RECIBO DE CONTADO", "Recibo", nullptr, nullptr, nullptr },
        { "CBFP-X", "RECIBO DE PROFORMA", "Recibo", nullptr, nullptr, nullptr },
        { "OPG-X", "ORDEN DE PAGO", "OPG-X", nullptr, nullptr, nullptr },
        { "FCC-A", "FACTURA DE COMPRA A", "CpteCompras", nullptr, nullptr, nullptr },
        { "FCC-B", "FACTURA DE COMPRA B", "CpteCompras", nullptr, nullptr, nullptr },
        { "NCC-A", "NOTA DE CRÉDITO DE COMPRA A", "CpteCompras", nullptr, nullptr, nullptr },
        { "NCC-B", "NOTA DE CRÉDITO DE COMPRA B", "CpteCompras", nullptr, nullptr, nullptr },
        { "OC-X", "ORDEN DE COMPRA", "CpteCompras", nullptr, nullptr, nullptr },
    };
    for (const auto &f : filas)
        insert.row({ u(f[0]), u(f[1]), opt(f[2]), opt(f[3]), opt(f[4]), opt(f[5]) });
}

// Fixed vouchers of point of sale 0007, business unit 1, dated 14/06/2024.
ImpresionCounts comprobantes(SqliteFile &db)
{
    // Both fields start at zero and are set only after the header inserts have succeeded.
    ImpresionCounts counts;
    // Date, business unit, currency, exchange rate, VAT condition and Anulado are literals. The
    // account is the lowest client code present when the statement runs, and it is NULL if no
    // account of type 'C' exists yet.
    Insert cpte(db,
        QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, IdComplemento, Fecha, Cuenta, "
                       "Nombre, UNegocio, Moneda, Cotizacion, ImporteNeto, ImporteIva, Importe, "
                       "CondicionIva, Anulado) VALUES (?, ?, 0, '2024-06-14 00:00:00', "
                       "(SELECT MIN(Codigo) FROM MA_CUENTAS WHERE TipoCuenta = 'C'), ?, '   1', "
                       "' 1', 1, ?, ?, ?, 1, 0)"));
    static const struct
    {
        const char *tc, *id, *nombre;
        qint64 neto, iva; // cents
    } filas[] = {
        { "FC", "000700000001A", "CONSTRUCTORA D'ANGELO S.A.", 125000, 26250 },
        { "FC", "000700000002A", "METALÚRGICA DEL LITORAL S.R.L.", 80000, 16800 },
        { "FP", "000700000001X", "CONSTRUCTORA D'ANGELO S.A.", 50000, 10500 },
        { "NP", "000700000001X", "CONSTRUCTORA D'ANGELO S.A.", 0, 0 },
        { "CBCT", "000700000001X", "CONSTRUCTORA D'ANGELO S.A.", 151250, 0 },
        { "CBCT", "000700000002X", "CONSTRUCTORA D'ANGELO S.A.", 20000, 0 },
        { "CBFP", "000700000001X", "CONSTRUCTORA D'ANGELO S.A.", 60500, 0 },
        { "AS", "000700000001X", "ASIENTO DE APERTURA DE CAJA", 0, 0 },
        { "AJ", "000700000001X", "AJUSTE POR INVENTARIO", 0, 0 },
    };
    // The total is added in cents before conversion. For example 125000 + 26250 = 151250, that is
    // 1512.50, which is the amount the first cash receipt applies in pagos.
    for (const auto &f : filas)
        cpte.row({ fixedCode(u(f.tc), 4), u(f.id), u(f.nombre), Money::cents(f.neto),
            Money::cents(f.iva), Money::cents(f.neto + f.iva) });
    // Counts the header rows just inserted, nine in all, so the count follows any change to the
    // table.
    counts.vouchers = int(std::size(filas));
    // Matches the single electronic row inserted next by hand; adding another electronic voucher
    // means changing both places.
    counts.electronicVouchers = 1;
    // The CAE row refers to the second A invoice. Its TC 'FC  ' is padded by hand to four
    // characters and must stay equal to the TC that fixedCode wrote for that header.
    db.exec(QStringLiteral(
        "INSERT INTO MV_CPTE_ELECTRONICOS (TC, IdComprobante, Fecha_Cpte, CAE, Vencimiento_CAE, "
        "Resultado) VALUES ('FC  ', '000700000002A', '2024-06-14 00:00:00', '74241234567890', "
        "'2024-06-24 00:00:00', 'A')"));

    // Lines: the order note gets two articles of rubro 1, one of rubro 4 and one of rubro 2;
    // the stock adjustment two articles of rubro 1.
    const QString lineas = QStringLiteral(
        "INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, Descripcion, "
        "Cantidad, CantidadPreparada, CantidadAFacturar, Importe_S_Iva, Importe) "
        "SELECT '%1', '000700000001X', 0, IdArticulo, Descripcion, %2, 0, %2, Precio, "
        "Precio * 1.21 FROM MA_ARTICULOS WHERE IdRubro = '%3' AND Insumo = 0 "
        "ORDER BY IdArticulo LIMIT %4");
    // QString::arg replaces every occurrence of the lowest marker, so %2 fills both Cantidad and
    // CantidadAFacturar. Here each of the first two non-supply articles of rubro '   1', in
    // IdArticulo order, gets quantity 2. These SELECTs read MA_ARTICULOS, which must already be
    // filled, and they add no line if the rubro has no articles.
    db.exec(lineas.arg(QStringLiteral("NP  ")).arg(2).arg(QStringLiteral("   1")).arg(2));
    db.exec(lineas.arg(QStringLiteral("NP  ")).arg(1).arg(QStringLiteral("   4")).arg(1));
    db.exec(lineas.arg(QStringLiteral("NP  ")).arg(3).arg(QStringLiteral("   2")).arg(1));
    // Each of the adjustment's two lines gets quantity -1.
    db.exec(lineas.arg(QStringLiteral("AJ  ")).arg(-1).arg(QStringLiteral("   1")).arg(2));
    return counts;
}

// Receipts applied to the vouchers they pay, and the accounting lines of the receipts and of
// the manual entry.
void pagos(SqliteFile &db)
{
    // Branch '0007' and letter 'X' are fixed for the receipt, while the paid voucher's type,
    // number, letter and amount vary; six values are bound per row.
    Insert aplic(db,
        QStringLiteral("INSERT INTO mv_aplicacion (tc, Sucursal, Numero, Letra, tc_origen, "
                       "sucursal_origen, numero_origen, letra_origen, Importe) VALUES "
                       "(?, '0007', ?, 'X', ?, '0007', ?, ?, ?)"));
    // The invoice 0007-00000001-A: cash 1000 and card 512.50.
    aplic.row({ fixedCode(u("CBCT"), 4), u("00000001"), fixedCode(u("FC"), 4), u("00000001"),
        u("A"), Money::cents(151250) });
    // The pro-forma 0007-00000001-X: a card receipt of its own type, and a cash receipt of the
    // other type that its print does not see.
    aplic.row({ fixedCode(u("CBFP"), 4), u("00000001"), fixedCode(u("FP"), 4), u("00000001"),
        u("X"), Money::cents(60500) });
    // This 200.00 cash receipt is of type CBCT but is applied to the pro-forma.
    aplic.row({ fixedCode(u("CBCT"), 4), u("00000002"), fixedCode(u("FP"), 4), u("00000001"),
        u("X"), Money::cents(20000) });

    // MES_OPERATIVO 6, PERIODO 2024 and the date are literals; nine values are bound per row.
    Insert asiento(db,
        QStringLiteral(
            "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], "
            "MES_OPERATIVO, "
            "PERIODO, FECHA, RENGLON, CUENTA, LEYENDA, IMPORTE, [DEBE-HABER], MEDIODEPAGO) VALUES "
            "(?, '0007', ?, 'X', ?, 6, 2024, '2024-06-14 00:00:00', ?, ?, ?, ?, ?, ?)"));
    static const struct
    {
        const char *tc, *numero;
        int asiento, renglon;
        const char *cuenta, *leyenda;
        qint64 cents;
        const char *dh, *medio;
    } filas[] = {
        { "CBCT", "00000001", 1, 1, "1101", "COBRO EN EFECTIVO", 100000, "D", "EF" },
        { "CBCT", "00000001", 1, 2, "1104", "COBRO CON TARJETA", 51250, "D", "TJ" },
        { "CBCT", "00000001", 1, 3, "1201", "CANCELA FACTURA 0007-00000001", 151250, "H", nullptr },
        { "CBCT", "00000002", 1, 1, "1101", "COBRO EN EFECTIVO", 20000, "D", "EF" },
        { "CBCT", "00000002", 1, 2, "1201", "A CUENTA PROFORMA", 20000, "H", nullptr },
        { "CBFP", "00000001", 1, 1, "1104", "COBRO CON TARJETA", 60500, "D", "TJ" },
        { "CBFP", "00000001", 1, 2, "1201", "CANCELA PROFORMA", 60500, "H", nullptr },
        { "AS", "00000001", 1, 1, "1101", "APERTURA DE CAJA", 5000000, "D", nullptr },
        { "AS", "00000001", 1, 2, "1102", "RETIRO DEL BANCO", 5000000, "H", nullptr },
        { "AS", "00000001", 2, 1, "5201", "GASTOS DE LIMPIEZA", 1815000, "D", nullptr },
        { "AS", "00000001", 2, 2, "1101", "PAGO EN EFECTIVO", 1815000, "H", nullptr },
    };
    // Each entry balances. Receipt CBCT 1 debits 100000 + 51250 = 151250 cents and credits 151250.
    // The credit lines carry nullptr as medio, which opt turns into NULL.
    for (const auto &f : filas)
        asiento.row({ fixedCode(u(f.tc), 4), u(f.numero), qint64(f.asiento), qint64(f.renglon),
            u(f.cuenta), u(f.leyenda), Money::cents(f.cents), u(f.dh), opt(f.medio) });
}

} // namespace

ImpresionCounts fillImpresion(SqliteFile &db)
{
    // The steps run in this order, with pagos last after the vouchers exist; comprobantes is the
    // only step that returns counts.
    tipos(db);
    claves(db);
    impresoras(db);
    reportes(db);
    const ImpresionCounts counts = comprobantes(db);
    pagos(db);
    return counts;
}

} // namespace sample
