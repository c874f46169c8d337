// Bills made from other bills through the bill service over 127.0.0.1,
// each test on a copy of the demo profile: sales from their orders (what is
// left of them, merged, stopped), the bills an order may become, the stock
// a stock check starts from, stock checks merged and posted, fee bills,
// the repair and repair-over bills of a repair task.

#include "BillFixture.h"

#include "RemoteRefusal.h"

namespace {

class qzBillServiceBuilding : public BillFixture
{
protected:
    static constexpr qint64 kStockCheck = 1650;
    static constexpr qint64 kCommonFee = 118;
    static constexpr qint64 kNoodles = 10721; // first in first out, 120 @2.2 in 主仓库

    void SetUp() override
    {
        BillFixture::SetUp();
        bills = LogIn();
    }

    // A posted sale order of the customer: 可乐 100 @3.0 and 方便面 20 @5.0.
    void SaleOrder(qint64 id, const QString &remark = QString())
    {
        db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, "
                                "BILLMAKER_ID, PARTNER_ID, DESTSTOREHOUSE_ID, TOTALMONEY, REMARK) "
                                "VALUES (?, ?, ?, 108, 2, 1, 0, ?, ?, 400, ?)"),
                 {id, QStringLiteral("XD-%1").arg(id), DaysAgo(1), kCustomer, kMainStore, remark});
        OrderLine(id + 1, id, kCola, 100, 3.0, 1);
        OrderLine(id + 2, id, kNoodles, 20, 5.0, 2);
    }
    void OrderLine(qint64 id, qint64 billId, qint64 goods, double qty, double price, int position)
    {
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                                "VALUES (?, ?, ?, ?, 1, ?, ?, 100, ?, ?, -1, ?, ?)"),
                 {id, billId, goods, goods, qty, price, price, qty * price, kMainStore, position});
    }
    // The lines of a bill as "goods qty inout", in their order.
    QStringList Lines(qint64 billId)
    {
        const QString lines =
            Value(QStringLiteral("SELECT LIST(T, ',') FROM (SELECT GOODS_ID || ' ' || CAST(QTY AS INTEGER) || ' ' "
                                 "|| INOUT T FROM BILLDETAIL WHERE BILL_ID = ? ORDER BY POSINDEX)"),
                  {billId})
                .toString();
        return lines.isEmpty() ? QStringList() : lines.split(QLatin1Char(','));
    }
    // A sale built from the order into a new draft under an id the server
    // gave the session, as a client takes one; answers the id.
    qint64 Build(qint64 src, bool newCode = true, bool refer = true, qint64 maker = 0)
    {
        const qint64 dest = IssuedId(*bills);
        bills->BuildBillFromOrderBill(dest, src, qint32(kSale), false, newCode, maker, refer, 2);
        return dest;
    }
    // The order's lines added to the draft.
    void Merge(qint64 dest, qint64 src)
    {
        bills->BuildBillFromOrderBill(dest, src, qint32(kSale), true, true, 0, true, 2);
    }

    std::shared_ptr<IqzBillService> bills;
};

} // namespace

TEST_F(qzBillServiceBuilding, SalesTakeWhatTheirOrderStillHasToDeliver)
{
    SaleOrder(60000);
    const qint64 first = Build(60000);
    EXPECT_EQ(Lines(first), (QStringList{"10701 100 -1", "10721 20 -1"}));
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ' ' || BILLSTATUS || ' ' || REFBILL_ID || ' ' || PARTNER_ID "
                                   "FROM BILL WHERE ID_ = ?"),
                    {first})
                  .toString(),
              QStringLiteral("109 0 60000 10803"));
    EXPECT_NEAR(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {first}).toDouble(), 400, 1e-9);
    EXPECT_TRUE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {first}).toString().startsWith("XS-"));

    // Only 60 bottles went out with the first sale: the next takes the
    // other 40, and a red-worded bill gives back what it took.
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET QTY = 60 WHERE BILL_ID = ? AND GOODS_ID = ?"), {first, kCola});
    const qint64 second = Build(60000);
    EXPECT_EQ(Lines(second), QStringList{"10701 40 -1"});
    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 2 WHERE ID_ = ?"), {second});
    const qint64 third = Build(60000, false);
    EXPECT_EQ(Lines(third), QStringList{"10701 40 -1"});
    EXPECT_TRUE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {third}).isNull());

    // Nothing left: refused, and nothing is made.
    const qint64 none = IssuedId(*bills);
    const QString done =
        RemoteRefusal([&] { bills->BuildBillFromOrderBill(none, 60000, qint32(kSale), false, true, 0, true, 2); });
    EXPECT_TRUE(done.startsWith(QStringLiteral("生成单据数据发生错误!"))) << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("已没有未完成的商品"))) << done.toStdString();
    EXPECT_FALSE(bills->CheckBillExists(none));

    // Without a reference the whole order is copied; a merge adds another
    // order's lines and keeps the bill's code.
    SaleOrder(60100);
    const qint64 whole = Build(60000, true, false);
    EXPECT_EQ(Lines(whole), (QStringList{"10701 100 -1", "10721 20 -1"}));
    const QString code = Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {whole}).toString();
    Merge(whole, 60100);
    EXPECT_EQ(Lines(whole).size(), 4);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {whole}).toString(), code);
    EXPECT_NEAR(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ?"), {whole}).toDouble(), 800, 1e-9);

    // The built sale posts like any other.
    const auto info = PostInfo(whole);
    bills->PostBill(info.get());
    EXPECT_EQ(Status(whole), 1);
    EXPECT_NEAR(StockOf(kCola).first, 40, 1e-9);
}

TEST_F(qzBillServiceBuilding, BuildingRefusesOtherMakersStoppedOrdersAndOtherBills)
{
    SaleOrder(60000);
    const qint64 dest = IssuedId(*bills);
    const auto build = [&](qint64 src, qint64 maker = 0) {
        bills->BuildBillFromOrderBill(dest, src, qint32(kSale), false, true, maker, true, 2);
    };
    EXPECT_EQ(RemoteRefusal([&] { build(60000, kClerk); }), QStringLiteral("只能以当前登录的用户作为制单人生成单据！"));
    EXPECT_FALSE(bills->CheckBillExists(dest));

    bills->StopOrderBill(60000);
    EXPECT_EQ(Value(QStringLiteral("SELECT REFCOMPLETED || FORCESTOPED FROM BILL WHERE ID_ = 60000")).toString(),
              QStringLiteral("11"));
    EXPECT_TRUE(RemoteRefusal([&] { build(60000); }).contains(QStringLiteral("已经终止")));

    Bill(60100, kSale, 1);
    EXPECT_TRUE(RemoteRefusal([&] { build(60100); }).contains(QStringLiteral("不是订单")));
    EXPECT_FALSE(bills->CheckBillExists(dest));
}

TEST_F(qzBillServiceBuilding, ReferableBillsAreFilteredByTheirFields)
{
    SaleOrder(60000, QStringLiteral("加急"));
    SaleOrder(60100, QStringLiteral("普通"));
    bills->StopOrderBill(60100);
    const RODateTime from = RODateTime::fromDateTime(DaysAgo(5));
    const RODateTime to = RODateTime::fromDateTime(DaysAgo(-1));
    const auto listed = [&](qint32 completed, qint64 partner, const QString &remark) {
        return Column(bills->GetRefBill(QStringLiteral("SaleOrder"), from, to, 2, -1, -1, partner, completed, remark, 1),
                      QStringLiteral("RefBill"), QStringLiteral("ID_"));
    };
    const struct {
        qint32 completed;
        qint64 partner;
        QString remark;
        QStringList ids;
    } cases[] = {
        {2, -1, QString(), {"60000", "60100"}},
        {0, -1, QString(), {"60000"}},
        {1, -1, QString(), {"60100"}},
        {2, 0, QString(), {}},
        {2, kCustomer, QStringLiteral("加%"), {"60000"}},
        {2, -1, QStringLiteral("' OR 1=1 --"), {}},
    };
    for (const auto &c : cases) {
        QStringList ids = listed(c.completed, c.partner, c.remark);
        ids.sort();
        EXPECT_EQ(ids, c.ids) << c.completed << " " << c.partner << " " << c.remark.toStdString();
    }
    EXPECT_EQ(Column(bills->GetRefBillDetail(60000), QStringLiteral("RefBillDetail"), QStringLiteral("CHECKED")),
              (QStringList{"0", "0"}));
}

TEST_F(qzBillServiceBuilding, StockChecksStartFromTheStockAndMergeIntoTheirDifferences)
{
    // The stock of 主仓库 at the end of yesterday, before a purchase today.
    bills->SaveBillData(60000, NewBillDeltas(60000, kPurchase, DaysAgo(0), kVendor, {{kCola, 10, 2.0, 1}}), true);
    const auto purchase = PostInfo(60000);
    bills->PostBill(purchase.get());
    const ROBinary stock = bills->GetBillDataByStock(kMainStore, RODateTime::fromDateTime(DaysAgo(1)));
    const QStringList goods = Column(stock, QStringLiteral("P_BILLDETAILFROMSTOCK"), QStringLiteral("GOODS_ID"));
    const int cola = int(goods.indexOf(QStringLiteral("10701")));
    ASSERT_GE(cola, 0);
    EXPECT_EQ(Column(stock, QStringLiteral("P_BILLDETAILFROMSTOCK"), QStringLiteral("QTY"))[cola], QStringLiteral("240"));
    EXPECT_EQ(Column(stock, QStringLiteral("P_BILLDETAILFROMSTOCK"), QStringLiteral("COSTPRICE"))[cola],
              QStringLiteral("1.6"));
    const auto stores = [](const ROBinary &stream) {
        const QStringList ids = Column(stream, QStringLiteral("P_BILLDETAILFROMSTOCK"), QStringLiteral("DESTSTOREHOUSE_ID"));
        return QSet<QString>(ids.begin(), ids.end());
    };
    EXPECT_EQ(stores(stock), QSet<QString>{QStringLiteral("10301")});
    // Store house 0: every store house.
    EXPECT_GT(stores(bills->GetBillDataByStock(0, RODateTime::fromDateTime(DaysAgo(0)))).size(), 1);

    // Two counting sheets: 可乐 200 and 55 where the books hold 250,
    // 方便面 100 against 120.
    Bill(61000, kStockCheck, 0);
    Bill(61100, kStockCheck, 0);
    db->Exec(QStringLiteral("UPDATE BILL SET DESTSTOREHOUSE_ID = ? WHERE ID_ IN (61000, 61100)"), {kMainStore});
    OrderLine(61001, 61000, kCola, 200, 0, 1);
    OrderLine(61002, 61000, kNoodles, 100, 0, 2);
    OrderLine(61101, 61100, kCola, 55, 0, 1);
    // Into a new draft under an id the server gave the session.
    const qint64 merged = IssuedId(*bills);
    bills->MergeStockCheckBill(QStringLiteral("~61000~;~61100~"), RODateTime::fromDateTime(DaysAgo(0)), merged, true);
    EXPECT_EQ(Lines(merged), (QStringList{"10701 5 1", "10721 20 -1"}));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {merged}).toString().startsWith("PD-"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE REFCOMPLETED = 1 AND REFBILL_ID = ?"), {merged}).toInt(),
              2);

    const auto check = PostInfo(merged);
    bills->PostBill(check.get());
    EXPECT_NEAR(StockOf(kCola).first, 255, 1e-9);
    EXPECT_NEAR(StockOf(kNoodles).first, 100, 1e-9);

    // Only drafts of stock checks, and only ids; a count merged before and
    // the differences made from counts are not counts to merge again.
    Bill(63000, kStockCheck, 0);
    Bill(65000, kStockCheck, 0);
    db->Exec(QStringLiteral("UPDATE BILL SET DESTSTOREHOUSE_ID = ? WHERE ID_ = 65000"), {kMainStore});
    OrderLine(65001, 65000, kCola, 250, 0, 1);
    const qint64 differences = IssuedId(*bills);
    bills->MergeStockCheckBill(QStringLiteral("~65000~"), RODateTime::fromDateTime(DaysAgo(0)), differences, false);
    const struct {
        QString list;
        QString says;
    } refusals[] = {
        {QStringLiteral("63000;60000"), QStringLiteral("不是盘点单")},
        {QStringLiteral("63000;%1").arg(merged), QStringLiteral("已审核")},
        {QStringLiteral("65000"), QStringLiteral("已经合并过")},
        {QString::number(differences), QStringLiteral("盈亏结果")},
        {QStringLiteral("63000;1 OR 1=1"), QStringLiteral("无效的 id")},
        {QStringLiteral(""), QStringLiteral("没有要合并的盘点单")},
    };
    for (const auto &r : refusals) {
        const qint64 dest = IssuedId(*bills);
        const QString answer = RemoteRefusal(
            [&] { bills->MergeStockCheckBill(r.list, RODateTime::fromDateTime(DaysAgo(0)), dest, true); });
        EXPECT_TRUE(answer.startsWith(QStringLiteral("发生错误:")) && answer.contains(r.says)) << answer.toStdString();
        EXPECT_FALSE(bills->CheckBillExists(dest));
    }
}

TEST_F(qzBillServiceBuilding, ABillHasOneFeeBillUntilThatIsRedWorded)
{
    SaleOrder(60000);
    // A sale refers to its order; it is not the order's fee bill.
    const qint64 sale = Build(60000);
    const qint64 fee = bills->BuildCommonFeeBill(60000, true);
    EXPECT_NE(fee, sale);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ' ' || BILLSTATUS || ' ' || REFBILL_ID || ' ' || PARTNER_ID "
                                   "|| ' ' || BILLMAKER_ID FROM BILL WHERE ID_ = ?"),
                    {fee})
                  .toString(),
              QStringLiteral("118 0 60000 10803 0"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {fee}).toString().startsWith("FY-"));
    EXPECT_EQ(bills->BuildCommonFeeBill(60000, true), fee);

    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 2 WHERE ID_ = ?"), {fee});
    const qint64 another = bills->BuildCommonFeeBill(60000, false);
    EXPECT_NE(another, fee);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID FROM BILL WHERE ID_ = ?"), {another}).toLongLong(), kCommonFee);

    EXPECT_EQ(RemoteRefusal([&] { bills->BuildCommonFeeBill(69999, true); }), QStringLiteral("您指定的单据不存在！可能已被删除！"));
}

TEST_F(qzBillServiceBuilding, ARepairTaskHasOneRepairBillAndOneRepairOverBill)
{
    constexpr qint64 kRepairIn = 1676;
    constexpr qint64 kTask = 70001;
    Bill(70000, kRepairIn, 1, DaysAgo(1), QStringLiteral("WJ-1"), kCustomer);
    OrderLine(kTask, 70000, kCola, 1, 0, 1);

    const qint64 repair = bills->BuildDoRepairBill(70000, kTask, true);
    EXPECT_EQ(Value(QStringLiteral("SELECT BILLTYPE_ID || ' ' || BILLSTATUS || ' ' || REFBILL_ID || ' ' || "
                                   "REFORDERBILL_ID || ' ' || PARTNER_ID || ' ' || OPERATOR_ID FROM BILL WHERE ID_ = ?"),
                    {repair})
                  .toString(),
              QStringLiteral("1677 0 70000 70001 10803 0"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = ?"), {repair}).toString().startsWith("WX-"));
    EXPECT_EQ(bills->BuildDoRepairBill(70000, kTask, true), repair);

    // Not before the repair bill is posted; then with its money and the item.
    const QString early = RemoteRefusal([&] { bills->BuildRepairOverBill(70000, kTask, true); });
    EXPECT_TRUE(early.startsWith(QStringLiteral("发生错误:")) && early.contains(QStringLiteral("维修单还没有审核")))
        << early.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE BILLTYPE_ID = 1678")).toInt(), 0);
    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 1, TOTALMONEY = 50 WHERE ID_ = ?"), {repair});
    OrderLine(70101, repair, kNoodles, 2, 5.0, 1);
    db->Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, BILLID, BILLDETAILID, SEQUENCECODE) "
                            "VALUES (70102, ?, 70101, 'SN-9')"),
             {repair});
    const ROBinary materials = bills->GetMaterialsData(kTask);
    EXPECT_EQ(Column(materials, QStringLiteral("P_GETMATERIALS"), QStringLiteral("QTY")), QStringList{"2"});
    EXPECT_EQ(Column(materials, QStringLiteral("P_GETMATERIALS"), QStringLiteral("SEQUENCECODE")),
              QStringList{"SN-9"});

    const qint64 over = bills->BuildRepairOverBill(70000, kTask, true);
    EXPECT_NEAR(Value(QStringLiteral("SELECT TOTALMONEY FROM BILL WHERE ID_ = ? AND BILLTYPE_ID = 1678"), {over})
                    .toDouble(),
                50, 1e-9);
    // No replacement was lent, so the hand-back has no line; the fees are
    // the repair bill's (its lines are the parts, the rest the work).
    EXPECT_EQ(Lines(over), QStringList{});
    EXPECT_EQ(Value(QStringLiteral("SELECT TOTALMONEY1 + HANDLEFEE FROM BILL WHERE ID_ = ?"), {over}).toDouble(), 50);
    EXPECT_EQ(bills->BuildRepairOverBill(70000, kTask, false), over);

    // A red-worded repair bill is no longer the task's.
    db->Exec(QStringLiteral("UPDATE BILL SET BILLSTATUS = 2 WHERE ID_ = ?"), {repair});
    EXPECT_NE(bills->BuildDoRepairBill(70000, kTask, false), repair);

    // A stopped task takes none, not even the one it has; a repair-in
    // bill not yet posted takes none either.
    db->Exec(QStringLiteral("INSERT INTO REPAIRCONTROL (ID_, REPAIRINDETIALID, CONTROLTYPE, STOPED) "
                            "VALUES (70201, ?, 1, 1)"),
             {kTask});
    EXPECT_EQ(RemoteRefusal([&] { bills->BuildDoRepairBill(70000, kTask, false); }),
              QStringLiteral("维修任务已终止，无法生成和查看维修单，请刷新再执行"));
    Bill(70300, kRepairIn, 0, DaysAgo(1), QStringLiteral("WJ-2"), kCustomer);
    OrderLine(70301, 70300, kCola, 1, 0, 1);
    EXPECT_TRUE(RemoteRefusal([&] { bills->BuildDoRepairBill(70300, 70301, false); })
                    .contains(QStringLiteral("还没有审核")));

    // Warranty data: the goods' period; nothing for goods the profile
    // does not know.
    const auto info = bills->GetGoodsRepairInfo(kCola, QString());
    EXPECT_EQ(info->AWarranty, Value(QStringLiteral("SELECT COALESCE(WARRANTY, 0) FROM GOODS WHERE ID_ = ?"), {kCola}).toInt());
    const auto unknown = bills->GetGoodsRepairInfo(99999, QStringLiteral("X"));
    EXPECT_EQ(unknown->AWarranty, 0);
    EXPECT_EQ(unknown->AInvoice, QString());
}
