// Pictures in the flat exports: an HTML image with its bytes inline and an RTF picture in PNG or
// JPEG, each written a block at a time from the picture's bytes.
#pragma once

#include "outside/motorrep/plantilla.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <functional>

namespace MotorRep {

// One picture to write: its bytes ("PNG" or "JPEG"), its size in pixels, its box in mm, and its
// key (the hash of its bytes: one picture, one key).
struct ImagenPlana
{
    QByteArrayView datos;
    QByteArray formato;
    QSize pixeles;
    QSizeF mm;
    Alineacion alineacion = Alineacion::Izquierda;
    QByteArray clave;

    // True for PNG or JPEG bytes of a known size in a box of some size.
    bool valida() const;
};

// Where a picture's text goes, a block at a time.
using Escribir = std::function<void(QByteArrayView)>;

// An <img> with a data URI of the bytes and the box as CSS millimetres.
void imagenHtml(const ImagenPlana &i, const Escribir &escribir);
// A CSS text-align for the alignment.
QByteArray alineacionCss(Alineacion a);

// A {\pict} group: \pngblip or \jpegblip, the box as \picwgoal / \pichgoal twips, the bytes in
// hexadecimal.
void imagenRtf(const ImagenPlana &i, const Escribir &escribir);

} // namespace MotorRep
