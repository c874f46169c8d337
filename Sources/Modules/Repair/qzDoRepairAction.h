#pragma once
// The repair bill ("维修单", bill type "DoRepair"): the work on one repair
// task, built by the server for the task and opened by id. Its lines are
// the parts used, each out of its own store house; the parts fee is the
// exact sum of the lines, the total adds the repair fee. Only the repair
// man the task was dispatched to may post it; with the repair type
// "送修" (sent out) the bill has no lines.

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillPoster.h"
#include "Actions/qzBillValidator.h"

class TqzDoRepairAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TqzDoRepairAction(QObject *owner = nullptr) : TqzBillActionHandler(owner) {}

    static void RegisterSelf(const TqzActionClass &cls);
    void InitControlsEditingStyle() override;
    // Lines are read-only while the repair type is "送修".
    void SetDataSetStatus() override;
    // The parts fee and the total; a total above 0 on a task within
    // warranty is asked about first.
    void BeforeSave() override;
    void InitConfig() override;
    void InitClasses() override;
    void BeforeCreateGridColumnController() override;
    // The repaired goods and the history along with the bill.
    void OpenBill(qint64 billId, bool checkToSave) override;
    bool NewBill() override;
    void RegisterPluginPrintDataObjects() override;

    // The goods under repair of the open bill (Null before one is opened).
    QVariant RepairGoodsId;
};

class TqzDoRepairBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    // Every line takes its goods out.
    void DoDetailBeforePost(TDADataTable &table) override;
};

class TqzDoRepairBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // The partner, and prices not above 0 asked about when the client
    // checks prices.
    bool CheckBill() override;
};

class TqzDoRepairBillPoster : public TqzBillPoster
{
    Q_OBJECT
public:
    using TqzBillPoster::TqzBillPoster;
    // Refuses when the task was dispatched to another repair man than the
    // bill's operator.
    void CheckBillStatus() override;
};
