#include "qzGridUtils.h"

#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QAbstractItemView>

#include <functional>

namespace {

constexpr int kImageChecked = 300;  // shown while the caption is "全不选"
constexpr int kImageUnchecked = 301; // shown while the caption is "全选"

TcxGridDBColumn *checkColumnOf(TcxGridDBTableView *view)
{
    TcxGridDBColumn *found = nullptr;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (view->Column(i)->Tag == TqzGridUtils::CheckColumnTag)
            found = view->Column(i);
    }
    return found;
}

bool modifiable(TDADataTable *table)
{
    return table && table->Active() && table->RecordCount() > 0;
}

void changed(TcxGridDBColumn *column)
{
    if (column->Properties() && column->Properties()->OnChange)
        column->Properties()->OnChange(nullptr);
}

// Sets the column's field of each selected row (by focusing it) in one
// update of the view; the last row is posted at the end.
void setSelected(TcxGridDBColumn *column, const std::function<QVariant(const QVariant &)> &value)
{
    TcxGridDBTableView *view = column->GridView();
    TDADataTable *table = view->DataTable();
    if (!modifiable(table) || !table->FindField(column->FieldName))
        return;
    QList<int> rows;
    for (int i = 0; i < view->SelectedRowCount(); ++i)
        rows << view->SelectedRowIndex(i);
    view->BeginUpdate();
    struct End
    {
        TcxGridDBTableView *view;
        ~End() { view->EndUpdate(); }
    } end{view};
    for (int row : rows) {
        view->SetFocusedRowIndex(row);
        table->Edit();
        TDAField &field = table->FieldByName(column->FieldName);
        field.SetValue(value(field.Value()));
        changed(column);
    }
    table->Post();
}

QVariant toggled(const QVariant &old)
{
    return 1 - old.toInt();
}

} // namespace

void TqzGridUtils::SelectGridFocusedRecord(TcxGridDBTableView *view)
{
    const bool multi = view->MultiSelect();
    view->SetMultiSelect(false);
    view->ClearSelection();
    view->SelectRow(view->FocusedRowIndex(), false);
    view->SetMultiSelect(multi);
}

void TqzGridUtils::InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf,
                                    const QString &displayField)
{
    auto *properties = new TybBaseInfoEditProperties();
    properties->SelectType = selectType;
    properties->OnlyLeaf = onlyLeaf;
    properties->DisplayField = displayField;
    column->SetProperties(properties);
}

int TqzGridUtils::GetColIndexByFieldName(TcxGridDBTableView *view, const QString &fieldName)
{
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (view->Column(i)->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TqzGridUtils::FocusFirstColumn(TcxGridDBTableView *view)
{
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (view->Column(i)->Visible() && view->Column(i)->Focusing) {
            view->SetFocusedColumn(view->Column(i));
            return;
        }
    }
}

void TqzGridUtils::FocusLastColumn(TcxGridDBTableView *view)
{
    for (int i = view->ColumnCount() - 1; i >= 0; --i) {
        if (view->Column(i)->Visible() && view->Column(i)->Focusing) {
            view->SetFocusedColumn(view->Column(i));
            return;
        }
    }
}

void TqzGridUtils::SetColumnFocusing(TcxGridDBColumn *column, bool focusing)
{
    column->Focusing = focusing;
}

void TqzGridUtils::SetColumnFocusing(const QList<TcxGridDBColumn *> &columns, bool focusing)
{
    for (TcxGridDBColumn *column : columns)
        SetColumnFocusing(column, focusing);
}

void TqzGridUtils::SetAsCheckColumn(TcxGridDBColumn *column)
{
    column->HeaderImageIndex = kImageUnchecked;
    column->Tag = CheckColumnTag;
    column->SetWidth(60);
    column->SetCaption(QStringLiteral("全选"));
    auto *check = new TcxCheckBoxProperties();
    check->ValueChecked = 1;
    check->ValueUnchecked = 0;
    check->NullShownUnchecked = true;
    column->SetProperties(check);
    column->Filtering = false;
    column->Sorting = false;
    column->OnHeaderClick = &TqzGridUtils::OnCheckColumnHeaderClick;

    TcxGridDBTableView *view = column->GridView();
    view->CellSelect = true;
    view->SetMultiSelect(true);
    view->PullFocusing = true;
    view->OnKeyDown = &TqzGridUtils::NewKeyDown;
    view->OnEditKeyDown = &TqzGridUtils::NewEditKeyDown;
    view->OnCellDblClick = &TqzGridUtils::NewCellDblClick;
}

void TqzGridUtils::OnCheckColumnHeaderClick(TcxGridDBColumn *column)
{
    int value;
    if (column->Caption() == u"全选") {
        value = 1;
        column->SetCaption(QStringLiteral("全不选"));
        column->HeaderImageIndex = kImageChecked;
    } else {
        value = 0;
        column->SetCaption(QStringLiteral("全选"));
        column->HeaderImageIndex = kImageUnchecked;
    }
    column->GridView()->SelectAll();
    setSelected(column, [value](const QVariant &) { return QVariant(value); });
}

void TqzGridUtils::NewKeyDown(QObject *sender, int &key)
{
    if (key != Qt::Key_Space)
        return;
    TcxGridDBTableView *view = qobject_cast<TcxGridDBTableView *>(sender);
    if (!view) {
        if (auto *grid = qobject_cast<TcxGrid *>(sender))
            view = grid->FocusedView();
        else if (auto *widget = qobject_cast<QWidget *>(sender))
            view = cxGridViewOf(widget);
    }
    if (!view)
        return;
    TcxGridDBColumn *column = checkColumnOf(view);
    if (!column || !modifiable(view->DataTable()))
        return;
    setSelected(column, toggled);
    key = 0;
}

void TqzGridUtils::NewEditKeyDown(QObject *sender, int &key)
{
    NewKeyDown(sender, key);
}

void TqzGridUtils::NewCellDblClick(TcxGridDBTableView *view)
{
    TcxGridDBColumn *column = checkColumnOf(view);
    TDADataTable *table = view->DataTable();
    if (!column || !modifiable(table) || view->FocusedRowIndex() < 0)
        return;
    view->SetFocusedRowIndex(view->FocusedRowIndex());
    table->Edit();
    TDAField &field = table->FieldByName(column->FieldName);
    field.SetValue(toggled(field.Value()));
    table->Post();
    changed(column);
}

TqzGridUtils &GridUtils()
{
    static TqzGridUtils instance;
    return instance;
}

void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf, const QString &displayField)
{
    TqzGridUtils::InitLookupColumn(column, selectType, onlyLeaf, displayField);
}
