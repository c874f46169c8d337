#include "qzServerFramework.h"

#include "ExceptionText.h"
#include "qzClientErrors.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "TROBinMessage.h"
#include "TROSuperTcpServer.h"
#include "qzExceptions.h"
#include "qzToolObject.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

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

void LogFailedCall(const TROBinMessage &request, const std::exception &failure)
{
    // The client hears the text; the log adds where it began, which the
    // system's own failures carry (also when reworded on their way out).
    // A failure put in other words for the client keeps its cause's whole
    // text here.
    const auto *ours = dynamic_cast<const EqzError *>(&failure);
    const QString cause = ours && !ours->cause().isEmpty() && ours->cause() != ours->message()
        ? QStringLiteral(" (cause: %1)").arg(ours->cause())
        : QString();
    qCWarning(lcCalls).noquote() << QStringLiteral("%1.%2 failed: %3%4%5")
                                        .arg(request.InterfaceName(), request.MessageName(), ExceptionText(failure),
                                             ours ? QStringLiteral(" (raised at %1)").arg(ours->where()) : QString(),
                                             cause);
}
