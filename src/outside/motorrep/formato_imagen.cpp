#include "outside/motorrep/formato_imagen.h"

#include <QtEndian>
#include <cstring>

namespace MotorRep {

namespace {

int byte(QByteArrayView b, qsizetype i)
{
    return i >= 0 && i < b.size() ? int(quint8(b[i])) : -1;
}

bool esSof(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// A marker of a JPEG: where its code's 0xFF is (after any fill bytes), its code, and where its
// segment ends (right after the code for a marker of no segment: SOI, EOI, TEM, RSTn). Its
// segment may run past the bytes' end.
struct Marcador
{
    qsizetype desde = 0;
    int codigo = 0; // 0: no marker there
    qsizetype hasta = 0;
};

Marcador marcadorEn(QByteArrayView b, qsizetype i)
{
    if (byte(b, i) != 0xFF)
        return {};
    while (byte(b, i + 1) == 0xFF)
        ++i;
    const int m = byte(b, i + 1);
    if (m <= 0)
        return {};
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD9))
        return { i, m, i + 2 };
    if (i + 4 > b.size())
        return {};
    const int largo = byte(b, i + 2) << 8 | byte(b, i + 3);
    if (largo < 2)
        return {};
    return { i, m, i + 2 + largo };
}

// Where the next marker from `i` on starts, as a decoder finds it: past bytes that are none (the
// entropy-coded data of a scan, with its stuffed 0xFF 0x00 and its restart markers, or bytes of
// no use between segments); the bytes' end when none follows.
qsizetype siguienteMarcador(QByteArrayView b, qsizetype i)
{
    while (i < b.size()) {
        const void *ff = std::memchr(b.data() + i, 0xFF, size_t(b.size() - i));
        if (!ff)
            break;
        const qsizetype k = static_cast<const char *>(ff) - b.data();
        qsizetype j = k + 1;
        while (byte(b, j) == 0xFF)
            ++j;
        const int c = byte(b, j);
        if (c < 0)
            break;
        if (c != 0x00 && (c < 0xD0 || c > 0xD7))
            return k;
        i = j + 1;
    }
    return b.size();
}

bool esSoi(QByteArrayView b)
{
    return byte(b, 0) == 0xFF && byte(b, 1) == 0xD8;
}

} // namespace

Sof leerSof(QByteArrayView b)
{
    if (!esSoi(b))
        return {};
    for (qsizetype i = 2;;) {
        const Marcador m = marcadorEn(b, i);
        if (m.codigo == 0 || m.codigo == 0xD9 || m.codigo == 0xDA)
            return {};
        if (esSof(m.codigo)) {
            const qsizetype k = m.desde;
            if (m.hasta - k < 10 || k + 10 > b.size())
                return {};
            return Sof { m.codigo, byte(b, k + 4), byte(b, k + 5) << 8 | byte(b, k + 6),
                byte(b, k + 7) << 8 | byte(b, k + 8), byte(b, k + 9) };
        }
        i = m.hasta;
    }
}

qsizetype finPng(QByteArrayView b)
{
    static const char kFirma[] = "\x89PNG\r\n\x1a\n";
    if (!b.startsWith(QByteArrayView(kFirma, 8)))
        return b.size();
    // Each chunk: its data's length, its name, its data and a checksum.
    for (qsizetype i = 8; b.size() - i >= 12;) {
        const quint32 largo = qFromBigEndian<quint32>(b.data() + i);
        if (largo > quint32(b.size() - i - 12))
            break;
        i += 12 + qsizetype(largo);
        if (b.sliced(i - qsizetype(largo) - 8, 4) == "IEND")
            return i;
    }
    return b.size();
}

qsizetype finJpeg(QByteArrayView b)
{
    if (!esSoi(b))
        return b.size();
    for (qsizetype i = 2;;) {
        const Marcador m = marcadorEn(b, siguienteMarcador(b, i));
        if (m.codigo == 0 || m.hasta > b.size())
            return b.size();
        if (m.codigo == 0xD9)
            return m.hasta;
        i = m.hasta;
    }
}

CabeceraJpeg cabeceraSinRelleno(QByteArrayView b)
{
    if (!esSoi(b))
        return {};
    CabeceraJpeg r;
    r.cabecera = QByteArray("\xFF\xD8", 2);
    for (qsizetype i = 2;;) {
        const Marcador m = marcadorEn(b, siguienteMarcador(b, i));
        if (m.codigo == 0 || m.codigo == 0xD9 || m.hasta > b.size())
            return {};
        if (m.hasta - m.desde > 2)
            r.cabecera += b.sliced(m.desde, m.hasta - m.desde);
        i = m.hasta;
        if (m.codigo == 0xDA) {
            if (r.cabecera.size() == i)
                return {}; // nothing taken out
            r.resto = i;
            return r;
        }
    }
}

} // namespace MotorRep
