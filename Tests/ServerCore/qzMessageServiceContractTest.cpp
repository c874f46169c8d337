// The message service contract of the server-core library over 127.0.0.1:
// its proxy and invoker, and the two event sinks from writer to handler.

#include "qzServerCoreLib_Invk.h"

#include "TROClassFactory.h"
#include "TROEventReceiver.h"
#include "TROSuperTcpServer.h"
#include "TestApplication.h"
#include "TestRemoting.h"

#include <QtCore/QMutex>

#include <gtest/gtest.h>

namespace {

// One Qt application for the program: the server's thread runs an event
// loop.
[[maybe_unused]] const bool application = TestSupport::UseApplication(TestSupport::ApplicationKind::Core, "test");

// Holds only the latest call: each SendMessage overwrites all the fields, so a test checks them
// before it sends again.
struct Received
{
    QString library, interfaceName, operation;
    QUuid sender;
    std::optional<QList<qint64>> targets; // nullopt: nil
    QString text;
};

// Records what SendMessage was given; the real sending is the server
// framework's.
class RecordingMessageService : public TROService, public IqzMessageService
{
public:
    explicit RecordingMessageService(Received &into) : fInto(into) {}
    void SendMessage(const QUuid &Sender, const IntArray *ATargetUsers, const QString &AMessageText) override
    {
        // The names are read from the request itself, so the test compares what the proxy sent and
        // not constants of this class.
        fInto.library = Call().Request->LibraryName();
        fInto.interfaceName = Call().Request->InterfaceName();
        fInto.operation = Call().Request->MessageName();
        fInto.sender = Sender;
        // Without the reset, a nil list would leave the targets of the call before in place.
        fInto.targets.reset();
        if (ATargetUsers) {
            // An array of no elements still gives a list here, so Count() 0 ends as an empty list
            // and not as nullopt.
            fInto.targets.emplace();
            for (int i = 0; i < ATargetUsers->Count(); ++i)
                fInto.targets->append(ATargetUsers->Items(i));
        }
        fInto.text = AMessageText;
    }

private:
    Received &fInto;
};

// One object takes both sinks and is registered once under each name. Every call appends, so an
// event delivered twice would show as a second entry.
class Broker : public ISendMessageSink, public IBaseInfoChangedSink
{
public:
    void NotifyMessage(const QString &AMessageXMLString) override { messages << AMessageXMLString; }
    void BaseInfoChanged(const QString &ATableName) override { tables << ATableName; }
    void BaseInfoListChanged(const StringArray *ATableNames) override
    {
        // The text keeps an empty array ("0 names") apart from a null one ("nil"); the names
        // themselves are not recorded.
        lists << (ATableNames ? QStringLiteral("%1 names").arg(ATableNames->Count()) : QStringLiteral("nil"));
    }
    QStringList messages, tables, lists;
};

class MessageServiceContract : public ::testing::Test
{
protected:
    // The constructor's body runs after the members are built, so the factory exists before the
    // server listens, and Port() is asked only after that.
    MessageServiceContract() { TestSupport::ListenLocally(server); }
    std::shared_ptr<TROSuperTcpChannel> NewChannel() const
    {
        return TestSupport::LocalChannel(server.Port());
    }

    // Members are destroyed in reverse order: the server goes first, then the factory whose lambda
    // uses this fixture, and last the record that the services refer to.
    Received received;
    TROPooledClassFactory factory{QStringLiteral("qzMessageService"),
                                  [this] { return std::make_unique<RecordingMessageService>(received); },
                                  TqzMessageService_Invoker::ServiceInfo()};
    TROSuperTcpServer server;
};

TEST_F(MessageServiceContract, SendMessageCarriesItsParametersUnderTheirNames)
{
    auto channel = NewChannel();
    auto service = CoqzMessageService::Create(std::make_shared<TROBinMessage>(), channel);
    const QUuid sender = QUuid::createUuid();

    IntArray users;
    users.Add(1);
    // This id needs more than 32 bits: cut to 32 it would arrive as 410065408, and the comparison
    // below would fail.
    users.Add(9000000000LL);
    service->SendMessage(sender, &users, QStringLiteral("<MessageObjects MessageType=\"1\"/>"));
    EXPECT_EQ(received.library, QStringLiteral("qzServerCoreLib"));
    EXPECT_EQ(received.interfaceName, QStringLiteral("qzMessageService"));
    EXPECT_EQ(received.operation, QStringLiteral("SendMessage"));
    EXPECT_EQ(received.sender, sender);
    EXPECT_EQ(received.targets, (QList<qint64>{1, 9000000000LL}));
    EXPECT_EQ(received.text, QStringLiteral("<MessageObjects MessageType=\"1\"/>"));

    // An empty text and an empty array still travel; nil stays nil.
    IntArray none;
    service->SendMessage(sender, &none, QString());
    // An optional without a value never equals a list, so this also fails when the empty array
    // arrives as nil.
    EXPECT_EQ(received.targets, QList<qint64>());
    // isEmpty() holds for a null QString as well as an empty one, so the test does not say which
    // of them arrives.
    EXPECT_TRUE(received.text.isEmpty());
    service->SendMessage(sender, nullptr, QStringLiteral("x"));
    EXPECT_FALSE(received.targets.has_value());
}

TEST_F(MessageServiceContract, ProxyClassIsRegisteredUnderTheInterfaceId)
{
    auto proxy = TROProxyClasses::Create(IqzMessageService::IID(), std::make_shared<TROBinMessage>(), NewChannel());
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetInterfaceName(), QStringLiteral("qzMessageService"));
    EXPECT_TRUE(std::dynamic_pointer_cast<IqzMessageService>(proxy));
    // The lookup above takes the id from IID() itself and would pass with a changed one; only the
    // literal here pins its value.
    EXPECT_EQ(IqzMessageService::IID(), QUuid::fromString(QStringLiteral("{08F06019-00B7-44BF-BBCF-4398B52F3F98}")));
}

TEST_F(MessageServiceContract, InheritedOperationsWithoutImplementationAnswerSo)
{
    auto service = CoqzMessageService::Create(std::make_shared<TROBinMessage>(), NewChannel());
    try {
        service->GetSchema(QString());
        FAIL() << "GetSchema was answered";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务 DataAbstractService 的操作 GetSchema 尚未实现"));
    }
    // The same proxy and channel are used again, which shows that the error answer did not end the
    // connection.
    service->SendMessage(QUuid::createUuid(), nullptr, QStringLiteral("still served"));
    EXPECT_EQ(received.text, QStringLiteral("still served"));
}

TEST_F(MessageServiceContract, EventsOfBothSinksReachTheReceivingObjects)
{
    // Each client has a channel of its own, so the server can tell the sender of an event from the
    // other one.
    struct Client
    {
        explicit Client(std::shared_ptr<TROSuperTcpChannel> c) : channel(std::move(c)) {}
        std::shared_ptr<TROSuperTcpChannel> channel;
        TROEventReceiver receiver;
        Broker broker;
    };
    Client sender(NewChannel()), other(NewChannel());
    for (Client *c : {&sender, &other}) {
        c->receiver.SetChannel(c->channel);
        c->receiver.SetServiceName(QStringLiteral("qzMessageService"));
        c->receiver.RegisterEventHandler(&c->broker, QStringLiteral("SendMessageSink"));
        c->receiver.RegisterEventHandler(&c->broker, QStringLiteral("BaseInfoChangedSink"));
        // Both clients poll once before any event is written; the events are expected from the
        // second round below.
        c->receiver.CheckEvents();
    }
    // A broadcast: no session list, the sender not left out.
    TSendMessageSink_Writer messages(*server.EventRepository());
    // The setting belongs to this writer alone; the second writer keeps its default, which is why
    // the sender's lists stay empty below.
    messages.SetExcludeSender(false);
    messages.NotifyMessage(sender.channel->ClientID(), QStringLiteral("<MessageObjects MessageType=\"3\"/>"));
    TBaseInfoChangedSink_Writer changes(*server.EventRepository());
    StringArray empty;
    changes.BaseInfoListChanged(sender.channel->ClientID(), &empty);
    changes.BaseInfoChanged(sender.channel->ClientID(), QStringLiteral("商品"));

    for (Client *c : {&sender, &other})
        c->receiver.CheckEvents();
    // Comparing the whole list also proves that the message came exactly once.
    EXPECT_EQ(sender.broker.messages, QStringList{QStringLiteral("<MessageObjects MessageType=\"3\"/>")});
    EXPECT_EQ(other.broker.messages, sender.broker.messages);
    EXPECT_TRUE(sender.broker.lists.isEmpty()) << "the writer leaves its sender out by default";
    EXPECT_EQ(other.broker.lists, QStringList{QStringLiteral("0 names")});
    EXPECT_EQ(other.broker.tables, QStringList{QStringLiteral("商品")});
}

TEST_F(MessageServiceContract, ObjectWithoutTheSinkInterfaceFailsTheInvoker)
{
    TROBinMessage event;
    event.InitializeEventMessage(QStringLiteral("qzServerCoreLib"), QStringLiteral("BaseInfoChangedSink"),
                                 QStringLiteral("BaseInfoListChanged"));
    StringArray names;
    names.Add(QStringLiteral("Goods"));
    event.Write(u"ATableNames").WriteArray(&names);
    // No server takes part: the finished event is read back into the same message, so the invoker
    // finds it as a receiver would.
    event.ReadFromStream(event.Finalize());
    // It is an event sink but does not implement IBaseInfoChangedSink, so the call compiles and
    // the mismatch can show only at run time.
    struct Stranger : IROEventSink
    {
    } stranger;
    try {
        TBaseInfoChangedSink_Invoker::Invoke_BaseInfoListChanged(stranger, event);
        FAIL() << "no error";
    } catch (const EROException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("IBaseInfoChangedSink"))) << e.Message().toStdString();
    }
}

} // namespace
