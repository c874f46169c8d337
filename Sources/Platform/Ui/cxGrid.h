#pragma once
// The kit's grid: a table view over a data table (TDADataTable) with
// columns bound to fields, a row indicator, footer sums, colour styles for
// even, odd and selected rows, cell hints and multi-select. A grid
// (TcxGrid) holds its views; the view is the grid's site, in which
// in-place editors open.
//
//     TcxGrid grid(form);
//     TcxGridDBTableView *view = grid.CreateView();
//     view->SetDataTable(&goods);
//     view->CreateColumn("NAME_", "名称");

#include "cxFilter.h"
#include "cxGridLevel.h"
#include "cxImageList.h"
#include "cxLookAndFeels.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

#include <functional>

class TDADataTable;
class TcxCustomEditProperties;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;
class TcxEditRepositorySpinItem;
class TcxStyle;
class QLabel;
class TcxGridFooter;
class QMenu;
class QTabBar;

enum class TcxSummaryKind { None, Sum, Count };
enum class TcxSortOrder { None, Ascending, Descending };

// The colours a cell is drawn with; a draw hook may change them (invalid:
// the view's own).
struct TcxCustomDrawCellInfo
{
    QColor Color;
    QColor TextColor;
    bool Bold = false;
};

class TcxGridDBColumn : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridDBColumn(TcxGridDBTableView *view);
    ~TcxGridDBColumn() override;

    TcxGridDBTableView *GridView() const;
    int Index() const;

    QString FieldName;
    int Tag = 0;
    int HeaderImageIndex = -1;
    bool Focusing = true;
    bool Filtering = true;
    bool Sorting = true;
    TcxSummaryKind FooterKind = TcxSummaryKind::None;
    QString FooterFormat;
    // Changes what a row adds to the column's sum (given the cell's value).
    std::function<void(int row, QVariant &value)> OnSummary;
    // Runs when the column's header is clicked.
    std::function<void(TcxGridDBColumn *)> OnHeaderClick;
    // Chooses the edit properties of a row's in-place editor (starting from
    // the column's own); the properties stay their owner's.
    std::function<void(TcxGridDBColumn *, int row, TcxCustomEditProperties *&properties)> OnGetPropertiesForEdit;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    int Width() const;
    void SetWidth(int width);

    // The column's edit properties (null: plain text), owned.
    TcxCustomEditProperties *Properties() const { return m_properties; }
    void SetProperties(TcxCustomEditProperties *properties);
    // The class name of the properties ("" when none).
    QString PropertiesClassName() const;
    // Shared edit settings from the repository (not owned); read before the
    // column's own properties.
    TcxEditRepositorySpinItem *RepositoryItem = nullptr;
    // A setting of the repository item, else of the column's properties,
    // by name ("DisplayFormat", "MinValue", "ReadOnly" ...); null when
    // neither has it.
    QVariant GetPropertyValue(const QString &name) const;

    // Horizontal alignment of the cells: the properties' when the column
    // has some, else the column's own (its field's).
    TcxAlignmentHorz Alignment() const;
    void SetAlignment(TcxAlignmentHorz alignment);

    // The position among the view's columns; setting it moves the column.
    void SetIndex(int index);

    // Sorting: the order, and the place among the view's sorted columns
    // (-1 when not sorted). Setting an order appends the column to them.
    TcxSortOrder SortOrder() const { return m_sortOrder; }
    void SetSortOrder(TcxSortOrder order);
    int SortIndex() const;

    // The band the column sits in (banded views), -1 for none.
    int BandIndex = -1;

    // A column without a field holds values of its own, one per record,
    // kept by the record's key (the view's KeyFieldNames), so that they
    // follow their rows through sorting and filtering.
    bool IsUnbound() const { return FieldName.isEmpty(); }

private:
    friend class TcxGridDBTableView;
    QHash<QString, QVariant> m_unboundValues; // by record key
    QString m_caption;
    bool m_visible = true;
    TcxAlignmentHorz m_alignment = TcxAlignmentHorz::Left;
    TcxSortOrder m_sortOrder = TcxSortOrder::None;
    TcxCustomEditProperties *m_properties = nullptr;
};

// A cell of the footer: the column's summary text and where it shows, in
// the footer's coordinates (under the column's header section).
struct TcxGridFooterCell
{
    TcxGridDBColumn *column = nullptr;
    QString text;
    QRect rect;
};

class TcxGridDBTableView : public QTableView
{
    Q_OBJECT
public:
    explicit TcxGridDBTableView(QWidget *parent = nullptr);
    ~TcxGridDBTableView() override;

    // The data table shown (not owned); nullptr shows nothing.
    void SetDataTable(TDADataTable *table);
    TDADataTable *DataTable() const;

    TcxGridDBColumn *CreateColumn(const QString &fieldName = QString(), const QString &caption = QString());
    int ColumnCount() const { return int(m_columns.size()); }
    TcxGridDBColumn *Column(int index) const { return m_columns.value(index); }
    TcxGridDBColumn *GetColumnByFieldName(const QString &fieldName) const;
    // The column that has the focus (nullptr when none).
    TcxGridDBColumn *FocusedColumn() const;
    void SetFocusedColumn(TcxGridDBColumn *column);

    // Rows: the data table's rows that pass the view's filter, in the
    // order of the sorted columns (else the table's order).
    int RecordCount() const;
    // The data table's row (0-based) shown as a view row, and back (-1
    // when it is not shown).
    int RecordIndex(int row) const;
    int RowIndexOfRecord(int record) const;
    int FocusedRowIndex() const;
    // Focuses the row and makes it the data table's current row.
    void SetFocusedRowIndex(int row);
    int SelectedRowCount() const;
    int SelectedRowIndex(int index) const;
    // The selected rows (every column of the row selected), in ascending
    // order; a loop over many selected rows asks this once.
    QList<int> SelectedRows() const;
    void SelectAll();
    void SelectRow(int row, bool add = true);
    void ClearSelection();
    // The value of a row's field in the column; an unbound column's own
    // value of the row (null when it has none or the view has no key).
    QVariant Value(int row, const TcxGridDBColumn *column) const;
    // Sets an unbound column's value of a row; false for a bound column or
    // a view without a key.
    bool SetUnboundValue(int row, TcxGridDBColumn *column, const QVariant &value);
    // The data controller's key: the field(s) that tell records apart,
    // separated by ';'. Unbound columns keep their values by it.
    QString KeyFieldNames;

    // Many changes: the view shows them once at the end.
    void BeginUpdate();
    void EndUpdate();
    // How many BeginUpdate are not ended yet.
    int UpdateCount() const { return m_updates; }

    // Row indicator: its visibility and width.
    bool ShowIndicator() const;
    void SetShowIndicator(bool show);
    int IndicatorWidth() const { return m_indicatorWidth; }
    void SetIndicatorWidth(int width);
    // The text drawn in a row's indicator cell (none: empty).
    std::function<QString(int row)> OnDrawIndicatorCell;

    // A row the data table is inserting shows as the last row, and edits
    // of it stay unposted (off: only posted rows show).
    bool ShowInsertingRow = false;

    void SetMultiSelect(bool on);
    bool MultiSelect() const { return m_multiSelect; }
    bool CellSelect = true;
    bool PullFocusing = false;
    // Enter moves to the next cell as Tab does, opening its editor (an
    // in-place editor commits its value first; a memo keeps Enter for its
    // lines). Off: Enter commits and stays.
    bool GoToNextCellOnEnter = false;

    // Footer: the sums of the columns that have a footer kind, over the
    // rows shown; the value is null for a column without one.
    void SetShowFooter(bool show);
    bool ShowFooter() const { return m_showFooter; }
    QString FooterText(const TcxGridDBColumn *column) const;
    QVariant FooterValue(const TcxGridDBColumn *column) const;
    // The footer's cells as they show: the shown columns with a footer
    // kind, left to right.
    QList<TcxGridFooterCell> FooterCells() const;

    // Sorted columns in sort order.
    int SortedItemCount() const { return int(m_sorted.size()); }
    TcxGridDBColumn *SortedItem(int index) const { return m_sorted.value(index); }
    void ClearSorting();

    // The data controller's filter; after changing its conditions directly
    // call Filter().Changed() so the rows are filtered again.
    TcxDataFilterCriteria &Filter() { return m_filter; }
    const TcxDataFilterCriteria &Filter() const { return m_filter; }
    // The header's menu for a column's condition (a right click on the
    // header opens it): "(全部)" clears it, "(空白)" and "(非空白)" test
    // for blanks, each value of the column sets "=", and "(自定义...)" asks
    // an operator and a value (OnAskFilterCondition; the view's own dialog
    // when unset).
    QMenu *CreateFilterMenu(TcxGridDBColumn *column, QWidget *parent);
    std::function<bool(TcxGridDBColumn *, TcxFilterOperatorKind &op, QVariant &value)> OnAskFilterCondition;

    // Per-cell draw hook for colours.
    std::function<void(TcxGridDBTableView *, TcxGridDBColumn *, int row, TcxCustomDrawCellInfo &)> OnCustomDrawCell;

    TcxStyle *ContentEven = nullptr;
    TcxStyle *ContentOdd = nullptr;
    TcxStyle *Selection = nullptr;
    void SetDataRowHeight(int height);
    int DataRowHeight() const { return m_rowHeight; }
    TcxLookAndFeel LookAndFeel;

    // Cell hints: the text and the rectangle of a cell's hint.
    std::function<void(TcxGridDBTableView *, TcxGridDBColumn *, int row, QString &hint, QRect &rect, bool &multiLine)>
        OnGetCellHint;
    // The hint of a cell as OnGetCellHint gives it (empty without one).
    QString CellHint(int row, TcxGridDBColumn *column, QRect *rect = nullptr) const;

    // Runs after the data table changed.
    std::function<void(TcxGridDBTableView *)> OnDataChanged;
    // Key presses in the view and in its in-place editors; a handler sets
    // the key to 0 when it took it.
    std::function<void(QObject *sender, int &key)> OnKeyDown;
    std::function<void(QObject *sender, int &key)> OnEditKeyDown;
    std::function<void(TcxGridDBTableView *)> OnCellDblClick;

    // Repaints (the kit's Invalidate).
    void Invalidate();
    // Sorts and filters the rows again.
    void RefreshRows();

signals:
    // The user changed a column's width or dragged it to another place.
    void ColumnSizeChanged(TcxGridDBColumn *column);
    void ColumnPosChanged(TcxGridDBColumn *column);

public:

    // The text an empty view shows: the kit's text "scxGridNoDataInfoText".
    static QString NoDataText();

protected:
    // Whether the column's section shows (banded views also ask its band).
    virtual bool columnShown(const TcxGridDBColumn *column) const { return column->Visible(); }
    // Ties the horizontal header's clicks, resizes, moves and menu to the
    // view; again after the header is replaced.
    void connectHeader();
    void columnChanged();
    void paintEvent(QPaintEvent *event) override;
    // The footer stays below the rows.
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TcxGridDBColumn;
    class Model;
    void sectionMoved(int logical, int from, int to);
    // Enter with GoToNextCellOnEnter: the open editor (if any) commits and
    // the next cell is focused; false when Enter is not to move.
    bool goToNextCell(QObject *source);
    void askFilter(TcxGridDBColumn *column);
    void tableChanged();
    void refreshFooter();
    void placeFooter();

    Model *m_model;
    QList<TcxGridDBColumn *> m_columns;
    int m_indicatorWidth = 12;
    bool m_multiSelect = false;
    bool m_showFooter = false;
    int m_rowHeight = 0;
    int m_updates = 0;
    TcxGridFooter *m_footer = nullptr;
    QList<TcxGridDBColumn *> m_sorted;
    TcxDataFilterCriteria m_filter;
    bool m_settingWidth = false;
};

class TcxGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGrid(QWidget *parent = nullptr);
    TcxGridDBTableView *CreateView();
    TcxGridDBBandedTableView *CreateBandedView();
    QList<TcxGridDBTableView *> Views() const { return m_views; }
    // The view the user works in: the active level's, else the shown one.
    TcxGridDBTableView *FocusedView() const;
    TcxLookAndFeel LookAndFeel;

    // Levels, each showing one of the grid's views. Without levels the
    // first view shows. The first shown level is active until another is
    // chosen; only the active level's view shows.
    TcxGridLevel *CreateLevel(TcxGridDBTableView *view = nullptr, const QString &caption = QString());
    QList<TcxGridLevel *> Levels() const { return m_levels; }
    TcxGridLevel *LevelByName(const QString &name) const;
    TcxGridLevel *ActiveLevel() const { return m_active; }
    // Makes the level active and shows its view (a hidden level is not
    // taken); OnActiveTabChanged runs when the active level changed.
    void SetActiveLevel(TcxGridLevel *level);
    std::function<void(TcxGrid *, TcxGridLevel *)> OnActiveTabChanged;
    // The level tabs above the views, one per shown level, shown while
    // more than one level is; clicking a tab activates its level.
    QTabBar *LevelTabs() const { return m_tabs; }
    // The images of the level tabs (not owned).
    void SetImages(TcxImageList *images);

private:
    friend class TcxGridLevel;
    void addView(TcxGridDBTableView *view);
    // Tabs and shown views again after a level or the active level changed.
    void levelsChanged();
    QList<TcxGridDBTableView *> m_views;
    QList<TcxGridLevel *> m_levels;
    QPointer<TcxGridLevel> m_active;
    QPointer<TcxImageList> m_images;
    QTabBar *m_tabs = nullptr;
    bool m_syncingTabs = false;
};

// The grid a widget belongs to (as the view, its viewport, or an in-place
// editor inside it), or nullptr.
TcxGrid *cxGridOf(const QWidget *widget);
// The view a widget is (or is inside), or nullptr.
TcxGridDBTableView *cxGridViewOf(const QWidget *widget);
