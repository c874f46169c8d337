/*
 * Keeps a dataset's rows in memory and gives them a cursor, an edit buffer, a change log, sorting
 * and filtering. The rows live in m_rows, while m_view lists the places of those shown; the cursor
 * counts in the view, so rebuildView has to follow whatever reorders m_rows or takes a row out.
 * Edits go into m_buffer and reach m_rows in Post, which logs the row first; moving, sorting and
 * filtering post a pending edit before they act. The log holds one entry for each changed record
 * id, from which GetDelta builds the changes and CancelUpdates undoes them. Listeners hear of
 * changes through changed().
 */
#include "DADataTable.h"

#include "DADataSource.h"
#include "DAError.h"
#include "DAFilterExpression.h"

#include <QtCore/QScopeGuard>

#include <algorithm>

TDADataTable::TDADataTable(const QString &logicalName)
    : TDAAbstractDataset(logicalName)
{
}

// The listeners are moved out of the member before they are told, so a callback that calls
// RemoveDataListener works on another map and cannot upset this loop.
TDADataTable::~TDADataTable()
{
    const std::map<int, Listener> listeners = std::move(m_listeners);
    for (const auto &[id, listener] : listeners) {
        if (listener.gone)
            listener.gone();
    }
}

// Rows and the edit buffer hold one value for each field, by field index, and are sized when they
// are made. A field added later would leave them a value short, so the table must hold no rows and
// no row in edit.
TDAField &TDADataTable::AddField(const TDAFieldDef &def)
{
    if (!m_rows.empty() || m_state == TDADatasetState::Insert || m_state == TDADatasetState::Edit)
        throw EDAException(QStringLiteral("Fields of '%1' cannot change while it holds rows").arg(LogicalName()));
    m_filter.reset(); // a filter reads field places: read it again
    return m_fields.Add(def);
}

// The rows go first, being laid out for the old fields. Sort fields are kept by name and stay in
// force, so a later rebuildView raises if the new fields lack one of them.
void TDADataTable::SetFieldDefs(const QList<TDAFieldDef> &defs)
{
    ClearRows();
    m_fields.Clear();
    m_filter.reset();
    for (const TDAFieldDef &def : defs)
        m_fields.Add(def);
}

void TDADataTable::Open()
{
    if (m_active)
        return;
    // Set before First is called: First on an inactive table calls Open, and the two would call
    // each other without end.
    m_active = true;
    m_state = TDADatasetState::Browse;
    First();
    changed();
}

void TDADataTable::Close()
{
    ClearRows();
    m_active = false;
    m_state = TDADatasetState::Inactive;
    changed();
}

// Drops the log too, so cleared rows do not count as deleted ones. m_nextRecId is not reset, which
// keeps an old bookmark from matching a row loaded later.
void TDADataTable::ClearRows()
{
    m_rows.clear();
    m_view.clear();
    m_log.clear();
    m_current = -1;
    m_eof = m_bof = true;
    if (m_active)
        m_state = TDADatasetState::Browse;
    changed();
}

TDADatasetState TDADataTable::State() const
{
    return m_active ? m_state : TDADatasetState::Inactive;
}

// The result is the id that RemoveDataListener takes. tableGone may be empty, as the destructor
// tests it; listener is called without a test and must be callable.
int TDADataTable::AddDataListener(std::function<void()> listener, std::function<void()> tableGone)
{
    m_listeners.emplace(m_nextListener, Listener{std::move(listener), std::move(tableGone)});
    return m_nextListener++;
}

void TDADataTable::RemoveDataListener(int id)
{
    m_listeners.erase(id);
}

// Only the call that brings the counter to zero tells the listeners, once for everything that
// happened meanwhile. With the counter at 2, the first call is silent and the second tells; a call
// at 0 does nothing.
void TDADataTable::EnableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        changed();
}

// A listener may remove itself while it is told: the listeners are told
// from a copy.
void TDADataTable::changed()
{
    if (m_controlsDisabled > 0 || m_listeners.empty())
        return;
    const std::map<int, Listener> listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        // A listener told earlier in this loop may have removed a later one that is still in the
        // copy. Asking the live map keeps that one from being called.
        if (m_listeners.count(id))
            listener.changed();
    }
}

void TDADataTable::checkActive() const
{
    if (!m_active)
        throw EDAException(QStringLiteral("Dataset '%1' is not open").arg(LogicalName()));
}

void TDADataTable::checkWritable() const
{
    checkActive();
    if (m_readOnly)
        throw EDAException(QStringLiteral("Dataset '%1' is read-only").arg(LogicalName()));
}

// 0 stands for no current row, and rebuildView reads it the same way. During an insert this is
// still the row that was current before, as the new one has no id yet.
int TDADataTable::currentRecId() const
{
    return m_current >= 0 && m_current < RecordCount() ? shown(m_current).recId : 0;
}

void TDADataTable::First()
{
    if (!m_active) {
        Open();
        return;
    }
    Post();
    m_current = m_view.empty() ? -1 : 0;
    // On an empty view Eof holds at once, so a loop from First until Eof does not run its body.
    m_eof = m_view.empty();
    m_bof = true;
    changed();
}

// Eof turns true when Next is called on the last row, which stays current: with three rows, the
// third Next after First sets it. Post has to come before the move, because it writes the edit
// back to the row at m_current.
void TDADataTable::Next()
{
    checkActive();
    Post();
    if (m_current + 1 < RecordCount()) {
        ++m_current;
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = false;
    changed();
}

void TDADataTable::Prior()
{
    checkActive();
    Post();
    if (m_current > 0) {
        --m_current;
        m_bof = false;
    } else {
        m_bof = true;
    }
    m_eof = false;
    changed();
}

// Eof holds as soon as Last returns, whereas a Next that arrives on the last row leaves it false.
// On an empty view the position becomes -1, the value for no row.
void TDADataTable::Last()
{
    checkActive();
    Post();
    m_current = RecordCount() - 1;
    m_eof = true;
    m_bof = m_view.empty();
    changed();
}

const QList<QVariant> &TDADataTable::RowValues(int index) const
{
    if (index < 0 || index >= RecordCount())
        throw EDAException(QStringLiteral("Record %1 of '%2' does not exist").arg(index + 1).arg(LogicalName()));
    return shown(index).values;
}

bool TDADataTable::Eof() const { return !m_active || m_eof; }

bool TDADataTable::Bof() const { return !m_active || m_bof; }

// Record numbers start at 1 and count places in the view, so the same row can have another number
// after a sort or a filter.
void TDADataTable::SetRecNo(int recNo)
{
    checkActive();
    if (recNo < 1 || recNo > RecordCount())
        throw EDAException(QStringLiteral("Record %1 of '%2' does not exist").arg(recNo).arg(LogicalName()));
    Post();
    m_current = recNo - 1;
    m_eof = m_bof = false;
    changed();
}

// The state picks the row that answers: the one being calculated, the edit buffer, or the stored
// row under the cursor. With no current row the value is null and nothing is raised; a bad index
// does raise.
QVariant TDADataTable::FieldValue(int index) const
{
    if (index < 0 || index >= m_fields.Count())
        throw EDAException(QStringLiteral("Field index %1 out of range").arg(index));
    if (m_state == TDADatasetState::CalcFields)
        return m_calcRow->values[index];
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        return m_buffer.values[index];
    if (m_current < 0 || m_current >= RecordCount())
        return QVariant();
    return shown(m_current).values[index];
}

// During an edit the stored row still holds the values from before it, since Post has not written
// the buffer back. A row being inserted has no old values and gives null.
QVariant TDADataTable::OldFieldValue(int index) const
{
    if (index < 0 || index >= m_fields.Count())
        throw EDAException(QStringLiteral("Field index %1 out of range").arg(index));
    if (m_state == TDADatasetState::Insert)
        return QVariant();
    if (m_state == TDADatasetState::Edit)
        return shown(m_current).values[index];
    return FieldValue(index);
}

// A field-change handler that raises takes the field back to the value it
// had before this change (the handler is not run again for that), so a
// refused value never stays in the row.
void TDADataTable::SetFieldValue(int index, const QVariant &value)
{
    TDAField &f = m_fields.Field(index);
    // While fields are calculated, writes go straight to the row at hand and only to calculated
    // fields. Neither an edit state nor a writable table is needed, and the change handler does
    // not run.
    if (m_state == TDADatasetState::CalcFields) {
        if (!f.Calculated())
            throw EDAException(QStringLiteral("Field '%1' of '%2' is not calculated").arg(f.Name(), LogicalName()));
        m_calcRow->values[index] = TDAValue::Coerce(value, f.DataType(), f.Scale());
        return;
    }
    if (m_state != TDADatasetState::Edit && m_state != TDADatasetState::Insert)
        throw EDAException(QStringLiteral("Dataset '%1' is not in edit or insert state").arg(LogicalName()));
    if (m_readOnly)
        throw EDAException(QStringLiteral("Dataset '%1' is read-only").arg(LogicalName()));
    if (f.Calculated())
        throw EDAException(QStringLiteral("Field '%1' of '%2' is calculated").arg(f.Name(), LogicalName()));
    const QVariant before = m_buffer.values[index];
    const int editedRecId = m_buffer.recId;
    m_modified = true;
    const TDADatasetState editedState = m_state;
    m_buffer.values[index] = TDAValue::Coerce(value, f.DataType(), f.Scale());
    if (m_onFieldChange) {
        // A copy: the handler may replace itself while it runs.
        const FieldChangeHandler handler = m_onFieldChange;
        try {
            handler(*this, f);
        } catch (...) {
            // The handler may have posted or cancelled the row, and both leave an empty buffer
            // that must not be indexed. The old value goes back only while state and record id are
            // still those from before the call.
            if (m_state == editedState && m_buffer.recId == editedRecId) {
                m_buffer.values[index] = before;
                // The handler may have set other fields, and each of those calls calculated the
                // row with the refused value in it, so the calculated fields are worked out again.
                calcRow(m_buffer);
                changed();
            }
            throw;
        }
    }
    // Tested again because the handler may have ended the edit, leaving no buffer to calculate.
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        calcRow(m_buffer);
    changed();
}

// A lookup whose key is null, or names fields either table lacks, finds
// nothing.
QVariant TDADataTable::lookedUp(const TDAField &field, const Row &row) const
{
    TDADataTable *source = field.LookupSource()->DataTable();
    if (!source || !source->Active())
        return QVariant();
    // Key values are taken in the order of KeyFields and matched one to one with LookupKeyFields,
    // so "A;B" here needs two fields there. The search runs over the source's view: rows hidden by
    // its filter are not found.
    const QStringList keys = field.Def().KeyFields.split(u';', Qt::SkipEmptyParts);
    QVariantList values;
    for (const QString &key : keys) {
        const int index = m_fields.IndexOf(key.trimmed());
        if (index < 0 || TDAValue::IsNull(row.values[index]))
            return QVariant();
        values << row.values[index];
    }
    const int result = source->Fields().IndexOf(field.Def().LookupResultField);
    if (result < 0)
        return QVariant();
    // FindRow raises when the numbers of keys differ or the source lacks a key field. Here that
    // counts as nothing found, so a lookup set up that way does not stop the row from being loaded
    // or edited.
    try {
        const int pos = source->FindRow(field.Def().LookupKeyFields, values);
        return pos < 0 ? QVariant() : TDAValue::Coerce(source->RowValues(pos).at(result), field.DataType(), field.Scale());
    } catch (const EDAException &) {
        return QVariant();
    }
}

// Lookups are filled first, so the calculation handler can read them. They are filled in index
// order: a lookup keyed on another lookup sees its new value only if that one has the lower index.
void TDADataTable::calcRow(Row &row)
{
    // A nested call would overwrite m_stateBeforeCalc with CalcFields, and the real state would be
    // lost.
    if (m_state == TDADatasetState::CalcFields)
        return;
    for (int i = 0; i < m_fields.Count(); ++i) {
        if (const TDAField &f = m_fields.Field(i); f.Lookup())
            row.values[i] = lookedUp(f, row);
    }
    if (!m_onCalcFields)
        return;
    m_stateBeforeCalc = m_state;
    m_calcRow = &row;
    m_state = TDADatasetState::CalcFields;
    // Runs when the handler raises as well; otherwise the table would stay in CalcFields and
    // m_calcRow would go on pointing at a row that may be gone.
    const auto restore = qScopeGuard([this] {
        m_state = m_stateBeforeCalc;
        m_calcRow = nullptr;
    });
    const TableEvent handler = m_onCalcFields;
    handler(*this);
}

void TDADataTable::SetOnCalcFields(TableEvent handler)
{
    m_onCalcFields = std::move(handler);
    if (m_onCalcFields)
        CalculateRows();
}

// Stored rows that the filter hides are calculated too, and the edit buffer separately, as it is a
// copy. calcRow does not log, so this alone makes no row count as changed.
void TDADataTable::CalculateRows()
{
    for (Row &row : m_rows)
        calcRow(row);
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        calcRow(m_buffer);
    changed();
}

void TDADataTable::Append()
{
    checkWritable();
    Post();
    if (m_beforeInsert) {
        const TableEvent handler = m_beforeInsert;
        handler(*this);
    }
    // The handler may have posted or moved; a new row starts from here.
    checkWritable();
    Post();
    // Record id 0 marks a row that is not stored yet; Post gives it the real one. m_current is not
    // moved, so Cancel leads back to the row that was current before.
    m_buffer = Row{QList<QVariant>(m_fields.Count()), 0};
    m_state = TDADatasetState::Insert;
    m_modified = false;
    calcRow(m_buffer);
    if (m_afterInsert) {
        const TableEvent handler = m_afterInsert;
        try {
            handler(*this);
        } catch (...) {
            // The handler may have posted the row before it raised; only one still being inserted
            // is dropped.
            if (m_state == TDADatasetState::Insert)
                Cancel();
            throw;
        }
    }
    changed();
}

void TDADataTable::Edit()
{
    checkWritable();
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        return;
    // With no current row there is nothing to edit, so the call starts a new row instead.
    if (m_current < 0 || m_current >= RecordCount()) {
        Append();
        return;
    }
    m_buffer = shown(m_current);
    m_state = TDADatasetState::Edit;
    m_modified = false;
    changed();
}

void TDADataTable::Post()
{
    if (m_state != TDADatasetState::Insert && m_state != TDADatasetState::Edit)
        return;
    if (m_beforePost && !m_inBeforePost) {
        // What the handler raises leaves the row unposted, still edited. A
        // post from inside the handler stores the row without running it
        // again.
        m_inBeforePost = true;
        const auto done = qScopeGuard([this] { m_inBeforePost = false; });
        const TableEvent handler = m_beforePost;
        handler(*this);
        if (m_state != TDADatasetState::Insert && m_state != TDADatasetState::Edit)
            return; // the handler posted or cancelled the row itself
    }
    // Calculated after the before-post handler, so that values it set directly or through other
    // changes are counted in what gets stored.
    calcRow(m_buffer);
    int recId = 0;
    if (m_state == TDADatasetState::Insert) {
        m_buffer.recId = recId = m_nextRecId++;
        m_rows.push_back(m_buffer);
        log(m_rows.back(), TDAChangeType::Insert);
    } else {
        Row &row = shown(m_current);
        recId = row.recId;
        // A post that altered no value leaves no trace in the log.
        bool changed = false;
        for (int i = 0; i < row.values.size() && !changed; ++i)
            changed = !TDAValue::Equal(row.values[i], m_buffer.values[i]);
        if (changed) {
            // Has to come before the values are replaced, because log copies the originals out of
            // the row it is given.
            log(row, TDAChangeType::Update);
            row.values = m_buffer.values;
        }
    }
    const bool inserted = m_state == TDADatasetState::Insert;
    m_state = TDADatasetState::Browse;
    m_modified = false;
    m_buffer = Row();
    // With neither sort nor filter the rows stand by record id, and a new row has the highest one,
    // so it belongs at the end and the view need not be rebuilt.
    if (m_sortFields.isEmpty() && !filterInForce()) {
        if (inserted) {
            m_view.push_back(int(m_rows.size()) - 1);
            m_current = RecordCount() - 1;
        }
    } else {
        // A new row, or one whose sorted fields changed, takes its place;
        // a row the filter no longer lets through leaves the view.
        const int before = m_current;
        rebuildView(recId);
        // When the posted row has left the view, rebuildView stands on the first row; the cursor
        // goes back to its former place instead. If that was 4, the last of five, and four rows
        // remain, it becomes 3.
        if (currentRecId() != recId && !m_view.empty())
            m_current = std::clamp(before, 0, RecordCount() - 1);
    }
    m_eof = m_bof = m_view.empty();
    changed();
}

// The stored row is not touched during an edit, so dropping the buffer undoes it completely.
void TDADataTable::Cancel()
{
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        m_state = TDADatasetState::Browse;
    m_modified = false;
    m_buffer = Row();
    changed();
}

void TDADataTable::Delete()
{
    checkWritable();
    // A row being inserted is not in m_rows and not in the log, so giving up the buffer is all
    // there is to do.
    if (m_state == TDADatasetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_current < 0 || m_current >= RecordCount())
        throw EDAException(QStringLiteral("Dataset '%1' is empty").arg(LogicalName()));
    // place is an index into m_rows and at one into the view; under a filter the two differ.
    const int place = m_view[size_t(m_current)];
    const int at = m_current;
    log(m_rows[size_t(place)], TDAChangeType::Delete);
    m_rows.erase(m_rows.begin() + place);
    // Erasing moves all later rows down by one, so the places held in the view are wrong until it
    // is rebuilt.
    rebuildView(0);
    // The row after the deleted one moves into its position and becomes current; after deleting
    // the last row it is the one before.
    m_current = m_view.empty() ? -1 : std::min(at, RecordCount() - 1);
    m_eof = m_view.empty();
    changed();
}

// The first change of a row fixes its order number and original values. Update, update, delete
// ends as one Delete with the values from before the first update; insert, update stays an Insert.
void TDADataTable::log(const Row &before, TDAChangeType type)
{
    if (!m_logChanges)
        return;
    const auto it = m_log.find(before.recId);
    if (it == m_log.end()) {
        m_log.insert(before.recId,
                     Logged{type, type == TDAChangeType::Insert ? QList<QVariant>() : before.values, m_nextOrder++});
        return;
    }
    if (type != TDAChangeType::Delete)
        return; // an inserted row stays an insert, an updated one keeps its original values
    if (it->type == TDAChangeType::Insert)
        m_log.erase(it); // inserted and deleted again: nothing to send
    else
        it->type = TDAChangeType::Delete;
}

TDADataTable::Row *TDADataTable::rowByRecId(int recId)
{
    for (Row &r : m_rows) {
        if (r.recId == recId)
            return &r;
    }
    return nullptr;
}

// Takes the row as existing data: it is not logged, and a read-only table accepts it. There must
// be one value for each field, calculated ones included, and they are stored without being
// coerced.
void TDADataTable::AddLoadedRow(QList<QVariant> values)
{
    if (values.size() != m_fields.Count())
        throw EDAException(QStringLiteral("A row of '%1' needs %2 values, not %3")
                               .arg(LogicalName())
                               .arg(m_fields.Count())
                               .arg(values.size()));
    if (!m_active) {
        m_active = true;
        m_state = TDADatasetState::Browse;
    }
    m_rows.push_back(Row{std::move(values), m_nextRecId++});
    calcRow(m_rows.back());
    // During a bulk load with a sort or filter the row stays out of the view until the loader
    // rebuilds it, which saves a full sort for each row.
    if (m_sortFields.isEmpty() && !filterInForce()) {
        m_view.push_back(int(m_rows.size()) - 1);
    } else if (!m_bulkLoading) {
        rebuildView();
    }
    if (m_current < 0 && !m_view.empty()) {
        m_current = 0;
        m_eof = m_bof = false;
    }
    changed();
}

// Fields are filled by name, and one that the source lacks stays null. A negative maxRows reads
// all rows. The source is walked with its own cursor, which is not put back afterwards.
void TDADataTable::LoadFromDataset(TDAAbstractDataset &source, int maxRows)
{
    if (m_fields.Count() == 0)
        SetFieldDefs(source.Fields().Defs());
    ClearRows();
    if (source.Active())
        source.First();
    else
        source.Open();
    std::vector<int> from;
    for (int i = 0; i < m_fields.Count(); ++i)
        from.push_back(source.Fields().IndexOf(m_fields.Field(i).Name()));
    // Sorted and filtered once, at the end.
    m_bulkLoading = true;
    // If reading a row raises, this still ends the bulk load and rebuilds the view, so that the
    // view matches the rows loaded so far.
    auto sortOnce = qScopeGuard([this] {
        m_bulkLoading = false;
        rebuildView(0);
    });
    for (int n = 0; !source.Eof() && (maxRows < 0 || n < maxRows); ++n, source.Next()) {
        QList<QVariant> values(m_fields.Count());
        for (int i = 0; i < m_fields.Count(); ++i) {
            if (from[size_t(i)] >= 0) {
                const TDAField &f = m_fields.Field(i);
                values[i] = TDAValue::Coerce(source.FieldValue(from[size_t(i)]), f.DataType(), f.Scale());
            }
        }
        AddLoadedRow(std::move(values));
    }
    sortOnce.dismiss();
    m_bulkLoading = false;
    rebuildView(0);
    // AddLoadedRow has made the table active, and Open returns at once for an active table. With
    // the flag cleared, Open runs in full and goes to the first row.
    m_active = false;
    Open();
}

// Inserts and deletes count as they are. An update counts only if a field with LogChanges now
// differs from its original: 5 changed to 7 and back to 5 gives no delta, though the log still has
// the entry.
bool TDADataTable::HasDelta() const
{
    for (auto it = m_log.cbegin(); it != m_log.cend(); ++it) {
        if (it->type != TDAChangeType::Update)
            return true;
        const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const Row &r) { return r.recId == it.key(); });
        if (row == m_rows.cend())
            return true;
        for (int i = 0; i < row->values.size(); ++i) {
            if (m_fields.Field(i).LogChanges() && !TDAValue::Equal(row->values[i], it->original[i]))
                return true;
        }
    }
    return false;
}

TDADelta TDADataTable::GetDelta() const
{
    QList<int> logged;
    QList<TDAFieldDef> fields;
    for (int i = 0; i < m_fields.Count(); ++i) {
        if (m_fields.Field(i).LogChanges()) {
            logged << i;
            fields << m_fields.Field(i).Def();
        }
    }
    TDADelta delta(LogicalName(), fields);

    QHash<int, int> rowOf;
    for (int i = 0; i < RecordCount(); ++i)
        rowOf.insert(m_rows[size_t(i)].recId, i);
    QList<int> order = m_log.keys();
    // The log is keyed by record id; the order numbers put the changes in the order in which the
    // rows were first touched.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return m_log[a].order < m_log[b].order; });

    // Narrows a full row to the logged fields, in the order of the delta's own fields. If field 1
    // of four is not logged, places 0, 1 and 2 of the result hold fields 0, 2 and 3.
    auto pick = [&](const QList<QVariant> &values) {
        QList<QVariant> out;
        out.reserve(logged.size());
        for (int i : logged)
            out << values[i];
        return out;
    };
    for (int recId : order) {
        const Logged &l = m_log[recId];
        TDADeltaChange c;
        c.ChangeType = l.type;
        c.RecID = recId;
        if (l.type != TDAChangeType::Insert)
            c.OldValues = pick(l.original);
        if (l.type != TDAChangeType::Delete) {
            c.NewValues = pick(m_rows[size_t(rowOf.value(recId))].values);
            if (l.type == TDAChangeType::Update) {
                bool changed = false;
                for (int i = 0; i < c.NewValues.size() && !changed; ++i)
                    changed = !TDAValue::Equal(c.OldValues[i], c.NewValues[i]);
                // Left out: the logged fields are back at their originals, or only fields that are
                // not logged were changed.
                if (!changed)
                    continue;
            }
        }
        delta.AddChange(std::move(c));
    }
    return delta;
}

// Rows are found by the RecID that GetDelta put into each change, and fields by name; a row or
// field the table no longer has is skipped. A null result copies no values and only empties the
// log.
void TDADataTable::MergeDelta(const TDADelta *result)
{
    Post();
    if (result) {
        QList<int> to;
        for (const TDAFieldDef &f : result->Fields())
            to << m_fields.IndexOf(f.Name);
        for (int c = 0; c < result->Count(); ++c) {
            const TDADeltaChange &change = result->Change(c);
            if (change.Status != TDAChangeStatus::Resolved || change.ChangeType == TDAChangeType::Delete)
                continue;
            Row *row = rowByRecId(change.RecID);
            if (!row)
                continue;
            for (int i = 0; i < to.size(); ++i) {
                if (to[i] < 0)
                    continue;
                const TDAField &f = m_fields.Field(to[i]);
                row->values[to[i]] = TDAValue::Coerce(change.NewValues.value(i), f.DataType(), f.Scale());
            }
        }
    }
    // From here on the current values are the originals that the next change of a row is logged
    // against.
    m_log.clear();
    rebuildView();
    changed();
}

void TDADataTable::CancelUpdates()
{
    Cancel();
    for (auto it = m_log.cbegin(); it != m_log.cend(); ++it) {
        if (it->type == TDAChangeType::Insert) {
            m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.recId == it.key(); }),
                         m_rows.end());
        } else if (it->type == TDAChangeType::Update) {
            if (Row *row = rowByRecId(it.key()))
                row->values = it->original;
        } else {
            // Added at the end under its old record id. Ids follow arrival, so the sort in
            // rebuildView takes the row back to where it stood.
            m_rows.push_back(Row{it->original, it.key()});
        }
    }
    m_log.clear();
    rebuildView(0);
    if (m_active)
        First();
    changed();
}

bool TDADataTable::filterInForce() const
{
    return m_filtered && !m_filterText.trimmed().isEmpty();
}

bool TDADataTable::passes(const Row &row) const
{
    if (!m_filter)
        return true;
    return m_filter->Matches([&row](int field) { return row.values[field]; });
}

namespace {

// Nulls first; numbers as numbers, dates as dates, texts as texts.
int compareSortValues(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    // Nulls rank lowest. sortRows turns the result round for a descending field, so there they
    // come last.
    const bool an = TDAValue::IsNull(a), bn = TDAValue::IsNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (a.typeId()) {
    case QMetaType::QString:
        return QString::compare(a.toString(), b.toString(), cs);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool: {
        const qint64 x = TDAValue::ToLargeInt(a), y = TDAValue::ToLargeInt(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // Values that cannot be ordered count as equal, which leaves the decision to the next sort
        // field or the record id.
        const QPartialOrdering o = QVariant::compare(a, b);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    default:
        // With equal scales the raw values compare exactly; with different scales both go through
        // double below.
        if (a.userType() == qMetaTypeId<TIBCDecimal>()) {
            const TIBCDecimal x = a.value<TIBCDecimal>(), y = b.value<TIBCDecimal>();
            if (x.Scale == y.Scale)
                return x.Value < y.Value ? -1 : (y.Value < x.Value ? 1 : 0);
        }
        const double x = TDAValue::ToFloat(a), y = TDAValue::ToFloat(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
}

} // namespace

// Rows of equal keys, and all rows when there is no sort, stand in the
// order they came in (their record ids).
void TDADataTable::sortRows()
{
    const auto byArrival = [](const Row &a, const Row &b) { return a.recId < b.recId; };
    // This moves the rows themselves, so the places in m_view mean nothing until rebuildView has
    // listed them anew.
    if (m_sortFields.isEmpty()) {
        if (!std::is_sorted(m_rows.begin(), m_rows.end(), byArrival))
            std::sort(m_rows.begin(), m_rows.end(), byArrival);
        return;
    }
    std::vector<int> fields;
    for (const QString &name : m_sortFields)
        fields.push_back(m_fields.ByName(name).Index());
    const Qt::CaseSensitivity cs = m_sortCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    std::sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        for (size_t k = 0; k < fields.size(); ++k) {
            const int f = fields[k];
            const int c = compareSortValues(a.values[f], b.values[f], cs);
            // The first field that differs decides, each with its own direction; a field without
            // an entry in m_sortDescending sorts ascending.
            if (c != 0)
                return m_sortDescending.value(qsizetype(k)) ? c > 0 : c < 0;
        }
        return a.recId < b.recId;
    });
}

// Sorts, filters and places the cursor in one go. The row with keepRecId stays current if it is
// still shown; with 0, or when it is not shown, the first row becomes current, or none on an empty
// view.
void TDADataTable::rebuildView(int keepRecId)
{
    // AddField and SetFieldDefs drop the parsed filter, since it refers to fields by place. It
    // must be read again before passes is called, which lets every row through when there is none.
    if (filterInForce() && !m_filter)
        m_filter = std::make_shared<TDAFilterExpression>(m_filterText, m_fields, m_filterCaseInsensitive);
    sortRows();
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (passes(m_rows[i]))
            m_view.push_back(int(i));
    }
    m_current = m_view.empty() ? -1 : 0;
    for (size_t i = 0; keepRecId != 0 && i < m_view.size(); ++i) {
        if (m_rows[size_t(m_view[i])].recId == keepRecId) {
            m_current = int(i);
            break;
        }
    }
    m_eof = m_bof = m_view.empty();
}

TDABookmark TDADataTable::GetBookmark() const
{
    return TDABookmark{currentRecId()};
}

// Only rows in the view count: a bookmark on a row that the filter hides is not valid, but becomes
// so again once the row is shown.
bool TDADataTable::BookmarkValid(const TDABookmark &bookmark) const
{
    if (!bookmark.IsValid())
        return false;
    for (int place : m_view) {
        if (m_rows[size_t(place)].recId == bookmark.RecId)
            return true;
    }
    return false;
}

void TDADataTable::GotoBookmark(const TDABookmark &bookmark)
{
    checkActive();
    Post();
    // Searched outwards from the current row: walks that go from a row to
    // its neighbours (the common case) find theirs at once.
    const int count = int(m_view.size());
    // The inner maximum keeps the upper bound at 0 for an empty view, as std::clamp needs a low
    // bound that is not above the high one.
    const int from = std::clamp(m_current, 0, std::max(0, count - 1));
    const auto holds = [&](int i) {
        return i >= 0 && i < count && m_rows[size_t(m_view[size_t(i)])].recId == bookmark.RecId;
    };
    // From place 4 of ten the order is 4, 5, 3, 6, 2 and so on. Steps below count are enough to
    // reach both ends from any start, and holds turns down places outside the view.
    for (int d = 0; bookmark.IsValid() && d < count; ++d) {
        const int i = holds(from + d) ? from + d : d > 0 && holds(from - d) ? from - d : -1;
        if (i >= 0) {
            m_current = i;
            m_eof = m_bof = false;
            changed();
            return;
        }
    }
    throw EDAException(QStringLiteral("Bookmark of '%1' not found").arg(LogicalName()));
}

// A pending edit is posted even when nothing is found. In that case the cursor stays on the row
// where Post left it.
bool TDADataTable::Locate(const QString &keyFields, const QVariantList &values, TDALocateOptions options)
{
    checkActive();
    Post();
    const int pos = FindRow(keyFields, values, options);
    if (pos < 0)
        return false;
    m_current = pos;
    m_eof = m_bof = false;
    changed();
    return true;
}

// Returns a place in the view, as RowValues takes it, or -1. It goes through the rows in view
// order and gives the first match, so the sort decides among several. It reads stored rows only
// and moves no cursor, which lets lookups use it.
int TDADataTable::FindRow(const QString &keyFields, const QVariantList &values, TDALocateOptions options) const
{
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw EDAException(QStringLiteral("Locate on '%1' needs one value for each of the fields '%2'")
                               .arg(LogicalName(), keyFields));
    std::vector<int> fields;
    QList<QVariant> wanted;
    for (int i = 0; i < names.size(); ++i) {
        const int index = m_fields.IndexOf(names[i].trimmed());
        if (index < 0)
            throw EDAException(QStringLiteral("Field '%1' not found").arg(names[i].trimmed()));
        const TDAField &f = m_fields.Field(index);
        fields.push_back(index);
        // For a text field the wanted value stays a string, which selects the text comparison
        // below, where case and partial keys apply. Other types are brought to the field's type
        // and scale so that Equal compares like with like.
        wanted << (TDAIsTextType(f.DataType()) ? QVariant(TDAValue::IsNull(values[i]) ? QVariant() : QVariant(TDAValue::ToString(values[i])))
                                               : TDAValue::Coerce(values[i], f.DataType(), f.Scale()));
    }
    const Qt::CaseSensitivity cs =
        options.testFlag(TDALocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(TDALocateOption::PartialKey);
    for (int pos = 0; pos < RecordCount(); ++pos) {
        const Row &row = shown(pos);
        bool hit = true;
        for (size_t k = 0; k < fields.size() && hit; ++k) {
            const QVariant &have = row.values[fields[k]];
            const QVariant &want = wanted[int(k)];
            if (want.typeId() == QMetaType::QString && !TDAValue::IsNull(have)) {
                const QString text = have.toString();
                // With PartialKey a wanted "AB" matches "ABC"; without it only the whole text
                // does.
                hit = partial ? text.startsWith(want.toString(), cs) : text.compare(want.toString(), cs) == 0;
            } else {
                hit = TDAValue::Equal(have, want);
            }
        }
        if (hit)
            return pos;
    }
    return -1;
}

// All names are checked before any sort setting is replaced, so an unknown field raises with the
// old order still in force. An empty text takes the sort away, and the rows return to the order
// they came in.
void TDADataTable::SetIndexFieldNames(const QString &fields)
{
    Post();
    QStringList names;
    for (const QString &name : fields.split(u';', Qt::SkipEmptyParts)) {
        m_fields.ByName(name.trimmed()); // raises for a field the table lacks
        names << name.trimmed();
    }
    m_sortFields = names;
    m_sortCaseInsensitive = false;
    m_sortDescending = QList<bool>(names.size(), false);
    m_indexName.clear();
    rebuildView();
    changed();
}

// Directions go with the fields by position, and missing ones mean ascending: fields A and B with
// the single direction Descending sort A downwards and B upwards.
void TDADataTable::Sort(const QStringList &fields, const QList<TDASortDirection> &directions)
{
    Post();
    QStringList names;
    QList<bool> descending;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString name = fields.at(i).trimmed();
        m_fields.ByName(name); // raises for a field the table lacks
        names << name;
        descending << (directions.value(i, TDASortDirection::Ascending) == TDASortDirection::Descending);
    }
    m_sortFields = names;
    m_sortCaseInsensitive = false;
    m_sortDescending = descending;
    m_indexName.clear();
    rebuildView();
    changed();
}

// Only stores the definition; the field names are checked when SetIndexName selects it. Names are
// kept in upper case, so one that differs only in case replaces the earlier index. A sort already
// in force is a copy and does not change.
void TDADataTable::AddIndex(const QString &name, const QString &fields, bool caseInsensitive, bool descending)
{
    Index index;
    for (const QString &field : fields.split(u';', Qt::SkipEmptyParts))
        index.fields << field.trimmed();
    if (name.trimmed().isEmpty() || index.fields.isEmpty())
        throw EDAException(QStringLiteral("An index of '%1' needs a name and fields").arg(LogicalName()));
    index.caseInsensitive = caseInsensitive;
    index.descending = descending;
    m_indexes.insert(name.toUpper(), index);
}

// An empty name returns to the order of arrival. The index's fields are checked before the
// settings change, so a failure leaves the present sort in force. One descending flag goes for all
// fields of the index.
void TDADataTable::SetIndexName(const QString &name)
{
    Post();
    if (name.isEmpty()) {
        m_indexName.clear();
        m_sortFields.clear();
        rebuildView();
        changed();
        return;
    }
    const auto found = m_indexes.constFind(name.toUpper());
    if (found == m_indexes.constEnd())
        throw EDAException(QStringLiteral("Index '%1' of '%2' not found").arg(name, LogicalName()));
    for (const QString &field : found->fields)
        m_fields.ByName(field);
    m_indexName = name;
    m_sortFields = found->fields;
    m_sortCaseInsensitive = found->caseInsensitive;
    m_sortDescending = QList<bool>(found->fields.size(), found->descending);
    rebuildView();
    changed();
}

// A text that does not read raises here while the filter is used, and the
// filter in force stays.
void TDADataTable::SetFilter(const QString &text)
{
    std::shared_ptr<const TDAFilterExpression> filter;
    // While the filter is off the text is stored unread, so a mistake in it comes out only when
    // SetFiltered turns it on.
    if (m_filtered && !text.trimmed().isEmpty())
        filter = std::make_shared<TDAFilterExpression>(text, m_fields, m_filterCaseInsensitive);
    Post();
    m_filterText = text;
    m_filter = std::move(filter);
    rebuildView();
    changed();
}

// The text is read before Post and before any setting changes, so a filter that does not read
// leaves the table, with its pending edit, as it was. Turning the filter off drops the parsed form
// and shows all rows.
void TDADataTable::SetFiltered(bool on)
{
    std::shared_ptr<const TDAFilterExpression> filter;
    if (on && !m_filterText.trimmed().isEmpty())
        filter = std::make_shared<TDAFilterExpression>(m_filterText, m_fields, m_filterCaseInsensitive);
    Post();
    m_filtered = on;
    m_filter = std::move(filter);
    rebuildView();
    changed();
}

void TDADataTable::SetFilterCaseInsensitive(bool on)
{
    m_filterCaseInsensitive = on;
    // The case option is built into the parsed filter, so one in use has to be read again. With
    // the filter off none is kept, and the next reading picks the option up.
    if (m_filtered)
        SetFiltered(true);
}
