/*
 * Gives the client its access to bills: data adapters, a streamer and typed reads of bill
 * information. The adapters are made on first request from the service the host supplies and then
 * kept, while the reads go through a fresh proxy on the host's channel for each call. Their
 * answers are converted from the remote types into the client's own classes and handed to the
 * caller. Operations for dialogs, navigation, saving and posting raise an error naming the
 * operation.
 */
#include "qzBillSupport.h"

#include "qzClientIntf.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "HYModuleManager.h"

#include "DADataStreamer.h"
#include "DARemoteDataAdapter.h"
#include "TROBinMessage.h"
#include "TRORemoteService.h"

namespace {

const QString kBillService = QStringLiteral("qzBillService");

// The bill dialogs and the writing calls come with the bill handling that
// uses them; until then a call says so instead of answering something.
[[noreturn]] void notOffered(const char *operation)
{
    throw EqzError(QStringLiteral("单据模块尚未提供%1操作！").arg(QLatin1StringView(operation)));
}

} // namespace

TqzBillSupport::TqzBillSupport(THYModuleManager *host) : m_host(host) {}

TqzBillSupport::~TqzBillSupport() = default;

// The return type is deduced, so this definition must stay above the methods that call it. The
// host pointer is used unchecked and must outlive this object.
auto TqzBillSupport::proxy() const
{
    return CoqzBillService::Create(std::make_shared<TROBinMessage>(), m_host->Channel());
}

// The services come from the host (the system module answers them), so
// the adapters send through the client's one channel.
TDARemoteDataAdapter *TqzBillSupport::GetBillDataAdapter()
{
    // Only a success is kept. If the host is no IqzClientHost or has no such service, the caller
    // gets null and the next call tries again. The adapter remains owned by this object, so
    // callers must not delete it.
    if (!m_adapter) {
        auto *clientHost = qobject_cast<IqzClientHost *>(m_host);
        const auto service = clientHost ? clientHost->GetROService(kBillService) : nullptr;
        if (!service)
            return nullptr;
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
    }
    return m_adapter.get();
}

TDARemoteDataAdapter *TqzBillSupport::GetBillAttachmentAdapter()
{
    // A separate adapter, because its data call is set to GetBillAttachment once and for good;
    // sharing the bill adapter would redirect that one's calls too.
    if (!m_attachmentAdapter) {
        auto *clientHost = qobject_cast<IqzClientHost *>(m_host);
        const auto service = clientHost ? clientHost->GetROService(kBillService) : nullptr;
        if (!service)
            return nullptr;
        m_attachmentAdapter = std::make_unique<TDARemoteDataAdapter>(service);
        m_attachmentAdapter->GetDataCall().SetMethodName(QStringLiteral("GetBillAttachment"));
        m_attachmentAdapter->SetTableNamesParam(QString());
    }
    return m_attachmentAdapter.get();
}

TDADataStreamer *TqzBillSupport::GetBillDataStreamer()
{
    // Needs no service, so unlike the adapters it is never null. Every caller shares this one
    // streamer and whatever state it holds.
    if (!m_streamer)
        m_streamer = std::make_unique<TDADataStreamer>();
    return m_streamer.get();
}

// The module keeps no bill tables of its own: the bill forms make theirs.
TDADataTable *TqzBillSupport::GetBillDataset(const QString &)
{
    return nullptr;
}

std::unique_ptr<TqzBillInfo> TqzBillSupport::GetBillInfo(qint64 billId)
{
    auto info = std::make_unique<TqzBillInfo>();
    // The remote object is a temporary that lives until the end of this statement, long enough for
    // the conversion to read it.
    info->FromROTypes(proxy()->GetBillInfo(billId).get());
    return info;
}

std::vector<std::unique_ptr<TqzGoodsInfo>> TqzBillSupport::GetBillGoodsInfo(qint64 billId)
{
    // The array is held for the whole loop because ItemObject hands out its elements for
    // conversion. A null answer gives an empty list, the same as a bill without goods.
    const std::unique_ptr<GoodsBaseInfoArray> array = proxy()->GetBillGoodsInfo(billId);
    std::vector<std::unique_ptr<TqzGoodsInfo>> goods;
    if (!array)
        return goods;
    goods.reserve(size_t(array->Count()));
    for (int i = 0; i < array->Count(); ++i) {
        auto item = std::make_unique<TqzGoodsInfo>();
        item->FromROTypes(array->ItemObject(i));
        goods.push_back(std::move(item));
    }
    return goods;
}

std::unique_ptr<TqzMultiUnitInfo> TqzBillSupport::GetMultiInfo(qint64 goodsId, double qty)
{
    auto info = std::make_unique<TqzMultiUnitInfo>();
    // The same conversion of a temporary as in GetBillInfo.
    info->FromROTypes(proxy()->GetMultiInfo(goodsId, qty).get());
    return info;
}

// clang-format off
bool TqzBillSupport::HintForNegativeStock(qint64, QObject *, bool) { notOffered("HintForNegativeStock"); }
// notOffered is [[noreturn]], which is why these methods need no return statement despite their
// result types.
bool TqzBillSupport::HintForLowCostPrice(qint64, QObject *) { notOffered("HintForLowCostPrice"); }
void TqzBillSupport::ShowCredenceView(qint64) { notOffered("ShowCredenceView"); }
bool TqzBillSupport::BillCostInput(TqzActionHandler *) { notOffered("BillCostInput"); }
qint64 TqzBillSupport::NextBillId(qint64, const QString &) { notOffered("NextBillId"); }
qint64 TqzBillSupport::PrevBillId(qint64, const QString &) { notOffered("PrevBillId"); }
bool TqzBillSupport::RefBill(const QString &, TqzRefBillObject *) { notOffered("RefBill"); }
std::unique_ptr<TqzAuditedError> TqzBillSupport::PreparePostBill(qint64, bool, const QString &, bool, bool, bool, bool) { notOffered("PreparePostBill"); }
void TqzBillSupport::PostBill(const TqzBillPostInfo &) { notOffered("PostBill"); }
QString TqzBillSupport::SaveBillData(qint64, const QByteArray &, bool) { notOffered("SaveBillData"); }
// This query raises as well, so a caller cannot use it to learn that no posting is running.
bool TqzBillSupport::IsPostingBill() { notOffered("IsPostingBill"); }
void TqzBillSupport::SaveDiscardedBillData(qint64, const QByteArray &) { notOffered("SaveDiscardedBillData"); }
void TqzBillSupport::AttachmentControl(int, qint64, int) { notOffered("AttachmentControl"); }
// clang-format on
