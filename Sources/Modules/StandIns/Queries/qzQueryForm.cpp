#include "qzQueryForm.h"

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

struct TqzQueryBand
{
    const char *caption;
    int parent; // -1: a top band
};

struct TqzQueryColumn
{
    const char *field;
    const char *caption;
    int band;
    const char *style; // the host's spin style of a figure; nullptr for text
    bool sum;
};

// What a query asks for and shows.
class TqzQueryDefinition
{
public:
    const char *dataSetName;
    bool tree;
    std::initializer_list<TqzQueryBand> bands;
    std::initializer_list<TqzQueryColumn> columns;
};

namespace {

const TqzQueryDefinition &definitionOf(TfmQuery::TQueryKind kind)
{
    static const TqzQueryDefinition definitions[] = {
        {"BillSearch",
         false,
         {{"单据", -1}, {"往来", -1}, {"金额", -1}},
         {{"CODE_", "单据编号", 0, nullptr, false},
          {"BILLDAY", "单据日期", 0, nullptr, false},
          {"BILLTYPENAME", "单据类型", 0, nullptr, false},
          {"BILLSTATUSNAME", "状态", 0, nullptr, false},
          {"PARTNERNAME", "往来单位", 1, nullptr, false},
          {"OPERATORNAME", "经办人", 1, nullptr, false},
          {"TOTALMONEY", "金额", 2, "StyleMoney", true},
          {"REMARK", "备注", 2, nullptr, false}}},
        {"P_REPORT_SALE_GOODS",
         false,
         {{"商品", -1}, {"销售", -1}, {"成本", -1}},
         {{"CODE_", "商品编号", 0, nullptr, false},
          {"NAME_", "商品名称", 0, nullptr, false},
          {"UNIT", "单位", 0, nullptr, false},
          {"QTY", "数量", 1, "StyleQty", true},
          {"PRICE", "均价", 1, "StylePrice", false},
          {"TOTALMONEY", "金额", 1, "StyleMoney", true},
          {"TAXTOTALMONEY", "含税金额", 1, "StyleMoney", true},
          {"COSTSUM", "成本", 2, "StyleCostSum", true},
          {"PROFIT", "毛利", 2, "StyleCostSum", true},
          {"PROFITRATE", "毛利率(%)", 2, "StyleProfitRate", false}}},
        {"P_REPORT_STOCK_HISTORY",
         true,
         {{"商品", -1}, {"期初", -1}, {"收发", -1}, {"入库", 2}, {"出库", 2}, {"期末", -1}},
         {{"CODE_", "商品编号", 0, nullptr, false},
          {"NAME_", "商品名称", 0, nullptr, false},
          {"SPECIAL", "规格型号", 0, nullptr, false},
          {"UNIT", "单位", 0, nullptr, false},
          {"INIQTY", "期初数量", 1, "StyleQty", true},
          {"INICOSTSUM", "期初成本", 1, "StyleCostSum", true},
          {"INQTY", "入库数量", 3, "StyleQty", true},
          {"INCOSTSUM", "入库成本", 3, "StyleCostSum", true},
          {"OUTQTY", "出库数量", 4, "StyleQty", true},
          {"OUTCOSTSUM", "出库成本", 4, "StyleCostSum", true},
          {"QTY", "期末数量", 5, "StyleQty", true},
          {"COSTSUM", "期末成本", 5, "StyleCostSum", true}}},
    };
    return definitions[kind];
}

// A command of the tool bar: the silent abort ends it quietly, another
// failure shows its text.
void runCommand(const std::function<void()> &run)
{
    try {
        run();
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
}

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

TfmQuery::TfmQuery(TQueryKind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_definition(definitionOf(kind)), m_headerReport(QStringLiteral("表头")),
      m_footerReport(QStringLiteral("表尾")), m_queryReport(QString(), &m_result)
{
    m_result.SetLogicalName(QString::fromLatin1(m_definition.dataSetName));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbCommands"));
    addCommand("actQuery", "查询", [this] { m_action->DoQuery(); });
    addCommand("actPrint", "打印", [this] { m_action->Print(); });
    addCommand("actPreview", "打印预览", [this] { m_action->PrintPreview(); });
    addCommand("actPrintStyle", "打印样式", [this] {
        m_action->CreatePrinter(false);
        m_action->Printer->SelectStyle();
    });
    addCommand("actGridCustomize", "列设置", [this] { m_action->GridCustomize(); });

    const QDate today = QDate::currentDate();
    m_begin = new TcxDateEdit(this);
    m_begin->setObjectName(QStringLiteral("edBeginDate"));
    m_begin->SetDate(QDate(today.year(), today.month(), 1));
    m_end = new TcxDateEdit(this);
    m_end->setObjectName(QStringLiteral("edEndDate"));
    m_end->SetDate(today);

    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("gdQuery"));
    buildView();

    auto *conditions = new QHBoxLayout();
    conditions->addWidget(m_toolBar, 1);
    conditions->addWidget(new QLabel(QStringLiteral("日期从"), this));
    conditions->addWidget(m_begin);
    conditions->addWidget(new QLabel(QStringLiteral("到"), this));
    conditions->addWidget(m_end);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(conditions);
    if (m_definition.tree) {
        m_treeList = new TcxDBTreeList(this);
        m_treeList->setObjectName(QStringLiteral("tlTree"));
        m_treeList->setHeaderHidden(true);
        m_treeList->DataSet = &m_tree;
        m_treeList->KeyField = QStringLiteral("ID_");
        m_treeList->ParentField = QStringLiteral("PARENTID");
        m_treeList->ListField = QStringLiteral("NAME_");
        connect(m_treeList, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                    auto *tree = qobject_cast<TqzTreeQueryActionHandler *>(m_action);
                    if (tree && !m_refreshingTree)
                        runCommand([&] { tree->TreeNodeChanged(previous, current); });
                });
        auto *splitter = new QSplitter(this);
        splitter->addWidget(m_treeList);
        splitter->addWidget(m_grid);
        splitter->setStretchFactor(1, 4);
        splitter->setSizes({200, 800});
        layout->addWidget(splitter, 1);
    } else {
        layout->addWidget(m_grid, 1);
    }
}

TfmQuery::~TfmQuery()
{
    if (m_view)
        m_view->SetDataTable(nullptr);
    if (m_treeList)
        m_treeList->DataSet = nullptr;
}

void TfmQuery::buildView()
{
    m_view = m_grid->CreateBandedView();
    m_view->setObjectName(QStringLiteral("gvQuery"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->SetDataTable(&m_result);
    for (const TqzQueryBand &band : m_definition.bands)
        m_view->CreateBand(QString::fromUtf8(band.caption), band.parent);
    bool footer = false;
    for (const TqzQueryColumn &definition : m_definition.columns) {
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
            footer = true;
        }
    }
    m_view->SetShowFooter(footer);
    // A double click on a bill found opens it in its bill tab.
    if (m_result.LogicalName() == QStringLiteral("BillSearch")) {
        TcxGridDBColumn *id = m_view->CreateColumn(QStringLiteral("ID_"), QStringLiteral("内部编号"));
        id->setObjectName(QStringLiteral("clID_"));
        id->SetVisible(false);
        m_view->OnCellDblClick = [this, id](TcxGridDBTableView *) {
            const int row = m_view->FocusedRowIndex();
            const QVariant bill = row < 0 ? QVariant() : m_view->Value(row, id);
            if (!bill.isNull())
                runCommand([&] { ActionController()->OpenBill(bill.toLongLong()); });
        };
    }
}

QAction *TfmQuery::addCommand(const char *name, const char *caption, std::function<void()> run)
{
    auto *action = new QAction(QString::fromUtf8(caption), this);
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
    m_action = qobject_cast<TqzQueryActionHandler *>(action);
    if (!m_action)
        return;
    IqzClientQuery *query = Framework()->GetQueryInterface();
    if (!query)
        throw EqzError(QStringLiteral("系统模块没有提供查询功能！"));
    m_action->QueryDataAdapter = query->GetQueryDataAdapter();
    m_action->QueryDataStreamer = query->GetQueryDataStreamer();
    m_action->QueryDataTable = &m_result;
    m_action->OnPrinterCreated = [this](TqzQueryPrinter *printer) { handPrinterDataSets(printer); };
    FindAction(QStringLiteral("actPrint"))->setEnabled(m_action->HasPermit(ptPrint));
    FindAction(QStringLiteral("actPreview"))->setEnabled(m_action->HasPermit(ptPrintPreview));
    if (auto *tree = qobject_cast<TqzTreeQueryActionHandler *>(m_action)) {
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
    printer->CreateHeaderFooter();
}

void TfmQuery::refreshTree()
{
    if (!m_treeList)
        return;
    m_refreshingTree = true;
    m_treeList->Refresh();
    m_treeList->SetFocusedKey(-1);
    m_refreshingTree = false;
}

void TfmQuery::BindParams()
{
    TqzQueryParamObject &params = *m_action->ParamObject;
    switch (m_kind) {
    case qkBillSearch: params.AddBetweenMap(QStringLiteral("Y_BILLDATE"), m_begin, m_end); break;
    case qkSaleByGoods:
        params.AddParamMap(QStringLiteral("STARTDATE"), pcEqual, m_begin, false);
        params.AddParamMap(QStringLiteral("ENDDATE"), pcEqual, m_end, true);
        for (const char *kind : {"INCLUDESALEBILL", "INCLUDESALERETURNBILL", "INCLUDERETAILBILL",
                                 "INCLUDERETAILRETURNBILL", "LINEMODE"})
            params.AddParamMap(QLatin1String(kind), pcEqual, QVariant(1));
        break;
    case qkStockByClass:
        params.AddParamMap(QStringLiteral("ABEGINDATE"), pcEqual, m_begin, false);
        params.AddParamMap(QStringLiteral("AENDDATE"), pcEqual, m_end, true);
        params.AddParamMap(QStringLiteral("AGOODSCLASS_ID"), pcEqual, [this]() -> QVariant {
            const QVariant key = m_treeList->FocusedKey();
            return key.isNull() ? QVariant(qint64(-1)) : QVariant(key.toLongLong());
        });
        params.AddParamMap(QStringLiteral("LINEMODE"), pcEqual, QVariant(1));
        params.AddParamMap(QStringLiteral("APRICEMODE"), pcEqual, QVariant(0));
        params.AddParamMap(QStringLiteral("NOSTOPED"), pcEqual, QVariant(0));
        break;
    }
}

QString TfmQuery::rangeText() const
{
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
    if (m_treeList)
        headerFields->Add(QStringLiteral("CLASSNAME"), QStringLiteral("商品类别"), TDADataType::String,
                          focusedClassName(), 100);
    footerFields->Add(QStringLiteral("PRINTUSER"), QStringLiteral("制表人"), TDADataType::String,
                      LoginObject()->GetLoginInfo()->UserName, 40);
}

QWidget *TfmQuery::GetFormControl(const QString &name)
{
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
    if (QWidget *control = GetFormControl(name))
        control->setFocus();
}
