// The bytes of a long report's rows, or of its pictures, kept in an unlinked temporary file
// mapped into memory: bytes are written through the file and read through the mapping, and the
// pages already read are handed back to the system as the bytes are gone through, so they do not
// stay in the process's memory however many they are. The address space it takes grows in step
// with the bytes (twice them at most, also while it grows: the reserve grows in one step, moved
// whole when it must), so the mapping may move as it grows: keep offsets, not addresses, across
// an agregar. Every byte stays mapped when it cannot grow.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>

class QCryptographicHash;
class QDataStream;

namespace MotorRep {

class AlmacenFilas
{
public:
    // Raises ErrorVB when no temporary file can be made.
    AlmacenFilas();
    ~AlmacenFilas();
    AlmacenFilas(const AlmacenFilas &) = delete;
    AlmacenFilas &operator=(const AlmacenFilas &) = delete;

    // The bytes, valid until the next agregar.
    const char *datos() const { return m_base; }
    quint64 size() const { return m_largo; }
    // Raises ErrorVB when the file cannot grow (disk full) or the rows pass 4 GB.
    void agregar(const char *p, size_t n);
    // Adds the next `n` bytes of `s` a block at a time, each block also to `hash` when given;
    // false when the stream ends or fails first. Raises ErrorVB as agregar does.
    bool agregarDesde(QDataStream &s, quint64 n, QCryptographicHash *hash = nullptr);
    // Gives back the bytes from `largo` on, the last ones added, which nothing may refer to any
    // more: the next ones added take their place in the file.
    void recortar(quint64 largo);
    // Called with the place being read: every few megabytes gone through, the mapped pages are
    // handed back (read again from the file when needed).
    void leyendo(quint64 desplazamiento) const;

    // The file grows a page at a time, its first reserve is a page and agregarDesde adds a page
    // at a time (when `minimo`; else 2 MB, 8 MB and 256 KB): the fuzzer makes a few KB grow and
    // move the mapping.
    static void setTramoMinimo(bool minimo);
    // `f` runs just before a reserve grows (tests: what another thread maps then); none when
    // empty.
    static void setAntesDeReservar(std::function<void()> f);

private:
    void crecer(size_t minimo);
    // Grows the reserve of address space, the file's mapping, to at least `minimo` bytes; when it
    // cannot it raises ErrorVB, the mapping kept as it was.
    void reservar(size_t minimo);
    // Lets the reserve go.
    void soltar();
    void devolverPaginas() const;

    char *m_base = nullptr;
    size_t m_reservado = 0; // address space taken, from m_base
    size_t m_mapeado = 0; // of it, the file's
    quint64 m_largo = 0;
    int m_fd = -1;
    quint64 m_escritoDesdeDevolucion = 0;
    mutable quint64 m_ultimaLectura = 0;
};

} // namespace MotorRep
