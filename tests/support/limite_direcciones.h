// The process's address space held to a limit for a scope, to show that the engine's work fits
// in what it must; skipped under AddressSanitizer, whose shadow memory takes far more.
#pragma once

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>
#include <sys/resource.h>

namespace testsupport {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_CON_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_CON_ASAN
#endif
#ifdef TESTSUPPORT_CON_ASAN
constexpr bool kConAsan = true;
#else
constexpr bool kConAsan = false;
#endif
inline const char *const kSinSombra
    = "an address limit leaves AddressSanitizer no room for its shadow memory";

// The process's address space now, in bytes.
inline quint64 espacioDeDirecciones()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmSize:"))
            return l.mid(7).trimmed().split(' ').value(0).toULongLong() << 10;
    return 0;
}

// Holds the process's address space to `libre` bytes above what it takes now, for the scope.
class LimiteDirecciones
{
public:
    explicit LimiteDirecciones(quint64 libre)
    {
        // Qt scales and converts large images on its global thread pool: one thread, started
        // before the limit and kept, so that no thread's stack and memory arena (64 MB of
        // address space each) is taken under it, as many as the machine's load lets start.
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        QSemaphore hecho;
        pool->start([&hecho] {
            delete[] new char[64];
            hecho.release();
        });
        hecho.acquire();
        getrlimit(RLIMIT_AS, &m_antes);
        const rlimit nuevo { rlim_t(espacioDeDirecciones() + libre), m_antes.rlim_max };
        m_puesto = setrlimit(RLIMIT_AS, &nuevo) == 0;
    }
    ~LimiteDirecciones() { setrlimit(RLIMIT_AS, &m_antes); }
    LimiteDirecciones(const LimiteDirecciones &) = delete;
    LimiteDirecciones &operator=(const LimiteDirecciones &) = delete;
    bool puesto() const { return m_puesto; }

private:
    rlimit m_antes {};
    bool m_puesto = false;
};

} // namespace testsupport
