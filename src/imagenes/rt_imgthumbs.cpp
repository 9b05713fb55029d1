#include "imagenes/rt_imgthumbs.h"

#include "core/routines.h"
#include "outside/koruval2/koruval2.h"
#include "platform/image/image_reader.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace Rt_ImgThumbs {

namespace {

QString carpetaPrograma()
{
    return gFunciones().AgregarBarra(rt::appPath());
}

// Rounds to the nearest whole number, halves to even.
int redondear(float valor)
{
    return int(std::nearbyint(double(valor)));
}

// The subtype of an "image/..." format, lower case, without its parameters; empty for any
// other format.
QString subtipoImagen(const QString &formato)
{
    static const QLatin1String imagen("image/");
    if (!formato.startsWith(imagen, Qt::CaseInsensitive))
        return {};
    return formato.mid(imagen.size()).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

// How good a rendition of the whole picture an offer is: 0 lossless (PNG), 1 lossless but
// larger (BMP), 2 any other picture; -1 an icon or a cursor (a small rendition) or no picture.
int rangoOferta(const QString &formato)
{
    const QString subtipo = subtipoImagen(formato);
    if (subtipo.isEmpty())
        return -1;
    if (subtipo == QLatin1String("png"))
        return 0;
    // Its words: "vnd.microsoft.icon" is vnd, microsoft and icon.
    static const QRegularExpression separadores(QStringLiteral("[-.+_]"));
    const QStringList palabras = subtipo.split(separadores, Qt::SkipEmptyParts);
    static const QStringList iconos { QStringLiteral("ico"), QStringLiteral("icns"),
        QStringLiteral("cur") };
    for (const QString &palabra : palabras)
        if (iconos.contains(palabra) || palabra.contains(QLatin1String("icon"))
            || palabra.contains(QLatin1String("cursor")))
            return -1;
    // image/bmp, image/x-bmp, image/x-ms-bmp, image/ms-bmp, image/x-win-bitmap,
    // image/x-windows-bmp: a Windows bitmap (image/x-bitmap alone is an XBM).
    if (palabras.contains(QLatin1String("bmp")) || subtipo == QLatin1String("x-win-bitmap"))
        return 1;
    return 2;
}

// The offers of a paste in the order they are tried: PNG, then BMP, then the other pictures,
// each kind in the offerer's order; no icon or cursor.
QStringList ofertasPegadas(const QStringList &formatos)
{
    QList<QStringList> porRango(3);
    for (const QString &formato : formatos)
        if (const int rango = rangoOferta(formato); rango >= 0)
            porRango[rango] << formato;
    return porRango[0] + porRango[1] + porRango[2];
}

} // namespace

QString RutaCompleta(const QString &Ruta)
{
    if (Ruta.size() < 3)
        return {};
    const bool esArchivo = Ruta.indexOf(QLatin1Char('.')) >= 1;
    const bool absoluta = Ruta.startsWith(QLatin1Char('/'));
    const QString ruta = absoluta ? Ruta : carpetaPrograma() + Ruta;
    return esArchivo ? ruta : gFunciones().AgregarBarra(ruta);
}

bool ExisteCarpeta(const QString &Ruta)
{
    return QFileInfo(Ruta).isDir();
}

bool CrearCarpeta(const QString &Ruta)
{
    QString ruta = Ruta;
    while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        ruta.chop(1);
    const QFileInfo info(ruta);
    return QDir(info.absolutePath()).mkdir(info.fileName());
}

void ReducirProporcional(float &Medida, float &Otra, float &Exceso)
{
    const float porcentaje = Medida > 0 ? Otra * 100.0f / Medida : 0.0f;
    Medida = Medida - Exceso;
    Otra = Medida * porcentaje / 100.0f;
}

void AjustarTamano(
    float Ancho, float Alto, float AnchoMax, float AltoMax, float &AnchoFinal, float &AltoFinal)
{
    float w = Ancho;
    float h = Alto;
    // Each pass brings one side to the box; the cap only guards against values that never
    // settle (a box with a negative side).
    for (int pasada = 0; pasada < 16; ++pasada) {
        if (w > AnchoMax) {
            if (h > AltoMax && w < h) {
                float exceso = h - AltoMax;
                ReducirProporcional(h, w, exceso);
            } else {
                float exceso = w - AnchoMax;
                ReducirProporcional(w, h, exceso);
            }
        } else if (h > AltoMax) {
            float exceso = h - AltoMax;
            ReducirProporcional(h, w, exceso);
        } else {
            break;
        }
    }
    AnchoFinal = w;
    AltoFinal = h;
}

QSize TamanoAjustado(QSize original, QSize maximo)
{
    float ancho = 0;
    float alto = 0;
    AjustarTamano(float(original.width()), float(original.height()), float(maximo.width()),
        float(maximo.height()), ancho, alto);
    return { redondear(ancho), redondear(alto) };
}

QImage LeerImagen(image::ImageReader &lectura, QSize maximo, QImageReader::ImageReaderError *error)
{
    const QSize propio = lectura.size();
    if (!lectura.taken() || lectura.walk().decoding.pixels > kPixelesMaximos) {
        if (error)
            *error = QImageReader::InvalidDataError;
        return {};
    }
    QSize leido = maximo.isValid() ? TamanoAjustado(propio, maximo) : propio;
    if (!image::fits(lectura.walk(), leido))
        leido = TamanoAjustado(
            propio, maximo.isValid() ? maximo.boundedTo(kTamanoLectura) : kTamanoLectura);
    QImage imagen = lectura.read(leido.expandedTo(QSize(1, 1)));
    if (imagen.isNull() && error)
        *error = lectura.error();
    return imagen;
}

QImage LeerImagen(const QString &ruta, QSize maximo, QImageReader::ImageReaderError *error)
{
    QFile archivo;
    if (!rt::openRegularFile(archivo, ruta)) {
        if (error)
            *error = QImageReader::FileNotFoundError;
        return {};
    }
    // Its decoder sees only the stream the walk wrote of it: its other segments would take
    // memory without bound.
    image::ImageReader lectura(archivo);
    return LeerImagen(lectura, maximo, error);
}

QImage LeerImagenPegada(const QMimeData &datos)
{
    for (const QString &formato : ofertasPegadas(datos.formats())) {
        const QByteArray bytes = datos.data(formato);
        image::ImageReader lectura(bytes);
        QImage imagen = LeerImagen(lectura);
        if (!imagen.isNull())
            return imagen;
    }
    return {};
}

bool EscribirThumb(const QString &origen, const QString &destino, QSize maximo)
{
    QFile archivo;
    if (!rt::openRegularFile(archivo, origen))
        return false;
    image::ImageReader lectura(archivo);
    const QImage imagen = LeerImagen(lectura, maximo);
    if (imagen.isNull())
        return false;
    // The picture's own size fitted (the image may have been read smaller still, within the
    // door's memory); a bitmap has at least one pixel a side.
    const QSize tamano = TamanoAjustado(lectura.size(), maximo).expandedTo(QSize(1, 1));
    QImage thumb(tamano, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    {
        QPainter pintor(&thumb);
        pintor.drawImage(
            QPoint(0, 0), imagen.scaled(tamano, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return thumb.save(destino, "BMP");
}

bool GuardarImagenConThumb(const QString &Carpeta, const QString &Origen, const QString &Nombre,
    int Indice, QString &RutaCopia, int AnchoMax, int AltoMax)
{
    const QString programa = carpetaPrograma();
    QString carpeta, archivo, extension, nombre;
    gFunciones().PartesRuta(Origen, carpeta, archivo, extension, nombre);
    RutaCopia = Carpeta + Nombre.trimmed()
        + (Indice != 0 ? QLatin1Char('_') + QString::number(Indice) : QString()) + QLatin1Char('.')
        + extension;
    const bool enLugar = Origen == RutaCopia || Origen == programa + RutaCopia;

    auto run = rt::StepRunner::ignoring();
    run([&] {
        if (!ExisteCarpeta(programa + Carpeta))
            CrearCarpeta(programa + Carpeta);
    });
    run([&] {
        if (!ExisteCarpeta(programa + Carpeta + QStringLiteral("thumbs5")))
            CrearCarpeta(programa + Carpeta + QStringLiteral("thumbs5"));
    });
    if (!enLugar && !ModGlobal::CopiarArchivo(Origen, programa + RutaCopia)) {
        ui::MsgBox(QStringLiteral("No se pudo cargar la imagen ") + Origen
                + QStringLiteral("\r\nen ") + RutaCopia,
            ui::OKOnly);
        return false;
    }
    run([&] {
        EscribirThumb(programa + RutaCopia,
            programa + Carpeta + QStringLiteral("thumbs5/") + Nombre + QStringLiteral(".bmp"),
            QSize(AnchoMax, AltoMax));
    });
    return true;
}

} // namespace Rt_ImgThumbs
