#pragma once
// The client's checks of a bill: the full check before a save, the
// question whether to save before the bill on screen is replaced, the
// merge of goods chosen twice, the loading of a line's goods and the
// zero-quantity check of a line field. A check that fails shows a tip,
// focuses the offending control or column and answers false.

#include "qzBillClasses.h"
#include "qzBillIntf.h"

class TqzBillActionHandler;

class TqzBillValidator : public TqzBillHelperObject, public IqzBillValidator
{
    Q_OBJECT
    Q_INTERFACES(IqzBillValidator)
public:
    explicit TqzBillValidator(TqzBillActionHandler *actionHandler);

    // The current line names a store house.
    virtual bool ValidatMultiStoreHouse();
    bool CheckBill() override;
    // False when the goods were merged into a line already there.
    bool CheckSelectedGoods(TqzGoodsInfo *goodsInfo) override;
    // True when the caller may replace the bill on screen: nothing to save,
    // saved, or not to be saved.
    bool CheckToSave() override;
    // Loads the goods of the current line from the system module and fills
    // the line from them (prices for the bill's partner); raises
    // "没有选择商品!" for an id not above 0, and leaves the line alone with
    // a tip naming the id when the server no longer has the goods.
    void ValidateDetailGoods(qint64 goodsId) override;
    bool CheckDuplicatedLine(TqzGoodsInfo *goodsInfo);
    // A numeric line field that is not above 0, when the client checks
    // prices: refused, or asked about with allowZero.
    bool CheckZero(const QString &fieldName, bool allowZero);

private:
    TqzBillActionHandler *handler() const;
    // The caption of the layout item holding the control; "" without one.
    QString layoutCaption(const QString &controlName) const;
    void focusControl(const QString &name) const;
};
