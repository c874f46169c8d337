// A repair task from take-in to hand-back through the bill and query
// services over 127.0.0.1, on a copy of the demo profile: the phone taken
// in goes into the repair stock (store house -1) and a cola lent for it
// leaves 主仓库; the task is dispatched to 李四; its repair bill, built by
// the server, takes its parts out of their store house and posts only
// with 李四 as its operator; the hand-back, built by the server with the
// repair's money, takes the phone out of the repair stock and puts the
// returned cola back.

#include "QueryFixture.h"

#include "RemoteRefusal.h"
#include "RepairTasks.h"

namespace {

class qzRepairFlow : public QueryFixture
{
protected:
    static constexpr qint64 kRepairIn = 1676;
    static constexpr qint64 kPhone = 10751; // 智能手机
    static constexpr qint64 kLisi = 10102;  // 李四
    static constexpr qint64 kRepairStock = -1;

    void SetUp() override
    {
        QueryFixture::SetUp();
        bills = LogIn();
        query = Query();
    }

    // Checks and posts a bill as the logged-in administrator; answers the
    // refusal, empty when it posted.
    QString CheckAndPost(qint64 id, const QString &type)
    {
        const auto answer = bills->PreparePostBill(id, false, type, true, false, false, true);
        if (answer && answer->ErrorText != QStringLiteral("No CostPrice"))
            return answer->ErrorText;
        try {
            bills->PostBill(PostInfo(id).get());
        } catch (const EROServerException &e) {
            return e.Message();
        }
        return QString();
    }
    QString State(qint64 task)
    {
        const auto rows = Report(*query, QStringLiteral("P_REPORT_REPAIRMANAGE"),
                                 {{"ABEGINDATE", 0, day(DaysAgo(30))}, {"AENDDATE", 0, day(DaysAgo(-1))}});
        return RowOf(*rows, QStringLiteral("REPAIRINBILLDETAILID"), task).value(QStringLiteral("STATE")).toString();
    }
    double Qty(qint64 goods, qint64 store) { return StockOf(goods, store).first; }

    std::shared_ptr<IqzBillService> bills;
    std::shared_ptr<IqzQueryService> query;
};

} // namespace

TEST_F(qzRepairFlow, ATaskGoesThroughTheRepairStockFromTakeInToHandBack)
{
    const double colaBefore = Qty(kCola, kMainStore);
    const double noodlesBefore = Qty(10721, kMainStore);
    const double shopColaBefore = Qty(kCola, kShopStore);

    // Take-in: the phone SN010X with 屏幕碎裂, a cola lent from 主仓库,
    // an advance of 20 and an estimated fee of 300.
    RepairTasks::AddTakeIn(*db, 97000, DaysAgo(0), kCustomer,
                           {{.id = 97001, .serial = QStringLiteral("SN010X"), .advance = 20, .replaceGoods = kCola,
                             .replaceStore = kMainStore}},
                           kClerk);
    constexpr qint64 kTask = 97001;
    EXPECT_EQ(State(kTask), QStringLiteral("接件待审核"));
    EXPECT_TRUE(RemoteRefusal([&] { bills->BuildDoRepairBill(97000, kTask, true); }).contains(QStringLiteral("还没有审核")));
    ASSERT_EQ(CheckAndPost(97000, QStringLiteral("RepairIn")), QString());
    EXPECT_NEAR(Qty(kPhone, kRepairStock), 1, 1e-9);
    EXPECT_NEAR(Qty(kCola, kMainStore), colaBefore - 1, 1e-9);
    EXPECT_EQ(Value(QStringLiteral("SELECT STOREHOUSEID FROM SEQUENCESTOCK WHERE SEQUENCECODE = 'SN010X'")).toLongLong(),
              kRepairStock);
    const auto held = Report(*query, QStringLiteral("P_REPORT_REPAIRSTOCK"), {{"ASEQUENCECODE", 0, QStringLiteral("SN010X")}});
    EXPECT_EQ(TestSupport::ColumnTexts(*held, QStringLiteral("QTY")), QStringList{QStringLiteral("1")});

    // Dispatched to 李四 for two days, warned one day before.
    RepairControls dispatch;
    dispatch.REPAIRINDETIALIDLISTS = QStringLiteral("~%1~").arg(kTask);
    dispatch.CONTROLTYPE = 0;
    dispatch.MODIFYREPAIRMAN = 1;
    dispatch.REPAIRMANID = kLisi;
    dispatch.COMPLETELIMIT = 1;
    dispatch.RepairStartDate = RODateTime::fromDateTime(DaysAgo(0));
    dispatch.LIMITDAYS = 2;
    dispatch.PREDAYS = 1;
    query->ApplyRepairControls(&dispatch);
    EXPECT_EQ(State(kTask), QStringLiteral("已派工"));

    // The repair bill, built by the server, with the item's data; parts
    // 12.50 and 7.50 of noodles out of 主仓库 and a repair fee of 30.
    const qint64 repair = bills->BuildDoRepairBill(97000, kTask, true);
    EXPECT_EQ(bills->BuildDoRepairBill(97000, kTask, true), repair);
    // Made for the repair man the task was dispatched to.
    EXPECT_EQ(Value(QStringLiteral("SELECT OPERATOR_ID FROM BILL WHERE ID_ = ?"), {repair}).toLongLong(), kLisi);
    const auto item = TestSupport::ReadTable(
        query->ExecuteQueryBySP(QStringLiteral("P_REPORT_REPAIRHISTORY"),
                                ParamList({{"APARTNERID", 0, id(kCustomer)}, {"ASEQUENCECODE", 0, QStringLiteral("SN010X")}})
                                    .get()),
        QStringLiteral("P_REPORT_REPAIRHISTORY"));
    EXPECT_EQ(TestSupport::ColumnTexts(*item, QStringLiteral("SEQUENCECODE")), QStringList{QStringLiteral("SN010X")});
    EXPECT_EQ(Value(QStringLiteral("SELECT SEQUENCECODE || ' ' || REFBILLCODE FROM P_GETREPAIRINGOODSINFO(?)"), {repair})
                  .toString(),
              QStringLiteral("SN010X WJ-97000"));
    EXPECT_NEAR(Value(QStringLiteral("SELECT TMPFEE FROM P_GETREPAIRINGOODSINFO(?)"), {repair}).toDouble(), 300, 1e-9);
    const auto part = [&](qint64 id, double money) {
        db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) "
                                "VALUES (?, ?, 10721, 10721, 1, 1, ?, 100, ?, ?, -1, ?, ?)"),
                 {id, repair, money, money, money, kMainStore, id});
    };
    part(97101, 12.5);
    part(97102, 7.5);
    db->Exec(QStringLiteral("UPDATE BILL SET TOTALMONEY1 = 20, HANDLEFEE = 30, TOTALMONEY = 50 WHERE ID_ = ?"), {repair});

    // Only the dispatched repair man posts it, whether the client checks
    // first or not.
    db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = ? WHERE ID_ = ?"), {kClerk, repair});
    EXPECT_EQ(CheckAndPost(repair, QStringLiteral("DoRepair")), QStringLiteral("当前维修员与指派维修员不符, 不能审核"));
    EXPECT_EQ(RemoteRefusal([&] { bills->PostBill(PostInfo(repair).get()); }),
              QStringLiteral("当前维修员与指派维修员不符, 不能审核"));
    db->Exec(QStringLiteral("UPDATE BILL SET OPERATOR_ID = ? WHERE ID_ = ?"), {kLisi, repair});
    ASSERT_EQ(CheckAndPost(repair, QStringLiteral("DoRepair")), QString());
    EXPECT_NEAR(Qty(10721, kMainStore), noodlesBefore - 2, 1e-9);
    EXPECT_EQ(State(kTask), QStringLiteral("维修完成"));

    // The hand-back, built with the repair's money less the advance, the
    // lent cola to be returned into 门店仓库.
    const qint64 over = bills->BuildRepairOverBill(97000, kTask, true);
    for (const auto &[field, money] : {std::pair{"TOTALMONEY1", 20}, {"HANDLEFEE", 30}, {"STOREDMONEY", 20},
                                       {"TOTALMONEY", 30}})
        EXPECT_NEAR(Value(QStringLiteral("SELECT %1 FROM BILL WHERE ID_ = ?").arg(QLatin1String(field)), {over})
                        .toDouble(),
                    money, 1e-9)
            << field;
    EXPECT_EQ(Value(QStringLiteral("SELECT GOODS_ID || ' ' || CAST(COALESCE(QTY2, 0) AS INTEGER) || ' ' || DESTSTOREHOUSE_ID FROM "
                                   "BILLDETAIL WHERE BILL_ID = ?"),
                    {over})
                  .toString(),
              QStringLiteral("%1 0 %2").arg(kCola).arg(kMainStore));
    db->Exec(QStringLiteral("UPDATE BILLDETAIL SET DESTSTOREHOUSE_ID = ? WHERE BILL_ID = ?"), {kShopStore, over});
    db->Exec(QStringLiteral("UPDATE BILL SET CURMONEY = 30, LEFTMONEY = 0 WHERE ID_ = ?"), {over});
    db->Exec(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY) VALUES (97201, ?, ?, 30)"),
             {over, kCash});
    EXPECT_EQ(State(kTask), QStringLiteral("待取件"));
    ASSERT_EQ(CheckAndPost(over, QStringLiteral("RepairOver")), QString());
    EXPECT_NEAR(Qty(kPhone, kRepairStock), 0, 1e-9);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM SEQUENCESTOCK WHERE SEQUENCECODE = 'SN010X'")).toInt(), 0);
    EXPECT_NEAR(Qty(kCola, kShopStore), shopColaBefore + 1, 1e-9);
    EXPECT_NEAR(Qty(kCola, kMainStore), colaBefore - 1, 1e-9);
    EXPECT_EQ(State(kTask), QStringLiteral("已取件"));
    EXPECT_EQ(Report(*query, QStringLiteral("P_REPORT_REPAIRSTOCK"), {})->RecordCount(), 0);
}

TEST_F(qzRepairFlow, AStoppedTaskTakesNoRepairBill)
{
    Post(97500, kRepairIn, DaysAgo(0), kCustomer, 1, 0, 1, kMainStore, QVariant(), kPhone, {QStringLiteral("SN-S1")});
    RepairControls stop;
    stop.REPAIRINDETIALIDLISTS = QStringLiteral("~97501~");
    stop.CONTROLTYPE = 1;
    stop.STOPED = 1;
    stop.STOPWHY = QStringLiteral("缺件");
    query->ApplyRepairControls(&stop);
    EXPECT_EQ(RemoteRefusal([&] { bills->BuildDoRepairBill(97500, 97501, true); }),
              QStringLiteral("维修任务已终止，无法生成和查看维修单，请刷新再执行"));
    EXPECT_NEAR(Qty(kPhone, kRepairStock), 1, 1e-9);
}

TEST_F(qzRepairFlow, TheChecksBeforePostingFollowWhatTheTakeInMoves)
{
    // The phone SN-R1 taken in: red-wording it takes the phone back out of
    // the repair stock, where its number is.
    Post(97600, kRepairIn, DaysAgo(0), kCustomer, 1, 0, 1, kMainStore, QVariant(), kPhone, {QStringLiteral("SN-R1")});
    EXPECT_EQ(bills->PreparePostBill(97600, true, QStringLiteral("RepairIn"), false, false, false, true), nullptr);
    bills->PostBill(PostInfo(97600, 0, true, IssuedId(*bills)).get());
    EXPECT_NEAR(Qty(kPhone, kRepairStock), 0, 1e-9);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM SEQUENCESTOCK WHERE SEQUENCECODE = 'SN-R1'")).toInt(), 0);

    // Lending more colas than 主仓库 holds falls short there.
    db->Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                            "PARTNER_ID) VALUES (97700, 'WJ-7', ?, ?, 2, 0, 0, ?)"),
             {DaysAgo(0), kRepairIn, kCustomer});
    db->Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "REPLACEGOODSID, DESTSTOREHOUSE_ID, POSINDEX) VALUES (97701, 97700, 10721, 10721, 1, 1000, 1, "
                            "?, ?, 1)"),
             {kCola, kMainStore});
    const auto shortfall = bills->PreparePostBill(97700, false, QStringLiteral("RepairIn"), false, false, false, true);
    ASSERT_NE(shortfall, nullptr);
    EXPECT_EQ(shortfall->ErrorText, QStringLiteral("NegativeStock"));
    EXPECT_EQ(shortfall->Param1.toLongLong(), 97701);
}
