#pragma once
// The hand-back bill ("维修取件单", bill type "RepairOver"): closes a repair
// task when the customer collects the goods. The server builds it for the
// task with the repair's fees and the advance; the user settles the
// replacement goods lent at take-in (returned into a store house or sold)
// and the money received. The amount due is the exact sum of the sold
// replacements plus the fees, less the advance and what is given up; more
// than that may not be received.

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillValidator.h"

class TqzRepairOverAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzRepairOverAction(QObject *owner = nullptr) : TqzBillActionHandler(owner) {}

    static void RegisterSelf(const TqzActionClass &cls);
    void InitControlsEditingStyle() override;
    // One goods at a time.
    void DoBeforeGoodsSelect(QObject *sender) override;
    // The amount due and the amount left; refuses a received amount above
    // the amount due.
    void BeforeSave() override;
    void InitConfig() override;
    void InitClasses() override;
    void BeforeCreateGridColumnController() override;
    // The replacements level shown, the parts closed, the repaired goods
    // and the history along with the bill.
    void OpenBill(qint64 billId, bool checkToSave) override;
    bool NewBill() override;
    void RegisterPluginPrintDataObjects() override;
    // The parts read again, so that a print carries them.
    void PreparePluginPrintData() override;

    // The goods under repair of the open bill (Null before one is opened).
    QVariant RepairGoodsId;
};

class TqzRepairOverBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;
};

class TqzRepairOverBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // The partner; a bill without lines may be saved.
    bool CheckBill() override;
};
