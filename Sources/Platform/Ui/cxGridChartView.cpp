/*
 * Charts the rows of a data table as columns, bars, lines, areas or a pie, with a tool box below
 * to pick the diagram and customise it. The setters for data, series, diagram and value hints
 * store their value and call Refresh(), which drops the series and builds them again from the
 * table. The two axes outlive these rebuilds, and labelStep() thins out the category names to fit
 * the plot area. When that area changes enough to alter the step, another refresh is queued.
 * Choices made by the user in the selector or the dialog also emit Customized(); the plain setters
 * do not.
 */
#include "cxGridChartView.h"

#include "cxResourceStrings.h"

#include "DADataTable.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The order is also that of the selector's entries: fillSelector() and the selector's handler turn
// an index here into a combo box index and back. The handler's upper bound of 4 belongs to these
// five entries.
const TcxChartDiagram kDiagrams[] = {TcxChartDiagram::Column, TcxChartDiagram::Bar, TcxChartDiagram::Line,
                                     TcxChartDiagram::Area, TcxChartDiagram::Pie};

// The legend's places as the customisation window offers them.
const std::pair<TcxChartLegendPosition, const char *> kLegendPlaces[] = {
    {TcxChartLegendPosition::None, "scxGridChartPositionNone"},
    {TcxChartLegendPosition::Left, "scxGridChartPositionLeft"},
    {TcxChartLegendPosition::Top, "scxGridChartPositionTop"},
    {TcxChartLegendPosition::Right, "scxGridChartPositionRight"},
    {TcxChartLegendPosition::Bottom, "scxGridChartPositionBottom"},
};
// Runs parallel to kLegendPlaces: Customize() reads both with the same index, so order and length
// must match.
const char *const kLegendDefaults[] = {"None", "Left", "Top", "Right", "Bottom"};

// The default text is read as UTF-8 because some callers pass Chinese captions; the names are
// plain Latin-1.
QString kitText(const char *name, const char *defaultText)
{
    return cxGetResourceString(QString::fromLatin1(name), QString::fromUtf8(defaultText));
}

} // namespace

TcxGridChartView::TcxGridChartView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    chart->setMargins(QMargins(0, 0, 0, 0));
    m_view = new QChartView(chart, this);
    // Both axes start without an owner. Refresh() hands them to the chart when it first needs
    // them, and the destructor deals with the case where it never did.
    m_categoryAxis = new QCategoryAxis;
    // Puts each name at its category's own value, where the bars and points are, instead of in the
    // middle of an interval.
    m_categoryAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_valueAxis = new QValueAxis;
    // The categories are named anew once the room for them is known or
    // changed (after the event that changed it).
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        // Comparing the steps keeps this from going round for ever, since a refresh can itself
        // change the plot area. A pie has no category axis, and an empty list means there is
        // nothing to name.
        if (m_diagram != TcxChartDiagram::Pie && !m_categories.isEmpty() && labelStep(m_categories) != m_labelStep)
            QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
    });
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view, 1);

    // The tool box.
    auto *toolBox = new QHBoxLayout;
    toolBox->setContentsMargins(2, 2, 2, 2);
    m_customize = new QPushButton(kitText("scxGridChartToolBoxCustomizeButtonCaption", "Customize Chart"), this);
    m_customize->setObjectName(QStringLiteral("CustomizeButton"));
    connect(m_customize, &QPushButton::clicked, this, [this] { Customize(); });
    toolBox->addWidget(m_customize);
    toolBox->addStretch();
    m_selector = new QComboBox(this);
    m_selector->setObjectName(QStringLiteral("DiagramSelector"));
    m_selector->setToolTip(kitText("scxGridChartDiagramSelector", "Diagram Selector"));
    fillSelector();
    // The activated signal comes from the user's choice only, so the setCurrentIndex() call in
    // fillSelector() does not lead back here.
    connect(m_selector, &QComboBox::activated, this, [this](int index) {
        SetActiveDiagram(kDiagrams[std::clamp(index, 0, 4)]);
        emit Customized();
    });
    toolBox->addWidget(m_selector);
    layout->addLayout(toolBox);
    SetLegendPosition(m_legend);
}

TcxGridChartView::~TcxGridChartView()
{
    // An axis added to the chart belongs to it and goes with it; one that was never added, as when
    // only a pie was shown, has to be deleted here. The chart can still be asked, because child
    // widgets are destroyed later, in the QWidget destructor.
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(m_categoryAxis), static_cast<QAbstractAxis *>(m_valueAxis)})
        if (!Chart()->axes().contains(axis))
            delete axis;
}

QChart *TcxGridChartView::Chart() const
{
    return m_view->chart();
}

QString TcxGridChartView::DiagramCaption(TcxChartDiagram diagram)
{
    switch (diagram) {
    case TcxChartDiagram::Column:
        return kitText("scxGridChartColumnDiagramDisplayText", "Column");
    case TcxChartDiagram::Bar:
        return kitText("scxGridChartBarDiagramDisplayText", "Bar");
    case TcxChartDiagram::Line:
        return kitText("scxGridChartLineDiagramDisplayText", "Line");
    case TcxChartDiagram::Area:
        return kitText("scxGridChartAreaDiagramDisplayText", "Area");
    case TcxChartDiagram::Pie:
        return kitText("scxGridChartPieDiagramDisplayText", "Pie");
    }
    return QString();
}

void TcxGridChartView::fillSelector()
{
    m_selector->clear();
    for (TcxChartDiagram diagram : kDiagrams)
        m_selector->addItem(DiagramCaption(diagram));
    // The entry's index is the diagram's place in kDiagrams, so Line selects 2.
    m_selector->setCurrentIndex(int(std::find(std::begin(kDiagrams), std::end(kDiagrams), m_diagram) - kDiagrams));
}

void TcxGridChartView::SetSeries(const QList<TcxChartSeries> &series)
{
    m_series = series;
    Refresh();
}

void TcxGridChartView::SetSeriesVisible(int index, bool visible)
{
    // An index out of range is ignored, without a refresh.
    if (index < 0 || index >= m_series.size())
        return;
    m_series[index].Visible = visible;
    Refresh();
}

void TcxGridChartView::SetDataTable(TDADataTable *table)
{
    // A null table empties the chart, as Refresh() removes the old series before it looks at the
    // table.
    m_table = table;
    Refresh();
}

void TcxGridChartView::SetActiveDiagram(TcxChartDiagram diagram)
{
    m_diagram = diagram;
    // Brings the selector in line when the diagram is set from code and not by the selector
    // itself.
    fillSelector();
    Refresh();
}

void TcxGridChartView::SetLegendPosition(TcxChartLegendPosition position)
{
    m_legend = position;
    QLegend *legend = Chart()->legend();
    legend->setVisible(position != TcxChartLegendPosition::None);
    switch (position) {
    case TcxChartLegendPosition::Left:
        legend->setAlignment(Qt::AlignLeft);
        break;
    case TcxChartLegendPosition::Right:
        legend->setAlignment(Qt::AlignRight);
        break;
    case TcxChartLegendPosition::Bottom:
        legend->setAlignment(Qt::AlignBottom);
        break;
    // Top and None both land here; for None the alignment has no effect while the legend is
    // hidden.
    default:
        legend->setAlignment(Qt::AlignTop);
        break;
    }
}

void TcxGridChartView::SetValueHints(bool on)
{
    m_valueHints = on;
    // The hints are set on the series as they are built, so a change needs a rebuild.
    Refresh();
}

// A series of the line and area diagrams is kept while hidden (its legend
// entry goes with it); the others show the visible series only, a pie the
// first of them.
void TcxGridChartView::Refresh()
{
    QChart *chart = Chart();
    chart->removeAllSeries();
    // While this is empty the plot area handler does nothing, so hiding the axes below cannot
    // queue a refresh, nor can a later resize when the method returns early.
    m_categories.clear();
    // The two axes are the chart's for its life: made again on each
    // refresh, the drawings of a removed one could stay behind.
    m_categoryAxis->setVisible(false);
    m_valueAxis->setVisible(false);
    TDADataTable *rows = m_table;
    // Without a table, rows or the category field, the chart stays empty with its axes hidden.
    if (!rows || !rows->Active() || rows->IsEmpty() || !rows->FindField(CategoriesField))
        return;
    const int categoryField = rows->Fields().IndexOf(CategoriesField);
    QStringList categories;
    for (int row = 0; row < rows->RecordCount(); ++row) {
        const QVariant value = rows->RowValues(row).at(categoryField);
        categories << (CategoryText ? CategoryText(value) : value.toString());
    }
    // Each series' values, row by row (0 for a field the rows lack).
    QList<QList<double>> values;
    // Hidden series are read as well, so that values[s] always belongs to m_series[s].
    for (const TcxChartSeries &series : m_series) {
        const int field = rows->Fields().IndexOf(series.Field);
        QList<double> column;
        for (int row = 0; row < rows->RecordCount(); ++row)
            column << (field < 0 ? 0.0 : rows->RowValues(row).at(field).toDouble());
        values << column;
    }

    if (m_diagram == TcxChartDiagram::Pie) {
        for (qsizetype s = 0; s < m_series.size(); ++s) {
            if (!m_series[s].Visible)
                continue;
            auto *pie = new QPieSeries;
            pie->setName(m_series[s].Caption);
            // Zero and negative values get no slice: 5, 0, -2 and 3 give two slices, of 62.5 and
            // 37.5 percent. Rows with the same name stay separate slices.
            for (qsizetype row = 0; row < categories.size(); ++row)
                if (values[s][row] > 0)
                    pie->append(categories[row], values[s][row])->setLabelVisible(m_valueHints);
            chart->addSeries(pie);
            break;
        }
        return;
    }

    // The categories at 0, 1, 2 ... of an axis naming every step-th of
    // them (a name twice is named once).
    const bool across = m_diagram == TcxChartDiagram::Bar;
    const Qt::Alignment place = across ? Qt::AlignLeft : Qt::AlignBottom;
    // The axes are placed again only the first time or when switching between Bar and an upright
    // diagram. Both are taken out before either is added, since they swap sides and the chart does
    // not accept an axis it already has.
    if (!chart->axes().contains(m_categoryAxis) || m_categoryAxis->alignment() != place) {
        for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(m_categoryAxis), static_cast<QAbstractAxis *>(m_valueAxis)})
            if (chart->axes().contains(axis))
                chart->removeAxis(axis);
        chart->addAxis(m_categoryAxis, place);
        chart->addAxis(m_valueAxis, across ? Qt::AlignBottom : Qt::AlignLeft);
    }
    // The list and its step are both stored before the axis is touched, because the plot area
    // handler compares against them if the new labels shift the layout.
    m_categories = categories;
    m_labelStep = labelStep(categories);
    QCategoryAxis *categoryAxis = m_categoryAxis;
    for (const QString &label : categoryAxis->categoriesLabels())
        categoryAxis->remove(label);
    // Half a unit is left free at either end so that the outer bars are not cut: four categories
    // at 0 to 3 get the range -0.5 to 3.5. The old labels must be gone first, as the start value
    // would otherwise apply to the first of them.
    categoryAxis->setStartValue(-0.5);
    categoryAxis->setRange(-0.5, double(categories.size()) - 0.5);
    // Ten categories with a step of 3 are named at 0, 3, 6 and 9; the ones between keep their bars
    // or points.
    for (qsizetype i = 0; i < categories.size(); i += m_labelStep)
        if (!categoryAxis->categoriesLabels().contains(categories[i]))
            categoryAxis->append(categories[i], double(i));
    QValueAxis *valueAxis = m_valueAxis;
    categoryAxis->setVisible(true);
    valueAxis->setVisible(true);
    // Starting both at 0 keeps the zero line in view: values from 20 to 50 give 0 to 50, and -5 to
    // -1 give -5 to 0. If all are 0, the range becomes 0 to 1, so it is never empty.
    double low = 0;
    double high = 0;
    for (qsizetype s = 0; s < m_series.size(); ++s) {
        if (!m_series[s].Visible)
            continue;
        for (double v : values[s]) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    valueAxis->setRange(low, high > low ? high : low + 1);

    if (m_diagram == TcxChartDiagram::Column || across) {
        QAbstractBarSeries *bars = across ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                          : static_cast<QAbstractBarSeries *>(new QBarSeries);
        for (qsizetype s = 0; s < m_series.size(); ++s) {
            if (!m_series[s].Visible)
                continue;
            auto *set = new QBarSet(m_series[s].Caption);
            for (double v : values[s])
                *set << v;
            bars->append(set);
        }
        bars->setLabelsVisible(m_valueHints);
        // The series must be in the chart before its axes are attached; the line and area branch
        // keeps the same order.
        chart->addSeries(bars);
        bars->attachAxis(categoryAxis);
        bars->attachAxis(valueAxis);
        return;
    }
    for (qsizetype s = 0; s < m_series.size(); ++s) {
        auto *line = new QLineSeries;
        line->setName(m_series[s].Caption);
        // The row number is the x value, which matches the positions of the names on the category
        // axis.
        for (qsizetype row = 0; row < values[s].size(); ++row)
            line->append(double(row), values[s][row]);
        line->setPointLabelsVisible(m_valueHints);
        QAbstractSeries *shown = line;
        if (m_diagram == TcxChartDiagram::Area) {
            // The line becomes the upper edge of the area, and only the area is added to the
            // chart, so name and hints are set on it too.
            auto *area = new QAreaSeries(line);
            area->setName(m_series[s].Caption);
            area->setPointLabelsVisible(m_valueHints);
            shown = area;
        }
        chart->addSeries(shown);
        shown->attachAxis(categoryAxis);
        shown->attachAxis(valueAxis);
        shown->setVisible(m_series[s].Visible);
    }
}

// Tells how many categories one name has to stand for. With 600 pixels of room, a widest name of
// 70 and a gap of 10, seven names fit, so 20 categories give (20 + 6) / 7 = 3. The result is at
// least 1, which the naming loop in Refresh() needs to move on.
int TcxGridChartView::labelStep(const QStringList &categories) const
{
    if (categories.isEmpty())
        return 1;
    // Measured as the axis draws them: its labels' font is not the chart's.
    const QFontMetrics metrics(m_categoryAxis->labelsFont());
    const bool across = m_diagram == TcxChartDiagram::Bar;
    int widest = 0;
    // Along a vertical axis the names are stacked, so the line height counts and not the width.
    for (const QString &category : categories)
        widest = std::max(widest, across ? metrics.height() : metrics.horizontalAdvance(category));
    // The value axis's labels and the chart's margins take the rest.
    const QRectF plot = Chart()->plotArea();
    // Before the chart is first laid out its plot area may be empty; the widget's size less 60
    // then serves as an estimate.
    const double room = across ? (plot.height() > 0 ? plot.height() : m_view->height() - 60.0)
                               : (plot.width() > 0 ? plot.width() : m_view->width() - 60.0);
    const double each = widest + metrics.horizontalAdvance(QStringLiteral("  "));
    // At least one name is taken to fit, which avoids a division by zero when the room is very
    // small or negative.
    const int fit = std::max(1, int(room / each));
    return int((categories.size() + fit - 1) / fit);
}

// Edits copies of the settings in a modal dialog and writes them back only on OK, so Cancel leaves
// the chart as it was.
void TcxGridChartView::Customize()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ChartCustomization"));
    dialog.setWindowTitle(m_customize->text());
    auto *layout = new QVBoxLayout(&dialog);
    auto *pages = new QTabWidget(&dialog);
    layout->addWidget(pages);

    auto *series = new QListWidget;
    series->setObjectName(QStringLiteral("Series"));
    // Item i stands for m_series[i]; the loop after the dialog relies on this order.
    for (const TcxChartSeries &s : m_series) {
        auto *item = new QListWidgetItem(s.Caption, series);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(s.Visible ? Qt::Checked : Qt::Unchecked);
    }
    pages->addTab(series, kitText("scxGridChartCustomizationFormSeriesPageCaption", "Series"));

    auto *options = new QWidget;
    auto *form = new QFormLayout(options);
    auto *legend = new QComboBox(options);
    legend->setObjectName(QStringLiteral("LegendPosition"));
    for (size_t i = 0; i < std::size(kLegendPlaces); ++i) {
        legend->addItem(kitText(kLegendPlaces[i].second, kLegendDefaults[i]));
        if (kLegendPlaces[i].first == m_legend)
            legend->setCurrentIndex(int(i));
    }
    form->addRow(kitText("scxGridChartLegend", "Legend") + QStringLiteral(" ") + kitText("scxGridChartPosition", "Position"),
                 legend);
    auto *hints = new QCheckBox(kitText("scxGridChartValueHints", "Value Hints"), options);
    hints->setObjectName(QStringLiteral("ValueHints"));
    hints->setChecked(m_valueHints);
    form->addRow(hints);
    pages->addTab(options, kitText("scxGridChartCustomizationFormOptionsPageCaption", "Options"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(kitText("cxSEditButtonOK", "确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(kitText("cxSEditButtonCancel", "取消"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both counts are checked because the series could be replaced while the dialog runs its own
    // event loop.
    for (int i = 0; i < series->count() && i < m_series.size(); ++i)
        m_series[i].Visible = series->item(i)->checkState() == Qt::Checked;
    SetLegendPosition(kLegendPlaces[std::clamp(legend->currentIndex(), 0, int(std::size(kLegendPlaces)) - 1)].first);
    // Set directly, like the visible flags above, so that the single Refresh() below covers all
    // the changes.
    m_valueHints = hints->isChecked();
    Refresh();
    // Comes last, so a receiver finds the new settings already in place.
    emit Customized();
}
