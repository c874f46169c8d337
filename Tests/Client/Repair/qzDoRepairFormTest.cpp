// The repair bill ("维修单") of qzRepair.so end to end over 127.0.0.1: a
// task taken in and posted, dispatched to 李四 and given its repair bill
// by the server; the form shows the goods under repair and their history,
// sums the parts exactly, asks about fees within warranty, lets only the
// dispatched repair man post, and empties and locks its lines for "送修".

#include "RepairBillClient.h"

#include "qzServerCoreLib_Types.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabWidget>


namespace {

using namespace RepairTest;

constexpr qint64 kTakeIn = 97000;
constexpr qint64 kTask = 97001;

class DoRepairForm : public RepairBillClient
{
protected:
    // The phone SN010X with 屏幕碎裂 (estimated 300, within warranty),
    // taken in for 东方便利店 and posted through the take-in form.
    void TakeInPosted()
    {
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                            "OPERATOR_ID, PARTNER_ID, CURMONEY, TOTALMONEY) VALUES (%1, 'WJ-1', '%2', %3, 2, 0, 0, %4, "
                            "%5, 0, 0)")
                 .arg(kTakeIn)
                 .arg(DaysAgo(0))
                 .arg(kRepairInType)
                 .arg(kClerk)
                 .arg(kCustomer));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, "
                            "OLDSEQUENCECODE, ERRORDESC, SUGGEST, TOTALMONEY2, TOTALMONEY3, WARRANTTYPE, WARRANTY, "
                            "REPAIRTYPE, PRIORITY, POSINDEX) VALUES (%1, %2, %3, %3, 1, 1, 1, 'SN010X', '屏幕碎裂', "
                            "'更换屏幕总成', 300, 0, 0, 365, 0, 0, 1)")
                 .arg(kTask)
                 .arg(kTakeIn)
                 .arg(kPhone));
        Open(QStringLiteral("维修接件单"));
        handler->OpenBill(kTakeIn, false);
        Post({ModalAnswers::Button(0)});
        ASSERT_EQ(handler->BillStatus, bsAudited);
    }
    static void Dispatch(qint64 repairMan)
    {
        RepairControls dispatch;
        dispatch.REPAIRINDETIALIDLISTS = QStringLiteral("~%1~").arg(kTask);
        dispatch.CONTROLTYPE = 0;
        dispatch.MODIFYREPAIRMAN = 1;
        dispatch.REPAIRMANID = repairMan;
        dispatch.COMPLETELIMIT = 1;
        dispatch.RepairStartDate = RODateTime::fromDateTime(QDateTime::currentDateTime());
        dispatch.LIMITDAYS = 2;
        dispatch.PREDAYS = 1;
        ServiceProxy().GetQueryService()->ApplyRepairControls(&dispatch);
    }
    // The task's repair bill as the server builds it, on the repair form.
    void OpenRepairBill()
    {
        const qint64 id = ServiceProxy().GetBillService()->BuildDoRepairBill(kTakeIn, kTask, true);
        Open(QStringLiteral("维修单"));
        handler->OpenBill(id, false);
        ASSERT_EQ(handler->BillId, id);
    }
    // A part of noodles out of 主仓库 at the price.
    void AddPart(double price)
    {
        if (!Lines()->IsEmpty())
            Lines()->Append();
        bill->AddDetailGoods(QString::number(kNoodles), 1);
        QApplication::processEvents();
        Set(Lines(), {{"QTY", 1}, {"PRICE", price}, {"TOTALMONEY", price}, {"DESTSTOREHOUSE_ID", kMainStore}});
    }
    QString Shown(const char *edit) const { return Control<TcxCustomEdit>(edit)->EditValue().toString(); }
    double Saved(const char *field) const
    {
        return Value(QStringLiteral("SELECT %1 FROM BILL WHERE ID_ = %2").arg(QLatin1String(field)).arg(handler->BillId))
            .toDouble();
    }
};

TEST_F(DoRepairForm, SumsThePartsAndPostsOnlyForTheDispatchedRepairMan)
{
    StartClient();
    TakeInPosted();
    Dispatch(kLisi);
    OpenRepairBill();

    // The task: its customer, the repair man it was dispatched to, its
    // goods under repair and their history.
    EXPECT_EQ(BillValue("PARTNER_ID").toLongLong(), kCustomer);
    EXPECT_EQ(BillValue("OPERATOR_ID").toLongLong(), kLisi);
    EXPECT_FALSE(Action("actNewBill")->isVisible());
    EXPECT_EQ(Shown("edGoodsName"), QStringLiteral("智能手机"));
    EXPECT_EQ(Shown("edSequenceCode"), QStringLiteral("SN010X"));
    EXPECT_EQ(Shown("edWarrantType"), QStringLiteral("保内"));
    EXPECT_DOUBLE_EQ(Control<TcxCustomEdit>("edTmpFee")->EditValue().toDouble(), 300);
    EXPECT_EQ(Shown("edRefBillCode"), QStringLiteral("WJ-1"));
    auto *history = Control<TcxGridDBTableView>("cvQuery");
    EXPECT_FALSE(history->DataTable()->Active()) << "read when its page is shown";
    Control<QTabWidget>("pgRepairGoodsInfo")->setCurrentIndex(1);
    ASSERT_TRUE(history->DataTable()->Active());
    EXPECT_EQ(history->RecordCount(), 1);
    // Its take-in date as the client writes a date-time.
    const QString takenIn = history->model()->index(0, history->GetColumnByFieldName(QStringLiteral("REPAIRINDATE"))->Index()).data().toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$")).match(takenIn).hasMatch())
        << takenIn.toStdString();
    Control<QTabWidget>("pgRepairGoodsInfo")->setCurrentIndex(0);
    auto *showGoods = Control<QCheckBox>("ckShowRepairGoodsInfo");
    showGoods->click();
    EXPECT_FALSE(Control<QTabWidget>("pgRepairGoodsInfo")->isVisible());
    showGoods->click();
    EXPECT_TRUE(Control<QTabWidget>("pgRepairGoodsInfo")->isVisible());

    // Parts 12.50 and 7.50 and a repair fee of 30, within warranty: asked.
    AddPart(12.5);
    AddPart(7.5);
    Set(Bill(), {{"HandleFee", 30}, {"OPERATOR_ID", kClerk}});
    EXPECT_EQ(Save({ModalAnswers::Button(1)}),
              QStringList{QStringLiteral("费用总计大于0,但此商品尚在保修期内，是否继续？")});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1").arg(handler->BillId)).toInt(), 0)
        << "no saves without a yes";
    EXPECT_EQ(Save({ModalAnswers::Button(0)}),
              QStringList{QStringLiteral("费用总计大于0,但此商品尚在保修期内，是否继续？")});
    EXPECT_DOUBLE_EQ(Saved("TOTALMONEY1"), 20);
    EXPECT_DOUBLE_EQ(Saved("TOTALMONEY"), 50);
    // Shown in the money style.
    EXPECT_EQ(Control<TcxCustomEdit>("edFee1")->Properties()->DisplayText(BillValue("TOTALMONEY1")),
              QStringLiteral("20.00"));
    EXPECT_EQ(Control<TcxCustomEdit>("edTotalMoney")->Properties()->DisplayText(BillValue("TOTALMONEY")),
              QStringLiteral("50.00"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILLDETAIL WHERE BILL_ID = %1 AND INOUT = -1")
                        .arg(handler->BillId))
                  .toInt(),
              2);
    Shot("DoRepair");

    // 张三 may not post the task of 李四.
    const double noodles = Qty(kNoodles, kMainStore);
    EXPECT_EQ(Post({ModalAnswers::Button(0), ModalAnswers::Button(0)}),
              (QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！"),
                           QStringLiteral("当前维修员与指派维修员不符, 不能审核")}));
    EXPECT_EQ(handler->BillStatus, bsNormal);

    // 李四 does: the parts leave 主仓库 and the bill stays on screen.
    const qint64 repair = handler->BillId;
    Set(Bill(), {{"OPERATOR_ID", kLisi}});
    Save({ModalAnswers::Button(0)});
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    EXPECT_EQ(handler->BillStatus, bsAudited);
    EXPECT_EQ(handler->BillId, repair);
    EXPECT_NEAR(Qty(kNoodles, kMainStore), noodles - 2, 1e-9);
}

TEST_F(DoRepairForm, SendingOutEmptiesAndLocksTheLines)
{
    StartClient();
    TakeInPosted();
    OpenRepairBill();
    AddPart(12.5);
    AddPart(7.5);
    auto *type = Control<TcxCustomEdit>("edRepairType");

    // No keeps the lines and the type.
    {
        ModalAnswers modal({ModalAnswers::Button(1)});
        type->SetEditValue(1);
        QApplication::processEvents();
        EXPECT_EQ(modal.texts, QStringList{QStringLiteral("选择【送修】将会清空单据明细，是否继续?")});
    }
    EXPECT_EQ(BillValue("RepairType").toInt(), 0);
    EXPECT_EQ(type->EditValue().toInt(), 0);
    EXPECT_EQ(Lines()->RecordCount(), 2);
    EXPECT_FALSE(Lines()->ReadOnly());

    // Yes empties the list and locks it, also once the bill is reopened.
    {
        ModalAnswers modal({ModalAnswers::Button(0)});
        type->SetEditValue(1);
        QApplication::processEvents();
    }
    EXPECT_EQ(BillValue("RepairType").toInt(), 1);
    EXPECT_EQ(Lines()->RecordCount(), 0);
    EXPECT_TRUE(Lines()->ReadOnly());
    EXPECT_FALSE(Action("actNewRecord")->isEnabled());
    Set(Bill(), {{"OPERATOR_ID", kClerk}});
    EXPECT_EQ(Save(), QStringList()) << "no fee, no question";
    handler->OpenBill(handler->BillId, false);
    EXPECT_EQ(BillValue("RepairType").toInt(), 1);
    EXPECT_TRUE(Lines()->ReadOnly());

    // Back to 自修: the list is open again; a task never dispatched is
    // anybody's to post.
    type->SetEditValue(0);
    QApplication::processEvents();
    EXPECT_FALSE(Lines()->ReadOnly());
    Save();
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    EXPECT_EQ(handler->BillStatus, bsAudited);
}

} // namespace
