/*
 * Loads, connects and runs Firebird scripts on top of the generic executor. LoadScript fills the
 * statement list together with the connection and server options, and ConnectToDatabase hands
 * those options to the connection. UpdateDescription and ExecuteStatement work outside a script
 * run and share RunCommitted, which executes and commits one SQL text. The field m_single selects
 * the error route: while it is set, DoErrorMessage files errors with that statement, otherwise the
 * generic executor handles them.
 */
#include "dbcIBSQLExec.h"

#include "dbcCompObj.h"
#include "dbcDBEngine.h"
#include "dbcIbExParser.h"

#include <memory>

TIBSQLExec::TIBSQLExec(QObject *Owner) : TSQLExec(Owner)
{
    DatabaseType = dbInterBase;
}

TIBSQLExec::~TIBSQLExec() = default;

// The values are positional: in CONNECT 'a.fdb' USER 'U' PASSWORD 'P' the quoted texts fill
// database, user and password in turn, and the role stays empty because no further quote is found.
// All four are cleared first so that nothing of an earlier CONNECT remains.
void TIBSQLExec::ParseConnect(const QString &Text)
{
    TConnectionOptions *conn = ConnectionOptions();
    conn->DatabaseName.clear();
    conn->UserName.clear();
    conn->Password.clear();
    conn->RoleName.clear();
    QString *const values[] = {&conn->DatabaseName, &conn->UserName, &conn->Password, &conn->RoleName};

    // "CONNECT '" opens the database name; every later value opens at the
    // next quote. Words between the values (USER, PASSWORD, ROLE) are not
    // looked at.
    qsizetype pos = Text.indexOf(QStringLiteral("CONNECT '"), 0, Qt::CaseInsensitive);
    // CONNECT, the blank and the quote are 9 characters, so pos lands on the first character of
    // the name. Without a match pos stays negative and the loop starts from the first quote of the
    // text.
    if (pos >= 0)
        pos += 9;
    for (QString *value : values) {
        if (pos < 0 || pos > Text.size()) {
            const qsizetype quote = Text.indexOf(u'\'', pos < 0 ? 0 : pos);
            if (quote < 0)
                break;
            pos = quote + 1;
        }
        QString s;
        qsizetype i = pos;
        for (; i < Text.size(); ++i) {
            if (Text.at(i) == u'\'') {
                // A doubled quote adds one quote and skips both characters, so 'it''s' yields
                // it's; a lone quote ends the value.
                if (i + 1 < Text.size() && Text.at(i + 1) == u'\'') {
                    s += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            s += Text.at(i);
        }
        *value = s;
        // Past the closing quote: the next value opens at the quote after.
        pos = i + 1;
        const qsizetype next = Text.indexOf(u'\'', pos);
        if (next < 0)
            break;
        pos = next + 1;
    }
}

// The model and the parser live for this call alone, so what the executor needs later is copied
// out before the return. The model is declared first because the parser points to it and has to be
// destroyed before it.
void TIBSQLExec::LoadScript(const QStringList &Lines)
{
    TCustomSQLExec::Clear();
    MsgManager().Clear();
    TObjs model;
    model.SetDatabaseType(dbInterBase);
    TIbExParser parser(&model);
    parser.IBServerOptions()->SetServerVersion(IBServerOptions()->GetServerVersion());
    // A script states its own dialect with SET SQL DIALECT.
    parser.IBServerOptions()->SetSQLDialect(1);
    parser.OnErrorMessage = OnErrorMessage;
    parser.OnLogNextLine = OnLogNextLine;
    parser.OnProgressUpdate = OnProgressUpdate;
    parser.ScriptName = ScriptFileName;
    // The statement text as the parser cut it; the terminator is the type's.
    parser.OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                   TDbObject kind, TDbOperation operation, const QString &owner,
                                   TStatement *&statement) {
        // The new statement goes back to the parser through the reference parameter.
        statement = Add(text, type, name, kind, operation, owner, QString());
    };
    DoLogNextLine(QStringLiteral("Loading script..."));
    parser.ParseScript(Lines, &model);
    // An empty database name means there is no CONNECT to take over, and the options already set
    // stay.
    if (!parser.ConnectionOptions.DatabaseName.isEmpty())
        ConnectionOptions()->Assign(&parser.ConnectionOptions);
    // A script without SET SQL DIALECT or SET NAMES leaves the executor's
    // own: the parser's starting dialect 1 is no statement of the script.
    if (parser.DialectSet())
        IBServerOptions()->SetSQLDialect(parser.IBServerOptions()->SQLDialect());
    if (!parser.IBServerOptions()->DBCharSet().isEmpty())
        IBServerOptions()->SetDbCharSet(parser.IBServerOptions()->DBCharSet());
    MsgManager().CopyFrom(&parser.MsgManager());
    DoLogNextLine(QStringLiteral("Script loaded."));
}

void TIBSQLExec::ConnectToDatabase()
{
    TDBCCustomConnection *c = DBCConnection();
    if (!c) {
        DoErrorMessage(NotAssignedText());
        return;
    }
    try {
        // An open connection is closed before the options change, so that the new ones apply from
        // the next connect.
        if (c->GetConnected())
            c->SetConnected(false);
        CopyOptionsToConnection(true);
        c->SetConnected(true);
        // The password stays out of the log.
        DoLogNextLine(QStringLiteral("Connect: \"") + ConnectionOptions()->DatabaseName + u'"');
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TIBSQLExec::DisconnectFromDatabase()
{
    TDBCCustomConnection *c = DBCConnection();
    if (!c)
        return;
    try {
        if (c->GetConnected()) {
            DoLogNextLine(QStringLiteral("Disconnect: \"") + c->ConnectionOptions()->DatabaseName + u'"');
            c->SetConnected(false);
        }
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
    }
}

bool TIBSQLExec::ExecStatement(TStatement *Statement)
{
    // The character set name travels in ObjName. The statement is marked executed here because the
    // generic ExecStatement is not reached for it.
    if (Statement && Statement->StatType == stSetNames) {
        IBServerOptions()->SetDbCharSet(Statement->ObjName);
        Statement->Executed = true;
        return true;
    }
    return TSQLExec::ExecStatement(Statement);
}

// A column C of table T gives COMMENT ON COLUMN T.C IS 'text', with the names passed through
// QuoteIdent and the text through SQLString. DATABASE returns early because it takes no name.
QString TIBSQLExec::CommentOnDef(TDbObject Kind, const QString &Name, const QString &Owner,
                                 const QString &Description)
{
    QString target;
    switch (Kind) {
    case dboTable: target = QStringLiteral("TABLE "); break;
    case dboView: target = QStringLiteral("VIEW "); break;
    case dboProcedure: target = QStringLiteral("PROCEDURE "); break;
    case dboTrigger: target = QStringLiteral("TRIGGER "); break;
    // Firebird 3 files PSQL and external functions alike under FUNCTION.
    case dboFunction: target = QStringLiteral("FUNCTION "); break;
    case dboException: target = QStringLiteral("EXCEPTION "); break;
    case dboIndex: target = QStringLiteral("INDEX "); break;
    case dboDomain: target = QStringLiteral("DOMAIN "); break;
    case dboGenerator: target = QStringLiteral("GENERATOR "); break;
    case dboRole: target = QStringLiteral("ROLE "); break;
    case dboField: target = QStringLiteral("COLUMN ") + QuoteIdent(Owner) + u'.'; break;
    case dboParam: target = QStringLiteral("PARAMETER ") + QuoteIdent(Owner) + u'.'; break;
    case dboDatabase: return QStringLiteral("COMMENT ON DATABASE IS ") + SQLString(Description);
    default: return QString();
    }
    return QStringLiteral("COMMENT ON ") + target + QuoteIdent(Name) + QStringLiteral(" IS ") + SQLString(Description);
}

bool TIBSQLExec::UpdateDescription()
{
    TStatement *st = CurrentStatement();
    if (!st)
        return false;
    // The engine keeps its catalogue read-only: COMMENT ON is how a
    // description gets there.
    const QString sql = CommentOnDef(st->ObjType, st->ObjName, st->OwnName, st->Description);
    // An empty text is CommentOnDef's answer for a kind without a COMMENT ON form, so nothing is
    // sent.
    if (sql.isEmpty()) {
        DoErrorMessage(QStringLiteral("Description not supported for: ") + st->GetCaption());
        return false;
    }
    return RunCommitted(QStringList{sql});
}

// If a transaction is already open it is used as it stands, so its earlier work is committed or
// rolled back together with Sql. A closed connection is opened here and left open;
// ExecuteStatement closes it again for its own case.
bool TIBSQLExec::RunCommitted(const QStringList &Sql)
{
    TDBCCustomConnection *c = DBCConnection();
    if (!c) {
        DoErrorMessage(NotAssignedText());
        return false;
    }
    // The temporary query has no owner, so this pointer deletes it on return. A query from
    // WorkQuery is borrowed and must not be deleted here.
    std::unique_ptr<TDBCQuery> own;
    TDBCQuery *q = WorkQuery();
    if (!q) {
        own.reset(c->CreateQuery(nullptr));
        q = own.get();
    }
    if (!q || !q->GetSQL()) {
        DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral(": the connection makes no queries."));
        return false;
    }
    bool ok = true;
    try {
        if (!c->GetConnected())
            c->SetConnected(true);
        if (!c->InTransaction())
            c->StartTransaction();
        q->Close();
        // PSQL bodies hold :name references to their own variables, which are no query parameters.
        // The check is switched on again at the end because q may be the work query that others
        // use.
        q->SetParamCheck(false);
        *q->GetSQL() = Sql;
        q->ExecSQL();
        c->Commit();
    } catch (const std::exception &e) {
        ok = false;
        DoErrorMessage(QString::fromUtf8(e.what()));
        // The rollback has a try block of its own, so that a second failure is reported too and
        // does not leave the method as an exception.
        try {
            if (c->InTransaction())
                c->Rollback();
        } catch (const std::exception &again) {
            DoErrorMessage(QString::fromUtf8(again.what()));
        }
    }
    q->Close();
    q->GetSQL()->clear();
    q->SetParamCheck(true);
    return ok;
}

void TIBSQLExec::ExecuteStatement(TStatement *Statement)
{
    if (!Statement || !IsRunnableStatType(Statement->StatType))
        return;
    TDBCCustomConnection *c = DBCConnection();
    if (!c) {
        DoErrorMessage(NotAssignedText());
        return;
    }
    DoLogNextLine(QStringLiteral("< Exec SQL >: ") + Statement->GetCaption());
    // Set before the run and cleared after the connection is closed, so that errors of both steps
    // are stored with this statement.
    m_single = Statement;
    const bool wasConnected = c->GetConnected();
    if (RunCommitted(Statement->Lines))
        Statement->Executed = true;
    // A connection opened for the statement alone is closed again.
    try {
        if (!wasConnected && c->GetConnected())
            c->SetConnected(false);
    } catch (const std::exception &e) {
        DoErrorMessage(QString::fromUtf8(e.what()));
    }
    m_single = nullptr;
}

void TIBSQLExec::DoErrorMessage(const QString &Text)
{
    if (!m_single) {
        TSQLExec::DoErrorMessage(Text);
        return;
    }
    // A later message overwrites an earlier one: when the rollback fails as well, its text is the
    // one that stays.
    m_single->ErrorText = Text;
    TCustomSQLExec::DoErrorMessage(Text);
}
