#include "cxGrid.h"

#include "cxEdit.h"
#include "cxFormatFloat.h"
#include "cxResourceStrings.h"
#include "cxStyles.h"

#include "DADataTable.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QEvent>
#include <QtWidgets/QStyledItemDelegate>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

// The data table seen as a Qt model: one row per table row, one column per
// grid column. Values are read live, the row being edited from the table's
// edit buffer; the table's change notices reset the model.
class TcxGridDBTableView::Model : public QAbstractTableModel
{
public:
    explicit Model(TcxGridDBTableView *view) : QAbstractTableModel(view), m_view(view) {}
    ~Model() override { detach(); }

    void attach(TDADataTable *table)
    {
        detach();
        beginResetModel();
        m_table = table;
        if (m_table)
            m_listener = m_table->AddDataListener([this] { m_view->tableChanged(); }, [this] { tableGone(); });
        m_rows = rowCount();
        endResetModel();
    }
    // The table was destroyed before the view: the view shows nothing.
    void tableGone()
    {
        beginResetModel();
        m_table = nullptr;
        m_listener = 0;
        m_rows = 0;
        endResetModel();
    }
    void detach()
    {
        if (m_table && m_listener)
            m_table->RemoveDataListener(m_listener);
        m_listener = 0;
        m_table = nullptr;
    }
    void reset()
    {
        beginResetModel();
        m_rows = rowCount();
        endResetModel();
    }
    // Values changed but not the rows: open editors, focus and selection
    // stay.
    bool refreshValues()
    {
        if (rowCount() != m_rows)
            return false;
        if (m_rows > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, qMax(m_rows - 1, 0));
        return true;
    }
    TDADataTable *table() const { return m_table; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_table || !m_table->Active() ? 0 : m_table->RecordCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_view->ColumnCount();
    }

    QVariant value(int row, const TcxGridDBColumn *column) const
    {
        if (!m_table || !column || row < 0 || row >= m_table->RecordCount())
            return QVariant();
        const int field = m_table->Fields().IndexOf(column->FieldName);
        if (field < 0)
            return QVariant();
        const bool editing = m_table->State() == TDADatasetState::Edit || m_table->State() == TDADatasetState::Insert;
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
            if (check)
                return QVariant();
            return column->Properties() ? column->Properties()->DisplayText(v) : (v.isNull() ? QString() : v.toString());
        case Qt::EditRole:
            return v;
        case Qt::CheckStateRole:
            if (check)
                return check->IsChecked(v) ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        case Qt::ToolTipRole:
            return m_view->CellHint(index.row(), column);
        case Qt::BackgroundRole: {
            TcxStyle *style = index.row() % 2 == 0 ? m_view->ContentEven : m_view->ContentOdd;
            return style && style->Color.isValid() ? QVariant(style->Color) : QVariant();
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
        if (column && column->Focusing && !(column->Properties() && column->Properties()->ReadOnly))
            f |= Qt::ItemIsEditable;
        if (column && qobject_cast<TcxCheckBoxProperties *>(column->Properties()))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TcxGridDBColumn *column = m_view->Column(index.column());
        if (!m_table || !column)
            return false;
        TDAField *field = m_table->FindField(column->FieldName);
        if (!field)
            return false;
        QVariant v = value;
        if (role == Qt::CheckStateRole) {
            auto *check = qobject_cast<TcxCheckBoxProperties *>(column->Properties());
            if (!check)
                return false;
            v = value.toInt() == Qt::Checked ? check->ValueChecked : check->ValueUnchecked;
        } else if (role != Qt::EditRole) {
            return false;
        }
        m_table->SetRecNo(index.row() + 1);
        m_table->Edit();
        field->SetValue(v);
        m_table->Post();
        return true;
    }

private:
    TcxGridDBTableView *m_view;
    TDADataTable *m_table = nullptr;
    int m_listener = 0;
    int m_rows = 0;
};

namespace {

// In-place editors come from the column's properties where they make one.
class EditorDelegate : public QStyledItemDelegate
{
public:
    EditorDelegate(TcxGridDBTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (TcxGridDBColumn *column = m_view->Column(index.column())) {
            TcxCustomEditProperties *properties = column->Properties();
            if (column->OnGetPropertiesForEdit)
                column->OnGetPropertiesForEdit(column, index.row(), properties);
            if (properties) {
                if (TcxCustomEdit *edit = properties->CreateEditor(parent))
                    return edit;
            }
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<TcxCustomEdit *>(editor))
            edit->SetEditValue(index.data(Qt::EditRole));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<TcxCustomEdit *>(editor)) {
            if (edit->EditValue() != index.data(Qt::EditRole))
                model->setData(index, edit->EditValue(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    TcxGridDBTableView *m_view;
};

} // namespace

TcxGridDBColumn::TcxGridDBColumn(TcxGridDBTableView *view) : QObject(view) {}

TcxGridDBColumn::~TcxGridDBColumn() = default;

TcxGridDBTableView *TcxGridDBColumn::GridView() const
{
    return static_cast<TcxGridDBTableView *>(parent());
}

int TcxGridDBColumn::Index() const
{
    return int(GridView()->m_columns.indexOf(const_cast<TcxGridDBColumn *>(this)));
}

void TcxGridDBColumn::SetCaption(const QString &caption)
{
    m_caption = caption;
    GridView()->columnChanged();
}

void TcxGridDBColumn::SetVisible(bool visible)
{
    m_visible = visible;
    GridView()->setColumnHidden(Index(), !visible);
}

int TcxGridDBColumn::Width() const
{
    return GridView()->columnWidth(Index());
}

void TcxGridDBColumn::SetWidth(int width)
{
    GridView()->setColumnWidth(Index(), width);
}

void TcxGridDBColumn::SetProperties(TcxCustomEditProperties *properties)
{
    if (properties == m_properties)
        return;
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
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (TcxGridDBColumn *column = Column(section); column && column->OnHeaderClick)
            column->OnHeaderClick(column);
    });
    viewport()->installEventFilter(this);
}

TcxGridDBTableView::~TcxGridDBTableView()
{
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
    const int row = qMax(FocusedRowIndex(), 0);
    if (column && RecordCount() > 0)
        setCurrentIndex(m_model->index(row, column->Index()));
}

int TcxGridDBTableView::RecordCount() const
{
    return m_model->rowCount();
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
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    if (TDADataTable *table = DataTable(); table && table->RecNo() != row + 1)
        table->SetRecNo(row + 1);
}

int TcxGridDBTableView::SelectedRowCount() const
{
    return int(selectionModel()->selectedRows().size());
}

int TcxGridDBTableView::SelectedRowIndex(int index) const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return index >= 0 && index < rows.size() ? rows.at(index).row() : -1;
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

void TcxGridDBTableView::BeginUpdate()
{
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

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

QString TcxGridDBTableView::FooterText(const TcxGridDBColumn *column) const
{
    if (!column || column->FooterKind == TcxSummaryKind::None)
        return QString();
    double result = 0;
    for (int row = 0; row < RecordCount(); ++row) {
        if (column->FooterKind == TcxSummaryKind::Count)
            result += 1;
        else
            result += Value(row, column).toDouble();
    }
    return column->FooterFormat.isEmpty() ? cxRoundedText(result, 15) : cxFormatFloat(column->FooterFormat, result);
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
        m_footer = new QLabel(this);
        m_footer->setObjectName(QStringLiteral("Footer"));
        setViewportMargins(0, 0, 0, fontMetrics().height() + 6);
    }
    QStringList parts;
    for (TcxGridDBColumn *column : m_columns) {
        if (column->FooterKind != TcxSummaryKind::None)
            parts << column->Caption() + u' ' + FooterText(column);
    }
    m_footer->setText(parts.join(QStringLiteral("    ")));
    m_footer->setGeometry(0, height() - fontMetrics().height() - 6, width(), fontMetrics().height() + 6);
    m_footer->show();
}

void TcxGridDBTableView::SetDataRowHeight(int height)
{
    m_rowHeight = height;
    if (height > 0)
        verticalHeader()->setDefaultSectionSize(height);
}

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

void TcxGridDBTableView::columnChanged()
{
    m_model->reset();
    for (TcxGridDBColumn *column : m_columns)
        setColumnHidden(column->Index(), !column->Visible());
}

void TcxGridDBTableView::tableChanged()
{
    if (m_updates > 0)
        return;
    if (m_model->refreshValues()) {
        if (TDADataTable *table = DataTable(); table && table->RecNo() > 0 && table->RecNo() - 1 != FocusedRowIndex()) {
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            selectionModel()->setCurrentIndex(m_model->index(table->RecNo() - 1, column), QItemSelectionModel::NoUpdate);
        }
        refreshFooter();
        if (OnDataChanged)
            OnDataChanged(this);
        return;
    }
    const int row = FocusedRowIndex();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    QList<int> selected;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        selected << index.row();
    m_model->reset();
    // The reset drops the focus and the selection: the table's current row
    // is focused again, and the rows selected before stay selected.
    if (TDADataTable *table = DataTable(); table && table->RecNo() > 0)
        selectionModel()->setCurrentIndex(m_model->index(table->RecNo() - 1, column), QItemSelectionModel::NoUpdate);
    else if (row >= 0 && row < RecordCount())
        selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
    for (int r : selected) {
        if (r < RecordCount())
            selectionModel()->select(m_model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    refreshFooter();
    if (OnDataChanged)
        OnDataChanged(this);
}

void TcxGridDBTableView::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(this, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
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
    if (current.isValid() && current.row() != previous.row()) {
        if (TDADataTable *table = DataTable(); table && table->Active() && table->RecNo() != current.row() + 1
                                                && current.row() < table->RecordCount())
            table->SetRecNo(current.row() + 1);
    }
}

// Key presses of in-place editors reach the edit key-down handler.
bool TcxGridDBTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress && watched != viewport() && OnEditKeyDown) {
        int key = static_cast<QKeyEvent *>(event)->key();
        OnEditKeyDown(watched, key);
        if (key == 0)
            return true;
    }
    return QTableView::eventFilter(watched, event);
}

TcxGrid::TcxGrid(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TcxGridDBTableView *TcxGrid::CreateView()
{
    auto *view = new TcxGridDBTableView(this);
    layout()->addWidget(view);
    view->setVisible(m_views.isEmpty());
    m_views << view;
    return view;
}

TcxGridDBTableView *TcxGrid::FocusedView() const
{
    for (TcxGridDBTableView *view : m_views) {
        if (view->isVisible())
            return view;
    }
    return m_views.value(0);
}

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
    if (RecordCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, NoDataText());
}
