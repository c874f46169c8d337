#pragma once
// What the executors of the other database systems share: each loads its
// scripts with its own system's parser and runs them on a connection it
// connects first. A member says which parser reads its scripts and what
// the load logs last; its constructor sets its database type.
//
//     TPGSQLExec exec;
//     exec.SetConnection(&connection);      // an ADO connection, usually
//     exec.LoadFromFile("/t/upgrade.sql");  // "Loading script...", "Script loaded."
//     exec.ExecuteScript();                 // the connection stays connected

#include "dbcSQL_Exec.h"

#include <memory>

class TObjs;

class TDialectSQLExec : public TSQLExec
{
    Q_OBJECT
public:
    explicit TDialectSQLExec(QObject *Owner = nullptr);
    ~TDialectSQLExec() override;

    // Connects the connection (when one is assigned), then runs the
    // script: the connection stays connected afterwards.
    bool ExecuteScript() override;
    // Replaces the statements with those the system's parser recognises in
    // Lines, each with its type, object, kind, operation and owner and the
    // dialect's terminator. A connect statement of the script fills the
    // connection options. Errors of the script text go to the message
    // manager with script, line and column, the first also to
    // OnErrorMessage; nothing is thrown.
    void LoadScript(const QStringList &Lines) override;

protected:
    // The system's parser over Model.
    virtual std::unique_ptr<TCustomSQLParser> CreateScriptParser(TObjs *Model) = 0;
    // Whether a load ends with "Script loaded: " and the number of
    // statements recognised instead of "Script loaded.".
    virtual bool LoadLogsCount() const { return false; }
    // For the servers that create databases with a statement of their own:
    // connects when not connected, commits an open transaction and runs the
    // current statement as any other.
    bool RunCreateDbStatement();
};
