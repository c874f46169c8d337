#pragma once
// The base-information service: goods, partners, employees, accounts, VIP
// cards, points of sale and the other base information of a profile, with
// their reads, checks, saving and editing marks. A business service: it
// serves logged-in sessions only, on a connection of the caller's profile
// (pooled, 50 instances). Its schema is the file
// Schemas/qzBaseInfoService.xml, compiled into the program.
//
// Every change a save or a deletion commits is announced, after the commit,
// to all sessions through the server message broker under its logical name
// (the schema dataset's name). An operation without an implementation yet
// answers the remote exception that says so.
//
// The operations are grouped by topic below; each topic may live in a
// source file of its own (qzBaseInfoService_<Topic>.cpp). Every topic is
// written on the frame of TqzSuperService.

#include "qzLibrary_qzBaseInfoService_Intf.h"
#include "qzSuperService.h"
#include "qzTypes.h"

class TqzBaseInfoQueryHelper;

class TqzBaseInfoService : public TqzSuperService, public IqzBaseInfoService
{
public:
    TqzBaseInfoService();
    ~TqzBaseInfoService() override;

    // The service's schema, read once from the compiled-in file with the
    // server's data dictionary.
    static std::shared_ptr<const TDASchema> BaseInfoSchema();

    // --- generic reads (qzBaseInfoService_Impl.cpp) --------------------------------
    ROBinary GetBillTypes() override;
    ROBinary GetEmployees() override;
    ROBinary GetStoreHouses() override;
    ROBinary GetEmployeesByDeptId(qint64 ADeptId) override;
    std::unique_ptr<qzBillTypes> GetBillTypeList() override;
    ROBinary GetBaseInfoByClassId(const QString &ALogicalName, qint64 AClassId) override;
    bool CheckHasClasses(const QString &AClassTypeName) override;
    bool BaseInfoObjectExists(qint64 AObjectId, const QString &ATableName) override;
    ROBinary GetBaseInfoPrintData(const QString &ADataTableName, qint32 AQueryType, const QVariant &AQueryCondition,
                                  const QString &AQueryFields) override;
    ROBinary GetBaseInfoById(const QString &ALogicalName, qint64 AObjectId, const StringArray *aTableNameArray) override;
    ROBinary QueryAnyBaseInfo(const QString &ALogicalName, const QString &AQueryFields, const QString &AQueryStr,
                              const QString &AWhereClause) override;
    bool BaseInfoObjectExistsByCode(const QString &AObjectCode, const QString &ATableName) override;
    ROBinary GetValidateBaseInfo(const QString &ATableName, qint64 AObjectId) override;
    std::unique_ptr<CompanyReport> GetCompanyReport() override;
    double GetNewPosIndex(const QString &ATableName) override;

    // --- saving, duplicate checks, re-sorting, notices, editing marks
    //     (qzBaseInfoService_Saving.cpp) -----------------------------------------------
    void CheckBaseInfo(bool ACanSameName, bool ACanSameCode, const QString &AName, const QString &ACode, qint64 AID,
                       const QString &ATableName) override;
    void SaveBaseInfo(const QString &ALogicalName, const ROBinary &ADeltaBinary) override;
    void ReSortBaseInfo(const QString &ATableName, bool AResort) override;
    void NotifyBaseInfoChanged(const QString &ATableName, qint64 ADeleteId) override;
    bool LockBaseInfoEditing(qint32 ABaseInfoType, qint64 AObjectId, QString &ALockedUser) override;
    void UnlockBaseInfoEditing() override;

    // --- goods reads, goods checks, goods import and bar-code labels
    //     (qzBaseInfoService_Goods.cpp) ------------------------------------------------
    // The goods lines a bill form fills from, one per id of the list (ids
    // between "~", joined by ";") in the list's order, with the figures
    // asked for; figures that do not apply are null.
    std::unique_ptr<GoodsInfoArray> GetGoodsInfoList(const QString &AGoodsIdList, qint64 APartnerId,
                                                     qint64 AStoreHouseId, RODateTime ABillDate,
                                                     RODateTime AStockCheckDate, qint64 AShopId, qint32 AInOutFlag,
                                                     bool AGetRecentPrice, bool AGetTrackInfo, bool AGetOtherPriceInfo,
                                                     bool AGetPromotionInfo, bool AGetStockInfo,
                                                     bool AGetMultiUnitInfo, double AQTY) override;
    ROBinary GetGoodsClasses() override;
    std::unique_ptr<GoodsBaseInfo> GetGoodsBaseInfo(qint64 AGoodsId) override;
    std::unique_ptr<GoodsInfoArray> GetGoodsBaseInfoList(qint64 ABaseGoodsId, qint64 APartnerId, qint64 AStoreHouseId,
                                                         RODateTime ABillDate, qint32 AInOutFlag) override;
    ROBinary GetGoodsByClassId(qint64 AClassId, bool AShowPhoto) override;
    ROBinary GetBaseGoodsById(qint64 AID) override;
    ROBinary GetMutiGoodsByBaseGoodsId(qint64 ABaseGoodsId) override;
    ROBinary GetAnyGoodsById(qint64 AGoodsId) override;
    // The stock of a goods in a store house in the goods' own unit; none
    // without a store house, a goods or a stock record.
    std::unique_ptr<goodsStockInfo> GetGoodsStockInfo(qint64 AGoodsId, qint64 StoreHouseId,
                                                      RODateTime AStockCheckDate, qint64 ABatchId,
                                                      double AQty) override;
    ROBinary GetBaseGoodsByClassId(qint64 AClassId) override;
    ROBinary GetQueryAnyGoodsData(const QString &AQueryStr, bool AShowPhoto) override;
    // Fails when a goods of another article has the name, code or bar code.
    void CheckGoodsInfo(const QString &AObjectName, const QString &AObjectValue, qint64 AId) override;
    void CheckSequenceProperty(qint64 ABaseGoodsId, bool AValue) override;
    // Creates (or finds) the goods of an import document in one
    // transaction; answers the id of the last one.
    qint64 BatchCreateGoodsInfo(const QString &AGoodsInfoXML, bool ACreateIt) override;
    // The same, answering the id of every goods of the document in its
    // order (0 for one neither found nor created): an import sends many
    // rows in one call.
    std::unique_ptr<LargeIntArray> BatchCreateGoodsInfoIds(const QString &AGoodsInfoXML, bool ACreateIt) override;
    // The label rows of a bill's lines, or of the goods of an id list.
    ROBinary GetPrintBarCodeData(qint64 ABillId, const QString &AIdText, qint64 ABarCodeTypeId,
                                 const QString &APlusRule, qint32 AQTY, qint32 AQtyKind) override;

    // --- partners, factories and logistics companies
    //     (qzBaseInfoService_Partners.cpp) ---------------------------------------------
    // A party is saved with the deltas of all its tables in one
    // transaction, licence rows before the party that points to them, and
    // deleted with its licences and its financial rows of every shop.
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
    // False with the reason while the partner has an amount above 0 in
    // any shop.
    bool CanDeletePartner(qint64 APartnerId, QString &AMessageText) override;
    bool CanDeleteFactory(qint64 AFactoryId, QString &AMessageText) override;
    bool CanDeleteMaterialFlowCompany(qint64 AMaterialFlowCompanyId, QString &AMessageText) override;

    // --- employees and accounts (qzBaseInfoService_Accounts.cpp) ----------------------
    // Passwords are stored as salted hashes; a user changes only his own
    // unless he is the administrator (user 0).
    ROBinary GetChildAccountsByParentCodeList(const QString &AParentCodeList, qint64 AHistoryId, qint64 AShopId,
                                              bool AExcludeLeaf) override;
    void ChangePassword(qint64 AEmployeeId, const QString &ANewPassword) override;
    void ReCalcAccount() override;
    void SaveEmployee(qint64 AId, const ROBinary &ADeltas) override;
    bool IsAccountUsed(qint64 AccountId) override;
    bool AccountIdBelongTo(qint64 AChildId, qint64 AParentid) override;
    void CheckAccount(qint64 AId, qint64 AParentId) override;

    // --- VIP cards and points of sale (qzBaseInfoService_Vip.cpp) ----------------------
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
    TqzServiceHelperClass GetServiceHelperClass() const override;
    // The goods of an import document, found or created in one
    // transaction with one prepared statement; their ids in order.
    std::vector<qint64> CreateGoodsOfDocument(const QString &AGoodsInfoXML, bool ACreateIt);
    TqzBaseInfoQueryHelper &QueryHelper();

    // The shop every session works in.
    qint64 SessionShopId();
    // The class and every class below it in the class table (SYSCLASSES or
    // DEPARTMENT), as ids.
    QVariantList classAndBelow(const QString &table, qint64 root);

    // --- deleting ---------------------------------------------------------------------
    // Deletes the row of the id from one of the service's own tables, in
    // the open transaction; ids of 0 and below name no row (a party without
    // that licence).
    void DeleteById(const QString &table, qint64 id);
    // Deletes the party's row (from the table of that name) and then the
    // licence rows of the kinds given that it points to, in the open
    // transaction.
    void DeletePartyWithLicences(const QString &party, qint64 id, const QStringList &licences);
    // Deletes the row in a transaction of its own (a failure as errorPrefix
    // followed by its message), then announces its deletion under the
    // table's name.
    // asClient: the row is deleted with the client's rights, so the guard
    // triggers check the permits of its kind (TqzClientRights).
    void DeleteAndAnnounce(const QString &table, qint64 id, const QString &errorPrefix, bool asClient = false);

    // --- partners' opening amounts ------------------------------------------------------
    struct PartnerOpening
    {
        QString table; // PARTNERFINACIAL or MATERIALFLOWFINACIAL
        qint64 rowId = 0;
        double receive = 0;
        double pay = 0;
    };
    // The opening amounts that the financial rows of partners and logistics
    // companies in the deltas set, taken out of the rows (the rows keep the
    // ones they had); written afterwards by WritePartnerOpenings for the
    // administrator or a user with the permit of "往来单位期初". On books
    // already open any such amount is refused.
    QList<PartnerOpening> TakePartnerOpenings(const QList<TDADelta *> &deltas, bool booksOpened);
    void WritePartnerOpenings(const QList<PartnerOpening> &openings);
};

namespace Internal {

// Whether a name a caller gave (of a table, dataset, object or XML element)
// is `name`, in any letter case: how the service's files compare names.
bool IsName(const QString &text, const char *name);

} // namespace Internal
