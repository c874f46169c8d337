// The lookup service over 127.0.0.1 against a copy of the demo profile,
// logged in as the clients log in.

#include "LoginSupport.h"
#include "ServerEnvironment.h"
#include "TestStreams.h"

#include "qzLookupService_Impl.h"

#include "DADataStreamer.h"

#include "RemoteRefusal.h"

#include <gtest/gtest.h>

namespace {

using ServerTest::kDemoProfile;

// Builds the argument that GetLookups takes. The tests pass names(...).get() straight into the
// call: the temporary owner lives until the end of that full expression, so the pointer is valid
// during the call and dangles if kept in a variable.
std::unique_ptr<StringArray> names(const QStringList &list)
{
    auto array = std::make_unique<StringArray>();
    for (const QString &name : list)
        array->Add(name);
    return array;
}

// One dataset of a stream, as a client reads it.
struct LookupTable
{
    TDADataTable table;
    QVariantList column(const QString &field)
    {
        QVariantList values;
        const int index = table.Fields().IndexOf(field);
        for (int row = 0; row < table.RecordCount(); ++row)
            values << table.RowValues(row).value(index);
        return values;
    }
    // The row whose ID_ is the id.
    QVariant value(qint64 id, const QString &field)
    {
        // A linear search by ID_. The first row that matches answers, so a duplicate id further
        // down would go unseen here; the tests compare ids() with a whole list to catch that.
        const int key = table.Fields().IndexOf(QStringLiteral("ID_"));
        for (int row = 0; row < table.RecordCount(); ++row)
            if (table.RowValues(row).value(key).toLongLong() == id)
                return table.RowValues(row).value(table.Fields().IndexOf(field));
        ADD_FAILURE() << "no row " << id;
        return QVariant();
    }
};

// In upper case: a stream names a dataset as its schema does, and clients
// find it without regard to case.
QStringList datasetNames(const ROBinary &stream)
{
    QStringList names;
    // The order of the stream is kept, which lets the tests compare the datasets with the order of
    // the names they asked for.
    for (const QString &name : TestSupport::DatasetNames(stream))
        names << name.toUpper();
    return names;
}

// Reads one dataset and hands the table to the caller. In ids(*dataset(...)) the table lives until
// the end of the expression, long enough because ids() returns a list of its own.
std::unique_ptr<LookupTable> dataset(ROBinary stream, const QString &name)
{
    auto result = std::make_unique<LookupTable>();
    TDADataStreamer reader;
    reader.Initialize(stream.Stream());
    reader.ReadDataset(name, result->table);
    return result;
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting and the
// absence of further rows as well as the ids. Where the order or the full set doesn't matter, the
// tests use contains().
QList<qint64> ids(LookupTable &table)
{
    QList<qint64> list;
    for (const QVariant &v : table.column(QStringLiteral("ID_")))
        list << v.toLongLong();
    return list;
}

// One copy of the profile serves the whole suite, while logins are cleared around each test. Rows
// that a test changes therefore stay changed for the tests that run after it: choose rows that no
// other test measures, as the incremental test does by posting to partner 10801 and not to 10803.
class LookupService : public ::testing::Test
{
protected:
    // Runs once, before the first test. The copy comes first because execute() writes to the path
    // held in demo, and the profile is listed before any test logs in under its name.
    static void SetUpTestSuite()
    {
        demo = ServerTest::CopyDemoProfile(QStringLiteral("LookupDemo.WDB"));
        // Balances of the customer 东方便利店 in the session's shop (2) and
        // in another shop; a goods whose name holds a quote.
        execute(QStringLiteral("update PARTNERFINACIAL set RECIEVE = 500, PAY = 120 where PARTNER_ID = 10803"));
        // Must follow the update above, which has no condition on SHOP_ID. In the reverse order
        // this row would get 500 and 120 too, and a query that took the wrong shop's balance would
        // still show the expected figures.
        execute(QStringLiteral("insert into PARTNERFINACIAL (ID_, SHOP_ID, PARTNER_ID, RECIEVE, PAY) "
                               "values (90001, 3, 10803, 9999, 1)"));
        // The doubled quote is SQL's way to write one quote inside a literal, so the stored name
        // is O'Brien 饼干. BASEGOODSID equals the row's own ID_.
        execute(QStringLiteral("insert into GOODS (ID_, NAME_, PY_, CODE_, UNIT, BASEGOODSID, RATE, POSINDEX) "
                               "values (90101, 'O''Brien 饼干', 'OBRBG', 'T001', '包', 90101, 1, 99)"));
        ServerTest::ListProfiles({{kDemoProfile, demo}});
    }
    static void execute(const QString &sql) { ServerTest::ExecSQL(demo, sql); }
    // Sessions are cleared before a test as well as after it, so a test doesn't depend on the one
    // before having cleaned up.
    void SetUp() override { ServerTest::LogOutEveryone(); }
    void TearDown() override { ServerTest::LogOutEveryone(); }

    // Each call opens a channel, logs in on it and builds the service over that same channel. The
    // login goes with the channel: a service on another new channel is refused, as NeedsALogin
    // shows. Without arguments the caller is the clerk, whose permissions are narrower than the
    // administrator's.
    std::shared_ptr<IqzLookupService> service(qint64 userId = kClerk,
                                              const QString &password = kClerkPassword)
    {
        const auto channel = ServerTest::NewChannel();
        LogInAs(channel, userId, password, kDemoProfile);
        return CoqzLookupService::Create(std::make_shared<TROBinMessage>(), channel);
    }

    // Static because SetUpTestSuite and execute() use it without a fixture object; empty until the
    // copy is made.
    static inline QString demo;
};

TEST_F(LookupService, NeedsALogin)
{
    // The service object is created outside the lambda, so just the refusal of the call itself is
    // examined. The check uses contains(), which leaves room for text around the expected ending.
    auto lookups = CoqzLookupService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel());
    EXPECT_TRUE(RemoteRefusal([&] { lookups->GetLookupByLogicalName(QStringLiteral("GOODS")); })
                    .contains(QStringLiteral("不存在或已过期，请重新登录！")));
}

TEST_F(LookupService, GetLookupsAnswersTheDatasetsInTheOrderAsked)
{
    const ROBinary stream = service()->GetLookups(names({"Partner", "PriceNames", "goods"}).get(), nullptr);
    EXPECT_EQ(datasetNames(stream), (QStringList{"PARTNER", "PRICENAMES", "GOODS"}));

    // The partners carry the balances of the caller's shop.
    const auto partners = dataset(stream, QStringLiteral("Partner"));
    // Partner 10803 has balance rows in two shops but must appear once. A join without the shop
    // condition would repeat it or bring in the 9999 of shop 3.
    EXPECT_EQ(ids(*partners), (QList<qint64>{10801, 10802, 10803, 10804}));
    EXPECT_EQ(partners->value(10803, QStringLiteral("RECIEVE")).toDouble(), 500);
    EXPECT_EQ(partners->value(10803, QStringLiteral("PAY")).toDouble(), 120);
    // The difference of the two balances: 500 - 120 = 380.
    EXPECT_EQ(partners->value(10803, QStringLiteral("DELTARECIEVE")).toDouble(), 380);
    EXPECT_EQ(partners->value(10803, QStringLiteral("RECIEVELIMITDAYS")).toInt(), 15);

    // 张三 may use the first price kind only.
    EXPECT_EQ(ids(*dataset(stream, QStringLiteral("PriceNames"))), QList<qint64>{1});
    EXPECT_TRUE(ids(*dataset(stream, QStringLiteral("goods"))).contains(90101));

    // The logistics companies too; an empty list of names, an empty stream.
    const ROBinary companies = service()->GetLookups(names({"MaterialFlowCompany"}).get(), nullptr);
    // A null PAY would read as 0 too, but a missing company would not pass, since value() reports
    // it.
    EXPECT_EQ(dataset(companies, QStringLiteral("MaterialFlowCompany"))->value(10901, QStringLiteral("PAY")).toDouble(), 0);
    EXPECT_TRUE(datasetNames(service()->GetLookups(nullptr, nullptr)).isEmpty());
}

TEST_F(LookupService, AdministratorSeesEveryPriceAndDiscountKind)
{
    // The same names are asked for under two logins, so the difference in rows, eight and four
    // against one each for the clerk, comes from the user's permissions and not from the request.
    const auto lookups = service(kAdministrator, kAdministratorPassword);
    const ROBinary stream = lookups->GetLookups(names({"PRICENAMES", "DISCNAMES"}).get(), nullptr);
    EXPECT_EQ(ids(*dataset(stream, QStringLiteral("PRICENAMES"))), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ids(*dataset(stream, QStringLiteral("DISCNAMES"))), (QList<qint64>{1, 2, 3, 4}));
    // A user sees what he is permitted, through either operation.
    EXPECT_EQ(ids(*dataset(service()->GetLookupByLogicalName(QStringLiteral("DiscNames")), QStringLiteral("DiscNames"))),
              QList<qint64>{1});
}

TEST_F(LookupService, UnknownNameFailsWithTheNameAsTheMessage)
{
    // The valid name stands first, yet the whole call fails and no partial stream comes back.
    // EXPECT_EQ requires the message to be the bare name, without a prefix.
    EXPECT_EQ(RemoteRefusal([&] { service()->GetLookups(names({"Partner", "无此数据集"}).get(), nullptr); }),
              QStringLiteral("无此数据集"));
}

TEST_F(LookupService, EveryDatasetOfTheSchemaReadsTheProfile)
{
    const auto lookups = service();
    // The names come from the schema itself, so a dataset added there is tested without a change
    // here. What is checked is that each one can be read and comes back alone; its rows are not
    // looked at.
    for (const QString &name : TqzLookupService::LookupSchema()->DatasetNames()) {
        SCOPED_TRACE(name.toStdString());
        const ROBinary stream = lookups->GetLookupByLogicalName(name);
        EXPECT_EQ(datasetNames(stream), QStringList{name.toUpper()});
    }
}

TEST_F(LookupService, GoodsSelectorPassesTheSearchTextAsItIs)
{
    const auto lookups = service();
    const auto found = dataset(lookups->GetGoodsByName(QStringLiteral("O'Brien"), false, 10301, 0, 0),
                               QStringLiteral("P_GOODSSELECTOR"));
    // Part of the name is enough for a match, and the quote in the text is compared as a
    // character.
    EXPECT_EQ(ids(*found), QList<qint64>{90101});
    // A text that would end the literal and add a condition finds nothing.
    EXPECT_EQ(dataset(lookups->GetGoodsByName(QStringLiteral("x' OR '1'='1"), false, 10301, 0, 0),
                      QStringLiteral("P_GOODSSELECTOR"))
                  ->table.RecordCount(),
              0);

    // By class (饮料 and its goods), units or base units only.
    const auto drinks = dataset(lookups->GetGoodsByClassId(10222, 10301, 0, 0), QStringLiteral("P_GOODSSELECTOR"));
    const auto baseDrinks =
        dataset(lookups->GetBaseGoodsByClassId(10222, 10301, 0, 0), QStringLiteral("P_GOODSSELECTOR"));
    // 10702 is a unit that is not a base unit, so it appears in the full list and drops out of the
    // base list, while 10701 stays in both.
    EXPECT_TRUE(ids(*drinks).contains(10702));
    EXPECT_FALSE(ids(*baseDrinks).contains(10702));
    EXPECT_TRUE(ids(*baseDrinks).contains(10701));
    EXPECT_EQ(drinks->value(10701, QStringLiteral("STOCKQTY")).toDouble(), 240);
    EXPECT_EQ(drinks->value(10702, QStringLiteral("STOCKQTY")).toDouble(), 10);

    // Bar code first: an exact bar code finds that unit alone.
    EXPECT_EQ(ids(*dataset(lookups->GetBaseGoodsByName(QStringLiteral("6901234560015"), true, 10301, 0, 0),
                           QStringLiteral("P_GOODSSELECTOR"))),
              QList<qint64>{10701});
}

TEST_F(LookupService, IncrementalReadsTakeWhatChangedSinceTheTime)
{
    // A time far ahead of the demo data, so that the rows stamped below are the ones that count as
    // changed.
    const QDateTime stamp = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9));
    execute(QStringLiteral("update PARTNER set MD_ = '2031-05-06 07:08:09' where ID_ = 10802"));
    execute(QStringLiteral("update GOODS set MD_ = '2031-05-06 07:08:09' where ID_ = 10711"));
    const auto lookups = service();

    // The limit is inclusive: a row stamped exactly 07:08:09 is returned for 07:08:09, and asking
    // from one second later returns nothing.
    const auto goods = dataset(lookups->GetLookupIncremental(QStringLiteral("GOODS"), RODateTime::fromDateTime(stamp)),
                               QStringLiteral("GOODS"));
    EXPECT_EQ(ids(*goods), QList<qint64>{10711});
    EXPECT_TRUE(ids(*dataset(lookups->GetLookupIncremental(QStringLiteral("GOODS"),
                                                           RODateTime::fromDateTime(stamp.addSecs(1))),
                             QStringLiteral("GOODS")))
                    .isEmpty());

    // The partners with the shop's balances.
    const auto partners = dataset(
        lookups->GetLookupIncremental(QStringLiteral("PARTNER"), RODateTime::fromDateTime(stamp)), QStringLiteral("PARTNER"));
    EXPECT_EQ(ids(*partners), QList<qint64>{10802});
    EXPECT_EQ(partners->value(10802, QStringLiteral("PAYLIMITDAYS")).toInt(), 30);

    // A dataset without MD_ answers every row.
    const auto stock = dataset(
        lookups->GetLookupIncremental(QStringLiteral("GOODSWITHALLSTOCK"), RODateTime::fromDateTime(stamp)),
        QStringLiteral("GOODSWITHALLSTOCK"));
    // With a time in 2031 a filter would have cut the list, so the full count shows that the time
    // is ignored. The number 12 depends on the data of the profile.
    EXPECT_EQ(stock->table.RecordCount(), 12);

    // The partner refresh compares to the second, with the shop's balances.
    const auto changed = dataset(lookups->GetPartnerIncremental(RODateTime::fromDateTime(stamp.addMSecs(500))),
                                 QStringLiteral("Partner"));
    // The request says 07:08:09.500 and the row is stamped 07:08:09. It is found because the
    // fraction is dropped; a comparison to the millisecond would lose changes made earlier in the
    // same second.
    EXPECT_EQ(ids(*changed), QList<qint64>{10802});
    EXPECT_EQ(changed->value(10802, QStringLiteral("PAYLIMITDAYS")).toInt(), 30);

    // A balance that changed (as a posting changes it, stamping the finance
    // row) brings its partner back with the new figures.
    execute(QStringLiteral("update PARTNERFINACIAL set PAY = 190, RECIEVE = 71.25, MD_ = '2031-05-06 07:08:10' "
                           "where PARTNER_ID = 10801 and SHOP_ID = 2"));
    // Starting at 07:08:10 leaves out partner 10802, stamped a second earlier. The test stamps
    // just the finance row of 10801, so that time alone is enough to bring the partner back.
    const auto posted = dataset(lookups->GetPartnerIncremental(RODateTime::fromDateTime(stamp.addSecs(1))),
                                QStringLiteral("Partner"));
    EXPECT_EQ(ids(*posted), QList<qint64>{10801});
    EXPECT_DOUBLE_EQ(posted->value(10801, QStringLiteral("PAY")).toDouble(), 190);
    // The difference may be negative: 71.25 - 190 = -118.75.
    EXPECT_DOUBLE_EQ(posted->value(10801, QStringLiteral("DELTARECIEVE")).toDouble(), 71.25 - 190);
}

TEST_F(LookupService, PartnerByIdAnswersThatPartnerWithTheShopsBalance)
{
    const auto partner = dataset(service()->GetPartnerById(10803), QStringLiteral("Partner"));
    // One row again, although this partner has a second balance row in shop 3.
    EXPECT_EQ(ids(*partner), QList<qint64>{10803});
    EXPECT_DOUBLE_EQ(partner->value(10803, QStringLiteral("RECIEVE")).toDouble(), 500);
    EXPECT_DOUBLE_EQ(partner->value(10803, QStringLiteral("DELTARECIEVE")).toDouble(), 380);
    EXPECT_EQ(partner->value(10803, QStringLiteral("RECIEVELIMITDAYS")).toInt(), 15);
    EXPECT_EQ(partner->value(10803, QStringLiteral("NAME_")).toString(), QStringLiteral("东方便利店"));
}

} // namespace
