/*
 * Shows the rows of a data table in a Qt table view with configurable columns, filter, sorting,
 * in-place editors and a footer, and stacks such views under level tabs. A nested model reads the
 * table live and, while a filter or sorting applies, maps view rows to table rows. Table notices
 * arrive in tableChanged, which first tries to refresh the values in place and otherwise resets
 * the model and restores focus and selection. Edits go from the delegate through the model's
 * setData into the table's field and are then posted, except in the row being inserted. Filter and
 * sort changes end in RefreshRows, column changes in columnChanged. View rows and table rows count
 * from 0 but the table's RecNo counts from 1, so one is added or taken off between them.
 */
#include "cxGrid.h"

#include "cxEdit.h"
#include "cxFormatFloat.h"
#include "cxGridBandedTableView.h"
#include "cxGridFooter.h"
#include "cxMemo.h"
#include "cxResourceStrings.h"
#include "cxStyles.h"

#include "DADataTable.h"

#include "cxEditRepository.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabBar>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

// The data table seen as a Qt model: one row per table row, one column per
// grid column. Values are read live, the row being edited from the table's
// edit buffer; the table's change notices reset the model.
class TcxGridDBTableView::Model : public QAbstractTableModel
{
public:
    explicit Model(TcxGridDBTableView *view) : QAbstractTableModel(view), m_view(view) {}
    // Unsubscribes here because the listener callbacks hold this model's pointer and would
    // otherwise outlive it in the table.
    ~Model() override { detach(); }

    // Switches to another table, or to none when it is null. The old listener goes first, so that
    // notices of the former table no longer reach this view; map and row count are then rebuilt
    // within the reset.
    void attach(TDADataTable *table)
    {
        detach();
        beginResetModel();
        m_table = table;
        if (m_table)
            m_listener = m_table->AddDataListener([this] { m_view->tableChanged(); }, [this] { tableGone(); });
        rebuildMap();
        // Remembers the row count this reset announces to Qt. refreshValues compares the live
        // count with it to find out whether rows came or went.
        m_rows = rowCount();
        endResetModel();
    }
    // The table was destroyed before the view: the view shows nothing.
    void tableGone()
    {
        beginResetModel();
        // The pointer is dropped without RemoveDataListener, since the table is on its way out.
        // With both table and listener cleared, a later detach does nothing.
        m_table = nullptr;
        m_listener = 0;
        m_rows = 0;
        m_mapped = false;
        m_map.clear();
        endResetModel();
    }
    // May run more than once: after the first call both members are empty and the removal is
    // skipped. It does not reset the model; attach does that right after it, and the destructors
    // have nothing left to show.
    void detach()
    {
        if (m_table && m_listener)
            m_table->RemoveDataListener(m_listener);
        m_listener = 0;
        m_table = nullptr;
    }
    // A full reset makes Qt drop the current cell, the selection and open editors, so callers put
    // back what they need. m_mapFresh works once: a map that refreshValues has just built is taken
    // over instead of filtering and sorting the table a second time, and the next reset builds its
    // own again.
    void reset()
    {
        beginResetModel();
        if (!m_mapFresh)
            rebuildMap();
        m_mapFresh = false;
        m_rows = rowCount();
        endResetModel();
    }
    // Values changed but not the rows: open editors, focus and selection
    // stay.
    bool refreshValues()
    {
        // With a filter or sorting, a changed value can move or hide its row, so the map is built
        // again and compared with the old one. If sorting by quantity gave records 0, 1, 2 and a
        // new quantity makes it 1, 0, 2, the rows no longer stand where the view has them, and
        // false sends tableChanged to the full reset.
        if (m_mapped || m_view->m_filter.Active || !m_view->m_sorted.isEmpty()) {
            const QList<int> before = m_map;
            const bool wasMapped = m_mapped;
            rebuildMap();
            if (m_mapped != wasMapped || m_map != before) {
                m_mapFresh = true; // the reset that follows uses this map
                return false;
            }
        }
        // Reached with the map unchanged or not in use. A different count then comes from records
        // added or deleted, a table opened or closed, or a shown insert that began or ended, as
        // rowCount includes the inserting row.
        if (rowCount() != m_rows)
            return false;
        if (m_rows > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        // The indicator's texts come from a handler asked per row and may change with the values.
        // Without rows the range ends at 0 instead of -1.
        emit headerDataChanged(Qt::Vertical, 0, qMax(m_rows - 1, 0));
        return true;
    }
    TDADataTable *table() const { return m_table; }

    // The rows that pass the filter, sorted by the sorted columns; without
    // either the view's rows are the table's rows.
    void rebuildMap()
    {
        const TcxDataFilterCriteria &filter = m_view->m_filter;
        const bool filtering = filter.Active && !filter.Root.IsEmpty();
        // An active filter without conditions counts as no filter. When the view shows the table
        // as it is, no map is built, and recordOf and rowOf hand their argument back unchanged.
        m_mapped = m_table && m_table->Active() && (filtering || !m_view->m_sorted.isEmpty());
        m_map.clear();
        m_rowOf.clear();
        if (!m_mapped)
            return;
        const int count = m_table->RecordCount();
        QHash<QString, int> fieldIndex;
        // Looks each field name up once per rebuild, as the filter asks for the same names again
        // for every record. A negative position is cached as well; QList::value then yields a null
        // value for it, so a condition on an unknown field sees a blank.
        auto indexOf = [&](const QString &name) {
            auto it = fieldIndex.constFind(name);
            if (it == fieldIndex.constEnd())
                it = fieldIndex.insert(name, m_table->Fields().IndexOf(name));
            return *it;
        };
        m_map.reserve(count);
        for (int record = 0; record < count; ++record) {
            if (filtering) {
                const QList<QVariant> &values = m_table->RowValues(record);
                const bool passes = filter.Passes([&](const QString &name) { return values.value(indexOf(name)); });
                if (!passes)
                    continue;
            }
            m_map << record;
        }
        struct Key
        {
            int field;
            bool descending;
        };
        QList<Key> keys;
        // The keys follow the order in which the columns joined the sort: the first decides, and
        // later ones break its ties.
        for (TcxGridDBColumn *column : m_view->m_sorted)
            keys << Key{indexOf(column->FieldName), column->SortOrder() == TcxSortOrder::Descending};
        if (!keys.isEmpty()) {
            // The first key that differs decides, and rows equal in every key keep the table's
            // order because the sort is stable. Descending swaps the test on c, not the final
            // answer, so equal rows compare as false both ways, as the sort requires. With city
            // ascending and quantity descending, (A, 1), (B, 2), (A, 3) become (A, 3), (A, 1), (B,
            // 2).
            std::stable_sort(m_map.begin(), m_map.end(), [&](int a, int b) {
                const QList<QVariant> &x = m_table->RowValues(a);
                const QList<QVariant> &y = m_table->RowValues(b);
                for (const Key &key : keys) {
                    // A key whose field the table lacks compares as equal, so that column has no
                    // effect on the order.
                    const bool has = key.field >= 0 && key.field < x.size() && key.field < y.size();
                    const int c = has ? cxCompareValues(x.at(key.field), y.at(key.field)) : 0;
                    if (c != 0)
                        return key.descending ? c > 0 : c < 0;
                }
                return false;
            });
        }
        // The inverse of m_map, sized for all records. With five records and m_map = 4, 1 it
        // becomes -1, 1, -1, -1, 0: record 4 is in view row 0, record 1 in row 1, and the others
        // are filtered out.
        m_rowOf = QList<int>(count, -1);
        for (int row = 0; row < m_map.size(); ++row)
            m_rowOf[m_map.at(row)] = row;
    }
    // An unknown row gives -1 just while a map is in use; without one the number passes through as
    // it is, so the range has to be checked outside.
    int recordOf(int row) const { return m_mapped ? m_map.value(row, -1) : row; }
    int rowOf(int record) const { return m_mapped ? m_rowOf.value(record, -1) : record; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent is a cell, and cells of a flat table have no rows beneath them. The count
        // is live and can differ from m_rows between a change in the table and the reset that
        // follows.
        if (parent.isValid() || !m_table || !m_table->Active())
            return 0;
        return postedRowCount() + (inserting() ? 1 : 0);
    }
    // Without a map this needs a table: rowCount and isInsertingRow both make sure of one before
    // they call it.
    int postedRowCount() const { return m_mapped ? int(m_map.size()) : m_table->RecordCount(); }
    // A row being inserted shows as the last row where the view asks for it.
    bool inserting() const
    {
        return m_view->ShowInsertingRow && m_table && m_table->State() == TDADatasetState::Insert;
    }
    // The inserting row stands one past the posted ones: with 10 posted rows it is row 10, and
    // rowCount gives 11.
    bool isInsertingRow(int row) const { return inserting() && row == postedRowCount(); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_view->ColumnCount();
    }

    // The key of a record, as the text of its key fields' values; empty
    // without a key.
    QString recordKey(int record) const
    {
        // The argument is a table row, not a view row; callers go through recordOf first.
        if (!m_table || m_view->KeyFieldNames.isEmpty() || record < 0 || record >= m_table->RecordCount())
            return QString();
        QStringList parts;
        for (const QString &name : m_view->KeyFieldNames.split(u';', Qt::SkipEmptyParts)) {
            const int field = m_table->Fields().IndexOf(name.trimmed());
            // One unknown key field voids the whole key, as a key made of the remaining fields
            // could be shared by several records.
            if (field < 0)
                return QString();
            parts << m_table->RowValues(record).value(field).toString();
        }
        // The separator keeps the values 1 and 23 apart from 12 and 3, which would both read 123
        // without it. A single key field with an empty value gives an empty text too, which
        // callers treat as having no key.
        return parts.join(QChar(0x1F));
    }

    // Finds a cell's value by view row. The inserting row is handled first because it has no
    // record for recordOf to find; after that, row means the table row. Unbound columns read their
    // own store, the record being edited reads the edit buffer, and other records read their
    // stored values.
    QVariant value(int row, const TcxGridDBColumn *column) const
    {
        if (m_table && column && isInsertingRow(row)) {
            const int field = m_table->Fields().IndexOf(column->FieldName);
            return field < 0 ? QVariant() : m_table->FieldValue(field);
        }
        row = recordOf(row);
        if (!m_table || !column || row < 0 || row >= m_table->RecordCount())
            return QVariant();
        if (column->IsUnbound()) {
            // Unbound values are kept by record key and not by row number, so they stay with their
            // record when sorting or filtering moves it.
            const QString key = recordKey(row);
            return key.isEmpty() ? QVariant() : column->m_unboundValues.value(key);
        }
        const int field = m_table->Fields().IndexOf(column->FieldName);
        if (field < 0)
            return QVariant();
        // An insert without a row of its own shows its buffer in the row RecNo points at. With
        // ShowInsertingRow the buffer belongs to the extra last row alone, and the posted rows
        // keep their stored values. The comparison allows for RecNo counting from 1: table row 4
        // matches RecNo 5.
        const bool editing = m_table->State() == TDADatasetState::Edit
            || (m_table->State() == TDADatasetState::Insert && !m_view->ShowInsertingRow);
        if (editing && m_table->RecNo() == row + 1)
            return m_table->FieldValue(field);
        return m_table->RowValues(row).value(field);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        TcxGridDBColumn *column = m_view->Column(index.column());
        if (!column)
            return QVariant();
        const QVariant v = value(index.row(), column);
        auto *check = qobject_cast<TcxCheckBoxProperties *>(column->Properties());
        switch (role) {
        case Qt::DisplayRole:
            // Check box columns give no text; their state goes out under the check state role
            // below.
            if (check)
                return QVariant();
            // A column on a repository item shows numbers in its display
            // format (money to the cent, rates as percentages): the
            // repository's settings come before the column's own.
            if (column->RepositoryItem && !v.isNull() && v.typeId() != QMetaType::QString) {
                // A value that does not convert to a number falls through to the column's
                // properties and, without those, to the default text.
                bool number = false;
                const double value = v.toDouble(&number);
                if (number)
                    return column->RepositoryItem->DisplayText(value);
            }
            if (column->Properties())
                return column->Properties()->DisplayText(v);
            return cxDefaultDisplayText(v);
        case Qt::EditRole:
            return v;
        case Qt::CheckStateRole:
            if (check)
                return check->IsChecked(v) ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        case Qt::ToolTipRole:
            return m_view->CellHint(index.row(), column);
        case Qt::DecorationRole:
            if (auto *images = qobject_cast<TcxImageComboBoxProperties *>(column->Properties())) {
                const QIcon icon = images->Image(v);
                return icon.isNull() ? QVariant() : QVariant(icon);
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            switch (column->Alignment()) {
            case TcxAlignmentHorz::Center: return int(Qt::AlignHCenter | Qt::AlignVCenter);
            case TcxAlignmentHorz::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
            default: return int(Qt::AlignLeft | Qt::AlignVCenter);
            }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            // Each of the three roles runs the custom draw handler anew, so painting one cell can
            // call it several times; a handler should be quick and give the same answer each time.
            // The colour of the even or odd row style is filled in first, which lets the handler
            // replace it. Row 0 counts as even.
            TcxCustomDrawCellInfo info;
            TcxStyle *style = index.row() % 2 == 0 ? m_view->ContentEven : m_view->ContentOdd;
            if (style)
                info.Color = style->Color;
            if (m_view->OnCustomDrawCell)
                m_view->OnCustomDrawCell(m_view, column, index.row(), info);
            if (role == Qt::BackgroundRole)
                return info.Color.isValid() ? QVariant(info.Color) : QVariant();
            if (role == Qt::ForegroundRole)
                return info.TextColor.isValid() ? QVariant(info.TextColor) : QVariant();
            if (!info.Bold)
                return QVariant();
            QFont font = m_view->font();
            font.setBold(true);
            return font;
        }
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole && m_view->OnDrawIndicatorCell)
                return m_view->OnDrawIndicatorCell(section);
            // The empty text stands in for the base class's header, which would number the rows
            // from 1.
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
        TcxGridDBColumn *column = m_view->Column(section);
        if (role == Qt::DisplayRole && column)
            return column->Caption();
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        TcxGridDBColumn *column = m_view->Column(index.column());
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A read-only table edits nothing. A column whose editor is chosen
        // per row still opens one, read-only where the row says so (its
        // double click and buttons work).
        const bool tableReadOnly = m_table && m_table->ReadOnly();
        const bool readOnly = column && column->Properties() && column->Properties()->ReadOnly &&
                              !column->OnGetPropertiesForEdit;
        if (column && column->Focusing && !readOnly && !tableReadOnly)
            f |= Qt::ItemIsEditable;
        // Set for a read-only check box too; the change itself is refused in setData.
        if (column && qobject_cast<TcxCheckBoxProperties *>(column->Properties()))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // Stores one cell's new value and returns false where nothing was stored. Check states are
    // first turned into the column's own checked or unchecked value, unbound columns keep theirs
    // outside the table, and the rest goes into the table's field.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TcxGridDBColumn *column = m_view->Column(index.column());
        if (!m_table || !column)
            return false;
        QVariant v = value;
        if (role == Qt::CheckStateRole) {
            auto *check = qobject_cast<TcxCheckBoxProperties *>(column->Properties());
            // An unbound check box can still be switched over a read-only table, because its value
            // is kept in the column and does not reach the table.
            if (!check || check->ReadOnly || (m_table->ReadOnly() && !column->IsUnbound()))
                return false;
            v = value.toInt() == Qt::Checked ? check->ValueChecked : check->ValueUnchecked;
        } else if (role != Qt::EditRole) {
            return false;
        }
        if (column->IsUnbound())
            return setUnbound(index.row(), column, v);
        TDAField *field = m_table->FindField(column->FieldName);
        if (!field)
            return false;
        // An emptied cell of a number or a date is empty, not a text the
        // field cannot read.
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty() &&
            (TDAIsNumericType(field->DataType()) || field->DataType() == TDADataType::DateTime ||
             field->DataType() == TDADataType::Date || field->DataType() == TDADataType::Time))
            v = QVariant();
        // What the table's handlers raise ends here: an exception cannot
        // cross Qt's event loop. A refused post leaves the row edited.
        try {
            // The inserting row just fills the edit buffer. Posting after one cell would end the
            // insert before the other fields have been entered.
            if (isInsertingRow(index.row())) {
                field->SetValue(v);
                return true;
            }
            // The record must be current before Edit, which works on the table's current record.
            // In a sorted view, row 0 may be record 7 and thus RecNo 8. Notices sent during these
            // calls may reset the model, so index is not used again after this line.
            m_table->SetRecNo(recordOf(index.row()) + 1);
            m_table->Edit();
            field->SetValue(v);
            m_table->Post();
        } catch (const std::exception &failure) {
            cxHandleEventException(failure);
            return false;
        }
        return true;
    }

    // Takes a view row. The row being inserted has no record and therefore no key, so it is
    // refused. The cell announces its own change, as the table knows nothing of the value and
    // sends no notice.
    bool setUnbound(int row, TcxGridDBColumn *column, const QVariant &v)
    {
        const QString key = recordKey(recordOf(row));
        if (key.isEmpty())
            return false;
        column->m_unboundValues.insert(key, v);
        const QModelIndex cell = index(row, column->Index());
        emit dataChanged(cell, cell);
        return true;
    }

private:
    TcxGridDBTableView *m_view;
    TDADataTable *m_table = nullptr;
    // The handle the table gave for the subscription; 0 means there is none.
    int m_listener = 0;
    int m_rows = 0;
    // While false, view rows and table rows have the same numbers, and the two lists below are not
    // consulted.
    bool m_mapped = false;
    bool m_mapFresh = false;
    QList<int> m_map;   // view row -> table row
    QList<int> m_rowOf; // table row -> view row (-1: filtered out)
};

namespace {

// In-place editors come from the column's properties where they make one.
class EditorDelegate : public QStyledItemDelegate
{
public:
    EditorDelegate(TcxGridDBTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    // Tries the memo, then the editor made by the properties, then the plain number field, and
    // last Qt's own choice. setEditorData and setModelData recognise the editor again by its class
    // or by the number mark, so a further kind of editor needs a branch in all three.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (TcxGridDBColumn *column = m_view->Column(index.column())) {
            TcxCustomEditProperties *properties = column->Properties();
            // Asked each time an editor opens, so the answer can differ from row to row; the
            // column's own properties are the starting point.
            if (column->OnGetPropertiesForEdit)
                column->OnGetPropertiesForEdit(column, index.row(), properties);
            if (auto *memoProperties = qobject_cast<TcxMemoProperties *>(properties)) {
                auto *memo = new TcxMemo(parent);
                memo->SetProperties(*memoProperties);
                return memo;
            }
            if (properties) {
                if (TcxCustomEdit *edit = properties->CreateEditor(parent)) {
                    if (properties->ReadOnly && edit->InnerEdit())
                        edit->InnerEdit()->setReadOnly(true);
                    if (properties->ImmediatePost) {
                        // commitData is a non-const signal and createEditor is const, hence the
                        // cast. The loading mark is checked because SetEditValue in setEditorData
                        // can raise the same change signal, and the value just read from the table
                        // would be written straight back.
                        auto *self = const_cast<EditorDelegate *>(this);
                        connect(edit, &TcxCustomEdit::EditValueChanged, self, [self, edit] {
                            if (!edit->property(kLoading).toBool())
                                emit self->commitData(edit);
                        });
                    }
                    return edit;
                }
            }
        }
        // A number cell takes the number as typed, with every decimal: the
        // field rounds it, not the editor (a spin box would keep two).
        if (index.data(Qt::EditRole).typeId() == QMetaType::Double) {
            auto *number = new QLineEdit(parent);
            number->setFrame(false);
            number->setProperty(kNumberEditor, true);
            // The pattern lets half-typed numbers through, such as "-" or "2e-", since every group
            // of digits may be empty. setModelData deals with those that do not convert.
            number->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*([eE][-+]?[0-9]*)?")), number));
            return number;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor->property(kNumberEditor).toBool()) {
            const QVariant value = index.data(Qt::EditRole);
            // Fifteen significant digits show 0.1 as 0.1; seventeen would show
            // 0.10000000000000001.
            static_cast<QLineEdit *>(editor)->setText(value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15));
            return;
        }
        if (auto *edit = qobject_cast<TcxCustomEdit *>(editor)) {
            // Not the user's value: an editor that posts at once keeps it.
            edit->setProperty(kLoading, true);
            edit->SetEditValue(index.data(Qt::EditRole));
            edit->setProperty(kLoading, false);
        }
        else if (auto *memo = qobject_cast<TcxMemo *>(editor))
            memo->SetText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (editor->property(kNumberEditor).toBool()) {
            const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
            bool ok = false;
            const double number = text.toDouble(&ok);
            // An empty text stores a null value, and a text that is no number, such as "2e-",
            // falls back on the cell's present value. An equal value is not written, because
            // setData would edit and post the record for it.
            const QVariant value = text.isEmpty() ? QVariant() : ok ? QVariant(number) : index.data(Qt::EditRole);
            if (value != index.data(Qt::EditRole))
                model->setData(index, value, Qt::EditRole);
            return;
        }
        if (auto *memo = qobject_cast<TcxMemo *>(editor)) {
            if (!memo->isReadOnly() && memo->Text() != index.data(Qt::EditRole).toString())
                model->setData(index, memo->Text(), Qt::EditRole);
            return;
        }
        if (auto *edit = qobject_cast<TcxCustomEdit *>(editor)) {
            // A read-only editor leaves before any typed text is read, so neither setData nor the
            // change event runs for it.
            if (edit->Properties() && edit->Properties()->ReadOnly)
                return;
            // Text typed and not yet read (Tab or Enter commit before the
            // editor loses the focus) is read first; its change event runs
            // once the field has it. Text the properties refuse is dropped.
            const bool typed = edit->EditModified();
            const bool taken = typed && edit->PostEditValue();
            if (typed && !taken)
                edit->RefreshText();
            if (edit->EditValue() != index.data(Qt::EditRole))
                model->setData(index, edit->EditValue(), Qt::EditRole);
            if (taken && edit->Properties()->OnChange)
                edit->Properties()->OnChange(edit);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

protected:
    // Enter in an editor of a view that moves on with it is the view's:
    // the kit's own commit-and-close would follow the move a moment later.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Returning false skips the base delegate's handling and lets the key press travel on to
        // the view, whose goToNextCell then commits and moves. Enter on the number pad carries
        // KeypadModifier, so that flag alone does not count as a modifier. Memos are left out, as
        // Enter breaks a line there.
        if (event->type() == QEvent::KeyPress && m_view->GoToNextCellOnEnter && !qobject_cast<TcxMemo *>(object)) {
            auto *press = static_cast<QKeyEvent *>(event);
            if ((press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter) &&
                !(press->modifiers() & ~Qt::KeypadModifier))
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // Names of dynamic properties on the editor widgets: the first marks the plain number field,
    // the second is true while setEditorData fills an editor.
    static constexpr const char *kNumberEditor = "qzNumberEditor";
    static constexpr const char *kLoading = "qzLoadingEditor";
    TcxGridDBTableView *m_view;
};

} // namespace

TcxGridDBColumn::TcxGridDBColumn(TcxGridDBTableView *view) : QObject(view) {}

TcxGridDBColumn::~TcxGridDBColumn() = default;

// The constructor makes the view the column's parent, which this cast relies on: a column must not
// be given another parent.
TcxGridDBTableView *TcxGridDBColumn::GridView() const
{
    return static_cast<TcxGridDBTableView *>(parent());
}

// The position in the view's list, used as the model's column number and the header's section
// number alike. It is -1 until CreateColumn has added the column to the list.
int TcxGridDBColumn::Index() const
{
    return int(GridView()->m_columns.indexOf(const_cast<TcxGridDBColumn *>(this)));
}

// Goes through columnChanged and thus a full model reset. CreateColumn uses this call to make a
// new column known to the header.
void TcxGridDBColumn::SetCaption(const QString &caption)
{
    m_caption = caption;
    GridView()->columnChanged();
}

void TcxGridDBColumn::SetVisible(bool visible)
{
    m_visible = visible;
    // Hiding or showing a section makes the header report a new size; while the flag is set, that
    // is not passed on as ColumnSizeChanged. The rollback restores the flag's former value, so
    // guarded calls can nest.
    const QScopedValueRollback guard(GridView()->m_settingWidth, true);
    GridView()->setColumnHidden(Index(), !GridView()->columnShown(this));
}

int TcxGridDBColumn::Width() const
{
    return GridView()->columnWidth(Index());
}

// The flag marks the resize as the program's own, so ColumnSizeChanged is not emitted for it.
void TcxGridDBColumn::SetWidth(int width)
{
    const QScopedValueRollback guard(GridView()->m_settingWidth, true);
    GridView()->setColumnWidth(Index(), width);
}

QVariant TcxGridDBColumn::GetPropertyValue(const QString &name) const
{
    // The repository item answers for these four names first, in any letter case, in keeping with
    // data, where its format also comes before the column's. Other names go to the column's
    // properties; without those the result is null.
    if (RepositoryItem) {
        if (name.compare(QLatin1String("DisplayFormat"), Qt::CaseInsensitive) == 0)
            return RepositoryItem->DisplayFormat;
        if (name.compare(QLatin1String("EditFormat"), Qt::CaseInsensitive) == 0)
            return RepositoryItem->EditFormat;
        if (name.compare(QLatin1String("MinValue"), Qt::CaseInsensitive) == 0)
            return RepositoryItem->MinValue;
        if (name.compare(QLatin1String("MaxValue"), Qt::CaseInsensitive) == 0)
            return RepositoryItem->MaxValue;
    }
    return m_properties ? m_properties->GetPropertyValue(name) : QVariant();
}

TcxAlignmentHorz TcxGridDBColumn::Alignment() const
{
    // m_alignment counts just while the column has no properties. SetProperties does not copy it
    // into the new ones, whose own alignment applies from then on.
    return m_properties ? m_properties->AlignmentHorz : m_alignment;
}

void TcxGridDBColumn::SetAlignment(TcxAlignmentHorz alignment)
{
    if (m_properties)
        m_properties->AlignmentHorz = alignment;
    else
        m_alignment = alignment;
    GridView()->Invalidate();
}

// The header's sections always stand in the columns' order; a move
// reorders the columns and keeps each column's width and visibility.
void TcxGridDBColumn::SetIndex(int index)
{
    TcxGridDBTableView *view = GridView();
    const int from = Index();
    // A position outside the list is clamped: 9 among four columns becomes 3.
    index = qBound(0, index, view->ColumnCount() - 1);
    if (from == index)
        return;
    // Widths are noted by column before the move, because the header keeps them by section number
    // and a section stands for another column afterwards. With A, B, C moved to C, A, B, section 0
    // would otherwise keep A's width.
    QHash<TcxGridDBColumn *, int> widths;
    for (TcxGridDBColumn *column : view->m_columns)
        widths.insert(column, view->columnWidth(column->Index()));
    view->m_columns.move(from, index);
    const QScopedValueRollback guard(view->m_settingWidth, true);
    view->columnChanged();
    for (TcxGridDBColumn *column : view->m_columns) {
        // A hidden column reports a width of 0, which is not written back.
        if (widths.value(column) > 0)
            view->setColumnWidth(column->Index(), widths.value(column));
    }
}

// A column already in the sort keeps its rank when its direction changes; a new one joins at the
// end as the weakest key. None takes it out, and the columns behind it move up.
void TcxGridDBColumn::SetSortOrder(TcxSortOrder order)
{
    TcxGridDBTableView *view = GridView();
    m_sortOrder = order;
    if (order == TcxSortOrder::None)
        view->m_sorted.removeAll(this);
    else if (!view->m_sorted.contains(this))
        view->m_sorted << this;
    view->RefreshRows();
}

// 0 is the strongest sort key; -1 means the column is not sorted.
int TcxGridDBColumn::SortIndex() const
{
    return int(GridView()->m_sorted.indexOf(const_cast<TcxGridDBColumn *>(this)));
}

void TcxGridDBColumn::SetProperties(TcxCustomEditProperties *properties)
{
    if (properties == m_properties)
        return;
    // The column owns its properties: the old ones are deleted, the new ones become its child. The
    // early return above matters here, since setting the same object again would delete it before
    // use. Null leaves the column without properties.
    delete m_properties;
    m_properties = properties;
    if (m_properties)
        m_properties->setParent(this);
    GridView()->columnChanged();
}

QString TcxGridDBColumn::PropertiesClassName() const
{
    return m_properties ? QString::fromLatin1(m_properties->metaObject()->className()) : QString();
}

TcxGridDBTableView::TcxGridDBTableView(QWidget *parent) : QTableView(parent), m_model(new Model(this))
{
    setModel(m_model);
    setItemDelegate(new EditorDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(m_indicatorWidth);
    connectHeader();
    // Filter changes reach the rows through this callback. Conditions added to the filter's root
    // directly have no way to call it, so such code has to refresh the rows itself.
    m_filter.OnChanged = [this] { RefreshRows(); };
    // In-place editors are created as children of the viewport. Watching it lets eventFilter see
    // each one arrive and attach itself there too.
    viewport()->installEventFilter(this);
}

// The connections belong to the header object in place at the time of the call, so a view that
// installs another horizontal header has to run this again afterwards.
void TcxGridDBTableView::connectHeader()
{
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (TcxGridDBColumn *column = Column(section); column && column->OnHeaderClick)
            column->OnHeaderClick(column);
    });
    horizontalHeader()->setSectionsMovable(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        TcxGridDBColumn *column = Column(section);
        // Passes on widths dragged by the user: the flag rules out the program's own changes, and
        // a size of 0 is a section being hidden.
        if (!m_settingWidth && column && columnShown(column) && size > 0 && m_model->columnCount() == ColumnCount())
            emit ColumnSizeChanged(column);
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TcxGridDBTableView::sectionMoved);
    // The footer's cells stay under their sections.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(horizontalHeader(), signal, this, [this] {
            if (m_footer)
                m_footer->update();
        });
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &at) {
        TcxGridDBColumn *column = Column(horizontalHeader()->logicalIndexAt(at));
        if (!column || !column->Filtering)
            return;
        QMenu *menu = CreateFilterMenu(column, this);
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(horizontalHeader()->mapToGlobal(at));
    });
}

TcxGridDBTableView::~TcxGridDBTableView()
{
    // Unsubscribes while the view is still whole. The model is a child object and is destroyed
    // later, in the base class, when the members a notice would use are already gone.
    m_model->detach();
}

void TcxGridDBTableView::SetDataTable(TDADataTable *table)
{
    m_model->attach(table);
    refreshFooter();
}

TDADataTable *TcxGridDBTableView::DataTable() const
{
    return m_model->table();
}

TcxGridDBColumn *TcxGridDBTableView::CreateColumn(const QString &fieldName, const QString &caption)
{
    auto *column = new TcxGridDBColumn(this);
    column->FieldName = fieldName;
    // The column must be in the list before SetCaption, whose model reset reads the new column
    // count.
    m_columns << column;
    column->SetCaption(caption.isEmpty() ? fieldName : caption);
    return column;
}

TcxGridDBColumn *TcxGridDBTableView::GetColumnByFieldName(const QString &fieldName) const
{
    for (TcxGridDBColumn *column : m_columns) {
        if (column->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

TcxGridDBColumn *TcxGridDBTableView::FocusedColumn() const
{
    return currentIndex().isValid() ? Column(currentIndex().column()) : nullptr;
}

void TcxGridDBTableView::SetFocusedColumn(TcxGridDBColumn *column)
{
    // Keeps the focused row, or takes row 0 when there is none. An empty view has no cell to focus
    // and stays as it is.
    const int row = qMax(FocusedRowIndex(), 0);
    if (column && RecordCount() > 0)
        setCurrentIndex(m_model->index(row, column->Index()));
}

// Counts the view's rows: those that pass the filter, plus the row being inserted where it is
// shown. The table's own count can differ.
int TcxGridDBTableView::RecordCount() const
{
    return m_model->rowCount();
}

// Turns a view row into a table row. The result is -1 outside the view and for the inserting row,
// which is no record yet; for RecNo, 1 has to be added.
int TcxGridDBTableView::RecordIndex(int row) const
{
    if (row < 0 || row >= RecordCount() || m_model->isInsertingRow(row))
        return -1;
    return m_model->recordOf(row);
}

// The way back from table row to view row, -1 for a record the filter hides. The range is checked
// here because without a map rowOf returns whatever it is given.
int TcxGridDBTableView::RowIndexOfRecord(int record) const
{
    TDADataTable *table = DataTable();
    if (!table || record < 0 || record >= table->RecordCount())
        return -1;
    return m_model->rowOf(record);
}

int TcxGridDBTableView::FocusedRowIndex() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TcxGridDBTableView::SetFocusedRowIndex(int row)
{
    if (row < 0 || row >= RecordCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // NoUpdate moves the focus and leaves the selection alone.
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    // When the focus changes rows, currentChanged has already moved the table. This line covers
    // the case where the cell was current before and the table stands on another record.
    if (TDADataTable *table = DataTable(); table && RecordIndex(row) >= 0 && table->RecNo() != RecordIndex(row) + 1)
        table->SetRecNo(RecordIndex(row) + 1);
}

int TcxGridDBTableView::SelectedRowCount() const
{
    return int(SelectedRows().size());
}

// Each call gathers the selected rows again, so a loop over them does better to take SelectedRows
// once.
int TcxGridDBTableView::SelectedRowIndex(int index) const
{
    return SelectedRows().value(index, -1);
}

// Read from the selection's ranges in one pass: the selection model's own
// list of selected rows copies every range for each row it checks, which
// grows with the square of the rows selected one by one.
QList<int> TcxGridDBTableView::SelectedRows() const
{
    const int columns = m_model->columnCount();
    if (columns <= 0)
        return {};
    // The column spans of each row that a range touches.
    std::map<int, std::vector<std::pair<int, int>>> spans;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.model() != m_model || range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            spans[row].emplace_back(range.left(), range.right());
    }
    QList<int> rows;
    for (auto &[row, list] : spans) {
        std::sort(list.begin(), list.end());
        // Sorted spans are joined from the left, and a row counts when they cover every column
        // without a gap. With four columns, 0-1 and 2-3 take covered from 0 to 2 to 4, so the row
        // is selected. With 0-0 and 2-3 it stops at 1, because column 1 is missing.
        int covered = 0; // the first column not covered so far
        for (const auto &[left, right] : list) {
            if (left > covered)
                break;
            covered = std::max(covered, right + 1);
        }
        if (covered >= columns)
            rows << row;
    }
    // The rows come out in ascending order, as std::map keeps them; tableChanged depends on that
    // to find runs.
    return rows;
}

void TcxGridDBTableView::SelectAll()
{
    if (RecordCount() == 0 || ColumnCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(RecordCount() - 1, ColumnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TcxGridDBTableView::SelectRow(int row, bool add)
{
    if (row < 0 || row >= RecordCount())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // The view's selection mode limits the user, not calls to the selection model. Clearing here
    // keeps a single-selection view at one row even when add is passed.
    if (!add || !m_multiSelect)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->select(m_model->index(row, 0), flags);
}

void TcxGridDBTableView::ClearSelection()
{
    selectionModel()->clearSelection();
}

QVariant TcxGridDBTableView::Value(int row, const TcxGridDBColumn *column) const
{
    return m_model->value(row, column);
}

bool TcxGridDBTableView::SetUnboundValue(int row, TcxGridDBColumn *column, const QVariant &value)
{
    return column && column->IsUnbound() && row >= 0 && row < RecordCount() && m_model->setUnbound(row, column, value);
}

// Calls nest, and the first one stops the painting. While the count is above 0, tableChanged and
// RefreshRows return at once.
void TcxGridDBTableView::BeginUpdate()
{
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

// The last matching call resumes painting and makes up for all skipped notices with one
// tableChanged. A surplus call finds the count at 0 and is ignored.
void TcxGridDBTableView::EndUpdate()
{
    if (m_updates == 0 || --m_updates > 0)
        return;
    setUpdatesEnabled(true);
    tableChanged();
}

bool TcxGridDBTableView::ShowIndicator() const
{
    return !verticalHeader()->isHidden();
}

void TcxGridDBTableView::SetShowIndicator(bool show)
{
    verticalHeader()->setVisible(show);
}

void TcxGridDBTableView::SetIndicatorWidth(int width)
{
    m_indicatorWidth = width;
    verticalHeader()->setFixedWidth(width);
}

void TcxGridDBTableView::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TcxGridDBTableView::SetShowFooter(bool show)
{
    m_showFooter = show;
    refreshFooter();
}

// Count gives the number of rows shown; other kinds than None add the values up. The sum runs over
// view rows, so filtered records are left out and the inserting row is included. OnSummary sees
// each value before it is added, and a null or a text that is no number adds 0. Nothing is cached:
// every call walks all rows.
QVariant TcxGridDBTableView::FooterValue(const TcxGridDBColumn *column) const
{
    if (!column || column->FooterKind == TcxSummaryKind::None)
        return QVariant();
    if (column->FooterKind == TcxSummaryKind::Count)
        return RecordCount();
    double result = 0;
    for (int row = 0; row < RecordCount(); ++row) {
        QVariant value = Value(row, column);
        if (column->OnSummary)
            column->OnSummary(row, value);
        result += value.toDouble();
    }
    return result;
}

QString TcxGridDBTableView::FooterText(const TcxGridDBColumn *column) const
{
    const QVariant value = FooterValue(column);
    // A null column also gives a null value, so column is not used before this check.
    if (value.isNull())
        return QString();
    const double result = value.toDouble();
    return column->FooterFormat.isEmpty() ? cxRoundedText(result, 15) : cxFormatFloat(column->FooterFormat, result);
}

void TcxGridDBTableView::ClearSorting()
{
    // The list is copied and cleared first, and the order is reset directly: SetSortOrder would
    // rebuild the rows once per column and change m_sorted during the loop.
    const QList<TcxGridDBColumn *> sorted = m_sorted;
    m_sorted.clear();
    for (TcxGridDBColumn *column : sorted)
        column->m_sortOrder = TcxSortOrder::None;
    RefreshRows();
}

void TcxGridDBTableView::RefreshRows()
{
    if (m_updates > 0)
        return;
    // The focus is remembered as a table record, since filter and sorting move the rows: record 7
    // may go from view row 2 to row 0. If the filter now hides it, no cell is focused afterwards.
    const int record = RecordIndex(FocusedRowIndex());
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    {
        // The header can lay out its sections again on a reset, so each column's visibility is
        // applied anew, with the size reports held back meanwhile.
        const QScopedValueRollback guard(m_settingWidth, true);
        m_model->reset();
        for (TcxGridDBColumn *c : m_columns)
            setColumnHidden(c->Index(), !columnShown(c));
    }
    if (const int row = RowIndexOfRecord(record); row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    refreshFooter();
}

// A column dragged in the header: the header is put back and the column
// itself moves, so that columns and sections keep one order.
void TcxGridDBTableView::sectionMoved(int logical, int from, int to)
{
    TcxGridDBColumn *column = Column(logical);
    {
        // Moving the section back would emit sectionMoved again and lead into this method once
        // more, so the header's signals are blocked. For a drag from 3 to 1 the header goes back
        // from 1 to 3, then SetIndex(1) moves the column itself.
        const QSignalBlocker blocker(horizontalHeader());
        horizontalHeader()->moveSection(to, from);
    }
    if (!column)
        return;
    column->SetIndex(to);
    emit ColumnPosChanged(column);
}

QMenu *TcxGridDBTableView::CreateFilterMenu(TcxGridDBColumn *column, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The menu stays open without blocking the program, so an action may run after its column was
    // deleted; the pointer is then null and the action does nothing.
    QPointer<TcxGridDBColumn> target(column);
    auto set = [this, target](TcxFilterOperatorKind op, const QVariant &value) {
        if (target)
            m_filter.SetFieldCondition(target->FieldName, op, value);
    };
    menu->addAction(QStringLiteral("(全部)"), this, [this, target] {
        if (target)
            m_filter.RemoveFieldConditions(target->FieldName);
    });
    menu->addAction(QStringLiteral("(自定义...)"), this, [this, target] {
        if (target)
            askFilter(target);
    });
    menu->addAction(QStringLiteral("(空白)"), this, [set] { set(TcxFilterOperatorKind::Equal, QVariant()); });
    menu->addAction(QStringLiteral("(非空白)"), this, [set] { set(TcxFilterOperatorKind::NotEqual, QVariant()); });
    // The distinct values of the column among the table's rows, in order.
    QList<QVariant> values;
    if (TDADataTable *table = DataTable(); table && table->Active()) {
        const int field = table->Fields().IndexOf(column->FieldName);
        // All records are read, including those the present filter hides, so the user can switch
        // from one value to another. For an unknown field the loop does not start, and the menu
        // has its fixed entries alone.
        for (int record = 0; field >= 0 && record < table->RecordCount(); ++record) {
            const QVariant v = table->RowValues(record).value(field);
            // Each value is compared with all distinct ones found so far, by the same comparison
            // that sorts them, so values that compare as equal share one entry. The cost grows
            // with records times distinct values.
            if (!v.isNull() && !std::any_of(values.cbegin(), values.cend(),
                                            [&](const QVariant &w) { return cxCompareValues(v, w) == 0; }))
                values << v;
        }
    }
    std::sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) { return cxCompareValues(a, b) < 0; });
    for (const QVariant &v : values) {
        const QString text = column->Properties() ? column->Properties()->DisplayText(v) : v.toString();
        menu->addAction(text, this, [set, v] { set(TcxFilterOperatorKind::Equal, v); });
    }
    return menu;
}

// The custom condition: an operator and a value, typed as the column's
// field holds them (a number for a numeric field).
void TcxGridDBTableView::askFilter(TcxGridDBColumn *column)
{
    TcxFilterOperatorKind op = TcxFilterOperatorKind::Equal;
    QVariant value;
    bool accepted = false;
    // A handler takes the place of the dialog entirely and supplies operator and value itself; its
    // value is used as it comes, without the conversion below.
    if (OnAskFilterCondition) {
        accepted = OnAskFilterCondition(column, op, value);
    } else {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("自定义筛选"));
        auto *operators = new QComboBox(&dialog);
        operators->setObjectName(QStringLiteral("cbOperator"));
        // The loop needs Equal to be 0 and NotLike to be the last operator. Each entry carries its
        // operator's number as data, which is read back after the dialog closes.
        for (int i = 0; i <= int(TcxFilterOperatorKind::NotLike); ++i)
            operators->addItem(cxFilterOperatorText(TcxFilterOperatorKind(i)), i);
        auto *text = new QLineEdit(&dialog);
        text->setObjectName(QStringLiteral("edValue"));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(column->Caption(), &dialog));
        layout->addWidget(operators);
        layout->addWidget(text);
        layout->addWidget(buttons);
        accepted = dialog.exec() == QDialog::Accepted;
        op = TcxFilterOperatorKind(operators->currentData().toInt());
        value = text->text();
        TDAField *field = DataTable() ? DataTable()->FindField(column->FieldName) : nullptr;
        bool number = false;
        const double n = text->text().toDouble(&number);
        // The typed text becomes a number when the field is not a text field and the whole text
        // reads as one. A typed 12 is thus a qint64 for an integer field and a double for other
        // such fields, while LIKE and NOT LIKE keep the text as their pattern.
        if (field && !TDAIsTextType(field->DataType()) && number && op != TcxFilterOperatorKind::Like
            && op != TcxFilterOperatorKind::NotLike)
            value = TDAIsIntegerType(field->DataType()) ? QVariant(qint64(n)) : QVariant(n);
    }
    if (accepted)
        m_filter.SetFieldCondition(column->FieldName, op, value);
}

// The footer is one line under the rows with each summed column's text.
void TcxGridDBTableView::refreshFooter()
{
    if (!m_showFooter) {
        if (m_footer)
            m_footer->hide();
        return;
    }
    if (!m_footer) {
        m_footer = new TcxGridFooter(this);
        // The footer's height, text height plus 6, is also worked out in FooterCells,
        // updateGeometries and placeFooter; the four have to change together. The footer is made
        // on first use and later just hidden.
        setViewportMargins(0, 0, 0, fontMetrics().height() + 6);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    }
    placeFooter();
    m_footer->show();
    m_footer->update();
}

// Lists the footer's cells from left to right as the header shows them, leaving out hidden columns
// and those without a summary. The position is relative to the viewport and so follows horizontal
// scrolling. Each call computes the texts, and with them the sums, anew.
QList<TcxGridFooterCell> TcxGridDBTableView::FooterCells() const
{
    QList<TcxGridFooterCell> cells;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TcxGridDBColumn *column = Column(logical);
        if (!column || column->FooterKind == TcxSummaryKind::None || !columnShown(column) ||
            header->isSectionHidden(logical))
            continue;
        const int height = m_footer ? m_footer->height() : fontMetrics().height() + 6;
        cells.append({column, FooterText(column),
                      QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical), height)});
    }
    return cells;
}

void TcxGridDBTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFooter();
}

// The table view sets the viewport's margins for its headers each time it
// lays them out: the footer's margin below the rows is set again after it.
void TcxGridDBTableView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!m_footer)
        return;
    const QMargins margins = viewportMargins();
    const int bottom = m_showFooter ? fontMetrics().height() + 6 : 0;
    // Set only when the value differs, because changing the margins lays the view out again and
    // can lead back here. With the footer switched off, the bottom margin goes back to 0 on this
    // path.
    if (margins.bottom() != bottom)
        setViewportMargins(margins.left(), margins.top(), margins.right(), bottom);
    placeFooter();
}

// In the margin kept below the rows, above the horizontal scroll bar.
void TcxGridDBTableView::placeFooter()
{
    if (!m_footer)
        return;
    const QRect rows = viewport()->geometry();
    // QRect::bottom is the last line inside the rectangle, hence the 1: rows from 20 with a height
    // of 100 end at 119, and the footer starts at 120.
    m_footer->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), fontMetrics().height() + 6);
}

void TcxGridDBTableView::SetDataRowHeight(int height)
{
    m_rowHeight = height;
    // A height of 0 or less is stored but leaves the present default row height in place.
    if (height > 0)
        verticalHeader()->setDefaultSectionSize(height);
}

// Asks the hint handler for a cell's text, handing it the cell's rectangle to adjust. Without a
// handler or column the text is empty and rect is left untouched, so the caller has to give it a
// value beforehand. The model's tooltip role calls this without a rectangle.
QString TcxGridDBTableView::CellHint(int row, TcxGridDBColumn *column, QRect *rect) const
{
    if (!OnGetCellHint || !column)
        return QString();
    QString hint;
    QRect r = visualRect(m_model->index(row, column->Index()));
    bool multiLine = true;
    OnGetCellHint(const_cast<TcxGridDBTableView *>(this), column, row, hint, r, multiLine);
    if (rect)
        *rect = r;
    return hint;
}

void TcxGridDBTableView::Invalidate()
{
    viewport()->update();
    verticalHeader()->viewport()->update();
}

// Unlike RefreshRows this also runs between BeginUpdate and EndUpdate: the header must know a new
// column before the code that follows sets its width or visibility.
void TcxGridDBTableView::columnChanged()
{
    const QScopedValueRollback guard(m_settingWidth, true);
    m_model->reset();
    for (TcxGridDBColumn *column : m_columns)
        setColumnHidden(column->Index(), !columnShown(column));
}

void TcxGridDBTableView::tableChanged()
{
    if (m_updates > 0)
        return;
    // Where the rows are unchanged, the values are refreshed in place and open editors survive.
    // The focus then follows the table's current record, unless that is hidden by the filter or
    // already focused.
    if (m_model->refreshValues()) {
        if (TDADataTable *table = DataTable(); table && table->RecNo() > 0
                                                && RowIndexOfRecord(table->RecNo() - 1) != FocusedRowIndex()
                                                && RowIndexOfRecord(table->RecNo() - 1) >= 0) {
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            selectionModel()->setCurrentIndex(m_model->index(RowIndexOfRecord(table->RecNo() - 1), column),
                                              QItemSelectionModel::NoUpdate);
        }
        refreshFooter();
        if (OnDataChanged)
            OnDataChanged(this);
        return;
    }
    const int row = FocusedRowIndex();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // Read before the reset, which clears the selection. These are view row numbers, so the same
    // positions are selected again afterwards.
    const QList<int> selected = SelectedRows();
    m_model->reset();
    // The reset drops the focus and the selection: the table's current row
    // is focused again, and the rows selected before stay selected.
    if (TDADataTable *table = DataTable(); table && table->RecNo() > 0 && RowIndexOfRecord(table->RecNo() - 1) >= 0)
        selectionModel()->setCurrentIndex(m_model->index(RowIndexOfRecord(table->RecNo() - 1), column),
                                          QItemSelectionModel::NoUpdate);
    else if (row >= 0 && row < RecordCount())
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    // In one selection of runs of rows: a selection made row by row costs
    // the square of the rows.
    QItemSelection again;
    // Joins neighbouring rows into ranges and cuts them at the new row count. Rows 2, 3, 4, 7
    // become 2-4 and 7 while there are at least eight rows; with four rows left the first run is
    // cut to 2-3 and the 7 ends the loop. Column 0 is enough, as the Rows flag widens the ranges.
    for (int i = 0; i < selected.size();) {
        int last = i;
        while (last + 1 < selected.size() && selected.at(last + 1) == selected.at(last) + 1)
            ++last;
        if (selected.at(i) >= RecordCount())
            break;
        const int bottom = std::min(selected.at(last), RecordCount() - 1);
        again.append(QItemSelectionRange(m_model->index(selected.at(i), 0), m_model->index(bottom, 0)));
        i = last + 1;
    }
    if (!again.isEmpty())
        selectionModel()->select(again, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    refreshFooter();
    // Runs last, so the handler finds focus, selection and footer already up to date.
    if (OnDataChanged)
        OnDataChanged(this);
}

void TcxGridDBTableView::keyPressEvent(QKeyEvent *event)
{
    // The handler sees the key first and uses it up by setting it to 0. Any other change to it has
    // no effect here, as the tests below read the event itself.
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(this, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier) && goToNextCell(this)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Moves to the next cell, committing an open editor first. True means the key press is used up,
// which includes the case of no further cell; false leaves it to the normal handling.
bool TcxGridDBTableView::goToNextCell(QObject *source)
{
    if (!GoToNextCellOnEnter)
        return false;
    // A memo's Enter breaks its line; a drop-down list of an editor lives
    // in a window of its own and takes its Enter itself.
    for (QObject *o = source; o && o != this; o = o->parent()) {
        if (qobject_cast<TcxMemo *>(o))
            return false;
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
            return false;
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    if (QWidget *editor = indexWidget(current); editor && state() == EditingState) {
        // The editor's value goes to the field first, then the next cell
        // opens as after Tab.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::EditNextItem);
        return true;
    }
    const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
    if (!next.isValid() || next == current)
        return true;
    setCurrentIndex(next);
    // A cell that cannot be edited just gets the focus, and the next Enter moves on from there.
    if (model()->flags(next) & Qt::ItemIsEditable)
        edit(next);
    return true;
}

void TcxGridDBTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnCellDblClick)
        OnCellDblClick(this);
}

void TcxGridDBTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Lets the table's current record follow the focused row; a move within the row changes
    // nothing. Comparing RecNo first stops the circle with tableChanged, which in turn moves the
    // focus to the table's record. The count is checked because the map can be older than the
    // table.
    if (current.isValid() && current.row() != previous.row()) {
        const int record = RecordIndex(current.row());
        if (TDADataTable *table = DataTable(); table && table->Active() && record >= 0 && table->RecNo() != record + 1
                                                && record < table->RecordCount()) {
            // Leaving a row posts it; a refusal of its handlers stops here.
            try {
                table->SetRecNo(record + 1);
            } catch (const std::exception &failure) {
                cxHandleEventException(failure);
            }
        }
    }
}

// Key presses of in-place editors reach the edit key-down handler.
bool TcxGridDBTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport reports each new editor, and the editor, once watched, reports its own inner
    // widgets, so the filter reaches the line edit inside as well. The child may still be under
    // construction at this moment, which is why just isWidgetType is asked and no cast to its
    // class is tried.
    if (event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress && watched != viewport()) {
        auto *press = static_cast<QKeyEvent *>(event);
        int key = press->key();
        if (OnEditKeyDown) {
            OnEditKeyDown(watched, key);
            if (key == 0)
                return true;
        }
        // Here the key as the handler left it is tested, not the event's own, so a handler can
        // turn another key into Enter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(press->modifiers() & ~Qt::KeypadModifier) &&
            goToNextCell(watched))
            return true;
    }
    return QTableView::eventFilter(watched, event);
}

TcxGrid::TcxGrid(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("LevelTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->hide();
    layout->addWidget(m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (m_syncingTabs || tab < 0)
            return;
        // A tab carries its level's index because hidden levels have no tab: with levels 0 and 2
        // visible, tab 1 stands for level 2. The check above ignores the signals the tab bar sends
        // while levelsChanged rebuilds it.
        SetActiveLevel(m_levels.value(m_tabs->tabData(tab).toInt()));
    });
}

// The grid owns the new level. The first visible level becomes the active one inside
// levelsChanged, without a call to OnActiveTabChanged.
TcxGridLevel *TcxGrid::CreateLevel(TcxGridDBTableView *view, const QString &caption)
{
    auto *level = new TcxGridLevel(this);
    level->m_view = view;
    level->m_caption = caption;
    m_levels << level;
    levelsChanged();
    return level;
}

TcxGridLevel *TcxGrid::LevelByName(const QString &name) const
{
    for (TcxGridLevel *level : m_levels)
        if (level->objectName() == name)
            return level;
    return nullptr;
}

void TcxGrid::SetActiveLevel(TcxGridLevel *level)
{
    // Levels of another grid, hidden levels and the level already active are ignored, so the
    // handler below runs for real changes alone, after tabs and views have been switched.
    if (!level || !m_levels.contains(level) || !level->Visible() || level == m_active)
        return;
    m_active = level;
    levelsChanged();
    if (TcxGridDBTableView *view = level->GridView(); view && isVisible())
        view->setFocus();
    if (OnActiveTabChanged)
        OnActiveTabChanged(this, level);
}

void TcxGrid::SetImages(TcxImageList *images)
{
    m_images = images;
    levelsChanged();
}

// Rebuilds the tab bar from the levels and shows the active level's view. If the active level is
// gone or hidden, the first visible one takes over; with none visible there is no active level,
// and the views of all levels are hidden.
void TcxGrid::levelsChanged()
{
    if (m_levels.isEmpty())
        return;
    if (!m_active || !m_active->Visible()) {
        m_active = nullptr;
        for (TcxGridLevel *level : m_levels)
            if (level->Visible()) {
                m_active = level;
                break;
            }
    }
    // Removing and adding tabs changes the current tab and emits its signal; the flag keeps that
    // from being taken for a click.
    const QScopedValueRollback guard(m_syncingTabs, true);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    int shown = 0;
    for (TcxGridLevel *level : m_levels) {
        if (!level->Visible())
            continue;
        const QIcon icon = m_images ? m_images->Image(level->ImageIndex()) : QIcon();
        const int tab = m_tabs->addTab(icon, level->Caption());
        m_tabs->setTabData(tab, level->Index());
        if (level == m_active)
            m_tabs->setCurrentIndex(tab);
        ++shown;
    }
    m_tabs->setVisible(shown > 1);
    // Only the active level's view shows; views of no level stay as they are.
    for (TcxGridLevel *level : m_levels)
        if (TcxGridDBTableView *view = level->GridView(); view && (!m_active || view != m_active->GridView()))
            view->hide();
    // The loop above compares views and not levels, because two levels may share one view, which
    // must then stay shown.
    if (m_active && m_active->GridView())
        m_active->GridView()->show();
}

TcxGridDBTableView *TcxGrid::CreateView()
{
    auto *view = new TcxGridDBTableView(this);
    addView(view);
    return view;
}

TcxGridDBBandedTableView *TcxGrid::CreateBandedView()
{
    auto *view = new TcxGridDBBandedTableView(this);
    addView(view);
    return view;
}

void TcxGrid::addView(TcxGridDBTableView *view)
{
    layout()->addWidget(view);
    // The first view starts out shown, and later ones stay hidden until a level brings them up.
    view->setVisible(m_views.isEmpty());
    m_views << view;
}

// Prefers the active level's view, then the first visible one, then the first created. The last
// step also serves a grid not yet on screen, whose views all report themselves as not visible;
// without views the result is null.
TcxGridDBTableView *TcxGrid::FocusedView() const
{
    if (m_active && m_active->GridView())
        return m_active->GridView();
    for (TcxGridDBTableView *view : m_views) {
        if (view->isVisible())
            return view;
    }
    return m_views.value(0);
}

// Looks for the grid from the widget itself upwards. The search ends at the first window, after
// testing it, so a dialog opened over a grid is not taken for a part of it.
TcxGrid *cxGridOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<TcxGrid *>(const_cast<QWidget *>(w)))
            return grid;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The same walk for the view around a widget, for instance from an in-place editor through the
// viewport to its view.
TcxGridDBTableView *cxGridViewOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<TcxGridDBTableView *>(const_cast<QWidget *>(w)))
            return view;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QString TcxGridDBTableView::NoDataText()
{
    return cxGetResourceString(QStringLiteral("scxGridNoDataInfoText"), QStringLiteral("<No data to display>"));
}

// An empty view says so at the top of its rows' area.
void TcxGridDBTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The row being inserted counts as a row here, so the text gives way as soon as an insert is
    // shown.
    if (RecordCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, NoDataText());
}
