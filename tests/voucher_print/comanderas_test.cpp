// The kitchen printer file Comanderas.cfg on files built byte by byte.
#include "tests/voucher_print/pty_pair.h"

#include "voucher_print/comanderas.h"
#include "voucher_print/imprime_en_comandera.h"

#include "core/instalacion.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testserial::cp;
using testsupport::errorOf;

namespace {

// One 910-byte record: every byte not set stays NUL.
QByteArray registro(const char *terminal, const char *nombre, const QByteArray &puerto = "COM1 ")
{
    // Offsets of the fields set here: the terminal key at 0, the printer name at 254 and the port
    // (five bytes) at 404.
    QByteArray r(910, '\0');
    auto poner
        = [&r](int desde, const QByteArray &bytes) { r.replace(desde, bytes.size(), bytes); };
    poner(0, cp(terminal));
    poner(254, cp(nombre));
    poner(404, puerto);
    return r;
}

class Comanderas : public ::testing::Test
{
protected:
    // The program folder is the temporary dir, so Comanderas.cfg is read from there; the
    // workstation is CAJA1 / Juan.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rt::setAppPath(dir.path());
        testsupport::shell().machine = QStringLiteral("CAJA1");
        testsupport::shell().user = QStringLiteral("Juan");
    }

    void archivo(const QByteArray &bytes)
    {
        testsupport::writeFile(dir.filePath(QStringLiteral("Comanderas.cfg")), bytes);
    }

    // Looks the printer up; returns Existe (starting False) and the cleaned printer name.
    std::pair<bool, QString> buscar(const QString &impresora)
    {
        bool existe = false;
        // The lookup can only set existe to true, so it must start false; the found record stays
        // in gComandera.
        ModGlobal::ExisteComanderaConfigurada(existe, impresora);
        // The name is read only on a match, since gComandera may hold an earlier record.
        return { existe, existe ? gFunciones().LimpiarCampoFijo(gComandera().Nombre) : QString() };
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Comanderas, MissingShortOrEmptyFileHoldsNoRecordAndIsNeverCreated)
{
    EXPECT_FALSE(buscar(QString()).first);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Comanderas.cfg"))));
    bool existe = true; // the lookup never sets False
    ModGlobal::ExisteComanderaConfigurada(existe, QStringLiteral("COCINA"));
    EXPECT_TRUE(existe);

    // An empty file and one a byte short of 910 hold no whole record.
    archivo(QByteArray());
    EXPECT_FALSE(buscar(QString()).first);
    archivo(registro("caja1|juan", "COCINA").left(909));
    EXPECT_FALSE(buscar(QString()).first);
}

TEST_F(Comanderas, RecordsFollowEachOtherAndAPartialTailIsIgnored)
{
    const QByteArray dos = registro("otra|pc", "COCINA") + registro("CAJA1|JUAN", "COCINA ");
    // 2 × 910 + 10 = 1830 bytes; the 10-byte tail is not read as a record.
    archivo(dos + QByteArray(10, 'Z'));
    ASSERT_EQ(QFileInfo(dir.filePath(QStringLiteral("Comanderas.cfg"))).size(), 1830);
    // The key matches without regard to case, and the name "COCINA " with its trailing blank
    // matches "cocina".
    EXPECT_EQ(buscar(QStringLiteral("cocina")), std::make_pair(true, QStringLiteral("COCINA")));
}

TEST_F(Comanderas, PrinterNameChoosesTheRecordAndEmptyTakesTheFirst)
{
    // Four records of one workstation: a blank name on COM9, COCINA on COM1 and BARRA on COM2 and
    // COM3.
    archivo(registro("caja1|juan", "", "COM9 ") + registro("caja1|juan", "COCINA", "COM1 ")
        + registro("caja1|juan", "BARRA", "COM2 ") + registro("caja1|juan", "BARRA", "COM3 "));
    EXPECT_EQ(buscar(QStringLiteral("barra")), std::make_pair(true, QStringLiteral("BARRA")));
    EXPECT_EQ(gComandera().Puerto, QStringLiteral("COM2 ")); // the first BARRA wins
    // The record with a blank name is skipped, even for "any printer".
    EXPECT_EQ(buscar(QString()), std::make_pair(true, QStringLiteral("COCINA")));
    EXPECT_FALSE(buscar(QStringLiteral("PARRILLA")).first);
}

TEST_F(Comanderas, WorkstationKeyIgnoresCaseAndOuterBlanks)
{
    // The second terminal key has outer blanks and lower case and still matches CAJA1 / Juan.
    archivo(registro("otra|pc", "COCINA") + registro("  caja1|juan  ", "BARRA"));
    EXPECT_EQ(buscar(QString()), std::make_pair(true, QStringLiteral("BARRA")));
    EXPECT_FALSE(buscar(QStringLiteral("COCINA")).first); // another workstation's printer
    testsupport::shell().machine = QStringLiteral(" CAJA1");
    testsupport::shell().user = QStringLiteral("JUAN ");
    EXPECT_TRUE(buscar(QStringLiteral("barra")).first);
    testsupport::shell().user = QStringLiteral("pedro");
    EXPECT_FALSE(buscar(QString()).first);
}

TEST_F(Comanderas, FieldsAreReadAtTheirOffsets)
{
    QByteArray r = registro("caja1|juan", "COCINA", "COM12");
    // The bytes at 409 and 410 are read by no field, yet they must come back in aBytes below.
    r.replace(409, 2, "??"); // reserved: never read
    // A lower-case 's' reads as yes.
    r[411] = 's';
    r.replace(412, 20, cp("CAFÉ DEL PLATA      "));
    r[562] = 'N';
    // 713 to 715 are ImprimeComprobante, ImprimeCliente and ImprimePie; the NUL in the middle
    // reads as no.
    r.replace(713, 3, "S\0S", 3);
    r.replace(716, 5, "FIN  ");
    r[907] = 'S';
    archivo(r);
    ASSERT_TRUE(buscar(QString()).first);
    const RegistroComandera &g = gComandera();
    EXPECT_EQ(g.Terminal.size(), 254);
    EXPECT_EQ(g.Puerto, QStringLiteral("COM12"));
    EXPECT_TRUE(esSi(g.ImprimeEncabezado1));
    EXPECT_EQ(gFunciones().LimpiarCampoFijo(g.Encabezado1), QString::fromUtf8("CAFÉ DEL PLATA"));
    EXPECT_FALSE(esSi(g.ImprimeEncabezado2));
    EXPECT_TRUE(esSi(g.ImprimeComprobante));
    EXPECT_FALSE(esSi(g.ImprimeCliente)); // NUL
    EXPECT_TRUE(esSi(g.ImprimePie));
    EXPECT_EQ(gFunciones().LimpiarCampoFijo(g.Pie), QStringLiteral("FIN"));
    EXPECT_TRUE(esSi(g.DetalleConPrecio));
    // The record goes back to exactly the 910 bytes read, reserved and NUL bytes included.
    EXPECT_EQ(g.aBytes(), r);
}

TEST(PuertoComandera, PortFieldReadsAsAWholeNumber)
{
    const struct
    {
        QByteArray campo;
        // Anything other than digits after the "COM" text gives error 13, as a NUL after the
        // digits does; "COMCOM5" still reads 5.
        int numero; // 0: type mismatch
    } casos[] = {
        { "COM1 ", 1 },
        { "COM12", 12 },
        { "com3 ", 3 },
        { " COM4", 4 },
        { "COMCOM5", 5 },
        { QByteArray("COM1\0", 5), 0 }, // NUL padding after the number
        { "COMX1", 0 },
        { "     ", 0 },
        { "LPT1 ", 0 },
    };
    for (const auto &c : casos) {
        const QString campo = QString::fromLatin1(c.campo);
        if (c.numero) {
            EXPECT_EQ(ModImprimeEnComandera::NumeroDePuerto(campo), c.numero) << c.campo.data();
        } else {
            EXPECT_EQ(errorOf([&] { ModImprimeEnComandera::NumeroDePuerto(campo); }), 13)
                << c.campo.data();
        }
    }
}

TEST(PuertosSerie, InstallationSettingsOfAPort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    rt::setAppPath(dir.path());
    // Keys are found without regard to case ("com1" and "COM1"), and the device value loses its
    // outer blanks.
    testsupport::writeFile(dir.filePath(QStringLiteral("Instalacion.ini")),
        "[puertosserie]\ncom1 = /dev/ttyUSB0 \nCOM1.Handshake=RTS\nCOM1.CodigoPagina=CP850\n"
        "COM1.TimeOut=12\nCOM2.TimeOut=cero\n");
    // The INI cache is cleared so the file just written is read.
    KoruVal2::Ini::vaciarCache();
    const Instalacion::PuertoSerie com1 = Instalacion::puertoSerie(1);
    EXPECT_EQ(com1.dispositivo, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(com1.handshake, QStringLiteral("RTS"));
    EXPECT_EQ(com1.codigoPagina, QStringLiteral("CP850"));
    EXPECT_EQ(com1.timeOut, 12);
    const Instalacion::PuertoSerie com2 = Instalacion::puertoSerie(2);
    EXPECT_TRUE(com2.dispositivo.isEmpty());
    // A TimeOut that is no number ("cero") gives the default 5.
    EXPECT_EQ(com2.timeOut, 5);
}
