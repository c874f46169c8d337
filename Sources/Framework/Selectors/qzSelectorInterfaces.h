#pragma once
// The select controller and its selectors as the edit controls see them.
// The controller lives in the client's base-information part, which stores
// it in the process-wide slot below when it starts; while the slot is empty
// the edits show no names and open no selector.

#include "qzTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

class TDADataSource;
class TDADataStreamer;
class TDADataTable;
class TDARemoteDataAdapter;

class IqzBaseInfoSelectorData;

// A selector lets the user pick one record of one kind of base
// information and answers its id. The operations keep the order callers
// rely on.
class IqzBaseInfoSelector
{
public:
    virtual ~IqzBaseInfoSelector() = default;
    virtual TqzSelectType GetSelectType() = 0;
    // Shows the choice with the text as search; true when a record was
    // chosen.
    virtual bool Select(const QString &text, const QString &caption, qint64 currentId) = 0;
    // Account kinds: the choice under the parent accounts' codes, leaves
    // only when asked.
    virtual bool ChildSelect(const QString &parentCodeList, bool onlyLeaf, const QString &text) = 0;
    virtual qint64 GetResultId() = 0;
    // The ids of a multiple choice (none are written: a multiple choice
    // yields no ids).
    virtual void GetResultIds(QList<qint64> &ids) = 0;
    // The records the selector searches (borrowed, the selector's).
    virtual IqzBaseInfoSelectorData *GetSelectData() = 0;
    // Destroys the selector.
    virtual void FreeObject() = 0;
    virtual bool GetOnlyBaseGoods() = 0;
    virtual void SetOnlyBaseGoods(bool value) = 0;
    virtual bool GetMultiSelect() = 0;
    virtual void SetMultiSelect(bool value) = 0;
};

// The records behind a selector.
class IqzBaseInfoSelectorData
{
public:
    virtual ~IqzBaseInfoSelectorData() = default;
    virtual int GetRecordCount() = 0;
    // A field of the record of that id; null when there is none.
    virtual QVariant GetFieldValue(qint64 id, const QString &fieldName) = 0;
    // The field names in order (the list is emptied first).
    virtual void GetFieldNames(QStringList &names) = 0;
    // Fetches the records again.
    virtual void Refresh() = 0;
    virtual TDADataTable *GetDataSet() = 0;
};

// The records of one kind that the selectors and the edit controls read,
// kept current by the notices of changed base information.
class IqzBaseInfoCache
{
public:
    virtual ~IqzBaseInfoCache() = default;
    // Rebuilds the records from the kind's lookup table, loading the table
    // again from the server first when asked.
    virtual void Refresh(bool fromServer) = 0;
    // Reads that one record again from the server (partners; other kinds do
    // nothing).
    virtual void RefreshById(qint64 id) = 0;
    // Forgets the record of that id and deletes its lookup row.
    virtual void RemoveItem(qint64 id) = 0;
    // Forgets the goods record remembered last.
    virtual void ClearGoodsCache() = 0;
    // Forgets when the records were last read, so that the next refresh
    // reads every record (partners after a new login; other kinds always
    // read every record).
    virtual void ResetLastRefresh() {}
};

// One kind of base information as the select controller registered it.
struct TqzSelectorSetup
{
    TqzSelectType SelectType = stGoods;
    TqzBaseInfoType BaseInfoType = bitNone;
    // The logical name of the kind's lookup table.
    QString TableName;
    // The controller's (never nullptr for a registered kind).
    IqzBaseInfoCache *Cache = nullptr;
};

class IqzBaseInfoSelectController
{
public:
    virtual ~IqzBaseInfoSelectController() = default;
    // The selector of the kind (borrowed; it stays the controller's), or
    // nullptr when none is registered.
    virtual IqzBaseInfoSelector *GetSelector(TqzSelectType selectType, bool multiSelect) = 0;
    // A field of the record of that key (null when unknown).
    virtual QVariant GetFieldValueByKey(TqzSelectType selectType, const QVariant &key, const QString &fieldName) = 0;
    // The setup of the kind, or of the kind whose table has that logical
    // name (letter case ignored); nullptr when none is registered.
    virtual const TqzSelectorSetup *FindSelectorSetup(TqzSelectType) { return nullptr; }
    virtual const TqzSelectorSetup *FindSelectorSetupByTableName(const QString &) { return nullptr; }
    // Fills every kind's cache from its lookup table; called once the
    // lookups are loaded after a login.
    virtual void InitFindCache() {}
};

// The base-information lists the client looks names up in (users,
// departments, store houses, partners, accounts, shops, points of sale,
// bill types, payment types, goods classes, material-flow companies,
// factories and the class trees), held by the system module. Tables and
// sources stay the module's; each table's logical name is the name that
// change notices carry. The module's errors reach the caller.
class IqzBaseInfoLookup
{
public:
    virtual ~IqzBaseInfoLookup() = default;
    // The binary data streamer that reads datasets out of streams.
    virtual TDADataStreamer *GetLookupStreamer() = 0;
    // The adapter on the lookup service (nullptr while there is no channel).
    virtual TDARemoteDataAdapter *GetLookupAdapter() = 0;
    // The table of that logical name, or named "tbl_<NAME>" (letter case
    // ignored both ways); nullptr when the module has none.
    virtual TDADataTable *GetTableByLogicalName(const QString &logicalName) = 0;
    virtual TDADataTable *GetTableByName(const QString &name) = 0;
    // The source named "ds_<NAME>"; nullptr when none.
    virtual TDADataSource *GetSourceByName(const QString &name) = 0;
    // Loads the list of that kind again; nothing for a kind without one.
    // The second argument is kept for callers that pass it; it is not read.
    virtual void RefreshLookup(TqzBaseInfoType baseInfoType, qint64 reserved = 0) = 0;
    // Loads every list in one call; after each login.
    virtual void LoadLookups() = 0;
    // Loads the list of that logical name again; nothing for a name the
    // module does not hold.
    virtual void RefreshLookupByTableName(const QString &tableName) = 0;
    // The partners changed since then; nullptr when none did.
    virtual std::unique_ptr<TDADataTable> GetPartnerChanges(const QDateTime &since) = 0;
    // The name of the bill type of that code (empty when unknown).
    virtual QString GetBillTypeName(const QString &code) = 0;
    // Position 11 is used by no caller; it keeps the later ones in place.
    virtual void ReservedOperation11() {}
    virtual TDADataSource *GetStoreHouseClassSource() = 0;
};

// The lists one by one.
class IqzBaseInfoLookupEx : public IqzBaseInfoLookup
{
public:
    // Positions 13, 31, 33, 34, 39, 43 and 44 are used by no caller.
    virtual void ReservedOperation13() {}
    virtual TDADataSource *GetPartnerClassSource() = 0;
    virtual TDADataTable *GetBillTypeTable() = 0;
    virtual TDADataSource *GetBillTypeSource() = 0;
    virtual TDADataTable *GetDepartmentTable() = 0;
    virtual TDADataSource *GetDepartmentSource() = 0;
    virtual TDADataTable *GetUserTable() = 0;
    virtual TDADataSource *GetUserSource() = 0;
    virtual TDADataTable *GetAccountTable() = 0;
    virtual TDADataSource *GetAccountSource() = 0;
    virtual TDADataTable *GetPartnerTable() = 0;
    virtual TDADataSource *GetPartnerSource() = 0;
    virtual TDADataTable *GetPOSTable() = 0;
    virtual TDADataSource *GetPOSSource() = 0;
    virtual TDADataTable *GetShopTable() = 0;
    virtual TDADataSource *GetShopSource() = 0;
    virtual TDADataTable *GetStoreHouseTable() = 0;
    virtual TDADataSource *GetStoreHouseSource() = 0;
    virtual void ReservedOperation31() {}
    virtual TDADataSource *GetPaymentTypeSource() = 0;
    virtual void ReservedOperation33() {}
    virtual void ReservedOperation34() {}
    virtual TDADataTable *GetGoodsClassTable() = 0;
    virtual TDADataSource *GetGoodsClassSource() = 0;
    virtual TDADataTable *GetMaterialFlowCompanyTable() = 0;
    virtual TDADataSource *GetMaterialFlowCompanySource() = 0;
    virtual void ReservedOperation39() {}
    virtual TDADataSource *GetFactoryClassSource() = 0;
    virtual TDADataTable *GetFactoryTable() = 0;
    virtual TDADataSource *GetFactorySource() = 0;
    virtual void ReservedOperation43() {}
    virtual void ReservedOperation44() {}
};

#define IqzBaseInfoSelector_iid "{448CA321-FBD0-41F4-833C-B53AAB261E20}"
#define IqzBaseInfoSelectorData_iid "{2BCF0702-CFD1-4CF9-B076-C83D54DD2693}"
#define IqzBaseInfoSelectController_iid "{395E99E0-EEA3-4F8A-8F08-B86DA3C18089}"
Q_DECLARE_INTERFACE(IqzBaseInfoSelector, IqzBaseInfoSelector_iid)
Q_DECLARE_INTERFACE(IqzBaseInfoSelectorData, IqzBaseInfoSelectorData_iid)
Q_DECLARE_INTERFACE(IqzBaseInfoSelectController, IqzBaseInfoSelectController_iid)
#define IqzBaseInfoLookup_iid "{251D83C7-9E7C-493E-ACD8-A33B58270940}"
Q_DECLARE_INTERFACE(IqzBaseInfoLookup, IqzBaseInfoLookup_iid)
#define IqzBaseInfoLookupEx_iid "{17826ECE-8A59-490B-AA82-1FFFBBBC7176}"
Q_DECLARE_INTERFACE(IqzBaseInfoLookupEx, IqzBaseInfoLookupEx_iid)

// The process-wide controller (borrowed; nullptr clears the slot).
void SetSelectController(IqzBaseInfoSelectController *controller);
IqzBaseInfoSelectController *SelectController();
