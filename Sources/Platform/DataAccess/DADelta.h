#pragma once
// A delta: the changes of one dataset that a client sends to be applied,
// named after the dataset (its logical name). Each change is an insert, an
// update or a delete, with the old values (update, delete) and the new
// values (insert, update) of the delta's fields. After the server applied
// it, each change carries its status, the error text of a change that
// failed, and the new values as the database holds them.

#include "DAField.h"

#include <QtCore/QVariantMap>

enum class TDAChangeType : quint8 { Insert = 1, Update = 2, Delete = 3 };
enum class TDAChangeStatus : quint8 { Pending = 0, Resolved = 1, Failed = 2 };

struct TDADeltaChange
{
    TDAChangeType ChangeType = TDAChangeType::Insert;
    int RecID = 0; // the row of the client's table that the change came from
    TDAChangeStatus Status = TDAChangeStatus::Pending;
    QString Message;
    QList<QVariant> OldValues; // by field index; empty for an insert
    QList<QVariant> NewValues; // by field index; empty for a delete
};

class TDADelta
{
public:
    explicit TDADelta(const QString &logicalName = QString(), const QList<TDAFieldDef> &fields = {});

    const QString &LogicalName() const { return m_logicalName; }
    void SetLogicalName(const QString &name) { m_logicalName = name; }

    const QList<TDAFieldDef> &Fields() const { return m_fields; }
    int IndexOfField(const QString &name) const; // without regard to case; -1 when none
    bool HasField(const QString &name) const { return IndexOfField(name) >= 0; }
    // Only while the delta holds no change; raises on a duplicate name.
    void AddField(const TDAFieldDef &def);

    int Count() const { return int(m_changes.size()); }
    bool IsEmpty() const { return m_changes.isEmpty(); }
    TDADeltaChange &Change(int index);
    const TDADeltaChange &Change(int index) const;
    void Clear() { m_changes.clear(); }

    // Values by field name (unknown names raise), converted to the fields'
    // types; fields left out are null. The record id is the next free one
    // unless given.
    TDADeltaChange &AddInsert(const QVariantMap &newValues, int recId = -1);
    TDADeltaChange &AddUpdate(const QVariantMap &oldValues, const QVariantMap &newValues, int recId = -1);
    TDADeltaChange &AddDelete(const QVariantMap &oldValues, int recId = -1);
    // A change built elsewhere; its value lists must fit the fields.
    TDADeltaChange &AddChange(TDADeltaChange change);

    QVariant OldValue(int change, const QString &field) const;
    QVariant NewValue(int change, const QString &field) const;
    // Sets a new value of an insert or update (converted to the field's type).
    void SetNewValue(int change, const QString &field, const QVariant &value);

private:
    QList<QVariant> valuesOf(const QVariantMap &values) const;
    int fieldIndex(const QString &name) const; // raises when unknown

    QString m_logicalName;
    QList<TDAFieldDef> m_fields;
    QList<TDADeltaChange> m_changes;
    int m_nextRecId = 1;
};
