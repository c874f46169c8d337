/*
 * Prints bar-code labels through the base-information report, using rows that the server makes
 * from either a saved bill or a list of goods. A style row supplies four settings, which
 * TakeStyleSettings copies into members and PrepareReportData sends as request parameters, so a
 * style must be current before the rows are read. PrepareReport loads the template, then the rows,
 * then sorts and registers the dataset with its captions. The report, table and dataset are shared
 * with the list printers, so each load starts by closing the table and dropping its filter and
 * index. The template creator binds one bare data band to the label dataset.
 */
#include "qzBarCodePrinter.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillConfig.h"
#include "Actions/qzBillDataObject.h"
#include "fuBarCodePrintStyle.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TRODynamicRequest.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

namespace {

// The label rows' fields and the names reports print them by.
const char *const kLabelAliases[][2] = {
    {"BARCODE", "条码"},
    {"Name_", "商品名称"},
    {"code_", "编码"},
    {"py_", "拼音码"},
    {"Special", "规格"},
    {"ClassName", "类别"},
    {"Unit", "单位"},
    {"ProductArea", "产地"},
    {"StorePlace", "货位"},
    {"Brand", "品牌"},
    {"SEQUENCECODE", "序列号"},
    {"GUARANTEEDAYS", "质保期"},
    {"MadeDate", "生产日期"},
    {"OverDate", "过期日期"},
    {"RetailPrice", "零售价"},
    {"SalePrice1", "预设售价1"},
    {"SalePrice2", "预设售价2"},
    {"SalePrice3", "预设售价3"},
    {"SalePrice4", "预设售价4"},
    {"p6", "扩展属性一"},
    {"p7", "扩展属性二"},
    {"p8", "扩展属性三"},
    {"p9", "扩展属性四"},
    {"Remark", "商品备注"},
    {"Price", "单据价格"},
    {"Qty", "单据数量"},
    {"BillDetailRemark", "单据明细备注"},
    {"BillDetailRemark1", "单据明细备注1"},
    {"BillDetailRemark2", "单据明细备注2"},
    {"BillDetailRemark3", "单据明细备注3"},
    {"BillDetailRemark4", "单据明细备注4"},
};

// Gives the system module's interface or throws, so callers can use the result without a null
// test.
IqzClientBaseInfo *baseInfo()
{
    IqzClientBaseInfo *info = Framework()->GetBaseInfoInterface();
    if (!info)
        throw EqzError(QStringLiteral("系统模块没有提供基本信息打印功能！"));
    return info;
}

} // namespace

TqzBarCodePrinter::TqzBarCodePrinter(TqzFormAction *handler) : TqzPrinter(handler)
{
    IqzClientBaseInfo *info = baseInfo();
    TemplateCreatorClass = TemplateCreatorClassOf<TqzBarCodeTemplateCreator>();
    Report = info->GetBaseInfoReport();
    LabelDataSet = info->GetBaseInfoReportDataSet();
    // The report outlives the printer: its event asks no printer that has
    // gone.
    Report->OnUserFunction = [self = QPointer<TqzBarCodePrinter>(this)](const QString &name, const QVariantList &args,
                                                                       QVariant &result) {
        return self && self->ReportUserFunction(name, args, result);
    };
    InitPrintProperties();
}

TqzBarCodePrinter::~TqzBarCodePrinter() = default;

void TqzBarCodePrinter::InitDataSets()
{
    IqzClientBaseInfo *info = baseInfo();
    Styles = Framework()->GetSystemInterface()->GetSystemDataTable(QStringLiteral("CDSPRINTBARCODESTYLES"));
    DataAdapter = info->GetPrintDataAdapter();
    DataStreamer = info->GetPrintDataStreamer();
    LabelTable = info->GetBaseInfoDataSet();
    // The data source is optional, but the styles, adapter, table and report dataset are used
    // later without a further test, so a missing one stops the printer here.
    if (!Styles || !DataAdapter || !LabelTable || !LabelDataSet)
        throw EqzError(QStringLiteral("系统模块没有提供条码打印数据集！"));
    if (TDADataSource *source = info->GetPrintDataSource())
        source->SetDataTable(LabelTable);
    LabelDataSet->DataSet = LabelTable;
}

// Reads the row the styles table stands on, so callers first locate a style or let the dialog
// leave the cursor on one. A change of style has no effect on the label rows until this has run.
void TqzBarCodePrinter::TakeStyleSettings()
{
    BarCodeTypeId = Styles->FieldByName(QStringLiteral("BARCODETYPEID")).AsLargeInt();
    PlusRule = Styles->FieldByName(QStringLiteral("PLUSRULE")).AsString();
    Qty = Styles->FieldByName(QStringLiteral("QTY")).AsInteger();
    QtyKind = Styles->FieldByName(QStringLiteral("QTYKIND")).AsInteger();
}

void TqzBarCodePrinter::LoadStyles()
{
    // Label styles carry neither flag; resetting them keeps PrepareReport from making the page
    // endless.
    IsEndless = false;
    PrintBlankLine = false;
    Styles->Close();
    TDARemoteDataAdapter *adapter = GetSystemAdapter();
    // The request names no action, unlike the base class, because label styles are common to the
    // whole profile.
    adapter->GetDataCall().SetMethodName(QStringLiteral("GetBarCodePrintStyles"));
    adapter->Fill({Styles});
    if (Styles->Locate(QStringLiteral("ISDEFAULT"), {1}))
        DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    LocalStyleId = GetLocalStyleId();
    // A negative local id means this computer has no choice of its own: with local -1 and default
    // 7 style 7 is current, with local 12 it is 12.
    const qint64 current = LocalStyleId < 0 ? DefaultStyleId : LocalStyleId;
    // Locate also leaves the cursor on the current style, which is the row TakeStyleSettings
    // reads.
    if (current > 0 && Styles->Locate(QStringLiteral("ID_"), {current}))
        TakeStyleSettings();
}

void TqzBarCodePrinter::LoadPrintStyle(qint64 styleId)
{
    LoadStyleFrom(QStringLiteral("PRINTBARCODESTYLES"), QStringLiteral("GetBarCodePrintStyle"), styleId);
}

void TqzBarCodePrinter::AddStyle()
{
    QString name;
    // Asked before Append adds a row, since the first style of an empty table becomes the default.
    const bool wasEmpty = Styles->IsEmpty();
    if (!GetStyleName(name))
        return;
    if (StyleExists(name)) {
        ShowTip(QStringLiteral("已经有一个名为<%s>的打印样式！"), {name});
        return;
    }
    const qint64 id = Framework()->GetId();
    Styles->Append();
    Styles->FieldByName(QStringLiteral("ID_")).SetValue(id);
    // A new style starts as one label per goods: the quantity kind is 0, not the 1 that takes the
    // bill's quantity, and the count below is 1.
    Styles->FieldByName(QStringLiteral("QTYKIND")).SetValue(0);
    Styles->FieldByName(QStringLiteral("BARCODETYPEID")).SetValue(0);
    Styles->FieldByName(QStringLiteral("PLUSRULE")).SetValue(QStringLiteral("无"));
    Styles->FieldByName(QStringLiteral("NAME_")).SetValue(name);
    Styles->FieldByName(QStringLiteral("QTY")).SetValue(1);
    Styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(wasEmpty ? 1 : 0);
    Styles->Post();
    // The row is sent at once, and DefaultStyleId follows after that, so a failed update leaves
    // the member unchanged.
    GetSystemAdapter()->ApplyUpdates({Styles});
    if (wasEmpty)
        DefaultStyleId = id;
}

bool TqzBarCodePrinter::BeforeDesign()
{
    PrepareReportData();
    return true;
}

bool TqzBarCodePrinter::SelectStyle()
{
    LoadStyles();
    TfmBarCodePrintStyle form;
    form.SetPrinterObject(this);
    if (form.exec() != QDialog::Accepted)
        return false;
    // After the dialog is accepted the cursor's row is the choice; its settings are taken at once
    // so the next data request uses them.
    DefaultStyleId = Styles->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    TakeStyleSettings();
    return true;
}

void TqzBarCodePrinter::InitReportDataSets()
{
    Report->DataSets().Clear();
    // The template creator looks the dataset up under this fixed name, so the two texts must stay
    // the same.
    LabelDataSet->UserName = QStringLiteral("条码标签");
    Report->DataSets().Add(LabelDataSet);
}

void TqzBarCodePrinter::ProcessAlias()
{
    TqzPrinter::ProcessAlias();
    // The list is rebuilt from empty on each call; otherwise a second print would append the same
    // captions again.
    LabelDataSet->FieldAliases.clear();
    for (const auto &alias : kLabelAliases)
        LabelDataSet->FieldAliases << QString::fromUtf8(alias[0]) + u'=' + QString::fromUtf8(alias[1]);
}

void TqzBarCodePrinter::PrepareReportData()
{
    auto *bill = qobject_cast<TqzBillActionHandler *>(Handler);
    // A null result means the printer was opened from something other than a bill, and the labels
    // then come from GetGoodsIdText.
    if (bill) {
        // An empty bill is let through when its configuration allows empty details; a bill without
        // a configuration counts as not allowing it.
        if (!(bill->BillConfig && bill->BillConfig->AllowEmptyDetail) && bill->BillDataObject &&
            bill->BillDataObject->GetDetailIsEmpty()) {
            ShowTip(QStringLiteral("没有明细数据，不能进行打印操作！"));
            Abort();
        }
        // A bill never saved has no lines on the server either.
        if (bill->Modified() || bill->NewBillPending) {
            ShowTip(QStringLiteral("请先保存单据！"));
            Abort();
        }
    } else if (QtyKind == 1) {
        // Quantity kind 1 takes the number of labels from bill lines, which do not exist without a
        // bill.
        ShowTip(QStringLiteral("当前打印样式中“打印次数获取”为“单据数量”，但没有相关单据，请重新设置打印样式！"));
        Abort();
    }
    LabelTable->Close();
    // The table is shared with the list printers: their sort and filter
    // may name fields that labels lack.
    LabelTable->SetFiltered(false);
    LabelTable->SetIndexFieldNames(QString());
    LabelTable->SetLogicalName(QStringLiteral("P_PRINTBARCODEDATA"));
    TRODynamicRequest &request = DataAdapter->GetDataCall();
    request.SetMethodName(QStringLiteral("GetPrintBarCodeData"));
    // One source is named and the other blanked: a bill sends its id with an empty goods list, a
    // goods list goes with bill id 0.
    if (bill) {
        request.ParamByName(u"AIdText").SetValue(QString());
        request.ParamByName(u"ABillId").SetValue(bill->BillId);
    } else {
        request.ParamByName(u"ABillId").SetValue(qint64(0));
        request.ParamByName(u"AIdText").SetValue(GetGoodsIdText());
    }
    request.ParamByName(u"ABarCodeTypeId").SetValue(BarCodeTypeId);
    request.ParamByName(u"APlusRule").SetValue(PlusRule);
    request.ParamByName(u"AQtyKind").SetValue(QtyKind);
    request.ParamByName(u"AQty").SetValue(Qty);
    DataAdapter->Fill({LabelTable});
    LabelTable->First();
    ProcessFilter();
}

void TqzBarCodePrinter::PrepareReport(qint64 styleId)
{
    TqzDisabledControls off(LabelTable);
    // Loads the template before the rows, as the cost mask and the page settings further down need
    // its components.
    LoadChosenStyle(styleId);
    PrepareReportData();
    ProcessSort();
    // Set up after the sort, so that RestoreSort runs however the remaining steps end.
    auto restore = qScopeGuard([this] { RestoreSort(); });
    InitReportDataSets();
    ProcessAlias();
    PreparePreviewForm();
    ProcessCostPermit();
    Report->TwoPass = true;
    TfrxReportPage *page = GetMainPage();
    page->EndlessHeight = IsEndless;
}

void TqzBarCodePrinter::BeforePrint()
{
    TqzPrinter::BeforePrint();
    // Balanced by EnableControls in AfterPrint, so the two methods must be called as a pair.
    LabelTable->DisableControls();
}

void TqzBarCodePrinter::AfterPrint()
{
    TqzPrinter::AfterPrint();
    LabelTable->EnableControls();
}

// The default layout.
TfrxDBDataset *TqzBarCodeTemplateCreator::GetFrxDataSet(const QString &userName)
{
    // Whatever dataset a caller asks for, a label template has just the one.
    Q_UNUSED(userName)
    return TqzTemplateCreator::GetFrxDataSet(QStringLiteral("条码标签"));
}

TfrxDBDataset *TqzBarCodeTemplateCreator::GetDetailDataSet()
{
    TfrxDBDataset *dataSet = GetFrxDataSet(QString());
    if (!dataSet)
        throw EqzError(QStringLiteral("找不到基本信息打印数据集！"));
    return dataSet;
}

void TqzBarCodeTemplateCreator::CreateDataBands()
{
    auto band = std::make_unique<TfrxMasterData>();
    band->Name = GetReport()->UniqueName(QStringLiteral("MasterData"));
    band->Height = 25.9;
    // Binding the band to the dataset makes it print once per label row; GetDetailDataSet throws
    // when the dataset is missing, before the band joins the page.
    band->DataSetName = GetDetailDataSet()->UserName;
    MasterData = MainPage->Add(std::move(band));
}
