/*
 * Prints a retail bill as a receipt through the report engine. PrepareReport drives a run: it
 * hands three data sets (head, lines, payment) to the report, loads the chosen style, fetches the
 * bill's print data from the service and unpacks it into the three tables, then names the fields
 * and prepares the preview. The template creator finds the same data sets by name, so the names
 * given in the printer's constructor and those it looks up must stay equal.
 */
#include "qzRetailPrinter.h"

#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "DADataStreamer.h"
#include "frxClass.h"

#include <QtCore/QPointer>

namespace {

// The print data's fields and the names the receipt prints them by.
const char *const kHeadAliases[][2] = {
    {"CODE_", "单号"},           {"BILLDATE", "日期"},       {"BILLTYPENAME", "单据类型"},
    {"OPERATOR", "收银员"},      {"BILLMAKER", "制单人"},    {"AUDITOR", "审核人"},
    {"SRCSTOREHOUSE_NAME", "仓库"}, {"SRCSHOP_NAME", "门店"}, {"PARTNER_NAME", "往来单位"},
    {"VIPNO", "会员卡号"},       {"VIPNAME", "会员姓名"},    {"VIPSCORE", "本次积分"},
    {"DISCRATE", "折扣"},        {"TOTALMONEY", "应收金额"}, {"GIVEUPMONEY", "折让金额"},
    {"TOTALSUM", "商品金额"},    {"TOTALQTY", "总数量"},
};
const char *const kLineAliases[][2] = {
    {"GOODSCODE", "商品编号"}, {"BARCODE", "条码"}, {"GOODSNAME", "商品名称"}, {"GOODSUNIT", "单位"},
    {"SPECIAL", "规格"},       {"QTY", "数量"},     {"PRICE", "零售价"},      {"DISCRATE", "折扣"},
    {"DISCPRICE", "单价"},     {"TOTALMONEY", "金额"},
};
const char *const kPaymentAliases[][2] = {
    {"TOTALMONEY", "商品金额"}, {"ACTUALRECEIVE", "应收"}, {"RECEIVED", "实收"}, {"CHANGE", "找零"},
    {"CASHRECEIVED", "现金"},   {"CARDRECEIVED", "其它"}, {"GIVEUPMONEY", "折让"},
};

// Makes one "FIELD=name" entry per pair, for example "QTY=数量"; the array's size is deduced, so a
// table can grow without a count to maintain.
template <size_t N>
QStringList aliases(const char *const (&list)[N][2])
{
    QStringList entries;
    for (const auto &alias : list)
        entries << QString::fromUtf8(alias[0]) + u'=' + QString::fromUtf8(alias[1]);
    return entries;
}

// Picks the data set whose name equals the table's logical name, ignoring case, so the table must
// bear that name beforehand. The name is put back after reading, which lets the same table be
// matched again on the next print. A stream without the data set raises an error instead of
// printing a partial receipt.
void readInto(const ROBinary &stream, TDADataTable &table)
{
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    for (const QString &name : reader.DatasetNames())
        if (name.compare(table.LogicalName(), Qt::CaseInsensitive) == 0) {
            const QString logical = table.LogicalName();
            reader.ReadDataset(name, table);
            table.SetLogicalName(logical);
            table.First();
            return;
        }
    throw EqzError(QStringLiteral("零售单打印数据不完整！"));
}

} // namespace

TqzRetailPrinter::TqzRetailPrinter(TqzFormAction *handler, std::shared_ptr<IqzRetailService> service)
    : TqzPrinter(handler), m_service(std::move(service)), m_report(std::make_unique<TfrxReport>()),
      m_headSet(QStringLiteral("零售单"), &m_head), m_linesSet(QStringLiteral("零售明细"), &m_lines),
      m_paymentSet(QStringLiteral("零售收款"), &m_payment)
{
    Report = m_report.get();
    // The guarded pointer makes the callback answer false once the printer is gone, instead of
    // calling into a destroyed object.
    Report->OnUserFunction = [self = QPointer<TqzRetailPrinter>(this)](const QString &name, const QVariantList &args,
                                                                      QVariant &result) {
        return self && self->ReportUserFunction(name, args, result);
    };
    TemplateCreatorClass = TemplateCreatorClassOf<TqzRetailTemplateCreator>();
}

// The body runs before the members are destroyed, so m_report and the data sets still exist while
// the preview is freed.
TqzRetailPrinter::~TqzRetailPrinter()
{
    // The preview may still show the report: it goes first.
    FreePreviewForm();
}

void TqzRetailPrinter::InitDataSets()
{
    IqzClientSystem *system = Framework()->GetSystemInterface();
    Styles = system ? system->GetSystemDataTable(QStringLiteral("cdsStyles")) : nullptr;
    if (!Styles)
        throw EqzError(QStringLiteral("系统模块没有提供打印样式数据集！"));
}

// Clearing first keeps a repeated print with this printer from adding the three sets twice.
void TqzRetailPrinter::InitReportDataSets()
{
    TfrxDataSetList &sets = Report->DataSets();
    sets.Clear();
    sets.Add(&m_headSet);
    sets.Add(&m_linesSet);
    sets.Add(&m_paymentSet);
}

void TqzRetailPrinter::ProcessAlias()
{
    m_headSet.FieldAliases = aliases(kHeadAliases);
    m_linesSet.FieldAliases = aliases(kLineAliases);
    m_paymentSet.FieldAliases = aliases(kPaymentAliases);
}

void TqzRetailPrinter::PrepareReportData()
{
    if (BillId <= 0) {
        ShowTip(QStringLiteral("没有可以打印的零售单！"));
        Abort();
    }
    // One stream carries all three data sets, so head, lines and payment come from a single call
    // to the service.
    const ROBinary stream = m_service->GetRetailBillPrint(BillId, nullptr);
    readInto(stream, m_head);
    readInto(stream, m_lines);
    readInto(stream, m_payment);
    if (m_head.IsEmpty()) {
        ShowTip(QStringLiteral("零售单不存在，可能已被删除！"));
        Abort();
    }
    // A sale with a card that earned nothing earned 0 points: the bill
    // keeps no score then, and the receipt says so rather than nothing.
    TDAField &score = m_head.FieldByName(QStringLiteral("VIPSCORE"));
    if (score.IsNull() && !m_head.FieldByName(QStringLiteral("VIPNO")).AsString().isEmpty()) {
        m_head.Edit();
        score.SetValue(0);
        m_head.Post();
    }
}

// BillId must be set beforehand. The style is loaded before GetMainPage() is asked for the page,
// since the endless height is set on the page of the report just loaded.
void TqzRetailPrinter::PrepareReport(qint64 styleId)
{
    InitReportDataSets();
    LoadChosenStyle(styleId);
    PrepareReportData();
    ProcessAlias();
    PreparePreviewForm();
    Report->TwoPass = true;
    if (TfrxReportPage *page = GetMainPage())
        page->EndlessHeight = IsEndless;
}

TfrxDBDataset *TqzRetailTemplateCreator::GetHeaderDataSet()
{
    return GetFrxDataSet(QStringLiteral("零售单"));
}

// Unlike the head, the lines are checked here: a missing set raises an error rather than returning
// null.
TfrxDBDataset *TqzRetailTemplateCreator::GetDetailDataSet()
{
    TfrxDBDataset *lines = GetFrxDataSet(QStringLiteral("零售明细"));
    if (!lines)
        throw EqzError(QStringLiteral("找不到零售明细数据集！"));
    return lines;
}
