// The hand-back bill ("维修取件单") of qzRepair.so end to end over
// 127.0.0.1: a task taken in with an advance of 20 and a cola lent from
// 主仓库, repaired by 李四 with parts of 50 and a repair fee of 30, and
// given its hand-back by the server. The form shows the parts on its
// second level, settles the cola, computes the amount due exactly and
// refuses more money than that; posting closes the task and keeps the bill
// on screen.

#include "RepairBillClient.h"

#include "qzServerCoreLib_Types.h"

#include "BookInvariants.h"
#include "FormInput.h"
#include "TestDatabase.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabBar>

#include <array>

namespace RepairOverFormTest {

using namespace RepairTest;

constexpr qint64 kTakeIn = 97000;
constexpr qint64 kTask = 97001;
constexpr qint64 kCola = 10701;

class RepairOverForm : public RepairBillClient
{
protected:
    // The take-in and the repair bill posted through their forms, the task
    // "维修完成"; answers the repair bill.
    qint64 RepairDone()
    {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                            "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (%1, 'WJ-1', '%2', %3, 2, 0, 0, %4, "
                            "%5, 20, 0)")
                 .arg(kTakeIn)
                 .arg(DaysAgo(0))
                 .arg(kRepairInType)
                 .arg(kClerk)
                 .arg(kCustomer));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "OLDSEQUENCECODE, ERRORDESC, TOTALMONEY2, TOTALMONEY3, REPLACEGOODSID, DESTSTOREHOUSE_ID, "
                            "WARRANTTYPE, WARRANTY, REPAIRTYPE, PRIORITY, POSINDEX) VALUES (%1, %2, %3, %3, 1, 1, 1, "
                            "'SN010X', '屏幕碎裂', 300, 20, %4, %5, 1, 365, 0, 0, 1)")
                 .arg(kTask)
                 .arg(kTakeIn)
                 .arg(kPhone)
                 .arg(kCola)
                 .arg(kMainStore));
        Open(QStringLiteral("维修接件单"));
        handler->OpenBill(kTakeIn, false);
        Post({ModalAnswers::Button(0)});
        EXPECT_EQ(handler->BillStatus, bsAudited);

        const qint64 repair = ServiceProxy().GetBillService()->BuildDoRepairBill(kTakeIn, kTask, true);
        for (const auto &[id, money] : {std::pair{97101, 30.0}, {97102, 20.0}})
            Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                                "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (%1, %2, "
                                "%3, %3, 1, 1, %4, 100, %4, %4, -1, %5, %1)")
                     .arg(id)
                     .arg(repair)
                     .arg(kNoodles)
                     .arg(money)
                     .arg(kMainStore));
        Open(QStringLiteral("维修单"));
        handler->OpenBill(repair, false);
        Set(Bill(), {{"HandleFee", 30}, {"OPERATOR_ID", kLisi}});
        Save();
        Post({ModalAnswers::Button(0)});
        EXPECT_EQ(handler->BillStatus, bsAudited);
        return repair;
    }
    void OpenHandBack()
    {
        const qint64 id = ServiceProxy().GetBillService()->BuildRepairOverBill(kTakeIn, kTask, true);
        Open(QStringLiteral("维修取件单"));
        handler->OpenBill(id, false);
        ASSERT_EQ(handler->BillId, id);
    }
    QString State() const
    {
        return Value(QStringLiteral("SELECT STATE FROM P_REPORT_REPAIRMANAGE(NULL, NULL, NULL, NULL, '%1', '%2', 2) "
                                    "WHERE REPAIRINBILLDETAILID = %3")
                         .arg(DaysAgo(30), DaysAgo(-1))
                         .arg(kTask))
            .toString();
    }
    double Saved(const char *field) const
    {
        return Value(QStringLiteral("SELECT %1 FROM BILL WHERE ID_ = %2").arg(QLatin1String(field)).arg(handler->BillId))
            .toDouble();
    }
    TcxGridDBColumn *Column(const char *name) const { return bill->GetGridColumnByName(QString::fromLatin1(name)); }
};

TEST_F(RepairOverForm, SettlesTheMoneyExactlyAndClosesTheTask)
{
    StartClient();
    RepairDone();
    ASSERT_EQ(State(), QStringLiteral("维修完成"));
    OpenHandBack();

    // The task's header and its lent cola, to be returned at first.
    EXPECT_FALSE(Action("actNewBill")->isVisible());
    EXPECT_EQ(Control<TcxCustomEdit>("edRefBillCode")->EditValue().toString(), QStringLiteral("WJ-1"));
    EXPECT_EQ(Control<TcxCustomEdit>("edGoodsName")->EditValue().toString(), QStringLiteral("智能手机"));
    EXPECT_DOUBLE_EQ(BillValue("TOTALMONEY1").toDouble(), 50);
    EXPECT_DOUBLE_EQ(BillValue("HANDLEFEE").toDouble(), 30);
    EXPECT_DOUBLE_EQ(BillValue("StoredMoney").toDouble(), 20);
    ASSERT_EQ(Lines()->RecordCount(), 1);
    EXPECT_EQ(LineValue("GOODS_ID").toLongLong(), kCola);
    EXPECT_EQ(Column("cvBillDetailReturnMode")->Caption(), QStringLiteral("归还方式"));
    EXPECT_EQ(Column("cvBillDetailTOTALMONEY")->Caption(), QStringLiteral("销售金额"));

    // "销售" makes the sales amount editable; "归还" sets it to 0 and locks it.
    Set(Lines(), {{"QTY2", 1}, {"TOTALMONEY", 3.5}});
    EXPECT_TRUE(Column("cvBillDetailTOTALMONEY")->Focusing);
    EXPECT_DOUBLE_EQ(LineValue("TOTALMONEY").toDouble(), 3.5);
    Set(Lines(), {{"QTY2", 0}});
    EXPECT_DOUBLE_EQ(LineValue("TOTALMONEY").toDouble(), 0);
    EXPECT_FALSE(Column("cvBillDetailTOTALMONEY")->Focusing);

    // The parts level lists the repair bill's parts when its tab is chosen.
    auto *grid = bill->GetBillGrid();
    TcxGridLevel *parts = grid->LevelByName(QStringLiteral("lvBilldetail1"));
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(grid->LevelTabs()->count(), 2);
    grid->SetActiveLevel(parts);
    QApplication::processEvents();
    TDADataTable *materials = parts->GridView()->DataTable();
    ASSERT_TRUE(materials->Active());
    EXPECT_EQ(materials->RecordCount(), 2);
    Shot("RepairOver");
    grid->SetActiveLevel(grid->Levels().first());

    // Due 30 + 50 - 20 = 60: 60.01 is refused and nothing is saved, 60 is.
    Set(Bill(), {{"CURMONEY", 60.01}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}),
              QStringList{QStringLiteral("收款金额￥60.01, 不能大于应收金额￥60.00，请检查！")});
    EXPECT_DOUBLE_EQ(Saved("CURMONEY"), 0);
    Set(Bill(), {{"CURMONEY", 60}});
    EXPECT_EQ(Save(), QStringList());
    EXPECT_DOUBLE_EQ(Saved("TOTALMONEY"), 60);
    EXPECT_DOUBLE_EQ(Saved("LEFTMONEY"), 0);

    // An advance of 100 against fees of 80: 20 is paid back.
    Set(Bill(), {{"StoredMoney", 100}, {"CURMONEY", 0}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}),
              QStringList{QStringLiteral("收款金额￥0.00, 不能大于应收金额￥-20.00，请检查！")});
    Set(Bill(), {{"CURMONEY", -20}});
    EXPECT_EQ(Save(), QStringList());
    EXPECT_DOUBLE_EQ(Saved("TOTALMONEY"), -20);
    EXPECT_DOUBLE_EQ(Saved("LEFTMONEY"), 0);

    // Back to the task's own money, paid in cash; posting keeps the bill
    // and closes the task, the cola back in 主仓库.
    Set(Bill(), {{"StoredMoney", 20}, {"CURMONEY", 60}});
    Exec(QStringLiteral("UPDATE BILL SET STOREDMONEY = 20 WHERE ID_ = %1").arg(handler->BillId));
    EXPECT_EQ(Save(), QStringList());
    const double cola = Qty(kCola, kMainStore);
    const qint64 over = handler->BillId;
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    EXPECT_EQ(handler->BillStatus, bsAudited);
    EXPECT_EQ(handler->BillId, over);
    EXPECT_EQ(State(), QStringLiteral("已取件"));
    EXPECT_NEAR(Qty(kCola, kMainStore), cola + 1, 1e-9);
    EXPECT_NEAR(Qty(kPhone, kRepairStock), 0, 1e-9);
}

TEST_F(RepairOverForm, WithoutTaskOrPartnerNothingIsListedOrSaved)
{
    StartClient();
    RepairDone();
    OpenHandBack();
    Set(Bill(), {{"RefOrderBill_Id", 0}});
    auto *grid = bill->GetBillGrid();
    TcxGridLevel *parts = grid->LevelByName(QStringLiteral("lvBilldetail1"));
    grid->SetActiveLevel(parts);
    QApplication::processEvents();
    TDADataTable *materials = parts->GridView()->DataTable();
    EXPECT_TRUE(!materials->Active() || materials->IsEmpty());

    Set(Bill(), {{"RefOrderBill_Id", kTask}, {"PARTNER_ID", QVariant()}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}), QStringList{QStringLiteral("请选择往来单位！")});
    EXPECT_EQ(Value(QStringLiteral("SELECT PARTNER_ID FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toLongLong(),
              kCustomer);
    ModalAnswers answers({ModalAnswers::Button(1)});
    ActionController()->CloseAll();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("单据内容已经改变，是否保存？")});
}

// The books as the repair goes, against figures worked by hand: a phone
// taken in with an advance of 100 (paid in cash), repaired for a fee of
// 50, handed back with the 50 left paid back. The take-in keeps its 100
// once posted; cash takes the 100 and gives 50 back, the fee is income
// when the repair is posted, and the customer owes nothing at the end.
TEST_F(RepairOverForm, AnAdvanceAboveTheFeeIsPaidBackAndTheBooksFollow)
{
    StartClient();
    const auto figures = [&] {
        TestSupport::Database db(database);
        return std::array<double, 3>{
            db.Value(QStringLiteral("SELECT TOTALREMAIN FROM ACCOUNT WHERE CODE_ = '1001' AND SHOP_ID = 2")).toDouble(),
            db.Value(QStringLiteral("SELECT TOTALREMAIN FROM ACCOUNT WHERE CODE_ = '5102' AND SHOP_ID = 2")).toDouble(),
            db.Value(QStringLiteral("SELECT REMAIN FROM PARTNERFINACIAL WHERE PARTNER_ID = ? AND SHOP_ID = 2"),
                     {kCustomer})
                .toDouble()};
    };
    const auto expectMoved = [&](const std::array<double, 3> &from, double cash, double income, double owed,
                                 const char *after) {
        const std::array<double, 3> now = figures();
        EXPECT_NEAR(now[0] - from[0], cash, 0.001) << after << ": cash";
        EXPECT_NEAR(now[1] - from[1], income, 0.001) << after << ": other income";
        EXPECT_NEAR(now[2] - from[2], owed, 0.001) << after << ": the customer's balance";
        TestSupport::Database db(database);
        TestSupport::ExpectSoundBooks(db.Connection());
    };
    const std::array<double, 3> start = figures();

    Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                        "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (%1, 'WJ-1', '%2', %3, 2, 0, 0, %4, "
                        "%5, 100, 0)")
             .arg(kTakeIn)
             .arg(DaysAgo(0))
             .arg(kRepairInType)
             .arg(kClerk)
             .arg(kCustomer));
    Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                        "OLDSEQUENCECODE, ERRORDESC, TOTALMONEY2, TOTALMONEY3, WARRANTTYPE, WARRANTY, REPAIRTYPE, "
                        "PRIORITY, POSINDEX) VALUES (%1, %2, %3, %3, 1, 1, 1, 'SN020X', '不开机', 80, 100, 1, 365, 0, "
                        "0, 1)")
             .arg(kTask)
             .arg(kTakeIn)
             .arg(kPhone));
    Open(QStringLiteral("维修接件单"));
    handler->OpenBill(kTakeIn, false);
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    ASSERT_EQ(handler->BillStatus, bsAudited);
    EXPECT_EQ(Control<TcxCustomEdit>("edCurMoney")->Text(), QStringLiteral("100.00"));
    expectMoved(start, 100, 0, -100, "the take-in");

    const qint64 repair = ServiceProxy().GetBillService()->BuildDoRepairBill(kTakeIn, kTask, true);
    Open(QStringLiteral("维修单"));
    handler->OpenBill(repair, false);
    Set(Bill(), {{"HandleFee", 50}, {"OPERATOR_ID", kLisi}});
    EXPECT_EQ(Save(), QStringList());
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    ASSERT_EQ(handler->BillStatus, bsAudited);
    expectMoved(start, 100, 50, -50, "the repair");

    // Due 50 - 100 = -50, typed as the money paid back.
    OpenHandBack();
    EXPECT_DOUBLE_EQ(BillValue("TOTALMONEY").toDouble(), -50);
    FormInput::TypeInto(Control<TcxCustomEdit>("edCurMoney"), QStringLiteral("-50"));
    EXPECT_EQ(Save(), QStringList());
    EXPECT_NEAR(Value(QStringLiteral("SELECT SUM(MONEY) FROM BILLPAYMENT WHERE BILL_ID = %1").arg(handler->BillId))
                    .toDouble(),
                -50, 1e-9);
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    ASSERT_EQ(handler->BillStatus, bsAudited);
    EXPECT_DOUBLE_EQ(Saved("TOTALMONEY"), -50);
    EXPECT_DOUBLE_EQ(Saved("CURMONEY"), -50);
    expectMoved(start, 50, 50, 0, "the hand-back");
}

} // namespace RepairOverFormTest
