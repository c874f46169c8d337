/*
 * Keeps a process-wide registry of data-access bindings, runs connections on top of them and scans
 * SQL text for parameters. A binding is registered under a name; a TDBCConnection then finds it by
 * connection kind, becomes its current user and owns the database object the binding makes.
 * Connecting, transactions and state go to that database object, while queries come from the
 * binding and are tied to both. The shared base adds the events around connecting, the session
 * statements per dialect and the server description. The connection kind must be set before
 * anything else on a TDBCConnection can work.
 */
#include "dbcDBEngine.h"

#include "dbcMsg.h"
#include "qzExceptions.h"

#include <QtCore/QMap>

#include <cmath>

namespace {


// The registry: names in order, each with its binding. The bindings are
// QObjects without a parent; the registry frees those still registered
// when the process ends.
struct TEngineRegistry
{
    // Guarded pointers: a binding destroyed elsewhere reads as null here, so the destructor does
    // not delete it again and the lookups can skip it. QMap keeps the names sorted, which fixes
    // the search order.
    QMap<QString, QPointer<TDBCAbstractConnection>> entries;
    ~TEngineRegistry()
    {
        for (auto &b : entries)
            delete b.data();
    }
};

// Built on first use, so a binding can register itself from a static initializer of another source
// file, whatever order those initializers run in.
TEngineRegistry &EngineRegistry()
{
    static TEngineRegistry r;
    return r;
}

// The name serves the error text of TDBCConnection::SetConnectionType; nothing is loaded by it.
// Kinds without a case of their own share the XXX name.
const char *EngineBindingUnit(TconnectionType kind)
{
    switch (kind) {
    case cnIBX: return "dbcConnection_IBXDB";
    case cnFIB: return "dbcConnection_FIBDB";
    case cnIBO: return "dbcConnection_IBODB";
    case cnADO: return "dbcConnection_ADODB";
    case cnZEOS: return "dbcConnection_ZEOSDB";
    case cnBDE: return "dbcConnection_BDEDB";
    case cnDBX: return "dbcConnection_DBXDB";
    case cnAnyDAC: return "dbcConnection_AnyDACDB";
    case cnUIB: return "dbcConnection_UIBDB";
    case cnODAC: return "dbcConnection_ODACDB";
    case cnSAVCL: return "dbcConnection_SAVCLDB";
    case cnMyDAC: return "dbcConnection_MyDACDB";
    case cnPostgresDAC: return "dbcConnection_PGDACDB";
    case cnIBDAC: return "dbcConnection_IBDACDB";
    default: return "dbcConnection_XXXDB";
    }
}

bool EngineIsQuote(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'`';
}

bool EngineIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Plain ASCII letters and digits; other letters fail the test and so end a name in
// Params_ParseSQL.
bool EngineIsAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// What ends a parameter name in ParamsParseSQL.
bool EngineIsNameDelimiter(QChar c)
{
    // Neither the dot nor the colon is in the list, so a name runs on through them: ":T.ID" gives
    // the one name "T.ID".
    static const QString delimiters = QStringLiteral(" \t\n\r!\"%&'()*+,-/;<=>?[]\\^`|~");
    return delimiters.contains(c);
}

// What continues a name in Params_ParseSQL.
bool EngineIsParamNameChar(QChar c)
{
    return EngineIsAlnum(c) || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// A colon at Pos of S may start a parameter.
bool EngineStartsParam(const QString &s, qsizetype pos)
{
    // A parameter needs a character on both sides to judge by, so a colon that opens or closes the
    // text is ordinary text. This check also makes the two at() calls below valid.
    if (pos == 0 || pos + 1 >= s.size())
        return false;
    const QChar next = s.at(pos + 1);
    if (EngineIsBlank(next) || next == u':')
        return false;
    // After an operator, blank or bracket, as in "ID=:ID", the colon starts a parameter. After a
    // letter or underscore, as in "a:b", it does not.
    const QChar prev = s.at(pos - 1);
    if (!(EngineIsAlnum(prev) || prev == u'_'))
        return true;
    // A text of digits and blanks up to here, ending in a digit ("10:ID").
    if (!prev.isDigit())
        return false;
    // With "10:ID" the scan sees just "1" and "0" and accepts; with "T1:X" it stops at "T" and
    // refuses.
    for (qsizetype i = 0; i < pos; ++i)
        if (!EngineIsBlank(s.at(i)) && !(s.at(i) >= u'0' && s.at(i) <= u'9'))
            return false;
    return true;
}

} // namespace

// --- Fields, parameters, queries -------------------------------------------

TDBCField::~TDBCField() = default;

// The parameter is held through its own allocation, so the returned pointer stays valid while more
// are added, until Clear or the list's end. Names are not checked for duplicates: a name written
// twice in a statement gives two entries.
TDBCParam *TDBCParams::Add(const QString &Name)
{
    m_params.push_back(std::make_unique<TDBCParam>(Name));
    return m_params.back().get();
}

TDBCParam *TDBCParams::FindParam(const QString &Name) const
{
    // Searches in the order of adding, so of two entries with one name the earlier is found and
    // the later must be reached through Items.
    for (const auto &p : m_params)
        if (p->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TDBCQuery::~TDBCQuery() = default;

// --- TDBCCustomConnection --------------------------------------------------

TDBCCustomConnection::TDBCCustomConnection(QObject *Owner) : QObject(Owner) {}

TDBCCustomConnection::~TDBCCustomConnection() = default;

// Helper for bindings that derive from this class directly. GetConnected is asked before and
// after, so Open must leave the state that GetConnected reports up to date.
void TDBCCustomConnection::SwitchConnected(bool Value, const std::function<void()> &Open,
                                           const std::function<void()> &Close)
{
    if (GetConnected() == Value)
        return;
    if (Value) {
        DoBeforeConnect();
        try {
            // A failure to open is reported rather than thrown. The caller learns of it from the
            // message and from GetConnected, which is why the state is asked again below.
            Open();
        } catch (const std::exception &e) {
            DoErrorMessage(QString::fromUtf8(e.what()));
        }
        if (GetConnected())
            DoAfterConnect();
        return;
    }
    DoBeforeDisconnect();
    // Not guarded like Open: an exception from Close passes to the caller, and DoAfterDisconnect
    // is then not reached.
    Close();
    DoAfterDisconnect();
}

void TDBCCustomConnection::DoBeforeConnect()
{
    if (OnBeforeConnect)
        OnBeforeConnect(this);
}

// Runs the session statements before the OnAfterConnect handler, so that the handler already works
// in the prepared session.
void TDBCCustomConnection::DoAfterConnect()
{
    // The session statements of MySQL and Oracle, each run on its own.
    if (m_databaseType == dbMySQL && GetConnected()
        && (!MySQLServerOptions()->CharSet.isEmpty() || !MySQLServerOptions()->Names.isEmpty())) {
        std::unique_ptr<TDBCQuery> q(CreateQuery(nullptr));
        // A binding may return no query, and the base query has no statement text; in both cases
        // the session statements are skipped.
        if (q && q->GetSQL()) {
            if (!MySQLServerOptions()->Names.isEmpty()) {
                *q->GetSQL() = QStringList{QStringLiteral("SET NAMES ") + MySQLServerOptions()->Names};
                q->ExecSQL();
            }
            // Comes after SET NAMES on purpose: both set the client and result character sets, so
            // when both options are filled the later statement decides. An exception from either
            // one passes to the caller and OnAfterConnect is not called.
            if (!MySQLServerOptions()->CharSet.isEmpty()) {
                *q->GetSQL() = QStringList{QStringLiteral("SET CHARACTER SET ") + MySQLServerOptions()->CharSet};
                q->ExecSQL();
            }
        }
    }
    if (m_databaseType == dbOracle && GetConnected()
        && ConnectionOptions()->DatabaseName != ConnectionOptions()->HostName) {
        const QString user = ConnectionOptions()->UserName.toUpper();
        // An administrative login starts in its own schema. Switching the current schema makes
        // unqualified names resolve in the one given as DatabaseName; other users stay where they
        // logged in.
        if (user == QStringLiteral("SYSTEM") || user == QStringLiteral("SYS")) {
            std::unique_ptr<TDBCQuery> q(CreateQuery(nullptr));
            if (q && q->GetSQL()) {
                const QString sql = QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = ")
                                    + ConnectionOptions()->DatabaseName;
                *q->GetSQL() = QStringList{sql};
                // Unlike the MySQL statements, a failure here is reported along with the
                // statement, and connecting goes on to the event.
                try {
                    q->ExecSQL();
                } catch (const std::exception &e) {
                    DoErrorMessage(sql + CRLF + QString::fromUtf8(e.what()));
                }
            }
        }
    }
    if (OnAfterConnect)
        OnAfterConnect(this);
}

void TDBCCustomConnection::DoBeforeDisconnect()
{
    if (OnBeforeDisconnect)
        OnBeforeDisconnect(this);
}

void TDBCCustomConnection::DoAfterDisconnect()
{
    if (OnAfterDisconnect)
        OnAfterDisconnect(this);
}

// ClassName is virtual, so the message names the derived connection class that lacks the
// operation.
bool TDBCCustomConnection::CreateDatabase()
{
    DoErrorMessage(QStringLiteral("CREATE DATABASE not implemented (") + QLatin1String(ClassName())
                   + QStringLiteral(")."));
    return false;
}

void TDBCCustomConnection::DoErrorMessage(const QString &Text)
{
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(Text);
}

void TDBCCustomConnection::DoLogNextLine(const QString &Text)
{
    if (OnLogNextLine)
        OnLogNextLine(this, Text);
}

QString TDBCCustomConnection::GetDBConnectionString() const
{
    const TConnectionOptions &o = *ConnectionOptions();
    // Without a host the database is local or the dialect needs no prefix, so the name goes out
    // unchanged.
    if (m_databaseType != dbInterBase || o.HostName.isEmpty())
        return o.DatabaseName;
    switch (o.Protocol) {
    case ptSPX: return o.HostName + u'@' + o.DatabaseName;
    case ptNamedPipe: return QStringLiteral("\\\\") + o.HostName + u'\\' + o.DatabaseName;
    default:
        // Port 0 means that none was set. Host "srv", port 3051 and path "/db/a.fdb" give
        // "srv/3051:/db/a.fdb"; with port 0 the result is "srv:/db/a.fdb". The two protocols above
        // ignore the port.
        if (o.Port != 0)
            return o.HostName + u'/' + QString::number(o.Port) + u':' + o.DatabaseName;
        return o.HostName + u':' + o.DatabaseName;
    }
}

// Firebird is described from the stored options without a query; the other dialects handled here
// ask the server through one query object that is reused. Info is cleared first and stays empty
// when there is nothing to tell.
void TDBCCustomConnection::TestConnectInfo(QString &Info)
{
    Info.clear();
    if (m_databaseType == dbInterBase) {
        // What was assigned to the options; connecting fills none of it.
        const TIBDatabaseOptions *db = IBServerOptions()->DatabaseOptions();
        // The version stands for the whole set: while it is empty, the remaining values are not
        // shown either.
        if (db->ServerVersion.isEmpty())
            return;
        Info = db->ServerVersion;
        if (!db->ServerImplementation.isEmpty())
            Info += QStringLiteral(" (") + db->ServerImplementation + u')';
        Info += CRLF;
        if (!ConnectionOptions()->ClientLibrary.isEmpty())
            Info += QStringLiteral("Client library: ") + ConnectionOptions()->ClientLibrary + CRLF;
        Info += QStringLiteral("Database name : ") + ConnectionOptions()->DatabaseName + CRLF;
        if (!IBServerOptions()->DBCharSet().isEmpty())
            Info += QStringLiteral("Character set : ") + IBServerOptions()->DBCharSet() + CRLF;
        Info += QStringLiteral("ODS version   : %1.%2").arg(db->ODSMajorVersion).arg(db->ODSMinorVersion) + CRLF;
        Info += QStringLiteral("SQL Dialect   : %1").arg(db->SQLDialect) + CRLF;
        Info += QStringLiteral("Sweep interval: %1").arg(db->SweepInterval) + CRLF;
        Info += QStringLiteral("Page size     : %1").arg(db->PageSize) + CRLF;
        Info += QStringLiteral("Read-only     : ") + (db->ReadOnly ? QStringLiteral("True") : QStringLiteral("False"))
                + CRLF;
        Info += QStringLiteral("Forced writes : ") + (db->ForcedWrites ? QStringLiteral("On") : QStringLiteral("Off"))
                + CRLF;
        // Converting to double before multiplying keeps a large cache from overflowing an integer.
        // 2048 pages of 8192 bytes give 16384 Kb.
        const qint64 kb = std::llround(double(db->CachePages) * db->PageSize / 1024.0);
        Info += QStringLiteral("Buffers       : %1 pages (%2 Kb)").arg(db->CachePages).arg(kb) + CRLF;
        return;
    }
    std::unique_ptr<TDBCQuery> q(CreateQuery(nullptr));
    if (!q || !q->GetSQL())
        return;
    // For statements without a result set. The three helpers that touch the text share q, so each
    // result must be read before done() closes it and the next statement is set.
    const auto exec = [&q](const QString &sql) {
        *q->GetSQL() = QStringList{sql};
        q->ExecSQL();
        q->GetSQL()->clear();
    };
    const auto open = [&q](const QStringList &sql) {
        *q->GetSQL() = sql;
        q->Open();
    };
    // A column the server does not deliver reads as an empty string, so the description loses a
    // value instead of failing.
    const auto text = [&q](const char *name) {
        TDBCField *f = q->FieldByName(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    const auto first = [&q]() {
        TDBCField *f = q->Field(0);
        return f ? f->AsString() : QString();
    };
    const auto done = [&q]() {
        q->Close();
        q->GetSQL()->clear();
    };
    const QString dbName = ConnectionOptions()->DatabaseName;
    switch (m_databaseType) {
    case dbSybaseASA:
        open({QStringLiteral("SELECT"), QStringLiteral("xp_msver( 'ProductName') PN,"),
              QStringLiteral("xp_msver( 'ProductVersion') PV,"), QStringLiteral("xp_msver( 'CompanyName') CN,"),
              QStringLiteral("xp_msver('FileDescription') FD,"), QStringLiteral("xp_msver('LegalCopyright') LC,"),
              QStringLiteral("xp_msver('LegalTrademarks') LT,"), QStringLiteral("xp_msver('Language') LG")});
        Info = text("PN") + QStringLiteral(" v.") + text("PV") + CRLF + text("CN") + CRLF + text("FD")
               + CRLF + text("LC") + CRLF + text("LT");
        done();
        break;
    case dbMySQL:
        open({QStringLiteral("Select version()")});
        Info = QStringLiteral("MySQL ") + first();
        done();
        break;
    case dbOracle:
        open({QStringLiteral("select * from v$version")});
        // The view returns one row per component, and each becomes a line of its own. Open already
        // stands on the first row, so Next comes after reading.
        for (; !q->GetEof(); q->Next())
            Info += first() + CRLF;
        done();
        break;
    case dbMSSQL: {
        // Changes the current database of the session itself, not just of this query. The last
        // step below therefore switches back to the configured database when one is named.
        exec(QStringLiteral("Use master"));
        open({QStringLiteral("xp_msver 'ProductName'")});
        Info = text("CHARACTER_VALUE");
        done();
        open({QStringLiteral("Select ServerProperty('Edition') Edition, ServerProperty('ProductLevel') ProductLevel, "
                             "ServerProperty('ProductVersion') ProductVersion, ServerProperty('Collation') Collation")});
        Info += QStringLiteral(" [") + text("EDITION") + QStringLiteral("] ") + QStringLiteral(" v.")
                + text("PRODUCTVERSION");
        // Must be read before done(), as the text comes from the row that is still open.
        if (!text("PRODUCTLEVEL").isEmpty())
            Info += QStringLiteral(" (") + text("PRODUCTLEVEL") + u')';
        if (!text("COLLATION").isEmpty())
            Info += CRLF + QStringLiteral("Default collation: ") + text("COLLATION");
        done();
        open({QStringLiteral("xp_msver 'Language'")});
        Info += CRLF + QStringLiteral("Language: ") + text("CHARACTER_VALUE");
        done();
        if (!dbName.isEmpty()) {
            open({QStringLiteral("sp_helpdb ") + dbName});
            Info += CRLF + QStringLiteral("Database: ") + text("NAME") + CRLF + QStringLiteral("Owner   : ")
                    + text("OWNER") + CRLF + QStringLiteral("Size    : ") + text("DB_SIZE").trimmed() + CRLF
                    + QStringLiteral("Created : ") + text("CREATED") + CRLF + QStringLiteral("Options : ")
                    + text("STATUS");
            done();
            exec(QStringLiteral("Use ") + dbName);
        }
        break;
    }
    case dbPostgreSQL:
        open({QStringLiteral("select version()")});
        Info = first();
        done();
        break;
    case dbSybaseASE:
        // The same detour through master as for SQL Server, with the same return to the configured
        // database at the end.
        exec(QStringLiteral("Use master"));
        open({QStringLiteral("select @@version")});
        Info = first();
        done();
        if (!dbName.isEmpty()) {
            open({QStringLiteral("exec sp_helpdb ") + dbName});
            Info += CRLF + QStringLiteral("  Database: ") + text("NAME") + CRLF + QStringLiteral("  Size    : ")
                    + text("DB_SIZE").trimmed() + CRLF + QStringLiteral("  Owner   : ") + text("OWNER")
                    + CRLF + QStringLiteral("  Created : ") + text("CREATED") + CRLF
                    + QStringLiteral("  Status  : ") + text("STATUS");
            done();
            exec(QStringLiteral("Use ") + dbName);
        }
        break;
    default:
        break;
    }
}

// Leaves the work to the source's AssignTo; a null source or assigning to itself changes nothing.
void TDBCCustomConnection::Assign(const TDBCCustomConnection *Source)
{
    if (Source && Source != this)
        Source->AssignTo(this);
}

void TDBCCustomConnection::AssignTo(TDBCCustomConnection *Dest) const
{
    if (!Dest || Dest == this)
        return;
    // The connection kind goes first. On a TDBCConnection this call takes the binding and can
    // throw, in which case dialect and options of Dest are still untouched. The dialect follows so
    // that SetDatabaseType can hand it to the new binding.
    Dest->SetConnectionType(m_connectionType);
    Dest->SetDatabaseType(m_databaseType);
    Dest->AssignOptions(*this);
}

// --- Registry-style binding ------------------------------------------------

bool TDBCAbstractConnection::Create_Database()
{
    DoErrorMessage(QStringLiteral("CREATE DATABASE not implemented (TDBCAbstractConnection)."));
    return false;
}

void TDBCAbstractConnection::DoErrorMessage(const QString &Text)
{
    // Calls the handler of the using connection directly, with the binding as sender. A binding
    // that no connection uses falls back to the message function.
    if (Connection && Connection->OnErrorMessage)
        Connection->OnErrorMessage(this, Text);
    else
        dbcMsg::ShowMessage(Text);
}

// Names are compared with regard to case. An entry whose binding was destroyed elsewhere still
// holds its name until it is unregistered.
bool RegisterConnection(const QString &Name, TDBCAbstractConnection *Binding)
{
    TEngineRegistry &r = EngineRegistry();
    if (!Binding || r.entries.contains(Name))
        return false;
    r.entries.insert(Name, Binding);
    return true;
}

void UnRegisterConnection(const QString &Name, bool FreeObj)
{
    TEngineRegistry &r = EngineRegistry();
    auto it = r.entries.find(Name);
    if (it == r.entries.end())
        return;
    // Without FreeObj the caller keeps the object and must free it. Deleting it only nulls the
    // guarded pointer, so the iterator stays valid for the erase below.
    if (FreeObj)
        delete it->data();
    r.entries.erase(it);
}

bool UnRegisterConnection(TconnectionType Kind, bool FreeObj)
{
    TEngineRegistry &r = EngineRegistry();
    // Works on a copy of the names, because entries are removed from the map during the loop.
    const QStringList names = r.entries.keys();
    bool removed = false;
    for (qsizetype i = names.size(); i-- > 0;) {
        TDBCAbstractConnection *b = r.entries.value(names[i]);
        if (!b || b->ConnectionType != Kind)
            continue;
        if (FreeObj)
            delete b;
        r.entries.remove(names[i]);
        removed = true;
    }
    return removed;
}

// Goes through the map in name order, so with two bindings of one kind the name that sorts first
// wins, not the one registered first.
TDBCAbstractConnection *FindRegisteredConnection(TconnectionType Kind)
{
    for (const auto &b : EngineRegistry().entries)
        if (b && b->ConnectionType == Kind)
            return b.data();
    return nullptr;
}

TDBCConnection::TDBCConnection(QObject *Owner) : TDBCCustomConnection(Owner) {}

TDBCConnection::~TDBCConnection()
{
    // A binding has room for one using connection, and a later connection of the same kind takes
    // that place. The comparison keeps this destructor from clearing the link of such a successor.
    if (m_binding && m_binding->Connection == this)
        m_binding->Connection = nullptr;
}

// Gives up the old binding and its database object before looking for the new one, so a failed
// lookup leaves neither. No connect or disconnect events are raised here.
void TDBCConnection::SetConnectionType(TconnectionType Value)
{
    if (Value == ConnectionType())
        return;
    if (m_binding && m_binding->Connection == this)
        m_binding->Connection = nullptr;
    m_binding = nullptr;
    m_database.reset();
    TDBCAbstractConnection *binding = FindRegisteredConnection(Value);
    if (!binding) {
        // Falling back to cnAbstract also matters for a retry: the same Value then passes the
        // equality test above and is looked up again once its binding is registered.
        TDBCCustomConnection::SetConnectionType(cnAbstract);
        const QString unit = QLatin1String(EngineBindingUnit(Value));
        throw EqzError(CRLF + QStringLiteral("Not supported connection select.") + CRLF
                       + QStringLiteral("Include unit \"") + unit + QStringLiteral("\" in Your project.") + CRLF
                       + QStringLiteral("Uses ") + unit + u';' + CRLF);
    }
    TDBCCustomConnection::SetConnectionType(Value);
    m_binding = binding;
    // The order counts: the link and the dialect are set before CreateDatabase, so the binding can
    // already report errors through this connection and knows the dialect while it makes the
    // object.
    binding->Connection = this;
    binding->SetDatabaseType(DatabaseType());
    m_database.reset(binding->CreateDatabase(this));
}

void TDBCConnection::SetDatabaseType(TDatabaseType Value)
{
    TDBCCustomConnection::SetDatabaseType(Value);
    if (m_binding)
        m_binding->SetDatabaseType(Value);
}

// A fixed list, not drawn from the registry.
TDatabaseSetType TDBCConnection::GetSupportedDatabases() const
{
    return {dbInterBase, dbSybaseASA, dbMySQL, dbOracle, dbMSSQL, dbPostgreSQL, dbDB2, dbSybaseASE, dbParadox, dbDBASE};
}

// Also a fixed list: a kind named here still needs a registered binding before SetConnectionType
// accepts it.
TConnectionSetType TDBCConnection::GetSupportedConnections() const
{
    return {cnIBX, cnFIB, cnIBO, cnADO, cnZEOS, cnBDE, cnDBX, cnAnyDAC, cnODAC, cnSAVCL, cnMyDAC, cnPostgresDAC, cnIBDAC};
}

TDBCQuery *TDBCConnection::CreateQuery(QObject *Owner)
{
    if (!m_binding)
        return nullptr;
    TDBCQuery *q = m_binding->CreateQuery(Owner);
    if (q) {
        q->Connection = this;
        // The base query stores a bare pointer to the database object. Queries must therefore not
        // be used after the connection changes its kind or is destroyed.
        q->SetDatabase(m_database.get());
    }
    return q;
}

// The common guard of the calls below. It tests for the database object rather than the binding,
// since a binding may return none, and it shows a message, so even asking for the state can
// produce one.
bool TDBCConnection::HasDatabase()
{
    if (m_database)
        return true;
    DoErrorMessage(QLatin1String(ClassName()) + QStringLiteral(" (") + objectName()
                   + QStringLiteral("): ConnectionType not specified."));
    return false;
}

bool TDBCConnection::GetConnected()
{
    return HasDatabase() && m_database->GetConnected();
}

void TDBCConnection::SetConnected(bool Value)
{
    // Disconnecting what was never set up is already done and stays silent; asking to connect
    // reports the missing kind.
    if (!m_database) {
        if (Value)
            HasDatabase();
        return;
    }
    if (m_database->GetConnected() == Value)
        return;
    if (Value)
        DoBeforeConnect();
    else
        DoBeforeDisconnect();
    m_database->SetConnected(Value);
    // The closing event follows the state reached, not Value. An attempt to connect that leaves
    // the object closed thus ends in DoAfterDisconnect.
    if (m_database->GetConnected())
        DoAfterConnect();
    else
        DoAfterDisconnect();
}

void TDBCConnection::StartTransaction()
{
    if (HasDatabase())
        m_database->StartTransaction();
}

void TDBCConnection::Commit()
{
    if (HasDatabase())
        m_database->Commit();
}

void TDBCConnection::Rollback()
{
    if (HasDatabase())
        m_database->Rollback();
}

bool TDBCConnection::InTransaction()
{
    return HasDatabase() && m_database->InTransaction();
}

// Without a database object this does nothing and shows no message. The connect events are not
// raised here either.
void TDBCConnection::ReConnect(const QString &CharSet)
{
    if (m_database)
        m_database->ReConnect(CharSet);
}

// Goes to the binding, because creating a physical database does not need the database object of
// this connection. Without a binding the answer is false, with no message.
bool TDBCConnection::CreateDatabase()
{
    return m_binding && m_binding->Create_Database();
}

// --- SQL text --------------------------------------------------------------

QString ParamsParseSQL(TDBCParams *Params, const QString &SQL, bool DoCreate)
{
    // Clearing happens just with DoCreate. Without it the text is still rewritten, and Params
    // keeps its entries and values.
    if (DoCreate && Params)
        Params->Clear();
    QString out;
    // The result never outgrows the input, since each replacement is shorter than what it
    // replaces.
    out.reserve(SQL.size());
    bool literal = false;
    const qsizetype n = SQL.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = SQL.at(i);
        if (c == u':' && !literal) {
            // Tested before the parameter check, so a doubled colon is consumed as a pair and its
            // second half cannot start a parameter: "x::int" gives "x:int".
            if (i + 1 < n && SQL.at(i + 1) == u':') {
                out += u':';
                i += 2;
                continue;
            }
            if (EngineStartsParam(SQL, i)) {
                qsizetype j = i + 1;
                QString name;
                if (EngineIsQuote(SQL.at(j))) {
                    // A quoted name: the quotes are not part of it.
                    const QChar quote = SQL.at(j);
                    const qsizetype start = ++j;
                    while (j < n && SQL.at(j) != quote)
                        ++j;
                    // From :"My ID" the name is My ID, and the blank does not end it. A quote that
                    // is never closed lets the name run to the end of the text.
                    name = SQL.mid(start, j - start);
                    if (j < n)
                        ++j;
                } else {
                    bool inName = false;
                    const qsizetype start = j;
                    while (j < n && (inName || !EngineIsNameDelimiter(SQL.at(j)))) {
                        if (EngineIsQuote(SQL.at(j)))
                            inName = !inName;
                        ++j;
                    }
                    name = SQL.mid(start, j - start);
                }
                if (DoCreate && Params)
                    Params->Add(name);
                // "A = :ID AND B = 1" becomes "A = ? AND B = 1" with one parameter "ID". Scanning
                // resumes at the character that ended the name, which is copied as usual.
                out += u'?';
                i = j;
                continue;
            }
        } else if (EngineIsQuote(c)) {
            literal = !literal;
        }
        out += c;
        ++i;
    }
    return out;
}

// Unlike ParamsParseSQL, this scanner does not clear Params but appends to it, and it accepts a
// parameter at the very start of the text.
QString Params_ParseSQL(TDBCParams *Params, const QString &SQL, bool DoCreate)
{
    QString out;
    out.reserve(SQL.size());
    // The quote that opened the current literal, null outside one. Just the same character closes
    // it, so an apostrophe within double quotes does not end the literal. A doubled quote closes
    // and reopens it, and both characters are copied.
    QChar quote;
    const qsizetype n = SQL.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = SQL.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
            continue;
        }
        if (EngineIsQuote(c)) {
            quote = c;
            out += c;
            continue;
        }
        if (c == u'?') {
            // Keeps the list in step with the placeholders: in "A = ? AND B = :B" the entries are
            // "" and ":B", in the order of the question marks in the result.
            if (DoCreate && Params)
                Params->Add(QString());
            out += c;
            continue;
        }
        if (c == u':' && i + 1 < n && EngineIsParamNameChar(SQL.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && EngineIsParamNameChar(SQL.at(j)))
                ++j;
            if (DoCreate && Params)
                Params->Add(SQL.mid(i, j - i));
            out += u'?';
            // Steps back by one because the loop's own increment follows.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// A test of the prefix alone: a query that opens with WITH, a bracket or a comment answers false.
bool IsSelectSQL(const QString &SQL)
{
    return SQL.trimmed().toUpper().startsWith(QStringLiteral("SELECT"));
}
