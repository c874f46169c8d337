// The books in the cases an accountant meets after the everyday ones, as a
// table of sequences of bills saved, checked and posted through the server
// over 127.0.0.1 as the clients do it: a retail sale to a member's card
// and its red word; cost changes of goods at the moving average through a
// sale, a back-dated sale and a year closing; a purchase dated before the
// sales of goods at the average; goods taken beyond the stock and the
// receipts that fill it, read back in the reports; opening-stock bills on
// books already open; the openings of accounts, partners and logistics
// companies entered before the opening and refused after it; goods found
// without a cost of their own, posted with and without the checks before
// posting; returns and transfers of goods kept first or last in first out
// on lines naming a batch; the layers a transfer's lines brought in when a
// back-dated bill makes one of them again; a stock the year closed below
// zero under a back-dated bill. Each case's figures are
// worked out by hand beside it. The books' invariants are checked after
// every step (TestSupport::BookProblems, which also finds a layer holding
// goods at a money below zero) and when the case ends.

#include "QueryFixture.h"
#include "RemoteRefusal.h"
#include "RetailDeltas.h"
#include "TestStreams.h"

#include <QtCore/QMap>
#include <QtCore/QScopeGuard>

#include <algorithm>
#include <functional>

// In a namespace of its own: the unity build puts this file beside the
// other suites' files.
namespace BookCasesTest {

constexpr qint64 kPen = 10741;        // 中性笔: no stock anywhere, no cost
constexpr qint64 kGoldCard = 12301;   // V0001, 金卡: a point for every whole 10 yuan; score 100
constexpr qint64 kPos = 10401;        // 收银台一
constexpr qint64 kOverflow = 1651;
constexpr qint64 kCostChange = 1660;
constexpr qint64 kOpeningStock = 1661; // 商品期初入库单

constexpr qint64 kPurchaseReturn = 107;
constexpr qint64 kCarrierRow = 10951; // 顺达物流's amounts in the shop

// One thing the user does, on the day `days` days ago, to 中性笔 in 主仓库
// (a retail sale or return: to 可乐; a transfer: to 门店仓库, of `lines`
// lines), or to the books' openings. A step given a refusal must be refused with that text
// and leave the books as they were.
struct Step {
    enum Kind {
        Buy,
        Sell,
        CostChange,
        Overflow,
        CheckedOverflow,
        RetailSale,
        RetailReturn,
        RedWord,
        YearClose,
        Opening,
        ReturnToVendor,
        MonthClose,
        Reopen,
        NotOpened,
        OpenBusiness,
        PartnerOpening,
        PartnerOpeningEntry,
        AccountOpening,
        CarrierOpening,
        Transfer
    };
    Kind kind;
    int days = 0;
    double qty = 0;
    double price = 0;    // bought or sold at; a cost change's old cost price; an opening's cost; a
                         // partner's or logistics company's opening receivable; an account's opening debit
    double newPrice = 0; // a cost change's new cost price; a partner's or logistics company's opening
                         // payable; an account's opening credit
    int of = 0;          // the step (from 1) whose bill a red word reverses, whose receipt's batch a
                         // return to the vendor or a transfer names (0: none), whose month closing is
                         // reopened
    int lines = 1;       // a purchase's, sale's or transfer's lines, each of qty at price
    double discRate = 100;
    QVariant head = {};  // the head's TOTALMONEY as the client sent it (null: the lines' money)
    double givenUp = 0;  // the money given up on the head (the till's too)
    const char *account = nullptr; // the code of the account whose opening is entered
    const char *refused = nullptr;
    qint64 store = 0; // a purchase's or sale's store house (0: 主仓库)
};

class BookCases;

struct Case {
    const char *name;
    int costMethod; // of 中性笔: 0 first in first out, 2 moving average
    QList<Step> steps;
    std::function<void(BookCases &)> check;
};

using Layers = QList<std::pair<double, double>>; // quantity and money each

// A case is named in the test's name and in a failure.
inline void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class BookCases : public QueryFixture, public ::testing::WithParamInterface<Case>
{
public:
    void SetUp() override
    {
        QueryFixture::SetUp();
        checkBooks = true;
        bills = LogIn();
        stockOpening = Opening(QStringLiteral("1243"));
        companyProfit = CompanyProfit();
    }

    // Runs the case's steps, checking the books after each: their
    // invariants; while the books are open, the openings' trial balance as
    // it was (nothing moves an opening but by both sides); and every closed
    // month's copy as its closing left it.
    void Run(const Case &c)
    {
        db->Exec(QStringLiteral("UPDATE GOODS SET COSTECC = ? WHERE BASEGOODSID = ?"), {c.costMethod, kPen});
        const double openingsBalance = OpeningsBalance();
        QMap<QString, QString> closedMonths = ClosedMonths();
        for (int i = 0; i < int(c.steps.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            const Step &step = c.steps[i];
            if (step.refused) {
                const QString before = Books();
                ASSERT_EQ(RemoteRefusal([&] { Do(step); }).toStdString(), std::string(step.refused));
                ASSERT_EQ(Books().toStdString(), before.toStdString()) << "the refused step changed the books";
            } else {
                ASSERT_NO_FATAL_FAILURE(Do(step));
            }
            const QStringList problems = TestSupport::BookProblems(db->Connection());
            ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            if (Value(QStringLiteral("SELECT TRIM(CURVALUE) FROM SYSCONFIG WHERE NAME_ = 'BusinessOpened' "
                                     "AND SHOPID = 2"))
                    .toString() == QLatin1String("1"))
                ASSERT_NEAR(OpeningsBalance(), openingsBalance, 0.005) << "the openings' trial balance moved";
            const QMap<QString, QString> now = ClosedMonths();
            for (auto m = closedMonths.cbegin(); m != closedMonths.cend(); ++m)
                if (now.contains(m.key()) && step.kind != Step::YearClose)
                    ASSERT_EQ(now.value(m.key()).toStdString(), m.value().toStdString())
                        << "the copy of closed month " << m.key().toStdString() << " changed";
            closedMonths = now;
        }
    }

    // --- what the cases read -------------------------------------------------------
    using QueryFixture::ExpectFigures;
    using QueryFixture::id;
    using QueryFixture::Item;
    using QueryFixture::LinesCost;
    using QueryFixture::StockOf;
    using QueryFixture::Value;
    using QueryFixture::kMainStore;
    using QueryFixture::kCustomer;
    using QueryFixture::kCola;

    // The bill a step (from 1) posted; a red word's copy.
    qint64 BillOf(int step) const { return ids.at(step - 1); }
    // A service of the profile for the administrator, on a client of its
    // own, as another window of the program reaches it.
    template <class Proxy>
    auto NewService()
    {
        const QUuid client = QUuid::createUuid();
        ServerTest::LogIn(client, 0, profile, QStringLiteral("超级用户"));
        return Proxy::Create(std::make_shared<TROBinMessage>(), ServerTest::NewChannel(client));
    }
    // Each layer of 中性笔 in a store house holding goods, oldest first.
    Layers PenLayers(qint64 store = kMainStore)
    {
        Layers layers;
        for (const QVariantList &row : TestSupport::RowsOf(
                 db->Connection(), QStringLiteral("SELECT QTY, COSTSUM FROM STOCK_BATCH WHERE GOODSID = ? "
                                                  "AND STOREHOUSE_ID = ? AND HOLDSGOODS = 1 "
                                                  "ORDER BY BUYDATE NULLS FIRST, BILLORDER, LINEORDER, LINEKEY, ID_"),
                 {kPen, store}))
            layers << std::pair{row.at(0).toDouble(), row.at(1).toDouble()};
        return layers;
    }
    // Debit less credit of an account on the case's bills.
    double Booked(const QString &code)
    {
        double sum = 0;
        for (qint64 bill : ids)
            sum += Value(QStringLiteral("SELECT COALESCE(SUM(C.DEBIT - C.CREDIT), 0) FROM CREDENCE C "
                                        "JOIN ACCOUNT A ON A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = ? AND A.CODE_ = ?"),
                         {bill, code})
                       .toDouble();
        return sum;
    }
    double Opening(const QString &code)
    {
        return Value(QStringLiteral("SELECT COALESCE(INIDEBIT, 0) - COALESCE(INICREDIT, 0) FROM ACCOUNT "
                                    "WHERE CODE_ = ? AND SHOP_ID = 2"),
                     {code})
            .toDouble();
    }
    double Score() { return Value(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = ?"), {kGoldCard}).toDouble(); }
    // The score each of the case's bills carries.
    QList<double> Scores()
    {
        QList<double> scores;
        for (qint64 bill : ids)
            scores << Value(QStringLiteral("SELECT COALESCE(VIPSCORE, 0) FROM BILL WHERE ID_ = ?"), {bill}).toDouble();
        return scores;
    }
    // A report's row through the query service; its period the last 60
    // days under the names the report gives its dates.
    QVariantMap ReportRow(const QString &report, const QString &key, qint64 id, QList<Item> params,
                          const char *start = "STARTDATE", const char *end = "ENDDATE")
    {
        params << Item{start, 0, day(DaysAgo(60))} << Item{end, 0, day(DaysAgo(-1))};
        return RowOf(*Report(*Query(), report, params), key, id);
    }
    // The batches the bill form's batch picker shows for 中性笔 in 主仓库:
    // unit price and money, in the order of their money.
    Layers Picker()
    {
        const auto goods = NewService<CoqzGoodsService>();
        const auto table = TestSupport::ReadTable(goods->GetGoodsBatchForSelect(kPen, kMainStore, RODateTime()),
                                                  QStringLiteral("P_BATCHSELECTOR"));
        Layers rows;
        for (table->First(); !table->Eof(); table->Next())
            rows << std::pair{table->FieldByName(QStringLiteral("COSTPRICE")).AsFloat(),
                              table->FieldByName(QStringLiteral("COSTSUM")).AsFloat()};
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
        return rows;
    }
    // The profit of the company overview, through the base-information
    // service.
    double CompanyProfit() { return NewService<CoqzBaseInfoService>()->GetCompanyReport()->ProfitTotal; }
    // A bill's lines' money, and an account's debit less credit on a bill.
    double LinesMoney(qint64 bill)
    {
        return Value(QStringLiteral("SELECT SUM(TOTALMONEY) FROM BILLDETAIL WHERE BILL_ID = ?"), {bill}).toDouble();
    }
    double BookedOn(qint64 bill, const QString &code)
    {
        return Value(QStringLiteral("SELECT COALESCE(SUM(C.DEBIT - C.CREDIT), 0) FROM CREDENCE C "
                                    "JOIN ACCOUNT A ON A.ID_ = C.ACCOUNT_ID WHERE C.BILL_ID = ? AND A.CODE_ = ?"),
                     {bill, code})
            .toDouble();
    }
    double stockOpening = 0;  // 1243's opening before the case
    double companyProfit = 0; // the company overview's profit before the case

private:
    // The openings of the shop's accounts without children, debit less
    // credit: 0 for books whose openings balance.
    double OpeningsBalance()
    {
        return Value(QStringLiteral("SELECT COALESCE(SUM(COALESCE(A.INIDEBIT, 0) - COALESCE(A.INICREDIT, 0)), 0) "
                                    "FROM ACCOUNT A WHERE A.SHOP_ID = 2 AND NOT EXISTS (SELECT 1 FROM ACCOUNT X "
                                    "WHERE X.PARENT_ID = A.ID_ AND X.ID_ <> A.ID_)"))
            .toDouble();
    }
    // Each closed month's copy of the accounts, by its history row.
    QMap<QString, QString> ClosedMonths()
    {
        QMap<QString, QString> months;
        for (const QVariantList &row :
             TestSupport::RowsOf(db->Connection(), QStringLiteral("SELECT HISTORYID, ID_, INIDEBIT, INICREDIT, DEBIT, "
                                                                  "CREDIT FROM MONTHBALANCE ORDER BY HISTORYID, ID_")))
            months[row.at(0).toString()] += QStringLiteral("%1:%2/%3/%4/%5;")
                                                .arg(row.at(1).toString(), row.at(2).toString(), row.at(3).toString(),
                                                     row.at(4).toString(), row.at(5).toString());
        return months;
    }
    // What a refused step may not change: the bills, the stock, the
    // accounts, the partners' amounts, the card's score and the closings.
    QString Books()
    {
        QStringList parts;
        for (const char *sql :
             {"SELECT COUNT(*), SUM(BILLSTATUS) FROM BILL WHERE BILLSTATUS <> 0", "SELECT SUM(QTY), SUM(COSTSUM), SUM(INIQTY) FROM STOCK",
              "SELECT SUM(INIDEBIT), SUM(INICREDIT), SUM(DEBIT), SUM(CREDIT) FROM ACCOUNT",
              "SELECT SUM(INIRECIEVE), SUM(INIPAY), SUM(INIREMAIN), SUM(REMAIN) FROM PARTNERFINACIAL",
              "SELECT SUM(INIRECIEVE), SUM(INIPAY), SUM(RECIEVE), SUM(PAY) FROM MATERIALFLOWFINACIAL",
              "SELECT SUM(CURSCORE) FROM VIPCARD", "SELECT COUNT(*), MAX(ID_) FROM MONTHBALANCEHISTORY"})
            for (const QVariantList &row : TestSupport::RowsOf(db->Connection(), QString::fromLatin1(sql)))
                for (const QVariant &value : row)
                    parts << value.toString();
        return parts.join(QLatin1Char('/'));
    }
    // Runs what the system service does alone on its profile: every other
    // client logged out and the test's own connection closed, reopened
    // afterwards whatever happened.
    void AsOnlyClient(const std::function<void(IqzSystemService &)> &work)
    {
        ServerTest::LogOutEveryone();
        db.reset();
        const auto reopen = qScopeGuard([&] {
            ServerTest::LogOutEveryone();
            db = std::make_unique<TestSupport::Database>(file);
            bills = LogIn();
        });
        work(*NewService<CoqzSystemService>());
    }
    // A purchase or sale of `lines` lines of qty 中性笔 at the price, with
    // the head's money as the client sent it.
    // The batch a step's receipt brought in, as its line names it.
    QVariant BatchOf(int step)
    {
        return Value(QStringLiteral("SELECT BATCH_ID FROM BILLDETAIL WHERE BILL_ID = ?"), {BillOf(step)});
    }
    void SaveGoods(qint64 id, qint64 type, const Step &s, const QVariant &partner, int inOut,
                   const QVariant &batch = QVariant())
    {
        QList<LineSpec> lines;
        for (int i = 0; i < s.lines; ++i)
            lines << LineSpec{.goods = kPen, .qty = s.qty, .price = s.price, .inOut = inOut, .batch = batch,
                              .discRate = s.discRate, .store = s.store ? s.store : kMainStore};
        Save(id, type, DaysAgo(s.days), partner, lines);
        if (!s.head.isNull() || s.givenUp != 0)
            db->Exec(QStringLiteral("UPDATE BILL SET TOTALMONEY = COALESCE(?, TOTALMONEY), GIVEUPMONEY = ? "
                                    "WHERE ID_ = ?"),
                     {s.head, s.givenUp, id});
    }
    void RetailBill(const Step &s, bool isReturn)
    {
        const auto retail = NewService<CoqzRetailService>();
        // At the administrator's terminal, under an id the server gave.
        retail->RegisterPos(kPos);
        qint64 saleId = 0;
        retail->NewRetailBill(saleId, nullptr);
        ids.back() = saleId;
        TestSupport::RetailBill sale{saleId};
        sale.lines = {{kCola, s.qty, s.price}};
        sale.cardId = kGoldCard;
        sale.date = DaysAgo(s.days);
        sale.isReturn = isReturn;
        sale.givenUp = s.givenUp;
        retail->SaveRetailBill(saleId, TestSupport::NewRetailDeltas(sale), true,
                               retail->GetRetailBillCode(QString(), kPos, isReturn), 0);
        ASSERT_EQ(Status(saleId), 1);
    }

    void Do(const Step &s)
    {
        const qint64 id = nextId += 100;
        ids << id;
        const QDateTime date = DaysAgo(s.days);
        switch (s.kind) {
        case Step::Buy:
            SaveGoods(id, kPurchase, s, kVendor, 1);
            return Post(id);
        case Step::Sell:
            SaveGoods(id, kSale, s, kCustomer, -1);
            return Post(id);
        case Step::ReturnToVendor:
            // The line names the batch the step's receipt brought in.
            SaveGoods(id, kPurchaseReturn, s, kVendor, -1, BatchOf(s.of));
            return Post(id);
        case Step::Transfer:
            // From 主仓库 to 门店仓库, the lines naming the step's batch.
            Save(id, kTransfer, date, QVariant(),
                 QList<LineSpec>(s.lines, {.goods = kPen, .qty = s.qty, .price = 0, .inOut = 0,
                                           .batch = s.of ? BatchOf(s.of) : QVariant(), .store = kShopStore,
                                           .srcStore = kMainStore}));
            return Post(id);
        case Step::CostChange:
            Save(id, kCostChange, date, QVariant(),
                 {{.goods = kPen, .qty = s.qty, .price = 0, .inOut = 0, .costPrice = s.price,
                   .newCostPrice = s.newPrice}});
            Prepare(id, QStringLiteral("COSTCHANGE"));
            return Post(id);
        case Step::Overflow:
        case Step::CheckedOverflow:
            // Goods found: the line has no cost of its own.
            Save(id, kOverflow, date, QVariant(), {{kPen, s.qty, 0, 1}});
            if (s.kind == Step::CheckedOverflow)
                Prepare(id, QStringLiteral("OverFlow"));
            return Post(id);
        case Step::RetailSale:
        case Step::RetailReturn:
            return RetailBill(s, s.kind == Step::RetailReturn);
        case Step::RedWord: {
            // The copy under an id the server gave the session.
            const qint64 copy = IssuedId(*bills);
            ids.back() = copy;
            bills->PostBill(PostInfo(BillOf(s.of), 0, true, copy).get());
            ASSERT_EQ(Status(copy), 1);
            ASSERT_EQ(Status(BillOf(s.of)), 2);
            return;
        }
        case Step::YearClose:
            // The year closing runs for the only client of the profile, on
            // a database no other program holds.
            return AsOnlyClient([](IqzSystemService &system) { system.YearBalance(false, false, false, false); });
        case Step::MonthClose:
            AsOnlyClient([&](IqzSystemService &system) {
                system.MonthBalance(QStringLiteral("月结%1").arg(id), RODateTime::fromDateTime(date), QString(), 2);
            });
            ids.back() = Value(QStringLiteral("SELECT MAX(ID_) FROM MONTHBALANCEHISTORY WHERE MOTION = 0")).toLongLong();
            return;
        case Step::Reopen:
            return AsOnlyClient([&](IqzSystemService &system) { system.UnMonthBalance(BillOf(s.of), 2); });
        case Step::NotOpened:
            // Books whose business is still to be opened.
            return SetBusinessOpened(false);
        case Step::OpenBusiness:
            // 开账 on the step's day, the first of the books' first period.
            return AsOnlyClient([&](IqzSystemService &system) {
                system.OpenBusiness(2, RODateTime::fromDateTime(QDateTime(date.date(), QTime(0, 0))));
            });
        case Step::Opening:
            return Save(id, kOpeningStock, date, QVariant(),
                        {{.goods = kPen, .qty = s.qty, .price = s.price, .inOut = 1, .costPrice = s.price}});
        case Step::PartnerOpening: {
            // The customer's opening receivable and payable, as the partner
            // form saves them.
            const qint64 row = Value(QStringLiteral("SELECT ID_ FROM PARTNERFINACIAL WHERE PARTNER_ID = ? "
                                                    "AND SHOP_ID = 2"),
                                     {kCustomer})
                                   .toLongLong();
            TDADelta financial(QStringLiteral("PartnerFinacial"),
                               {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                TDAFieldDef(QStringLiteral("INIRECIEVE"), TDADataType::Float),
                                TDAFieldDef(QStringLiteral("INIPAY"), TDADataType::Float)});
            financial.AddUpdate({{QStringLiteral("ID_"), row}, {QStringLiteral("INIRECIEVE"), 0.0}, {QStringLiteral("INIPAY"), 0.0}},
                                {{QStringLiteral("ID_"), row},
                                 {QStringLiteral("INIRECIEVE"), s.price},
                                 {QStringLiteral("INIPAY"), s.newPrice}});
            return NewService<CoqzBaseInfoService>()->SavePartner(TestSupport::DeltaStream({financial}));
        }
        case Step::PartnerOpeningEntry:
            // The same through the opening amounts' own entry.
            return NewService<CoqzFinanceService>()->SaveIniPartnerAccount(kCustomer, s.price, s.newPrice);
        case Step::AccountOpening:
            return NewService<CoqzFinanceService>()->SaveIniAccount(QString::fromLatin1(s.account), s.price,
                                                                     s.newPrice);
        case Step::CarrierOpening: {
            // 顺达物流's opening receivable and payable, as the logistics
            // company's form saves them over what it read.
            const QVariantList stored = TestSupport::RowsOf(db->Connection(),
                                                            QStringLiteral("SELECT INIRECIEVE, INIPAY FROM "
                                                                           "MATERIALFLOWFINACIAL WHERE ID_ = ?"),
                                                            {kCarrierRow})
                                            .value(0);
            TDADelta financial(QStringLiteral("MaterialFlowFinacial"),
                               {TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt),
                                TDAFieldDef(QStringLiteral("INIRECIEVE"), TDADataType::Float),
                                TDAFieldDef(QStringLiteral("INIPAY"), TDADataType::Float)});
            financial.AddUpdate({{QStringLiteral("ID_"), kCarrierRow},
                                 {QStringLiteral("INIRECIEVE"), stored.value(0)},
                                 {QStringLiteral("INIPAY"), stored.value(1)}},
                                {{QStringLiteral("ID_"), kCarrierRow},
                                 {QStringLiteral("INIRECIEVE"), s.price},
                                 {QStringLiteral("INIPAY"), s.newPrice}});
            return NewService<CoqzBaseInfoService>()->SaveMaterialFlowCompany(TestSupport::DeltaStream({financial}));
        }
        }
    }
    void Save(qint64 id, qint64 type, const QDateTime &date, const QVariant &partner, const QList<LineSpec> &lines)
    {
        bills->SaveBillData(id, NewBillDeltas(id, type, date, partner, lines), true);
    }
    // The checks before posting, as the bill form's poster asks them first.
    void Prepare(qint64 id, const QString &type)
    {
        const auto answer = bills->PreparePostBill(id, false, type, true, false, false, true);
        ASSERT_FALSE(answer) << answer->ErrorText.toStdString();
    }
    void Post(qint64 id)
    {
        bills->PostBill(PostInfo(id).get());
        ASSERT_EQ(Status(id), 1) << id;
    }

    std::shared_ptr<IqzBillService> bills;
    qint64 nextId = 70000;
    QList<qint64> ids;
};

using S = Step;

const char *const kOpeningRefusal = "本账套已经开账，不能再保存或作废期初单据！期初库存只能在开账以前录入。";
// The sales report's bills: sales and till sales with their returns.
const QList<BookCases::Item> kAllSales = {{"INCLUDESALEBILL", 0, 1}, {"INCLUDESALERETURNBILL", 0, 1},
                                             {"INCLUDERETAILBILL", 0, 1}, {"INCLUDERETAILRETURNBILL", 0, 1}};

// 3 found of 中性笔 at 23 / 56.00 (2.43478261 each): 3 x 2.43478261 = 7.30.
void FoundGoodsCost730(BookCases &t)
{
    EXPECT_NEAR(t.LinesCost(t.BillOf(4)), 7.30, 1e-9);
    EXPECT_NEAR(t.Booked(QStringLiteral("5601")), -7.30, 1e-9);
    EXPECT_NEAR(t.StockOf(kPen).second, 63.30, 1e-9);
}

// The goods' row of the sales report (the case's sales: qty sold for
// money, costing cost) and the company overview's profit, both money less
// cost more than before the case.
void ExpectSalesFigures(BookCases &t, qint64 goods, double qty, double money, double cost)
{
    BookCases::ExpectFigures(t.ReportRow(QStringLiteral("P_REPORT_SALE_GOODS"), QStringLiteral("GOODSID"), goods, kAllSales),
                             {{"QTY", qty}, {"TOTALMONEY", money}, {"COSTSUM", cost}, {"PROFIT", money - cost}},
                             "sales by goods");
    EXPECT_NEAR(t.CompanyProfit() - t.companyProfit, money - cost, 1e-6) << "the company overview's profit";
}

// Step 3 moved 4 of 中性笔 from 主仓库 to 门店仓库 at the cost given, on a
// line that names no batch it did not take from; 主仓库 keeps the layers
// given.
void ExpectTransferred(BookCases &t, double cost, const Layers &kept)
{
    EXPECT_NEAR(t.LinesCost(t.BillOf(3)), cost, 1e-9);
    EXPECT_TRUE(t.Value(QStringLiteral("SELECT BATCH_ID FROM BILLDETAIL WHERE BILL_ID = ?"), {t.BillOf(3)}).isNull());
    EXPECT_EQ(t.PenLayers(), kept);
    EXPECT_EQ(t.StockOf(kPen, kShopStore), (std::pair{4.0, cost}));
}

// The steps and figures of sales below zero after a back-dated sale.
const QList<Step> kSalesBelowZero = {{S::Buy, 14, 4, 2.00},
                                     {S::Sell, 12, 6, 5.00},
                                     {S::Sell, 10, 1, 5.00},
                                     {.kind = S::Sell, .days = 9, .qty = 2, .price = 5.00, .lines = 2},
                                     {S::Sell, 8, 1.5, 5.00},
                                     {S::Sell, 7, 3, 5.00},
                                     {S::Buy, 6, 5, 2.00},
                                     {S::Sell, 5, 1, 5.00},
                                     {S::Sell, 4, 1, 5.00},
                                     {S::Sell, 13, 1, 5.00}};
void ExpectSalesBelowZero(BookCases &t)
{
    const QList<std::pair<int, double>> costs = {{2, 12.00}, {3, 2.00}, {4, 8.00}, {5, 3.00}, {6, 6.00},
                                                 {7, 10.00}, {8, 2.00},  {9, 2.00}, {10, 2.00}};
    for (const auto &[step, cost] : costs)
        EXPECT_NEAR(t.LinesCost(t.BillOf(step)), cost, 1e-9) << "step " << step;
    EXPECT_NEAR(t.Booked(QStringLiteral("5401")), 37.00, 1e-9);
    EXPECT_EQ(t.StockOf(kPen), (std::pair{-9.5, -19.00}));
}

const Case kCases[] = {
    // A retail sale of 12 可乐 at 3.00, 36.00, to the gold card: three
    // whole tens, 3 points (100 -> 103). Its red word gives back the money,
    // the stock (可乐 240 @ 1.60 again) and the cost, and takes the 3 points
    // back (103 -> 100); the copy carries -3, so that the members' report
    // nets the two bills to 0 money and 0 points.
    {"RetailRedWordTakesTheScoreBack",
     2,
     {{S::RetailSale, 1, 12, 3.00}, {.kind = S::RedWord, .days = 1, .of = 1}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {t.BillOf(1)}).toDouble(), 3,
                     1e-9);
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT VIPSCORE FROM BILL WHERE ID_ = ?"), {t.BillOf(2)}).toDouble(), -3,
                     1e-9);
         EXPECT_NEAR(t.Score(), 100, 1e-9);
         BookCases::ExpectFigures(
             t.ReportRow(QStringLiteral("P_REPORT_VIPCONSUME"), QStringLiteral("CARDID"), kGoldCard,
                         {{"ACARDID", 0, BookCases::id(kGoldCard)}}, "ASTARTDATE", "AENDDATE"),
             {{"BILLCOUNT", 2}, {"TOTALMONEY", 0}, {"VIPSCORE", 0}, {"CURSCORE", 100}}, "the card's consumption");
         EXPECT_NEAR(t.StockOf(10701).first, 240, 1e-9);
         EXPECT_NEAR(t.StockOf(10701).second, 384, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00 (20.00); their cost changed
    // from 2.00 to 2.50, 5.00 more (Dr 1243 5.00, Cr 5601 5.00): stock and
    // layers 10 / 25.00; 4 sold take 25.00 x 4 / 10 = 10.00: stock and
    // layers 6 / 15.00; the year closing opens the new year with the
    // stock's 6 / 15.00 in its layers (2.50 each).
    {"CostChangeAtTheAverageKeepsTheLayersThroughASaleAndTheYearClosing",
     2,
     {{S::Buy, 10, 10, 2.00}, {S::CostChange, 9, 10, 2.00, 2.50}, {S::Sell, 8, 4, 5.00}, {S::YearClose}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 6, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 15.00, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{6, 15.00}}));
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT SUM(INICOSTSUM) FROM STOCK_BATCH WHERE GOODSID = ? "
                                            "AND HOLDSGOODS = 1"),
                             {kPen})
                         .toDouble(),
                     15.00, 1e-9);
     }},
    // The same with a sale of 2 dated between the purchase and the change,
    // posted last: it takes 2 at 2.00 (4.00); the change is made again on
    // the 8 left (8 / 21.00, 2.625 each); the later sale of 4 now takes
    // 21.00 x 4 / 8 = 10.50: stock and layers 4 / 10.50. The change still
    // books its 5.00.
    {"CostChangeAtTheAverageIsMadeAgainAfterABackDatedSale",
     2,
     {{S::Buy, 10, 10, 2.00}, {S::CostChange, 8, 10, 2.00, 2.50}, {S::Sell, 6, 4, 5.00}, {S::Sell, 9, 2, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(4)), 4.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(3)), 10.50, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 10.50, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{4, 10.50}}));
         EXPECT_NEAR(t.Booked(QStringLiteral("5601")), -5.00, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00 (day 6), 8 sold (day 3),
    // then 10 bought at 1.00 dated before both (day 9). Recomputed, the
    // sale finds 20 / 30.00 and takes 30.00 x 8 / 20 = 12.00; the stock is
    // 12 / 18.00 (1.50 each). The sale's 12.00 taken from the oldest layer
    // (10 / 10.00) would leave it 2 units at -2.00: the layers hold the
    // stock's price instead, 2 / 3.00 (18.00 x 2 / 12) and 10 / 15.00, the
    // batch picker shows both at 1.50, and the year closing carries them.
    {"ABackDatedPurchaseAtTheAverageLeavesNoLayerBelowZero",
     2,
     {{S::Buy, 6, 10, 2.00}, {S::Sell, 3, 8, 5.00}, {S::Buy, 9, 10, 1.00}, {S::YearClose}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 12, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 18.00, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{2, 3.00}, {10, 15.00}}));
         EXPECT_EQ(t.Picker(), (Layers{{1.50, 3.00}, {1.50, 15.00}}));
     }},
    // First in first out: 10 bought at 1.00; 15 sold, 10 at 1.00 and 5
    // beyond the stock at the latest cost, 1.00 (15.00; stock -5 / -5.00);
    // 10 bought at 1.20 (12.00): 5 fill the shortfall, costing 6.00 where
    // 5.00 was booked, so 1.00 more goes to the cost of sales on the
    // purchase (Dr 5401, Cr 1243) and 5 / 6.00 stay; 10 bought at 2.00
    // (15 / 26.00); 15 sold (6.00 + 20.00 = 26.00). The cost of sales is
    // 15.00 + 1.00 + 26.00 = 42.00 in the ledger and in the sales report
    // (30 sold at 5.00, 150.00, profit 108.00); the goods' in and out
    // shows the 42.00 the purchases paid (10.00 + 12.00 + 20.00) and sold
    // goods costing 42.00.
    {"GoodsFillingAShortfallReachTheCostOfSalesInTheReports",
     0,
     {{S::Buy, 9, 10, 1.00}, {S::Sell, 8, 15, 5.00}, {S::Buy, 7, 10, 1.20}, {S::Buy, 6, 10, 2.00},
      {S::Sell, 5, 15, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(2)), 15.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(5)), 26.00, 1e-9);
         EXPECT_NEAR(t.Booked(QStringLiteral("5401")), 42.00, 1e-9);
         BookCases::ExpectFigures(
             t.ReportRow(QStringLiteral("P_REPORT_SALE_GOODS"), QStringLiteral("GOODSID"), kPen, kAllSales),
             {{"QTY", 30}, {"TOTALMONEY", 150}, {"COSTSUM", 42}, {"PROFIT", 108}}, "sales by goods");
         BookCases::ExpectFigures(t.ReportRow(QStringLiteral("P_REPORT_GOODSIOANALYZE"), QStringLiteral("GOODSID"),
                                              kPen, {{"LINEMODE", 0, 1}}),
                                  {{"INIQTY", 0}, {"PURCHASEQTY", 30}, {"PURCHASECOSTSUM", 42}, {"SALEQTY", 30},
                                   {"SALECOSTSUM", 42}, {"ENDQTY", 0}, {"ENDCOSTSUM", 0}},
                                  "goods in and out");
     }},
    // Books still to be opened: an opening-stock bill of 50 at 2.00 gives
    // the stock 50 / 100.00 from the books' first day and the stock
    // account's opening 100.00 more; a second one of 30 at 2.00 makes them
    // 80 / 160.00 and 160.00 more.
    {"OpeningStockBillsBeforeTheOpeningBookTheStockAccountsOpening",
     2,
     {{S::NotOpened}, {S::Opening, 30, 50, 2.00}, {S::Opening, 30, 30, 2.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.StockOf(kPen).first, 80, 1e-9);
         EXPECT_NEAR(t.StockOf(kPen).second, 160.00, 1e-9);
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT INICOSTSUM FROM STOCK WHERE GOODSID = ? AND STOREHOUSE_ID = ?"),
                             {kPen, BookCases::kMainStore})
                         .toDouble(),
                     160.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")) - t.stockOpening, 160.00, 1e-9);
     }},
    // First in first out: 10 at 2.00, 10 at 3.00 and 3 at 2.00 bought, 23 /
    // 56.00 (2.43478261 each); 3 found come in at that price, 3 x 2.43478261
    // = 7.30 (not at the 2.00 the oldest layer would give them out at),
    // whether the checks before posting priced them or posting did.
    {"GoodsFoundArePricedAlikeWithTheChecks",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {S::Buy, 7, 3, 2.00}, {S::CheckedOverflow, 6, 3}},
     FoundGoodsCost730},
    {"GoodsFoundArePricedAlikeWithoutTheChecks",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {S::Buy, 7, 3, 2.00}, {S::Overflow, 6, 3}},
     FoundGoodsCost730},
    // Books open since 2000: an opening-stock bill of 50 at 2.00 would
    // raise 1243's opening by 100.00 that no other opening balances, and
    // one dated in a closed month would change the stock of that month:
    // both are refused, and stock and openings stay as they were (10 /
    // 20.00 bought).
    {"OpeningStockIsRefusedOnceTheBooksAreOpen",
     2,
     {{.kind = S::Opening, .days = 30, .qty = 50, .price = 2.00, .refused = kOpeningRefusal},
      {S::Buy, 9, 10, 2.00},
      {S::MonthClose, 5},
      {.kind = S::Opening, .days = 7, .qty = 50, .price = 2.00, .refused = kOpeningRefusal}},
     [](BookCases &t) {
         EXPECT_EQ(t.StockOf(kPen), (std::pair{10.0, 20.00}));
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")) - t.stockOpening, 20.00, 1e-9);
     }},
    // A partner's opening receivable 20 and payable 2 on open books would
    // lie in no account: refused, the partner's row as it was.
    {"PartnersOpeningAmountsAreRefusedOnceTheBooksAreOpen",
     2,
     {{.kind = S::PartnerOpening, .price = 20, .newPrice = 2,
       .refused = "保存往来单位信息发生错误!本账套已经开账，不能再修改往来单位的期初应收应付！"}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Value(QStringLiteral("SELECT COALESCE(INIRECIEVE, 0) + COALESCE(INIPAY, 0) FROM PARTNERFINACIAL "
                                            "WHERE PARTNER_ID = ? AND SHOP_ID = 2"),
                             {BookCases::kCustomer})
                         .toDouble(),
                     0, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00 (day 9), 4 sold (day 8),
    // the month closed 5 days ago, reopened, and a sale of 1 dated in it
    // then posts (2.00). Reopened, 1243 opens again where it did (20.00
    // and 8.00 lie in the period again), and the stock is 5 / 10.00.
    {"TheLatestMonthClosingIsReopened",
     2,
     {{S::Buy, 9, 10, 2.00}, {S::Sell, 8, 4, 5.00}, {S::MonthClose, 5}, {.kind = S::Reopen, .of = 3},
      {S::Sell, 7, 1, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")), t.stockOpening, 1e-9);
         EXPECT_EQ(t.StockOf(kPen), (std::pair{5.0, 10.00}));
         EXPECT_NEAR(t.LinesCost(t.BillOf(5)), 2.00, 1e-9);
     }},
    // The same closing after a year closing: the year opened with the
    // closing balances (1243 holding the stock's 6 / 12.00) and took the
    // bills away, so the closing's copy of the openings no longer fits
    // the stock and the partners: refused, the openings as the year
    // closing left them.
    {"AMonthClosingAYearClosingBuiltOnStaysClosed",
     2,
     {{S::Buy, 9, 10, 2.00}, {S::Sell, 8, 4, 5.00}, {S::MonthClose, 5}, {S::YearClose},
      {.kind = S::Reopen, .of = 3, .refused = "月结存“月结70300”以后已经年结存，不能再反月结存！"}},
     [](BookCases &t) {
         EXPECT_EQ(t.StockOf(kPen), (std::pair{6.0, 12.00}));
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")),
                     t.Value(QStringLiteral("SELECT SUM(S.COSTSUM) FROM STOCK S JOIN STOREHOUSE H "
                                            "ON H.ID_ = S.STOREHOUSE_ID WHERE H.SHOP_ID = 2"))
                         .toDouble(),
                     0.005);
     }},
    // 10 bought at 2.00; a sale of 3 lines of 1 at 3.33 less 10 % (2.997,
    // to the cent 3.00 each: 9.00) whose head says 8.99, a cent of
    // rounding: the last line takes it (3.00, 3.00, 2.99), and the ledger
    // (1131 Dr, 5101 Cr 8.99), the sales report (8.99, cost 6.00, profit
    // 2.99) and the company overview (2.99 more) read one figure.
    {"ASaleWhoseHeadIsACentOffItsLinesBooksOneFigure",
     2,
     {{S::Buy, 9, 10, 2.00}, {.kind = S::Sell, .days = 8, .qty = 1, .price = 3.33, .lines = 3, .discRate = 90, .head = 8.99}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesMoney(t.BillOf(2)), 8.99, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(2), QStringLiteral("1131")), 8.99, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(2), QStringLiteral("5101")), -8.99, 1e-9);
         ExpectSalesFigures(t, kPen, 3, 8.99, 6.00);
     }},
    // First in first out: 3 lines of 10 at 1.00 (30.00) bought with 3.00
    // given up on the head (27.00): 1.00 off each line, so the goods cost
    // 9.00 each line (0.90 apiece) and the stock takes the 27.00 the
    // vendor is owed (1243 Dr, 2121 Cr 27.00, nothing to 5401); 15 sold
    // take 10 + 5 at 0.90, 13.50, leaving 15 / 13.50.
    {"APurchaseWithMoneyGivenUpCostsWhatTheVendorIsOwed",
     0,
     {{.kind = S::Buy, .days = 9, .qty = 10, .price = 1.00, .lines = 3, .head = 27.00, .givenUp = 3.00},
      {S::Sell, 8, 15, 2.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesMoney(t.BillOf(1)), 27.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(1)), 27.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(1), QStringLiteral("1243")), 27.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(1), QStringLiteral("2121")), -27.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(1), QStringLiteral("5401")), 0, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(2)), 13.50, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{5, 4.50}, {10, 9.00}}));
     }},
    // The same purchase's head at 27.00 with nothing given up: 3.00 that
    // no line and no rounding explains, refused.
    {"AHeadThatDiffersFromItsLinesIsRefused",
     0,
     {{.kind = S::Buy, .days = 9, .qty = 10, .price = 1.00, .lines = 3, .head = 27.00,
       .refused = "单据的成交金额27.00与明细金额合计30.00减整单折让0.00不符，不能审核！"}},
     [](BookCases &t) { EXPECT_EQ(t.StockOf(kPen), (std::pair{0.0, 0.0})); }},
    // A till sale of 10 可乐 at 3.00 (30.00) with 0.50 given up: its line
    // takes the 0.50 (29.50), so the ledger's income, the sales report
    // (29.50, cost 10 x 1.60 = 16.00, profit 13.50) and the company
    // overview (13.50 more) read one figure; the card scores the 29.50
    // paid, 2 whole tens (100 -> 102).
    {"ATillSaleWithMoneyGivenUpBooksAndReportsOneFigure",
     2,
     {{.kind = S::RetailSale, .days = 1, .qty = 10, .price = 3.00, .givenUp = 0.50}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesMoney(t.BillOf(1)), 29.50, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(1), QStringLiteral("5101")), -29.50, 1e-9);
         ExpectSalesFigures(t, BookCases::kCola, 10, 29.50, 16.00);
         EXPECT_NEAR(t.Score(), 102, 1e-9);
     }},
    // The gold card at 100; a till sale of 30.00 gives 3 points (103).
    // Returns of 12.50 and 17.50 take back the sale's points in proportion,
    // counted over both: 3 x 12.50 / 30.00 = 1.25, a whole point 1; then 3
    // x 30.00 / 30.00 = 3 less the 1 taken = 2: the card ends at 100, as
    // one return of it all would leave it.
    {"ReturnsInPartsTakeBackTheScoreTheSaleGave",
     2,
     {{S::RetailSale, 1, 10, 3.00}, {S::RetailReturn, 1, 5, 2.50}, {S::RetailReturn, 1, 5, 3.50}},
     [](BookCases &t) {
         EXPECT_EQ(t.Scores(), (QList<double>{3, -1, -2}));
         EXPECT_NEAR(t.Score(), 100, 1e-9);
     }},
    // Returns of 9.99 each: 3 x 9.99 / 30.00 = 0.999, 1.998 and 2.997 in
    // all, whole points 1, 2 and 3: each takes 1 back, 100 again.
    {"SmallReturnsTakeBackTheScoreTheSaleGave",
     2,
     {{S::RetailSale, 1, 10, 3.00}, {S::RetailReturn, 1, 3, 3.33}, {S::RetailReturn, 1, 3, 3.33},
      {S::RetailReturn, 1, 3, 3.33}},
     [](BookCases &t) {
         EXPECT_EQ(t.Scores(), (QList<double>{3, -1, -1, -1}));
         EXPECT_NEAR(t.Score(), 100, 1e-9);
     }},
    // At the moving average: 10 bought at 2.00; 20 sold at 5.00 (100.00),
    // 10 from the stock and 10 beyond it at the latest cost, 40.00 in
    // all; 10 bought at 2.40 fill the shortfall, costing 24.00 where
    // 20.00 was booked: 4.00 more cost of sales on the purchase. The
    // sales report and the company overview both say 100.00 - 44.00 =
    // 56.00.
    {"TheCompanyOverviewCountsTheCostOfGoodsFillingAShortfall",
     2,
     {{S::Buy, 9, 10, 2.00}, {S::Sell, 8, 20, 5.00}, {S::Buy, 7, 10, 2.40}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Booked(QStringLiteral("5401")), 44.00, 1e-9);
         ExpectSalesFigures(t, kPen, 20, 100.00, 44.00);
     }},
    // First in first out: 10 bought at 2.00, 10 at 3.00; 4 returned to the
    // vendor at 2.90 on a line naming the 3.00 receipt's batch. The goods
    // leave first in first out, the 2.00 layer (1243 Cr 8.00, the 3.60
    // over their cost to 5401), and the line keeps no batch its cost did
    // not come from.
    {"AReturnToTheVendorNamingABatchLeavesByTheCostMethod",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {.kind = S::ReturnToVendor, .days = 7, .qty = 4, .price = 2.90, .of = 2}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(3)), 8.00, 1e-9);
         EXPECT_TRUE(t.Value(QStringLiteral("SELECT BATCH_ID FROM BILLDETAIL WHERE BILL_ID = ?"), {t.BillOf(3)}).isNull());
         EXPECT_NEAR(t.BookedOn(t.BillOf(3), QStringLiteral("1243")), -8.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(3), QStringLiteral("5401")), -3.60, 1e-9);
         EXPECT_EQ(t.PenLayers(), (Layers{{6, 12.00}, {10, 30.00}}));
     }},
    // Books still to be opened: cash opens with 500.00 (1001 Dr), 东方便利店
    // owes 20.00 and is owed 2.00 (1131 Dr 20.00, 2121 Cr 2.00; its remain
    // 18.00), 顺达物流 owes 20.00 and is owed 2.00, and 实收资本 holds the
    // other side: the demo's opening stock 1290.00 and 500.00 + 20.00 -
    // 2.00, 1808.00 (3101 Cr). Opened 10 days ago, the openings balance as
    // before (1290.00 + 500.00 + 20.00 - 2.00 - 1808.00 = 0); 10 bought at
    // 2.00 on credit and the month closed, so the open period opens with
    // 1243 at 1310.00 and 2121 at Cr 22.00. A change of an account's, the
    // partner's or the logistics company's opening would now move one
    // opening with nothing on the other side, under the closed month's
    // copy: each is refused, and all stay as the opening and the closing
    // left them.
    {"OpeningsAreEnteredBeforeTheOpeningAndRefusedAfterIt",
     2,
     {{S::NotOpened},
      {.kind = S::AccountOpening, .price = 500.00, .account = "1001"},
      {.kind = S::PartnerOpeningEntry, .price = 20.00, .newPrice = 2.00},
      {.kind = S::AccountOpening, .newPrice = 1808.00, .account = "3101"},
      {.kind = S::CarrierOpening, .price = 20.00, .newPrice = 2.00},
      {S::OpenBusiness, 10},
      {S::Buy, 9, 10, 2.00},
      {S::MonthClose, 5},
      {.kind = S::AccountOpening, .price = 600.00, .account = "1001",
       .refused = "保存期初发生错误!本账套已经开账，不能再修改科目的期初余额！"},
      {.kind = S::PartnerOpeningEntry, .price = 30.00, .newPrice = 2.00,
       .refused = "保存期初应收应付发生错误!本账套已经开账，不能再修改往来单位的期初应收应付！"},
      {.kind = S::CarrierOpening, .price = 30.00, .newPrice = 2.00,
       .refused = "保存物流公司信息发生错误!本账套已经开账，不能再修改物流公司的期初应收应付！"}},
     [](BookCases &t) {
         EXPECT_NEAR(t.Opening(QStringLiteral("1001")), 500.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("1131")), 20.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("2121")), -22.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("3101")), -1808.00, 1e-9);
         EXPECT_NEAR(t.Opening(QStringLiteral("1243")), 1310.00, 1e-9);
         EXPECT_EQ(t.Value(QStringLiteral("SELECT CAST(INIRECIEVE AS NUMERIC(18, 2)) || '/' || CAST(INIPAY AS "
                                          "NUMERIC(18, 2)) || '/' || CAST(INIREMAIN AS NUMERIC(18, 2)) || '/' || "
                                          "CAST(REMAIN AS NUMERIC(18, 2)) FROM PARTNERFINACIAL WHERE PARTNER_ID = ? "
                                          "AND SHOP_ID = 2"),
                           {BookCases::kCustomer})
                       .toString(),
                   QStringLiteral("20.00/2.00/18.00/18.00"));
         EXPECT_EQ(t.Value(QStringLiteral("SELECT CAST(INIRECIEVE AS NUMERIC(18, 2)) || '/' || CAST(INIPAY AS "
                                          "NUMERIC(18, 2)) FROM MATERIALFLOWFINACIAL WHERE ID_ = ?"),
                           {kCarrierRow})
                       .toString(),
                   QStringLiteral("20.00/2.00"));
     }},
    // First in first out: 10 bought at 2.00 (day 9) and 10 at 3.00 (day
    // 8); 4 moved to 门店仓库 (day 7) on a line naming the 3.00 receipt's
    // batch leave first in first out, from the 2.00 layer (8.00, 2.00
    // each), and arrive as that layer: 主仓库 6 / 12.00 and 10 / 30.00,
    // 门店仓库 4 / 8.00, and the line keeps no batch its cost did not come
    // from. 5 bought at 1.00 dated before all (day 10) come first:
    // recomputed, the transfer takes 4 of them (4.00, 1.00 each), 主仓库
    // keeps 1 / 1.00, 10 / 20.00 and 10 / 30.00, 门店仓库 4 / 4.00, the line
    // still naming no batch.
    {"ATransferNamingABatchLeavesFirstInFirstOut",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {.kind = S::Transfer, .days = 7, .qty = 4, .of = 2}},
     [](BookCases &t) { ExpectTransferred(t, 8.00, {{6, 12.00}, {10, 30.00}}); }},
    {"ATransferNamingABatchIsTakenAgainFirstInFirstOutAfterABackDatedPurchase",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {.kind = S::Transfer, .days = 7, .qty = 4, .of = 2},
      {S::Buy, 10, 5, 1.00}},
     [](BookCases &t) { ExpectTransferred(t, 4.00, {{1, 1.00}, {10, 20.00}, {10, 30.00}}); }},
    // Last in first out: the same receipts; 4 moved on a line naming the
    // 2.00 receipt's batch leave the 3.00 layer (12.00, 3.00 each): 主仓库
    // 10 / 20.00 and 6 / 18.00, 门店仓库 4 / 12.00, the line naming no batch.
    {"ATransferNamingABatchLeavesLastInFirstOut",
     1,
     {{S::Buy, 9, 10, 2.00}, {S::Buy, 8, 10, 3.00}, {.kind = S::Transfer, .days = 7, .qty = 4, .of = 1}},
     [](BookCases &t) { ExpectTransferred(t, 12.00, {{10, 20.00}, {6, 18.00}}); }},
    // Last in first out: 4 bought at 2.00 and then 4 at 3.00, both 9 days
    // ago; a transfer of two lines of 4 to 门店仓库 (day 7) takes the 3.00
    // layer on its first line (12.00) and the 2.00 layer on its second
    // (8.00), and they arrive as those layers, of day 9, the first line's
    // before the second's: 门店仓库 4 / 12.00, 4 / 8.00. A sale of 1 there
    // dated before the transfer (day 8) finds nothing and takes 1 beyond
    // the stock at its cost price then, none (0.00); recomputed, the first
    // line fills that shortfall with 1 at 3.00 (3.00 to the cost of sales
    // on the transfer) and its layer, made again, keeps 3 / 9.00, still
    // before the second line's. A sale of 4 (day 6) takes the newest, the
    // second line's 4 / 8.00, and 3 / 9.00 stay. (Ordered by the order the
    // recompute made them in, the layer made again would be the newest:
    // the sale would take its 3 / 9.00 and 1 at 2.00, 11.00, leaving 3 /
    // 6.00.)
    {"ATransfersLinesKeepTheirLayersOrderWhenARecomputeMakesOneAgain",
     1,
     {{S::Buy, 9, 4, 2.00},
      {S::Buy, 9, 4, 3.00},
      {.kind = S::Transfer, .days = 7, .qty = 4, .lines = 2},
      {.kind = S::Sell, .days = 8, .qty = 1, .price = 5.00, .store = kShopStore},
      {.kind = S::Sell, .days = 6, .qty = 4, .price = 5.00, .store = kShopStore}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(3)), 20.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(3), QStringLiteral("5401")), 3.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(4)), 0.00, 1e-9);
         EXPECT_NEAR(t.LinesCost(t.BillOf(5)), 8.00, 1e-9);
         EXPECT_EQ(t.StockOf(kPen, kShopStore), (std::pair{3.0, 9.00}));
         EXPECT_EQ(t.PenLayers(kShopStore), (Layers{{3, 9.00}}));
     }},
    // 10 bought at 2.00 and 15 sold, 5 beyond the stock at 2.00: the year
    // closes at -5 / -10.00, its cost price 2.00. 6 bought at 3.00 (18.00)
    // two days ahead fill the 5 (15.00 where 10.00 was booked: 5.00 to the
    // cost of sales) and keep 1 / 3.00. A sale of 4 dated the day before
    // that purchase, posted after it, finds the stock as the year opened
    // it and takes 4 beyond it at its price, 2.00 (8.00; not at none,
    // 0.00): -9 / -18.00. Recomputed, the purchase fills 6 of the 9
    // (18.00 x 6 / 9 = 12.00 of the shortfall, 6.00 to the cost of sales),
    // leaving -3 / -6.00.
    {"AStockTheYearClosedBelowZeroKeepsItsPriceForABillDatedBeforeLaterOnes",
     0,
     {{S::Buy, 9, 10, 2.00}, {S::Sell, 8, 15, 5.00}, {S::YearClose}, {S::Buy, -2, 6, 3.00}, {S::Sell, -1, 4, 5.00}},
     [](BookCases &t) {
         EXPECT_NEAR(t.LinesCost(t.BillOf(5)), 8.00, 1e-9);
         EXPECT_NEAR(t.BookedOn(t.BillOf(4), QStringLiteral("5401")), 6.00, 1e-9);
         EXPECT_EQ(t.StockOf(kPen), (std::pair{-3.0, -6.00}));
     }},
    // 4 bought at 2.00 (day 14); sold beyond the stock at its cost price,
    // 2.00: 6 (4 from the layer, 8.00, and 2 beyond, 4.00: 12.00), 1
    // (2.00), a bill of two lines of 2 (4.00 each), 1.5 (3.00) and 3
    // (6.00): -11.5 / -23.00; 5 bought at 2.00 fill 5 of the shortfall
    // (23.00 x 5 / 11.5 = 10.00, what they cost: nothing to the cost of
    // sales); 1 and 1 sold (2.00 each). A sale of 1 dated before them (day
    // 13) takes 1 from the layer (2.00); recomputed, the first sale takes
    // the 3 left (6.00) and 3 beyond (6.00), 12.00 again, the purchase
    // fills 5 of 12.5 (25.00 x 5 / 12.5 = 10.00) and every sale goes out
    // beyond the stock at 2.00 as it did: the stock ends at -9.5 / -19.00
    // (18.00 bought, 37.00 sold). Alike at the average.
    {"SalesBelowZeroAfterABackDatedSaleKeepTheirCost", 0, kSalesBelowZero, ExpectSalesBelowZero},
    {"SalesBelowZeroAfterABackDatedSaleKeepTheirCostAtTheAverage", 2, kSalesBelowZero, ExpectSalesBelowZero},
};

} // namespace BookCasesTest

using BookCases = BookCasesTest::BookCases;

TEST_P(BookCases, FiguresWorkedOutByHand)
{
    const BookCasesTest::Case &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Run(c));
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(qzBillService, BookCases, ::testing::ValuesIn(BookCasesTest::kCases),
                         [](const ::testing::TestParamInfo<BookCasesTest::Case> &info) {
                             return std::string(info.param.name);
                         });
