#include "IBCEngine.h"

#include "IBCError.h"
#include "IBC_p.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace Firebird;

namespace {

Q_LOGGING_CATEGORY(lcEngine, "qz.firebird.engine")

// The connections attached now. Made once and never freed: a connection
// destroyed by a static destructor still finds it.
struct Registry
{
    QMutex lock;
    std::vector<TIBCConnection *> connections;
};

Registry &registry()
{
    static Registry *const r = new Registry;
    return *r;
}

std::atomic<bool> up{true};
std::atomic<bool> shutdownStarted{false};

} // namespace

namespace IBCApi {

bool engineUp()
{
    return up.load(std::memory_order_acquire);
}

void checkEngineUp()
{
    if (!engineUp())
        throw EIBCError(QStringLiteral("The database engine has been shut down"));
}

} // namespace IBCApi

namespace IBCInternal {

void attached(TIBCConnection *connection)
{
    QMutexLocker lock(&registry().lock);
    registry().connections.push_back(connection);
}

void detaching(TIBCConnection *connection)
{
    QMutexLocker lock(&registry().lock);
    auto &list = registry().connections;
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
}

} // namespace IBCInternal

namespace {

// The engine's own shutdown, which closes what is still attached. The
// provider was never made when nothing was opened: then there is nothing
// to shut down, and making it now would only load the engine.
void shutEngineDown(int timeoutMs)
{
    if (IBCApi::dispatcherMade()) {
        IBCApi::Status status;
        IBCApi::dispatcher()->shutdown(status.get(), unsigned(std::max(timeoutMs, 0)), fb_shutrsn_app_stopped);
        if (status.failed())
            qCWarning(lcEngine, "The database engine did not shut down cleanly: %s",
                      qPrintable(IBCApi::makeError(status.get()).Message()));
    }
    up.store(false, std::memory_order_release);
}

} // namespace

// One explicit point, because the engine runs inside this process. Without
// it, what is still attached when main() returns would be detached by
// static destructors (a connection pool, a singleton) in no particular
// order with the client library's own exit handler, which ends the engine:
// a detach after that handler calls into an engine that is gone. Here every
// attachment is closed while the engine is whole, on the calling thread,
// and the engine is then shut down; connections and queries freed later
// only drop their handles.
void TIBCEngine::Shutdown(int timeoutMs)
{
    if (shutdownStarted.exchange(true))
        return;
    std::vector<TIBCConnection *> open;
    {
        QMutexLocker lock(&registry().lock);
        open = registry().connections;
    }
    if (!open.empty())
        qCInfo(lcEngine, "Closing %d database connections left open", int(open.size()));
    for (TIBCConnection *connection : open) {
        try {
            connection->Disconnect();
        } catch (const std::exception &e) {
            qCWarning(lcEngine, "A connection did not close cleanly: %s", e.what());
        }
    }
    {
        QMutexLocker lock(&registry().lock);
        registry().connections.clear();
    }
    shutEngineDown(timeoutMs);
}

void TIBCEngine::ShutdownAbandoning(int timeoutMs)
{
    if (shutdownStarted.exchange(true))
        return;
    shutEngineDown(timeoutMs);
}

bool TIBCEngine::IsShutDown()
{
    return !IBCApi::engineUp();
}

int TIBCEngine::ConnectionCount()
{
    QMutexLocker lock(&registry().lock);
    return int(registry().connections.size());
}

// Under the registry's lock, so that no connection detaches meanwhile: its
// owner waits in Disconnect until the cancel has gone out. The engine
// answers a connection that runs nothing with an error, which is ignored.
void TIBCEngine::CancelOperations()
{
    if (!IBCApi::engineUp())
        return;
    QMutexLocker lock(&registry().lock);
    for (TIBCConnection *connection : registry().connections) {
        IBCApi::Status status;
        if (IAttachment *attachment = connection->d_func()->attachment.get())
            attachment->cancelOperation(status.get(), fb_cancel_raise);
    }
}
