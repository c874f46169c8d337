#pragma once
// The script executor: holds an update script as a list of statements,
// writes it as text (GetScript), runs it statement by statement through a
// connection of the connection layer (ExecuteScript) and runs single
// statements (ExecuteStatement). The comparer fills it; dialect executors
// derive from it to load their script files.
//
// Order of use: fill the list (or LoadFromFile), set the connection
// (SetConnection), then GetScript and/or ExecuteScript. A statement that
// ran is marked executed and skipped by later runs and by GetScript.

#include "dbcCustomSQLExec.h"
#include "dbcDBOptions.h"
#include "dbcDialectOptions.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QPointer>

#include <exception>
#include <functional>
#include <memory>

class TCustomObjs;
class TCustomSQLParser;
class TDBCCustomConnection;
class TDBCParam;
class TDBCQuery;

using TGetParamValueEvent = std::function<void(QObject *Sender, TDBCParam *Param)>;

class TSQLExec : public TCustomSQLExec, public TDialectOptions<TIBSQLExecOptions>
{
    Q_OBJECT
public:
    explicit TSQLExec(QObject *Owner = nullptr);
    ~TSQLExec() override;

    virtual const char *ClassName() const { return "TSQLExec"; }

    // Fills a parameter of an insert, update or delete that no blob slice
    // names.
    TGetParamValueEvent OnGetParamValue;

    // Firebird: consecutive ALTER TABLE statements of a run share one
    // transaction, committed with the last of them, instead of a commit
    // each: the engine writes a table's new format once per commit, and a
    // database that forces its writes waits for the disk at each. When one
    // of them fails, the shared transaction is rolled back and its
    // statements run again one by one, each committed, so a failure is
    // reported where the statement-by-statement run reports it. Off unless
    // set.
    bool ShareAlterTableTransactions = false;

    // The connection (not owned; cleared when it is destroyed).
    TDBCCustomConnection *DBCConnection() const;
    virtual void SetConnection(TDBCCustomConnection *Connection);
    TStatement *CurrentStatement() const { return m_current; }

    // The name quoted for the executor's dialect (dialect 3).
    virtual QString QuoteIdent(const QString &Name);
    // Runs a description statement; the generic executor runs its text.
    virtual bool UpdateDescription();
    virtual bool AcceptBlobParams();
    virtual bool RunConnect();
    virtual bool RunReConnect();
    virtual bool RunCreateDb();
    virtual bool RunDescription();
    virtual bool RunSetBlobFile();
    virtual bool RunInsertUpdateDelete();
    virtual bool RunStatement();
    // A new parser over Model for loading scripts; dialects return theirs.
    virtual TCustomSQLParser *CreateParser(TCustomObjs *Model);
    // Null, then OnGetParamValue.
    virtual void DoGetParamValue(TDBCParam *Param);
    // Runs Statement as its type asks; true when it succeeded.
    virtual bool ExecStatement(TStatement *Statement);

    // Records the text as the current statement's error, then reports and
    // counts it.
    void DoErrorMessage(const QString &Text) override;
    void ExecuteStatement(TStatement *Statement) override;
    TStatement *AddComment(const QString &Text) override;
    // Firebird only: "RECONNECT", or the CONNECT of the connection options
    // when the IB compare options say not to use RECONNECT.
    void AddReConnect() override;
    // Clears every option object, then the statements.
    void Clear() override;
    void Add_Commit() override;
    // Appends the script text to Lines; with SetStartLines each statement
    // learns the line it begins at. Firebird procedures and triggers go in
    // "SET TERM ^ ;" blocks, closed again at the end of the script.
    void GetScript(QStringList &Lines, bool SetStartLines) override;
    // Runs every statement not yet executed; false when any failed (with
    // BreakOnError the run stops after the first failure). A PostgreSQL
    // script runs in one transaction: its first failure rolls back every
    // statement before it and ends the run, so that the database is left
    // as it was (its DDL is transactional).
    bool ExecuteScript() override;
    // The whole run is one transaction (PostgreSQL).
    bool OneTransaction() const { return DatabaseType == dbPostgreSQL; }

protected:
    TDBCQuery *WorkQuery() const { return m_query.get(); }
    // Copies the executor's connection, IB, MS SQL and MySQL options into
    // the connection.
    void CopyOptionsToConnection(bool AllFour);
    QString NotAssignedText() const;
    // The text the work query runs for Statement: its lines as they are;
    // Oracle procedures and triggers as one block closed by "/".
    virtual QStringList StatementText(const TStatement &Statement) const;

private:
    void FreeBlobStreams();
    // The work query, made when missing; none (reported) when the
    // connection makes no queries.
    TDBCQuery *StatementQuery();
    void FailStatement(const std::exception &e, QStringList &Sql);
    // Runs the current statement's text; commits unless it may share its
    // transaction with the next runnable statement.
    bool RunStatementText(bool shareWithNext);
    // After a shared transaction failed: its statements and the current
    // one again, each committed on its own.
    bool RunSharedOneByOne();
    bool SharesTransactionWithNext() const;
    // The run's one transaction (OneTransaction): the connection's own,
    // or, where the connection runs each statement in its automatic
    // commit, one the server opens by BEGIN and ends by COMMIT or ROLLBACK.
    bool BeginRunTransaction();
    void EndRunTransaction(bool Commit);
    void RunTransactionSql(const QString &Sql);

    QPointer<TDBCCustomConnection> m_connection;
    std::unique_ptr<TDBCQuery> m_query;
    TStatement *m_current = nullptr;
    // The runnable statement after the current one in a run.
    TStatement *m_nextRunnable = nullptr;
    // Statements that ran in the open transaction, not committed yet.
    QList<TStatement *> m_uncommitted;
    bool m_runTransaction = false;
    bool m_sqlTransaction = false;
    QString m_blobFileName;
    std::unique_ptr<QFile> m_blobFile;
    std::unique_ptr<QBuffer> m_blobBuffer;
};
