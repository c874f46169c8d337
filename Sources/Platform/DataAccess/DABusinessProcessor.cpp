/*
 * Applies a delta of inserts, updates and deletes to the target table of a schema dataset.
 * ProcessDelta resolves the dataset, takes its column mapping from a cache that TargetColumns
 * fills by preparing the dataset's statement, and lets the optional handler see the delta. It then
 * checks every change before running one parameterized statement per change, except for updates
 * that alter nothing. Results go back into the delta as status, message and refreshed values. The
 * caller owns the transaction: it must be open beforehand, and committing or rolling back is left
 * to the caller.
 */
#include "DABusinessProcessor.h"

#include "DADataset.h"
#include "DAError.h"
#include "DAFirebird_p.h"
#include "DASqlText_p.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include <QtCore/QHash>

namespace {

// What the processor knows of one schema dataset on one database.
struct Target
{
    QString table; // as written into SQL
    struct Column
    {
        // Empty when the field does not come from the target table, as with joined or computed
        // fields.
        QString sqlName; // the target table's column, as written into SQL
        bool writable = false;
    };
    QHash<QString, Column> columns; // by upper-case field name
    // Their order fixes the numbering of the K parameters in the WHERE clause.
    QStringList keyFields;          // dataset field names
};

QString changeName(TDAChangeType type)
{
    switch (type) {
    case TDAChangeType::Insert: return QStringLiteral("insert");
    case TDAChangeType::Update: return QStringLiteral("update");
    case TDAChangeType::Delete: return QStringLiteral("delete");
    }
    return QString();
}

unsigned changeBit(TDAChangeType type)
{
    switch (type) {
    case TDAChangeType::Insert: return AllowInsert;
    case TDAChangeType::Update: return AllowUpdate;
    case TDAChangeType::Delete: return AllowDelete;
    }
    // No bit means the check against the allowed mask fails, so an unknown kind is refused.
    return 0;
}

} // namespace

struct TDABusinessProcessor::Private
{
    // Held by reference: the schema must outlive the processor.
    const TDASchema &schema;
    QString referenced;
    bool refresh = true;
    TDABeforeProcessDelta before;
    QHash<QString, Target> targets; // by database and dataset name

    explicit Private(const TDASchema &s) : schema(s) {}

    const Target &target(TIBCConnection &connection, TIBCTransaction &transaction, const TDASchemaDataTable &def)
    {
        // The zero character keeps the two parts apart: without it, database A with dataset BC and
        // database AB with dataset C would share a key. Entries stay for the processor's life, so
        // a later change to the table or the dataset definition is not picked up.
        const QString key = connection.Database() + QChar(0) + def.Name.toUpper();
        const auto found = targets.constFind(key);
        if (found != targets.constEnd())
            return *found;

        Target t;
        t.table = DASqlText::QuoteIdentifier(DASqlText::NormalizeIdentifier(def.TargetTable));
        for (const TDATargetColumn &c : TDABusinessProcessor::TargetColumns(connection, transaction, def)) {
            Target::Column column;
            column.sqlName = c.column.isEmpty() ? QString() : DASqlText::QuoteIdentifier(c.column);
            column.writable = c.writable;
            t.columns.insert(c.field.toUpper(), column);
            if (c.key && !t.keyFields.contains(c.field, Qt::CaseInsensitive))
                t.keyFields << c.field;
        }
        // A key without a column could not form a WHERE clause. The check comes before the
        // insertion below, so a faulty definition is not cached and raises again next time.
        for (const QString &k : t.keyFields) {
            if (t.columns.value(k.toUpper()).sqlName.isEmpty())
                throw EDAException(QStringLiteral("Key field %1 of dataset '%2' is not a column of %3")
                                       .arg(k, def.Name, def.TargetTable));
        }
        return *targets.insert(key, t);
    }
};

QList<TDATargetColumn> TDABusinessProcessor::TargetColumns(TIBCConnection &connection, TIBCTransaction &transaction,
                                                           const TDASchemaDataTable &def)
{
    // A stored procedure has no table behind its rows, so it is refused even if a target table is
    // named.
    if (def.StatementType == TDAStatementType::StoredProcedure || def.TargetTable.isEmpty())
        throw EDAException(QStringLiteral("Dataset '%1' has no target table: its changes cannot be applied")
                               .arg(def.Name));
    const QString stored = DASqlText::NormalizeIdentifier(def.TargetTable);
    // The statement, prepared, says which of its columns come from the
    // target table; joined and computed ones are never written.
    TDADataset ds(connection, def);
    // The preparation runs in the caller's transaction, the same one that will carry the changes.
    ds.SetTransaction(&transaction);
    const TDAFieldList &fields = ds.Fields();
    QList<TDATargetColumn> columns;
    for (int i = 0; i < fields.Count(); ++i) {
        const TDAFieldDef &f = fields.Field(i).Def();
        // Suppose the target is ORDERS and the statement joins CUSTOMERS: a customer's name has
        // another origin table, so it gets no column and is not writable. A field from ORDERS with
        // LogChanges off keeps its column, and can still serve as a key, but is never written.
        const bool fromTarget = f.OriginTable == stored && !f.OriginColumn.isEmpty();
        columns.append({f.Name, fromTarget ? f.OriginColumn : QString(), fromTarget && f.LogChanges, f.InPrimaryKey});
    }
    return columns;
}

TDABusinessProcessor::TDABusinessProcessor(const TDASchema &schema, const QString &referencedDataset)
    : d(std::make_unique<Private>(schema))
{
    d->referenced = referencedDataset;
}

TDABusinessProcessor::~TDABusinessProcessor() = default;

const TDASchema &TDABusinessProcessor::Schema() const { return d->schema; }

const QString &TDABusinessProcessor::ReferencedDataset() const { return d->referenced; }

void TDABusinessProcessor::SetReferencedDataset(const QString &name) { d->referenced = name; }

bool TDABusinessProcessor::RefreshAfterInsert() const { return d->refresh; }

void TDABusinessProcessor::SetRefreshAfterInsert(bool on) { d->refresh = on; }

void TDABusinessProcessor::SetBeforeProcessDelta(TDABeforeProcessDelta handler) { d->before = std::move(handler); }

void TDABusinessProcessor::ProcessDelta(TIBCConnection &connection, TDADelta &delta, unsigned allowed,
                                        TIBCTransaction *transaction)
{
    TIBCTransaction &tr = transaction ? *transaction : connection.DefaultTransaction();
    // Nothing is started here, so that several deltas can share one transaction and succeed or
    // fail together.
    if (!tr.Active())
        throw EDAException(QStringLiteral("Delta '%1' is applied only inside an open transaction").arg(delta.LogicalName()));
    // A referenced dataset takes precedence over the delta's own name, so a delta can be applied
    // through a differently named definition.
    const QString datasetName = d->referenced.isEmpty() ? delta.LogicalName() : d->referenced;
    const TDASchemaDataTable &def = d->schema.DatasetByName(datasetName);
    const Target &t = d->target(connection, tr, def);

    // The handler runs ahead of the checks, so whatever it changes in the delta is checked as
    // well.
    if (d->before)
        d->before(*this, delta);

    // Everything is checked before the first statement runs.
    const QList<TDAFieldDef> &fields = delta.Fields();
    // Runs parallel to the delta's fields: columns[f] describes fields[f], and the value lists of
    // a change use the same index.
    QList<Target::Column> columns;
    for (const TDAFieldDef &f : fields) {
        // Only unknown names are refused. A joined or computed field is known, passes here and is
        // later left out of the SQL.
        const auto c = t.columns.constFind(f.Name.toUpper());
        if (c == t.columns.constEnd())
            throw EDARequestRefused(EDARequestRefused::Reason::DeltaField, {f.Name, def.Name},
                                    QStringLiteral("Field %1 of delta '%2' is not a field of dataset '%3'")
                                        .arg(f.Name, delta.LogicalName(), def.Name));
        columns << *c;
    }
    // Positions of the key fields within the delta, negative where the delta lacks one. That
    // matters only to updates and deletes, since an insert need not carry its key.
    QList<int> keys;
    for (const QString &k : t.keyFields)
        keys << delta.IndexOfField(k);
    for (int i = 0; i < delta.Count(); ++i) {
        const TDADeltaChange &c = delta.Change(i);
        if (!(allowed & changeBit(c.ChangeType)))
            throw EDARequestRefused(EDARequestRefused::Reason::ChangeKind, {def.Name, changeName(c.ChangeType)},
                                    QStringLiteral("Delta '%1': an %2 is not allowed here")
                                        .arg(delta.LogicalName(), changeName(c.ChangeType)));
        // A new row is not searched for, so it needs no old key values.
        if (c.ChangeType == TDAChangeType::Insert)
            continue;
        if (keys.isEmpty())
            throw EDAException(QStringLiteral("Dataset '%1' has no key fields: rows cannot be found to %2")
                                   .arg(def.Name, changeName(c.ChangeType)));
        for (int k = 0; k < keys.size(); ++k) {
            // The index test must come first, as a negative position has no value to look at.
            if (keys[k] < 0 || TDAValue::IsNull(c.OldValues.value(keys[k])))
                throw EDARequestRefused(EDARequestRefused::Reason::NoKeyValue, {def.Name, t.keyFields[k]},
                                        QStringLiteral("Delta '%1': an %2 without a value of key field %3")
                                            .arg(delta.LogicalName(), changeName(c.ChangeType), t.keyFields[k]));
        }
    }

    // Statements are shared by their SQL text for the length of this call. Two updates that change
    // just the same column produce the same text and reuse one query with new parameter values; a
    // different set of columns gets its own.
    std::map<QString, std::unique_ptr<TIBCQuery>> prepared;
    auto statement = [&](const QString &sql) -> TIBCQuery & {
        auto &q = prepared[sql];
        if (!q) {
            q = std::make_unique<TIBCQuery>(connection);
            q->SetTransaction(&tr);
            q->SetSQL(sql);
        }
        return *q;
    };
    // Works in two modes so that text and binding number the keys alike. Without a query it
    // returns the condition, for keys ID and LINE in effect ID = :K1 AND LINE = :K2; with one it
    // binds K1 and K2 and returns an empty string. Both use the old values, so a row whose key is
    // being changed is still found.
    auto keyCondition = [&](TIBCQuery *q, const TDADeltaChange &c) {
        QStringList parts;
        for (int k = 0; k < keys.size(); ++k) {
            const QString name = QStringLiteral("K%1").arg(k + 1);
            if (q)
                DAFirebird::Bind(q->ParamByName(name), c.OldValues[keys[k]]);
            else
                parts << columns[keys[k]].sqlName + QStringLiteral(" = :") + name;
        }
        return parts.join(QStringLiteral(" AND "));
    };
    auto keyText = [&](const TDADeltaChange &c) {
        QStringList parts;
        for (int k = 0; k < keys.size(); ++k)
            parts << t.keyFields[k] + QStringLiteral(" = ") + TDAValue::ToString(c.OldValues[keys[k]]);
        return parts.join(QStringLiteral(", "));
    };

    for (int i = 0; i < delta.Count(); ++i) {
        TDADeltaChange &c = delta.Change(i);
        try {
            if (c.ChangeType == TDAChangeType::Insert) {
                QStringList names, params, returning;
                QList<int> bound, returned;
                for (int f = 0; f < fields.size(); ++f) {
                    if (!columns[f].writable)
                        continue;
                    // A null is left out of the column list, which lets the database apply a
                    // default, but the column is still asked for in RETURNING. With ID and NAME
                    // set and NOTE null, the text is in effect INSERT INTO T (ID, NAME) VALUES
                    // (:P1, :P2) RETURNING ID, NAME, NOTE.
                    if (!TDAValue::IsNull(c.NewValues[f])) {
                        names << columns[f].sqlName;
                        params << QStringLiteral(":P%1").arg(bound.size() + 1);
                        bound << f;
                    }
                    returning << columns[f].sqlName;
                    returned << f;
                }
                // With no value to insert, an empty column list would be invalid SQL, hence
                // DEFAULT VALUES.
                QString sql = QStringLiteral("INSERT INTO ") + t.table
                    + (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                       : QStringLiteral(" (%1) VALUES (%2)")
                                             .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
                const bool refresh = d->refresh && !returning.isEmpty();
                if (refresh)
                    sql += QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
                TIBCQuery &q = statement(sql);
                for (int p = 0; p < bound.size(); ++p)
                    DAFirebird::Bind(q.ParamByName(QStringLiteral("P%1").arg(p + 1)), c.NewValues[bound[p]]);
                q.ExecSQL();
                if (refresh) {
                    for (int r = 0; r < returned.size(); ++r) {
                        const TDAFieldDef &f = fields[returned[r]];
                        // Result column r matches returned[r] because both lists grew together.
                        // The delta thus receives values the database filled in, such as defaults.
                        c.NewValues[returned[r]] = DAFirebird::Read(q.Field(r), f.DataType, f.Scale);
                    }
                }
            } else if (c.ChangeType == TDAChangeType::Update) {
                QStringList sets;
                QList<int> bound;
                for (int f = 0; f < fields.size(); ++f) {
                    // Only changed columns are set, so a column this change did not touch keeps
                    // what another user may have written meanwhile.
                    if (columns[f].writable && !TDAValue::Equal(c.OldValues[f], c.NewValues[f])) {
                        sets << columns[f].sqlName + QStringLiteral(" = :P%1").arg(bound.size() + 1);
                        bound << f;
                    }
                }
                // An update without a writable difference sends nothing and still counts as
                // resolved, without testing whether the row exists.
                if (!sets.isEmpty()) {
                    TIBCQuery &q = statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                 .arg(t.table, sets.join(QStringLiteral(", ")), keyCondition(nullptr, c)));
                    for (int p = 0; p < bound.size(); ++p)
                        DAFirebird::Bind(q.ParamByName(QStringLiteral("P%1").arg(p + 1)), c.NewValues[bound[p]]);
                    keyCondition(&q, c);
                    q.ExecSQL();
                    // The condition holds the key alone, so zero rows means the row is gone or its
                    // key has changed. A row whose other columns were altered meanwhile is still
                    // updated.
                    if (q.RowsAffected() == 0)
                        throw EDARequestRefused(
                            EDARequestRefused::Reason::RowGone, {def.TargetTable, changeName(c.ChangeType)},
                            QStringLiteral("Update failed: no row of %1 has %2; it may have been deleted meanwhile")
                                .arg(def.TargetTable, keyText(c)));
                }
            } else {
                TIBCQuery &q = statement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, keyCondition(nullptr, c)));
                // The condition's text is already part of the statement; this second call only
                // binds its values.
                keyCondition(&q, c);
                q.ExecSQL();
                if (q.RowsAffected() == 0)
                    throw EDARequestRefused(
                        EDARequestRefused::Reason::RowGone, {def.TargetTable, changeName(c.ChangeType)},
                        QStringLiteral("Delete failed: no row of %1 has %2; it may have been deleted meanwhile")
                            .arg(def.TargetTable, keyText(c)));
            }
            // Resolved means the statement ran, not that it was committed. If a later change fails
            // and the caller rolls back, this status stays.
            c.Status = TDAChangeStatus::Resolved;
            c.Message.clear();
        } catch (const EIBCError &e) {
            // The change keeps the reason and the error goes on to the caller. Later changes are
            // not attempted, and undoing the earlier ones is up to the caller's rollback.
            c.Status = TDAChangeStatus::Failed;
            c.Message = e.Message();
            throw;
        } catch (const EDAException &e) {
            c.Status = TDAChangeStatus::Failed;
            c.Message = e.Message();
            throw;
        }
    }
}
