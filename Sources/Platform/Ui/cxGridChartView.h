#pragma once
// The grid kit's chart view: a data table's rows as a chart, the categories
// from one field and a series from each value field, in one of the kit's
// diagrams (column, bar, line, area, pie), with a legend and a tool box
// below: the customise button (the customisation window: which series show,
// where the legend stands, value hints) and the diagram selector.
//
//     auto *chart = new TcxGridChartView(parent);
//     chart->CategoriesField = "BILLDATE";
//     chart->SetSeries({{"SALEINCOME", "销售收入"}, {"FEEOUTCOME", "费用支出", false}});
//     chart->SetDataTable(&rows);        // shown again by Refresh()
//
// The captions are the kit's texts ("定制图表", "折线图", ... through
// cxGetResourceString).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>

class QCategoryAxis;
class QChart;
class QChartView;
class QComboBox;
class QPushButton;
class QValueAxis;
class TDADataTable;

enum class TcxChartDiagram { Column, Bar, Line, Area, Pie };
// Where the legend stands; None hides it.
enum class TcxChartLegendPosition { None, Left, Top, Right, Bottom };

struct TcxChartSeries
{
    QString Field;
    QString Caption;
    bool Visible = true;
};

class TcxGridChartView : public QWidget
{
    Q_OBJECT
public:
    explicit TcxGridChartView(QWidget *parent = nullptr);
    ~TcxGridChartView() override;

    // The field whose values name the categories, and their text (the
    // value's own text when unset).
    QString CategoriesField;
    std::function<QString(const QVariant &)> CategoryText;

    const QList<TcxChartSeries> &Series() const { return m_series; }
    void SetSeries(const QList<TcxChartSeries> &series);
    void SetSeriesVisible(int index, bool visible);

    // The rows shown (not owned); nullptr or a closed table shows none.
    void SetDataTable(TDADataTable *table);
    TDADataTable *DataTable() const { return m_table; }
    // Draws the chart again from the rows.
    void Refresh();

    TcxChartDiagram ActiveDiagram() const { return m_diagram; }
    void SetActiveDiagram(TcxChartDiagram diagram);
    // The diagram's caption ("柱形图", "条形图", "折线图", "面积图", "饼图").
    static QString DiagramCaption(TcxChartDiagram diagram);

    TcxChartLegendPosition LegendPosition() const { return m_legend; }
    void SetLegendPosition(TcxChartLegendPosition position);
    // Each point's value written beside it.
    bool ValueHints() const { return m_valueHints; }
    void SetValueHints(bool on);

    // The tool box's customise button and diagram selector.
    QPushButton *CustomizeButton() const { return m_customize; }
    QComboBox *DiagramSelector() const { return m_selector; }
    QChartView *ChartView() const { return m_view; }
    QChart *Chart() const;

    // Shows the customisation window (modal): the series shown, the
    // legend's place and value hints; OK takes what was chosen.
    void Customize();

    // Every how many categories one is named on the category axis: the
    // names that fit beside each other in the chart's width (its height
    // for the bar diagram), so that none is cut; 1 names them all.
    int CategoryLabelStep() const { return m_labelStep; }

signals:
    // The user chose another diagram, or changed the series, legend or
    // hints in the customisation window.
    void Customized();

private:
    void fillSelector();
    int labelStep(const QStringList &categories) const;

    QList<TcxChartSeries> m_series;
    TDADataTable *m_table = nullptr;
    TcxChartDiagram m_diagram = TcxChartDiagram::Line;
    TcxChartLegendPosition m_legend = TcxChartLegendPosition::Top;
    bool m_valueHints = false;
    int m_labelStep = 1;
    QStringList m_categories;
    // The chart's while on it, the view's while not (before the first
    // rows).
    QCategoryAxis *m_categoryAxis;
    QValueAxis *m_valueAxis;
    QChartView *m_view;
    QPushButton *m_customize;
    QComboBox *m_selector;
};
