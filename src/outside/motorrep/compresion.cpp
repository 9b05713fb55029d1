/*
 * Wraps zlib in QIODevice classes: Compresor deflates what is written to it into a destination
 * device, and Descompresor inflates from a source device as it is read. Both derive from Contado,
 * which caps the uncompressed bytes passed through at a limit. While a Libre is alive on the
 * device, its bytes are neither counted nor capped. Compresor needs terminar after the last write
 * to emit the stream's end, and nivel changes the level between writes.
 */
#include "outside/motorrep/compresion.h"

#include <QDataStream>
#include <algorithm>
#include <zlib.h>

namespace MotorRep {

namespace {
constexpr qsizetype kBloque = 256 * 1024;
// zlib counts in 32 bits: longer writes go in pieces.
constexpr qint64 kTrozo = qint64(1) << 30;
} // namespace

struct Compresor::Estado
{
    z_stream z {};
    QByteArray salida = QByteArray(kBloque, Qt::Uninitialized);
};

quint64 Contado::admitidos(quint64 n) const
{
    // With any Libre open, every byte is admitted; otherwise only what is left under the limit is.
    // E.g. with a limit of 100 and 90 counted, 10 of a 25-byte request are admitted, and past the
    // limit none are.
    return m_libres > 0 ? n : std::min(n, m_limite - std::min(m_contados, m_limite));
}

void Contado::contar(quint64 n)
{
    if (m_libres == 0)
        m_contados += n;
}

Libre::Libre(QDataStream &s)
    : Libre(s.device())
{
}

Libre::Libre(QIODevice *d)
    : m_z(dynamic_cast<Contado *>(d))
{
    // Libres nest: the counter lets several be open at once, and counting resumes only when the
    // last one is destroyed.
    if (m_z)
        ++m_z->m_libres;
}

Libre::~Libre()
{
    if (m_z)
        --m_z->m_libres;
}

Compresor::Compresor(QIODevice &destino, int nivel, quint64 limite)
    : Contado(limite)
    , m_z(std::make_unique<Estado>())
    , m_destino(destino)
{
    m_bien = deflateInit(&m_z->z, nivel) == Z_OK;
}

Compresor::~Compresor()
{
    deflateEnd(&m_z->z);
}

// Runs deflate with `modo` until it wants no more room, writing what it gives out.
bool Compresor::vaciar(int modo, bool *fin)
{
    z_stream &z = m_z->z;
    do {
        z.next_out = reinterpret_cast<Bytef *>(m_z->salida.data());
        z.avail_out = uInt(kBloque);
        const int r = deflate(&z, modo);
        if (r == Z_STREAM_ERROR)
            return m_bien = false;
        // The bytes produced are the buffer size minus the room zlib left free.
        const qint64 n = kBloque - qint64(z.avail_out);
        if (n > 0 && m_destino.write(m_z->salida.constData(), n) != n)
            return m_bien = false;
        if (fin)
            *fin = r == Z_STREAM_END;
    } while (z.avail_out == 0);
    return m_bien;
}

qint64 Compresor::writeData(const char *datos, qint64 largo)
{
    if (!m_bien)
        return -1;
    // A write that would pass the limit is refused whole, with none of it compressed, and every
    // later call fails too.
    if (admitidos(quint64(largo)) < quint64(largo)) {
        m_excedido = true;
        m_bien = false;
        return -1;
    }
    contar(quint64(largo));
    for (qint64 hecho = 0; hecho < largo;) {
        // Input goes in at most 1 GB at a time because zlib's avail_in is 32-bit.
        const qint64 n = std::min(largo - hecho, kTrozo);
        m_z->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos + hecho));
        m_z->z.avail_in = uInt(n);
        if (!vaciar(Z_NO_FLUSH))
            return -1;
        hecho += n;
    }
    m_escritos += quint64(largo);
    return largo;
}

bool Compresor::nivel(int nivel)
{
    z_stream &z = m_z->z;
    // deflateParams returns Z_BUF_ERROR when the output room ran out while flushing at the old
    // level, so the loop writes out the buffer and retries until it gets Z_OK or fails.
    for (int r = Z_BUF_ERROR; m_bien && r == Z_BUF_ERROR;) {
        // What was written so far goes out at the old level first; it may need more room.
        z.next_out = reinterpret_cast<Bytef *>(m_z->salida.data());
        z.avail_out = uInt(kBloque);
        r = deflateParams(&z, nivel, Z_DEFAULT_STRATEGY);
        const qint64 n = kBloque - qint64(z.avail_out);
        if ((r != Z_OK && r != Z_BUF_ERROR)
            || (n > 0 && m_destino.write(m_z->salida.constData(), n) != n))
            m_bien = false;
    }
    return m_bien;
}

bool Compresor::terminar()
{
    bool fin = false;
    // vaciar is repeated with Z_FINISH until deflate reports the stream's end or something fails.
    while (m_bien && !fin)
        vaciar(Z_FINISH, &fin);
    return m_bien;
}

struct Descompresor::Estado
{
    z_stream z {};
    QByteArray entrada = QByteArray(kBloque, Qt::Uninitialized);
};

Descompresor::Descompresor(QIODevice &origen, quint64 limite)
    : Contado(limite)
    , m_z(std::make_unique<Estado>())
    , m_origen(origen)
{
    m_error = inflateInit(&m_z->z) != Z_OK;
}

Descompresor::~Descompresor()
{
    inflateEnd(&m_z->z);
}

qint64 Descompresor::readData(char *datos, qint64 maximo)
{
    if (m_error)
        return -1;
    z_stream &z = m_z->z;
    const quint64 admitido = admitidos(quint64(maximo));
    // Once a read is cut short by the limit, the excess flag stays set for the life of the object.
    m_excedido = m_excedido || admitido < quint64(maximo);
    // Output is asked for at most 1 GB at a time. When nothing is admitted, pedido is 0 and the
    // call returns 0, as it does at the end of the stream.
    const qint64 pedido = qint64(std::min(admitido, quint64(kTrozo)));
    z.next_out = reinterpret_cast<Bytef *>(datos);
    z.avail_out = uInt(pedido);
    while (z.avail_out > 0 && !m_fin) {
        if (z.avail_in == 0) {
            const qint64 n = m_origen.read(m_z->entrada.data(), kBloque);
            if (n <= 0) {
                // Cut short: what came is given, the stream is not complete.
                m_error = n < 0;
                break;
            }
            z.next_in = reinterpret_cast<Bytef *>(m_z->entrada.data());
            z.avail_in = uInt(n);
        }
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END)
            m_fin = true;
        else if (r != Z_OK && r != Z_BUF_ERROR)
            m_error = true;
        // A corrupt stream returns -1 even when this call already produced some output.
        if (m_error)
            return -1;
    }
    const qint64 n = pedido - qint64(z.avail_out);
    m_total += quint64(n);
    // Only output actually produced counts toward the limit.
    contar(quint64(n));
    return n;
}

bool Descompresor::completo()
{
    // Looking for the end counts for nothing.
    const Libre libre(this);
    char c = 0;
    // True only when a one-byte probe reads nothing, inflate saw the stream's end and no error
    // occurred; bytes left in the source after the end are not examined.
    return read(&c, 1) == 0 && m_fin && !m_error;
}

} // namespace MotorRep
