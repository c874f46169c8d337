#pragma once
// The query service: every query and report screen of the clients. Its
// catalogue is the file Schemas/qzQueryService.xml (the plain statements,
// the promotion tables, the report procedures, docs/reports.md); two
// operations open any dataset of it by name, the others answer one fixed
// question each (trees, warnings, stock before a day, promotions, serial
// numbers and batches, checked marks, repair control data, reminders).
//
// A business service: it serves logged-in sessions only, on a connection of
// the caller's profile (pooled, 50 instances). Conditions and orders that a
// client writes run on the restricted client connection.

#include "qzLibrary_qzQueryService_Intf.h"
#include "qzSuperService.h"

class TqzQueryService : public TqzSuperService, public IqzQueryService
{
public:
    TqzQueryService();

    // --- named queries ------------------------------------------------------------
    // The named plain dataset restricted by the list
    // (TqzServerDBUtils::ParamListToDAWhere); an empty name answers an empty
    // stream, an unknown one "找不到名为X的数据集！".
    ROBinary ExecuteQuery(const QString &ADataSetName, const qzQueryParamList *AParamList) override;
    // The named dataset with the parameters the list names set; the
    // session-id parameter takes a new session id and the shop-id parameter
    // the session's shop, whatever the client sent.
    ROBinary ExecuteQueryBySP(const QString &ADataSetName, const qzQueryParamList *AParamList) override;

    // --- trees, warnings, stock before a day ----------------------------------------
    // 0 partner, 1 goods, 2 store-house classes, 3 departments; any other
    // type is refused.
    ROBinary GetTreeDataSet(qint32 ATreeType) override;
    // The stock-limit warnings of a store house; of a shop's sum over its
    // store houses when AStoreHouseId is negative.
    ROBinary GetStockWarnData(qint64 AStoreHouseId, qint64 AShopId) override;
    // The first store house of the shop with warnings and their number;
    // else -AShopId and the number of shop-wide warnings; else 0 and 0.
    void CheckStockWarn(qint64 AShopId, qint32 &ACount, qint64 &AStoreHouseId) override;
    qint32 CheckPartnerAccountWarn(qint64 AShopId) override;
    qint32 CheckOverLimitDayWarn(qint64 AShopId) override;
    // Stock of a goods at the start of the day: opening stock and the
    // movements of bills dated before the day, in one store house or (0)
    // all store houses of the shop.
    std::unique_ptr<goodsStockInfo> GetPreGoodsStockInfo(qint64 AGoods_Id, qint64 AStoreHouse_id, qint64 AShopId,
                                                         RODateTime ABeginDate) override;
    // The same for goods on agency of one kind; goods and partner filter
    // only when above 0.
    std::unique_ptr<AngencyStockInfo> GetPreAngencyStockInfo(qint32 AngencyType, qint64 AGoods_Id, qint64 APartner_id,
                                                             qint64 AShopId, RODateTime ABeginDate) override;
    // Promotions made in the period; an id of 0 or more also filters by
    // store house, partner or goods.
    ROBinary GetPromotions(RODateTime AStartDate, RODateTime AEndDate, qint64 AStorehouseId, qint64 APartnerId,
                           qint64 AGoodsId) override;

    // --- serial numbers, batches, flags --------------------------------------------
    // The dates count only with AIsHistory.
    ROBinary GetSequenceCode(qint64 AGoodsId, const QVariant &AStoreHouseId, bool AIsHistory, RODateTime ABeginDate,
                             RODateTime AEndDate) override;
    ROBinary GetBatchList(qint64 AGoodsId, const QVariant &AStoreHouseId, bool AIsHistory, RODateTime ABeginDate,
                          RODateTime AEndDate) override;
    bool CheckCompanyAccountWarn() override;
    // AObjectType 0 bill, 1 bill line, 2 credence; any failure, an unknown
    // type included, is "设置对账错误!" and its reason, with nothing changed.
    void SetCheckedFlag(qint32 AFlag, qint64 AObjectId, qint32 AObjectType) override;
    ROBinary GetPusMoneyhPlanUsedInfo(qint64 APlanId, qint32 AFlag) override;

    // --- repair and reminders -------------------------------------------------------
    void ApplyRepairControls(const RepairControls *ARepairControls) override;
    ROBinary GetFeedBackHistory(qint64 ARepairInDetailId) override;
    qint32 CheckRepairUnCompleteWarn() override;
    // REPAIRINDETIALIDLISTS carries marks: "0" a completion limit is set,
    // "01" the task is stopped too, empty neither.
    std::unique_ptr<RepairControls> LoadRepairControlInfo(qint64 ARepairInDetailId) override;
    // Goods of the session's shop near (0) or past (other) their shelf life.
    qint32 CheckGoodsOverDateWarn(qint32 WarnType) override;
    qint32 GetTipBillCount(qint32 ATipType) override;

protected:
    // Visits (P_GETFEEDBACKHISTORY) may only be deleted, and only rows that
    // are visits; other deltas as every service takes them.
    void DoBeforeProcessDeltas(QList<TDADelta *> &deltas) override;

private:
    // The rows of the dataset, opened.
    static qint32 RowCount(TDADataset &dataset);
    ROBinary SerialOrBatchList(const QString &datasetName, qint64 goodsId, const QVariant &storeHouseId,
                               bool isHistory, RODateTime beginDate, RODateTime endDate);
};
