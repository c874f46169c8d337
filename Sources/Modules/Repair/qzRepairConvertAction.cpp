/*
 * Moves goods from the repair stock into an ordinary store house by way of a priced bill. LineSum
 * is the one place where a subtotal is calculated: the data object stores its result in DetailSum
 * before a line is posted, and the action adds the same results into the bill total when saving.
 * The validator refuses a bill without a target store house or without lines.
 */
#include "qzRepairConvertAction.h"

#include "fuRepairConvert.h"
#include "hcqzRepairController.h"
#include "qzRepairMoney.h"
#include "qzRepairStockBill.h"

#include "Actions/qzBillConfig.h"
#include "qzActionManager.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "qzDecimal.h"

#include "DADataTable.h"

// --- the action -----------------------------------------------------------------------

void TqzRepairConvertAction::RegisterSelf(const TqzActionClass &cls)
{
    RegisterRepairBillAction(cls, qzRepairIds::RepairConvert, QStringLiteral("维修品转库单"),
                             &TfmRepairConvert::staticMetaObject, QStringLiteral("RepairConvert"));
}

void TqzRepairConvertAction::InitConfig()
{
    TqzBillActionHandler::InitConfig();
    BillConfig->OutGoodsDetail = true;
    BillConfig->HasBillExtra = true;
    // Serial numbers are handled as outgoing only when their module is loaded; otherwise the
    // inherited setting stays.
    if (ModuleManager() && ModuleManager()->SequenceLoaded())
        BillConfig->SequenceSupportType = stOutPut;
}

void TqzRepairConvertAction::InitClasses()
{
    TqzBillActionHandler::InitClasses();
    // Set after the inherited call so that these two replace its choices; the poster class is left
    // as inherited.
    DataObjectClass = HelperClassOf<TqzBillDataObject, TqzRepairConvertBillDataObject>();
    ValidatorClass = HelperClassOf<TqzBillValidator, TqzRepairConvertBillValidator>();
}

void TqzRepairConvertAction::InitControlsEditingStyle()
{
    TqzBillActionHandler::InitControlsEditingStyle();
    // The styles are bound to the grid columns by component name, so renaming a column in the form
    // has to be followed here.
    SetRepairColumnStyle(this, QStringLiteral("cvBillDetailPRICE"), QStringLiteral("StyleCostPrice"));
    SetRepairColumnStyle(this, QStringLiteral("cvBillDetailDetailSum"), QStringLiteral("StyleCostSum"));
}

void TqzRepairConvertAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    TDADataTable *lines = GetDetailDataSet();
    qint64 total = 0;
    if (lines && lines->Active()) {
        // A line still being edited is posted first, so that its last changes are in the table
        // before the sum is taken.
        if (TqzClientDBUtils::DataSetInEdit(*lines))
            lines->Post();
        // The sum uses LineSum and not the stored DetailSum, so it does not depend on that field
        // being present or current. Each subtotal is already rounded to four decimals: 7.5 and
        // 1.3717 are added as 75000 and 13717, and 88717 is written as 8.8717.
        total = qzRepairMoney::SumOverLines(*lines, [](TDADataTable &line) {
            return qzRepairMoney::Scaled(TqzRepairConvertBillDataObject::LineSum(line));
        });
    }
    // Without an open line table the total is still written, as 0.
    WriteRepairBillTotal(this, qzRepairMoney::Value(total));
}

// --- the lines ------------------------------------------------------------------------

double TqzRepairConvertBillDataObject::LineSum(TDADataTable &table)
{
    const TDAField &qty = table.FieldByName(QStringLiteral("QTY"));
    const TDAField &price = table.FieldByName(QStringLiteral("Price"));
    // An unfilled quantity or price makes the subtotal 0 and not Null, so the line can still be
    // added up.
    if (qty.IsNull() || price.IsNull())
        return 0;
    // Each factor as the decimals the fields keep, so 3 × 2.5 is 7.5 exactly.
    const TqzDecimal product = TqzDecimal::FromScaled(qzRepairMoney::Scaled(qty.AsFloat()), 4) *
                               TqzDecimal::FromScaled(qzRepairMoney::Scaled(price.AsFloat()), 4);
    // Two factors of four decimals can give eight, which are cut back here: 1.2345 × 1.1111 is
    // 1.37165295 and becomes 1.3717.
    return product.RoundedDouble(4);
}

void TqzRepairConvertBillDataObject::UpdateLineSum(TDADataTable &table)
{
    TDAField *sum = table.FindField(QStringLiteral("DetailSum"));
    // Does nothing when the table has no DetailSum or the line is not being edited, since a value
    // can't be set then.
    if (!sum || !TqzClientDBUtils::DataSetInEdit(table))
        return;
    const double value = LineSum(table);
    // An equal value is not written again. A Null DetailSum is always filled, even with 0.
    if (sum->IsNull() || sum->AsFloat() != value)
        sum->SetValue(value);
}

void TqzRepairConvertBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    TqzBillDataObject::DoDetailBeforePost(table);
    table.FieldByName(QStringLiteral("InOut")).SetValue(2);
    // Store house -1 is the repair stock, the same id that GetGoodsSelectorStoreHouseId gives for
    // choosing the goods.
    table.FieldByName(QStringLiteral("SRCSTOREHOUSE_ID")).SetValue(-1);
    // Comes last, so that the subtotal is taken from the quantity and price as they stand after
    // the inherited handling.
    UpdateLineSum(table);
}

// --- the checks -----------------------------------------------------------------------

bool TqzRepairConvertBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    const QVariant store = GetBillValue(QStringLiteral("DESTSTOREHOUSE_ID"));
    if (store.isNull()) {
        // The focus moves to the store house box before the tip, so the user can choose one
        // straight after closing it.
        if (IqzBillForm *form = GetFormIntf())
            form->SetControlFocus(QStringLiteral("edStoreHouse"));
        ShowTip(QStringLiteral("请选择转入仓库！"));
        return false;
    }
    TDADataTable *lines = GetDetailDataSet();
    // Unlike the repair bill, a transfer without lines has nothing to move and is refused.
    if (lines->IsEmpty()) {
        ShowTip(QStringLiteral("此维修品转库单没有录入商品信息，请先录入商品信息再保存！ "));
        return false;
    }
    for (lines->First(); !lines->Eof(); lines->Next())
        if (!CheckZero(QStringLiteral("Price"), true))
            return false;
    return true;
}
