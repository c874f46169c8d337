/*
 * Carries out bill operations by calling the server's bill service and turning its answers into
 * the client's own types, or into dialogs whose outcome is returned as a bool. Direct calls to
 * that service go through proxy(), while table traffic uses adapters that are made on first
 * request and kept. The hint and input methods share one path: fetch a stream, unpack it with
 * BillRowsOf, show the rows, and return true only after acceptance. BillCostInput and RefBill then
 * also write into the caller's bill objects. The host is used through a plain pointer and not
 * owned, so it must outlive this object.
 */
#include "qzBillSupport.h"

#include "qzBillDialogs.h"
#include "qzRefBillDialog.h"

#include "Actions/qzBillActionBase.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzRefBillClasses.h"

#include "qzClientClasses.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "HYModuleManager.h"

#include <QtCore/QHash>

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TROBinMessage.h"
#include "TRORemoteService.h"

namespace {

const QString kBillService = QStringLiteral("qzBillService");

// The reference bills offered: posted ones, used up or not.
constexpr qint32 kAnyRefState = 2;
constexpr qint32 kPostedBill = 1;

} // namespace

TqzBillSupport::TqzBillSupport(THYModuleManager *host) : m_host(host) {}

TqzBillSupport::~TqzBillSupport() = default;

// The return type is deduced, so C++ needs this body before the first use: keep it above the
// methods that call it. Each call makes a new proxy with a message object of its own; what the
// proxies share is the host's channel.
auto TqzBillSupport::proxy() const
{
    return CoqzBillService::Create(std::make_shared<TROBinMessage>(), m_host->Channel());
}

// The services come from the host (the system module answers them), so
// the adapters send through the client's one channel.
TDARemoteDataAdapter *TqzBillSupport::GetBillDataAdapter()
{
    if (!m_adapter) {
        auto *clientHost = qobject_cast<IqzClientHost *>(m_host);
        const auto service = clientHost ? clientHost->GetROService(kBillService) : nullptr;
        // Nothing is stored on this path, so a later call asks the host again and can succeed once
        // the service is there.
        if (!service)
            return nullptr;
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
    }
    // The adapter stays owned here; callers borrow the pointer, which is good until this object is
    // destroyed.
    return m_adapter.get();
}

TDARemoteDataAdapter *TqzBillSupport::GetBillAttachmentAdapter()
{
    if (!m_attachmentAdapter) {
        auto *clientHost = qobject_cast<IqzClientHost *>(m_host);
        const auto service = clientHost ? clientHost->GetROService(kBillService) : nullptr;
        if (!service)
            return nullptr;
        m_attachmentAdapter = std::make_unique<TDARemoteDataAdapter>(service);
        // The method name is a setting of the adapter's data call. Changing it on the adapter of
        // GetBillDataAdapter would redirect the loading of bills as well, hence a second adapter
        // on the same service.
        m_attachmentAdapter->GetDataCall().SetMethodName(QStringLiteral("GetBillAttachment"));
        m_attachmentAdapter->SetTableNamesParam(QString());
    }
    return m_attachmentAdapter.get();
}

// Every call returns the same streamer, so whatever one caller leaves in it is what the next one
// finds. It is owned here, like the adapters.
TDADataStreamer *TqzBillSupport::GetBillDataStreamer()
{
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
    // The answer's owner is a temporary that goes away when this statement ends, so the raw
    // pointer taken from it is good for this one call.
    info->FromROTypes(proxy()->GetBillInfo(billId).get());
    return info;
}

std::vector<std::unique_ptr<TqzGoodsInfo>> TqzBillSupport::GetBillGoodsInfo(qint64 billId)
{
    const std::unique_ptr<GoodsBaseInfoArray> array = proxy()->GetBillGoodsInfo(billId);
    std::vector<std::unique_ptr<TqzGoodsInfo>> goods;
    // A null answer becomes an empty vector, so callers can loop over the result without a special
    // case.
    if (!array)
        return goods;
    goods.reserve(size_t(array->Count()));
    for (int i = 0; i < array->Count(); ++i) {
        // Each item of the answer gets a client object of its own, in the server's order; the
        // array itself is freed when the method returns.
        auto item = std::make_unique<TqzGoodsInfo>();
        item->FromROTypes(array->ItemObject(i));
        goods.push_back(std::move(item));
    }
    return goods;
}

std::unique_ptr<TqzMultiUnitInfo> TqzBillSupport::GetMultiInfo(qint64 goodsId, double qty)
{
    auto info = std::make_unique<TqzMultiUnitInfo>();
    info->FromROTypes(proxy()->GetMultiInfo(goodsId, qty).get());
    return info;
}

// The server answers 0 when there is no bill that way; callers look for -1.
qint64 TqzBillSupport::NextBillId(qint64 billId, const QString &billTypeCode)
{
    const qint64 id = proxy()->NextBillId(billId, billTypeCode);
    // Anything not above zero is turned into -1: an answer of 0 gives -1, an answer of 57 stays
    // 57. PrevBillId maps its answer in the same way.
    return id > 0 ? id : -1;
}

qint64 TqzBillSupport::PrevBillId(qint64 billId, const QString &billTypeCode)
{
    const qint64 id = proxy()->PrevBillId(billId, billTypeCode);
    return id > 0 ? id : -1;
}

std::unique_ptr<TqzAuditedError> TqzBillSupport::PreparePostBill(qint64 billId, bool isRedWord,
                                                                 const QString &billTypeCode, bool canNegtiveStock,
                                                                 bool tipWhenBelowCostPrice, bool tipWhenNegativeStock,
                                                                 bool reloadCostPrice)
{
    const std::unique_ptr<AuditedError> answer = proxy()->PreparePostBill(
        billId, isRedWord, billTypeCode, canNegtiveStock, tipWhenBelowCostPrice, tipWhenNegativeStock, reloadCostPrice);
    // A null answer is passed on as null, so callers must test the result before they read it.
    if (!answer)
        return nullptr;
    auto error = std::make_unique<TqzAuditedError>();
    error->FromROTypes(answer.get());
    return error;
}

void TqzBillSupport::PostBill(const TqzBillPostInfo &billPostInfo)
{
    // The converted object is owned here and lent to the call by raw pointer; it is freed on
    // return, also when the call throws.
    const std::unique_ptr<BillPostInfo> info = billPostInfo.ToROTypes<BillPostInfo>();
    proxy()->PostBill(info.get());
}

QString TqzBillSupport::SaveBillData(qint64 billId, const QByteArray &deltas, bool fillCode)
{
    // The deltas are wrapped for transport and nothing else is done to them; the string returned
    // is the server's answer unchanged.
    return proxy()->SaveBillData(billId, ROBinary(deltas), fillCode);
}

void TqzBillSupport::SaveDiscardedBillData(qint64 billId, const QByteArray &deltas)
{
    proxy()->SaveDiscardedBillData(billId, ROBinary(deltas));
}

bool TqzBillSupport::IsPostingBill()
{
    // This question goes to the system service, so proxy() cannot serve it; the call is set up in
    // the same way on the same channel.
    return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), m_host->Channel())->IsPostingBill();
}

// The goods list is not needed here, because the server's rows are shown with a GOODSNAME of their
// own. The red-wording flag is sent to the server as 1 or 0 and also picks the wording of the
// question.
bool TqzBillSupport::HintForNegativeStock(qint64 billId, QObject *, bool isRedWording)
{
    const std::unique_ptr<TDADataTable> rows =
        BillRowsOf(proxy()->GetNegativeStockGoodsList(billId, isRedWording ? 1 : 0).Bytes());
    TfmBillListDialog dialog(QStringLiteral("库存不足"),
                             isRedWording ? QStringLiteral("红冲后以下商品的库存将小于零，是否继续？")
                                          : QStringLiteral("审核后以下商品的库存将小于零，是否继续？"),
                             *rows,
                             {{QStringLiteral("GOODSNAME"), QStringLiteral("商品")},
                              {QStringLiteral("OUTQTY"), QStringLiteral("出库数量")},
                              {QStringLiteral("STOCKQTY"), QStringLiteral("库存数量")}},
                             true);
    return dialog.exec() == QDialog::Accepted;
}

// The lines carry goods ids: their names come from the handler's goods
// list.
bool TqzBillSupport::HintForLowCostPrice(qint64 billId, QObject *goodsList)
{
    const std::unique_ptr<TDADataTable> lines = BillRowsOf(proxy()->GetBelowCostPriceGoodsList(billId).Bytes());
    // The rows shown are built locally: the name replaces GOODS_ID, and the three figures are
    // copied over under the same field names.
    TDADataTable rows;
    rows.SetFieldDefs({{QStringLiteral("GOODSNAME"), TDADataType::String, 100},
                       {QStringLiteral("QTY"), TDADataType::Float},
                       {QStringLiteral("DISCPRICE"), TDADataType::Float},
                       {QStringLiteral("COSTPRICE"), TDADataType::Float}});
    rows.Open();
    auto *goods = qobject_cast<IqzBillGoods *>(goodsList);
    // An empty stream leaves the lines unopened, and then they are not walked; the dialog still
    // opens, over a local table without rows.
    if (lines->Active())
        for (lines->First(); !lines->Eof(); lines->Next()) {
            const qint64 id = lines->FieldByName(QStringLiteral("GOODS_ID")).AsLargeInt();
            // The cast gives null for a null object or one that is no goods list. In that case,
            // and for goods the list does not know, the id stands in for the name: goods 1042 is
            // shown as "1042".
            const TqzGoodsInfo *info = goods ? goods->FindGoods(id) : nullptr;
            rows.Append();
            rows.FieldByName(QStringLiteral("GOODSNAME")).SetValue(info ? info->name : QString::number(id));
            for (const char *field : {"QTY", "DISCPRICE", "COSTPRICE"})
                rows.FieldByName(QString::fromLatin1(field))
                    .SetValue(lines->FieldByName(QString::fromLatin1(field)).Value());
            rows.Post();
        }
    TfmBillListDialog dialog(QStringLiteral("低于成本价"), QStringLiteral("以下商品的售价低于成本价，是否继续？"), rows,
                             {{QStringLiteral("GOODSNAME"), QStringLiteral("商品")},
                              {QStringLiteral("QTY"), QStringLiteral("数量")},
                              {QStringLiteral("DISCPRICE"), QStringLiteral("售价")},
                              {QStringLiteral("COSTPRICE"), QStringLiteral("成本价")}},
                             true);
    return dialog.exec() == QDialog::Accepted;
}

void TqzBillSupport::ShowCredenceView(qint64 billId)
{
    const std::unique_ptr<TDADataTable> rows = BillRowsOf(proxy()->GetBillCredence(billId).Bytes());
    // The keys are in upper case and looked up with the field name in upper case, so "Debit" finds
    // its caption too. A field that is not listed is shown under its own name.
    static const QHash<QString, QString> captions{{QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目")},
                                                  {QStringLiteral("DEBIT"), QStringLiteral("借方")},
                                                  {QStringLiteral("CREDIT"), QStringLiteral("贷方")}};
    QList<std::pair<QString, QString>> columns;
    for (int i = 0; i < rows->FieldCount(); ++i) {
        const QString name = rows->Field(i).Name();
        columns << std::pair{name, captions.value(name.toUpper(), name)};
    }
    TfmBillListDialog dialog(QStringLiteral("凭证"), QStringLiteral("单据的凭证："), *rows, columns, false);
    // The result is dropped because looking at the vouchers decides nothing; that is also why the
    // dialog gets no cancel button.
    dialog.exec();
}

// The costs go into the bill's lines on screen, and the bill is saved
// through its handler, so the server posts what the user sees.
bool TqzBillSupport::BillCostInput(TqzActionHandler *actionHandler)
{
    // One object is seen through two types: the base class gives BillId and BillDataObject, the
    // interface gives SaveBill. Both are checked before the server is asked or a dialog is shown.
    auto *handler = qobject_cast<TqzBillActionBase *>(actionHandler);
    auto *bill = qobject_cast<IqzBillActionHandler *>(actionHandler);
    if (!handler || !bill || !handler->BillDataObject)
        throw EqzError(QStringLiteral("不是单据功能！"));
    const std::unique_ptr<TDADataTable> rows = BillRowsOf(proxy()->GetNoCostPriceGoodsList(handler->BillId).Bytes());
    TfmBillCostInput dialog(*rows);
    // No line has been touched up to here, so cancelling leaves the bill as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TDADataTable *lines = handler->BillDataObject->GetDetailDataSet();
    for (const TfmBillCostInput::Cost &cost : dialog.Costs()) {
        // A positive line id is preferred, since it names a line and not just its goods. Rows
        // without ID_ carry 0 and are looked up by goods id.
        const bool found = cost.lineId > 0 ? lines->Locate(QStringLiteral("ID_"), {cost.lineId})
                                           : lines->Locate(QStringLiteral("GOODS_ID"), {cost.goodsId});
        // A cost whose line is not in the bill's detail table is passed over, and the remaining
        // costs are still applied.
        if (!found)
            continue;
        lines->Edit();
        lines->FieldByName(QStringLiteral("COSTPRICE")).SetValue(cost.cost);
        lines->Post();
    }
    // Saving waits until the loop is done, so all the costs go out with one save. If it throws,
    // the costs are already in the lines and the caller does not get true.
    bill->SaveBill();
    return true;
}

// The candidates of the kind in the client's shop, any state of use, of
// every maker and operator; of a trade kind, those of the bill's partner
// when it has one; the chosen bill's ticked lines.
bool TqzBillSupport::RefBill(const QString &refBillTypeCode, TqzRefBillObject *refBillObject)
{
    if (!refBillObject)
        throw EqzError(QStringLiteral("没有调用单据对象！"));
    // Trade bills are the partner's own: a sale return takes the customer's
    // sales. Other kinds (a production issue) are the shop's.
    static const QStringList partnersKinds = {
        QStringLiteral("Sale"),     QStringLiteral("SaleOrder"),     QStringLiteral("SaleReturn"),
        QStringLiteral("SalePrice"), QStringLiteral("Purchase"),     QStringLiteral("PurchaseOrder"),
        QStringLiteral("PurchaseReturn"), QStringLiteral("PurchasePrice")};
    // 0 means that no partner applies and is sent as -1 below. With partner 88, "Sale" or "sale"
    // asks for the bills of 88, while a kind outside the list asks for those of the whole shop.
    const qint64 partnerId =
        partnersKinds.contains(refBillTypeCode, Qt::CaseInsensitive) ? refBillObject->BillData->PartnerId : 0;
    // Kept in a variable because the function given to the dialog captures it too: the lines of a
    // bill are fetched through the same proxy while the dialog runs.
    const auto service = proxy();
    std::unique_ptr<TDADataTable> bills = BillRowsOf(
        service
            ->GetRefBill(refBillTypeCode, RODateTime::fromDateTime(QDate(1900, 1, 1)),
                         RODateTime::fromDateTime(QDate::currentDate().addDays(1), QTime(23, 59, 59)),
                         ClientConfig()->ShopId, -1, -1, partnerId > 0 ? partnerId : -1, kAnyRefState, QString(),
                         kPostedBill)
            .Bytes());
    // Active() is tested first, since an empty stream gives a table that was never opened.
    if (!bills->Active() || bills->IsEmpty()) {
        ShowTip(QStringLiteral("没有可以调用的单据！"));
        return false;
    }
    TfmRefBillSelect dialog(refBillTypeCode, std::move(bills), [service](qint64 billId) {
        std::unique_ptr<TDADataTable> lines = BillRowsOf(service->GetRefBillDetail(billId).Bytes());
        // Logging is switched off before the lines are handed over, so changes made to them
        // afterwards are not kept as deltas.
        lines->SetLogChanges(false);
        return lines;
    });
    // Acceptance alone is not enough: Lines() can be null, and it is dereferenced below.
    if (dialog.exec() != QDialog::Accepted || !dialog.Lines())
        return false;
    // The dialog took over the bill table by move, so header and lines are copied out here, before
    // it goes out of scope.
    refBillObject->BillData->FromDataset(*dialog.Bills());
    refBillObject->Details->FromDataSet(*dialog.Lines());
    return true;
}

// The server decides who may: the uploader and the administrator.
void TqzBillSupport::AttachmentControl(int controlType, qint64 id, int toAll)
{
    proxy()->AttachmentControl(controlType, id, toAll);
}
