#pragma once
// The repair-stock overflow bill ("维修品报溢单", bill type
// "RepairOverflow"): surplus goods booked into the repair stock.

#include "qzRepairStockBill.h"

class TqzRepairOverflowAction : public TqzRepairStockBillAction
{
    Q_OBJECT
public:
    using TqzRepairStockBillAction::TqzRepairStockBillAction;
    static void RegisterSelf(const TqzActionClass &cls);
    // With the serial-number module the numbers of the goods are entered.
    void InitConfig() override;
    void InitClasses() override;
};

class TqzRepairOverflowBillDataObject : public TqzRepairStockBillDataObject
{
public:
    using TqzRepairStockBillDataObject::TqzRepairStockBillDataObject;

protected:
    int LineInOut() const override { return 1; }
};

class TqzRepairOverflowBillValidator : public TqzRepairStockBillValidator
{
    Q_OBJECT
public:
    using TqzRepairStockBillValidator::TqzRepairStockBillValidator;

protected:
    QString StoreHouseTip() const override;
    QString NoLinesTip() const override;
};
