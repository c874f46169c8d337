#pragma once
// qzQueries.so: the query module's controller. It registers three queries
// on the module's small query form (TfmQuery) under fixed ids: a bill
// search over a date range, the sales of a period summed by goods, and the
// stock movements of a period beside the goods-class tree.

#include "qzClientModuleController.h"

namespace qzQueryIds {
inline constexpr qint64 BillSearch = 10101;   // "单据搜索"
inline constexpr qint64 SaleByGoods = 10102;  // "商品销售汇总"
inline constexpr qint64 StockByClass = 10103; // "库存收发汇总"
} // namespace qzQueryIds

class TqzQueriesController : public TqzClientModuleController
{
    Q_OBJECT
public:
    TqzQueriesController();
    TqzModuleType GetModuleType() override { return mtQuery; }
    void RegisterModuleActions() override;
};
