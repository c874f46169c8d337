// The promotion service over 127.0.0.1, each test on a copy of the demo
// profile: promotions read, saved list by list and deleted, listed by their
// creation time and lists, and the one rule of goods on promotion as the
// service's queries and a sale bill's goods lines (P_GETPROMOTIONINFO) see
// it.

#include "BillFixture.h"

namespace {

// A second goods beside kCola, so that a filter by goods has something to leave out.
constexpr qint64 kWaterGoods = 10711;
constexpr qint64 kShopStoreHouse = 10302; // 门店仓库

// The tests reach the data from two sides: SQL through db prepares and inspects the tables, and
// the calls of promotions go through the service as a client's would. Comparing the two shows what
// the service really stored or selected.
class qzPromotionService : public BillFixture
{
protected:
    // The base SetUp goes first, since the login needs the environment it prepares. The login and
    // the service's channel must carry the same client id; with another id the calls would not
    // belong to the logged-in session. A new id for each test keeps the sessions apart.
    void SetUp() override
    {
        BillFixture::SetUp();
        const QUuid client = QUuid::createUuid();
        LogIn(client, 0, QStringLiteral("超级用户"));
        promotions = CoqzPromotionService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
    }

    // A promotion of the shop written directly: kind, dates, repetition,
    // hours and creation time.
    struct Spec
    {
        // The one member without a default. It is also the start of the ids of the goods rows, see
        // Promotion(). The tests fill a Spec with designated initializers, which must follow the
        // order of declaration, so moving a member breaks them.
        qint64 id;
        // 0 is the kind that applies to sale bills, 1 the retail kind.
        int type = 0;
        // 0 means daily; 1 means weekly, on the days listed in weekDays.
        int dateKind = 0;
        // Day numbers separated by commas, with Monday as 1, so "1,3" is Monday and Wednesday. An
        // empty text is stored as NULL.
        QString weekDays = {};
        // An invalid QVariant is written as NULL, which sets no limit of hours. Otherwise the
        // value is a date and time of which the time of day matters.
        QVariant beginTime = {};
        QVariant endTime = {};
        // Goes into both CD_ and MD_. It is independent of the period, so a promotion can be
        // created in 2024 and run today.
        QDateTime created = QDateTime::currentDateTime();
        // By default the period reaches from ten days ago to ten days ahead, so a promotion
        // without dates of its own is running now.
        QDate begin = QDate::currentDate().addDays(-10);
        QDate end = QDate::currentDate().addDays(10);
        // 1 is running, 0 is stopped.
        int flag = 1;
    };
    // Writes the tables directly, without SavePromotion, so that creation times and states can be
    // chosen freely. The operator is fixed to 0 and the shop to 2, the shop the queries in these
    // tests ask for.
    void Promotion(const Spec &p, const QList<std::pair<qint64, double>> &goods)
    {
        db->Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, CD_, MD_, NAME_, PROMOTIONTYPE, OPERATOR, SHOPID, BEGINDATE, "
                                "ENDDATE, BEGINTIME, ENDTIME, DATEKIND, FLAG, WEEK_DAYS) "
                                "VALUES (?, ?, ?, ?, ?, 0, 2, ?, ?, ?, ?, ?, ?, ?)"),
                 {p.id, p.created, p.created, QStringLiteral("促销%1").arg(p.id), p.type,
                  QDateTime(p.begin, QTime(0, 0)), QDateTime(p.end, QTime(0, 0)), p.beginTime, p.endTime, p.dateKind,
                  p.flag, p.weekDays.isEmpty() ? QVariant() : QVariant(p.weekDays)});
        // Goods rows are numbered upwards from the promotion's id: 72001 gets 72002, 72003 and so
        // on. Promotions of one test are numbered ten apart, which leaves room for ten goods each
        // before the ids meet.
        qint64 row = p.id;
        for (const auto &[goodsId, price] : goods)
            db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHGOODS (ID_, PROMOTIONID, GOODSID, PRICE, DISCOUNT, VIPONLY) "
                                    "VALUES (?, ?, ?, ?, 0, 0)"),
                     {++row, p.id, goodsId, price});
    }
    // The promotion price of a goods on a sale bill at a moment (the bill
    // form's goods lines); null when none applies.
    QVariant SalePrice(qint64 goods, const QDateTime &billDate, qint64 partner = kCustomer)
    {
        // The 2 is the shop. A caller must test the result for both invalid and null, as the tests
        // do, before taking it for a price.
        return Value(QStringLiteral("SELECT APRICE FROM P_GETPROMOTIONINFO(?, 2, ?, ?, ?)"),
                     {goods, kMainStore, partner, billDate});
    }
    // An empty change set for the head table. It has no fields for hours or week days, so it suits
    // daily promotions. Each helper returns a new delta, so rows added for one save don't turn up
    // in the next.
    static TDADelta HeadDelta()
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        return TDADelta(QStringLiteral("PROMOTION"),
                        {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("NAME_"), T::String, 100),
                         F(QStringLiteral("PROMOTIONTYPE"), T::SmallInt), F(QStringLiteral("OPERATOR"), T::LargeInt),
                         F(QStringLiteral("SHOPID"), T::LargeInt), F(QStringLiteral("BEGINDATE"), T::DateTime),
                         F(QStringLiteral("ENDDATE"), T::DateTime), F(QStringLiteral("DATEKIND"), T::SmallInt),
                         F(QStringLiteral("FLAG"), T::SmallInt)});
    }
    // PROMOTIONID ties each row to its head and has to be filled by the test; nothing here derives
    // it from the id passed to SavePromotion.
    static TDADelta GoodsDelta()
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        return TDADelta(QStringLiteral("PROMOTIONWITHGOODS"),
                        {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("PROMOTIONID"), T::LargeInt),
                         F(QStringLiteral("GOODSID"), T::LargeInt), F(QStringLiteral("PRICE"), T::Float),
                         F(QStringLiteral("DISCOUNT"), T::Float), F(QStringLiteral("VIPONLY"), T::SmallInt)});
    }
    static TDADelta PartnerDelta()
    {
        using F = TDAFieldDef;
        using T = TDADataType;
        return TDADelta(QStringLiteral("PROMOTIONWITHPARTNER"),
                        {F(QStringLiteral("ID_"), T::LargeInt), F(QStringLiteral("PROMOTIONID"), T::LargeInt),
                         F(QStringLiteral("PARTNERID"), T::LargeInt)});
    }
    // -1 leaves a criterion out. 0 does not: it is taken as an id and matches nothing. The last
    // argument of the call is the shop.
    QStringList Listed(const QDateTime &from, const QDateTime &to, qint64 goods = -1, qint64 store = -1,
                       qint64 partner = -1)
    {
        QStringList ids = Column(promotions->GetPromotions(RODateTime::fromDateTime(from), RODateTime::fromDateTime(to),
                                                           goods, store, partner, 2),
                                 QStringLiteral("PROMOTION"), QStringLiteral("ID_"));
        // Sorting makes the comparison independent of the order in which the service lists. The
        // ids all have five digits, so sorting them as text equals sorting them by number.
        ids.sort();
        return ids;
    }

    std::shared_ptr<IqzPromotionService> promotions;
};

// A promotion read with its three lists; none for a negative id, four empty
// datasets for an unknown one.
TEST_F(qzPromotionService, APromotionIsReadWithItsListsAndSavedListByList)
{
    // A negative id gives no bytes at all, so there is no dataset to read, whereas an unknown
    // positive id gives the four datasets without rows. A reader must tell the two apart before it
    // looks for a dataset.
    EXPECT_TRUE(promotions->GetPromotion(-1, nullptr).Bytes().isEmpty());
    const ROBinary unknown = promotions->GetPromotion(71999, nullptr);
    EXPECT_EQ(DatasetNames(unknown), (QStringList{QStringLiteral("PROMOTION"), QStringLiteral("PROMOTIONWITHGOODS"),
                                                  QStringLiteral("PROMOTIONWITHPARTNER"),
                                                  QStringLiteral("PROMOTIONWITHSTOREHOUSE")}));
    for (const QString &name : DatasetNames(unknown))
        EXPECT_EQ(TestSupport::ReadTable(unknown, name)->RecordCount(), 0) << name.toStdString();

    // A new promotion: the head before the lists that name it, whatever
    // order the stream holds them in.
    TDADelta head = HeadDelta();
    head.AddInsert({{"ID_", 71001}, {"NAME_", QStringLiteral("周末特价")}, {"PROMOTIONTYPE", 0}, {"OPERATOR", 0},
                    {"SHOPID", 2}, {"BEGINDATE", DaysAgo(1)}, {"ENDDATE", DaysAgo(-5)}, {"DATEKIND", 0}, {"FLAG", 1}});
    TDADelta goods = GoodsDelta();
    goods.AddInsert({{"ID_", 71002}, {"PROMOTIONID", 71001}, {"GOODSID", kCola}, {"PRICE", 2.5}, {"DISCOUNT", 0},
                     {"VIPONLY", 0}});
    TDADelta partners = PartnerDelta();
    partners.AddInsert({{"ID_", 71003}, {"PROMOTIONID", 71001}, {"PARTNERID", kCustomer}});
    promotions->SavePromotion(71001, TestSupport::DeltaStream({goods, partners, head}));

    ROBinary read = promotions->GetPromotion(71001, nullptr);
    // OPERATORNAME and DATEKINDNAME were not in the saved head. The read derives them from the
    // stored numbers: operator 0 becomes 超级用户 and date kind 0 becomes 每天.
    EXPECT_EQ(Column(read, QStringLiteral("PROMOTION"), QStringLiteral("OPERATORNAME")),
              QStringList{QStringLiteral("超级用户")});
    EXPECT_EQ(Column(read, QStringLiteral("PROMOTION"), QStringLiteral("DATEKINDNAME")), QStringList{QStringLiteral("每天")});
    EXPECT_EQ(Column(read, QStringLiteral("PROMOTIONWITHGOODS"), QStringLiteral("GOODSID")),
              QStringList{QString::number(kCola)});
    EXPECT_EQ(Column(read, QStringLiteral("PROMOTIONWITHPARTNER"), QStringLiteral("PARTNERID")),
              QStringList{QString::number(kCustomer)});
    // The expected name is looked up in GOODS, so the test holds whatever the demo data calls this
    // goods.
    EXPECT_EQ(Column(promotions->GetPromotionGoods(71001), QStringLiteral("P_GETPROMOTIONGOODS"),
                     QStringLiteral("AGOODSNAME")),
              QStringList{Value(QStringLiteral("SELECT NAME_ FROM GOODS WHERE ID_ = ?"), {kCola}).toString()});

    // A stream with only the goods list changes only the goods list.
    const QVariant headChanged = Value(QStringLiteral("SELECT MD_ FROM PROMOTION WHERE ID_ = 71001"));
    TDADelta more = GoodsDelta();
    more.AddInsert({{"ID_", 71004}, {"PROMOTIONID", 71001}, {"GOODSID", kWaterGoods}, {"PRICE", 1.2}, {"DISCOUNT", 0},
                    {"VIPONLY", 0}});
    promotions->SavePromotion(71001, TestSupport::DeltaStream({more}));
    // Two rows, 71002 from the first save and 71004 from this one: a saved list adds its changes
    // and doesn't replace what is stored.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHGOODS WHERE PROMOTIONID = 71001")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHPARTNER WHERE PROMOTIONID = 71001")), 1);
    // Even the head's change time stays, so saving a list by itself leaves no mark on the head.
    EXPECT_EQ(Value(QStringLiteral("SELECT MD_ FROM PROMOTION WHERE ID_ = 71001")), headChanged);

    // A failing list keeps nothing of the save.
    TDADelta bad = GoodsDelta();
    // The row names promotion 71999, which does not exist, and this makes the save fail.
    bad.AddInsert({{"ID_", 71005}, {"PROMOTIONID", 71999}, {"GOODSID", kCola}, {"PRICE", 1}, {"DISCOUNT", 0},
                   {"VIPONLY", 0}});
    TDADelta renamed = HeadDelta();
    // The first set holds the old values and the second the new ones; ID_ is in both, so the row
    // can be identified. Taken alone this rename is valid.
    renamed.AddUpdate({{"ID_", 71001}, {"NAME_", QStringLiteral("周末特价")}}, {{"ID_", 71001}, {"NAME_", QStringLiteral("改名")}});
    EXPECT_THROW(promotions->SavePromotion(71001, TestSupport::DeltaStream({renamed, bad})), EROServerException);
    // The old name is still there although the rename had nothing wrong with it, so the lists of
    // one save share a transaction.
    EXPECT_EQ(Value(QStringLiteral("SELECT NAME_ FROM PROMOTION WHERE ID_ = 71001")).toString(),
              QStringLiteral("周末特价"));

    // Deleting takes the rows of the goods and partner lists along with the head; the counts below
    // would show any left behind.
    promotions->DeletePromotion(71001);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTION WHERE ID_ = 71001")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHGOODS WHERE PROMOTIONID = 71001")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONWITHPARTNER WHERE PROMOTIONID = 71001")), 0);
}

// Promotions listed by their creation time to the second and by the goods,
// store houses and partners their lists hold.
TEST_F(qzPromotionService, PromotionsAreListedByCreationTimeAndLists)
{
    const QDateTime from(QDate(2024, 3, 1), QTime(8, 0, 0));
    const QDateTime to(QDate(2024, 3, 31), QTime(18, 0, 0));
    // Two promotions lie exactly on the limits and two lie one second outside, which shows that
    // both ends are included. All four run around today's date, so a listing by period instead of
    // creation time would find none of them in March 2024.
    Promotion({.id = 72001, .created = from}, {{kCola, 2.5}});
    Promotion({.id = 72011, .created = to}, {{kWaterGoods, 1}});
    Promotion({.id = 72021, .created = to.addSecs(1)}, {{kCola, 2}});
    Promotion({.id = 72031, .created = from.addSecs(-1)}, {{kCola, 2}});
    db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHSTOREHOUSE (ID_, PROMOTIONID, STOREHOUSEID) VALUES (72012, 72011, ?)"),
             {kShopStoreHouse});

    EXPECT_EQ(Listed(from, to), (QStringList{QStringLiteral("72001"), QStringLiteral("72011")}));
    // 72021 and 72031 hold this goods as well, but the creation time still excludes them.
    EXPECT_EQ(Listed(from, to, kCola), QStringList{QStringLiteral("72001")});
    EXPECT_TRUE(Listed(from, to, 0).isEmpty());
    EXPECT_EQ(Listed(from, to, -1, kShopStoreHouse), QStringList{QStringLiteral("72011")});
    // The criteria are combined with AND: 72001 has the goods and 72011 has the store house, but
    // no promotion has both.
    EXPECT_TRUE(Listed(from, to, kCola, kShopStoreHouse).isEmpty());
    // None of these promotions has a partner list, and the listing doesn't treat that as "every
    // partner". The price rule does: promotion 73001 in the next test has no partner list and
    // still applies to kCustomer.
    EXPECT_TRUE(Listed(from, to, -1, -1, kCustomer).isEmpty());

    // The record for bills' promotion prices comes back empty.
    const auto empty = promotions->GetGoodsPromotion(RODateTime::fromDateTime(from), kCola, kMainStore, kCustomer, 2);
    // The call returns a record with its fields at 0 and empty, not a null pointer, so it can be
    // read without a check.
    EXPECT_EQ(empty->GoodsId, 0);
    EXPECT_TRUE(empty->GoodsName.isEmpty());
}

// The one rule: a weekly Monday promotion from 9 to 12 is in force for a
// Monday bill inside its hours only, and the service's queries and the
// bill's goods lines give the same price.
TEST_F(qzPromotionService, GoodsAreOnPromotionByOneRuleForBillsAndQueries)
{
    // Today if it is a Monday, otherwise the next one, at most six steps ahead. Fixing the weekday
    // makes the cases below independent of the day on which the test runs.
    QDate monday = QDate::currentDate();
    while (monday.dayOfWeek() != 1)
        monday = monday.addDays(1);
    Promotion({.id = 73001,
               .dateKind = 1,
               .weekDays = QStringLiteral("1,3"),
               .beginTime = QDateTime(QDate(1899, 12, 30), QTime(9, 0)),
               .endTime = QDateTime(QDate(1899, 12, 30), QTime(12, 0)),
               .begin = monday.addDays(-14),
               .end = monday.addDays(14)},
              {{kCola, 2.2}});
    struct Case
    {
        QDateTime at;
        bool inForce;
    };
    // In order: Monday inside the hours; Tuesday, a day not listed; Monday after 12:00; one minute
    // before the start; Wednesday at exactly 9:00, so the start counts as inside; and a Monday at
    // a good hour but 21 days on, past the end at 14 days.
    const Case cases[] = {{QDateTime(monday, QTime(10, 30)), true},
                          {QDateTime(monday.addDays(1), QTime(10, 30)), false},
                          {QDateTime(monday, QTime(13, 0)), false},
                          {QDateTime(monday, QTime(8, 59)), false},
                          {QDateTime(monday.addDays(2), QTime(9, 0)), true},
                          {QDateTime(monday.addDays(21), QTime(10, 0)), false}};
    for (const Case &c : cases) {
        // A missing row and a null price both count as "no promotion".
        const QVariant price = SalePrice(kCola, c.at);
        EXPECT_EQ(price.isValid() && !price.isNull(), c.inForce) << c.at.toString(Qt::ISODate).toStdString();
    }

    // A daily promotion of 可乐 now, for 东方便利店 only; a stopped one and a
    // retail one do not count for sale bills.
    db->Exec(QStringLiteral("DELETE FROM PROMOTION WHERE ID_ = 73001"));
    // The weekly promotion was deleted first; on a Monday or Wednesday morning its price of 2.2
    // could otherwise mix with the results below.
    Promotion({.id = 73101}, {{kCola, 2.5}});
    db->Exec(QStringLiteral("INSERT INTO PROMOTIONWITHPARTNER (ID_, PROMOTIONID, PARTNERID) VALUES (73109, 73101, ?)"),
             {kCustomer});
    // This promotion and the next begin later and are cheaper than 73101. A rule that overlooked
    // the flag or the kind could therefore pick 1.0 or 1.5 instead of 2.5.
    Promotion({.id = 73201, .begin = QDate::currentDate(), .flag = 0}, {{kCola, 1.0}});
    Promotion({.id = 73301, .type = 1, .begin = QDate::currentDate()}, {{kCola, 1.5}});
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_DOUBLE_EQ(SalePrice(kCola, now).toDouble(), 2.5);
    // kVendor is not in the partner list of 73101. Once a promotion has such a list, it holds for
    // the partners named there.
    EXPECT_TRUE(SalePrice(kCola, now, kVendor).isNull() || !SalePrice(kCola, now, kVendor).isValid());

    const auto prices = TestSupport::ReadTable(promotions->QueryPromotionGoods(kCola, kMainStore, kCustomer, 2, 0),
                                               QStringLiteral("P_QUERYPROMOTIONGOODS"));
    // ASSERT and not EXPECT, because the reads below need a current row; without one the test has
    // to stop here.
    ASSERT_EQ(prices->RecordCount(), 1);
    prices->First();
    // Compared with the bill's price and not with a literal, since the point is that the query and
    // the bill agree.
    EXPECT_DOUBLE_EQ(prices->FieldByName(QStringLiteral("PRICE")).AsFloat(), SalePrice(kCola, now).toDouble());
    // -1 asks for every goods and the last argument for the retail kind, so 73301 is the one row
    // expected.
    const auto retail = TestSupport::ReadTable(promotions->QueryPromotionGoods(-1, kMainStore, kCustomer, 2, 1),
                                               QStringLiteral("P_QUERYPROMOTIONGOODS"));
    ASSERT_EQ(retail->RecordCount(), 1);
    retail->First();
    EXPECT_DOUBLE_EQ(retail->FieldByName(QStringLiteral("PRICE")).AsFloat(), 1.5);

    // Recognizable starting values. A hit overwrites both with the promotion's id and name; a miss
    // leaves both as they were, so callers have to go by the returned bool and not by the id.
    qint64 id = 5;
    QString name = QStringLiteral("原样");
    EXPECT_TRUE(promotions->IsGoodsInPromotion(2, kCola, kMainStore, kCustomer, 0, id, name));
    EXPECT_EQ(id, 73101);
    EXPECT_EQ(name, QStringLiteral("促销73101"));
    id = 5;
    name = QStringLiteral("原样");
    EXPECT_FALSE(promotions->IsGoodsInPromotion(2, kWaterGoods, kMainStore, kCustomer, 0, id, name));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(name, QStringLiteral("原样"));
}

// The editor's check: running promotions of the kind that hold the set's
// goods in the period, the edited one left out; the set is gone after.
TEST_F(qzPromotionService, TheCheckFindsOverlappingPromotionsOfTheSetsGoods)
{
    // Each promotion tests one condition against the checked period of 31 May to 30 June: 74001
    // ends on its first day and still overlaps; 74011 starts the day after it ends; 74021 is of
    // the other kind; 74031 holds another goods; 74041 would overlap but is the one being edited.
    Promotion({.id = 74001, .begin = QDate(2024, 5, 1), .end = QDate(2024, 5, 31)}, {{kCola, 2}});
    Promotion({.id = 74011, .begin = QDate(2024, 7, 1), .end = QDate(2024, 7, 31)}, {{kCola, 2}});
    Promotion({.id = 74021, .type = 1, .begin = QDate(2024, 5, 1), .end = QDate(2024, 5, 31)}, {{kCola, 2}});
    Promotion({.id = 74031, .begin = QDate(2024, 5, 1), .end = QDate(2024, 5, 31)}, {{kWaterGoods, 2}});
    Promotion({.id = 74041, .begin = QDate(2024, 5, 1), .end = QDate(2024, 5, 31)}, {{kCola, 2}});
    // The set for session 77. IDTYPE 0 marks a goods to look for and IDTYPE 1 the promotion to
    // leave out, here 74041.
    for (const auto &[key, type] : QList<std::pair<qint64, int>>{{kCola, 0}, {74041, 1}})
        db->Exec(QStringLiteral("INSERT INTO PROMOTION_IDS (SESSION_ID, KEYID, IDTYPE) VALUES (77, ?, ?)"), {key, type});

    // The session number selects the set and the 0 is the promotion kind. The set must be in the
    // table before this call, since the goods are not passed as arguments.
    const ROBinary found = promotions->GoodsPromotionCheck(
        77, 0, RODateTime::fromDateTime(QDateTime(QDate(2024, 5, 31), QTime(0, 0))),
        RODateTime::fromDateTime(QDateTime(QDate(2024, 6, 30), QTime(0, 0))));
    EXPECT_EQ(Column(found, QStringLiteral("P_PROMOTION_CHECK"), QStringLiteral("APROMOTIONID")),
              QStringList{QStringLiteral("74001")});
    EXPECT_EQ(Column(found, QStringLiteral("P_PROMOTION_CHECK"), QStringLiteral("AINPROMOTION")),
              QStringList{QStringLiteral("1")});
    // The check uses up its set, so the rows have to be written again before another check.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTION_IDS WHERE SESSION_ID = 77")), 0);
}

} // namespace
