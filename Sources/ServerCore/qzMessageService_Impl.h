#pragma once
// The message service of the server-core library: fires a message's XML
// text as the event NotifyMessage of the sink SendMessageSink into the
// server's event repository, for every session or for the sessions of some
// users; each client's event receiver fetches it at its next poll. The
// server message broker sends through an instance of its own; clients call
// the remote operation through the pooled factory "qzMessageService",
// which serves only logged-in sessions.
//
// It is a data-access service with an empty schema that allows clients'
// SQL texts, condition texts and commands: the inherited operations run on
// the session's profile, a client's statements on the client connection
// as the restricted database user (docs/serverframework.md).

#include "qzServerCoreLib_Intf.h"

#include "DataAbstractService.h"

#include <memory>

class TqzSessionCall;

class TqzMessageService : public TDataAbstractService, public IqzMessageService
{
public:
    // Sends into the repository given, or into the framework's.
    explicit TqzMessageService(TROInMemoryEventRepository *repository = nullptr);
    ~TqzMessageService() override;

    // Without target users (nil) the message goes to every session of the
    // sender's profile, the sender's own included; with them, to the
    // sessions of those users in that profile, and to nobody when none of
    // them is logged in. A client may send only as its own session, only a
    // message text, and none of the kinds the server alone sends (base
    // information, terminals, settings): TqzServerMessageBroker::
    // ClientMessageText.
    void SendMessage(const QUuid &Sender, const IntArray *ATargetUsers, const QString &AMessageText) override;

protected:
    void DoActivate(const TROCallContext &call) override;
    void DoDeactivate() override;

private:
    TROInMemoryEventRepository *repository() const;

    TROInMemoryEventRepository *m_repository;
    std::unique_ptr<TqzSessionCall> m_call;
};
