#include "qzMessageService_Impl.h"

#include "qzServerCoreLib_Invk.h"
#include "qzServerFramework.h"
#include "qzServerMessageBroker.h"
#include "qzSessions.h"

#include "DASchema.h"
#include "qzExceptions.h"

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
    // The connection of a call is one of the caller's profile.
    OnBeforeAcquireConnection = [](TDataAbstractService &self, QString &name) {
        if (self.InCall())
            name = self.Session().Value(u"ConnectionName").toString();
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
    // What a client sends is a message of its own, from its session: the
    // notices the server gives of the settings, base information and
    // terminals are the server's alone, and no source the text claims (a
    // session's id, the administrator's) reaches the receivers.
    const QString text = InCall() ? clientMessageText(AMessageText) : AMessageText;

    TSendMessageSink_Writer writer(*repository());
    writer.SetExcludeSender(false);
    if (ATargetUsers) {
        // The repository takes an empty list for every session; a message
        // for users who are not logged in goes nowhere instead.
        const QStringList sessions = SessionObjectList().BuildSessionIdList(ATargetUsers);
        if (sessions.isEmpty())
            return;
        writer.SetSessionList(sessions);
    }
    writer.NotifyMessage(Sender, text);
}

QString TqzMessageService::clientMessageText(const QString &messageText)
{
    std::unique_ptr<TqzMessageObject> message = ServerMessageBroker().CreatMessageObject(messageText);
    switch (message->GetMessageType()) {
    case mtBaseInfoChanged:
    case mtPosChanged:
    case mtSysConfigChanged:
        throw EqzError(QStringLiteral("此类消息只能由服务器发出，客户端不能发送！"));
    default:
        break;
    }
    // A session's id is a secret of its client: the message names none, and
    // the receivers take it as from another client.
    message->Header()->SetSourceId(QString());
    message->Header()->SetSourceIp(QString());
    return message->ToXML();
}
