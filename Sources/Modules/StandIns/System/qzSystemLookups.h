#pragma once
// The base-information lists of qzSystem.so: one memory table per list,
// named "tbl_<NAME>" with a source "ds_<NAME>", filled from the lookup
// service's GetLookups in one call after each login and list by list when
// a notice says one changed.

#include "Selectors/qzSelectorInterfaces.h"

#include <QtCore/QHash>

#include <functional>
#include <memory>
#include <vector>

class TRORemoteService;

class TqzSystemLookups : public IqzBaseInfoLookupEx
{
public:
    // The lookup service, asked when a call needs it (nullptr while there
    // is no channel: the call then raises).
    using ServiceProvider = std::function<std::shared_ptr<TRORemoteService>()>;
    explicit TqzSystemLookups(ServiceProvider lookupService);
    ~TqzSystemLookups() override;

    TDADataStreamer *GetLookupStreamer() override;
    TDARemoteDataAdapter *GetLookupAdapter() override;
    TDADataTable *GetTableByLogicalName(const QString &logicalName) override;
    TDADataTable *GetTableByName(const QString &name) override;
    TDADataSource *GetSourceByName(const QString &name) override;
    void RefreshLookup(TqzBaseInfoType baseInfoType, qint64 reserved = 0) override;
    void LoadLookups() override;
    void RefreshLookupByTableName(const QString &tableName) override;
    std::unique_ptr<TDADataTable> GetPartnerChanges(const QDateTime &since) override;
    QString GetBillTypeName(const QString &code) override;
    TDADataSource *GetStoreHouseClassSource() override;

    TDADataSource *GetPartnerClassSource() override;
    TDADataTable *GetBillTypeTable() override;
    TDADataSource *GetBillTypeSource() override;
    TDADataTable *GetDepartmentTable() override;
    TDADataSource *GetDepartmentSource() override;
    TDADataTable *GetUserTable() override;
    TDADataSource *GetUserSource() override;
    TDADataTable *GetAccountTable() override;
    TDADataSource *GetAccountSource() override;
    TDADataTable *GetPartnerTable() override;
    TDADataSource *GetPartnerSource() override;
    TDADataTable *GetPOSTable() override;
    TDADataSource *GetPOSSource() override;
    TDADataTable *GetShopTable() override;
    TDADataSource *GetShopSource() override;
    TDADataTable *GetStoreHouseTable() override;
    TDADataSource *GetStoreHouseSource() override;
    TDADataSource *GetPaymentTypeSource() override;
    TDADataTable *GetGoodsClassTable() override;
    TDADataSource *GetGoodsClassSource() override;
    TDADataTable *GetMaterialFlowCompanyTable() override;
    TDADataSource *GetMaterialFlowCompanySource() override;
    TDADataSource *GetFactoryClassSource() override;
    TDADataTable *GetFactoryTable() override;
    TDADataSource *GetFactorySource() override;

private:
    struct List;
    List *find(const QString &logicalName) const;
    TDADataTable *table(const char *logicalName) const;
    TDADataSource *source(const char *logicalName) const;
    void fill(const QList<List *> &lists);

    ServiceProvider m_lookupService;
    std::vector<std::unique_ptr<List>> m_lists;
    QHash<QString, List *> m_byLogicalName; // lower case
    std::unique_ptr<TDADataStreamer> m_streamer;
    std::unique_ptr<TDARemoteDataAdapter> m_adapter;
};
