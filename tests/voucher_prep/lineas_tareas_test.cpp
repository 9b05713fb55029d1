// Task and work-diary lines ("TA" rows) of the fixed work order and quotation.
#include "tests/voucher_prep/prep_fixture.h"

#include "core/config.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Must match the key the fixture's SetUp sets ("PC-CAJA1" and "ana" joined by "|"), or tareas
// finds no rows.
const QString kUsuario = QStringLiteral("PC-CAJA1|ana");
// The columns read, in order; banda, relleno and ta must list the same names in the same order,
// since filas joins "name=value" pairs by "|" in this order.
const QString kColumnas
    = QStringLiteral("Tipo,Seccion,Columna1,Columna2,Columna3,Columna4,Columna5,Columna6,Columna7,"
                     "Columna8,Columna17,CANTIDAD_ORIGEN,PieDePagina");
// Expected in front of the task texts that hold a line break ("\r\n"); one-line texts such as
// T01's have no prefix.
const QString kRtf = QStringLiteral("{\\rtf1\\ansi\\deff0 ");

class LineasTareas : public preptest::PrepTest
{
protected:
    void SetUp() override
    {
        PrepTest::SetUp();
        // Two decimals, so amounts read like "12500,00" and "1041,67".
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
    }
    QStringList tareas(const QString &tc)
    {
        // Only filler (3), band (M) and task (TA) rows are kept, so other rows of the voucher
        // cannot shift the indices the tests use.
        return filas(
            kUsuario, kColumnas, QStringLiteral("TC = '%1' AND Tipo IN ('3', 'M', 'TA')").arg(tc));
    }
    static QString banda(const QString &titulo)
    {
        // A band row carries only its type and its title in Seccion; every other column is Null.
        return QStringLiteral("Tipo=M|Seccion=") + titulo
            + QStringLiteral("|Columna1=~|Columna2=~|Columna3=~|Columna4=~|Columna5=~|Columna6=~|"
                             "Columna7=~|Columna8=~|Columna17=~|CANTIDAD_ORIGEN=~|PieDePagina=~");
    }
    static QString relleno()
    {
        // A filler row: type 3 with every other column Null.
        return QStringLiteral("Tipo=3|Seccion=~|Columna1=~|Columna2=~|Columna3=~|Columna4=~|"
                              "Columna5=~|Columna6=~|Columna7=~|Columna8=~|Columna17=~|"
                              "CANTIDAD_ORIGEN=~|PieDePagina=~");
    }
    static QString ta(const QString &tarea, const QString &texto, const QString &horas,
        const QString &valor, const QString &total, const QString &sinIva)
    {
        // Columna3 is a single blank, and Columna8 onwards are Null. The arguments fill Columna1,
        // 2, 4, 5, 6 and 7 in that order.
        return QStringLiteral("Tipo=TA|Seccion=~|Columna1=%1|Columna2=%2|Columna3= |Columna4=%3|"
                              "Columna5=%4|Columna6=%5|Columna7=%6|Columna8=~|Columna17=~|"
                              "CANTIDAD_ORIGEN=~|PieDePagina=~")
            .arg(tarea, texto, horas, valor, total, sinIva);
    }
};

TEST_F(LineasTareas, WorkOrderRowsWithTheAmountSwitchOffAndOn)
{
    const QStringList esperado = {
        relleno(),
        banda(QStringLiteral("Detalles de Tareas a Realizar")),
        relleno(),
        ta(QStringLiteral("T01"), QStringLiteral("Desarme y limpieza del compresor"),
            QStringLiteral("01:30"), QStringLiteral("12500,00"), QStringLiteral("18750,00"),
            QStringLiteral("10330,60")),
        ta(QStringLiteral("T02"),
            kRtf
                + QString::fromUtf8(
                    "Cambio de válvula de retención\r\n Válvula de bronce 1/2\" con junta nueva"),
            QStringLiteral("00:45"), QStringLiteral("12500,00"), QStringLiteral("9375,00"),
            QStringLiteral("10330,60")),
        ta(QStringLiteral("T03"),
            kRtf + QString::fromUtf8("Prueba de presión\r\n El cliente pidió 'urgente'"),
            QStringLiteral("00:05"), QStringLiteral("12500,00"), QStringLiteral("1041,67"),
            QStringLiteral("10330,60")),
    };
    // The key splits into point of sale "0009", number "00000001" and letter "X".
    ASSERT_TRUE(preparar(QStringLiteral("OT"), QStringLiteral("000900000001X")));
    EXPECT_EQ(tareas(QStringLiteral("OT")), esperado);

    // The padded 'SI' still turns the switch on; after it only the hours column of the task rows
    // is blanked, and the amounts stay.
    demo().execute(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALOR = 'SI        ' WHERE CLAVE = 'NOMOSTRARIMPORTESENOT'"));
    ASSERT_TRUE(preparar(QStringLiteral("OT"), QStringLiteral("000900000001X")));
    QStringList oculto = esperado;
    // Starts at 3 because rows 0 to 2 are filler, band and filler, whose Columna4 is Null and must
    // stay "~".
    for (int i = 3; i < oculto.size(); ++i)
        oculto[i].replace(QRegularExpression(QStringLiteral("Columna4=[^|]*")),
            QStringLiteral("Columna4=      "));
    EXPECT_EQ(tareas(QStringLiteral("OT")), oculto);
}

// A quotation (PR) keeps its hours with the switch on: 100:00 hours × 9800 = 980000.
TEST_F(LineasTareas, QuotationKeepsItsHoursWithTheSwitchOnAndHoursCanBeDecimal)
{
    demo().execute(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALOR = 'SI        ' WHERE CLAVE = 'NOMOSTRARIMPORTESENOT'"));
    ASSERT_TRUE(preparar(QStringLiteral("PR"), QStringLiteral("000900000001X")));
    const QStringList filas = tareas(QStringLiteral("PR"));
    ASSERT_EQ(filas.size(), 4);
    EXPECT_EQ(filas[1], banda(QStringLiteral("Detalles de Tareas a Realizar")));
    EXPECT_EQ(filas[3],
        ta(QStringLiteral("T01"),
            kRtf + QStringLiteral("Rebobinado de motor 2 HP\r\n Incluye rodamientos"),
            QStringLiteral("100:00"), QStringLiteral("9800,00"), QStringLiteral("980000,00"),
            QStringLiteral("8099,17")));

    // With '.' as the hour separator the same 100 hours read "100.00" instead of "100:00".
    demo().execute(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '.' WHERE CLAVE = 'SEPARADORHORA'"));
    ASSERT_TRUE(preparar(QStringLiteral("PR"), QStringLiteral("000900000001X")));
    EXPECT_TRUE(tareas(QStringLiteral("PR")).value(3).contains(QStringLiteral("|Columna4=100.00|")))
        << tareas(QStringLiteral("PR")).value(3).toStdString();
}

// T02 has task lines, so only its own line follows the band. T09 has none, so its two diary
// entries print with amounts "0". T08 has neither, and only filler, band and filler remain.
TEST_F(LineasTareas, ATaskIdPrintsItsLinesOrElseItsDiaryOrTheBandAlone)
{
    ASSERT_TRUE(
        preparar(QStringLiteral("OT"), QStringLiteral("000900000001X"), QStringLiteral("T02")));
    QStringList filas = tareas(QStringLiteral("OT"));
    ASSERT_EQ(filas.size(), 4);
    EXPECT_TRUE(filas[3].startsWith(QStringLiteral("Tipo=TA|Seccion=~|Columna1=T02|")));

    ASSERT_TRUE(
        preparar(QStringLiteral("OT"), QStringLiteral("000900000001X"), QStringLiteral("T09")));
    EXPECT_EQ(tareas(QStringLiteral("OT")),
        (QStringList { relleno(), banda(QStringLiteral("Detalles de Tareas a Realizar")), relleno(),
            ta(QStringLiteral("T09"),
                kRtf
                    + QStringLiteral("Relevamiento del equipo\r\n Visita "
                                     "del técnico a planta"),
                QStringLiteral("02:00"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0")),
            ta(QStringLiteral("T09"), QStringLiteral("Presupuesto de repuestos"),
                QStringLiteral("00:30"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("0")) }));

    ASSERT_TRUE(
        preparar(QStringLiteral("OT"), QStringLiteral("000900000001X"), QStringLiteral("T08")));
    EXPECT_EQ(tareas(QStringLiteral("OT")),
        (QStringList {
            relleno(), banda(QStringLiteral("Detalles de Tareas a Realizar")), relleno() }));
}

// An invoice with no tasks gets neither TA rows nor the band.
TEST_F(LineasTareas, VoucherWithoutTasksGetsNoBandAndOtherTypesAreRealised)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Tipo = 'TA' OR "
                                    "Seccion LIKE 'Detalles de Tareas%'")),
        0);
    // 'FC  ' is padded to four characters, as 'OT  ' is below, to match the stored TC.
    demo().execute(QStringLiteral("UPDATE MV_CPTETAREAS SET TC = 'FC  ', IdComprobante = "
                                  "'000900000001A' WHERE IdTarea = 'T03'"));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    // Once a task belongs to the invoice, the band appears with the title "Realizadas", not the
    // work order's "a Realizar".
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Seccion = 'Detalles "
                                    "de Tareas Realizadas'")),
        1);
}

} // namespace

namespace {

// A column whose value raises an error (hours beyond the 32-bit range: overflow) is left out;
// the rest of that line and the lines after it are written.
TEST_F(LineasTareas, AFailingColumnIsLeftOutAndTheLineStillWritten)
{
    // 99999999999 does not fit in 32 bits, so reading T01's hours fails.
    demo().execute(QStringLiteral("UPDATE MV_CPTETAREAS SET Horas = 99999999999 WHERE TC = 'OT  ' "
                                  "AND IdComprobante = '000900000001X' AND IdTarea = 'T01'"));
    ASSERT_TRUE(preparar(QStringLiteral("OT"), QStringLiteral("000900000001X")));
    const QStringList filas = tareas(QStringLiteral("OT"));
    // 6 rows: filler, band and filler, then T01 to T03; the failing column does not drop its line.
    ASSERT_EQ(filas.size(), 6);
    EXPECT_EQ(filas[3],
        QStringLiteral("Tipo=TA|Seccion=~|Columna1=T01|Columna2=Desarme y limpieza del compresor|"
                       "Columna3= |Columna4=~|Columna5=12500,00|Columna6=18750,00|"
                       "Columna7=10330,60|Columna8=~|Columna17=~|CANTIDAD_ORIGEN=~|"
                       "PieDePagina=~"));
    EXPECT_TRUE(filas[4].startsWith(QStringLiteral("Tipo=TA|Seccion=~|Columna1=T02|")));
    EXPECT_TRUE(filas[5].startsWith(QStringLiteral("Tipo=TA|Seccion=~|Columna1=T03|")));
}

} // namespace
