/*
 * Works on grid views in two ways: static routines set up lookup and check columns and move focus,
 * while small helper objects read and write cells through the view's data table. SetAsCheckColumn
 * installs header, key and double-click handlers that find their column again by its Tag, so
 * nothing is remembered outside the view. The header and the space key both end in setSelected,
 * which walks the selected rows by focusing them. The cell helpers translate between view rows and
 * table records. The filter helper rewrites the view's filter text for the data table in repeated
 * passes over the string.
 */
#include "qzGridUtils.h"

#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QAbstractItemView>

#include <optional>

#include <functional>

namespace {

constexpr int kImageChecked = 300;  // shown while the caption is "全不选"
constexpr int kImageUnchecked = 301; // shown while the caption is "全选"

// The loop runs to the end, so with several tagged columns the last one wins; nullptr means the
// view has no check column.
TcxGridDBColumn *checkColumnOf(TcxGridDBTableView *view)
{
    TcxGridDBColumn *found = nullptr;
    for (int i = 0; i < view->ColumnCount(); ++i) {
        if (view->Column(i)->Tag == TqzGridUtils::CheckColumnTag)
            found = view->Column(i);
    }
    return found;
}

// Refuses a null, closed or empty table; the check-column handlers ask this before they start an
// edit.
bool modifiable(TDADataTable *table)
{
    return table && table->Active() && table->RecordCount() > 0;
}

// Runs the column's OnChange by hand with a null sender, so a handler set there must not rely on
// the sender.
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
    // The list is taken before the loop, so moving the focus below cannot alter what is being
    // walked.
    const QList<int> rows = view->SelectedRows();
    view->BeginUpdate();
    // Its destructor pairs the BeginUpdate above with EndUpdate on every way out, including an
    // exception from Edit, SetValue or the value function.
    struct End
    {
        TcxGridDBTableView *view;
        ~End() { view->EndUpdate(); }
    } end{view};
    for (int row : rows) {
        // Focus moves before Edit because the edit and the field below act on the table's current
        // record.
        view->SetFocusedRowIndex(row);
        table->Edit();
        TDAField &field = table->FieldByName(column->FieldName);
        field.SetValue(value(field.Value()));
        changed(column);
    }
    table->Post();
}

// Expects 0 or 1: 1 gives 0 and 0 gives 1. A null reads as 0 through toInt, so its first toggle
// gives 1.
QVariant toggled(const QVariant &old)
{
    return 1 - old.toInt();
}

} // namespace

// Multi-selection is switched off while the selection is rebuilt and then put back to what it was,
// so the caller's setting survives.
void TqzGridUtils::SelectGridFocusedRecord(TcxGridDBTableView *view)
{
    const bool multi = view->MultiSelect();
    view->SetMultiSelect(false);
    view->ClearSelection();
    view->SelectRow(view->FocusedRowIndex(), false);
    view->SetMultiSelect(multi);
}

// A new properties object is made on each call, so two columns never share their lookup settings.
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

// Skips columns that are hidden or that SetColumnFocusing has barred; if none is left, the focus
// stays where it was.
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

// The column must already belong to a view, because the key and double-click handlers are set on
// the view and not on the column.
void TqzGridUtils::SetAsCheckColumn(TcxGridDBColumn *column)
{
    // Image and caption start as the unchecked pair; OnCheckColumnHeaderClick later reads the
    // caption to know its state.
    column->HeaderImageIndex = kImageUnchecked;
    column->Tag = CheckColumnTag;
    column->SetWidth(60);
    column->SetCaption(QStringLiteral("全选"));
    auto *check = new TcxCheckBoxProperties();
    check->ValueChecked = 1;
    check->ValueUnchecked = 0;
    // Showing null as unchecked agrees with toggled, which counts null as 0.
    check->NullShownUnchecked = true;
    column->SetProperties(check);
    column->Filtering = false;
    column->Sorting = false;
    column->OnHeaderClick = &TqzGridUtils::OnCheckColumnHeaderClick;

    TcxGridDBTableView *view = column->GridView();
    view->CellSelect = true;
    // Needed for the header click, which selects all rows and then writes to the selected ones.
    view->SetMultiSelect(true);
    view->PullFocusing = true;
    view->OnKeyDown = &TqzGridUtils::NewKeyDown;
    view->OnEditKeyDown = &TqzGridUtils::NewEditKeyDown;
    view->OnCellDblClick = &TqzGridUtils::NewCellDblClick;
}

// The caption is the only record of the header's state. While it reads "全选" a click writes 1 and
// turns it to "全不选"; the next click writes 0 and turns it back. Text set here and in
// SetAsCheckColumn must therefore stay the same as the text compared.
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
    // setSelected writes to selected rows only, so all of them are selected first; they stay
    // selected afterwards, and a following space key toggles them all.
    column->GridView()->SelectAll();
    setSelected(column, [value](const QVariant &) { return QVariant(value); });
}

// Accepts a view, a grid or some other widget as sender, trying them in that order; for a plain
// widget the view is looked up with cxGridViewOf. Without a view, a check column or a modifiable
// table it returns with the key untouched.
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
    // Each row is toggled from its own value, so a mixed selection is inverted and not made
    // uniform: 1, 0, 0 becomes 0, 1, 1.
    setSelected(column, toggled);
    // The key is passed by reference; zero tells the caller that the space has been used up.
    key = 0;
}

void TqzGridUtils::NewEditKeyDown(QObject *sender, int &key)
{
    NewKeyDown(sender, key);
}

// Toggles the focused row alone, however many are selected. The row is posted before OnChange
// runs, whereas setSelected calls OnChange while the row is still being edited.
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

// The instance is built on the first call and holds no data; its routines are static and can
// equally be called on the class.
TqzGridUtils &GridUtils()
{
    static TqzGridUtils instance;
    return instance;
}

void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf, const QString &displayField)
{
    TqzGridUtils::InitLookupColumn(column, selectType, onlyLeaf, displayField);
}

// ---- helpers ------------------------------------------------------------------

int TqzGridHelper::GetLevelCount() const
{
    // A null grid counts as having no levels.
    return m_grid ? int(m_grid->Views().size()) : 0;
}

// Needs a matching EndUpdate from the caller; no guard object closes it here.
void TqzGridViewHelper::BeginUpdate()
{
    m_view->BeginUpdate();
}

void TqzGridViewHelper::EndUpdate()
{
    m_view->EndUpdate();
}

void TqzGridViewHelper::Invalidate()
{
    m_view->Invalidate();
}

// A missing view and an inactive filter both give a null string, so filter text that is present
// but switched off is not returned.
QString TqzGridViewHelper::GetViewFilterString() const
{
    if (!m_view || !m_view->Filter().Active)
        return QString();
    return ViewFilterToDataSetFilter(m_view->Filter().FilterText());
}

namespace {

// Which characters of the text stand inside a quoted value ('' included).
QList<bool> quotedChars(const QString &s)
{
    QList<bool> quoted(s.size(), false);
    bool inside = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The flag flips at each quote and the quote itself is marked too, so a doubled quote
        // closes and reopens without a gap: in 'a''b' all six characters count as quoted.
        if (s.at(i) == u'\'')
            inside = !inside;
        quoted[i] = inside || s.at(i) == u'\'';
    }
    return quoted;
}

// The first place of what outside quoted values, from the position on.
qsizetype indexOutside(const QString &s, const QString &what, qsizetype from, Qt::CaseSensitivity cs)
{
    const QList<bool> quoted = quotedChars(s);
    for (qsizetype at = s.indexOf(what, from, cs); at >= 0; at = s.indexOf(what, at + 1, cs)) {
        if (!quoted.at(at))
            return at;
    }
    return -1;
}

// The search resumes behind the inserted text, so a replacement is never replaced again. Quoting
// is worked out afresh for each search because a replacement shifts the positions. "A = NULL"
// becomes "A  IS NULL", with two spaces, as the replacement brings its own.
QString replaceOutside(QString s, const QString &what, const QString &with, Qt::CaseSensitivity cs)
{
    for (qsizetype at = indexOutside(s, what, 0, cs); at >= 0; at = indexOutside(s, what, at + with.size(), cs))
        s.replace(at, what.size(), with);
    return s;
}

// One pass of the rewriting of a negated operator: the bracketed term
// round its first occurrence is replaced, wherever it occurs, by
// "(NOT (" + the term with the operator's positive form + "))". A term
// that has no bracket of its own before the operator loses no character.
std::optional<QString> negateFirst(const QString &s, const QString &negated, const QString &positive,
                                   Qt::CaseSensitivity cs)
{
    const qsizetype p = indexOutside(s, negated, 0, cs);
    if (p < 0)
        return std::nullopt;
    const QList<bool> quoted = quotedChars(s);
    qsizetype a = -1;
    // Takes the nearest unquoted bracket on each side without counting nesting, so a term is
    // expected to be flat, with no brackets between its own and the operator.
    for (qsizetype i = p; i >= 0; --i) {
        if (s.at(i) == u'(' && !quoted.at(i)) {
            a = i;
            break;
        }
    }
    qsizetype b = -1;
    for (qsizetype i = p; i < s.size(); ++i) {
        if (s.at(i) == u')' && !quoted.at(i)) {
            b = i;
            break;
        }
    }
    // With both brackets found the term includes them. Otherwise it starts at the text's beginning
    // or the opening bracket, and stops before a lone closing bracket or at the text's end.
    const bool own = a >= 0 && b >= 0;
    const qsizetype start = a >= 0 ? a : 0;
    const qsizetype end = own ? b + 1 : (b >= 0 ? b : s.size());
    const QString term = s.mid(start, end - start);
    QString inner = term;
    // The term's own brackets come off because the rewritten form brings new ones: "(N NOT LIKE
    // 'a%')" becomes "(NOT (N LIKE 'a%'))".
    if (a >= 0)
        inner.remove(0, 1);
    if (own)
        inner.chop(1);
    const QString rewritten = QStringLiteral("(NOT (") + replaceOutside(inner, negated, positive, cs) + QStringLiteral("))");
    QString out = s;
    // Identical terms are handled in the same pass, and the search skips what was just inserted.
    for (qsizetype at = out.indexOf(term); at >= 0; at = out.indexOf(term, at + rewritten.size()))
        out.replace(at, term.size(), rewritten);
    return out;
}

} // namespace

// For example, "(A = NULL) AND (B <> NULL)" ends as "(A  IS NULL) AND (NOT (B IS NULL))". The LIKE
// operator is matched in capitals only, the NULL forms in either letter case.
QString TqzGridViewHelper::ViewFilterToDataSetFilter(const QString &filterText)
{
    QString s = filterText;
    // negateFirst answers nullopt once no operator is left outside quotes, which ends the loop; a
    // quoted value containing NOT LIKE does not keep it running.
    while (std::optional<QString> next = negateFirst(s, QStringLiteral("NOT LIKE"), QStringLiteral("LIKE"), Qt::CaseSensitive))
        s = *next;
    s = replaceOutside(s, QStringLiteral("= NULL"), QStringLiteral(" IS NULL"), Qt::CaseInsensitive);
    while (std::optional<QString> next = negateFirst(s, QStringLiteral("<> NULL"), QStringLiteral("IS NULL"), Qt::CaseInsensitive))
        s = *next;
    return s;
}

TDADataTable *TqzDBGridViewHelper::GetDataController() const
{
    return m_view->DataTable();
}

// Turns the focused view row into a table record; the callers here treat a negative result as no
// record.
int TqzDBGridViewHelper::CurrentRecIndex() const
{
    return m_view->RecordIndex(m_view->FocusedRowIndex());
}

TDADatasetState TqzDBGridViewHelper::GetEditState() const
{
    TDADataTable *table = GetDataController();
    return table ? table->State() : TDADatasetState::Inactive;
}

void TqzDBGridViewHelper::Append()
{
    if (TDADataTable *table = GetDataController())
        table->Append();
}

// The table adds rows at its end only.
void TqzDBGridViewHelper::Insert()
{
    Append();
}

void TqzDBGridViewHelper::Edit()
{
    if (TDADataTable *table = GetDataController())
        table->Edit();
}

// In the Browse state no edit is open, so there is nothing to post.
void TqzDBGridViewHelper::Post()
{
    if (TDADataTable *table = GetDataController(); table && table->State() != TDADatasetState::Browse)
        table->Post();
}

void TqzDBGridViewHelper::Delete()
{
    TDADataTable *table = GetDataController();
    const int record = CurrentRecIndex();
    if (!table || record < 0)
        return;
    // Records count from 0 here and RecNo from 1, so record 0 is RecNo 1.
    table->SetRecNo(record + 1);
    table->Delete();
}

TcxGridDBColumn *TqzDBGridViewHelper::ItemByCaption(const QString &caption) const
{
    for (int i = 0; i < m_view->ColumnCount(); ++i) {
        if (m_view->Column(i)->Caption().compare(caption, Qt::CaseInsensitive) == 0)
            return m_view->Column(i);
    }
    return nullptr;
}

TcxGridDBColumn *TqzDBGridViewHelper::ItemByField(const QString &fieldName) const
{
    return m_view->GetColumnByFieldName(fieldName);
}

// Compares the object name exactly, letter case included, unlike ItemByCaption.
TcxGridDBColumn *TqzDBGridViewHelper::ItemByName(const QString &name) const
{
    for (int i = 0; i < m_view->ColumnCount(); ++i) {
        if (m_view->Column(i)->objectName() == name)
            return m_view->Column(i);
    }
    return nullptr;
}

// The -1 for an unknown caption may go straight into GetValue or SetValue, which test the column
// they get for null.
int TqzDBGridViewHelper::IndexByCaption(const QString &caption) const
{
    TcxGridDBColumn *column = ItemByCaption(caption);
    return column ? column->Index() : -1;
}

int TqzDBGridViewHelper::IndexByField(const QString &fieldName) const
{
    TcxGridDBColumn *column = ItemByField(fieldName);
    return column ? column->Index() : -1;
}

int TqzDBGridViewHelper::IndexByName(const QString &name) const
{
    TcxGridDBColumn *column = ItemByName(name);
    return column ? column->Index() : -1;
}

QVariant TqzDBGridViewHelper::GetValue(int record, int itemIndex) const
{
    TcxGridDBColumn *column = m_view->Column(itemIndex);
    TDADataTable *table = GetDataController();
    if (!column || !table || record < 0 || record >= table->RecordCount())
        return QVariant();
    // A record that has a row in the view is read through the view; one without a row is read from
    // the table's own values by field position.
    if (const int row = m_view->RowIndexOfRecord(record); row >= 0)
        return m_view->Value(row, column);
    const int field = table->Fields().IndexOf(column->FieldName);
    return field < 0 ? QVariant() : table->RowValues(record).value(field);
}

void TqzDBGridViewHelper::SetValue(int record, int itemIndex, const QVariant &value)
{
    TcxGridDBColumn *column = m_view->Column(itemIndex);
    TDADataTable *table = GetDataController();
    TDAField *field = column && table ? table->FindField(column->FieldName) : nullptr;
    if (!field || record < 0 || record >= table->RecordCount())
        return;
    // The record is moved only when it differs, so several writes to one record share a single
    // edit. An edit open on another record is posted before the move.
    if (table->RecNo() != record + 1) {
        if (table->State() != TDADatasetState::Browse)
            table->Post();
        table->SetRecNo(record + 1);
    }
    // Edit is started from Browse only; a record already being edited or appended keeps its state.
    if (table->State() == TDADatasetState::Browse)
        table->Edit();
    field->SetValue(value);
}

QVariant TqzDBGridViewHelper::GetValueByField(int record, const QString &fieldName) const
{
    return GetValue(record, IndexByField(fieldName));
}

QVariant TqzDBGridViewHelper::GetValueByName(int record, const QString &name) const
{
    return GetValue(record, IndexByName(name));
}

// An unknown field becomes index -1, and SetValue then finds no column and writes nothing.
void TqzDBGridViewHelper::SetValueByField(int record, const QString &fieldName, const QVariant &value)
{
    SetValue(record, IndexByField(fieldName), value);
}

void TqzDBGridViewHelper::SetValueByName(int record, const QString &name, const QVariant &value)
{
    SetValue(record, IndexByName(name), value);
}
