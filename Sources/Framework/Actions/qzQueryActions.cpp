/*
 * Carries a query screen from the making of its form to the printout of its result. When the form
 * is made, the column controller applies the stored layout and the bands are then fitted to the
 * columns left visible. A query collects the form's conditions in ParamObject, turns them into the
 * request of QueryDataAdapter and fills QueryDataTable while the grid is held still. Printing
 * needs that table open and reuses one printer, which gets the grid's filter anew each time. The
 * form must have set the adapter and the table before a query runs.
 */
#include "qzQueryActions.h"

#include "Actions/qzGridColumnController.h"
#include "Actions/qzQueryClasses.h"
#include "Printers/qzQueryPrinter.h"
#include "fuGridCustomize.h"
#include "qzClientIntf.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzGridUtils.h"

#include "qzExceptions.h"
#include "qzProgressBar.h"
#include "qzServerCoreLib_Types.h"

#include "DARemoteDataAdapter.h"
#include "DADataTable.h"
#include "TRODynamicRequest.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QPushButton>

namespace {

constexpr quint32 kQueryStarted = 1132;

qint64 steadyMilliseconds()
{
    // Started by the first call and shared by all handlers, so a single reading has no meaning of
    // its own; only the difference of two does.
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

} // namespace

TqzQueryActionHandler::TqzQueryActionHandler(QObject *owner) : TqzFormAction(owner), TickCount(steadyMilliseconds) {}

TqzQueryActionHandler::~TqzQueryActionHandler()
{
    // The printer's preview window and datasets go before the form.
    Printer.reset();
}

void TqzQueryActionHandler::OnInit()
{
    // A subclass that wants another MethodName or PrinterClass must set it after calling this
    // method, which overwrites both and also replaces ParamObject with an empty one.
    TqzFormAction::OnInit();
    IsUpdating = false;
    MethodName = QStringLiteral("ExecuteQuery");
    ParamObject = std::make_unique<TqzQueryParamObject>();
    PrinterClass = [](TqzQueryActionHandler *action) { return NewPrinter<TqzQueryPrinter>(action); };
}

bool TqzQueryActionHandler::Execute()
{
    BeginWait();
    // The guard ends the wait even when the inherited Execute raises.
    auto wait = qScopeGuard([] { EndWait(); });
    return TqzFormAction::Execute();
}

void TqzQueryActionHandler::RegisterPermitTypes(TqzActionDescriptor &descriptor)
{
    TqzFormAction::RegisterPermitTypes(descriptor);
    descriptor.AddPermitTypes({ptDo, ptPrintPreview, ptPrint, ptExport, ptExcel}, true);
}

IqzQueryForm *TqzQueryActionHandler::GetFormIntf()
{
    return qobject_cast<IqzQueryForm *>(GetActionForm());
}

QWidget *TqzQueryActionHandler::CreateActionForm()
{
    QWidget *form = TqzFormAction::CreateActionForm();
    // The order matters: the picture column is found by its caption before the controller can
    // apply a stored one, and the bands are laid out last because the stored layout may hide
    // columns.
    if (form && NeedGridColumnConfig()) {
        BeforeCreateGridColumnController();
        if (GetFormIntf() && GetFormIntf()->GetQueryView())
            GridColumnController = new TqzGridColumnController(this, ftQuery);
        BandLayout();
    }
    return form;
}

TcxGridDBTableView *TqzQueryActionHandler::queryGridView()
{
    IqzQueryForm *form = GetFormIntf();
    auto *grid = form ? qobject_cast<TcxGrid *>(form->GetFormControl(QStringLiteral("gdQuery"))) : nullptr;
    return grid ? grid->FocusedView() : nullptr;
}

// A band shows only while something under it shows: first each band after
// its own columns, then, from the last band up, each band after the bands
// one level below it. A band with neither keeps its visibility.
void TqzQueryActionHandler::BandLayout()
{
    // The cast gives null for a view without bands, which is then left alone.
    auto *view = qobject_cast<TcxGridDBBandedTableView *>(queryGridView());
    if (!view)
        return;
    for (int b = 0; b < view->BandCount(); ++b) {
        int count = 0;
        int visible = 0;
        for (int c = 0; c < view->ColumnCount(); ++c) {
            const TcxGridDBColumn *column = view->Column(c);
            if (column->BandIndex != b)
                continue;
            ++count;
            if (column->Visible())
                ++visible;
        }
        // Three columns, all hidden, give count 3 and visible 0, so the band is hidden; a band
        // without columns of its own has count 0 and is not touched.
        if (count > 0)
            view->Band(b)->SetVisible(visible > 0);
    }
    // Counting down settles inner bands before their parent, provided a child has the higher
    // index. With band 2 inside 1 inside 0 and the columns of 2 all hidden, 2 is already hidden,
    // so 1 is hidden and then 0; counting up, 0 would still see 1 as visible. A band with both
    // columns and inner bands ends with the result of this pass.
    for (int b = view->BandCount() - 1; b >= 0; --b) {
        TcxGridBand *band = view->Band(b);
        int count = 0;
        int visible = 0;
        for (int i = 0; i < view->BandCount(); ++i) {
            const TcxGridBand *inner = view->Band(i);
            if (inner->ParentBandIndex() != b || inner->Level() <= band->Level())
                continue;
            ++count;
            if (inner->Visible())
                ++visible;
        }
        if (count > 0)
            band->SetVisible(visible > 0);
    }
}

// Rows marked "类" in the class-marker column show the class picture.
void TqzQueryActionHandler::BeforeCreateGridColumnController()
{
    IqzQueryForm *form = GetFormIntf();
    TcxGridDBTableView *view = form ? form->GetQueryView() : nullptr;
    if (!view)
        return;
    for (int c = 0; c < view->ColumnCount(); ++c) {
        TcxGridDBColumn *column = view->Column(c);
        if (!column->Visible() || column->Caption() != QStringLiteral("类标识"))
            continue;
        auto *properties = new TcxImageComboBoxProperties(column);
        IqzClientHost *host = Framework()->GetAppHost();
        properties->Images = host ? host->GetSmallImageList() : nullptr;
        properties->ShowDescriptions = false;
        properties->Items << TcxImageComboBoxItem{QStringLiteral("类"), QString(), 11};
        column->SetProperties(properties);
        // Only the first visible column with this caption is changed.
        return;
    }
}

void TqzQueryActionHandler::GetCostPermitFields(QStringList &list)
{
    list.clear();
    IqzQueryForm *form = GetFormIntf();
    TcxGridDBTableView *view = form ? form->GetQueryView() : nullptr;
    if (!view)
        return;
    // Visibility is not checked, so a masked column is listed even while it is hidden.
    for (int c = 0; c < view->ColumnCount(); ++c) {
        const TcxGridDBColumn *column = view->Column(c);
        if (column->IsUnbound())
            continue;
        if (column->GetPropertyValue(QStringLiteral("DisplayFormat")).toString() == QStringLiteral("***"))
            list << column->FieldName;
    }
}

void TqzQueryActionHandler::DoGridCustomize()
{
    if (TqzGridColumnController *controller = GetGridColumnController()) {
        TfmGridCustomize dialog(controller);
        dialog.btnUp->setVisible(CanMoveColumn());
        dialog.btnDown->setVisible(CanMoveColumn());
        dialog.exec();
    }
    // Columns may have been shown or hidden in the dialog, so the bands are fitted again, whatever
    // way it was closed.
    BandLayout();
}

QString TqzQueryActionHandler::GetLogicalName()
{
    if (!QueryDataTable || QueryDataTable->LogicalName().trimmed().isEmpty())
        throw EqzError(QStringLiteral("查询数据集没有指定！"));
    return QueryDataTable->LogicalName();
}

void TqzQueryActionHandler::DoBindParams()
{
    // The form adds its conditions on every query; without clearing, a second query would send
    // each of them twice.
    ParamObject->Clear();
    if (IqzQueryForm *form = GetFormIntf())
        form->BindParams();
}

void TqzQueryActionHandler::CheckParams()
{
    TRODynamicRequest &request = QueryDataAdapter->GetDataCall();
    const TRODynamicParam *name = request.FindParam(u"ADataSetName");
    if (!name || !request.FindParam(u"AParamList"))
        throw EqzError(QStringLiteral("服务器上的方法定义不正确！方法名：") + MethodName);
    const ROWireType type = name->DataType();
    if (type != ROWireType::String && type != ROWireType::Utf8String && type != ROWireType::WideString)
        throw EqzError(QStringLiteral("查询方法的参数类型不正确！方法名：") + MethodName);
}

void TqzQueryActionHandler::prepareRequest()
{
    if (!QueryDataAdapter)
        throw EqzError(QStringLiteral("查询窗体没有指定数据适配器！"));
    TRODynamicRequest &request = QueryDataAdapter->GetDataCall();
    request.SetMethodName(MethodName);
    // Checked before the values are set, so that a missing parameter is reported with the method's
    // name.
    CheckParams();
    request.ParamByName(u"ADataSetName").SetValue(GetLogicalName());
    // BuildParamList itself calls the server for the list object, so a query makes that call
    // before the fill. The request takes ownership of the list.
    request.ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(ParamObject->BuildParamList()));
}

void TqzQueryActionHandler::DoQueryData()
{
    const qint64 start = TickCount();
    TcxGridDBTableView *view = queryGridView();
    // Without a result view nothing is queried: the table keeps its rows and no time is shown.
    if (!view)
        return;
    if (QueryDataTable)
        QueryDataTable->Close();
    TqzProgressBar *progress = SimpleProgressBarObject();
    progress->StartWithTitle(QStringLiteral("正在查询数据，请稍候..."));
    if (QueryDataTable)
        QueryDataTable->DisableControls();
    view->BeginUpdate();
    {
        // Runs when the block is left, also by an exception, so the grid and the progress bar
        // never stay locked after a failed query.
        auto cleanUp = qScopeGuard([&] {
            if (QueryDataTable)
                QueryDataTable->EnableControls();
            view->EndUpdate();
            progress->Stop();
        });
        // Raises through GetLogicalName when there is no table, which is why the lines below use
        // QueryDataTable unchecked; an override of GetLogicalName must keep to this.
        prepareRequest();
        QueryDataAdapter->Fill({QueryDataTable}, true);
        QueryDataTable->SetFilter(QString());
        DoAfterQueryData();
    }
    // Reached only after a query that did not raise. Readings of 5000 and 6250 show 1.25 seconds,
    // the building of the parameters included.
    Framework()->ShowQueryTime(double(TickCount() - start) / 1000.0);
}

void TqzQueryActionHandler::DoAfterQueryData()
{
    // The controller is null when the action wants no column settings or the form has no result
    // view.
    if (GridColumnController)
        GridColumnController->RefreshAlignment();
}

void TqzQueryActionHandler::DoQuery()
{
    Framework()->PostMainWindowMesssage(kQueryStarted, 0, 0);
    // Must come before DoQueryData, which builds the request from the conditions bound here.
    DoBindParams();
    DoQueryData();
}

void TqzQueryActionHandler::CreatePrinter(bool newOne)
{
    if (newOne)
        Printer.reset();
    // Printer stays null when PrinterClass is empty or returns nothing, so callers test it
    // afterwards. OnPrinterCreated runs for a newly made printer, not for one that is reused.
    if (!Printer && PrinterClass) {
        Printer = PrinterClass(this);
        if (Printer && OnPrinterCreated)
            OnPrinterCreated(Printer.get());
    }
}

void TqzQueryActionHandler::passViewFilter()
{
    IqzQueryForm *form = GetFormIntf();
    auto *grid = form ? qobject_cast<TcxGrid *>(form->GetFormControl(QStringLiteral("gdQuery"))) : nullptr;
    TcxGridDBTableView *view = grid ? grid->FocusedView() : nullptr;
    // Printer must exist here; both callers return earlier when it does not.
    Printer->ViewFilter = view ? TqzGridViewHelper(view).GetViewFilterString() : QString();
}

// A print takes the grid's filter as it is now, as a preview does: the
// printout holds the rows the user sees.
void TqzQueryActionHandler::Print()
{
    if (!QueryDataTable || !QueryDataTable->Active()) {
        ShowTip(QStringLiteral("请先进行查询后再打印！"));
        return;
    }
    // Keeps a printer made by an earlier print or preview, so its ViewFilter may be out of date
    // until passViewFilter sets it.
    CreatePrinter(false);
    if (!Printer)
        return;
    passViewFilter();
    Printer->Print();
}

void TqzQueryActionHandler::PrintPreview()
{
    if (!QueryDataTable || !QueryDataTable->Active()) {
        ShowTip(QStringLiteral("请先进行查询后再打印预览！"));
        return;
    }
    CreatePrinter(false);
    if (!Printer)
        return;
    passViewFilter();
    Printer->PrintPreview();
}
