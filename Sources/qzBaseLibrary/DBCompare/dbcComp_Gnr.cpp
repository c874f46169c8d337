#include "dbcComp_Gnr.h"

#include "dbcCustomObjs.h"

TGnrData::TGnrData(TCustomObjs *Objs) : TDbObj(Objs)
{
    ObjCode = ocGenerator;
}

QString TGnrData::Def() const
{
    return QStringLiteral("CREATE GENERATOR ") + QuoteIdent(ObjName);
}

// InterBase before Firebird 1 has no DROP GENERATOR: the catalogue row is
// deleted instead.
QString TGnrData::DropDef() const
{
    const TIBSQLServerVersionType version = Objs ? Objs->IBServerOptions.GetServerVersion() : st_FireBird_15;
    if (GetDatabaseType() == dbInterBase && version <= st_InterBase_6x)
        return QStringLiteral("/* Drop generator: ") + QuoteIdent(ObjName) + QStringLiteral(" */\r\n") +
               QStringLiteral("DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ") +
               ScriptQuotedStr(ObjName, dbInterBase);
    return QStringLiteral("DROP GENERATOR ") + QuoteIdent(ObjName);
}
