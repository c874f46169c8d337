#pragma once
// The check of a statement that a client wrote (the SQL operations of the
// data-access service, and the statements a client's condition texts end up
// in) before the engine sees it. A client statement is one SELECT, INSERT,
// UPDATE, DELETE, MERGE or EXECUTE PROCEDURE; it never is nor contains
// EXECUTE BLOCK, EXECUTE STATEMENT, DDL, GRANT or REVOKE, nor controls a
// transaction. Words inside string literals, quoted names and comments do
// not count. Of the engine's own tables and functions (names with a "$")
// it names only RDB$DATABASE and the USER_SESSION and USER_TRANSACTION
// contexts: the monitoring tables, the catalogue and the SYSTEM context
// (the database's path among them) are no client's.
//
//     TDAClientStatement::Check(sql); // raises EDAStatementRefused with the reason

#include <QtCore/QString>

class TDAClientStatement
{
public:
    // Why the statement is refused; empty when it may run.
    static QString Refusal(const QString &sql);
    // Raises EDAStatementRefused with the refusal ("Statement refused: "
    // and the reason), which tells the reason apart for callers.
    static void Check(const QString &sql);
};
