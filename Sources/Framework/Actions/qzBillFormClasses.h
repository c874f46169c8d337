#pragma once
// What the bill forms of the plug-in modules keep beside their tables: the
// drop-down choices of the line grid per goods (and store house), fetched
// once from the goods service and grown with what the user types, and a
// holder of one dynamic request for a form's own calls.
//
//     TqzBillGoodsBatchLookupList batches;
//     if (TqzBillGoodsBatchLookupItem *item = batches.Find(goodsId, storeId, true))
//         column->SetItems(item->BatchCodes);   // asks the server once
//     item->UpdateBatchCode(typed);              // the user's new code joins

#include <QtCore/QStringList>

#include <memory>
#include <vector>

class TRODynamicRequest;

// One dynamic remote request, bound to no service until the form sets one.
class TqzBillFormObject
{
public:
    TqzBillFormObject();
    ~TqzBillFormObject();
    TqzBillFormObject(const TqzBillFormObject &) = delete;
    TqzBillFormObject &operator=(const TqzBillFormObject &) = delete;

    TRODynamicRequest &Request() const { return *m_request; }

private:
    std::unique_ptr<TRODynamicRequest> m_request;
};

class TqzBillGoodsBatchLookupItem
{
public:
    TqzBillGoodsBatchLookupItem(qint64 goodsId, qint64 storehouseId);

    // The batch codes, areas, made and over dates the goods service knows
    // of the goods in the store house.
    void Refresh();
    // A value not yet in the list (letter case ignored) is appended as
    // typed; a value of blanks only is not.
    void UpdateBatchCode(const QString &value);
    void UpdateArea(const QString &value);
    void UpdateMadeDate(const QString &value);
    void UpdateOverDate(const QString &value);

    qint64 GoodsId;
    qint64 StorehouseId;
    QStringList BatchCodes;
    QStringList Areas;
    QStringList MadeDates;
    QStringList OverDates;
};

class TqzBillGoodsBatchLookupList
{
public:
    // A new item, refreshed from the server, at the end of the list.
    TqzBillGoodsBatchLookupItem *AddItem(qint64 goodsId, qint64 storehouseId);
    // nullptr when either id is 0; the item of the pair, or with create a
    // new one; else nullptr.
    TqzBillGoodsBatchLookupItem *Find(qint64 goodsId, qint64 storehouseId, bool create);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TqzBillGoodsBatchLookupItem>> m_items;
};

class TqzBillGoodsStorePlaceLookupItem
{
public:
    explicit TqzBillGoodsStorePlaceLookupItem(qint64 goodsId);

    // The store places of the goods.
    void Refresh();
    void UpdateStorePlace(const QString &value);

    qint64 GoodsId;
    QStringList StorePlaces;
};

class TqzBillGoodsStorePlaceLookupList
{
public:
    TqzBillGoodsStorePlaceLookupItem *AddItem(qint64 goodsId);
    // nullptr when the id is 0; the goods' item, or with create a new one.
    TqzBillGoodsStorePlaceLookupItem *Find(qint64 goodsId, bool create);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TqzBillGoodsStorePlaceLookupItem>> m_items;
};
