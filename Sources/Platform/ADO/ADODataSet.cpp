/*
 * Holds a result set in memory behind a cursor: SetRows opens it on the first row, Value reads the
 * current row, Close empties it.
 */
#include "ADODataSet.h"

void TADODataSet::Close()
{
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_row = 0;
}

void TADODataSet::SetRows(const QStringList &Fields, std::vector<QVariantList> Rows)
{
    m_fields = Fields;
    m_rows = std::move(Rows);
    m_row = 0;
    m_active = true;
}

int TADODataSet::FieldIndex(const QString &Name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TADODataSet::Value(int Index) const
{
    // A closed or empty set is also at Eof.
    if (Index < 0 || Eof())
        return QVariant();
    return m_rows.at(size_t(m_row)).value(Index);
}
