// The structure of PNG and JPEG bytes, read without decoding them: a JPEG's frame header, where
// each format's bytes end (what follows is no part of the picture), and a JPEG's header
// rewritten without fill bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace MotorRep {

// A JPEG's frame header (SOF); marcador 0 when there is none before the first scan.
struct Sof
{
    int marcador = 0, precision = 0, alto = 0, ancho = 0, componentes = 0;
};
Sof leerSof(QByteArrayView jpeg);

// The length of a PNG's bytes up to the end of its IEND chunk, and of a JPEG's up to the end of
// the EOI marker after its scans: bytes after them are no part of the picture. The whole length
// when the bytes end first or their structure does not read (nothing is cut then).
qsizetype finPng(QByteArrayView png);
qsizetype finJpeg(QByteArrayView jpeg);

// A JPEG's header (up to its first scan's header) written again without the fill bytes before
// its markers and without markers of no segment (TEM, RSTn) there, so that a reader that takes
// each marker right after the segment before it finds them all; the picture is that header
// followed by the bytes from `resto` on. Null `cabecera` when there is nothing to take out or
// the header does not read.
struct CabeceraJpeg
{
    QByteArray cabecera;
    qsizetype resto = 0;
};
CabeceraJpeg cabeceraSinRelleno(QByteArrayView jpeg);

} // namespace MotorRep
