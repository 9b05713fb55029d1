// The data connection of one FTP request as libcurl's socket callbacks see it, and a guard for
// the one wait the session's loop cannot bound: libcurl performs the TLS handshake of a passive
// data connection blocking once the transfer's opening reply came, so the loop never runs
// until it ends; the guard shuts that connection down when the wait for data runs out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace inet {

class FtpDataSocket
{
public:
    ~FtpDataSocket();

    // A new request: nothing seen yet.
    void reset();
    // The server gave its passive-mode address: the next socket made is connected to it.
    void notePassiveReply();
    // Bodies of libcurl's socket callbacks: a socket made (`accepted`: the server opened it,
    // in active mode) and a socket about to be closed.
    void made(int fd, bool accepted);
    void closing(int fd);
    // A data connection stands: the server opened one, or the one opened to its passive
    // address is connected (or was, when the guard cut it).
    bool connected() const;

    // Calls `over` on a thread of its own about every `tickMs` until stopGuard(); once it
    // says true, the passive data connection is shut down, which ends a blocked handshake.
    void startGuard(std::function<bool()> over, int tickMs);
    void stopGuard();
    // The guard cut the passive data connection.
    bool cut() const;

private:
    void guard(const std::stop_token &stop, const std::function<bool()> &over, int tickMs);

    mutable std::mutex m_lock; // the fields below; the guard reads them on its thread
    bool m_passiveReplied = false;
    bool m_accepted = false;
    int m_passive = -1; // socket to the passive address, while open
    bool m_wasConnected = false; // the passive socket was connected when it was cut
    bool m_cut = false;
    std::condition_variable_any m_wake;
    std::jthread m_guard;
};

} // namespace inet
