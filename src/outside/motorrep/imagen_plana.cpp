#include "outside/motorrep/imagen_plana.h"

#include <cmath>

namespace MotorRep {

namespace {

bool esJpeg(const QByteArray &formato)
{
    return formato == "JPEG";
}

QByteArray numero(double v)
{
    return QByteArray::number(v, 'f', 2);
}

int twips(double mm)
{
    return int(std::lround(mm * 1440 / 25.4));
}

// Bytes of a picture converted at a time: whole groups of base64 (3 bytes) and whole lines of
// RTF hexadecimal (64 bytes), so that the blocks' text joined is the text of the whole.
constexpr qsizetype kBloque = 3 * 64 * 1024;
constexpr qsizetype kLineaRtf = 64;

// `datos` a block at a time: `convertir` makes each block's text in `texto`, which goes out.
template<typename F> void porBloques(QByteArrayView datos, const Escribir &escribir, F convertir)
{
    QByteArray texto;
    for (qsizetype k = 0; k < datos.size(); k += kBloque) {
        texto.resize(0);
        convertir(datos.sliced(k, std::min(kBloque, datos.size() - k)), texto);
        escribir(texto);
    }
}

} // namespace

bool ImagenPlana::valida() const
{
    return !datos.isEmpty() && (formato == "PNG" || esJpeg(formato)) && !pixeles.isEmpty()
        && std::isfinite(mm.width()) && std::isfinite(mm.height()) && mm.width() > 0
        && mm.height() > 0;
}

QByteArray alineacionCss(Alineacion a)
{
    return a == Alineacion::Derecha ? "right" : a == Alineacion::Centro ? "center" : "left";
}

void imagenHtml(const ImagenPlana &i, const Escribir &escribir)
{
    escribir(QByteArray("<img alt=\"\" style=\"width:") + numero(i.mm.width())
        + "mm;height:" + numero(i.mm.height()) + "mm\" src=\"data:image/"
        + (esJpeg(i.formato) ? "jpeg" : "png") + ";base64,");
    porBloques(i.datos, escribir, [](QByteArrayView b, QByteArray &texto) {
        texto = QByteArray::fromRawData(b.data(), b.size()).toBase64();
    });
    escribir("\">");
}

void imagenRtf(const ImagenPlana &i, const Escribir &escribir)
{
    escribir(QByteArray("{\\pict") + (esJpeg(i.formato) ? "\\jpegblip" : "\\pngblip") + "\\picw"
        + QByteArray::number(i.pixeles.width()) + "\\pich" + QByteArray::number(i.pixeles.height())
        + "\\picwgoal" + QByteArray::number(twips(i.mm.width())) + "\\pichgoal"
        + QByteArray::number(twips(i.mm.height())));
    // Lines of 128 hexadecimal digits.
    porBloques(i.datos, escribir, [](QByteArrayView b, QByteArray &texto) {
        static constexpr char kDigitos[] = "0123456789abcdef";
        texto.reserve(b.size() * 2 + b.size() / kLineaRtf + 1);
        for (qsizetype k = 0; k < b.size(); ++k) {
            if (k % kLineaRtf == 0)
                texto += '\n';
            const auto c = quint8(b[k]);
            texto += kDigitos[c >> 4];
            texto += kDigitos[c & 0xF];
        }
    });
    escribir("}");
}

} // namespace MotorRep
