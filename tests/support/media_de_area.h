// Pictures with an alpha ramp for the tests of scaled reads: PNGs of 8 and 16 bits a sample
// (colour, grey, with and without alpha, a palette with transparent entries) written by hand
// from a pattern known here, and how far an image scaled from one, drawn over white, lies from
// the exact mean of the area each of its pixels covers.
#pragma once

#include "tests/support/imagenes_segmentos.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <zlib.h>

namespace media_de_area {

// A PNG's shape: its size, bits a sample and colour type (0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA).
struct Forma
{
    int ancho = 240, alto = 150, bits = 16, color = 6;
};

// The palette's entry `i`, RGBA of 8 bits.
inline std::array<int, 4> entrada(int i)
{
    return { i, 255 - i, (i * 7) % 256, (i * 5) % 256 };
}

// The pixel at (x, y) as the PNG stores it, RGBA samples of `f.bits` (grey in the first three):
// colour changing across and down with a stripe, alpha ramping along x + y from 0 to opaque.
inline std::array<int, 4> pixel(const Forma &f, int x, int y)
{
    if (f.color == 3)
        return entrada((x * 3 + y * 5) % 256);
    const double mayor = (1 << f.bits) - 1;
    const auto q = [&](double v) { return int(std::lround(v * mayor)); };
    const int r = q(double(x) / (f.ancho - 1));
    const int g = q(double((x * 5 + y * 3) % 31) / 30);
    const int b = q(double(y) / (f.alto - 1));
    const int a = (f.color & 4) ? q(double((x + y) % 60) / 59) : q(1);
    if (f.color == 0 || f.color == 4)
        return { g, g, g, a };
    return { r, g, b, a };
}

// The PNG of `f`'s pixels, rows unfiltered.
inline QByteArray png(const Forma &f)
{
    static constexpr int kCanales[7] = { 1, 0, 3, 1, 2, 0, 4 };
    static constexpr int kDe[7][4]
        = { { 1 }, {}, { 0, 1, 2 }, { 0 }, { 0, 3 }, {}, { 0, 1, 2, 3 } };
    QByteArray filas;
    for (int y = 0; y < f.alto; ++y) {
        filas += '\0';
        for (int x = 0; x < f.ancho; ++x) {
            const std::array<int, 4> p = pixel(f, x, y);
            for (int c = 0; c < kCanales[f.color]; ++c) {
                const int v = f.color == 3 ? (x * 3 + y * 5) % 256 : p[size_t(kDe[f.color][c])];
                if (f.bits == 16)
                    filas += char(v >> 8);
                filas += char(v & 0xFF);
            }
        }
    }
    uLongf largo = compressBound(uLong(filas.size()));
    QByteArray z(qsizetype(largo), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &largo,
        reinterpret_cast<const Bytef *>(filas.constData()), uLong(filas.size()), 6);
    z.truncate(qsizetype(largo));
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(f.ancho), ihdr.data());
    qToBigEndian<quint32>(quint32(f.alto), ihdr.data() + 4);
    ihdr[8] = char(f.bits);
    ihdr[9] = char(f.color);
    QByteArray paleta;
    if (f.color == 3) {
        QByteArray plte, trns;
        for (int i = 0; i < 256; ++i) {
            const std::array<int, 4> e = entrada(i);
            plte += char(e[0]);
            plte += char(e[1]);
            plte += char(e[2]);
            trns += char(e[3]);
        }
        paleta = imagenes_segmentos::trozoPng("PLTE", plte)
            + imagenes_segmentos::trozoPng("tRNS", trns);
    }
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + imagenes_segmentos::trozoPng("IHDR", ihdr) + paleta
        + imagenes_segmentos::trozoPng("IDAT", z) + imagenes_segmentos::trozoPng("IEND", {});
}

// The part of old pixel `k` of a side of `de` that new pixel `i` of `a` covers, in old pixels.
inline double cubierto(int de, int a, int i, int k)
{
    const double desde = double(i) * de / a, hasta = double(i + 1) * de / a;
    return std::max(0.0, std::min(hasta, double(k + 1)) - std::max(desde, double(k)));
}

// `f`'s picture fitted to `s` exactly: each new pixel the mean of the area it covers,
// premultiplied, drawn over white; RGB in 8-bit levels, three a pixel.
inline std::vector<double> sobreBlanco(const Forma &f, QSize s)
{
    const double mayor = f.color == 3 ? 255 : (1 << f.bits) - 1;
    std::vector<double> r;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            std::array<double, 4> suma {}; // alpha times each colour, and alpha
            const int x0 = x * f.ancho / s.width(), y0 = y * f.alto / s.height();
            for (int k = y0; k < f.alto && k < (y + 1) * f.alto / s.height() + 1; ++k) {
                const double wy = cubierto(f.alto, s.height(), y, k);
                for (int j = x0; j < f.ancho && j < (x + 1) * f.ancho / s.width() + 1; ++j) {
                    const double w = wy * cubierto(f.ancho, s.width(), x, j);
                    const std::array<int, 4> p = pixel(f, j, k);
                    const double a = p[3] / mayor;
                    for (size_t c = 0; c < 3; ++c)
                        suma[c] += w * a * p[c] / mayor;
                    suma[3] += w * a;
                }
            }
            const double area = double(f.ancho) / s.width() * f.alto / s.height();
            for (size_t c = 0; c < 3; ++c)
                r.push_back(255 * (suma[c] + area - suma[3]) / area);
        }
    }
    return r;
}

// A pixel within a level of the exact mean rounded to a level.
constexpr double kUnNivel = 1.5;

// How far `im`'s pixels, drawn over white as a page draws them, lie from `exacta`
// (sobreBlanco): the most and the mean, in levels.
struct Distancia
{
    double mayor = 0, media = 0;
};

inline Distancia distancia(const QImage &im, const std::vector<double> &exacta)
{
    QImage blanco(im.size(), QImage::Format_RGB32);
    blanco.fill(Qt::white);
    {
        QPainter pintor(&blanco);
        pintor.drawImage(0, 0, im);
    }
    Distancia d;
    size_t i = 0;
    for (int y = 0; y < blanco.height(); ++y) {
        for (int x = 0; x < blanco.width(); ++x) {
            const QRgb p = blanco.pixel(x, y);
            for (const int v : { qRed(p), qGreen(p), qBlue(p) }) {
                const double e = i < exacta.size() ? std::abs(v - exacta[i++]) : 255;
                d.mayor = std::max(d.mayor, e);
                d.media += e;
            }
        }
    }
    d.media /= std::max<size_t>(1, i);
    return d;
}

} // namespace media_de_area
