#pragma once
// The main object of qzBillActions.so: the bill support over the server's
// bill service, reached through the host's remote services and channel.

#include "Actions/qzBillIntf.h"

#include <memory>

class THYModuleManager;

class TqzBillSupport : public QObject, public IqzBillSupport
{
    Q_OBJECT
    Q_INTERFACES(IqzBillSupport)
public:
    explicit TqzBillSupport(THYModuleManager *host);
    ~TqzBillSupport() override;

    // On qzBillService ("GetData" / "UpdateData"), made on first use;
    // nullptr while the host answers no bill service.
    TDARemoteDataAdapter *GetBillDataAdapter() override;
    // Its data call is "GetBillAttachment" (parameter "AttachmentId").
    TDARemoteDataAdapter *GetBillAttachmentAdapter() override;
    TDADataStreamer *GetBillDataStreamer() override;
    TDADataTable *GetBillDataset(const QString &dataSetName) override;
    TDADataTable *BillDataSets(const QString &dataSetName) override { return GetBillDataset(dataSetName); }

    std::unique_ptr<TqzBillInfo> GetBillInfo(qint64 billId) override;
    std::vector<std::unique_ptr<TqzGoodsInfo>> GetBillGoodsInfo(qint64 billId) override;
    std::unique_ptr<TqzMultiUnitInfo> GetMultiInfo(qint64 goodsId, double qty) override;

    // Dialogs over the server's lists of the bill; true when the user goes
    // on (cost input: entered the costs and saved the bill through its
    // handler).
    bool HintForNegativeStock(qint64 billId, QObject *goodsList, bool isRedWording) override;
    bool HintForLowCostPrice(qint64 billId, QObject *goodsList) override;
    void ShowCredenceView(qint64 billId) override;
    bool BillCostInput(TqzActionHandler *actionHandler) override;
    // The bill service's calls; -1 when there is no next or previous bill.
    qint64 NextBillId(qint64 billId, const QString &billTypeCode) override;
    qint64 PrevBillId(qint64 billId, const QString &billTypeCode) override;
    std::unique_ptr<TqzAuditedError> PreparePostBill(qint64 billId, bool isRedWord, const QString &billTypeCode,
                                                     bool canNegtiveStock, bool tipWhenBelowCostPrice,
                                                     bool tipWhenNegativeStock, bool reloadCostPrice) override;
    void PostBill(const TqzBillPostInfo &billPostInfo) override;
    QString SaveBillData(qint64 billId, const QByteArray &deltas, bool fillCode) override;
    bool IsPostingBill() override;
    void SaveDiscardedBillData(qint64 billId, const QByteArray &deltas) override;
    // Not offered yet: each raises EqzError naming the operation.
    bool RefBill(const QString &refBillTypeCode, TqzRefBillObject *refBillObject) override;
    void AttachmentControl(int controlType, qint64 id, int toAll) override;

private:
    auto proxy() const;

    THYModuleManager *m_host;
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
    std::unique_ptr<TDARemoteDataAdapter> m_attachmentAdapter;
    std::unique_ptr<TDADataStreamer> m_streamer;
};
