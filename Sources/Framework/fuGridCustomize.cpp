/*
 * Edits a grid's column settings in an in-memory table and writes them back to the column
 * controller on request. RefreshGrid copies the controller's properties into the table, one row
 * for each column; the user changes and reorders those rows, and Apply returns them by column name
 * and saves. A data listener watches the check boxes, takes back changes to read-only columns and
 * switches coupled columns together. The m_handling flag is shared by the methods that alter the
 * table, so that the listener ignores their changes. The dialog at the end supplies the buttons.
 */
#include "fuGridCustomize.h"

#include "Actions/qzGridColumnController.h"
#include "qzClientUtils.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <utility>

namespace {

// Indexes into the table's rows, in the order in which the constructor adds the fields; a change
// to one needs the same change to the other.
enum Field { fName, fDisplayText, fWidth, fVisible, fPosition, fAlignment };

// Columns shown or hidden together: the discount pair and the tax trio.
const QList<QStringList> kCoupled = {
    {QStringLiteral("折扣率(%)"), QStringLiteral("折后单价")},
    {QStringLiteral("税率(%)"), QStringLiteral("含税单价"), QStringLiteral("税额")},
};

// Gives the whole group, including the name itself, or an empty list for a column that stands
// alone. The comparison ignores case.
QStringList coupledWith(const QString &name)
{
    for (const QStringList &group : kCoupled) {
        if (group.contains(name, Qt::CaseInsensitive))
            return group;
    }
    return {};
}

// The table's rows hold their values in field order.
void setRow(TDADataTable &table, int row, const QList<QVariant> &values)
{
    // Rows count from 0 here, while record numbers count from 1.
    table.SetRecNo(row + 1);
    table.Edit();
    for (int i = 0; i < values.size(); ++i)
        table.SetFieldValue(i, values.at(i));
    table.Post();
}

} // namespace

TqzGridCustomizeEditor::TqzGridCustomizeEditor(TqzGridColumnController *controller, QWidget *parent, bool askReadOnly)
    : QObject(parent), m_controller(controller), m_table(std::make_unique<TDADataTable>()), m_askReadOnly(askReadOnly)
{
    m_table->AddField(TDAFieldDef(QStringLiteral("Name"), TDADataType::String, 100));
    m_table->AddField(TDAFieldDef(QStringLiteral("DisplayText"), TDADataType::String, 100));
    m_table->AddField(TDAFieldDef(QStringLiteral("width"), TDADataType::Integer));
    m_table->AddField(TDAFieldDef(QStringLiteral("Visible"), TDADataType::Boolean));
    m_table->AddField(TDAFieldDef(QStringLiteral("Position"), TDADataType::Integer));
    m_table->AddField(TDAFieldDef(QStringLiteral("Alignment"), TDADataType::SmallInt));

    m_grid = new TcxGrid(parent);
    m_view = m_grid->CreateView();
    m_view->SetDataTable(m_table.get());
    TcxGridDBColumn *name = m_view->CreateColumn(QStringLiteral("Name"), QStringLiteral("列名"));
    name->SetProperties(new TcxCustomEditProperties);
    // The name is the key by which Apply finds the column's property, so it must not be edited;
    // the user's own caption goes into DisplayText.
    name->Properties()->ReadOnly = true;
    m_view->CreateColumn(QStringLiteral("DisplayText"), QStringLiteral("自定义标题"));
    auto *width = new TcxSpinEditProperties;
    width->MinValue = 1;
    m_view->CreateColumn(QStringLiteral("width"), QStringLiteral("列宽度"))->SetProperties(width);
    m_view->CreateColumn(QStringLiteral("Visible"), QStringLiteral("是否显示"))->SetProperties(new TcxCheckBoxProperties);
    // Hidden because the order of the rows is what the user sees and changes; RefreshOrder derives
    // the number from it.
    m_view->CreateColumn(QStringLiteral("Position"), QStringLiteral("位置"))->SetVisible(false);
    auto *alignment = new TcxRadioGroupProperties;
    alignment->Columns = 3;
    alignment->Items = {{QStringLiteral("左"), 0}, {QStringLiteral("中"), 1}, {QStringLiteral("右"), 2}};
    m_view->CreateColumn(QStringLiteral("Alignment"), QStringLiteral("对齐方式"))->SetProperties(alignment);

    RefreshGrid();
    // Hooked up after the first fill, so visibleChanged already has a snapshot to compare with
    // when it is first called.
    m_listener = m_table->AddDataListener([this] { visibleChanged(); });
}

TqzGridCustomizeEditor::~TqzGridCustomizeEditor()
{
    // The listener captures this object, and the view shows a table that dies with it; both ties
    // are cut here because the grid belongs to the parent widget and may live longer.
    m_table->RemoveDataListener(m_listener);
    if (m_view)
        m_view->SetDataTable(nullptr);
}

// Rebuilds the table from the controller, so changes not yet applied are lost. Sorting comes first
// because the rows are appended in the order of the controller's list, and that order becomes the
// positions.
void TqzGridCustomizeEditor::RefreshGrid()
{
    if (!m_controller)
        return;
    m_controller->SortByPosition();
    const QScopedValueRollback handling(m_handling, true);
    m_table->DisableControls();
    m_table->Close();
    m_table->Open();
    for (const TqzColumnProperty *property : m_controller->Properties()) {
        m_table->Append();
        m_table->SetFieldValue(fName, property->KeyCaption);
        m_table->SetFieldValue(fDisplayText, property->DisplayText);
        m_table->SetFieldValue(fWidth, property->Width);
        m_table->SetFieldValue(fVisible, property->Visible);
        m_table->SetFieldValue(fPosition, property->Position);
        m_table->SetFieldValue(fAlignment, property->Alignment);
        m_table->Post();
    }
    m_table->EnableControls();
    // Closes gaps and duplicates in the stored positions: 0, 2, 5 become 0, 1, 2.
    RefreshOrder();
    m_table->First();
    snapshot();
}

// Makes each row's Position equal to its index, writing only the rows that differ, and then
// returns to the record that was current.
void TqzGridCustomizeEditor::RefreshOrder()
{
    const QScopedValueRollback handling(m_handling, true);
    const int current = m_table->RecNo();
    m_view->BeginUpdate();
    m_table->DisableControls();
    for (int row = 0; row < m_table->RecordCount(); ++row) {
        if (m_table->RowValues(row).value(fPosition).toInt() == row)
            continue;
        m_table->SetRecNo(row + 1);
        m_table->Edit();
        m_table->SetFieldValue(fPosition, row);
        m_table->Post();
    }
    // An empty table has no current record to go back to.
    if (current > 0)
        m_table->SetRecNo(current);
    m_table->EnableControls();
    m_view->EndUpdate();
}

// Exchanges whole rows, Position included, so the caller has to run RefreshOrder afterwards.
// Swapping rows 2 and 1 leaves position 2 in row 1 and position 1 in row 2 until then.
void TqzGridCustomizeEditor::swapRows(int a, int b)
{
    const QScopedValueRollback handling(m_handling, true);
    m_table->DisableControls();
    // Both rows are copied before either is written, since the first setRow overwrites row a.
    const QList<QVariant> first = m_table->RowValues(a);
    const QList<QVariant> second = m_table->RowValues(b);
    setRow(*m_table, a, second);
    setRow(*m_table, b, first);
    // The cursor goes with the moved column, which now stands in row b, so repeated clicks keep
    // moving the same one.
    m_table->SetRecNo(b + 1);
    m_table->EnableControls();
}

bool TqzGridCustomizeEditor::MoveUp()
{
    const int row = m_table->RecNo() - 1;
    // Covers the first row, which has nothing above it, and the absence of a current record, where
    // RecNo 0 gives -1.
    if (row <= 0)
        return false;
    swapRows(row, row - 1);
    RefreshOrder();
    m_view->SetFocusedRowIndex(row - 1);
    m_view->setFocus();
    return true;
}

bool TqzGridCustomizeEditor::MoveDown()
{
    const int row = m_table->RecNo() - 1;
    // Refuses when there is no current record and on the last row: with 5 records, row 4 fails
    // because 4 + 1 reaches the count.
    if (row < 0 || row + 1 >= m_table->RecordCount())
        return false;
    swapRows(row, row + 1);
    RefreshOrder();
    m_view->SetFocusedRowIndex(row + 1);
    m_view->setFocus();
    return true;
}

// Leaves the cursor on the changed row. Called while m_handling is set, it changes that row alone;
// called from outside, its post reaches the listener, and the coupled columns follow.
void TqzGridCustomizeEditor::SetRowVisible(int row, bool visible)
{
    m_table->SetRecNo(row + 1);
    m_table->Edit();
    m_table->SetFieldValue(fVisible, visible);
    m_table->Post();
}

// Remembers each column's visibility by name, not by row, so moving rows up or down does not look
// like a change.
void TqzGridCustomizeEditor::snapshot()
{
    m_visible.clear();
    for (int row = 0; row < m_table->RecordCount(); ++row)
        m_visible.insert(m_table->RowValues(row).value(fName).toString(), m_table->RowValues(row).value(fVisible).toBool());
}

// A row's visibility changed (the check box posts at once): a read-only
// column takes its value back with a tip; otherwise the coupled columns
// follow. The current row is kept.
void TqzGridCustomizeEditor::visibleChanged()
{
    // Skips changes made by the editor itself and waits until the row is posted, since a row still
    // being edited may yet be cancelled.
    if (m_handling || !m_table->Active() || m_table->State() != TDADatasetState::Browse)
        return;
    const QScopedValueRollback handling(m_handling, true);
    const int current = m_table->RecNo();
    for (int row = 0; row < m_table->RecordCount(); ++row) {
        const QString name = m_table->RowValues(row).value(fName).toString();
        const bool visible = m_table->RowValues(row).value(fVisible).toBool();
        if (!m_visible.contains(name) || m_visible.value(name) == visible)
            continue;
        if (m_askReadOnly && m_controller && m_controller->OnGetColumnReadOnly) {
            // The callback gets only the table, so the row in question has to be the current one
            // when it is asked.
            m_table->SetRecNo(row + 1);
            bool readOnly = false;
            m_controller->OnGetColumnReadOnly(m_table.get(), readOnly);
            if (readOnly) {
                // The new value differs from the remembered one, so its opposite is the old value.
                SetRowVisible(row, !visible);
                m_table->SetRecNo(current);
                snapshot();
                ShowTip(QStringLiteral("此列是系统列，不能修改其可见性!"));
                return;
            }
        }
        // Ticking "税率(%)" also ticks "含税单价" and "税额"; clearing one of the three clears the others.
        // Rows that already agree are not posted again.
        const QStringList coupled = coupledWith(name);
        for (int other = 0; other < m_table->RecordCount(); ++other) {
            const QList<QVariant> &values = m_table->RowValues(other);
            if (other != row && coupled.contains(values.value(fName).toString(), Qt::CaseInsensitive)
                && values.value(fVisible).toBool() != visible)
                SetRowVisible(other, visible);
        }
        // One changed row is handled in each call; the snapshot below then takes in the coupled
        // rows as well, so they do not count as changes next time.
        break;
    }
    if (current > 0)
        m_table->SetRecNo(current);
    snapshot();
}

// Writes every row back to the property of the same name and saves once at the end, so the stored
// layout is never a half-written one from this loop.
void TqzGridCustomizeEditor::Apply(bool withVisibleEvent)
{
    if (!m_controller)
        return;
    const QScopedValueRollback handling(m_handling, true);
    m_table->DisableControls();
    const int current = m_table->RecNo();
    for (int row = 0; row < m_table->RecordCount(); ++row) {
        const QList<QVariant> &values = m_table->RowValues(row);
        TqzColumnProperty *property = m_controller->GetProperty(values.value(fName).toString());
        // A row whose name the controller does not know is passed over, and the others are still
        // written.
        if (!property)
            continue;
        property->SetWidth(values.value(fWidth).toInt());
        property->SetVisible(values.value(fVisible).toBool());
        // Called after SetVisible, so the handler receives the new state; it runs for every
        // matched column, changed or not.
        if (withVisibleEvent && m_controller->OnChangeVisible)
            m_controller->OnChangeVisible(property->Visible, property->Column);
        property->SetDisplayText(values.value(fDisplayText).toString());
        property->SetPosition(values.value(fPosition).toInt());
        property->SetAlignMent(values.value(fAlignment).toInt());
    }
    if (current > 0)
        m_table->SetRecNo(current);
    m_table->EnableControls();
    m_controller->SaveConfig();
}

TfmGridCustomize::TfmGridCustomize(TqzGridColumnController *controller, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent)
{
    setWindowTitle(QStringLiteral("列配置"));
    m_editor = new TqzGridCustomizeEditor(controller, this, true);
    lcMainBodyGroup->AddItem(QStringLiteral("liGrid"), QString(), m_editor->Grid());
    btnUp = new QPushButton(QStringLiteral("上移"), this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown = new QPushButton(QStringLiteral("下移"), this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnApply = new QPushButton(QStringLiteral("应 用[&A]"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    for (QPushButton *button : {btnUp, btnDown, btnApply}) {
        button->setFlat(true);
        button->setAutoDefault(false);
    }
    // Up and down at the left of the footer, apply beside OK.
    if (auto *footer = qobject_cast<QBoxLayout *>(lcMainFootGroup->layout())) {
        // Positions 0 and 1 put the two buttons ahead of whatever the base class placed in the
        // footer; if its layout is no box layout, they are not inserted.
        footer->insertWidget(0, btnUp);
        footer->insertWidget(1, btnDown);
    }
    lcMainFootGroup->AddControl(btnApply, Qt::AlignRight);
    connect(btnUp, &QPushButton::clicked, this, [this] { m_editor->MoveUp(); });
    connect(btnDown, &QPushButton::clicked, this, [this] { m_editor->MoveDown(); });
    connect(btnApply, &QPushButton::clicked, this, &TfmGridCustomize::Apply);
    // Drops the OK action's existing connections to this object, so that only Ok below answers it.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, &TfmGridCustomize::Ok);
}

TfmGridCustomize::~TfmGridCustomize() = default;

void TfmGridCustomize::Apply()
{
    m_editor->Apply(true);
}

void TfmGridCustomize::Ok()
{
    // Apply restores the record it finds current, so the cursor stays on the first row after
    // saving.
    m_editor->Table()->First();
    m_editor->Apply(true);
    done(QDialog::Accepted);
}
