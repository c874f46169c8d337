#include "IBCApi_p.h"

#include "IBCStatementWatch.h"

#include <QtCore/QRegularExpression>

#include <atomic>

using namespace Firebird;

namespace IBCApi {

IMaster *master()
{
    static IMaster *const m = fb_get_master_interface();
    return m;
}

IUtil *util()
{
    static IUtil *const u = master()->getUtilInterface();
    return u;
}

namespace {
std::atomic<bool> dispatcherWasMade{false};

// Errors seen so far that said a connection was gone.
std::atomic<quint64> lostConnections{0};

// The codes of a status that say the attachment is gone: the network to
// the server failed (a server that stopped or restarted), the connection
// was lost or shut down, the database shut down, or the engine stopped work
// on the database after a consistency check (isc_bug_check: nothing
// attached to it works again until every attachment is closed).
bool connectionLostIn(const QList<long> &codes)
{
    for (const long code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                            isc_conn_lost, isc_shutdown, isc_att_shutdown, isc_bug_check})
        if (codes.contains(code))
            return true;
    return false;
}
} // namespace

IProvider *dispatcher()
{
    // One dispatcher for the process; it is reference counted by fbclient
    // and lives until the process ends (TIBCEngine::Shutdown ends its work).
    static IProvider *const p = [] {
        IProvider *made = master()->getDispatcher();
        dispatcherWasMade = true;
        return made;
    }();
    return p;
}

bool dispatcherMade()
{
    return dispatcherWasMade;
}

EIBCError makeError(IStatus *status)
{
    QByteArray buffer(8192, '\0');
    const unsigned n = util()->formatStatus(buffer.data(), unsigned(buffer.size()), status);
    buffer.truncate(int(qMin<unsigned>(n, unsigned(buffer.size()))));
    const QString text = QString::fromUtf8(buffer).trimmed();
    const intptr_t *errors = status->getErrors();
    // The codes and the system's error number, walking the status's
    // clusters (a kind, then its value; strings with a length take two).
    QList<long> codes;
    int osError = 0;
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const intptr_t value = *p++;
        if (kind == isc_arg_gds)
            codes << long(value);
        else if (kind == isc_arg_unix && osError == 0)
            osError = int(value);
    }
    // A statement the thread's time limit cancelled says so.
    if (codes.contains(isc_cancelled))
        if (const QString expired = TIBCStatementWatch::ExpiredTextOfThisThread(); !expired.isEmpty())
            return EIBCError(expired);
    const int sqlCode = errors ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(errors))) : 0;
    EIBCError error(text, sqlCode, codes, osError);
    error.SetOpenedElsewhere(codes.contains(isc_already_opened));
    error.SetEngineStopped(codes.contains(isc_bug_check));
    if (connectionLostIn(codes)) {
        error.SetConnectionLost(true);
        lostConnections.fetch_add(1, std::memory_order_relaxed);
    }
    return error;
}

quint64 connectionsLost()
{
    return lostConnections.load(std::memory_order_relaxed);
}

// Every call into the engine takes its status through Status::get(), which
// clears errno. The embedded engine opens its shared files (lock table,
// monitoring and event areas under FIREBIRD_LOCK) in a loop that repeats
// fstat() for as long as errno reads EINTR, without looking at what fstat()
// answered; a successful fstat() leaves errno alone. A thread whose errno
// still holds EINTR from an earlier interrupted system call - the main
// thread's event loop when SIGTERM or SIGINT arrives - thus spins there for
// ever, and holds the engine's machine-wide init lock while it does, so that
// every other process of the engine stalls too. This happens when the last
// connection of a database is closed (the engine then opens the database's
// monitoring area to clear it), which is what a server stopping does.
Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status()
{
    m_status->dispose();
}

void Status::raise()
{
    EIBCError e = makeError(m_status);
    m_wrapper.init();
    throw e;
}

Xpb::Xpb(unsigned kind) : m_builder(util()->getXpbBuilder(&m_status, kind, nullptr, 0))
{
    m_status.check();
}

Xpb::~Xpb()
{
    m_builder->dispose();
}

Xpb &Xpb::tag(unsigned char t)
{
    m_builder->insertTag(&m_status, t);
    m_status.check();
    return *this;
}

Xpb &Xpb::integer(unsigned char t, int value)
{
    m_builder->insertInt(&m_status, t, value);
    m_status.check();
    return *this;
}

Xpb &Xpb::bigint(unsigned char t, qint64 value)
{
    m_builder->insertBigInt(&m_status, t, value);
    m_status.check();
    return *this;
}

Xpb &Xpb::string(unsigned char t, const QByteArray &value)
{
    m_builder->insertBytes(&m_status, t, value.constData(), unsigned(value.size()));
    m_status.check();
    return *this;
}

unsigned Xpb::length()
{
    const unsigned n = m_builder->getBufferLength(&m_status);
    m_status.check();
    return n;
}

const unsigned char *Xpb::buffer()
{
    const unsigned char *b = m_builder->getBuffer(&m_status);
    m_status.check();
    return b;
}

QString DatabaseName::attachString() const
{
    if (embedded())
        return path;
    return host + (port.isEmpty() ? QString() : QLatin1Char('/') + port) + QLatin1Char(':') + path;
}

QString DatabaseName::serviceManager() const
{
    const QString service = QStringLiteral("service_mgr");
    if (embedded())
        return service;
    return host + (port.isEmpty() ? QString() : QLatin1Char('/') + port) + QLatin1Char(':') + service;
}

DatabaseName DatabaseName::parse(const QString &server, const QString &port, const QString &database)
{
    DatabaseName name;
    const QString db = database.trimmed();
    if (!server.trimmed().isEmpty()) {
        name.host = server.trimmed();
        name.port = port.trimmed();
        name.path = db;
        return name;
    }
    // "host:path" or "host/port:path"; a single letter before the colon is a
    // Windows drive ("C:\Data\x.wdb"), which is a path, not a host.
    static const QRegularExpression re(QStringLiteral("^([^:/\\\\\\s]{2,})(?:/([^:/\\\\\\s]+))?:(.+)$"));
    const QRegularExpressionMatch m = re.match(db);
    if (m.hasMatch()) {
        name.host = m.captured(1);
        name.port = m.captured(2);
        name.path = m.captured(3);
    } else {
        name.path = db;
        name.port = port.trimmed();
    }
    return name;
}

QByteArray providersConfig(bool embedded)
{
    return embedded ? QByteArrayLiteral("Providers=Engine12") : QByteArrayLiteral("Providers=Remote");
}

} // namespace IBCApi
