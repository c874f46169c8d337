#pragma once
// What the repair module's bills share: registration, column styles, the
// total, the end of a new bill's edit, ids of fields and the partner
// check; and the stock bills' bases. The loss ("维修品报损单")
// and overflow ("维修品报溢单") bills both work on the repair stock, the
// store house -1: every new bill carries it in its header, every line in
// "DESTSTOREHOUSE_ID", and the lines go out (loss, "InOut" -1) or come in
// (overflow, 1). Neither bill is priced: it saves with a total of 0.

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillValidator.h"

// Registers a bill action of the module under its fixed id, with its bill
// type code and goods lines; a second registration of the id (or name)
// leaves the first as it was.
void RegisterRepairBillAction(const TqzActionClass &cls, qint64 id, const QString &name, const QMetaObject *form,
                              const QString &billTypeCode);
// The client's edit style on the column of the handler's line grid, when
// both are there.
void SetRepairColumnStyle(TqzBillActionHandler *handler, const QString &columnName, const QString &style);
// The bill's "TOTALMONEY" set and the bill table posted.
void WriteRepairBillTotal(TqzBillActionHandler *handler, double total);
// The bill table out of edit mode after a new bill: posted, or cancelled
// when the user may not change the bill, so that it keeps nothing of the
// edit.
void EndRepairBillEdit(TDADataTable *bill);
// The id in a field of a bill's table; a Null field counts as 0.
qint64 RepairIdOf(const TDAField &field);
// The bill names a partner; else "请选择往来单位！" with the partner edit
// focused, and false.
bool CheckRepairBillPartner(const TqzBillValidator &validator);

class TqzRepairStockBillAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    using TqzBillActionHandler::TqzBillActionHandler;
    // TOTALMONEY := 0.
    void BeforeSave() override;
    // Goods are chosen from the repair stock.
    qint64 GetGoodsSelectorStoreHouseId() override { return -1; }
};

class TqzRepairStockBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    // 1 for goods coming into the repair stock, -1 for goods leaving it.
    virtual int LineInOut() const = 0;
    // A new bill is on the repair stock before any line is entered.
    void DoBillAfterInsert(TDADataTable &table) override;
    // The line's "InOut" and its store house -1.
    void DoDetailBeforePost(TDADataTable &table) override;
};

class TqzRepairStockBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // After the common checks: the store house, then at least one line,
    // each refused with the bill's own tip.
    bool CheckBill() override;

protected:
    virtual QString StoreHouseTip() const = 0;
    virtual QString NoLinesTip() const = 0;
};
