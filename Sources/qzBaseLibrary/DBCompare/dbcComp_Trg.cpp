#include "dbcComp_Trg.h"

#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

namespace {

QString EventWord(int bits)
{
    switch (bits & 3) {
    case 1: return QStringLiteral("INSERT");
    case 2: return QStringLiteral("UPDATE");
    case 3: return QStringLiteral("DELETE");
    default: return QString();
    }
}

} // namespace

TTrgData::TTrgData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocTrigger;
}

void TTrgData::SetOwnName(const QString &Name)
{
    if ((Name != OwnName || !OwnObj) && Objs) {
        const QString key = GetDatabaseType() == dbSybaseASA ? OwnerName + u'.' + Name : Name;
        OwnObj = Objs->FindObj(okTables, key);
        if (!OwnObj)
            OwnObj = Objs->FindObj(okViews, key);
    }
    OwnName = Name;
}

// Firebird codes a trigger's time in the lowest bit (odd: before) and up to
// three events in the bit pairs of the code plus one.
QString TTrgData::TrgTypStr() const
{
    if (OwnName == QLatin1String("DATABASE"))
        return QStringLiteral("ON ") + DbEvent + CRLF;
    QString text = (TrgType % 2 == 1) ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ");
    const int code = TrgType + 1;
    text += EventWord(code >> 1);
    for (int shift : {3, 5}) {
        const QString word = EventWord(code >> shift);
        if (!word.isEmpty())
            text += QStringLiteral(" OR ") + word;
    }
    return text;
}

QString TTrgData::HeaderDef() const
{
    QString text = QStringLiteral("CREATE TRIGGER ") + QuoteIdent(ObjName);
    if (OwnName == QLatin1String("DATABASE"))
        text += CRLF;
    else
        text += QStringLiteral(" FOR ") + QuoteIdent(OwnName) + CRLF;
    text += Active ? QStringLiteral("ACTIVE ") : QStringLiteral("INACTIVE ");
    text += TrgTypStr();
    text += QStringLiteral(" POSITION ") + QString::number(Position) + u' ' + CRLF;
    return text;
}

QString TTrgData::Def() const
{
    return HeaderDef() + Body;
}

QString TTrgData::EmptyBody() const
{
    if (GetDatabaseType() == dbMSSQL)
        return QStringLiteral(" declare @i integer;") + CRLF + QStringLiteral("begin set @i = 0; end");
    return QStringLiteral(" AS Declare variable I integer;") + CRLF + QStringLiteral("BEGIN I = 0; END");
}

QString TTrgData::EmptyDef() const
{
    return HeaderDef() + EmptyBody();
}

QString TTrgData::AlterDef() const
{
    return QStringLiteral("ALTER TRIGGER ") + QuoteIdent(ObjName) + CRLF + Body;
}

QString TTrgData::DropDef() const
{
    return QStringLiteral("DROP TRIGGER ") + QuoteIdent(ObjName);
}

void TTrgData::SetRestoreBody(bool Value)
{
    RestoreBody = Value;
    if (auto ref = dynamic_cast<TTrgData *>(RefObj))
        ref->RestoreBody = Value;
}

void TTrgData::AssignEmptyBody()
{
    if (!GetObjCreated() || Body == EmptyBody())
        return;
    Body = EmptyBody();
    for (auto &link : DependsOn)
        link->Active = false;
    if (auto m = dynamic_cast<TTrgData *>(FindInMaster(okTriggers, ObjName)))
        m->SetRestoreBody(true);
    if (TCustomSQLExec *exec = GetSQLExec())
        exec->Add(AlterDef(), stTrigger, ObjName, dboTrigger, odbAlter);
}
