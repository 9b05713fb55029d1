#include "outside/motorrep/almacen_filas.h"

#include "platform/runtime/errorvb.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace MotorRep {

namespace {

// Offsets of rows are 32-bit: no store is longer.
constexpr size_t kReservaMaxima = size_t(1) << 32;
constexpr size_t kReservaInicial = size_t(8) << 20;
constexpr size_t kTramo = size_t(2) << 20;
constexpr quint64 kDevolverCada = quint64(2) << 20;
constexpr quint64 kBloqueLectura = 256 * 1024;

// What the file grows by, its first reserve and agregarDesde's blocks (setTramoMinimo).
size_t g_tramo = kTramo;
size_t g_reservaInicial = kReservaInicial;
quint64 g_bloqueLectura = kBloqueLectura;
std::function<void()> g_antesDeReservar; // setAntesDeReservar

[[noreturn]] void fallar(const QString &que, long numero = rt::err::DeviceIO)
{
    throw ErrorVB(numero,
        QStringLiteral("No se pueden guardar las filas del reporte (%1): %2")
            .arg(que, QString::fromLocal8Bit(std::strerror(errno))),
        QStringLiteral("MotorRep.Reporte"));
}

int archivoTemporal()
{
    const QByteArray carpeta = QFile::encodeName(QDir::tempPath());
    int fd = ::open(carpeta.constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without unnamed files: a named one, removed at once.
    QByteArray plantilla = carpeta + "/motorrep-XXXXXX";
    fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(plantilla.constData());
    return fd;
}

} // namespace

void AlmacenFilas::setTramoMinimo(bool minimo)
{
    const size_t pagina = size_t(::sysconf(_SC_PAGESIZE));
    g_tramo = minimo ? pagina : kTramo;
    g_reservaInicial = minimo ? pagina : kReservaInicial;
    g_bloqueLectura = minimo ? pagina : kBloqueLectura;
}

void AlmacenFilas::setAntesDeReservar(std::function<void()> f)
{
    g_antesDeReservar = std::move(f);
}

AlmacenFilas::AlmacenFilas()
{
    m_fd = archivoTemporal();
    if (m_fd < 0)
        fallar(QStringLiteral("archivo temporal"));
}

AlmacenFilas::~AlmacenFilas()
{
    soltar();
    ::close(m_fd);
}

void AlmacenFilas::reservar(size_t minimo)
{
    size_t nuevo = std::max(m_reservado * 2, g_reservaInicial);
    while (nuevo < minimo)
        nuevo *= 2;
    nuevo = std::min(nuevo, kReservaMaxima);
    if (g_antesDeReservar)
        g_antesDeReservar();
    // The reserve is the file's mapping, past its end as well. It grows in one step, moved whole
    // by the kernel when it cannot grow where it is: the address space of both is never taken,
    // and one that cannot grow stays where it was, every byte still mapped.
    void *p = m_base ? ::mremap(m_base, m_reservado, nuevo, MREMAP_MAYMOVE)
                     : ::mmap(nullptr, nuevo, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED)
        fallar(QStringLiteral("memoria"));
    m_base = static_cast<char *>(p);
    m_reservado = nuevo;
}

void AlmacenFilas::soltar()
{
    if (m_base)
        ::munmap(m_base, m_reservado);
    m_base = nullptr;
    m_reservado = 0;
}

void AlmacenFilas::crecer(size_t minimo)
{
    size_t nuevo = m_mapeado;
    while (nuevo < minimo)
        nuevo += g_tramo;
    if (nuevo > kReservaMaxima) {
        errno = EFBIG;
        fallar(QStringLiteral("tamaño"), rt::err::Overflow);
    }
    if (nuevo > m_reservado)
        reservar(nuevo);
    // posix_fallocate reserves the blocks now: a full disk fails here, not as a fault on a
    // later write through the mapping.
    const int r = ::posix_fallocate(m_fd, off_t(m_mapeado), off_t(nuevo - m_mapeado));
    if (r != 0) {
        errno = r;
        fallar(QStringLiteral("disco"), r == ENOSPC ? rt::err::DiskFull : rt::err::DeviceIO);
    }
    m_mapeado = nuevo; // the reserve maps the file's new bytes already
}

void AlmacenFilas::agregar(const char *p, size_t n)
{
    if (m_largo + n > m_mapeado)
        crecer(size_t(m_largo + n));
    // Written through the file, not the mapping: no page fault for every page written.
    for (size_t hecho = 0; hecho < n;) {
        const ssize_t r = ::pwrite(m_fd, p + hecho, n - hecho, off_t(m_largo + hecho));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            errno = EIO;
        if (r <= 0)
            fallar(
                QStringLiteral("disco"), errno == ENOSPC ? rt::err::DiskFull : rt::err::DeviceIO);
        hecho += size_t(r);
    }
    m_largo += n;
    m_escritoDesdeDevolucion += n;
    if (m_escritoDesdeDevolucion >= kDevolverCada) {
        m_escritoDesdeDevolucion = 0;
        devolverPaginas();
    }
}

bool AlmacenFilas::agregarDesde(QDataStream &s, quint64 n, QCryptographicHash *hash)
{
    QByteArray bloque(qsizetype(std::min(n, g_bloqueLectura)), Qt::Uninitialized);
    for (quint64 hecho = 0; hecho < n;) {
        const int b = int(std::min(n - hecho, g_bloqueLectura));
        if (s.readRawData(bloque.data(), b) != b)
            return false;
        if (hash)
            hash->addData(QByteArrayView(bloque.constData(), b));
        agregar(bloque.constData(), size_t(b));
        hecho += quint64(b);
    }
    return true;
}

void AlmacenFilas::recortar(quint64 largo)
{
    m_largo = std::min(m_largo, largo);
}

void AlmacenFilas::leyendo(quint64 desplazamiento) const
{
    const quint64 distancia = desplazamiento > m_ultimaLectura ? desplazamiento - m_ultimaLectura
                                                               : m_ultimaLectura - desplazamiento;
    if (distancia < kDevolverCada)
        return;
    m_ultimaLectura = desplazamiento;
    devolverPaginas();
}

void AlmacenFilas::devolverPaginas() const
{
    // Shared file pages keep their contents in the file; the next access maps them again.
    if (m_mapeado > 0)
        ::madvise(m_base, m_mapeado, MADV_DONTNEED);
}

} // namespace MotorRep
