/*
 * Fills the figures and the chart of the home page's tip panel and opens the matching query when a
 * figure is clicked. The controller owns one processor per figure, which knows when it is switched
 * on, where it is shown, what to ask the server and which action its click opens. SetMainForm has
 * to come before BindLayoutItems and RefreshAll, because the processors reach their items through
 * the window. RefreshAll runs the enabled processors in the order they were added; a click goes
 * through ShowDetail and OpenDetail to the action controller.
 */
#include "qzWarnAction.h"

#include "fMain.h"

#include "qzActionController.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzFrameworkIntf.h"
#include "qzModuleManager.h"
#include "qzParams.h"
#include "qzServiceProxy.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "dxLayoutControl.h"

#include <QtCore/QDate>
#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcWarn, "qz.client.warn")

namespace {

constexpr int kImageNone = 2;
constexpr int kImageWarn = 21;

// Made by the first WarnController() call and freed by DestroyInstance.
TqzWarnController *gWarnController = nullptr;

// Every processor but the yesterday counts and the chart needs the
// panel switched on and one of its groups open.
bool panelShows(bool TqzClientConfig::*group)
{
    // The member pointer tells which group's flag to test. Both flags are read at each call, so a
    // changed setting counts from the next refresh on.
    const TqzClientConfig *config = ClientConfig();
    return config->ShowTipPannel && config->*group;
}

qint64 shopId()
{
    return ClientConfig()->ShopId;
}

} // namespace

// --- the processor base ----------------------------------------------------------------------------

void TqzWarnProcessor::WriteCount(qint32 count, bool image)
{
    // A negative count is no figure a user can read: it shows as none.
    WarnCount = qMax(0, count);
    // WarnCount is already stored here, so it is kept even when there is no main window to show
    // it.
    TdxLayoutItem *item = GetLayoutItem();
    if (!item)
        return;
    item->SetCaption(QString::number(WarnCount));
    // The bill counts pass false and keep their caption image as it is. For the warnings 0 gives
    // kImageNone, and 1 or more gives kImageWarn.
    if (image)
        item->SetCaptionImageIndex(WarnCount < 1 ? kImageNone : kImageWarn);
}

// The list is the action controller's to keep: it copies it.
// A detail whose function no loaded module offers is no link: the figure
// stays, the click does nothing.
void TqzWarnProcessor::OpenDetail(const QString &action, const QString &param, const QVariant &value)
{
    if (!ActionController()->CanExecute(action))
        return;
    TqzParams params;
    params.AddParam(param, value, TDAParamDirection::Input);
    ActionController()->ExecuteWithParams(action, params);
}

// --- the controller ---------------------------------------------------------------------------------

// The set of processors is fixed here: a module loaded later (another
// login) adds no VIP or repair processor.
TqzWarnController::TqzWarnController()
{
    // The order of these lists is the order in which RefreshAll asks the server.
    AddProcessors({WarnProcessorClass<TqzStockWarnProcessor>(), WarnProcessorClass<TqzParnterAccountWarnProcessor>(),
                   WarnProcessorClass<TqzOverLimitDayWarnProcessor>(),
                   WarnProcessorClass<TqzCompanyAccountWarnProcessor>()});
    if (ModuleManager()->RetailLoaded())
        AddProcessors({WarnProcessorClass<TqzVIPBirthPromptProcessor>()});
    if (ModuleManager()->RepairLoaded())
        AddProcessors({WarnProcessorClass<TqzCompleteLimitWarnProcessor>()});
    AddProcessors({WarnProcessorClass<TqzGoodsToDateWarnProcessor>(),
                   WarnProcessorClass<TqzGoodsOverDateWarnProcessor>(),
                   WarnProcessorClass<TqzPurchaseBillCountProcessor>(),
                   WarnProcessorClass<TqzSaleBillCountProcessor>(),
                   WarnProcessorClass<TqzPurchaseOrderBillCountProcessor>(),
                   WarnProcessorClass<TqzSaleOrderBillCountProcessor>(),
                   WarnProcessorClass<TqzPayBillCountProcessor>(),
                   WarnProcessorClass<TqzReceiveBillCountProcessor>(),
                   WarnProcessorClass<TqzUnCompletedPurchaseBillCountProcessor>(),
                   WarnProcessorClass<TqzUnCompletedSaleBillCountProcessor>(),
                   WarnProcessorClass<TqzFeeBillCountProcessor>(),
                   WarnProcessorClass<TqzInComeBillCountProcessor>(),
                   WarnProcessorClass<TqzYsdSaleBillCountProcessor>(),
                   WarnProcessorClass<TqzysdPurchaseBillCountProcessor>(),
                   WarnProcessorClass<TqzChartProcessor>()});
}

TqzWarnController::~TqzWarnController()
{
    // The click handlers hold plain pointers to the processors. The items belong to the window and
    // may outlive this controller, so a handler left connected would call a freed processor.
    for (const QMetaObject::Connection &binding : std::as_const(fBindings))
        QObject::disconnect(binding);
}

void TqzWarnController::AddProcessors(std::initializer_list<TqzWarnProcessorClass> classes)
{
    // The list holds makers, not objects: each call creates one processor, which fProcessors then
    // owns. It gets the current window at once, so one added after SetMainForm needs no second
    // pass.
    for (TqzWarnProcessorClass make : classes) {
        fProcessors.push_back(make());
        fProcessors.back()->MainForm = fMainForm;
    }
}

// Every processor keeps its own window pointer, so a new window must be set here and not in
// fMainForm alone. Without a window GetLayoutItem answers null and BindLayoutItems would bind
// nothing.
void TqzWarnController::SetMainForm(TfmMain *form)
{
    fMainForm = form;
    for (const auto &processor : fProcessors)
        processor->MainForm = form;
}

// Binding again (a new main window) replaces the earlier bindings rather
// than adding a second click handler to each item.
void TqzWarnController::BindLayoutItems()
{
    for (const QMetaObject::Connection &binding : std::as_const(fBindings))
        QObject::disconnect(binding);
    fBindings.clear();
    for (const auto &processor : fProcessors) {
        if (TdxLayoutItem *item = processor->GetLayoutItem()) {
            TqzWarnProcessor *p = processor.get();
            // The item is also the context object, so the connection ends by itself when the
            // window and its items are destroyed. The stored handle serves the other case, where
            // the controller goes or binds again first.
            fBindings << QObject::connect(item, &TdxLayoutItem::CaptionClicked, item, [p] { p->ShowDetail(); });
        }
    }
}

// A call made while a refresh is running returns at once. The first processor that raises ends the
// round: the later ones keep their old figures and the exception goes on to the caller.
void TqzWarnController::RefreshAll()
{
    if (fBusy)
        return;
    fBusy = true;
    TqzClientUtils::BeginWait();
    // Runs on a normal return and on an exception alike. Otherwise one failed server call would
    // leave the wait state on and fBusy set, and every later refresh would return without doing
    // anything.
    struct Restore
    {
        bool &busy;
        ~Restore()
        {
            TqzClientUtils::EndWait();
            busy = false;
        }
    } restore{fBusy};
    for (const auto &processor : fProcessors)
        if (processor->GetEnabled())
            processor->RefreshWarning();
}

// Refreshes the chart alone, without the server calls of the other figures. It stays out while
// RefreshAll is running, and unlike RefreshAll it logs a failure instead of passing it on.
void TqzWarnController::RefreshChart()
{
    if (fBusy || !fMainForm)
        return;
    // The chart's processor has no fixed place in the list, so it is found by its type.
    for (const auto &processor : fProcessors)
        if (auto *chart = dynamic_cast<TqzChartProcessor *>(processor.get()); chart && chart->GetEnabled()) {
            try {
                chart->RefreshWarning();
            } catch (const std::exception &e) {
                qCWarning(lcWarn).noquote() << "the chart:" << QString::fromUtf8(e.what());
            }
        }
}

void TqzWarnController::DestroyInstance()
{
    // The pointer is cleared before the destructor runs, and deleting null does nothing, so a
    // second call is harmless. A later WarnController() builds a new set of processors.
    delete std::exchange(gWarnController, nullptr);
}

// The first call builds the processors, so it must not come before the modules are loaded: the
// constructor asks then whether retail and repair are there.
TqzWarnController *WarnController()
{
    if (!gWarnController)
        gWarnController = new TqzWarnController;
    return gWarnController;
}

// --- stock and accounts -----------------------------------------------------------------------------

bool TqzStockWarnProcessor::GetEnabled()
{
    return ClientConfig()->CanStockWarn && panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzStockWarnProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcWarnStock : nullptr;
}

void TqzStockWarnProcessor::ShowDetail()
{
    // Passes on the store house id that RefreshWarning put into WarnData.
    OpenDetail(QStringLiteral("商品库存上下限报警"), QStringLiteral("StoreHouseId"), WarnData);
}

// The store house answered is what the detail opens; a store house of 0
// means no goods lie outside their limits, whatever the count says.
void TqzStockWarnProcessor::RefreshWarning()
{
    qint32 count = 0;
    qint64 storeHouse = 0;
    // The call fills count and storeHouse by reference. The window must be set by now, since the
    // item is used below without a test for null.
    ServiceProxy().GetQueryService()->CheckStockWarn(shopId(), count, storeHouse);
    TdxLayoutItem *item = GetLayoutItem();
    if (storeHouse == 0) {
        item->SetLookAndFeel(MainForm->lfTipItem2);
        item->SetCaption(QStringLiteral("未发现超出上下限商品"));
        item->SetCaptionImageIndex(kImageNone);
        return;
    }
    // The count is only stored; the caption is a fixed sentence without a number, which is why
    // WriteCount is not used here.
    WarnCount = count;
    WarnData = QVariant::fromValue<qint64>(storeHouse);
    item->SetLookAndFeel(MainForm->lfHotTrack2);
    item->SetCaption(QStringLiteral("发现有部份商品超出库存上下限"));
    item->SetCaptionImageIndex(kImageWarn);
}

bool TqzParnterAccountWarnProcessor::GetEnabled()
{
    return ClientConfig()->CanPartnerAccountWarn && panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzParnterAccountWarnProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcWarnPartnerAccount : nullptr;
}

void TqzParnterAccountWarnProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("往来单位信用额度报警"), QStringLiteral("RunQuery"), true);
}

void TqzParnterAccountWarnProcessor::RefreshWarning()
{
    WriteCount(ServiceProxy().GetQueryService()->CheckPartnerAccountWarn(shopId()), true);
}

bool TqzOverLimitDayWarnProcessor::GetEnabled()
{
    return ClientConfig()->CanOverLimitDayWarn && panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzOverLimitDayWarnProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcWarnOverLimitDay : nullptr;
}

void TqzOverLimitDayWarnProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("往来账超期报警"), QStringLiteral("RunQuery"), true);
}

void TqzOverLimitDayWarnProcessor::RefreshWarning()
{
    WriteCount(ServiceProxy().GetQueryService()->CheckOverLimitDayWarn(shopId()), true);
}

bool TqzCompanyAccountWarnProcessor::GetEnabled()
{
    return ClientConfig()->CanCompanyAccountWarn && panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzCompanyAccountWarnProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcWarnCompanyAccount : nullptr;
}

void TqzCompanyAccountWarnProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("单位应收应付查询"), QStringLiteral("RunQuery"), true);
}

void TqzCompanyAccountWarnProcessor::RefreshWarning()
{
    // The answer is a plain yes or no for the whole company: no shop id is sent and WarnCount
    // stays untouched.
    const bool over = ServiceProxy().GetQueryService()->CheckCompanyAccountWarn();
    TdxLayoutItem *item = GetLayoutItem();
    item->SetCaption(over ? QStringLiteral("已超出公司总的应收应付额度") : QStringLiteral("未超出公司总的应收应付额度"));
    item->SetCaptionImageIndex(over ? kImageWarn : kImageNone);
}

// --- retail and repair ------------------------------------------------------------------------------

bool TqzVIPBirthPromptProcessor::GetEnabled()
{
    // The constructor has already checked the retail module once. Asking again turns the figure
    // off if the module is no longer loaded at a later refresh.
    return ModuleManager()->RetailLoaded() && ClientConfig()->GetVIPBirthPrompt() &&
           panelShows(&TqzClientConfig::ShowTipGroup);
}

TdxLayoutItem *TqzVIPBirthPromptProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcTipVIPBirth : nullptr;
}

void TqzVIPBirthPromptProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("VIP管理"), QStringLiteral("VIPBirthPrompt"), 1);
}

// The server answers a member's "name[code]" when one has a birthday
// within the days, so a "[" marks a reminder.
void TqzVIPBirthPromptProcessor::RefreshWarning()
{
    const QString caption =
        ServiceProxy().GetBaseInfoService()->GetBirthdayVIPInfo(ClientConfig()->VIPBirthPromptBeforeDays);
    TdxLayoutItem *item = GetLayoutItem();
    item->SetCaption(caption);
    // A caption such as "Name[001]" gets lfHotTrack2, and one without a "[" gets lfTipItem2. The
    // look is set both ways each time, so an earlier reminder does not leave its look behind.
    item->SetLookAndFeel(caption.contains(QLatin1Char('[')) ? MainForm->lfHotTrack2 : MainForm->lfTipItem2);
}

bool TqzCompleteLimitWarnProcessor::GetEnabled()
{
    // As with the birthdays, the module is asked for again at each refresh, not just when the
    // processors are made.
    return ModuleManager()->RepairLoaded() && ClientConfig()->GetCanCompleteLimitWarn() &&
           panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzCompleteLimitWarnProcessor::GetLayoutItem()
{
    return MainForm ? MainForm->lcWarnCompleteLimit : nullptr;
}

void TqzCompleteLimitWarnProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("维修时限报警"), QStringLiteral("RunQuery"), true);
}

void TqzCompleteLimitWarnProcessor::RefreshWarning()
{
    WriteCount(ServiceProxy().GetQueryService()->CheckRepairUnCompleteWarn(), true);
}

// --- expiry -----------------------------------------------------------------------------------------

bool TqzGoodsDateWarnProcessor::GetEnabled()
{
    return ClientConfig()->GetCanGoodsOverDateWarn() && panelShows(&TqzClientConfig::ShowWarnGroup);
}

TdxLayoutItem *TqzGoodsDateWarnProcessor::GetLayoutItem()
{
    if (!MainForm)
        return nullptr;
    // fWarnType picks the item here, the check in RefreshWarning and the "p1" value in ShowDetail.
    // The three must go on using the same number, or the click would open a list that does not
    // match the figure.
    return fWarnType == 0 ? MainForm->lcWarnGoodsToDate : MainForm->lcWarnGoodsOverDate;
}

void TqzGoodsDateWarnProcessor::ShowDetail()
{
    OpenDetail(QStringLiteral("商品保质期查询"), QStringLiteral("p1"), fWarnType);
}

void TqzGoodsDateWarnProcessor::RefreshWarning()
{
    WriteCount(ServiceProxy().GetQueryService()->CheckGoodsOverDateWarn(fWarnType), true);
}

// --- bill counts ------------------------------------------------------------------------------------

TqzPurchaseBillCountProcessor::TqzPurchaseBillCountProcessor()
    : TqzBillCountProcessor(0, "单据查询", &TfmMain::lcTipPurchase, gTip) {}
// These constructors differ only in four values: the tip type, the action a click opens, the
// window's item and the gate. The tip type is sent to the server for the count and handed to the
// action as "p1", so changing it changes both. The numbers 0 to 11 are each used once.
TqzSaleBillCountProcessor::TqzSaleBillCountProcessor()
    : TqzBillCountProcessor(1, "单据查询", &TfmMain::lcTipSale, gTip) {}
TqzPurchaseOrderBillCountProcessor::TqzPurchaseOrderBillCountProcessor()
    : TqzBillCountProcessor(2, "采购订单执行分析", &TfmMain::lcTipPurchaseOrder, gTip) {}
TqzSaleOrderBillCountProcessor::TqzSaleOrderBillCountProcessor()
    : TqzBillCountProcessor(3, "销售订单执行分析", &TfmMain::lcTipSaleOrder, gTip) {}
TqzPayBillCountProcessor::TqzPayBillCountProcessor()
    : TqzBillCountProcessor(4, "单据查询", &TfmMain::lcTipPay, gTip) {}
TqzReceiveBillCountProcessor::TqzReceiveBillCountProcessor()
    : TqzBillCountProcessor(5, "单据查询", &TfmMain::lcTipReceive, gTip) {}
TqzUnCompletedPurchaseBillCountProcessor::TqzUnCompletedPurchaseBillCountProcessor()
    : TqzBillCountProcessor(6, "单据结算查询", &TfmMain::lcTipUnCompletedPurchase, gUnsettled) {}
// For example, type 7 asks GetTipBillCount(7), writes the answer into lcTipUnCompletedSale and
// opens "单据结算查询" with p1 = 7.
TqzUnCompletedSaleBillCountProcessor::TqzUnCompletedSaleBillCountProcessor()
    : TqzBillCountProcessor(7, "单据结算查询", &TfmMain::lcTipUnCompletedSale, gUnsettled) {}
TqzFeeBillCountProcessor::TqzFeeBillCountProcessor()
    : TqzBillCountProcessor(8, "单据查询", &TfmMain::lcTipFee, gTip) {}
TqzInComeBillCountProcessor::TqzInComeBillCountProcessor()
    : TqzBillCountProcessor(9, "单据查询", &TfmMain::lcTipInCome, gTip) {}
TqzYsdSaleBillCountProcessor::TqzYsdSaleBillCountProcessor()
    : TqzBillCountProcessor(10, "单据查询", &TfmMain::lcYsdSale, gYesterday) {}
TqzysdPurchaseBillCountProcessor::TqzysdPurchaseBillCountProcessor()
    : TqzBillCountProcessor(11, "单据查询", &TfmMain::lcYsdPurchase, gYesterday) {}

// The unsettled purchases and sales sit in the account group of the
// business reminders, yet they follow the yesterday group's flag: an
// oddity of the panel, kept so that the figures follow the same switches
// as ever.
bool TqzBillCountProcessor::GetEnabled()
{
    const TqzClientConfig *config = ClientConfig();
    switch (fGate) {
    case gTip:
        return config->TipInOutBill && panelShows(&TqzClientConfig::ShowTipGroup);
    case gUnsettled:
        return config->TipInOutBill && panelShows(&TqzClientConfig::ShowYesterdayGroup);
    // The yesterday counts do not depend on TipInOutBill. With that option off and the panel and
    // the yesterday group on, types 10 and 11 are still refreshed while 0 to 9 are not.
    case gYesterday:
        return panelShows(&TqzClientConfig::ShowYesterdayGroup);
    }
    return false;
}

TdxLayoutItem *TqzBillCountProcessor::GetLayoutItem()
{
    // The item is kept as a member pointer because the processors are made before they know a
    // window. It is applied to the current window at each call, so after SetMainForm the same
    // processor finds the new window's item.
    return MainForm ? (*MainForm).*fItem : nullptr;
}

void TqzBillCountProcessor::ShowDetail()
{
    OpenDetail(QString::fromUtf8(fAction), QStringLiteral("p1"), fTipType);
}

void TqzBillCountProcessor::RefreshWarning()
{
    // The tip type alone selects the count; no shop id goes with it. The false keeps the caption
    // image unchanged, as a number of bills is no warning.
    WriteCount(ServiceProxy().GetQueryService()->GetTipBillCount(fTipType), false);
}

// --- the chart --------------------------------------------------------------------------------------

bool TqzChartProcessor::GetEnabled()
{
    return panelShows(&TqzClientConfig::ShowChartGroup);
}

// Only program values go into the text: the shop id, a fresh id and two
// dates written by the program.
QString TqzChartProcessor::ChartSQL(qint64 shopId, qint64 sessionId, const QDate &today)
{
    // The range runs from the first of the month to the day after today. For 2024-12-31 that is
    // '2024-12-01' to '2025-01-01', and addDays takes care of the change of month and year.
    const QDate first(today.year(), today.month(), 1);
    // Each arg call with one value fills the lowest placeholder still open, so the order of the
    // calls matters: the shop becomes %1 and the session %2. The last call fills %3 and %4
    // together.
    return QStringLiteral("SELECT * FROM P_REPORT_BUSINESSPERDAY(%1, %2, '%3', '%4')")
        .arg(shopId)
        .arg(sessionId)
        .arg(first.toString(QStringLiteral("yyyy-MM-dd")), today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
}

void TqzChartProcessor::RefreshWarning()
{
    TDADataTable &rows = *MainForm->cdsChart;
    rows.DisableControls();
    // The old rows go before the server is asked, so a failed request leaves an empty chart and
    // not outdated figures.
    rows.Close();
    // Its destructor runs on every way out: after a full read, after an empty answer and on an
    // exception. Each time the controls are switched on again first, and then the window redraws
    // the chart from whatever rows there are.
    struct Controls
    {
        TfmMain *form;
        TDADataTable &rows;
        ~Controls()
        {
            rows.EnableControls();
            form->RefreshChart();
        }
    } controls{MainForm, rows};
    const QVariant packet = Framework()->GetFrameworkService()->GetDataSet(
        ChartSQL(shopId(), Framework()->GetId(), QDate::currentDate()));
    const QByteArray bytes = packet.toByteArray();
    // An answer without data leaves the chart empty.
    if (bytes.isEmpty())
        return;
    TDADataStreamer reader;
    reader.Initialize(bytes);
    const QStringList names = reader.DatasetNames();
    // Only the first dataset of the packet is read. A packet that names none leaves the table
    // closed, and the chart is redrawn without rows.
    if (!names.isEmpty())
        reader.ReadDataset(names.first(), rows);
}
