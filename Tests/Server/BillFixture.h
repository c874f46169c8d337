#pragma once
// What the tests of the bill service share: a fresh copy of the demo
// profile for each test, listed under a profile name of its own; the
// database reached directly for a test's own rows and for checks; clients
// of the bill service logged in to the profile over 127.0.0.1; and the data
// streams a client reads and sends.
//
// The demo's rows the tests use: 超级用户 (0, the administrator) and 张三
// (10101); goods 可乐 (10701 bottle, 10702 box of 24); store house 主仓库
// (10301); the supplier 10801 and the customer 10803 (东方便利店); the VIP
// card 12301 (score 100). Bill types of the template: 109 'SALE' (XS), 41
// 'PURCHASE' (JH).

#include "BillDeltas.h"
#include "BookInvariants.h"
#include "ServerEnvironment.h"
#include "TestDatabase.h"
#include "TestStreams.h"
#include "TestText.h"

#include "qzLibrary_Intf.h"

#include "DADelta.h"
#include "ROTypes.h"

#include <gtest/gtest.h>

#include <map>

// Bill types of the template and rows of the demo that suites of several
// services use.
inline constexpr qint64 kTransfer = 1667;
inline constexpr qint64 kRetail = 1670;
inline constexpr qint64 kFreightReceipt = 1674;
inline constexpr qint64 kShopStore = 10302; // 门店仓库
inline constexpr qint64 kWalkIn = 10804;    // 散客
inline constexpr qint64 kCarrier = 10901;   // 顺达物流
inline constexpr qint64 kCash = 3001;       // 现金, into account 1001

class BillFixture : public ::testing::Test
{
protected:
    static constexpr qint64 kSale = 109;
    static constexpr qint64 kPurchase = 41;
    static constexpr qint64 kSaleOrder = 108;
    static constexpr qint64 kCola = 10701; // moving average, 240 @1.6 in 主仓库
    static constexpr qint64 kClerk = 10101; // 张三
    static constexpr qint64 kMainStore = 10301; // 主仓库
    static constexpr qint64 kVendor = 10801;
    static constexpr qint64 kCustomer = 10803; // 东方便利店, may owe up to 10000

    void SetUp() override
    {
        static int copies = 0;
        ++copies;
        profile = QStringLiteral("单据测试%1").arg(copies);
        file = ServerTest::CopyDemoProfile(QStringLiteral("Bills%1.WDB").arg(copies));
        ServerTest::ListProfiles({{profile, file}});
        db = std::make_unique<TestSupport::Database>(file);
    }
    void TearDown() override
    {
        // Whatever a posting test posted, the books still hold together.
        if (checkBooks && db)
            TestSupport::ExpectSoundBooks(db->Connection());
        ServerTest::LogOutEveryone();
        db.reset();
    }
    // Set by the suites that post bills: the books are checked after each
    // of their tests.
    bool checkBooks = false;

    // A client of the bill service logged in to the test's profile.
    std::shared_ptr<IqzBillService> LogIn(qint64 userId = 0, const QString &userName = QStringLiteral("超级用户"))
    {
        const QUuid client = QUuid::createUuid();
        LogIn(client, userId, userName);
        auto bills = CoqzBillService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
        clients[bills.get()] = client;
        return bills;
    }
    // A session of the client logged in to the test's profile, holding the
    // fixed ids the tests give their rows (ServerTest::IssueFixedIds).
    void LogIn(const QUuid &client, qint64 userId, const QString &userName)
    {
        ServerTest::LogIn(client, userId, profile, userName);
        IssueFixedIds(client);
    }
    void IssueFixedIds(const QUuid &client) const { ServerTest::IssueFixedIds(client, file); }
    // The system service in the session of a client LogIn made.
    std::shared_ptr<IqzSystemService> SystemOf(const IqzBillService &bills) const
    {
        return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(clients.at(&bills)));
    }
    // An id the server gives that client's session (GetId), as the bill
    // form takes one for a bill the server makes under an id the client
    // sends: a red word's copy, a copied or built bill.
    qint64 IssuedId(const IqzBillService &bills) const { return SystemOf(bills)->GetId(); }

    // A bill of the shop, committed.
    void Bill(qint64 id, qint64 typeId, int status, const QDateTime &date = QDateTime(QDate(2012, 12, 3), QTime(10, 0)),
              const QString &code = QString(), const QVariant &partnerId = QVariant())
    {
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "BILLMAKER_ID, PARTNER_ID, TOTALMONEY) VALUES (?, ?, ?, ?, 2, ?, 0, ?, 100)"),
                 {id, code.isEmpty() ? QVariant() : QVariant(code), date, typeId, status, partnerId});
    }
    // A line of a bill, committed.
    void Line(qint64 id, qint64 billId, qint64 goodsId, double position, double qty = 1)
    {
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, QTY, PRICE, "
                                "TOTALMONEY, INOUT, POSINDEX) VALUES (?, ?, ?, 10701, ?, 3, ?, -1, ?)"),
                 {id, billId, goodsId, qty, qty * 3, position});
    }

public:
    // --- bills as the bill form saves and posts them -------------------------------
    static QDateTime DaysAgo(int days) { return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 0)); }

    using LineSpec = TestSupport::BillLine;
    static TDADelta BillDelta() { return TestSupport::BillDelta(); }
    static TDADelta LineDelta() { return TestSupport::BillLineDelta(); }
    static ROBinary NewBillDeltas(qint64 id, qint64 typeId, const QDateTime &date, const QVariant &partner,
                                  const QList<LineSpec> &lines, qint64 maker = 0)
    {
        return TestSupport::NewBillDeltas(id, typeId, date, partner, lines, maker);
    }
    // What the client sends to post (or red-word) a bill as the user.
    static std::unique_ptr<BillPostInfo> PostInfo(qint64 billId, qint64 userId = 0, bool redWord = false,
                                                  qint64 redWordBillId = 0)
    {
        auto info = std::make_unique<BillPostInfo>();
        info->BillId = billId;
        info->UserId = userId;
        info->IsRedWord = redWord;
        info->RedWordBillId = redWordBillId;
        info->BillDate = RODateTime::fromDateTime(QDateTime::currentDateTime());
        info->PeromidBeginDate = RODateTime::fromDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        return info;
    }

protected:
    // Stock of a base goods in a store house: quantity and cost.
    std::pair<double, double> StockOf(qint64 goods, qint64 store = kMainStore)
    {
        return {Value(QStringLiteral("SELECT COALESCE(SUM(QTY), 0) FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                      {goods, store})
                    .toDouble(),
                Value(QStringLiteral("SELECT COALESCE(SUM(COSTSUM), 0) FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                      {goods, store})
                    .toDouble()};
    }
    double Remain(const QString &accountCode)
    {
        return Value(QStringLiteral("SELECT COALESCE(TOTALREMAIN, 0) FROM ACCOUNT WHERE CODE_ = ? AND SHOP_ID = 2"),
                     {accountCode})
            .toDouble();
    }
    double Receivable(qint64 partner)
    {
        return Value(QStringLiteral("SELECT COALESCE(SUM(RECIEVE), 0) FROM PARTNERFINACIAL WHERE PARTNER_ID = ? "
                                    "AND SHOP_ID = 2"),
                     {partner})
            .toDouble();
    }
    double LinesCost(qint64 billId)
    {
        return Value(QStringLiteral("SELECT SUM(QTY * COSTPRICE) FROM BILLDETAIL WHERE BILL_ID = ?"), {billId}).toDouble();
    }
    int Status(qint64 billId)
    {
        return Value(QStringLiteral("SELECT BILLSTATUS FROM BILL WHERE ID_ = ?"), {billId}).toInt();
    }
    // The demo shop's books opened (as the demo comes) or still to be
    // opened, when the openings are entered.
    void SetBusinessOpened(bool opened)
    {
        db->Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = ? WHERE NAME_ = 'BusinessOpened' AND SHOPID = 2"),
                 {opened ? QStringLiteral("1") : QStringLiteral("0")});
    }

    QVariant Value(const QString &sql, const QVariantList &values = {}) { return db->Value(sql, values); }
    qint64 Count(const QString &sql, const QVariantList &values = {}) { return db->Count(sql, values); }

    // The names of a stream's datasets in upper case (clients find them
    // without regard to case), and a column of one of them as texts.
    static QStringList DatasetNames(const ROBinary &stream)
    {
        QStringList names = TestSupport::DatasetNames(stream);
        for (QString &name : names)
            name = name.toUpper();
        return names;
    }
    static QStringList Column(const ROBinary &stream, const QString &dataset, const QString &field)
    {
        return TestSupport::ColumnTexts(*TestSupport::ReadTable(stream, dataset), field);
    }
    static std::unique_ptr<StringArray> Names(const QStringList &names)
    {
        auto array = std::make_unique<StringArray>();
        for (const QString &name : names)
            array->Add(name);
        return array;
    }

    QString profile;
    QString file;
    std::unique_ptr<TestSupport::Database> db;
    // The client id of each bill service LogIn made.
    std::map<const IqzBillService *, QUuid> clients;
};
