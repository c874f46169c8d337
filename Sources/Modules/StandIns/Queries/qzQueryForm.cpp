/*
 * Runs a query's window from its row in the definition table. The constructor builds the parts
 * common to all queries, and SetActionObject then finds the row, adds the view, columns and tree,
 * and connects the action with the adapters and the form's tables. After that the tool bar calls
 * the action, BindParams supplies the conditions, and the answer arrives in the table the grid
 * shows and the printer reads. Commands do nothing until an action has been set.
 */
#include "qzQueryForm.h"

#include "qzQueryDefinitions.h"

#include "Actions/qzQueryClasses.h"
#include "qzActionController.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "qzExceptions.h"

#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"
#include "cxTreeList.h"

#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// A command of the tool bar: the silent abort ends it quietly, another
// failure shows its text.
void runCommand(const std::function<void()> &run)
{
    // Qt does not support exceptions leaving a slot, so whatever a click or a tree change starts
    // goes through here. Errors thrown below should derive from std::exception to be shown.
    try {
        run();
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
}

QString dayText(const QDate &day)
{
    // An invalid date, such as that of an emptied editor, becomes an empty text.
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

TfmQuery::TfmQuery(QWidget *parent)
    : QWidget(parent), m_headerReport(QStringLiteral("表头")), m_footerReport(QStringLiteral("表尾")),
      m_queryReport(QString(), &m_result)
{
    setObjectName(QStringLiteral("fmQuery"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbCommands"));
    // The handlers read m_action when clicked, not now, as no action is set during construction;
    // addCommand checks it before each run.
    addCommand("actQuery", "查询", [this] { m_action->DoQuery(); });
    addCommand("actPrint", "打印", [this] { m_action->Print(); });
    addCommand("actPreview", "打印预览", [this] { m_action->PrintPreview(); });
    addCommand("actPrintStyle", "打印样式", [this] {
        // The printer has to be created before its styles can be chosen from.
        m_action->CreatePrinter(false);
        m_action->Printer->SelectStyle();
    });
    addCommand("actGridCustomize", "列设置", [this] { m_action->GridCustomize(); });

    const QDate today = QDate::currentDate();
    // Labels and editors share one widget, so buildView can hide the whole range at once.
    m_range = new QWidget(this);
    m_range->setObjectName(QStringLiteral("pnDateRange"));
    m_begin = new TcxDateEdit(m_range);
    m_begin->setObjectName(QStringLiteral("edBeginDate"));
    // The range starts as the current month up to today: on 15 May it reads 1 May to 15 May.
    m_begin->SetDate(QDate(today.year(), today.month(), 1));
    m_end = new TcxDateEdit(m_range);
    m_end->setObjectName(QStringLiteral("edEndDate"));
    m_end->SetDate(today);
    auto *range = new QHBoxLayout(m_range);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(new QLabel(QStringLiteral("日期从"), m_range));
    range->addWidget(m_begin);
    range->addWidget(new QLabel(QStringLiteral("到"), m_range));
    range->addWidget(m_end);

    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("gdQuery"));

    auto *conditions = new QHBoxLayout();
    conditions->addWidget(m_toolBar, 1);
    conditions->addWidget(m_range);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(conditions);
    m_splitter = new QSplitter(this);
    m_splitter->addWidget(m_grid);
    layout->addWidget(m_splitter, 1);
}

TfmQuery::~TfmQuery()
{
    // The child widgets are deleted by QWidget's destructor, after this form's own members are
    // gone. View and tree must let go of m_result and m_tree first, or they would point at
    // destroyed tables. Both are null if no action was ever set.
    if (m_view)
        m_view->SetDataTable(nullptr);
    if (m_treeList)
        m_treeList->DataSet = nullptr;
}

void TfmQuery::buildView()
{
    m_result.SetLogicalName(QString::fromLatin1(m_definition->dataSetName));
    m_view = m_grid->CreateBandedView();
    m_view->setObjectName(QStringLiteral("gvQuery"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->SetDataTable(&m_result);
    // Bands come before columns, because columns refer to them by index, and a nested band needs
    // its parent to exist already.
    for (const TqzQueryBand &band : m_definition->bands)
        m_view->CreateBand(QString::fromUtf8(band.caption), band.parent);
    bool footer = false;
    for (const TqzQueryColumn &definition : m_definition->columns) {
        TcxGridDBColumn *column =
            m_view->CreateColumn(QString::fromLatin1(definition.field), QString::fromUtf8(definition.caption));
        column->setObjectName(QStringLiteral("cl") + QString::fromLatin1(definition.field));
        column->BandIndex = definition.band;
        if (definition.style) {
            column->RepositoryItem = Framework()->GetEditStyle(QString::fromLatin1(definition.style));
            column->SetAlignment(TcxAlignmentHorz::Right);
        }
        if (definition.sum) {
            column->FooterKind = TcxSummaryKind::Sum;
            // The sum as the column's figures show: "***" where they are
            // the costs the user may not see.
            const QString format = column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString();
            // The second section is for negative sums: "0.00" becomes "0.00;-0.00". Without a
            // display format the column keeps its default footer format.
            if (!format.isEmpty())
                column->FooterFormat = format + QStringLiteral(";-") + format;
            footer = true;
        }
    }
    m_view->SetShowFooter(footer);
    // A double click on a bill found opens it in its bill tab.
    if (m_result.LogicalName() == QStringLiteral("BillSearch")) {
        // The bill's id is needed to open it but means nothing to the user, so its column is
        // hidden. The test is on the dataset, so the reminders' bill list gets the double click as
        // well.
        TcxGridDBColumn *id = m_view->CreateColumn(QStringLiteral("ID_"), QStringLiteral("内部编号"));
        id->setObjectName(QStringLiteral("clID_"));
        id->SetVisible(false);
        m_view->OnCellDblClick = [this, id](TcxGridDBTableView *) {
            const int row = m_view->FocusedRowIndex();
            // Without a focused row the value is null and the double click does nothing.
            const QVariant bill = row < 0 ? QVariant() : m_view->Value(row, id);
            if (!bill.isNull())
                runCommand([&] { ActionController()->OpenBill(bill.toLongLong()); });
        };
    }
    m_range->setVisible(m_definition->dates != TqzQueryDates::None);
    // Without a tree m_treeList stays null, which the other methods test for.
    if (m_definition->tree < 0)
        return;
    m_treeList = new TcxDBTreeList(this);
    m_treeList->setObjectName(QStringLiteral("tlTree"));
    m_treeList->setHeaderHidden(true);
    m_treeList->DataSet = &m_tree;
    m_treeList->KeyField = QStringLiteral("ID_");
    m_treeList->ParentField = QStringLiteral("PARENTID");
    m_treeList->ListField = QStringLiteral("NAME_");
    connect(m_treeList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                // Only a tree query's handler follows the focus. Changes made while refreshTree
                // rebuilds the list are ignored, and the handler takes the previous node first,
                // then the current one.
                auto *tree = qobject_cast<TqzTreeQueryActionHandler *>(m_action);
                if (tree && !m_refreshingTree)
                    runCommand([&] { tree->TreeNodeChanged(previous, current); });
            });
    m_splitter->insertWidget(0, m_treeList);
    // Index 1 is the grid, now that the tree stands at 0, so extra width goes mainly to the grid.
    m_splitter->setStretchFactor(1, 4);
    m_splitter->setSizes({200, 800});
}

QAction *TfmQuery::addCommand(const char *name, const char *caption, std::function<void()> run)
{
    auto *action = new QAction(QString::fromUtf8(caption), this);
    // FindAction looks commands up by this name, so renaming one means changing its callers too.
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        if (m_action)
            runCommand(run);
    });
    m_toolBar->addAction(action);
    return action;
}

TcxGridDBTableView *TfmQuery::GetQueryView()
{
    return m_view;
}

TqzActionHandler *TfmQuery::GetActionObject()
{
    return m_action;
}

// The action takes the form's tables and the system module's adapters;
// a tree query reads its tree at once.
void TfmQuery::SetActionObject(TqzActionHandler *action)
{
    // A handler of another kind gives null, which leaves the commands without effect.
    m_action = qobject_cast<TqzQueryActionHandler *>(action);
    if (!m_action)
        return;
    // Row and view are made once, for the first action. A later action set on this form must
    // belong to the same query.
    if (!m_definition) {
        m_definition = FindQueryDefinition(m_action->GetActionId());
        if (!m_definition)
            throw EqzError(QStringLiteral("功能<%1>不是查询模块的查询！").arg(m_action->GetActionName()));
        buildView();
    }
    IqzClientQuery *query = Framework()->GetQueryInterface();
    if (!query)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    m_action->QueryDataAdapter = query->GetQueryDataAdapter();
    m_action->QueryDataStreamer = query->GetQueryDataStreamer();
    // The same table the view shows, so what the action reads into it appears in the grid.
    m_action->QueryDataTable = &m_result;
    m_action->OnPrinterCreated = [this](TqzQueryPrinter *printer) { handPrinterDataSets(printer); };
    FindAction(QStringLiteral("actPrint"))->setEnabled(m_action->HasPermit(ptPrint));
    FindAction(QStringLiteral("actPreview"))->setEnabled(m_action->HasPermit(ptPrintPreview));
    if (auto *tree = qobject_cast<TqzTreeQueryActionHandler *>(m_action)) {
        // Table, list and adapter are set before InitTree, which reads the tree; only then can
        // refreshTree show the nodes.
        tree->SetTreeDataSet(&m_tree);
        tree->TreeList = m_treeList;
        tree->SetTreeDataAdapter(query->GetTreeDataAdapter());
        tree->InitTree();
        refreshTree();
    }
}

void TfmQuery::handPrinterDataSets(TqzQueryPrinter *printer)
{
    printer->HeaderData = &m_header;
    printer->FooterData = &m_footer;
    printer->HeaderReportDataSet = &m_headerReport;
    printer->FooterReportDataSet = &m_footerReport;
    printer->QueryReportDataSet = &m_queryReport;
    // Comes last, once the printer has all the data sets above.
    printer->CreateHeaderFooter();
}

void TfmQuery::refreshTree()
{
    if (!m_treeList)
        return;
    // Refresh and the new focus both change the current item; the flag keeps these changes from
    // reaching the action as if the user had picked a class.
    m_refreshingTree = true;
    m_treeList->Refresh();
    m_treeList->SetFocusedKey(-1);
    m_refreshingTree = false;
}

void TfmQuery::BindParams()
{
    TqzQueryParamObject &params = *m_action->ParamObject;
    switch (m_definition->dates) {
    case TqzQueryDates::None: break;
    case TqzQueryDates::Between:
        params.AddBetweenMap(QString::fromLatin1(m_definition->beginParam), m_begin, m_end);
        break;
    case TqzQueryDates::Params:
        params.AddParamMap(QString::fromLatin1(m_definition->beginParam), pcEqual, m_begin, false);
        // The last argument marks the end of the range, sent as the day after: an end of 15 May
        // goes out as 16 May, so the whole last day is covered.
        params.AddParamMap(QString::fromLatin1(m_definition->endParam), pcEqual, m_end, true);
        break;
    }
    // The class focused in the tree; -1, every class, for its root or
    // none.
    if (m_treeList && m_definition->treeParam)
        params.AddParamMap(QString::fromLatin1(m_definition->treeParam), pcEqual, [this]() -> QVariant {
            // Read when the function is called, not while binding, so it gives the class focused
            // at that moment.
            const QVariant key = m_treeList->FocusedKey();
            return key.isNull() ? QVariant(qint64(-1)) : QVariant(key.toLongLong());
        });
    for (const TqzQueryFixedParam &fixed : m_definition->fixed)
        params.AddParamMap(QLatin1String(fixed.name), pcEqual, QVariant(fixed.value));
    if (m_definition->fromAction)
        m_definition->fromAction(params, m_action->Params());
    // Goes to the view's filter instead of the parameters, so the rows are narrowed after the
    // procedure has answered.
    if (m_definition->rowsFromAction)
        m_definition->rowsFromAction(m_view->Filter(), m_action->Params());
}

QString TfmQuery::rangeText() const
{
    // A query without dates prints no range, although its hidden editors still hold one.
    if (m_definition && m_definition->dates == TqzQueryDates::None)
        return QString();
    return dayText(m_begin->Date()) + QStringLiteral(" 至 ") + dayText(m_end->Date());
}

QString TfmQuery::focusedClassName() const
{
    if (!m_treeList || !m_treeList->currentItem())
        return QString();
    return m_treeList->currentItem()->text(0);
}

void TfmQuery::InitHeaderFooter(TqzQueryPagerFields *headerFields, TqzQueryPagerFields *footerFields)
{
    headerFields->Add(QStringLiteral("DATERANGE"), QStringLiteral("日期范围"), TDADataType::String, rangeText(), 40);
    // The class is added for tree queries only; m_definition is set by then, because buildView
    // makes the tree from it.
    if (m_treeList)
        headerFields->Add(QStringLiteral("CLASSNAME"), QueryTreeCaption(m_definition->tree), TDADataType::String,
                          focusedClassName(), 100);
    footerFields->Add(QStringLiteral("PRINTUSER"), QStringLiteral("制表人"), TDADataType::String,
                      LoginObject()->GetLoginInfo()->UserName, 40);
}

QWidget *TfmQuery::GetFormControl(const QString &name)
{
    // Searches all levels below the form by object name and gives nullptr for an unknown one.
    return findChild<QWidget *>(name);
}

QObject *TfmQuery::GetFormComponent(const QString &name)
{
    return findChild<QObject *>(name);
}

QAction *TfmQuery::FindAction(const QString &name)
{
    return findChild<QAction *>(name);
}

void TfmQuery::SetControlFocus(const QString &name)
{
    // An unknown name is ignored.
    if (QWidget *control = GetFormControl(name))
        control->setFocus();
}
