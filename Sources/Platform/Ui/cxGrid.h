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

#include "cxLookAndFeels.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

#include <functional>

class TDADataTable;
class TcxCustomEditProperties;
class TcxGridDBTableView;
class TcxStyle;
class QLabel;

enum class TcxSummaryKind { None, Sum, Count };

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

private:
    QString m_caption;
    bool m_visible = true;
    TcxCustomEditProperties *m_properties = nullptr;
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

    // Rows: the data table's rows in order.
    int RecordCount() const;
    int FocusedRowIndex() const;
    // Focuses the row and makes it the data table's current row.
    void SetFocusedRowIndex(int row);
    int SelectedRowCount() const;
    int SelectedRowIndex(int index) const;
    void SelectAll();
    void SelectRow(int row, bool add = true);
    void ClearSelection();
    // The value of a row's field in the column (null when unbound).
    QVariant Value(int row, const TcxGridDBColumn *column) const;

    // Many changes: the view shows them once at the end.
    void BeginUpdate();
    void EndUpdate();

    // Row indicator: its visibility and width.
    bool ShowIndicator() const;
    void SetShowIndicator(bool show);
    int IndicatorWidth() const { return m_indicatorWidth; }
    void SetIndicatorWidth(int width);
    // The text drawn in a row's indicator cell (none: empty).
    std::function<QString(int row)> OnDrawIndicatorCell;

    void SetMultiSelect(bool on);
    bool MultiSelect() const { return m_multiSelect; }
    bool CellSelect = true;
    bool PullFocusing = false;

    // Footer: the sums of the columns that have a footer kind.
    void SetShowFooter(bool show);
    bool ShowFooter() const { return m_showFooter; }
    QString FooterText(const TcxGridDBColumn *column) const;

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

    // The text an empty view shows: the kit's text "scxGridNoDataInfoText".
    static QString NoDataText();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TcxGridDBColumn;
    class Model;
    void columnChanged();
    void tableChanged();
    void refreshFooter();

    Model *m_model;
    QList<TcxGridDBColumn *> m_columns;
    int m_indicatorWidth = 12;
    bool m_multiSelect = false;
    bool m_showFooter = false;
    int m_rowHeight = 0;
    int m_updates = 0;
    QLabel *m_footer = nullptr;
};

class TcxGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGrid(QWidget *parent = nullptr);
    TcxGridDBTableView *CreateView();
    QList<TcxGridDBTableView *> Views() const { return m_views; }
    TcxGridDBTableView *FocusedView() const;
    TcxLookAndFeel LookAndFeel;

private:
    QList<TcxGridDBTableView *> m_views;
};

// The grid a widget belongs to (as the view, its viewport, or an in-place
// editor inside it), or nullptr.
TcxGrid *cxGridOf(const QWidget *widget);
// The view a widget is (or is inside), or nullptr.
TcxGridDBTableView *cxGridViewOf(const QWidget *widget);
