/*
 * Holds the base-information tables and hands them out by name or by getter. The constructor makes
 * an open table with its data source for each entry of kLists and indexes it by lower-case logical
 * name; the pointers given out stay valid as long as this object lives. Loading and refreshing go
 * through fill, which uses one shared adapter, holds bound controls still and then reworks
 * parentless classes. GetPartnerChanges stands apart: it reads into a table of its own and leaves
 * the lists alone.
 */
#include "qzSystemLookups.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataStreamer.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "ROTypes.h"
#include "TRORemoteService.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcLookups, "qz.client")

// The lists by the logical names of the lookup service's datasets, with the
// kind of base information each holds (bitNone: a list no kind refreshes).
// The goods are not among them: the goods selector asks for them as it goes.
const struct
{
    // Becomes the table's logical name. The getters at the end must use names from this column,
    // though letter case does not matter to them.
    const char *logicalName;
    // Apart from bitNone no kind appears twice, which RefreshLookup relies on when it stops at the
    // first match.
    TqzBaseInfoType kind;
} kLists[] = {
    {"BILLTYPE", bitBillType},
    {"DEPARTMENT", bitDepartMent},
    {"EMPLOYEES", bitEmployee},
    {"ACCOUNT", bitAccount},
    {"PARTNER", bitPartner},
    {"POS", bitPos},
    {"SHOP", bitShop},
    {"STOREHOUSE", bitStoreHouse},
    {"PAYMENTTYPE", bitPaymentType},
    {"GOODSCLASS", bitGoodsClass},
    {"PARTNERCLASS", bitPartnerClass},
    {"STOREHOUSECLASS", bitStoreHouseClass},
    {"MaterialFlowCompany", bitMaterialFlowCompany},
    {"FACTORY", bitFactory},
    {"FACTORYCLASS", bitFactoryClass},
    {"REPAIRFAULTCLASS", bitRepairFaultClass},
    {"VIPCARDCLASS", bitVIPCardClass},
    {"BASEINFOEXPPROPERTIES", bitNone},
    {"PRICENAMES", bitNone},
    {"DISCNAMES", bitNone},
};

// The class trees: a class without parent hangs under the root -1, as the
// trees beside the selectors expect.
bool isClassTree(TqzBaseInfoType kind)
{
    // Kinds not named here, such as bitPaymentType or bitVIPCardClass, keep their rows as
    // received.
    switch (kind) {
    case bitDepartMent:
    case bitGoodsClass:
    case bitPartnerClass:
    case bitStoreHouseClass:
    case bitFactoryClass:
    case bitRepairFaultClass: return true;
    default: return false;
    }
}

// Replaces null PARENTID values by -1; a table without that column is left as it is.
void hangTopClassesUnderRoot(TDADataTable &table)
{
    const int parent = table.Fields().IndexOf(QStringLiteral("PARENTID"));
    if (parent < 0)
        return;
    const bool logged = table.LogChanges();
    // The root is added on the client only, so these edits are kept out of the change log, where
    // they would count as changes to send back. The former setting is restored after the loop.
    table.SetLogChanges(false);
    for (int row = 0; row < table.RecordCount(); ++row) {
        if (!table.RowValues(row).at(parent).isNull())
            continue;
        // Record numbers start at 1 while rows are read from 0, so row 0 is record 1.
        table.SetRecNo(row + 1);
        table.Edit();
        table.SetFieldValue(parent, qint64(-1));
        table.Post();
    }
    table.SetLogChanges(logged);
    // The edits moved the current record, so it is set back to the first one.
    table.First();
}

const QString kNoConnection = QStringLiteral("没有连接到服务器，不能读取基础资料！");
const QString kTablePrefix = QStringLiteral("tbl_");
const QString kSourcePrefix = QStringLiteral("ds_");

} // namespace

// One list with the source that controls bind to. The table must be declared before the source,
// which takes its address on construction, and a List must stay where it was made, so it is held
// through a unique_ptr.
struct TqzSystemLookups::List
{
    TqzBaseInfoType kind;
    TDADataTable table;
    TDADataSource source;

    List(const QString &logicalName, TqzBaseInfoType kind) : kind(kind), table(logicalName), source(&table)
    {
        // Open from the start, so that the table and its source can be handed out before the first
        // load.
        table.Open();
    }
};

TqzSystemLookups::TqzSystemLookups(ServiceProvider lookupService) : m_lookupService(std::move(lookupService))
{
    for (const auto &entry : kLists) {
        auto list = std::make_unique<List>(QLatin1StringView(entry.logicalName), entry.kind);
        // The index keeps plain pointers to the heap objects, which stay valid while m_lists
        // grows. It is filled before the move below empties the local pointer.
        m_byLogicalName.insert(list->table.LogicalName().toLower(), list.get());
        m_lists.push_back(std::move(list));
    }
}

TqzSystemLookups::~TqzSystemLookups() = default;

TDADataStreamer *TqzSystemLookups::GetLookupStreamer()
{
    if (!m_streamer)
        m_streamer = std::make_unique<TDADataStreamer>();
    return m_streamer.get();
}

TDARemoteDataAdapter *TqzSystemLookups::GetLookupAdapter()
{
    // The adapter is kept once a service was found. Until then the caller gets nullptr, and the
    // next call asks again.
    if (!m_adapter) {
        const std::shared_ptr<TRORemoteService> service = m_lookupService();
        if (!service)
            return nullptr;
        m_adapter = std::make_unique<TDARemoteDataAdapter>(service);
        // One call answers every list asked for by its dataset name.
        m_adapter->GetDataCall().SetMethodName(QStringLiteral("GetLookups"));
        // Names the parameter that carries the dataset names, so the same method serves a full
        // load and the refresh of a single list.
        m_adapter->SetTableNamesParam(QStringLiteral("ADataSetNames"));
    }
    return m_adapter.get();
}

TqzSystemLookups::List *TqzSystemLookups::find(const QString &logicalName) const
{
    // QHash::value answers nullptr for a name that is not in the index, so callers taking outside
    // names must check the result.
    return m_byLogicalName.value(logicalName.toLower());
}

TDADataTable *TqzSystemLookups::GetTableByLogicalName(const QString &logicalName)
{
    List *list = find(logicalName);
    return list ? &list->table : nullptr;
}

TDADataTable *TqzSystemLookups::GetTableByName(const QString &name)
{
    // "tbl_PARTNER" loses its four-character prefix and is looked up as "PARTNER". A name without
    // the prefix gives nullptr, even if a list has that logical name.
    if (!name.startsWith(kTablePrefix, Qt::CaseInsensitive))
        return nullptr;
    return GetTableByLogicalName(name.mid(kTablePrefix.size()));
}

TDADataSource *TqzSystemLookups::GetSourceByName(const QString &name)
{
    if (!name.startsWith(kSourcePrefix, Qt::CaseInsensitive))
        return nullptr;
    List *list = find(name.mid(kSourcePrefix.size()));
    return list ? &list->source : nullptr;
}

// The adapter raises before it changes any table when the answer lacks a
// list, and a failed call changes none: the lists keep what they held.
void TqzSystemLookups::fill(const QList<List *> &lists)
{
    // Checked before any control is disabled, so raising here leaves nothing to undo.
    TDARemoteDataAdapter *adapter = GetLookupAdapter();
    if (!adapter)
        throw EqzError(kNoConnection);
    QList<TDADataTable *> tables;
    for (List *list : lists) {
        // Keeps bound controls from following each row while the tables are refilled and the
        // parents rewritten.
        list->table.DisableControls();
        tables << &list->table;
    }
    // Each DisableControls needs its EnableControls on success and on failure alike, or the
    // controls would stay frozen.
    const auto enable = [&] {
        for (List *list : lists)
            list->table.EnableControls();
    };
    try {
        adapter->Fill(tables);
        for (List *list : lists) {
            // Repeated after every fill, because the fresh rows bring their null parents again.
            if (isClassTree(list->kind))
                hangTopClassesUnderRoot(list->table);
        }
    } catch (...) {
        enable();
        throw;
    }
    enable();
}

void TqzSystemLookups::LoadLookups()
{
    QList<List *> lists;
    for (const auto &list : m_lists)
        lists << list.get();
    fill(lists);
}

void TqzSystemLookups::RefreshLookup(TqzBaseInfoType baseInfoType, qint64)
{
    for (const auto &list : m_lists) {
        // bitNone is ruled out because several lists carry it, so it does not identify one.
        if (list->kind == baseInfoType && baseInfoType != bitNone) {
            fill({list.get()});
            return;
        }
    }
}

void TqzSystemLookups::RefreshLookupByTableName(const QString &tableName)
{
    // An unknown name is no error and is only logged; the goods, for one, have no list here.
    if (List *list = find(tableName))
        fill({list});
    else
        qCDebug(lcLookups) << "no lookup list named" << tableName;
}

std::unique_ptr<TDADataTable> TqzSystemLookups::GetPartnerChanges(const QDateTime &since)
{
    const std::shared_ptr<TRORemoteService> service = m_lookupService();
    if (!service)
        throw EqzError(kNoConnection);
    // A separate adapter, because the shared one is set up for GetLookups and may be in callers'
    // hands.
    TDARemoteDataAdapter adapter(service);
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetPartnerIncremental"));
    adapter.GetDataCall().ParamByName(u"ALastUpdateTime").SetValue(QVariant::fromValue(RODateTime::fromDateTime(since)));
    auto partners = std::make_unique<TDADataTable>(QStringLiteral("PARTNER"));
    adapter.Fill({partners.get()});
    // nullptr means that no partner came back. Otherwise the caller owns the table, which is not
    // the PARTNER list despite the same logical name.
    if (partners->IsEmpty())
        return nullptr;
    return partners;
}

// Read off the rows, so that the table's current row, which a control may
// show, stays where it is.
QString TqzSystemLookups::GetBillTypeName(const QString &code)
{
    TDADataTable &billTypes = *GetBillTypeTable();
    const int codeIndex = billTypes.Fields().IndexOf(QStringLiteral("CODE_"));
    const int nameIndex = billTypes.Fields().IndexOf(QStringLiteral("NAME_"));
    // Without both columns there is nothing to search, and the caller gets the same empty string
    // as for an unknown code.
    if (codeIndex < 0 || nameIndex < 0)
        return QString();
    for (int row = 0; row < billTypes.RecordCount(); ++row) {
        const QList<QVariant> &values = billTypes.RowValues(row);
        if (values.at(codeIndex).toString().compare(code, Qt::CaseInsensitive) == 0)
            return values.at(nameIndex).toString();
    }
    return QString();
}

TDADataTable *TqzSystemLookups::table(const char *logicalName) const
{
    // The name must be one of kLists, since the result of find is used directly. The same holds
    // for source below.
    return &find(QLatin1StringView(logicalName))->table;
}

TDADataSource *TqzSystemLookups::source(const char *logicalName) const
{
    return &find(QLatin1StringView(logicalName))->source;
}

TDADataSource *TqzSystemLookups::GetStoreHouseClassSource() { return source("STOREHOUSECLASS"); }
TDADataSource *TqzSystemLookups::GetPartnerClassSource() { return source("PARTNERCLASS"); }
TDADataTable *TqzSystemLookups::GetBillTypeTable() { return table("BILLTYPE"); }
TDADataSource *TqzSystemLookups::GetBillTypeSource() { return source("BILLTYPE"); }
TDADataTable *TqzSystemLookups::GetDepartmentTable() { return table("DEPARTMENT"); }
TDADataSource *TqzSystemLookups::GetDepartmentSource() { return source("DEPARTMENT"); }
// Users are served from the EMPLOYEES list; there is no list of their own.
TDADataTable *TqzSystemLookups::GetUserTable() { return table("EMPLOYEES"); }
TDADataSource *TqzSystemLookups::GetUserSource() { return source("EMPLOYEES"); }
TDADataTable *TqzSystemLookups::GetAccountTable() { return table("ACCOUNT"); }
TDADataSource *TqzSystemLookups::GetAccountSource() { return source("ACCOUNT"); }
TDADataTable *TqzSystemLookups::GetPartnerTable() { return table("PARTNER"); }
TDADataSource *TqzSystemLookups::GetPartnerSource() { return source("PARTNER"); }
TDADataTable *TqzSystemLookups::GetPOSTable() { return table("POS"); }
TDADataSource *TqzSystemLookups::GetPOSSource() { return source("POS"); }
TDADataTable *TqzSystemLookups::GetShopTable() { return table("SHOP"); }
TDADataSource *TqzSystemLookups::GetShopSource() { return source("SHOP"); }
TDADataTable *TqzSystemLookups::GetStoreHouseTable() { return table("STOREHOUSE"); }
TDADataSource *TqzSystemLookups::GetStoreHouseSource() { return source("STOREHOUSE"); }
TDADataSource *TqzSystemLookups::GetPaymentTypeSource() { return source("PAYMENTTYPE"); }
TDADataTable *TqzSystemLookups::GetGoodsClassTable() { return table("GOODSCLASS"); }
TDADataSource *TqzSystemLookups::GetGoodsClassSource() { return source("GOODSCLASS"); }
TDADataTable *TqzSystemLookups::GetMaterialFlowCompanyTable() { return table("MaterialFlowCompany"); }
TDADataSource *TqzSystemLookups::GetMaterialFlowCompanySource() { return source("MaterialFlowCompany"); }
TDADataSource *TqzSystemLookups::GetFactoryClassSource() { return source("FACTORYCLASS"); }
TDADataTable *TqzSystemLookups::GetFactoryTable() { return table("FACTORY"); }
TDADataSource *TqzSystemLookups::GetFactorySource() { return source("FACTORY"); }
