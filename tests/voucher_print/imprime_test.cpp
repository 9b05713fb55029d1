// Order tickets on the demo database through a socat pseudo-terminal pair: the bytes that
// reach the printer, written by hand from the ticket's byte table, and the failures as the
// operator sees them.
#include "tests/voucher_print/pty_pair.h"

#include "voucher_print/comanderas.h"
#include "voucher_print/frm_mv_ventas.h"
#include "voucher_print/imprime_en_comandera.h"

#include "core/instalacion.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/textfile.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using ModImprimeEnComandera::ImprimeEnComandera;
using testserial::cp;
using testserial::hex;

namespace {

// Control sequences the expected tickets are built from. The bytes are written out by hand and
// compared byte for byte, so any change in what the code sends fails the cases.
const QByteArray DobleCentro = hex("1B 21 20 0D 1B 61 01");
const QByteArray NormalCentro = hex("1B 21 00 0D 1B 61 01");
const QByteArray NormalDerecha = hex("1B 21 00 0D 1B 61 02");
const QByteArray NormalIzquierda = hex("1B 21 00 0D 1B 61 00");
const QByteArray DobleDerecha = hex("1B 21 20 0D 1B 61 02");
// Every complete ticket ends with Corte, and imprimir waits for it.
const QByteArray Corte = hex("1D 56 00");

// The options of a Comanderas.cfg record; flags are one byte ('\0' as never written).
struct Opciones
{
    const char *nombre = "COCINA";
    // Five bytes with a trailing blank, the exact width of the record's port field.
    QByteArray puerto = "COM1 ";
    char encabezado1 = 'S';
    const char *textoEncabezado1 = "CAFÉ DEL PLATA";
    char encabezado2 = 'S';
    const char *textoEncabezado2 = "";
    char comprobante = 'S';
    char cliente = 'S';
    char pie = 'S';
    const char *textoPie = "GRACIAS POR SU VISITA";
    char detalle = 'S';
};

// A 910-byte record for the workstation CAJA1|juan, text fields padded with blanks.
QByteArray registro(const Opciones &o)
{
    // Bytes the builder never sets stay '\0', for example 409-410 and 866-906.
    QByteArray r(910, '\0');
    // Each text is encoded with cp and padded with blanks to the field's width.
    auto texto = [&r](int desde, int ancho, const char *valor) {
        QByteArray b = cp(valor);
        b.append(QByteArray(ancho - b.size(), ' '));
        r.replace(desde, ancho, b);
    };
    // The key of the workstation the fixture sets up. A record under any other key is not found,
    // as NoRecordForThisWorkstation shows.
    texto(0, 254, "CAJA1|juan");
    texto(254, 150, o.nombre);
    // The port is copied raw, without padding, so a case can put a NUL in it.
    r.replace(404, 5, o.puerto);
    r[411] = o.encabezado1;
    texto(412, 150, o.textoEncabezado1);
    r[562] = o.encabezado2;
    texto(563, 150, o.textoEncabezado2);
    r[713] = o.comprobante;
    r[714] = o.cliente;
    r[715] = o.pie;
    texto(716, 150, o.textoPie);
    r[907] = o.detalle;
    return r;
}

using testserial::HeldLock;

class Comandera : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        // Every case writes through the pair, so without socat the case stops here.
        ASSERT_TRUE(pty.ready()) << "socat pair not made";
        testsupport::shell().machine = QStringLiteral("CAJA1");
        testsupport::shell().user = QStringLiteral("juan");
        // COM1 maps to the pair's device with a one-second timeout. COM2 maps to a path inside the
        // pair's folder that is never created, for the missing-device cases.
        puertos(QStringLiteral("COM1=%1\nCOM1.TimeOut=1\nCOM2=%2/no-existe\n")
                    .arg(pty.device(), pty.folder()));
        // tc is PE formatted by the program to width 4, and the expected tickets embed it through
        // rt::toCp1252.
        tc = gFunciones().FormatearCodigo(QStringLiteral("PE"), 4);
    }

    // Replaces the [PuertosSerie] section of the installation's Instalacion.ini.
    void puertos(const QString &claves)
    {
        const QString ini = demo().folder() + QStringLiteral("/Instalacion.ini");
        QString texto = QString::fromUtf8(testsupport::readFile(ini));
        // Everything from [PuertosSerie] on is dropped and rewritten, so that section must be the
        // file's last. If it is absent, indexOf gives -1 and left keeps the whole text.
        texto = texto.left(texto.indexOf(QStringLiteral("[PuertosSerie]")));
        testsupport::writeFile(ini, (texto + QStringLiteral("[PuertosSerie]\n") + claves).toUtf8());
        // Cleared after the write so the next read of the ini uses the ports just written.
        KoruVal2::Ini::vaciarCache();
    }

    void comanderas(const QByteArray &bytes)
    {
        testsupport::writeFile(demo().folder() + QStringLiteral("/Comanderas.cfg"), bytes);
    }

    // Prints and returns what reached the printer (up to the cut).
    QByteArray imprimir(const char *id, const QString &impresora, bool cocina, bool barra)
    {
        // Size before this print, so waitForTail looks for a cut only after bytes already
        // received. The bytes it returns still start from the beginning, as the second expectation
        // of LineWithoutArticleRowAndVoucherWithoutLines shows.
        const qsizetype antes = pty.received().size();
        ImprimeEnComandera(tc, QString::fromLatin1(id), impresora, cocina, barra);
        // The port must be closed again after each print.
        EXPECT_FALSE(FrmMvVentas::instance().MSComm1().PortOpen());
        return pty.waitForTail(Corte, 3000, antes);
    }

    QByteArray cabecera(const char *mesaYMozo) const
    {
        // Start of each ticket that has its headings on. The first heading is in DobleCentro. The
        // second line falls back to the demo's configuration because the record's second heading
        // is empty. Then come a blank line, date and time from the fixed clock without seconds,
        // and the table-and-waiter line the case passes.
        return DobleCentro + cp("CAFÉ DEL PLATA\n") + NormalCentro
            + cp("AV. SAN MARTÍN 1450 - ROSARIO\n") + NormalDerecha + "\n" + "28/12/24 21:15\n"
            + cp(mesaYMozo);
    }

    testserial::PtyPair pty;
    // Fixed at 21:15:42, so tickets read 28/12/24 21:15.
    rt::ScopedClock clock { QDateTime(QDate(2024, 12, 28), QTime(21, 15, 42)) };
    QString tc;
};

} // namespace

TEST_F(Comandera, FullTicketWithEveryFlagAndTheTwoLineItems)
{
    Opciones o;
    // A lowercase 's' still counts as yes.
    o.encabezado1 = 's';
    comanderas(registro(o));
    const QByteArray esperado = cabecera("MESA:12  Mozo:LUCAS BENÍTEZ\n") + NormalDerecha
        + rt::toCp1252(tc) + " 000400000001X\n" + NormalIzquierda + "CONSUMIDOR FINAL\n" + "\n"
        + "\n"
        // items: price line, then the description and the line total in 33 columns
        + NormalIzquierda + "[2,00 X $ 5400,00]\n" + cp("TOSTADO DE JAMÓN Y QUESO$ 10800,00\n")
        + NormalIzquierda + "[2,00 X $ 2200,00]\n" + cp("CAFÉ CON LECHE          $ 4400,00\n")
        + NormalIzquierda + "[1,00 X $ 3800,00]\n" + "LICUADO DE BANANA CON LE$ 3800,00\n"
        + NormalIzquierda + "[1,00 X $ 1500,00]\n" + "AGUA MINERAL SIN GAS 500$ 1500,00\n"
        + NormalIzquierda + "[1,00 X $ 12500,00]\n"
        + "MILANESA NAPOLITANA CON $ 12500,00\n"
        // weighable: the quantity of the line, not zero
        + NormalIzquierda + "[0,35 X $ 16000,00]\n" + "HELADO ARTESANAL POR KG $ 5600,00\n" + "\n\n"
        + DobleDerecha + "TOTAL $ 38600,00\n" + "\n" + "\n\n" + NormalCentro
        + "GRACIAS POR SU VISITA\n" + "\n\n\n" + Corte;
    EXPECT_EQ(
        imprimir("000400000001X", QStringLiteral("Comandera : cocina"), false, false), esperado);
}

TEST_F(Comandera, FullTicketWithoutFlagsUsesTheOneLineItemsInTheRightAlignedMode)
{
    Opciones o;
    // 'N', NUL, 'n' and a blank all count as no. With detalle 'N', each item is one 33-column
    // line: bracket, cut description, then the amount. The total is 7000 + 1000.
    o.encabezado1 = 'N';
    o.encabezado2 = '\0';
    o.comprobante = 'n';
    o.cliente = ' ';
    o.pie = 'N';
    o.detalle = 'N';
    comanderas(registro(o));
    const QByteArray esperado = NormalDerecha + "\n" + "28/12/24 21:15\n"
        + cp("MESA:BARRA  Mozo:TOMÁS AGÜERO\n") + "[0,50 X $ 14000,00] QUES$ 7000,00\n"
        + "[1,00 X $ 1000,00] PROPI$ 1000,00\n" + "\n\n" + DobleDerecha + "TOTAL $  8000,00\n"
        + "\n" + "\n\n" + "\n\n\n" + Corte;
    EXPECT_EQ(imprimir("000400000003X", QStringLiteral("COCINA"), false, false), esperado);
}

TEST_F(Comandera, KitchenTicketPrintsWhatIsLeftToPrepareAndNoFooter)
{
    Opciones o;
    // With cocina true, lines show quantity and description without prices. The total line is
    // empty, and the record's name framed in asterisks takes the footer's place.
    o.cliente = 'N';
    o.detalle = 'N';
    comanderas(registro(o));
    // Left out: the bar's coffee, the water (no route, nothing left), the milanesa (nothing
    // prepared recorded: null).
    const QByteArray esperado = cabecera("MESA:12  Mozo:LUCAS BENÍTEZ\n") + NormalDerecha
        + rt::toCp1252(tc) + " 000400000001X\n" + cp("1,00  TOSTADO DE JAMÓN Y QUESO\n")
        + "1,00  LICUADO DE BANANA CON LECHE\n" + "0,35  HELADO ARTESANAL POR KG\n" + "\n\n"
        + DobleDerecha + "\n" + "\n" + "** COCINA **\n" + "\n\n" + "\n\n\n" + Corte;
    EXPECT_EQ(imprimir("000400000001X", QStringLiteral("Comandera :"), true, false), esperado);
}

TEST_F(Comandera, BarTicketPrintsWhatIsLeftToServe)
{
    Opciones o;
    o.nombre = "BARRA";
    o.comprobante = 'N';
    o.detalle = 'N';
    // Two records, with BARRA second, so the lookup must go past the first.
    comanderas(registro(Opciones()) + registro(o));
    const QByteArray esperado = cabecera("MESA:4  Mozo:MARÍA DE LOS ÁN\n") + NormalIzquierda
        + cp("GÓMEZ, ANDREA\n") + "\n\n" + "2,00  CAFE EN JARRITO\n"
        + "2,00  CERVEZA TIRADA PINTA\n" + "\n\n" + DobleDerecha + "\n" + "\n" + "** BARRA **\n"
        + "\n\n" + "\n\n\n" + Corte;
    // "  Barra  " selects the BARRA record despite its blanks and case. With comprobante 'N', no
    // voucher line is printed, but the client is.
    EXPECT_EQ(imprimir("000400000002X", QStringLiteral("  Barra  "), false, true), esperado);
}

TEST_F(Comandera, LongDescriptionsAndControlCharactersInTheData)
{
    comanderas(registro(Opciones()));
    // Descriptions of 27, 28, 55 and 90 characters show the wrapping. There are 27 characters per
    // line, continuation lines are indented by six blanks, and there are at most three lines, so
    // the 90-character one loses its nine J's.
    const char *a = "AAAAAAAAAABBBBBBBBBBCCCCCCC"; // 27 characters each
    const char *b = "DDDDDDDDDDEEEEEEEEEEFFFFFFF";
    const char *c = "GGGGGGGGGGHHHHHHHHHHIIIIIII";
    // Nombre carries BEL and Transporte carries ESC. The name prints as PEREZ JUAN, and the table
    // as 5 followed by an extra blank.
    demo().execute(QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, Fecha, Cuenta, Nombre, "
                                  "UNegocio, Importe, Transporte, IdVendedor) VALUES ('%1', "
                                  "'000400000050X', '2024-12-28', '100001', 'PEREZ%2JUAN', "
                                  "'   4', 10, '5%3', '   1')")
                       .arg(tc, QChar(7), QChar(27)));
    const QStringList descripciones
        = { QString::fromLatin1(a), QString::fromLatin1(a) + QLatin1Char('Z'),
              QString::fromLatin1(a) + QString::fromLatin1(b) + QLatin1Char('Z'),
              QString::fromLatin1(a) + QString::fromLatin1(b) + QString::fromLatin1(c)
                  + QStringLiteral("JJJJJJJJJ"),
              QStringLiteral("SIN SAL") + QChar(27) + QStringLiteral("p") + QChar(1) + QChar(127) };
    for (const QString &d : descripciones)
        demo().execute(QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdArticulo, "
                                      "Descripcion, Cantidad, CantidadPreparada, "
                                      "CantidadAFacturar, Importe) VALUES ('%1', '000400000050X', "
                                      "'%2', '%3', 1, 0, 1, 10)")
                           .arg(tc, gFunciones().FormatearCodigo(QStringLiteral("900007"), 25), d));
    const QByteArray seis = "      ";
    const QByteArray esperado = cabecera("MESA:5   Mozo:RAMIRO SOSA\n") + NormalDerecha
        + rt::toCp1252(tc) + " 000400000050X\n" + NormalIzquierda + "PEREZ JUAN\n" + "\n\n"
        + NormalIzquierda + "1,00  " + a + "\n" // 27: one line
        + NormalIzquierda + "1,00  " + a + "\n" + seis + "Z\n" // 28: two
        + NormalIzquierda + "1,00  " + a + "\n" + seis + b + "\n" + seis + "Z\n" // 55: three
        + NormalIzquierda + "1,00  " + a + "\n" + seis + b + "\n" + seis + c + "\n" // 90: cut
        + NormalIzquierda + "1,00  SIN SAL p  \n" // control characters are blanks
        + "\n\n" + DobleDerecha + "\n" + "\n" + "** COCINA **\n" + "\n\n" + "\n\n\n" + Corte;
    // An empty printer name with cocina true prints through the workstation's first record,
    // COCINA.
    EXPECT_EQ(imprimir("000400000050X", QString(), true, false), esperado);
}

TEST_F(Comandera, LineWithoutArticleRowAndVoucherWithoutLines)
{
    comanderas(registro(Opciones()));
    // Vendor 99 gives an empty waiter after "Mozo:". Importe 1234.5 is printed as the total even
    // with no lines.
    demo().execute(QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, Fecha, Cuenta, Nombre, "
                                  "UNegocio, Importe, Transporte, IdVendedor) VALUES ('%1', "
                                  "'000400000060X', '2024-12-28', '100001', 'X', '   4', "
                                  "1234.5, '1', '  99')")
                       .arg(tc));
    const QByteArray sinLineas = cabecera("MESA:1  Mozo:\n") + NormalDerecha + rt::toCp1252(tc)
        + " 000400000060X\n" + NormalIzquierda + "X\n" + "\n\n" + "\n\n" + DobleDerecha
        + "TOTAL $  1234,50\n" + "\n" + "\n\n" + NormalCentro + "GRACIAS POR SU VISITA\n" + "\n\n\n"
        + Corte;
    EXPECT_EQ(imprimir("000400000060X", QString(), false, false), sinLineas);

    // An IdArticulo with no article row still prints: 3 × 411.50 = 1234.50.
    demo().execute(QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdArticulo, "
                                  "Descripcion, Cantidad, Importe) VALUES ('%1', '000400000060X', "
                                  "'NO EXISTE', 'VARIOS', 3, 411.5)")
                       .arg(tc));
    const QByteArray conLinea = cabecera("MESA:1  Mozo:\n") + NormalDerecha + rt::toCp1252(tc)
        + " 000400000060X\n" + NormalIzquierda + "X\n" + "\n\n" + NormalIzquierda
        + "[3,00 X $ 411,50]\n" + "VARIOS                  $ 1234,50\n" + "\n\n" + DobleDerecha
        + "TOTAL $  1234,50\n" + "\n" + "\n\n" + NormalCentro + "GRACIAS POR SU VISITA\n" + "\n\n\n"
        + Corte;
    EXPECT_EQ(imprimir("000400000060X", QString(), false, false), sinLineas + conLinea);
}

TEST_F(Comandera, HeaderFallsBackToTheConfigurationAndAMissingKeyIsABlank)
{
    Opciones o;
    // The first heading's text is blank and the NOMBRE key is deleted from the configuration, so
    // the first heading prints as a single blank.
    o.textoEncabezado1 = "";
    o.encabezado2 = 'N';
    o.comprobante = 'N';
    o.cliente = 'N';
    o.pie = 'N';
    comanderas(registro(o));
    demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'NOMBRE'"));
    const QByteArray recibido = imprimir("000400000003X", QString(), true, false);
    // Only the start is compared; on failure the first 40 bytes are shown in hex.
    EXPECT_TRUE(recibido.startsWith(DobleCentro + " \n" + NormalDerecha + "\n"))
        << recibido.left(40).toHex(' ').constData();
}

TEST(LineaConImporte, FitsTextAndAmountIn33Columns)
{
    using ModImprimeEnComandera::LineaConImporte;
    // Text past 24 columns is cut, and the amount follows '$' right-aligned in 8 columns. Raw
    // 12345 is 1.2345 and prints as 1,23.
    EXPECT_EQ(
        LineaConImporte(QStringLiteral("123456789012345678901234567890"), rt::Currency(12), 33),
        QStringLiteral("123456789012345678901234$   12,00"));
    EXPECT_EQ(LineaConImporte(QStringLiteral("0123456789"), rt::Currency::fromRaw(12345), 33),
        QStringLiteral("0123456789              $    1,23"));
    // A negative amount still gives exactly 33 characters.
    EXPECT_EQ(LineaConImporte(QStringLiteral("X"), rt::Currency(-5), 33).size(), 33);
}

TEST_F(Comandera, NoRecordForThisWorkstation)
{
    comanderas(registro(Opciones()));
    // Only the machine changes, so the workstation no longer matches the record's key.
    testsupport::shell().machine = QStringLiteral("CAJA2");
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a "
                       "intentarlo!!!"),
        QStringLiteral("Aviso al operador!!! - 7"), 1);
    ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QString(), false, false);
    // The box must be shown with style 16, and no byte may reach the pair within 200 ms.
    EXPECT_EQ(testsupport::dialogs().shown().value(0).style, 16);
    EXPECT_TRUE(pty.settle(200).isEmpty());
}

// First call: the BARRA record uses COM2, whose mapped path does not exist. Second call: COM1
// while another holder has the device locked. Each shows the communication box, answered with 1.
TEST_F(Comandera, MissingOrBusyDeviceIsReportedAndNothingIsWritten)
{
    Opciones segundo;
    segundo.nombre = "BARRA";
    segundo.puerto = "COM2 ";
    comanderas(registro(Opciones()) + registro(segundo));
    const QString titulo = QStringLiteral("Aviso al operador!!");
    testsupport::dialogs()
        .expectMsgBox(QStringLiteral("Error de Comunicacion con el Puerto seleccionado (COM2 ) "
                                     "verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA "
                                     "IMPRESO"),
            titulo, 1)
        .expectMsgBox(QStringLiteral("Error de Comunicacion con el Puerto seleccionado (COM1 ) "
                                     "verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA "
                                     "IMPRESO"),
            titulo, 1);
    ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QStringLiteral("BARRA"), false, false);
    {
        // HeldLock holds the device's lock for the block's duration, so the program finds the port
        // busy.
        HeldLock otro(pty.device());
        ASSERT_TRUE(otro.locked());
        ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QString(), false, false);
    }
    // Index 1 is the COM1 box.
    EXPECT_EQ(testsupport::dialogs().shown().value(1).style, 16);
    EXPECT_TRUE(pty.settle(200).isEmpty());
    // Once the other program lets go, the ticket prints.
    EXPECT_TRUE(imprimir("000400000001X", QString(), false, false).endsWith(Corte));
}

TEST_F(Comandera, PortFieldThatDoesNotReadGoesToTheErrorHandler)
{
    Opciones o;
    // A NUL inside the port field raises error 13 through the handler's box, which is answered
    // with 3. Nothing is written.
    o.puerto = QByteArray("COM1\0", 5);
    comanderas(registro(o));
    testsupport::dialogs().expectMsgBoxContaining(QStringLiteral("(13)"),
        QStringLiteral("ModImprimeEnComandera - ImprimeEnComandera Aviso al operador!!! - 2 "), 3);
    ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QString(), false, false);
    EXPECT_TRUE(pty.settle(200).isEmpty());
}

// A ticket larger than the pair buffers (36,864 bytes): 936 lines.
class ComanderaTrabada : public Comandera
{
protected:
    void SetUp() override
    {
        Comandera::SetUp();
        comanderas(registro(Opciones()));
        demo().execute(QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, Fecha, Cuenta, "
                                      "Nombre, UNegocio, Importe, Transporte, IdVendedor) VALUES "
                                      "('%1', '000400000077X', '2024-12-28', '100001', 'GRUPO', "
                                      "'   4', 1, '20', '   6')")
                           .arg(tc));
        // The cross join with TA_MONEDAS repeats each article once for each currency row; that is
        // what builds the large ticket.
        demo().execute(QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdArticulo, "
                                      "Descripcion, Cantidad, CantidadPreparada, "
                                      "CantidadAFacturar, Importe) SELECT '%1', '000400000077X', "
                                      "a.IdArticulo, a.Descripcion, 2, 0, 1, a.Precio FROM "
                                      "MA_ARTICULOS a, TA_MONEDAS m")
                           .arg(tc));
    }

    const QString error57 = QStringLiteral("Ha ocurrido el Siguiente Error (57) La comandera no "
                                           "responde");
    const QString titulo57
        = QStringLiteral("MSComm - ImprimeEnComandera Aviso al operador!!! - 2 ");
};

TEST_F(ComanderaTrabada, StalledReaderGivesTheErrorWithinTheBoundAndClosesThePort)
{
    // With the reader paused, output stalls once the buffers fill. COM1.TimeOut=1 bounds the wait,
    // so error 57 must come within 10 s. The box is answered with 3, and the port must then be
    // closed.
    pty.pause();
    testsupport::dialogs().expectMsgBox(error57, titulo57, 3);
    QElapsedTimer t;
    t.start();
    ImprimeEnComandera(tc, QStringLiteral("000400000077X"), QString(), false, false);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(FrmMvVentas::instance().MSComm1().PortOpen());
    pty.resume();
    // After resume only a partial ticket arrives, without the cut: bytes already buffered are not
    // taken back.
    const QByteArray parte = pty.settle(500);
    EXPECT_GT(parte.size(), 0);
    EXPECT_FALSE(parte.endsWith(Corte));
}

TEST_F(ComanderaTrabada, RetryAfterTheReaderResumesLeavesTheTicketExactlyOnce)
{
    // A full print first, as the reference for size and content. It must exceed the buffers and
    // hold one cut.
    const QByteArray completo = imprimir("000400000077X", QString(), false, false);
    ASSERT_GT(completo.size(), 36864);
    ASSERT_EQ(completo.count(Corte), 1);

    testdb::ActingDialogs acting;
    // The box is answered with 4, and the reader resumes as soon as the box is shown. The stalled
    // attempt and its retry together add exactly one more copy of the ticket.
    acting.expectMsgBox(error57, titulo57, 4);
    acting.afterMsgBox(0, [&] { pty.resume(); });
    pty.pause();
    ImprimeEnComandera(tc, QStringLiteral("000400000077X"), QString(), false, false);
    EXPECT_FALSE(FrmMvVentas::instance().MSComm1().PortOpen());
    const QByteArray ambos = pty.waitForSize(2 * completo.size(), 5000);
    // Nothing more arrives within 200 ms.
    EXPECT_EQ(pty.settle(200).size(), ambos.size());
    EXPECT_EQ(ambos.size(), 2 * completo.size());
    EXPECT_EQ(ambos.mid(completo.size()), completo);
}

// Two tickets started together share the one port: the second, started while the first is
// still leaving (or waits on its error box), is refused as a busy port, and the first one
// reaches the printer whole, exactly once.
TEST_F(ComanderaTrabada, ASecondTicketStartedWhileTheFirstIsSentIsRefusedAsBusy)
{
    const QByteArray completo = imprimir("000400000077X", QString(), false, false);
    ASSERT_EQ(completo.count(Corte), 1);
    const QString ocupado = QStringLiteral("Error de Comunicacion con el Puerto seleccionado "
                                           "(COM1 ) verifiquelo y vuelva a intentarlo. EL "
                                           "COMPROBANTE NO SE HA IMPRESO");
    const QString titulo = QStringLiteral("Aviso al operador!!");
    auto &serie = FrmMvVentas::instance().MSComm1();

    // While the bytes leave.
    testsupport::dialogs().expectMsgBox(ocupado, titulo, 1);
    pty.pause();
    bool enviando = false;
    // Fires 100 ms into the stalled send, inside the first call. Enviando must be true then, and
    // the second ticket gets the busy box. Resume then lets the first one finish.
    QTimer::singleShot(100, [&] {
        enviando = serie.Enviando();
        ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QString(), false, false);
        pty.resume();
    });
    const qsizetype antes = pty.received().size();
    ImprimeEnComandera(tc, QStringLiteral("000400000077X"), QString(), false, false);
    EXPECT_TRUE(enviando);
    EXPECT_FALSE(serie.PortOpen());
    // Only completo arrives after antes, so the refused ticket left no bytes.
    EXPECT_EQ(pty.waitForSize(antes + completo.size(), 5000).mid(antes), completo);
    EXPECT_EQ(pty.settle(200).size(), antes + completo.size());

    // While the first one's error box waits for the operator's answer (retry).
    testdb::ActingDialogs acting;
    // Here the second call runs inside the first call's error-57 box, answered 4. It still meets
    // the busy box, and the first ticket reaches the pair once.
    acting.expectMsgBox(error57, titulo57, 4).expectMsgBox(ocupado, titulo, 1);
    acting.afterMsgBox(0, [&] {
        ImprimeEnComandera(tc, QStringLiteral("000400000001X"), QString(), false, false);
        pty.resume();
    });
    pty.pause();
    const qsizetype antes2 = pty.received().size();
    ImprimeEnComandera(tc, QStringLiteral("000400000077X"), QString(), false, false);
    EXPECT_FALSE(serie.PortOpen());
    EXPECT_EQ(pty.waitForSize(antes2 + completo.size(), 5000).mid(antes2), completo);
    EXPECT_EQ(pty.settle(200).size(), antes2 + completo.size());
}

// The port control itself refuses to be closed, reopened or discarded under a running Output.
TEST_F(ComanderaTrabada, ThePortRefusesToBeClosedUnderARunningOutput)
{
    auto &serie = FrmMvVentas::instance().MSComm1();
    // The port is opened directly on the pair with a one-second output timeout, without
    // ImprimeEnComandera.
    serie.setDispositivo(pty.device());
    serie.setTimeOutSalida(1);
    serie.setPortOpen(true);
    pty.pause();
    QList<long> errores;
    // While Output of 60000 bytes is stalled, the timer tries closing, reopening, clearing the out
    // buffer and a nested Output. Each must throw ErrorVB 8005 and leave the port open.
    QTimer::singleShot(100, [&] {
        for (const auto &accion : std::initializer_list<std::function<void()>> {
                 [&] { serie.setPortOpen(false); }, [&] { serie.setPortOpen(true); },
                 [&] { serie.setOutBufferCount(0); }, [&] { serie.Output("x"); } }) {
            try {
                accion();
                errores << 0;
            } catch (const ErrorVB &e) {
                errores << e.number;
            }
        }
        EXPECT_TRUE(serie.PortOpen());
        pty.resume();
    });
    serie.Output(QByteArray(60000, 'a'));
    EXPECT_EQ(errores, (QList<long> { 8005, 8005, 8005, 8005 }));
    serie.setPortOpen(false);
    // All 60000 bytes arrive, since the port is closed only after Output returned.
    EXPECT_EQ(pty.waitForSize(60000, 5000).size(), 60000);
}

// Uses the demo's own Comanderas.cfg and Instalacion.ini as installed, with nothing written by the
// case.
class DemoComanderas : public testdb::DemoTest
{
};

TEST_F(DemoComanderas, TheDemoNamesThisWorkstationsPrintersAndMapsTheirPorts)
{
    bool existe = false;
    // The lookup by name ignores case: barra finds the record on COM2, blank included. An empty
    // name finds the COCINA record.
    ModGlobal::ExisteComanderaConfigurada(existe, QStringLiteral("barra"));
    ASSERT_TRUE(existe);
    EXPECT_EQ(gComandera().Puerto, QStringLiteral("COM2 "));
    existe = false;
    ModGlobal::ExisteComanderaConfigurada(existe, QString());
    ASSERT_TRUE(existe);
    EXPECT_EQ(gFunciones().LimpiarCampoFijo(gComandera().Nombre), QStringLiteral("COCINA"));
    // Ports 1 and 2 map to the demo's device paths.
    EXPECT_TRUE(
        Instalacion::puertoSerie(1).dispositivo.endsWith(QStringLiteral("/dev/comandera-cocina")));
    EXPECT_TRUE(
        Instalacion::puertoSerie(2).dispositivo.endsWith(QStringLiteral("/dev/comandera-barra")));
    // The orders of the cafeteria: table, waiter and lines.
    EXPECT_EQ(demo()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE "
                                         "IDCOMPROBANTE LIKE '0004%'"))
                  .toInteger(),
        12);
}
