#include "outside/motorrep/compresion.h"

#include <algorithm>
#include <zlib.h>

namespace MotorRep {

namespace {
constexpr qsizetype kBloque = 256 * 1024;
// zlib counts in 32 bits: longer writes go in pieces.
constexpr qint64 kTrozo = qint64(1) << 30;
} // namespace

struct Descompresor::Estado
{
    z_stream z {};
    QByteArray entrada = QByteArray(kBloque, Qt::Uninitialized);
};

Descompresor::Descompresor(QIODevice &origen, quint64 limite)
    : m_z(std::make_unique<Estado>())
    , m_origen(origen)
    , m_limite(limite)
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
    // One byte past the bound is enough to know it is passed.
    const quint64 resto = m_limite - m_total + 1;
    const qint64 pedido = qint64(std::min({ quint64(maximo), resto, quint64(kTrozo) }));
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
        if (m_error)
            return -1;
    }
    const qint64 n = pedido - qint64(z.avail_out);
    m_total += quint64(n);
    if (m_total > m_limite) {
        m_error = true;
        return -1;
    }
    return n;
}

bool Descompresor::completo()
{
    char c = 0;
    return read(&c, 1) == 0 && m_fin && !m_error;
}

} // namespace MotorRep
