/*
 * Prints a base-information list by loading its rows into one table, ordering them and handing
 * them to a report borrowed from the system module. The constructor takes the report and its
 * dataset, InitDataSets the tables and adapters, and PrepareReport then runs the steps in a fixed
 * order: template, rows, sort, datasets, captions, page settings. PrintTable ties them together,
 * since the adapter fills it, the filter and sort act on it and the report dataset reads it. The
 * template creator finds that dataset by the name InitReportDataSets gave it.
 */
#include "qzBaseInfoPrinter.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "qzClientIntf.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "cxGrid.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include <QtCore/QScopeGuard>

namespace {

// The grid's class columns are printed from the print table's "ClassId".
QString printFieldName(const QString &fieldName)
{
    // The comparison ignores case, so "GoodsClass_Id" becomes "ClassId" too; a field outside these
    // three keeps its name.
    for (const char *classField : {"GOODSCLASS_ID", "PARTNERCLASS_ID", "STOREHOUSECLASS_ID"}) {
        if (fieldName.compare(QLatin1String(classField), Qt::CaseInsensitive) == 0)
            return QStringLiteral("ClassId");
    }
    return fieldName;
}

} // namespace

// The report and its dataset belong to the system module, as the styles
// do; the datasets and styles are taken by Initialize (BaseInfoPrinterClassOf).
TqzBaseInfoPrinter::TqzBaseInfoPrinter(TqzBaseInfoAction *handler) : TqzPrinter(handler), m_handler(handler)
{
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    if (!baseInfo)
        throw EqzError(QStringLiteral("系统模块没有提供基本信息打印功能！"));
    TemplateCreatorClass = TemplateCreatorClassOf<TqzBaseInfoTemplateCreator>();
    Report = baseInfo->GetBaseInfoReport();
    PrintDataSet = baseInfo->GetBaseInfoReportDataSet();
    // The report outlives the printer: its event asks no printer that has
    // gone.
    Report->OnUserFunction = [self = QPointer<TqzBaseInfoPrinter>(this)](const QString &name,
                                                                        const QVariantList &args, QVariant &result) {
        return self && self->ReportUserFunction(name, args, result);
    };
}

TqzBaseInfoPrinter::~TqzBaseInfoPrinter() = default;

void TqzBaseInfoPrinter::InitDataSets()
{
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    Styles = Framework()->GetSystemInterface()->GetSystemDataTable(QStringLiteral("cdsStyles"));
    DataAdapter = baseInfo->GetPrintDataAdapter();
    DataStreamer = baseInfo->GetPrintDataStreamer();
    PrintTable = baseInfo->GetBaseInfoDataSet();
    AliasTable = baseInfo->GetAliasDataSet();
    // The data source may be absent; when there is one it must show the same table that the report
    // dataset reads.
    if (TDADataSource *source = baseInfo->GetPrintDataSource())
        source->SetDataTable(PrintTable);
    if (PrintDataSet)
        PrintDataSet->DataSet = PrintTable;
}

void TqzBaseInfoPrinter::InitReportDataSets()
{
    // The label printer uses this same report, so its dataset may still be registered; clearing
    // first leaves the list's dataset alone in the report.
    Report->DataSets().Clear();
    PrintDataSet->UserName = Handler->GetActionName();
    Report->DataSets().Add(PrintDataSet);
}

TcxGridDBTableView *TqzBaseInfoPrinter::GetSortView()
{
    return m_handler->GetBaseInfoGridView();
}

bool TqzBaseInfoPrinter::BeforeDesign()
{
    // Design calls this before it touches the template; PrepareReportData may raise an error here,
    // and returning true lets the design go on.
    PrepareReportData();
    return true;
}

void TqzBaseInfoPrinter::BeforePrint()
{
    TqzPrinter::BeforePrint();
    // Must be balanced by the EnableControls in AfterPrint; Print runs AfterPrint from a scope
    // guard, so the pair also closes when preparing the report fails.
    PrintTable->DisableControls();
}

void TqzBaseInfoPrinter::AfterPrint()
{
    TqzPrinter::AfterPrint();
    PrintTable->EnableControls();
}

void TqzBaseInfoPrinter::ProcessFilter()
{
    m_handler->DoFilterPrintDatasets(*PrintTable);
}

void TqzBaseInfoPrinter::PrepareReportData()
{
    PrintTable->Close();
    // The table is shared by every list's printer: the last print's sort
    // and filter may name fields that these rows lack.
    PrintTable->SetFiltered(false);
    PrintTable->SetIndexFieldNames(QString());
    PrintTable->SetLogicalName(PrintTableName);
    TRODynamicRequest &request = DataAdapter->GetDataCall();
    request.SetMethodName(QStringLiteral("GetBaseInfoPrintData"));
    request.ParamByName(u"ADataTableName").SetValue(PrintTableName);
    request.ParamByName(u"AQueryType").SetValue(int(m_handler->QueryKind));
    // Both branches set both parameters: a class query sends the class id with no field list, any
    // other kind sends the search text with the fields to search.
    if (m_handler->QueryKind == biqtClass) {
        request.ParamByName(u"AQueryCondition").SetValue(m_handler->QueryClassId);
        request.ParamByName(u"AQueryFields").SetValue(QString());
    } else {
        request.ParamByName(u"AQueryCondition").SetValue(m_handler->QueryText);
        request.ParamByName(u"AQueryFields").SetValue(m_handler->QueryFields);
    }
    DataAdapter->Fill({PrintTable});
    PrintTable->First();
    // Comes last because it works on the rows just filled; the filter was switched off above
    // before loading.
    ProcessFilter();
}

void TqzBaseInfoPrinter::ProcessAlias()
{
    AliasTable->Close();
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoPrintAliases"));
    adapter->GetDataCall().ParamByName(u"ATableName").SetValue(PrintTableName);
    adapter->Fill({AliasTable});
    PrintDataSet->FieldAliases.clear();
    const int fieldName = AliasTable->Fields().IndexOf(QStringLiteral("FIELDNAME"));
    const int caption = AliasTable->Fields().IndexOf(QStringLiteral("CAPTION"));
    const int visible = AliasTable->Fields().IndexOf(QStringLiteral("ISVISIBLE"));
    // The list was cleared above, so an alias table without one of the three columns leaves the
    // dataset without captions.
    if (fieldName < 0 || caption < 0 || visible < 0)
        return;
    for (int row = 0; row < AliasTable->RecordCount(); ++row) {
        const QList<QVariant> values = AliasTable->RowValues(row);
        if (values.value(visible).toInt() != 1)
            continue;
        // One entry per field: a later row of the same field replaces it.
        const QString name = values.value(fieldName).toString();
        // The rows CODE/编码 and then code/编号 leave the single entry "code=编号", in the place of the
        // first.
        const QString entry = name + u'=' + values.value(caption).toString();
        const auto same = std::find_if(PrintDataSet->FieldAliases.begin(), PrintDataSet->FieldAliases.end(),
                                       [&](const QString &line) {
                                           return line.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0;
                                       });
        if (same != PrintDataSet->FieldAliases.end())
            *same = entry;
        else
            PrintDataSet->FieldAliases << entry;
    }
}

void TqzBaseInfoPrinter::ProcessSort()
{
    SortLikeTheGrid(printFieldName);
}

void TqzBaseInfoPrinter::PrepareReport(qint64 styleId)
{
    TqzDisabledControls off(PrintTable);
    // The template comes first: the cost mask, the automatic heights, the script and the page
    // settings below all change the components it brings.
    LoadChosenStyle(styleId);
    PrepareReportData();
    ProcessSort();
    // Set up right after the sort, so RestoreSort also runs when a later step throws.
    auto restore = qScopeGuard([this] { RestoreSort(); });
    InitReportDataSets();
    ProcessAlias();
    PreparePreviewForm();
    ProcessCostPermit();
    Report->TwoPass = true;
    ProcessAutoHeight();
    CreateReportScript();
    TfrxReportPage *page = GetMainPage();
    // Set after loading, so these values replace what the template's own page says.
    page->EndlessHeight = IsEndless;
    page->Duplex = TfrxDuplexMode::None;
}

TfrxDBDataset *TqzBaseInfoTemplateCreator::GetDetailDataSet()
{
    // The lookup works once InitReportDataSets has run, because that step gives the dataset the
    // action's name.
    TfrxDBDataset *dataSet = GetFrxDataSet(GetHandler()->GetActionName());
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到基本信息打印数据集！"));
    return dataSet;
}
