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

// Deflates what is written into `destino` (open, written from where it stands) as one zlib
// stream.
class Compresor : public QIODevice
{
public:
    Compresor(QIODevice &destino, int nivel);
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

// Inflates the zlib stream `origen` holds from where it stands, and counts what it gives: a
// reader that keeps what it reads in memory is held to `limite` bytes in all (give or take what
// the device reads ahead), while the bytes that go to a file (or come one lot a row) are read
// under a Libre guard and count for nothing.
// A read that reaches the bound gives what comes before it, so a data stream reading past it
// fails; a damaged stream fails too.
class Descompresor : public QIODevice
{
public:
    Descompresor(QIODevice &origen, quint64 limite);
    ~Descompresor() override;

    // While one lives, what the data stream `s` reads from a Descompresor does not count against
    // its bound; over any other device it does nothing.
    class Libre
    {
    public:
        explicit Libre(QDataStream &s);
        ~Libre();
        Libre(const Libre &) = delete;
        Libre &operator=(const Libre &) = delete;

    private:
        Descompresor *m_z;
    };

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
    quint64 m_limite;
    quint64 m_contados = 0;
    int m_libres = 0;
    quint64 m_total = 0;
    bool m_fin = false;
    bool m_error = false;
};

} // namespace MotorRep
