#pragma once
// The bill service: reading bills, bill codes, print data and print
// styles, and the smaller tasks of the bill screens (unit texts, manual VIP
// score changes, deleting drafts, split templates, agency stock, price
// protections, attachments). A business service: it serves logged-in
// sessions only, on a connection of the caller's profile (pooled, 50
// instances). Its schema is the file Schemas/qzBillService.xml, compiled
// into the program; none of its commands runs for clients. Saving,
// posting, red word, copies and the bills built from others are not served
// yet: they answer the remote exception that says so.
//
// The operations are grouped by topic below; each topic lives in a source
// file of its own (qzBillService_<Topic>.cpp).

#include "qzLibrary_qzBillService_Intf.h"
#include "qzSuperService.h"

class TqzBillService : public TqzSuperService, public IqzBillService
{
public:
    TqzBillService();
    ~TqzBillService() override;

    // --- bill reads (qzBillService_Impl.cpp) ----------------------------------------
    // The bill, its lines and its extra row, with its payments and serial
    // numbers when the names ask for "BillPayment" and "SequenceDetail" (any
    // case): Bill, BillDetail, [BillPayment], [SequenceDetail], BillExtra.
    ROBinary GetBillData(qint64 ABillId, const StringArray *aTableNameArray) override;
    // A new bill id of the type's code, with the empty datasets of a bill.
    ROBinary NewBill(const QString &ABillTypeCode, std::unique_ptr<BillInfo> &ABillInfo,
                     const StringArray *aTableNameArray) override;
    // Fails with "找不到单据类别！" and the code for a code no type has.
    qint32 BillTypeCodeToId(const QString &ATypeCode) override;
    // The next (previous) bill of the type, -1 when there is none.
    qint64 NextBillId(qint64 ABillId, const QString &ABillTypeCode) override;
    qint64 PrevBillId(qint64 ABillId, const QString &ABillTypecode) override;
    // The goods of the bill's lines; none (no array) for a bill without lines.
    std::unique_ptr<GoodsBaseInfoArray> GetBillGoodsInfo(qint64 ABillId) override;
    // Always a record; default values for a bill that does not exist.
    std::unique_ptr<BillInfo> GetBillInfo(qint64 ABillId) override;
    ROBinary GetBillPaymentType(qint64 ABillId) override;
    // The credences of the bill, or of its red-word copy when it has one.
    ROBinary GetBillCredence(qint64 ABillId) override;
    bool CheckBillExists(qint64 ABillId) override;
    // -1 for a code no bill has; an empty code for an id no bill has.
    qint64 BillCodeToId(const QString &ABillCode) override;
    QString BillIdToCode(qint64 ABillId) override;
    qint64 GetBillTypeIdByBillId(qint64 ABillId) override;

    // --- bill codes (qzBillService_Codes.cpp) -----------------------------------------
    // The bill's new code from its type's code rule and counter, under the
    // server lock of bill codes, in the caller's transaction.
    QString GetBillCode(qint64 ABillId) override;

    // --- print data and print styles (qzBillService_Printing.cpp) --------------------
    // bill_print, BillDetail_Print, Partner and BillExtra_Print, in this order.
    ROBinary GetBillPrintData(qint64 ABillId, const StringArray *aTableNameArray) override;
    ROBinary GetStyles(qint64 AObjectId) override;
    ROBinary GetStyle(qint64 AStyleId) override;

    // --- the remaining operations (qzBillService_Extras.cpp) -------------------------
    std::unique_ptr<MultiUnitInfo> GetMultiInfo(qint64 AGoodsId, double AQty) override;
    // Only the session's own user changes scores; every refusal and failure
    // answers "错误:" followed by its text, and nothing is changed.
    void ModifyVIPScore(qint64 ACardID, double ADeltaScore, qint64 AOperatorId,
                        const QString &AProcessDescript) override;
    // Deletes the drafts with all their rows, all or none.
    void BatchDeleteBills(const LargeIntArray *ABillIds) override;
    ROBinary GetSplitTemplete() override;
    ROBinary GetSplitTempleteDetail(qint64 ATempleteId) override;
    // Applies the deltas "SplitTemplete", then "SplitTempleteDetail", in one
    // transaction.
    void SaveSplitTemplete(const ROBinary &ADeltas) override;
    // None when the goods has no agency stock of the partner and kind.
    std::unique_ptr<goodsStockInfo> GetAngencyGoodsInfo(qint32 AAngencyType, qint64 AParnterId,
                                                        qint64 AGoodsId) override;
    ROBinary GetPriceProtect(qint32 AType) override;
    ROBinary GetPriceProtectDetail(qint64 APriceProtectId) override;
    // An attachment that is not shown to all is read, changed and deleted
    // only by the user who attached it and by the administrator.
    ROBinary GetBillAttachment(qint64 AttachmentId) override;
    // Control type 0 sets whether every user sees the attachment; any other
    // deletes it.
    void AttachmentControl(qint32 AControlType, qint64 AId, qint32 AToAll) override;

protected:
    // Gives the bill a new code (GetBillCode) and stores it, in the
    // caller's open transaction.
    void AssignNewBillCode(qint64 billId);

    qint64 SessionUserId();
    qint64 SessionShopId();
    // The first column of the first row of a statement of the service's
    // own, with the id bound as :ID; invalid when there is no row.
    QVariant FirstValue(const QString &sql, qint64 id);
    // The answer of a browsing procedure (P_NEXTBILLID_EX, P_PREVBILLID_EX)
    // for the bill, the type code and the session's user.
    qint64 BrowseBills(const QString &procedure, qint64 billId, const QString &typeCode);
    // Whether the session's user may read the attachment (forReading) or
    // change it: its owner and the administrator may always, every user
    // reads one shown to all. An id that no attachment has passes: there is
    // nothing to show or change.
    bool AttachmentAllowed(qint64 attachmentId, bool forReading);

    // An id as a bound value.
    static QVariant IdValue(qint64 id) { return QVariant::fromValue<qlonglong>(id); }
};
