#include "dbcComp_Prc.h"

#include "dbcCustomObjs.h"
#include "dbcCustomSQLExec.h"

namespace {

QString JoinDefs(const TFldList &list)
{
    QStringList defs;
    for (const auto &p : list)
        defs << p->Def();
    return defs.join(u',' + CRLF);
}

} // namespace

TPrcData::TPrcData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocProcedure;
}

TFldData *TPrcData::AddParam(const QString &Name, TParamInOutType Mode)
{
    TFldData *param = (Mode == ioOut ? OutputParams : InputParams).AddNew(this, Name);
    param->ParamMode = Mode;
    return param;
}

QString TPrcData::ParamDef(bool WithReturns) const
{
    QString text;
    if (InputParams.Count() > 0)
        text += u'(' + JoinDefs(InputParams) + u')' + CRLF;
    if (WithReturns && OutputParams.Count() > 0)
        text += QStringLiteral(" RETURNS(") + JoinDefs(OutputParams) + u')' + CRLF;
    return text;
}

QString TPrcData::EmptyBody() const
{
    return GetDatabaseType() == dbOracle ? QStringLiteral(" BEGIN EXIT; END;") : QStringLiteral(" BEGIN EXIT; END");
}

QString TPrcData::Text(const QString &verb, const QString &body) const
{
    return verb + (IsFunction ? QStringLiteral("FUNCTION ") : QStringLiteral("PROCEDURE ")) + QuoteIdent(ObjName) +
           ParamDef(true) + QStringLiteral(" AS") + CRLF + body;
}

QString TPrcData::Def() const
{
    return Text(QStringLiteral("CREATE "), Body);
}

QString TPrcData::AlterDef() const
{
    return Text(QStringLiteral("ALTER "), Body);
}

QString TPrcData::EmptyDef() const
{
    if (IsFunction)
        return QStringLiteral("CREATE FUNCTION ") + QuoteIdent(ObjName) + ParamDef(true) + CRLF + QStringLiteral("AS") +
               CRLF + EmptyBody();
    return QStringLiteral("CREATE PROCEDURE ") + GetObjFullName() + ParamDef(true) + QStringLiteral(" AS") + CRLF +
           EmptyBody();
}

QString TPrcData::AlterEmptyDef() const
{
    return (IsFunction ? QStringLiteral("ALTER FUNCTION ") : QStringLiteral("ALTER PROCEDURE ")) + GetObjFullName() +
           ParamDef(true) + QStringLiteral(" AS") + CRLF + EmptyBody();
}

QString TPrcData::DropDef() const
{
    return (IsFunction ? QStringLiteral("DROP FUNCTION ") : QStringLiteral("DROP PROCEDURE ")) + QuoteIdent(ObjName);
}

void TPrcData::AssignEmptyBody(bool Generate)
{
    if (!GetObjCreated() || Body == EmptyBody())
        return;
    Body = EmptyBody();
    for (auto &link : DependsOn)
        link->Active = false;
    if (auto m = dynamic_cast<TPrcData *>(FindInMaster(okProcedures, ObjKeyDef())))
        m->SetRestoreBody(true);
    if (Generate) {
        if (TCustomSQLExec *exec = GetSQLExec())
            exec->Add(AlterDef(), stProcedure, ObjName, dboProcedure, odbEmpty);
        CurrentDefinition = Def();
    }
}
