#include "dbcComp_Rol.h"

#include "dbcCustomObjs.h"

TRolData::TRolData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocRole;
}

QString TRolData::Def() const
{
    QString text;
    if (!Owner.isEmpty())
        text = QStringLiteral("/* Role: ") + ObjName + QStringLiteral(", Owner: ") + Owner + QStringLiteral(" */\r\n");
    return text + QStringLiteral("CREATE ROLE ") + QuoteIdent(ObjName);
}

QString TRolData::DropDef() const
{
    return QStringLiteral("DROP ROLE ") + QuoteIdent(ObjName);
}

QString TRolData::ObjKeyDef() const
{
    switch (UserType) {
    case usrLgn: return QStringLiteral("Login: ") + ObjName;
    case usrUsr: return QStringLiteral("User: ") + ObjName;
    default: return QStringLiteral("Role: ") + ObjName;
    }
}

TGntData::TGntData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocGrant;
}

QString TGntData::PrivilegeWords() const
{
    if (Privileges.contains(gntAll))
        return QStringLiteral("ALL");
    QStringList words;
    if (ObjectType == 0 || ObjectType == 1 || ObjectType == -1) {
        const TGrantPrivilegeSet all{gntInsert, gntUpdate, gntDelete, gntSelect, gntReferences};
        if (Privileges == all) {
            words << QStringLiteral("ALL");
        } else {
            const std::pair<TGrantPrivilege, const char *> order[] = {
                {gntDelete, "DELETE"},        {gntInsert, "INSERT"},
                {gntSelect, "SELECT"},        {gntUpdate, "UPDATE"},
                {gntReferences, "REFERENCES"}, {gntTruncateTable, "TRUNCATE TABLE"},
                {gntUpdateStatistics, "UPDATE STATISTICS"}, {gntDeleteStatistics, "DELETE STATISTICS"}};
            for (const auto &[p, word] : order)
                if (Privileges.contains(p))
                    words << QLatin1String(word);
        }
    }
    if (Privileges.contains(gntExecute))
        words << QStringLiteral("EXECUTE");
    return words.join(QStringLiteral(", "));
}

QString TGntData::Def() const
{
    if (ObjectType == 13)
        return QStringLiteral("GRANT ") + QuoteIdent(ObjectName) + QStringLiteral(" TO ") + QuoteIdent(Grantee) +
               (GrantOption == 1 ? QStringLiteral(" WITH ADMIN OPTION") : QString());
    QString text = QStringLiteral("GRANT ") + PrivilegeWords();
    if (!Columns.isEmpty()) {
        QStringList cols;
        for (const QString &c : Columns)
            cols << QuoteIdent(c);
        text += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
    }
    if (!ObjectName.isEmpty())
        text += QStringLiteral(" ON ") + (ObjectType == 5 ? QStringLiteral("PROCEDURE ") : QString()) +
                QuoteIdent(ObjectName);
    QString prefix;
    switch (GranteeType) {
    case 1: prefix = QStringLiteral("VIEW "); break;
    case 2: prefix = QStringLiteral("TRIGGER "); break;
    case 5: prefix = QStringLiteral("PROCEDURE "); break;
    default: break;
    }
    text += QStringLiteral(" TO ") + prefix + QuoteIdent(Grantee);
    if (GrantOption == 1)
        text += QStringLiteral(" WITH GRANT OPTION");
    return text;
}

QString TGntData::DropDef() const
{
    QString text = Def();
    text.replace(0, 5, QStringLiteral("REVOKE"));
    const qsizetype to = text.lastIndexOf(QStringLiteral(" TO "));
    if (to >= 0)
        text.replace(to, 4, QStringLiteral(" FROM "));
    text.remove(QStringLiteral(" WITH GRANT OPTION"));
    text.remove(QStringLiteral(" WITH ADMIN OPTION"));
    return text;
}

// Keyed by its text in dialect 1 (no quoted names) on every dialect.
QString TGntData::ObjKeyDef() const
{
    return DefWithUnquotedNames();
}
