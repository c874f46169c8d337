#pragma once
// The script executor for Firebird databases: the generic executor with
// Firebird's CONNECT statement read into the connection options, SET NAMES
// taken as the character set of the next connection, descriptions written
// with COMMENT ON, and single statements run each in a transaction of its
// own.

#include "dbcSQL_Exec.h"

class TIBSQLExec : public TSQLExec
{
    Q_OBJECT
public:
    explicit TIBSQLExec(QObject *Owner = nullptr);
    ~TIBSQLExec() override;

    const char *ClassName() const override { return "TIBSQLExec"; }

    // Database, user, password and role of a CONNECT statement, in that
    // order, each the text between a pair of single quotes (a doubled quote
    // is one quote); what is missing stays empty.
    void ParseConnect(const QString &Text) override;
    // Connects with the executor's connection and IB options, closing an
    // open connection first; logs "Connect: " and the database name.
    void ConnectToDatabase() override;
    // Logs "Disconnect: " and the database name and disconnects.
    void DisconnectFromDatabase() override;
    // Replaces the statements with those of a Firebird script, read by the
    // body parser into a scratch model: every statement the parser
    // recognises is added with its type, object, kind, operation and owner.
    // A CONNECT fills the connection options; a dialect or character set the
    // script sets replaces the executor's. Errors of the script text go to
    // the message manager with script, line and column, the first also to
    // OnErrorMessage; nothing is thrown.
    void LoadScript(const QStringList &Lines) override;
    // SET NAMES sets the character set of the IB options and runs nothing;
    // every other type runs as in the generic executor.
    bool ExecStatement(TStatement *Statement) override;
    // The current description statement as COMMENT ON for its kind (table,
    // view, procedure, trigger, function, exception, index, domain,
    // generator, column, parameter, database, role), committed at once.
    // Other kinds are reported as unsupported.
    bool UpdateDescription() override;
    // One statement outside a run (statement, procedure, trigger,
    // description, insert, update, delete), in a transaction of its own:
    // committed when it succeeds, rolled back and counted once when it
    // fails. Other types are ignored.
    void ExecuteStatement(TStatement *Statement) override;

    // The COMMENT ON statement for a description of Kind on Name (a column
    // or parameter with its Owner); empty for a kind without one.
    QString CommentOnDef(TDbObject Kind, const QString &Name, const QString &Owner,
                         const QString &Description);

    // Records the text as the error of the statement run alone, else of the
    // current statement of a run; then reports and counts it.
    void DoErrorMessage(const QString &Text) override;

private:
    // Runs Sql in the connection's transaction (started when none is open)
    // and commits; a failure is reported, rolled back and answered false.
    bool RunCommitted(const QStringList &Sql);

    TStatement *m_single = nullptr;
};
