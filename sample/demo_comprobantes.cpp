/*
 * Writes the demo rows of the voucher print preparation into an open SQLite file.
 * fillVoucherPrinting stores the configuration keys and two voucher types, then writes the fixed
 * vouchers with their electronic data, their observations, generated observations for random
 * vouchers, and one accounting entry. Voucher and observation amounts are gross totals split into
 * net and 21% VAT with the same rounding, so the entry's three lines match invoice
 * 0009-00000001-A. A fixed voucher's IdComprobante is the fixed point of sale, its number and its
 * letter, which is the key the observations use. writeCompanyLogo separately draws the logo image
 * and saves it under the program folder.
 */
#include "sample/demo_comprobantes.h"

#include "sample/demo_data.h"
#include "sample/sqlite_writer.h"

#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace sample {

namespace {

// One row of TA_CONFIGURACION; the key is upper-cased when it is written.
struct ConfigKey
{
    const char *key;
    const char *value;
};

// Keys read by the print preparation (stored upper case, as the configuration store keeps them).
const ConfigKey kConfiguration[] = {
    { "NoMostrarImportesEnOT", "NO" },
    { "PrintLogo_FC_NC_ND", "SI" },
    { "PrintLogo_Proforma", "NO" },
    { "PrintLogo_Otros", "SI" },
    { "FORMULARIOS_LOGO_IZQUIERDA", "NO" },
    { "RETAIL", "SI" },
    { "RobaIvaProforma", "SI" },
    { "IgnoraImportesCeroEnOC", "SI" },
    { "RutaImagenes", "IMAGENES/empresa/" },
};

// One row of MV_CPTE. Rows may share type, number and letter and differ only in complement, as the
// two RM 00000001 R rows do; origin and originType point those rows at the order NP 000900000001X.
// An ivaCondition of 1 writes a CUIT document and any other value a DNI. A non-zero afip also
// writes an electronic-voucher row.
struct Voucher
{
    const char *type;
    const char *number; // 8 digits
    const char *letter;
    int complement;
    const char *date;
    const char *currency; // "" for Null
    qint64 cents; // -1 for Null
    int afip; // 0 for Null
    int ivaCondition;
    const char *origin; // IdComprobante of the originating voucher, "" for none
    const char *originType;
    const char *name;
};

// The fixed vouchers, documented in sample/README.md.
const Voucher kVouchers[] = {
    { "OT", "00000001", "X", 0, "2024-10-01 09:30:00", "1", 18500000, 0, 1, "", "",
        "TALLERES METALURGICOS DEL SUR S.R.L." },
    { "PR", "00000001", "X", 0, "2024-10-02 11:00:00", "1", 9240050, 0, 5, "", "",
        "ROBERTO D'ANGELO" },
    { "FC", "00000001", "A", 0, "2024-10-03 10:15:00", "1", 12100000, 1, 1, "", "",
        "CONSTRUCTORA LITORAL S.A." },
    { "FC", "00000001", "B", 0, "2024-11-15 16:45:00", "2", 150050, 6, 5, "", "",
        "MARIA LAURA BIANCHI" },
    { "FC", "00000002", "B", 0, "2024-11-16 12:00:00", "2", 25000, 6, 5, "", "",
        "JORGE ALBERTO PAZ" },
    { "FP", "00000001", "A", 0, "2024-10-07 08:50:00", "1", 6050000, 0, 1, "", "",
        "AGROINSUMOS PERGAMINO S.A." },
    { "NC", "00000001", "A", 0, "2024-10-08 17:20:00", "1", 1210000, 3, 1, "", "",
        "CONSTRUCTORA LITORAL S.A." },
    { "NP", "00000001", "X", 0, "2024-09-20 10:00:00", "1", 5000000, 0, 1, "", "",
        "ESTANCIA LA PAMPITA S.A." },
    { "RM", "00000001", "R", 0, "2024-09-27 15:00:00", "1", 0, 0, 1, "000900000001X", "NP",
        "ESTANCIA LA PAMPITA S.A." },
    { "RM", "00000001", "R", 1, "2024-09-28 15:30:00", "1", 0, 0, 1, "000900000001X", "NP",
        "ESTANCIA LA PAMPITA S.A." },
    { "FC", "00000003", "A", 0, "2024-10-10 09:00:00", "1", 250000000, 201, 1, "", "",
        "SIDERURGICA DEL PARANA S.A." },
    { "ND", "00000001", "A", 0, "2024-10-11 14:10:00", "1", 363000, 2, 1, "", "",
        "TRANSPORTES RIO SALADO S.R.L." },
    { "FC", "00000004", "A", 0, "2024-10-14 10:40:00", "1", 4840000, 1, 1, "", "",
        "O'HIGGINS HNOS. S.H." },
    { "FC", "00000005", "B", 0, "2024-10-15 18:00:00", "", -1, 0, 5, "", "", "CONSUMIDOR FINAL" },
    { "FC", "00000006", "A", 0, "2024-10-16 09:05:00", "1", 987654321, 1, 1, "", "",
        "DISTRIBUIDORA MAYORISTA CENTRO S.A." },
    { "FC", "00000007", "A", 0, "2024-10-17 11:30:00", "1", 8470000, 1, 1, "", "",
        "LACTEOS DEL LITORAL S.A." },
    { "RM", "00000002", "R", 0, "2024-09-30 16:00:00", "1", 0, 0, 1, "000900000001X", "NP",
        "ESTANCIA LA PAMPITA S.A." },
};

// One row of MV_CPTE_OBSERV, keyed by type, IdComprobante and complement like the vouchers. A
// cents of 0 is stored as a zero amount; only -1 leaves both amounts Null.
struct Observation
{
    const char *type;
    const char *id; // IdComprobante
    int complement;
    const char *kind; // EN, PP, OC
    const char *text;
    qint64 cents; // -1 for Null
};

const Observation kObservations[] = {
    { "OT", "000900000001X", 0, "EN", "Equipo: compresor 50 L, motor 2 HP", -1 },
    { "PR", "000900000001X", 0, "EN", "Presupuesto válido 15 días - Taller D'Angelo", -1 },
    { "PR", "000900000001X", 0, "PP", "Precios sujetos a cambio sin previo aviso", -1 },
    { "FC", "000900000001A", 0, "EN", "Entrega en obra: Ruta 34 km 12", -1 },
    { "FC", "000900000001A", 0, "PP", "Gracias por su compra", -1 },
    { "FC", "000900000004A", 0, "EN", "Cliente: O'Higgins Hnos.", -1 },
    { "FC", "000900000004A", 0, "EN", "Segunda observación de encabezado", -1 },
    { "FC", "000900000004A", 0, "PP", "Retira: Sr. D'Alessandro", -1 },
    { "ND", "000900000001A", 0, "OC", "Flete a destino", 300000 },
    { "ND", "000900000001A", 0, "OC", "Seguro de carga bonificado", 0 },
    { "ND", "000900000001A", 0, "OC", "Peaje sin cargo", 0 },
    { "ND", "000900000001A", 0, "OC", "Demora en descarga (2 h)", 63000 },
};

// Writes every fixed voucher and, for those with an AFIP code, an electronic row, counting both
// kinds.
VoucherPrintingCounts insertVouchers(SqliteFile &db)
{
    VoucherPrintingCounts counts;
    // Cuenta comes from a subquery that takes the client account at OFFSET counts.vouchers * 7 in
    // code order. The first voucher gets the first client, the second the eighth, and so on. Past
    // the last client the subquery yields Null.
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, IdComplemento, Fecha, Cuenta, "
                       "Nombre, UNegocio, Moneda, Cotizacion, ImporteNeto, ImporteIva, Importe, "
                       "CodCpteAfip, DocumentoTipo, DocumentoNumero, CondicionIva, "
                       "ComprobanteOrigen, TcOrigen, Anulado) "
                       "VALUES (?, ?, ?, ?, (SELECT Codigo FROM MA_CUENTAS WHERE TipoCuenta = 'C' "
                       "ORDER BY Codigo LIMIT 1 OFFSET ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "0)"));
    Insert electronic(db,
        QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IdComprobante, Fecha_Cpte, CAE, "
                       "Vencimiento_CAE, Resultado) VALUES (?, ?, ?, ?, ?, 'A')"));
    // Numbers the electronic vouchers from 1 so that each gets a distinct CAE.
    int cae = 0;
    for (const Voucher &v : kVouchers) {
        const QString type = fixedCode(text(v.type), 4);
        const QString id = text(kFixedPointOfSale) + text(v.number) + text(v.letter);
        const bool company = v.ivaCondition == 1;
        const QString currency = text(v.currency);
        const bool dollars = currency == QLatin1String("2");
        Value net;
        Value vat;
        Value total;
        if (v.cents >= 0) {
            // Net is the gross divided by 1.21, rounded to the nearest cent by adding 60 (about
            // half of 121) before the integer division. VAT takes the remainder, so net plus VAT
            // always equals the gross. Example: 12100000 gives (1210000000 + 60) / 121 = 10000000
            // net and 2100000 VAT; 150050 gives 124008 net and 26042 VAT. With cents -1, all three
            // amounts stay Null.
            const qint64 netCents = (v.cents * 100 + 60) / 121;
            net = Money::cents(netCents);
            vat = Money::cents(v.cents - netCents);
            total = Money::cents(v.cents);
        }
        // Moneda and Cotizacion are Null together when currency is empty. Currency "2" is quoted
        // at 1020.25 and any other currency at 1.0. The offset is read before counts.vouchers is
        // incremented, so the first voucher uses offset 0.
        insert.row({ type, id, qint64(v.complement), text(v.date), qint64(counts.vouchers * 7),
            text(v.name), fixedCode(QStringLiteral("1"), 4),
            currency.isEmpty() ? Value() : Value(fixedCode(currency, 2)),
            currency.isEmpty() ? Value() : Value(dollars ? 1020.25 : 1.0), net, vat, total,
            v.afip ? Value(qint64(v.afip)) : Value(), company ? text("CUIT") : text("DNI"),
            company ? text("30712345679") : text("27123456784"), qint64(v.ivaCondition),
            *v.origin ? Value(text(v.origin)) : Value(),
            *v.originType ? Value(fixedCode(text(v.originType), 4)) : Value() });
        ++counts.vouchers;
        if (v.afip) {
            ++counts.electronicVouchers;
            ++cae;
            // Fecha_Cpte is the voucher's day at midnight. The CAE expires on the 28th of the same
            // month, because the first eight characters of the date are the year and month with
            // their dashes. The CAE is "7435" followed by 1000000000 + cae * 7919 padded to ten
            // digits, so the first one is 74351000007919.
            electronic.row({ type, id, text(v.date).left(10) + QStringLiteral(" 00:00:00"),
                QStringLiteral("7435%1").arg(1000000000 + cae * 7919, 10, 10, QLatin1Char('0')),
                text(v.date).left(8) + QStringLiteral("28 00:00:00") });
        }
    }
    return counts;
}

// Writes the fixed observations first, then generated ones for the random vouchers.
void insertObservations(SqliteFile &db)
{
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento, Tipo_Obs, "
                       "Observacion, Importe, Importe_S_IVA) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const Observation &o : kObservations) {
        const bool amount = o.cents >= 0;
        // Importe_S_IVA uses the same rounding as the vouchers: 300000 gives (30000000 + 60) / 121
        // = 247934.
        insert.row({ fixedCode(text(o.type), 4), text(o.id), qint64(o.complement), text(o.kind),
            text(o.text), amount ? Value(Money::cents(o.cents)) : Value(),
            amount ? Value(Money::cents((o.cents * 100 + 60) / 121)) : Value() });
    }
    // Random vouchers: every seventh has a header observation, every eleventh a footer one.
    db.exec(QStringLiteral(
        "INSERT INTO MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento, Tipo_Obs, Observacion) "
        "SELECT TC, IdComprobante, IdComplemento, 'EN', 'Entregar en horario comercial' "
        "FROM MV_CPTE WHERE ID % 7 = 0 AND IdComprobante NOT LIKE '0009%'"));
    // The NOT LIKE '0009%' filter in both statements keeps the fixed vouchers, whose point of sale
    // is 0009, out of the generated observations. A voucher whose ID is a multiple of 77 gets both
    // a header and a footer line.
    db.exec(QStringLiteral(
        "INSERT INTO MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento, Tipo_Obs, Observacion) "
        "SELECT TC, IdComprobante, IdComplemento, 'PP', 'Mercadería viaja por cuenta y orden "
        "del comprador' FROM MV_CPTE WHERE ID % 11 = 0 AND IdComprobante NOT LIKE '0009%'"));
}

// Entry 1501 of the electronic invoice 0009-00000001-A (the entries table is voucher printing's).
void insertEntries(SqliteFile &db)
{
    // The voucher key and the entry header are literals; only the line number, account, legend,
    // amount and side vary per row.
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], "
                       "MES_OPERATIVO, PERIODO, FECHA, RENGLON, CUENTA, LEYENDA, IMPORTE, "
                       "[DEBE-HABER]) VALUES ('FC  ', '0009', '00000001', 'A', 1501, 10, 2024, "
                       "'2024-10-03 00:00:00', ?, ?, ?, ?, ?)"));
    // The debit of 12100000 equals the two credits 10000000 + 2100000, which are the total, net
    // and VAT that insertVouchers derives for FC 0009-00000001-A.
    insert.row({ qint64(1), text("1301"), text("DEUDORES POR VENTAS"), Money::cents(12100000),
        text("D") });
    insert.row({ qint64(2), text("4101"), text("VENTAS"), Money::cents(10000000), text("H") });
    insert.row(
        { qint64(3), text("2105"), text("IVA DEBITO FISCAL"), Money::cents(2100000), text("H") });
}

} // namespace

VoucherPrintingCounts fillVoucherPrinting(SqliteFile &db)
{
    {
        Insert insert(db,
            QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo, "
                           "PoliticaNegocio) VALUES (?, ?, NULL, 'DATOS', 0)"));
        // Keys are upper-cased here, so PrintLogo_FC_NC_ND, for example, is stored as
        // PRINTLOGO_FC_NC_ND.
        for (const ConfigKey &k : kConfiguration)
            insert.row({ text(k.key).toUpper(), text(k.value) });
    }
    {
        Insert insert(db,
            // The voucher printing's demo may have added the type already.
            QStringLiteral("INSERT OR IGNORE INTO TA_COMPROBANTES (Codigo, Descripcion, SISTEMA, "
                           "Signo, Electronico) VALUES (?, ?, 'Ventas', 0, 0)"));
        insert.row({ fixedCode(QStringLiteral("PR"), 4), text("PRESUPUESTO") });
        insert.row({ fixedCode(QStringLiteral("NP"), 4), text("NOTA DE PEDIDO") });
    }
    // Vouchers go in before the observations and entries that refer to them by type and
    // IdComprobante.
    const VoucherPrintingCounts counts = insertVouchers(db);
    insertObservations(db);
    insertEntries(db);
    return counts;
}

QString writeCompanyLogo(const QString &programFolder)
{
    // The folder matches the RutaImagenes value written by fillVoucherPrinting.
    const QString folder = QDir(programFolder).absoluteFilePath(QStringLiteral("IMAGENES/empresa"));
    const QString path = folder + QStringLiteral("/logo.jpg");
    // The image is a 240 by 80 white canvas with a blue circle and two bars. The painter is scoped
    // so that it ends before the image is saved.
    QImage logo(240, 80, QImage::Format_RGB32);
    logo.fill(QColor(255, 255, 255));
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(24, 72, 128));
        painter.drawEllipse(QRect(8, 8, 64, 64));
        painter.setBrush(QColor(230, 140, 30));
        painter.drawRect(QRect(84, 22, 148, 14));
        painter.setBrush(QColor(24, 72, 128));
        painter.drawRect(QRect(84, 44, 110, 10));
    }
    // mkpath creates any missing parent folders; if it fails, save is not attempted. Either
    // failure throws ErrorVB 75 carrying the path.
    if (!QDir().mkpath(folder) || !logo.save(path, "JPG", 90))
        throw ErrorVB(75, QStringLiteral("No se puede escribir %1").arg(path));
    return path;
}

} // namespace sample
