/*
 * Holds the helpers shared by the repair bills and the common base of the loss and overflow bills.
 * The base ties header and lines to the repair store, saves a total of 0 and checks store house
 * and lines. Derived classes supply the direction through LineInOut and the wording through the
 * two tip methods.
 */
#include "qzRepairStockBill.h"

#include "Actions/qzBillConfig.h"
#include "qzActionManager.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"

#include "DADataTable.h"
#include "cxGrid.h"

namespace {

constexpr qint64 kRepairStore = -1;

} // namespace

// The descriptor is completed before the handler class registers itself. If the repository returns
// none, the bill type is not set, but the class registration still runs.
void RegisterRepairBillAction(const TqzActionClass &cls, qint64 id, const QString &name, const QMetaObject *form,
                              const QString &billTypeCode)
{
    TqzActionDescriptor *descriptor = ActionRepository()->RegisterAction(id, name, cls, form, atRepair);
    if (descriptor) {
        descriptor->BillTypeCode = billTypeCode;
        descriptor->HasGoodsDetail = true;
    }
    TqzBillActionHandler::RegisterSelf(cls);
}

// Does nothing when the form, the column or the style controller is missing; the handler itself
// must not be null.
void SetRepairColumnStyle(TqzBillActionHandler *handler, const QString &columnName, const QString &style)
{
    IqzBillForm *form = handler->GetFormIntf();
    TqzEditStyleController *styles = EditStyleController();
    TcxGridDBColumn *column = form ? form->GetGridColumnByName(columnName) : nullptr;
    if (column && styles)
        styles->SetColumnEditingStyle(column, style);
}

// Without an open bill row nothing is written. An edit already under way is reused, and in both
// cases the row is posted at the end.
void WriteRepairBillTotal(TqzBillActionHandler *handler, double total)
{
    TDADataTable *bill = handler->GetBillDataSet();
    if (!bill || !bill->Active() || bill->IsEmpty())
        return;
    if (!TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Edit();
    bill->FieldByName(QStringLiteral("TOTALMONEY")).SetValue(total);
    bill->Post();
}

// A row in neither edit nor insert state is left alone. A read-only table cannot take the change,
// so its edit is cancelled; otherwise it is posted.
void EndRepairBillEdit(TDADataTable *bill)
{
    if (!bill || !bill->Active() ||
        (bill->State() != TDADatasetState::Edit && bill->State() != TDADatasetState::Insert))
        return;
    if (bill->ReadOnly())
        bill->Cancel();
    else
        bill->Post();
}

// Maps Null to 0, so callers can test for "nothing chosen" with one comparison.
qint64 RepairIdOf(const TDAField &field)
{
    return field.IsNull() ? 0 : field.AsLargeInt();
}

// Needs an open bill table, which is read without a null test. On failure the focus moves to the
// partner edit before the tip appears.
bool CheckRepairBillPartner(const TqzBillValidator &validator)
{
    if (RepairIdOf(validator.GetBillDataSet()->FieldByName(QStringLiteral("PARTNER_ID"))) != 0)
        return true;
    if (IqzBillForm *form = validator.GetFormIntf())
        form->SetControlFocus(QStringLiteral("edPartner"));
    ShowTip(QStringLiteral("请选择往来单位！"));
    return false;
}

void TqzRepairStockBillAction::BeforeSave()
{
    TqzBillActionHandler::BeforeSave();
    // Runs after the base, so a total it may have written is replaced by 0.
    WriteRepairBillTotal(this, 0);
}

void TqzRepairStockBillDataObject::DoBillAfterInsert(TDADataTable &table)
{
    TqzBillDataObject::DoBillAfterInsert(table);
    table.FieldByName(QStringLiteral("DestStoreHouse_Id")).SetValue(kRepairStore);
}

// Direction and store are written on each post, so a line cannot be stored with other values.
// LineInOut gives -1 for a loss and 1 for an overflow.
void TqzRepairStockBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    TqzBillDataObject::DoDetailBeforePost(table);
    table.FieldByName(QStringLiteral("InOut")).SetValue(LineInOut());
    table.FieldByName(QStringLiteral("DESTSTOREHOUSE_ID")).SetValue(kRepairStore);
}

bool TqzRepairStockBillValidator::CheckBill()
{
    if (!TqzBillValidator::CheckBill())
        return false;
    // Tests for Null and not for 0 or less, because the repair store's own id is -1 and must pass.
    if (BillValueIsNull(QStringLiteral("DESTSTOREHOUSE_ID"))) {
        ShowTip(StoreHouseTip());
        return false;
    }
    if (GetDetailDataSet()->IsEmpty()) {
        ShowTip(NoLinesTip());
        return false;
    }
    return true;
}
