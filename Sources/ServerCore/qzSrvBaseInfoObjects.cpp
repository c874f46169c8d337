/*
 * Loads the base-information lists of one profile from its database tables and keeps them in
 * memory. ServerBaseInfoManager looks up a profile's manager in a registry; making one registers
 * the list classes and reads their tables at once. A list's Refresh goes back to its manager for
 * the profile name and a connection, reads the rows into new items through ReadItems, and only
 * then swaps them in under the list's lock. The user list replaces just the reading step.
 */
#include "qzSrvBaseInfoObjects.h"

#include "qzExceptions.h"
#include "qzProfileRegistry_p.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"

#include "DAConnectionManager.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "NativeXmlObjectStorage.h"


namespace {

// The lists create their items by the class names they declare.
[[maybe_unused]] const bool baseInfoClassesRegistered = (RegisterClass(TqzSrvPosObject::staticMetaObject),
                                                         RegisterClass(TqzSrvUserObject::staticMetaObject), true);

// By the ordinal of TqzBaseInfoType; empty: the kind has no table.
const char *const kTables[] = {
    "Company",     "Department", "Employees",   "",           "SYSCLASSES",   "SYSCLASSES", "SYSCLASSES",
    "Goods",       "Partner",    "Storehouse",  "Account",    "PaymentType",  "VIPCardClass", "VIPCARD",
    "VIPCardScore", "Shop",      "BillType",    "Pos",        "MaterialFlowCompany", "",   "BarCodeType",
    "SYSCLASSES",  "RepairFault", "PRICEPROTECT", "SYSCLASSES", "FACTORY",    "",
};
// Ties the table to the enum: 27 entries require bitNone to be 26. A kind added without its entry
// stops the build, but two entries in the wrong order go unnoticed.
static_assert(std::size(kTables) == bitNone + 1);

std::unique_ptr<TqzBaseInfoObject> newItem(const QMetaObject *itemClass)
{
    // newInstance gives null when the class has no invokable constructor; the cast then gives null
    // too, so both a class that cannot be made and one of the wrong type end in the error below.
    std::unique_ptr<QObject> made(itemClass->newInstance());
    auto *item = qobject_cast<TqzBaseInfoObject *>(made.get());
    if (!item)
        throw EqzError(QStringLiteral("不能创建基本信息对象%1！").arg(QLatin1StringView(itemClass->className())));
    // Ownership passes to the typed pointer only after the cast succeeded; until then the first
    // pointer deletes the object on a throw.
    made.release();
    return std::unique_ptr<TqzBaseInfoObject>(item);
}

} // namespace

// --- TqzSrvBaseInfoList ----------------------------------------------------------

QString TqzSrvBaseInfoList::TableName(TqzBaseInfoType kind)
{
    const int i = int(kind);
    // A kind outside the array yields an empty name, just as an entry of "" does, so callers need
    // to test only for empty.
    return i >= 0 && i < int(std::size(kTables)) ? QString::fromLatin1(kTables[i]) : QString();
}

TqzSrvBaseInfoManager *TqzSrvBaseInfoList::GetManager() const
{
    // Gives nullptr when the list has no manager or one of another class, which Refresh turns into
    // an error.
    return qobject_cast<TqzSrvBaseInfoManager *>(Manager());
}

TDAConnectionManager *TqzSrvBaseInfoList::GetConnectionManager() const
{
    const TqzSrvBaseInfoManager *manager = GetManager();
    return manager ? manager->ConnectionManager() : nullptr;
}

// The rows are read before the list is locked, so that the login and the
// services never wait for the database; the items change in one locked step.
void TqzSrvBaseInfoList::Refresh()
{
    const TqzSrvBaseInfoManager *manager = GetManager();
    if (!manager || !manager->ConnectionManager())
        throw EqzError(QStringLiteral("基本信息列表没有所属的账套！"));
    try {
        const std::unique_ptr<TIBCConnection> connection =
            manager->ConnectionManager()->NewConnection(manager->ProfileName());
        ReplaceItems(ReadItems(*connection));
    } catch (...) {
        // A failed read leaves the list empty instead of outdated: after a query error a list of
        // 12 items holds 0, and the caller still receives the original error.
        ReplaceItems({});
        throw;
    }
}

std::vector<std::unique_ptr<TqzBaseInfoObject>> TqzSrvBaseInfoList::ReadItems(TIBCConnection &connection) const
{
    const QString table = GetTableName();
    // Without this check the statement would end after "from" and fail with a less telling
    // database error.
    if (table.isEmpty())
        throw EqzError(QStringLiteral("基本信息类别%1没有对应的数据表！").arg(int(GetBaseInfoType())));
    std::vector<std::unique_ptr<TqzBaseInfoObject>> items;
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("select id_, code_, name_ from ") + table);
    for (query.Open(); !query.Eof(); query.Next()) {
        auto item = newItem(GetItemClass());
        item->SetObjectId(query.Field(0).AsLargeInt());
        item->SetObjectCode(query.Field(1).AsString());
        item->SetObjectName(query.Field(2).AsString());
        items.push_back(std::move(item));
    }
    query.Close();
    return items;
}

void TqzSrvBaseInfoList::ReplaceItems(std::vector<std::unique_ptr<TqzBaseInfoObject>> items)
{
    Lock();
    // Unlocks on every way out, including a throw from AddObject. Clear and the additions share
    // one lock, so a reader that takes it never meets a half-filled list.
    const auto unlock = qScopeGuard([this] { Unlock(); });
    Clear();
    for (auto &item : items)
        AddObject(std::move(item));
}

// --- TqzSrvUserList --------------------------------------------------------------

std::vector<std::unique_ptr<TqzBaseInfoObject>> TqzSrvUserList::ReadItems(TIBCConnection &connection) const
{
    std::vector<std::unique_ptr<TqzBaseInfoObject>> items;
    connection.StartTransaction();
    try {
        bool hasUseKey = false;
        {
            TIBCQuery probe(connection);
            // The condition is never true, so the statement serves only to learn the columns:
            // preparing it tells whether this database's table has UseKey.
            probe.SetSQL(QStringLiteral("select * from employees where 1=2"));
            probe.Prepare();
            hasUseKey = probe.FindField(QStringLiteral("UseKey")) != nullptr;
        }
        TIBCQuery query(connection);
        // UseKey stands for KeyNo as well: both are selected or neither, since naming a missing
        // column would make the whole statement fail.
        query.SetSQL(hasUseKey
                         ? QStringLiteral("select id_, code_, name_, CanLogin, Passwd, UseKey, KeyNo from Employees")
                         : QStringLiteral("select id_, code_, name_, CanLogin, Passwd from Employees"));
        for (query.Open(); !query.Eof(); query.Next()) {
            auto made = newItem(GetItemClass());
            auto *user = qobject_cast<TqzUserObject *>(made.get());
            if (!user)
                throw EqzError(QStringLiteral("用户列表的对象类不是用户对象！"));
            user->SetObjectId(query.FieldByName(QStringLiteral("ID_")).AsLargeInt());
            user->SetObjectCode(query.FieldByName(QStringLiteral("Code_")).AsString());
            user->SetObjectName(query.FieldByName(QStringLiteral("Name_")).AsString());
            // The built-in administrator may always log in.
            const TIBCField &canLogin = query.FieldByName(QStringLiteral("CanLogin"));
            // A null CanLogin counts as no. With CanLogin 0, user 5 is refused while user 0 is
            // still allowed.
            user->SetCanLogin((!canLogin.IsNull() && canLogin.AsInteger() == 1) || user->ObjectId() == 0);
            user->SetPassword(query.FieldByName(QStringLiteral("Passwd")).AsString());
            // Without the columns neither setter is called, and the user object keeps the values
            // it was made with.
            if (hasUseKey) {
                const TIBCField &useKey = query.FieldByName(QStringLiteral("UseKey"));
                user->SetUseKey(!useKey.IsNull() && useKey.AsInteger() == 1);
                user->SetKeyno(query.FieldByName(QStringLiteral("KeyNo")).AsString());
            }
            items.push_back(std::move(made));
        }
        query.Close();
        connection.Commit();
    } catch (...) {
        // The transaction may already be over when the error arrives; rolling back only an open
        // one lets the original error reach the caller.
        if (connection.InTransaction())
            connection.Rollback();
        throw;
    }
    return items;
}

// --- TqzSrvBaseInfoManager -------------------------------------------------------

TqzSrvBaseInfoManager::TqzSrvBaseInfoManager(const QString &profileName, TDAConnectionManager *connectionManager)
    : m_profileName(profileName), m_connectionManager(connectionManager)
{
    // Registration must come first, because the build walks the registered records. The build also
    // has to run in this body: during a base constructor the object is not yet a
    // TqzSrvBaseInfoManager, so the cast in GetManager would give nullptr and Refresh would throw.
    RegisterBaseInfoClass<TqzSrvPosList>();
    RegisterBaseInfoClass<TqzSrvUserList>();
    BuildBaseInfoList();
}

TqzSrvBaseInfoManager::~TqzSrvBaseInfoManager() = default;

void TqzSrvBaseInfoManager::BuildBaseInfoList()
{
    for (TqzBaseInfoMapRecord *record : Records()) {
        // Records that already have a list are skipped, so a repeated call fills only the gaps.
        if (record->List())
            continue;
        std::unique_ptr<TqzBaseInfoObjectList> list = TqzBaseInfoObjectList::Create(record->ListClass(), this);
        if (!list)
            throw EqzError(QStringLiteral("不能创建基本信息列表%1！")
                               .arg(QLatin1StringView(record->ListClass()->className())));
        // The list is read before the record receives it. If reading fails, the list is destroyed,
        // the record stays without one, and the error leaves the constructor, so no manager comes
        // into being.
        list->Refresh();
        record->SetList(std::move(list));
    }
}

// The first list that fails ends the loop with its error; lists after it keep the items they had.
void TqzSrvBaseInfoManager::Refresh()
{
    for (TqzBaseInfoMapRecord *record : Records())
        if (record->List())
            record->List()->Refresh();
}

void TqzSrvBaseInfoManager::RefreshBaseInfo(TqzBaseInfoType kind)
{
    if (TqzBaseInfoObjectList *list = GetBaseInfoList(kind))
        list->Refresh();
}

void TqzSrvBaseInfoManager::RefreshBaseInfo(TqzBaseInfoType kind, qint64 id)
{
    Q_UNUSED(id)
    GetBaseInfoList(kind);
}

void TqzSrvBaseInfoManager::RefreshBaseInfoByLogicalName(const QString &name)
{
    if (TqzSrvBaseInfoList *list = GetBaseInfoListByLogicalName(name))
        list->Refresh();
}

TqzSrvBaseInfoList *TqzSrvBaseInfoManager::GetBaseInfoListByLogicalName(const QString &name) const
{
    for (TqzBaseInfoMapRecord *record : Records()) {
        auto *list = qobject_cast<TqzSrvBaseInfoList *>(record->List());
        // The logical name is the table name, so "employees" finds a list on "Employees". An empty
        // name matches nothing, not even a list without a table. Where lists share a table, as
        // several kinds do with SYSCLASSES, the first record wins.
        if (list && !name.isEmpty() && list->GetTableName().compare(name, Qt::CaseInsensitive) == 0)
            return list;
    }
    return nullptr;
}

// --- registry --------------------------------------------------------------------

TqzSrvBaseInfoManager &ServerBaseInfoManager(const QString &profileName)
{
    using Registry = qzServerCoreInternal::TqzProfileRegistry<TqzSrvBaseInfoManager>;
    return Registry::Instance().FindOrMake(profileName, [&] {
        // The check precedes the construction, which already opens connections for the profile; an
        // unknown name thus ends in a clear error before any database work.
        if (!ServerObject().ProfileExists(profileName))
            throw EqzError(QStringLiteral("账套%1不存在！").arg(profileName));
        return std::make_unique<TqzSrvBaseInfoManager>(profileName, ServerFramework().ConnectionManager());
    });
}
