/*
 * Gives the module's reports a common form and a common action handler. A report's constructor
 * adds its columns first and then refines them through helpers that find a column by field name.
 * The handler sets the server method, hides the serial numbers when their module is not loaded,
 * and applies edit styles to the form's columns.
 */
#include "fuRepairReport.h"

#include "qzRepairTypes.h"

#include "qzEditStyleController.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "cxEdit.h"
#include "cxGrid.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

TfmRepairReport::TfmRepairReport(const QString &logicalName, QWidget *parent) : TfmQueryAction(parent)
{
    cdsQuery.SetLogicalName(logicalName);
    plDateInput->setVisible(false);
    // The date controls are disabled as well as hidden, so they cannot take input while the panel
    // is out of sight.
    for (QWidget *date : {static_cast<QWidget *>(edFastDate), static_cast<QWidget *>(edBeginDate),
                          static_cast<QWidget *>(edEndDate)})
        date->setEnabled(false);
    // The goods' extended properties come as P6 … P9.
    int property = 6;
    for (TcxGridDBColumn *column : {cvExpProperty1, cvExpProperty2, cvExpProperty3, cvExpProperty4}) {
        // The number rises with the position in the list, so cvExpProperty1 reads P6 and
        // cvExpProperty4 reads P9. Reordering the list would swap the fields.
        column->FieldName = QStringLiteral("P%1").arg(property++);
        column->SetVisible(true);
    }
}

void TfmRepairReport::InitToolBar()
{
    AddBarButtons({actPrint, actPrintPreview, actPrintStyles, actQuickExport}, false);
    AddBarButtons({actExport, actQuery}, true);
    AddBarButtons({actLocate, actGridColumnCustomize}, true);
    AddBarButton(actExit, true);
}

void TfmRepairReport::HideSequence()
{
    if (TcxGridDBColumn *column = ColumnOf("SEQUENCECODE"))
        column->SetVisible(false);
    // Reports without the serial condition leave this pointer null, and then only the column is
    // hidden.
    if (!edSequenceCode)
        return;
    edSequenceCode->setVisible(false);
    // The label is not kept in a member, so it is found as the one whose buddy is the editor.
    // Otherwise its caption would stay beside an empty place.
    for (QLabel *label : cxGroupBox1->findChildren<QLabel *>())
        if (label->buddy() == edSequenceCode)
            label->setVisible(false);
}

void TfmRepairReport::AddColumns(std::initializer_list<Column> columns)
{
    // Before the extended properties the base made.
    int at = 0;
    for (const Column &c : columns) {
        TcxGridDBColumn *column = cvQuery->CreateColumn(QLatin1String(c.field), QString::fromUtf8(c.caption));
        column->setObjectName(QStringLiteral("cv") + QLatin1String(c.field));
        // The index starts at 0 on each call, so a second call would put its columns in front of
        // those from the first.
        column->SetIndex(at++);
    }
}

// Each field must already be a column, as the lookup result is used unchecked here and in the text
// and footer helpers.
void TfmRepairReport::DateOnly(std::initializer_list<const char *> fields)
{
    for (const char *field : fields) {
        TcxGridDBColumn *column = ColumnOf(field);
        column->SetProperties(new TcxDateEditProperties(column));
    }
}

namespace {

void texts(TcxGridDBColumn *column, QList<TcxImageComboBoxItem> items)
{
    auto *properties = new TcxImageComboBoxProperties(column);
    properties->Items = std::move(items);
    column->SetProperties(properties);
}

} // namespace

void TfmRepairReport::WarrantTexts(const char *field)
{
    texts(ColumnOf(field), {{0, QStringLiteral("保内")}, {1, QStringLiteral("保外")}});
}

void TfmRepairReport::RepairTypeTexts(const char *field)
{
    TcxGridDBColumn *column = ColumnOf(field);
    auto *properties = new TcxImageComboBoxProperties(column);
    FillRepairTypes(properties);
    column->SetProperties(properties);
}

void TfmRepairReport::PriorityTexts(const char *field)
{
    texts(ColumnOf(field), {{0, QStringLiteral("一般")}, {1, QStringLiteral("缓慢")}, {2, QStringLiteral("紧急")}});
}

void TfmRepairReport::CountFooter(const char *field)
{
    TcxGridDBColumn *column = ColumnOf(field);
    column->FooterKind = TcxSummaryKind::Count;
    column->FooterFormat = QStringLiteral("共计:0条明细");
}

void TfmRepairReport::AddSequenceCondition()
{
    edSequenceCode = AddTextCondition(QStringLiteral("edSequenceCode"), QStringLiteral("序列号"));
}

void TqzRepairReportAction::OnInit()
{
    TqzQueryActionHandler::OnInit();
    // Set after the base's OnInit, so this name replaces whatever the base put there.
    MethodName = QStringLiteral("ExecuteQueryBySP");
}

TfmRepairReport *TqzRepairReportAction::ReportForm()
{
    // The cast goes through TfmQueryAction, the class that carries the interface, and is not
    // checked at run time. A handler of this family must therefore be registered with a
    // TfmRepairReport form.
    IqzQueryForm *form = GetFormIntf();
    // Every report of the module is a TfmRepairReport.
    return form ? static_cast<TfmRepairReport *>(static_cast<TfmQueryAction *>(form)) : nullptr;
}

void TqzRepairReportAction::BeforeCreateGridColumnController()
{
    TqzQueryActionHandler::BeforeCreateGridColumnController();
    TfmRepairReport *form = ReportForm();
    // A missing module manager counts as no serial numbers. The hiding comes before the column
    // controller is created, so the controller meets the columns in this state.
    if (form && !(ModuleManager() && ModuleManager()->SequenceLoaded()))
        form->HideSequence();
}

void TqzRepairReportAction::StyleColumns(std::initializer_list<const char *> fields, const QString &style)
{
    TfmRepairReport *form = ReportForm();
    TqzEditStyleController *styles = EditStyleController();
    if (!form || !styles)
        return;
    for (const char *field : fields)
        if (TcxGridDBColumn *column = form->ColumnOf(field))
            styles->SetColumnEditingStyle(column, style);
}
