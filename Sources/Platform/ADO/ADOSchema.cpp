// The schema rowsets of TADOConnection::OpenSchema, read through the ODBC
// catalogue functions of the session's ODBC connection and given the column
// names and type codes of the OLE DB schema rowsets.

#include "ADOConnection.h"
#include "ADODataSet.h"
#include "ADOError.h"

#include <QtSql/QSqlDriver>

#include <sql.h>
#include <sqlext.h>

#include <QtCore/QStringList>

#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ADO's DataTypeEnum codes.
enum : int {
    adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7, adBoolean = 11,
    adDecimal = 14, adTinyInt = 16, adUnsignedTinyInt = 17, adBigInt = 20, adGUID = 72, adBinary = 128,
    adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135
};

// ODBC's type code of a column as ADO's schema rowsets report it (MSDASQL's
// mapping: every character type is a string, every byte type bytes).
int AdoTypeOfOdbc(int SqlType)
{
    // Both the ODBC 2 and ODBC 3 codes for dates and times are accepted, as drivers may report
    // either. A code with no case here is returned unchanged, so a caller can get a number that is
    // not one of the ADO codes above.
    switch (SqlType) {
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    case SQL_TINYINT: return adUnsignedTinyInt;
    case SQL_BIGINT: return adBigInt;
    case SQL_DECIMAL: return adDecimal;
    case SQL_NUMERIC: return adNumeric;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return adChar;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return adWChar;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return adBinary;
    case SQL_TYPE_DATE:
    case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    default: return SqlType;
    }
}

// Types with no useful declared length; the columns rowset gives them a maximum length of 0.
bool IsOdbcLongType(int SqlType)
{
    return SqlType == SQL_LONGVARCHAR || SqlType == SQL_WLONGVARCHAR || SqlType == SQL_LONGVARBINARY;
}

// Byte types count as well as character types, because both have a length and neither a numeric
// precision. This is wider than the adChar and adWChar mapping above.
bool IsOdbcCharType(int SqlType)
{
    switch (SqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return true;
    default:
        return false;
    }
}

using OdbcRow = std::vector<QVariant>;

// Joins the messages on the handle with spaces. Records are numbered from 1, and the loop ends at
// the first call that does not return SQL_SUCCESS, normally because there are no more. It must run
// before another call on the same handle, which would replace the records.
QString OdbcDiagnostics(SQLSMALLINT HandleType, SQLHANDLE Handle)
{
    QString text;
    SQLWCHAR state[6];
    SQLWCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1;
         SQLGetDiagRecW(HandleType, Handle, i, state, &native, message, 1024, &length) == SQL_SUCCESS; ++i) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf16(reinterpret_cast<const char16_t *>(message), qMin<int>(length, 1023));
    }
    return text.isEmpty() ? QStringLiteral("ODBC catalogue call failed.") : text;
}

// One statement handle for one catalogue call; its rows read as text (a
// null QVariant for NULL).
class OdbcCatalogue
{
public:
    explicit OdbcCatalogue(SQLHDBC Dbc)
    {
        // With no statement allocated the diagnostics are on the connection handle. The destructor
        // does not run when the constructor throws, so there is nothing to free.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &m_stmt)))
            throw EADOError(OdbcDiagnostics(SQL_HANDLE_DBC, Dbc));
    }
    // Also runs when Check throws, so a failed call does not leave its statement on the session.
    ~OdbcCatalogue() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    // A copy would free the same statement a second time.
    OdbcCatalogue(const OdbcCatalogue &) = delete;
    OdbcCatalogue &operator=(const OdbcCatalogue &) = delete;

    SQLHSTMT Handle() const { return m_stmt; }

    // SQL_SUCCESS_WITH_INFO passes as success. SQL_NO_DATA does not, so callers that expect it
    // must test for it first.
    void Check(SQLRETURN Result) const
    {
        if (!SQL_SUCCEEDED(Result))
            throw EADOError(OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt));
    }

    // Reads the whole result from the current position to its end, so it gives the rows just once
    // for each catalogue call.
    std::vector<OdbcRow> Rows() const
    {
        SQLSMALLINT columns = 0;
        Check(SQLNumResultCols(m_stmt, &columns));
        std::vector<OdbcRow> rows;
        for (;;) {
            const SQLRETURN r = SQLFetch(m_stmt);
            if (r == SQL_NO_DATA)
                break;
            Check(r);
            // One slot more than there are columns: ODBC counts columns from 1, so r[3] is column
            // 3 and r[0] stays null.
            OdbcRow row(size_t(columns) + 1);
            // Columns are read in rising order, which SQLGetData requires of callers unless the
            // driver offers more.
            for (SQLSMALLINT c = 1; c <= columns; ++c)
                row[size_t(c)] = Text(c);
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    QVariant Text(SQLSMALLINT Column) const
    {
        // Starts empty but not null, so that an empty string in the catalogue stays different from
        // NULL.
        QString value(u""_s);
        SQLWCHAR buffer[1024];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(m_stmt, SQLUSMALLINT(Column), SQL_C_WCHAR, buffer, SQLLEN(sizeof(buffer)),
                                           &indicator);
            // The previous part was the last one; what has been gathered is the value.
            if (r == SQL_NO_DATA)
                break;
            Check(r);
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            // A part that filled the buffer is followed by more.
            const bool more = indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof(buffer));
            // The driver ends each part with a terminator, so a full buffer of 1024 units carries
            // 1023. With two-byte units, a value of 3000 characters reports 6000, 3954 and then
            // 1908 bytes left, and is read as 1023 + 1023 + 954.
            const qsizetype n = more ? 1023 : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
            value += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), n);
            if (!more)
                break;
        }
        return value;
    }

    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

std::u16string Wide(const QString &S)
{
    return S.toStdU16String();
}

// The ODBC functions take pointers that are not const. The pointer is into S, so S must be a named
// string that outlives the call and is not changed meanwhile. The cast relies on SQLWCHAR being 16
// bits wide.
SQLWCHAR *WideArg(std::u16string &S)
{
    return reinterpret_cast<SQLWCHAR *>(S.data());
}

struct OdbcTable
{
    // Type is in upper case, with "BASE TABLE" already turned into "TABLE"; the comparisons
    // further down depend on that.
    QString Catalog, Schema, Name, Type, Remarks;
};

// The session's database ("catalog" to ODBC); empty when the driver does
// not say.
QString OdbcCurrentCatalog(SQLHDBC Dbc)
{
    SQLWCHAR buffer[512];
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(Dbc, SQL_ATTR_CURRENT_CATALOG, buffer, SQLINTEGER(sizeof(buffer)), &length))
        || length <= 0)
        return QString();
    // The length is reported in bytes, so it is divided by the unit size; the limit of 511 leaves
    // out the terminator when the name was cut.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                              qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511));
}

// The tables and views of the session's database (a driver that lists
// every database of its server without a catalog, as MariaDB's does, is
// given the current one): SQLTables with "%" for the name.
std::vector<OdbcTable> OdbcTables(SQLHDBC Dbc)
{
    OdbcCatalogue c(Dbc);
    std::u16string all = u"%";
    std::u16string catalog = Wide(OdbcCurrentCatalog(Dbc));
    // A null catalogue argument puts no limit on the catalogue, whereas an empty string would ask
    // for tables that have none. Schema and type are left open in the same way.
    c.Check(SQLTablesW(c.Handle(), catalog.empty() ? nullptr : WideArg(catalog), catalog.empty() ? 0 : SQL_NTS,
                       nullptr, 0, WideArg(all), SQL_NTS, nullptr, 0));
    std::vector<OdbcTable> tables;
    // All rows are read here and the statement is freed on return, so callers can make further
    // catalogue calls for each table without this one still open.
    for (const OdbcRow &r : c.Rows()) {
        QString type = r[4].toString().toUpper();
        if (type == QLatin1String("BASE TABLE"))
            type = QStringLiteral("TABLE");
        tables.push_back({r[1].toString(), r[2].toString(), r[3].toString(), type, r[5].toString()});
    }
    return tables;
}

// A catalogue call with a table's catalogue, schema and name as arguments:
// the rows whose column NameColumn holds exactly that name. A driver may
// take the name as a pattern ("_" matches any letter) or match it without
// regard to case, and answer rows of other tables too.
template <typename Call>
std::vector<OdbcRow> OdbcTableRows(SQLHDBC Dbc, const OdbcTable &Table, size_t NameColumn, Call call)
{
    OdbcCatalogue c(Dbc);
    std::u16string cat = Wide(Table.Catalog), sch = Wide(Table.Schema), name = Wide(Table.Name);
    // Empty catalogue and schema names are passed as null, meaning not given, for drivers that
    // have no such level. The strings behind the pointers live until this function returns.
    c.Check(call(c.Handle(), Table.Catalog.isEmpty() ? nullptr : WideArg(cat), Table.Catalog.isEmpty() ? 0 : SQL_NTS,
                 Table.Schema.isEmpty() ? nullptr : WideArg(sch), Table.Schema.isEmpty() ? 0 : SQL_NTS,
                 WideArg(name), SQL_NTS));
    std::vector<OdbcRow> rows = c.Rows();
    // NameColumn counts from 1 as the rows do: 3 for columns, primary keys and statistics, 7 for
    // foreign keys, where column 3 is the referenced table. The comparison respects case.
    std::erase_if(rows, [&](const OdbcRow &r) { return r[NameColumn].toString() != Table.Name; });
    return rows;
}

// Catalogue values arrive as text: "10" becomes 10, while NULL and empty text become a null
// QVariant. Text that is not a number becomes 0.
QVariant IntOrNull(const QVariant &V)
{
    if (V.isNull() || V.toString().isEmpty())
        return QVariant();
    return V.toString().toInt();
}

QStringList Fields(std::initializer_list<const char *> Names)
{
    QStringList list;
    for (const char *n : Names)
        list << QLatin1String(n);
    return list;
}

// Other kinds a driver may list, such as synonyms or temporary tables, get no rows in the columns
// rowset.
bool IsTableOrView(const OdbcTable &T)
{
    return T.Type == QLatin1String("TABLE") || T.Type == QLatin1String("VIEW")
           || T.Type == QLatin1String("SYSTEM TABLE");
}

} // namespace

// Each kind collects all its rows first and calls SetRows once at the end. The values of a row are
// matched to the field names by position alone, so a change to one list needs the same change to
// the other.
void TADOConnection::OpenSchema(TSchemaInfo Kind, TADODataSet &DataSet)
{
    // Done before any check, so an error at any later point leaves the set closed.
    DataSet.Close();
    if (!Connected())
        throw EADOError(QStringLiteral("Operation is not allowed when the object is closed."));
    const QVariant handle = Database().driver()->handle();
    // QODBC hands out its connection handle (a SQLHANDLE, void* to Qt).
    if (m_driver != QLatin1String("QODBC") || !handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        throw EADOError(QStringLiteral("Object or provider is not capable of performing requested operation "
                                       "(schema rowsets need an ODBC connection)."));
    // The size check above makes this read valid. The handle still belongs to the Qt session: it
    // is only borrowed here and must not be freed or disconnected.
    const SQLHDBC dbc = *static_cast<const SQLHANDLE *>(handle.constData());
    std::vector<QVariantList> rows;

    switch (Kind) {
    case siSchemata: {
        OdbcCatalogue c(dbc);
        // "%" as the catalogue, with empty strings for schema and table, is the special form of
        // SQLTables that lists catalogues. Null in place of the empty strings would not select
        // that form.
        std::u16string all = u"" SQL_ALL_CATALOGS, empty;
        c.Check(SQLTablesW(c.Handle(), WideArg(all), SQL_NTS, WideArg(empty), 0, WideArg(empty), 0, nullptr, 0));
        for (const OdbcRow &r : c.Rows())
            rows.push_back({r[1], QVariant(), QVariant()});
        DataSet.SetRows(Fields({"CATALOG_NAME", "SCHEMA_NAME", "SCHEMA_OWNER"}), std::move(rows));
        return;
    }
    case siTables:
    case siViews:
        for (const OdbcTable &t : OdbcTables(dbc)) {
            // Tables and views share one list: siTables reports every type the driver gave,
            // siViews only the views, with a null definition because SQLTables does not return the
            // text.
            if (Kind == siViews && t.Type != QLatin1String("VIEW"))
                continue;
            if (Kind == siTables)
                rows.push_back({t.Catalog, t.Schema, t.Name, t.Type, t.Remarks});
            else
                rows.push_back({t.Catalog, t.Schema, t.Name, QVariant(), t.Remarks});
        }
        DataSet.SetRows(Kind == siTables
                            ? Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"})
                            : Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "VIEW_DEFINITION", "DESCRIPTION"}),
                        std::move(rows));
        return;
    case siColumns:
        for (const OdbcTable &t : OdbcTables(dbc)) {
            if (!IsTableOrView(t))
                continue;
            const auto columns = OdbcTableRows(dbc, t, 3, [](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *sc,
                                                             SQLSMALLINT sl, SQLWCHAR *n, SQLSMALLINT nl) {
                // The pattern for all columns; it lives inside the lambda, long enough for the
                // call that uses it.
                std::u16string all = u"%";
                return SQLColumnsW(s, c, cl, sc, sl, n, nl, WideArg(all), SQL_NTS);
            });
            for (const OdbcRow &r : columns) {
                const int sqlType = r[5].toInt();
                const int adoType = AdoTypeOfOdbc(sqlType);
                const bool character = IsOdbcCharType(sqlType);
                // Numeric is whatever is left after text, bytes, dates, times and GUIDs, so it
                // includes bits and types without a mapping.
                const bool numeric = !character && adoType != adDBDate && adoType != adDBTime
                                     && adoType != adDBTimeStamp && adoType != adGUID;
                // Dates are left out because they have no fractional seconds to give a precision
                // for.
                const bool datetime = adoType == adDBTime || adoType == adDBTimeStamp;
                QVariant maxLength = character ? IntOrNull(r[7]) : QVariant();
                if (character && IsOdbcLongType(sqlType))
                    maxLength = 0;
                // Column size (r[7]) and decimal digits (r[9]) change meaning with the type.
                // DECIMAL(10,2) gives precision 10, scale 2 and no length; VARCHAR(50) gives
                // length 50 and neither of the others; a timestamp's digits become its datetime
                // precision. A column whose nullability the driver does not know is reported as
                // nullable.
                rows.push_back({t.Catalog, t.Schema, t.Name, r[4], IntOrNull(r[17]), QVariant(!r[13].isNull()),
                                r[13], QVariant(r[11].toInt() != SQL_NO_NULLS), adoType, maxLength,
                                character ? IntOrNull(r[16]) : QVariant(), numeric ? IntOrNull(r[7]) : QVariant(),
                                numeric ? IntOrNull(r[9]) : QVariant(), datetime ? IntOrNull(r[9]) : QVariant(),
                                QVariant(), QVariant(), r[12]});
            }
        }
        DataSet.SetRows(Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION",
                                "COLUMN_HASDEFAULT", "COLUMN_DEFAULT", "IS_NULLABLE", "DATA_TYPE",
                                "CHARACTER_MAXIMUM_LENGTH", "CHARACTER_OCTET_LENGTH", "NUMERIC_PRECISION",
                                "NUMERIC_SCALE", "DATETIME_PRECISION", "CHARACTER_SET_NAME", "COLLATION_NAME",
                                "DESCRIPTION"}),
                        std::move(rows));
        return;
    case siPrimaryKeys:
    case siIndexes:
    case siTableConstraints:
    case siConstraintColumnUsage:
    case siForeignKeys:
        for (const OdbcTable &t : OdbcTables(dbc)) {
            // Views have no keys or indexes of their own to ask for.
            if (t.Type != QLatin1String("TABLE") && t.Type != QLatin1String("SYSTEM TABLE"))
                continue;
            // Fetched for all five kinds, as the index and constraint rowsets need the key's name
            // or columns too.
            const auto keys = OdbcTableRows(dbc, t, 3, [](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *sc,
                                                          SQLSMALLINT sl, SQLWCHAR *n, SQLSMALLINT nl) {
                return SQLPrimaryKeysW(s, c, cl, sc, sl, n, nl);
            });
            // A key of a driver that names none is the table's "PRIMARY".
            const QString pkName = keys.empty() ? QString()
                                   : keys.front()[6].toString().isEmpty() ? QStringLiteral("PRIMARY")
                                                                          : keys.front()[6].toString();
            std::vector<OdbcRow> foreign;
            // Only these kinds use foreign keys; the others are spared one catalogue call per
            // table.
            if (Kind == siForeignKeys || Kind == siTableConstraints || Kind == siConstraintColumnUsage)
                foreign = OdbcTableRows(dbc, t, 7, [](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *sc,
                                                      SQLSMALLINT sl, SQLWCHAR *n, SQLSMALLINT nl) {
                    // The first three name pairs, for the referenced table, are null and this
                    // table goes in as the referencing one, so the answer is the keys it holds and
                    // not those that point at it.
                    return SQLForeignKeysW(s, nullptr, 0, nullptr, 0, nullptr, 0, c, cl, sc, sl, n, nl);
                });
            if (Kind == siPrimaryKeys) {
                // One row for each column of the key: a key over two columns gives two rows with
                // the same name and ordinals 1 and 2.
                for (const OdbcRow &k : keys)
                    rows.push_back({t.Catalog, t.Schema, t.Name, k[4], IntOrNull(k[5]), pkName});
            } else if (Kind == siIndexes) {
                const auto stats = OdbcTableRows(dbc, t, 3, [](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl, SQLWCHAR *sc,
                                                               SQLSMALLINT sl, SQLWCHAR *n, SQLSMALLINT nl) {
                    // Unique and other indexes are both wanted. SQL_QUICK lets the driver skip
                    // costly statistics, which are not read here.
                    return SQLStatisticsW(s, c, cl, sc, sl, n, nl, SQL_INDEX_ALL, SQL_QUICK);
                });
                for (const OdbcRow &r : stats) {
                    // SQLStatistics can mix in a row about the table itself, which has no index
                    // name and describes no index.
                    if (r[7].toInt() == SQL_TABLE_STAT || r[6].toString().isEmpty())
                        continue;
                    const QString index = r[6].toString();
                    // ODBC does not mark the primary key's index, so it is recognised by having
                    // the key's name, including the "PRIMARY" put in above for a key without one.
                    const bool primary = !pkName.isEmpty() && index == pkName;
                    rows.push_back({t.Catalog, t.Schema, t.Name, index, QVariant(primary),
                                    QVariant(r[4].toInt() == 0), QVariant(r[7].toInt() == SQL_INDEX_CLUSTERED),
                                    IntOrNull(r[8]), r[9]});
                }
            } else if (Kind == siTableConstraints) {
                // One row for the constraint however many columns it covers.
                if (!keys.empty())
                    rows.push_back({t.Catalog, t.Schema, pkName, t.Catalog, t.Schema, t.Name,
                                    QStringLiteral("PRIMARY KEY"), QVariant()});
                // Foreign keys come as one row per column, so a key over two columns would appear
                // twice without this list. It starts empty for each table, so equal names in
                // different tables are all kept.
                QStringList seen;
                for (const OdbcRow &f : foreign) {
                    const QString name = f[12].toString();
                    if (seen.contains(name))
                        continue;
                    seen << name;
                    rows.push_back({t.Catalog, t.Schema, name, t.Catalog, t.Schema, t.Name,
                                    QStringLiteral("FOREIGN KEY"), QVariant()});
                }
            } else if (Kind == siConstraintColumnUsage) {
                for (const OdbcRow &k : keys)
                    rows.push_back({t.Catalog, t.Schema, t.Name, k[4], t.Catalog, t.Schema, pkName});
                // f[8] is the column in this table, not the one it refers to, so both loops list
                // columns of t.
                for (const OdbcRow &f : foreign)
                    rows.push_back({t.Catalog, t.Schema, t.Name, f[8], t.Catalog, t.Schema, f[12]});
            } else {
                // The position is ODBC's rule code: 0 is CASCADE, 2 is SET NULL. A code outside 0
                // to 4 is reported as "NO ACTION", which also keeps the index inside the array.
                static const char *const rules[] = {"CASCADE", "RESTRICT", "SET NULL", "NO ACTION", "SET DEFAULT"};
                const auto rule = [](const QVariant &v) {
                    const int n = v.toInt();
                    return n >= 0 && n <= 4 ? QString::fromLatin1(rules[n]) : QStringLiteral("NO ACTION");
                };
                // Names of both tables come from the row, since the referenced table is not t.
                // ODBC gives the foreign key's name (12) before the primary key's (13); the rowset
                // wants them the other way round.
                for (const OdbcRow &f : foreign)
                    rows.push_back({f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], IntOrNull(f[9]), rule(f[10]),
                                    rule(f[11]), f[13], f[12]});
            }
        }
        // Stands after the loop so that a database with no tables still opens the set, with its
        // fields and no rows.
        switch (Kind) {
        case siPrimaryKeys:
            DataSet.SetRows(Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL",
                                    "PK_NAME"}),
                            std::move(rows));
            break;
        case siIndexes:
            DataSet.SetRows(Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY",
                                    "UNIQUE", "CLUSTERED", "ORDINAL_POSITION", "COLUMN_NAME"}),
                            std::move(rows));
            break;
        case siTableConstraints:
            DataSet.SetRows(Fields({"CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "TABLE_CATALOG",
                                    "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_TYPE", "DESCRIPTION"}),
                            std::move(rows));
            break;
        case siConstraintColumnUsage:
            DataSet.SetRows(Fields({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME",
                                    "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME"}),
                            std::move(rows));
            break;
        // Only siForeignKeys gets here, as the outer cases let in five kinds and four are handled
        // above.
        default:
            DataSet.SetRows(Fields({"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME", "PK_COLUMN_NAME",
                                    "FK_TABLE_CATALOG", "FK_TABLE_SCHEMA", "FK_TABLE_NAME", "FK_COLUMN_NAME",
                                    "ORDINAL", "UPDATE_RULE", "DELETE_RULE", "PK_NAME", "FK_NAME"}),
                            std::move(rows));
            break;
        }
        return;
    // ODBC has no catalogue function for check constraints, so this kind leaves the switch and
    // raises, with the set closed.
    case siCheckConstraints:
        break;
    }
    throw EADOError(QStringLiteral("Object or provider is not capable of performing requested operation."));
}
