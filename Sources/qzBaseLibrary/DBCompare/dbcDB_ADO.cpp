/*
 * Runs statements through ADO for the connection layer and builds the OLE DB connection string for
 * each kind of database. The caller edits the statement lines, and SyncLines carries them into the
 * ADO text and remakes the parameter list; the parameter getters and PassParams call it, so a run
 * sees the current lines. Values sit in a separate list and are copied across by position just
 * before Open or ExecSQL. The database object owns its TADOConnection and fills it from the
 * owner's options when switched on, while queries only point to that connection.
 */
#include "dbcDB_ADO.h"

#include "ADOProvider.h"
#include "qzExceptions.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QTime>

namespace {

// A column of the ADO query's current row, found by position each time.
class TDBCADOField : public TDBCField
{
public:
    // The query pointer is borrowed: the TDBCADOQuery that makes these objects owns both the query
    // and the fields.
    TDBCADOField(TADO_Query *q, int index) : m_q(q), m_index(index) {}
    QString FieldName() const override { return m_q->FieldName(m_index); }
    int DataType() const override
    {
        // The type is taken from the value in the current row, not from column metadata, so an
        // invalid variant, which carries no type, comes out as dftUnknown.
        switch (v().metaType().id()) {
        case QMetaType::Bool: return dftBoolean;
        // Unsigned values share the code of the signed type of the same width: 40000 held in a
        // UShort is still reported as dftSmallint.
        case QMetaType::Short:
        case QMetaType::UShort: return dftSmallint;
        case QMetaType::Int:
        case QMetaType::UInt: return dftInteger;
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return dftLargeint;
        case QMetaType::Float:
        case QMetaType::Double: return dftFloat;
        case QMetaType::QString: return dftString;
        case QMetaType::QDate: return dftDate;
        case QMetaType::QTime: return dftTime;
        case QMetaType::QDateTime: return dftDateTime;
        case QMetaType::QByteArray: return dftBlob;
        default: return dftUnknown;
        }
    }
    bool IsNull() const override { return v().isNull(); }
    QString AsString() const override
    {
        const QVariant value = v();
        // NULL gives a null QString, which isEmpty() does not tell apart from an empty text;
        // IsNull is the test that separates the two.
        if (value.isNull())
            return QString();
        if (value.metaType().id() == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        return value.toString();
    }
    // NULL and text that is not a number both give 0 here, so a caller that must tell them from a
    // real 0 asks IsNull first.
    int AsInteger() const override { return v().toInt(); }
    qint64 AsLargeInt() const override { return v().toLongLong(); }
    double AsFloat() const override { return v().toDouble(); }
    QVariant AsVariant() const override
    {
        const QVariant value = v();
        // A typed null, such as a variant holding a null QString, is turned into an invalid
        // QVariant, so callers meet one form of NULL only.
        return value.isNull() ? QVariant() : value;
    }
    QByteArray AsBlob() const override
    {
        const QVariant value = v();
        // Text is encoded as UTF-8, the reverse of what AsString does with bytes.
        return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    }

private:
    QVariant v() const { return m_q->Value(m_index); }
    TADO_Query *m_q;
    int m_index;
};

// Tells a database file from a plain database name. A slash, a backslash or a suffix is enough:
// "demo.db" and "data/demo" count as files, "demo" does not.
bool HasFolderOrExtension(const QString &Name)
{
    return Name.contains(u'/') || Name.contains(u'\\') || !QFileInfo(Name).suffix().isEmpty();
}

} // namespace

// --- TADO_Query --------------------------------------------------------------

TADO_Query::TADO_Query(QObject *Owner) : TADOQuery(Owner)
{
    // Zero means no time limit in ADO, so a long statement is not cut off.
    CommandTimeout = 0;
}

void TADO_Query::SyncLines(bool Force)
{
    // Without m_everSynced the first call with empty Lines would match the empty m_synced and
    // return before anything was set.
    if (!Force && m_everSynced && Lines == m_synced)
        return;
    m_synced = Lines;
    m_everSynced = true;
    const QString text = Lines.join(QStringLiteral("\r\n"));
    SetSQLText(text);
    // With checking off the own list is emptied, so PassParams then needs an ADO query that has no
    // parameters either.
    if (ParamCheck())
        ParamsParseSQL(&m_params, text, true);
    else
        m_params.Clear();
}

// --- TDBCADOQuery ------------------------------------------------------------

TDBCADOQuery::TDBCADOQuery(QObject *Owner, TADOConnection *Connection)
    : TDBCQuery(Owner), m_query(std::make_unique<TADO_Query>())
{
    m_query->SetConnection(Connection);
}

TDBCADOQuery::~TDBCADOQuery() = default;

void TDBCADOQuery::SetParamCheck(bool Value)
{
    m_query->SetParamCheck(Value);
    // Forced, because the lines are unchanged while the way parameters are derived from them is
    // not.
    m_query->SyncLines(true);
}

TDBCParams *TDBCADOQuery::GetParams()
{
    // The list belongs to the lines as they stand now. Editing the lines later makes the next sync
    // rebuild it, so set the values once the text is final.
    m_query->SyncLines();
    return &m_query->Params();
}

TDBCParam *TDBCADOQuery::ParamByName(const QString &Name)
{
    return GetParams()->FindParam(Name);
}

TDBCField *TDBCADOQuery::Field(int Index)
{
    // An index outside the current columns gives null, not an exception.
    if (Index < 0 || Index >= m_query->FieldCount())
        return nullptr;
    // Fields are made on first request and kept, so repeated calls return the same pointer. Asking
    // for index 3 first grows the vector to 4 slots and fills only the last. Growing moves just
    // the owning pointers, so fields handed out earlier stay valid.
    if (m_fields.size() <= size_t(Index))
        m_fields.resize(size_t(Index) + 1);
    if (!m_fields[size_t(Index)])
        m_fields[size_t(Index)] = std::make_unique<TDBCADOField>(m_query.get(), Index);
    return m_fields[size_t(Index)].get();
}

TDBCField *TDBCADOQuery::FieldByName(const QString &Name)
{
    const int index = m_query->FieldIndex(Name);
    return index < 0 ? nullptr : Field(index);
}

void TDBCADOQuery::SetDatabase(TDBCDatabase *Value)
{
    // The check comes before any change, so a database of the wrong class leaves the old one in
    // place. It also makes the static_cast below valid.
    if (Value && !qobject_cast<TDBCADODatabase *>(Value))
        throw EqzError(QStringLiteral("Invalid class typecast"));
    TDBCQuery::SetDatabase(Value);
    m_query->SetConnection(Value ? static_cast<TDBCADODatabase *>(Value)->ADOConnection() : nullptr);
}

void TDBCADOQuery::PassParams()
{
    // This has to come first, because new text can change the number of parameters that is
    // compared below.
    m_query->SyncLines();
    TDBCParams &own = m_query->Params();
    std::vector<TADOParameter> &ado = m_query->Parameters();
    // Values are matched by position with no look at the names, so with differing counts they
    // could land in the wrong parameter or run past the end of the vector.
    if (int(ado.size()) != own.Count())
        throw EqzError(QStringLiteral("fQuery.Parameters.Count <> Params.Count"));
    for (int i = 0; i < own.Count(); ++i)
        ado[size_t(i)].Value = own.Items(i)->IsNull() ? QVariant() : own.Items(i)->Value;
}

void TDBCADOQuery::Open()
{
    PassParams();
    m_query->Open();
}

void TDBCADOQuery::ExecSQL()
{
    PassParams();
    m_query->ExecSQL();
}

// --- TDBCADODatabase ---------------------------------------------------------

TDBCADODatabase::TDBCADODatabase(TDBCConnection *Owner)
    : TDBCDatabase(Owner), m_connection(std::make_unique<TADOConnection>())
{
    // SetConnected does not touch these three settings, so they hold for each later opening.
    m_connection->IsolationLevel = ilReadCommitted;
    m_connection->CommandTimeout = 0;
    m_connection->Mode = cmReadWrite;
}

TDBCADODatabase::~TDBCADODatabase() = default;

void TDBCADODatabase::SetConnected(bool Value)
{
    if (!Value) {
        if (!m_connection->Connected())
            return;
        // Switching off commits an open transaction; a caller that wants its changes undone must
        // call Rollback first.
        if (m_connection->InTransaction())
            m_connection->CommitTrans();
        m_connection->Close();
        return;
    }
    // Options changed while the connection is open have no effect until it is closed and opened
    // again, as ReConnect does.
    if (m_connection->Connected())
        return;
    const TDatabaseType type = Owner ? Owner->DatabaseType() : dbAbstract;
    // These are the types ADOConnectionString has a case for. Keep the two in step: for other
    // types it returns an empty string.
    static const TDatabaseSetType served{dbSybaseASA, dbOracle,       dbMSSQL,   dbPostgreSQL,   dbDB2,
                                         dbSybaseASE, dbPervasiveSQL, dbMSAccess, dbCustomOLEDB};
    if (Owner && !served.contains(type))
        Owner->DoErrorMessage(QStringLiteral("Not supported DatabaseType select."));
    if (Owner) {
        const TConnectionOptions *o = Owner->ConnectionOptions();
        // A ready-made string wins over the separate options and is passed on unchanged; this
        // branch writes nothing to the log.
        if (!o->ConnectionString.isEmpty()) {
            m_connection->ConnectionString = o->ConnectionString;
        } else {
            // Port 0 asks for the default: 50000 for DB2, and no port written for Sybase ASE.
            m_connection->ConnectionString = ADOConnectionString(type, o->HostName, o->DatabaseName, o->UserName,
                                                                 o->Password, o->UseWindowsAuthentication, false, 0);
            // The database name of a custom source is a whole string,
            // which may carry a password of its own.
            Owner->DoLogNextLine(ADOMaskPassword(ADOConnectionString(type, o->HostName, o->DatabaseName, o->UserName,
                                                                     o->Password, o->UseWindowsAuthentication,
                                                                     true, 0)));
        }
    }
    m_connection->LoginPrompt = Owner && type == dbInterBase
                                && (Owner->ConnectionOptions()->UserName.isEmpty()
                                    || Owner->ConnectionOptions()->Password.isEmpty());
    // Sybase ASE gets a server-side cursor, the others a client-side one.
    m_connection->CursorLocation = type == dbSybaseASE ? clUseServer : clUseClient;
    m_connection->Open();
}

void TDBCADODatabase::ReConnect(const QString &)
{
    // Closing first is what lets changed options take effect, since SetConnected(true) returns at
    // once on an open connection. The character set argument is not used.
    SetConnected(false);
    SetConnected(true);
}

// --- ADOConnectionString -------------------------------------------------------

QString ADOConnectionString(TDatabaseType DatabaseType, const QString &HostName, const QString &DatabaseName,
                            const QString &UserName, const QString &Password, bool UseWindowsAuthentication,
                            bool HidePassword, int Port)
{
    QString s;
    // A case that ends in break goes on to the shared credentials below; one that returns gets no
    // user name or password added.
    switch (DatabaseType) {
    case dbSybaseASA:
        s = QStringLiteral("Provider=ASAProv;");
        if (!HostName.isEmpty())
            s += QStringLiteral("Extended Properties=\"ServerName=") + HostName + QStringLiteral("\";");
        // A file goes as DBF and a bare name as DBN: "demo.db" gives "DBF=demo.db;" and "demo"
        // gives "DBN=demo;".
        if (!DatabaseName.isEmpty())
            s += (HasFolderOrExtension(DatabaseName) ? QStringLiteral("DBF=") : QStringLiteral("DBN="))
                 + DatabaseName + u';';
        break;
    case dbOracle:
        s = QStringLiteral("Provider=OraOLEDB.Oracle;");
        // Only one name is written: the host name when there is one, else the database name.
        if (!HostName.isEmpty())
            s += QStringLiteral("Data Source=") + HostName + u';';
        else if (!DatabaseName.isEmpty())
            s += QStringLiteral("Data Source=") + DatabaseName + u';';
        break;
    case dbMSSQL:
        s = QStringLiteral("Provider=SQLOLEDB;Initial Catalog=") + DatabaseName + QStringLiteral(";Data Source=")
            + HostName + u';';
        break;
    case dbPostgreSQL:
        s = QStringLiteral("Provider=PostgreSQL;");
        if (!HostName.isEmpty())
            s += QStringLiteral("Data Source=") + HostName + u';';
        if (!DatabaseName.isEmpty())
            s += QStringLiteral("Location=") + DatabaseName + u';';
        break;
    case dbDB2:
        s = QStringLiteral("Provider=IBMDADB2;");
        // Host "srv" with Port 0 gives "Location=srv:50000;".
        if (!HostName.isEmpty())
            s += QStringLiteral("Location=") + HostName + u':' + QString::number(Port == 0 ? 50000 : Port) + u';';
        s += QStringLiteral("Persist Security Info=True;");
        if (!DatabaseName.isEmpty())
            s += QStringLiteral("Data Source=") + DatabaseName + u';';
        break;
    case dbSybaseASE:
        s = QStringLiteral("Provider=Sybase.ASEOLEDBProvider;");
        // Host "srv" with port 5000 gives "Server Name=srv,5000;", and with port 0 "Server
        // Name=srv;".
        if (!HostName.isEmpty())
            s += QStringLiteral("Server Name=") + HostName + (Port != 0 ? u',' + QString::number(Port) : QString())
                 + u';';
        if (!DatabaseName.isEmpty())
            s += QStringLiteral("Initial Catalog=") + DatabaseName + u';';
        s += QStringLiteral("Optimize Prepare=Partial;Select Method=Direct;Raise Error Behavior=MS Compatible;"
                            "Print Statement Behavior=MS Compatible;"
                            "Extended ErrorInfo=FALSE;Stored Proc Row Count=Last Statement Only;");
        break;
    case dbPervasiveSQL:
        s = QStringLiteral("Provider=PervasiveOLEDB;");
        if (!HostName.isEmpty())
            s += QStringLiteral("Location=") + HostName + u';';
        if (!DatabaseName.isEmpty())
            s += QStringLiteral("Data Source=") + DatabaseName + u';';
        s += QStringLiteral("Persist Security Info=False;");
        break;
    case dbMSAccess:
    case dbCustomOLEDB:
        // HidePassword has no effect on this string, which is why SetConnected also runs the
        // result through ADOMaskPassword before logging it.
        return DatabaseName;
    default:
        return QString();
    }
    if (DatabaseType == dbMSSQL) {
        // Returns before the credentials, so a user name and password left in the options do not
        // enter the string.
        if (UseWindowsAuthentication)
            return s + QStringLiteral("Integrated Security=SSPI;Persist Security Info=False;");
        s += QStringLiteral("Persist Security Info=True;");
    }
    if (!UserName.isEmpty())
        s += QStringLiteral("User ID=") + UserName + u';';
    // The mask has a fixed length, so it does not give away how long the password is.
    if (!Password.isEmpty())
        s += QStringLiteral("Password=") + (HidePassword ? QStringLiteral("*******") : Password) + u';';
    else if (DatabaseType == dbSybaseASE)
        // The empty password written so that the provider sees it.
        s += QStringLiteral("Password=\"\";");
    return s;
}
