// The compressed body of a saved report as a device a QDataStream reads from: the bytes pass
// through zlib a block at a time, so the whole body is never held, and reading fails past a
// bound on what the body may inflate to.
#pragma once

#include <QIODevice>
#include <memory>

namespace MotorRep {

// Inflates the zlib stream `origen` holds from where it stands. A read that would pass `limite`
// bytes in all fails, and so does a damaged stream.
class Descompresor : public QIODevice
{
public:
    Descompresor(QIODevice &origen, quint64 limite);
    ~Descompresor() override;

    bool isSequential() const override { return true; }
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
    quint64 m_total = 0;
    bool m_fin = false;
    bool m_error = false;
};

} // namespace MotorRep
