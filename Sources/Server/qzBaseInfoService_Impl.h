#pragma once
// The base-information service: goods, partners, employees, accounts, VIP
// cards, points of sale and the other base information, with their checks,
// saving and editing marks. A business service: it serves logged-in sessions
// only, on a connection of the caller's profile (pooled, 50 instances). An
// operation without an implementation yet answers the remote exception that
// says so.

#include "qzLibrary_Intf.h"
#include "qzSuperService.h"

#include <functional>

class TqzBaseInfoService : public TqzSuperService, public IqzBaseInfoService
{
public:
    TqzBaseInfoService();

    // --- Partners, factories and logistics companies ----------------------
    // (qzBaseInfoService_Partners.cpp) A party is saved with the deltas of
    // all its tables in one transaction, licence rows before the party that
    // points to them, and deleted with its licences and financial rows.
    ROBinary GetPartnerFinancialData(qint64 APartnerId, qint64 AShopId) override;
    ROBinary GetPartnerByClassId(qint64 APartnerClassId) override;
    void SavePartner(const ROBinary &ADeltas) override;
    void SaveFactory(const ROBinary &ADeltas) override;
    void SaveMaterialFlowCompany(const ROBinary &ADeltas) override;
    void GetPartnerFinanceInfo(qint64 APartnerId, qint64 AShopId, ROCurrency &AReceive, ROCurrency &APay,
                               ROCurrency &ARemain) override;
    ROBinary QueryPartner(const QString &AQueryStr) override;
    ROBinary GetPartnerInfoById(qint64 APartnerId, const StringArray *aTableNameArray) override;
    ROBinary GetFactoryInfoById(qint64 AFactoryId, const StringArray *aTableNameArray) override;
    ROBinary GetMaterialFlowCompanyInfoById(qint64 AMaterialFlowCompanyId,
                                            const StringArray *aTableNameArray) override;
    void DeletePartner(qint64 APartnerId) override;
    void DeleteFactory(qint64 AFactoryId) override;
    void DeleteMaterialFlowCompany(qint64 AMaterialFlowCompanyId) override;
    bool CanDeletePartner(qint64 APartnerId, QString &AMessageText) override;
    bool CanDeleteFactory(qint64 AFactoryId, QString &AMessageText) override;
    bool CanDeleteMaterialFlowCompany(qint64 AMaterialFlowCompanyId, QString &AMessageText) override;

    // --- Employees and accounts --------------------------------------------
    // (qzBaseInfoService_Accounts.cpp) Passwords are stored as salted
    // hashes; a user changes only his own unless he is the administrator.
    ROBinary GetChildAccountsByParentCodeList(const QString &AParentCodeList, qint64 AHistoryId, qint64 AShopId,
                                              bool AExcludeLeaf) override;
    void ChangePassword(qint64 AEmployeeId, const QString &ANewPassword) override;
    void ReCalcAccount() override;
    void SaveEmployee(qint64 AId, const ROBinary &ADeltas) override;
    bool IsAccountUsed(qint64 AccountId) override;
    bool AccountIdBelongTo(qint64 AChildId, qint64 AParentid) override;
    void CheckAccount(qint64 AId, qint64 AParentId) override;

    // --- VIP cards and points of sale --------------------------------------
    // (qzBaseInfoService_Vip.cpp)
    bool CheckVIPUniq(const QString &CardCode, qint64 ASelfId) override;
    ROBinary GetVIPsByClassId(qint64 AClassId) override;
    ROBinary GetScoreVIPsByClassId(qint64 AClassId) override;
    ROBinary GetQueryAnyVIPData(const QString &AQueryStr) override;
    ROBinary GetQueryAnyScoreVIPData(const QString &AQueryStr) override;
    ROBinary GetVIPPhoto(qint64 AVIPID) override;
    bool CheckVIPCardUsed(qint64 ACardId) override;
    std::unique_ptr<VIPInfo> GetVIPCardInfo(const QString &ACode) override;
    double GetPreScore(qint64 ACardId, RODateTime ABeginDate) override;
    bool IsPosUsed(qint64 APosId) override;
    void DeleteVipCardType(qint64 AVipCardTypeId) override;
    void DeleteVip(qint64 AVipCardId) override;
    ROBinary GetVIPBirthPrompt(qint32 ABeforeDays) override;
    QString GetBirthdayVIPInfo(qint32 ABeforeDays) override;

protected:
    // --- reading ------------------------------------------------------------------------
    // Several datasets in one stream, in the order given.
    ROBinary StreamDataSets(const QList<TDAAbstractDataset *> &datasets);
    // The shop every session works in.
    qint64 SessionShopId();

    // --- writing ------------------------------------------------------------------------
    // The deltas of the names that the stream holds, in the order of the
    // names; names the stream does not hold are left out.
    std::vector<std::unique_ptr<TDADelta>> ReadDeltas(const ROBinary &stream, const QStringList &names);
    // Applies a delta through a saver bound to the dataset of its logical
    // name: inserts, updates and deletes, MD_ stamped on inserts and updates
    // and CD_ on inserts. Runs in the connection's open transaction.
    void ApplyDelta(TDADelta &delta);
    // The deltas in the order of the names (any case); names without a
    // delta are passed by.
    void ApplyDeltasInOrder(std::vector<std::unique_ptr<TDADelta>> &deltas, const QStringList &order);
    // Runs the work in a transaction of the call's connection, begun when
    // none is open and committed at the end. Any failure rolls back and is
    // raised again: unchanged, or as errorPrefix followed by its message.
    void RunInTransaction(const std::function<void()> &work, const QString &errorPrefix = QString());

    // Deletes the row of the id (ids of 0 and below name no row: a party
    // without that licence) from one of the service's own tables, in the
    // open transaction.
    void DeleteById(const QString &table, qint64 id);
    // Deletes the party's row (from the target table of the dataset of that
    // name) and then the licence rows of the kinds given that it points to,
    // in the open transaction.
    void DeletePartyWithLicences(const QString &party, qint64 id, const QStringList &licences);
    // Deletes the row in a transaction of its own (a failure as errorPrefix
    // followed by its message), then announces its deletion under the
    // table's name.
    void DeleteAndAnnounce(const QString &table, qint64 id, const QString &errorPrefix);

    // --- after a commit ---------------------------------------------------------------
    void AnnounceChanged(const QString &logicalName);
    void AnnounceDeleted(const QString &logicalName, qint64 id);
};
