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

#include "IBCDecimal.h"
#include "IBCField.h"
#include "IBCParam.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>

class TIBCConnection;
class TIBCTransaction;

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
