/*
 * Runs the bill for the work done on one repair task, from opening to posting. Opening loads the
 * bill, then the goods under repair into the form's panel, and the goods id is kept in
 * RepairGoodsId. Saving works out the totals and may ask about warranty, using the text the panel
 * shows. The validator checks partner and prices, the data object marks lines as outgoing, and the
 * poster compares the bill's operator with the dispatched repair man.
 */
#include "qzDoRepairAction.h"

#include "fuDoRepair.h"
#include "hcqzRepairController.h"
#include "qzRepairGoodsPanel.h"
#include "qzRepairHistory.h"
#include "qzRepairMoney.h"
#include "qzRepairStockBill.h"
#include "qzRepairWarranty.h"

#include "Actions/qzBillConfig.h"
#include "Printers/qzPrinter.h"
#include "qzActionManager.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

void TqzDoRepairAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::DoRepair, QStringLiteral("维修单"), &TfmDoRepair::staticMetaObject,
                             QStringLiteral("DoRepair"));
}

void TqzDoRepairAction::InitConfig()
{
    // The inherited defaults come first, so that the settings below override them.
    TqzBillActionHandler::InitConfig();
    BillConfig->OutGoodsDetail = true;
    BillConfig->CheckMinDiscount = true;
    BillConfig->SelfCalcTotal = true;
    BillConfig->CheckMinSalePrice = true;
    BillConfig->HasBillExtra = true;
    // A sent-out repair has no parts lines, so a bill without lines must be acceptable.
    BillConfig->AllowEmptyDetail = true;
    BillConfig->LockUnit = true;
    BillConfig->MultiStoreHouse = true;
    // Without the serial-number module the inherited sequence setting stays as it is.
    if (ModuleManager() && ModuleManager()->SequenceLoaded())
        BillConfig->SequenceSupportType = stOutPut;
}

void TqzDoRepairAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    // These replace the helper classes chosen by the inherited call, so they must come after it; a
    // helper not named here stays the inherited one.
    PosterClass = HelperClassOf<TqzBillPoster, TqzDoRepairBillPoster>();
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzDoRepairBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzDoRepairBillValidator>();
}

void TqzDoRepairAction::InitControlsEditingStyle()
{
    TqzBillActionHandler::InitControlsEditingStyle();
    auto *form = qobject_cast<TfmDoRepair *>(GetActionForm());
    TqzEditStyleController *styles = EditStyleController();
    if (!form || !styles)
        return;
    const QString money = QStringLiteral("StyleMoney");
    // Two of these edits belong to the bill form itself and edTmpFee to the goods panel, which
    // makes it as a spin edit so that it can take this style.
    for (TcxCustomEdit *edit : {form->edFee1, form->edFee2, form->RepairGoods->edTmpFee, form->edTotalMoney})
        styles->SetControlEditingStyle(edit, money);
    for (TcxGridDBColumn *column : form->RepairGoods->History->MoneyColumns())
        styles->SetColumnEditingStyle(column, money);
}

void TqzDoRepairAction::BeforeCreateGridColumnController()
{
    TqzBillActionHandler::BeforeCreateGridColumnController();
    IqzBillForm *form = GetFormIntf();
    // The serial-number column is hidden only when the bill has no serial support; the column
    // itself stays in the grid.
    if (!form || GetSequenceSupported())
        return;
    if (TcxGridDBColumn *serials = form->GetGridColumnByCaption(QStringLiteral("序列号")))
        serials->SetVisible(false);
}

bool TqzDoRepairAction::NewBill()
{
    const bool made = TqzBillActionHandler::NewBill();
    // This runs whatever the inherited call answered, and that answer is still what the caller
    // gets.
    EndRepairBillEdit(GetBillDataSet());
    return made;
}

void TqzDoRepairAction::OpenBill(qint64 billId, bool checkToSave)
{
    TqzBillActionHandler::OpenBill(billId, checkToSave);
    auto *form = qobject_cast<TfmDoRepair *>(GetActionForm());
    // BillId differs from the requested id when the inherited call did not end up on that bill.
    // Leaving here keeps the panel and RepairGoodsId from being filled for a bill that is not
    // open.
    if (!form || BillId != billId)
        return;
    // The goods are loaded before the history, because the history search also uses the serial
    // number that loading puts into the panel.
    RepairGoodsId = form->LoadRepairGoodsInfo(billId);
    form->RefreshHistory();
    // The lock on the lines depends on the RepairType of the bill now open, so it is worked out
    // again at the end.
    SetDataSetStatus();
}

void TqzDoRepairAction::SetDataSetStatus()
{
    TqzBillActionHandler::SetDataSetStatus();
    TDADataTable *bill = GetBillDataSet();
    TDADataTable *lines = GetDetailDataSet();
    // RepairType 1 is the sent-out type. This override only adds the lock and never lifts it; for
    // other types the state set by the inherited call stands.
    if (bill && lines && bill->Active() && !bill->IsEmpty() &&
        bill->FieldByName(QStringLiteral("RepairType")).AsInteger() == 1)
        lines->SetReadOnly(true);
}

void TqzDoRepairAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    TDADataTable *bill = GetBillDataSet();
    if (!lines || !bill || !bill->Active() || bill->IsEmpty())
        return;
    // Amounts are added as scaled whole numbers, so no binary rounding creeps in. Lines of 100.25
    // and 20.25 give parts of 120.5, and with a HandleFee of 30 the total becomes 150.5.
    const qint64 parts = qzRepairMoney::SumOverLines(*lines, QStringLiteral("TotalMoney"));
    const qint64 total = parts + qzRepairMoney::Of(bill->FieldByName(QStringLiteral("HandleFee")));
    // The fields can be set only while the row is being edited; a row already in edit or insert
    // state is left in it.
    if (bill->State() == TDADatasetState::Browse)
        bill->Edit();
    bill->FieldByName(QStringLiteral("TOTALMONEY1")).SetValue(qzRepairMoney::Value(parts));
    bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(qzRepairMoney::Value(total));
    auto *form = qobject_cast<TfmDoRepair *>(GetActionForm());
    // The conditions run from left to right, so the question appears only for a total above 0 on
    // goods whose panel text is "保内". A total of exactly 0 saves without asking. Answering no
    // aborts before Post, with the new totals already set in the row.
    if (total > 0 && form && form->RepairGoods->edWarrantType->EditValue().toString() == QStringLiteral("保内") &&
        !TqzClientUtils::ChoiceYesNo(QStringLiteral("费用总计大于0,但此商品尚在保修期内，是否继续？"), GetActionName()))
        Abort();
    bill->Post();
}

void TqzDoRepairAction::RegisterPluginPrintDataObjects()
{
    auto *form = qobject_cast<TfmDoRepair *>(GetActionForm());
    TqzBillPrinter *printer = GetBillPrinter();
    if (!form || !printer)
        return;
    form->RepairGoods->RegisterPrintData(*printer);
}

void TqzDoRepairBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    TqzBillDataObject::DoDetailBeforePost(table);
    // The direction is set again on each post, whatever the line held before; -1 means the goods
    // go out.
    table.FieldByName(QStringLiteral("InOut")).SetValue(-1);
}

bool TqzDoRepairBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    if (!CheckRepairBillPartner(*this))
        return false;
    TDADataTable *lines = GetDetailDataSet();
    // The cursor stays on the line that failed, so the user is left at the price in question. A
    // bill without lines passes, as sent-out repairs need.
    for (lines->First(); !lines->Eof(); lines->Next())
        if (!CheckZero(QStringLiteral("Price"), true))
            return false;
    return true;
}

// The dispatch row of the task names the repair man who may post; a task
// never dispatched, or dispatched without one, may be posted by anybody.
// The server applies the same rule when it posts.
void TqzDoRepairBillPoster::CheckBillStatus()
{
    TqzBillPoster::CheckBillStatus();
    TDADataTable *bill = GetBillDataSet();
    TDADataTable dispatch;
    // The bill's RefOrderBill_Id is matched with the task's line id in RepairControl, and
    // ControlType 0 picks the dispatch row. The column name REPAIRINDETIALID is spelled this way
    // in the query and has to match the database.
    OpenBySelect(dispatch, QStringLiteral("select RepairManId from RepairControl where REPAIRINDETIALID = %1 and "
                                          "ControlType = 0")
                               .arg(RepairIdOf(bill->FieldByName(QStringLiteral("RefOrderBill_Id")))));
    if (dispatch.IsEmpty())
        return;
    const TDAField &man = dispatch.FieldByName(QStringLiteral("RepairManId"));
    // With the task dispatched to man 12 and an Operator_Id of 15, the tip is shown and posting is
    // aborted; with 12 on both sides, or a Null RepairManId, it goes on.
    if (!man.IsNull() && man.AsLargeInt() != RepairIdOf(bill->FieldByName(QStringLiteral("Operator_Id")))) {
        ShowTip(QStringLiteral("当前维修员与指派维修员不符, 不能审核"));
        Abort();
    }
}
