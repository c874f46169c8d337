#include "qzDeltaGuard.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzIssuedIds.h"
#include "qzPasswordHash.h"

#include "DABusinessProcessor.h"
#include "DADelta.h"
#include "DASchema.h"
#include "DATypes.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include <QtCore/QSet>

#include <optional>

namespace {

const QString kId = QStringLiteral("ID_");
const QString kPasswd = QStringLiteral("PASSWD");

// The columns of EMPLOYEES that decide who logs in and with what rights.
const char *const kLoginColumns[] = {"ID_", "CANLOGIN", "PASSWD", "USEKEY", "KEYNO", "ACTOR_ID"};
// What another user than the administrator writes of an employee: the
// person, not his login. The stamps are the server's.
const char *const kEmployeeColumns[] = {"CD_", "MD_", "NAME_", "PY_", "CODE_", "DEPARTMENT_ID", "SHOP_ID", "SEX",
                                        "BIRTHDAY", "IDCARDCODE", "TELEPHONE", "MOBILPHONE", "ADDRESS", "EMAIL",
                                        "DUTY", "STOPED", "POSINDEX", "REMARK", "P0", "P1", "P2", "P3", "P4", "P5",
                                        "P6", "P7", "P8", "P9"};

const QString kLoginSettingsText = QStringLiteral("只有系统管理员才能设置职员的登录权限、密码、加密狗、角色和编号！");

bool isEmptyValue(const QVariant &value)
{
    return TDAValue::IsNull(value) || value.toString().trimmed().isEmpty();
}

bool isZeroOrNull(const QVariant &value)
{
    return TDAValue::IsNull(value) || value.toLongLong() == 0;
}

// Whether the change sets the field to another value than the client read.
bool changes(const TDADelta &delta, int change, const QString &field)
{
    return delta.HasField(field)
        && !TDAValue::Equal(delta.OldValue(change, field), delta.NewValue(change, field));
}

// The fields the change writes: for an insert those it gives a value, for
// an update those whose value it changes, for a delete none.
QStringList writtenFields(const TDADelta &delta, int change)
{
    QStringList fields;
    const TDAChangeType type = delta.Change(change).ChangeType;
    if (type == TDAChangeType::Delete)
        return fields;
    for (const TDAFieldDef &f : delta.Fields()) {
        if (type == TDAChangeType::Insert ? !TDAValue::IsNull(delta.NewValue(change, f.Name)) : changes(delta, change, f.Name))
            fields << f.Name.toUpper();
    }
    return fields;
}

// The key of the row a change finds: the old id of an update or delete,
// the new one of an insert.
QVariant rowId(const TDADelta &delta, int change)
{
    if (!delta.HasField(kId))
        return QVariant();
    return delta.Change(change).ChangeType == TDAChangeType::Insert ? delta.NewValue(change, kId)
                                                                    : delta.OldValue(change, kId);
}

QString kindText(TDAChangeType type)
{
    switch (type) {
    case TDAChangeType::Insert: return QStringLiteral("新增");
    case TDAChangeType::Update: return QStringLiteral("修改");
    case TDAChangeType::Delete: return QStringLiteral("删除");
    }
    return QString();
}

// The columns of a table: a field of a dataset that is none (a joined or
// computed one) is never written.
QSet<QString> tableColumns(TIBCConnection &connection, const QString &table)
{
    QSet<QString> columns;
    TIBCQuery fields(connection);
    fields.SetSQL(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABLE"));
    fields.ParamByName(QStringLiteral("TABLE")).SetAsString(table);
    for (fields.Open(); !fields.Eof(); fields.Next())
        columns.insert(fields.Field(0).AsString().toUpper());
    fields.Close();
    return columns;
}

struct StoredUser
{
    qint64 id;
    bool canLogin;
};

} // namespace

TqzDeltaGuard::TqzDeltaGuard(TIBCConnection &connection, const TDASchema &schema, qint64 userId,
                             const QString &clientUser, const TqzIssuedIds *issued,
                             const TqzDeltaAuthorities &authorities)
    : m_connection(connection), m_schema(schema), m_userId(userId), m_clientUser(clientUser.trimmed().toUpper()),
      m_issued(issued), m_authorities(authorities)
{
}

QString TqzDeltaGuard::TargetOf(const TDADelta &delta) const
{
    const TDASchemaDataTable *definition = m_schema.FindDataset(delta.LogicalName());
    if (!definition)
        return QString();
    QString table = definition->TargetTable.trimmed();
    if (table.size() >= 2 && table.startsWith(u'"') && table.endsWith(u'"'))
        return table.mid(1, table.size() - 2);
    return table.toUpper();
}

bool TqzDeltaGuard::IsPermitTable(const QString &table)
{
    for (const char *name : {"PERMIT", "PERMIT_SHOP", "PERMIT_STOREHOUSE", "USERPERMIT", "PRICEPERMIT", "DISCPERMIT"})
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const TqzDeltaAuthority *TqzDeltaGuard::authorityOf(const QString &table) const
{
    for (const TqzDeltaAuthority &authority : m_authorities)
        if (!table.isEmpty() && authority.Table.compare(table, Qt::CaseInsensitive) == 0)
            return &authority;
    return nullptr;
}

void TqzDeltaGuard::Check(const QList<TDADelta *> &deltas)
{
    m_passwords.clear();
    for (TDADelta *delta : deltas) {
        if (delta->IsEmpty())
            continue;
        const QString table = TargetOf(*delta);
        checkColumnNames(*delta);
        if (const TqzDeltaAuthority *authority = authorityOf(table)) {
            authority->Check(*delta);
        } else {
            if (table == QLatin1String("VIPCARD"))
                takePasswords(*delta);
            else if (table == QLatin1String("GOODS"))
                checkGoods(*delta);
            checkGrants(*delta, table);
        }
        checkNewIds(*delta, table);
    }
}

// The ids of a table keyed by its one column ID_ are drawn from
// GEN_QUILLMERE_ID: a row a client makes there (or renumbers) takes an id
// the server gave the session. One a client chose ahead of the generator
// would make every later save that draws it fail on the row, one another
// session was given that session's save. Tables keyed otherwise (by a pair
// of ids, by their owner's id, by a name) hold no id of the generator's.
void TqzDeltaGuard::checkNewIds(const TDADelta &delta, const QString &table)
{
    QList<int> made;
    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        if (type == TDAChangeType::Insert || (type == TDAChangeType::Update && changes(delta, i, kId)))
            made << i;
    }
    if (made.isEmpty() || !keyedById(table))
        return;
    for (const int i : made) {
        const QVariant id = delta.HasField(kId) ? delta.NewValue(i, kId) : QVariant();
        if (TDAValue::IsNull(id))
            throw EqzError(QStringLiteral("表“%1”的新数据没有编号！").arg(table));
        if (!m_issued || !m_issued->Contains(id.toLongLong()))
            throw EqzError(QStringLiteral("表“%1”的新编号%2不是服务器分配的编号！").arg(table).arg(id.toLongLong()));
    }
}

bool TqzDeltaGuard::keyedById(const QString &table)
{
    const auto known = m_keyedById.constFind(table);
    if (known != m_keyedById.constEnd())
        return *known;
    QStringList key;
    TIBCQuery segments(m_connection);
    segments.SetSQL(QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                                   "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                   "WHERE C.RDB$RELATION_NAME = :TABLE AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    segments.ParamByName(QStringLiteral("TABLE")).SetAsString(table);
    for (segments.Open(); !segments.Eof(); segments.Next())
        key << segments.Field(0).AsString().toUpper();
    segments.Close();
    const bool byId = key == QStringList{kId};
    m_keyedById.insert(table, byId);
    return byId;
}

// Every check of a delta, here and in the operations, reads its fields by
// the names of the columns they are written to: the grants, the columns of
// who logs in, a card's password, a bill's status. So a field is written
// only to the column of its own name; a dataset that reads a column of its
// target table under another name does not write it.
void TqzDeltaGuard::checkColumnNames(const TDADelta &delta)
{
    const TDASchemaDataTable *definition = m_schema.FindDataset(delta.LogicalName());
    if (!definition || definition->TargetTable.trimmed().isEmpty())
        return; // nothing is written (checkGrants refuses it)
    const QString dataset = definition->Name.toUpper();
    auto columns = m_targetColumns.find(dataset);
    if (columns == m_targetColumns.end()) {
        QHash<QString, QString> fields;
        for (const TDATargetColumn &c :
             TDABusinessProcessor::TargetColumns(m_connection, m_connection.DefaultTransaction(), *definition))
            fields.insert(c.field.toUpper(), c.writable ? c.column : QString());
        columns = m_targetColumns.insert(dataset, fields);
    }
    for (const TDAFieldDef &f : delta.Fields())
        if (!columns->contains(f.Name.toUpper()))
            throw EqzError(QStringLiteral("数据集“%1”没有字段“%2”，不能保存！").arg(delta.LogicalName(), f.Name));
    for (int i = 0; i < delta.Count(); ++i) {
        for (const QString &field : writtenFields(delta, i)) {
            const QString column = columns->value(field);
            if (!column.isEmpty() && column != field)
                throw EqzError(QStringLiteral("数据集“%1”的字段“%2”是表“%3”的字段“%4”的别名，不能通过别名保存！")
                                   .arg(delta.LogicalName(), field, TargetOf(delta), column));
        }
    }
}

// The client user's grants on the table, as the engine keeps them for him
// and for everyone (PUBLIC): the kinds of change (I, U, D) granted on the
// whole table, and the columns granted for updates.
void TqzDeltaGuard::checkGrants(const TDADelta &delta, const QString &table)
{
    if (table.isEmpty())
        throw EqzError(QStringLiteral("数据集“%1”没有可以保存的表，不能保存！").arg(delta.LogicalName()));
    QSet<QString> kinds;
    QSet<QString> updatable;
    {
        TIBCQuery grants(m_connection);
        grants.SetSQL(QStringLiteral("SELECT TRIM(RDB$PRIVILEGE), TRIM(RDB$FIELD_NAME) FROM RDB$USER_PRIVILEGES "
                                     "WHERE RDB$RELATION_NAME = :TABLE AND RDB$OBJECT_TYPE = 0 "
                                     "AND RDB$USER IN (:CLIENTUSER, 'PUBLIC') AND RDB$PRIVILEGE IN ('I', 'U', 'D')"));
        grants.ParamByName(QStringLiteral("TABLE")).SetAsString(table);
        grants.ParamByName(QStringLiteral("CLIENTUSER")).SetAsString(m_clientUser);
        for (grants.Open(); !grants.Eof(); grants.Next()) {
            const QString kind = grants.Field(0).AsString();
            const QString column = grants.Field(1).IsNull() ? QString() : grants.Field(1).AsString();
            if (column.isEmpty())
                kinds << kind;
            else if (kind == QLatin1String("U"))
                updatable << column.toUpper();
        }
        grants.Close();
    }

    std::optional<QSet<QString>> columns;
    const auto isColumn = [&](const QString &field) {
        if (!columns)
            columns = tableColumns(m_connection, table);
        return columns->contains(field);
    };

    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        const QString kind = type == TDAChangeType::Insert ? QStringLiteral("I")
                             : type == TDAChangeType::Update ? QStringLiteral("U")
                                                            : QStringLiteral("D");
        if (kinds.contains(kind))
            continue;
        if (type == TDAChangeType::Update && !updatable.isEmpty()) {
            for (const QString &field : writtenFields(delta, i))
                if (!updatable.contains(field) && isColumn(field))
                    throw EqzError(QStringLiteral("不能直接修改表“%1”的字段“%2”，请通过相应的功能操作！").arg(table, field));
            continue;
        }
        // An update that changes nothing writes nothing.
        if (type == TDAChangeType::Update && writtenFields(delta, i).isEmpty())
            continue;
        throw EqzError(QStringLiteral("不能直接%1表“%2”的数据，请通过相应的功能操作！").arg(kindText(type), table));
    }
}

namespace {

// Sets the transaction's context variable that makes the guard triggers
// take its writes as the user's (no user: as the server's).
void setClientRights(TIBCConnection &connection, std::optional<qint64> userId)
{
    TIBCQuery set(connection);
    set.SetSQL(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', :NAME, :VALUE) FROM RDB$DATABASE"));
    set.ParamByName(QStringLiteral("NAME")).SetAsString(TqzDeltaGuard::ClientRightsVariable);
    if (userId)
        set.ParamByName(QStringLiteral("VALUE")).SetAsString(QString::number(*userId));
    else
        set.ParamByName(QStringLiteral("VALUE")).Clear();
    set.Open();
    set.Close();
}

// The connection's property that holds the user it was last recorded for.
const char *const kRecordedUser = "qzClientUser";

} // namespace

void TqzDeltaGuard::assume(bool client)
{
    if (client == m_client)
        return;
    setClientRights(m_connection, client ? std::optional<qint64>(m_userId) : std::nullopt);
    m_client = client;
}

TqzClientRights::TqzClientRights(TIBCConnection &connection, qint64 userId) : m_connection(connection)
{
    setClientRights(m_connection, userId);
}

TqzClientRights::~TqzClientRights()
{
    try {
        setClientRights(m_connection, std::nullopt);
    } catch (...) {
        // a transaction that failed this far is rolled back by its owner
    }
}

qint64 TqzDeltaGuard::AttachmentOf(TIBCConnection &connection)
{
    TIBCQuery which(connection);
    which.SetSQL(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    which.Open();
    const qint64 attachment = which.Field(0).AsLargeInt();
    which.Close();
    return attachment;
}

void TqzDeltaGuard::WriteCommitted(TIBCConnection &server, const std::function<void(TIBCQuery &)> &write)
{
    TIBCTransaction own(server);
    own.StartTransaction();
    try {
        TIBCQuery query(server);
        query.SetTransaction(&own);
        write(query);
        own.Commit();
    } catch (...) {
        if (own.Active())
            own.Rollback();
        throw;
    }
}

void TqzDeltaGuard::KeepMaker(TDADelta &delta, int row, const QString &field, qint64 userId, const QString &refusal)
{
    const TDAChangeType change = delta.Change(row).ChangeType;
    if (change == TDAChangeType::Delete || !delta.HasField(field))
        return;
    const QVariant maker = delta.NewValue(row, field);
    if (change == TDAChangeType::Insert && TDAValue::IsNull(maker))
        delta.SetNewValue(row, field, userId);
    else if (change == TDAChangeType::Insert ? maker.toLongLong() != userId
                                             : !TDAValue::Equal(maker, delta.OldValue(row, field)))
        throw EqzError(refusal);
}

void TqzDeltaGuard::RecordClientUser(TIBCConnection &server, TIBCConnection &client, qint64 userId)
{
    const QVariant recorded = client.property(kRecordedUser);
    if (recorded.isValid() && recorded.toLongLong() == userId)
        return;
    client.setProperty(kRecordedUser, QVariant());
    const qint64 attachment = AttachmentOf(client);
    WriteCommitted(server, [&](TIBCQuery &record) {
        record.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_SETCLIENTATTACHMENT(:ATTACHMENT, :USERID)"));
        record.ParamByName(QStringLiteral("ATTACHMENT")).SetAsLargeInt(attachment);
        record.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(userId);
        record.ExecSQL();
    });
    client.setProperty(kRecordedUser, userId);
}

void TqzDeltaGuard::Applying(const TDADelta &delta)
{
    assume(!authorityOf(TargetOf(delta)));
}

void TqzDeltaGuard::Abandon()
{
    m_passwords.clear();
    try {
        assume(false);
    } catch (...) {
        // a transaction that failed this far is rolled back by its owner
    }
}

// --- what operations answer for ---------------------------------------------------------

void TqzDeltaGuard::CheckEmployees(TIBCConnection &connection, qint64 userId, const TDADelta &delta)
{
    const bool administrator = userId == Administrator;
    TIBCQuery stored(connection);
    stored.SetSQL(QStringLiteral("SELECT ID_, CANLOGIN FROM EMPLOYEES WHERE ID_ = :ID"));
    // The row as it is stored, found by the key the change will use.
    const auto storedUser = [&](const QVariant &id) -> std::optional<StoredUser> {
        if (TDAValue::IsNull(id))
            return std::nullopt;
        stored.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id.toLongLong());
        stored.Open();
        std::optional<StoredUser> user;
        if (!stored.Eof())
            user = StoredUser{stored.Field(0).AsLargeInt(), stored.Field(1).AsInteger() != 0};
        stored.Close();
        return user;
    };
    const auto employeeColumn = [](const QString &field) {
        for (const char *column : kEmployeeColumns)
            if (field == QLatin1String(column))
                return true;
        return false;
    };
    const auto loginColumn = [](const QString &field) {
        for (const char *column : kLoginColumns)
            if (field == QLatin1String(column))
                return true;
        return false;
    };
    const QSet<QString> columns = tableColumns(connection, QStringLiteral("EMPLOYEES"));
    const auto written = [&](int change) {
        QStringList fields = writtenFields(delta, change);
        fields.removeIf([&](const QString &field) { return !columns.contains(field); });
        return fields;
    };

    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        if (type == TDAChangeType::Insert) {
            // A new employee: no role, key or password from anyone but the
            // administrator (the check constraint keeps PASSWD empty in any
            // case). Without a password row he cannot log in yet.
            if (administrator)
                continue;
            RequireActionPermit(connection, userId, qzGuardedActions::NewEmployee);
            for (const QString &field : written(i)) {
                if (field == QLatin1String("ID_") || employeeColumn(field))
                    continue;
                if (field == QLatin1String("CANLOGIN") || (field == QLatin1String("USEKEY") && isZeroOrNull(delta.NewValue(i, field)))
                    || (loginColumn(field) && isEmptyValue(delta.NewValue(i, field))))
                    continue;
                if (loginColumn(field))
                    throw EqzError(kLoginSettingsText);
                throw EqzError(QStringLiteral("不能直接修改表“EMPLOYEES”的字段“%1”，请通过相应的功能操作！").arg(field));
            }
            continue;
        }

        const std::optional<StoredUser> user = storedUser(rowId(delta, i));
        const bool administratorsRow = user && user->id == Administrator;
        if (type == TDAChangeType::Delete) {
            if (administratorsRow)
                throw EqzError(QStringLiteral("不能删除超级用户！"));
            if (administrator)
                continue;
            if (user && user->canLogin)
                throw EqzError(QStringLiteral("只有系统管理员才能删除可以登录系统的用户！"));
            RequireActionPermit(connection, userId, qzGuardedActions::DeleteEmployee);
            continue;
        }

        // An update.
        if (administratorsRow) {
            if (changes(delta, i, kId))
                throw EqzError(QStringLiteral("不能修改超级用户的编号！"));
            if (changes(delta, i, QStringLiteral("CANLOGIN")) && isZeroOrNull(delta.NewValue(i, QStringLiteral("CANLOGIN"))))
                throw EqzError(QStringLiteral("不能禁止超级用户登录系统！"));
        }
        if (administrator)
            continue;
        const QStringList fields = written(i);
        if (fields.isEmpty())
            continue;
        for (const QString &field : fields) {
            if (loginColumn(field))
                throw EqzError(kLoginSettingsText);
            if (!employeeColumn(field))
                throw EqzError(QStringLiteral("不能直接修改表“EMPLOYEES”的字段“%1”，请通过相应的功能操作！").arg(field));
        }
        if (user && user->id != userId && (user->canLogin || administratorsRow))
            throw EqzError(QStringLiteral("只有系统管理员才能修改其他可以登录系统的用户！"));
        if (!user || user->id != userId)
            RequireActionPermit(connection, userId, qzGuardedActions::EditEmployee);
    }
}

void TqzDeltaGuard::CheckPermits(qint64 userId)
{
    if (userId != Administrator)
        throw EqzError(QStringLiteral("只有系统管理员才能设置用户权限！"));
}

void TqzDeltaGuard::CheckPromotions(TIBCConnection &connection, qint64 userId, const TDADelta &delta, bool head)
{
    // A promotion or a row of its lists is written as SavePromotion writes
    // it; a promotion goes, with its lists, as DeletePromotion deletes it.
    bool deletes = false;
    bool writes = false;
    for (int i = 0; i < delta.Count(); ++i)
        (head && delta.Change(i).ChangeType == TDAChangeType::Delete ? deletes : writes) = true;
    if (deletes)
        RequireActionPermit(connection, userId, qzGuardedActions::DeletePromotion);
    if (writes)
        RequireActionPermit(connection, userId, qzGuardedActions::SavePromotion);
}

TqzDeltaAuthorities TqzDeltaGuard::EmployeeAuthority(TIBCConnection &connection, qint64 userId)
{
    return {{QStringLiteral("EMPLOYEES"), [&connection, userId](TDADelta &delta) { CheckEmployees(connection, userId, delta); }}};
}

TqzDeltaAuthorities TqzDeltaGuard::PermitAuthorities(qint64 userId)
{
    TqzDeltaAuthorities authorities;
    for (const char *table : {"PERMIT", "PERMIT_SHOP", "PERMIT_STOREHOUSE", "USERPERMIT", "PRICEPERMIT", "DISCPERMIT"})
        authorities.append({QLatin1String(table), [userId](TDADelta &) { CheckPermits(userId); }});
    return authorities;
}

TqzDeltaAuthorities TqzDeltaGuard::PromotionAuthorities(TIBCConnection &connection, qint64 userId)
{
    TqzDeltaAuthorities authorities;
    for (const char *table : {"PROMOTION", "PROMOTIONWITHGOODS", "PROMOTIONWITHPARTNER", "PROMOTIONWITHSTOREHOUSE"}) {
        const bool head = QByteArray(table) == "PROMOTION";
        authorities.append({QLatin1String(table), [&connection, userId, head](TDADelta &delta) {
                                CheckPromotions(connection, userId, delta, head);
                            }});
    }
    return authorities;
}

// --- goods and cards -------------------------------------------------------------------

void TqzDeltaGuard::checkGoods(const TDADelta &delta)
{
    const QString costEcc = QStringLiteral("COSTECC");
    if (!delta.HasField(costEcc))
        return;
    for (int i = 0; i < delta.Count(); ++i) {
        if (delta.Change(i).ChangeType != TDAChangeType::Update || !changes(delta, i, costEcc))
            continue;
        const QVariant id = rowId(delta, i);
        if (TDAValue::IsNull(id))
            continue;
        // The goods' stock was valued by the method it has: another method
        // would value what is in stock anew.
        TIBCQuery check(m_connection);
        check.SetSQL(QStringLiteral("SELECT ACANCHANGE, AMESSAGE FROM P_CANCHANGE_COSTECC(:AGOODSID)"));
        check.ParamByName(QStringLiteral("AGOODSID")).SetAsLargeInt(id.toLongLong());
        check.Open();
        if (!check.Eof() && check.Field(0).AsInteger() != 1)
            throw EqzError(check.Field(1).AsString());
    }
}

void TqzDeltaGuard::takePasswords(TDADelta &delta)
{
    if (!delta.HasField(kPasswd))
        return;
    for (int i = 0; i < delta.Count(); ++i) {
        const TDADeltaChange &change = delta.Change(i);
        if (change.ChangeType == TDAChangeType::Delete)
            continue;
        const QVariant sent = delta.NewValue(i, kPasswd);
        const bool set = change.ChangeType == TDAChangeType::Insert ? !isEmptyValue(sent) : changes(delta, i, kPasswd);
        // The card's password column holds nothing but the mask: what the
        // client sent never reaches it.
        if (change.ChangeType == TDAChangeType::Insert)
            delta.SetNewValue(i, kPasswd, QVariant());
        else
            delta.SetNewValue(i, kPasswd, delta.OldValue(i, kPasswd));
        if (!set)
            continue;
        // The card as it is once the change is applied.
        const QVariant id = delta.HasField(kId) && !TDAValue::IsNull(delta.NewValue(i, kId)) ? delta.NewValue(i, kId)
                                                                                            : rowId(delta, i);
        if (TDAValue::IsNull(id))
            throw EqzError(QStringLiteral("VIP卡没有编号，不能设置密码！"));
        m_passwords.push_back({&delta, i, id.toLongLong(), TDAValue::IsNull(sent) ? QString() : sent.toString()});
    }
}

void TqzDeltaGuard::StoreVipPassword(TIBCConnection &connection, qint64 cardId, const QString &hash)
{
    TIBCQuery kept(connection);
    if (hash.isEmpty()) {
        kept.SetSQL(QStringLiteral("DELETE FROM VIPCARDPASSWD WHERE VIPCARD_ID = :ID"));
    } else {
        kept.SetSQL(QStringLiteral("UPDATE OR INSERT INTO VIPCARDPASSWD (VIPCARD_ID, PASSWD) VALUES (:ID, :PASSWD) "
                                   "MATCHING (VIPCARD_ID)"));
        kept.ParamByName(QStringLiteral("PASSWD")).SetAsString(hash);
    }
    kept.ParamByName(QStringLiteral("ID")).SetAsLargeInt(cardId);
    kept.ExecSQL();
    TIBCQuery card(connection);
    card.SetSQL(QStringLiteral("UPDATE VIPCARD SET PASSWD = :PASSWD WHERE ID_ = :ID"));
    if (hash.isEmpty())
        card.ParamByName(QStringLiteral("PASSWD")).Clear();
    else
        card.ParamByName(QStringLiteral("PASSWD")).SetAsString(VipPasswordMask);
    card.ParamByName(QStringLiteral("ID")).SetAsLargeInt(cardId);
    card.ExecSQL();
}

void TqzDeltaGuard::Finish(const QList<TDADelta *> &deltas)
{
    assume(false);
    if (m_passwords.empty())
        return;
    for (const VipPassword &p : m_passwords)
        StoreVipPassword(m_connection, p.cardId,
                         p.password.isEmpty() ? QString() : TqzPasswordHash::StoredForm(p.password));
    // The client reads back what a read would give it, never the text it
    // sent nor the hash.
    for (TDADelta *delta : deltas) {
        for (const VipPassword &p : m_passwords) {
            if (p.delta == delta)
                delta->SetNewValue(p.change, kPasswd, p.password.isEmpty() ? QString() : VipPasswordMask);
        }
    }
    m_passwords.clear();
}
