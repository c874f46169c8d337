// The system service over 127.0.0.1, each test on a copy of the demo
// profile: the DB config, the period operations and the sole-user rule,
// month and year closings on bills posted by the profile's engine, ids,
// table columns, bill types, permits, the print log, commission plans,
// clients' SQL and backups.

#include "BillFixture.h"
#include "DemoProfileRows.h"
#include "FirebirdTools.h"

#include "RemoteRefusal.h"
#include "TestFolders.h"

#include "qzServerLocks.h"
#include "qzServerObject.h"
#include "qzXml.h"

#include "DADelta.h"
#include "TROEventReceiver.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <functional>
#include <mutex>
#include <thread>

namespace {

// The lines the server logs on "qz.server.periods" while it lives; the
// others go on as before.
class PeriodsLog
{
public:
    // The handler Qt takes is a plain function, so what it collects lives in statics. The lines of
    // an earlier object are cleared here before the handler goes in; hence one object at a time: a
    // second would remember handle itself as the previous handler, and handle would then call
    // itself without end.
    PeriodsLog()
    {
        {
            const std::lock_guard lock(s_mutex);
            s_lines.clear();
        }
        s_previous = qInstallMessageHandler(&PeriodsLog::handle);
    }
    // Puts back the handler found at construction, so objects of this class and other handler
    // changes have to be undone in the reverse order of their making.
    ~PeriodsLog() { qInstallMessageHandler(s_previous); }
    QStringList Lines() const
    {
        // The server logs from threads of its own while a test reads, so the list is copied under
        // the lock that the handler takes to append.
        const std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Qt may hand over a null category, so that is tested first; the names are then compared
        // by content, not by pointer. The lock ends with this block and is not held while the
        // previous handler runs, which may itself log and so come back here.
        if (context.category && QByteArrayView(context.category) == "qz.server.periods") {
            const std::lock_guard lock(s_mutex);
            s_lines << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    // The handler that was installed before, null when there was none to call. It receives every
    // line, the collected ones included.
    static inline QtMessageHandler s_previous = nullptr;
};

// Row ids in the demo profile: the partners, the goods and the store house that the bills below
// are made of.
constexpr qint64 kVendor = 10801;
constexpr qint64 kCustomer = 10803; // 东方便利店
constexpr qint64 kCola = 10701;
constexpr qint64 kMainStore = 10301;

// A client of the system service that hears the server's messages.
class SystemClient : public ISendMessageSink
{
public:
    // One client as the server sees it: the session is registered under the channel's client id,
    // and the service and the event receiver then share that channel, so calls and broadcasts
    // belong to the same login. The receiver is given this object's address, so a client must stay
    // where it was built; the fixture hands it out by pointer.
    SystemClient(const QString &profile, qint64 userId, const QString &userName)
        : channel(ServerTest::NewChannel())
    {
        // The session is entered directly under the client id, without a password, and before the
        // first call, which the server would otherwise take as coming from nobody.
        ServerTest::LogIn(channel->ClientID(), userId, profile, userName);
        service = CoqzSystemService::Create(std::make_shared<TROBinMessage>(), channel);
        receiver.SetChannel(channel);
        receiver.SetServiceName(QStringLiteral("qzMessageService"));
        receiver.RegisterEventHandler(this, QStringLiteral("SendMessageSink"));
    }
    void NotifyMessage(const QString &AMessageXMLString) override { received << AMessageXMLString; }
    // The configuration changes heard since the last look.
    int ConfigChanges()
    {
        // Fetches the waiting events first, since NotifyMessage fills the list from there. Then
        // the list is emptied, other kinds of messages too, so a second call counts just what came
        // in between; tests also call it to drop broadcasts they don't want to count.
        receiver.CheckEvents();
        const int count = int(received.filter(QStringLiteral("mtSysConfigChanged")).size());
        received.clear();
        return count;
    }
    // Lets a test write (*admin)->Call() for the remote service, while admin->ConfigChanges()
    // reaches the client object itself.
    IqzSystemService *operator->() { return service.get(); }

    // Members are destroyed in reverse order, so the receiver and the service go before this
    // reference to the channel they work over.
    std::shared_ptr<TROSuperTcpChannel> channel;
    std::shared_ptr<IqzSystemService> service;
    TROEventReceiver receiver;
    QStringList received;
};

// Tests act through two doors: clients call the service over their channels, while db reads and
// writes the profile's database file directly, to arrange rows and to check what a call really
// stored. What is written through db passes none of the service's checks and sends no broadcast.
class qzSystemService : public BillFixture
{
protected:
    // The demo ships opened for business; these tests open, close and reset
    // the books of a profile as the template leaves it, not yet opened.
    void SetUp() override
    {
        BillFixture::SetUp();
        // Without this the first OpenBusiness of a test would be refused, as a second opening of
        // the same books is.
        TestSupport::UnopenBusiness(file);
    }
    // User id 0 is the administrator in these tests; the calls reserved to him take a session with
    // this id.
    std::unique_ptr<SystemClient> Admin() { return Client(0, QStringLiteral("超级用户")); }
    std::unique_ptr<SystemClient> Clerk() { return Client(kClerk, QStringLiteral("张三")); }
    std::unique_ptr<SystemClient> Client(qint64 userId, const QString &userName)
    {
        auto client = std::make_unique<SystemClient>(profile, userId, userName);
        // Gives the new session its ids up front. A test that checks the numbers the server gives
        // out has to build a SystemClient itself, as IdsColumnsAndBillTypes does.
        IssueFixedIds(client->channel->ClientID());
        return client;
    }

    // Reads the stored text straight from the table, so a test can tell what is stored from what
    // LoadDBConfig makes of it: a stored 1 is loaded as True.
    QString Config(const QString &name, qint64 shop = 2)
    {
        return Value(QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = ? AND SHOPID = ?"), {name, shop})
            .toString();
    }
    void SetConfig(const QString &name, const QString &value)
    {
        // Changes an existing row of shop 2 and adds none: a name without a row stays without one.
        // The service is not involved, so values it would refuse can be planted here.
        db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = ? WHERE NAME_ = ? AND SHOPID = 2"), {value, name});
    }
    // The text of an element of a DB config text; a null text when the
    // element is missing.
    static QString Element(const QString &xml, const QString &name)
    {
        const QDomDocument document = qzXml::XmlFromText(xml);
        const QDomElement e = document.documentElement().firstChildElement(name);
        // Keeps a missing element apart from an empty one. The text of an empty element may itself
        // be a null string, so it is turned into an empty, non-null one; a check with isNull()
        // then means that the element is not there.
        return e.isNull() ? QString() : e.text().isNull() ? QStringLiteral("") : e.text();
    }

    // A bill of the demo's shop and one line in the goods' base unit,
    // posted by the profile's engine; answers its refusal, empty when it
    // posted.
    QString Post(qint64 id, qint64 typeId, const QDate &date, qint64 partner, double qty, double price, int inOut)
    {
        // Writes the bill with status 0 at 10:00 of its day, and the amount as quantity times
        // price: 120 at 1.9 gives 228. Nothing is booked until the procedure below runs.
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "PARTNER_ID, TOTALMONEY, DESTSTOREHOUSE_ID) VALUES (?, ?, ?, ?, 2, 0, ?, ?, ?)"),
                 {id, QStringLiteral("B%1").arg(id), QDateTime(date, QTime(10, 0)), typeId, partner, qty * price,
                  kMainStore});
        // The line takes the bill's id plus one, so callers leave a gap between bill ids (40100,
        // 40110). The rate of 1 and the discount rate of 100 leave quantity and price as given;
        // inOut is 1 for goods coming in and -1 for goods going out.
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                                "VALUES (?, ?, ?, ?, 1, ?, ?, 100, ?, ?, ?, ?, 1)"),
                 {id + 1, id, kCola, kCola, qty, price, price, qty * price, inOut, kMainStore});
        // The procedure's answer is the refusal text. A refused bill leaves its two rows behind,
        // unposted, so a later attempt needs another id, as 40130 and 40140 show.
        return Value(QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(?, 0, '', 0, 1)"), {id}).toString();
    }
    // Amounts to the cent: sums of doubles differ in their last bits.
    static void ExpectAmounts(const QList<double> &actual, const QList<double> &expected, const QString &what = {})
    {
        // The sizes are asserted before the loop so that the shorter list is not read past its
        // end. The assertion leaves this helper only; the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6) << what.toStdString() << " #" << i;
    }
    // After a month closing: its copy holds every account of the shop, each
    // account with children holding the sums of its children, and the
    // accounts hold what a recalculation from the credences gives.
    void ExpectClosingConsistent(qint64 history)
    {
        // One copied row for each account of shop 2, accounts without any movement included.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCE WHERE HISTORYID = %1").arg(history)),
                  Count(QStringLiteral("SELECT COUNT(*) FROM ACCOUNT WHERE SHOP_ID = 2")));
        // Counts the accounts that break a rule, so 0 is the good answer. An account that names
        // itself as its parent is not taken as its own child. The remainder is checked with the
        // account's direction: a payable with a credit of 228 rises by 228, as (0 - 228) times a
        // direction of -1.
        const QString childSums = QStringLiteral(
            "SELECT COUNT(*) FROM MONTHBALANCE P WHERE P.HISTORYID = %1 AND EXISTS (SELECT 1 FROM MONTHBALANCE C "
            "WHERE C.HISTORYID = P.HISTORYID AND C.PARENT_ID = P.ID_ AND C.ID_ <> P.ID_) AND ("
            "ABS(P.INIDEBIT - (SELECT SUM(C.INIDEBIT) FROM MONTHBALANCE C WHERE C.HISTORYID = P.HISTORYID "
            "AND C.PARENT_ID = P.ID_ AND C.ID_ <> P.ID_)) > 0.000001 OR "
            "ABS(P.DEBIT - (SELECT SUM(C.DEBIT) FROM MONTHBALANCE C WHERE C.HISTORYID = P.HISTORYID "
            "AND C.PARENT_ID = P.ID_ AND C.ID_ <> P.ID_)) > 0.000001 OR "
            "ABS(P.CREDIT - (SELECT SUM(C.CREDIT) FROM MONTHBALANCE C WHERE C.HISTORYID = P.HISTORYID "
            "AND C.PARENT_ID = P.ID_ AND C.ID_ <> P.ID_)) > 0.000001 OR "
            "ABS(P.TOTALREMAIN - (P.INIDEBIT - P.INICREDIT + P.DEBIT - P.CREDIT) * P.DIRECTION) > 0.000001)");
        // Makes the next check mean something: with no account that has children, a count of 0
        // would say nothing about the sums.
        EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCE P WHERE P.HISTORYID = %1 AND EXISTS "
                                       "(SELECT 1 FROM MONTHBALANCE C WHERE C.HISTORYID = P.HISTORYID AND C.PARENT_ID = P.ID_ "
                                       "AND C.ID_ <> P.ID_)")
                            .arg(history)),
                  0);
        EXPECT_EQ(Count(childSums.arg(history)), 0);
        // All accounts of the shop as one text, in the order of their ids. Amounts are rounded to
        // four decimals first, so a difference in the last bits of a double is not taken for a
        // change.
        const QString amounts = QStringLiteral(
            "SELECT LIST(CODE_ || ':' || CAST(ROUND(INIDEBIT, 4) AS NUMERIC(18, 4)) || '/' || "
            "CAST(ROUND(INICREDIT, 4) AS NUMERIC(18, 4)) || '/' || CAST(ROUND(DEBIT, 4) AS NUMERIC(18, 4)) || '/' || "
            "CAST(ROUND(CREDIT, 4) AS NUMERIC(18, 4)) || '/' || CAST(ROUND(TOTALREMAIN, 4) AS NUMERIC(18, 4)), ' ') "
            "FROM (SELECT * FROM ACCOUNT WHERE SHOP_ID = 2 ORDER BY ID_)");
        const QString closed = Value(amounts).toString();
        // Works on the live accounts, not on the copy. The closing has already moved them to the
        // new period, and a recalculation must arrive at the very same amounts; so a test can go
        // on with them afterwards.
        db->Exec(QStringLiteral("EXECUTE PROCEDURE P_ACCOUNT_RECALC"));
        EXPECT_EQ(Value(amounts).toString(), closed);
    }
    // An account of the shop: DEBIT, CREDIT, INIREMAIN, TOTALREMAIN.
    QList<double> Account(const QString &table, const QString &code, const QString &extra = QString())
    {
        // The order of the answer matters to the callers: index 2 is the opening amount and index
        // 3 the remainder. The extra condition narrows MONTHBALANCE to one closing, without which
        // several closed months would all match. It and the table name go into the SQL as text, so
        // they must come from the test itself.
        QList<double> values;
        for (const char *column : {"DEBIT", "CREDIT", "INIREMAIN", "TOTALREMAIN"})
            values << Value(QStringLiteral("SELECT %1 FROM %2 WHERE CODE_ = ? AND SHOP_ID = 2 %3")
                                .arg(QLatin1String(column), table, extra),
                            {code})
                          .toDouble();
        return values;
    }
};

// --- the DB config -------------------------------------------------------------------------

TEST_F(qzSystemService, DBConfigValuesLoadInTheirFixedForms)
{
    // Neither 1 nor 0: the load answers False for it, so of the two booleans planted here just the
    // stored 1 comes back as True.
    SetConfig(QStringLiteral("CanMultiInfo"), QStringLiteral("2"));
    SetConfig(QStringLiteral("CanNegtiveStock"), QStringLiteral("1"));
    // A stored 0 stands for no date; the element is still there in the answer, but empty.
    SetConfig(QStringLiteral("LastOpenBusinessDateTime"), QStringLiteral("0"));
    db->Exec(QStringLiteral("INSERT INTO SYSCONFIG (ID_, NAME_, CURVALUE, SHOPID, CONFIGTYPE) "
                            "VALUES (40001, 'NoSuchOption', '1', 2, 0)"));
    const auto admin = Admin();
    // Rates as stored and as loaded: no zero before the point (0.17 is .17), small values with an
    // exponent (1E-6), and text that is no number read as 0. A boolean is stricter, as the end of
    // this test shows.
    const struct {
        const char *stored;
        const char *loaded;
    } rates[] = {{"0.17", ".17"}, {"17", "17"}, {"0", "0"}, {"0.000001", "1E-6"}, {"abc", "0"}};
    for (const auto &rate : rates) {
        SetConfig(QStringLiteral("DefaultTaxRate"), QLatin1String(rate.stored));
        const QString xml = (*admin)->LoadDBConfig(2);
        EXPECT_EQ(Element(xml, QStringLiteral("DefaultTaxRate")), QLatin1String(rate.loaded)) << rate.stored;
    }
    const QString xml = (*admin)->LoadDBConfig(2);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>")));
    EXPECT_EQ(Element(xml, QStringLiteral("CanMultiInfo")), QStringLiteral("False"));
    EXPECT_EQ(Element(xml, QStringLiteral("CanNegtiveStock")), QStringLiteral("True"));
    EXPECT_EQ(Element(xml, QStringLiteral("LastOpenBusinessDateTime")), QStringLiteral(""));
    // A row whose name is no known option is left out of the answer altogether, which Element
    // tells from an empty value by its null text.
    EXPECT_TRUE(Element(xml, QStringLiteral("NoSuchOption")).isNull());
    EXPECT_TRUE(Element(xml, QStringLiteral("ProfileVersion")).isNull()) << "not an option of the DB config";

    // A shop without rows: an empty root.
    EXPECT_FALSE((*admin)->LoadDBConfig(99).contains(QStringLiteral("<CanMultiInfo")));
    EXPECT_TRUE((*admin)->LoadDBConfig(99).contains(QStringLiteral("<Root/>")));

    // A boolean that is no number fails the load, and says which.
    SetConfig(QStringLiteral("CanMultiInfo"), QStringLiteral("yes"));
    // The row written just before is an ordinary option with a value no integer can be read from.
    // The whole load is refused instead of answering a default, and the text names the option and
    // the value so that it can be found.
    EXPECT_EQ(RemoteRefusal([&] { (*admin)->LoadDBConfig(2); }),
              QStringLiteral("系统配置CanMultiInfo的值有误：“yes”不是有效的整数！"));
}

// Both clients exist before the first load, so both can hear the broadcast that the rewriting of
// the date causes. The numbers count days: 56262 is 2012-12-01, and 56261, used further below, is
// the day before.
TEST_F(qzSystemService, ADateStoredAsTextIsStoredBackAsItsDayNumberWithOneBroadcast)
{
    SetConfig(QStringLiteral("PeromidBeginDate"), QStringLiteral("2012-12-01"));
    const auto admin = Admin();
    const auto clerk = Clerk();
    EXPECT_EQ(Element((*admin)->LoadDBConfig(2), QStringLiteral("PeromidBeginDate")), QStringLiteral("56262"));
    // Reading has changed the table: the text is replaced by the number, which is why a mere load
    // sends a broadcast here.
    EXPECT_EQ(Config(QStringLiteral("PeromidBeginDate")), QStringLiteral("56262"));
    EXPECT_EQ(admin->ConfigChanges(), 1);
    EXPECT_EQ(clerk->ConfigChanges(), 1);

    // The second load finds a number and has nothing to rewrite, so nobody is told anything. The
    // counts below start from zero because ConfigChanges emptied the lists above.
    EXPECT_EQ(Element((*clerk)->LoadDBConfig(2), QStringLiteral("PeromidBeginDate")), QStringLiteral("56262"));
    EXPECT_EQ(admin->ConfigChanges(), 0);
    EXPECT_EQ(clerk->ConfigChanges(), 0);
}

// Follows a save through its three stages: the known fields are turned into their stored forms,
// rows are updated or added, and one broadcast goes out for the whole call. When one field is
// refused none of this remains.
TEST_F(qzSystemService, SavingTheDBConfigStoresKnownFieldsAllOrNone)
{
    const auto admin = Admin();
    (*admin)->SaveDBConfig(2, QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>"
                                             "<CanMultiInfo>True</CanMultiInfo><DefaultTaxRate>0.13</DefaultTaxRate>"
                                             "<PriceFormat>0.00元</PriceFormat><NoSuchOption>1</NoSuchOption>"
                                             "</Root>"));
    // The load's form and the stored form differ: True goes in as 1 and 0.13 as .13, while a
    // format text is kept letter for letter. The unknown field is passed over without an error and
    // gets no row.
    EXPECT_EQ(Config(QStringLiteral("CanMultiInfo")), QStringLiteral("1"));
    EXPECT_EQ(Config(QStringLiteral("DefaultTaxRate")), QStringLiteral(".13"));
    EXPECT_EQ(Config(QStringLiteral("PriceFormat")), QStringLiteral("0.00元"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SYSCONFIG WHERE NAME_ = 'NoSuchOption'")), 0);
    // One message for the call, though three options changed.
    EXPECT_EQ(admin->ConfigChanges(), 1);

    // A date keeps its time of day (15:30 of 2012-12-01) to six decimals.
    (*admin)->SaveDBConfig(2, QStringLiteral("<Root><LastOpenBusinessDateTime>56262.6458333333</LastOpenBusinessDateTime>"
                                             "<PeromidBeginDate>56262.000000</PeromidBeginDate></Root>"));
    // 15:30 is 930 of the day's 1440 minutes, or 0.6458333 of a day, cut to 56262.645833. A date
    // without a time loses its zeros and its point: 56262.000000 is stored as 56262.
    EXPECT_EQ(Config(QStringLiteral("LastOpenBusinessDateTime")), QStringLiteral("56262.645833"));
    EXPECT_EQ(Config(QStringLiteral("PeromidBeginDate")), QStringLiteral("56262"));
    EXPECT_EQ(Element((*admin)->LoadDBConfig(2), QStringLiteral("LastOpenBusinessDateTime")), QStringLiteral("56262.645833"));

    // A shop without the row gets one.
    (*admin)->SaveDBConfig(7, QStringLiteral("<Root><MultiUnitsMode>2</MultiUnitsMode></Root>"));
    EXPECT_EQ(Config(QStringLiteral("MultiUnitsMode"), 7), QStringLiteral("2"));
    EXPECT_EQ(Element((*admin)->LoadDBConfig(7), QStringLiteral("MultiUnitsMode")), QStringLiteral("2"));

    // A value too long for the table is refused and nothing of the call is stored.
    admin->ConfigChanges();
    // The field that fits stands before the one that is too long (101 characters), so a save that
    // stored field by field would already have written CanMultiInfo as 0. The call just above
    // drops the broadcasts of the earlier saves, so the count at the end belongs to this one.
    const QString refusal = RemoteRefusal([&] {
        (*admin)->SaveDBConfig(2, QStringLiteral("<Root><CanMultiInfo>False</CanMultiInfo><QtyFormat>%1</QtyFormat></Root>")
                                      .arg(QString(101, u'0')));
    });
    EXPECT_TRUE(refusal.contains(QStringLiteral("QtyFormat"))) << refusal.toStdString();
    EXPECT_EQ(Config(QStringLiteral("CanMultiInfo")), QStringLiteral("1"));
    EXPECT_EQ(admin->ConfigChanges(), 0);
}

// The days of the VIP birthday prompt go to every client, which asks for
// the members with them: they are held to the prompt's bounds where stored
// and where read, and an integer beyond 32 bits is no integer of the
// config (it would fail every later load).
TEST_F(qzSystemService, TheBirthdayPromptsDaysStayWithinTheirBounds)
{
    const auto admin = Admin();
    // The name goes into both the opening and the closing tag, and each call saves a single option
    // of shop 2.
    const auto save = [&](const QString &name, const QString &value) {
        (*admin)->SaveDBConfig(2, QStringLiteral("<Root><%1>%2</%1></Root>").arg(name, value));
    };
    const QString days = QStringLiteral("VIPBirthPromptBeforeDays");
    // One day past the upper bound, one below the lower, and the largest 32-bit integer. The last
    // is still an integer of the config, so the bound refuses it and not the reading of the
    // number.
    for (const char *beyond : {"367", "-1", "2147483647"})
        EXPECT_EQ(RemoteRefusal([&] { save(days, QLatin1String(beyond)); }),
                  QStringLiteral("会员生日提前提醒的天数必须在0到366之间！"))
            << beyond;
    EXPECT_EQ(Config(days), QStringLiteral("1"));
    save(days, QStringLiteral("366"));
    EXPECT_EQ(Element((*admin)->LoadDBConfig(2), days), QStringLiteral("366"));

    // Written beyond them before they were checked.
    for (const auto &[stored, loaded] : {std::pair{"100000", "366"}, std::pair{"-5", "0"}}) {
        // Planted past the service, as a save would refuse them. The load does not fail on such
        // rows but moves them to the nearest bound: 100000 becomes 366 and -5 becomes 0.
        SetConfig(days, QLatin1String(stored));
        EXPECT_EQ(Element((*admin)->LoadDBConfig(2), days), QLatin1String(loaded)) << stored;
    }

    // This is 2 to the power of 32, plus 1. Cut to 32 bits it would come out as 1; the stored 0
    // shows that it is taken as no integer at all.
    save(QStringLiteral("BillPrintCountForPrompt"), QStringLiteral("4294967297"));
    EXPECT_EQ(Config(QStringLiteral("BillPrintCountForPrompt")), QStringLiteral("0"));
    EXPECT_EQ(Element((*admin)->LoadDBConfig(2), QStringLiteral("BillPrintCountForPrompt")), QStringLiteral("0"));
}

// --- periods -------------------------------------------------------------------------------

TEST_F(qzSystemService, PeriodOperationsRefuseWhileAnotherSessionWorksOnTheProfile)
{
    const auto admin = Admin();
    // The clerk does nothing; being logged in to the profile is enough to hold off each operation
    // below. Not const, since the second half of the test lets go of it.
    auto clerk = Clerk();
    const RODateTime day = RODateTime::fromDateTime(QDate(2012, 11, 30));
    // Each operation has a refusal text of its own, punctuation included, except that the year
    // closing answers with the same words as the reset.
    const struct {
        const char *operation;
        std::function<void()> call;
        const char *refusal;
    } cases[] = {
        {"OpenBusiness", [&] { (*admin)->OpenBusiness(2, day); },
         "系统检查到有其它客户端程序正在操作本账套，不能进行开账操作!"},
        {"MonthBalance", [&] { (*admin)->MonthBalance(QStringLiteral("十一月"), day, QString(), 2); },
         "系统检查到有其它客户端程序正在操作本账套，不能进行月结操作!"},
        {"UnMonthBalance", [&] { (*admin)->UnMonthBalance(1, 2); },
         "系统检查到有其它客户端程序正在操作本账套，不能进行反月结操作"},
        {"ProfileReset", [&] { (*admin)->ProfileReset(2, true, true, true); },
         "系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！"},
        {"YearBalance", [&] { (*admin)->YearBalance(true, true, true, true); },
         "系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！"},
    };
    const QString backups = ServerObject().GetBackupPath();
    for (const auto &c : cases)
        EXPECT_EQ(RemoteRefusal(c.call), QString::fromUtf8(c.refusal)) << c.operation;
    // A refusal has to come before any work: the books are still closed, no month is recorded, and
    // the year closing has not yet written its backup.
    EXPECT_EQ(Config(QStringLiteral("BusinessOpened")), QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCEHISTORY")), 0);
    EXPECT_TRUE(QDir(backups).entryList({QStringLiteral("%1*").arg(profile)}).isEmpty());

    // A session of another profile does not count; the caller's own does.
    clerk.reset();
    // Drops all sessions, the first administrator's too, so his client is of no further use and a
    // new one is made below.
    ServerTest::LogOutEveryone();
    const QString other = ServerTest::CopyDemoProfile(QStringLiteral("OtherSystem.WDB"));
    // Both profiles are named in the one list, so that logins to either can be served.
    ServerTest::ListProfiles({{profile, file}, {QStringLiteral("另一账套"), other}});
    // Logged in to the other profile while the opening runs, and it must not stand in the way,
    // since sessions are counted per profile.
    SystemClient elsewhere(QStringLiteral("另一账套"), 0, QStringLiteral("超级用户"));
    const auto alone = Admin();
    (*alone)->OpenBusiness(2, day);
    EXPECT_EQ(Config(QStringLiteral("BusinessOpened")), QStringLiteral("1"));
    // The period begins on the very day given, 2012-11-30.
    EXPECT_EQ(Config(QStringLiteral("PeromidBeginDate")), QStringLiteral("56261"));
    EXPECT_EQ(RemoteRefusal([&] { (*alone)->OpenBusiness(2, day); }), QStringLiteral("本账套已经开账，不能再次开账！"));
}

// Bills are posted on both sides of the closing date; closing parts them into two periods, undoing
// joins them again, and two closings in a row must carry the amounts on. Amounts are compared with
// those of the untouched demo, so its opening amounts need not be known.
TEST_F(qzSystemService, MonthClosingKeepsTheMonthsAccountsAndUnclosingRestoresThem)
{
    const QList<double> stockBefore = Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243"));
    const QList<double> receivableBefore = Account(QStringLiteral("ACCOUNT"), QStringLiteral("1131"));
    const QList<double> payableBefore = Account(QStringLiteral("ACCOUNT"), QStringLiteral("2121"));
    // 120 bottles at 1.9 on credit join the demo's 240 at 1.6: 1.7 each.
    ASSERT_EQ(Post(40100, kPurchase, QDate(2012, 11, 10), kVendor, 120, 1.9, 1), QString());
    // 240 at 1.6 is 384 and 120 at 1.9 is 228: 612 for 360 bottles, or 1.7 each. 100 of them cost
    // 170, and the 10 of December cost 17.
    ASSERT_EQ(Post(40110, kSale, QDate(2012, 11, 20), kCustomer, 100, 3, -1), QString()); // cost 170
    ASSERT_EQ(Post(40120, kSale, QDate(2012, 12, 5), kCustomer, 10, 3, -1), QString());   // after the closing: 17

    const auto admin = Admin();
    (*admin)->MonthBalance(QStringLiteral("2012年11月"), RODateTime::fromDateTime(QDate(2012, 11, 30)),
                           QStringLiteral("备注"), 2);
    // The closing does not answer its id, so it is read from the history; it picks out the rows of
    // this month in MONTHBALANCE and names the month to undo.
    const qint64 history = Value(QStringLiteral("SELECT ID_ FROM MONTHBALANCEHISTORY WHERE MOTION = 0")).toLongLong();
    const QString inHistory = QStringLiteral("AND HISTORYID = %1").arg(history);
    const double stockOpening = stockBefore[2], receivableOpening = receivableBefore[2];
    const double payableOpening = payableBefore[2];
    const QList<double> closedStock = Account(QStringLiteral("MONTHBALANCE"), QStringLiteral("1243"), inHistory);
    // The stock account took in 228 and gave out 170, so it ends 58 above its opening. The
    // December cost of 17 must not show up here.
    ExpectAmounts(closedStock, {228, 170, stockOpening, stockOpening + 58});
    const QList<double> closedReceivable = Account(QStringLiteral("MONTHBALANCE"), QStringLiteral("1131"), inHistory);
    // The customer owes 100 times 3 for the November sale; the December sale of 30 belongs to the
    // next period.
    ExpectAmounts(closedReceivable, {300, 0, receivableOpening, receivableOpening + 300});
    const QList<double> closedPayable = Account(QStringLiteral("MONTHBALANCE"), QStringLiteral("2121"), inHistory);
    ExpectAmounts(closedPayable, {0, 228, payableOpening, payableOpening + 228});
    // The new period holds what followed, on the closing amounts.
    ExpectAmounts(Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243")),
                  {0, 17, stockOpening + 58, stockOpening + 41});
    ExpectClosingConsistent(history);

    // The history as clients read it, and the account's periods.
    const ROBinary periods = (*admin)->GetMonthBalanceHistoryData(2);
    EXPECT_EQ(Column(periods, "MONTHBALANCEHISTORY", "BALANCETYPE"), QStringList{"月结存"});
    EXPECT_EQ(Column(periods, "MONTHBALANCEHISTORY", "BALANCEYEAR"), QStringList{"2012"});
    const ROBinary accountPeriods = (*admin)->GetAccountHistoryData(QStringLiteral("1243"), 2);
    // The closed month under the name it was given, then the running period, which has no row in
    // the history.
    EXPECT_EQ(Column(accountPeriods, "ACCOUNTHISTORY", "NAME_"), (QStringList{"2012年11月", "本期"}));

    // A bill dated inside the closed month is refused; a later one posts.
    EXPECT_EQ(Post(40130, kPurchase, QDate(2012, 11, 25), kVendor, 1, 2, 1), QStringLiteral("单据日期不能小于本期开始日期！"));
    // An id that no closing carries. It is refused by itself, with the real closing left in place
    // for the step below.
    EXPECT_EQ(RemoteRefusal([&] { (*admin)->UnMonthBalance(history + 999, 2); }),
              QStringLiteral("找不到要反月结存的月结存记录！"));

    (*admin)->UnMonthBalance(history, 2);
    // Undoing adds the two periods up again: credits of 170 and 17 make 187, and the opening
    // amount is once more that of before November. The remainder stays at 58 less 17, or 41, above
    // it.
    ExpectAmounts(Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243")),
                  {stockBefore[0] + 228, stockBefore[1] + 187, stockOpening, stockOpening + 41});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCE")), 0);
    // The copied amounts are gone, but the history keeps the closing and gets a second entry for
    // its undoing.
    EXPECT_EQ(Column((*admin)->GetMonthBalanceHistoryData(2), "MONTHBALANCEHISTORY", "BALANCETYPE"),
              (QStringList{"月结存", "反月结存"}));
    EXPECT_EQ(Column((*admin)->GetAccountHistoryData(QStringLiteral("1243"), 2), "ACCOUNTHISTORY", "NAME_"),
              QStringList{"本期"});
    // The same date that was refused while November was closed. This bottle also puts one more
    // purchase into the month that is closed again below.
    EXPECT_EQ(Post(40140, kPurchase, QDate(2012, 11, 25), kVendor, 1, 2, 1), QString());

    // Two months closed one after the other: the second opens on the
    // first's closing amounts and holds only the sale that followed.
    (*admin)->MonthBalance(QStringLiteral("2012年11月"), RODateTime::fromDateTime(QDate(2012, 11, 30)), QString(), 2);
    // The undone closing is still in the history, so the newest id has to be taken; a plain read
    // could answer the first one.
    const qint64 november =
        Value(QStringLiteral("SELECT MAX(ID_) FROM MONTHBALANCEHISTORY WHERE MOTION = 0")).toLongLong();
    (*admin)->MonthBalance(QStringLiteral("2012年12月"), RODateTime::fromDateTime(QDate(2012, 12, 31)), QString(), 2);
    const qint64 december =
        Value(QStringLiteral("SELECT MAX(ID_) FROM MONTHBALANCEHISTORY WHERE MOTION = 0")).toLongLong();
    // Index 3 is the remainder with which November closed, and so the amount on which December
    // must open.
    const double novemberClosing = Account(QStringLiteral("MONTHBALANCE"), QStringLiteral("1243"),
                                           QStringLiteral("AND HISTORYID = %1").arg(november))[3];
    // The cost is read from the postings instead of being taken as 17: the extra bottle at 2
    // belongs to the same goods and may shift the average a little, for which the next check
    // leaves 0.05.
    const double saleCost = Value(QStringLiteral("SELECT SUM(CR.CREDIT) FROM CREDENCE CR JOIN ACCOUNT A ON A.ID_ = "
                                                 "CR.ACCOUNT_ID WHERE CR.BILL_ID = 40120 AND A.CODE_ = '1243'"))
                                .toDouble();
    EXPECT_NEAR(saleCost, 17, 0.05);
    ExpectAmounts(Account(QStringLiteral("MONTHBALANCE"), QStringLiteral("1243"),
                          QStringLiteral("AND HISTORYID = %1").arg(december)),
                  {0, saleCost, novemberClosing, novemberClosing - saleCost});
    // Nothing follows December, so the live account has no turnover, and its opening amount equals
    // its remainder.
    ExpectAmounts(Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243")),
                  {0, 0, novemberClosing - saleCost, novemberClosing - saleCost});
    ExpectClosingConsistent(december);
}

// In order: a refusal that must come before the backup, the amounts remembered, a draft with a
// user's own column, the closing itself, and then the new file, the accounts and the backup
// checked against what was remembered. The database file is exchanged on the way, so db has to be
// closed and opened anew.
TEST_F(qzSystemService, YearClosingBacksUpThenMakesTheClosingAmountsTheOpeningOnes)
{
    const auto admin = Admin();
    (*admin)->OpenBusiness(2, RODateTime::fromDateTime(QDate(2012, 11, 1)));
    ASSERT_EQ(Post(40100, kPurchase, QDate(2012, 11, 10), kVendor, 120, 1.9, 1), QString());
    ASSERT_EQ(Post(40110, kSale, QDate(2012, 11, 20), kCustomer, 100, 3, -1), QString());
    // An unposted retail bill is enough to hold off the closing; the empty backup list below shows
    // that this is checked before any file is written. It is deleted again so that the real
    // closing can run.
    Bill(40200, kRetail, 0, QDateTime(QDate(2012, 11, 21), QTime(9, 0)));

    const QDir backups(ServerObject().GetBackupPath());
    const auto backupFiles = [&] { return backups.entryList({QStringLiteral("%1*.WBK").arg(profile)}, QDir::Files); };
    EXPECT_EQ(RemoteRefusal([&] { (*admin)->YearBalance(false, false, false, false); }),
              QStringLiteral("系统检查到有未审核的零售单，不能进行年结存操作！"));
    EXPECT_TRUE(backupFiles().isEmpty());
    db->Exec(QStringLiteral("DELETE FROM BILL WHERE ID_ = 40200"));

    // Quantity and cost sum now, each in a list of its own; after the closing they must stand in
    // INIQTY and INICOSTSUM.
    const QList<QVariantList> stockBefore = {
        {Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {kCola, kMainStore})},
        {Value(QStringLiteral("SELECT COSTSUM FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {kCola, kMainStore})}};
    QMap<QString, double> remains;
    for (const char *code : {"1243", "1131", "2121", "3131"})
        remains[QLatin1String(code)] = Account(QStringLiteral("ACCOUNT"), QLatin1String(code))[3];
    // The year's income less its cost of sales closes to 本年利润.
    remains[QStringLiteral("3131")] += Account(QStringLiteral("ACCOUNT"), QStringLiteral("5101"))[3] -
                                      Account(QStringLiteral("ACCOUNT"), QStringLiteral("5401"))[3];
    const double customerRemain =
        Value(QStringLiteral("SELECT REMAIN FROM PARTNERFINACIAL WHERE PARTNER_ID = ? AND SHOP_ID = 2"), {kCustomer})
            .toDouble();

    // A field the user added stays, and so do the lines of a draft kept,
    // every value as it was.
    db->Exec(QStringLiteral("ALTER TABLE BILLDETAIL ADD USERNOTE VARCHAR(40)"));
    // A draft is the one kind of bill this closing leaves. Its line gets a price with four
    // decimals, a remark and a value in the added column, so a copy that rounds or knows just the
    // standard columns would be noticed.
    Bill(40300, kSale, 0);
    Line(40301, 40300, kCola, 1, 2.5);
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET USERNOTE = '留样', PRICE = 1.2345, REMARK = '草稿' "
                            "WHERE ID_ = 40301"));
    const QString draftLine = QStringLiteral("SELECT * FROM BILLDETAIL WHERE BILL_ID = 40300");
    // Reads all columns, the added one too, and keeps the values for a comparison after the file
    // was replaced.
    const QList<QVariantList> draftLines = TestSupport::RowsOf(db->Connection(), draftLine);
    ASSERT_EQ(draftLines.size(), 1);

    {
        // The closing's log says how it went; the database file is
        // replaced, so nothing else may have it open meanwhile.
        const PeriodsLog log;
        // The test's own connection counts as another user of the file, and the closing would be
        // refused with it open. Nothing may use db until it is made again after the call.
        db.reset();
        (*admin)->YearBalance(true, false, false, false);
        db = std::make_unique<TestSupport::Database>(file);
        EXPECT_TRUE(log.Lines().join(u'\n').contains(QStringLiteral("rows of the bills that stay copied")))
            << log.Lines().join(u'\n').toStdString();
    }
    ASSERT_EQ(backupFiles().size(), 1);
    // The new file writes through to the disk as the old one did, and no
    // part of the closing's work is left beside it.
    EXPECT_EQ(Value(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".rewrite")));
    EXPECT_EQ(TestSupport::RowsOf(db->Connection(), draftLine), draftLines);
    // The two posted bills are gone and the draft is left.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT INIQTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {kCola, kMainStore})
                  .toDouble(),
              stockBefore[0][0].toDouble());
    EXPECT_NEAR(Value(QStringLiteral("SELECT INICOSTSUM FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                      {kCola, kMainStore})
                    .toDouble(),
                stockBefore[1][0].toDouble(), 1e-9);
    // Each remembered account starts the year without turnover, and its opening amount and
    // remainder are both the old remainder.
    for (auto it = remains.cbegin(); it != remains.cend(); ++it) {
        const QList<double> now = Account(QStringLiteral("ACCOUNT"), it.key());
        ExpectAmounts(now, {0, 0, it.value(), it.value()}, it.key());
    }
    EXPECT_NEAR(remains[QStringLiteral("3131")], 300 - 170, 1e-6); // 100 of 360 worth 612 cost 170
    for (const char *code : {"5101", "5401"})
        ExpectAmounts(Account(QStringLiteral("ACCOUNT"), QLatin1String(code)), {0, 0, 0, 0}, QLatin1String(code));
    EXPECT_EQ(Value(QStringLiteral("SELECT INIREMAIN FROM PARTNERFINACIAL WHERE PARTNER_ID = ? AND SHOP_ID = 2"),
                    {kCustomer})
                  .toDouble(),
              customerRemain);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLSTATUS > 0")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STOCKIO")), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT AMESSAGE FROM P_CHECKGOODS_AFTERINI")).toString(), QString());

    // The backup restores with the engine's own tool and holds the year.
    QTemporaryDir restored;
    const QString copy = restored.filePath(QStringLiteral("restored.fdb"));
    FirebirdTools::Restore(backups.filePath(backupFiles().first()), copy);
    // A failed assertion in the helper ends just the helper, so the test has to look for itself
    // before it opens a file that may not be there.
    if (HasFatalFailure())
        return;
    // The two bills that the closing removed from the profile are in the backup, so it was written
    // before they were deleted.
    EXPECT_EQ(TestSupport::Value(copy, QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ IN (40100, 40110)")).toInt(), 2);
}

// A closing that fails leaves the profile as it was, whether it fails in
// its accounting (the stock check: a layer holds more than the stock),
// because its backup cannot be written (a file stands where the backup
// folder goes), while its new file is made (a folder stands in its place)
// or filled (a line of a kept draft cannot be written), or because another
// program has the database open: bills, rows, amounts and the period are
// as they were, the database usable and writing through, nothing left
// beside it. A closing that fails on its own keeps its backup.
TEST_F(qzSystemService, YearClosingThatFailsLeavesTheProfileAsItWas)
{
    const auto admin = Admin();
    (*admin)->OpenBusiness(2, RODateTime::fromDateTime(QDate(2012, 11, 1)));
    ASSERT_EQ(Post(40100, kPurchase, QDate(2012, 11, 10), kVendor, 120, 1.9, 1), QString());
    ASSERT_EQ(Post(40110, kSale, QDate(2012, 11, 20), kCustomer, 100, 3, -1), QString());
    // One value for each thing a half-done closing could have changed: row counts, account and
    // stock sums, partner sums and the start of the period. The sums are joined into texts, so one
    // comparison covers them all.
    const QStringList state = {
        QStringLiteral("SELECT COUNT(*) FROM BILL"),
        QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL"),
        QStringLiteral("SELECT COUNT(*) FROM STOCKIO"),
        QStringLiteral("SELECT COUNT(*) FROM CREDENCE"),
        QStringLiteral("SELECT COUNT(*) FROM STOCK_BATCH"),
        QStringLiteral("SELECT SUM(INIDEBIT) || '/' || SUM(INICREDIT) || '/' || SUM(DEBIT) || '/' || SUM(CREDIT) "
                       "FROM ACCOUNT WHERE SHOP_ID = 2"),
        QStringLiteral("SELECT SUM(INIQTY) || '/' || SUM(INICOSTSUM) FROM STOCK"),
        QStringLiteral("SELECT SUM(INIREMAIN) || '/' || SUM(RECIEVE) || '/' || SUM(PAY) FROM PARTNERFINACIAL"),
        QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = 'PeromidBeginDate' AND SHOPID = 2"),
    };
    const auto snapshot = [&] {
        QStringList values;
        for (const QString &sql : state)
            values << Value(sql).toString();
        return values;
    };
    // With no stock movements there would be nothing for a failed closing to lose.
    ASSERT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM STOCKIO")), 0);
    const QString backupPath = ServerObject().GetBackupPath();
    const auto backupFiles = [&] {
        return QDir(backupPath).entryList({QStringLiteral("%1*.WBK").arg(profile)}, QDir::Files).size();
    };

    // A case sets up its obstacle, names the end of the expected refusal and the number of new
    // backups. That number tells how far the closing came: 0 when it stops before the backup is
    // written, 1 when it fails later.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        std::function<void()> undo;
        const char *refusalEnd;
        qsizetype backupsAfter;
        bool keepOwnConnection = false;
    };
    // The closing builds its new file beside the database under this name, which is where a case
    // can put something in its way.
    const QString rewrite = file + QStringLiteral(".rewrite");
    const QString aside = backupPath + QStringLiteral(".aside");
    const QList<Case> cases = {
        {"the backup folder cannot be made",
         [&] {
             // The real folder is moved aside, not deleted, so earlier backups survive. The undo
             // has to remove the file first, as the folder returns to the same name.
             QDir().rename(backupPath, aside);
             QFile blocker(backupPath);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         [&] {
             QFile::remove(backupPath);
             QDir().rename(aside, backupPath);
         },
         "", 0},
        {"the new file cannot be made", [&] { ASSERT_TRUE(QDir().mkpath(rewrite)); },
         [&] { QDir(rewrite).removeRecursively(); }, "", 1},
        {"a kept line cannot be copied",
         [&] {
             // The draft goes in before the trigger that refuses every new line, or the test's own
             // line would be refused as well. In the closing the trigger then strikes when the
             // kept line is written to the new file.
             Bill(40300, kSale, 0);
             Line(40301, 40300, kCola, 1);
             db->Exec(QStringLiteral("CREATE TRIGGER T_NOLINES FOR BILLDETAIL BEFORE INSERT AS "
                                     "BEGIN EXCEPTION E_QZ_ERROR '明细不能写入'; END"));
         },
         [&] {
             db->Exec(QStringLiteral("DROP TRIGGER T_NOLINES"));
             db->Exec(QStringLiteral("DELETE FROM BILL WHERE ID_ = 40300"));
             db->Exec(QStringLiteral("DELETE FROM BILLDETAIL WHERE BILL_ID = 40300"));
         },
         "明细不能写入", 1},
        {"another program has the database open", [] {}, [] {},
         "账套数据库正被其他程序使用，不能进行年结存操作！", 0, true},
        {"the stock check fails",
         [&] {
             // A layer of 1000 bottles against the 260 that purchase and sale have left. Nothing
             // takes it away again, so this case stays last.
             db->Exec(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM) "
                                     "VALUES (40900, ?, ?, 1000, 1, 1000)"),
                      {kCola, kMainStore});
         },
         [] {}, "的库存数量与批次数量不一致！", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Made before the check for failures, so an obstacle only half set up is cleared away too,
        // as it is on every way out of the loop's body. The undo uses db, which is therefore
        // opened again before the round ends.
        const auto undo = qScopeGuard(c.undo);
        if (HasFatalFailure())
            return;
        // Taken after the obstacle is in place, so that the rows it added count as the state to be
        // kept.
        const QStringList before = snapshot();
        const qsizetype backupsBefore = backupFiles();
        // In the case of another program the open connection of this test plays that program; in
        // the others it must be closed, or they would all fail for that reason.
        if (!c.keepOwnConnection)
            db.reset();
        const QString refusal = RemoteRefusal([&] { (*admin)->YearBalance(true, false, false, false); });
        if (!db)
            db = std::make_unique<TestSupport::Database>(file);
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_TRUE(refusal.endsWith(QString::fromUtf8(c.refusalEnd))) << refusal.toStdString();
        // The text goes to the client, which must not learn the folders of the server, even when
        // the cause is a file that could not be made.
        EXPECT_FALSE(refusal.contains(backupPath) || refusal.contains(QFileInfo(file).absolutePath()))
            << refusal.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(backupFiles() - backupsBefore, c.backupsAfter);
        EXPECT_EQ(Value(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(), 1);
        // Asks for a file and not just for the name: in the second case the folder put there by
        // the test still stands at this point and is removed by the undo.
        EXPECT_FALSE(QFileInfo(rewrite).isFile());
    }
    // The profile is served as before: a bill posts.
    EXPECT_EQ(Post(40120, kPurchase, QDate(2012, 11, 25), kVendor, 10, 2, 1), QString());
}

// Another program that opens the database while the closing works keeps
// its new file from replacing the database: the closing is refused, the
// database is as it was and is served, and the new file is gone.
TEST_F(qzSystemService, YearClosingKeepsTheDatabaseWhenItCannotBeReplaced)
{
    const auto admin = Admin();
    (*admin)->OpenBusiness(2, RODateTime::fromDateTime(QDate(2012, 11, 1)));
    ASSERT_EQ(Post(40100, kPurchase, QDate(2012, 11, 10), kVendor, 120, 1.9, 1), QString());
    // The closing's last write takes seconds, in the new file.
    db->Exec(QStringLiteral("CREATE TRIGGER T_SLOWCLOSING FOR SYSCONFIG AFTER UPDATE AS DECLARE T TIMESTAMP; BEGIN "
                            "IF (UPPER(NEW.NAME_) = 'PEROMIDBEGINDATE') THEN BEGIN T = CAST('NOW' AS TIMESTAMP); "
                            "WHILE (DATEDIFF(MILLISECOND FROM T TO CAST('NOW' AS TIMESTAMP)) < 3000) DO T = T; END END"));
    // Bills, stock movements and opening quantities in one text, compared before and after.
    const QString state = QStringLiteral("SELECT (SELECT COUNT(*) FROM BILL) || '/' || (SELECT COUNT(*) FROM STOCKIO) "
                                         "|| '/' || (SELECT SUM(INIQTY) FROM STOCK) FROM RDB$DATABASE");
    const QString before = Value(state).toString();
    const QString rewrite = file + QStringLiteral(".rewrite");

    // From here the thread below is the one other user of the file. If this connection stayed
    // open, the closing would be refused at its start, and the replacing would not be reached.
    db.reset();
    std::unique_ptr<TestSupport::Database> other;
    // Waits for the new file to appear, at most 12000 times 5 ms or one minute, and then opens the
    // old database. The trigger keeps the closing busy for three seconds in the new file, which
    // leaves time to get in before the files are exchanged.
    std::jthread opener([&] {
        for (int i = 0; i < 12000 && !QFile::exists(rewrite); ++i)
            QThread::msleep(5);
        other = std::make_unique<TestSupport::Database>(file);
    });
    const QString refusal = RemoteRefusal([&] { (*admin)->YearBalance(false, false, false, false); });
    // The thread writes the variable other, so it must have ended before that is read or reset
    // here.
    opener.join();
    EXPECT_EQ(refusal, QStringLiteral("账套数据库正被其他程序使用，不能进行年结存操作！"));
    // Closes the second connection before the test opens its own again.
    other.reset();
    db = std::make_unique<TestSupport::Database>(file);
    EXPECT_EQ(Value(state).toString(), before);
    EXPECT_EQ(Value(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(rewrite));
    // The trigger is in the old file, which is still the one served; left there it would slow each
    // later change of the period's start.
    db->Exec(QStringLiteral("DROP TRIGGER T_SLOWCLOSING"));
    EXPECT_EQ(Post(40110, kSale, QDate(2012, 11, 20), kCustomer, 100, 3, -1), QString());
}

// The purchase and the sale move both quantity and account away from the opening, so a reset that
// did nothing would be noticed. The draft tells the bills a reset removes from those it leaves.
TEST_F(qzSystemService, ProfileResetReturnsTheBooksToTheirOpening)
{
    const QVariant openingQty =
        Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {kCola, kMainStore});
    const double openingStock = Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243"))[3];
    const auto admin = Admin();
    (*admin)->OpenBusiness(2, RODateTime::fromDateTime(QDate(2012, 11, 1)));
    ASSERT_EQ(Post(40100, kPurchase, QDate(2012, 11, 10), kVendor, 120, 1.9, 1), QString());
    ASSERT_EQ(Post(40110, kSale, QDate(2012, 11, 20), kCustomer, 100, 3, -1), QString());
    Bill(40200, kSale, 0);

    (*admin)->ProfileReset(2, true, true, false);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTY FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"), {kCola, kMainStore}),
              openingQty);
    EXPECT_EQ(Account(QStringLiteral("ACCOUNT"), QStringLiteral("1243"))[3], openingStock);
    // Three bills went in, two of them posted.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BILL")), 1) << "the draft stays";
    EXPECT_EQ(Config(QStringLiteral("BusinessOpened")), QStringLiteral("0"));
}

TEST_F(qzSystemService, ProfileResetLeavesTheStockOfAnotherShop)
{
    // A second shop with opening stock of its own, a layer and a serial number.
    db->Exec(QStringLiteral("INSERT INTO SHOP (ID_, NAME_, PY_, CODE_, STOPED) VALUES (40950, '分店', 'FD', '02', 0)"));
    db->Exec(QStringLiteral("INSERT INTO STOREHOUSE (ID_, NAME_, PY_, CODE_, SHOP_ID, STOPED, POSINDEX) "
                            "VALUES (40951, '分店仓库', 'FDCK', '09', 40950, 0, 9)"));
    db->Exec(QStringLiteral("INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, INICOSTPRICE, INICOSTSUM, QTY, "
                            "COSTPRICE, COSTSUM) VALUES (40952, 40951, ?, 7, 2, 14, 7, 2, 14)"),
             {kCola});
    db->Exec(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, HOLDSGOODS) "
                            "VALUES (40953, ?, 40951, 7, 2, 14, 1)"),
             {kCola});
    db->Exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE) "
                            "VALUES (40954, 40951, ?, 'FD-0001')"),
             {kCola});
    // Three counts added up: the stock row, provided its quantity and cost are unchanged, the
    // layer and the serial number. Anything less than 3 means that the reset reached into the
    // other shop.
    const QString theirs = QStringLiteral("SELECT (SELECT COUNT(*) FROM STOCK WHERE STOREHOUSE_ID = 40951 AND QTY = 7 "
                                          "AND COSTSUM = 14) + (SELECT COUNT(*) FROM STOCK_BATCH WHERE "
                                          "STOREHOUSE_ID = 40951) + (SELECT COUNT(*) FROM SEQUENCESTOCK WHERE "
                                          "STOREHOUSEID = 40951) FROM RDB$DATABASE");
    const auto admin = Admin();
    // The order matters: the pass that keeps the opening comes first, as after the other one shop
    // 2 has no stock rows left to keep.
    for (const bool keepOpening : {true, false}) {
        SCOPED_TRACE(keepOpening ? "keeping the opening" : "from nothing");
        (*admin)->ProfileReset(2, keepOpening, false, false);
        EXPECT_EQ(Count(theirs), 3);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STOCK_BATCH B JOIN STOREHOUSE H ON H.ID_ = B.STOREHOUSE_ID "
                                       "WHERE H.SHOP_ID = 2")),
                  0);
    }
    // Holds after the second pass, from nothing; it is not asked inside the loop because the first
    // pass keeps the opening stock.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM STOCK S JOIN STOREHOUSE H ON H.ID_ = S.STOREHOUSE_ID "
                                   "WHERE H.SHOP_ID = 2")),
              0);
}

// --- ids, columns, bill types, permits, logs ---------------------------------------------

TEST_F(qzSystemService, IdsColumnsAndBillTypes)
{
    db->Exec(QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 100"));
    // A session that was given no ids yet.
    const auto admin = std::make_unique<SystemClient>(profile, 0, QStringLiteral("超级用户"));
    // A step of 10 moves the counter from 100 to 110 and answers the new value, the last of the
    // ten; a single id then follows as 111. A step of 0 is refused.
    EXPECT_EQ((*admin)->GetStepId(10), 110);
    EXPECT_EQ((*admin)->GetId(), 111);
    EXPECT_FALSE(RemoteRefusal([&] { (*admin)->GetStepId(0); }).isEmpty());

    const struct {
        // Two names with six letters before a table's name are answered like the table itself;
        // names that lead to no table, long or short, give an empty list and no error.
        const char *asked;
        const char *firstColumn;
    } tables[] = {{"SHOP", "ID_"}, {"SYSLOG", "ID_"}, {"PREFIXSYSLOG", "ID_"}, {"NOSUCHTABLE", ""}, {"NOSUCH", ""}};
    for (const auto &t : tables) {
        const auto columns = (*admin)->GetTableFields(QLatin1String(t.asked));
        ASSERT_TRUE(columns) << t.asked;
        // Looks at the count first, as an empty list has no item 0.
        EXPECT_EQ(columns->Count() ? columns->Items(0) : QString(), QLatin1String(t.firstColumn)) << t.asked;
    }
    const auto syslog = (*admin)->GetTableFields(QStringLiteral("XXXXXXSYSLOG"));
    EXPECT_EQ(syslog->Count(), 5);
    EXPECT_EQ(syslog->Items(4), QStringLiteral("LOGTEXT"));

    // The full list is long, yet two bill types are left out of it; and the list belongs to a
    // shop, so one that does not exist gets none.
    const QStringList ids = Column((*admin)->GetBillTypeData(2), "BillType", "ID_");
    EXPECT_GT(ids.size(), 50);
    EXPECT_FALSE(ids.contains(QStringLiteral("1670")));
    EXPECT_FALSE(ids.contains(QStringLiteral("1671")));
    EXPECT_TRUE(ids.contains(QStringLiteral("109")));
    EXPECT_TRUE(Column((*admin)->GetBillTypeData(99), "BillType", "ID_").isEmpty());

    EXPECT_EQ((*admin)->GetQueryParamObject(0)->Count(), 0);
    EXPECT_EQ((*admin)->GetQueryParamObject(3)->Count(), 3);
    EXPECT_FALSE((*admin)->IsPostingBill());
    // The test runs in the server's process and can take the posting lock itself, which stands in
    // for a bill being posted. It must be given back, or real postings after it would find the
    // lock taken.
    ServerLocks().Lock(sltPostBill, QStringLiteral("正在过账"), 5000);
    EXPECT_TRUE((*admin)->IsPostingBill());
    ServerLocks().Unlock(sltPostBill);
}

// Reading and setting are asked through two sessions side by side; the clerk's session also reads
// what the administrator set after it had logged in.
TEST_F(qzSystemService, PermitsAreReadByAllAndSetByTheAdministratorOnly)
{
    db->Exec(QStringLiteral("DELETE FROM PERMIT_STOREHOUSE WHERE USER_ID = ?"), {kClerk});
    db->Exec(QStringLiteral("INSERT INTO PERMIT_STOREHOUSE (ID_, USER_ID, STOREHOUSE_ID) VALUES (40001, ?, ?)"),
             {kClerk, kMainStore});
    const auto clerk = Clerk();
    const ROBinary permits = (*clerk)->GetPermit(kClerk, nullptr);
    EXPECT_EQ(DatasetNames(permits),
              (QStringList{"PERMIT", "PERMIT_SHOP", "PERMIT_STOREHOUSE", "USERPERMIT", "STOREHOUSE"}));
    EXPECT_EQ(Column(permits, "PERMIT_STOREHOUSE", "STOREHOUSE_ID"), QStringList{"10301"});
    // Unlike the permits, of which the clerk has one, this table carries the store houses he has
    // no permit for too.
    EXPECT_GE(Column(permits, "STOREHOUSE", "ID_").size(), 3) << "every store house";

    EXPECT_EQ(RemoteRefusal([&] { (*clerk)->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 10); }),
              QStringLiteral("只有系统管理员才能设置用户权限！"));
    const auto admin = Admin();
    (*admin)->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 80);
    (*admin)->SetUserPermit(kClerk, QStringLiteral("最低销售折扣权限"), 85);
    // The second call replaces the 80 of the first: one row with 85, not two rows.
    EXPECT_EQ(Column((*clerk)->GetPermit(kClerk, nullptr), "USERPERMIT", "VALUE"), QStringList{"85"});
}

// Counts kept apart: three prints of bill 40001 by two users, and a fourth of a list that belongs
// to no bill and so shows up in the total alone.
TEST_F(qzSystemService, ThePrintLogCountsPrintsAndNamesTheLatestOperator)
{
    Bill(40001, kSale, 1);
    const auto clerk = Clerk();
    const auto admin = Admin();
    (*clerk)->LogPrint(kClerk, QVariant(40001), QStringLiteral("销售单"), QStringLiteral("O'Brien's printer"));
    (*clerk)->LogPrint(kClerk, QVariant(40001), QStringLiteral("销售单"), QStringLiteral("打印机"));
    // The last operator is found by time, so the administrator's print has to get a later time
    // than the clerk's two.
    QThread::msleep(20);
    (*admin)->LogPrint(0, QVariant(40001), QStringLiteral("销售单"), QStringLiteral("打印机"));
    (*admin)->LogPrint(0, QVariant(), QStringLiteral("商品列表"), QStringLiteral("打印机"));

    const auto info = (*clerk)->GetBillPrintedInfo(40001);
    EXPECT_EQ(info->PRINTCOUNT, 3);
    EXPECT_EQ(info->LASTOPERATORNAME, QStringLiteral("超级用户"));
    // A bill that was not printed answers a count of 0, not an error.
    EXPECT_EQ((*clerk)->GetBillPrintedInfo(49999)->PRINTCOUNT, 0);
    EXPECT_EQ((*clerk)->GetTotalPrintCount(), 4);
    // The printer's name went through with its apostrophes whole; the doubled ones here are SQL's
    // way of writing them.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PRINTLOG WHERE PRINTERNAME = 'O''Brien''s printer'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PRINTLOG WHERE BILL_ID IS NULL")), 1);

    // The clerk's session names user 0 as the operator. The user given has to be that of the
    // session, and the total below shows that nothing was logged.
    EXPECT_EQ(RemoteRefusal([&] { (*clerk)->LogPrint(0, QVariant(40001), QStringLiteral("销售单"), QString()); }),
              QStringLiteral("只能以当前登录的操作员记录打印日志！"));
    EXPECT_EQ((*clerk)->GetTotalPrintCount(), 4);

    // Aliases: base information under its name in capitals.
    db->Exec(QStringLiteral("INSERT INTO REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) "
                            "VALUES (40010, 'GOODS', 'NAME_', '品名')"));
    EXPECT_EQ(Column((*clerk)->GetBaseInfoPrintAliases(QStringLiteral("goods")), "REPORT_ALIASES", "CAPTION"),
              QStringList{"品名"});
    // The same name in small letters finds nothing here, as this call does not turn it into
    // capitals.
    EXPECT_TRUE(Column((*clerk)->GetReportAliasesDataSet(QStringLiteral("goods")), "REPORT_ALIASES", "CAPTION").isEmpty());
    EXPECT_EQ(DatasetNames((*clerk)->GetBillPrintAliases(1, nullptr)),
              (QStringList{"BILLALIASES", "DETAILALIASES", "PARTNERALIASES", "EXTRAALIASES"}));
}

// --- commission plans -----------------------------------------------------------------------

TEST_F(qzSystemService, CommissionPlansAreCheckedByTheDatabaseBeforeTheyAreKept)
{
    // Plan 40001 on goods amounts (kind 1), plan 40002 on an employee's
    // sales (kind 2); plan 40003 of kind 1 at the same time.
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLAN (ID_, NAME_, BEGINDATE, ENDDATE, \"TYPE\", SHOPID) "
                            "VALUES (40001, '饮料提成', '2012-01-01', '2012-12-31', 1, 2)"));
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLANDETAIL (ID_, PLANID, MONEY1, MONEY2, PUSHRATE) "
                            "VALUES (40011, 40001, 0, 1000, 1)"));
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLAN (ID_, NAME_, BEGINDATE, ENDDATE, \"TYPE\", SHOPID) "
                            "VALUES (40002, '营业员提成', '2012-01-01', '2012-12-31', 2, 2)"));
    db->Exec(QStringLiteral("INSERT INTO PUSHMONEYPLAN (ID_, NAME_, BEGINDATE, ENDDATE, \"TYPE\", SHOPID) "
                            "VALUES (40003, '冬季提成', '2012-06-01', '2013-03-31', 1, 2)"));
    const auto admin = Admin();
    // With 0 for plan, goods and employee there is nothing to check, and the answer is empty.
    EXPECT_EQ((*admin)->ValidatePushMoneyPlan(0, 0, 0), QString());
    EXPECT_FALSE((*admin)->CheckPushMoneyPlanUsed(40001, 1));

    // Each row breaks one rule: the range 900 to 2000 runs into 0 to 1000, goods are given a plan
    // of kind 2, and an employee a plan of kind 1. Rows of earlier cases stay in place, but each
    // check asks for a plan of its own.
    const struct {
        const char *assign;
        qint64 plan;
        const char *problem;
    } cases[] = {
        {"INSERT INTO PUSHMONEYPLANDETAIL (ID_, PLANID, MONEY1, MONEY2) VALUES (40012, 40001, 900, 2000)", 40001,
         "上下限区间不连续或出现交叉, 请检查!"},
        {"INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (40021, 10701, 40002)", 40002,
         "商品“可乐”已使用了此方案，提成类别不能改为职员方式!"},
        {"INSERT INTO EMPLOYEEPUSHMONEYPLAN (ID_, EMPLOYEEID, PLANID) VALUES (40022, 10101, 40003)", 40003,
         "职员“张三”已使用了此方案，提成类别不能改为商品方式!"},
    };
    for (const auto &c : cases) {
        db->Exec(QLatin1String(c.assign));
        EXPECT_EQ((*admin)->ValidatePushMoneyPlan(c.plan, 0, 0), QString::fromUtf8(c.problem)) << c.assign;
    }
    // The wrong rows go first, or they would be reported instead of the overlap in time that comes
    // next.
    db->Exec(QStringLiteral("DELETE FROM PUSHMONEYPLANDETAIL WHERE ID_ = 40012"));
    db->Exec(QStringLiteral("DELETE FROM GOODSPUSHMONEYPLAN"));
    db->Exec(QStringLiteral("DELETE FROM EMPLOYEEPUSHMONEYPLAN"));
    db->Exec(QStringLiteral("INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (40031, 10701, 40001)"));
    db->Exec(QStringLiteral("INSERT INTO GOODSPUSHMONEYPLAN (ID_, GOODSID, PLANID) VALUES (40032, 10701, 40003)"));
    // Plan 40001 runs through 2012 and plan 40003 from June 2012 to March 2013, so both hold for
    // the same goods from June to December.
    EXPECT_EQ((*admin)->ValidatePushMoneyPlan(40001, 10701, 0),
              QStringLiteral("商品“可乐”已使用了此方案，且与此商品使用的其它方案的起止日期有重叠!"));
    // Both plans become kind 2, the kind for employees, so that the overlap itself is reported and
    // not a wrong kind.
    db->Exec(QStringLiteral("UPDATE PUSHMONEYPLAN SET \"TYPE\" = 2 WHERE ID_ IN (40001, 40003)"));
    db->Exec(QStringLiteral("DELETE FROM GOODSPUSHMONEYPLAN"));
    db->Exec(QStringLiteral("INSERT INTO EMPLOYEEPUSHMONEYPLAN (ID_, EMPLOYEEID, PLANID) VALUES (40041, 10101, 40001)"));
    db->Exec(QStringLiteral("INSERT INTO EMPLOYEEPUSHMONEYPLAN (ID_, EMPLOYEEID, PLANID) VALUES (40042, 10101, 40003)"));
    EXPECT_EQ((*admin)->ValidatePushMoneyPlan(0, 0, kClerk),
              QStringLiteral("职员“张三”已使用了此方案，且与此职员使用的其它方案的起止日期有重叠!"));
    // The kind asked for has to match the way the plan is used: with an employee on it the plan is
    // in use for kind 2 and not for kind 1.
    EXPECT_TRUE((*admin)->CheckPushMoneyPlanUsed(40001, 2));
    EXPECT_FALSE((*admin)->CheckPushMoneyPlanUsed(40001, 1));
    db->Exec(QStringLiteral("DELETE FROM EMPLOYEEPUSHMONEYPLAN"));

    // A save whose ranges overlap leaves the stored plan as it was.
    TDADelta detail(QStringLiteral("PushMoneyPlanDetail"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("PLANID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("MONEY1"), TDADataType::Float),
                     TDAFieldDef(QStringLiteral("MONEY2"), TDADataType::Float)});
    detail.AddInsert({{"ID_", 40013}, {"PLANID", 40002}, {"MONEY1", 0}, {"MONEY2", 500}});
    // 400 lies inside the first range of 0 to 500. The renaming of the plan travels in the same
    // save, so the old name below proves that the refusal took back both parts.
    detail.AddInsert({{"ID_", 40014}, {"PLANID", 40002}, {"MONEY1", 400}, {"MONEY2", 900}});
    TDADelta plan(QStringLiteral("PushMoneyPlan"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                    TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 200)});
    plan.AddUpdate({{"ID_", 40002}, {"NAME_", QStringLiteral("营业员提成")}},
                   {{"ID_", 40002}, {"NAME_", QStringLiteral("改名")}});
    EXPECT_EQ(RemoteRefusal([&] { (*admin)->SavePushMoneyPlan(40002, TestSupport::DeltaStream({plan, detail})); }),
              QStringLiteral("上下限区间不连续或出现交叉, 请检查!"));
    EXPECT_EQ(Column((*admin)->GetPushMoneyPlan(40002, nullptr), "PushMoneyPlan", "NAME_"), QStringList{"营业员提成"});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PUSHMONEYPLANDETAIL WHERE PLANID = 40002")), 0);

    // The same two ids can be used again because the refused save left no rows. The second range
    // now starts at 500, exactly where the first ends, which counts as joined.
    TDADelta good(QStringLiteral("PushMoneyPlanDetail"), detail.Fields());
    good.AddInsert({{"ID_", 40013}, {"PLANID", 40002}, {"MONEY1", 0}, {"MONEY2", 500}});
    good.AddInsert({{"ID_", 40014}, {"PLANID", 40002}, {"MONEY1", 500}, {"MONEY2", 900}});
    (*admin)->SavePushMoneyPlan(40002, TestSupport::DeltaStream({plan, good}));
    const ROBinary saved = (*admin)->GetPushMoneyPlan(40002, nullptr);
    EXPECT_EQ(Column(saved, "PushMoneyPlan", "NAME_"), QStringList{"改名"});
    EXPECT_EQ(Column(saved, "PushMoneyPlanDetail", "MONEY1"), (QStringList{"0", "500"}));
    (*admin)->DeletePushMoneyPlan(40002);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PUSHMONEYPLANDETAIL WHERE PLANID = 40002")), 0);
}

// --- print styles and price protections -------------------------------------------------

TEST_F(qzSystemService, StylesAndPriceProtectionsRoundTrip)
{
    db->Exec(QStringLiteral("INSERT INTO PRINTSTYLES (ID_, OWNER, NAME_, ISDEFAULT, STYLE, PAGESUM) "
                            "VALUES (40201, 109, '销售单A', 1, 'template', 1)"));
    db->Exec(QStringLiteral("INSERT INTO PRINTBARCODESTYLES (ID_, NAME_, PLUSRULE, QTY) VALUES (40211, '标签', 'A', 2)"));
    const auto admin = Admin();
    const auto style = TestSupport::ReadTable((*admin)->GetStyle(40201), "PrintStyles");
    EXPECT_EQ(TestSupport::ColumnTexts(*style, QStringLiteral("STYLE")), QStringList{"template"});
    EXPECT_EQ(TestSupport::ColumnTexts(*style, QStringLiteral("PAGESUM")), QStringList{"1"});
    EXPECT_EQ(Column((*admin)->GetStyles(109), "PrintStyles", "NAME_"), QStringList{"销售单A"});
    EXPECT_TRUE(Column((*admin)->GetStyles(1660), "PrintStyles", "ID_").isEmpty());
    // Beside the template's own label style.
    QStringList labels = Column((*admin)->GetBarCodePrintStyles(), "PrintBarCodeStyles", "NAME_");
    // Sorted here so that the check doesn't depend on the order of the answer.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"标准样式", "标签"}));
    EXPECT_TRUE(Column((*admin)->GetBarCodePrintStyle(1), "PrintBarCodeStyles", "ID_").isEmpty());

    TDADelta head(QStringLiteral("PriceProtect"), {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                                   TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 200),
                                                   TDAFieldDef(QStringLiteral("TYPE"), TDADataType::SmallInt)});
    head.AddInsert({{"ID_", 40301}, {"NAME_", QStringLiteral("春季价保")}, {"TYPE", 1}});
    // The prices stand before their head in the stream sent below, and the save has to work in
    // that order too.
    TDADelta prices(QStringLiteral("PriceProtectDetail"),
                    {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("GOODSID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("PRICEPROTECTID"), TDADataType::LargeInt),
                     TDAFieldDef(QStringLiteral("PRICE"), TDADataType::Float)});
    prices.AddInsert({{"ID_", 40311}, {"GOODSID", kCola}, {"PRICEPROTECTID", 40301}, {"PRICE", 2.5}});
    (*admin)->SavePriceProtect(0, TestSupport::DeltaStream({prices, head}));
    const ROBinary saved = (*admin)->GetPriceProtect(40301, nullptr);
    EXPECT_EQ(DatasetNames(saved), (QStringList{"PRICEPROTECT", "PRICEPROTECTDETAIL"}));
    EXPECT_EQ(Column(saved, "PriceProtectDetail", "GOODSNAME"), QStringList{"可乐"});
    // The saved head carries no creation time, so this value was filled in by the server or the
    // database.
    EXPECT_TRUE(Value(QStringLiteral("SELECT CD_ FROM PRICEPROTECT WHERE ID_ = 40301")).toDateTime().isValid());
    (*admin)->DeletePriceProtect(40301);
    // Deleting the head takes its prices along.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PRICEPROTECTDETAIL WHERE PRICEPROTECTID = 40301")), 0);
}

// --- stock limits and goods lists ------------------------------------------------------------

TEST_F(qzSystemService, StockLimitsAndGoodsLists)
{
    const qint64 drinks = Value(QStringLiteral("SELECT GOODSCLASS_ID FROM GOODS WHERE ID_ = ?"), {kCola}).toLongLong();
    db->Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT, GOODSCLASS_ID) "
                            "VALUES (?, ?, 500, 20, ?)"),
             {kCola, kMainStore, drinks});
    const auto admin = Admin();
    // By class: the goods that have a limit for this store house. Below, a search text with class
    // 0 finds the same row.
    EXPECT_EQ(Column((*admin)->GetStockLimitGoods(kMainStore, drinks, QString()), "StockLimit", "GOODS_ID"),
              QStringList{"10701"});
    // A search ignores the class, matches any case and binds its text.
    EXPECT_EQ(Column((*admin)->GetStockLimitGoods(kMainStore, 0, QStringLiteral("可")), "StockLimit", "GOODS_ID"),
              QStringList{"10701"});
    // Put into the SQL as text, this would match every row; bound as a value it is just a name
    // that no goods have.
    EXPECT_TRUE(Column((*admin)->GetStockLimitGoods(kMainStore, 0, QStringLiteral("' OR 1=1 --")), "StockLimit",
                       "GOODS_ID")
                    .isEmpty());
    db->Exec(QStringLiteral("UPDATE GOODS SET STOPED = 1 WHERE ID_ = ?"), {kCola});
    EXPECT_TRUE(Column((*admin)->GetStockLimitGoods(kMainStore, 0, QStringLiteral("可")), "StockLimit", "GOODS_ID")
                    .isEmpty());
    // Stopped goods vanish from the search but stay in the list of their class. The flag is set
    // back afterwards because the lists below read the same goods.
    EXPECT_EQ(Column((*admin)->GetStockLimitGoods(kMainStore, drinks, QString()), "StockLimit", "GOODS_ID"),
              QStringList{"10701"});
    db->Exec(QStringLiteral("UPDATE GOODS SET STOPED = 0 WHERE ID_ = ?"), {kCola});

    // Goods without a limit yet: never one that has one.
    const QStringList byClass = Column((*admin)->FillStockLimitGoods(kMainStore, drinks, QString()),
                                       "STOCKLIMITGOODSFROMGOODSINFO", "GOODS_ID");
    // The class has other goods, so the check that the cola is not among them is no empty one.
    // With a search text the answer comes in a table of another name, as below.
    EXPECT_FALSE(byClass.isEmpty());
    EXPECT_FALSE(byClass.contains(QStringLiteral("10701")));
    EXPECT_FALSE(Column((*admin)->FillStockLimitGoods(kMainStore, 0, QStringLiteral("可乐")),
                        "STOCKLIMITGOODSFROMGOODSBYQUERYANY", "GOODS_ID")
                     .contains(QStringLiteral("10701")));

    const ROBinary prices = (*admin)->GetGoodsForPriceManager(0, QStringLiteral("可乐"), true, false);
    EXPECT_EQ(Column(prices, "P_GetGoods", "OBJECTID"), (QStringList{"10701", "10702"}));
    EXPECT_EQ(Column((*admin)->GetGoodsBarCodes(0, QStringLiteral("可乐"), true, false), "P_GetGoods", "OBJECTID"),
              Column(prices, "P_GetGoods", "OBJECTID"));
    // The last argument narrows the two goods found by this text to the first.
    EXPECT_EQ(Column((*admin)->GetGoodsForPriceManager(0, QStringLiteral("可乐"), true, true), "P_GetGoods", "OBJECTID"),
              QStringList{"10701"});
}

// --- clients' SQL and backups ---------------------------------------------------------------

TEST_F(qzSystemService, ClientSqlRunsAsTheRestrictedUser)
{
    const auto clerk = Clerk();
    const QVariant packet = (*clerk)->GetDataSet(QStringLiteral("SELECT ID_, NAME_ FROM SHOP"));
    // The answer is a variant holding the packet's bytes, with the rows in a table named SQLData.
    EXPECT_EQ(Column(ROBinary(packet.toByteArray()), "SQLData", "ID_"), QStringList{"2"});
    EXPECT_FALSE(RemoteRefusal([&] { (*clerk)->GetDataSet(QStringLiteral("SELECT * FROM EMPLOYEEPASSWD")); }).isEmpty());

    // What his permits let him change (the owner gave him 门店信息's 修改).
    EXPECT_EQ(RemoteRefusal([&] { (*clerk)->ExecuteSQL(QStringLiteral("UPDATE SHOP SET REMARK = 'x' WHERE ID_ = 2")); }),
              QStringLiteral("您没有“门店信息”的“修改”权限，请与系统管理员联系！"));
    // This row gives the clerk the missing permit. The same session succeeds right after it, so
    // permits are looked up at each call and not just at the login.
    db->Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) VALUES (29901, ?, 10025, 0, 4)"),
             {kClerk});
    (*clerk)->ExecuteSQL(QStringLiteral("UPDATE SHOP SET REMARK = 'x' WHERE ID_ = 2"));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARK FROM SHOP WHERE ID_ = 2")).toString(), QStringLiteral("x"));
    // His new permit covers the shop's data alone: the flag that lets employees log in stays
    // closed to him, and so does dropping a table, even that of the shop.
    EXPECT_FALSE(RemoteRefusal([&] {
                     (*clerk)->ExecuteSQLWithTransaction(QStringLiteral("UPDATE EMPLOYEES SET CANLOGIN = 1"));
                 }).isEmpty());
    EXPECT_FALSE(RemoteRefusal([&] { (*clerk)->ExecuteSQL(QStringLiteral("DROP TABLE SHOP")); }).isEmpty());

    (*clerk)->SaveSysLog(QStringLiteral("清理了数据"));
    // The call carries a text and no user, so the id in the log comes from the session.
    EXPECT_EQ(Value(QStringLiteral("SELECT USERID FROM SYSLOG WHERE LOGTEXT = '清理了数据'")).toLongLong(), kClerk);
}

TEST_F(qzSystemService, BackUpProfileWritesIntoTheDataFolderOrSaysWhyNot)
{
    const auto admin = Admin();
    // The answer names the file as RestoreProfile takes it.
    const QString answer = (*admin)->BackUpProfile();
    const QStringList files =
        QDir(ServerTest::Home() + QStringLiteral("/Data")).entryList({QStringLiteral("%1_*.WBK").arg(profile)});
    ASSERT_EQ(files.size(), 1);
    // The name is relative to the home folder with a forward slash, and it names the file that was
    // really written, not a planned one.
    EXPECT_EQ(answer, QStringLiteral("Data/") + files.first());

    // A profile whose database is gone: no backup, and the user hears so.
    ServerTest::ListProfiles({{profile, ServerTest::Home() + QStringLiteral("/Data/Missing.WDB")}});
    EXPECT_TRUE(RemoteRefusal([&] { (*admin)->BackUpProfile(); }).startsWith(QStringLiteral("备份账套发生错误！")));
}

} // namespace
