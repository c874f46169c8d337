#pragma once
// The finance service: credences, account values of the current books and
// of closed months, remains before a date, the receivables and payables of
// partners and logistics companies, the closed month-balance periods, the
// shop's initial amounts, and the settlement assignment of bills (the rows
// stored for a settlement bill, the bills it may still be assigned to and
// what other settlements already paid of a bill).
//
// A service of logged-in sessions only (pooled, 50 instances), on a
// connection of the caller's profile. Its schema is the file
// Schemas/qzFinanceService.xml, compiled into the program; the datasets
// with a target table (accounts, closed-month accounts, assignment rows,
// partners' and logistics companies' amounts) are open to clients through
// the inherited data-access operations. Money is answered in Currency:
// every amount the database holds as a float counts rounded to four places.
// Date filters count the date alone.

#include "qzLibrary_qzFinanceService_Intf.h"
#include "qzSuperService.h"

class TqzFinanceService : public TqzSuperService, public IqzFinanceService
{
public:
    TqzFinanceService();
    ~TqzFinanceService() override;

    // --- credences, accounts and balances ---------------------------------------------
    // The credence lines of an account from the first day to the last one
    // (both whole days), by bill date and then the bill's modification time.
    ROBinary GetCredenceData(qint64 AccountId, RODateTime ABeginDate, RODateTime AEndDate) override;
    // A field of the shop's account in the current books (AHistoryId 0) or
    // in the closed month AHistoryId; 0 when the account is not there. A
    // name that is no field of those books is refused before the database
    // is asked.
    ROCurrency GetAccountFieldValue(const QString &AFieldName, const QString &AAccountCode, qint64 AHistoryId,
                                    qint64 AShopId) override;
    // The account's initial remain plus its credences dated before the day,
    // (debit - credit) times ADirection.
    ROCurrency GetPreRemain(qint64 AccountId, RODateTime ADate, qint32 ADirection) override;
    // A partner's (-1: all partners') receivable and payable in a shop
    // before the day: the opening amounts and the movements of posted bills
    // (only those of the operator AEmployeeId when it is above 0). All
    // partners of one operator leave the opening amounts out: they belong
    // to no operator.
    std::unique_ptr<PartnerAccountPreremain> GetPartnerAccountPremain(RODateTime ADate, qint64 APartnerId,
                                                                      qint64 AEmployeeId, qint64 AShopId) override;
    // The same for a logistics company, from its opening amounts and the
    // freight money of posted and red-worded bills.
    std::unique_ptr<PartnerAccountPreremain> GetMaterialFlowAccountPremain(RODateTime ADate,
                                                                           qint64 AMaterialFlowCompanyId,
                                                                           qint64 AShopId) override;
    // The twelve newest month closings of the session's shop that stand,
    // newest first.
    std::unique_ptr<MonthBalanceInfoArray> GetMonthBalanceInfo() override;
    // Stores a partner's initial receivable and payable in the session's
    // shop (carried into the accounts 1131 and 2121), then announces
    // "Partner" to every session. A failure stores nothing, announces
    // nothing and answers "保存期初应收应付发生错误!" and its text.
    void SaveIniPartnerAccount(qint64 APartnerId, double AIniReceive, double AInipay) override;
    // Stores an account's initial debit and credit in the session's shop,
    // then announces "Account". A failure stores nothing, announces nothing
    // and answers "保存期初发生错误!" and its text.
    void SaveIniAccount(const QString &AAccountCode, double AIniDebit, double AIniCredit) override;

    // --- settlement assignment (qzFinanceService_Assign.cpp) --------------------------
    // The assignment rows of a settlement bill, by the assigned bills' dates.
    ROBinary GetAssignedBill(qint64 ABillId) override;
    ROBinary GetAssignedMaterialFlowBill(qint64 ABillId) override;
    // The partner's bills the settlement ACurBillId may be assigned to, as
    // assignment rows: "1131" (exactly) the sale side, any other code the
    // purchase side. A bill that posted settlements have fully assigned is
    // left out unless it is assigned to ACurBillId.
    ROBinary GetBillForAssign(qint64 APartnerId, qint64 AShopId, const QString &AAccountCode,
                              qint64 ACurBillId) override;
    ROBinary GetMaterialFlowBillForAssign(qint64 APartnerId, qint64 AMaterialFlowCompanyId, qint64 AShopId,
                                          const QString &AAccountCode, qint64 ACurBillId) override;
    // What posted settlements other than ABillId assigned to the bill, plus
    // what was paid on the bill itself (negative for returns); 0 for an
    // unknown bill.
    double GetOtherBillPayMoney(qint64 ARefBillId, qint64 ABillId) override;
    // What posted logistics settlements other than ABillId assigned to it.
    double GetOtherMaterialFlowBillPayMoney(qint64 ARefBillId, qint64 ABillId) override;

protected:
    qint64 SessionShopId();
};
