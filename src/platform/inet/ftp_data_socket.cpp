/*
 * Tracks one FTP request's data sockets from libcurl's socket callbacks, and runs a guard thread
 * that shuts the passive socket down once a supplied predicate says the wait is over. One mutex
 * covers the callbacks, the owner's queries and the guard thread. reset() and the destructor stop
 * the guard before anything else, so the thread never outlives the object or sees cleared state.
 */
#include "platform/inet/ftp_data_socket.h"

#include <sys/socket.h>

namespace inet {

namespace {

// getpeername fails on a socket with no peer, so a passive socket whose connect is still pending
// reads as not connected.
bool connectedSocket(int fd)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    return fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0;
}

} // namespace

FtpDataSocket::~FtpDataSocket()
{
    stopGuard();
}

void FtpDataSocket::reset()
{
    stopGuard();
    std::lock_guard lock(m_lock);
    m_passiveReplied = false;
    m_accepted = false;
    m_passive = -1;
    m_wasConnected = false;
    m_cut = false;
}

void FtpDataSocket::notePassiveReply()
{
    std::lock_guard lock(m_lock);
    m_passiveReplied = true;
}

void FtpDataSocket::made(int fd, bool accepted)
{
    std::lock_guard lock(m_lock);
    if (accepted)
        m_accepted = true;
    else if (m_passiveReplied)
        m_passive = fd;
}

void FtpDataSocket::closing(int fd)
{
    std::lock_guard lock(m_lock);
    if (fd == m_passive)
        m_passive = -1;
}

bool FtpDataSocket::connected() const
{
    std::lock_guard lock(m_lock);
    return m_accepted || m_wasConnected || connectedSocket(m_passive);
}

void FtpDataSocket::startGuard(std::function<bool()> over, int tickMs)
{
    stopGuard();
    m_guard = std::jthread([this, over = std::move(over), tickMs](
                               std::stop_token stop) { guard(stop, over, tickMs); });
}

void FtpDataSocket::stopGuard()
{
    if (m_guard.joinable()) {
        m_guard.request_stop();
        m_guard.join();
    }
}

bool FtpDataSocket::cut() const
{
    std::lock_guard lock(m_lock);
    return m_cut;
}

void FtpDataSocket::guard(
    const std::stop_token &stop, const std::function<bool()> &over, int tickMs)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // The predicate never holds, so each pass ends after one tick or on a stop request.
        m_wake.wait_for(lock, stop, std::chrono::milliseconds(tickMs), [] { return false; });
        if (stop.stop_requested())
            return;
        // While no passive socket is open, because none was made after the passive reply or
        // libcurl closed it, the guard keeps ticking without calling over().
        if (m_passive < 0 || !over())
            continue;
        // The socket stays open until libcurl closes it (closing() takes the lock first), so
        // the descriptor cannot name another file here.
        m_wasConnected = connectedSocket(m_passive);
        ::shutdown(m_passive, SHUT_RDWR);
        m_cut = true;
        return;
    }
}

} // namespace inet
