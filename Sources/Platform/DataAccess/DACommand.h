#pragma once
// A schema command on a connection: an SQL statement with parameters, or a
// stored procedure run with EXECUTE PROCEDURE whose output values become the
// values of its output parameters.
//
//     TDACommand cmd(connection, schema.CommandByName("P_SORT_RESETPOSINDEX"));
//     cmd.ParamByName("ATABLENAME").SetValue(table);
//     cmd.ParamByName("RESORT").SetValue(1);
//     cmd.Execute();

#include "DAParam.h"
#include "DASchema.h"

#include <memory>

class TIBCConnection;
class TIBCTransaction;

class TDACommand
{
public:
    // The definition is copied.
    TDACommand(TIBCConnection &connection, const TDASchemaCommand &definition);
    ~TDACommand();
    TDACommand(const TDACommand &) = delete;
    TDACommand &operator=(const TDACommand &) = delete;

    const TDASchemaCommand &Definition() const;
    void SetTransaction(TIBCTransaction *transaction);

    // Declared parameters, and those the statement names.
    TDAParamList &Params();
    TDAParam &ParamByName(const QString &name) { return Params().ByName(name); }

    // Runs the command in its transaction (or the connection's default one,
    // which commits at once unless a transaction is open) and answers the
    // rows it changed. A procedure's outputs fill its output parameters.
    qint64 Execute();

    QString SQLText() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
