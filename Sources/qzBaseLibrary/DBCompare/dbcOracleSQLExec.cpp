/*
 * Fits the shared script executor to Oracle: it picks the parser, reconnects on CONNECT and
 * decides how a statement's lines reach the server.
 */
#include "dbcOracleSQLExec.h"

#include "dbcOracleParser.h"

#include "dbcDBEngine.h"

TOracleSQLExec::TOracleSQLExec(QObject *Owner) : TDialectSQLExec(Owner)
{
    DatabaseType = dbOracle;
}

std::unique_ptr<TCustomSQLParser> TOracleSQLExec::CreateScriptParser(TObjs *Model)
{
    return std::make_unique<TOracleParser>(Model);
}

bool TOracleSQLExec::RunCreateDb()
{
    return RunCreateDbStatement();
}

bool TOracleSQLExec::RunConnect()
{
    TDBCCustomConnection *c = DBCConnection();
    try {
        if (c->GetConnected())
            c->SetConnected(false);
        ConnectionOptions()->UserName = CurrentStatement()->ObjName;
        ConnectionOptions()->Password = CurrentStatement()->OwnName;
        CopyOptionsToConnection(true);
        c->SetConnected(true);
        return true;
    } catch (const std::exception &e) {
        // By the time a login fails, the old session is closed and the options already hold the
        // new user, so nothing here returns to the previous login.
        DoErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

QStringList TOracleSQLExec::StatementText(const TStatement &Statement) const
{
    if (Statement.StatType == stProcedure || Statement.StatType == stTrigger)
        return QStringList{Statement.Lines.join(u'\n')};
    return Statement.Lines;
}
