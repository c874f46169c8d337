// The server's notices on a logged-in client: the client message broker on
// the built qzSystem.so's event receiver, and its three listeners, with a
// second client (张三 over a channel of its own) that saves, and for whose
// session the server announces.
#include "BaseInfoClient.h"
#include "LoggedInClient.h"
#include "Raised.h"
#include "RecordingSelectController.h"
#include "TestStreams.h"
#include "TestText.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzBaseInfoChangeListener.h"
#include "qzClientMessageBroker.h"
#include "qzClientPosList.h"
#include "qzConsts.h"

#include "qzOnlinePos.h"
#include "qzServerCoreLib_Intf.h"
#include "qzServerMessageBroker.h"

#include "DADataTable.h"

#include <QtCore/QDeadlineTimer>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// The text beside each kind is what the recording controller puts before the call, as in
// Partner.RefreshById(10201).
const std::initializer_list<std::pair<TqzSelectType, const char *>> kKinds = {
    {stGoods, "Goods"}, {stPartner, "Partner"}, {stStoreHouse, "StoreHouse"}};

// Hears the kinds it is given; raises when told to.
class RecordingListener : public TqzClientEventListener
{
public:
    // The list of heard texts is held by reference, so it must be declared before the listener and
    // outlive it.
    RecordingListener(TqzMessageTypeSet types, QStringList &heard, bool raises = false)
        : TqzClientEventListener(ClientMessageBroker()), m_types(types), m_heard(heard), m_raises(raises)
    {
    }
    void Execute(TqzMessageObject *message) override
    {
        // The text is noted before the exception is raised, so a raising listener still shows that
        // the notice reached it.
        m_heard << message->MessageText();
        if (m_raises)
            throw EqzError(QStringLiteral("听者出错"));
    }
    TqzMessageTypeSet GetMessageTypes() override { return m_types; }

private:
    TqzMessageTypeSet m_types;
    QStringList &m_heard;
    bool m_raises;
};

// One logged-in client and one second session serve all the tests. A notice takes one of two
// roads: through the server and the event loop, where a test has to wait for it, or straight into
// NotifyMessage, whose effect can be checked on the next line.
class qzClientMessageBroker : public FrameworkTest::LoggedInClient
{
protected:
    static void SetUpTestSuite()
    {
        LogIn(QStringLiteral("Notices.WDB"), [] { return ClientMessageBroker(); });
        // The first test watches the partner table among these lookups, which has to hold rows
        // before a change in it can be seen.
        Framework()->GetLookupInterface()->LoadLookups();
        clerk = new ServerTest::BaseInfoClient(ServerTest::kDemoProfile, kClerk, Text("张三"));
    }
    static void TearDownTestSuite()
    {
        // The second client goes first, while the framework is still logged in, and the broker
        // last, after the log-out. The exchange leaves the pointer null instead of dangling.
        delete std::exchange(clerk, nullptr);
        LogOut();
        FreeClientMessageBroker();
    }
    // The controllers are locals of the tests, so the pointer to one has to be cleared before
    // another test sends a notice.
    void TearDown() override { SetSelectController(nullptr); }

    // Runs the event loop until the condition holds, for 2 s at most.
    static bool Within2s(const std::function<bool()> &condition)
    {
        const QDeadlineTimer deadline(2000);
        // Events are processed here because a notice from the server is delivered through them;
        // merely sleeping would not let it in.
        while (!condition() && !deadline.hasExpired())
            ServerTest::ProcessEvents();
        // Asked once more after the loop, so a change that came with the last round of events
        // still counts.
        return condition();
    }
    // The notice the server sends of another client's change (only the
    // server sends notices of base information and settings).
    static void AnnounceForClerk(TqzMessageObject &message)
    {
        // Passing the second client's id makes the notice count as its change, so it is sent on to
        // this client.
        ServerMessageBroker().BroadCastMessage(clerk->Id(), message);
    }
    // Builds the XML of a notice without the server. The kind stays bitCompany in the goods and
    // store house cases, which shows that the logical name is what picks the cache.
    static QString BaseInfoNotice(const char *logicalName, qint64 deletedId, qint64 updateId = 0,
                                  TqzBaseInfoType kind = bitCompany)
    {
        TqzBaseInfoMessageObject notice;
        notice.SetLogicalName(QLatin1StringView(logicalName));
        notice.SetDeletedId(deletedId);
        notice.SetUpdateId(updateId);
        notice.SetBaseInfoType(kind);
        notice.SetSender(clerk->Id());
        return notice.ToXML();
    }
    static QString SimpleNotice(const QString &text)
    {
        TqzMessageObject notice;
        notice.SetMessageText(text);
        return notice.ToXML();
    }

    static inline ServerTest::BaseInfoClient *clerk = nullptr;
};

// Nothing here reloads the lookup. The second client's save makes the server announce the change,
// and the client's listener must then bring the new name into the same table object that the test
// already holds.
TEST_F(qzClientMessageBroker, APartnerSavedByAnotherClientShowsInThePartnerListWithin2s)
{
    TDADataTable *partners = Framework()->GetLookupInterface()->GetPartnerTable();
    ASSERT_GT(partners->RecordCount(), 0);
    // The id comes from the loaded table itself, so the partner is known to be in the list that is
    // watched.
    const qint64 id = partners->RowValues(0).at(partners->Fields().IndexOf(QStringLiteral("ID_"))).toLongLong();

    auto saved = TestSupport::ReadTable(clerk->service->GetBaseInfoById(QStringLiteral("Partner"), id, nullptr),
                                        QStringLiteral("Partner"));
    ASSERT_EQ(saved->RecordCount(), 1);
    saved->SetLogicalName(QStringLiteral("Partner"));
    saved->Edit();
    saved->FieldByName(QStringLiteral("NAME_")).SetValue(Text("改名的客户"));
    // The edit is posted before the delta is taken, so that the change is part of what is saved.
    saved->Post();
    clerk->service->SaveBaseInfo(QStringLiteral("Partner"), TestSupport::DeltaStream(*saved));

    EXPECT_TRUE(Within2s([&] {
        return TestSupport::ColumnTexts(*partners, QStringLiteral("NAME_")).contains(Text("改名的客户"));
    }));
}

// A deleted id of -1 means that nothing was deleted. An update id beside it refreshes that one
// item; without one the whole cache is refreshed, or cleared for goods. A real deleted id removes
// just that item. Names match in any letter case, and an empty name reaches no cache.
TEST_F(qzClientMessageBroker, BaseInfoNoticesAskTheSelectCachesTheyName)
{
    QStringList calls;
    TestSupport::RecordingSelectController controller(kKinds, &calls);
    SetSelectController(&controller);

    // The real road once: another client's notice through the server.
    TqzBaseInfoMessageObject partner;
    partner.SetBaseInfoType(bitPartner);
    partner.SetLogicalName(QStringLiteral("Partner"));
    partner.SetDeletedId(-1);
    partner.SetUpdateId(10201);
    AnnounceForClerk(partner);
    EXPECT_TRUE(Within2s([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{QStringLiteral("Partner.RefreshById(10201)")});

    // An empty call stands for a notice that must leave the controller untouched.
    const struct
    {
        QString notice;
        QString call;
    } cases[] = {
        {BaseInfoNotice("goods", -1), QStringLiteral("Goods.ClearGoodsCache")},
        {BaseInfoNotice("StoreHouse", 123), QStringLiteral("StoreHouse.RemoveItem(123)")},
        {BaseInfoNotice("storehouse", -1), QStringLiteral("StoreHouse.Refresh(1)")},
        {BaseInfoNotice("Partner", -1, 0, bitPartner), QStringLiteral("Partner.Refresh(1)")},
        {BaseInfoNotice("", -1), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        calls.clear();
        // The listeners run within this call, so the recorded calls can be compared at once,
        // without waiting.
        ClientMessageBroker()->NotifyMessage(c.notice);
        EXPECT_EQ(calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }
}

TEST_F(qzClientMessageBroker, ASettingsNoticeReloadsTheSettingsUnlessItIsTheClientsOwn)
{
    TqzClientConfig *config = ClientConfig();
    config->QtyFormat = QStringLiteral("0.000");
    config->SaveDBConfig();
    // The saved format is 0.000 while the copy in memory now says 0. A reload is therefore seen as
    // a return to 0.000, and its absence as 0 staying in place.
    config->QtyFormat = QStringLiteral("0");

    // Another client's notice comes from the server, which names no
    // session: it reloads.
    TqzSysConfigChangeMessageObject other;
    AnnounceForClerk(other);
    EXPECT_TRUE(Within2s([&] { return config->QtyFormat == QStringLiteral("0.000"); }));

    // One that names this client, in any letter case, is its own.
    TqzSysConfigChangeMessageObject own;
    // The id is put in lower case to show that the comparison with the client's own id does not
    // depend on letter case.
    own.Header()->SetSourceId(Framework()->GetClientId().toString(QUuid::WithBraces).toLower());
    config->QtyFormat = QStringLiteral("0");
    ClientMessageBroker()->NotifyMessage(own.ToXML());
    // The notice was handled inside the call above, so a reload would already have changed this
    // value.
    EXPECT_EQ(config->QtyFormat, QStringLiteral("0"));
}

TEST_F(qzClientMessageBroker, ATerminalComingOnLineReplacesWhatTheListKnewOfIt)
{
    TqzPosList &terminals = *ClientPosList();
    // The list may hold terminals already, so the test counts from what it finds.
    const int before = terminals.Count();
    // As the server sends it: from the server, naming the user.
    const auto notice = [](TqzPosChangeType change, const char *user) {
        TqzPosChangedMessageObject message;
        message.SetPosChangeType(change);
        message.SetPosId(9003);
        message.SetUserId(7);
        message.SetUserName(Text(user));
        message.SetSender(SysGUID);
        return message.ToXML();
    };
    ClientMessageBroker()->NotifyMessage(notice(pctEnter, "张三"));
    ClientMessageBroker()->NotifyMessage(notice(pctEnter, "李四"));
    // Two arrivals of terminal 9003 add one entry, not two, and the later user name takes the
    // place of the earlier.
    ASSERT_EQ(terminals.Count(), before + 1);
    ASSERT_NE(terminals.FindPos(9003), nullptr);
    EXPECT_EQ(terminals.FindPos(9003)->UserName(), Text("李四"));
    // A notice names no session: the list keeps none.
    EXPECT_TRUE(terminals.FindPos(9003)->SessionId().isEmpty());

    // Leaving removes the entry, which brings the count back to where it began.
    ClientMessageBroker()->NotifyMessage(notice(pctLeave, "李四"));
    EXPECT_EQ(terminals.Count(), before);
    EXPECT_EQ(terminals.FindPos(9003), nullptr);
}

TEST_F(qzClientMessageBroker, NoticesGoOnlyToTheKindsTheyAreForAndBadOnesAreDropped)
{
    TestSupport::RecordingSelectController controller(kKinds);
    SetSelectController(&controller);
    QStringList heard, after;
    RecordingListener simple({mtSimple}, heard);
    // Between them the two listeners take five kinds of notice but not the bill's, so a bill
    // notice must pass both by.
    RecordingListener everyOtherKind({mtCustom, mtBaseInfoChanged, mtPosChanged, mtSysConfigChanged}, after);
    TqzClientMessageBroker &broker = *ClientMessageBroker();
    broker.RegisterListener(&simple);
    broker.RegisterListener(&everyOtherKind);

    TqzBillMessageObject bill;
    bill.SetBillId(1);
    broker.NotifyMessage(bill.ToXML());
    EXPECT_TRUE(after.isEmpty()) << "a bill notice is no listener's";
    EXPECT_EQ(controller.count, 0);

    // Exactly at the limit it is read; one character more and it is not.
    const QString frame = SimpleNotice(QStringLiteral("@"));
    // The frame already holds one character of text, so its overhead is its size less one. Filling
    // up with the limit less the size plus one makes the whole notice exactly as long as the limit
    // allows.
    const QString text(TqzClientMessageBroker::MaxMessageLength - frame.size() + 1, QLatin1Char('x'));
    const QString atLimit = SimpleNotice(text);
    ASSERT_EQ(atLimit.size(), TqzClientMessageBroker::MaxMessageLength);
    const QString overLimit = SimpleNotice(text + QLatin1Char('x'));
    // Each of these is dropped without an exception and without reaching the simple listener: one
    // too long, one cut off, one whose body does not fit, one with a type that is no number, one
    // with another root and one that is empty.
    const QString bad[] = {
        overLimit,
        QStringLiteral("<MessageObjects MessageType=\"1\"><TqzMessageHeader>"),
        QStringLiteral("<MessageObjects MessageType=\"2\"><TqzMessageHeader/><X/></MessageObjects>"),
        QStringLiteral("<MessageObjects MessageType=\"x\"><TqzMessageHeader/><X/></MessageObjects>"),
        QStringLiteral("<Other MessageType=\"1\"><TqzMessageHeader/><X/></Other>"),
        QString(),
    };
    for (const QString &xml : bad) {
        SCOPED_TRACE(xml.left(80).toStdString());
        EXPECT_NO_THROW(broker.NotifyMessage(xml));
    }
    EXPECT_TRUE(heard.isEmpty());
    // Sent after the bad ones, so it also shows that they have not stopped the broker.
    broker.NotifyMessage(atLimit);
    EXPECT_EQ(heard, QStringList{text});

    // A listener that raises ends that notice's dispatch; its error leaves.
    heard.clear();
    QStringList raised;
    RecordingListener raising({mtSimple}, raised, true);
    // Taken out and registered again so that it comes after the raising listener. Dispatch follows
    // the order of registration, and only a listener further down the line can show that the
    // dispatch ended early.
    broker.UnregisterListener(&simple);
    broker.RegisterListener(&raising);
    broker.RegisterListener(&simple);
    EXPECT_EQ(TestSupport::Raised([&] { broker.NotifyMessage(SimpleNotice(QStringLiteral("一"))); }),
              Text("听者出错"));
    EXPECT_EQ(raised, QStringList{Text("一")});
    EXPECT_TRUE(heard.isEmpty());
    // The listeners are locals, so the broker must let go of them before the test returns.
    broker.UnregisterListener(&raising);
    broker.UnregisterListener(&simple);
    broker.UnregisterListener(&everyOtherKind);
    EXPECT_EQ(broker.Listeners().size(), 3) << "the common listeners stay";
}

} // namespace
