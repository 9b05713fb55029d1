// Pictures in reports: a template's picture elements over a table with a binary column (PNG,
// JPEG, NULL, empty, garbage, damaged and oversized pictures) and a picture file, read back
// by poppler's tools: the images the PDF holds (each distinct picture once), where and how
// large a page shows them, a saved report exported later, and the template errors.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/lienzo.h"
#include "outside/motorrep/png_pdf.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/image/image_work.h"
#include "platform/runtime/errorvb.h"
#include "tests/outside/motorrep/motorrep_fixture.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtEndian>
#include <sys/stat.h>
#include <zlib.h>

using namespace MotorRep;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

constexpr double kPuntosPorMm = 144.0 / 25.4; // pages rendered at 144 dpi

QByteArray guardar(const QImage &img, const char *formato)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, formato, 95);
    return b;
}

QImage lleno(int w, int h, QColor c, QImage::Format f = QImage::Format_RGB32)
{
    QImage img(w, h, f);
    img.fill(c);
    return img;
}

// A PNG whose header says 50000 x 50000 pixels (its checksum right, so readers believe it).
QByteArray pngEnorme()
{
    QByteArray b = guardar(lleno(1, 1, Qt::red), "PNG");
    // Signature (8), length (4), "IHDR" (4), width and height.
    qToBigEndian<quint32>(50000, b.data() + 16);
    qToBigEndian<quint32>(50000, b.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(b.constData() + 12), 17));
    qToBigEndian<quint32>(crc, b.data() + 29);
    return b;
}

// A JPEG whose frame header says 50000 x 50000 pixels.
QByteArray jpegEnorme()
{
    QByteArray b = guardar(lleno(8, 8, Qt::blue), "JPEG");
    const qsizetype sof = b.indexOf("\xFF\xC0");
    qToBigEndian<quint16>(50000, b.data() + sof + 5);
    qToBigEndian<quint16>(50000, b.data() + sof + 7);
    return b;
}

struct ImagenPdf
{
    int pagina = 0, ancho = 0, alto = 0, objeto = 0;
    QString tipo, color, codificacion;
};

QList<ImagenPdf> imagenesPdf(const QString &pdf)
{
    QProcess p;
    p.start(S("pdfimages"), { S("-list"), pdf });
    p.waitForFinished(60000);
    QList<ImagenPdf> r;
    const QList<QByteArray> lineas = p.readAllStandardOutput().split('\n');
    for (qsizetype i = 2; i < lineas.size(); ++i) {
        const QStringList c = QString::fromUtf8(lineas[i]).simplified().split(u' ');
        if (c.size() < 11)
            continue;
        r << ImagenPdf { c[0].toInt(), c[3].toInt(), c[4].toInt(), c[10].toInt(), c[2], c[5],
            c[8] };
    }
    return r;
}

QImage pagina(const QString &pdf, int n)
{
    const QString base = pdf + S(".p");
    QProcess::execute(S("pdftoppm"),
        { S("-r"), S("144"), S("-png"), S("-singlefile"), S("-f"), QString::number(n), S("-l"),
            QString::number(n), pdf, base });
    return QImage(base + S(".png"));
}

// The box of the pixels of page `img` that match `es`, in mm from the top left corner.
QRectF caja(const QImage &img, const std::function<bool(QColor)> &es)
{
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (es(img.pixelColor(x, y))) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {};
    return QRectF(x0 / kPuntosPorMm, y0 / kPuntosPorMm, (x1 - x0 + 1) / kPuntosPorMm,
        (y1 - y0 + 1) / kPuntosPorMm);
}

bool rojo(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool azul(QColor c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}
bool verde(QColor c)
{
    return c.green() > 200 && c.red() < 60 && c.blue() < 60;
}

const char *const kPlantilla = R"([reporte]
titulo = Fotos
vista = PruebaFotos
margenes = 12 12 12 12
[titulo]
texto = 'Fotos de prueba' | izquierda | negrita 12
imagen+ = 'prueba_logo.png' | 20x10 | derecha
[grupo]
campo = {PruebaFotos.Id}
encabezado = 'Foto ' {PruebaFotos.Id}
encabezado_imagen = {PruebaFotos.Foto} | 30x30 | {PruebaFotos.Lado}
[detalle]
columna = {PruebaFotos.Id} | Número | 20
[pie]
imagen = {@logo} | 20x10 | centro
[formulas]
logo = prueba_logo.png
)";

class ImagenTest : public MotorRepTest
{
protected:
    void SetUp() override
    {
        MotorRepTest::SetUp();
        auto c = conexion();
        borrarTabla();
        c->Execute(
            S("CREATE TABLE PruebaFotos (Id int, Foto varbinary(max) NULL, Lado varchar(2))"));
        const QByteArray rojoPng = guardar(lleno(40, 20, Qt::red, QImage::Format_ARGB32), "PNG");
        const QList<std::pair<rt::Variant, QString>> filas {
            { rt::Variant(rojoPng), S("DE") },
            { rt::Variant(guardar(lleno(32, 32, Qt::blue), "JPEG")), S("CE") },
            { rt::Variant(guardar(lleno(20, 20, Qt::green), "PNG")), S("IZ") },
            { rt::Variant(rt::Variant::NullTag {}), S("IZ") },
            { rt::Variant(QByteArray()), S("IZ") },
            { rt::Variant(QByteArray("no es una imagen")), S("IZ") },
            { rt::Variant(rojoPng.left(60)), S("IZ") },
            { rt::Variant(pngEnorme()), S("IZ") },
            { rt::Variant(jpegEnorme()), S("IZ") },
            { rt::Variant(rojoPng), S("NO") },
        };
        for (int i = 0; i < 30; ++i) {
            const auto &f = filas[std::min<qsizetype>(i, filas.size() - 1)];
            c->ExecuteBound(S("INSERT INTO PruebaFotos (Id, Foto, Lado) VALUES (?, ?, ?)"),
                { rt::Variant(i + 1), f.first,
                    rt::Variant(i >= filas.size() ? S("DE") : f.second) });
        }
        QFile::remove(QDir(carpeta()).filePath(S("prueba_logo.png")));
        lleno(60, 30, QColor(0, 200, 0)).save(QDir(carpeta()).filePath(S("prueba_logo.png")));
        testsupport::writeFile(ruta(S("FOTOS.RPT")), kPlantilla);
    }

    void TearDown() override
    {
        borrarTabla();
        MotorRepTest::TearDown();
    }

    void borrarTabla()
    {
        try {
            conexion()->Execute(S("DROP TABLE PruebaFotos"));
        } catch (const ErrorVB &) {
            // not there yet
        }
    }

    void imprimir(const QString &archivo, int tipo, const QString &formula = {})
    {
        Reporte &r = gReporte();
        r.Destino(r.DestinoArchivo());
        r.AsignarPropiedad(S("PrintFileName"), archivo);
        r.AsignarPropiedad(S("PrintFileType"), tipo);
        r.Imprimir(ruta(S("FOTOS.RPT")), {}, QString(), QString::fromLatin1(kConexion),
            rt::Variant(formula));
        r.FinImpresion(20);
    }
};

} // namespace

TEST_F(ImagenTest, PdfHoldsEachPictureOnceAndDrawsItInItsBox)
{
    const QString pdf = ruta(S("fotos.pdf"));
    imprimir(pdf, TipoPdf);
    const QList<ImagenPdf> imagenes = imagenesPdf(pdf);
    ASSERT_FALSE(imagenes.isEmpty());
    QMap<QString, QSet<int>> objetos; // by "width x height encoding"
    int paginas = 0;
    for (const ImagenPdf &i : imagenes) {
        paginas = std::max(paginas, i.pagina);
        if (i.tipo == u"image")
            objetos[S("%1x%2 %3").arg(i.ancho).arg(i.alto).arg(i.codificacion)] << i.objeto;
    }
    EXPECT_GE(paginas, 3);
    // The red PNG (with its soft mask), the blue JPEG passed through, the green PNG, the logo:
    // one object each, however many pages and rows show them.
    EXPECT_EQ(objetos.keys(),
        QStringList({ S("20x20 image"), S("32x32 jpeg"), S("40x20 image"), S("60x30 image") }));
    for (const auto &o : objetos)
        EXPECT_EQ(o.size(), 1);
    // The logo at the foot of every page.
    int logos = 0;
    for (const ImagenPdf &i : imagenes)
        logos += i.ancho == 60 && i.tipo == u"image";
    EXPECT_EQ(logos, paginas + 1); // the title's too

    // Page 1: the red picture (40 x 20 px) fitted into 30 x 30 mm at the right margin, the blue
    // one centred (30 x 30), the green one at the left margin.
    const QImage p = pagina(pdf, 1);
    ASSERT_FALSE(p.isNull());
    const double ancho = p.width() / kPuntosPorMm;
    const QRectF r = caja(p, rojo), a = caja(p, azul);
    EXPECT_NEAR(r.right(), ancho - 12, 0.6);
    EXPECT_NEAR(r.width(), 30, 0.6);
    EXPECT_NEAR(a.center().x(), ancho / 2, 0.6);
    EXPECT_NEAR(a.width(), 30, 0.6);
    EXPECT_NEAR(a.height(), 30, 0.6);
    EXPECT_GT(a.top(), r.top() + 15);
    const QRectF v = caja(p.copy(0, int(a.bottom() * kPuntosPorMm), p.width(), p.height()), verde);
    EXPECT_NEAR(v.left(), 12, 0.6);
    EXPECT_NEAR(v.width(), 30, 0.6);
    // The report goes on past the bad pictures: every group prints its text.
    const QString t = testsupport::pdfText(pdf);
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(t.contains(S("Foto %1\n").arg(i))) << i;
}

TEST_F(ImagenTest, SavedReportKeepsThePictures)
{
    const QString guardado = ruta(S("fotos.rpt7"));
    imprimir(guardado, TipoReporte);
    QFile::remove(QDir(carpeta()).filePath(S("prueba_logo.png")));
    setBuscadorConexion(nullptr);
    const QString pdf = ruta(S("guardado.pdf"));
    exportarArchivo(guardado, pdf, TipoPdf);
    QSet<QString> tipos;
    for (const ImagenPdf &i : imagenesPdf(pdf))
        if (i.tipo == u"image")
            tipos << S("%1x%2 %3").arg(i.ancho).arg(i.alto).arg(i.codificacion);
    EXPECT_EQ(tipos,
        QSet<QString>({ S("20x20 image"), S("32x32 jpeg"), S("40x20 image"), S("60x30 image") }));
}

// The foot's picture file given by a formula: only a regular file within the size bound is
// read; a device, a FIFO (whose open would wait for a writer), a folder or a larger file print
// no picture, and the report goes on.
TEST_F(ImagenTest, PictureFileThatIsNotARegularFilePrintsNoPicture)
{
    const QString tubo = ruta(S("tubo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    const QString carpetaFoto = ruta(S("carpeta.png"));
    ASSERT_TRUE(QDir().mkpath(carpetaFoto));
    const QString grande = ruta(S("grande.png"));
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kPixelesMaximos + 1)); // sparse: no disk used
    }
    const struct
    {
        QString ruta;
        bool pie; // the foot shows the picture
    } casos[] = {
        { QDir(carpeta()).filePath(S("prueba_logo.png")), true },
        { S("/dev/zero"), false },
        { S("/dev/urandom"), false },
        { tubo, false },
        { carpetaFoto, false },
        { grande, false },
        { ruta(S("no_existe.png")), false },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        const QString pdf = ruta(S("archivo.pdf"));
        imprimir(pdf, TipoPdf, S("logo = '%1'").arg(c.ruta));
        int logos = 0, paginas = 0;
        for (const ImagenPdf &i : imagenesPdf(pdf)) {
            paginas = std::max(paginas, i.pagina);
            logos += i.ancho == 60 && i.tipo == u"image";
        }
        EXPECT_EQ(logos, c.pie ? paginas + 1 : 1); // the title's always
        EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("Foto 30\n")));
    }
}

TEST(ImagenPlantilla, BadPictureLinesAreErrorsWithTheirLine)
{
    const QString cabeza = S("[reporte]\nvista = V\n[encabezado]\n");
    const QStringList malas {
        S("imagen = {V.F} | 0x10"),
        S("imagen = {V.F} | 1e-320x10"),
        S("imagen = {V.F} | 30"),
        S("imagen = {V.F} | axb"),
        S("imagen = {V.F} | 2000x10"),
        S("imagen = {V.F} | 10x-5"),
        S("imagen = {V.F}"),
        S("imagen = | 30x30"),
        S("imagen = {V.F} | 30x30 | arriba"),
        S("imagen = {V.F} | 30x30 | {V}"),
    };
    for (const QString &m : malas) {
        try {
            leerPlantilla(cabeza + m + u'\n', S("X.RPT"));
            ADD_FAILURE() << m.toStdString();
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, 20515) << m.toStdString();
            EXPECT_TRUE(e.description.contains(S("línea 4"))) << e.description.toStdString();
        }
    }
    const Plantilla p = leerPlantilla(cabeza
        + S("texto = 'CAE'\nimagen+ = {V.QR} | 25x25 | derecha\n[grupo]\ncampo = {V.G}\n"
            "pie_imagen = 'logo.jpg' | 40X20 | {V.Lado}\n"));
    ASSERT_EQ(p.encabezado.size(), 2);
    ASSERT_TRUE(p.encabezado[1].imagen.has_value());
    EXPECT_TRUE(p.encabezado[1].mismaLinea);
    EXPECT_EQ(p.encabezado[1].alineacion, Alineacion::Derecha);
    ASSERT_TRUE(p.grupos[0].pie.value(0).imagen.has_value());
    EXPECT_EQ(p.grupos[0].pie[0].imagen->ancho, 40);
    EXPECT_TRUE(p.campos().contains(CampoRef { S("V"), S("Lado") }));
    EXPECT_TRUE(p.campos().contains(CampoRef { S("V"), S("QR") }));
}

TEST(ImagenTabla, OversizedOrGarbageBytesAreRefusedAndRepeatsKeptOnce)
{
    TablaImagenes t;
    EXPECT_EQ(t.agregar(pngEnorme()), -1);
    EXPECT_EQ(t.agregar(jpegEnorme()), -1);
    EXPECT_EQ(t.agregar(QByteArray("GIF89a basura")), -1);
    EXPECT_EQ(t.agregar(QByteArray()), -1);
    const QByteArray png = guardar(lleno(10, 10, Qt::red), "PNG");
    EXPECT_EQ(t.agregar(png), 0);
    EXPECT_EQ(t.agregar(QByteArray(png)), 0);
    // Another format is kept as PNG.
    EXPECT_EQ(t.agregar(guardar(lleno(10, 10, Qt::blue), "BMP")), 1);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.imagen(1)->formato, "PNG");
    EXPECT_EQ(indiceImagen(referenciaImagen(1).toUtf8()), 1);
    // A cell is a reference whole or not at all: what is longer than one is none.
    const struct
    {
        QByteArray celda;
        int indice;
    } celdas[] = {
        { referenciaImagen(2147483647).toUtf8(), 2147483647 },
        { "\x02"
          "0000000001",
            1 },
        { "\x02"
          "00000000001",
            -1 },
        { "\x02"
          "2147483648",
            -1 },
        { "\x02"
          "-1",
            -1 },
        { "\x02"
          "1 ",
            -1 },
        { "\x02", -1 },
    };
    for (const auto &c : celdas)
        EXPECT_EQ(indiceImagen(c.celda), c.indice) << c.celda.toStdString();
}

// The bytes live in the table's file: a copy keeps them when the table it came from is gone,
// and the pictures go through a saved report's byte array whole, a damaged one kept empty so
// that the numbers stay.
TEST(ImagenTabla, CopiesAndSavedPicturesKeepTheirBytes)
{
    const QByteArray png = guardar(lleno(10, 10, Qt::red), "PNG");
    const QByteArray jpeg = guardar(lleno(16, 8, Qt::blue), "JPEG");
    TablaImagenes copia;
    {
        TablaImagenes t;
        ASSERT_EQ(t.agregar(png), 0);
        copia = t;
    }
    EXPECT_EQ(copia.imagen(0)->datos, png);
    ASSERT_EQ(copia.agregar(jpeg), 1);
    copia.archivos.insert(S("logo.png"), 1);

    QByteArray guardado;
    {
        QDataStream s(&guardado, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        copia.escribir(s);
    }
    // One byte array: its length, then what it holds.
    ASSERT_EQ(qFromBigEndian<quint32>(guardado.constData()), quint32(guardado.size() - 4));
    const auto leer = [](const QByteArray &b, TablaImagenes &t) {
        QDataStream s(b);
        s.setVersion(QDataStream::Qt_6_0);
        Presupuesto p;
        return t.leer(s, p);
    };
    TablaImagenes leida;
    ASSERT_TRUE(leer(guardado, leida));
    ASSERT_EQ(leida.size(), 2);
    EXPECT_EQ(leida.imagen(0)->datos, png);
    EXPECT_EQ(leida.imagen(1)->datos, jpeg);
    EXPECT_EQ(leida.imagen(1)->formato, "JPEG");
    EXPECT_EQ(leida.archivos.value(S("logo.png")), 1);
    EXPECT_EQ(leida.agregar(QByteArray(jpeg)), 1);

    // Pictures that no longer read keep their numbers, empty; a length that does not add up is
    // damage.
    QByteArray contenido;
    {
        QDataStream s(&contenido, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << qint32(3) << QByteArray() << QByteArray("no es una imagen") << png
          << QMap<QString, int>();
    }
    for (const qsizetype largo : { contenido.size() - 1, contenido.size(), contenido.size() + 1 }) {
        QByteArray b(4, '\0');
        qToBigEndian<quint32>(quint32(largo), b.data());
        TablaImagenes t;
        ASSERT_EQ(leer(b + contenido, t), largo == contenido.size()) << largo;
        if (largo != contenido.size())
            continue;
        EXPECT_EQ(t.size(), 3);
        EXPECT_EQ(t.imagen(0), nullptr);
        EXPECT_EQ(t.imagen(1), nullptr);
        EXPECT_EQ(t.imagen(2)->datos, png);
    }
}

// Preview and printer draw through QPainter: the picture in its box at the side a column says.
TEST(ImagenPintor, PainterDrawsThePictureAtItsSide)
{
    const struct
    {
        const char *lado;
        double centroMm; // from the page's left edge (A4: 210 mm, margins 12 mm)
    } casos[] = { { "IZ", 12 + 15 }, { "CE", 105 }, { "DE", 210 - 12 - 15 }, { "NO", -1 } };
    for (const auto &c : casos) {
        Documento d;
        d.plantilla = leerPlantilla(
            S("[reporte]\nvista = V\nmargenes = 12 12 12 12\n[encabezado]\n"
              "imagen = {V.F} | 30x30 | {V.L}\n[detalle]\ncolumna = {V.A} | A | 20\n"));
        d.campos = d.plantilla.campos();
        d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Texto };
        const int i = d.imagenes.agregar(guardar(lleno(30, 30, Qt::red), "PNG"));
        QStringList fila;
        for (const CampoRef &campo : d.campos)
            fila << (campo.columna == u"F"  ? referenciaImagen(i)
                    : campo.columna == u"L" ? S(c.lado)
                                            : S("x"));
        d.filas.agregar(fila);
        Maquetado m(d);
        m.terminar();
        QImage hoja((m.tamano() * 2).toSize(), QImage::Format_RGB32);
        hoja.fill(Qt::white);
        {
            QPainter p(&hoja);
            p.scale(2, 2);
            m.pintar(p, 0);
        }
        const QRectF r = caja(hoja, rojo);
        if (c.centroMm < 0) {
            EXPECT_TRUE(r.isNull()) << c.lado;
            continue;
        }
        EXPECT_NEAR(r.center().x(), c.centroMm, 0.6) << c.lado;
        EXPECT_NEAR(r.width(), 30, 0.6) << c.lado;
        EXPECT_NEAR(r.height(), 30, 0.6) << c.lado;
        EXPECT_NEAR(r.top(), 12, 0.6) << c.lado;
    }
}

// What a page or a print decodes is charged to its meter: with room for one picture's read, it
// is drawn, and again from the last place at no cost; the next picture, past what is left, is
// not drawn and its box stays as it was.
TEST(ImagenPintor, DecodesAreChargedToTheMeterOfTheirPrint)
{
    TablaImagenes t;
    const int roja = t.agregar(guardar(lleno(30, 30, Qt::red), "PNG"));
    const int azul = t.agregar(guardar(lleno(30, 30, Qt::blue), "PNG"));
    const image::Walk w = image::walk(QByteArrayView(t.imagen(roja)->datos));
    image::Meter medidor;
    medidor.spend(medidor.left() - image::walkWork(w) - image::readWork(w));
    QImage hoja(100, 30, QImage::Format_RGB32);
    hoja.fill(Qt::white);
    {
        QPainter p(&hoja);
        LienzoQt l(p, medidor);
        l.imagen(*t.imagen(roja), QRectF(0, 0, 30, 30));
        l.imagen(*t.imagen(roja), QRectF(35, 0, 30, 30));
        l.imagen(*t.imagen(azul), QRectF(70, 0, 30, 30));
    }
    EXPECT_EQ(medidor.left(), 0);
    EXPECT_EQ(hoja.pixel(15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(hoja.pixel(50, 15), qRgb(255, 0, 0));
    EXPECT_EQ(hoja.pixel(85, 15), qRgb(255, 255, 255));
}

// A report saved before pictures were kept (version 2) still opens and exports.
TEST(ImagenGuardado, ReportSavedByTheVersionBeforeStillOpens)
{
    const QString plantilla
        = S("[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | 20\n[pie]\ntexto = 'fin'\n");
    Filas filas;
    filas.agregar({ S("uno") });
    filas.agregar({ S("dos") });
    QByteArray cuerpo;
    {
        QDataStream s(&cuerpo, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << quint32(2) << plantilla << S("V.RPT") << QMap<QString, QString>()
          << QStringList { S("V.A") } << QStringList { S("t") } << QDateTime::currentDateTime()
          << qint32(2);
        filas.escribir(s);
        s << qint32(0);
    }
    testsupport::ProgramFolder carpeta;
    const QString viejo = carpeta.filePath(S("viejo.rpt"));
    testsupport::writeFile(viejo, QByteArray("MOTORREP-GUARDADO\n") + qCompress(cuerpo, 6));
    const Documento d = abrirDocumento(viejo);
    EXPECT_EQ(d.filas.size(), 2);
    EXPECT_EQ(d.imagenes.size(), 0);
    const QString pdf = carpeta.filePath(S("viejo.pdf"));
    exportarArchivo(viejo, pdf, TipoPdf);
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("dos")));
}

// Plain PNGs go into the PDF as their own compressed samples; the rows inflate to the size the
// dictionary gives (a filter byte and the packed samples per row). Anything the PDF filter cannot
// take as it is falls back to decoding.
TEST(ImagenPng, PlainPicturesPassThroughAndTheRestAreDecoded)
{
    const auto png = [](const QImage &im) {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        im.save(&buf, "PNG");
        return b;
    };
    QImage gris(37, 20, QImage::Format_Grayscale8);
    gris.fill(90);
    QImage color(37, 20, QImage::Format_RGB888);
    color.fill(QColor(200, 30, 40));
    QImage mono(37, 20, QImage::Format_Mono);
    mono.fill(1);
    QImage alfa(37, 20, QImage::Format_ARGB32);
    alfa.fill(QColor(0, 0, 255, 100));
    const QByteArray entero = png(color);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qsizetype bytesPorFila; // 0: not passed through
        const char *espacio;
    } casos[] = {
        { "grey", png(gris), 37, "/DeviceGray" },
        { "colour", entero, 37 * 3, "/DeviceRGB" },
        { "one bit", png(mono), 5, "/Indexed" },
        { "alpha", png(alfa), 0, "" },
        { "cut short", entero.left(entero.size() - 6), 0, "" },
        { "not a PNG", QByteArray("GIF89a..."), 0, "" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto r = MotorRep::pngParaPdf(c.bytes);
        ASSERT_EQ(r.has_value(), c.bytesPorFila > 0);
        if (!r)
            continue;
        EXPECT_TRUE(r->diccionario.contains(c.espacio)) << r->diccionario.constData();
        EXPECT_TRUE(r->diccionario.contains("/Predictor 15"));
        QByteArray datos;
        MotorRep::datosPng(c.bytes, [&](QByteArrayView v) { datos += v; });
        EXPECT_EQ(datos.size(), r->largo);
        QByteArray filas(c.bytesPorFila * 20 + 64, '\0');
        uLongf largo = uLongf(filas.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(filas.data()), &largo,
                      reinterpret_cast<const Bytef *>(datos.constData()), uLong(datos.size())),
            Z_OK);
        EXPECT_EQ(qsizetype(largo), (c.bytesPorFila + 1) * 20);
    }
}
