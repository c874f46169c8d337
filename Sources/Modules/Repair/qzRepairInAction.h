#pragma once
// The take-in bill ("维修接件单", bill type "RepairIn"): each line is one
// item a customer hands in for repair, booked into the repair stock (store
// house -1) when the bill is posted, optionally with a replacement lent
// out of a store house. The lines carry the serial number, purchase date,
// invoice and warranty, the fault, the suggested handling, the estimated
// fee and the advance paid; the header's received amount ("CURMONEY")
// must be exactly the sum of the advances.

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillValidator.h"

class TqzRepairInAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzRepairInAction(QObject *owner = nullptr) : TqzBillActionHandler(owner) {}

    static void RegisterSelf(const TqzActionClass &cls);
    void InitControlsEditingStyle() override;
    void InitConfig() override;
    void InitClasses() override;
    // The goods choice lists the repair stock.
    qint64 GetGoodsSelectorStoreHouseId() override { return -1; }
    void BeforeCreateGridColumnController() override;
    void OpenBill(qint64 billId, bool checkToSave) override;
};

class TqzRepairInBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    // A new line: urgency 一般, repair type 自修.
    void DoDetailAfterInsert(TDADataTable &table) override;
    // Every line brings its goods in.
    void DoDetailBeforePost(TDADataTable &table) override;
};

class TqzRepairInBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // The partner, at least one line, a replacement only with its goods
    // and store house, and the received amount equal to the advances.
    bool CheckBill() override;
};
