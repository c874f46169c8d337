/*
 * Builds and edits a delta, holding each change's values in lists that run parallel to the field
 * list. Values arriving by name go through valuesOf, which places and converts them, and every Add
 * method ends in AddChange, where the lists are checked and the record id is settled. Fields
 * therefore have to be added before the first change.
 */
#include "DADelta.h"

#include "DAError.h"

TDADelta::TDADelta(const QString &logicalName, const QList<TDAFieldDef> &fields)
    : m_logicalName(logicalName)
{
    for (const TDAFieldDef &f : fields)
        AddField(f);
}

int TDADelta::IndexOfField(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TDADelta::fieldIndex(const QString &name) const
{
    // Turns the -1 of IndexOfField into an exception, so callers can use the result as an index
    // unchecked.
    const int i = IndexOfField(name);
    if (i < 0)
        throw EDAException(QStringLiteral("Field '%1' is not a field of delta '%2'").arg(name, m_logicalName));
    return i;
}

void TDADelta::AddField(const TDAFieldDef &def)
{
    // Stored changes address their values by field position, so a field added later would leave
    // their lists too short.
    if (!m_changes.isEmpty())
        throw EDAException(QStringLiteral("Fields of delta '%1' cannot change once it holds changes").arg(m_logicalName));
    if (def.Name.isEmpty() || HasField(def.Name))
        throw EDAException(QStringLiteral("Duplicate or empty field name '%1' in delta '%2'").arg(def.Name, m_logicalName));
    m_fields << def;
}

TDADeltaChange &TDADelta::Change(int index)
{
    if (index < 0 || index >= Count())
        throw EDAException(QStringLiteral("Change index %1 out of range").arg(index));
    return m_changes[index];
}

const TDADeltaChange &TDADelta::Change(int index) const
{
    return const_cast<TDADelta *>(this)->Change(index);
}

QList<QVariant> TDADelta::valuesOf(const QVariantMap &values) const
{
    // Starts with one null per field, so a field missing from the map stays null and the list has
    // the length AddChange demands.
    QList<QVariant> row(m_fields.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int i = fieldIndex(it.key());
        row[i] = TDAValue::Coerce(it.value(), m_fields[i].DataType, m_fields[i].Scale);
    }
    return row;
}

TDADeltaChange &TDADelta::AddInsert(const QVariantMap &newValues, int recId)
{
    TDADeltaChange c;
    c.ChangeType = TDAChangeType::Insert;
    c.RecID = recId;
    c.NewValues = valuesOf(newValues);
    return AddChange(std::move(c));
}

TDADeltaChange &TDADelta::AddUpdate(const QVariantMap &oldValues, const QVariantMap &newValues, int recId)
{
    TDADeltaChange c;
    c.ChangeType = TDAChangeType::Update;
    c.RecID = recId;
    c.OldValues = valuesOf(oldValues);
    c.NewValues = valuesOf(newValues);
    return AddChange(std::move(c));
}

TDADeltaChange &TDADelta::AddDelete(const QVariantMap &oldValues, int recId)
{
    TDADeltaChange c;
    c.ChangeType = TDAChangeType::Delete;
    c.RecID = recId;
    c.OldValues = valuesOf(oldValues);
    return AddChange(std::move(c));
}

TDADeltaChange &TDADelta::AddChange(TDADeltaChange change)
{
    const qsizetype n = m_fields.size();
    const bool wantsOld = change.ChangeType != TDAChangeType::Insert;
    const bool wantsNew = change.ChangeType != TDAChangeType::Delete;
    // An insert must have no old values and a delete no new ones; a list that is wanted needs
    // exactly one entry per field.
    if ((wantsOld ? change.OldValues.size() != n : !change.OldValues.isEmpty())
        || (wantsNew ? change.NewValues.size() != n : !change.NewValues.isEmpty()))
        throw EDAException(QStringLiteral("A change of delta '%1' does not fit its fields").arg(m_logicalName));
    // Only a negative id is replaced; 0, the default of TDADeltaChange, is kept as given.
    if (change.RecID < 0)
        change.RecID = m_nextRecId;
    // Keeps the next id above those seen: after a given id of 7 the next free one is 8, while a
    // later given 3 leaves it at 8.
    m_nextRecId = std::max(m_nextRecId, change.RecID + 1);
    m_changes << std::move(change);
    // The reference points into the list, so adding another change can invalidate it.
    return m_changes.last();
}

QVariant TDADelta::OldValue(int change, const QString &field) const
{
    const TDADeltaChange &c = Change(change);
    // An insert yields null before the field name is looked at, so an unknown name raises only for
    // updates and deletes.
    return c.OldValues.isEmpty() ? QVariant() : c.OldValues[fieldIndex(field)];
}

QVariant TDADelta::NewValue(int change, const QString &field) const
{
    const TDADeltaChange &c = Change(change);
    return c.NewValues.isEmpty() ? QVariant() : c.NewValues[fieldIndex(field)];
}

void TDADelta::SetNewValue(int change, const QString &field, const QVariant &value)
{
    TDADeltaChange &c = Change(change);
    // A delete's new value list is empty, so indexing it below would be out of range.
    if (c.ChangeType == TDAChangeType::Delete)
        throw EDAException(QStringLiteral("A deleted row of delta '%1' has no new values").arg(m_logicalName));
    const int i = fieldIndex(field);
    c.NewValues[i] = TDAValue::Coerce(value, m_fields[i].DataType, m_fields[i].Scale);
}
