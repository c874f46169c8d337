// The take-in bill ("维修接件单") of qzRepair.so end to end over 127.0.0.1:
// the item's purchase and warranty from the server, the fault choice, the
// checks before saving, and posting the goods into the repair stock.

#include "RepairBillClient.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>


namespace {

using namespace RepairTest;

// Fills and saves take-in bills the way a clerk would, and checks both the fields on screen and
// the rows in the database. SellPhone writes the earlier sale straight into the tables, AddPhone
// and ChooseFault work on the open bill, and the tests compare what Save and Post return with the
// expected message texts. An empty list from Save means that no message came up. The steps of a
// test share one open bill, so later figures build on the lines and corrections made before them.
class RepairInForm : public RepairBillClient
{
protected:
    // A posted sale of the phone SN010X to 东方便利店, 30 days back.
    void SellPhone()
    {
        // BILLDATE and CUSTOMCODE come back on the take-in line as BuyDate and INVOICE, so the 30
        // days and FP-0001 must match what the first test expects.
        Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, BILLMAKER_ID, "
                            "OPERATOR_ID, PARTNER_ID, CUSTOMCODE) VALUES (96000, 'XS-96000', '%1', %2, 2, 1, 0, %3, %4, "
                            "'FP-0001')")
                 .arg(DaysAgo(30))
                 .arg(kSaleType)
                 .arg(kClerk)
                 .arg(kCustomer));
        Exec(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, INOUT, POSINDEX) "
                            "VALUES (96001, 96000, %1, %1, 1, 1, -1, 1)")
                 .arg(kPhone));
        Exec(QStringLiteral("INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, ISNEW) "
                            "VALUES (96002, %1, 96000, 96001, 'SN010X', 0)")
                 .arg(kPhone));
    }
    // A new line of the phone with the serial number typed.
    void AddPhone(const QString &serial)
    {
        // A bill without lines gets its first one from AddDetailGoods. Append is needed only from
        // the second line on, to keep the existing line from being overwritten.
        if (!Lines()->IsEmpty())
            Lines()->Append();
        bill->AddDetailGoods(QString::number(kPhone), 1);
        QApplication::processEvents();
        // The serial goes in after the goods, because a change of goods clears OldSequenceCode.
        Set(Lines(), {{"OldSequenceCode", serial}});
    }
    // The fault chosen in the fault choice that the fault cell's button opens.
    void ChooseFault(const QString &name)
    {
        auto *button = qobject_cast<TcxButtonEditProperties *>(
            bill->GetGridColumnByName(QStringLiteral("cvBillDetailErrorDesc"))->Properties());
        ASSERT_NE(button, nullptr);
        // Registered before the click, since the dialog is modal and has to be answered while
        // OnButtonClick is still running.
        ModalAnswers modal({[name](QWidget *w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("维修故障选择"));
            auto *faults = w->findChild<TcxGridDBTableView *>(QStringLiteral("cvRepairFault"));
            ASSERT_NE(faults, nullptr);
            TcxGridDBColumn *names = faults->GetColumnByFieldName(QStringLiteral("NAME_"));
            for (int row = 0; row < faults->RecordCount(); ++row)
                if (faults->Value(row, names).toString() == name) {
                    // The row is found by its name, not its position, and the old selection is
                    // cleared so that just this fault is selected when actOk fires.
                    faults->SetFocusedRowIndex(row);
                    faults->ClearSelection();
                    faults->SelectRow(row, false);
                }
            w->findChild<QAction *>(QStringLiteral("actOk"))->trigger();
        }});
        button->OnButtonClick(nullptr, 0);
        QApplication::processEvents();
    }
};

TEST_F(RepairInForm, TakesInTheSoldPhoneWithinWarrantyAndBooksItIntoTheRepairStock)
{
    SellPhone();
    StartClient();
    Open(QStringLiteral("维修接件单"));
    ASSERT_TRUE(Bill()->Active());

    // The customer: its contact and the history of its repairs.
    Set(Bill(), {{"PARTNER_ID", kCustomer}, {"OPERATOR_ID", kClerk}});
    EXPECT_EQ(Control<QGroupBox>("gbHistory")->title(), QStringLiteral("[东方便利店]的历史维修记录"));
    EXPECT_FALSE(BillValue("LinkTel").toString().isEmpty());

    // The phone: its warranty days, then the sale of its number.
    bill->AddDetailGoods(QString::number(kPhone), 1);
    QApplication::processEvents();
    EXPECT_EQ(LineValue("warranty").toInt(), 365);
    // No purchase date is known before the serial is typed, so the line starts as out of warranty
    // (1).
    EXPECT_EQ(LineValue("warrantType").toInt(), 1);
    Set(Lines(), {{"OldSequenceCode", QStringLiteral("SN010X")}});
    EXPECT_EQ(LineValue("BuyDate").toDateTime().date(), QDate::currentDate().addDays(-30));
    EXPECT_EQ(LineValue("INVOICE").toString(), QStringLiteral("FP-0001"));
    EXPECT_EQ(LineValue("warrantType").toInt(), 0) << "保内";
    const QDate today = QDate::currentDate();
    // Moves the client's today to 396 days after the sale (30 + 366), past the 365 days of
    // warranty. The state is worked out again when the line is edited, hence the change of Remark
    // after each change of the clock.
    qzSetClientToday([today] { return today.addDays(366); });
    Set(Lines(), {{"Remark", QStringLiteral("外壳划伤")}});
    EXPECT_EQ(LineValue("warrantType").toInt(), 1) << "保外";
    qzSetClientToday(nullptr);
    Set(Lines(), {{"Remark", QStringLiteral("外壳轻微划伤")}});
    EXPECT_EQ(LineValue("warrantType").toInt(), 0);

    ChooseFault(QStringLiteral("屏幕碎裂"));
    EXPECT_DOUBLE_EQ(LineValue("TotalMoney2").toDouble(), 300);
    EXPECT_EQ(LineValue("Suggest").toString(), QStringLiteral("更换屏幕总成"));

    // Advances 10 and 20 against the received amount.
    Set(Lines(), {{"TotalMoney3", 10}});
    AddPhone(QStringLiteral("SN010Y"));
    Set(Lines(), {{"TotalMoney3", 20}});
    EXPECT_EQ(LineValue("Priority").toInt(), 0);
    EXPECT_EQ(LineValue("RepairType").toInt(), 0);
    // The received amount follows the lines' advances; typed otherwise,
    // the save refuses it.
    EXPECT_DOUBLE_EQ(BillValue("CURMONEY").toDouble(), 30);
    // One cent below the 10 + 20 of the lines is enough for the refusal.
    Set(Bill(), {{"CURMONEY", 29.99}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}), QStringList{QStringLiteral("预收金额与明细不符！")});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toInt(), 0);
    Set(Bill(), {{"CURMONEY", 30}});
    EXPECT_EQ(Save(), QStringList());
    const QString saved = QStringLiteral(" FROM BILLDETAIL WHERE BILL_ID = %1").arg(handler->BillId);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT SUM(TOTALMONEY3)") + saved).toDouble(), 30);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*)") + saved + QStringLiteral(" AND INOUT = 1")).toInt(), 2);
    Shot("RepairIn");

    // Posting books both phones into the repair stock.
    const double before = Qty(kPhone, kRepairStock);
    EXPECT_EQ(Post({ModalAnswers::Button(0)}), QStringList{QStringLiteral("单据审核后不能再编辑，是否继续！")});
    EXPECT_EQ(handler->BillStatus, bsAudited);
    // Two lines of quantity 1 give + 2. Comparing with the earlier stock keeps the check
    // independent of what the demo data holds.
    EXPECT_NEAR(Qty(kPhone, kRepairStock), before + 2, 1e-9);
}

// Mends one fault at a time on the same bill, so each Save gets past the previous check and meets
// the next one.
TEST_F(RepairInForm, RefusesAReplacementWithoutItsGoodsOrStoreHouse)
{
    StartClient();
    Open(QStringLiteral("维修接件单"));
    Set(Bill(), {{"OPERATOR_ID", kClerk}});
    // The bill has no lines yet either, so this also shows that the partner is checked before the
    // lines.
    EXPECT_EQ(Save({ModalAnswers::Button(0)}), QStringList{QStringLiteral("请选择往来单位！")});
    Set(Bill(), {{"PARTNER_ID", kCustomer}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}),
              QStringList{QStringLiteral("此维修接件单没有录入明细，请先录入明细再保存！ ")});
    AddPhone(QStringLiteral("SN-A1"));
    Set(Lines(), {{"NewSequenceCode", QStringLiteral("SN-B1")}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}), QStringList{QStringLiteral("输入了代用序列号未选择代用商品！ ")});
    Set(Lines(), {{"ReplaceGoodsId", kNoodles}});
    EXPECT_TRUE(LineValue("NewSequenceCode").isNull()) << "a new replacement drops the old number";
    // Emptied on purpose, so that the line has replacement goods but no store house to take them
    // from.
    Set(Lines(), {{"DESTSTOREHOUSE_ID", QVariant()}});
    EXPECT_EQ(Save({ModalAnswers::Button(0)}), QStringList{QStringLiteral("请选择代用品仓库！ ")});
    Set(Lines(), {{"DESTSTOREHOUSE_ID", kMainStore}});
    EXPECT_EQ(Save(), QStringList());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").arg(handler->BillId)).toInt(), 1);
}

TEST_F(RepairInForm, OtherGoodsOnALineStartTheItemAfresh)
{
    SellPhone();
    StartClient();
    Open(QStringLiteral("维修接件单"));
    Set(Bill(), {{"PARTNER_ID", kCustomer}});
    AddPhone(QStringLiteral("SN010X"));
    // Without a purchase date here, the checks for cleared fields below would pass without proving
    // anything.
    ASSERT_FALSE(LineValue("BuyDate").isNull());
    Set(Lines(), {{"GOODS_ID", kNoodles}});
    for (const char *cleared : {"OldSequenceCode", "BuyDate", "INVOICE"})
        EXPECT_TRUE(LineValue(cleared).isNull()) << cleared;
    // The expected days are read from the goods themselves, with a missing warranty counted as 0.
    EXPECT_EQ(LineValue("warranty").toInt(),
              Value(QStringLiteral("SELECT COALESCE(WARRANTY, 0) FROM GOODS WHERE ID_ = %1").arg(kNoodles)).toInt());
    EXPECT_EQ(LineValue("warrantType").toInt(), 1);
    // Must exist before CloseAll, which asks about the unsaved bill; button 1 leaves it unsaved.
    ModalAnswers discard({ModalAnswers::Button(1)});
    ActionController()->CloseAll();
}

// Without "显示维修记录" the history is hidden and not read.
TEST_F(RepairInForm, TheHistoryFollowsItsSwitch)
{
    StartClient();
    Open(QStringLiteral("维修接件单"));
    auto *show = Control<QCheckBox>("ckShowHistory");
    // Switched off before the partner is set, because choosing a partner is what would otherwise
    // read the history.
    show->click();
    Set(Bill(), {{"PARTNER_ID", kCustomer}});
    auto *history = Control<TcxGridDBTableView>("cvQuery");
    EXPECT_FALSE(history->DataTable()->Active());
    EXPECT_FALSE(Control<QGroupBox>("gbHistory")->isVisible());
    // Switching it on again reads the history of the partner already chosen, with no need to set
    // the partner again.
    show->click();
    EXPECT_TRUE(Control<QGroupBox>("gbHistory")->isVisible());
    EXPECT_TRUE(history->DataTable()->Active());
}

} // namespace
