#include "fMain.h"

#include "duMain.h"

#include "qzActionController.h"
#include "qzActions.h"
#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"
#include "qzMenuController.h"

#include "TROSuperTcpChannel.h"
#include "WindowMessages.h"
#include "cxPageControl.h"
#include "dxBar.h"
#include "qzUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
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
constexpr StyleEntry kStyleEntries[] = {
    {"简洁风格", lfUltraFlat},
    {"Office 2003风格", lfOffice11},
    {"传统风格", lfStandard},
};

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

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
    barToolBar = bmMain->AddBar(QStringLiteral("barToolBar"), this);
    barToolBar->Control()->setWindowTitle(QStringLiteral("工具栏"));
    barToolBar->Control()->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TdxBarItem *wizardButton = addButton("tbWizard", QStringLiteral("业务向导"), 0);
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
    pcMain->tabBar()->installEventFilter(this);
    cxTabSheet1 = new TcxTabSheet();
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxTabSheet1->ImageIndex = 28;
    auto *home = new QVBoxLayout(cxTabSheet1);
    auto *welcome = new QLabel(QStringLiteral("业务向导"), cxTabSheet1);
    welcome->setAlignment(Qt::AlignCenter);
    home->addWidget(welcome);
    pcMain->addTab(cxTabSheet1, QStringLiteral("业务向导"));
    setCentralWidget(pcMain);
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        UpdateCloseActions();
        refreshQueryTime();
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
    connect(actQueryTicketTime, &QAction::changed, this, [this] {
        lblQueryTimeTicked->setText(actQueryTicketTime->text());
        lblQueryTimeTicked->setVisible(actQueryTicketTime->isVisible());
    });

    // FormCreate
    RefreshCaption();
    if (dmMain) {
        dmMain->pcmmMain->BarManager = bmMain;
        dmMain->pcmmMain->PageControl = pcMain;
    }
    AskOnExit = true;
    bsNetStatus->setPalette(QPalette());
    UpdateCloseActions();
}

TfmMain::~TfmMain() = default;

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

void TfmMain::BuildMenus()
{
    MenuController()->BuildUI();
}

void TfmMain::RefreshStatusBar()
{
    const TqzLoginContext *login = LoginObject()->GetLoginInfo();
    bsProfileName->setText(QStringLiteral("账套：") + login->ProfileName);
    bsLoginUser->setText(QStringLiteral("登录人员：") + login->UserName);
    bsLoginTime->setText(QStringLiteral("登录时间：") +
                         QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    dxbsServer->setText(
        QStringLiteral("服务器：%1:%2(%3)").arg(login->Server).arg(login->Port).arg(QStringLiteral("TCP")));
}

int TfmMain::StyleEntryOfKind(int kind)
{
    for (int i = 0; i < int(std::size(kStyleEntries)); ++i)
        if (kStyleEntries[i].kind == kind)
            return i;
    return -1;
}

int TfmMain::KindOfStyleEntry(int entry)
{
    return entry >= 0 && entry < int(std::size(kStyleEntries)) ? kStyleEntries[entry].kind : -1;
}

void TfmMain::SelectStyleEntry(int entry)
{
    const int kind = KindOfStyleEntry(entry);
    if (kind < 0)
        return;
    ClientConfig()->LookAndFeel = kind;
    ClientConfig()->SaveXMLConfig();
    ApplyUIStyle(kind);
}

void TfmMain::ApplyUIStyle(int kind)
{
    bmMain->LookAndFeel.NativeStyle = false;
    bmMain->LookAndFeel.Kind = TcxLookAndFeelKind(kind);
    pcMain->StyleName = kind == lfOffice11 ? QStringLiteral("Office11") : QStringLiteral("OneNote");
    pcMain->LookAndFeel.Kind = TcxLookAndFeelKind(kind);
    ActionController()->SetUIStyle(TcxLookAndFeelKind(kind));
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!std::exchange(m_shown, true))
        FormShow();
}

void TfmMain::FormShow()
{
    TqzClientConfig *config = ClientConfig();
    config->LoadXMLConfig(true);
    if (!ActionController()->GetWindowList())
        ActionController()->SetWindowList(biWindowList);
    ActionController()->SetUIStyle(TcxLookAndFeelKind(config->LookAndFeel));
    biStyle->SetItemIndex(StyleEntryOfKind(config->LookAndFeel));
    ApplyUIStyle(config->LookAndFeel);
}

bool TfmMain::event(QEvent *event)
{
    const TWindowMessageEvent *message = TWindowMessageEvent::From(event);
    if (!message)
        return QMainWindow::event(event);
    switch (message->Msg()) {
    case WM_QZ_CONNECTION:
        if (message->WParam() == 1) {
            setTextColor(bsNetStatus, Qt::darkGreen);
            bsNetStatus->setText(QStringLiteral("网络状态：已连接"));
        } else {
            setTextColor(bsNetStatus, Qt::red);
            bsNetStatus->setText(QStringLiteral("网络状态：已断开"));
        }
        break;
    case WM_QZ_QUERYTIME:
        actQueryTicketTime->setText(QString::asprintf("查询用时: %d.%.2d 秒", int(message->WParam()),
                                                      int(message->LParam())));
        break;
    case WM_QZ_QUERYSTART:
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
    const bool framework = Framework() && Framework()->ModuleHost();
    const int count = framework && ActionController()->GetWindowList()
                          ? int(ActionController()->GetWindowList()->Items().size())
                          : 0;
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
    const QString active = ActionController()->GetActiveActionName();
    const QStringList entries = ActionController()->GetWindowList()->Items();
    for (const QString &name : entries) {
        if (keepActive && name.compare(active, Qt::CaseInsensitive) == 0)
            continue;
        ActionController()->SwitchToAction(name);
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
    return index >= 1 && index <= pcMain->count() - 1;
}

void TfmMain::pcMainDragDrop(int index)
{
    const int from = pcMain->currentIndex();
    if (!pcMainDragOver(index) || from < 1 || from == index)
        return;
    pcMain->tabBar()->moveTab(from, index);
    ActionController()->ReloadWindowList();
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != pcMain->tabBar())
        return QMainWindow::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::RightButton) {
            PopupClose->popup(mouse->globalPosition().toPoint());
            return true;
        }
        m_dragFrom = pcMain->tabBar()->tabAt(mouse->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && m_dragFrom > 0) {
            const int target = pcMain->tabBar()->tabAt(mouse->position().toPoint());
            if (target != m_dragFrom && target >= 0) {
                pcMain->setCurrentIndex(m_dragFrom);
                pcMainDragDrop(target);
            }
        }
        m_dragFrom = -1;
        break;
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
    if (pcMain->currentIndex() > 0)
        actCloseThisExecute();
}

void TfmMain::CloseAllWindows()
{
    ActionController()->CloseAll();
    UpdateCloseActions();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    bool canClose = !AskOnExit || AskWithCancel(QStringLiteral("确认退出本系统吗？"), QStringLiteral("确认"));
    if (canClose && Framework() && Framework()->ModuleHost())
        canClose = ActionController()->CloseAll();
    if (!canClose) {
        event->ignore();
        return;
    }
    ClientConfig()->SaveXMLConfig();
    event->accept();
    emit Closed();
}

void TfmMain::LogOff()
{
    if (ActionController()->GetActivedActionCount() > 0) {
        ShowTip(QStringLiteral("注销用户前，请先关闭所有已经打开的功能！"));
        return;
    }
    TqzLoginObject *login = LoginObject();
    login->ReLogin = true;
    login->Helper()->SaveContext();
    login->Logout();
    if (login->Login()) {
        BuildMenus();
        RefreshStatusBar();
        RefreshCaption();
        return;
    }
    // Cancelled: the previous user and profile come back through a silent
    // login; when that fails too, the window stays as the login left it.
    login->Helper()->RestoreContext();
    if (const auto channel = Framework()->GetChannel()) {
        channel->SetActive(false);
        channel->SetHost(login->GetLoginInfo()->Server);
        channel->SetPort(quint16(login->GetLoginInfo()->Port));
        // A server that does not answer now fails the silent login below.
        try {
            channel->SetActive(true);
        } catch (const std::exception &) {
        }
    }
    login->Helper()->LoginParamsValid = true;
    ClientConfig()->LoadXMLConfig(false);
    QString reason;
    login->TryLogin(reason);
}
