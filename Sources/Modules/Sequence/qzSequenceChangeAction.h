#pragma once
// The serial-number change bill ("序列号调整单", bill type
// "SequenceChange"): each line names a goods in the bill's store house,
// the serial number it has now ("OldSequenceCode", chosen from the numbers
// in stock) and the number it is to have ("NewSequenceCode"). Posting the
// bill swaps the numbers in stock (the profile database does it).

#include "Actions/qzBillAction.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillSequenceSupport.h"
#include "Actions/qzBillValidator.h"

class TqzSequenceChangeAction : public TqzBillActionHandler
{
    Q_OBJECT
public:
    using TqzBillActionHandler::TqzBillActionHandler;
    static void RegisterSelf(const TqzActionClass &cls);
    void InitConfig() override;
    void InitClasses() override;
    // Every line needs both numbers, checked in table order: the first
    // empty one (after trimming) is told and focused, and the save stops.
    void BeforeSave() override;
};

class TqzSequenceChangeBillDataObject : public TqzBillDataObject
{
public:
    using TqzBillDataObject::TqzBillDataObject;

protected:
    // A line neither comes in nor goes out.
    void DoDetailBeforePost(TDADataTable &table) override;
};

class TqzSequenceChangeBillValidator : public TqzBillValidator
{
    Q_OBJECT
public:
    using TqzBillValidator::TqzBillValidator;
    // The bill needs its store house ("请选择仓库！").
    bool CheckBill() override;
    // Only goods managed by serial number.
    bool CheckSelectedGoods(TqzGoodsInfo *goodsInfo) override;
};

class TqzSequenceChangeBillSequenceProcessor : public TqzBillSequenceProcessor
{
    Q_OBJECT
public:
    explicit TqzSequenceChangeBillSequenceProcessor(TqzBillActionHandler *actionHandler);

    // The numbers the line's goods has in the bill's store house (none
    // while the bill is not a draft).
    void FillStocksDataSet() override;
    // The chosen number becomes the line's old number.
    void DoAfterSequenceCodeEdited(TDADataTable *dataSet) override;
    // The same old number, or the same new number, twice for one goods
    // (exact comparison) is told with the goods' name; true stops the save.
    bool CheckDuplicated() override;
    void CheckSequenceBeforeSave() override {}
    void FilterSequenceDataSet() override {}
    // The bill's store house.
    qint64 GetStoreHouseId() override;

private:
    bool findDuplicate(const QString &codeField, const QString &tip);
};
