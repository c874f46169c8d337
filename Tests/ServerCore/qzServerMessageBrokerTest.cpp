// The message broker and the message service over 127.0.0.1: what the
// broker sends reaches the polling receivers of the sessions it targets in
// the sender's profile, naming no session, and the remote operation serves
// only logged-in senders speaking for themselves.

#include "FrameworkEnvironment.h"

#include "qzMessageService_Impl.h"
#include "qzServerMessageBroker.h"
#include "qzSessions.h"

#include "RemoteRefusal.h"
#include "TROEventReceiver.h"
#include "qzConsts.h"
#include "qzExceptions.h"
#include "qzOnlinePos.h"

#include <gtest/gtest.h>

using namespace FrameworkTest;

namespace {

// A client with its channel and an event receiver on the message service.
class Client : public ISendMessageSink
{
public:
    // A negative userId leaves the client connected but not logged in, so its session is refused.
    // Clients that name no profile share the default one and so receive each other's broadcasts.
    Client(qint64 userId, const QString &userName = QString(), const QString &profile = QStringLiteral("演示账套"))
        : channel(NewChannel())
    {
        if (userId >= 0)
            LogIn(channel->ClientID(), userId, profile, userName);
        // The receiver polls over the same channel that was logged in above, so the events it gets
        // are those of the session Id() returns.
        receiver.SetChannel(channel);
        receiver.SetServiceName(QStringLiteral("qzMessageService"));
        receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
    }
    // Runs as the handler registered in the constructor. It only collects the XML, which Fetch
    // hands out after polling.
    void NotifyMessage(const QString &AMessageXMLString) override { received << AMessageXMLString; }

    // What came since the last look.
    QStringList Fetch()
    {
        // Polling is explicit, so a test decides when messages are taken over. For a session that
        // is not logged in the server's refusal comes out of here as an exception.
        receiver.CheckEvents();
        // The exchange empties the list as it returns it, so a second Fetch with nothing sent in
        // between gives an empty list.
        return std::exchange(received, {});
    }
    QUuid Id() const { return channel->ClientID(); }
    std::shared_ptr<IqzMessageService> Service() const
    {
        // Each call makes a new proxy with its own message, but over this client's channel, so the
        // server sees the call as coming from this client's session.
        return CoqzMessageService::Create(std::make_shared<TROBinMessage>(), channel);
    }

    std::shared_ptr<TROSuperTcpChannel> channel;
    TROEventReceiver receiver;
    QStringList received;
};

// Reads the XML back and returns null when the object it describes is not a T. Asking for the base
// class TqzMessageObject accepts a derived notice too, so such a check proves less than one for a
// derived class.
template <class T>
std::unique_ptr<T> Parse(const QString &xml)
{
    TqzMessageBroker reader;
    std::unique_ptr<TqzMessageObject> message = reader.CreatMessageObject(xml);
    if (!dynamic_cast<T *>(message.get()))
        return nullptr;
    // The cast was proved just above, so ownership can move from the base pointer to the typed one
    // without the object being freed.
    return std::unique_ptr<T>(static_cast<T *>(message.release()));
}

// Sessions outlive a single test, and one left logged in would count as a further receiver or
// user. Everyone is therefore logged out both before and after each test.
class MessageBroker : public ::testing::Test
{
protected:
    void SetUp() override { LogOutEveryone(); }
    void TearDown() override { LogOutEveryone(); }
};

// The source expected in notices the broker itself sends. Messages passed on for a client carry an
// empty source instead.
const QString kServerSender = SessionGUIDText(SysGUID);

TEST_F(MessageBroker, BroadcastReachesTheSendersProfileTheSenderIncludedStampedWithTheServer)
{
    // The client elsewhere has the same user id 1 as the sender, so only the profile can keep the
    // notice from it.
    Client sender(1), other(2), elsewhere(1, QString(), QStringLiteral("分店账套"));
    ServerMessageBroker().NotifyPartnerChanged(sender.Id(), 77);
    const QStringList mine = sender.Fetch(), theirs = other.Fetch();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(theirs, mine);
    EXPECT_TRUE(elsewhere.Fetch().isEmpty()) << "a notice crossed into another profile";
    // The raw text is searched, not just the parsed header, so the sender's session would be found
    // in any element and in either letter case.
    EXPECT_FALSE(theirs.first().contains(SessionGUIDText(sender.Id()), Qt::CaseInsensitive));
    const auto message = Parse<TqzBaseInfoMessageObject>(theirs.first());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Header()->SourceId(), kServerSender);
    EXPECT_EQ(message->LogicalName(), QStringLiteral("Partner"));
    EXPECT_EQ(message->BaseInfoType(), bitPartner);
    // -1 stands for no deleted entry: a change of partner 77 fills UpdateId and leaves DeletedId
    // at -1.
    EXPECT_EQ(message->DeletedId(), -1);
    EXPECT_EQ(message->UpdateId(), 77);
}

TEST_F(MessageBroker, EachNotificationCarriesItsValues)
{
    Client client(1);
    const QUuid me = client.Id();
    // Broadcasts include the sender, so one client can serve as both ends. On a wrong count
    // value(0) gives an empty string or the first message instead of reading past the list.
    auto only = [&] {
        const QStringList got = client.Fetch();
        EXPECT_EQ(got.size(), 1);
        return got.value(0);
    };

    ServerMessageBroker().NotifyBaseInfoDeleted(me, QStringLiteral("Goods"), 5);
    auto deleted = Parse<TqzBaseInfoMessageObject>(only());
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->LogicalName(), QStringLiteral("Goods"));
    EXPECT_EQ(deleted->DeletedId(), 5);

    ServerMessageBroker().NotifyBaseInfoChangedByLogicalName(me, QStringLiteral("Partner"));
    auto changed = Parse<TqzBaseInfoMessageObject>(only());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->LogicalName(), QStringLiteral("Partner"));
    EXPECT_EQ(changed->DeletedId(), -1);

    ServerMessageBroker().NotifyBaseInfoChanged(me, bitStoreHouse);
    auto byKind = Parse<TqzBaseInfoMessageObject>(only());
    ASSERT_TRUE(byKind);
    EXPECT_EQ(byKind->BaseInfoType(), bitStoreHouse);
    EXPECT_EQ(byKind->DeletedId(), -1);

    ServerMessageBroker().BroadcastMessageText(me, QStringLiteral("服务器将在十分钟后停止"));
    auto text = Parse<TqzMessageObject>(only());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->MessageText(), QStringLiteral("服务器将在十分钟后停止"));

    ServerMessageBroker().BroadcastMessageByType(me, mtSysConfigChanged);
    // The class is the whole content checked here: Parse returns null unless the kind produced
    // exactly this class or one derived from it.
    EXPECT_TRUE(Parse<TqzSysConfigChangeMessageObject>(only()));

    try {
        ServerMessageBroker().BroadcastMessageByType(me, mtCustom);
        FAIL() << "a kind without a class was sent";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("找不到消息对象类型：mtCustom"));
    }
    // The refused kind must fail before anything is queued, even for the sender itself.
    EXPECT_TRUE(client.Fetch().isEmpty());
}

TEST_F(MessageBroker, TerminalChangeCarriesTheSendersUserAndNoEntrySendsNothing)
{
    Client cashier(10101, QStringLiteral("张三")), other(2);
    ServerMessageBroker().BroadcastOnlinePosChanged(cashier.Id(), nullptr, pctEnter);
    EXPECT_TRUE(other.Fetch().isEmpty());

    // The entry is given only its terminal id. The user id 10101 and the name expected below can
    // therefore come only from the cashier's session.
    TqzOnlinePos entry;
    entry.SetPosId(10401);
    ServerMessageBroker().BroadcastOnlinePosChanged(cashier.Id(), &entry, pctLeave);
    const QStringList got = other.Fetch();
    ASSERT_EQ(got.size(), 1);
    const auto message = Parse<TqzPosChangedMessageObject>(got.first());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->PosId(), 10401);
    EXPECT_EQ(message->PosChangeType(), pctLeave);
    EXPECT_EQ(message->UserId(), 10101);
    EXPECT_EQ(message->UserName(), QStringLiteral("张三"));
    EXPECT_EQ(message->Header()->SourceId(), kServerSender);
    EXPECT_TRUE(message->SessionId().isEmpty());
}

TEST_F(MessageBroker, TargetedMessageReachesOnlyTheSessionsOfItsUsersInTheSendersProfile)
{
    // User 2 is logged in twice in the sender's profile and once in another, which tells delivery
    // per session from delivery per user id.
    Client sender(1), firstOfTwo(2), secondOfTwo(2), bystander(3), namesake(2, QString(), QStringLiteral("分店账套"));
    ServerMessageBroker().SendMessage(sender.Id(), {2}, QStringLiteral("请到前台"));
    for (Client *c : {&firstOfTwo, &secondOfTwo}) {
        const QStringList got = c->Fetch();
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(Parse<TqzMessageObject>(got.first())->MessageText(), QStringLiteral("请到前台"));
    }
    // Unlike a broadcast, a targeted message does not return to its sender unless the sender's
    // user is in the list.
    EXPECT_TRUE(sender.Fetch().isEmpty());
    EXPECT_TRUE(bystander.Fetch().isEmpty());
    EXPECT_TRUE(namesake.Fetch().isEmpty()) << "user 2 of another profile is another user";

    // Users none of whom is logged in, or none at all: nobody.
    ServerMessageBroker().SendMessage(sender.Id(), {98, 99}, QStringLiteral("无人接收"));
    // An empty list means nobody here, whereas a null list in the remote operation means the
    // sender's whole profile.
    ServerMessageBroker().SendMessage(sender.Id(), {}, QStringLiteral("无人接收"));
    for (Client *c : {&sender, &firstOfTwo, &secondOfTwo, &bystander})
        EXPECT_TRUE(c->Fetch().isEmpty());
}

TEST_F(MessageBroker, RemoteSendMessageServesLoggedInSendersSpeakingForThemselves)
{
    Client sender(1), target(3), other(4), elsewhere(3, QString(), QStringLiteral("分店账套"));
    // A text whose header names another session and an address as its
    // source: what the sender writes about a source goes no further.
    TqzMessageBroker writer;
    TqzMessageObject forged(&writer);
    forged.SetMessageText(QStringLiteral("请到前台"));
    forged.SetSender(other.Id());
    forged.Header()->SetSourceIp(QStringLiteral("10.0.0.9"));
    const QString xml = forged.ToXML();
    // True only for exactly one message whose text survived while source id and address were
    // blanked. Neither the real sender's session nor the forged one may appear anywhere in the raw
    // XML.
    const auto passedOn = [&](const QStringList &got) {
        if (got.size() != 1)
            return false;
        const auto message = Parse<TqzMessageObject>(got.first());
        return message && message->MessageText() == QStringLiteral("请到前台") && message->Header()->SourceId().isEmpty()
            && message->Header()->SourceIp().isEmpty()
            && !got.first().contains(SessionGUIDText(sender.Id()), Qt::CaseInsensitive)
            && !got.first().contains(SessionGUIDText(other.Id()), Qt::CaseInsensitive);
    };

    IntArray users;
    users.Add(3);
    sender.Service()->SendMessage(sender.Id(), &users, xml);
    EXPECT_TRUE(passedOn(target.Fetch()));
    EXPECT_TRUE(other.Fetch().isEmpty());
    // With no user list the message goes to every session of the sender's profile, the sender
    // included.
    sender.Service()->SendMessage(sender.Id(), nullptr, xml);
    for (Client *c : {&sender, &target, &other})
        EXPECT_TRUE(passedOn(c->Fetch()));
    EXPECT_TRUE(elsewhere.Fetch().isEmpty()) << "a message crossed into another profile";

    // The notices of settings, base information and terminals come from
    // the server alone; a text that is no message goes nowhere either.
    TqzSysConfigChangeMessageObject settings(&writer);
    TqzBaseInfoMessageObject baseInfo(&writer);
    TqzPosChangedMessageObject terminal(&writer);
    // The sender is logged in and gives its own id, so the kind of message is the only ground for
    // refusal.
    for (const TqzMessageObject *notice : std::initializer_list<const TqzMessageObject *>{&settings, &baseInfo, &terminal})
        EXPECT_EQ(RemoteRefusal([&] { sender.Service()->SendMessage(sender.Id(), nullptr, notice->ToXML()); }),
                  QStringLiteral("此类消息只能由服务器发出，客户端不能发送！"));
    // Nor does one with a value its property does not take: the client
    // reads no English of the object storage.
    for (const QString &notMessage :
         {QStringLiteral("<x/>"), QString(), QStringLiteral("hello"),
          QStringLiteral("<MessageObjects MessageType=\"4\"><H/><M><BillNotifyType>bntNope</BillNotifyType></M></MessageObjects>"),
          QStringLiteral("<MessageObjects MessageType=\"4\"><H/><M><BillId>12a</BillId></M></MessageObjects>")})
        EXPECT_EQ(RemoteRefusal([&] { sender.Service()->SendMessage(sender.Id(), nullptr, notMessage); }),
                  QStringLiteral("非法的消息对象！"))
            << notMessage.toStdString();
    // One look covers all eight refused sends, the three notices and the five malformed texts:
    // none may leave anything queued.
    for (Client *c : {&sender, &target, &other})
        EXPECT_TRUE(c->Fetch().isEmpty());

    // Both sessions are logged in and the text is the one accepted earlier, so the refusal rests
    // solely on the id differing from the calling session.
    try {
        sender.Service()->SendMessage(other.Id(), nullptr, xml);
        FAIL() << "a message in another session's name was sent";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("发送消息的会话%1不是当前会话！").arg(SessionGUIDText(other.Id())));
    }
    EXPECT_TRUE(target.Fetch().isEmpty());

    Client stranger(-1); // connected, never logged in
    // The same refusal is expected for sending and for polling, and it names the stranger's own
    // session.
    const QString refused = QStringLiteral("会话 %1 不存在或已过期，请重新登录！").arg(SessionGUIDText(stranger.Id()));
    try {
        stranger.Service()->SendMessage(stranger.Id(), nullptr, xml);
        FAIL() << "a session that has not logged in sent a message";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), refused);
    }
    try {
        stranger.Fetch();
        FAIL() << "a session that has not logged in polled for events";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), refused);
    }
    // This client's queue was last emptied before the two refused sends, so it also shows that
    // neither of them got through.
    EXPECT_TRUE(other.Fetch().isEmpty());
}

} // namespace
