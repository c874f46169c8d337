/*
 * Logs a channel in to a profile, binds the service and the event receiver to that same channel,
 * and on request turns the message texts collected so far into notice objects or short texts.
 */
#include "BaseInfoClient.h"

#include "ServerEnvironment.h"

#include <utility>

namespace ServerTest {

BaseInfoClient::BaseInfoClient(const QString &profile, qint64 userId, const QString &userName)
    : channel(NewChannel())
{
    LogIn(channel->ClientID(), userId, profile, userName);
    service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
    receiver.SetChannel(channel);
    receiver.SetServiceName(QStringLiteral("qzMessageService"));
    receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
}

BaseInfoClient::~BaseInfoClient() = default;

std::vector<std::unique_ptr<TqzBaseInfoMessageObject>> BaseInfoClient::Notices()
{
    receiver.CheckEvents();
    std::vector<std::unique_ptr<TqzBaseInfoMessageObject>> notices;
    TqzMessageBroker reader;
    // Empties received in the same step, so each text is read once; messages of other kinds are
    // dropped.
    for (const QString &xml : std::exchange(received, {})) {
        std::unique_ptr<TqzMessageObject> message = reader.CreatMessageObject(xml);
        if (auto *notice = dynamic_cast<TqzBaseInfoMessageObject *>(message.get())) {
            // Ownership moves only after the cast has succeeded; otherwise message still frees the
            // object.
            message.release();
            notices.emplace_back(notice);
        }
    }
    return notices;
}

QStringList BaseInfoClient::NoticeTexts()
{
    QStringList texts;
    for (const auto &notice : Notices())
        texts << QStringLiteral("%1:%2").arg(notice->LogicalName()).arg(notice->DeletedId());
    return texts;
}

} // namespace ServerTest
