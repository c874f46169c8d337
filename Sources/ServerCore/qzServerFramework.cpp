#include "qzServerFramework.h"

#include "ExceptionText.h"
#include "FailureLog.h"
#include "qzClientErrors.h"
#include "qzClientLimits.h"
#include "DataAbstractService.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "TROBinMessage.h"
#include "TROSuperTcpServer.h"
#include "qzExceptions.h"
#include "qzToolObject.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

Q_LOGGING_CATEGORY(lcCalls, "qz.server.calls")

struct ModuleRegistry
{
    QMutex lock;
    std::vector<std::pair<QString, TqzServerFramework::ModuleCreator>> creators;
};

ModuleRegistry &modules()
{
    static ModuleRegistry registry;
    return registry;
}

} // namespace

TqzServerFramework::TqzServerFramework()
    : m_mainDB(std::make_unique<TIBCConnection>()), m_mainQuery(std::make_unique<TIBCQuery>(*m_mainDB))
{
}

TqzServerFramework::~TqzServerFramework()
{
    m_modules.clear();
    m_mainQuery.reset();
    DisConnectMainDB();
}

void TqzServerFramework::InitFramework(TROSuperTcpServer *server, TROBinMessage *message,
                                       TROInMemorySessionManager *sessionManager,
                                       TROInMemoryEventRepository *eventRepository,
                                       TDAConnectionManager *connectionManager)
{
    if (m_initialized)
        throw EqzError(QStringLiteral("服务器框架已经初始化！"));
    m_server = server;
    m_message = message;
    m_sessionManager = sessionManager;
    m_eventRepository = eventRepository;
    m_connectionManager = connectionManager;
    m_initialized = true;
    // What one call of a client saves is bounded before its rows are read.
    TDataAbstractService::SetMaxDeltaChanges(qzClientLimits::MaxDeltaRows);
    if (m_server) {
        m_server->SetOnCallFailed(&LogFailedCall);
        m_server->SetClientErrorText(&qzClientErrors::ClientErrorText);
    }

    std::vector<std::pair<QString, ModuleCreator>> creators;
    {
        QMutexLocker locker(&modules().lock);
        creators = modules().creators;
    }
    for (const auto &[name, create] : creators)
        m_modules.emplace_back(name, create());
}

void TqzServerFramework::RegisterModule(const QString &name, ModuleCreator creator)
{
    QMutexLocker locker(&modules().lock);
    modules().creators.emplace_back(name, std::move(creator));
}

QObject *TqzServerFramework::Module(const QString &name) const
{
    for (const auto &[moduleName, module] : m_modules)
        if (moduleName.compare(name, Qt::CaseInsensitive) == 0)
            return module.get();
    return nullptr;
}

void TqzServerFramework::Shutdown()
{
    while (!m_modules.empty())
        m_modules.pop_back();
    DisConnectMainDB();
}

// The password is the administrator's setting that the database tools use
// too; the embedded engine does not check it.
void TqzServerFramework::ConnectMainDB(const QString &databaseFile)
{
    ConnectMainDB(databaseFile, QStringLiteral("SYSDBA"), TqzToolObject::AdminPassword());
}

void TqzServerFramework::ConnectMainDB(const QString &database, const QString &user, const QString &password)
{
    DisConnectMainDB();
    m_mainDB->SetServer(QString());
    m_mainDB->SetDatabase(database);
    m_mainDB->SetUsername(user);
    m_mainDB->SetPassword(password);
    m_mainDB->SetSQLDialect(3);
    m_mainDB->SetCharSet(QStringLiteral("GB_2312"));
    m_mainDB->Connect();
}

void TqzServerFramework::DisConnectMainDB()
{
    if (m_mainQuery)
        m_mainQuery->Close();
    if (m_mainDB->Connected())
        m_mainDB->Disconnect();
}

// Made once and never freed: services on worker threads may still reach it
// while the process ends.
TqzServerFramework &ServerFramework()
{
    static TqzServerFramework *const framework = new TqzServerFramework;
    return *framework;
}

void LogIt(const QString &)
{
}

namespace {

QString failureClassName(const std::exception &failure)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(failure).name());
    std::free(name);
    return text;
}

} // namespace

void LogFailedCall(const TROBinMessage &request, const std::exception &failure, const QString &peer)
{
    // The client hears the text; the log adds where it began, which the
    // system's own failures carry (also when reworded on their way out).
    // A failure put in other words for the client keeps its cause's whole
    // text here.
    const auto *ours = dynamic_cast<const EqzError *>(&failure);
    const QString cause = ours && !ours->cause().isEmpty() && ours->cause() != ours->message()
        ? QStringLiteral(" (cause: %1)").arg(ours->cause())
        : QString();
    // A request that could not be read names no operation. The lines of a
    // peer are held to a rate per kind of failure (its exception's class), so
    // that a client failing thousands of calls costs the log a few lines.
    const QString operation = request.InterfaceName().isEmpty() && request.MessageName().isEmpty()
        ? QStringLiteral("A request")
        : QStringLiteral("%1.%2").arg(request.InterfaceName(), request.MessageName());
    // The engine stopped work on a database: said once a minute in so many
    // words, whoever's call met it.
    if (const auto *engine = dynamic_cast<const EIBCError *>(&failure); engine && engine->EngineStopped())
        FailureLog::Write(lcCalls(), QString(), QStringLiteral("database engine stopped"),
                          QStringLiteral("The database engine stopped work on a profile's database after an internal "
                                         "consistency check (%1): the server closes its connections to it and opens it "
                                         "anew at the next call; check the server's disk and the database file "
                                         "(gfix -v -full)")
                              .arg(engine->Message().simplified()));
    FailureLog::Write(lcCalls(), peer, QStringLiteral("failed calls (%1)").arg(failureClassName(failure)),
                      QStringLiteral("%1 from %2 failed: %3%4%5")
                          .arg(operation, peer.isEmpty() ? QStringLiteral("(unknown peer)") : peer, ExceptionText(failure),
                               ours ? QStringLiteral(" (raised at %1)").arg(ours->where()) : QString(), cause));
}
