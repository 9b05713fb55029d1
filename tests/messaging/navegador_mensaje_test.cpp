// The sender's mail preview: its pictures read once, no larger than it shows them, all of a
// document's within one budget that each new document has whole.
#include "messaging/navegador_mensaje.h"
#include "platform/image/image_structure.h"
#include "tests/support/gif_hecho.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using imagenes_segmentos::degradado;
using imagenes_segmentos::guardada;

// A GIF of `tamano` pixels of the colour `indice` of gif_hecho::kPaleta, a few KB: decoded,
// 4 bytes a pixel.
QByteArray gifLiso(QSize tamano, int indice)
{
    const QRect r(QPoint(0, 0), tamano);
    return gif_hecho::gif(r.size(),
        gif_hecho::descriptor(r) + char(2)
            + gif_hecho::bloques(gif_hecho::comprimidos(
                QByteArray(qsizetype(r.width()) * r.height(), char(indice)), 2)));
}

// A GIF of 5600 x 5600 in 21 KB: decoded, 120 MiB.
const QByteArray &gifGrande()
{
    static const QByteArray bytes = gifLiso({ 5600, 5600 }, 2);
    return bytes;
}

// The preview at a device pixel ratio the test sets (the offscreen screen's is 1).
class NavegadorEnRazon : public NavegadorMensaje
{
public:
    qreal razon = 1;

protected:
    qreal razonDispositivo() const override { return razon; }
};

// The preview, shown and painted, so that it loads the pictures its document names.
struct Vista
{
    NavegadorEnRazon navegador;

    Vista()
    {
        navegador.resize(800, 600);
        navegador.show();
    }
    void pintar() { navegador.grab(); }
    void html(const QString &texto)
    {
        navegador.setHtml(texto);
        pintar();
    }
    // The image the document holds for the name `src` (as written in the document).
    QImage imagen(const QString &src) const
    {
        const QVariant recurso
            = navegador.document()->resource(QTextDocument::ImageResource, QUrl(src));
        EXPECT_EQ(recurso.userType(), QMetaType::QImage) << src.left(80).toStdString();
        return recurso.value<QImage>();
    }
    // The bytes of the distinct images (not the 1x1 of none) the document holds for `srcs`.
    qint64 ocupados(const QStringList &srcs) const
    {
        QSet<qint64> vistas;
        qint64 bytes = 0;
        for (const QString &src : srcs) {
            const QImage im = imagen(src);
            if (im.width() > 1 && !vistas.contains(im.cacheKey())) {
                vistas.insert(im.cacheKey());
                bytes += im.sizeInBytes();
            }
        }
        return bytes;
    }
};

QString img(const QString &src, const QString &atributos = {})
{
    return QStringLiteral("<img src=\"%1\" %2>").arg(src, atributos);
}

// Sixteen names of one GIF of 5600 x 5600 in 21 KB (a fragment makes another name to the
// document) and forty data: URLs of such GIFs, each payload its own: a document holds the one
// image of the file, and of the payloads the first within the budget, the rest nothing, under an
// address limit far below what reading each name apart holds (2 and 5 GB).
TEST(NavegadorMensaje, MuchosNombresDeUnaImagenGrandeBajoUnLimite)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    testsupport::ProgramFolder carpeta;
    carpeta.write(QStringLiteral("g.gif"), gifGrande());
    QStringList nombres;
    QString html;
    for (int i = 1; i <= 16; ++i) {
        nombres << QStringLiteral("g.gif#%1").arg(i);
        html += img(nombres.last());
    }
    const QString pagina = carpeta.write(QStringLiteral("g.htm"), html.toUtf8());
    QStringList datos;
    QString htmlDatos;
    for (int i = 0; i < 40; ++i) {
        datos << QStringLiteral("data:image/gif;base64,")
                + QLatin1String(gifGrande()
                                    .chopped(1)
                                    .append(gif_hecho::comentario(QByteArray::number(i)) + ';')
                                    .toBase64());
        htmlDatos += img(datos.last());
    }
    Vista vista;
    const testsupport::LimiteDirecciones limite(quint64(400) << 20);
    ASSERT_TRUE(limite.puesto());
    vista.navegador.setSource(QUrl::fromLocalFile(pagina));
    vista.pintar();
    {
        const QImage primera = vista.imagen(nombres[0]);
        EXPECT_EQ(primera.size(), QSize(5600, 5600));
        for (const QString &nombre : nombres)
            EXPECT_EQ(vista.imagen(nombre).cacheKey(), primera.cacheKey()) << nombre.toStdString();
        EXPECT_EQ(vista.ocupados(nombres), primera.sizeInBytes());
    }
    vista.html(htmlDatos);
    EXPECT_EQ(vista.imagen(datos[0]).size(), QSize(5600, 5600));
    for (const QString &dato : datos.mid(1))
        EXPECT_EQ(vista.imagen(dato).size(), QSize(1, 1));
    EXPECT_LE(vista.ocupados(datos), image::kMemory);
}

// A picture is read at the size the <img> shows it, fitted keeping its proportions and never
// enlarged; of two names of it, at the larger, one image for both. Each case is a new document.
TEST(NavegadorMensaje, UnaImagenSeLeeAlTamanoQueSeMuestra)
{
    testsupport::ProgramFolder carpeta;
    const QImage foto = degradado(400, 300);
    const QString p
        = QUrl::fromLocalFile(carpeta.write(QStringLiteral("p.png"), guardada(foto, "PNG")))
              .toString();
    const QString datos = QStringLiteral("data:image/png;base64,")
        + QLatin1String(guardada(foto, "PNG").toBase64());
    const struct
    {
        const char *caso;
        QString html;
        QString src; // the name looked at
        QSize leida;
    } casos[] = {
        { "width and height", img(p, "width=40 height=30"), p, { 40, 30 } },
        { "width", img(p, "width=100"), p, { 100, 75 } },
        { "height", img(p, "height=60"), p, { 80, 60 } },
        { "another shape: fitted", img(p, "width=40 height=100"), p, { 40, 30 } },
        { "larger: its own size", img(p, "width=800 height=600"), p, { 400, 300 } },
        { "no size", img(p), p, { 400, 300 } },
        { "data: URL", img(datos, "width=40 height=30"), datos, { 40, 30 } },
        { "two names, the larger",
            img(p + "#a", "width=40") + img(p + "#b", "width=100 height=300"), p + "#a",
            { 100, 75 } },
        { "shown smaller and at its size", img(p + "#a", "width=40") + img(p + "#b"), p + "#a",
            { 400, 300 } },
    };
    Vista vista;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        vista.html(c.html);
        const QImage leida = vista.imagen(c.src);
        EXPECT_EQ(leida.size(), c.leida);
        const QColor centro = leida.pixelColor(leida.width() / 2, leida.height() / 2);
        EXPECT_NEAR(centro.red(), foto.pixelColor(200, 150).red(), 8);
        EXPECT_NEAR(centro.green(), foto.pixelColor(200, 150).green(), 8);
    }
    vista.html(img(p + "#a", "width=40") + img(p + "#b", "width=100"));
    EXPECT_EQ(vista.imagen(p + "#a").cacheKey(), vista.imagen(p + "#b").cacheKey());
}

// On a screen of 2 (or 1.5) device pixels a logical one, a picture is read at the device pixels
// it is shown at, fitted and never past its own, and the document lays it out as at a ratio of 1:
// a box of width and height, of one side, of none (its own pixels, kept at a ratio of 1).
TEST(NavegadorMensaje, UnaImagenSeLeeALosPixelesDeLaPantalla)
{
    testsupport::ProgramFolder carpeta;
    const QString p = QUrl::fromLocalFile(
        carpeta.write(QStringLiteral("p.png"), guardada(degradado(400, 300), "PNG")))
                          .toString();
    // 50 px wide, 16.3 px high: its height is laid out from the proportions of the image held.
    const QString q = QUrl::fromLocalFile(
        carpeta.write(QStringLiteral("q.png"), guardada(degradado(1000, 326), "PNG")))
                          .toString();
    const struct
    {
        const char *caso;
        qreal razon;
        QString html;
        QString src; // the name looked at
        QSize leida;
        qreal razonImagen;
    } casos[] = {
        { "width and height", 2, img(p, "width=40 height=30"), p, { 80, 60 }, 2 },
        { "ratio 1", 1, img(p, "width=40 height=30"), p, { 40, 30 }, 1 },
        { "ratio 1.5", 1.5, img(p, "width=40 height=30"), p, { 60, 45 }, 1.5 },
        { "width", 2, img(p, "width=100"), p, { 200, 150 }, 2 },
        { "height", 2, img(p, "height=60"), p, { 160, 120 }, 2 },
        { "width, a height that rounds", 2, img(q, "width=50"), q, { 98, 32 }, 2 },
        { "another shape: fitted", 2, img(p, "width=40 height=100"), p, { 80, 60 }, 2 },
        { "twice its box past its own", 2, img(p, "width=300"), p, { 400, 300 }, 2 },
        { "larger than its own", 2, img(p, "width=800 height=600"), p, { 400, 300 }, 2 },
        { "no size: its own pixels", 2, img(p), p, { 400, 300 }, 1 },
        { "no size and a box", 2, img(p + "#a", "width=100") + img(p + "#b"), p + "#b",
            { 400, 300 }, 1 },
        { "two boxes, the larger", 2, img(p + "#a", "width=40") + img(p + "#b", "height=60"),
            p + "#a", { 160, 120 }, 2 },
    };
    Vista vista;
    const QTextDocument &documento = *vista.navegador.document();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        vista.navegador.razon = 1;
        vista.html(c.html);
        const QSizeF tamanoEnUno = documento.size();
        const qreal anchoEnUno = documento.idealWidth();
        vista.navegador.razon = c.razon;
        vista.html(c.html);
        const QImage leida = vista.imagen(c.src);
        EXPECT_EQ(leida.size(), c.leida);
        EXPECT_EQ(leida.devicePixelRatio(), c.razonImagen);
        EXPECT_EQ(documento.size(), tamanoEnUno);
        EXPECT_EQ(documento.idealWidth(), anchoEnUno);
    }
}

// A code of black and white modules (5 px each, 40 a side, 200 px) shown at half its size on a
// screen of ratio 2 is read whole and drawn at its own pixels, without a grey edge (read at its
// logical size, 2.5 px a module, and enlarged, nearly a fifth of the pixels it covers are grey).
TEST(NavegadorMensaje, UnCodigoSeDibujaNitidoAlDoble)
{
    QImage codigo(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < codigo.height(); ++y)
        for (int x = 0; x < codigo.width(); ++x) {
            const int mx = x / 5;
            const int my = y / 5;
            codigo.setPixel(x, y, (mx * 7 + my * 11 + mx * my) % 3 == 0 ? 0xff000000 : 0xffffffff);
        }
    const QString src = QStringLiteral("data:image/png;base64,")
        + QLatin1String(guardada(codigo, "PNG").toBase64());
    Vista vista;
    vista.navegador.razon = 2;
    vista.html(img(src, "width=100 height=100"));
    EXPECT_EQ(vista.imagen(src).size(), QSize(200, 200));
    QImage pantalla(vista.navegador.viewport()->size() * 2, QImage::Format_RGB32);
    pantalla.setDevicePixelRatio(2);
    vista.navegador.viewport()->render(&pantalla);
    qint64 negrosEnElCodigo = 0;
    for (int y = 0; y < codigo.height(); ++y)
        for (int x = 0; x < codigo.width(); ++x)
            negrosEnElCodigo += qGray(codigo.pixel(x, y)) == 0;
    qint64 negros = 0;
    qint64 grises = 0;
    for (int y = 0; y < pantalla.height(); ++y)
        for (int x = 0; x < pantalla.width(); ++x) {
            const int gris = qGray(pantalla.pixel(x, y));
            negros += gris <= 8;
            grises += gris > 8 && gris < 255 - 8;
        }
    EXPECT_EQ(negros, negrosEnElCodigo);
    EXPECT_EQ(grises, 0);
}

// Every name of one file (whatever its fragment or query, relative or absolute, through a
// link) is one image, read once; so are data: URLs of the same payload, however encoded.
TEST(NavegadorMensaje, LosNombresDeUnaImagenSonUnaImagen)
{
    testsupport::ProgramFolder carpeta;
    const QByteArray png = guardada(degradado(64, 48), "PNG");
    const QString ruta = carpeta.write(QStringLiteral("p.png"), png);
    carpeta.write(QStringLiteral("sub/x.txt"), "x");
    ASSERT_TRUE(QFile::link(ruta, carpeta.filePath(QStringLiteral("enlace.png"))));
    const QStringList archivo { QStringLiteral("p.png"), QStringLiteral("p.png#1"),
        QStringLiteral("p.png?v=2"), QStringLiteral("./p.png"), QStringLiteral("sub/../p.png"),
        QUrl::fromLocalFile(ruta).toString() + QStringLiteral("#x"), QStringLiteral("enlace.png") };
    const QStringList datos { QStringLiteral("data:image/png;base64,")
            + QLatin1String(png.toBase64()),
        QStringLiteral("data:image/png;base64,") + QLatin1String(png.toBase64()) + "#otra",
        QStringLiteral("data:image/png,") + QLatin1String(png.toPercentEncoding()) };
    QString html;
    for (const QString &src : archivo + datos)
        html += img(src);
    Vista vista;
    vista.navegador.setSource(
        QUrl::fromLocalFile(carpeta.write(QStringLiteral("v.htm"), html.toUtf8())));
    vista.pintar();
    for (const QStringList &nombres : { archivo, datos }) {
        const QImage primera = vista.imagen(nombres[0]);
        EXPECT_EQ(primera.size(), QSize(64, 48));
        for (const QString &src : nombres) {
            SCOPED_TRACE(src.left(60).toStdString());
            EXPECT_EQ(vista.imagen(src).cacheKey(), primera.cacheKey());
        }
    }
}

// Pictures past the budget are left out (a smaller one after them still fits), an edit of the
// document adds to its count, and a new document has it whole: after setHtml, setSource and
// clear alike.
TEST(NavegadorMensaje, PasadoElPresupuestoLasImagenesQuedanFuera)
{
    testsupport::ProgramFolder carpeta;
    // 48 MiB each when read.
    const QSize grande(3500, 3600);
    QStringList grandes;
    for (int i = 0; i < 3; ++i)
        grandes << QUrl::fromLocalFile(
            carpeta.write(QStringLiteral("%1.gif").arg(i), gifLiso(grande, i)))
                       .toString();
    const QString chica = QUrl::fromLocalFile(
        carpeta.write(QStringLiteral("chica.png"), guardada(degradado(640, 480), "PNG")))
                              .toString();
    Vista vista;
    vista.html(img(grandes[0]) + img(grandes[1]) + img(grandes[2]) + img(chica));
    EXPECT_EQ(vista.imagen(grandes[0]).size(), grande);
    EXPECT_EQ(vista.imagen(grandes[1]).size(), grande);
    EXPECT_EQ(vista.imagen(grandes[2]).size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(vista.imagen(grandes[2]).pixel(0, 0)), 0);
    EXPECT_EQ(vista.imagen(chica).size(), QSize(640, 480));
    EXPECT_LE(vista.ocupados(grandes + QStringList { chica }), image::kMemory);

    // An edit keeps the count: the new picture does not fit.
    QTextCursor(vista.navegador.document()).insertHtml(img(grandes[2] + "#editado"));
    vista.pintar();
    EXPECT_EQ(vista.imagen(grandes[2] + "#editado").size(), QSize(1, 1));

    const QString pagina = carpeta.write(
        QStringLiteral("v.htm"), (img(grandes[2]) + img(grandes[1]) + img(grandes[0])).toUtf8());
    const struct
    {
        const char *caso;
        std::function<void()> reemplazar;
    } casos[] = {
        { "setHtml", [&] { vista.html(img(grandes[2]) + img(grandes[1]) + img(grandes[0])); } },
        { "setSource",
            [&] {
                vista.navegador.setSource(QUrl::fromLocalFile(pagina));
                vista.pintar();
            } },
        { "clear",
            [&] {
                vista.navegador.clear();
                QTextCursor(vista.navegador.document())
                    .insertHtml(img(grandes[2]) + img(grandes[1]) + img(grandes[0]));
                vista.pintar();
            } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        vista.html(img(grandes[0]) + img(grandes[1]));
        c.reemplazar();
        EXPECT_EQ(vista.imagen(grandes[2]).size(), grande);
        EXPECT_EQ(vista.imagen(grandes[1]).size(), grande);
        EXPECT_EQ(vista.imagen(grandes[0]).size(), QSize(1, 1));
    }
}

} // namespace

// A document of many distinct small pictures that claim large frames, each shown at 1 x 1:
// their walks and reads take their work through one meter, the pictures' own bytes paying far
// less than reading them costs, so the first ones are shown and most of the rest are none; a new
// document has the meter whole.
TEST(NavegadorMensaje, MuchasImagenesChicasDeGrandesCuadrosDentroDeUnTrabajo)
{
    QImage negra(4096, 4096, QImage::Format_Grayscale8);
    negra.fill(0);
    const QByteArray png = guardada(negra, "PNG"); // 16 KB
    QStringList datos;
    QString html;
    for (int i = 0; i < 24; ++i) {
        const QByteArray texto = QByteArray("n", 2) + QByteArray::number(i);
        datos << QStringLiteral("data:image/png;base64,")
                + QLatin1String(
                    imagenes_segmentos::conTrozos(png, imagenes_segmentos::trozoPng("tEXt", texto))
                        .toBase64());
        html += img(datos.last(), QStringLiteral("width=1 height=1"));
    }
    const auto mostradas = [&](Vista &vista) {
        QList<bool> r;
        for (const QString &src : datos)
            r << (qAlpha(vista.imagen(src).pixel(0, 0)) == 255);
        return r;
    };
    Vista vista;
    vista.html(html);
    const QList<bool> primera = mostradas(vista);
    const qsizetype n = primera.count(true);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, datos.size());
    EXPECT_TRUE(primera.first());
    vista.html(html);
    EXPECT_EQ(mostradas(vista), primera);
}
