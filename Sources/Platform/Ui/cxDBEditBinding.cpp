#include "cxDBEditBinding.h"

#include "cxEdit.h"

#include "DADataTable.h"

TcxDBEditBinding::TcxDBEditBinding(TcxCustomEdit *edit, TDADataTable *table, const QString &fieldName)
    : QObject(edit), m_edit(edit), m_table(table), m_field(fieldName)
{
    if (m_table)
        m_listener = m_table->AddDataListener([this] { Refresh(); },
                                              [this] {
                                                  m_table = nullptr;
                                                  m_listener = 0;
                                              });
    connect(edit, &TcxCustomEdit::EditValueChanged, this, &TcxDBEditBinding::write);
    Refresh();
}

TcxDBEditBinding::~TcxDBEditBinding()
{
    if (m_table && m_listener)
        m_table->RemoveDataListener(m_listener);
}

namespace {
// A current row, or the row being inserted (an empty table has no current
// row while its first row is inserted).
bool onRow(const TDADataTable *table)
{
    return table->RecNo() > 0 || table->State() == TDADatasetState::Insert;
}
} // namespace

void TcxDBEditBinding::Refresh()
{
    if (m_busy)
        return;
    TDAField *field = m_table && m_table->Active() ? m_table->FindField(m_field) : nullptr;
    const QVariant value = field && onRow(m_table) ? field->Value() : QVariant();
    if (value == m_edit->EditValue() && value.isNull() == m_edit->EditValue().isNull())
        return;
    m_busy = true;
    m_edit->SetEditValue(value);
    m_busy = false;
}

// A value the table's handlers refuse goes to the kit's event-exception
// handler, and the edit shows the field again.
void TcxDBEditBinding::write()
{
    if (m_busy || !m_table || !m_table->Active() || !onRow(m_table))
        return;
    TDAField *field = m_table->FindField(m_field);
    if (!field)
        return;
    const QVariant value = m_edit->EditValue();
    if (value == field->Value() && value.isNull() == field->IsNull())
        return;
    m_busy = true;
    try {
        if (m_table->State() == TDADatasetState::Browse)
            m_table->Edit();
        if (value.isNull())
            field->Clear();
        else
            field->SetValue(value);
    } catch (const std::exception &failure) {
        m_busy = false;
        cxHandleEventException(failure);
        Refresh();
        return;
    }
    m_busy = false;
}
