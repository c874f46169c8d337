#pragma once
// A client of the base-information service that has logged in to a profile
// of the test server (ServerEnvironment) over 127.0.0.1 and hears the
// server's notices as the client program does (SendMessageSink of
// qzMessageService, polled by its event receiver).

#include "qzLibrary_Intf.h"
#include "qzMessageClasses.h"
#include "qzServerCoreLib_Intf.h"

#include "TROEventReceiver.h"
#include "TROSuperTcpChannel.h"

#include <memory>
#include <vector>

namespace ServerTest {

class BaseInfoClient : public ISendMessageSink
{
public:
    BaseInfoClient(const QString &profile, qint64 userId, const QString &userName);
    ~BaseInfoClient() override;

    void NotifyMessage(const QString &AMessageXMLString) override { received << AMessageXMLString; }

    QUuid Id() const { return channel->ClientID(); }
    // The base-information notices heard since the last look, as message
    // objects, and as "<logical name>:<deleted id>" texts.
    std::vector<std::unique_ptr<TqzBaseInfoMessageObject>> Notices();
    QStringList NoticeTexts();

    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<IqzBaseInfoService> service;
    TROEventReceiver receiver;
    // The message texts heard and not looked at yet.
    QStringList received;
};

} // namespace ServerTest
