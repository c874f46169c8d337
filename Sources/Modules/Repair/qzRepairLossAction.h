#pragma once
// The repair-stock loss bill ("维修品报损单", bill type "RepairLoss"):
// goods written off the repair stock. Posting goes on without asking for
// cost prices the server misses (the loss books no cost entry).

#include "qzRepairStockBill.h"

#include "Actions/qzBillPoster.h"

class TqzRepairLossAction : public TqzRepairStockBillAction
{
    Q_OBJECT
public:
    using TqzRepairStockBillAction::TqzRepairStockBillAction;
    static void RegisterSelf(const TqzActionClass &cls);
    // With the serial-number module the numbers are chosen from stock.
    void InitConfig() override;
    void InitClasses() override;
};

class TqzRepairLossBillDataObject : public TqzRepairStockBillDataObject
{
public:
    using TqzRepairStockBillDataObject::TqzRepairStockBillDataObject;

protected:
    int LineInOut() const override { return -1; }
};

class TqzRepairLossBillValidator : public TqzRepairStockBillValidator
{
    Q_OBJECT
public:
    using TqzRepairStockBillValidator::TqzRepairStockBillValidator;

protected:
    QString StoreHouseTip() const override;
    QString NoLinesTip() const override;
};

class TqzRepairLossBillPoster : public TqzBillPoster
{
    Q_OBJECT
public:
    using TqzBillPoster::TqzBillPoster;
    // Goods without a cost price need none here: posting goes on.
    bool CostInput() override { return true; }
};
