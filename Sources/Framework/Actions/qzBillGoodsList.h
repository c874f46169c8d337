#pragma once
// The goods on a bill's lines: their information (code, name, barcode,
// unit, minimum price, serial management …), fetched once per goods, and
// the sale information chosen when each was added. Lines keep only the
// goods id; the handler, the recalculation, the validator and the poster
// look the rest up here. Items keep the order they were added in; the list
// owns them.

#include "qzBillClasses.h"
#include "qzBillIntf.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

class TqzBillGoodsList : public TqzBillHelperObject, public IqzBillGoods
{
    Q_OBJECT
    Q_INTERFACES(IqzBillGoods)
public:
    explicit TqzBillGoodsList(TqzBillActionBase *actionHandler);
    ~TqzBillGoodsList() override;

    TqzGoodsInfo *FindGoods(qint64 goodsId) override;
    TqzGoodsSaleInfo *FindGoodsSaleInfo(qint64 goodsId) override;
    // The goods already listed, or fetched from the system module
    // (IqzClientBaseInfo.GetGoodsBaseInfo) and appended; nullptr, nothing
    // added, when the module does not know the id.
    TqzGoodsInfo *AddGoods(qint64 goodsId) override;
    // Appends a copy unless the goods are listed; the argument stays the
    // caller's.
    void AddGoods(const TqzGoodsInfo &goodsInfo) override;
    // The sale item of the goods, made from the information on first call.
    TqzGoodsSaleInfo *AddGoodsSaleInfo(const TqzGoodsInfo &goodsInfo, int selectedPricePriority,
                                       int selectedDiscountPriority) override;
    void RemoveGoods(qint64 goodsId) override;
    int GetCount() override { return int(m_goods.size()); }
    TqzGoodsInfo *GetGoods(int index) const;
    // The goods of the current bill, from the bill module.
    void Load() override;
    // Empties both lists and tells the bill form to drop what it keeps of
    // the lines' units.
    void Clear() override;
    void ClearGoodsSaleInfo();
    // Clear, then one item per element of a remote array of goods.
    void FromROArray(const TROArray *array) override;

    // The goods of the current line; nullptr for a line without goods.
    TqzGoodsInfo *CurGoodsInfo();
    // The first goods whose barcode, code or name equals the text (letter
    // case ignored); -1 when none does.
    qint64 GetGoodsIdByBarCode(const QString &barCode) const;
    qint64 GetGoodsIdByCode(const QString &code) const;
    qint64 GetGoodsIdByName(const QString &name) const;

private:
    // Appends the item; the first item of an id is the one found by it.
    TqzGoodsInfo *append(std::unique_ptr<TqzGoodsInfo> goods);

    std::vector<std::unique_ptr<TqzGoodsInfo>> m_goods;
    // The items by id, so that a bill of many goods does not look each one
    // up through the whole list.
    QHash<qint64, TqzGoodsInfo *> m_goodsById;
    std::vector<std::unique_ptr<TqzGoodsSaleInfo>> m_saleInfo;
};
