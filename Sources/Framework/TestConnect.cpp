#include "TestConnect.h"

#include <QtCore/QDeadlineTimer>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the probe tells its caller. Shared, so that a probe the caller gave
// up on still has somewhere to write its answer.
struct ProbeState
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool connected = false;
};

// One address, connected without blocking beyond the deadline.
bool connectTo(const addrinfo &a, const QDeadlineTimer &deadline)
{
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, a.ai_addr, a.ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int rc;
        do
            rc = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        while (rc < 0 && errno == EINTR);
        int error = 0;
        socklen_t len = sizeof error;
        ok = rc > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    ::close(fd);
    return ok;
}

void probe(const std::shared_ptr<ProbeState> &state, const QByteArray &host, const QByteArray &port,
           QDeadlineTimer deadline)
{
    bool connected = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) == 0) {
        for (addrinfo *a = found; a && !connected && !deadline.hasExpired(); a = a->ai_next)
            connected = connectTo(*a, deadline);
        ::freeaddrinfo(found);
    }
    std::lock_guard guard(state->lock);
    state->finished = true;
    state->connected = connected;
    state->done.notify_all();
}

} // namespace

// The probe runs on a thread of its own so that a name look-up that hangs
// cannot hold the caller beyond the time-out; the caller waits on the
// probe's answer and gives up at the limit. A probe given up on ends by
// itself (its connect waits no longer than the deadline) and frees its
// state through the shared pointer. Unlike a probe that only reports
// success, a refusal or a failed look-up is answered at once.
bool TestConnect(const QString &host, const QString &port, int timeoutSeconds)
{
    const QDeadlineTimer deadline(qint64(qMax(timeoutSeconds, 0)) * 1000);
    auto state = std::make_shared<ProbeState>();
    try {
        std::thread(probe, state, host.toUtf8(), port.toUtf8(), deadline).detach();
    } catch (const std::system_error &) {
        return false;
    }
    std::unique_lock guard(state->lock);
    state->done.wait_until(guard, deadline.deadline<std::chrono::steady_clock>(), [&] { return state->finished; });
    return state->finished && state->connected;
}
