// The service base class over 127.0.0.1, as a business service of the
// server uses it: a service of a test library that uses the server-core
// library's definitions, on a copy of the demo profile, for sessions that
// logged in (and for some that did not).

#include "FrameworkEnvironment.h"

#include "DADataStreamer.h"
#include "FailureLog.h"
#include "DADataset.h"
#include "DAError.h"
#include "DATypes.h"
#include "DASchema.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "RemoteRefusal.h"
#include "TROClassFactory.h"
#include "TROEventReceiver.h"
#include "TestDatabase.h"
#include "TestStreams.h"
#include "qzBaseInfoQueryHelper.h"
#include "qzServiceTestLib_Invk.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzSessions.h"
#include "qzSuperService.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace FrameworkTest;

// Name under which SetUp lists its copy of the demo database. The logins name it as their profile,
// and the expected WhoAmI text spells it out again, so a change here has to be made there too.
const QString kProfile = QStringLiteral("超级账套");

// The datasets differ on purpose. Goods and Partner are ordered by ID_, and the tests rely on that
// when they compare id lists or take the last row as the highest id. Factory has no statement of
// its own and only names its table. Staff reads ACTOR_ID as ROLE_ID and, without the word AS,
// MOBILPHONE as PHONE, which gives the alias test both spellings. {Where} marks the place for the
// condition of a read.
const char *const kSchema = R"XML(<Schema Name="qzTestService">
  <Datasets>
    <Dataset Name="Goods" TargetTable="GOODS" KeyFields="ID_">
      <SQL>SELECT ID_, CD_, MD_, NAME_, CODE_, BASEGOODSID, GOODSCLASS_ID FROM GOODS WHERE {Where}</SQL>
      <OrderBy>ID_</OrderBy>
    </Dataset>
    <Dataset Name="Partner" TargetTable="PARTNER" KeyFields="ID_">
      <SQL>SELECT ID_, NAME_, CODE_, PARTNERCLASS_ID, PARTNERTYPE FROM PARTNER WHERE {Where}</SQL>
      <OrderBy>ID_</OrderBy>
    </Dataset>
    <Dataset Name="Factory" Type="Table" TargetTable="FACTORY" KeyFields="ID_"/>
    <Dataset Name="Staff" TargetTable="EMPLOYEES" KeyFields="ID_">
      <SQL>SELECT ID_, POSINDEX, ACTOR_ID AS ROLE_ID, MOBILPHONE PHONE FROM EMPLOYEES WHERE {Where}</SQL>
    </Dataset>
  </Datasets>
</Schema>)XML";

std::shared_ptr<const TDASchema> schema()
{
    // Parsed on the first call and shared from then on. The language guarantees that a local
    // static is initialised once even when several threads arrive together, and the const pointee
    // keeps one service instance from altering the schema of the others.
    static const std::shared_ptr<const TDASchema> s = [] {
        auto made = std::make_shared<TDASchema>();
        made->LoadFromXml(QString::fromUtf8(kSchema));
        return made;
    }();
    return s;
}

// Makes the facilities of the base class callable from a client: each operation runs one of them
// on the call's own connection and session and returns what the test has to see, such as whether a
// transaction is still open. A new operation also changes the operation count that the last test
// of this file expects.
class TqzTestService : public TqzSuperService, public IqzTestService
{
public:
    // The factory below makes instances through this constructor, so whichever instance takes a
    // call serves the same shared schema.
    TqzTestService() { SetSchema(schema()); }

    // Puts the login's user and profile and the service's name into one text, for example
    // 张三@超级账套:qzTestService, so that a single comparison shows whose call it was. The three values
    // go into one arg call, which fills the places in one pass: a percent sign in a name is not
    // taken for a place.
    QString WhoAmI() override
    {
        return QStringLiteral("%1@%2:%3").arg(SessionObject()->UserName(), SessionObject()->ConnectionName(),
                                              GetServiceName());
    }
    // As the system service's GetId and GetStepId: ids issued to the
    // session, which its new rows take.
    qint64 NewId() override { return IssueId(); }
    qint64 GetStepId(qint32 AStep) override { return IssueId(AStep); }
    // AInOpenTransaction chooses who owns the transaction. If true, it is opened here before the
    // insert, and InsertIdList has to leave it open; if false, InsertIdList has to finish its own
    // work. AStillOpen is read right after the insert and tells the test which of the two
    // happened.
    qint64 StoreIdList(const QString &AIdText, bool AInOpenTransaction, bool &AStillOpen) override
    {
        if (AInOpenTransaction)
            Connection().StartTransaction();
        const qint64 listId = InsertIdList(AIdText);
        AStillOpen = Connection().InTransaction();
        return listId; // a transaction left open is rolled back when the call ends
    }
    // Stores the ids, reads them back by the list id in SEQNO order, deletes them and looks again,
    // all within one call and on one connection. ALeftAfterDelete is a flag and no count: it is 1
    // whether one row or a hundred remained.
    std::unique_ptr<IntArray> StoreBatchIds(const QString &AIdText, qint32 &ALeftAfterDelete) override
    {
        const qint64 listId = BatchInsertSelectIds(AIdText);
        auto ids = std::make_unique<IntArray>();
        TIBCQuery q(Connection());
        q.SetSQL(QStringLiteral("SELECT GOODSID FROM TMPGOODSIDS WHERE SESSIONID = :ID ORDER BY SEQNO"));
        q.ParamByName(QStringLiteral("ID")).SetAsLargeInt(listId);
        for (q.Open(); !q.Eof(); q.Next())
            ids->Add(q.Field(0).AsLargeInt());
        q.Close();
        DeleteSeletedIds(listId);
        // Runs the same statement a second time with the list id still bound. The Close above ends
        // the first result, so this open reads the table as it is after the delete.
        q.Open();
        ALeftAfterDelete = q.Eof() ? 0 : 1;
        return ids;
    }
    // UpdateData inside a transaction the service opened: the transaction
    // stays open, and only the service commits it.
    bool UpdateInOpenTransaction(const ROBinary &ADelta, bool ACommit) override
    {
        Connection().StartTransaction();
        UpdateData(ADelta);
        // Read between the update and the commit, because a commit ends the transaction and the
        // answer would then say nothing about what UpdateData did.
        const bool open = Connection().InTransaction();
        if (ACommit)
            Connection().Commit();
        return open;
    }
    ROBinary QueryAnyBaseInfo(const QString &ATableName, const QString &AFieldList, const QString &ASearchText,
                              const QString &AWhereText) override
    {
        return helper().QueryAnyBaseInfo(ATableName, AFieldList, ASearchText, AWhereText);
    }
    ROBinary QueryBaseInfoByClassId(const QString &ATableName, qint64 AClassId) override
    {
        return helper().QueryBaseInfoByClassId(ATableName, AClassId);
    }
    ROBinary QueryGoods(const QString &AFieldList, const QString &ASearchText, bool ABaseGoodsOnly) override
    {
        return helper().QueryGoods(AFieldList, ASearchText, ABaseGoodsOnly);
    }

protected:
    // Names the function that makes the helper, here one for TqzBaseInfoQueryHelper. The query
    // operations above reach the helper through helper(), whose cast depends on this choice.
    TqzServiceHelperClass GetServiceHelperClass() const override { return &NewServiceHelper<TqzBaseInfoQueryHelper>; }

private:
    // The cast is not checked at run time. It holds because GetServiceHelperClass names this very
    // class; if that override is changed to a class that does not derive from
    // TqzBaseInfoQueryHelper, the cast has to change with it.
    TqzBaseInfoQueryHelper &helper() { return static_cast<TqzBaseInfoQueryHelper &>(ServiceHelper()); }
};

// Gives each test its own copy of the demo database and its own factory for the service. Tests act
// through proxies as clients do, and check the outcome through scalar and exec, which go to the
// database directly and not through the service.
class SuperServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sessions are shared by the whole process, so whatever an earlier test left is logged
        // out before this test's profile is set up.
        LogOutEveryone();
        database = CopyDemoProfile(kProfile, QStringLiteral("SuperService.WDB"));
        // The clients here log in as user 1, who writes goods and moves
        // employees in their list: he holds the new, edit and delete permits
        // of the goods' window (商品信息) and the employees' edit permit
        // (职员信息), as a clerk given them in the permit window does.
        exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                            "VALUES (990001, 1, 10001, 0, 14)"));
        // The flags add up bit by bit. The 14 of the row above is 8 + 4 + 2, the three permits for
        // goods, while the 4 here is the edit permit alone. With it the client may change an
        // employee's row but not add or delete one.
        exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                            "VALUES (990002, 1, 10003, 0, 4)"));
    }
    // Runs before the members are destroyed, so the logins end while the factory still exists.
    void TearDown() override { LogOutEveryone(); }

    // A logged-in client: a channel whose session has a session object.
    std::shared_ptr<IqzTestService> loggedIn(const QString &profile = kProfile)
    {
        // The login is made for the client id of this very channel, and the proxy then calls over
        // the same channel. That is what ties the proxy's calls to the session object; a proxy on
        // another channel would count as a stranger.
        auto channel = NewChannel();
        LogIn(channel->ClientID(), 1, profile, QStringLiteral("张三"));
        return std::make_shared<TqzTestService_Proxy>(std::make_shared<TROBinMessage>(), channel);
    }


    // The first column of the first row; a statement's ":ID" is the id.
    QVariant scalar(const QString &sql, qint64 id = 0)
    {
        // The id is bound only if the statement contains ":ID", since a statement without
        // parameters takes no values. The search is a plain, case-sensitive one, so a parameter
        // has to be written exactly so, and a longer name that begins with ID would match as well.
        // Rows that a service has not committed do not show here, which the transaction tests make
        // use of.
        return TestSupport::Value(database, sql, sql.contains(QLatin1String(":ID")) ? QVariantList{id} : QVariantList{});
    }
    void exec(const QString &sql) { TestSupport::Exec(database, sql); }

    // Keeps the order of the rows in the stream. A comparison with a list therefore checks the
    // sorting as well as the selection.
    static QStringList ids(const ROBinary &stream, const QString &dataset)
    {
        return TestSupport::ColumnTexts(*TestSupport::ReadTable(stream, dataset), QStringLiteral("ID_"));
    }

    // The file that SetUp copied, empty until then. The helpers above work on this copy, also in
    // tests that set up a second profile.
    QString database;
    // A pooled factory, as the business services have, with the framework's
    // check of a logged-in session.
    TROPooledClassFactory factory{QStringLiteral("qzTestService"), [] { return std::make_unique<TqzTestService>(); },
                                  TqzTestService_Invoker::ServiceInfo()};

public:
    // The factory is a member and so is complete when this body runs. The check refuses a call
    // before the service is activated; one test takes it away again to reach the refusal of the
    // service itself.
    SuperServiceTest() { InstallLoggedInSessionCheck(factory); }
};

// Begins with the good case: user, profile and service name all come back as they were at login.
// The three refusals that follow differ in their cause, and only the last has a text of its own,
// since that client did log in but named a profile that does not exist.
TEST_F(SuperServiceTest, CallsAreBoundToTheCallersSessionAndProfile)
{
    EXPECT_EQ(loggedIn()->WhoAmI(), QStringLiteral("张三@超级账套:qzTestService"));

    // A client that never logged in, one whose session expired, and one
    // whose profile is not listed, are all refused before any database work.
    auto stranger = std::make_shared<TqzTestService_Proxy>(std::make_shared<TROBinMessage>(), NewChannel());
    EXPECT_TRUE(RemoteRefusal([&] { stranger->WhoAmI(); }).contains(QStringLiteral("请重新登录")));
    auto expiring = loggedIn();
    // This call has to succeed first. It shows that the login worked, so the later refusal can
    // only come from the expiry and not from a session that was never good.
    EXPECT_FALSE(expiring->WhoAmI().isEmpty());
    AdvanceClock(6000);
    SessionObjectList().ClearSessions(true);
    EXPECT_TRUE(RemoteRefusal([&] { expiring->WhoAmI(); }).contains(QStringLiteral("请重新登录")));
    auto elsewhere = loggedIn(QStringLiteral("没有的账套"));
    EXPECT_EQ(RemoteRefusal([&] { elsewhere->WhoAmI(); }), QStringLiteral("账套没有的账套不存在！"));
}

// A call's profile and user are those of the login: what the remoting
// session holds besides (a login that failed once wrote there) moves no
// call to another profile.
TEST_F(SuperServiceTest, CallsTakeTheirProfileFromTheLoginAlone)
{
    // The branch is a real second database. A call that went by the overwritten session value
    // would be answered from it without any error, so the test has to tell the two apart by their
    // content.
    CopyDemoProfile(QStringLiteral("分店账套"), QStringLiteral("SuperServiceBranch.WDB"));
    auto channel = NewChannel();
    const auto session = LogIn(channel->ClientID(), 1, kProfile, QStringLiteral("张三"));
    const auto service = std::make_shared<TqzTestService_Proxy>(std::make_shared<TROBinMessage>(), channel);
    // Both values contradict the login: another profile that does exist, and another user. WhoAmI
    // and the read below must come out as if they had not been written.
    session->SetValue(QStringLiteral("ConnectionName"), QStringLiteral("分店账套"));
    session->SetValue(QStringLiteral("UserID"), QStringLiteral("0"));
    EXPECT_EQ(service->WhoAmI(), QStringLiteral("张三@超级账套:qzTestService"));
    // Marks a row in the fixture's own database, not in the branch, whose path was not kept.
    // Finding this name in the stream proves which of the two files was read.
    exec(QStringLiteral("UPDATE GOODS SET NAME_ = '超级账套的商品' WHERE ID_ = 10701"));
    StringArray names;
    names.Add(QStringLiteral("Goods"));
    const QStringList read = TestSupport::ColumnTexts(*TestSupport::ReadTable(service->GetData(&names, nullptr),
                                                                              QStringLiteral("Goods")),
                                                      QStringLiteral("NAME_"));
    EXPECT_TRUE(read.contains(QStringLiteral("超级账套的商品")));
}

// Clients that asked to hear of a dataset's changes hear of those of their
// own profile only: the same table in another profile is another table.
TEST_F(SuperServiceTest, DataChangesAreHeardInTheWritersProfileOnly)
{
    CopyDemoProfile(QStringLiteral("分店账套"), QStringLiteral("SuperServiceBranch.WDB"));
    struct Listener : IDataChangeNotification
    {
        // Notes only the table name. The test is about who hears of a change, so the data sent
        // with it is left unread.
        void OnDataTableChanged(const QString &aTableName, const ROBinary &) override { heard << aTableName; }
        QStringList heard;
    };
    struct Client
    {
        // The order matters. The login comes first because the registration at the end is itself a
        // service call and would be refused without one. The receiver gets its channel, service
        // name and handler before the registration, so it is ready for the first event. It keeps
        // the address of the listener member, so a Client must stay where it was made.
        Client(const QString &profile) : channel(NewChannel())
        {
            LogIn(channel->ClientID(), 1, profile, QStringLiteral("张三"));
            service = std::make_shared<TqzTestService_Proxy>(std::make_shared<TROBinMessage>(), channel);
            receiver.SetChannel(channel);
            receiver.SetServiceName(QStringLiteral("qzTestService"));
            receiver.RegisterEventHandler(&listener, QStringLiteral("DataChangeNotification"));
            service->RegisterForDataChangeNotification(QStringLiteral("Goods"));
        }
        std::shared_ptr<TROSuperTcpChannel> channel;
        std::shared_ptr<IqzTestService> service;
        TROEventReceiver receiver;
        Listener listener;
    };
    // Two clients share the writer's profile and one has the other profile. The colleague shows
    // that the event was sent at all; without him, the silence of the other two would prove
    // nothing.
    Client writer(kProfile), colleague(kProfile), elsewhere(QStringLiteral("分店账套"));
    StringArray names;
    names.Add(QStringLiteral("Goods"));
    const auto goods = TestSupport::ReadTable(writer.service->GetData(&names, nullptr), QStringLiteral("Goods"));
    goods->First();
    goods->Edit();
    goods->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("改名"));
    goods->Post();
    writer.service->UpdateData(TestSupport::DeltaStream(*goods));
    // All three are polled before anything is compared. An empty list then means that no event was
    // there, and not that nobody asked for it.
    for (Client *c : {&writer, &colleague, &elsewhere})
        c->receiver.CheckEvents();
    EXPECT_EQ(colleague.listener.heard, QStringList{QStringLiteral("Goods")});
    EXPECT_TRUE(elsewhere.listener.heard.isEmpty()) << "a change crossed into another profile";
    EXPECT_TRUE(writer.listener.heard.isEmpty());
}

TEST_F(SuperServiceTest, TheServiceItselfRefusesACallerWithoutSessionObject)
{
    // Without the factory's check the session is made by the call, but it
    // has no session object: activation fails all the same.
    factory.SetRequiresSession(false);
    factory.SetActivationHook({});
    auto stranger = std::make_shared<TqzTestService_Proxy>(std::make_shared<TROBinMessage>(), NewChannel());
    // NewId touches the generator alone and depends on no permits or datasets, so the refusal can
    // only concern the missing session object.
    EXPECT_TRUE(RemoteRefusal([&] { stranger->NewId(); }).contains(QStringLiteral("请重新登录")));
}

// What the framework's log of failed calls wrote meanwhile.
class FailedCallLog
{
public:
    // The failure log's counts start afresh, on a clock of the test's.
    FailedCallLog()
    {
        // The clock is set first and the message handler last, so that lines are collected only
        // once the counts and the list are fresh. The value of s_now carries over from one object
        // to the next; the tests move it by whole spans and do not rely on where it starts.
        FailureLog::SetClockForTest([] { return s_now.load(); });
        {
            // The inner block releases the lock before the handler is installed. The handler takes
            // the same lock, and a QMutex cannot be locked twice by one thread.
            QMutexLocker locker(&s_lock);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&FailedCallLog::handle);
    }
    ~FailedCallLog()
    {
        // The handler goes back first, so nothing more is collected while the log returns to its
        // own clock.
        qInstallMessageHandler(s_previous);
        FailureLog::SetClockForTest({});
    }
    // Moves the log's time without waiting. The value is atomic because the thread that serves a
    // call may read it while the test adds to it.
    static void Advance(qint64 ms) { s_now += ms; }
    static QStringList Lines()
    {
        // Returns a copy taken under the lock, so the test can go through it while other threads
        // may still add lines.
        QMutexLocker locker(&s_lock);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Collects the lines of the failed calls and keeps them out of the normal output. The
        // category may be null, hence the check before the comparison.
        if (context.category && QByteArrayView(context.category) == "qz.server.calls") {
            QMutexLocker locker(&s_lock);
            s_lines << text;
            return;
        }
        // Everything else goes on to the handler that was there before. It is null until the first
        // install has returned; a message in that moment is written to stderr in the usual format.
        if (s_previous)
            s_previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
    // All state is static because Qt takes a plain function as its handler, with no place for an
    // object. Two FailedCallLog objects at the same time would therefore share lines and lose the
    // earlier handler.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_lock;
    static inline QStringList s_lines;
    static inline std::atomic<qint64> s_now{1};
};

// Follows one refused call into the log. The line names service, method and peer, then the text of
// the refusal, then the source file that raised it, which is the one of the id draw and not the
// one of the service that passed the call on.
TEST_F(SuperServiceTest, AFailedCallIsLoggedWithWhereItWasRaised)
{
    FailedCallLog log;
    auto service = loggedIn();
    EXPECT_FALSE(RemoteRefusal([&] { service->GetStepId(0); }).isEmpty());
    const QStringList lines = FailedCallLog::Lines();
    // An assertion that ends the test, because the checks below take the first line and there must
    // be one. Exactly one line also means that the login itself wrote nothing.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(
        QStringLiteral("qzTestService.GetStepId from 127.0.0.1 failed: 申请的 id 个数 0 无效，至少为 1！")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("(raised at "))) << lines.first().toStdString();
    // The id draw refuses the count.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("qzNewId.cpp:"))) << lines.first().toStdString();
}

// A peer that fails the same way again and again is written the first few
// times of a minute; the rest is a count once the minute is over.
TEST_F(SuperServiceTest, RepeatedFailuresOfAPeerAreCountedNotWritten)
{
    FailedCallLog log;
    auto service = loggedIn();
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(RemoteRefusal([&] { service->GetStepId(0); }).isEmpty());
    QStringList lines = FailedCallLog::Lines();
    ASSERT_EQ(lines.size(), FailureLog::LinesPerWindow);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("qzTestService.GetStepId from 127.0.0.1 failed: "))) << line.toStdString();

    // Moving the clock alone writes nothing. The next failure finds the old span over, and so two
    // lines appear: the count of what was held back, then the new failure. Were the limit 5,
    // indexes 0 to 4 would be the first failures, index 5 would speak of 35 more and index 6 would
    // be the call made here.
    FailedCallLog::Advance(FailureLog::WindowMs);
    EXPECT_FALSE(RemoteRefusal([&] { service->GetStepId(0); }).isEmpty());
    lines = FailedCallLog::Lines();
    ASSERT_EQ(lines.size(), FailureLog::LinesPerWindow + 2);
    EXPECT_TRUE(lines.at(FailureLog::LinesPerWindow)
                    .startsWith(QStringLiteral("127.0.0.1: %1 more lines of failed calls").arg(40 - FailureLog::LinesPerWindow)))
        << lines.at(FailureLog::LinesPerWindow).toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("qzTestService.GetStepId from 127.0.0.1 failed: ")));
}

// What a client reads of a failure: the profile's refusals without the
// engine's exception name and place, the engine's other errors in the
// system's words by their kind (violated keys and checks without the
// constraints' names), and no text with a path of the server's.
TEST(ClientErrorTextTest, ClientsReadNeitherTheEnginesWordingNorTheServersPaths)
{
    // The trace as the engine appends it: the first place begins with a dash, the next one does
    // not. Both lines have to go from the text for the client.
    const QString place = QStringLiteral("-At procedure 'P_STOCKTAKE' line: 25, col: 5\n"
                                         "At procedure 'P_AUDITBILL_EX' line: 310, col: 9");
    // Cleaned of a trailing slash, so that the paths put together below have a single one between
    // the folder and the rest.
    const QString home = QDir::cleanPath(HomeFolder());
    // Each row is an engine message, its error code and the text a client gets. Mostly the code
    // decides; for 335544466 the wording decides too, which is why it has three rows: row still
    // used, target missing, and neither said. For 335544517 the first two lines and the trace are
    // dropped and the message is kept, even one of two lines. An unknown code is told by its
    // number, and code 0 leaves the message as it is but for its path.
    const struct {
        QString message;
        long gdsCode;
        QString text;
    } engine[] = {
        {QStringLiteral("exception 1\n-E_QZ_ERROR\n-数量不能为负数！\n") + place, 335544517, QStringLiteral("数量不能为负数！")},
        {QStringLiteral("exception 7\n-E_QZ_ERROR\n-第一行\n第二行\n") + place, 335544517, QStringLiteral("第一行\n第二行")},
        {QStringLiteral("exception 1\n-E_QZ_ERROR\n-没有位置"), 335544517, QStringLiteral("没有位置")},
        {QStringLiteral("exception 2\n-E_OTHER\n-别的异常\n") + place, 335544517, QStringLiteral("别的异常")},
        {QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_BILL\" on table \"BILL\"\n"
                        "-Problematic key value is (\"ID_\" = 1)"),
         335544665, QStringLiteral("保存的数据与已有的数据重复！")},
        // A reference: the row is used elsewhere, or what it names is not there.
        {QStringLiteral("violation of FOREIGN KEY constraint \"FK_BILLDETAIL_GOODS\" on table \"BILLDETAIL\"\n"
                        "-Foreign key references are present for the record\n"
                        "-Problematic key value is (\"ID_\" = 10701)"),
         335544466, QStringLiteral("该数据已被其它数据使用，不能删除或修改！")},
        {QStringLiteral("violation of FOREIGN KEY constraint \"FK_BILLDETAIL_GOODS\" on table \"BILLDETAIL\"\n"
                        "-Foreign key reference target does not exist\n"
                        "-Problematic key value is (\"GOODS_ID\" = 5)"),
         335544466, QStringLiteral("引用的数据不存在，不能保存！")},
        {QStringLiteral("violation of FOREIGN KEY constraint \"FK_BILLDETAIL_GOODS\" on table \"BILLDETAIL\""),
         335544466, QStringLiteral("数据被其他资料引用，或引用的资料不存在，不能保存或删除！")},
        {QStringLiteral("Operation violates CHECK constraint CHK_EMPLOYEES_PASSWD on view or table EMPLOYEES\n") + place,
         335544558, QStringLiteral("数据不符合要求：必填的项目为空或取值超出范围！")},
        {QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n-string right truncation\n") + place,
         335544321, QStringLiteral("数值超出范围或文本过长！")},
        {QStringLiteral("deadlock\n-update conflicts with concurrent update\n-concurrent transaction number is 7"),
         335544336, QStringLiteral("数据正被其他用户修改，请稍后再试！")},
        {QStringLiteral("no permission for SELECT access to TABLE EMPLOYEEPASSWD"), 335544352,
         QStringLiteral("没有执行该操作的权限！")},
        {QStringLiteral("I/O error during \"open\" operation for file \"/srv/qz/Data/Demo.WDB\"\n"
                        "-Error while trying to open file"),
         335544344, QStringLiteral("无法打开数据库或文件！")},
        {QStringLiteral("Dynamic SQL Error\n-SQL error code = -206\n-Column unknown\n-NOSUCH"), 335544569,
         QStringLiteral("SQL 语句有误，不能执行（SQLCODE -206）！")},
        {QStringLiteral("cannot open backup file /srv/qz/Data/aaaa.WBK"), 336330835,
         QStringLiteral("备份或恢复没有完成，请检查备份文件名和磁盘空间！")},
        {QStringLiteral("something new\n") + place, 335544999, QStringLiteral("数据库操作失败（错误码 335544999）！")},
        // The database layer's own message, with a path.
        {QStringLiteral("找不到数据库文件：%1/Data/Gone.WDB").arg(home), 0, QStringLiteral("找不到数据库文件：Data/Gone.WDB")},
    };
    for (const auto &c : engine) {
        const QString text = TqzSuperService::ClientErrorText(EIBCError(c.message, -206, c.gdsCode));
        EXPECT_EQ(text, c.text) << c.message.toStdString();
        // Holds for every row, whatever its expected text: no foreign key or check name and no
        // trace may reach a client.
        EXPECT_FALSE(text.contains(QStringLiteral("FK_")) || text.contains(QStringLiteral("CHK_"))
                     || text.contains(QStringLiteral("At procedure")));
    }

    // The same function for the system's own exceptions. A path below the home folder is cut to
    // the part after it, another absolute path to its last name, so /var/lib/qz/ becomes qz.
    // Slashes inside a word or a date, and relative paths, stay. The first row looks like an
    // engine message but is kept, since the type of the exception counts and not its wording.
    const struct {
        QString message, text;
    } ours[] = {
        {QStringLiteral("exception 1\n-E_QZ_ERROR\n-x"), QStringLiteral("exception 1\n-E_QZ_ERROR\n-x")},
        {QStringLiteral("备份文件 %1/Data/自动备份/a.WBK 已存在").arg(home), QStringLiteral("备份文件 Data/自动备份/a.WBK 已存在")},
        {QStringLiteral("不能打开“/tmp/x/y.wbk”：没有权限"), QStringLiteral("不能打开“y.wbk”：没有权限")},
        {QStringLiteral("路径=/var/lib/qz/，结束"), QStringLiteral("路径=qz，结束")},
        {QStringLiteral("I/O 与 2024/01/02 不是路径"), QStringLiteral("I/O 与 2024/01/02 不是路径")},
        // A path right after a word of the text, or in angle brackets.
        {QStringLiteral("不能保存文件%1/Menus.dat：权限不够").arg(home), QStringLiteral("不能保存文件Menus.dat：权限不够")},
        {QStringLiteral("文件<Data/自动备份/2026-12-18/a.WBK>已经存在"), QStringLiteral("文件<Data/自动备份/2026-12-18/a.WBK>已经存在")},
        {QStringLiteral("文件</srv/qz/Data/a.fbk>已经存在"), QStringLiteral("文件<a.fbk>已经存在")},
    };
    for (const auto &c : ours)
        EXPECT_EQ(TqzSuperService::ClientErrorText(EqzError(c.message)), c.text) << c.message.toStdString();
}

// The layers' English is never a client's text: a value they could not
// convert is told in the system's words, any other failure of theirs as
// one the log explains; the system's own texts stay as they are, codes the
// client reads included.
TEST(ClientErrorTextTest, ClientsReadNoLayersEnglish)
{
    const QString logged = QStringLiteral("服务器未能完成该操作，详细原因已记入服务器日志，请与管理员联系！");
    // Each row throws its own exception, so that the function gets it as a server call would:
    // caught as std::exception, with its real type still to be found. Two rows throw EDAException
    // and differ only in language: the English one is replaced, the Chinese one is kept.
    // NegativeStock stays although it is English, because it comes as the system's own EqzError. A
    // long value is cut, here from 100 digits to 60 and an ellipsis.
    const struct {
        std::function<void()> raise;
        QString text;
    } cases[] = {
        {[] { throw EIBCError(QStringLiteral("\"12x\" is not a valid integer value")); }, QStringLiteral("“12x”不是有效的整数！")},
        {[] { throw EIBCError(QStringLiteral("\"1,5\" is not a valid floating point value")); }, QStringLiteral("“1,5”不是有效的数值！")},
        {[] { throw EIBCError(QStringLiteral("Parameter count mismatch: the text has 2, the statement takes 3")); }, logged},
        {[] { throw EDAConversionError(QString(100, u'9'), TDADataType::Date, QStringLiteral("'9…' is not a valid Date value")); },
         QStringLiteral("“%1…”不是有效的日期！").arg(QString(60, u'9'))},
        {[] { throw EDAException(QStringLiteral("Dataset 'Goods' is not open")); }, logged},
        {[] { throw std::bad_alloc(); }, logged},
        {[] { throw EDAException(QStringLiteral("一次最多只能读取100个数据集！")); }, QStringLiteral("一次最多只能读取100个数据集！")},
        {[] { throw EqzError(QStringLiteral("NegativeStock")); }, QStringLiteral("NegativeStock")},
    };
    for (const auto &c : cases) {
        try {
            c.raise();
        } catch (const std::exception &e) {
            EXPECT_EQ(TqzSuperService::ClientErrorText(e), c.text) << e.what();
        }
    }
}

TEST_F(SuperServiceTest, IdsComeFromTheGenerator)
{
    // A known start makes the ids exact. A step returns the last id of its block, so the caller
    // counts back from it: 110 for a step of 10 means 110 - 10 + 1 = 101 is the first.
    exec(QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 100"));
    auto service = loggedIn();
    EXPECT_EQ(service->GetStepId(10), 110) << "101 to 110 are the caller's";
    EXPECT_EQ(service->NewId(), 111);
    for (int step : {0, -5})
        EXPECT_EQ(RemoteRefusal([&] { service->GetStepId(step); }),
                  QStringLiteral("申请的 id 个数 %1 无效，至少为 1！").arg(step));
    EXPECT_EQ(service->NewId(), 112) << "a refused step leaves the generator alone";
}

TEST_F(SuperServiceTest, IdListsAreStoredInChunksOfTheirSize)
{
    auto service = loggedIn();
    // Ids from 1000 upwards, four digits each as long as the count stays at 9000 or less. The
    // lengths worked out below depend on that.
    const auto idText = [](int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids << QString::number(1000 + i);
        return ids.join(u';');
    };
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM SELECTEDIDS WHERE SESSIONID = :ID");
    // Begins as true so that the first check fails unless the call really wrote its answer.
    bool open = true;

    // 2143 ids of four digits, each as "~NNNN~", joined by ";": 15000
    // characters exactly, one row and nothing left over.
    const qint64 exact = service->StoreIdList(idText(2143), false, open);
    EXPECT_FALSE(open);
    EXPECT_EQ(scalar(rows, exact).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CHAR_LENGTH(IDTEXT) FROM SELECTEDIDS WHERE SESSIONID = :ID"), exact).toInt(),
              15000);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CAST(SUBSTRING(IDTEXT FROM 1 FOR 20) AS VARCHAR(20)) FROM SELECTEDIDS "
                                      "WHERE SESSIONID = :ID"),
                       exact)
                    .toString()
                    .startsWith(QStringLiteral("~1000~;~1001~;")));
    // One id more than fits. 2143 ids take 2143 * 6 characters and 2142 separators, 12858 + 2142 =
    // 15000. The next one, 1000 + 2143 = 3143, goes to a second row, and that row begins with the
    // id itself: the separator between the two rows is not stored.
    const qint64 more = service->StoreIdList(idText(2144), false, open);
    EXPECT_EQ(scalar(rows, more).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(IDTEXT AS VARCHAR(100)) FROM SELECTEDIDS WHERE SESSIONID = :ID AND "
                                    "CHAR_LENGTH(IDTEXT) < 100"),
                     more)
                  .toString(),
              QStringLiteral("~3143~"));

    // An empty list is no error. It gets a list id of its own, higher than the last one, but no
    // rows, so a query by that id finds nothing.
    const qint64 empty = service->StoreIdList(QString(), false, open);
    EXPECT_GT(empty, more);
    EXPECT_EQ(scalar(rows, empty).toInt(), 0);

    // The faulty entry comes last, behind two good ones, and the refusal quotes that entry alone.
    EXPECT_EQ(RemoteRefusal([&] { service->StoreIdList(QStringLiteral("1;2;x'3"), false, open); }),
              QStringLiteral("id 列表中有无效的 id：x'3"));

    // In the caller's transaction the rows are the caller's: not committed.
    const qint64 inCallers = service->StoreIdList(idText(3), true, open);
    EXPECT_TRUE(open);
    EXPECT_EQ(scalar(rows, inCallers).toInt(), 0);
}

TEST_F(SuperServiceTest, BatchIdListsGoThroughTheProcedureInTheCallersTransaction)
{
    auto service = loggedIn();
    QStringList text;
    QList<qint64> expected;
    for (int i = 0; i < 300; ++i) { // about 2100 characters: five chunks
        // The ids lie above the range of 32 bits, so a narrower type anywhere on the way would
        // show. Steps of 7 keep each id different from its place in the list.
        expected << 9000000000LL + i * 7;
        // Ids alone or between "~", as goods lists send them.
        text << (i % 2 ? QStringLiteral("~%1~") : QStringLiteral("%1")).arg(expected.last());
    }
    // Neither of the two possible answers, so a 0 afterwards was written by the call.
    qint32 left = -1;
    const auto stored = service->StoreBatchIds(text.join(u';'), left);
    ASSERT_TRUE(stored);
    QList<qint64> got;
    for (int i = 0; i < stored->Count(); ++i)
        got << stored->Items(i);
    // Compares order as well as content: the sequence numbers have to run on from one chunk to the
    // next, and the "~" around every second id must be gone.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TMPGOODSIDS")).toInt(), 0);
}

TEST_F(SuperServiceTest, UpdateDataStampsCreationAndModificationTimes)
{
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    // Sets both times of the existing goods to a date long past. A time of today found later can
    // then only come from the update under test.
    exec(QStringLiteral("UPDATE GOODS SET CD_ = TIMESTAMP '2001-02-03 04:05:06', MD_ = TIMESTAMP '2001-02-03 04:05:06'"));
    // The id is higher than those of the demo goods, and the dataset is sorted by ID_, so Last()
    // below lands on this row. The test deletes a row of its own and leaves the demo goods in
    // place.
    exec(QStringLiteral("INSERT INTO GOODS (ID_, NAME_, BASEGOODSID) VALUES (900002, '要删的', 900002)"));
    auto service = loggedIn();
    StringArray names;
    names.Add(QStringLiteral("Goods"));
    const auto read = TestSupport::ReadTable(service->GetData(&names, nullptr), QStringLiteral("Goods"));
    TDADataTable &goods = *read;
    goods.First();
    const qint64 updated = goods.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    goods.Edit();
    goods.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("改过的可乐"));
    goods.Post();
    goods.Last();
    const qint64 deleted = goods.FieldByName(QStringLiteral("ID_")).AsLargeInt();
    EXPECT_EQ(deleted, 900002);
    goods.Delete();
    // Drawn through the same client that saves the row, because a session's new rows take ids that
    // were issued to it.
    const qint64 made = service->NewId();
    goods.Append();
    goods.FieldByName(QStringLiteral("ID_")).SetValue(made);
    goods.FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("新商品"));
    goods.FieldByName(QStringLiteral("BASEGOODSID")).SetValue(made);
    // A creation time sent by the client, years off. The service has to replace it with its own,
    // which the check of CD_ for the new row shows.
    goods.FieldByName(QStringLiteral("CD_")).SetValue(old);
    goods.Post();
    const ROBinary delta = TestSupport::DeltaStream(goods);

    // A second of room on both sides, so that a time stored with less precision than the clock
    // reads still falls between the two.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    service->UpdateData(delta);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const auto stampedNow = [&](const QVariant &v) { return v.toDateTime() >= before && v.toDateTime() <= after; };
    EXPECT_TRUE(stampedNow(scalar(QStringLiteral("SELECT MD_ FROM GOODS WHERE ID_ = :ID"), updated)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CD_ FROM GOODS WHERE ID_ = :ID"), updated).toDateTime(), old)
        << "an update keeps its creation time";
    EXPECT_TRUE(stampedNow(scalar(QStringLiteral("SELECT CD_ FROM GOODS WHERE ID_ = :ID"), made)));
    EXPECT_TRUE(stampedNow(scalar(QStringLiteral("SELECT MD_ FROM GOODS WHERE ID_ = :ID"), made)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = :ID"), updated).toString(),
              QStringLiteral("改过的可乐"));
    // An invalid value means that the query found no row: the delete in the same delta was carried
    // out too.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ID_ FROM GOODS WHERE ID_ = :ID"), deleted).isValid());
}

TEST_F(SuperServiceTest, UpdateDataKeepsToATransactionTheServiceOpened)
{
    auto service = loggedIn();
    // Builds the delta by hand, with the row before and after the change. The old name is 可乐 in
    // both calls, and that still fits the second time because the first change was never
    // committed.
    const auto rename = [&](const QString &name) {
        TDADelta delta(QStringLiteral("Goods"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                 TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 100)});
        delta.AddUpdate({{QStringLiteral("ID_"), 10701}, {QStringLiteral("NAME_"), QStringLiteral("可乐")}},
                        {{QStringLiteral("ID_"), 10701}, {QStringLiteral("NAME_"), name}});
        return TestSupport::DeltaStream({delta});
    };
    // True says that the transaction was open after UpdateData. The name read next is the old one,
    // so leaving out the commit does leave the data unchanged.
    EXPECT_TRUE(service->UpdateInOpenTransaction(rename(QStringLiteral("不提交")), false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 10701")).toString(), QStringLiteral("可乐"));
    EXPECT_TRUE(service->UpdateInOpenTransaction(rename(QStringLiteral("提交了")), true));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = 10701")).toString(), QStringLiteral("提交了"));
}

// The client user may change the employees' sort position alone; a
// dataset that reads the role or the phone under another name does not
// write them under it, whichever column grant would be read for the name.
TEST_F(SuperServiceTest, AFieldIsWrittenOnlyToTheColumnOfItsName)
{
    auto service = loggedIn();
    // One changed field for one employee, with its old and new value. The field is named as the
    // dataset names it, which is how an alias gets into the delta.
    const auto change = [&](const char *field, const QVariant &from, const QVariant &to) {
        TDADelta delta(QStringLiteral("Staff"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                 TDAFieldDef(QString::fromLatin1(field), TDADataType::String, 40)});
        delta.AddUpdate({{QStringLiteral("ID_"), 10101}, {QString::fromLatin1(field), from}},
                        {{QStringLiteral("ID_"), 10101}, {QString::fromLatin1(field), to}});
        return TestSupport::DeltaStream({delta});
    };
    // Read before the attempts, so that the comparison after them shows the role untouched and
    // does not depend on what the demo data holds.
    const QVariant role = scalar(QStringLiteral("SELECT ACTOR_ID FROM EMPLOYEES WHERE ID_ = 10101"));
    EXPECT_EQ(RemoteRefusal([&] { service->UpdateData(change("ROLE_ID", role, 0)); }),
              QStringLiteral("数据集“Staff”的字段“ROLE_ID”是表“EMPLOYEES”的字段“ACTOR_ID”的别名，不能通过别名保存！"));
    EXPECT_EQ(RemoteRefusal([&] { service->UpdateData(change("PHONE", QVariant(), QStringLiteral("110"))); }),
              QStringLiteral("数据集“Staff”的字段“PHONE”是表“EMPLOYEES”的字段“MOBILPHONE”的别名，不能通过别名保存！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTOR_ID FROM EMPLOYEES WHERE ID_ = 10101")), role);
    // The counterpart to the two refusals: POSINDEX has the same name in dataset and table, and
    // the permit from SetUp covers the edit, so this one is saved.
    service->UpdateData(change("POSINDEX", QVariant(), 7));
    EXPECT_EQ(scalar(QStringLiteral("SELECT POSINDEX FROM EMPLOYEES WHERE ID_ = 10101")).toInt(), 7);
}

TEST_F(SuperServiceTest, BaseInformationQueriesSearchOnlyTheDatasetsFields)
{
    auto service = loggedIn();
    struct Case
    {
        const char *fields, *text, *where;
        QStringList expected;
    };
    // The rows show what the query puts up with: blanks and an empty entry in the field list, a
    // condition with or without a leading AND, and a quote in the search text, which finds nothing
    // and breaks nothing. A text without fields filters nothing: the third row gets all four
    // partners. The lower-case table name in the call below finds the dataset Partner.
    const Case cases[] = {
        {"CODE_;NAME_", "001", "", {"10801", "10803"}},
        {"CODE_; NAME_ ;", "批发", "PARTNERTYPE = 1", {"10801"}},
        {"", "批发", "", {"10801", "10802", "10803", "10804"}},
        {"", "", "AND PARTNERTYPE = 2", {"10803", "10804"}},
        {"NAME_", "'", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(service->QueryAnyBaseInfo(QStringLiteral("partner"), QString::fromUtf8(c.fields),
                                                QString::fromUtf8(c.text), QString::fromUtf8(c.where)),
                      QStringLiteral("Partner")),
                  c.expected)
            << c.fields << " / " << c.text << " / " << c.where;

    // A field the dataset does not have is refused by name, even next to a valid one.
    EXPECT_EQ(RemoteRefusal([&] {
                  service->QueryAnyBaseInfo(QStringLiteral("Partner"), QStringLiteral("NAME_;PASSWD"),
                                            QStringLiteral("x"), QString());
              }),
              QStringLiteral("查询字段 PASSWD 不存在！"));
    EXPECT_FALSE(RemoteRefusal([&] {
                     service->QueryAnyBaseInfo(QStringLiteral("Partner"), QString(), QString(),
                                               QStringLiteral("1 = 1; DELETE FROM PARTNER"));
                 }).isEmpty());
    // Staff writes to a table of this name, but no dataset is called so. The name of a target
    // table is not enough to query it.
    EXPECT_FALSE(RemoteRefusal([&] {
                     service->QueryAnyBaseInfo(QStringLiteral("EMPLOYEES"), QString(), QString(), QString());
                 }).isEmpty());
    // Still four partners, so the statement hidden in the condition above did not run.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTNER")).toInt(), 4);

    EXPECT_EQ(ids(service->QueryBaseInfoByClassId(QStringLiteral("PARTNER"), 10211), QStringLiteral("Partner")),
              (QStringList{"10801", "10802"}));
    EXPECT_EQ(ids(service->QueryBaseInfoByClassId(QStringLiteral("Factory"), 10211), QStringLiteral("Factory")).size(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM FACTORY")).toInt())
        << "a table without class column streams every row";
    // The last argument narrows the result to base goods. The ids 10702, 10722 and 10732 are
    // missing from this list and are found by the search further down, which passes false.
    EXPECT_EQ(ids(service->QueryGoods(QString(), QString(), true), QStringLiteral("Goods")),
              (QStringList{"10701", "10711", "10721", "10731", "10741", "10751"}));
    EXPECT_EQ(ids(service->QueryGoods(QStringLiteral("NAME_;CODE_"), QStringLiteral("可乐"), true),
                  QStringLiteral("Goods")),
              QStringList{"10701"});
    EXPECT_EQ(ids(service->QueryGoods(QStringLiteral("CODE_"), QStringLiteral("001X"), false), QStringLiteral("Goods")),
              (QStringList{"10702", "10722", "10732"}));
}

// Both lookups are static and need only a dataset with parameters, so no service or login is
// involved. The IN lists merely hold the parameters; neither dataset is opened.
TEST_F(SuperServiceTest, SessionAndShopParametersAreFoundByTheirUsualNames)
{
    TestSupport::Database db(database);
    TIBCConnection &c = db.Connection();
    TDADataset one(c, QStringLiteral("SELECT ID_ FROM GOODS WHERE ID_ IN (:ASESSIONID, :SHOP_ID, :ASHOP_ID)"));
    ASSERT_TRUE(TqzSuperService::FindSessionIdParam(one));
    EXPECT_EQ(TqzSuperService::FindSessionIdParam(one)->Name(), QStringLiteral("ASESSIONID"));
    EXPECT_EQ(TqzSuperService::FindShopIdParam(one)->Name(), QStringLiteral("SHOP_ID"));
    // ASESSIONID stands first in the text, yet SESSIONID is returned: the plain name wins over the
    // one with the prefix, whatever their order. Without a shop parameter the result is null,
    // which a caller has to expect.
    TDADataset both(c, QStringLiteral("SELECT ID_ FROM GOODS WHERE ID_ IN (:ASESSIONID, :SESSIONID)"));
    EXPECT_EQ(TqzSuperService::FindSessionIdParam(both)->Name(), QStringLiteral("SESSIONID"));
    EXPECT_EQ(TqzSuperService::FindShopIdParam(both), nullptr);
}

// Reads the definition that the library serves and collects the names in document order. The
// services of the used libraries must come before qzTestService, which builds on them.
TEST(ServiceLibraryUsesTest, TheServedDefinitionHoldsTheUsedLibrariesFirst)
{
    QXmlStreamReader xml(qzServiceTestLib::Definition());
    QStringList services, structs;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"Service")
            services << xml.attributes().value(QStringLiteral("Name")).toString();
        else if (xml.name() == u"Struct")
            structs << xml.attributes().value(QStringLiteral("Name")).toString();
    }
    // The reader also reports its end after an error, so the loop stops at faulty XML as if it
    // were complete. This check has to come before the lists are compared.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(services, (QStringList{"DataAbstractService", "BaseLoginService", "SimpleLoginService",
                                     "MultiDbLoginService", "MultiDbLoginServiceV5", "qzMessageService",
                                     "qzTestService"}));
    EXPECT_EQ(structs.first(), QStringLiteral("DataParameter"));
    EXPECT_TRUE(structs.contains(QStringLiteral("GoodsInfo")));
    // The used libraries' classes are theirs, not made again.
    EXPECT_EQ(&IntArray::StaticTypeInfo(), &IntArray_Info);
    // 14 inherited operations and the 9 that TqzTestService adds. The inherited ones come first,
    // so index 14 is the first of its own, WhoAmI.
    EXPECT_EQ(TqzTestService_Invoker::ServiceInfo().operations.size(), 14u + 9u);
    EXPECT_STREQ(TqzTestService_Invoker::ServiceInfo().operations[14].name, "WhoAmI");
}

} // namespace
