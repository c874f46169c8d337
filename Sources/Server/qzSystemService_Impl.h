#pragma once
// The system service: the administration of a profile. Its settings (the
// DB config), opening the business and closing months and years, users'
// permits, clients' SQL and data packets, ids, the server's time, logs and
// backups, print styles, aliases and the print log, stock limits, goods
// lists, commission plans and price protections.
//
// A service of logged-in sessions only, with a new instance for every call,
// on a connection of the caller's profile. Its schema is the file
// Schemas/qzSystemService.xml, compiled into the program; none of its
// commands runs for clients. The clients' own statements (GetDataSet,
// ExecuteSQL, ExecuteSQLWithTransaction) run on the restricted client
// connection of the profile.
//
// The operations are grouped by topic below; each topic lives in a source
// file of its own (qzSystemService_<Topic>.cpp).

#include "qzLibrary_qzSystemService_Intf.h"
#include "qzSuperService.h"

class TqzSystemService : public TqzSuperService, public IqzSystemService
{
public:
    TqzSystemService();
    ~TqzSystemService() override;
    // The permits a user's window sends (PERMIT, PERMIT_SHOP ...), which
    // the administrator alone writes.
    TqzDeltaAuthorities UpdateDataAuthorities() override;

    // --- the DB config (qzSystemService_Impl.cpp) ---------------------------------
    // The shop's options as an XML text declared "GB2312" with the root
    // "Root" and one element per DBConfig field that has a row. A date still
    // stored as date text is answered as its day number and stored back so
    // once (SaveDBConfig, with its broadcast).
    QString LoadDBConfig(qint64 AShopId) override;
    // Stores every element that names a DBConfig field, all or none, then
    // tells every session that the configuration changed. A value longer
    // than 100 characters is refused before anything is stored. Only for
    // the administrator or a user with the permit of "系统配置"
    // (qzGuardedActions.h).
    void SaveDBConfig(qint64 AShopId, const QString &AValues) override;

    // --- SQL, ids, permits, logs and backups (qzSystemService_Impl.cpp) ------------
    // The rows of a client's statement: the dataset stream as a byte array.
    QVariant GetDataSet(const QString &ASQLString) override;
    void ExecuteSQL(const QString &ASQLString) override;
    void ExecuteSQLWithTransaction(const QString &ASQLString) override;
    qint64 GetId() override;
    // The last id of a block of AStep new ids.
    qint64 GetStepId(qint32 AStep) override;
    // PERMIT, PERMIT_SHOP, PERMIT_STOREHOUSE and USERPERMIT of the user,
    // then every store house.
    ROBinary GetPermit(qint64 AUserId, const StringArray *ATableNameArray) override;
    // The shop's bill types but the two retail ones, by name.
    ROBinary GetBillTypeData(qint64 AShopId) override;
    bool IsPostingBill() override;
    std::unique_ptr<qzQueryParamList> GetQueryParamObject(qint32 AParamCount) override;
    // The columns of the table; a name longer than six characters loses its
    // first six.
    std::unique_ptr<StringArray> GetTableFields(const QString &ATableName) override;
    // Only the administrator (user 0) sets permits.
    void SetUserPermit(qint64 AUserId, const QString &APermitName, const QVariant &AValue) override;
    RODateTime GetServerTime() override;
    void SaveSysLog(const QString &ALogText) override;
    void NotifyBaseInfoChanged(const QString &ALogicalName) override;
    // Backs the session's profile up into a new file of the home folder's
    // "Data" and answers its name as qzService.RestoreProfile takes it
    // back: relative to the home folder, "Data/<profile>_<yyyy-MM-dd_hh-mm-ss>.WBK"
    // (no path of the server's own).
    QString BackUpProfile() override;

    // --- opening, closings and reset (qzSystemService_Periods.cpp) -----------------
    // Each runs only while the caller's session is the only one on its
    // profile, and refuses otherwise before touching anything.
    void OpenBusiness(qint64 AShopId, RODateTime AOpenBusinessDate) override;
    void ProfileReset(qint64 AShopId, bool ARemainIni, bool AReaminDraft, bool ARemainOrderBill) override;
    ROBinary GetMonthBalanceHistoryData(qint64 AShopId) override;
    void MonthBalance(const QString &AName, RODateTime AEndDate, const QString &ARemark, qint64 AShopId) override;
    ROBinary GetAccountHistoryData(const QString &AAcountCode, qint64 AShopId) override;
    void UnMonthBalance(qint64 AHistoryId, qint64 AShopId) override;
    // Refused while the session's shop has a retail sale not posted; backs
    // the profile up before closing the year of the session's shop.
    void YearBalance(bool ARemainDraft, bool AREMAINORDERBILL, bool AREMAINPROMOTIONRULES,
                     bool AREMAINPRICEBILL) override;

    // --- print styles, aliases and the print log (qzSystemService_Printing.cpp) ----
    ROBinary GetStyle(qint64 AStyleId) override;
    ROBinary GetStyles(qint64 AObjectId) override;
    ROBinary GetBarCodePrintStyles() override;
    ROBinary GetBarCodePrintStyle(qint64 AStyleId) override;
    // Aliases of the table name as given, and in capitals.
    ROBinary GetReportAliasesDataSet(const QString &ATableName) override;
    ROBinary GetBaseInfoPrintAliases(const QString &ATableName) override;
    // One print-log row; only the session's own user is the operator.
    void LogPrint(qint64 AOperatorId, const QVariant &ABillId, const QString &AActionName,
                  const QString &APrinterName) override;
    std::unique_ptr<BILLPRINTEDINFO> GetBillPrintedInfo(qint64 ABillId) override;
    // BillAliases, DetailAliases, PartnerAliases and ExtraAliases.
    ROBinary GetBillPrintAliases(qint64 AActionId, const StringArray *aTableNameArray) override;
    qint32 GetTotalPrintCount() override;

    // --- stock limits, goods lists, plans, protections (qzSystemService_Goods.cpp) --
    ROBinary GetStockLimitGoods(qint64 AStoreHouseId, qint64 AGoodsClassId, const QString &AQueryStr) override;
    ROBinary FillStockLimitGoods(qint64 AStoreHouseId, qint64 AGoodsClassId, const QString &AQueryStr) override;
    ROBinary GetGoodsForPriceManager(qint64 AGoodsClassId, const QString &AQueryStr, bool ALineMode,
                                     bool AOnlyBaseGoods) override;
    ROBinary GetGoodsBarCodes(qint64 AGoodsClassId, const QString &AQueryStr, bool ALineMode,
                              bool AOnlyBaseGoods) override;
    ROBinary GetPushMoneyPlan(qint64 APlanId, const StringArray *aTableNameArray) override;
    void DeletePushMoneyPlan(qint64 APlanId) override;
    void DeletePriceProtect(qint64 AId) override;
    // The deltas "PushMoneyPlan" and "PushMoneyPlanDetail", kept only when
    // the database finds the plan valid.
    void SavePushMoneyPlan(qint64 APlanId, const ROBinary &ADeltas) override;
    // Kinds 0 and 1 look at goods, any other at employees.
    bool CheckPushMoneyPlanUsed(qint64 AId, qint32 AType) override;
    // Empty, or the text of the first problem the database finds.
    QString ValidatePushMoneyPlan(qint64 APlanId, qint64 AGoodsId, qint64 AEmployeeId) override;
    ROBinary GetPriceProtect(qint64 APriceProtectId, const StringArray *aTableNameArray) override;
    void SavePriceProtect(qint64 APriceProtectId, const ROBinary &ADeltas) override;

protected:
    // Raises the refusal unless the caller's session is the only session on
    // its profile.
    void RequireSoleSession(const QString &refusal);
    // A schema command with its values set by name, run on the call's
    // connection.
    void RunCommand(const QString &name, const QList<std::pair<QString, QVariant>> &values);
    // RunInTransaction for work on the books: a refusal the profile's
    // procedures raise reaches the client as its own text. On another
    // connection than the call's, the work runs once in its default
    // transaction.
    void RunBooksWork(const std::function<void()> &work);
    void RunBooksWork(TIBCConnection &connection, const std::function<void()> &work);
    // SaveDBConfig without the permit: LoadDBConfig stores what it
    // normalised for whoever loads.
    void StoreDBConfig(qint64 AShopId, const QString &AValues);
    // Deletes the row of a plan or protection (the statement binds :ID).
    void DeleteHeadRow(const QString &sql, qint64 id);
    // The named check's text column of its first row, raised when not empty.
    void RaiseProcedureText(TDADataset &dataset, const QString &field);

    static QVariant IdValue(qint64 id) { return QVariant::fromValue<qlonglong>(id); }
};
