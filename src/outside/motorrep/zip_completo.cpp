#include "outside/motorrep/zip_completo.h"

#include <QFile>
#include <QtEndian>
#include <zlib.h>

namespace MotorRep {

namespace {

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
    return fin.trimmed().endsWith("</" + raiz + ">");
}

// Inflates (or copies) one part's data and checks its XML closes.
bool parteCompleta(const QByteArray &datos, quint16 metodo, quint32 tamano)
{
    constexpr qsizetype kBorde = 512;
    if (metodo == 0)
        return datos.size() == qsizetype(tamano)
            && xmlCerrado(datos.left(kBorde), datos.right(kBorde));
    if (metodo != 8)
        return false;
    z_stream z {};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.constData()));
    z.avail_in = uInt(datos.size());
    QByteArray inicio, fin, bloque(1 << 16, '\0');
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(bloque.data());
        z.avail_out = uInt(bloque.size());
        r = inflate(&z, Z_NO_FLUSH);
        const qsizetype n = bloque.size() - qsizetype(z.avail_out);
        if (inicio.size() < kBorde)
            inicio += bloque.left(std::min(n, kBorde - inicio.size()));
        fin = (fin + bloque.left(n)).right(kBorde);
    }
    const bool bien = r == Z_STREAM_END && z.total_out == tamano;
    inflateEnd(&z);
    return bien && xmlCerrado(inicio, fin);
}

} // namespace

bool zipCompleto(const QString &ruta)
{
    QFile f(ruta);
    constexpr qint64 kFin = 22;
    if (!f.open(QIODevice::ReadOnly) || f.size() < kFin)
        return false;
    const QByteArray todo = f.readAll();
    const QByteArray e = todo.right(kFin);
    if (todo.size() != f.size() || !e.startsWith("PK\x05\x06") || u16(e, 20) != 0)
        return false;
    const quint32 tamano = u32(e, 12), desde = u32(e, 16);
    if (qint64(desde) + tamano != todo.size() - kFin)
        return false;
    // Every entry of the central directory, and its part.
    for (qsizetype p = desde; p < qsizetype(desde) + tamano;) {
        if (p + 46 > todo.size() || u32(todo, p) != 0x02014b50)
            return false;
        const quint16 metodo = u16(todo, p + 10);
        const quint32 comprimido = u32(todo, p + 20), original = u32(todo, p + 24);
        const quint16 nNombre = u16(todo, p + 28), nExtra = u16(todo, p + 30),
                      nComentario = u16(todo, p + 32);
        const quint32 local = u32(todo, p + 42);
        const QByteArray nombre = todo.mid(p + 46, nNombre);
        p += 46 + nNombre + nExtra + nComentario;
        if (qint64(local) + 30 > todo.size() || u32(todo, local) != 0x04034b50)
            return false;
        const qint64 datos = qint64(local) + 30 + u16(todo, local + 26) + u16(todo, local + 28);
        if (datos + comprimido > todo.size())
            return false;
        if ((nombre.endsWith(".xml") || nombre.endsWith(".rels"))
            && !parteCompleta(todo.mid(datos, comprimido), metodo, original))
            return false;
    }
    return true;
}

} // namespace MotorRep
