/*
 * Keeps a memo and a combo box in step with one field of a table's current row. A table
 * notification leads to Refresh or showField, which read through currentValue; a user's change
 * leads to write, which stores through putValue. Each control's m_busy flag separates the two
 * directions, so that a value being shown is not written back and a value being written is not
 * shown again midway.
 */
#include "fuDBControls.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxDBEditBinding.h"
#include "cxEdit.h"

namespace {

// A row being inserted counts even while RecNo is 0; a null or closed table never does.
bool editable(TDADataTable *table)
{
    return table && table->Active() && (table->RecNo() > 0 || table->State() == TDADatasetState::Insert);
}

void putValue(TDADataTable *table, const QString &fieldName, const QVariant &value)
{
    TDAField *field = table->FindField(fieldName);
    if (!field)
        return;
    // An unchanged value must not put the table into edit state. Nullness is compared as well, so
    // that a null and an empty value that compare equal still count as different.
    if (value == field->Value() && value.isNull() == field->IsNull())
        return;
    // Only Browse needs the switch; a row already being edited or inserted keeps its state.
    if (table->State() == TDADatasetState::Browse)
        table->Edit();
    if (value.isNull())
        field->Clear();
    else
        field->SetValue(value);
}

QVariant currentValue(TDADataTable *table, const QString &fieldName)
{
    TDAField *field = editable(table) ? table->FindField(fieldName) : nullptr;
    return field ? field->Value() : QVariant();
}

} // namespace

TcxCustomEdit *NewDBTextEdit(QWidget *parent, const QString &name, TDADataTable *table, const QString &fieldName)
{
    auto *edit = new TcxCustomEdit(parent);
    edit->setObjectName(name);
    new TcxDBEditBinding(edit, table, fieldName);
    return edit;
}

TcxDBEditBinding *DBBindingOf(const TcxCustomEdit *edit)
{
    return edit ? edit->findChild<TcxDBEditBinding *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TqzDBMemo::TqzDBMemo(QWidget *parent, TDADataTable *table, const QString &fieldName)
    : TcxMemo(parent), m_table(table), m_field(fieldName)
{
    // The second callback forgets the table and the listener number, after which the destructor
    // has nothing to remove, and reads and writes find no editable table.
    m_listener = m_table->AddDataListener([this] { Refresh(); }, [this] {
        m_table = nullptr;
        m_listener = 0;
    });
    connect(this, &QPlainTextEdit::textChanged, this, &TqzDBMemo::write);
    Refresh();
}

TqzDBMemo::~TqzDBMemo()
{
    if (m_table && m_listener)
        m_table->RemoveDataListener(m_listener);
}

void TqzDBMemo::Refresh()
{
    if (m_busy)
        return;
    const QString text = currentValue(m_table, m_field).toString();
    // Setting the same text again would throw away the cursor position and the undo history.
    if (text == toPlainText())
        return;
    m_busy = true;
    setPlainText(text);
    m_busy = false;
}

void TqzDBMemo::write()
{
    if (m_busy || !editable(m_table) || isReadOnly())
        return;
    m_busy = true;
    try {
        putValue(m_table, m_field, toPlainText());
    } catch (const std::exception &failure) {
        // The flag must be released before Refresh, which would otherwise return at once and leave
        // the refused text in the memo.
        m_busy = false;
        cxHandleEventException(failure);
        Refresh();
        return;
    }
    m_busy = false;
}

TqzDBLookupComboBox::TqzDBLookupComboBox(QWidget *parent, TDADataTable *table, const QString &fieldName)
    : QComboBox(parent), m_table(table), m_field(fieldName)
{
    m_listener = m_table->AddDataListener([this] { showField(); }, [this] {
        m_table = nullptr;
        m_listener = 0;
    });
    connect(this, &QComboBox::currentIndexChanged, this, &TqzDBLookupComboBox::write);
}

TqzDBLookupComboBox::~TqzDBLookupComboBox()
{
    if (m_table && m_listener)
        m_table->RemoveDataListener(m_listener);
}

void TqzDBLookupComboBox::SetListSource(TDADataSource *source)
{
    m_source = source;
    Refresh();
}

// The first item is the empty choice.
void TqzDBLookupComboBox::Refresh()
{
    // Adding the first item to an empty combo makes it current and emits currentIndexChanged;
    // without the flag that would write a null key into the field.
    m_busy = true;
    clear();
    addItem(QString(), QVariant());
    TDADataTable *list = m_source ? m_source->DataTable() : nullptr;
    if (list && list->Active()) {
        TDAField *key = list->FindField(KeyField);
        TDAField *text = list->FindField(ListField);
        // Without a key field no rows are added; without a text field they appear with empty
        // captions. List row i becomes item i + 1, after the empty choice.
        for (int i = 0; key && i < list->RecordCount(); ++i) {
            const QList<QVariant> &row = list->RowValues(i);
            addItem(text ? row.value(text->Index()).toString() : QString(), row.value(key->Index()));
        }
    }
    m_busy = false;
    showField();
}

QVariant TqzDBLookupComboBox::Key() const
{
    return currentData();
}

// Leaves m_busy clear, unlike showField, so a changed index also reaches the field through write.
// A null or unknown key selects item 0, whose null data clears the field.
void TqzDBLookupComboBox::SetKey(const QVariant &key)
{
    int index = 0;
    for (int i = 1; i < count() && !key.isNull(); ++i) {
        if (itemData(i).toString() == key.toString())
            index = i;
    }
    setCurrentIndex(index);
}

void TqzDBLookupComboBox::showField()
{
    if (m_busy)
        return;
    m_busy = true;
    const QVariant key = currentValue(m_table, m_field);
    int index = 0;
    // Keys are compared as text, so a number 7 matches a string "7". The loop runs on after a
    // match, so the last of several equal keys is shown. A key missing from the list shows the
    // empty choice while the field keeps its value.
    for (int i = 1; i < count() && !key.isNull(); ++i) {
        if (itemData(i).toString() == key.toString())
            index = i;
    }
    setCurrentIndex(index);
    m_busy = false;
}

void TqzDBLookupComboBox::write()
{
    if (m_busy || !editable(m_table))
        return;
    m_busy = true;
    try {
        putValue(m_table, m_field, currentData());
    } catch (const std::exception &failure) {
        m_busy = false;
        cxHandleEventException(failure);
        showField();
        return;
    }
    m_busy = false;
}
