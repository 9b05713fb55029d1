/*
 * Checks a finished zip file. It reads the 22-byte end record and requires the central directory
 * to end exactly where that record starts. It then follows each directory entry to its local
 * header and checks every part whose name ends in ".xml" or ".rels". Stored parts are checked by
 * their sizes and their first and last 512 bytes. Deflated parts are inflated in 64 KiB blocks,
 * keeping only the first and last 512 bytes of output. Either way, the part must close its root
 * element. Any mismatch, short read or bad signature gives false.
 */
#include "outside/motorrep/zip_completo.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <zlib.h>

namespace MotorRep {

namespace {

// Reads a little-endian value at offset `i`; callers check that the bytes are there.
quint16 u16(const QByteArray &b, qsizetype i)
{
    return qFromLittleEndian<quint16>(b.constData() + i);
}

quint32 u32(const QByteArray &b, qsizetype i)
{
    return qFromLittleEndian<quint32>(b.constData() + i);
}

// Whether an XML text whose first and last bytes are `inicio` and `fin` closes its root.
bool xmlCerrado(const QByteArray &inicio, const QByteArray &fin)
{
    qsizetype i = 0;
    // Skips '<?' declarations and '<!' comments or doctypes. Example: "<?xml …?><workbook
    // xmlns=…>" yields the root "workbook", so `fin` must end in "</workbook>".
    while ((i = inicio.indexOf('<', i)) >= 0 && i + 1 < inicio.size()
        && (inicio[i + 1] == '?' || inicio[i + 1] == '!'))
        ++i;
    if (i < 0)
        return false;
    qsizetype j = i + 1;
    while (j < inicio.size() && inicio[j] != ' ' && inicio[j] != '>' && inicio[j] != '/'
        && inicio[j] != '\r' && inicio[j] != '\n')
        ++j;
    const QByteArray raiz = inicio.mid(i + 1, j - i - 1);
    if (raiz.isEmpty())
        return false;
    // Whitespace after the closing tag is ignored.
    return fin.trimmed().endsWith("</" + raiz + ">");
}

// `n` bytes at `desde` ("" when they cannot all be read).
QByteArray leer(QFile &f, qint64 desde, qint64 n)
{
    if (!f.seek(desde))
        return {};
    QByteArray b = f.read(n);
    // A short read gives an empty array, which never passes the checks that follow.
    return b.size() == n ? b : QByteArray();
}

// Inflates (or reads) one part, a block at a time, and checks its XML closes.
bool parteCompleta(QFile &f, qint64 desde, quint32 comprimido, quint16 metodo, quint32 tamano)
{
    constexpr qsizetype kBorde = 512, kBloque = 1 << 16;
    if (metodo == 0) {
        // A stored part must have equal compressed and original sizes; only its edges are read.
        const qint64 borde = std::min<qint64>(kBorde, tamano);
        return comprimido == tamano
            && xmlCerrado(leer(f, desde, borde), leer(f, desde + tamano - borde, borde));
    }
    if (metodo != 8 || !f.seek(desde))
        return false;
    z_stream z {};
    // Negative window bits select raw deflate with no zlib header, the form zip entries use.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    QByteArray entrada, inicio, fin, bloque(kBloque, '\0');
    qint64 quedan = comprimido;
    int r = Z_OK;
    while (r == Z_OK) {
        if (z.avail_in == 0 && quedan > 0) {
            entrada = f.read(std::min<qint64>(quedan, kBloque));
            // When the file ends early, r is still Z_OK, so `bien` is false.
            if (entrada.isEmpty())
                break;
            quedan -= entrada.size();
            z.next_in = reinterpret_cast<Bytef *>(entrada.data());
            z.avail_in = uInt(entrada.size());
        }
        z.next_out = reinterpret_cast<Bytef *>(bloque.data());
        z.avail_out = uInt(bloque.size());
        r = inflate(&z, Z_NO_FLUSH);
        const qsizetype n = bloque.size() - qsizetype(z.avail_out);
        // `inicio` fills up with the first 512 output bytes only.
        if (inicio.size() < kBorde)
            inicio += bloque.left(std::min(n, kBorde - inicio.size()));
        // `fin` always holds the last 512 bytes inflated so far, across block boundaries.
        fin = n >= kBorde ? bloque.mid(n - kBorde, kBorde) : (fin + bloque.left(n)).right(kBorde);
    }
    // A part is whole only if the stream reached its end and produced exactly the size the
    // directory gives.
    const bool bien = r == Z_STREAM_END && z.total_out == tamano;
    inflateEnd(&z);
    return bien && xmlCerrado(inicio, fin);
}

} // namespace

bool zipCompleto(const QString &ruta)
{
    QFile f(ruta);
    // Only a record with no zip comment is accepted (checked below), so the record is the file's
    // last 22 bytes.
    constexpr qint64 kFin = 22;
    if (!f.open(QIODevice::ReadOnly) || f.size() < kFin)
        return false;
    const QByteArray e = leer(f, f.size() - kFin, kFin);
    if (!e.startsWith("PK\x05\x06") || u16(e, 20) != 0)
        return false;
    // The directory's size is at offset 12 of the record and its start at offset 16.
    const quint32 tamano = u32(e, 12), desde = u32(e, 16);
    if (qint64(desde) + tamano != f.size() - kFin)
        return false;
    // Every entry of the central directory, and its part.
    const QByteArray dir = leer(f, desde, tamano);
    if (dir.size() != qsizetype(tamano))
        return false;
    for (qsizetype p = 0; p < dir.size();) {
        // Each central entry has a 46-byte fixed part starting with its signature.
        if (p + 46 > dir.size() || u32(dir, p) != 0x02014b50)
            return false;
        const quint16 metodo = u16(dir, p + 10);
        const quint32 comprimido = u32(dir, p + 20), original = u32(dir, p + 24);
        const quint16 nNombre = u16(dir, p + 28), nExtra = u16(dir, p + 30),
                      nComentario = u16(dir, p + 32);
        const quint32 local = u32(dir, p + 42);
        const QByteArray nombre = dir.mid(p + 46, nNombre);
        // The next entry follows this one's name, extra field and comment.
        p += 46 + nNombre + nExtra + nComentario;
        const QByteArray cabecera = leer(f, local, 30);
        if (cabecera.isEmpty() || u32(cabecera, 0) != 0x04034b50)
            return false;
        // Data starts after the 30-byte local header and the local name and extra lengths, which
        // may differ from the central entry's.
        const qint64 datos = qint64(local) + 30 + u16(cabecera, 26) + u16(cabecera, 28);
        // A part's data must end before the central directory.
        if (datos + comprimido > desde)
            return false;
        // Parts of other types are not inflated.
        if ((nombre.endsWith(".xml") || nombre.endsWith(".rels"))
            && !parteCompleta(f, datos, comprimido, metodo, original))
            return false;
    }
    return true;
}

} // namespace MotorRep
