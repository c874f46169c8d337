#pragma once
// A statement with parameters and, for selects and procedures, a result that
// is read one row at a time in the manner of a dataset:
//
//     TIBCQuery q(connection);
//     q.SetSQL("select NAME_ from GOODS where ID_ = :ID");
//     q.ParamByName("ID").SetAsLargeInt(id);
//     for (q.Open(); !q.Eof(); q.Next())
//         names << q.FieldByName("NAME_").AsString();
//
// Parameters are "?" (by position) or ":NAME" (by name, may repeat). Values
// always travel as bound parameters. A statement runs in the query's
// transaction, or in the connection's default one; with AutoCommit on (the
// default) a transaction that the statement had to start is committed when
// the statement is done (for a select: when its last row is read or it is
// closed), while an explicitly started transaction is left to its owner.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

class TIBCConnection;
class TIBCTransaction;

// An exact decimal: Value × 10^-Scale ({12345, 2} is 123.45).
struct TIBCDecimal
{
    qint64 Value = 0;
    int Scale = 0;

    QString ToString() const;               // "123.45", "-0.05", "7"
    double ToDouble() const;
    TIBCDecimal Rescaled(int scale) const;  // rounds half away from zero; throws on overflow
    static TIBCDecimal FromString(const QString &text); // throws EIBCError when not a number
    friend bool operator==(const TIBCDecimal &a, const TIBCDecimal &b) { return a.Value == b.Value && a.Scale == b.Scale; }
};

enum class TIBCFieldType {
    Unknown, SmallInt, Integer, BigInt, Numeric, Float, Double,
    Char, VarChar, Date, Time, TimeStamp, Boolean, Memo, Blob
};

class TIBCField
{
public:
    QString FieldName() const;    // the column's alias in the select
    QString OriginName() const;   // the column in its table
    QString RelationName() const;
    TIBCFieldType DataType() const;
    int Size() const;             // characters for text, bytes otherwise
    int Scale() const;            // digits after the point of NUMERIC/DECIMAL
    int SubType() const;
    bool Nullable() const;

    bool IsNull() const;
    QVariant Value() const;       // null QVariant for NULL
    QString AsString() const;     // CHAR keeps its trailing blanks
    QString AsTrimmedString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    qint64 AsCurrency() const;    // ten-thousandths
    TIBCDecimal AsDecimal() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;   // blob bytes; text as GBK bytes

private:
    friend class TIBCQuery;
    struct Data;
    explicit TIBCField(Data *data) : d(data) {}
    Data *d;
};

class TIBCParam
{
public:
    QString Name() const;

    void Clear();                 // NULL
    bool IsNull() const;
    void SetValue(const QVariant &value); // null or invalid QVariant → NULL
    QVariant Value() const;

    void SetAsString(const QString &value);
    void SetAsInteger(int value);
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(qint64 tenThousandths);
    void SetAsDecimal(const TIBCDecimal &value);
    void SetAsBoolean(bool value);
    void SetAsDate(const QDate &value);
    void SetAsTime(const QTime &value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsBlob(const QByteArray &value);  // binary
    void SetAsMemo(const QString &value);     // text for a text blob

    struct Data;

private:
    friend class TIBCQuery;
    explicit TIBCParam(Data *data) : d(data) {}
    Data *d;
};

// The kinds of statement the engine tells apart (its isc_info_sql_stmt_*
// numbers).
enum class TIBCStatementType {
    Unknown = 0,
    Select = 1,
    Insert = 2,
    Update = 3,
    Delete = 4,
    DDL = 5,
    GetSegment = 6,
    PutSegment = 7,
    ExecProcedure = 8,
    StartTransaction = 9,
    Commit = 10,
    Rollback = 11,
    SelectForUpdate = 12,
    SetGenerator = 13,
    Savepoint = 14,
};

class TIBCQuery : public QObject
{
    Q_OBJECT
public:
    explicit TIBCQuery(TIBCConnection &connection, QObject *parent = nullptr);
    ~TIBCQuery() override;

    TIBCConnection *Connection() const;
    TIBCTransaction *Transaction() const;      // null: the connection's default
    void SetTransaction(TIBCTransaction *transaction);

    // The statement text, line by line; may be edited in place.
    QStringList &SQL();
    void SetSQL(const QString &text);
    // With ParamCheck off the text goes to the engine as written and only
    // "?" parameters exist (needed for procedure and trigger bodies).
    bool ParamCheck() const;
    void SetParamCheck(bool check);
    bool AutoCommit() const;
    void SetAutoCommit(bool autoCommit);

    int ParamCount();
    TIBCParam &Param(int index);
    TIBCParam &ParamByName(const QString &name);  // throws when unknown
    TIBCParam *FindParam(const QString &name);

    void Prepare();
    void UnPrepare();
    bool Prepared() const;
    // What the engine made of the statement; prepares it.
    TIBCStatementType StatementType();

    void Open();      // a select, a selectable procedure or EXECUTE PROCEDURE
    void ExecSQL();   // any statement; outputs of EXECUTE PROCEDURE become fields
    void Close();
    bool Active() const;
    bool Eof() const;
    void Next();
    void First();     // runs the statement again unless on the first row
    void Last();      // reads to the last row (Eof is then true)
    int RecNo() const;

    int FieldCount();
    TIBCField &Field(int index);
    TIBCField &FieldByName(const QString &name);  // throws when unknown
    TIBCField *FindField(const QString &name);

    qint64 RowsAffected() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};
