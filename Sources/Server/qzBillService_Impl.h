#pragma once
// The bill service: reading bills, bill codes, print data and print
// styles, and the smaller tasks of the bill screens (unit texts, manual VIP
// score changes, deleting drafts, split templates, agency stock, price
// protections, attachments). A business service: it serves logged-in
// sessions only, on a connection of the caller's profile (pooled, 50
// instances). Its schema is the file Schemas/qzBillService.xml, compiled
// into the program; none of its commands runs for clients.
//
// The operations are grouped by topic below; each topic lives in a source
// file of its own (qzBillService_<Topic>.cpp).

#include "qzLibrary_qzBillService_Intf.h"
#include "qzSuperService.h"

#include <QtCore/QHash>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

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

    // --- saving (qzBillService_Saving.cpp) ------------------------------------------
    // Applies the deltas "Bill", "BillDetail", "BillPayment", "RetailPayment",
    // "BillExtra" and "SequenceDetail" of one bill, in that order, in one
    // transaction under the save lock; every row must belong to the bill.
    // A posted or red-worded bill (orders excepted) is refused. Answers the
    // new code when AFillCode asks for one, else an empty text.
    QString SaveBillData(qint64 ABillId, const ROBinary &ADeltas, bool AFillCode) override;
    // The changes of a bill being voided ("BillPayment", "BillExtra",
    // "BillDetail", "Bill"); failures answer "作废单据发生错误!" and their text.
    void SaveDiscardedBillData(qint64 ABillId, const ROBinary &ADeltas) override;
    // The inherited UpdateData: a row of a bill's tables (the bill, its
    // lines, payments, retail payment, extra row and serial numbers) is
    // changed or deleted only while its bill is editable (as SaveBillData
    // refuses it), and no bill is made or marked posted by it.
    void ProcessDeltas(QList<TDADelta *> &deltas) override;
    TqzDeltaAuthorities UpdateDataAuthorities() override;
    // Every bill the deltas write (saves, discards and UpdateData alike) is
    // held to the user's permits of its type's action, as the bill form
    // asks them (qzBillService_Permits.cpp): a new bill needs ptNew, a
    // stored one ptEdit, a bill the deltas delete ptDelete, and a stored
    // bill another user made "修改其它人单据"; every bill, as it then stands,
    // RequireBillPermits.
    void DoBeforeDeltasApplied(const QList<TDADelta *> &deltas) override;
    void DoAfterDeltasApplied(const QList<TDADelta *> &deltas) override;

    // --- posting (qzBillService_Posting.cpp) -------------------------------------------
    // Posts or red-words a bill by the profile's P_AUDITBILL_EX, for the
    // session's own user only, with the permit 审核 (红冲) of the bill's
    // type and, for another user's bill, "修改其它人单据"; a red word (of a posted bill only) posts a
    // reversing copy with the id RedWordBillId (one the server gave the
    // session that no bill has), except for orders and price lists, which
    // are red-worded in place and take no id. Announces the bill's partner and
    // logistics company afterwards.
    void PostBill(const BillPostInfo *BillPostInfo_) override;
    // The checks before posting, and the cost prices of a draft's lines
    // filled in: no record when the bill passes, otherwise ErrorText is
    // "TipNegativeStock", "NegativeStock" (Param1 the line), "No CostPrice",
    // "BelowCostPrice" or a message.
    std::unique_ptr<AuditedError> PreparePostBill(qint64 ABillId, bool IsRedWord, const QString &ABillTypeCode,
                                                  bool ACanNegtiveStock, bool ATipWhenBelowCostPrice,
                                                  bool ATipWhenNegativeStock, bool AReloadCostPrice) override;
    // The lines the checks complain about; no stream when there is none
    // (the negative-stock list always answers one).
    ROBinary GetNoCostPriceGoodsList(qint64 ABillId) override;
    ROBinary GetBelowCostPriceGoodsList(qint64 ABillId) override;
    ROBinary GetNegativeStockGoodsList(qint64 ABillId, qint32 AIsRedWording) override;
    // A new draft ADestBillId copied from the bill ASrcBillId, made by the
    // session's user, with a new code when asked; nothing for a source that
    // does not exist. The source is a bill the user may see, of a type he
    // may make bills of; the draft's id one the server gave his session
    // (GetId, GetStepId) that no bill has.
    void CopyBillToDraft(qint64 ADestBillId, qint64 ASrcBillId, bool ANeedBuildCode, qint64 ABillTypeId) override;

    // --- bills built from others (qzBillService_Building.cpp) ----------------------------
    // The bills of the type a new bill may refer to, newest first: a
    // negative maker, operator or partner means any, completed state 2
    // either, a blank remark any (otherwise a LIKE pattern).
    ROBinary GetRefBill(const QString &ABillTypeCode, RODateTime ABeginDate, RODateTime AEnddate, qint64 AShopId,
                        qint64 ABillMakerId, qint64 AOperatorId, qint64 APartnerId, qint32 ACompletedStatus,
                        const QString &ARemark, qint32 ABillStatus) override;
    ROBinary GetRefBillDetail(qint64 ARefBillId) override;
    // The stock at the end of the day, of one store house or (0) of all.
    ROBinary GetBillDataByStock(qint64 AStoreHouseId, RODateTime AStockCheckDate) override;
    // The draft ADestBillId from an order, or the order's lines added to it
    // (AIsMerge, never given a new code), made by the session's own user
    // only, a new draft under an id the server gave the session; failures
    // answer "生成单据数据发生错误!" and their text.
    void BuildBillFromOrderBill(qint64 ADestBillId, qint64 ASrcBillId, qint32 ADestBillTypeId, bool AIsMerge,
                                bool AIsNewBillCodeAfterSave, qint64 ABillMakerId, bool AIsRefBill,
                                qint64 AShopId) override;
    // Marks a posted order completed and stopped, for a user with the
    // permit of changing orders of its kind who may change the order (his
    // own, or anyone's with "修改其它人单据"); failures answer "订单终止错误:".
    void StopOrderBill(qint64 ABillId) override;
    // Merges the stock-check drafts of the id list ("~1~;~2~") into the new
    // draft ADestBillId, an id the server gave the session; failures answer
    // "发生错误:" and their text.
    void MergeStockCheckBill(const QString &ABillIdListStr, RODateTime AStockCheckDate, qint64 ADestBillId,
                             bool ANeedFillCode) override;
    // The fee bill of a posted bill the user may see: the one it has (not
    // red-worded), or a new draft.
    qint64 BuildCommonFeeBill(qint64 ASrcBillId, bool ANeedBuildCode) override;

    // --- repair bills (qzBillService_Repair.cpp) -----------------------------------------
    // Zero dates, 0 and empty texts for a goods the profile does not know.
    std::unique_ptr<GoodsRepairInfo> GetGoodsRepairInfo(qint64 AGoodsId, const QString &ASequenceCode) override;
    // The repair bill of the task (the repair-in line): the one it has (not
    // red-worded), or a new draft; a stopped task is refused.
    qint64 BuildDoRepairBill(qint64 ARepairInBillId, qint64 ARepairInBillDetailId, bool ANeedBuildCode) override;
    // The repair-over bill of the task, found or built the same way.
    qint64 BuildRepairOverBill(qint64 ARepairInBillId, qint64 ARepairInBillDetailId, bool ANeedBuildCode) override;
    ROBinary GetMaterialsData(qint64 ARepairInBillDetailId) override;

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
    // Deletes the drafts with all their rows, all or none; each needs the
    // permit 作废 of its type and, made by another user, "修改其它人单据".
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
    // The CODE_ of the bill's type; empty when there is none.
    QString ReadBillTypeCodeOfBill(qint64 billId);
    // The profile's opening-stock procedures for the session's shop; the
    // second fails with its ERRORTEXT.
    void RunBeforeSaveIniStock();
    void RunAfterSaveIniStock();
    // Opens the profile's check of that name with the parameters and fails
    // with the text of its first row's textField unless it is empty.
    void RefuseByCheck(const char *dataset, const char *textField,
                       std::initializer_list<std::pair<const char *, QVariant>> params);
    // What the user's permits allow of the bill as it stands in the call's
    // transaction, for a save and a posting: its store houses under
    // "StorehouseControl" (RequireBillStoreHouses), and the prices of its
    // lines, which a user without "可修改销售单价" (sale bills) or
    // "可修改采购单价" (purchase bills) keeps at the goods' price as the bill
    // form fills it.
    void RequireBillPermits(qint64 billId, qint64 userId);
    void RequireLinePrices(qint64 billId, qint64 userId);
    // The limits the bill form holds a user's sales to, unless they came
    // with a posted bill the lines refer to: no discount below his
    // "最低销售折扣权限" on the sale side and on repair bills, and, on repair
    // bills, without "允许低于最低售价" no price below the goods' minimum
    // sale price (RequireBillSaleLimits, in the session's shop).
    void RequireSaleLimits(qint64 billId, qint64 userId);
    // A bill's type and maker (-1 for none) as stored; none for a bill that
    // is not there.
    struct TqzStoredBill
    {
        qint64 type;
        qint64 maker;
    };
    std::optional<TqzStoredBill> ReadStoredBill(qint64 billId);
    // The bills whose rows the deltas write: the bill each row names, and
    // the one each stored row they change or delete belongs to.
    QList<qint64> BillsOfDeltas(const QList<TDADelta *> &deltas);
    // Fails with the auditor and time of a bill that is no longer editable.
    void RefuseUnlessEditable(qint64 billId);
    // Fails when a row of the deltas of those names would belong, before or
    // after the change, to another bill than billId.
    void RefuseRowsOfOtherBills(qint64 billId, const ROBinary &deltas, const QStringList &names);
    // Marks the bill red-worded and makes its reversing copy under
    // redWordBillId, a new bill id (RequireNewBillId).
    void RedWordCopyBill(qint64 userId, qint64 redWordBillId, qint64 billId);
    // A bill the server makes under an id the client sends (a copy, a red
    // word's copy, a bill built from orders or stock checks) takes an id
    // the system service gave the caller's own session (GetId, GetStepId):
    // an id ahead of the generator would be taken from the bill saved
    // under it later, another session's from the row it is for. `making`
    // names the work in the refusal ("<making>的新单据编号<id>不是服务器分配的编号！").
    void RequireIssuedBillId(qint64 id, const QString &making);
    // The same, and no bill has the id yet ("…已有单据使用！"), read in the
    // call's transaction.
    void RequireNewBillId(qint64 id, const QString &making);
    // The checks of PreparePostBill; a failure is the answer, detailId the
    // line it concerns (-1 for none). They read in the connection's
    // read-only transaction; beginWrites is called before each write (the
    // cost prices of the lines) and opens the transaction the writes and
    // every read after them run in.
    void PrepareChecks(qint64 billId, bool redWord, const QString &typeCode, bool canNegativeStock,
                       bool tipBelowCost, bool tipNegativeStock, bool reloadCost, qint64 &detailId,
                       const std::function<void()> &beginWrites);
    void WriteCost(qint64 detailId, qint64 goodsId, double qty, qint64 storeId, int costEcc, qint64 batchId);
    // The lines without a cost price, below their cost price; opened, or
    // nullptr when there is none.
    std::unique_ptr<TDADataset> NoCostPriceLines(qint64 billId, const QString &typeCode);
    std::unique_ptr<TDADataset> BelowCostPriceLines(qint64 billId);

    // Runs build with a new bill id in one transaction, then gives the bill
    // a new code when asked; answers the id. Failures roll everything back
    // and answer "发生错误:" followed by their text.
    qint64 BuildNewBill(bool needCode, const std::function<void(qint64 newId)> &build);
    // The repair or repair-over bill (by its type) of a repair task that is
    // not red-worded; 0 when there is none.
    qint64 ExistingRepairBill(qint64 billType, qint64 repairInBillId, qint64 repairInLineId);

    // Gives the bill a new code (GetBillCode) and stores it, in the
    // caller's open transaction; answers the code.
    QString AssignNewBillCode(qint64 billId);
    // Whether saving the bill (with these deltas) gives the shop's opening
    // stock: by the type stored or the type the deltas give it.
    bool SavesOpeningStock(qint64 billId, const ROBinary &deltas, bool discarding);
    // Opening stock is the books' start, as the accounts' opening amounts
    // are: every opening-stock save books all the shop's opening-stock
    // bills into the stock, so those bills (goods' and agency opening
    // stock) are written, by any save, only by the administrator or a user
    // with the permit of "开账". The bills by their stored type, and the
    // types a delta gives them.
    void RequireOpeningStockPermit(const QList<qint64> &billIds, const QList<qint64> &typeIds);
    // Takes the save lock for the bill's work, of the bill's key or (for
    // work that writes shared stock rows) of the whole kind, with the save's
    // refusal; answers what frees it.
    std::function<void()> LockBillSaving(qint64 billId, bool wholeKind);

    // The bills of the deltas being applied as they were stored
    // (DoBeforeDeltasApplied), for the checks after them.
    QHash<qint64, std::optional<TqzStoredBill>> fBillsBefore;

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
    // The attachment rows of a delta the inherited UpdateData applies: a new
    // row is the session's user's (an empty owner is stamped with him,
    // another owner refused); a row is changed or deleted only as
    // AttachmentControl allows, and keeps its owner.
    void CheckAttachmentRows(TDADelta &delta);
    // Refuses a delta of a bill's head that gives a new bill another status
    // than the draft's, changes a stored bill's status, or gives an
    // auditor: posting and the red word alone write them. A new bill's
    // maker is the session's user (taken when it names none), a stored
    // bill's stays.
    void RefuseStatusChanges(const QList<TDADelta *> &deltas);
    // The tables of a bill's rows when the bill is a posted order (the
    // save answers for them then, and keeps the order's type); none
    // otherwise.
    TqzDeltaAuthorities PostedOrderAuthorities(qint64 billId);
    // What a save answers for: a posted order's tables as above, or, for
    // an opening-stock bill (whose saver holds the permit), the tables of
    // the bill's rows, which the profile keeps from the client user.
    TqzDeltaAuthorities SaveAuthorities(qint64 billId, bool openingStock);

    // An id as a bound value.
    static QVariant IdValue(qint64 id) { return QVariant::fromValue<qlonglong>(id); }
};
