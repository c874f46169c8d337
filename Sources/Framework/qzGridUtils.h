#pragma once
// Routines over the client's grid views: focus and selection, columns by
// field, lookup columns and check columns.

#include "qzTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QObject;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TDADataTable;
enum class TDADatasetState;

class TqzGridUtils
{
public:
    // The focused row becomes the only selected one.
    static void SelectGridFocusedRecord(TcxGridDBTableView *view);
    // The column edits base information of the kind through the lookup edit.
    static void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf = false,
                                 const QString &displayField = QStringLiteral("NAME_"));
    // The index of the first column bound to the field (letter case
    // ignored), -1 when none.
    static int GetColIndexByFieldName(TcxGridDBTableView *view, const QString &fieldName);
    static void FocusFirstColumn(TcxGridDBTableView *view);
    static void FocusLastColumn(TcxGridDBTableView *view);
    static void SetColumnFocusing(TcxGridDBColumn *column, bool focusing);
    static void SetColumnFocusing(const QList<TcxGridDBColumn *> &columns, bool focusing);

    // A check column: values 1 and 0, a header that checks or clears every
    // row, the space key and a double click that toggle the selected rows.
    static constexpr int CheckColumnTag = 333;
    static void SetAsCheckColumn(TcxGridDBColumn *column);
    static void OnCheckColumnHeaderClick(TcxGridDBColumn *column);
    static void NewKeyDown(QObject *sender, int &key);
    static void NewEditKeyDown(QObject *sender, int &key);
    static void NewCellDblClick(TcxGridDBTableView *view);
};

TqzGridUtils &GridUtils();

void InitLookupColumn(TcxGridDBColumn *column, TqzSelectType selectType, bool onlyLeaf = false,
                      const QString &displayField = QStringLiteral("NAME_"));

// A grid: the number of its levels (views).
class TqzGridHelper
{
public:
    explicit TqzGridHelper(TcxGrid *grid) : m_grid(grid) {}
    int GetLevelCount() const;

private:
    TcxGrid *m_grid;
};

class TqzGridViewHelper
{
public:
    explicit TqzGridViewHelper(TcxGridDBTableView *view) : m_view(view) {}
    void BeginUpdate();
    void EndUpdate();
    void Invalidate();
    // The view's active filter as a data-table filter text (empty without
    // one): each "NOT LIKE" term becomes "(NOT (... LIKE ...))", "= NULL"
    // becomes " IS NULL" and each "<> NULL" term "(NOT (... IS NULL))";
    // quoted values are left as they are.
    QString GetViewFilterString() const;
    // The same rewriting of a filter text of the view's form.
    static QString ViewFilterToDataSetFilter(const QString &filterText);

protected:
    TcxGridDBTableView *m_view;
};

// Cells of a data-bound view by column caption, bound field or column
// (component) name. A record is a row of the view's data table (0 first),
// an item index a column's index in the view.
class TqzDBGridViewHelper : public TqzGridViewHelper
{
public:
    using TqzGridViewHelper::TqzGridViewHelper;
    TcxGridDBTableView *GetDBGridView() const { return m_view; }
    TDADataTable *GetDataController() const;
    int CurrentRecIndex() const;
    TDADatasetState GetEditState() const;
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Delete();

    // The first column (hidden ones too) of that caption, letter case
    // ignored; of that field; of that name. nullptr when none.
    TcxGridDBColumn *ItemByCaption(const QString &caption) const;
    TcxGridDBColumn *ItemByField(const QString &fieldName) const;
    TcxGridDBColumn *ItemByName(const QString &name) const;
    int IndexByCaption(const QString &caption) const;
    int IndexByField(const QString &fieldName) const;
    int IndexByName(const QString &name) const;

    // A cell; a write leaves the record being edited (Post ends it).
    // Without such an item a read answers null and a write does nothing.
    QVariant GetValue(int record, int itemIndex) const;
    void SetValue(int record, int itemIndex, const QVariant &value);
    QVariant GetValueByField(int record, const QString &fieldName) const;
    QVariant GetValueByName(int record, const QString &name) const;
    void SetValueByField(int record, const QString &fieldName, const QVariant &value);
    void SetValueByName(int record, const QString &name, const QVariant &value);
    // The same on the focused record.
    QVariant GetCurValue(int itemIndex) const { return GetValue(CurrentRecIndex(), itemIndex); }
    QVariant GetCurValueByField(const QString &fieldName) const { return GetValueByField(CurrentRecIndex(), fieldName); }
    QVariant GetCurValueByName(const QString &name) const { return GetValueByName(CurrentRecIndex(), name); }
    void SetCurValue(int itemIndex, const QVariant &value) { SetValue(CurrentRecIndex(), itemIndex, value); }
    void SetCurValueByField(const QString &fieldName, const QVariant &value)
    {
        SetValueByField(CurrentRecIndex(), fieldName, value);
    }
    void SetCurValueByName(const QString &name, const QVariant &value) { SetValueByName(CurrentRecIndex(), name, value); }
};
