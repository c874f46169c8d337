/*
 * Loads and runs scripts for the executors of several database systems. LoadScript has the derived
 * class's parser cut the lines and adds each statement it reports to this executor; ExecuteScript
 * and RunCreateDbStatement make sure of a connection before the base class runs anything. A
 * std::exception thrown while connecting becomes an error message and a false result.
 */
#include "dbcDialectSQLExec.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcParser.h"

TDialectSQLExec::TDialectSQLExec(QObject *Owner) : TSQLExec(Owner) {}

TDialectSQLExec::~TDialectSQLExec() = default;

bool TDialectSQLExec::ExecuteScript()
{
    // With no connection assigned the connecting is skipped and the base class decides what
    // happens.
    if (TDBCCustomConnection *c = DBCConnection()) {
        try {
            if (!c->GetConnected())
                c->SetConnected(true);
        } catch (const std::exception &e) {
            DoErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
    }
    return TSQLExec::ExecuteScript();
}

void TDialectSQLExec::LoadScript(const QStringList &Lines)
{
    TCustomSQLExec::Clear();
    MsgManager().Clear();
    // Declared before the parser, which works over it and so must be destroyed first. The model is
    // scratch space and goes away with this call.
    TObjs model;
    model.SetDatabaseType(DatabaseType);
    std::unique_ptr<TCustomSQLParser> parser = CreateScriptParser(&model);
    parser->OnErrorMessage = OnErrorMessage;
    parser->OnLogNextLine = OnLogNextLine;
    parser->OnProgressUpdate = OnProgressUpdate;
    parser->ScriptName = ScriptFileName;
    // The statement text as the parser cut it; the terminator is the
    // dialect's.
    parser->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                    TDbObject kind, TDbOperation operation, const QString &owner,
                                    TStatement *&statement) {
        // statement is a reference parameter, so the parser gets back the statement that was just
        // added.
        statement = Add(text, type, name, kind, operation, owner, QString());
    };
    DoLogNextLine(QStringLiteral("Loading script..."));
    parser->ParseScript(Lines, &model);
    // Only a script that connects somewhere replaces the options the
    // executor was given.
    const TConnectionOptions &connect = parser->ConnectionOptions;
    if (!connect.DatabaseName.isEmpty() || !connect.UserName.isEmpty())
        ConnectionOptions()->Assign(&connect);
    MsgManager().CopyFrom(&parser->MsgManager());
    DoLogNextLine(LoadLogsCount() ? QStringLiteral("Script loaded: %1 statements").arg(GetStatementsCount())
                                  : QStringLiteral("Script loaded."));
}

bool TDialectSQLExec::RunCreateDbStatement()
{
    TDBCCustomConnection *c = DBCConnection();
    try {
        if (!c->GetConnected())
            c->SetConnected(true);
        if (c->InTransaction())
            c->Commit();
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return RunStatement();
}
