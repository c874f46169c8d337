#pragma once
// The rows of an ADO recordset held in memory: field names and types, the
// rows' values (a null QVariant for NULL) and a cursor. Queries and schema
// rowsets fill it; it stays readable after the connection moves on.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <vector>

class TADODataSet : public QObject
{
    Q_OBJECT
public:
    explicit TADODataSet(QObject *Owner = nullptr) : QObject(Owner) {}

    bool Active() const { return m_active; }
    void Close();
    // Replaces the rows and opens the set on the first row.
    void SetRows(const QStringList &Fields, std::vector<QVariantList> Rows);

    int FieldCount() const { return int(m_fields.size()); }
    QString FieldName(int Index) const { return m_fields.value(Index); }
    // The position of the field (names compared without regard to case);
    // -1 when there is none.
    int FieldIndex(const QString &Name) const;
    // The current row's value of the field; a null QVariant for NULL, past
    // the end or for an unknown field.
    QVariant Value(int Index) const;
    QVariant Value(const QString &Name) const { return Value(FieldIndex(Name)); }

    int RecordCount() const { return int(m_rows.size()); }
    bool Eof() const { return m_row >= int(m_rows.size()); }
    void First() { m_row = 0; }
    void Last() { m_row = m_rows.empty() ? 0 : int(m_rows.size()) - 1; }
    void Next()
    {
        if (!Eof())
            ++m_row;
    }

private:
    bool m_active = false;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    int m_row = 0;
};
