/*
 * Describes fields on first demand and refuses writes by default; a dataset that edits rows must
 * override SetFieldValue.
 */
#include "DAAbstractDataset.h"

#include "DAError.h"

TDAAbstractDataset::TDAAbstractDataset(const QString &logicalName)
    : m_fields(this)
    , m_logicalName(logicalName)
{
}

TDAAbstractDataset::~TDAAbstractDataset() = default;

TDAFieldList &TDAAbstractDataset::Fields()
{
    // An empty list counts as undescribed, so DescribeFields runs again until fields exist.
    if (m_fields.Count() == 0)
        DescribeFields();
    return m_fields;
}

void TDAAbstractDataset::SetFieldValue(int, const QVariant &)
{
    throw EDAException(QStringLiteral("Dataset '%1' is read-only").arg(m_logicalName));
}
