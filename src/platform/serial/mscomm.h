// The serial-port control: port number, stored line settings, open/close and output, as the
// ticket code drives it. The device of a port number and the output time-out come from the
// caller (the installation settings); without a device, port n is /dev/ttyS<n-1>.
//
// Output queues the bytes and pushes them to the device, yielding to the event loop while it
// waits. When the device takes no byte for TimeOutSalida seconds it raises ErrorVB 57 "La
// comandera no responde" and keeps the bytes not taken: the next Output (even of nothing)
// goes on with them; OutBufferCount = 0 discards them. Closing waits a bounded time for the
// queued bytes to leave, then discards what is left, so it never hangs on a stuck line.
//
// While Output or a closing waits (and the event loop runs), the port belongs to it: opening,
// closing, discarding or another Output raises 8005 instead of pulling the port from under it.
//
// Errors: 380 invalid property value, 8002 invalid port number (no such device), 8005 port
// already open (also: the device is locked by another program, or an Output is under way),
// 8012 port not open, 8015 the line settings could not be applied, 57 a write failed or stalled.
#pragma once

#include "platform/serial/serial_port.h"

#include <QObject>

namespace serial {

class MSComm : public QObject
{
    Q_OBJECT
public:
    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    // Communication events (CommEvent). With the stored thresholds (0) none is raised.
    enum Evento { comEvSend = 1, comEvReceive = 2 };

    std::int16_t CommPort() const { return m_commPort; }
    void setCommPort(std::int16_t port);
    QString Settings() const { return m_settingsText; }
    void setSettings(const QString &settings);
    int InBufferSize() const { return m_inBufferSize; }
    int OutBufferSize() const { return m_outBufferSize; }
    Handshake Handshaking() const { return m_settings.handshake; }
    void setHandshaking(Handshake handshake);
    int CommEvent() const { return m_commEvent; }

    bool PortOpen() const { return m_port.isOpen(); }
    void setPortOpen(bool open);

    void Output(const QByteArray &bytes);
    // True while an Output is sending or a close lets the queued bytes leave (the event loop
    // may run meanwhile).
    bool Enviando() const { return m_enviando; }
    // Bytes not yet sent (queued here or by the device).
    int OutBufferCount() const;
    // Only 0 is accepted: discards what is queued.
    void setOutBufferCount(int count);

    // Device of the port ("" for the default /dev/ttyS<n-1>); set while the port is closed.
    QString Dispositivo() const { return m_device; }
    void setDispositivo(const QString &device);
    // Seconds without a byte taken before Output fails (at least 1).
    int TimeOutSalida() const { return m_timeout; }
    void setTimeOutSalida(int seconds);

    // The device that opening the port uses.
    QString dispositivoEfectivo() const;

signals:
    void OnComm();

private:
    void pushPending();
    void requireClosed() const;
    void requireIdle() const;

    std::int16_t m_commPort = 1;
    QString m_settingsText = QStringLiteral("9600,n,8,1");
    LineSettings m_settings;
    int m_inBufferSize = 1024;
    int m_outBufferSize = 512;
    int m_commEvent = 0;
    QString m_device;
    int m_timeout = 5;
    QByteArray m_pending;
    bool m_enviando = false;
    Port m_port;
};

} // namespace serial
