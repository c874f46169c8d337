/*
 * Turns server events into message objects and hands their XML to the message service, which works
 * on the same event repository as the broker. The broadcast and notify methods fill in a message
 * on the stack or from the message factory and pass through BroadCastMessage, which locks, stamps
 * the server as sender and addresses no particular users. SendMessage goes to the service directly
 * with a list of users. ClientMessageText is separate from both paths: it checks and rewrites a
 * text that came from a client and sends nothing itself.
 */
#include "qzServerMessageBroker.h"

#include "qzMessageService_Impl.h"
#include "qzServerFramework.h"
#include "qzSessions.h"

#include "qzConsts.h"
#include "qzExceptions.h"
#include "qzOnlinePos.h"

#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>

TqzServerMessageBroker::TqzServerMessageBroker(TROInMemoryEventRepository *repository)
    : m_repository(repository), m_service(std::make_unique<TqzMessageService>(repository))
{
}

// Defined here because the header only declares TqzMessageService, and the unique_ptr needs the
// complete type to delete it.
TqzServerMessageBroker::~TqzServerMessageBroker() = default;

// The caller's message is changed: whatever sender it carried is replaced by SysGUID.
void TqzServerMessageBroker::BroadCastMessage(const QUuid &sender, TqzMessageObject &message)
{
    Lock();
    // The guard gives the lock back when building the XML or sending raises an exception, too.
    const auto unlock = qScopeGuard([this] { Unlock(); });
    message.SetSender(SysGUID);
    // The null user list is what sets a broadcast apart from SendMessage, which passes an array.
    m_service->SendMessage(sender, nullptr, message.ToXML());
}

QString TqzServerMessageBroker::ClientMessageText(const QString &xml)
{
    TqzMessageBroker reader;
    // A text that is not XML at all is no message either: the client reads
    // the one text of a message that cannot be read, not the XML parser's.
    if (!QDomDocument().setContent(xml))
        throw EqzError(QStringLiteral("非法的消息对象！"));
    std::unique_ptr<TqzMessageObject> message;
    try {
        message = reader.CreatMessageObject(xml);
    } catch (const std::exception &e) {
        // The broker's own refusals say what they mean; a value of the
        // message that its property does not take raises the object
        // storage's English ("Invalid property value", a number that is
        // none), for the log.
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        // A bare throw passes the original exception on unchanged. Anything else, including an
        // EqzError without Chinese text, gets the general message, with the cause handed along.
        if (const auto *own = dynamic_cast<const EqzError *>(&e); own && own->message().contains(han))
            throw;
        throw EqzError(QStringLiteral("非法的消息对象！"), e);
    }
    // The notices of the settings, base information and terminals are the
    // server's alone: a client that sent one would speak for the server.
    switch (message->GetMessageType()) {
    // The kind is taken from the object that was read, the same one written out below, so the
    // check and the text passed on cannot disagree.
    case mtBaseInfoChanged:
    case mtPosChanged:
    case mtSysConfigChanged:
        throw EqzError(QStringLiteral("此类消息只能由服务器发出，客户端不能发送！"));
    default:
        break;
    }
    message->Header()->SetSourceId(QString());
    message->Header()->SetSourceIp(QString());
    // Not every message class declares SessionId, and setProperty on an undeclared name would add
    // a dynamic property to the object.
    if (message->metaObject()->indexOfProperty("SessionId") >= 0)
        message->setProperty("SessionId", QString());
    return message->ToXML();
}

void TqzServerMessageBroker::BroadcastMessageByType(const QUuid &sender, TqzMessageType messageType)
{
    // An unknown kind raises here, before the broker's lock is taken.
    const std::unique_ptr<TqzMessageObject> message = CreateMessageObject(messageType);
    BroadCastMessage(sender, *message);
}

void TqzServerMessageBroker::BroadcastMessageText(const QUuid &sender, const QString &text)
{
    TqzMessageObject message(this);
    message.SetMessageText(text);
    BroadCastMessage(sender, message);
}

// DeletedId is left as the message object starts out, where NotifyBaseInfoChanged sets it to -1.
void TqzServerMessageBroker::BroadcastBaseInfoChanged(const QUuid &sender, TqzBaseInfoType kind)
{
    TqzBaseInfoMessageObject message(this);
    message.SetBaseInfoType(kind);
    BroadCastMessage(sender, message);
}

void TqzServerMessageBroker::NotifyBaseInfoChanged(const QUuid &sender, TqzBaseInfoType kind)
{
    TqzBaseInfoMessageObject message(this);
    message.SetBaseInfoType(kind);
    message.SetDeletedId(-1);
    BroadCastMessage(sender, message);
}

void TqzServerMessageBroker::NotifyBaseInfoChangedByLogicalName(const QUuid &sender, const QString &logicalName)
{
    TqzBaseInfoMessageObject message(this);
    message.SetLogicalName(logicalName);
    message.SetDeletedId(-1);
    BroadCastMessage(sender, message);
}

// The list is named by its logical name alone; no base information type is set.
void TqzServerMessageBroker::NotifyBaseInfoDeleted(const QUuid &sender, const QString &logicalName, qint64 id)
{
    TqzBaseInfoMessageObject message(this);
    message.SetLogicalName(logicalName);
    message.SetDeletedId(id);
    BroadCastMessage(sender, message);
}

void TqzServerMessageBroker::NotifyPartnerChanged(const QUuid &sender, qint64 partnerId)
{
    TqzBaseInfoMessageObject message(this);
    message.SetLogicalName(QStringLiteral("Partner"));
    message.SetBaseInfoType(bitPartner);
    message.SetDeletedId(-1);
    message.SetUpdateId(partnerId);
    BroadCastMessage(sender, message);
}

void TqzServerMessageBroker::BroadcastOnlinePosChanged(const QUuid &sender, const TqzOnlinePos *entry,
                                                       TqzPosChangeType changeType)
{
    if (!entry)
        return;
    // The user shown in the message is the sender's, looked up by session, while the entry gives
    // only the terminal. The shared pointer keeps the session object alive while its fields are
    // read.
    const std::shared_ptr<TqzSessionObject> session = SessionObjectList().GetSessionObject(sender);
    if (!session)
        throw EROSessionNotFound(sender);
    TqzPosChangedMessageObject message(this);
    message.SetPosId(entry->PosId());
    message.SetPosChangeType(changeType);
    message.SetUserId(session->UserId());
    message.SetUserCode(session->UserCode());
    message.SetUserName(session->UserName());
    BroadCastMessage(sender, message);
}

void TqzServerMessageBroker::SendMessage(const QUuid &sender, const QList<qint64> &userIds, const QString &text)
{
    TqzMessageObject message(this);
    message.SetMessageText(text);
    SendMessage(sender, userIds, message);
}

void TqzServerMessageBroker::SendMessage(const QUuid &sender, const QList<qint64> &userIds,
                                         const TqzMessageObject &message)
{
    IntArray users;
    // With no ids the service still receives an array, an empty one, and not the null pointer that
    // stands for a broadcast.
    for (const qint64 id : userIds)
        users.Add(id);
    m_service->SendMessage(sender, &users, message.ToXML());
}

// Made once and never freed, like the framework object.
TqzServerMessageBroker &ServerMessageBroker()
{
    // The first call decides which repository is used, as the framework is asked for it only then.
    static TqzServerMessageBroker *const broker = new TqzServerMessageBroker(ServerFramework().EventRepository());
    return *broker;
}
