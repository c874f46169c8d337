#pragma once
// The server data module: the remoting and data-access components every
// service of the application server shares. It exists in both modes of the
// program (service and windowed), hands its components to the server
// framework when it is made (InitFramework) and keeps the session manager,
// the session object list and the server window in step:
//
// - every 2000 ms (ckSessionTimer) the session object list deletes the
//   sessions whose clients stopped calling;
// - before the session manager deletes a session, its session object goes;
// - after it, the server window hears WM_REFRESH_CONNECTIONS.
//
// The data module does not activate the TCP server: the server window does,
// and in service mode the program's start-up. Destroying it stops the
// server in order (Shutdown).
//
// The services themselves are registered, each with its class factory,
// when the program loads (the <Service>_Impl units).

#include "DAConnectionManager.h"
#include "DADataDictionary.h"
#include "TROBinMessage.h"
#include "TROInMemoryEventRepository.h"
#include "TROInMemorySessionManager.h"
#include "TROSuperTcpServer.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

class TServerDataModule : public QObject
{
    Q_OBJECT
public:
    // The settings of the components.
    static constexpr int SessionDuration = 10;            // minutes
    static constexpr int SessionTimerInterval = 2000;     // ms
    static constexpr int MaxConnections = 500;            // of the TCP server
    // Kept beyond them for the administrator (user 0 of a profile), who is
    // held to no share of the connections.
    static constexpr int ReservedConnections = 10;
    static constexpr qint64 AdministratorId = 0;
    static constexpr int MaxPooledConnections = 50;
    static constexpr int PoolTimeoutSeconds = 120;
    static constexpr int ShutdownGraceMs = 5000;          // for running calls
    static constexpr int CancelWaitMs = 1500;             // after their database work is cancelled
    static inline const QString DefaultConnectionName = QStringLiteral("Nolvo");

    // Checks the configured ports (TqzServerObject::CheckPorts, which
    // raises before anything listens), initialises the server framework
    // with the components (once per process) and sets the TCP server's port
    // to the configured one (ServerObject().ServerPort()).
    explicit TServerDataModule(QObject *parent = nullptr);
    // Shutdown.
    ~TServerDataModule() override;

    // The server's orderly stop; only the first call does anything. No more
    // connections and calls are taken; the calls that run get
    // ShutdownGraceMs to finish, after which their database work is
    // cancelled; the TCP server closes its connections; every session ends;
    // the framework's parts (the HTTP server) and its main-database
    // connection go; the pooled connections close. Nothing is attached to
    // a database afterwards but what other owners still hold.
    void Shutdown();
    // Whether Shutdown gave up on calls that ran on after their database
    // work was cancelled (CancelWaitMs): it then stopped there, leaving the
    // server, the sessions and the pools to them, and the program ends at
    // once, the engine rolling back what they held
    // (TIBCEngine::ShutdownAbandoning).
    bool CallsAbandoned() const { return m_callsAbandoned; }

    TROBinMessage &Message() { return m_message; }
    TROSuperTcpServer &Server() { return m_server; }
    TROInMemorySessionManager &SessionManager() { return m_sessionManager; }
    TROInMemoryEventRepository &SessionRepository() { return m_sessionRepository; }
    TDAConnectionManager &ConnectionManager() { return m_connectionManager; }
    QTimer &ckSessionTimer() { return m_sessionTimer; }

    // The session timer's work: deletes the sessions of logged-in clients
    // that stopped calling (the session object list's expiry), and the
    // sessions of clients that never logged in once SessionDuration has
    // passed without a call.
    void ClearExpiredSessions();

private:
    void beforeDeleteSession(const QUuid &sessionId);
    void sessionDeleted();

    TROBinMessage m_message;
    TROInMemorySessionManager m_sessionManager;
    TROInMemoryEventRepository m_sessionRepository{&m_sessionManager};
    TDAConnectionManager m_connectionManager;
    TROSuperTcpServer m_server;
    QTimer m_sessionTimer;
    bool m_shutDown = false;
    bool m_callsAbandoned = false;
};

// The data dictionary that the schemas of the business services name for
// their fields' types and sizes: fourteen entries, made once.
const TDADataDictionary &ServerDataDictionary();
