/*
 * Turns the goods service's answers into lists of choices and keeps them in memory per goods. Find
 * looks through the kept items first; on a miss with create set, AddItem builds an item, has
 * Refresh fill it and only then stores it. The Update methods add to a kept item without telling
 * the service. Batch items are keyed by goods and store house together, store place items by goods
 * alone.
 */
#include "qzBillFormClasses.h"

#include "qzFramework.h"

#include "qzExceptions.h"

#include "DelimitedText.h"
#include "TRODynamicRequest.h"

namespace {

// The goods service's lists are texts of items joined by ";".
QStringList listOf(TRODynamicRequest &request, const char *name)
{
    return SplitDelimitedText(request.ParamByName(QString::fromLatin1(name)).Value().toString(), u';', u'"');
}

// The goods service, or a clear error before anything is sent.
std::shared_ptr<TRORemoteService> goodsService()
{
    // A missing framework and a framework without the service end in the same error.
    const auto service = Framework() ? Framework()->GetROGoodsService() : nullptr;
    if (!service)
        throw EqzError(QStringLiteral("没有找到商品服务！"));
    return service;
}

// The lists are the choices of a drop-down, which shows one entry per
// spelling: "a1" is the "A1" already there.
void addTyped(QStringList &list, const QString &value)
{
    // Trimming serves the test only, the value keeps its blanks: with "A1" listed, "a1" is dropped
    // but "A1 " is added.
    if (value.trimmed().isEmpty() || list.contains(value, Qt::CaseInsensitive))
        return;
    list << value;
}

} // namespace

TqzBillFormObject::TqzBillFormObject() : m_request(std::make_unique<TRODynamicRequest>()) {}

// Defined here because the header only declares the request type, and unique_ptr needs the
// complete type to delete it.
TqzBillFormObject::~TqzBillFormObject() = default;

// --- batches ------------------------------------------------------------------

TqzBillGoodsBatchLookupItem::TqzBillGoodsBatchLookupItem(qint64 goodsId, qint64 storehouseId)
    : GoodsId(goodsId), StorehouseId(storehouseId)
{
}

void TqzBillGoodsBatchLookupItem::Refresh()
{
    TRODynamicRequest request(goodsService());
    request.SetMethodName(QStringLiteral("GetGoodsBatchInfos"));
    request.ParamByName(u"AGoodsId").SetValue(GoodsId);
    request.ParamByName(u"AStorehouseId").SetValue(StorehouseId);
    request.Execute();
    // The lists are replaced, not merged, so a typed value that the service does not return is
    // gone after another Refresh.
    BatchCodes = listOf(request, "ABatchCodeList");
    Areas = listOf(request, "AAreaList");
    MadeDates = listOf(request, "AMadeDateList");
    OverDates = listOf(request, "AOverDateList");
}

// Each list grows on its own, so equal indexes in two lists need not belong to the same batch.
void TqzBillGoodsBatchLookupItem::UpdateBatchCode(const QString &value) { addTyped(BatchCodes, value); }
void TqzBillGoodsBatchLookupItem::UpdateArea(const QString &value) { addTyped(Areas, value); }
void TqzBillGoodsBatchLookupItem::UpdateMadeDate(const QString &value) { addTyped(MadeDates, value); }
void TqzBillGoodsBatchLookupItem::UpdateOverDate(const QString &value) { addTyped(OverDates, value); }

// The item joins the list only once the server answered: a failed call
// leaves nothing behind that a later Find would take for fetched.
TqzBillGoodsBatchLookupItem *TqzBillGoodsBatchLookupList::AddItem(qint64 goodsId, qint64 storehouseId)
{
    auto item = std::make_unique<TqzBillGoodsBatchLookupItem>(goodsId, storehouseId);
    item->Refresh();
    // Items live on the heap, so pointers handed out earlier survive the vector's growth and end
    // with Clear.
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TqzBillGoodsBatchLookupItem *TqzBillGoodsBatchLookupList::Find(qint64 goodsId, qint64 storehouseId, bool create)
{
    // Tested before create is looked at, so a line still lacking either id costs no server call.
    if (goodsId == 0 || storehouseId == 0)
        return nullptr;
    for (const auto &item : m_items)
        if (item->GoodsId == goodsId && item->StorehouseId == storehouseId)
            return item.get();
    return create ? AddItem(goodsId, storehouseId) : nullptr;
}

// --- store places ---------------------------------------------------------------

TqzBillGoodsStorePlaceLookupItem::TqzBillGoodsStorePlaceLookupItem(qint64 goodsId) : GoodsId(goodsId) {}

void TqzBillGoodsStorePlaceLookupItem::Refresh()
{
    TRODynamicRequest request(goodsService());
    request.SetMethodName(QStringLiteral("GetGoodsPlaceInfos"));
    request.ParamByName(u"AGoodsId").SetValue(GoodsId);
    request.Execute();
    StorePlaces = listOf(request, "AStorePlaceList");
}

void TqzBillGoodsStorePlaceLookupItem::UpdateStorePlace(const QString &value) { addTyped(StorePlaces, value); }

TqzBillGoodsStorePlaceLookupItem *TqzBillGoodsStorePlaceLookupList::AddItem(qint64 goodsId)
{
    auto item = std::make_unique<TqzBillGoodsStorePlaceLookupItem>(goodsId);
    item->Refresh();
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TqzBillGoodsStorePlaceLookupItem *TqzBillGoodsStorePlaceLookupList::Find(qint64 goodsId, bool create)
{
    if (goodsId == 0)
        return nullptr;
    for (const auto &item : m_items)
        if (item->GoodsId == goodsId)
            return item.get();
    // The item is stored even if the service names no places, so the next Find does not ask again.
    return create ? AddItem(goodsId) : nullptr;
}
