#include "qzSystemBaseInfo.h"

#include "qzSystemBaseInfoPrint.h"

#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "TROBinMessage.h"

TqzSystemBaseInfo::TqzSystemBaseInfo(ChannelProvider channel) : m_channel(std::move(channel)) {}

TqzSystemBaseInfo::~TqzSystemBaseInfo() = default;

auto TqzSystemBaseInfo::proxy() const
{
    const std::shared_ptr<TROTransportChannel> channel = m_channel();
    if (!channel)
        throw EqzError(QStringLiteral("没有连接到服务器！"));
    return CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
}

QByteArray TqzSystemBaseInfo::GetAnyGoodsById(qint64 goodsId)
{
    ROBinary rows = proxy()->GetAnyGoodsById(goodsId);
    return rows.IsNil() ? QByteArray() : rows.Stream();
}

// The server refuses goods it does not have with "没有找到对应的商品！": that
// is no failure here but the answer none. Any other failure goes on.
std::unique_ptr<TqzGoodsBaseInfo> TqzSystemBaseInfo::GetGoodsBaseInfo(qint64 goodsId)
{
    std::unique_ptr<GoodsBaseInfo> remote;
    try {
        remote = proxy()->GetGoodsBaseInfo(goodsId);
    } catch (const EROServerException &e) {
        if (e.Message().contains(QStringLiteral("没有找到对应的商品！")))
            return nullptr;
        throw;
    }
    if (!remote)
        return nullptr;
    auto info = std::make_unique<TqzGoodsBaseInfo>();
    info->FromROTypes(remote.get());
    if (info->id == 0)
        return nullptr;
    return info;
}

std::unique_ptr<TqzGoodsStockInfo> TqzSystemBaseInfo::GetGoodsStockInfo(qint64 goodsId, qint64 storeHouseId,
                                                                        const QDateTime &stockCheckDate,
                                                                        qint64 batchId, double qty)
{
    // No store house, goods or stock record: the server answers none, and
    // so does this call, so that callers can tell it from a stock of 0.
    const auto remote =
        proxy()->GetGoodsStockInfo(goodsId, storeHouseId, RODateTime::fromDateTime(stockCheckDate), batchId, qty);
    if (!remote)
        return nullptr;
    auto info = std::make_unique<TqzGoodsStockInfo>();
    info->FromROTypes(remote.get());
    return info;
}

std::unique_ptr<TqzGoodsArray> TqzSystemBaseInfo::GetGoodsInfoList(
    const QString &goodsIdList, qint64 partnerId, qint64 storeHouseId, const QDateTime &billDate,
    const QDateTime &stockCheckDate, qint64 shopId, int inOutFlag, bool getRecentPrice, bool getTrackInfo,
    bool getOtherPriceInfo, bool getPromotionInfo, bool getMultiUnitInfo, double qty)
{
    const std::unique_ptr<GoodsInfoArray> remote = proxy()->GetGoodsInfoList(
        goodsIdList, partnerId, storeHouseId, RODateTime::fromDateTime(billDate),
        RODateTime::fromDateTime(stockCheckDate), shopId, inOutFlag, getRecentPrice, getTrackInfo, getOtherPriceInfo,
        getPromotionInfo, true, getMultiUnitInfo, qty);
    auto goods = std::make_unique<TqzGoodsArray>();
    goods->FromROArray(remote.get());
    return goods;
}

// The delta stream goes to the server as it is; the server applies it in
// one transaction and tells the other clients.
void TqzSystemBaseInfo::SaveBaseInfo(const QString &logicalName, const QByteArray &delta)
{
    proxy()->SaveBaseInfo(logicalName, ROBinary(delta));
}

// The mark is the session's: taking one releases the session's former one.
bool TqzSystemBaseInfo::LockBaseInfoEditing(int baseInfoType, qint64 objectId, QString &lockedUser)
{
    return proxy()->LockBaseInfoEditing(baseInfoType, objectId, lockedUser);
}

void TqzSystemBaseInfo::UnlockBaseInfoEditing()
{
    proxy()->UnlockBaseInfoEditing();
}

TqzSystemBaseInfoPrint &TqzSystemBaseInfo::print()
{
    if (!m_print)
        m_print = std::make_unique<TqzSystemBaseInfoPrint>();
    return *m_print;
}

TfrxReport *TqzSystemBaseInfo::GetBaseInfoReport()
{
    return print().Report();
}

TDADataTable *TqzSystemBaseInfo::GetBaseInfoDataSet()
{
    return print().PrintTable();
}

TfrxDBDataset *TqzSystemBaseInfo::GetBaseInfoReportDataSet()
{
    return print().ReportDataSet();
}

TDADataSource *TqzSystemBaseInfo::GetPrintDataSource()
{
    return print().PrintSource();
}

TDARemoteDataAdapter *TqzSystemBaseInfo::GetPrintDataAdapter()
{
    return print().PrintAdapter();
}

TDADataStreamer *TqzSystemBaseInfo::GetPrintDataStreamer()
{
    return print().PrintStreamer();
}

TDARemoteDataAdapter *TqzSystemBaseInfo::GetPrintTreeDataAdapter()
{
    return print().TreeAdapter();
}

TDADataStreamer *TqzSystemBaseInfo::GetPrintTreeDataStreamer()
{
    return print().TreeStreamer();
}

TDADataTable *TqzSystemBaseInfo::GetAliasDataSet()
{
    return print().AliasTable();
}
