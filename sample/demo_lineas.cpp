/*
 * Inserts the line-level demo rows of the fixed vouchers: tasks and diary entries, supply lines
 * from static tables, a 500-line invoice for the benchmark, other concepts of an invoice B, and
 * customs dispatches with exchange quotations. Catalogue article codes are read back from
 * MA_ARTICULOS by catalogueArticles, so the catalogue must be filled before fillVoucherLines runs.
 * All other values come from the constant tables in this file. Amounts are passed as
 * ten-thousandths through Money, except the concepts, whose table is in hundredths and is scaled
 * by 100 when bound.
 */
#include "sample/demo_lineas.h"

#include "sample/demo_comprobantes.h"
#include "sample/demo_data.h"
#include "sample/sqlite_writer.h"

#include <sqlite3.h>

namespace sample {

namespace {

// Fixed line count of the long voucher; with it, its dispatch lot numbers stay within the 2000
// dispatches inserted later.
constexpr int kLongVoucherLines = 500;

// Puts the point-of-sale constant in front of a number and letter such as "00000001X" to form
// IdComprobante.
QString voucher(const char *numberAndLetter)
{
    return QLatin1String(kFixedPointOfSale) + QLatin1String(numberAndLetter);
}

// Wraps an amount in ten-thousandths as a Value, so 125000000 stands for 12500.0000.
Value money(qint64 tenThousandths)
{
    return Money { tenThousandths };
}

// An empty string becomes SQL NULL. The pointer itself must not be null, because it is
// dereferenced.
Value orNull(const char *utf8)
{
    return *utf8 ? Value(text(utf8)) : Value();
}

struct Task
{
    const char *type;
    const char *voucher;
    const char *task;
    const char *description;
    const char *additional;
    // Bound as given into the Horas column.
    qint64 minutes;
    qint64 rate; // ten-thousandths
    qint64 total;
    qint64 rateWithoutVat;
};

// Totals are the rate times minutes over 60. T01 gives 12500 × 90 / 60 = 18750, stored as
// 187500000. T03 gives 1041.6667, stored rounded as 10416700.
const Task kTasks[] = {
    { "OT", "00000001X", "T01", "Desarme y limpieza del compresor", "", 90, 125000000, 187500000,
        103306000 },
    { "OT", "00000001X", "T02", "Cambio de válvula de retención",
        "Válvula de bronce 1/2\" con junta nueva", 45, 125000000, 93750000, 103306000 },
    { "OT", "00000001X", "T03", "Prueba de presión", "El cliente pidió 'urgente'", 5, 125000000,
        10416700, 103306000 },
    { "PR", "00000001X", "T01", "Rebobinado de motor 2 HP", "Incluye rodamientos", 6000, 98000000,
        9800000000, 80991700 },
    // FC A 7: an invoice of services, tasks only.
    { "FC", "00000007A", "S01", "Service de compresor a tornillo", "", 240, 181500000, 726000000,
        150000000 },
    { "FC", "00000007A", "S02", "Cambio de filtros y aceite", "", 60, 121000000, 121000000,
        100000000 },
};

struct Diary
{
    const char *task;
    const char *date;
    const char *description;
    const char *notes;
    qint64 minutes;
};

// Entries of task T09 of the work order (a task without lines of its own).
const Diary kDiaries[] = {
    { "T09", "2024-10-01 10:00:00", "Relevamiento del equipo", "Visita del técnico a planta", 120 },
    { "T09", "2024-10-01 15:00:00", "Presupuesto de repuestos", "", 30 },
};

struct Line
{
    const char *type; // line's own TC
    const char *voucher;
    int complement;
    const char *article; // "" for the catalogue's n-th article
    // Used only when article is empty; it indexes the list returned by catalogueArticles.
    int catalogueIndex;
    const char *description;
    const char *unit;
    qint64 quantity; // ten-thousandths
    qint64 price; // Importe
    qint64 priceWithoutVat; // Importe_S_Iva
    qint64 vatRate; // AlicIVA, hundredths
    qint64 total;
    const char *lots;
    const char *series;
    qint64 delivered; // CantidadEntregada of order lines, -1 for Null
};

// Supply lines of the fixed vouchers; article "" takes the catalogue's article of that index.
const Line kLines[] = {
    // FC A 1: lots and series, customs dispatches, a bare bar, no lots.
    { "FC", "00000001A", 0, "", 0, "Rodamiento 6204 ZZ", "UN", 80000, 125000000, 103305800, 2100,
        1000000000, "L1|L2|L3", "5|0|2", -1 },
    { "FC", "00000001A", 0, "", 1, "Retén de aceite 35x52", "UN", 20000, 45000000, 37190100, 2100,
        90000000, "L9", "", -1 },
    { "FC", "00000001A", 0, "", 2, "Junta tórica 40 mm", "UN", 100000, 3500000, 2892600, 2100,
        35000000, "L9", "", -1 },
    { "FC", "00000001A", 0, "", 3, "Grasa de litio 1 kg", "KG", 15000, 98000000, 80991700, 2100,
        147000000, "|", "", -1 },
    { "FC", "00000001A", 0, "", 4, "Tornillo 1/4\" D'Elia", "UN", 500000, 1500000, 1239700, 2100,
        75000000, "", "", -1 },
    { "FC", "00000001A", 0, "", 5, "Válvula esférica 1\"", "UN", 10000, 350000000, 289256200, 2100,
        350000000, "DX7", "1", -1 },
    { "FC", "00000001A", 0, "SIN-CATALOGO", 0, "Artículo fuera de catálogo", "UN", 10000, 10000000,
        8264500, 2100, 10000000, "", "", -1 },
    // FP A 1: the VAT rule and the rounding of amounts.
    { "FP", "00000001A", 0, "", 6, "Fertilizante granulado", "BL", 10000, 1000000, 1000000, 2100,
        2000000, "", "", -1 },
    { "FP", "00000001A", 0, "", 7, "Etiqueta adhesiva", "UN", 10000, 5000, 5000, 2100, 5000, "", "",
        -1 },
    { "FP", "00000001A", 0, "", 8, "Precinto", "UN", 10000, 23550, 19463, 2100, 23550, "", "", -1 },
    { "FP", "00000001A", 0, "", 9, "Arandela", "UN", 10000, 23450, 19380, 2100, 23450, "", "", -1 },
    // NC A 1: lots of a credit note.
    { "NC", "00000001A", 0, "", 0, "Rodamiento 6204 ZZ (devolución)", "UN", 20000, 125000000,
        103305800, 2100, 250000000, "L1\xc3\xbf|L2", "1|0", -1 },
    // NP X 1: the order of the delivery notes; delivered in part.
    { "NP", "00000001X", 0, "", 10, "Alambre galvanizado 17/15", "RO", 100000, 450000000, 371900800,
        2100, 4500000000, "", "", 100000 },
    { "NP", "00000001X", 0, "", 11, "Varilla de O'Brien 1,2 m", "UN", 500000, 12000000, 9917400,
        2100, 600000000, "|A12|B7|", "|3|4|", 200000 },
    { "NP", "00000001X", 1, "", 12, "Tranquera de hierro 4 m", "UN", 10000, 950000000, 785124000,
        2100, 950000000, "", "", -1 },
    // RM R 2: three stock lines of a delivery note from that order.
    { "RM", "00000002R", 0, "", 6, "Poste de quebracho 2,2 m", "UN", 200000, 85000000, 70247900,
        2100, 1700000000, "", "", -1 },
    { "RM", "00000002R", 0, "", 7, "Torniquete de alambrado", "UN", 40000, 32000000, 26446300, 2100,
        128000000, "", "", -1 },
    { "RM", "00000002R", 0, "", 8, "Grampa para alambre", "KG", 25000, 54000000, 44628100, 2100,
        135000000, "", "", -1 },
};

// Other concepts of letter B (the work order and credit notes have theirs in the headers' data).
struct Concept
{
    const char *text;
    qint64 amount; // -1 Null
    qint64 amountWithoutVat;
    const char *date; // "" Null
    const char *trip;
};

// Amounts are in hundredths: 1210000 becomes 12100.0000 once insertConcepts multiplies it by 100.
// A 0 stays a zero amount, while -1 gives NULL.
const Concept kConcepts[] = {
    { "Flete Rosario - Pergamino", 1210000, 1000000, "2024-11-16 00:00:00", "V-1043" },
    { "Seguro de carga", 0, 826400, "", "" },
    { "Embalaje 'especial'", -1, -1, "", "" },
};

// Returns at most count codes of articles that have a supplier code, in IdArticulo order. Fewer
// matching rows give a shorter list, and value() past its end yields an empty QString.
QStringList catalogueArticles(SqliteFile &db, int count)
{
    QStringList codes;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("SELECT IdArticulo FROM MA_ARTICULOS WHERE "
                                          "CodigoArtProveedor IS NOT NULL ORDER BY IdArticulo "
                                          "LIMIT %1")
                               .arg(count)
                               .toUtf8();
    // A prepare failure throws ErrorVB through raiseSqlite and names the SQL text.
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        raiseSqlite(db.handle(), QString::fromUtf8(sql));
    // Collects rows until the step returns anything other than a row.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        codes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return codes;
}

void insertTasks(SqliteFile &db)
{
    Insert tasks(db,
        QStringLiteral("INSERT INTO MV_CPTETAREAS (TC, IdComprobante, IdComplemento, IdTarea, "
                       "Descripcion, DescripcionAdicional, Horas, ValorHora, Total, "
                       "ValorHora_S_Iva) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"));
    // Nine values per task. An empty additional description becomes NULL, and minutes bind as an
    // integer.
    for (const Task &t : kTasks)
        tasks.row({ fixedCode(text(t.type), 4), voucher(t.voucher), text(t.task),
            text(t.description), orNull(t.additional), t.minutes, money(t.rate), money(t.total),
            money(t.rateWithoutVat) });
    Insert diaries(db,
        QStringLiteral("INSERT INTO MV_DIARIOS (TC, IdComprobante, IdComplemento, IdTarea, Fecha, "
                       "Descripcion, Observaciones, Minutos) VALUES (?, ?, 0, ?, ?, ?, ?, ?)"));
    // Every diary entry belongs to work order OT 00000001X under its own task code.
    for (const Diary &d : kDiaries)
        diaries.row({ fixedCode(QStringLiteral("OT"), 4), voucher("00000001X"), text(d.task),
            text(d.date), text(d.description), orNull(d.notes), d.minutes });
}

void insertLines(SqliteFile &db)
{
    // Thirteen codes cover catalogueIndex 0 to 12, the range kLines uses.
    const QStringList articles = catalogueArticles(db, 13);
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                       "Descripcion, Cantidad, Importe_S_Iva, Importe, IdUnidad, AlicIVA, Total, "
                       "Nro_Lote, Nro_Serie, PorcDto, Impuestos, ControladoPor, CantidadUd, "
                       "IdUnidadBase, Equiv_UDBase, Cantidad_Origen, CantidadEntregada, Ud_Pr, "
                       "Importe_Ud) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?)"));
    for (const Line &l : kLines) {
        // A non-empty article such as "SIN-CATALOGO" is used as is. Otherwise the line takes the
        // catalogue code at that index, which is empty if the catalogue is shorter.
        const QString article = *l.article ? text(l.article) : articles.value(l.catalogueIndex);
        // Twenty-three values in placeholder order. Besides the table's fields, every line gets a
        // 5.0000 discount, zero taxes and ControladoPor "1,5". It also gets the quantity again as
        // CantidadUd and Cantidad_Origen, its unit as base unit with factor 1.0000, unit "M2", and
        // half the price, by integer division, as Importe_Ud. AlicIVA 2100 hundredths × 100 gives
        // 210000, that is 21.0000. A delivered value of -1 binds NULL.
        insert.row({ fixedCode(text(l.type), 4), voucher(l.voucher), qint64(l.complement), article,
            text(l.description), Money { l.quantity }, money(l.priceWithoutVat), money(l.price),
            text(l.unit), Money { l.vatRate * 100 }, money(l.total), orNull(l.lots),
            orNull(l.series), Money { 50000 }, money(0), text("1,5"), Money { l.quantity },
            text(l.unit), Money { 10000 }, Money { l.quantity },
            l.delivered < 0 ? Value() : Value(Money { l.delivered }), text("M2"),
            money(l.price / 2) });
    }
}

// The benchmark's voucher: 500 lines of articles spread over the catalogue; every second line
// has lots and series, every tenth a lot with a customs dispatch.
void insertLongVoucher(SqliteFile &db)
{
    // Reads up to 100000 codes, so the spread covers the catalogue up to that size.
    const QStringList articles = catalogueArticles(db, 100000);
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                       "Descripcion, Cantidad, Importe_S_Iva, Importe, IdUnidad, AlicIVA, Total, "
                       "Nro_Lote, Nro_Serie, Cantidad_Origen) "
                       "VALUES (?, ?, 0, ?, ?, ?, ?, ?, 'UN', ?, ?, ?, ?, ?)"));
    // With 5000 articles the step is 10, so line i takes article 10i. With fewer than 500 articles
    // the step is 1 and the modulo below wraps around the list.
    const int step = qMax(1, int(articles.size() / kLongVoucherLines));
    for (int i = 0; i < kLongVoucherLines; ++i) {
        QString lots;
        QString series;
        if (i % 10 == 0)
            lots = QStringLiteral("D%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        else if (i % 2 == 0) {
            lots = QStringLiteral("L%1|L%2|L%3").arg(i).arg(i + 1).arg(i + 2);
            series = QStringLiteral("2|0|1");
        }
        // The qMax guard avoids a modulo by zero when no article qualifies; the line then binds an
        // empty code. Each line is 2.0000 units at 100.0000 net and 121.0000 with 21% VAT, for a
        // total of 242.0000.
        insert.row({ fixedCode(QStringLiteral("FC"), 4), voucher("00000006A"),
            articles.value((i * step) % qMax(1, int(articles.size()))),
            QStringLiteral("Línea %1").arg(i + 1), Money { 20000 }, money(1000000), money(1210000),
            Money { 210000 }, money(2420000), lots.isEmpty() ? Value() : Value(lots),
            series.isEmpty() ? Value() : Value(series), Money { 20000 } });
    }
}

void insertConcepts(SqliteFile &db)
{
    Insert insert(db,
        QStringLiteral("INSERT INTO MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento, Tipo_Obs, "
                       "Observacion, Importe, Importe_S_IVA, FechaVj, NroViaje) "
                       "VALUES (?, ?, 0, 'OC', ?, ?, ?, ?, ?)"));
    // Every concept belongs to invoice FC 00000002B with Tipo_Obs 'OC'; an empty date or trip
    // binds NULL.
    for (const Concept &c : kConcepts)
        insert.row({ fixedCode(QStringLiteral("FC"), 4), voucher("00000002B"), text(c.text),
            c.amount < 0 ? Value() : money(c.amount * 100),
            c.amountWithoutVat < 0 ? Value() : money(c.amountWithoutVat * 100), orNull(c.date),
            orNull(c.trip) });
}

void insertDispatchesAndQuotations(SqliteFile &db)
{
    Insert dispatches(db,
        QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion, Fecha) "
                       "VALUES (?, ?, ?, '2024-08-01 00:00:00')"));
    // L9 and DX7 are the dispatch lots named on the FC A 1 lines; their texts keep the extra
    // spaces exactly as written.
    dispatches.row({ text("L9"), text("Aduana  Buenos Aires"), text("China") });
    dispatches.row({ text("DX7"), text("DGA Rosario"), text("  Brasil  ") });
    // Adds D000001 to D002000, with odd numbers from China and even ones from Alemania.
    for (int i = 1; i <= 2000; ++i)
        dispatches.row({ QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0')),
            text("Aduana Buenos Aires"), text(i % 2 ? "China" : "Alemania") });
    Insert quotations(db,
        QStringLiteral(
            "INSERT INTO TA_COTIZACION (FECHA_HORA, MONEDA2, MONEDA3) VALUES (?, ?, ?)"));
    // The quotations bind as doubles, not as Money.
    quotations.row({ text("2024-11-14 15:00:00"), 1009.5, 1090.0 });
    quotations.row({ text("2024-11-15 09:00:00"), 1015.5, 1101.0 });
    quotations.row({ text("2024-11-15 15:00:00"), 1020.25, 1105.75 });
}

} // namespace

void fillVoucherLines(SqliteFile &db)
{
    // insertLines and insertLongVoucher each read the catalogue again; no step here reads rows
    // written by another.
    insertTasks(db);
    insertLines(db);
    insertLongVoucher(db);
    insertConcepts(db);
    insertDispatchesAndQuotations(db);
}

} // namespace sample
