#include "qzDeltaGuard.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzPasswordHash.h"

#include "DADelta.h"
#include "DASchema.h"
#include "DATypes.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

#include <optional>

namespace {

const QString kId = QStringLiteral("ID_");
const QString kPasswd = QStringLiteral("PASSWD");

// The columns of EMPLOYEES that decide who logs in and with what rights.
const char *const kLoginColumns[] = {"ID_", "CANLOGIN", "PASSWD", "USEKEY", "KEYNO", "ACTOR_ID"};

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

// The key of the row a change finds: the old id of an update or delete,
// the new one of an insert.
QVariant rowId(const TDADelta &delta, int change)
{
    if (!delta.HasField(kId))
        return QVariant();
    return delta.Change(change).ChangeType == TDAChangeType::Insert ? delta.NewValue(change, kId)
                                                                    : delta.OldValue(change, kId);
}

struct StoredUser
{
    qint64 id;
    bool canLogin;
};

} // namespace

TqzDeltaGuard::TqzDeltaGuard(TIBCConnection &connection, const TDASchema &schema, qint64 userId)
    : m_connection(connection), m_schema(schema), m_userId(userId)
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

void TqzDeltaGuard::Check(const QList<TDADelta *> &deltas)
{
    m_passwords.clear();
    for (const TDADelta *delta : deltas) {
        if (delta->IsEmpty())
            continue;
        const QString table = TargetOf(*delta);
        if (table == QLatin1String("EMPLOYEEPASSWD"))
            throw EqzError(QStringLiteral("密码只能通过“修改密码”设置！"));
        if (IsPermitTable(table) && !isAdministrator())
            throw EqzError(QStringLiteral("只有系统管理员才能设置用户权限！"));
        if (table == QLatin1String("EMPLOYEES"))
            checkEmployees(*delta);
        else if (table == QLatin1String("GOODS"))
            checkGoods(*delta);
        else if (table == QLatin1String("VIPCARD"))
            notePasswords(*delta);
        else if (table.startsWith(QLatin1String("PROMOTION")) && table != QLatin1String("PROMOTION_IDS"))
            checkPromotions(*delta);
    }
}

void TqzDeltaGuard::checkEmployees(const TDADelta &delta)
{
    TIBCQuery stored(m_connection);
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

    for (int i = 0; i < delta.Count(); ++i) {
        const TDAChangeType type = delta.Change(i).ChangeType;
        if (type == TDAChangeType::Insert) {
            // A new employee: no role, key or password from anyone but the
            // administrator (the check constraint keeps PASSWD empty in any
            // case). Without a password row he cannot log in yet.
            if (isAdministrator())
                continue;
            const auto set = [&](const char *field) {
                return delta.HasField(QLatin1String(field)) && !isEmptyValue(delta.NewValue(i, QLatin1String(field)));
            };
            if (set("ACTOR_ID") || set("PASSWD") || set("KEYNO")
                || (delta.HasField(QStringLiteral("USEKEY")) && !isZeroOrNull(delta.NewValue(i, QStringLiteral("USEKEY")))))
                throw EqzError(kLoginSettingsText);
            continue;
        }

        const std::optional<StoredUser> user = storedUser(rowId(delta, i));
        const bool administratorsRow = user && user->id == Administrator;
        if (type == TDAChangeType::Delete) {
            if (administratorsRow)
                throw EqzError(QStringLiteral("不能删除超级用户！"));
            if (user && user->canLogin && !isAdministrator())
                throw EqzError(QStringLiteral("只有系统管理员才能删除可以登录系统的用户！"));
            continue;
        }

        // An update.
        if (administratorsRow) {
            if (changes(delta, i, kId))
                throw EqzError(QStringLiteral("不能修改超级用户的编号！"));
            if (changes(delta, i, QStringLiteral("CANLOGIN")) && isZeroOrNull(delta.NewValue(i, QStringLiteral("CANLOGIN"))))
                throw EqzError(QStringLiteral("不能禁止超级用户登录系统！"));
        }
        if (isAdministrator())
            continue;
        if (user && user->id != m_userId && (user->canLogin || administratorsRow))
            throw EqzError(QStringLiteral("只有系统管理员才能修改其他可以登录系统的用户！"));
        for (const char *column : kLoginColumns)
            if (changes(delta, i, QLatin1String(column)))
                throw EqzError(kLoginSettingsText);
    }
}

void TqzDeltaGuard::checkPromotions(const TDADelta &delta)
{
    // A promotion or a row of its lists is written as SavePromotion writes
    // it; a promotion goes, with its lists, as DeletePromotion deletes it.
    const bool head = TargetOf(delta) == QLatin1String("PROMOTION");
    bool deletes = false;
    bool writes = false;
    for (int i = 0; i < delta.Count(); ++i)
        (head && delta.Change(i).ChangeType == TDAChangeType::Delete ? deletes : writes) = true;
    if (deletes)
        RequireActionPermit(m_connection, m_userId, qzGuardedActions::DeletePromotion);
    if (writes)
        RequireActionPermit(m_connection, m_userId, qzGuardedActions::SavePromotion);
}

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

void TqzDeltaGuard::notePasswords(const TDADelta &delta)
{
    if (!delta.HasField(kPasswd))
        return;
    for (int i = 0; i < delta.Count(); ++i) {
        const TDADeltaChange &change = delta.Change(i);
        if (change.ChangeType == TDAChangeType::Delete)
            continue;
        const QVariant sent = delta.NewValue(i, kPasswd);
        const bool set = change.ChangeType == TDAChangeType::Insert ? !isEmptyValue(sent) : changes(delta, i, kPasswd);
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
