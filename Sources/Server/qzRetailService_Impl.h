#pragma once
// The retail service: the server side of the point of sale. Retail bills
// are created, saved and posted, numbered per terminal and day, read for
// showing, printing and picking up hung-up sales (BILLSTATUS 3), stepped
// through; goods are priced for a VIP card; terminals go on and off line.
//
// A service of logged-in sessions only (pooled, 50 instances), on a
// connection of the caller's profile. Its schema is the file
// Schemas/qzRetailService.xml, compiled into the program.

#include "qzLibrary_qzRetailService_Intf.h"
#include "qzSuperService.h"

class TqzRetailService : public TqzSuperService, public IqzRetailService
{
public:
    TqzRetailService();
    ~TqzRetailService() override;

    // --- writing ------------------------------------------------------------------
    // A fresh id in ABillId and the five empty datasets Bill, BillDetail,
    // BillPayment, RETAILPAYMENT and SequenceDetail, in that order.
    ROBinary NewRetailBill(qint64 &ABillId, const StringArray *ATableNameArray) override;
    // Saves the sale the deltas "Bill", "BillDetail", "BillPayment",
    // "RETAILPAYMENT" and "SequenceDetail" describe, as the server makes it
    // from them (qzRetailService_Sale.cpp: the caller's terminal and
    // cashier, the prices of the rules and the retail permits), under the
    // save lock, and with APostFlag posts it in the same transaction. Only
    // the caller's own retail drafts and hung-up sales are saved over, and
    // every row must belong to ABillId; the auditor of a posting must be
    // the caller. Nothing stays of a save that fails.
    void SaveRetailBill(qint64 ABillId, const ROBinary &ABillData, bool APostFlag, const QString &ABillCode,
                        qint64 AAuditorId) override;
    // Posts a saved bill of the caller's under the save and retail posting
    // locks, made again by the rules of a sale first; the auditor must be
    // the caller. A hung-up bill is not posted.
    void PostRetailBill(qint64 ABillId, const QString &ABillCode, qint64 AAuditorId) override;
    // The next code of a sale, or of a return with AIsReturn, at a
    // terminal the caller works at (RequireOwnTerminal); "生成零售单号失败！"
    // when none can be made.
    QString GetRetailBillCode(const QString &ACurrentBillCode, qint64 APosId, bool AIsReturn) override;
    // Deletes, with all their rows, the hung-up retail sales of the
    // terminal made in the last 30 days; a failure is raised after the
    // rollback.
    void ClearHangUpBill(qint64 APosId) override;

    // --- terminals ----------------------------------------------------------------
    // The profile's online terminals as "PosList" XML, naming the user of
    // each, not the session.
    QString GetOnlinePosList() override;
    // The terminal, which must be configured, online for the caller
    // (replacing whoever held it); every session hears of it.
    void RegisterPos(qint64 APosId) override;
    // The terminal offline; every session hears of it. Nothing for a
    // terminal that is not online.
    void UnregisterPos(qint64 APosId) override;
    // True with the user name when the terminal is online; false leaves
    // AUserName as it came.
    bool IsPosRegistered(qint64 APosId, QString &AUserName) override;

    // --- reading ------------------------------------------------------------------
    // The bill's BILL, BILLDETAIL, RETAILPAYMENT, RetailGoods, VIPCARD and
    // BillPayment, in that order (empty datasets for an unknown id).
    ROBinary GetRetailBill(qint64 ABillId, const StringArray *ATableNameArray) override;
    // RETAIL_PRINT, RETAILDETAIL_PRINT and RETAILPAYMENT_PRINT.
    ROBinary GetRetailBillPrint(qint64 ABillId, const StringArray *ATableNameArray) override;
    // The bill's lines as RetailGoods (both the same).
    ROBinary GetRetailGoods(qint64 ABillId) override;
    ROBinary GetBillGoodsForSelect(qint64 ABillId) override;
    // Today's hung-up bills of the bill maker and their lines
    // (RetailBillToPick, RetailDetailToPick): the caller's own only.
    ROBinary GetBillToPickup(qint64 AUserId, const StringArray *ATableNameArray) override;
    // The retail bill (sale, and return with ACanDoReturn) just before or
    // after the id, of any status; only the caller's own without
    // ACanViewOtherBill; -1 when none.
    qint64 GetPrevBillId(qint64 ACurrentBillId, bool ACanViewOtherBill, bool ACanDoReturn) override;
    qint64 GetNextBillId(qint64 ACurrentBillId, bool ACanViewOtherBill, bool ACanDoReturn) override;

    // --- prices and VIP cards ----------------------------------------------------------
    // The goods' retail price, member price and the card's discount rate
    // in any shop and store house; false, with the values as they came,
    // for goods the profile does not price.
    bool GetVIPPrice(qint64 AGoodsId, qint64 AVIPId, ROCurrency &ARETAILPRICE, ROCurrency &AVIPPRICE,
                     double &ADISCOUNTRATE) override;
    // Every price of the goods in the caller's shop at the store house for
    // the card, and which of them the sale takes (P_GETRETAILPRICEINFO);
    // all 0 for goods the profile does not price.
    void GetRetailPriceInfo(qint64 AStorehouseId, qint64 AGoodsId, qint64 ACardId, ROCurrency &ARetailPrice,
                            ROCurrency &AVIPPrice, ROCurrency &APromotionPrice, double &ADiscountRate,
                            qint32 &APriceType) override;
    // Whether any bill names the card.
    bool IsVIPUsed(qint64 AVIPCardId) override;
    // The card of that code that is valid today, as VIPCARD.
    ROBinary GetVipDataByCode(const QString &ACode) override;
    // Whether the password is the card's: compared with the stored hash on
    // the server, which never sends it (a card without a password takes an
    // empty one; an unknown card none). A card still holding its password
    // in the clear, as older profiles kept it, gets its hash at its first
    // right check.
    // After a few wrong passwords for the card or from the caller's
    // address, a further check waits: it raises VipPasswordWaitText.
    bool CheckVIPPassword(qint64 AVIPCardId, const QString &APassword) override;
    static inline const QString VipPasswordWaitText = QStringLiteral("会员卡密码错误的次数太多，请%1秒后再试！");

    // UpdateData writes no row of a bill's tables: retail bills are saved
    // through SaveRetailBill only.
    void ProcessDeltas(QList<TDADelta *> &deltas) override;

    // Raises "收银台“…”不是您登记使用的收银台，…" unless the user works at
    // the terminal: it is online for him (RegisterPos).
    static void RequireOwnTerminal(TIBCConnection &connection, TqzServerOnlinePosList *terminals, qint64 userId,
                                   qint64 posId);

private:
    // Posts the bill in the open transaction under the retail posting
    // lock (the caller holds the save lock).
    void PostInTransaction(qint64 billId, const QString &billCode, qint64 auditorId);
    void RefuseOtherAuditor(qint64 auditorId);
    // Writes the sale (WriteSale) under the save lock and, with post, posts
    // it in the same transaction.
    void SaveSale(qint64 billId, const std::vector<std::unique_ptr<TDADelta>> &deltas, bool post,
                  const QString &billCode, qint64 auditorId);
    // The bill as the server makes it from its stored rows and the deltas,
    // written in the open transaction (qzRetailService_Sale.cpp).
    void WriteSale(qint64 billId, const std::vector<std::unique_ptr<TDADelta>> &deltas, bool posting,
                   const QString &billCode);
    qint64 NeighbourBillId(qint64 currentBillId, bool canViewOtherBill, bool canDoReturn, bool next);
    // The check of CheckVIPPassword itself.
    bool vipPasswordMatches(qint64 AVIPCardId, const QString &APassword);
};
