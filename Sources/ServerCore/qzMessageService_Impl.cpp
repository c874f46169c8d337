#include "qzMessageService_Impl.h"

#include "qzClientLimits.h"

#include "qzServerCoreLib_Invk.h"
#include "qzServerFramework.h"
#include "qzServerMessageBroker.h"
#include "qzSessions.h"

#include "DASchema.h"

#include "TROClassFactory.h"
#include "TROInMemoryEventRepository.h"

namespace {

// Registered when the library loads, with the business services' pool
// settings: 50 instances, an error when all are busy, none made in advance.
const std::unique_ptr<TROPooledClassFactory> factory = [] {
    auto f = std::make_unique<TROPooledClassFactory>(
        QStringLiteral("qzMessageService"), [] { return std::make_unique<TqzMessageService>(); },
        TqzMessageService_Invoker::ServiceInfo(), TROPooledClassFactory::DefaultPoolSize);
    InstallLoggedInSessionCheck(*f);
    return f;
}();

} // namespace

TqzMessageService::TqzMessageService(TROInMemoryEventRepository *repository) : m_repository(repository)
{
    static const std::shared_ptr<const TDASchema> schema = [] {
        auto empty = std::make_shared<TDASchema>();
        empty->SetName(QStringLiteral("qzMessageService"));
        return empty;
    }();
    SetSchema(schema);
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
    // The connection of a call is one of the profile the caller logged
    // into.
    OnBeforeAcquireConnection = [this](TDataAbstractService &, QString &name) {
        if (m_call)
            name = m_call->SessionObject().ConnectionName();
    };
}

TqzMessageService::~TqzMessageService() = default;

TROInMemoryEventRepository *TqzMessageService::repository() const
{
    if (m_repository)
        return m_repository;
    if (TROInMemoryEventRepository *framework = ServerFramework().EventRepository())
        return framework;
    if (InCall() && EventRepository())
        return EventRepository();
    throw EROException(QStringLiteral("服务器框架没有初始化，不能发送消息！"));
}

void TqzMessageService::DoActivate(const TROCallContext &call)
{
    m_call = SessionObjectList().BeginCall(call);
    SetConnectionManager(ServerFramework().ConnectionManager());
    try {
        TDataAbstractService::DoActivate(call);
    } catch (...) {
        m_call.reset();
        throw;
    }
}

void TqzMessageService::DoDeactivate()
{
    TDataAbstractService::DoDeactivate();
    m_call.reset();
}

void TqzMessageService::SendMessage(const QUuid &Sender, const IntArray *ATargetUsers, const QString &AMessageText)
{
    // A client names itself as the sender; it may not speak for another
    // session.
    if (InCall() && Sender != ClientID())
        throw EROException(QStringLiteral("发送消息的会话%1不是当前会话！").arg(SessionGUIDText(Sender)));

    qzClientLimits::RequireAtMost(ATargetUsers ? ATargetUsers->Count() : 0, qzClientLimits::MaxMessageTargets,
                                  QStringLiteral("一条消息最多只能发给%1个用户！"));
    if (InCall())
        qzClientLimits::RequireAtMost(AMessageText.size(), qzClientLimits::MaxMessageLength,
                                      QStringLiteral("一条消息最多只能有%1个字符！"));
    // The sender's profile bounds the message: user ids are a profile's
    // own, and nothing a session of one profile sends reaches another.
    const std::shared_ptr<TqzSessionObject> sender =
        m_call ? m_call->SessionObjectPtr() : SessionObjectList().GetSessionObject(Sender);
    if (!sender)
        throw EROSessionNotFound(Sender);
    // What a client writes is passed on as a message the server has read,
    // naming no session; the notices the server gives of the settings, base
    // information and terminals are the server's alone.
    const QString text = InCall() ? TqzServerMessageBroker::ClientMessageText(AMessageText) : AMessageText;
    // The repository takes an empty list for every session; a message for
    // users who are not logged in goes nowhere instead.
    const QStringList sessions = ATargetUsers
        ? SessionObjectList().BuildSessionIdList(ATargetUsers, sender->ConnectionName())
        : SessionObjectList().GetProfileSessions(sender->ConnectionName());
    if (sessions.isEmpty())
        return;
    TSendMessageSink_Writer writer(*repository());
    writer.SetExcludeSender(false);
    writer.SetSessionList(sessions);
    writer.NotifyMessage(Sender, text);
}
