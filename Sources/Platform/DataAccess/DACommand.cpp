/*
 * Runs one schema command through a query that is built at the first Execute and kept for later
 * ones. The constructor fills the parameter list that callers set values in; Execute copies those
 * values into the query by name, runs it and, for a stored procedure, writes the returned fields
 * back into the same list. An InputOutput parameter that the procedure returns therefore sends its
 * returned value at the next Execute unless it is set again.
 */
#include "DACommand.h"

#include "DAError.h"
#include "DAFirebird_p.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCSqlText.h"

struct TDACommand::Private
{
    TIBCConnection &connection;
    TDASchemaCommand definition;
    TIBCTransaction *transaction = nullptr;
    TDAParamList params;
    std::unique_ptr<TIBCQuery> query;

    Private(TIBCConnection &c, TDASchemaCommand d) : connection(c), definition(std::move(d)) {}

    static bool isInput(const TDAParamDef &p)
    {
        return p.Direction == TDAParamDirection::Input || p.Direction == TDAParamDirection::InputOutput;
    }

    // Inputs are passed by position in declared order, so that order must match the procedure's.
    // Inputs A and B of procedure P give "EXECUTE PROCEDURE P(:A, :B)"; without inputs the
    // parentheses are left out.
    QString sql() const
    {
        if (definition.StatementType != TDAStatementType::StoredProcedure)
            return definition.SQL;
        QStringList inputs;
        for (const TDAParamDef &p : definition.Params) {
            if (isInput(p))
                inputs << QLatin1Char(':') + p.Name;
        }
        return QStringLiteral("EXECUTE PROCEDURE ") + definition.Procedure
            + (inputs.isEmpty() ? QString() : QLatin1Char('(') + inputs.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
};

TDACommand::TDACommand(TIBCConnection &connection, const TDASchemaCommand &definition)
    : d(std::make_unique<Private>(connection, definition))
{
    for (const TDAParamDef &p : d->definition.Params)
        d->params.Add(p);
    if (d->definition.StatementType == TDAStatementType::SQL) {
        for (const QString &name : IBCSqlText::ParseParams(d->definition.SQL).names) {
            TDAParamDef def;
            def.Name = name;
            d->params.Add(def);
        }
    }
}

TDACommand::~TDACommand() = default;

const TDASchemaCommand &TDACommand::Definition() const { return d->definition; }

void TDACommand::SetTransaction(TIBCTransaction *transaction)
{
    d->transaction = transaction;
    // A query already built keeps its own transaction setting, so it is told here; one built later
    // takes the stored pointer in Execute.
    if (d->query)
        d->query->SetTransaction(transaction);
}

TDAParamList &TDACommand::Params() { return d->params; }

QString TDACommand::SQLText() const { return d->sql(); }

qint64 TDACommand::Execute()
{
    if (!d->query) {
        d->query = std::make_unique<TIBCQuery>(d->connection);
        d->query->SetTransaction(d->transaction);
        d->query->SetSQL(d->sql());
    }
    TIBCQuery &q = *d->query;
    for (int i = 0; i < d->params.Count(); ++i) {
        const TDAParam &p = d->params.Param(i);
        if (p.Def().Direction == TDAParamDirection::Output || p.Def().Direction == TDAParamDirection::Result)
            continue;
        // A parameter that the statement does not name has no counterpart in the query and is
        // passed over without an error.
        if (TIBCParam *qp = q.FindParam(p.Name()))
            DAFirebird::Bind(*qp, p.Value());
    }
    q.ExecSQL();
    if (d->definition.StatementType == TDAStatementType::StoredProcedure) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TDAFieldDef out = DAFirebird::Describe(q.Field(i));
            TDAParam *p = d->params.Find(out.Name);
            if (!p) {
                TDAParamDef def;
                def.Name = out.Name;
                def.DataType = out.DataType;
                def.Scale = out.Scale;
                def.Direction = TDAParamDirection::Output;
                p = &d->params.Add(def);
            }
            // A declared type decides how the field is read, together with the declared scale;
            // with type Unknown both come from the returned field.
            const TDADataType type = p->DataType() == TDADataType::Unknown ? out.DataType : p->DataType();
            p->SetValue(DAFirebird::Read(q.Field(i), type, p->DataType() == TDADataType::Unknown ? out.Scale : p->Def().Scale));
        }
    }
    return q.RowsAffected();
}
