#pragma once
// The server's message broker: builds notification messages (a partner
// changed, base information was edited or deleted, a point-of-sale terminal
// went on or off line, a text for some users) and sends their XML text
// through the message service to the clients' event receivers. A broadcast
// goes to every session of the sender's profile, the sender's own included,
// and carries the server's own sender identifier (SysGUID) in its header:
// no message names a session. One process-wide instance on the framework's
// event repository, ServerMessageBroker().

#include "qzMessageClasses.h"
#include "qzTypes.h"

#include <QtCore/QList>
#include <QtCore/QUuid>

#include <memory>

class TROInMemoryEventRepository;
class TqzMessageService;
class TqzOnlinePos;

class TqzServerMessageBroker : public TqzMessageBroker
{
    Q_OBJECT
public:
    explicit TqzServerMessageBroker(TROInMemoryEventRepository *repository);
    ~TqzServerMessageBroker() override;

    TROInMemoryEventRepository *EventRepository() const { return m_repository; }

    // Under the broker's lock: stamps the server (SysGUID) into the header
    // as the sender, and sends the XML text to every session of the
    // sender's profile. Raises the session-not-found error when the sender
    // has no session object.
    void BroadCastMessage(const QUuid &sender, TqzMessageObject &message);
    // A new message of the kind, broadcast; raises "找不到消息对象类型：<kind>"
    // for a kind without a class.
    void BroadcastMessageByType(const QUuid &sender, TqzMessageType messageType);
    // A simple message with the text.
    void BroadcastMessageText(const QUuid &sender, const QString &text);
    void BroadcastBaseInfoChanged(const QUuid &sender, TqzBaseInfoType kind);
    // The kind changed; DeletedId -1.
    void NotifyBaseInfoChanged(const QUuid &sender, TqzBaseInfoType kind);
    // The list of that logical (table) name changed; DeletedId -1.
    void NotifyBaseInfoChangedByLogicalName(const QUuid &sender, const QString &logicalName);
    void NotifyBaseInfoDeleted(const QUuid &sender, const QString &logicalName, qint64 id);
    // "Partner", bitPartner, DeletedId -1, UpdateId the partner.
    void NotifyPartnerChanged(const QUuid &sender, qint64 partnerId);
    // The terminal of the entry went on or off line, with the sender's user;
    // nothing without an entry. Raises the session-not-found error when the
    // sender has no session object.
    void BroadcastOnlinePosChanged(const QUuid &sender, const TqzOnlinePos *entry, TqzPosChangeType changeType);

    // A simple message, or the message as it is, to the sessions of the
    // users in the sender's profile (nobody when none is logged in),
    // without the broker's lock and without stamping the sender.
    void SendMessage(const QUuid &sender, const QList<qint64> &userIds, const QString &text);
    void SendMessage(const QUuid &sender, const QList<qint64> &userIds, const TqzMessageObject &message);

    // A message text a client sends, as the server passes it on: read as a
    // message (raises the reader's error for a text that is none), refused
    // when it is one of the notices only the server sends (settings, base
    // information, terminals), and written again without a sender
    // identifier, address or session id, so that no client learns another's
    // session from it.
    static QString ClientMessageText(const QString &xml);

private:
    TROInMemoryEventRepository *m_repository;
    std::unique_ptr<TqzMessageService> m_service;
};

// The broker, made at the first call on the framework's event repository.
TqzServerMessageBroker &ServerMessageBroker();
