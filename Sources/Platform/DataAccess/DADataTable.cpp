#include "DADataTable.h"

#include "DAError.h"

#include <algorithm>

TDADataTable::TDADataTable(const QString &logicalName)
    : TDAAbstractDataset(logicalName)
{
}

TDADataTable::~TDADataTable()
{
    const std::map<int, Listener> listeners = std::move(m_listeners);
    for (const auto &[id, listener] : listeners) {
        if (listener.gone)
            listener.gone();
    }
}

TDAField &TDADataTable::AddField(const TDAFieldDef &def)
{
    if (!m_rows.empty() || m_state == TDADatasetState::Insert || m_state == TDADatasetState::Edit)
        throw EDAException(QStringLiteral("Fields of '%1' cannot change while it holds rows").arg(LogicalName()));
    return m_fields.Add(def);
}

void TDADataTable::SetFieldDefs(const QList<TDAFieldDef> &defs)
{
    ClearRows();
    m_fields.Clear();
    for (const TDAFieldDef &def : defs)
        m_fields.Add(def);
}

void TDADataTable::Open()
{
    if (m_active)
        return;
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

void TDADataTable::ClearRows()
{
    m_rows.clear();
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

int TDADataTable::AddDataListener(std::function<void()> listener, std::function<void()> tableGone)
{
    m_listeners.emplace(m_nextListener, Listener{std::move(listener), std::move(tableGone)});
    return m_nextListener++;
}

void TDADataTable::RemoveDataListener(int id)
{
    m_listeners.erase(id);
}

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
        if (m_listeners.count(id))
            listener.changed();
    }
}

void TDADataTable::checkActive() const
{
    if (!m_active)
        throw EDAException(QStringLiteral("Dataset '%1' is not open").arg(LogicalName()));
}

void TDADataTable::First()
{
    if (!m_active) {
        Open();
        return;
    }
    Post();
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_bof = true;
    changed();
}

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

void TDADataTable::Last()
{
    checkActive();
    Post();
    m_current = RecordCount() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    changed();
}

const QList<QVariant> &TDADataTable::RowValues(int index) const
{
    if (index < 0 || index >= RecordCount())
        throw EDAException(QStringLiteral("Record %1 of '%2' does not exist").arg(index + 1).arg(LogicalName()));
    return m_rows[size_t(index)].values;
}

bool TDADataTable::Eof() const { return !m_active || m_eof; }

bool TDADataTable::Bof() const { return !m_active || m_bof; }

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

QVariant TDADataTable::FieldValue(int index) const
{
    if (index < 0 || index >= m_fields.Count())
        throw EDAException(QStringLiteral("Field index %1 out of range").arg(index));
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        return m_buffer.values[index];
    if (m_current < 0 || m_current >= RecordCount())
        return QVariant();
    return m_rows[size_t(m_current)].values[index];
}

void TDADataTable::SetFieldValue(int index, const QVariant &value)
{
    if (m_state != TDADatasetState::Edit && m_state != TDADatasetState::Insert)
        throw EDAException(QStringLiteral("Dataset '%1' is not in edit or insert state").arg(LogicalName()));
    TDAField &f = m_fields.Field(index);
    m_buffer.values[index] = TDAValue::Coerce(value, f.DataType(), f.Scale());
    if (m_onFieldChange) {
        // A copy: the handler may replace itself while it runs.
        const FieldChangeHandler handler = m_onFieldChange;
        handler(*this, f);
    }
    changed();
}

void TDADataTable::Append()
{
    checkActive();
    Post();
    m_buffer = Row{QList<QVariant>(m_fields.Count()), 0};
    m_state = TDADatasetState::Insert;
    changed();
}

void TDADataTable::Edit()
{
    checkActive();
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        return;
    if (m_current < 0) {
        Append();
        return;
    }
    m_buffer = m_rows[size_t(m_current)];
    m_state = TDADatasetState::Edit;
    changed();
}

void TDADataTable::Post()
{
    if (m_state == TDADatasetState::Insert) {
        m_buffer.recId = m_nextRecId++;
        m_rows.push_back(m_buffer);
        m_current = RecordCount() - 1;
        m_eof = m_bof = false;
        log(m_rows.back(), TDAChangeType::Insert);
    } else if (m_state == TDADatasetState::Edit) {
        Row &row = m_rows[size_t(m_current)];
        bool changed = false;
        for (int i = 0; i < row.values.size() && !changed; ++i)
            changed = !TDAValue::Equal(row.values[i], m_buffer.values[i]);
        if (changed) {
            log(row, TDAChangeType::Update);
            row.values = m_buffer.values;
        }
    } else {
        return;
    }
    m_state = TDADatasetState::Browse;
    m_buffer = Row();
    changed();
}

void TDADataTable::Cancel()
{
    if (m_state == TDADatasetState::Edit || m_state == TDADatasetState::Insert)
        m_state = TDADatasetState::Browse;
    m_buffer = Row();
    changed();
}

void TDADataTable::Delete()
{
    checkActive();
    if (m_state == TDADatasetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_current < 0 || m_current >= RecordCount())
        throw EDAException(QStringLiteral("Dataset '%1' is empty").arg(LogicalName()));
    log(m_rows[size_t(m_current)], TDAChangeType::Delete);
    m_rows.erase(m_rows.begin() + m_current);
    if (m_current >= RecordCount())
        m_current = RecordCount() - 1;
    m_eof = m_rows.empty();
    changed();
}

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
    if (m_current < 0) {
        m_current = 0;
        m_eof = m_bof = false;
    }
    changed();
}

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
    m_active = false;
    Open();
}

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
    std::sort(order.begin(), order.end(), [&](int a, int b) { return m_log[a].order < m_log[b].order; });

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
                if (!changed)
                    continue;
            }
        }
        delta.AddChange(std::move(c));
    }
    return delta;
}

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
    m_log.clear();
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
            m_rows.push_back(Row{it->original, it.key()});
        }
    }
    m_log.clear();
    if (m_active)
        First();
    changed();
}
