#pragma once
// The goods service: what the goods editor and the goods pickers of the
// client need. One goods record with its units, prices, discounts,
// commission plans, bar codes and quality reports, saved in one
// transaction; deleting goods and moving them to another class; price
// adjustment, bar codes, batches, store places and serial numbers; and the
// database's checks whether the cost method or the serial-number
// management of a goods may change.
//
// A business service: it serves logged-in sessions only, on a connection
// of the caller's profile (pooled, 50 instances). Its datasets are those of
// Schemas/qzGoodsService.xml. Most operations take the base goods id (the
// id of an article's base unit) as their goods id. Operations that write
// run in one transaction, rolled back on any failure.

#include "qzLibrary_qzGoodsService_Intf.h"
#include "qzSuperService.h"

class TqzGoodsService : public TqzSuperService, public IqzGoodsService
{
public:
    TqzGoodsService();
    ~TqzGoodsService() override;

    // Reads.
    ROBinary GetGoodsPriceInfo(qint64 AGoodsid, qint64 AShopId) override;
    ROBinary GetGoodsInfoById(qint64 AGoodsId, const StringArray *aTableNameArray) override;
    ROBinary GetPrePrices(qint64 AGoodsId) override;
    ROBinary GetPreDiscs(qint64 AGoodsId) override;
    ROBinary GetAllGoodsPrices() override;
    ROBinary GetGoodsBatch(qint64 AGoodsId, qint64 AStorehouseId, bool AIncludeZeroQty) override;
    ROBinary GetGoodsPhoto(qint64 AGoodsId) override;
    ROBinary GetGoodsBatchForSelect(qint64 AGoodsId, qint64 AStorehouseId, RODateTime ADate) override;
    std::unique_ptr<GoodsInfo> GetGoodsInfoBySeqCode(qint64 AGoodsId, const QString &ASeqCode) override;
    ROBinary GetGoodsUsedInfo(qint64 ABaseGoodsId) override;
    void GetGoodsBatchInfos(qint64 AGoodsId, qint64 AStorehouseId, QString &ABatchCodeList, QString &AAreaList,
                            QString &AMadeDateList, QString &AOverDateList) override;
    void GetGoodsPlaceInfos(qint64 AGoodsId, QString &AStorePlaceList) override;
    ROBinary GetGoodsStorePalce(qint64 AGoodsId) override;

    // Checks.
    bool CanChangeSequenceFlag(qint64 AGoodsId, bool ANewCan, QString &AMessage) override;
    bool IsGoodsUsed(qint64 AGoodsId) override;
    bool CanChangeCostEcc(qint64 AGoodsId, QString &AMessage) override;

    // Writes.
    void SaveGoodsInfo(qint64 AGoodsId, const ROBinary &ADeltas) override;
    void DeleteGoods(qint64 AGoodsId) override;
    void ChangeGoodsClass(const QString &AGoodsIdList, qint64 ANewClassId) override;
    void SaveAdjustedPrices(const ROBinary &ABinary) override;
    void SaveGoodsBarCodes(const ROBinary &ABinary) override;
    void ChangeBarCode(qint64 AGoodsId, const QString &ABarCode) override;

private:
    // The preset prices or discounts of a goods unit that the caller's user
    // may use in the caller's shop.
    ROBinary presets(const QString &procedure, qint64 goodsId);
};
