#pragma once
// A dataset that reads from the database: a schema dataset, or a free SQL
// text, on a connection. It is made closed; the caller adds conditions and
// parameter values, then opens it or hands it to the data streamer.
//
//     TDADataset ds(connection, schema.DatasetByName("Employees"));
//     ds.Where().AddCondition("DEPARTMENT_ID", TDAWhereOperator::Equal, deptId);
//     for (ds.Open(); !ds.Eof(); ds.Next())
//         names << ds.FieldByName("NAME_").AsString();

#include "DAAbstractDataset.h"
#include "DAParam.h"
#include "DASchema.h"
#include "DAWhere.h"

#include <memory>

class TIBCConnection;
class TIBCField;
class TIBCTransaction;

class TDADataset : public TDAAbstractDataset
{
public:
    // The schema dataset; the definition is copied.
    TDADataset(TIBCConnection &connection, const TDASchemaDataTable &definition);
    // A free SQL text, which may hold {Where}.
    TDADataset(TIBCConnection &connection, const QString &sql, const QString &logicalName = QString());
    ~TDADataset() override;

    const TDASchemaDataTable &Definition() const;
    TIBCConnection &Connection() const;
    // The transaction the statement runs in; none: the connection's default.
    void SetTransaction(TIBCTransaction *transaction);

    // Conditions and order added to the statement; changed while the
    // dataset is closed.
    TDAWhere &Where();

    // The parameters: those the schema declares (with their defaults) and
    // those the statement names.
    TDAParamList &Params();
    TDAParam &ParamByName(const QString &name) { return Params().ByName(name); }
    TDAParam *FindParam(const QString &name) { return Params().Find(name); }

    // The statement as it goes to the engine, with the conditions in place.
    QString SQLText() const;

    void Open() override;
    void Close() override;
    bool Active() const override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant FieldValue(int index) const override;
    // The engine's column behind a field, holding the current row; nullptr
    // when closed or past the last row. For readers that copy values on as
    // the engine gives them (the data streamer); FieldValue reads the same
    // column into the field's form.
    const TIBCField *SourceField(int index) const;

protected:
    void DescribeFields() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
