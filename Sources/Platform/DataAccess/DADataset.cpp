#include "DADataset.h"

#include "DAClientStatement.h"
#include "DAConnectionManager.h"
#include "DAError.h"
#include "DAFirebird_p.h"
#include "DASqlText_p.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCSqlText.h"
#include "IBCTransaction.h"

#include <QtCore/QHash>

namespace {

const QString kWhereMarker = QStringLiteral("{Where}");
// The engine's "attempted update during read-only transaction".
constexpr long kWriteInReadOnlyTransaction = 335544361;

using DASqlText::ClausePos;

QString baseStatement(const TDASchemaDataTable &d)
{
    switch (d.StatementType) {
    case TDAStatementType::SQL: {
        QString sql = d.SQL.trimmed();
        while (sql.endsWith(u';'))
            sql = sql.chopped(1).trimmed();
        return sql;
    }
    case TDAStatementType::Table: {
        QStringList columns;
        for (const TDAFieldDef &f : d.Fields)
            columns << DASqlText::QuoteIdentifier(DASqlText::NormalizeIdentifier(f.Name));
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")),
                 DASqlText::QuoteIdentifier(DASqlText::NormalizeIdentifier(d.TargetTable)), kWhereMarker);
    }
    case TDAStatementType::StoredProcedure: {
        QStringList inputs;
        for (const TDAParamDef &p : d.Params) {
            if (p.Direction == TDAParamDirection::Input || p.Direction == TDAParamDirection::InputOutput)
                inputs << QLatin1Char(':') + p.Name;
        }
        return QStringLiteral("SELECT * FROM %1%2 WHERE %3")
            .arg(d.Procedure,
                 inputs.isEmpty() ? QString() : QLatin1Char('(') + inputs.join(QStringLiteral(", ")) + QLatin1Char(')'),
                 kWhereMarker);
    }
    }
    return QString();
}

QString placeGroupBy(const QString &sql, const QString &groupBy)
{
    if (groupBy.isEmpty())
        return sql;
    const int end = ClausePos(sql, {"HAVING", "PLAN", "ORDER", "ROWS", "OFFSET", "FETCH", "FOR"});
    if (end < 0)
        return sql + QStringLiteral(" GROUP BY ") + groupBy;
    return sql.left(end).trimmed() + QStringLiteral(" GROUP BY ") + groupBy + QLatin1Char(' ') + sql.mid(end);
}

// The order replaces the statement's own.
QString placeOrderBy(QString sql, const QString &orderBy)
{
    if (orderBy.isEmpty())
        return sql;
    const int order = ClausePos(sql, {"ORDER"});
    if (order >= 0) {
        const int end = ClausePos(sql, {"ROWS", "OFFSET", "FETCH", "FOR"}, order);
        sql = sql.left(order).trimmed() + (end < 0 ? QString() : QLatin1Char(' ') + sql.mid(end));
    }
    const int end = ClausePos(sql, {"ROWS", "OFFSET", "FETCH", "FOR"});
    if (end < 0)
        return sql + QStringLiteral(" ORDER BY ") + orderBy;
    return sql.left(end).trimmed() + QStringLiteral(" ORDER BY ") + orderBy + QLatin1Char(' ') + sql.mid(end);
}

// The statement of a dataset with a condition of one shape in place, as
// composed once: a service that reads one dataset per call reads it with
// the same few shapes of condition (their values are parameters), and
// composing scans the whole text for the marker and the clauses. Each
// thread keeps its own, so that no call waits for another's.
struct ComposedText
{
    QString sql;
    QStringList baseParams; // the parameters the statement itself names
};

QString definitionKey(const TDASchemaDataTable &d)
{
    QString key;
    key.reserve(d.Name.size() + d.SQL.size() + d.TargetTable.size() + d.Procedure.size() + d.Filter.size()
                + d.GroupBy.size() + d.OrderBy.size() + 16);
    key += QChar(u'0' + int(d.StatementType));
    for (const QString *part : {&d.Name, &d.SQL, &d.TargetTable, &d.Procedure, &d.Filter, &d.GroupBy, &d.OrderBy}) {
        key += QChar(0x1F);
        key += *part;
    }
    // What else the statement is made of.
    if (d.StatementType == TDAStatementType::Table) {
        for (const TDAFieldDef &f : d.Fields) {
            key += QChar(0x1E);
            key += f.Name;
        }
    } else if (d.StatementType == TDAStatementType::StoredProcedure) {
        for (const TDAParamDef &p : d.Params) {
            key += QChar(0x1E);
            key += QChar(u'0' + int(p.Direction));
            key += p.Name;
        }
    }
    return key;
}

ComposedText composedText(const TDASchemaDataTable &d, const QString &condition, const QString &orderBy);

} // namespace

struct TDADataset::Private
{
    TIBCConnection &connection;
    TDASchemaDataTable definition;
    TIBCTransaction *transaction = nullptr;
    TDAWhere where;
    TDAParamList params;
    bool paramsBuilt = false;
    std::unique_ptr<TIBCQuery> query;
    QString preparedSQL;
    QList<std::pair<QString, QVariant>> whereParams;
    std::vector<TIBCField *> columns;
    // The current row in the fields' forms, made when a value is first
    // asked for: a reader that takes the engine's columns (the data
    // streamer) never pays for it.
    mutable QList<QVariant> row;
    mutable bool rowRead = false;
    bool active = false;

    Private(TIBCConnection &c, TDASchemaDataTable d) : connection(c), definition(std::move(d)) {}

    QString compose(QList<std::pair<QString, QVariant>> *values) const
    {
        const TDAWhere::Rendered rendered = where.Render();
        if (values)
            *values = rendered.Params;
        return composedText(definition, rendered.Condition,
                            where.OrderBy().isEmpty() ? definition.OrderBy : where.OrderBy())
            .sql;
    }

    // A read that runs outside any transaction runs in the connection's
    // read-only one, to prepare and to run: a transaction of its own per
    // call cost every session's reads a turn at the engine's transaction
    // bookkeeping (and a read-write one a wait for the disk).
    TIBCTransaction *transactionToUse()
    {
        if (transaction || connection.InTransaction() || definition.StatementType == TDAStatementType::StoredProcedure)
            return transaction;
        return &connection.ReadTransaction();
    }

    // The query holds the statement as it is now; a changed statement is
    // prepared anew.
    TIBCQuery &prepareQuery()
    {
        const QString sql = compose(&whereParams);
        // A client's text in the clause makes the statement partly the
        // client's: it runs as the client user only, and is checked as any
        // client statement is.
        if (where.HasClientText()) {
            if (!TDAConnectionManager::IsClientConnection(connection))
                throw EDAException(QStringLiteral("Dataset '%1' holds a client's condition and runs only on a client "
                                                  "connection")
                                       .arg(definition.Name));
            TDAClientStatement::Check(sql);
        }
        if (!query)
            query = std::make_unique<TIBCQuery>(connection);
        if (query->Transaction() != transactionToUse())
            query->SetTransaction(transactionToUse());
        if (sql != preparedSQL) {
            query->SetSQL(sql);
            preparedSQL = sql;
            columns.clear();
        }
        return *query;
    }

    void buildParams()
    {
        if (paramsBuilt)
            return;
        for (const TDAParamDef &p : definition.Params)
            params.Add(p);
        for (const QString &name : composedText(definition, QString(), QString()).baseParams) {
            TDAParamDef def;
            def.Name = name;
            params.Add(def);
        }
        paramsBuilt = true;
    }

    void readRow() const
    {
        if (rowRead || query->Eof())
            return;
        for (int i = 0; i < int(columns.size()); ++i)
            row[i] = DAFirebird::Read(*columns[size_t(i)], fieldTypes[size_t(i)].first, fieldTypes[size_t(i)].second);
        rowRead = true;
    }

    std::vector<std::pair<TDADataType, int>> fieldTypes;
};

namespace {

ComposedText composedText(const TDASchemaDataTable &d, const QString &condition, const QString &orderBy)
{
    struct Cache
    {
        QHash<QString, ComposedText> texts;
    };
    constexpr qsizetype kMaxTexts = 256;
    thread_local Cache cache;
    QString key = definitionKey(d);
    key += QChar(0x1D);
    key += condition;
    key += QChar(0x1D);
    key += orderBy;
    auto it = cache.texts.constFind(key);
    if (it != cache.texts.constEnd())
        return *it;

    ComposedText text;
    const QString base = baseStatement(d);
    QStringList parts;
    if (!d.Filter.isEmpty())
        parts << QLatin1Char('(') + d.Filter + QLatin1Char(')');
    if (!condition.isEmpty())
        parts << QLatin1Char('(') + condition + QLatin1Char(')');
    text.sql = placeOrderBy(
        placeGroupBy(DASqlText::PlaceCondition(base, parts.join(QStringLiteral(" AND ")), d.Name), d.GroupBy), orderBy);
    text.baseParams = IBCSqlText::ParseParams(base).names;
    // Conditions whose text holds values (a client's own) would fill the
    // cache with shapes that never come again: it starts afresh when full.
    if (cache.texts.size() >= kMaxTexts)
        cache.texts.clear();
    return *cache.texts.insert(key, std::move(text));
}

} // namespace

TDADataset::TDADataset(TIBCConnection &connection, const TDASchemaDataTable &definition)
    : TDAAbstractDataset(definition.Name)
    , d(std::make_unique<Private>(connection, definition))
{
}

TDADataset::TDADataset(TIBCConnection &connection, const QString &sql, const QString &logicalName)
    : TDAAbstractDataset(logicalName)
{
    TDASchemaDataTable def;
    def.Name = logicalName;
    def.SQL = sql;
    d = std::make_unique<Private>(connection, def);
}

TDADataset::~TDADataset() = default;

const TDASchemaDataTable &TDADataset::Definition() const { return d->definition; }

TIBCConnection &TDADataset::Connection() const { return d->connection; }

void TDADataset::SetTransaction(TIBCTransaction *transaction)
{
    d->transaction = transaction;
    if (d->query) {
        Close();
        d->query->SetTransaction(transaction);
    }
}

TDAWhere &TDADataset::Where() { return d->where; }

TDAParamList &TDADataset::Params()
{
    d->buildParams();
    return d->params;
}

QString TDADataset::SQLText() const { return d->compose(nullptr); }

void TDADataset::DescribeFields()
{
    TIBCQuery &q = d->prepareQuery();
    const int n = q.FieldCount();
    for (int i = 0; i < n; ++i) {
        const TDAFieldDef db = DAFirebird::Describe(q.Field(i));
        const TDAFieldDef *declared = d->definition.FindField(db.Name);
        TDAFieldDef f = declared ? *declared : db;
        if (declared) {
            if (f.DataType == TDADataType::Unknown) {
                f.DataType = db.DataType;
                f.Scale = db.Scale;
            } else if (f.DataType == TDADataType::Decimal && db.DataType == TDADataType::Decimal && f.Scale == 0) {
                f.Scale = db.Scale; // a decimal column keeps its own digits unless the schema says how many
            }
            if (f.Size == 0)
                f.Size = db.Size;
            f.Required = f.Required || db.Required;
            f.OriginTable = db.OriginTable;
            f.OriginColumn = db.OriginColumn;
        }
        if (f.DataType == TDADataType::Currency)
            f.Scale = 4;
        f.InPrimaryKey = f.InPrimaryKey || d->definition.IsKeyField(f.Name);
        // Two columns of one name ("A.ID_, B.ID_") are told apart as the
        // second, third ... of that name.
        const QString base = f.Name;
        for (int k = 1; m_fields.IndexOf(f.Name) >= 0; ++k)
            f.Name = base + QLatin1Char('_') + QString::number(k);
        m_fields.Add(f);
    }
}

void TDADataset::Open()
{
    if (d->active)
        return;
    Params();
    TIBCQuery &q = d->prepareQuery();
    for (int i = 0; i < d->params.Count(); ++i) {
        const TDAParam &p = d->params.Param(i);
        if (TIBCParam *qp = q.FindParam(p.Name()))
            DAFirebird::Bind(*qp, p.Value());
    }
    DAFirebird::BindByName(q, d->whereParams);
    try {
        q.Open();
    } catch (const EIBCError &e) {
        // A statement that writes (through a procedure it calls) is refused
        // in a read-only transaction before it has done anything: it runs
        // again in the connection's.
        if (q.Transaction() != &d->connection.ReadTransaction() || e.GdsCode() != kWriteInReadOnlyTransaction)
            throw;
        q.SetTransaction(d->transaction);
        q.Open();
    }
    d->active = true;
    Fields();
    d->columns.clear();
    d->fieldTypes.clear();
    for (int i = 0; i < m_fields.Count(); ++i) {
        d->columns.push_back(&q.Field(i));
        d->fieldTypes.emplace_back(m_fields.Field(i).DataType(), m_fields.Field(i).Scale());
    }
    d->row = QList<QVariant>(m_fields.Count());
    d->rowRead = false;
}

void TDADataset::Close()
{
    if (d->query)
        d->query->Close();
    d->active = false;
}

bool TDADataset::Active() const { return d->active; }

void TDADataset::First()
{
    if (!d->active) {
        Open();
        return;
    }
    d->query->First();
    d->rowRead = false;
}

void TDADataset::Next()
{
    if (!d->active)
        throw EDAException(QStringLiteral("Dataset '%1' is not open").arg(LogicalName()));
    d->query->Next();
    d->rowRead = false;
}

bool TDADataset::Eof() const { return !d->active || d->query->Eof(); }

QVariant TDADataset::FieldValue(int index) const
{
    if (!d->active || d->query->Eof() || index < 0 || index >= d->row.size())
        return QVariant();
    d->readRow();
    return d->row[index];
}

const TIBCField *TDADataset::SourceField(int index) const
{
    if (!d->active || d->query->Eof() || index < 0 || index >= int(d->columns.size()))
        return nullptr;
    return d->columns[size_t(index)];
}
