#pragma once
// The choice of the stock batch (or batches) of a goods in a store house
// for a bill line: the server's batches of the goods as of a date, in the
// dialog "商品批次选择" (TfmGoodsBatchSelect) with expiry colours and the
// serial numbers of the focused batch.
//
//     auto selector = CreateGoodsBatchSelector(storeHouseId, &goods, billDate, true, 0, true);
//     if (selector->Execute())
//         for (int i = 0; i < selector->BatchInfo->GetItemCount(); ++i) ...

#include "qzGoodsBatchClasses.h"

#include <QtCore/QDateTime>

#include <memory>

class TqzGoodsInfo;

class TqzGoodsBatchSelector
{
public:
    TqzGoodsBatchSelector();
    ~TqzGoodsBatchSelector();
    TqzGoodsBatchSelector(const TqzGoodsBatchSelector &) = delete;
    TqzGoodsBatchSelector &operator=(const TqzGoodsBatchSelector &) = delete;

    // False with a tip, and no server call, without a store house; raises
    // EqzError without goods. The server's errors reach the caller. On OK
    // BatchInfo holds the chosen batches.
    bool Execute();

    // The result (owned).
    std::unique_ptr<TqzGoodsBatchInfo> BatchInfo;
    // The goods (not owned); required.
    TqzGoodsInfo *GoodsInfo = nullptr;
    // Required.
    qint64 StoreHouseId = 0;
    bool MultiSelect = true;
    // The batch focused on opening (above 0 only).
    qint64 BatchId = 0;
    // The add-batch panel (stock-count bills).
    bool CanAddBatch = false;
    // The day whose stock is shown (invalid: today's).
    QDateTime StockCheckDate;
    bool ShowStockCheckDate = false;
    // Expired batches may not be chosen (sale and retail bills).
    bool RefuseExpired = false;
};

// A selector with those values; the caller owns it.
std::unique_ptr<TqzGoodsBatchSelector> CreateGoodsBatchSelector(qint64 storeHouseId, TqzGoodsInfo *goodsInfo,
                                                                 const QDateTime &date, bool multiSelect,
                                                                 qint64 batchId, bool refuseExpired);
