/*
 * Runs one batch choice from check to result. Execute tests the store house and the goods, fills
 * the dialog's batch table through the goods service, shows the dialog modally and copies the rows
 * marked SELECTED into BatchInfo. The dialog and the adapter live only for that call, while the
 * selector keeps the settings and the result between calls.
 */
#include "qzGoodsBatchSelector.h"

#include "fuGoodsBatchSelect.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>

namespace {

const QString kBatchNoStoreHouse = QStringLiteral("选择批次前必须有确定的仓库，请先选择仓库！");

// A null field becomes an invalid QDateTime, which the batch item takes as no date.
QDateTime batchDateOf(const TDAField &field)
{
    return field.IsNull() ? QDateTime() : field.AsDateTime();
}

} // namespace

TqzGoodsBatchSelector::TqzGoodsBatchSelector() : BatchInfo(std::make_unique<TqzGoodsBatchInfo>()) {}

TqzGoodsBatchSelector::~TqzGoodsBatchSelector() = default;

std::unique_ptr<TqzGoodsBatchSelector> CreateGoodsBatchSelector(qint64 storeHouseId, TqzGoodsInfo *goodsInfo,
                                                                 const QDateTime &date, bool multiSelect,
                                                                 qint64 batchId, bool refuseExpired)
{
    auto selector = std::make_unique<TqzGoodsBatchSelector>();
    selector->StoreHouseId = storeHouseId;
    selector->GoodsInfo = goodsInfo;
    selector->StockCheckDate = date;
    selector->MultiSelect = multiSelect;
    selector->BatchId = batchId;
    selector->RefuseExpired = refuseExpired;
    return selector;
}

bool TqzGoodsBatchSelector::Execute()
{
    if (StoreHouseId == 0) {
        ShowTip(kBatchNoStoreHouse);
        return false;
    }
    if (!GoodsInfo)
        throw EqzError(QStringLiteral("选择商品批次时没有指定商品！"));

    TfmGoodsBatchSelect dialog(this);
    // The guard resumes the progress bar on each way out: OK, cancel, or an exception from the
    // server call.
    ProgressBarObject()->Pause();
    const auto resume = qScopeGuard([] { ProgressBarObject()->Resume(); });
    dialog.SetGoods(*GoodsInfo);

    TDADataTable &batches = *dialog.cdsBatch;
    TDARemoteDataAdapter adapter(Framework()->GetROGoodsService());
    batches.Close();
    batches.SetLogicalName(QStringLiteral("P_BATCHSELECTOR"));
    TRODynamicRequest &call = adapter.GetDataCall();
    call.SetMethodName(QStringLiteral("GetGoodsBatchForSelect"));
    call.ParamByName(u"AGoodsId").SetValue(GoodsInfo->id);
    call.ParamByName(u"AStorehouseId").SetValue(StoreHouseId);
    // No date: day 0, which the server reads as today's stock.
    call.ParamByName(u"ADate").SetValue(QVariant::fromValue(
        StockCheckDate.isValid() ? RODateTime::fromDateTime(StockCheckDate) : RODateTime::fromDouble(0)));
    // An error raised here leaves Execute before the dialog is shown, with BatchInfo unchanged.
    adapter.Fill({&batches});
    dialog.cvBatch->RefreshRows();
    // Focusing needs the loaded rows, so it follows Fill and RefreshRows.
    if (BatchId > 0)
        dialog.FocusBatch(BatchId);
    dialog.SetSequence(GoodsInfo->SequenceManage);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so a cancelled choice keeps the earlier result. The earlier items are
    // freed here; pointers to them must not be kept across calls.
    BatchInfo->Clear();
    for (int row = 0; row < dialog.cvBatch->RecordCount(); ++row) {
        // The loop follows the grid's order. RecordIndex counts from 0 and SetRecNo from 1, so
        // index 4 becomes record number 5.
        batches.SetRecNo(dialog.cvBatch->RecordIndex(row) + 1);
        if (batches.FieldByName(QStringLiteral("SELECTED")).AsInteger() != 1)
            continue;
        TqzGoodsBatchItem *item = BatchInfo->Add();
        item->BatchId = batches.FieldByName(QStringLiteral("Id_")).AsLargeInt();
        item->BatchCode = batches.FieldByName(QStringLiteral("batch_code")).AsString();
        item->FactoryId = batches.FieldByName(QStringLiteral("FactoryId")).AsLargeInt();
        item->Area = batches.FieldByName(QStringLiteral("Area")).AsString();
        item->MadeDate = batchDateOf(batches.FieldByName(QStringLiteral("made_date")));
        item->OverDate = batchDateOf(batches.FieldByName(QStringLiteral("OVER_DATE")));
        item->CostEcc = batches.FieldByName(QStringLiteral("CostEcc")).AsInteger();
        item->CostPrice = batches.FieldByName(QStringLiteral("CostPrice")).AsFloat();
        item->Qty = batches.FieldByName(QStringLiteral("Qty")).AsFloat();
    }
    return true;
}
