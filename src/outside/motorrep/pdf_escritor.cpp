/*
 * Writes a PDF through a QSaveFile. escribir gathers bytes in a 256 KiB block and counts each one
 * in m_posicion, so comenzar can record every object's offset just before its header. Object
 * numbers come from reservar, which adds an unwritten slot; objeto and the two flujo overloads
 * each fill one slot, and the first flujo can deflate its data through one shared z_stream. cerrar
 * must come last: it writes one cross-reference entry per slot, fails the writer if a slot was
 * never written, and commits the file only when nothing failed, discarding it otherwise. A failure
 * only clears m_bien, and later calls go on counting bytes.
 */
#include "outside/motorrep/pdf_escritor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <zlib.h>

namespace MotorRep {

namespace {

// Writes smaller than this are gathered in m_bloque; a larger one goes straight to the file.
constexpr qsizetype kBloque = 256 * 1024;

} // namespace

// One deflate state for every stream of the file (reset between streams): no allocation per
// page. Level 1: page contents compress nearly as well as at the default, several times faster.
struct EscritorPdf::Deflador
{
    z_stream z {};
    bool listo = false;
    // When init fails, listo stays false, and the EscritorPdf constructor then marks the writer
    // failed.
    Deflador() { listo = deflateInit(&z, 1) == Z_OK; }
    ~Deflador()
    {
        if (listo)
            deflateEnd(&z);
    }
};

EscritorPdf::EscritorPdf(const QString &ruta)
    : m_archivo(ruta)
    , m_deflador(std::make_unique<Deflador>())
{
    // Both the deflate state and the file must be ready; if not, the header below is still counted
    // but never reaches disk.
    m_bien = m_deflador->listo && m_archivo.open(QIODevice::WriteOnly);
    m_bloque.reserve(kBloque);
    // A comment of high bytes tells transfer programs the file is binary.
    escribir("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

EscritorPdf::~EscritorPdf() = default;

int EscritorPdf::reservar()
{
    // Numbers are 1-based and slot n - 1 holds object n, -1 while unwritten: reserving three
    // objects in turn returns 1, 2 and 3.
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void EscritorPdf::escribir(QByteArrayView b)
{
    // Flushing first keeps bytes in order, since a piece that does not fit must follow the bytes
    // already buffered.
    if (m_bloque.size() + b.size() > kBloque)
        vaciar();
    // A piece larger than the whole block skips the buffer, which the flush above has just
    // emptied.
    if (b.size() > kBloque) {
        if (m_bien && m_archivo.write(b.data(), b.size()) != b.size())
            m_bien = false;
    } else {
        m_bloque.append(b);
    }
    // Counted whether or not it reached disk, so the offsets stay consistent with the bytes the
    // file would hold.
    m_posicion += b.size();
}

void EscritorPdf::vaciar()
{
    // Once m_bien is false nothing more is written, but the buffer is still emptied so it never
    // grows past a block.
    if (m_bien && m_archivo.write(m_bloque) != m_bloque.size())
        m_bien = false;
    m_bloque.resize(0);
}

void EscritorPdf::comenzar(int n)
{
    // An unreserved number or an object already written marks the writer failed and writes no
    // header.
    if (n < 1 || size_t(n) > m_offsets.size() || m_offsets[size_t(n - 1)] >= 0) {
        m_bien = false;
        return;
    }
    // The offset is the byte count just before "n 0 obj", which is where the xref entry must
    // point.
    m_offsets[size_t(n - 1)] = m_posicion;
    char b[24];
    const int k = std::snprintf(b, sizeof b, "%d 0 obj\n", n);
    escribir(QByteArrayView(b, k));
}

void EscritorPdf::objeto(int n, QByteArrayView cuerpo)
{
    comenzar(n);
    escribir(cuerpo);
    escribir("\nendobj\n");
}

void EscritorPdf::flujo(int n, QByteArrayView datos, QByteArrayView dic, bool comprimir)
{
    QByteArrayView cuerpo = datos;
    if (comprimir) {
        z_stream &z = m_deflador->z;
        deflateReset(&z);
        // deflateBound gives room for the worst case, so a single Z_FINISH call has to end the
        // stream; any other result fails the writer.
        m_comprimido.resize(qsizetype(deflateBound(&z, uLong(datos.size()))));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.data()));
        z.avail_in = uInt(datos.size());
        z.next_out = reinterpret_cast<Bytef *>(m_comprimido.data());
        z.avail_out = uInt(m_comprimido.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
            m_bien = false;
            return;
        }
        // The view points into m_comprimido, which is only reused by the next compressed stream,
        // after these bytes are written.
        cuerpo = QByteArrayView(m_comprimido.constData(), qsizetype(z.total_out));
    }
    // /Length is the size as stored: 1000 bytes deflated to 300 give "/Length 300 /Filter
    // /FlateDecode".
    QByteArray d("<< /Length ");
    d.append(QByteArray::number(cuerpo.size()));
    if (comprimir)
        d.append(" /Filter /FlateDecode");
    if (!dic.isEmpty())
        d.append(' ').append(dic);
    d.append(" >>\nstream\n");
    comenzar(n);
    escribir(d);
    escribir(cuerpo);
    escribir("\nendstream\nendobj\n");
}

void EscritorPdf::flujo(
    int n, qint64 largo, QByteArrayView dic, const std::function<void(const Escribir &)> &partes)
{
    comenzar(n);
    // The length goes out before the data, so the caller must know it in advance.
    escribir("<< /Length " + QByteArray::number(largo) + ' ');
    escribir(dic);
    escribir(" >>\nstream\n");
    qint64 escrito = 0;
    partes([&](QByteArrayView b) {
        escribir(b);
        escrito += b.size();
    });
    // A byte count other than largo fails the writer, because /Length would no longer match the
    // stream.
    m_bien = m_bien && escrito == largo;
    escribir("\nendstream\nendobj\n");
}

bool EscritorPdf::cerrar(int catalogo, int info)
{
    // startxref in the trailer must give the offset where this table begins.
    const qint64 xref = m_posicion;
    QByteArray t("xref\n0 ");
    // The count includes object 0, the free head entry, so n reserved objects give "0 n+1" here
    // and /Size n+1 below.
    t.append(QByteArray::number(qsizetype(m_offsets.size() + 1)));
    t.append("\n0000000000 65535 f \n");
    escribir(t);
    for (const qint64 o : m_offsets) {
        if (o < 0)
            m_bien = false;
        char b[24];
        // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, "n", a
        // blank and the newline.
        const int k = std::snprintf(b, sizeof b, "%010lld 00000 n \n", static_cast<long long>(o));
        escribir(QByteArrayView(b, k));
    }
    t = "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size() + 1)) + " /Root "
        + QByteArray::number(catalogo) + " 0 R /Info " + QByteArray::number(info)
        + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    escribir(t);
    vaciar();
    // Every byte on disk before the file is put in place; the old file stays otherwise.
    if (!m_bien || !m_archivo.flush()) {
        m_archivo.cancelWriting();
        return false;
    }
    return m_archivo.commit();
}

void agregarNumero(QByteArray &s, double v, int decimales)
{
    static constexpr long long kEscala[] = { 1, 10, 100, 1000, 10000, 100000, 1000000 };
    // What a reader takes: a real of a PDF is finite and far from the range of a long long.
    constexpr double kMayor = 1e9;
    v = std::isfinite(v) ? std::clamp(v, -kMayor, kMayor) : 0;
    const long long escala = kEscala[std::clamp(decimales, 0, 6)];
    // Scaled to a whole count of the smallest unit: 3.14159 with 2 decimals becomes 314.
    long long n = std::llround(v * double(escala));
    // The sign goes out separately so the digits come from a non-negative value; -0.004 with 2
    // decimals rounds to 0 and prints "0" with no sign.
    if (n < 0) {
        s.append('-');
        n = -n;
    }
    char b[32];
    // The integer part comes first, then the remainder digit by digit from the tenths, stopping
    // once it is zero: 310 at scale 100 gives "3.1", 305 gives "3.05" and 300 gives "3".
    int k = int(std::to_chars(b, b + 20, n / escala).ptr - b);
    long long f = n % escala;
    if (f > 0) {
        b[k++] = '.';
        for (long long d = escala / 10; d > 0 && f > 0; d /= 10) {
            b[k++] = char('0' + f / d);
            f %= d;
        }
    }
    s.append(b, k);
}

void agregarTextoPdf(QByteArray &s, const QString &texto)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    s.append("<FEFF");
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // Each UTF-16 unit becomes four hex digits, surrogate pairs one unit at a time: 'A' gives
        // 0041.
        const char h[4] = { kHex[u >> 12], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15] };
        s.append(h, 4);
    }
    s.append('>');
}

} // namespace MotorRep
