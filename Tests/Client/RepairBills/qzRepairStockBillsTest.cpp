// The repair module's stock bills against the server program over
// 127.0.0.1 on copies of the demo profile: the transfer out of the repair
// stock with its exact subtotals and total, its store-house refusal that
// focuses the edit, and its posting into 主仓库; the loss and overflow bills
// on the repair stock from their first moment, saved with a total of 0,
// posted into and out of it; the refusals of empty bills.

#include "RepairBillClient.h"

#include "fuRepairConvert.h"
#include "fuRepairLoss.h"
#include "fuRepairOverflow.h"

#include "Actions/qzBillValidator.h"
#include "qzClientDBUtils.h"

#include "qzExceptions.h"

#include "cxGrid.h"
#include "dxLayoutControl.h"
#include "ybKeyValueEdit.h"

namespace {

using namespace RepairBillsTest;

class RepairStockBills : public RepairBillClient
{
protected:
    template <class Form>
    Form *OpenBill(const char *name)
    {
        handler = Open<TqzBillActionHandler>(QString::fromUtf8(name));
        EXPECT_NE(handler, nullptr) << name;
        if (!handler)
            return nullptr;
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Operator_Id"), kClerk}});
        // Made by the module from the same sources.
        return static_cast<Form *>(handler->GetActionForm());
    }
    // A line of the goods; quantity and price typed into it.
    void AddLine(TqzBillActionForm *form, qint64 goods, double qty, QVariant price = QVariant())
    {
        TDADataTable *lines = handler->GetDetailDataSet();
        if (!lines->IsEmpty() && !lines->FieldByName(QStringLiteral("Goods_Id")).IsNull()) {
            form->PostPendingEdit();
            lines->Append();
        }
        form->AddDetailGoods(QStringLiteral("~%1~").arg(goods), 1);
        if (!TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Edit();
        lines->FieldByName(QStringLiteral("QTY")).SetValue(qty);
        if (!price.isNull())
            lines->FieldByName(QStringLiteral("Price")).SetValue(price);
    }
    double Field(const char *field) { return handler->GetDetailDataSet()->FieldByName(QLatin1String(field)).AsFloat(); }
    QVariant Saved(const char *sql) { return Value(QString::fromUtf8(sql).arg(handler->BillId)); }

    TqzBillActionHandler *handler = nullptr;
};

TEST_F(RepairStockBills, ATransferSumsItsLinesExactlyAndMovesThemIntoTheChosenStoreHouse)
{
    OverflowIntoRepairStock(95000, kCola, 10);
    StartClient();
    auto *form = OpenBill<TfmRepairConvert>("维修品转库单");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("维修品转库单"));
    EXPECT_EQ(form->LayoutItem(QStringLiteral("StorehouseItem"))->Caption(), QStringLiteral("转入仓库"));
    EXPECT_FALSE(form->LayoutItem(QStringLiteral("PartnerItem"))->isVisibleTo(form));
    EXPECT_FALSE(form->LayoutGroup(QStringLiteral("MoneyGroup"))->isVisibleTo(form));
    EXPECT_EQ(form->GetFirstFocusControl(), form->edStoreHouse);
    EXPECT_EQ(handler->GetGoodsSelectorStoreHouseId(), kRepairStore);
    TcxGridDBColumn *price = form->GetGridColumnByName(QStringLiteral("cvBillDetailPRICE"));
    TcxGridDBColumn *sum = form->GetGridColumnByName(QStringLiteral("cvBillDetailDetailSum"));
    EXPECT_EQ(price->Caption(), QStringLiteral("单价"));
    EXPECT_TRUE(price->Visible() && sum->Visible());
    EXPECT_EQ(sum->Caption(), QStringLiteral("小计"));
    EXPECT_FALSE(sum->Focusing);
    for (const char *hidden : {"cvBillDetailCOSTPRICE", "cvBillDetailDiscRate", "cvBillDetailTAXRATE"})
        EXPECT_FALSE(form->GetGridColumnByName(QLatin1String(hidden))->Visible()) << hidden;

    // The subtotal follows the typing; 3 × 2.5 is 7.50 to the cent.
    AddLine(form, kCola, 3, 2.5);
    EXPECT_EQ(Field("DetailSum"), 7.5);
    handler->GetDetailDataSet()->Post();
    EXPECT_EQ(Field("DetailSum"), 7.5);
    EXPECT_EQ(Field("InOut"), 2);
    EXPECT_EQ(Field("SRCSTOREHOUSE_ID"), kRepairStore);
    AddLine(form, kCola, 3, 2.5);
    handler->GetDetailDataSet()->Post();
    EXPECT_EQ(form->cvBillDetail->FooterText(sum), QStringLiteral("15.00"));
    Shot(form, "fuRepairConvert");

    // No store house to move into: told, and the edit has the focus.
    EXPECT_EQ(Tips([&] { EXPECT_FALSE(handler->Validator->CheckBill()); }),
              QStringList{QStringLiteral("请选择转入仓库！")});
    // The window's focus (the offscreen platform has no active window
    // after the tip closed).
    QWidget *focused = form->window()->focusWidget();
    EXPECT_TRUE(focused == form->edStoreHouse || form->edStoreHouse->isAncestorOf(focused))
        << (focused ? focused->metaObject()->className() : "none");

    handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), kMainStore}});
    const double mainBefore = Qty(kCola, kMainStore);
    handler->SaveBill();
    ASSERT_GT(handler->BillId, 0);
    EXPECT_EQ(Saved("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").toString(), QStringLiteral("15"));
    EXPECT_EQ(Saved("SELECT LIST(INOUT || ':' || SRCSTOREHOUSE_ID, ',') FROM BILLDETAIL WHERE BILL_ID = %1").toString(),
              QStringLiteral("2:-1,2:-1"));
    handler->PostBill();
    ASSERT_EQ(handler->BillStatus, bsAudited);
    EXPECT_DOUBLE_EQ(Qty(kCola, kRepairStore), 4);
    EXPECT_DOUBLE_EQ(Qty(kCola, kMainStore), mainBefore + 6);
}

TEST_F(RepairStockBills, OverflowAndLossBillsWorkOnTheRepairStockAndSaveWithoutMoney)
{
    StartClient();
    auto *overflow = OpenBill<TfmRepairOverflow>("维修品报溢单");
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->windowTitle(), QStringLiteral("报溢单"));
    EXPECT_EQ(overflow->LayoutItem(QStringLiteral("StorehouseItem"))->Caption(), QStringLiteral("报溢仓库："));
    EXPECT_FALSE(overflow->LayoutGroup(QStringLiteral("StorehousePartnerGroup"))->isVisibleTo(overflow));
    EXPECT_EQ(overflow->GetFirstFocusControl(), overflow->edOperator);
    for (const char *hidden : {"cvBillDetailPRICE", "cvBillDetailDetailSum", "cvBillDetailCOSTPRICE"})
        EXPECT_FALSE(overflow->GetGridColumnByName(QLatin1String(hidden))->Visible()) << hidden;
    // Only "查看序列号", without fast input.
    EXPECT_NE(overflow->BarItemOf(overflow->actSequenceView), nullptr);
    EXPECT_EQ(overflow->BarItemOf(overflow->actSequenceFastInput), nullptr);
    // On the repair stock before any line.
    EXPECT_EQ(handler->GetBillDataSet()->FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(), kRepairStore);

    AddLine(overflow, kPen, 2);
    handler->GetDetailDataSet()->Post();
    EXPECT_EQ(Field("InOut"), 1);
    EXPECT_EQ(Field("DESTSTOREHOUSE_ID"), kRepairStore);
    Shot(overflow, "fuRepairOverflow");
    handler->SaveBill();
    ASSERT_GT(handler->BillId, 0);
    EXPECT_EQ(Saved("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").toDouble(), 0);
    handler->PostBill();
    ASSERT_EQ(handler->BillStatus, bsAudited);
    EXPECT_DOUBLE_EQ(Qty(kPen, kRepairStore), 2);
    ActionController()->CloseAll();

    auto *loss = OpenBill<TfmRepairLoss>("维修品报损单");
    ASSERT_NE(loss, nullptr);
    EXPECT_EQ(loss->windowTitle(), QStringLiteral("报损单"));
    EXPECT_EQ(loss->LayoutItem(QStringLiteral("StorehouseItem"))->Caption(), QStringLiteral("报损仓库："));
    EXPECT_EQ(loss->GetFirstFocusControl(), loss->edOperator);
    EXPECT_EQ(handler->GetBillDataSet()->FieldByName(QStringLiteral("DestStoreHouse_Id")).AsLargeInt(), kRepairStore);
    // A price typed in leaves the total at 0.
    AddLine(loss, kPen, 1, 9.9);
    handler->GetDetailDataSet()->Post();
    EXPECT_EQ(Field("InOut"), -1);
    EXPECT_EQ(Field("DESTSTOREHOUSE_ID"), kRepairStore);
    Shot(loss, "fuRepairLoss");
    handler->SaveBill();
    EXPECT_EQ(Saved("SELECT TOTALMONEY FROM BILL WHERE ID_ = %1").toDouble(), 0);
    // Posting goes on without a cost entry, asking nothing.
    {
        ModalAnswers none({});
        handler->PostBill();
        EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(u'|').toStdString();
    }
    ASSERT_EQ(handler->BillStatus, bsAudited);
    EXPECT_DOUBLE_EQ(Qty(kPen, kRepairStore), 1);
}

TEST_F(RepairStockBills, EmptyBillsAreRefusedWithTheirOwnTips)
{
    StartClient();
    struct Case
    {
        const char *action;
        const char *tip;
    };
    for (const Case &c : {Case{"维修品转库单", "此维修品转库单没有录入商品信息，请先录入商品信息再保存！ "},
                          Case{"维修品报损单", "此报损单没有录入商品信息，请先录入商品信息再保存！ "},
                          Case{"维修品报溢单", "此报溢单没有录入商品信息，请先录入商品信息再保存！ "}}) {
        SCOPED_TRACE(c.action);
        ASSERT_NE(OpenBill<TqzBillActionForm>(c.action), nullptr);
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), kMainStore}});
        EXPECT_EQ(Tips([&] { EXPECT_THROW(handler->SaveBill(), EqzAbort); }), QStringList{QString::fromUtf8(c.tip)});
        EXPECT_EQ(Saved("SELECT COUNT(*) FROM BILL WHERE ID_ = %1").toInt(), 0);
        ActionController()->CloseAll();
    }
    // The loss and overflow bills refuse a bill without store house (made
    // elsewhere: theirs always carry -1).
    ASSERT_NE(OpenBill<TqzBillActionForm>("维修品报损单"), nullptr);
    handler->BillDataObject->SetBillValueBatch({{QStringLiteral("DestStorehouse_Id"), QVariant()}});
    EXPECT_EQ(Tips([&] { EXPECT_FALSE(handler->Validator->CheckBill()); }), QStringList{QStringLiteral("请选择报损仓库！")});
}

} // namespace
