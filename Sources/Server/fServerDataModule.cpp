#include "fServerDataModule.h"

#include "qzHomeFolder.h"
#include "qzProfileRecovery.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzSessions.h"
#include "qzToolObject.h"

#include "DAConnectionString.h"
#include "IBCEngine.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>

#include <malloc.h>

#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcDataModule, "qz.server.datamodule")

TDADictionaryEntry entry(const char *name, TDADataType type, int size = 0, int scale = 0)
{
    TDADictionaryEntry e;
    e.Name = QString::fromLatin1(name);
    e.DataType = type;
    e.Size = size;
    e.Scale = scale;
    e.DisplayLabel = QStringLiteral("Entry");
    return e;
}

// The design-time default connection. The profile list replaces the
// definitions with those of "Config/Profiles.xml" at its first use, and
// every list of profiles shown to users leaves "Nolvo" out.
TDAConnectionDefinition defaultConnection()
{
    TDAConnectionString text;
    text.SetDriverName(QStringLiteral("IBO"));
    text.SetValue(QStringLiteral("Server"), QStringLiteral("localhost"));
    text.SetValue(QStringLiteral("Database"), HomeFilePath(QStringLiteral("Data/Nolvo.wdb")));
    text.SetValue(QStringLiteral("UserID"), QStringLiteral("SYSDBA"));
    text.SetValue(QStringLiteral("Password"), TqzToolObject::AdminPassword());
    text.SetValue(QStringLiteral("Dialect"), QStringLiteral("3"));
    text.SetValue(QStringLiteral("Charset"), QStringLiteral("GB_2312"));
    return TDAConnectionDefinition(TServerDataModule::DefaultConnectionName, text.ToString(), true);
}

} // namespace

const TDADataDictionary &ServerDataDictionary()
{
    static const TDADataDictionary dictionary = [] {
        TDADataDictionary d;
        for (const char *name : {"MISSION", "NAME200", "COMPANYNAME", "ERROR", "MESSAGE", "AREA"})
            d.Add(entry(name, TDADataType::String, 400));
        d.Add(entry("description", TDADataType::String, 2000));
        TDADictionaryEntry remark = entry("REMARK", TDADataType::String, 4000);
        remark.DisplayLabel = QStringLiteral("备注");
        remark.Description = QStringLiteral("备注");
        d.Add(remark);
        d.Add(entry("qty", TDADataType::Float));
        d.Add(entry("decimal", TDADataType::Decimal, 18, 4));
        for (const char *name : {"score", "tax", "Price", "rate"})
            d.Add(entry(name, TDADataType::Float));
        return d;
    }();
    return dictionary;
}

TServerDataModule::TServerDataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ServerDataModule"));

    // Every call allocates and frees large buffers (result rows of wide
    // tables, data streams, answers) on threads of its own. The C library
    // hands freed memory at the top of a thread's heap back to the system
    // at once, and the system then interrupts every processor of the
    // process to forget those pages: a cost on every call that grows with
    // the calls running at once. The server keeps such memory for the next
    // call instead, and maps only very large blocks by themselves.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);

    m_server.SetUseCompression(true);
    m_server.SetSessionManager(&m_sessionManager);
    m_server.SetEventRepository(&m_sessionRepository);
    m_server.SetInvalidConnectionAnswer(QStringLiteral("ROSC:Invalid connection string"));
    // The largest request stays the remoting layer's (64 MiB): a peer that
    // has not logged in may send one, and every connection may hold one.

    m_sessionManager.SetSessionDuration(SessionDuration);
    m_sessionManager.SetOnBeforeDeleteSession([this](const QUuid &id, bool) { beforeDeleteSession(id); });
    m_sessionManager.SetOnSessionDeleted([this](const QUuid &, bool) { sessionDeleted(); });

    m_connectionManager.SetPoolingEnabled(true);
    m_connectionManager.SetMaxPoolSize(MaxPooledConnections);
    m_connectionManager.SetPoolTimeoutSeconds(PoolTimeoutSeconds);
    m_connectionManager.AddConnection(defaultConnection());

    // Checked before anything listens, on settings read for that alone: the
    // server object itself is made once the framework has its components.
    TqzServerObject().CheckPorts();
    ServerFramework().InitFramework(&m_server, &m_message, &m_sessionManager, &m_sessionRepository,
                                    &m_connectionManager);
    // What a restore, an upgrade or a year closing left when the program
    // stopped in the middle of it is put in order before any client is
    // served.
    for (const QString &line : TqzProfileRecovery::RecoverAll())
        qCWarning(lcDataModule, "%s", qUtf8Printable(line));
    m_server.SetPort(quint16(ServerObject().ServerPort()));
    m_server.SetMaxConnections(MaxConnections);
    // Until its client has logged in, a connection sends small requests and
    // counts against a part of the connections only.
    m_server.SetLoggedInCheck([](const QUuid &id) { return SessionObjectList().GetSessionObject(id) != nullptr; });
    // Once it has, it counts as its user's: one user of a profile holds at
    // most a share of the connections, and the administrator, held to
    // none, always finds a place.
    m_server.SetOwnerCheck([](const QUuid &id) {
        TROSuperTcpServer::ClientOwner owner;
        if (const auto object = SessionObjectList().GetSessionObject(id)) {
            owner.key = object->ConnectionName().toCaseFolded() + u'\n' + QString::number(object->UserId());
            owner.privileged = object->UserId() == AdministratorId;
        }
        return owner;
    });
    m_server.SetMaxConnectionsPerOwner(ServerObject().MaxConnectionsPerUser());
    m_server.SetMaxAnswerSize(ServerObject().MaxAnswerBytes());
    m_server.SetReservedConnections(ReservedConnections);

    m_sessionTimer.setInterval(SessionTimerInterval);
    connect(&m_sessionTimer, &QTimer::timeout, this, &TServerDataModule::ClearExpiredSessions);
    m_sessionTimer.start();
}

TServerDataModule::~TServerDataModule()
{
    Shutdown();
}

// The order matters. Calls must have ended before sessions and connections
// go, or a call would find its session object or connection gone under it;
// a call that is still busy in the database when the grace time is up is
// cancelled there (its transaction rolls back and its client gets the
// error), so that a long statement cannot hold the stop up. The HTTP server
// stops before the pools are emptied because its lookups may read profile
// databases. What stays attached after this (connections held elsewhere)
// is closed by the program's engine shutdown (IBCEngine.h). Calls that do
// not end even then are abandoned: nothing they use is torn down, and the
// program ends without them (CallsAbandoned).
void TServerDataModule::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    QElapsedTimer took;
    took.start();
    m_sessionTimer.stop();
    m_server.StopAccepting();
    if (!m_server.WaitForCalls(ShutdownGraceMs)) {
        qCWarning(lcDataModule, "Calls still running after %d ms: their database work is cancelled", ShutdownGraceMs);
        TIBCEngine::CancelOperations();
        // A call busy outside the database (reading a large text) hears no
        // cancel: it is given up rather than waited for.
        if (!m_server.WaitForCalls(CancelWaitMs)) {
            qCWarning(lcDataModule, "Calls still running %d ms after their cancel are abandoned", CancelWaitMs);
            m_callsAbandoned = true;
            return;
        }
    }
    const qint64 callsMs = took.elapsed();
    m_server.SetActive(false);
    const qint64 serverMs = took.elapsed();
    if (ServerFramework().Initialized()) {
        SessionObjectList().ClearSessions(false);
        ServerFramework().Shutdown();
    }
    m_sessionManager.ClearSessions(false);
    const qint64 sessionsMs = took.elapsed();
    m_connectionManager.ClearAllPools();
    qCInfo(lcDataModule, "Stopped in %lld ms: calls ended after %lld ms, connections closed after %lld ms, "
                         "sessions and services ended after %lld ms",
           static_cast<long long>(took.elapsed()), static_cast<long long>(callsMs), static_cast<long long>(serverMs),
           static_cast<long long>(sessionsMs));
}

void TServerDataModule::ClearExpiredSessions()
{
    SessionObjectList().ClearSessions(true);
    // A client that called only what needs no login (the general service)
    // has a session but no session object; the session object list never
    // sees it, so the session manager's own duration ends it.
    for (const QUuid &id : m_sessionManager.GetAllSessions()) {
        if (SessionObjectList().GetSessionObject(id))
            continue;
        const auto session = m_sessionManager.FindSession(id);
        if (session && m_sessionManager.IsExpired(*session))
            m_sessionManager.DeleteSession(id, true);
    }
}

void TServerDataModule::beforeDeleteSession(const QUuid &sessionId)
{
    if (!SessionObjectList().GetSessionObject(sessionId))
        return;
    if (const auto session = m_sessionManager.FindSession(sessionId))
        SessionObjectList().DeleteSession(*session);
}

void TServerDataModule::sessionDeleted()
{
    PostMessage(ServerObject().ServerWindowHandle(), WM_REFRESH_CONNECTIONS, 0, 0);
}
