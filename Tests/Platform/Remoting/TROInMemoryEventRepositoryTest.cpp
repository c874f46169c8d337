// Server events: which sessions an event reaches, the cap on a session's
// queue, and the road from a sink writer on the server to the handlers of
// polling clients.

#include "RemotingTestServer.h"
#include "TROEventReceiver.h"
#include "TROInMemoryEventRepository.h"

namespace {

// QUuid writes its hex digits in lower case; the upper-case form lets the tests give session lists
// in both.
QString sessionText(const QUuid &id)
{
    return id.toString().toUpper();
}

class Repository : public ::testing::Test
{
protected:
    Repository()
    {
        // Each session is created for a random client id, and the id kept is the one the session
        // itself reports.
        for (QUuid &id : ids)
            id = sessions.FindOrCreateSession(QUuid::createUuid())->SessionID();
    }
    // Which of the three sessions hold the event now (and take it).
    std::vector<bool> Reached()
    {
        std::vector<bool> out;
        // GetEventData removes what it returns, so asking also empties the queues. That keeps one
        // case's event out of the next, and means an event can be looked for only once.
        for (const QUuid &id : ids)
            out.push_back(!events.GetEventData(id, 1 << 20).isEmpty());
        return out;
    }

    // Declared before the repository, which is built with a pointer to it and is destroyed first.
    TROInMemorySessionManager sessions;
    TROInMemoryEventRepository events{&sessions};
    QUuid ids[3];
};

TEST_F(Repository, EventsReachTheSessionsTheyTarget)
{
    struct Case
    {
        const char *what;
        bool excludeSender;
        bool excludeList;
        QString list;
        std::vector<bool> reached;
    };
    const QString ab = sessionText(ids[0]) + QLatin1Char(',') + ids[1].toString(); // either case of the text
    // The sender is ids[0] throughout. An empty list means every session, not none; a list names
    // the receivers, or with excludeList those left out. The sender flag is applied on top: with
    // ids[0] and ids[1] listed and the sender left out, only ids[1] is reached.
    const Case cases[] = {
        {"empty list, sender included", false, false, {}, {true, true, true}},
        {"empty list, sender left out", true, false, {}, {false, true, true}},
        {"a list", false, false, ab, {true, true, false}},
        {"a list, sender left out", true, false, ab, {false, true, false}},
        {"all but a list", false, true, ab, {false, false, true}},
        {"a session that does not exist", false, false, QUuid::createUuid().toString(), {false, false, false}},
    };
    for (const Case &c : cases) {
        events.StoreEventData(ids[0], QByteArray("e"), c.excludeSender, c.excludeList, c.list);
        EXPECT_EQ(Reached(), c.reached) << c.what;
    }
    // Text that is no GUID is an error, whereas a well-formed id without a session, as in the last
    // case, just reaches nobody.
    EXPECT_THROW(events.StoreEventData(ids[0], QByteArray("e"), false, false, QStringLiteral("nonsense")),
                 EROException);
}

// An event goes to many sessions: it names none of them, the sender's
// neither (its header's client id is the nil GUID).
TEST_F(Repository, AnEventNamesNoSession)
{
    TTestSink_Writer writer(events);
    // The loop below expects one event in each session, and ids[0] is the sender.
    writer.SetExcludeSender(false);
    writer.Notify(ids[0], QStringLiteral("库存变了"));
    for (const QUuid &id : ids) {
        const QList<QByteArray> got = events.GetEventData(id, 1 << 20);
        ASSERT_EQ(got.size(), 1);
        TROBinMessage event;
        event.ReadFromStream(got.first());
        EXPECT_TRUE(event.ClientID().isNull());
        // Searches the raw bytes as well, in the byte order of RFC 4122, so the id would also be
        // noticed outside the header field.
        EXPECT_FALSE(got.first().contains(ids[0].toRfc4122()));
    }
}

TEST_F(Repository, QueueOfASessionThatDoesNotPollIsCapped)
{
    events.SetMaxQueuedEvents(3);
    // Five events against a cap of three: storing 3 drops 0, storing 4 drops 1, which leaves 2, 3
    // and 4 queued and two counted as dropped.
    for (int i = 0; i < 5; ++i)
        events.StoreEventData(ids[0], QByteArray::number(i), false, false, sessionText(ids[1]));
    EXPECT_EQ(events.QueuedEvents(ids[1]), 3);
    EXPECT_EQ(events.DroppedEvents(ids[1]), 2);
    // Starts with the opposite of the expected answer, so the check fails if the call doesn't
    // write it.
    bool more = true;
    EXPECT_EQ(events.GetEventData(ids[1], 1 << 20, &more), (QList<QByteArray>{"2", "3", "4"})) << "the oldest went";
    EXPECT_FALSE(more);
}

TEST_F(Repository, APollTakesWhatFitsAndSaysWhatIsLeft)
{
    for (int i = 0; i < 3; ++i)
        events.StoreEventData(ids[0], QByteArray(100, char('a' + i)), false, false, sessionText(ids[2]));
    bool more = false;
    // Two events of 100 bytes fit into 250; the third would make 300 and stays queued.
    EXPECT_EQ(events.GetEventData(ids[2], 250, &more).size(), 2);
    EXPECT_TRUE(more);
    // One event larger than the limit still goes, alone.
    EXPECT_EQ(events.GetEventData(ids[2], 10, &more).size(), 1);
    // If an event over the limit were held back, it would block the queue for good.
    EXPECT_FALSE(more);
}

TEST_F(Repository, QueueGoesWithItsSession)
{
    events.StoreEventData(ids[0], QByteArray("e"), false, false, {});
    sessions.DeleteSession(ids[1]);
    // Addressed to everyone after ids[1] is gone: the deleted session must neither keep the first
    // event nor get a new queue for the second, while ids[2] holds both.
    events.StoreEventData(ids[0], QByteArray("f"), false, false, {});
    EXPECT_EQ(events.QueuedEvents(ids[1]), 0);
    EXPECT_EQ(events.QueuedEvents(ids[2]), 2);
}

// --- clients that poll -----------------------------------------------------------

class Listener : public ITestSink
{
public:
    void Notify(const QString &AText) override { texts << AText; }
    // A nil list and an empty one are recorded differently, so a test can see that they stay apart
    // on the way.
    void NotifyNames(const Utf8Values *ANames) override
    {
        names << (ANames ? QStringLiteral("%1 names").arg(ANames->Count()) : QStringLiteral("nil"));
    }
    QStringList texts, names;
};

// Can be registered as a handler since it is a sink, but has none of ITestSink's methods to call.
class Stranger : public IROEventSink
{
};

struct Client
{
    // The receiver is given the address of the listener member, so a Client has to stay where it
    // was built. It does not poll yet: a test either activates it or calls CheckEvents.
    Client(std::shared_ptr<TROSuperTcpChannel> c) : channel(std::move(c))
    {
        receiver.SetChannel(channel);
        receiver.SetServiceName(QStringLiteral("TestService"));
        receiver.SetInterval(50);
        receiver.RegisterEventHandler(&listener, QStringLiteral("TestSink"));
    }
    std::shared_ptr<TROSuperTcpChannel> channel;
    TROEventReceiver receiver;
    Listener listener;
};

using EventTest = RemotingServerFixture;

TEST_F(EventTest, PollingClientsReceiveTheEventsTargetedAtThem)
{
    Client a(NewChannel()), b(NewChannel()), c(NewChannel());
    for (Client *client : {&a, &b, &c}) {
        client->receiver.SetActive(true);
        // An event goes to sessions that exist when it is stored; without this poll the writer
        // would find no session to queue for.
        client->receiver.CheckEvents(); // the first poll opens the session
    }
    TTestSink_Writer writer(*server->EventRepository());
    // Client c is the sender and is not on the list, so it has no claim to the event either way.
    writer.SetSessionList({sessionText(a.channel->ClientID()), sessionText(b.channel->ClientID())});
    writer.Notify(c.channel->ClientID(), QStringLiteral("库存变了"));

    EXPECT_TRUE(WaitUntil([&] { return !a.listener.texts.isEmpty() && !b.listener.texts.isEmpty(); }));
    EXPECT_EQ(a.listener.texts, QStringList{QStringLiteral("库存变了")});
    EXPECT_EQ(b.listener.texts, QStringList{QStringLiteral("库存变了")});
    // A few more polls bring the third client nothing.
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(c.listener.texts.isEmpty());
    EXPECT_EQ(a.listener.texts.size(), 1) << "an event is delivered once";
}

TEST_F(EventTest, EveryHandlerOfTheSinkGetsTheEventAndOneThatFailsStopsNoOther)
{
    Client a(NewChannel());
    a.receiver.CheckEvents();
    Stranger stranger; // does not implement the sink
    Listener second;
    // Taken out and registered again after the stranger, so that the handler that fails is not the
    // last one registered.
    a.receiver.UnregisterEventHandler(&a.listener);
    a.receiver.RegisterEventHandler(&stranger, QStringLiteral("testsink"));
    a.receiver.RegisterEventHandler(&a.listener, QStringLiteral("TestSink"));
    a.receiver.RegisterEventHandler(&second, QStringLiteral("TestSink"));

    TTestSink_Writer writer(*server->EventRepository());
    writer.SetExcludeSender(false);
    Utf8Values none;
    writer.NotifyNames(a.channel->ClientID(), &none);
    writer.NotifyNames(a.channel->ClientID(), nullptr);
    writer.Notify(a.channel->ClientID(), QStringLiteral("一"));
    // The receiver was never activated; this one call fetches the three events, with no timing
    // involved.
    a.receiver.CheckEvents();
    EXPECT_EQ(a.listener.names, (QStringList{QStringLiteral("0 names"), QStringLiteral("nil")}));
    EXPECT_EQ(second.names, a.listener.names);
    EXPECT_EQ(second.texts, QStringList{QStringLiteral("一")});

    a.receiver.UnregisterEventHandlers();
    writer.Notify(a.channel->ClientID(), QStringLiteral("二"));
    // The event is still fetched, but nobody is left to be told: the poll must manage without
    // handlers.
    a.receiver.CheckEvents();
    EXPECT_EQ(second.texts.size(), 1);
}

TEST_F(EventTest, PollsGoThroughTheServicesChecks)
{
    // Refuses each activation of the service, so the poll fails only if it passes through the
    // service like an ordinary call.
    factory->SetActivationHook([](const TROCallContext &) { throw EROException(QStringLiteral("请先登录！")); });
    Client a(NewChannel());
    try {
        a.receiver.CheckEvents();
        FAIL() << "the poll went past the check";
    } catch (const EROServerException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请先登录！"));
    }
    // The timer logs a failed poll and tries again at the next tick.
    a.receiver.SetActive(true);
    // Three times the polling interval, so several polls fail in the meantime; the receiver must
    // still be active afterwards.
    WaitUntil([] { return false; }, 150);
    EXPECT_TRUE(a.receiver.Active());
}

TEST_F(EventTest, ManyEventsArriveInOrderAcrossPolls)
{
    Client a(NewChannel());
    a.receiver.CheckEvents();
    TTestSink_Writer writer(*server->EventRepository());
    writer.SetExcludeSender(false);
    // Thirty of these come to more than six million characters, so the single CheckEvents below
    // has to keep asking until the queue is empty. The number in front of each text makes a lost
    // or swapped event visible.
    const QString big(200 * 1024, QLatin1Char('x')); // beyond what one answer takes at once
    QStringList sent;
    for (int i = 0; i < 30; ++i) {
        sent << QString::number(i) + big;
        writer.Notify(a.channel->ClientID(), sent.back());
    }
    a.receiver.CheckEvents();
    EXPECT_EQ(a.listener.texts, sent);
}

} // namespace
