// The compressed body of a saved report as devices a QDataStream writes to and reads from:
// the bytes pass through zlib a block at a time, so neither side holds the whole body, and
// reading fails past a bound on what the reader keeps in memory.
#pragma once

#include <QIODevice>
#include <memory>

class QDataStream;

namespace MotorRep {

// A null byte array's length as a QDataStream writes it; no byte array of a body is longer.
constexpr quint32 kLargoNulo = 0xFFFFFFFF;

// A device that counts the bytes that pass through it against a bound, but for those that pass
// under a Libre guard: what a saved report keeps in memory as it is read (its template, formulas
// and fields' names) counts; the rows' and the pictures' bytes, which go to files, do not. The
// writer counts the same parts as the reader, so a report that writes within the bound reads
// within it.
class Contado : public QIODevice
{
public:
    // Bytes counted so far.
    quint64 contados() const { return m_contados; }
    // Whether a read or write stopped at the bound.
    bool excedido() const { return m_excedido; }

protected:
    explicit Contado(quint64 limite)
        : m_limite(limite)
    {
    }
    // Of `n` bytes about to pass, how many fit before the bound (all of them under a Libre).
    quint64 admitidos(quint64 n) const;
    void contar(quint64 n);

private:
    friend class Libre;
    quint64 m_limite;
    quint64 m_contados = 0;
    int m_libres = 0;

protected:
    bool m_excedido = false;
};

// While one lives, what the data stream `s` reads from or writes to a Contado does not count
// against its bound; over any other device it does nothing.
class Libre
{
public:
    explicit Libre(QDataStream &s);
    explicit Libre(QIODevice *d);
    ~Libre();
    Libre(const Libre &) = delete;
    Libre &operator=(const Libre &) = delete;

private:
    Contado *m_z;
};

// Deflates what is written into `destino` (open, written from where it stands) as one zlib
// stream. A write that would pass `limite` counted bytes fails.
class Compresor : public Contado
{
public:
    Compresor(QIODevice &destino, int nivel, quint64 limite = ~quint64(0));
    ~Compresor() override;

    // The level of what is written from now on (0 to 9).
    bool nivel(int nivel);
    // Ends the stream; false when anything could not be written.
    bool terminar();
    // Bytes written so far, before compression.
    quint64 escritos() const { return m_escritos; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *datos, qint64 largo) override;

private:
    bool vaciar(int modo, bool *fin = nullptr);

    struct Estado;
    std::unique_ptr<Estado> m_z;
    QIODevice &m_destino;
    quint64 m_escritos = 0;
    bool m_bien = true;
};

// Inflates the zlib stream `origen` holds from where it stands (open it Unbuffered, so that what
// is counted is what was read). A read that reaches the bound gives what comes before it, so a
// data stream reading past it fails; a damaged stream fails too.
class Descompresor : public Contado
{
public:
    Descompresor(QIODevice &origen, quint64 limite);
    ~Descompresor() override;

    bool isSequential() const override { return true; }
    // Bytes inflated so far.
    quint64 total() const { return m_total; }
    // After the last read: true when the stream ended whole (its checksum right) with no byte
    // left unread.
    bool completo();

protected:
    qint64 readData(char *datos, qint64 maximo) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Estado;
    std::unique_ptr<Estado> m_z;
    QIODevice &m_origen;
    quint64 m_total = 0;
    bool m_fin = false;
    bool m_error = false;
};

} // namespace MotorRep
