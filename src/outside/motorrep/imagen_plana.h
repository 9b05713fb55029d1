// Pictures in the flat exports: an HTML image with its bytes inline, an RTF picture in PNG or
// JPEG, and a spreadsheet picture scaled to its box (libxlsxwriter).
#pragma once

#include "outside/motorrep/plantilla.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>

struct lxw_worksheet;
struct lxw_object_properties;
struct lxw_image_options;

namespace MotorRep {

// One picture to write: its bytes ("PNG" or "JPEG"), its size in pixels and its box in mm.
struct ImagenPlana
{
    QByteArrayView datos;
    QByteArray formato;
    QSize pixeles;
    QSizeF mm;
    Alineacion alineacion = Alineacion::Izquierda;

    // True for PNG or JPEG bytes of a known size in a box of some size.
    bool valida() const;
};

// An <img> with a data URI of the bytes and the box as CSS millimetres.
QByteArray imagenHtml(const ImagenPlana &i);
// A CSS text-align for the alignment.
QByteArray alineacionCss(Alineacion a);

// A {\pict} group: \pngblip or \jpegblip, the box as \picwgoal / \pichgoal twips, the bytes in
// hexadecimal.
QByteArray imagenRtf(const ImagenPlana &i);

// Pictures of one worksheet: each is anchored in a cell, moved right by its alignment within
// the sheet's width and scaled to its box whatever resolution its bytes declare.
class ImagenesXlsx
{
public:
    // `anchoHoja`: the width of the sheet's columns in pixels.
    ImagenesXlsx(lxw_worksheet *ws, double anchoHoja);

    // Rows of the default height a picture covers (0 when it is not one to insert).
    static int filas(const ImagenPlana &i);
    // Inserts the picture at `fila` (column 0) over filas(i) rows; returns libxlsxwriter's error
    // (0 when it was inserted, or when it is not one to insert). Bytes the library refuses go in
    // as the PNG of their pixels; its error stands when those do not decode.
    int insertar(unsigned fila, const ImagenPlana &i);

private:
    // The picture's pixels as PNG bytes (none when they do not decode).
    static QByteArray comoPng(const ImagenPlana &i);
    int insertarBytes(unsigned fila, QByteArrayView datos, lxw_image_options &o);

    lxw_worksheet *m_ws;
    double m_ancho;
    lxw_object_properties *m_ultima = nullptr;
};

// Width in pixels of a spreadsheet column of `caracteres` characters, as spreadsheets draw it.
double pixelesColumna(double caracteres);

} // namespace MotorRep
