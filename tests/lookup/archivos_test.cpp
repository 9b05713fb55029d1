// The query-mask file and the column-width file: byte layout against golden files, the mask
// readers, the width lines and their replacement.
#include "core/config.h"
#include "lookup/anchos.h"
#include "lookup/lib_clscons3.h"
#include "lookup/mascaras.h"
#include "lookup/rutas.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/regional.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Fixture that gives each test its own temporary folder as the application path and points the
// program-wide lookup object's mask path at consultas.vlx inside it, so every file the tests write
// lands there.
class ArchivosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary folder every path built by ruta would point nowhere, so the
        // test stops here.
        ASSERT_TRUE(m_dir.isValid());
        // The width file CONSULTASLEN.VLX is written next to the application path, as the tropa
        // and width tests show, so moving that path keeps those writes inside the temporary
        // folder.
        rt::setAppPath(m_dir.path());
        resetConsulta();
        // The mask path is set after resetConsulta so that it survives into the test; it names a
        // file that does not exist yet.
        gConsulta().gRutaMascaraConsultas = ruta(QStringLiteral("consultas.vlx"));
    }
    void TearDown() override
    {
        // The lookup object and the stock switch are program-wide, so both are put back to keep
        // one test's settings out of the next.
        resetConsulta();
        ModGlobal::gMostrarStockenConsultas = false;
    }
    // Joins a file name to the temporary folder; the name is kept as given, in whatever case the
    // test uses.
    QString ruta(const QString &nombre) const { return QDir(m_dir.path()).filePath(nombre); }

    QTemporaryDir m_dir;
};

// One row of FieldListOfAMask: the table asked for, the stock switch, the comma list expected
// back, and the field expected first.
struct CasoCampos
{
    const char *tabla;
    bool stock;
    const char *campos;
    const char *primero;
};

} // namespace

// AgregarMascarasBasicas writes the default records; 13222 bytes is 11 whole records of 1202 bytes
// each, and the bytes must equal the golden file.
TEST_F(ArchivosTest, DefaultMasksMatchTheGoldenFileAndAppendAfterTheLastWholeRecord)
{
    ModGlobal::AgregarMascarasBasicas();
    const QByteArray escrito = readFile(ruta(QStringLiteral("consultas.vlx")));
    EXPECT_EQ(escrito.size(), 13222);
    EXPECT_EQ(escrito, readFile(testsupport::fixturePath(QStringLiteral("lookup/consultas.vlx"))));

    // A torn record at the end is overwritten by the next append.
    QFile f(ruta(QStringLiteral("consultas.vlx")));
    // Four stray bytes leave the file at 13226 bytes, which is not a multiple of 1202.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("TORN");
    f.close();
    // The new record is written at 11 * 1202 = 13222, over the torn bytes, so the file ends at 12
    // whole records; blanks around the first field and around the field list are trimmed, and
    // Ñandú is stored as Latin-1 bytes.
    consultas::agregarMascaras(gConsulta().gRutaMascaraConsultas,
        { { QStringLiteral("  X  "), QStringLiteral("Ñandú"), QStringLiteral(" |A|B| "), {} } });
    const QByteArray todo = readFile(ruta(QStringLiteral("consultas.vlx")));
    // 12 * 1202 = 14424 bytes: the four torn bytes are gone rather than kept in front of the new
    // record.
    ASSERT_EQ(todo.size(), 12 * 1202);
    const QByteArray ultimo = todo.mid(11 * 1202);
    EXPECT_EQ(ultimo.left(100), QByteArray("X").leftJustified(100, ' '));
    EXPECT_EQ(ultimo.mid(100, 100),
        QByteArray("\xD1"
                   "and\xFA")
            .leftJustified(100, ' '));
    EXPECT_EQ(ultimo.mid(200, 500), QByteArray("|A|B|").leftJustified(500, ' '));
    // CR LF takes the last two of each record's 1202 bytes.
    EXPECT_EQ(ultimo.right(2), QByteArray("\r\n"));
}

TEST_F(ArchivosTest, FieldsAreCutAtTheirWidth)
{
    const RegMascaraConsulta r { QString(130, QLatin1Char('T')), QStringLiteral("TABLA"),
        QString(600, QLatin1Char('c')), QStringLiteral("ACTIVO = 1") };
    // codificar cuts each field at its width, so 130 Ts keep 100 and 600 cs keep 500, and pads the
    // record to 1202 bytes.
    const QByteArray b = r.codificar();
    ASSERT_EQ(b.size(), 1202);
    EXPECT_EQ(b.left(100), QByteArray(100, 'T'));
    EXPECT_EQ(b.mid(200, 500), QByteArray(500, 'c'));
    // clave is read from the second 100-byte field; Extra comes back with its padding, hence the
    // trim.
    const RegMascaraConsulta leido = RegMascaraConsulta::decodificar(b);
    EXPECT_EQ(leido.clave(), QStringLiteral("TABLA"));
    EXPECT_EQ(leido.Extra.trimmed(), QStringLiteral("ACTIVO = 1"));
}

// The mask's bar list comes back comma-separated. The table is found whatever its case and with a
// trailing blank. The stock switch adds Stock and PuntoPedido after Deposito. A table with no
// record gives "*" and an empty first field.
TEST_F(ArchivosTest, FieldListOfAMask)
{
    ModGlobal::AgregarMascarasBasicas();
    const CasoCampos casos[] = {
        { "VT_CLIENTES", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL" },
        { "vt_clientes ", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL" },
        { "V_MA_ARTICULOS", false, "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO",
            "V_MA_ARTICULOS.DESCRIPCION" },
        { "STK_MA_ARTICULOS", true,
            "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
            "STK_MA_ARTICULOS.DESCRIPCION" },
        { "stk_ma_articulos", false,
            "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito",
            "STK_MA_ARTICULOS.DESCRIPCION" },
        { "SIN_MASCARA", false, "*", "" },
    };
    for (const CasoCampos &c : casos) {
        ModGlobal::gMostrarStockenConsultas = c.stock;
        // Starting with non-empty values shows that both outputs are overwritten, even when the
        // result is "*" and "".
        QString campos = QStringLiteral("  ");
        QString primero = QStringLiteral("x");
        ModGlobal::CamposMascaraConsulta(QString::fromUtf8(c.tabla), campos, primero);
        EXPECT_EQ(campos, QString::fromUtf8(c.campos)) << c.tabla;
        EXPECT_EQ(primero, QString::fromUtf8(c.primero)) << c.tabla;
    }
}

TEST_F(ArchivosTest, MaskReadersFindPaddedKeysAndTheFirstArticleRecord)
{
    ModGlobal::AgregarMascarasBasicas();
    // A key padded with NUL and 255 characters, and a stock record after the articles one.
    QByteArray padded = RegMascaraConsulta {
        QStringLiteral("T"), QString(), QStringLiteral("|X|Y|"), {}
    }.codificar();
    // Bytes 100 to 199, the key field, are replaced by a NUL, a 255 byte and MA_RARA padded with
    // NULs; the reader must strip both kinds of padding to find MA_RARA.
    padded.replace(100, 100, QByteArray("\0\xFFMA_RARA", 9).leftJustified(100, '\0'));
    QFile f(ruta(QStringLiteral("consultas.vlx")));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(padded);
    f.close();
    // A second STK_MA_ARTICULOS record now follows the default one; the reader must take the
    // earlier record, whose list starts with DESCRIPCION.
    consultas::agregarMascaras(gConsulta().gRutaMascaraConsultas,
        { { QStringLiteral("STK"), QStringLiteral("STK_MA_ARTICULOS"),
            QStringLiteral("|OTRO|CAMPO|"), {} } });

    QString campos;
    QString primero;
    ModGlobal::CamposMascaraConsulta(QStringLiteral("MA_RARA"), campos, primero);
    EXPECT_EQ(campos, QStringLiteral("X,Y"));
    ModGlobal::CamposMascaraConsulta(QStringLiteral("STK_MA_ARTICULOS"), campos, primero);
    EXPECT_TRUE(campos.startsWith(QStringLiteral("STK_MA_ARTICULOS.DESCRIPCION,")))
        << qPrintable(campos);
    // buscarMascara finds the padded key although it is asked for in lower case.
    EXPECT_TRUE(
        consultas::buscarMascara(gConsulta().gRutaMascaraConsultas, QStringLiteral("ma_rara")));
}

TEST_F(ArchivosTest, FileNamesAreFoundWithoutRegardToCase)
{
    // Only the upper-case name exists on disk; resolverRuta maps the lower-case mask path onto it.
    writeFile(ruta(QStringLiteral("CONSULTAS.VLX")),
        RegMascaraConsulta {
            QStringLiteral("T"), QStringLiteral("UNA"), QStringLiteral("|A|B|"), {} }
            .codificar());
    EXPECT_EQ(consultas::resolverRuta(ruta(QStringLiteral("consultas.vlx"))),
        ruta(QStringLiteral("CONSULTAS.VLX")));
    QString campos;
    QString primero;
    ModGlobal::CamposMascaraConsulta(QStringLiteral("UNA"), campos, primero);
    EXPECT_EQ(campos, QStringLiteral("A,B"));

    // The cattle-lot records go to the same file, whatever case it has.
    ModGlobal::AgregarMascarasTropa(QStringLiteral("v_mv_tropa"));
    ModGlobal::AgregarMascarasTropa(QStringLiteral("V_MV_TROPA_STOCK"));
    ModGlobal::AgregarMascarasTropa(QStringLiteral("OTRA"));
    EXPECT_FALSE(QFile::exists(ruta(QStringLiteral("consultas.vlx"))));
    EXPECT_EQ(QFileInfo(ruta(QStringLiteral("CONSULTAS.VLX"))).size(), 3 * 1202);
    EXPECT_EQ(readFile(ruta(QStringLiteral("CONSULTASLEN.VLX"))),
        readFile(testsupport::fixturePath(QStringLiteral("lookup/CONSULTASLEN.VLX"))));
    // The stock lot view's record lists idTropa first.
    ModGlobal::CamposMascaraConsulta(QStringLiteral("V_MV_TROPA_STOCK"), campos, primero);
    EXPECT_EQ(primero, QStringLiteral("idTropa"));
}

TEST_F(ArchivosTest, SavingWidthsReplacesTheTablesLineAndKeepsTheOthers)
{
    const QString archivo = ruta(QStringLiteral("CONSULTASLEN.VLX"));
    // VT_CLIENTES has two lines here, one of them in lower case, among lines for other tables.
    writeFile(archivo,
        "\"A\",\"1|2|\"\r\n\"VT_CLIENTES\",\"10|20|\"\r\n\"B\",\"3|\"\r\n\"vt_clientes\",\"5|"
        "\"\r\n");
    // Both VT_CLIENTES lines, whatever their case, are dropped; the other lines keep their order,
    // and the new line goes last with the name as given.
    ModGlobal::GuardarAnchosConsulta(QStringLiteral("VT_CLIENTES"), QStringLiteral("1000|2000,5|"));
    EXPECT_EQ(readFile(archivo),
        QByteArray("\"A\",\"1|2|\"\r\n\"B\",\"3|\"\r\n\"VT_CLIENTES\",\"1000|2000,5|\"\r\n"));
    // No work file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
    // leerAnchos finds the line whatever the case of the name, and returns one entry because only
    // one line is left.
    EXPECT_EQ(consultas::leerAnchos(archivo, QStringLiteral("vt_clientes")),
        QStringList { QStringLiteral("1000|2000,5|") });
}

TEST_F(ArchivosTest, WidthsReadBackInBothDecimalSigns)
{
    // Argentine regional settings, with a comma as the decimal sign, hold until the end of this
    // scope.
    const rt::ScopedRegional argentina(rt::RegionalSettings::argentina());
    // Every width is followed by a bar, and 1000 is written without a decimal part.
    const QString texto = consultas::textoDeAnchos({ 1529.188, 1000, 659.4944 });
    EXPECT_EQ(texto, QStringLiteral("1529,188|1000|659,4944|"));
    const QList<double> leidos = consultas::anchosDeTexto(texto);
    ASSERT_EQ(leidos.size(), 3);
    EXPECT_NEAR(leidos[0], 1529.188, 1e-3);
    // A point as the decimal sign is read back to the same value under the comma settings.
    EXPECT_NEAR(consultas::anchosDeTexto(QStringLiteral("1529.188|"))[0], 1529.188, 1e-3);
    // A piece without its bar is not a width.
    EXPECT_EQ(consultas::anchosDeTexto(QStringLiteral("1000|2000")).size(), 1);
}

TEST_F(ArchivosTest, AnUnwritableFolderFailsTheDefaultsAndLeavesWidthsAlone)
{
    gConsulta().gRutaMascaraConsultas = ruta(QStringLiteral("no/existe/consultas.vlx"));
    // The mask folder does not exist, so writing the defaults ends in a nonzero error.
    EXPECT_NE(testsupport::errorOf([] { ModGlobal::AgregarMascarasBasicas(); }), 0);
    rt::setAppPath(ruta(QStringLiteral("no/existe")));
    // The width file would go under the missing folder; the save is passed over without creating
    // the folder.
    ModGlobal::GuardarAnchosConsulta(QStringLiteral("T"), QStringLiteral("1|")); // passed over
    EXPECT_FALSE(QFile::exists(ruta(QStringLiteral("no"))));
}
