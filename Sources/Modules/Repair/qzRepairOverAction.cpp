/*
 * Runs the hand-back bill: opening it loads the repaired goods and history, saving it works out
 * the amounts, and printing it reloads the parts. The parts table is closed on opening and loaded
 * again before a print, so it must not be assumed open in between. BeforeSave computes the amount
 * due from the lines and the header and stops a save that receives more. The validator adds a
 * partner check to the general ones.
 */
#include "qzRepairOverAction.h"

#include "fuRepairOver.h"
#include "hcqzRepairController.h"
#include "qzRepairGoodsPanel.h"
#include "qzRepairHistory.h"
#include "qzRepairMoney.h"
#include "qzRepairStockBill.h"

#include "Actions/qzBillConfig.h"
#include "Printers/qzPrinter.h"
#include "Selectors/qzGoodsSelector.h"
#include "qzActionManager.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzClientDBUtils.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

void TqzRepairOverAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::RepairOver, QStringLiteral("维修取件单"), &TfmRepairOver::staticMetaObject,
                             QStringLiteral("RepairOver"));
}

void TqzRepairOverAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    BillConfig->HasBillDiscount = true;
    BillConfig->HasPayment = true;
    BillConfig->HasBillExtra = true;
    // BeforeSave writes TOTALMONEY itself from lines, fees and deductions, so a plain total of the
    // lines would not agree with it.
    BillConfig->SelfCalcTotal = true;
    // A repair without replacement goods has no lines to settle, yet it must still be possible to
    // save the bill.
    BillConfig->AllowEmptyDetail = true;
    BillConfig->LockUnit = true;
}

void TqzRepairOverAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzRepairOverBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzRepairOverBillValidator>();
}

// Styles the header edits, the fee columns of the history inside the RepairGoods panel, and the
// parts view. The parts columns are passed on without a null test, so PRICE, QTY and totalmoney
// must remain in that view.
void TqzRepairOverAction::InitControlsEditingStyle()
{
    TqzBillActionHandler::InitControlsEditingStyle();
    auto *form = qobject_cast<TfmRepairOver *>(GetActionForm());
    TqzEditStyleController *styles = EditStyleController();
    if (!form || !styles)
        return;
    const QString moneyStyle = QStringLiteral("StyleMoney");
    for (TcxCustomEdit *edit : {form->edFee1, form->edFee2, form->edTotalMoney, form->edStoredMoney, form->edCurMoney})
        styles->SetControlEditingStyle(edit, moneyStyle);
    for (TcxGridDBColumn *column : form->RepairGoods->History->MoneyColumns())
        styles->SetColumnEditingStyle(column, moneyStyle);
    TcxGridDBTableView *parts = form->cvBillDetail1;
    styles->SetColumnEditingStyle(parts->GetColumnByFieldName(QStringLiteral("PRICE")), QStringLiteral("StylePrice"));
    styles->SetColumnEditingStyle(parts->GetColumnByFieldName(QStringLiteral("QTY")), QStringLiteral("StyleQty"));
    styles->SetColumnEditingStyle(parts->GetColumnByFieldName(QStringLiteral("totalmoney")), moneyStyle);
}

void TqzRepairOverAction::BeforeCreateGridColumnController()
{
    TqzBillActionHandler::BeforeCreateGridColumnController();
    IqzBillForm *form = GetFormIntf();
    if (!form)
        return;
    if (TcxGridDBColumn *store = form->GetGridColumnByCaption(QStringLiteral("归还仓库")))
        store->Tag = 0;
    // From here on the serial-number columns are hidden, in the replacement lines and in the parts
    // view alike.
    if (GetSequenceSupported())
        return;
    if (TcxGridDBColumn *serials = form->GetGridColumnByName(QStringLiteral("cvBillDetailNewSequence")))
        serials->SetVisible(false);
    if (auto *over = qobject_cast<TfmRepairOver *>(GetActionForm()))
        over->cvBillDetail1->GetColumnByFieldName(QStringLiteral("SEQUENCECODE"))->SetVisible(false);
}

void TqzRepairOverAction::DoBeforeGoodsSelect(QObject *sender)
{
    TqzBillActionHandler::DoBeforeGoodsSelect(sender);
    // Set after the base call, so that this value is the one in force when the choice begins.
    qzGoodsSelector::GoodsSelector()->MultiSelect = false;
}

// Takes the header out of edit or insert state once the base has made the bill, and returns the
// base's result unchanged.
bool TqzRepairOverAction::NewBill()
{
    const bool made = TqzBillActionHandler::NewBill();
    EndRepairBillEdit(GetBillDataSet());
    return made;
}

void TqzRepairOverAction::OpenBill(qint64 billId, bool checkToSave)
{
    TqzBillActionHandler::OpenBill(billId, checkToSave);
    auto *form = qobject_cast<TfmRepairOver *>(GetActionForm());
    // If the handler's current bill is not the requested one after the base call, the panels are
    // left as they are and don't show data of a bill that is not open.
    if (!form || BillId != billId)
        return;
    form->BillDetailGrid->SetActiveLevel(form->lvBillDetail);
    // Parts loaded for the previous bill are dropped here, before the goods of the new one are
    // read.
    form->cdsMaterials.Close();
    RepairGoodsId = form->LoadRepairGoodsInfo(billId);
    form->RefreshHistory();
}

// Works in whole ten-thousandths throughout and converts back when writing the fields. An example:
// 100 sold, 50 in TotalMoney1, 5 handling, 30 stored and 5 given up make 120 due. With 120
// received, 0 is left; with 130 received, -10 is left and the save is stopped.
void TqzRepairOverAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    TDADataTable *bill = GetBillDataSet();
    if (!lines || !bill || !bill->Active() || bill->IsEmpty())
        return;
    using qzRepairMoney::Of;
    // Visits the lines and returns to the current one, so saving does not move the user's
    // selection.
    const qint64 sold = qzRepairMoney::SumOverLines(*lines, QStringLiteral("TotalMoney"));
    const qint64 due = sold + Of(bill->FieldByName(QStringLiteral("TotalMoney1"))) +
                       Of(bill->FieldByName(QStringLiteral("HANDLEFEE"))) -
                       Of(bill->FieldByName(QStringLiteral("StoredMoney"))) -
                       Of(bill->FieldByName(QStringLiteral("GIVEUPMONEY")));
    const qint64 received = Of(bill->FieldByName(QStringLiteral("CURMONEY")));
    // Fields can be written just in an edit state; a header already being edited or inserted is
    // left in that state.
    if (bill->State() == TDADatasetState::Browse)
        bill->Edit();
    bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(qzRepairMoney::Value(due));
    bill->FieldByName(QStringLiteral("LEFTMONEY")).SetValue(qzRepairMoney::Value(due - received));
    if (due - received < 0) {
        TqzClientUtils::ShowTip(QStringLiteral("收款金额￥%1, 不能大于应收金额￥%2，请检查！").arg(qzRepairMoney::Text(received), qzRepairMoney::Text(due)));
        // Leaves the save here, so the Post below is not reached with too high an amount.
        Abort();
    }
    bill->Post();
}

// Hands the printer the parts table with a "field=caption" entry per column. Column visibility is
// not tested, so hidden columns are offered to print layouts as well. The table is passed by
// address; its rows are loaded later, in PreparePluginPrintData.
void TqzRepairOverAction::RegisterPluginPrintDataObjects()
{
    auto *form = qobject_cast<TfmRepairOver *>(GetActionForm());
    TqzBillPrinter *printer = GetBillPrinter();
    if (!form || !printer)
        return;
    QStringList parts;
    for (int i = 0; i < form->cvBillDetail1->ColumnCount(); ++i) {
        const TcxGridDBColumn *column = form->cvBillDetail1->Column(i);
        parts << QStringLiteral("%1=%2").arg(column->FieldName, column->Caption());
    }
    printer->RegisterPluginPrintDataObject(&form->cdsMaterials, parts, QStringLiteral("配件信息"));
    form->RepairGoods->RegisterPrintData(*printer);
}

// Needed because OpenBill closes the parts table: without this load, a print straight after
// opening would find it closed.
void TqzRepairOverAction::PreparePluginPrintData()
{
    TqzBillActionHandler::PreparePluginPrintData();
    if (auto *form = qobject_cast<TfmRepairOver *>(GetActionForm()))
        form->LoadMaterials();
}

// The general checks run first; the partner check moves the focus and shows its own tip when it
// fails.
bool TqzRepairOverBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    return CheckRepairBillPartner(*this);
}
