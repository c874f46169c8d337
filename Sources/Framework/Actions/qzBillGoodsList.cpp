/*
 * Keeps a bill's goods and their sale information in two owning lists, with a hash of borrowed
 * pointers for finding goods by id. Single fetches, copies, remote arrays and the bill module's
 * goods all enter through append, which keeps list and hash in step. RemoveGoods and Clear must
 * empty both alike, or the hash would point at deleted items. Pointers handed out therefore last
 * only until their item is removed or the list is cleared, which Load and FromROArray also do.
 */
#include "qzBillGoodsList.h"

#include "qzBillActionBase.h"
#include "qzBillDataObject.h"

#include "qzClientIntf.h"
#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "TROArray.h"

#include <algorithm>

TqzBillGoodsList::TqzBillGoodsList(TqzBillActionBase *actionHandler) : TqzBillHelperObject(actionHandler) {}

TqzBillGoodsList::~TqzBillGoodsList() = default;

TqzGoodsInfo *TqzBillGoodsList::FindGoods(qint64 goodsId)
{
    // An unknown id yields nullptr, the hash's default value, and adds no entry.
    return m_goodsById.value(goodsId);
}

TqzGoodsInfo *TqzBillGoodsList::append(std::unique_ptr<TqzGoodsInfo> goods)
{
    TqzGoodsInfo *item = goods.get();
    // With two items of id 7, both count in GetCount and GetGoods, while FindGoods(7) keeps
    // answering the first.
    if (!m_goodsById.contains(item->id))
        m_goodsById.insert(item->id, item);
    m_goods.push_back(std::move(goods));
    return item;
}

TqzGoodsSaleInfo *TqzBillGoodsList::FindGoodsSaleInfo(qint64 goodsId)
{
    for (const auto &info : m_saleInfo) {
        if (info->GoodsId == goodsId)
            return info.get();
    }
    return nullptr;
}

TqzGoodsInfo *TqzBillGoodsList::AddGoods(qint64 goodsId)
{
    // Comes before the framework test, so goods already listed are answered without a framework.
    if (TqzGoodsInfo *found = FindGoods(goodsId))
        return found;
    if (!Framework())
        throw EqzError(QStringLiteral("客户端框架没有初始化！"));
    const std::unique_ptr<TqzGoodsBaseInfo> fetched = Framework()->GetBaseInfoInterface()->GetGoodsBaseInfo(goodsId);
    if (!fetched)
        return nullptr;
    auto item = std::make_unique<TqzGoodsInfo>();
    item->Assign(fetched.get());
    return append(std::move(item));
}

// The whole information is kept (its prices too), so that the current
// line's goods answer as goods information.
void TqzBillGoodsList::AddGoods(const TqzGoodsInfo &goodsInfo)
{
    // Listed goods are left as they are: newer prices in the argument are not taken over.
    if (FindGoods(goodsInfo.id))
        return;
    auto item = std::make_unique<TqzGoodsInfo>();
    qzCopyProperties(goodsInfo, *item);
    append(std::move(item));
}

TqzGoodsSaleInfo *TqzBillGoodsList::AddGoodsSaleInfo(const TqzGoodsInfo &goodsInfo, int selectedPricePriority,
                                                     int selectedDiscountPriority)
{
    // The first call decides: after price priority 1, a call with 2 returns the item still holding
    // 1.
    if (TqzGoodsSaleInfo *found = FindGoodsSaleInfo(goodsInfo.id))
        return found;
    auto info = std::make_unique<TqzGoodsSaleInfo>();
    info->GoodsId = goodsInfo.id;
    info->PromotionPrice = goodsInfo.PromotionPrice;
    info->PromotionDiscount = goodsInfo.PromotionDiscount;
    info->TrackedPrice = goodsInfo.TrackedPrice;
    info->TrackedDiscount = goodsInfo.TrackedDiscount;
    info->PrePrice = goodsInfo.PrePrice;
    info->PreDiscount = goodsInfo.PreDiscount;
    info->SelectedPricePriority = selectedPricePriority;
    info->SelectedDiscountPriority = selectedDiscountPriority;
    info->SelectedPrePriceId = goodsInfo.SelectedPrePriceId;
    info->SelectedPreDiscountId = goodsInfo.SelectedPreDiscountId;
    info->MinPrice = goodsInfo.MinPrice;
    m_saleInfo.push_back(std::move(info));
    return m_saleInfo.back().get();
}

void TqzBillGoodsList::RemoveGoods(qint64 goodsId)
{
    // The id is a copy, so a caller may pass the id field of the very item being deleted. All
    // items of that id go, duplicates included.
    m_goodsById.remove(goodsId);
    std::erase_if(m_goods, [goodsId](const auto &goods) { return goods->id == goodsId; });
    std::erase_if(m_saleInfo, [goodsId](const auto &info) { return info->GoodsId == goodsId; });
}

TqzGoodsInfo *TqzBillGoodsList::GetGoods(int index) const
{
    if (index < 0 || index >= int(m_goods.size()))
        throw EqzError(QStringLiteral("商品列表索引越界：%1").arg(index));
    return m_goods[size_t(index)].get();
}

void TqzBillGoodsList::Load()
{
    // Runs before the support test, so the list is already empty when the error is raised.
    Clear();
    IqzBillSupport *support = Framework() ? Framework()->GetBillSupportInterface() : nullptr;
    if (!support)
        throw EqzError(QStringLiteral("单据模块没有载入，系统不能运行！"));
    // Goes straight to append, which takes the items over uncopied and keeps repeated ids.
    for (auto &goods : support->GetBillGoodsInfo(GetBillId()))
        append(std::move(goods));
}

void TqzBillGoodsList::Clear()
{
    m_goods.clear();
    m_goodsById.clear();
    m_saleInfo.clear();
    // A handler without a form is allowed; the lists are emptied either way.
    if (IqzBillForm *form = GetFormIntf())
        form->ClearUnitsProperties();
}

void TqzBillGoodsList::ClearGoodsSaleInfo()
{
    // The goods stay listed, so the next AddGoodsSaleInfo can choose prices and priorities afresh.
    m_saleInfo.clear();
}

void TqzBillGoodsList::FromROArray(const TROArray *array)
{
    Clear();
    // A null array thus leaves an empty list.
    if (!array)
        return;
    for (int i = 0; i < array->Count(); ++i) {
        TqzGoodsInfo goods;
        goods.FromROTypes(array->ItemObject(i));
        // AddGoods skips an id already listed, so elements with ids 5, 5, 8 give two items.
        AddGoods(goods);
    }
}

TqzGoodsInfo *TqzBillGoodsList::CurGoodsInfo()
{
    if (!ActionHandler() || !ActionHandler()->BillDataObject)
        throw EqzError(QStringLiteral("CurGoodsInfo: 商品列表没有单据处理对象！"));
    const qint64 goodsId =
        ActionHandler()->BillDataObject->GetDetailDataSetAccessor()->GetLargeIntValue(qzDetailField::GoodsId);
    // Positive ids that are not listed also give nullptr; nothing is fetched here, so the goods
    // must have been added before.
    return goodsId > 0 ? FindGoods(goodsId) : nullptr;
}

namespace {

// Scans in the order of adding, so the earliest of several matches wins. The whole text must
// match: "ab1" finds "AB1" but not "AB12". An empty wanted text matches the first goods whose own
// text is empty.
template <class Text>
qint64 firstGoodsMatching(const std::vector<std::unique_ptr<TqzGoodsInfo>> &goods, const QString &wanted, Text text)
{
    const auto found = std::find_if(goods.begin(), goods.end(), [&](const auto &item) {
        return text(*item).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    return found == goods.end() ? -1 : (*found)->id;
}

} // namespace

qint64 TqzBillGoodsList::GetGoodsIdByBarCode(const QString &barCode) const
{
    return firstGoodsMatching(m_goods, barCode, [](const TqzGoodsInfo &g) { return g.barcode; });
}

qint64 TqzBillGoodsList::GetGoodsIdByCode(const QString &code) const
{
    return firstGoodsMatching(m_goods, code, [](const TqzGoodsInfo &g) { return g.code; });
}

qint64 TqzBillGoodsList::GetGoodsIdByName(const QString &name) const
{
    return firstGoodsMatching(m_goods, name, [](const TqzGoodsInfo &g) { return g.name; });
}
