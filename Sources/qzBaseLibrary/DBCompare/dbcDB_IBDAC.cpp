/*
 * Runs Firebird statements for the connection layer through an inner TIBCQuery, which is made once
 * a connection is known and made again when that connection changes. The statement lines and the
 * parameter list are kept outside it, so they outlive a replacement; SyncText and PassParams copy
 * them in, in that order, before each Open or ExecSQL. Field objects point into the inner query
 * and are dropped together with it. The database object owns its TIBCConnection and sets it up
 * from the owner's options before connecting.
 */
#include "dbcDB_IBDAC.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzExceptions.h"

namespace {

// A column of the inner query's current row, found by position each time
// so that it follows the query through reopening.
class TDBCIBDACField : public TDBCField
{
public:
    TDBCIBDACField(TIBCQuery *q, int index) : m_q(q), m_index(index) {}
    QString FieldName() const override { return f().FieldName(); }
    int DataType() const override
    {
        // NUMERIC and DECIMAL are exact: read as FMT-BCD. Text of the OCTETS
        // character set is bytes.
        switch (f().DataType()) {
        case TIBCFieldType::SmallInt: return dftSmallint;
        case TIBCFieldType::Integer: return dftInteger;
        case TIBCFieldType::BigInt: return dftLargeint;
        case TIBCFieldType::Numeric: return dftFMTBcd;
        case TIBCFieldType::Float:
        case TIBCFieldType::Double: return dftFloat;
        case TIBCFieldType::Char: return f().IsOctets() ? dftBytes : dftFixedChar;
        case TIBCFieldType::VarChar: return f().IsOctets() ? dftVarBytes : dftString;
        case TIBCFieldType::Date: return dftDate;
        case TIBCFieldType::Time: return dftTime;
        case TIBCFieldType::TimeStamp: return dftDateTime;
        case TIBCFieldType::Boolean: return dftBoolean;
        case TIBCFieldType::Memo: return dftMemo;
        case TIBCFieldType::Blob: return dftBlob;
        case TIBCFieldType::Unknown: break;
        }
        return dftUnknown;
    }
    bool IsNull() const override { return f().IsNull(); }
    QString AsString() const override { return f().AsString(); }
    int AsInteger() const override { return f().AsInteger(); }
    qint64 AsLargeInt() const override { return f().AsLargeInt(); }
    double AsFloat() const override { return f().AsFloat(); }
    QVariant AsVariant() const override { return f().Value(); }
    QByteArray AsBlob() const override
    {
        // Memo text is encoded as UTF-8; other types hand over their bytes as they are.
        return f().DataType() == TIBCFieldType::Memo ? f().AsString().toUtf8() : f().AsBytes();
    }

private:
    TIBCField &f() const { return m_q->Field(m_index); }
    TIBCQuery *m_q;
    int m_index;
};

} // namespace

// --- TDBCIBDACQuery --------------------------------------------------------

TDBCIBDACQuery::TDBCIBDACQuery(QObject *Owner, TIBCConnection *IBConnection)
    : TDBCQuery(Owner), m_connection(IBConnection)
{
}

// Defined here because the header only forward-declares TIBCQuery, and destroying the unique_ptr
// needs the complete type.
TDBCIBDACQuery::~TDBCIBDACQuery() = default;

void TDBCIBDACQuery::SetIBConnection(TIBCConnection *IBConnection)
{
    // Nothing changes when the connection is the same and its query exists, or when there was no
    // connection and still is none.
    if (IBConnection == m_connection && (m_query || !IBConnection))
        return;
    // The fields hold a plain pointer to the inner query, so they go before it does. The statement
    // lines and parameters stay.
    m_fields.clear();
    m_query.reset();
    m_connection = IBConnection;
}

TIBCQuery *TDBCIBDACQuery::IBCQuery()
{
    // m_connection is a QPointer, so a connection destroyed elsewhere reads as none here.
    if (!m_connection)
        return nullptr;
    // A new query gets the parameter-check setting at once, but not the text, which SyncText
    // brings when it is needed.
    if (!m_query || m_query->Connection() != m_connection.data()) {
        m_fields.clear();
        m_query = std::make_unique<TIBCQuery>(*m_connection);
        m_query->SetParamCheck(m_paramCheck);
    }
    return m_query.get();
}

TIBCQuery &TDBCIBDACQuery::Inner()
{
    TIBCQuery *q = IBCQuery();
    // Turns a missing query into an EqzError, so the methods that must reach the engine need no
    // null test. GetEof, FieldCount and Close look at m_query instead and accept that there is
    // none.
    if (!q)
        throw EqzError(QStringLiteral("TDBCIBDACQuery: no connection to run the statement on."));
    return *q;
}

void TDBCIBDACQuery::SyncText()
{
    TIBCQuery &q = Inner();
    if (q.SQL() != m_sql)
        q.SQL() = m_sql;
}

bool TDBCIBDACQuery::GetEof()
{
    // No inner query counts as the end of the data, so a loop that runs until Eof stops at once.
    return !m_query || m_query->Eof();
}

void TDBCIBDACQuery::SetParamCheck(bool Value)
{
    m_paramCheck = Value;
    // What counts as a parameter depends on this setting, so the list is marked for rebuilding.
    // m_paramCheck keeps the setting for inner queries made later.
    m_paramsBuilt = false;
    if (m_query)
        m_query->SetParamCheck(Value);
}

TDBCParams *TDBCIBDACQuery::GetParams()
{
    // While the text is unchanged the same list comes back, with the values the caller has put in.
    // A changed text clears it, and those values are gone.
    if (m_paramsBuilt && m_paramsText == m_sql)
        return &m_params;
    m_params.Clear();
    // No text, no parameters: nothing to ask the engine.
    if (m_sql.join(QString()).trimmed().isEmpty())
        return &m_params;
    SyncText();
    TIBCQuery &q = Inner();
    // Only names are copied, in the inner query's order, so position i means the same parameter in
    // both lists. PassParams relies on that.
    const int n = q.ParamCount();
    for (int i = 0; i < n; ++i)
        m_params.Add(q.Param(i).Name());
    m_paramsText = m_sql;
    m_paramsBuilt = true;
    return &m_params;
}

TDBCParam *TDBCIBDACQuery::ParamByName(const QString &Name)
{
    return GetParams()->FindParam(Name);
}

void TDBCIBDACQuery::PassParams()
{
    // A list built for another text could put values into the wrong parameters, so without a list
    // for the present text nothing is copied.
    if (!m_paramsBuilt || m_paramsText != m_sql)
        return;
    TIBCQuery &q = Inner();
    const int n = std::min(q.ParamCount(), m_params.Count());
    for (int i = 0; i < n; ++i) {
        const TDBCParam *p = m_params.Items(i);
        // NULL is tested before IsBlob, so a null blob is cleared and not sent as empty bytes.
        if (p->IsNull())
            q.Param(i).Clear();
        else if (p->IsBlob)
            q.Param(i).SetAsBlob(p->Value.toByteArray());
        else
            q.Param(i).SetValue(p->Value);
    }
}

int TDBCIBDACQuery::FieldCount()
{
    return m_query ? m_query->FieldCount() : 0;
}

TDBCField *TDBCIBDACQuery::Field(int Index)
{
    // Fields are made on first request and reused. A pointer handed out is good only until the
    // inner query is replaced, for example by a change of connection.
    if (!m_query || Index < 0 || Index >= m_query->FieldCount())
        return nullptr;
    if (m_fields.size() <= size_t(Index))
        m_fields.resize(size_t(Index) + 1);
    if (!m_fields[size_t(Index)])
        m_fields[size_t(Index)] = std::make_unique<TDBCIBDACField>(m_query.get(), Index);
    return m_fields[size_t(Index)].get();
}

TDBCField *TDBCIBDACQuery::FieldByName(const QString &Name)
{
    const int n = FieldCount();
    // Letter case is ignored, and the first match wins when two columns of a join share a name.
    for (int i = 0; i < n; ++i)
        if (m_query->Field(i).FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return Field(i);
    return nullptr;
}

void TDBCIBDACQuery::SetDatabase(TDBCDatabase *Value)
{
    // Tested before anything changes, so a wrong class leaves the old database and connection in
    // place.
    if (Value && !qobject_cast<TDBCIBDACDatabase *>(Value))
        throw EqzError(QStringLiteral("Invalid class typecast"));
    TDBCQuery::SetDatabase(Value);
    SetIBConnection(Value ? static_cast<TDBCIBDACDatabase *>(Value)->IBConnection() : nullptr);
}

void TDBCIBDACQuery::First()
{
    Inner().First();
}

void TDBCIBDACQuery::Last()
{
    Inner().Last();
}

void TDBCIBDACQuery::Next()
{
    Inner().Next();
}

void TDBCIBDACQuery::Open()
{
    // The text goes first, because PassParams fills the parameters that belong to the inner
    // query's current text.
    SyncText();
    PassParams();
    Inner().Open();
}

void TDBCIBDACQuery::Close()
{
    if (m_query)
        m_query->Close();
}

void TDBCIBDACQuery::ExecSQL()
{
    SyncText();
    PassParams();
    Inner().ExecSQL();
}

// --- TDBCIBDACDatabase -----------------------------------------------------

TDBCIBDACDatabase::TDBCIBDACDatabase(TDBCConnection *Owner)
    : TDBCDatabase(Owner), m_connection(std::make_unique<TIBCConnection>())
{
}

TDBCIBDACDatabase::~TDBCIBDACDatabase() = default;

bool TDBCIBDACDatabase::GetConnected()
{
    return m_connection->Connected();
}

void TDBCIBDACDatabase::SetConnected(bool Value)
{
    if (!Value) {
        if (m_connection->Connected())
            m_connection->Disconnect();
        return;
    }
    // Without an owner there are no options to connect with, so the call does nothing.
    if (m_connection->Connected() || !Owner)
        return;
    const TConnectionOptions *o = Owner->ConnectionOptions();
    m_connection->SetServer(o->HostName);
    m_connection->SetUsername(o->UserName);
    m_connection->SetPassword(o->Password);
    m_connection->SetRole(o->RoleName);
    // Character set and dialect come from the server options, the rest from the connection
    // options. All of it is set before Connect, which comes last.
    m_connection->SetCharSet(Owner->IBServerOptions()->DBCharSet());
    m_connection->SetSQLDialect(Owner->IBServerOptions()->SQLDialect());
    m_connection->SetDatabase(o->DatabaseName);
    m_connection->Connect();
}

void TDBCIBDACDatabase::ReConnect(const QString &)
{
    // The connection must be closed for the options to be read again. The argument is ignored, and
    // the character set comes from the server options as on a first connect.
    SetConnected(false);
    SetConnected(true);
}
