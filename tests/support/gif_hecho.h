// GIFs written by hand for the tests (Qt has no GIF writer): a screen and its colour table,
// graphic controls, comments and a loop, image blocks of LZW data coded as an encoder codes it,
// and LZW codes of any value and width packed as a decoder reads them.
#pragma once

#include "tests/support/imagenes_segmentos.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QtEndian>
#include <algorithm>

namespace gif_hecho {

using imagenes_segmentos::le16;

// Sub-blocks of `datos`, `largo` bytes each at the most, and their terminator.
inline QByteArray bloques(const QByteArray &datos, int largo = 255)
{
    QByteArray r;
    for (qsizetype i = 0; i < datos.size(); i += largo) {
        const QByteArray b = datos.mid(i, largo);
        r += char(b.size()) + b;
    }
    return r + '\0';
}

// Codes packed from the lowest bit up, each `anchos` wide (in turn: its bits past that width
// dropped); the last byte's spare bits set when `unos`.
inline QByteArray empaquetados(
    const QList<int> &codigos, const QList<int> &anchos, bool unos = false)
{
    QByteArray r;
    quint32 acumulado = 0;
    int n = 0;
    for (qsizetype i = 0; i < codigos.size(); ++i) {
        acumulado |= (quint32(codigos[i]) & ((1u << anchos[i]) - 1)) << n;
        for (n += anchos[i]; n >= 8; n -= 8) {
            r += char(acumulado & 0xFF);
            acumulado >>= 8;
        }
    }
    if (n > 0)
        r += char(acumulado | (unos ? 0xFFu << n : 0u));
    return r;
}

// `codigos` of an image of minimum code size `bits`, each as wide as a decoder reads it: one
// bit more than `bits`, a bit more each time its table reaches the next power of two (to 12
// bits), back after a clear code.
inline QByteArray codigosLzw(const QList<int> &codigos, int bits, bool unos = false)
{
    const int limpiar = 1 << bits;
    int ancho = bits + 1, siguiente = limpiar + 2;
    bool primero = true;
    QList<int> anchos;
    for (const int c : codigos) {
        anchos << ancho;
        if (c == limpiar) {
            ancho = bits + 1;
            siguiente = limpiar + 2;
            primero = true;
        } else if (primero) {
            primero = false;
        } else if (c != limpiar + 1 && siguiente < 4096) {
            if (++siguiente >= 1 << ancho && ancho < 12)
                ++ancho;
        }
    }
    return empaquetados(codigos, anchos, unos);
}

// `indices` (colours below 2^bits) coded as an LZW encoder codes them: a clear code, each
// longest string known as its code, the table cleared when full, and the end code.
inline QByteArray comprimidos(const QByteArray &indices, int bits)
{
    const int limpiar = 1 << bits;
    QList<int> codigos { limpiar };
    QHash<quint32, int> tabla;
    int siguiente = limpiar + 2, actual = -1;
    for (const char x : indices) {
        const int k = quint8(x);
        if (actual < 0) {
            actual = k;
            continue;
        }
        const quint32 clave = quint32(actual) << 8 | quint32(k);
        if (const auto i = tabla.constFind(clave); i != tabla.cend()) {
            actual = *i;
            continue;
        }
        codigos << actual;
        if (siguiente < 4095) {
            tabla.insert(clave, siguiente++);
        } else {
            codigos << limpiar;
            tabla.clear();
            siguiente = limpiar + 2;
        }
        actual = k;
    }
    if (actual >= 0)
        codigos << actual;
    codigos << limpiar + 1;
    return codigosLzw(codigos, bits);
}

// The codes of `indices` (colours below 4), of minimum code size 2, and the end code: a clear
// code every other index keeps every code 3 bits wide.
inline QByteArray codigos3(const QByteArray &indices)
{
    QList<int> c;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            c << 4;
        c << quint8(indices[i]);
    }
    c << 5;
    return empaquetados(c, QList<int>(c.size(), 3));
}

// The LZW data of `indices` (colours below 4): the code size and the blocks.
inline QByteArray lzw(const QByteArray &indices)
{
    return char(2) + bloques(codigos3(indices));
}

// Red, green, blue and white: a colour table's flags of 4 colours are 0x81.
inline const QByteArray kPaleta("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12);

// The colours of the pixels of an image of size `s`, changing across it.
inline QByteArray patron(QSize s, int semilla)
{
    QByteArray r;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            r += char((x / 2 + y + semilla) % 4);
    return r;
}

// An image descriptor of `r` and its flags.
inline QByteArray descriptor(QRect r, char banderas = 0)
{
    return ',' + le16(r.x()) + le16(r.y()) + le16(r.width()) + le16(r.height()) + banderas;
}

// An image block: its descriptor, a local colour table (`tabla`: 4 colours or none) and its data.
inline QByteArray imagenGif(
    QRect r, int semilla = 0, const QByteArray &tabla = {}, bool entrelazada = false)
{
    const char banderas = char((tabla.isEmpty() ? 0 : 0x81) | (entrelazada ? 0x40 : 0));
    return descriptor(r, banderas) + tabla + lzw(patron(r.size(), semilla));
}

// A graphic control extension: the colour `transparente` (none when -1), what is done with the
// image before the next (`disposicion`).
inline QByteArray controlGrafico(int transparente = -1, int disposicion = 0)
{
    return QByteArray("\x21\xF9\x04", 3) + char(disposicion << 2 | (transparente >= 0 ? 1 : 0))
        + QByteArray("\x0A\0", 2) + char(std::max(transparente, 0)) + '\0';
}

inline QByteArray comentario(const QByteArray &texto)
{
    return QByteArray("\x21\xFE", 2) + bloques(texto);
}

// The application extension of a loop that repeats for ever.
inline const QByteArray kBucle("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);

// The header and screen of `pantalla` with the global table of kPaleta, its background the
// second colour.
inline QByteArray cabeceraGif(QSize pantalla, const char *version = "GIF89a")
{
    return version + le16(pantalla.width()) + le16(pantalla.height()) + QByteArray("\x81\x01\0", 3)
        + kPaleta;
}

inline QByteArray gif(QSize pantalla, const QByteArray &bloquesGif, const char *version = "GIF89a")
{
    return cabeceraGif(pantalla, version) + bloquesGif + ';';
}

// Three frames, comments and a loop; the first frame transparent in one colour.
inline QByteArray animada()
{
    return gif(QSize(20, 16),
        kBucle + comentario("made by hand") + controlGrafico(3) + imagenGif(QRect(0, 0, 20, 16))
            + comentario("second") + controlGrafico(-1, 2) + imagenGif(QRect(3, 4, 10, 8), 1)
            + controlGrafico(0, 1) + imagenGif(QRect(0, 0, 20, 16), 2));
}

} // namespace gif_hecho
