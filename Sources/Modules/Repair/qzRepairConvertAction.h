#pragma once
// The repair-stock transfer bill ("维修品转库单", bill type
// "RepairConvert"): goods leave the repair stock (store house -1) for the
// store house the user chooses in the header ("转入仓库"). Each line is
// priced; its subtotal is quantity × price and the bill's total the exact
// sum of the subtotals. Posting moves the goods (the profile database does
// it by the lines' "InOut" 2).

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillValidator.h"

class TqzRepairConvertAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    using TqzBillActionHandler::TqzBillActionHandler;
    static void RegisterSelf(const TqzActionClass &cls);
    // Outgoing goods lines and partner print data; with the serial-number
    // module the numbers are chosen from stock.
    void InitConfig() override;
    void InitClasses() override;
    // The price column "StyleCostPrice", the subtotal "StyleCostSum".
    void InitControlsEditingStyle() override;
    // TOTALMONEY := the exact sum of the lines' subtotals.
    void BeforeSave() override;
    // Goods are chosen from the repair stock.
    qint64 GetGoodsSelectorStoreHouseId() override { return -1; }
};

class TqzRepairConvertBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

    // Quantity × price of the current line (a Null taken as 0), as
    // currency of four decimals.
    static double LineSum(TDADataTable &table);
    // The line's "DetailSum" set to LineSum (the line being edited).
    static void UpdateLineSum(TDADataTable &table);

protected:
    // A line leaves the repair stock: "InOut" 2, "SRCSTOREHOUSE_ID" -1,
    // its subtotal brought up to date.
    void DoDetailBeforePost(TDADataTable &table) override;
};

class TqzRepairConvertBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // After the common checks: the store house to move into, at least one
    // line, and every price above 0 (or confirmed).
    bool CheckBill() override;
};
