#pragma once
// The goods information qzSystem.so answers the bill handling and the
// selectors, through the base-information service: a goods' base
// information, its stock, the goods of a list of ids with prices and stock,
// and the rows of any goods by id; saving base information and the
// session's editing mark on a record.

#include "qzClientIntf.h"

#include <functional>
#include <memory>

class TRORemoteService;
class TqzSystemBaseInfoPrint;
class TROTransportChannel;

class TqzSystemBaseInfo : public IqzClientBaseInfo
{
public:
    // The channel the calls go through, asked for each call (nullptr while
    // there is none: the call then raises).
    using ChannelProvider = std::function<std::shared_ptr<TROTransportChannel>()>;
    explicit TqzSystemBaseInfo(ChannelProvider channel);
    ~TqzSystemBaseInfo() override;

    // The rows of the goods as a data stream ("Goods").
    QByteArray GetAnyGoodsById(qint64 goodsId) override;
    // nullptr for an id the server does not know.
    std::unique_ptr<TqzGoodsBaseInfo> GetGoodsBaseInfo(qint64 goodsId) override;
    // nullptr when the server has no stock record to answer with.
    std::unique_ptr<TqzGoodsStockInfo> GetGoodsStockInfo(qint64 goodsId, qint64 storeHouseId,
                                                         const QDateTime &stockCheckDate, qint64 batchId,
                                                         double qty) override;
    // The goods of an id list written "~id~;~id~", with the stock always.
    std::unique_ptr<TqzGoodsArray> GetGoodsInfoList(const QString &goodsIdList, qint64 partnerId,
                                                    qint64 storeHouseId, const QDateTime &billDate,
                                                    const QDateTime &stockCheckDate, qint64 shopId, int inOutFlag,
                                                    bool getRecentPrice, bool getTrackInfo, bool getOtherPriceInfo,
                                                    bool getPromotionInfo, bool getMultiUnitInfo,
                                                    double qty) override;

    void SaveBaseInfo(const QString &logicalName, const QByteArray &delta) override;
    // The objects that print base-information lists (qzSystemBaseInfoPrint).
    TfrxReport *GetBaseInfoReport() override;
    TDADataTable *GetBaseInfoDataSet() override;
    TfrxDBDataset *GetBaseInfoReportDataSet() override;
    TDADataSource *GetPrintDataSource() override;
    TDARemoteDataAdapter *GetPrintDataAdapter() override;
    TDADataStreamer *GetPrintDataStreamer() override;
    TDARemoteDataAdapter *GetPrintTreeDataAdapter() override;
    TDADataStreamer *GetPrintTreeDataStreamer() override;
    TDADataTable *GetAliasDataSet() override;
    bool LockBaseInfoEditing(int baseInfoType, qint64 objectId, QString &lockedUser) override;
    void UnlockBaseInfoEditing() override;

private:
    auto proxy() const;
    TqzSystemBaseInfoPrint &print();

    ChannelProvider m_channel;
    std::unique_ptr<TqzSystemBaseInfoPrint> m_print;
};
