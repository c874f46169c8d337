/*
 * Builds the main window with its bars, tabs, home page and tip panel, and ties them to the
 * framework's controllers. The constructor makes the widgets without needing a login; menus and
 * status texts follow when window messages ask for them. Home page entries carry an action's name
 * as their text, and a click passes that name to the action controller. The tip panel's state
 * lives in ClientConfig: a click writes a flag there and InitTipPanel sets the panel up from the
 * flags. Tab 0 is the home page, and the code that moves or closes tabs leaves it in place.
 */
#include "fMain.h"

#include "duMain.h"

#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzActions.h"
#include "qzClientClasses.h"
#include "qzClientHooks.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzMenuController.h"
#include "qzModuleManager.h"
#include "qzWarnAction.h"

#include "TROSuperTcpChannel.h"
#include "DADataTable.h"
#include "MessageDlg.h"
#include "WindowMessages.h"
#include "cxPageControl.h"
#include "cxRadioGroup.h"
#include "dxBar.h"
#include "cxGridChartView.h"
#include "dxLayoutControl.h"
#include "dxNavBar.h"
#include "qzUtils.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <iterator>
#include <utility>

const QString TfmMain::ProductCaption = QStringLiteral("Quillmere商贸管理系统");

namespace {

// "界面风格": the entries in menu order and the kinds they stand for.
struct StyleEntry
{
    const char *caption;
    int kind;
};
// The constructor fills the menu from this array, so a menu index is an index here. The
// configuration stores the kind and not the index, so a new order does not change what a saved
// setting means.
constexpr StyleEntry kStyleEntries[] = {
    {"简洁风格", lfUltraFlat},
    {"Office 2003风格", lfOffice11},
    {"传统风格", lfStandard},
};

void setTextColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the palette, so the label's other colours stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The home page's pages: the function entries (rows of them) and the query
// entries of each navigator group, in layout order. The captions are the
// names of the actions they open.
struct HomePage
{
    const char *group;
    const char *caption;
    // Each inner list is laid out as one horizontal row of pictures; 库存管理, for example, has three
    // rows of two.
    QList<QStringList> functionRows;
    QStringList queries; // empty: the group selects no query page
};

// The order here fixes three things at once: the navigator groups, the function pages and, with
// the groups without queries left out, the query pages. The names must equal the registered action
// names, because UpdateHomePageItems hides an entry whose name it does not find.
const QList<HomePage> &homePages()
{
    static const QList<HomePage> pages = {
        {"nbNavigatorGroup1", "入库管理", {{"采购入库单", "销售退货单", "其它入库单"}},
         {"采购统计(按商品)", "采购明细列表", "采购统计(按供应商)", "销售退货统计(按商品)", "采购统计(按职员)",
          "销售退货统计(按客户)", "其它入库单统计"}},
        {"nbNavigatorGroup2", "出库管理", {{"销售出库单", "采购退货单", "其它出库单", "零售单"}},
         {"销售统计(按商品)", "销售明细列表", "销售统计(按客户)", "采购退货统计(按商品)", "销售统计(按职员)",
          "采购退货统计(按供应商)", "其它出库单统计"}},
        {"nbNavigatorGroup3", "生产管理", {{"生产领料单", "生产退料单", "成品入库单"}}, {"生产领料统计", "成品入库统计"}},
        {"nbNavigatorGroup4", "库存管理", {{"报损单", "盘点单"}, {"报溢单", "拆装单"}, {"调拨单", "成本调整单"}},
         {"库存数量查询", "调拨单统计", "报溢单统计", "拆装统计", "报损单统计", "批次跟踪查询", "成本调价统计",
          "商品保质期查询"}},
        {"nbNavigatorGroup5", "基本信息", {{"商品信息", "仓库信息", "职员信息", "往来单位"}}, {}},
        {"nbNavigatorGroup6", "系统管理", {{"修改密码", "系统配置"}}, {}},
    };
    return pages;
}

// The index of a navigator group's page among the query pages, -1 for the
// groups without one.
int queryPageOf(int group)
{
    const QList<HomePage> &pages = homePages();
    if (group < 0 || group >= pages.size() || pages[group].queries.isEmpty())
        return -1;
    // Counts the earlier groups that have queries. Group 3 gives 3, since groups 0 to 2 all have
    // some; groups 4 and 5 have none and give -1. Placing a group without queries further up would
    // lower the result for those after it.
    int index = 0;
    for (int i = 0; i < group; ++i)
        index += pages[i].queries.isEmpty() ? 0 : 1;
    return index;
}

// A fixed text of the tip panel.
void addTipText(TdxLayoutGroup *row, const QString &text)
{
    row->AddItem(QString(), text, nullptr);
}

constexpr int kNavigatorWidth = 193;
// The tip panel's rows need 222 pixels beside its scroll bar.
constexpr int kTipPanelWidth = 240;

} // namespace

// The order of the parts matters: the home page must exist before bindTipReactions connects its
// check boxes and groups, and the radio group in the status bar must exist by then too.
TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("主窗口"));
    setMinimumSize(640, 480);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    bmMain = new TdxBarManager(this);
    bmMain->setObjectName(QStringLiteral("bmMain"));

    // The main menu: the designed system menu, the server's menus inserted
    // after it, the window menu last.
    barMainMenu = bmMain->AddBar(QStringLiteral("barMainMenu"), this);
    barMainMenu->Control()->setWindowTitle(QStringLiteral("主菜单"));
    mnuSystem = bmMain->AddSubItem(QStringLiteral("mnuSystem"), QStringLiteral("系统管理(&S)"));
    mnuSystem->Tag = 1;
    mnuSystem->SetVisibleAlways(false);
    barMainMenu->AddItem(mnuSystem);
    dsbWindow = bmMain->AddSubItem(QStringLiteral("dsbWindow"), QStringLiteral("窗口(&W)"));
    dsbWindow->Tag = 2;
    barMainMenu->AddItem(dsbWindow);

    actWizard = new QAction(QStringLiteral("业务向导"), this);
    actWizard->setObjectName(QStringLiteral("actWizard"));
    connect(actWizard, &QAction::triggered, this, &TfmMain::ShowWizard);
    actHomePage = new QAction(QStringLiteral("访问主页"), this);
    actHomePage->setObjectName(QStringLiteral("actHomePage"));

    biStyle = bmMain->AddListItem(QStringLiteral("biStyle"), QStringLiteral("界面风格"));
    for (const StyleEntry &entry : kStyleEntries)
        biStyle->AddItem(QString::fromUtf8(entry.caption));
    // The clicked index goes to SelectStyleEntry, which also saves the choice.
    biStyle->OnClick = [this](TdxBarListItem *item) { SelectStyleEntry(item->ItemIndex()); };
    dsbWindow->AddSubItem(biStyle);
    TdxBarItem *wizard = bmMain->AddItem(QStringLiteral("biWizard"), QStringLiteral("业务向导"));
    wizard->Action = actWizard;
    dsbWindow->AddSubItem(wizard);
    dsbWindow->AddSubItem(addMenuItem("biPrior", QStringLiteral("上一窗口"), &TfmMain::PriorWindow));
    dsbWindow->AddSubItem(addMenuItem("biNext", QStringLiteral("下一窗口"), &TfmMain::NextWindow));
    dsbWindow->AddSubItem(addMenuItem("biCloseCurrent", QStringLiteral("关闭当前窗口"), &TfmMain::CloseCurrentWindow));
    dsbWindow->AddSubItem(addMenuItem("biCloseAll", QStringLiteral("关闭全部窗口"), &TfmMain::CloseAllWindows));
    biWindowList = bmMain->AddListItem(QStringLiteral("biWindowList"), QStringLiteral("窗口列表"));
    biWindowList->SetBeginGroup(true);
    dsbWindow->AddSubItem(biWindowList);

    // The toolbar: fixed buttons (tag 1 or a command of their own) and the
    // places the menu controller binds to the actions named by their
    // caption (tag 0) or hint (tag 2), hidden until then.
    // On a row of its own below the menus, which the server's menu data
    // may make long.
    addToolBarBreak();
    barToolBar = bmMain->AddBar(QStringLiteral("barToolBar"), this);
    barToolBar->Control()->setWindowTitle(QStringLiteral("工具栏"));
    barToolBar->Control()->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TdxBarItem *wizardButton = addButton("tbWizard", QStringLiteral("业务向导"), 0);
    // The same action serves the window menu's entry, so both open the home page.
    wizardButton->Action = actWizard;
    wizardButton->SetVisibleAlways(true);
    addButton("tbGoods", QStringLiteral("商品信息"), 0);
    addButton("tbPurchase", QStringLiteral("采购入库"), 2, QStringLiteral("采购入库单"));
    addButton("tbSale", QStringLiteral("销售出库"), 2, QStringLiteral("销售出库单"));
    addButton("tbReceipt", QStringLiteral("收款单"), 0);
    addButton("tbPayment", QStringLiteral("付款单"), 0);
    addButton("tbAccounts", QStringLiteral("应收应付"), 2, QStringLiteral("单位应收应付查询"));
    addButton("tbStock", QStringLiteral("库存查询"), 2, QStringLiteral("库存数量查询"));
    TdxBarItem *help = addButton("tbHelp", QStringLiteral("帮助"), 1);
    // With the application-wide context below, F1 also works while another window of the program
    // has the focus.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::ApplicationShortcut);
    help->SetVisibleAlways(true);
    connect(help, &QAction::triggered, this, [] { TqzClientObject::ShowHelp(); });
    TdxBarItem *logOff = addButton("tbLogOff", QStringLiteral("注销用户"), 1);
    logOff->SetVisibleAlways(true);
    connect(logOff, &QAction::triggered, this, &TfmMain::LogOff);
    // No web address is known for "在线咨询": the button stays hidden.
    TdxBarItem *homePage = addButton("tbHomePage", QStringLiteral("在线咨询"), 1);
    homePage->Action = actHomePage;
    TdxBarItem *exit = addButton("tbExit", QStringLiteral("退出系统"), 1);
    exit->SetVisibleAlways(true);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    pcMain = new TcxPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->tabBar()->setMinimumWidth(120);
    pcMain->setUsesScrollButtons(false);
    pcMain->tabBar()->setExpanding(false);
    // Right clicks, dragging and double clicks on the tabs are handled in eventFilter.
    pcMain->tabBar()->installEventFilter(this);
    cxTabSheet1 = new TcxTabSheet();
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet1->ImageIndex = 28;
    createHomePage();
    pcMain->addTab(cxTabSheet1, QStringLiteral("业务向导"));
    setCentralWidget(pcMain);
    // Connected after the first tab was added: adding it changes the current tab, and the handler
    // would then reach the close actions, which are created further down.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        UpdateCloseActions();
        refreshQueryTime();
        // Back on the home page, its chart shows the business of now.
        if (pcMain->currentWidget() == cxTabSheet1 && TqzLoginObject::HasInstance() && LoginObject()->LoggedIn)
            WarnController()->RefreshChart();
    });

    actCloseThis = new QAction(QStringLiteral("关闭当前窗口"), this);
    actCloseThis->setObjectName(QStringLiteral("actCloseThis"));
    connect(actCloseThis, &QAction::triggered, this, &TfmMain::actCloseThisExecute);
    actCloseOther = new QAction(QStringLiteral("关闭其它所有窗口"), this);
    actCloseOther->setObjectName(QStringLiteral("actCloseOther"));
    connect(actCloseOther, &QAction::triggered, this, &TfmMain::actCloseOtherExecute);
    actCloseAll = new QAction(QStringLiteral("关闭所有窗口"), this);
    actCloseAll->setObjectName(QStringLiteral("actCloseAll"));
    connect(actCloseAll, &QAction::triggered, this, &TfmMain::actCloseAllExecute);
    PopupClose = new QMenu(this);
    PopupClose->setObjectName(QStringLiteral("PopupClose"));
    PopupClose->addActions({actCloseThis, actCloseOther, actCloseAll});
    // Windows can be opened and closed without passing through these actions, so their state is
    // worked out afresh each time the menu opens.
    connect(PopupClose, &QMenu::aboutToShow, this, &TfmMain::UpdateCloseActions);

    actQueryTicketTime = new QAction(QStringLiteral("查询用时: 0 秒"), this);
    actQueryTicketTime->setObjectName(QStringLiteral("actQueryTicketTime"));
    actQueryTicketTime->setVisible(false);

    // The status bar, in order.
    const auto addStatus = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(4, 0, 12, 0);
        statusBar()->addWidget(label);
        return label;
    };
    dxbsServer = addStatus("dxbsServer", QStringLiteral("服务器："));
    bsProfileName = addStatus("bsProfileName", QStringLiteral("当前账套："));
    bsNetStatus = addStatus("bsNetStatus", QString());
    bsLoginUser = addStatus("bsLoginUser", QStringLiteral("登录用户："));
    bsLoginTime = addStatus("bsLoginTime", QStringLiteral("登录时间："));
    lblQueryTimeTicked = addStatus("lblQueryTimeTicked", actQueryTicketTime->text());
    lblQueryTimeTicked->setVisible(false);
    // Entry 0 is on and entry 1 is off; InitTipPanel and the handler of Changed both count on this
    // order.
    rbTipGroupVisible = new TcxRadioGroup(QStringLiteral("提醒面板："), this);
    rbTipGroupVisible->setObjectName(QStringLiteral("rbTipGroupVisible"));
    rbTipGroupVisible->AddItem(QStringLiteral("开启"));
    rbTipGroupVisible->AddItem(QStringLiteral("关闭"));
    statusBar()->addPermanentWidget(rbTipGroupVisible);
    bindTipReactions();
    // The action holds the text and the visibility, and the label copies both. The message handler
    // sets the text, refreshQueryTime the visibility, and neither needs to know of the label.
    connect(actQueryTicketTime, &QAction::changed, this, [this] {
        lblQueryTimeTicked->setText(actQueryTicketTime->text());
        lblQueryTimeTicked->setVisible(actQueryTicketTime->isVisible());
    });

    // FormCreate
    RefreshCaption();
    // The host gets the bar manager and the tab control from here. Without a data module the
    // window is still built, but not joined to a host.
    if (dmMain) {
        dmMain->pcmmMain->BarManager = bmMain;
        dmMain->pcmmMain->PageControl = pcMain;
    }
    AskOnExit = true;
    bsNetStatus->setPalette(QPalette());
    UpdateCloseActions();
}

// Defined here, where TDADataTable is a complete type, as the unique_ptr in cdsChart needs it to
// delete the table.
TfmMain::~TfmMain() = default;

// The button starts hidden; a caller that wants it shown at all times sets that on the returned
// item. The hint is set only when one is given: tbSale shows 销售出库 but carries the action name
// 销售出库单 as its hint.
TdxBarItem *TfmMain::addButton(const char *name, const QString &caption, int tag, const QString &hint)
{
    TdxBarItem *item = bmMain->AddItem(QString::fromLatin1(name), caption);
    item->Tag = tag;
    if (!hint.isEmpty())
        item->SetHint(hint);
    item->SetVisibleAlways(false);
    barToolBar->AddItem(item);
    return item;
}

TdxBarItem *TfmMain::addMenuItem(const char *name, const QString &caption, void (TfmMain::*slot)())
{
    TdxBarItem *item = bmMain->AddItem(QString::fromLatin1(name), caption);
    connect(item, &QAction::triggered, this, slot);
    return item;
}

void TfmMain::RefreshCaption()
{
    setWindowTitle(ProductCaption + QStringLiteral("  ") + TqzSysUtils::GetApplicationVersion());
}

// Runs after a login and again after a change of user, because which entries are visible can
// differ between users. The home page follows the menus, so both show the state of the same login.
void TfmMain::BuildMenus()
{
    MenuController()->BuildUI();
    UpdateHomePageItems();
}

void TfmMain::UpdateHomePageItems()
{
    // An unknown action is hidden, and one without a status callback is shown. The callback fills
    // three flags, but visible alone decides here; the other two are there for its signature.
    const auto shown = [](const QString &name) {
        const TqzActionClass *cls = ActionRepository()->GetActionClass(name);
        if (!cls)
            return false;
        bool enabled = true, visible = true, needBusinessOpened = false;
        if (cls->UpdateActionUIStatus)
            cls->UpdateActionUIStatus(*cls, enabled, visible, needBusinessOpened);
        return visible;
    };
    // Items without a caption are left as they are, since they name no action.
    for (TdxLayoutGroup *group : {lcMainFuncGroup, lcMainQueryGroup})
        for (TdxLayoutItem *item : group->AllItems())
            if (!item->Caption().isEmpty())
                item->setVisible(shown(item->Caption()));
}

void TfmMain::RefreshStatusBar()
{
    // Meant for the time after a login, as it reads the login's context.
    const TqzLoginContext *login = LoginObject()->GetLoginInfo();
    bsProfileName->setText(QStringLiteral("账套：") + login->ProfileName);
    bsLoginUser->setText(QStringLiteral("登录人员：") + login->UserName);
    // This is the clock at the moment of the call, so the status bar must be refreshed right after
    // the login for the time to fit.
    bsLoginTime->setText(QStringLiteral("登录时间：") +
                         QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    dxbsServer->setText(
        QStringLiteral("服务器：%1:%2(%3)").arg(login->Server).arg(login->Port).arg(QStringLiteral("TCP")));
}

// The reverse of KindOfStyleEntry. A kind that the menu does not offer gives -1, for example from
// a saved setting, and the list then marks no entry.
int TfmMain::StyleEntryOfKind(int kind)
{
    for (int i = 0; i < int(std::size(kStyleEntries)); ++i)
        if (kStyleEntries[i].kind == kind)
            return i;
    return -1;
}

int TfmMain::KindOfStyleEntry(int entry)
{
    // An index outside the array gives -1, on which SelectStyleEntry stops before it changes or
    // saves anything.
    return entry >= 0 && entry < int(std::size(kStyleEntries)) ? kStyleEntries[entry].kind : -1;
}

void TfmMain::SelectStyleEntry(int entry)
{
    const int kind = KindOfStyleEntry(entry);
    if (kind < 0)
        return;
    // The choice is stored and written to the configuration before it is applied, so FormShow
    // finds it at the next start.
    ClientConfig()->LookAndFeel = kind;
    ClientConfig()->SaveXMLConfig();
    ApplyUIStyle(kind);
}

void TfmMain::ApplyUIStyle(int kind)
{
    // Native drawing is turned off so that the chosen kind takes effect.
    bmMain->LookAndFeel.NativeStyle = false;
    bmMain->LookAndFeel.Kind = TcxLookAndFeelKind(kind);
    // The tabs have two looks for the three kinds: Office11 for lfOffice11 and OneNote for the
    // other two.
    pcMain->StyleName = kind == lfOffice11 ? QStringLiteral("Office11") : QStringLiteral("OneNote");
    pcMain->LookAndFeel.Kind = TcxLookAndFeelKind(kind);
    ActionController()->SetUIStyle(TcxLookAndFeelKind(kind));
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // exchange returns the old value, false the first time and true from then on. FormShow thus
    // runs once, although show events come again when the window is hidden and shown.
    if (!std::exchange(m_shown, true))
        FormShow();
}

// The saved configuration is loaded first, since the style steps below read the kind from it.
void TfmMain::FormShow()
{
    TqzClientConfig *config = ClientConfig();
    config->LoadXMLConfig(true);
    // A window list that is already set is kept; otherwise the menu's list becomes the one from
    // which the close actions count and close windows.
    if (!ActionController()->GetWindowList())
        ActionController()->SetWindowList(biWindowList);
    ActionController()->SetUIStyle(TcxLookAndFeelKind(config->LookAndFeel));
    biStyle->SetItemIndex(StyleEntryOfKind(config->LookAndFeel));
    ApplyUIStyle(config->LookAndFeel);
}

// Messages of the client framework arrive as events of a special type. From() gives null for all
// others, which go to the base class, and so does a message number not listed here.
bool TfmMain::event(QEvent *event)
{
    const TWindowMessageEvent *message = TWindowMessageEvent::From(event);
    if (!message)
        return QMainWindow::event(event);
    switch (message->Msg()) {
    case WM_QZ_CONNECTION:
        // A value of 1 means connected, and any other value is shown as disconnected.
        if (message->WParam() == 1) {
            setTextColor(bsNetStatus, Qt::darkGreen);
            bsNetStatus->setText(QStringLiteral("网络状态：已连接"));
        } else {
            setTextColor(bsNetStatus, Qt::red);
            bsNetStatus->setText(QStringLiteral("网络状态：已断开"));
        }
        break;
    case WM_QZ_QUERYTIME:
        // WParam holds the whole seconds and LParam the hundredths, padded to two digits: 3 and 5
        // read 3.05, not 3.5.
        actQueryTicketTime->setText(QString::asprintf("查询用时: %d.%.2d 秒", int(message->WParam()),
                                                      int(message->LParam())));
        break;
    case WM_QZ_QUERYSTART:
        // Stands until WM_QZ_QUERYTIME brings the time taken.
        actQueryTicketTime->setText(QStringLiteral("正在查询......"));
        break;
    case WM_QZ_BUILDMENU:
        BuildMenus();
        break;
    case WM_QZ_STATUSBAR:
        RefreshStatusBar();
        break;
    default:
        return QMainWindow::event(event);
    }
    return true;
}

// The query time shows only while the active tab runs a query.
void TfmMain::refreshQueryTime()
{
    bool query = false;
    if (Framework() && Framework()->ModuleHost())
        if (const TqzActionHandler *handler = ActionController()->FindRuningActionHandler())
            query = handler->inherits("TqzQueryActionHandler");
    actQueryTicketTime->setVisible(query);
}

void TfmMain::UpdateCloseActions()
{
    // The constructor calls this too, when the framework or its host may not be there yet. The
    // count is then 0 and all three actions are disabled, without a call to the action controller.
    const bool framework = Framework() && Framework()->ModuleHost();
    const int count = framework && ActionController()->GetWindowList()
                          ? int(ActionController()->GetWindowList()->Items().size())
                          : 0;
    // Closing this window needs one entry, while closing the others needs two, because one of them
    // stays.
    actCloseThis->setEnabled(count >= 1);
    actCloseOther->setEnabled(count > 1);
    // Closing every window is as good with one window as with several.
    actCloseAll->setEnabled(count >= 1);
}

void TfmMain::actCloseThisExecute()
{
    ActionController()->CloseAction(ActionController()->GetActiveActionName(), true);
    UpdateCloseActions();
}

// Each entry of a copy of the window list is made active, then closed;
// one that refuses stays open and the others go on.
void TfmMain::closeEntries(bool keepActive)
{
    // Remembered before the loop, because SwitchToAction changes the active action as it goes and
    // a later answer would name the wrong window to keep.
    const QString active = ActionController()->GetActiveActionName();
    const QStringList entries = ActionController()->GetWindowList()->Items();
    for (const QString &name : entries) {
        if (keepActive && name.compare(active, Qt::CaseInsensitive) == 0)
            continue;
        ActionController()->SwitchToAction(name);
        // A refusal is not tested; the next pass goes on with the next name.
        ActionController()->CloseAction(name, true);
    }
    UpdateCloseActions();
}

void TfmMain::actCloseOtherExecute()
{
    closeEntries(true);
}

void TfmMain::actCloseAllExecute()
{
    closeEntries(false);
}

// A tab can be dropped on any tab but the home page's: the home page stays
// first, where the action controller and the window menu expect it.
bool TfmMain::pcMainDragOver(int index) const
{
    // With four tabs the targets 1 to 3 are accepted. A point outside the tabs gives -1 and fails
    // as well.
    return index >= 1 && index <= pcMain->count() - 1;
}

// Moves the current tab, so the caller must first make the dragged one current, as eventFilter
// does. The home page cannot be moved, because a start index below 1 is refused.
void TfmMain::pcMainDragDrop(int index)
{
    const int from = pcMain->currentIndex();
    if (!pcMainDragOver(index) || from < 1 || from == index)
        return;
    pcMain->tabBar()->moveTab(from, index);
    // The window list has to be read again after the tabs have changed places.
    ActionController()->ReloadWindowList();
}

// Sees the events of the tab bar before the bar itself does. Returning true keeps an event from
// the bar; a left press and its release are merely noted and go on, so normal tab switching still
// works.
bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != pcMain->tabBar())
        return QMainWindow::eventFilter(watched, event);
    // The cast is made before the type is known, but the pointer is used in the mouse cases alone.
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is swallowed and the current tab does not change, so the menu's commands act
        // on the active window, whichever tab was clicked.
        if (mouse->button() == Qt::RightButton) {
            PopupClose->popup(mouse->globalPosition().toPoint());
            return true;
        }
        // Gives -1 for a press beside the tabs. The release asks for a value above 0, which rules
        // out that case and the home page together.
        m_dragFrom = pcMain->tabBar()->tabAt(mouse->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && m_dragFrom > 0) {
            const int target = pcMain->tabBar()->tabAt(mouse->position().toPoint());
            // Pressing tab 3 and releasing on tab 1 makes 3 current and then moves it to place 1.
            // A release on the same tab or outside the tabs moves nothing.
            if (target != m_dragFrom && target >= 0) {
                pcMain->setCurrentIndex(m_dragFrom);
                pcMainDragDrop(target);
            }
        }
        m_dragFrom = -1;
        break;
    // The exit action is searched by its object name among the page's children, so a page without
    // an actExit stays open. The double click is swallowed in either case.
    case QEvent::MouseButtonDblClick:
        // The form's own exit command closes its tab.
        if (mouse->button() == Qt::LeftButton && pcMain->currentIndex() > 0)
            if (QWidget *page = pcMain->currentWidget())
                if (auto *exit = page->findChild<QAction *>(QStringLiteral("actExit")))
                    exit->trigger();
        return true;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Stops at the home page, which counts as a window here; NextWindow stops at the last tab. Neither
// goes round to the other end.
void TfmMain::PriorWindow()
{
    if (pcMain->currentIndex() > 0)
        pcMain->setCurrentIndex(pcMain->currentIndex() - 1);
}

void TfmMain::NextWindow()
{
    if (pcMain->currentIndex() < pcMain->count() - 1)
        pcMain->setCurrentIndex(pcMain->currentIndex() + 1);
}

void TfmMain::ShowWizard()
{
    pcMain->setCurrentIndex(0);
}

void TfmMain::CloseCurrentWindow()
{
    // On the home page there is nothing to close, so index 0 does nothing.
    if (pcMain->currentIndex() > 0)
        actCloseThisExecute();
}

void TfmMain::CloseAllWindows()
{
    ActionController()->CloseAll();
    UpdateCloseActions();
}

// Closing can be stopped in two places: by the user at the question, or by an open window that
// CloseAll cannot close. Setting AskOnExit to false skips the question but not the second check.
void TfmMain::closeEvent(QCloseEvent *event)
{
    bool canClose = !AskOnExit || AskWithCancel(QStringLiteral("确认退出本系统吗？"), QStringLiteral("确认"));
    if (canClose && Framework() && Framework()->ModuleHost())
        canClose = ActionController()->CloseAll();
    if (!canClose) {
        event->ignore();
        return;
    }
    // Saved after both checks have passed. This also stores the panel flags that bindTipReactions
    // changes in memory alone.
    ClientConfig()->SaveXMLConfig();
    event->accept();
    emit Closed();
}

// Changes the user without ending the program. It requires that no function is open, since the
// session they work in is about to end.
void TfmMain::LogOff()
{
    if (ActionController()->GetActivedActionCount() > 0) {
        ShowTip(QStringLiteral("注销用户前，请先关闭所有已经打开的功能！"));
        return;
    }
    TqzLoginObject *login = LoginObject();
    login->ReLogin = true;
    // The context must be saved before Logout, because it is what RestoreContext brings back if
    // the new login is cancelled.
    login->Helper()->SaveContext();
    login->Logout();
    if (login->Login()) {
        // A new user can have other menus, another profile and another set of visible entries, so
        // all three displays are built again.
        BuildMenus();
        RefreshStatusBar();
        RefreshCaption();
        return;
    }
    // Cancelled: the previous user and profile come back through a silent
    // login; when that fails too, the window stays as the login left it.
    login->Helper()->RestoreContext();
    if (const auto channel = Framework()->GetChannel()) {
        // A server that does not answer now fails the silent login below.
        try {
            channel->SetActive(true);
        } catch (const std::exception &) {
        }
    }
    // Set after RestoreContext, so that TryLogin takes the restored values as complete and can run
    // without asking the user.
    login->Helper()->LoginParamsValid = true;
    ClientConfig()->LoadXMLConfig(false);
    QString reason;
    login->TryLogin(reason);
}

// --- the home page -------------------------------------------------------------------------------

void TfmMain::createHomePage()
{
    // Three columns from left to right: the navigator, the function panel and the tip panel. The
    // outer two have fixed widths, so the function panel with its stretch of 1 takes the rest.
    auto *home = new QHBoxLayout(cxTabSheet1);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(3);

    nbNavigator = new TdxNavBar(cxTabSheet1);
    nbNavigator->setObjectName(QStringLiteral("nbNavigator"));
    nbNavigator->setFixedWidth(kNavigatorWidth);
    home->addWidget(nbNavigator);

    // The pages share these look objects, so ArrangeFunctionPanel reaches the spacing of all pages
    // by changing two objects.
    lfFunction = new TdxLayoutLookAndFeel(this);
    lfFunction->setObjectName(QStringLiteral("lfFunction"));
    lfQuery = new TdxLayoutLookAndFeel(this);
    lfQuery->setObjectName(QStringLiteral("lfQuery"));
    lfHottrack = new TdxLayoutLookAndFeel(this);
    lfHottrack->setObjectName(QStringLiteral("lfHottrack"));
    lfHottrack->ItemCaptionColor = Qt::red;
    lfHottrack->HotTrack = true;
    lfHotTrack2 = new TdxLayoutLookAndFeel(this);
    lfHotTrack2->setObjectName(QStringLiteral("lfHotTrack2"));
    lfHotTrack2->ItemCaptionColor = Qt::red;
    lfHotTrack2->HotTrack = true;
    lfTipItem2 = new TdxLayoutLookAndFeel(this);
    lfTipItem2->setObjectName(QStringLiteral("lfTipItem2"));

    // The function panel: a page of pictures and a page of query entries
    // per navigator group, their tabs hidden.
    lcMain = new TdxLayoutControl(cxTabSheet1);
    lcMain->setObjectName(QStringLiteral("lcMain"));
    lcMainFuncGroup = lcMain->Root()->AddGroup(QStringLiteral("lcMainFuncGroup"));
    lcMainFuncGroup->SetPaged(true);
    lcMainQueryGroup = lcMain->Root()->AddGroup(QStringLiteral("lcMainQueryGroup"));
    lcMainQueryGroup->SetPaged(true);
    lcMain->Root()->AddStretch();
    // Counts the groups from 1 and serves both kinds of page name. A query page is thus named
    // after its group, while its position among the query pages comes from queryPageOf.
    int page = 0;
    for (const HomePage &entry : homePages()) {
        TdxLayoutGroup *functions = lcMainFuncGroup->AddGroup(QStringLiteral("lcMainFuncPage%1").arg(++page));
        functions->SetLookAndFeel(lfFunction);
        for (const QStringList &row : entry.functionRows) {
            TdxLayoutGroup *line = functions->AddGroup(QString(), Qt::Horizontal);
            line->SetLookAndFeel(lfFunction);
            for (const QString &name : row) {
                auto *picture = new QToolButton;
                picture->setText(name);
                picture->setProperty("Caption", name);
                picture->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                picture->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
                picture->setIconSize(QSize(48, 48));
                picture->setAutoRaise(true);
                // Wide enough for the whole caption in the font the
                // desktop gives it, with the style's margins beside it.
                picture->setMinimumWidth(std::max(96, picture->fontMetrics().horizontalAdvance(name) + 24));
                // The pictures have no menu of their own.
                picture->setContextMenuPolicy(Qt::NoContextMenu);
                // The name is captured by value, so the handler does not depend on the loop
                // variable.
                connect(picture, &QToolButton::clicked, this,
                        [name] { TqzActionController::ExecuteFromEvent(name); });
                // The hidden caption is what UpdateHomePageItems reads to find the item's action;
                // the visible text belongs to the button itself.
                line->AddItem(QString(), name, picture)->SetCaptionVisible(false);
            }
            line->AddStretch();
        }
        if (entry.queries.isEmpty())
            continue;
        // Added only for groups with queries, which is why a page's position can differ from the
        // group's and queryPageOf has to work it out.
        TdxLayoutGroup *queries = lcMainQueryGroup->AddGroup(QStringLiteral("lcMainQueryPage%1").arg(page));
        queries->SetLookAndFeel(lfQuery);
        for (const QString &name : entry.queries)
            queries->AddItem(QString(), name, nullptr)->SetLookAndFeel(lfHottrack);
    }
    // Must come after the pages are filled, because it connects the items that exist at this
    // moment.
    BindGroupItems(lcMainFuncGroup);
    BindGroupItems(lcMainQueryGroup);
    lcMainFuncGroup->SetItemIndex(0);
    lcMainQueryGroup->SetItemIndex(0);
    home->addWidget(lcMain, 1);

    // Groups are added in the order of homePages(), so a clicked group's position can be used
    // directly as an index into it.
    for (int i = 0; i < homePages().size(); ++i) {
        const HomePage &entry = homePages()[i];
        nbNavigator->AddGroup(QString::fromLatin1(entry.group), QString::fromUtf8(entry.caption));
    }
    connect(nbNavigator, &TdxNavBar::GroupClicked, this,
            [this](TdxNavBarGroup *group) { SelectNavigatorGroup(int(nbNavigator->Groups().indexOf(group))); });

    createTipPanel();
    home->addWidget(lcTip);
}

// Builds the panel with start texts and keeps the labels in members, so that figures can be
// written later. Which parts are seen is decided in InitTipPanel, which must run after this.
void TfmMain::createTipPanel()
{
    lcTip = new TdxLayoutControl(cxTabSheet1);
    lcTip->setObjectName(QStringLiteral("lcTip"));
    lcTip->setFixedWidth(kTipPanelWidth);
    // Every group open may be taller than the window: the panel scrolls.
    lcTip->SetScrollable(true);
    // Stays hidden until the setting is applied or the user switches the panel on.
    lcTip->hide();
    TdxLayoutGroup *root = lcTip->Root();

    TdxLayoutGroup *header = root->AddGroup(QStringLiteral("lcTipHeader"), Qt::Horizontal);
    addTipText(header, QStringLiteral("您所关注的事项"));
    Image1 = new QToolButton;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    Image1->setToolTip(QStringLiteral("刷新"));
    Image1->setAutoRaise(true);
    Image1->setContextMenuPolicy(Qt::NoContextMenu);
    header->AddControl(Image1, Qt::AlignRight);

    const auto group = [](TdxLayoutGroup *parent, const char *name, const QString &caption) {
        TdxLayoutGroup *g = parent->AddGroup(QString::fromLatin1(name));
        g->SetCaption(caption);
        return g;
    };
    const auto row = [](TdxLayoutGroup *parent, const char *name = "") {
        return parent->AddGroup(QString::fromLatin1(name), Qt::Horizontal);
    };
    // A figure the warning processors write, "0" until then.
    const auto count = [this](TdxLayoutGroup *line, const char *name, const QString &start = QStringLiteral("0")) {
        TdxLayoutItem *item = line->AddItem(QString::fromLatin1(name), start, nullptr);
        item->SetLookAndFeel(lfHottrack);
        return item;
    };
    // The box is passed as a reference to the member pointer, so this fills the member itself. The
    // returned layout item lets the caller hide the whole entry and not just the box.
    const auto check = [](TdxLayoutGroup *settings, QCheckBox *&box, const char *name, const QString &caption) {
        box = new QCheckBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        // The item's name is the box's with its first two letters replaced: ckTipAccount gives
        // liTipAccount.
        return settings->AddItem(QString::fromLatin1(name).replace(0, 2, QStringLiteral("li")), QString(), box);
    };

    // 业务提醒
    lcTipGroup = group(root, "lcTipGroup", QStringLiteral("业务提醒"));
    lcTipGroup->ShowButton(QStringLiteral("点击设置提醒项目"));
    lcTipConfigGroup = group(lcTipGroup, "lcTipConfigGroup", QStringLiteral("选择提醒事项"));
    lcTipConfigGroup->ShowButton(QString());
    lcTipConfigGroup->hide();
    check(lcTipConfigGroup, ckTipInOutBill, "ckTipInOutBill", QStringLiteral("进销业务提醒"));
    liTipAccount = check(lcTipConfigGroup, ckTipAccount, "ckTipAccount", QStringLiteral("账款提醒"));
    // InitTipPanel does not change this: among the settings it switches the birthday, repair and
    // shelf-life entries alone.
    liTipAccount->hide();
    liTipBirthDay = check(lcTipConfigGroup, ckTipBirthDay, "ckTipBirthDay", QStringLiteral("会员生日提醒"));

    lcTipGroup1 = group(lcTipGroup, "lcTipGroup1", QStringLiteral("进销业务提醒"));
    TdxLayoutGroup *line = row(lcTipGroup1);
    addTipText(line, QStringLiteral("采购单待审"));
    lcTipPurchase = count(line, "lcTipPurchase");
    addTipText(line, QStringLiteral("笔"));
    addTipText(line, QStringLiteral("销售单待审"));
    lcTipSale = count(line, "lcTipSale");
    addTipText(line, QStringLiteral("笔"));
    lcTipOrderRow = row(lcTipGroup1, "lcTipOrderRow");
    addTipText(lcTipOrderRow, QStringLiteral("采购订单未完成"));
    lcTipPurchaseOrder = count(lcTipOrderRow, "lcTipPurchaseOrder");
    addTipText(lcTipOrderRow, QStringLiteral("笔"));
    addTipText(lcTipOrderRow, QStringLiteral("销售订单未完成"));
    lcTipSaleOrder = count(lcTipOrderRow, "lcTipSaleOrder");
    addTipText(lcTipOrderRow, QStringLiteral("笔"));
    lcTipOrderRow->hide();

    lcTipGroup2 = group(lcTipGroup, "lcTipGroup2", QStringLiteral("账款提醒"));
    line = row(lcTipGroup2);
    addTipText(line, QStringLiteral("付款单待审核"));
    lcTipPay = count(line, "lcTipPay");
    addTipText(line, QStringLiteral("笔"));
    addTipText(line, QStringLiteral("收款单待审核"));
    lcTipReceive = count(line, "lcTipReceive");
    addTipText(line, QStringLiteral("笔"));
    lcTipGroup17 = row(lcTipGroup2, "lcTipGroup17");
    addTipText(lcTipGroup17, QStringLiteral("未结清采购单"));
    lcTipUnCompletedPurchase = count(lcTipGroup17, "lcTipUnCompletedPurchase");
    addTipText(lcTipGroup17, QStringLiteral("笔"));
    addTipText(lcTipGroup17, QStringLiteral("未结清销售单"));
    lcTipUnCompletedSale = count(lcTipGroup17, "lcTipUnCompletedSale");
    addTipText(lcTipGroup17, QStringLiteral("笔"));
    line = row(lcTipGroup2);
    addTipText(line, QStringLiteral("费用待审"));
    lcTipFee = count(line, "lcTipFee");
    addTipText(line, QStringLiteral("笔"));
    addTipText(line, QStringLiteral("收入待审"));
    lcTipInCome = count(line, "lcTipInCome");
    addTipText(line, QStringLiteral("笔"));
    // The group is hidden but fully built, so its labels can be written to like the others.
    lcTipGroup2->hide();

    lcTipGroup7 = group(lcTipGroup, "lcTipGroup7", QStringLiteral("会员生日提醒"));
    // This line holds a whole sentence and not a number, so it gets its own start text in place of
    // "0".
    lcTipVIPBirth = count(lcTipGroup7, "lcTipVIPBirth", QStringLiteral("没有会员即将过生日"));

    // 系统报警
    lcWarnGroup = group(root, "lcWarnGroup", QStringLiteral("系统报警"));
    lcWarnGroup->ShowButton(QStringLiteral("点击设置报警项目"));
    lcWarnConfigGroup = group(lcWarnGroup, "lcWarnConfigGroup", QStringLiteral("选择报警项目"));
    lcWarnConfigGroup->ShowButton(QString());
    lcWarnConfigGroup->hide();
    check(lcWarnConfigGroup, ckWarnStock, "ckWarnStock", QStringLiteral("库存"));
    liWarnPartnerAccount = check(lcWarnConfigGroup, ckWarnPartnerAccount, "ckWarnPartnerAccount",
                                 QStringLiteral("往来账超额"));
    liWarnPartnerAccount->hide();
    liWarnRepireOverDate = check(lcWarnConfigGroup, ckWarnRepireOverDate, "ckWarnRepireOverDate",
                                 QStringLiteral("维修超期"));
    liWarnOverLimit = check(lcWarnConfigGroup, ckWarnOverLimit, "ckWarnOverLimit", QStringLiteral("往来账超期"));
    liWarnOverLimit->hide();
    liWarnCompanyAccount = check(lcWarnConfigGroup, ckWarnCompanyAccount, "ckWarnCompanyAccount",
                                 QStringLiteral("本公司应收应付总额"));
    liWarnCompanyAccount->hide();
    liWarnGoodsOverDate = check(lcWarnConfigGroup, ckWarnGoodsOverDate, "ckWarnGoodsOverDate",
                                QStringLiteral("商品保质期"));

    lcTipGroup8 = group(lcWarnGroup, "lcTipGroup8", QStringLiteral("库存"));
    lcWarnStock = count(lcTipGroup8, "lcWarnStock", QStringLiteral("未发现超出上下限商品"));
    // Replaces the red hot-track look that count() has just set, as the start text reports nothing
    // to follow up.
    lcWarnStock->SetLookAndFeel(lfTipItem2);
    lcTipGroup9 = group(lcWarnGroup, "lcTipGroup9", QStringLiteral("往来账超期"));
    line = row(lcTipGroup9);
    addTipText(line, QStringLiteral("有"));
    lcWarnOverLimitDay = count(line, "lcWarnOverLimitDay");
    addTipText(line, QStringLiteral("个单位超出账款期限"));
    lcTipGroup10 = group(lcWarnGroup, "lcTipGroup10", QStringLiteral("往来账超额"));
    line = row(lcTipGroup10);
    addTipText(line, QStringLiteral("有"));
    lcWarnPartnerAccount = count(line, "lcWarnPartnerAccount");
    addTipText(line, QStringLiteral("个单位超出账款额度"));
    lcTipGroup11 = group(lcWarnGroup, "lcTipGroup11", QStringLiteral("本公司应收应付总额"));
    lcWarnCompanyAccount = count(lcTipGroup11, "lcWarnCompanyAccount", QStringLiteral("未超出公司总的应收应付额度"));
    lcWarnCompanyAccount->SetLookAndFeel(lfTipItem2);
    lcTipGroup12 = group(lcWarnGroup, "lcTipGroup12", QStringLiteral("维修超期"));
    line = row(lcTipGroup12);
    addTipText(line, QStringLiteral("有"));
    lcWarnCompleteLimit = count(line, "lcWarnCompleteLimit");
    addTipText(line, QStringLiteral("个维修任务超期"));
    lcTipGroup13 = group(lcWarnGroup, "lcTipGroup13", QStringLiteral("商品保质期"));
    // A row each: with their warning pictures both do not fit the panel.
    line = row(lcTipGroup13);
    addTipText(line, QStringLiteral("快到期商品"));
    lcWarnGoodsToDate = count(line, "lcWarnGoodsToDate");
    addTipText(line, QStringLiteral("批"));
    line = row(lcTipGroup13);
    addTipText(line, QStringLiteral("已过期商品"));
    lcWarnGoodsOverDate = count(line, "lcWarnGoodsOverDate");
    addTipText(line, QStringLiteral("批"));

    // 昨日回顾
    lcYesterdayGroup = group(root, "lcYesterdayGroup", QStringLiteral("昨日回顾"));
    line = row(lcYesterdayGroup);
    addTipText(line, QStringLiteral("进销情况"));
    addTipText(line, QStringLiteral("销售"));
    lcYsdSale = count(line, "lcYsdSale");
    addTipText(line, QStringLiteral("笔"));
    addTipText(line, QStringLiteral("采购"));
    lcYsdPurchase = count(line, "lcYsdPurchase");
    addTipText(line, QStringLiteral("笔"));

    // 经营数据走势
    lcChartGroup = group(root, "lcChartGroup", QStringLiteral("经营数据走势"));
    // Owned here, while the chart works on a plain pointer to it. BILLDATE and the series names
    // below are the columns the chart reads from this table.
    cdsChart = std::make_unique<TDADataTable>(QStringLiteral("cdsChart"));
    // Days along the bottom, a line per figure, the legend on top; the tool
    // box below offers the customise button and the diagram selector.
    chChart = new TcxGridChartView;
    chChart->setObjectName(QStringLiteral("chChart"));
    chChart->setMinimumHeight(180);
    chChart->CategoriesField = QStringLiteral("BILLDATE");
    // Shows the day of the month alone, so 9 May is labelled 9.
    chChart->CategoryText = [](const QVariant &day) { return QString::number(day.toDate().day()); };
    chChart->SetSeries({{QStringLiteral("SALEINCOME"), QStringLiteral("销售收入")},
                        {QStringLiteral("FEEOUTCOME"), QStringLiteral("费用支出"), false},
                        {QStringLiteral("SALEPROFIT"), QStringLiteral("毛利润")}});
    chChart->SetDataTable(cdsChart.get());
    // The diagram the user chooses is kept for the next start.
    connect(chChart, &TcxGridChartView::Customized, this, [this] {
        ClientConfig()->ChartDiagram = int(chChart->ActiveDiagram());
        // This runs as a Qt slot, which no exception may leave. After a failed save the message is
        // shown and the chosen diagram still holds for this run.
        try {
            ClientConfig()->SaveXMLConfig();
        } catch (const std::exception &e) {
            ShowException(e);
        }
    });
    lcChartGroup->AddItem(QStringLiteral("liChart"), QString(), chChart);
    root->AddStretch();
    // The panel's rows keep the height their texts need; the stretch at the
    // end takes what is left.
    for (TdxLayoutGroup *g : lcTip->findChildren<TdxLayoutGroup *>()) {
        // The chart's group keeps its own size policy, so that it is not bound to the height of
        // its texts.
        if (g != lcChartGroup)
            g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The panel is narrow: a long caption (the chart's, with its dates)
        // goes on in a second line rather than being cut.
        g->SetCaptionWordWrap(true);
    }
    for (TdxLayoutItem *item : {lcWarnStock, lcWarnCompanyAccount, lcTipVIPBirth})
        item->SetCaptionWordWrap(true);
}

void TfmMain::bindTipReactions()
{
    // A check box stores its flag and sets the panel up again; the figures
    // change at the next refresh.
    const struct
    {
        QCheckBox *box;
        // A pointer to the member of ClientConfig that belongs to the box; it lets one handler
        // serve all the boxes.
        bool TqzClientConfig::*flag;
    } boxes[] = {
        {ckTipInOutBill, &TqzClientConfig::TipInOutBill},
        {ckTipAccount, &TqzClientConfig::TipAccount},
        {ckTipBirthDay, &TqzClientConfig::VIPBirthPrompt},
        {ckWarnStock, &TqzClientConfig::CanStockWarn},
        {ckWarnOverLimit, &TqzClientConfig::CanOverLimitDayWarn},
        {ckWarnPartnerAccount, &TqzClientConfig::CanPartnerAccountWarn},
        {ckWarnRepireOverDate, &TqzClientConfig::CanCompleteLimitWarn},
        {ckWarnGoodsOverDate, &TqzClientConfig::CanGoodsOverDateWarn},
        {ckWarnCompanyAccount, &TqzClientConfig::CanCompanyAccountWarn},
    };
    for (const auto &b : boxes) {
        // Copied because the table is local to this function, while the handler runs long after it
        // has returned.
        const auto flag = b.flag;
        // clicked comes from the user alone. InitTipPanel sets the boxes with setChecked, which
        // does not emit it, so the call below cannot start the handler again.
        connect(b.box, &QCheckBox::clicked, this, [this, flag](bool checked) {
            ClientConfig()->*flag = checked;
            InitTipPanel();
        });
    }

    const struct
    {
        TdxLayoutGroup *group;
        bool TqzClientConfig::*flag;
    } groups[] = {
        {lcTipGroup, &TqzClientConfig::ShowTipGroup},
        {lcWarnGroup, &TqzClientConfig::ShowWarnGroup},
        {lcYesterdayGroup, &TqzClientConfig::ShowYesterdayGroup},
        {lcChartGroup, &TqzClientConfig::ShowChartGroup},
    };
    for (const auto &g : groups) {
        const auto flag = g.flag;
        // InitTipPanel expands the groups from these same flags, so a signal it causes writes back
        // the value that was already there.
        connect(g.group, &TdxLayoutGroup::ExpandedChanged, this,
                [flag](bool expanded) { ClientConfig()->*flag = expanded; });
    }

    // The group's button opens it and shows or hides its settings; the
    // settings' own button hides them.
    const auto settings = [this](TdxLayoutGroup *group, TdxLayoutGroup *config, bool TqzClientConfig::*flag) {
        connect(group, &TdxLayoutGroup::ButtonClicked, this, [group, config, flag] {
            group->SetExpanded(true);
            ClientConfig()->*flag = true;
            // isHidden tells the widget's own state. isVisible would also be false while a parent
            // is hidden, and the switch could then go the wrong way.
            config->setVisible(config->isHidden());
        });
        // The settings group itself is the receiver, so the connection ends with it.
        connect(config, &TdxLayoutGroup::ButtonClicked, config, &QWidget::hide);
    };
    settings(lcTipGroup, lcTipConfigGroup, &TqzClientConfig::ShowTipGroup);
    settings(lcWarnGroup, lcWarnConfigGroup, &TqzClientConfig::ShowWarnGroup);

    // When InitTipPanel sets the index from ShowTipPannel, a signal from that stores the same
    // value again.
    connect(rbTipGroupVisible, &TcxRadioGroup::Changed, this, [this](int index) {
        lcTip->setVisible(index == 0);
        ClientConfig()->ShowTipPannel = index == 0;
    });

    // A refresh asked for by the user shows its failure and leaves the
    // figures that were not reached as they were.
    connect(Image1, &QToolButton::clicked, this, [] {
        try {
            WarnController()->RefreshAll();
        } catch (const std::exception &e) {
            ShowException(e);
        }
    });
}

// The caption is read at the time of the click and run as an action name, so clicking 销售明细列表 opens
// that query. It suits only groups whose captions name actions.
void TfmMain::BindGroupItems(TdxLayoutGroup *group)
{
    for (TdxLayoutItem *item : group->AllItems())
        connect(item, &TdxLayoutItem::CaptionClicked, this,
                [item] { TqzActionController::ExecuteFromEvent(item->Caption()); });
}

void TfmMain::SelectNavigatorGroup(int index)
{
    lcMainFuncGroup->SetItemIndex(index);
    // For 基本信息 and 系统管理 the index is -1, so no query page is selected while their pictures are
    // shown above.
    lcMainQueryGroup->SetItemIndex(queryPageOf(index));
}

// For a window of 1280 with the panels at 193 and 240, s is 10 and w is (1280 - 456 - 193 - 240 -
// 60) / 3 = 331 / 3 = 110, so the result is 10, 110, 5 and 82. At 800, s is 5 and the sum is -119,
// so both area offsets become 0.
TfmMain::TPanelSpacing TfmMain::FunctionPanelSpacing(int windowWidth, int navigatorWidth, int tipWidth)
{
    // The first limit that fits decides and belongs to its own band: 1024 still gives 5 and 1025
    // gives 10.
    const int s = windowWidth <= 1024 ? 5 : windowWidth <= 1280 ? 10 : windowWidth <= 1670 ? 20 : 30;
    // C++ division truncates toward zero, as the layout wants; a window
    // narrower than the panels need would give a negative offset, which
    // lays out as none.
    const int w = std::max(0, (windowWidth - 456 - navigatorWidth - tipWidth - 6 * s) / 3);
    // The query page is indented by three quarters of the function page's offset, again with the
    // fraction dropped: 330 / 4 is 82.
    return {s, w, windowWidth >= 1280 ? 5 : 0, 3 * w / 4};
}

void TfmMain::ArrangeFunctionPanel()
{
    const TPanelSpacing spacing = FunctionPanelSpacing(width(), nbNavigator->width(), lcTip->width());
    lfFunction->ItemOffset = spacing.FunctionItemOffset;
    lfFunction->ItemsAreaOffsetHorz = spacing.FunctionAreaOffset;
    // Told once, after both values are set, so the pages are not laid out with one new and one old
    // value.
    lfFunction->Changed();
    lfQuery->ItemOffset = spacing.QueryItemOffset;
    lfQuery->ItemsAreaOffsetHorz = spacing.QueryAreaOffset;
    lfQuery->Changed();
}

void TfmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The spacing depends on the window's width, so it is worked out again at each new size.
    ArrangeFunctionPanel();
}

// Carries the whole configuration over to the panel, so it can be called again after any change of
// a flag, as the check boxes do. Figures are left alone; it sets visibility, expansion, ticks, the
// diagram and the chart's caption.
void TfmMain::InitTipPanel()
{
    TqzClientConfig *config = ClientConfig();
    const bool retail = ModuleManager()->RetailLoaded();
    const bool repair = ModuleManager()->RepairLoaded();
    // One repaint for the whole change.
    lcTip->setUpdatesEnabled(false);
    // The warnings' pictures are the host's small images (2: nothing
    // found, 21: a warning).
    if (lcTip->Images().size() != ClientHooks().SmallImages.size())
        lcTip->SetImages(ClientHooks().SmallImages);

    // The birthday setting makes sense only with the retail module loaded, and the repair setting
    // only with the repair module.
    liTipBirthDay->setVisible(retail);
    liWarnRepireOverDate->setVisible(repair);
    liWarnGoodsOverDate->setVisible(true);

    rbTipGroupVisible->SetItemIndex(config->ShowTipPannel ? 0 : 1);
    // Set directly as well, because choosing an entry that is already chosen need not raise
    // Changed.
    lcTip->setVisible(rbTipGroupVisible->ItemIndex() == 0);

    lcTipGroup->SetExpanded(config->ShowTipGroup);
    lcWarnGroup->SetExpanded(config->ShowWarnGroup);
    lcYesterdayGroup->SetExpanded(config->ShowYesterdayGroup);
    lcChartGroup->SetExpanded(config->ShowChartGroup);

    ckTipInOutBill->setChecked(config->TipInOutBill);
    ckTipAccount->setChecked(config->TipAccount);
    // Three of the flags are read through getters, here and for their groups further down, so that
    // a box and the group it controls agree even where the getter differs from the stored field.
    ckTipBirthDay->setChecked(config->GetVIPBirthPrompt());
    ckWarnStock->setChecked(config->CanStockWarn);
    ckWarnOverLimit->setChecked(config->CanOverLimitDayWarn);
    ckWarnPartnerAccount->setChecked(config->CanPartnerAccountWarn);
    ckWarnRepireOverDate->setChecked(config->GetCanCompleteLimitWarn());
    ckWarnGoodsOverDate->setChecked(config->GetCanGoodsOverDateWarn());
    ckWarnCompanyAccount->setChecked(config->CanCompanyAccountWarn);

    // Must follow the same flags as the ticks above, or a ticked reminder would have no group on
    // the panel.
    lcTipGroup1->setVisible(config->TipInOutBill);
    lcTipGroup7->setVisible(config->GetVIPBirthPrompt());
    lcTipGroup8->setVisible(config->CanStockWarn);
    lcTipGroup9->setVisible(config->CanOverLimitDayWarn);
    lcTipGroup10->setVisible(config->CanPartnerAccountWarn);
    lcTipGroup11->setVisible(config->CanCompanyAccountWarn);
    lcTipGroup12->setVisible(config->GetCanCompleteLimitWarn());
    lcTipGroup13->setVisible(config->GetCanGoodsOverDateWarn());
    lcTipGroup17->setVisible(true);

    // The number comes from a saved file, so it is checked against the first and last diagram
    // before the cast; any other value leaves the chart's current diagram.
    if (config->ChartDiagram >= int(TcxChartDiagram::Column) && config->ChartDiagram <= int(TcxChartDiagram::Pie))
        chChart->SetActiveDiagram(TcxChartDiagram(config->ChartDiagram));
    // The caption's range runs from the first day of the current month to today, so on 17 May it
    // starts at 1 May.
    const QDate today = QDate::currentDate();
    lcChartGroup->SetCaption(QStringLiteral("经营数据走势(") +
                             QLocale().toString(QDate(today.year(), today.month(), 1), QLocale::ShortFormat) +
                             QStringLiteral("~今天)"));
    // Ends the pause begun at the top, so the panel is painted once in its final state.
    lcTip->setUpdatesEnabled(true);
}

void TfmMain::RefreshChart()
{
    chChart->Refresh();
    // The cursor goes back to the first day only when the table is open and has rows, since
    // otherwise there is no record to move to.
    if (cdsChart->Active() && !cdsChart->IsEmpty())
        cdsChart->First();
}
