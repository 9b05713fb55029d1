/*
 * Implements the serial control's properties and its output path on top of Port. Setters that
 * change the device or line refuse while the port is open. setPortOpen opens through Port and maps
 * its OpenError to the control's error numbers; on close, it drains for at most TimeOutSalida
 * seconds. Output appends to m_pending, and pushPending writes that buffer in non-blocking pieces,
 * pumping the event loop between waits. m_enviando is set through a scope guard for the whole
 * drain or push, and requireIdle uses it to refuse any reentrant open, close, discard or Output
 * that the pumped event loop might trigger.
 */
#include "platform/serial/mscomm.h"

#include "platform/runtime/errorvb.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace serial {

namespace {

const QString kSource = QStringLiteral("MSComm");

constexpr long InvalidPropertyValue = 380;
constexpr long InvalidPortNumber = 8002;
constexpr long PortAlreadyOpen = 8005;
constexpr long PortNotOpen = 8012;
constexpr long CannotSetState = 8015;
// This is the longest single wait before the event loop gets another turn.
constexpr int SliceMs = 50;

[[noreturn]] void raise(long number, const QString &description)
{
    // Every error raised in this file carries MSComm as its source.
    throw ErrorVB(number, description, kSource);
}

} // namespace

MSComm::MSComm(QObject *parent)
    : QObject(parent)
{
}

MSComm::~MSComm() = default;

void MSComm::requireClosed() const
{
    if (m_port.isOpen())
        raise(PortAlreadyOpen, QStringLiteral("El puerto ya está abierto"));
}

void MSComm::requireIdle() const
{
    if (m_enviando)
        raise(PortAlreadyOpen, QStringLiteral("El puerto está en uso"));
}

void MSComm::setCommPort(std::int16_t port)
{
    requireClosed();
    // The port number only matters through dispositivoEfectivo when no device is set.
    if (port < 1 || port > 255)
        raise(InvalidPropertyValue, QStringLiteral("Valor de propiedad no válido"));
    m_commPort = port;
}

void MSComm::setSettings(const QString &settings)
{
    // Parsing into a copy leaves the stored settings, including the handshake, untouched when the
    // text is rejected.
    LineSettings parsed = m_settings;
    if (!LineSettings::parse(settings, parsed))
        raise(InvalidPropertyValue, QStringLiteral("Valor de propiedad no válido"));
    m_settings = parsed;
    m_settingsText = settings;
}

void MSComm::setHandshaking(Handshake handshake)
{
    requireClosed();
    m_settings.handshake = handshake;
}

void MSComm::setDispositivo(const QString &device)
{
    requireClosed();
    m_device = device.trimmed();
}

void MSComm::setTimeOutSalida(int seconds)
{
    // Zero or negative seconds become 1, so the drain and push loops always have a positive limit.
    m_timeout = qMax(1, seconds);
}

QString MSComm::dispositivoEfectivo() const
{
    // Port n maps to ttyS index n-1: CommPort 1 gives /dev/ttyS0, and 3 gives /dev/ttyS2.
    return m_device.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(m_commPort - 1) : m_device;
}

void MSComm::setPortOpen(bool open)
{
    // This check comes before anything else, so a close cannot start while an Output or another
    // close is waiting in the event loop.
    requireIdle();
    if (!open) {
        if (!m_port.isOpen())
            return;
        // Bytes still waiting in the control are dropped; only what the device already queued gets
        // the drain time.
        m_pending.clear();
        m_enviando = true;
        // The guard clears the flag on every exit, normal or by exception.
        const auto fin = qScopeGuard([this] { m_enviando = false; });
        QElapsedTimer waited;
        waited.start();
        // The loop waits while the device reports queued output, bounded by TimeOutSalida: with 5
        // seconds, that is about 100 slices of 50 ms. Port::close then flushes whatever remains.
        while (m_port.queuedOutput() > 0 && waited.elapsed() < qint64(m_timeout) * 1000) {
            m_port.waitWritable(SliceMs);
            ui::DoEvents();
        }
        m_port.close();
        return;
    }
    requireClosed();
    const QString device = dispositivoEfectivo();
    if (m_port.open(device, m_settings)) {
        // A fresh open starts with nothing pending from an earlier session.
        m_pending.clear();
        return;
    }
    const QString detail = QStringLiteral(" (%1: %2)").arg(device, m_port.errorText());
    // raise never returns, so the cases need no break.
    switch (m_port.openError()) {
    case OpenError::Missing:
        raise(InvalidPortNumber, QStringLiteral("Número de puerto no válido") + detail);
    case OpenError::Busy:
        raise(PortAlreadyOpen, QStringLiteral("El puerto ya está abierto") + detail);
    default:
        raise(CannotSetState,
            QStringLiteral("No se pudo establecer la configuración del puerto") + detail);
    }
}

void MSComm::Output(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        raise(PortNotOpen, QStringLiteral("El puerto no está abierto"));
    requireIdle();
    // Appending after bytes left by a stalled Output keeps their order; an empty Output just
    // retries those bytes.
    m_pending.append(bytes);
    m_enviando = true;
    const auto fin = qScopeGuard([this] { m_enviando = false; });
    pushPending();
}

void MSComm::pushPending()
{
    QElapsedTimer idle;
    idle.start();
    while (!m_pending.isEmpty()) {
        // writeSome returns at once with the count the device took, or 0 when it would block.
        const qint64 taken = m_port.writeSome(m_pending.constData(), m_pending.size());
        if (taken < 0)
            raise(rt::err::DeviceIO,
                QStringLiteral("Error de escritura en el puerto: ") + m_port.errorText());
        if (taken > 0) {
            m_pending.remove(0, qsizetype(taken));
            // The time-out counts from the last byte taken, not from the start, so a slow line
            // that keeps moving never fails.
            idle.restart();
            continue;
        }
        // On a stall, the bytes not taken stay in m_pending for the next Output or a discard.
        if (idle.elapsed() >= qint64(m_timeout) * 1000)
            raise(rt::err::DeviceIO, QStringLiteral("La comandera no responde"));
        m_port.waitWritable(SliceMs);
        ui::DoEvents(); // the window keeps painting while a long ticket leaves
    }
}

int MSComm::OutBufferCount() const
{
    // This is the sum of both queues: 100 bytes here plus 30 in the driver reads 130.
    return int(m_pending.size()) + m_port.queuedOutput();
}

void MSComm::setOutBufferCount(int count)
{
    // The value is checked before the port, so a nonzero value raises 380 even on a closed port.
    if (count != 0)
        raise(InvalidPropertyValue, QStringLiteral("Valor de propiedad no válido"));
    if (!m_port.isOpen())
        raise(PortNotOpen, QStringLiteral("El puerto no está abierto"));
    requireIdle();
    m_pending.clear();
    // Both the control's pending bytes and the driver's unsent output are cleared.
    m_port.discardOutput();
}

} // namespace serial
