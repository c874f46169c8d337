/*
 * Writes a list of SQL statements out as a script and runs the same list against a connection.
 * GetScript adds the terminators that each dialect's client needs. ExecuteScript walks the list,
 * and ExecStatement hands each statement to a Run method by its StatType; these methods read
 * m_current, so it must be set before they are called. The SQL goes through one shared query,
 * m_query, made on demand. Where OneTransaction() holds, the run sits in one transaction;
 * elsewhere RunStatementText commits as it goes, and neighbouring ALTER TABLE statements may share
 * a commit. Failed statements are reported through DoErrorMessage and give false.
 */
#include "dbcSQL_Exec.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcDbObj.h"
#include "dbcMsg.h"
#include "dbcParser.h"
#include "qzExceptions.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

namespace {

// A text added to a written script: split at each CR LF, the part after
// the last one included (a text ending with CR LF adds an empty line).
void AddScriptText(QStringList &lines, const QString &text)
{
    lines.append(text.split(CRLF));
}

// "H" + eight hexadecimal digits of offset + "_" + eight of length: a
// parameter that names a slice of the blob file.
bool BlobSlice(const QString &name, qint64 &offset, qint64 &length)
{
    // H0000001A_00000010 gives offset 26 and length 16: eight digits from index 1, the underscore
    // at index 9, eight digits from index 10. A lower-case h is accepted too.
    if (name.size() != 18 || name.at(0).toUpper() != u'H' || name.at(9) != u'_')
        return false;
    // A part that does not parse still writes 0 to its output, so offset and length count only
    // when the result is true.
    bool okOffset = false;
    bool okLength = false;
    offset = name.mid(1, 8).toLongLong(&okOffset, 16);
    length = name.mid(10, 8).toLongLong(&okLength, 16);
    return okOffset && okLength;
}

} // namespace

TSQLExec::TSQLExec(QObject *Owner) : TCustomSQLExec(Owner) {}

TSQLExec::~TSQLExec()
{
    FreeBlobStreams();
    m_query.reset();
}

TDBCCustomConnection *TSQLExec::DBCConnection() const
{
    return m_connection;
}

void TSQLExec::SetConnection(TDBCCustomConnection *Connection)
{
    m_connection = Connection;
}

QString TSQLExec::QuoteIdent(const QString &Name)
{
    return Quote_Ident(Name, DatabaseType, IBServerOptions()->GetServerVersion(), 3);
}

QString TSQLExec::NotAssignedText() const
{
    return QLatin1String(ClassName()) + u'(' + objectName() + QStringLiteral("): Connection property not assigned.");
}

void TSQLExec::DoErrorMessage(const QString &Text)
{
    // ExecuteScript sets m_current to null before and after its loop, so that messages about the
    // run as a whole are not stored on a statement.
    if (m_current)
        m_current->ErrorText = Text;
    TCustomSQLExec::DoErrorMessage(Text);
}

TStatement *TSQLExec::AddComment(const QString &Text)
{
    return Add(Text, stComment, QStringLiteral("/*  */"), dboUnknown, odbComment);
}

void TSQLExec::AddReConnect()
{
    if (DatabaseType != dbInterBase)
        return;
    // RECONNECT is the short form that RunReConnect handles on a run. Without it a full connect
    // statement is built from the options, and nothing is added when that text comes back empty.
    if (IBServerOptions()->IBCompareOptions()->UseRECONNECT) {
        Add(QStringLiteral("RECONNECT"), stReconnect, QString(), dboDatabase, odbUnknown);
        return;
    }
    const QString connect = IBServerOptions()->ConnectDatabaseDef(*ConnectionOptions());
    if (!connect.isEmpty())
        Add(connect, stConnect, ConnectionOptions()->DatabaseName, dboDatabase, odbUnknown);
}

void TSQLExec::Clear()
{
    ClearOptions();
    TCustomSQLExec::Clear();
}

void TSQLExec::Add_Commit()
{
    // The text brings its own terminator (go or a semicolon), because GetScript writes a st_Commit
    // as it stands. On a run ExecStatement sends nothing for it: the commits come from the methods
    // that run the statements.
    if (DatabaseType == dbSybaseASA)
        Add(QStringLiteral("Commit Work\r\ngo"), st_Commit, QStringLiteral("Commit Work"), dboUnknown, odbCommit);
    else
        Add(QStringLiteral("COMMIT WORK;"), st_Commit, QStringLiteral("COMMIT WORK"), dboUnknown, odbCommit);
}

TCustomSQLParser *TSQLExec::CreateParser(TCustomObjs *Model)
{
    return new TCustomSQLParser(Model);
}

void TSQLExec::DoGetParamValue(TDBCParam *Param)
{
    // Cleared before the handler is asked, so without a handler the parameter stays cleared
    // instead of keeping the value of an earlier statement.
    Param->Clear();
    if (OnGetParamValue)
        OnGetParamValue(this, Param);
}

void TSQLExec::CopyOptionsToConnection(bool)
{
    // Both callers disconnect before this and connect after it, so the new attachment is made with
    // the new options.
    m_connection->SetConnectionOptions(ConnectionOptions());
    m_connection->SetIBServerOptions(IBServerOptions());
    m_connection->SetMSSQLServerOptions(MSSQLServerOptions());
    m_connection->SetMySQLServerOptions(MySQLServerOptions());
}

void TSQLExec::FreeBlobStreams()
{
    m_blobBuffer.reset();
    m_blobFile.reset();
}

// --- Writing ----------------------------------------------------------------

void TSQLExec::GetScript(QStringList &Lines, bool SetStartLines)
{
    // Lines is appended to, not cleared, so StartLine is a zero-based index into the whole list. A
    // statement already executed gets a StartLine but no text.
    const bool firebird = DatabaseType == dbInterBase;
    // MySQL routines hold ";" in their bodies: the client reads them
    // between DELIMITER lines.
    const bool mysql = DatabaseType == dbMySQL;
    const QString typeTerm = GenScriptTerm(DatabaseType);
    const bool generateCommit = firebird && IBServerOptions()->IBCompareOptions()->GenerateCOMMIT;
    // True while a run of routines is open. Neighbouring procedures and triggers share one block,
    // and a comment between them does not close it. In Firebird, two procedures with a comment
    // between them and then a table statement give: SET TERM ^ ; then the procedure, ^, the
    // comment, the procedure, ^, SET TERM ; ^ and the table statement.
    bool block = false;
    for (int i = 0; i < GetStatementsCount(); ++i) {
        TStatement *st = GetStatement(i);
        if (SetStartLines)
            st->StartLine = int(Lines.size());
        if (st->Executed)
            continue;
        const TStatType type = st->StatType;
        const bool routine = type == stProcedure || type == stTrigger;
        if (routine && !block) {
            if (firebird)
                AddScriptText(Lines, QStringLiteral("SET TERM ^ ;\r\n"));
            else if (mysql)
                AddScriptText(Lines, QStringLiteral("DELIMITER $$\r\n"));
            // The opening line has just pushed the statement down, so its start is taken again;
            // the same holds after a closing line below.
            if (SetStartLines)
                st->StartLine = int(Lines.size());
            block = true;
        } else if (!routine && type != stComment && block) {
            if (firebird)
                AddScriptText(Lines, QStringLiteral("SET TERM ; ^\r\n"));
            else if (mysql)
                AddScriptText(Lines, QStringLiteral("DELIMITER ;\r\n"));
            if (SetStartLines)
                st->StartLine = int(Lines.size());
            block = false;
        }
        const QString trimmed = st->Lines.join(CRLF).trimmed();
        const QString ownTerm = st->Terminator;
        // A PL/SQL unit read from an Oracle script comes as a plain
        // statement of its kind: it too ends with "/", as its own ";" ends
        // no block.
        const bool plsql = st->ObjType == dboPackage
                           || (DatabaseType == dbOracle && (st->ObjType == dboProcedure || st->ObjType == dboTrigger));
        // Only a creation is ended with "/". Dropping a package or procedure is plain SQL and
        // falls through to the branches below with its own terminator.
        const bool package = type == stStatement && plsql && st->Operation == odbCreate;
        if (routine || package) {
            if (firebird) {
                Lines.append(st->Lines);
                AddScriptText(Lines, QStringLiteral("^\r\n"));
            } else if (DatabaseType == dbOracle) {
                // The slash must stand alone on its line to end a PL/SQL unit in Oracle's client,
                // so the body is added unchanged and the slash after it.
                Lines.append(st->Lines);
                AddScriptText(Lines, QStringLiteral("/\r\n"));
            } else if (mysql) {
                AddScriptText(Lines, trimmed + QStringLiteral(" $$\r\n"));
            } else {
                AddScriptText(Lines, trimmed + typeTerm);
            }
        } else if (type == stDescription) {
            AddScriptText(Lines, trimmed + QStringLiteral(";\r\n"));
        } else if (st->ObjType == dboView && type != stComment && type != st_Commit && type != stSelect
                   && type != stPackage) {
            // A Firebird view of at most one line keeps its terminator on that line; the other
            // views get it on a line below the text.
            if (firebird && st->Lines.size() <= 1) {
                AddScriptText(Lines, trimmed + ownTerm);
            } else {
                AddScriptText(Lines, trimmed);
                AddScriptText(Lines, ownTerm);
            }
        } else {
            // ownTerm is the terminator stored with the statement, typeTerm the one generated for
            // the dialect. Kinds that reach the default, such as comments and commits, are written
            // without an added one.
            switch (type) {
            case stConnect:
            case stCreateDb:
            case stSet:
            case stStatement:
            case stSetNames:
            case stCharSet:
            case stSqlDialect:
                AddScriptText(Lines, trimmed + ownTerm);
                break;
            case stReconnect:
            case stSetBlobFile:
            case stInsert:
            case stUpdate:
            case stDelete:
                AddScriptText(Lines, trimmed + typeTerm);
                break;
            default:
                AddScriptText(Lines, trimmed);
                break;
            }
        }
        // The commit must end with the terminator in force at this point: ^ after a routine, whose
        // block is still open, and a semicolon after a statement or description, which has closed
        // the block above.
        if (generateCommit && (type == stStatement || routine || type == stDescription))
            Lines.append(block ? QStringLiteral("COMMIT WORK ^") : QStringLiteral("COMMIT WORK;"));
    }
    // A script that ends inside a block would leave "^" the terminator of
    // whatever is appended or run after it.
    if (block && firebird)
        AddScriptText(Lines, QStringLiteral("SET TERM ; ^\r\n"));
    else if (block && mysql)
        AddScriptText(Lines, QStringLiteral("DELIMITER ;\r\n"));
}

// --- Running ----------------------------------------------------------------

void TSQLExec::ExecuteStatement(TStatement *Statement)
{
    // Runs one statement outside a script run. Its Executed mark is not looked at, so a statement
    // that has run before runs again. A connection opened here is closed afterwards; one that was
    // open already is left alone.
    if (!Statement)
        return;
    if (!m_connection) {
        DoErrorMessage(NotAssignedText());
        return;
    }
    if (!m_query)
        m_query.reset(m_connection->CreateQuery(nullptr));
    const bool wasConnected = m_connection->GetConnected();
    if (!wasConnected)
        m_connection->SetConnected(true);
    ExecStatement(Statement);
    // A statement of a one-transaction dialect waits for the end of a run:
    // alone, it ends here.
    if (m_connection && OneTransaction() && m_connection->InTransaction())
        m_connection->Commit();
    if (!wasConnected && m_connection)
        m_connection->SetConnected(false);
    m_query.reset();
}

bool TSQLExec::ExecuteScript()
{
    // True means that no statement failed and no error was counted; an empty script counts as
    // success. Without BreakOnError the loop goes on past a failed statement, except in a
    // one-transaction dialect, where the first failed runnable statement ends the run.
    ErrorCount = 0;
    m_current = nullptr;
    const int count = GetStatementsCount();
    if (count == 0) {
        DoLogNextLine(QStringLiteral("Update script is empty."));
        return true;
    }
    if (!m_connection) {
        DoErrorMessage(NotAssignedText());
        return false;
    }
    const bool wasConnected = m_connection->GetConnected();
    m_query.reset(m_connection->CreateQuery(nullptr));
    DoLogNextLine(QStringLiteral("Updating target database..."));
    DoProgressUpdate(0, count - 1);
    bool result = true;
    for (int i = 0; i < count; ++i) {
        // Tested ahead of the next statement and not right after the failure, so the failed
        // statement still gets its progress and after-execute calls.
        if (!result && BreakOnError) {
            DoLogNextLine(QStringLiteral("< Break on Error! >"));
            break;
        }
        if (TerminateRunning) {
            result = false;
            break;
        }
        DoBeforeStatementExecute(i);
        TStatement *st = GetStatement(i);
        // SharesTransactionWithNext needs the next runnable statement, not simply the next one, so
        // a comment between two ALTER TABLE statements does not part them. With sharing switched
        // off this stays null and nothing is shared.
        m_nextRunnable = nullptr;
        for (int j = i + 1; ShareAlterTableTransactions && j < count && !m_nextRunnable; ++j)
            if (IsRunnableStatType(GetStatement(j)->StatType))
                m_nextRunnable = GetStatement(j);
        if (!st->Executed) {
            // The run's transaction begins with the first runnable statement that needs it. After
            // RunConnect has ended one, m_runTransaction is false and the next runnable statement
            // begins another on the new connection.
            if (OneTransaction() && !m_runTransaction && IsRunnableStatType(st->StatType) && !BeginRunTransaction()) {
                result = false;
                break;
            }
            const bool ok = ExecStatement(st);
            result = ok && result;
            if (!ok && OneTransaction() && IsRunnableStatType(st->StatType)) {
                // The failure rolled the run's transaction back: what ran
                // before it is undone, and what follows would run outside
                // of it.
                EndRunTransaction(false);
                // The rollback undid these statements. With their marks left on, a second run
                // would skip them although their effect is gone.
                for (int j = 0; j < i; ++j)
                    if (IsRunnableStatType(GetStatement(j)->StatType))
                        GetStatement(j)->Executed = false;
                // The next message concerns the whole run; with m_current still set it would
                // overwrite the ErrorText that tells why this statement failed.
                m_current = nullptr;
                DoErrorMessage(QStringLiteral("The script stopped at its first error and was rolled back: "
                                              "nothing of it was applied."));
                DoAfterStatementExecute(i);
                break;
            }
        } else {
            DoLogNextLine(QStringLiteral("< Skipping statement >: ") + st->GetCaption());
        }
        DoProgressUpdate(i, count - 1);
        DoAfterStatementExecute(i);
        dbcMsg::ProcessMessages();
        // Handling messages lets other code run, and the connection may be gone afterwards. The
        // remaining statements are then left alone, and the clean-up below tests for it again.
        if (!m_connection)
            break;
    }
    m_nextRunnable = nullptr;
    m_uncommitted.clear();
    FreeBlobStreams();
    // This must come before the disconnect and before m_query is released, as the commit may
    // itself be sent as SQL. After a failed statement m_runTransaction is already false, so
    // nothing is committed here. A run stopped by TerminateRunning does get here and keeps what it
    // has done.
    if (m_runTransaction && m_connection)
        EndRunTransaction(true);
    if (m_connection) {
        // Inserts, updates and deletes wait in the open transaction for the
        // next statement's commit, or for this one.
        if (m_connection->InTransaction())
            m_connection->Commit();
        if (!wasConnected)
            m_connection->SetConnected(false);
    }
    m_current = nullptr;
    // The count also catches errors that gave no false result on the way: a failed commit in
    // EndRunTransaction, or an earlier member of a group repeated by RunSharedOneByOne.
    if (ErrorCount != 0) {
        DoLogNextLine(QStringLiteral("< Script executed: %1 errors... >").arg(ErrorCount));
        result = false;
    } else {
        DoLogNextLine(QStringLiteral("< Script executed succesfully! >"));
    }
    m_query.reset();
    return result;
}

bool TSQLExec::ExecStatement(TStatement *Statement)
{
    // Set before anything can fail, because DoErrorMessage stores its text on this statement and
    // the Run methods take their SQL from it.
    m_current = Statement;
    if (!m_connection) {
        DoErrorMessage(NotAssignedText());
        return false;
    }
    // A failed connect or database creation can leave the connection closed; the next runnable
    // statement opens it again.
    if (!m_connection->GetConnected() && IsRunnableStatType(Statement->StatType))
        m_connection->SetConnected(true);
    bool ok = true;
    switch (Statement->StatType) {
    case stConnect: ok = RunConnect(); break;
    case stReconnect: ok = RunReConnect(); break;
    case stCreateDb: ok = RunCreateDb(); break;
    // SET is sent to the server for Oracle only. For the other dialects it counts as done and is
    // marked executed.
    case stSet: ok = DatabaseType == dbOracle ? RunStatement() : true; break;
    case stStatement:
    case stProcedure:
    case stTrigger: ok = RunStatement(); break;
    case stSetBlobFile: ok = RunSetBlobFile(); break;
    case stDescription: ok = RunDescription(); break;
    case stInsert:
    case stUpdate:
    case stDelete: ok = RunInsertUpdateDelete(); break;
    // Kinds without a case have nothing to send; they count as done and are marked executed like
    // the rest.
    default: break;
    }
    if (ok)
        Statement->Executed = true;
    return ok;
}

bool TSQLExec::RunConnect()
{
    try {
        // The run's one transaction does not outlive its connection.
        if (m_runTransaction)
            EndRunTransaction(true);
        if (m_connection->GetConnected())
            m_connection->SetConnected(false);
        ParseConnect(m_current->Lines.join(CRLF));
        CopyOptionsToConnection(true);
        m_connection->SetConnected(true);
        // The password stays out of the log.
        DoLogNextLine(QStringLiteral("Connect: \"") + ConnectionOptions()->DatabaseName + u'"');
        if (DatabaseType == dbInterBase) {
            QString line = QStringLiteral("Dialect: %1.").arg(IBServerOptions()->SQLDialect());
            if (!IBServerOptions()->DBCharSet().isEmpty())
                line += QStringLiteral(" DBCharSet: ") + IBServerOptions()->DBCharSet() + u'.';
            DoLogNextLine(line);
        }
        return true;
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TSQLExec::BeginRunTransaction()
{
    try {
        if (!m_connection->GetConnected())
            m_connection->SetConnected(true);
        if (!m_connection->InTransaction())
            m_connection->StartTransaction();
        // If InTransaction() is still false after StartTransaction, the connection keeps no
        // transaction of its own, and BEGIN is sent as SQL instead. The flag makes
        // EndRunTransaction finish the same way, with COMMIT or ROLLBACK as SQL.
        m_sqlTransaction = !m_connection->InTransaction();
        if (m_sqlTransaction)
            RunTransactionSql(QStringLiteral("BEGIN"));
        m_runTransaction = true;
        return true;
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
        m_sqlTransaction = false;
        return false;
    }
}

void TSQLExec::EndRunTransaction(bool Commit)
{
    // Cleared before the attempt, so a commit or rollback that fails is not tried again at the end
    // of the run. The error is reported and not thrown; ExecuteScript learns of it through
    // ErrorCount.
    m_runTransaction = false;
    try {
        if (m_sqlTransaction)
            RunTransactionSql(Commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        else if (m_connection->InTransaction() && Commit)
            m_connection->Commit();
        else if (m_connection->InTransaction())
            m_connection->Rollback();
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
    }
    m_sqlTransaction = false;
}

void TSQLExec::RunTransactionSql(const QString &Sql)
{
    TDBCQuery *q = StatementQuery();
    // Thrown and not returned: BeginRunTransaction and EndRunTransaction call this inside a try
    // block and handle it like a command that failed.
    if (!q)
        throw EqzError(QLatin1String(ClassName()) + QStringLiteral(": the connection makes no queries."));
    q->SetParamCheck(false);
    *q->GetSQL() = QStringList{Sql};
    // The query is shared with the script's statements, so its text and parameter checking are put
    // back even when ExecSQL throws.
    const auto clear = qScopeGuard([q] {
        q->GetSQL()->clear();
        q->SetParamCheck(true);
    });
    q->ExecSQL();
}

bool TSQLExec::RunReConnect()
{
    try {
        DoLogNextLine(QStringLiteral("ReConnect..."));
        // The database stays open meanwhile: only the attachment is new.
        m_connection->HoldDatabaseOpen(true);
        m_connection->SetConnected(false);
        CopyOptionsToConnection(true);
        m_connection->SetConnected(true);
        m_connection->HoldDatabaseOpen(false);
        return true;
    } catch (const std::exception &e) {
        // The hold is released on this path too; otherwise a failed reconnect would leave it in
        // force.
        m_connection->HoldDatabaseOpen(false);
        DoErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TSQLExec::RunCreateDb()
{
    try {
        // The old attachment is closed before the options are replaced. When the creation fails,
        // the connection stays closed.
        m_connection->SetConnected(false);
        m_connection->SetConnectionOptions(ConnectionOptions());
        m_connection->SetIBServerOptions(IBServerOptions());
        if (m_connection->CreateDatabase()) {
            m_connection->SetConnected(true);
            return true;
        }
        // A database that was not made is no success.
        DoErrorMessage(QStringLiteral("Cann't create database."));
        return false;
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TSQLExec::RunDescription()
{
    DoLogNextLine(QStringLiteral("<Update Description>"));
    return UpdateDescription();
}

bool TSQLExec::UpdateDescription()
{
    return RunStatement();
}

TDBCQuery *TSQLExec::StatementQuery()
{
    // Made at first use and kept until the run ends. A null result has already been reported, so
    // callers that get one only have to stop.
    if (!m_query)
        m_query.reset(m_connection->CreateQuery(nullptr));
    if (m_query && m_query->GetSQL())
        return m_query.get();
    DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral(": the connection makes no queries."));
    return nullptr;
}

// The statement failed: reported, and what its transaction holds is rolled
// back.
void TSQLExec::FailStatement(const std::exception &e, QStringList &Sql)
{
    DoErrorMessage(QString::fromUtf8(e.what()));
    Sql.clear();
    try {
        // The rollback takes everything the transaction holds: rows of earlier inserts still
        // waiting for a commit, and the ALTER TABLE statements in m_uncommitted. A transaction
        // begun with BEGIN as SQL, which InTransaction() may not show, is left to
        // EndRunTransaction.
        if (m_connection->InTransaction())
            m_connection->Rollback();
    } catch (const std::exception &again) {
        DoErrorMessage(QString::fromUtf8(again.what()));
    }
}

namespace {

bool IsAlterTable(const TStatement *Statement)
{
    // Null gives false, which covers the last statement of a script, where there is no next
    // runnable one.
    if (!Statement || Statement->StatType != stStatement)
        return false;
    // The first line that is not blank decides. "  alter table T add X" passes; a text that opens
    // with a comment line does not.
    for (const QString &line : Statement->Lines) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            return text.startsWith(QLatin1String("ALTER TABLE "), Qt::CaseInsensitive);
    }
    return false;
}

} // namespace

bool TSQLExec::SharesTransactionWithNext() const
{
    // True leaves the current ALTER TABLE uncommitted for the next one. Of three in a row followed
    // by a CREATE, the first two get true and the third false, and the third one's commit ends the
    // group.
    return ShareAlterTableTransactions && DatabaseType == dbInterBase && IsAlterTable(m_current)
           && IsAlterTable(m_nextRunnable);
}

bool TSQLExec::RunStatement()
{
    if (!m_connection->GetConnected()) {
        DoErrorMessage(QStringLiteral("Disconnected from database..."));
        return false;
    }
    DoLogNextLine(QStringLiteral("< Exec SQL >: ") + m_current->GetCaption());
    // A filled m_uncommitted means that earlier statements hang on the open transaction, so this
    // one belongs to their group even when it shares nothing with the next.
    if (!m_uncommitted.isEmpty() || SharesTransactionWithNext()) {
        // A failure rolls back what the shared transaction holds: that is
        // run again statement by statement, where the failure shows as it
        // would have.
        const bool shareWithNext = SharesTransactionWithNext();
        const TErrorMessageEvent report = OnErrorMessage;
        const int errorCount = ErrorCount;
        bool ok = false;
        {
            // The shared attempt's own failure is not reported.
            OnErrorMessage = [](QObject *, const QString &) {};
            // The guard works at the end of this inner block, before RunSharedOneByOne is called,
            // so the failures of the repeated run are reported and counted as usual.
            const auto restore = qScopeGuard([&] {
                OnErrorMessage = report;
                ErrorCount = errorCount;
            });
            TStatement *current = m_current;
            // Silencing OnErrorMessage does not stop DoErrorMessage from writing ErrorText, so the
            // earlier text is kept and put back after a failed attempt.
            const QString error = current->ErrorText;
            ok = RunStatementText(shareWithNext);
            if (!ok)
                current->ErrorText = error;
        }
        if (ok) {
            // While the transaction stays open the statement is remembered, as a later failure
            // would undo it. After the last member of the group there is nothing left to repeat.
            if (shareWithNext)
                m_uncommitted << m_current;
            else
                m_uncommitted.clear();
            return true;
        }
        return RunSharedOneByOne();
    }
    return RunStatementText(false);
}

bool TSQLExec::RunSharedOneByOne()
{
    TStatement *const last = m_current;
    // With A and B uncommitted and C failing, the rollback has undone A and B. All three are run
    // again, each with its own commit: A and B are kept if they succeed, and C's error is reported
    // on C alone.
    QList<TStatement *> statements = m_uncommitted;
    m_uncommitted.clear();
    for (TStatement *st : std::as_const(statements))
        st->Executed = false;
    statements << last;
    bool lastOk = false;
    bool failed = false;
    for (TStatement *st : std::as_const(statements)) {
        // Stopping here leaves lastOk false, so the last statement, which was not repeated, is not
        // marked as executed.
        if (failed && BreakOnError)
            break;
        // Moved along with the loop, because RunStatementText takes its SQL from m_current and an
        // error is stored there.
        m_current = st;
        const bool ok = RunStatementText(false);
        if (st == last)
            lastOk = ok;
        else if (ok)
            st->Executed = true;
        else
            failed = true;
    }
    m_current = last;
    // The current statement's own result decides its mark; a failure of an
    // earlier one is counted and fails the run.
    return lastOk;
}

bool TSQLExec::RunStatementText(bool shareWithNext)
{
    TDBCQuery *q = StatementQuery();
    if (!q)
        return false;
    QStringList *sql = q->GetSQL();
    // MS SQL Server and ASE run each statement in the connection's own
    // commit mode.
    const bool transactions = DatabaseType != dbMSSQL && DatabaseType != dbSybaseASE;
    bool ok = true;
    try {
        if (transactions && !m_connection->InTransaction())
            m_connection->StartTransaction();
        // Statements sent here carry no parameters. With checking on, a colon in a routine's body,
        // such as :NEW.ID, could be taken for one; parameters left by an earlier insert are
        // cleared for the same reason.
        q->SetParamCheck(false);
        if (TDBCParams *params = q->GetParams())
            params->Clear();
        *sql = StatementText(*m_current);
        q->ExecSQL();
        sql->clear();
        // Left out when the next ALTER TABLE is to share the transaction, or when the run commits
        // as a whole. Otherwise this also commits the rows that earlier inserts, updates and
        // deletes left waiting.
        if (!shareWithNext && !OneTransaction() && m_connection->InTransaction())
            m_connection->Commit();
    } catch (const std::exception &e) {
        FailStatement(e, *sql);
        ok = false;
    }
    sql->clear();
    q->SetParamCheck(true);
    return ok;
}

QStringList TSQLExec::StatementText(const TStatement &Statement) const
{
    // Oracle reads a PL/SQL block up to a "/" line.
    if (DatabaseType == dbOracle && (Statement.StatType == stProcedure || Statement.StatType == stTrigger))
        return QStringList{Statement.Lines.join(u'\n') + QStringLiteral("\n/")};
    return Statement.Lines;
}

bool TSQLExec::RunInsertUpdateDelete()
{
    TDBCQuery *q = StatementQuery();
    if (!q)
        return false;
    QStringList *sql = q->GetSQL();
    try {
        // Started only when none is open, so a row of inserts shares one transaction.
        if (!m_connection->InTransaction())
            m_connection->StartTransaction();
        // Checking is on here, so that a name such as :H0000001A_00000010 in the text becomes a
        // parameter for AcceptBlobParams to fill.
        q->SetParamCheck(true);
        *sql = m_current->Lines;
        bool ok = true;
        if (TDBCParams *params = q->GetParams(); params && params->Count() > 0)
            ok = AcceptBlobParams();
        // The rows stay in the open transaction: the next statement's
        // commit, or the end of the run, commits them.
        q->ExecSQL();
        sql->clear();
        return ok;
    } catch (const std::exception &e) {
        FailStatement(e, *sql);
        return false;
    }
}

bool TSQLExec::RunSetBlobFile()
{
    bool ok = true;
    // The previous file is let go first. If the new one cannot be opened, none is set, and slices
    // are not read from the old file by mistake.
    FreeBlobStreams();
    m_blobFileName = m_current->ObjName;
    // A bare name is looked for beside the script: with the script /upd/run.sql, data.lob becomes
    // /upd/data.lob. A name that includes a folder is used as it is.
    if (QFileInfo(m_blobFileName).fileName() == m_blobFileName) {
        if (ScriptFileName.isEmpty()) {
            DoErrorMessage(QStringLiteral("ScriptFileName not specified (for BlobFile)."));
            ok = false;
        } else {
            m_blobFileName = QFileInfo(ScriptFileName).dir().filePath(m_blobFileName);
        }
    }
    if (!QFileInfo::exists(m_blobFileName)) {
        DoErrorMessage(QStringLiteral("BlobFile not found: ") + m_blobFileName);
        return false;
    }
    m_blobFile = std::make_unique<QFile>(m_blobFileName);
    if (!m_blobFile->open(QIODevice::ReadOnly)) {
        DoErrorMessage(QStringLiteral("Cannot open BlobFile: ") + m_blobFileName + QStringLiteral(" (")
                       + m_blobFile->errorString() + u')');
        m_blobFile.reset();
        return false;
    }
    // A bare name without ScriptFileName may still be found in the working directory. Leaving the
    // buffer unset then keeps AcceptBlobParams from reading that file.
    if (ok) {
        m_blobBuffer = std::make_unique<QBuffer>();
        m_blobBuffer->open(QIODevice::ReadWrite);
    }
    return ok;
}

bool TSQLExec::AcceptBlobParams()
{
    TDBCParams *params = m_query ? m_query->GetParams() : nullptr;
    if (!params || params->Count() == 0)
        return true;
    bool ok = true;
    for (int i = 0; i < params->Count(); ++i) {
        TDBCParam *p = params->Items(i);
        qint64 offset = 0;
        qint64 length = 0;
        // Parameters whose names are no slices, and all parameters while no blob file is set, get
        // their value from the OnGetParamValue handler.
        if (!m_blobFile || !m_blobBuffer || !BlobSlice(p->Name, offset, length)) {
            DoGetParamValue(p);
            continue;
        }
        // A slice of length 0 is an empty blob, not a null one.
        QByteArray bytes("");
        if (length > 0) {
            // A read past the end returns fewer bytes without failing, so the size is compared.
            // Offset 26 and length 16 ask for bytes 26 to 41; a file of 40 bytes gives 14. The
            // loop goes on, so each bad slice is reported.
            if (!m_blobFile->seek(offset) || (bytes = m_blobFile->read(length)).size() != length) {
                DoErrorMessage(QStringLiteral("BlobFile ") + m_blobFileName + QStringLiteral(" holds no bytes %1..%2 for ")
                                   .arg(offset)
                                   .arg(offset + length - 1)
                               + p->Name);
                ok = false;
                continue;
            }
        }
        m_blobBuffer->buffer() = bytes;
        p->SetAsBlob(bytes);
    }
    return ok;
}
