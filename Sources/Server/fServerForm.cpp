/*
 * Runs the server's main window: a grid of profiles with the actions on them, a grid of connected
 * users, SQL and log pages, and a tray icon. User commands pass through run(), which shows a
 * failure as a dialog. Work elsewhere in the program reaches the widgets by window messages, which
 * event() turns into page text or grid refreshes. Most profile actions first take a ServerWork
 * hold, then check sessions, do the work under a Progress window and redraw the grid. The
 * constructor builds the widgets before it starts the TCP server, and the title bar's close button
 * merely hides the window, while Exit ends the program.
 */
#include "fServerForm.h"

#include "fServerDataModule.h"
#include "fuProfileDialogs.h"

#include "ExceptionText.h"
#include "MessageDlg.h"
#include "TrayBarIcon.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzProfileIntf.h"
#include "qzProgressBar.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzServerScheduler.h"
#include "qzServerUtils.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"
#include "qzToolObject.h"

#include "IBCSQLMonitor.h"
#include "WindowMessages.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

// Reads "Brimna--专业版服务器"; the banner, the tray hint and the application's display name use it as
// it is, and the constructor adds the version in brackets for the window title.
const QString TServerForm::Title = QStringLiteral("Brimna") + QStringLiteral("--") + QStringLiteral("专业版") +
                                   QStringLiteral("服务器");

namespace {

const QString kHint = QStringLiteral("提示");
const QString kConfirm = QStringLiteral("确认");
const QString kStateNormal = QStringLiteral("正常");
// RefreshProfileGrid compares a row's state with this same constant to decide on the red colour,
// so profileState has to return it unchanged.
const QString kStateUpgrade = QStringLiteral("需要升级");
// Stands in the server column for a profile whose DatabaseServer is empty.
const QString kLocalServer = QStringLiteral("本机");

std::function<void()> &publicAddressLookup()
{
    // A static inside the function is made on first use, so SetPublicAddressLookup can replace the
    // lookup before a window exists, whatever the order in which other statics are initialised.
    static std::function<void()> lookup = [] { TqzServerUtils::RefreshPublicIP(); };
    return lookup;
}

void information(const QString &text)
{
    MessageDialog(text, kHint, TMsgDlgType::mtInformation, {QStringLiteral("确定")});
}

// The window's work on a profile, from its first check to its end: not
// begun while a year closing holds the profile or a client restores it (the
// refusal is shown), and no closing starts while it runs.
class ServerWork
{
public:
    // The hold is taken in the constructor, and a refusal is already shown to the user by the time
    // the caller asks Refused(); the caller then only has to return.
    ServerWork(const QString &profileName, const QString &what) : m_profileName(profileName)
    {
        // Starts as None so that the two refusals can be told apart: Held gives the year closing
        // text, any other failure to begin gives the restore text. The argument replaces both %1
        // marks, so "编辑" appears twice in the message.
        TqzSessionObjectList::THoldRefusal refusal = TqzSessionObjectList::THoldRefusal::None;
        m_begun = SessionObjectList().BeginServerWork(profileName, &refusal);
        if (refusal == TqzSessionObjectList::THoldRefusal::Held)
            information(QStringLiteral("账套正在进行年结存，不能%1！请等年结存完成后再%1账套！").arg(what));
        else if (!m_begun)
            information(QStringLiteral("账套正在恢复，不能%1！请等恢复完成后再%1账套！").arg(what));
    }
    ~ServerWork()
    {
        // A refused object holds nothing, and ending work it never began would release a hold that
        // belongs to somebody else.
        if (m_begun)
            SessionObjectList().EndServerWork(m_profileName);
    }
    // A copy would end the same work a second time in its destructor.
    ServerWork(const ServerWork &) = delete;
    ServerWork &operator=(const ServerWork &) = delete;
    bool Refused() const { return !m_begun; }

private:
    // An own copy of the name, so that the hold ends under the name it began with even when
    // EditProfile renames the profile in between.
    QString m_profileName;
    bool m_begun = false;
};

bool confirm(const QString &text)
{
    // Only the answer 1 counts as yes; every other result is taken as no.
    return MessageDialog(text, kConfirm, TMsgDlgType::mtConfirmation, 1, 0,
                         {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}) == 1;
}

// The server's icon and banner are drawn: the program ships no pictures.
QIcon serverIcon()
{
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined contents, so it is cleared before painting; what the bars leave
    // free stays transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 1 ? QColor(0x2e, 0x7d, 0x32) : QColor(0x1e, 0x5a, 0x9c));
        // The three bars start at y = 5, 18 and 31 and are 11 high, which leaves gaps of 2 and
        // ends the last one at 42 of 48.
        p.drawRoundedRect(QRectF(6, 5 + i * 13, 36, 11), 3, 3);
        p.setBrush(QColor(0xc8, 0xe6, 0xc9));
        // The lamp is centred on its bar: for the first one 8.5 + 2 = 10.5, the same as 5 + 5.5.
        p.drawEllipse(QRectF(33, 8.5 + i * 13, 4, 4));
    }
    return QIcon(pixmap);
}

// The banner across the top: the icon and the title on a gradient as wide as
// the window.
QWidget *banner(const QString &title)
{
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("Banner"));
    // The 48 pixel icon plus the layout's margins of 7 above and below make 62; a change to one of
    // them needs the others changed too.
    strip->setFixedHeight(62);
    // Lets a plain QWidget paint the background of its style sheet. The sheet selects by the
    // object name set above, which keeps the gradient off the two labels inside.
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#Banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                        "stop:0 #123c6e, stop:1 #4a8dd0); }"));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(10, 7, 10, 7);
    auto *icon = new QLabel;
    icon->setPixmap(serverIcon().pixmap(48, 48));
    auto *text = new QLabel(title);
    QFont font = text->font();
    font.setPointSize(16);
    font.setBold(true);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    return strip;
}

QTableWidget *grid(const QStringList &captions, const QList<int> &widths)
{
    // The table has no parent yet; the layout the caller adds it to gives it one. It starts
    // without rows, which the refresh methods set later.
    auto *table = new QTableWidget(0, int(captions.size()));
    table->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths[i]);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    // Whole rows, one at a time: the profile actions work from the current row alone and read the
    // name from its first column.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return table;
}

QTableWidgetItem *cell(const QString &text)
{
    // A table owns the items set into it and deletes them in clearContents, so each cell needs an
    // item of its own.
    return new QTableWidgetItem(text);
}

// Builds a page with a clear button above a read-only text box. The box comes back through the
// reference parameter, so the caller's member is set once this returns.
QWidget *memoPage(QPlainTextEdit *&memo)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *clear = new QPushButton(QStringLiteral("清空"));
    memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With the memo as the receiver, Qt drops the connection by itself when the memo is destroyed.
    QObject::connect(clear, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
    auto *row = new QHBoxLayout;
    row->addWidget(clear);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(memo);
    return page;
}

// A message carries only numbers, so the text travels as the address of a heap copy that event()
// takes over and deletes.
void postText(quint32 message, const QString &text)
{
    auto *owned = new QString(text);
    const qintptr address = reinterpret_cast<qintptr>(owned);
    // The log text goes in the first parameter and other text in the second. event() reads each
    // message from the matching one, so both places have to change together.
    const bool posted = message == WM_SERVER_LOG
                            ? PostMessage(ServerObject().ServerWindowHandle(), message, address, 0)
                            : PostMessage(ServerObject().ServerWindowHandle(), message, 0, address);
    // A message that was not posted has no receiver to delete the text, so it is deleted here.
    if (!posted)
        delete owned;
}

// The title-only progress window while the scope lasts.
class Progress
{
public:
    // All Progress objects drive one shared window, so two of them must not overlap: the end of
    // the first would stop the second.
    explicit Progress(const QString &title) { TqzProgressBar::GetInstance(true)->StartWithTitle(title); }
    // Being in the destructor, the stop also happens when the work throws, before the error is
    // shown.
    ~Progress() { TqzProgressBar::GetInstance(true)->Stop(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
};

// Runs the steps of an action; a failure is raised again with its text in
// the action's message.
template <class Steps>
void failingAs(const QString &message, Steps steps)
{
    try {
        steps();
    } catch (const std::exception &e) {
        // The caught exception is handed on along with the new text. Exceptions not derived from
        // std::exception pass through with their own text.
        throw EqzError(message.arg(ExceptionText(e)), e);
    }
}

// The profile's state as the grid shows it.
QString profileState(const QString &version)
{
    // The template's version is compared first, ignoring case. The marker for a missing file
    // serves as its own state, and whatever is neither of the two counts as needing an upgrade.
    if (version.compare(TqzSysUtils::GetTemplateVersion(), Qt::CaseInsensitive) == 0)
        return kStateNormal;
    if (version == kFileNotFoundVersion)
        return kFileNotFoundVersion;
    return kStateUpgrade;
}

} // namespace

void PostServerLog(const QString &text)
{
    // The text appears on the log page only once the window handles the message; the caller does
    // not wait for it.
    postText(WM_SERVER_LOG, text);
}

void PostSQLMonitor(const QString &text)
{
    postText(WM_SQL_MONITOR, text);
}

void TServerForm::SetPublicAddressLookup(std::function<void()> lookup)
{
    // Takes effect from the next lookup on, so it has to be called before the window is made to
    // replace the lookup at start-up. An empty function turns lookups off, since both places that
    // use it test it first.
    publicAddressLookup() = std::move(lookup);
}

TServerForm::TServerForm(TServerDataModule &dataModule, QWidget *parent)
    : QMainWindow(parent), m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("ServerForm"));
    // 1. Background work posts to this window from now on.
    ServerObject().SetServerWindowHandle(this);

    // 2. Title, banner, tray icon.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(Title);
    QFont font(QStringList{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")},
               9);
    setFont(font);
    // The actions have to exist before the pages, menus and tray, which put the same QAction
    // objects on the tool bar, in the menu bar and in the tray menu.
    createActions();
    createPages();
    createMenus();
    createTray();

    // 4. Titles with the version.
    QApplication::setApplicationDisplayName(Title);
    setWindowTitle(Title + QStringLiteral("(") + TqzSysUtils::GetApplicationVersion() + QStringLiteral(")"));
    m_trayIcon->SetHint(Title);

    // 5. The SQL monitor stays off and its page hidden; so does the log.
    m_sqlMonitor = new TIBCSQLMonitor(this);
    // The direct connection runs the lambda in whichever thread raises OnSQL. It must therefore
    // not touch a widget and only posts the text, which event() adds to the page later.
    // Transaction traces are left out.
    connect(
        m_sqlMonitor, &TIBCSQLMonitor::OnSQL, this,
        [](const QString &text, TIBCSQLMonitor::TIBCTraceFlag kind) {
            if (kind != TIBCSQLMonitor::tfTransact)
                PostSQLMonitor(text);
        },
        Qt::DirectConnection);
    m_sqlMonitor->SetActive(false);
    m_pages->setTabVisible(m_pages->indexOf(m_tsSQL), false);
    ServerObject().SetLogIt(false);
    m_pages->setTabVisible(m_pages->indexOf(m_tsLog), false);

    // 6. 7. Connections, then the backup scheduler.
    RefreshConnections();
    // Setup tests this pointer before it reloads the backup settings, and the destructor releases
    // the scheduler before anything else.
    m_scheduler = std::make_unique<TqzServerScheduler>();

    // 8. 9. Listen, and say so.
    m_dataModule.Server().SetActive(true);
    m_pages->setCurrentIndex(0);
    // The port is read from the server itself after it was activated.
    m_status0->setText(QStringLiteral("服务器已启动，正在监听端口：") + QString::number(m_dataModule.Server().Port()));

    // 10. 11.
    m_miSaveSQL->setVisible(false);
    if (publicAddressLookup())
        publicAddressLookup()();

    resize(760, 520);
    m_trayIcon->Loaded();
}

TServerForm::~TServerForm()
{
    // The scheduler goes first, while the window and its handle are still in place for whatever
    // its end may need.
    m_scheduler.reset();
    // Only the window's own registration is withdrawn; if another window has registered since, its
    // handle stays.
    if (ServerObject().ServerWindowHandle() == this)
        ServerObject().SetServerWindowHandle(nullptr);
}

void TServerForm::createActions()
{
    // Every action made here calls its method inside run(), because an exception must not travel
    // out of a slot into Qt's event loop. The inner lambdas copy the method pointer, as the
    // parameter is gone when the action fires.
    const auto action = [this](const QString &caption, void (TServerForm::*slot)()) {
        auto *a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
        return a;
    };
    m_acNew = action(QStringLiteral("新建账套"), &TServerForm::NewProfile);
    m_acEdit = action(QStringLiteral("编辑账套"), &TServerForm::EditProfile);
    m_acDelete = action(QStringLiteral("删除账套"), &TServerForm::DeleteProfile);
    m_acAttach = action(QStringLiteral("附加"), &TServerForm::AttachProfile);
    m_acUpgrade = action(QStringLiteral("升级账套"), &TServerForm::UpgradeProfile);
    m_acBackup = action(QStringLiteral("备份账套"), &TServerForm::BackupProfile);
    m_acRestore = action(QStringLiteral("恢复账套"), &TServerForm::RestoreProfile);
    m_acSetup = action(QStringLiteral("设置"), &TServerForm::Setup);
    m_acExit = action(QStringLiteral("退出"), &TServerForm::Exit);
    m_acRefresh = action(QStringLiteral("刷新"), &TServerForm::RefreshProfiles);
    // The about command has nothing to show.
    m_acAbout = new QAction(QStringLiteral("关于(&A)"), this);
    m_miSaveSQL = new QAction(QStringLiteral("保存SQL"), this);
    m_miSaveSQL->setCheckable(true);
    m_miSaveSQL->setChecked(true);
    // triggered comes from the user's choice and not from setChecked, so the initial check mark
    // above does not reach ServerObject; the setting is passed on only when the item is clicked.
    connect(m_miSaveSQL, &QAction::triggered, this, [this] { ServerObject().SetSaveUpgradeSQL(m_miSaveSQL->isChecked()); });
}

void TServerForm::createPages()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner(Title));
    m_pages = new QTabWidget;
    layout->addWidget(m_pages);
    setCentralWidget(central);

    // Profiles: tool bar and grid.
    m_tsProfiles = new QWidget;
    auto *profiles = new QVBoxLayout(m_tsProfiles);
    auto *tools = new QToolBar;
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({m_acNew, m_acEdit, m_acDelete});
    tools->addSeparator();
    tools->addActions({m_acAttach, m_acUpgrade});
    tools->addSeparator();
    tools->addActions({m_acBackup, m_acRestore, m_acRefresh});
    profiles->addWidget(tools);
    // RefreshProfileGrid fills these columns by number, and GetSelectedProfile and UpgradeProfile
    // read the profile name from column 0, so a new order has to be followed there.
    m_sgProfiles = grid({QStringLiteral("账套名称"), QStringLiteral("数据库文件"), QStringLiteral("服务器"),
                         QStringLiteral("账套版本"), QStringLiteral("状态")},
                        {135, 193, 112, 107, 69});
    // A double click does the same as the edit action and needs its own run(), since it does not
    // pass through the QAction.
    connect(m_sgProfiles, &QTableWidget::cellDoubleClicked, this, [this] { run([this] { EditProfile(); }); });
    profiles->addWidget(m_sgProfiles);
    m_pages->addTab(m_tsProfiles, QStringLiteral("账套管理"));

    // Connections.
    m_tsConnections = new QWidget;
    auto *connections = new QVBoxLayout(m_tsConnections);
    // Adds one row with a caption and an empty label. The label is stored through the reference
    // into the member that RefreshConnections fills.
    const auto line = [connections](const QString &caption, QLabel *&value) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(caption));
        value = new QLabel;
        row->addWidget(value);
        row->addStretch();
        connections->addLayout(row);
    };
    line(QStringLiteral("当前连接用户数："), m_lbUserCount);
    line(QStringLiteral("数据库引擎版本："), m_lbEngineVersion);
    line(QStringLiteral("数据库客户端版本："), m_lbClientVersion);
    // RefreshConnections writes user name, address and profile into columns 0 to 2 in this order.
    m_sgConnections = grid({QStringLiteral("登录名"), QStringLiteral("IP地址"), QStringLiteral("登录账套")},
                           {135, 263, 219});
    connections->addWidget(m_sgConnections);
    m_lbSessionCount = new QLabel;
    m_lbSessionCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connections->addWidget(m_lbSessionCount);
    m_pages->addTab(m_tsConnections, QStringLiteral("连接信息"));

    m_tsSQL = memoPage(m_mmSQL);
    m_pages->addTab(m_tsSQL, QStringLiteral("SQL"));
    m_tsLog = memoPage(m_mmLog);
    m_pages->addTab(m_tsLog, QStringLiteral("日志"));

    // The left part shows the listening port; the right one stays empty until WM_PUBLIC_IP
    // arrives.
    m_status0 = new QLabel;
    m_status0->setMinimumWidth(430);
    m_status1 = new QLabel;
    m_status1->setMinimumWidth(90);
    statusBar()->addWidget(m_status0);
    statusBar()->addWidget(m_status1, 1);
}

void TServerForm::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("账套管理(&F)"));
    file->addActions({m_acNew, m_acEdit, m_acDelete, m_acAttach, m_acUpgrade, m_acBackup, m_acRestore});
    file->addSeparator();
    file->addAction(m_acSetup);
    file->addSeparator();
    file->addAction(m_acExit);
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(m_acAbout);
    help->addAction(m_miSaveSQL);
}

void TServerForm::createTray()
{
    m_trayMenu = new QMenu(this);
    QAction *show = m_trayMenu->addAction(QStringLiteral("显示主窗体"));
    // The menu item refreshes the profiles even when the server is not listening, while the double
    // click below refreshes them only when it is.
    connect(show, &QAction::triggered, this, [this] { ShowServer(false); });
    m_trayMenu->addAction(m_acSetup);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_acExit);

    m_trayIcon = new TybTrayIcon(this);
    const QIcon icon = serverIcon();
    m_trayIcon->SetIconList({icon});
    m_trayIcon->SetIcon(icon);
    m_trayIcon->SetPopupMenu(m_trayMenu);
    m_trayIcon->SetMinimizeToTray(true);
    m_trayIcon->SetStartMinimized(true);
    m_trayIcon->SetIconVisible(true);
    setWindowIcon(icon);
    connect(m_trayIcon, &TybTrayIcon::OnDblClick, this, [this] { ShowServer(true); });
}

void TServerForm::run(const std::function<void()> &action)
{
    // The common boundary for user actions: methods called through here may simply throw, and the
    // user sees the text while the window carries on.
    try {
        action();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

// --- window messages ----------------------------------------------------------

bool TServerForm::event(QEvent *e)
{
    // Gives null for an event that is not one of the program's window messages; such events go to
    // QMainWindow untouched.
    const TWindowMessageEvent *m = TWindowMessageEvent::From(e);
    if (!m)
        return QMainWindow::event(e);
    switch (m->Msg()) {
    case WM_SERVER_LOG: {
        // Takes ownership of the copy made by postText, so it is deleted on leaving the case,
        // shown or not.
        std::unique_ptr<QString> text(reinterpret_cast<QString *>(m->WParam()));
        if (text)
            m_mmLog->appendPlainText(*text);
        break;
    }
    case WM_REFRESH_CONNECTIONS:
        RefreshConnections();
        break;
    case WM_REFRESH_PROFILES:
        // Redraws from the versions already known, without starting the database service or
        // reading them again.
        run([this] { RefreshProfileGrid(QString(), false); });
        break;
    case WM_SQL_MONITOR: {
        // This message carries its text in the second parameter, unlike the log message.
        std::unique_ptr<QString> text(reinterpret_cast<QString *>(m->LParam()));
        if (text)
            appendSQL(*text);
        break;
    }
    case WM_SHOW_SERVER:
        ShowServer(true);
        break;
    case WM_PUBLIC_IP:
        m_status1->setText(QStringLiteral("互联网IP地址：") + GlobPublicIP);
        break;
    default:
        return QMainWindow::event(e);
    }
    return true;
}

void TServerForm::appendSQL(const QString &text)
{
    // Three lines: an empty one, the statement, an empty one.
    m_mmSQL->setUpdatesEnabled(false);
    // An empty document already has one empty line, so the first statement needs one line break
    // less. "A" gives the lines "", "A", ""; a following "B" adds "", "B", "" after them.
    const bool empty = m_mmSQL->document()->isEmpty();
    // A cursor of its own leaves the user's selection and position in the memo alone.
    QTextCursor end(m_mmSQL->document());
    end.movePosition(QTextCursor::End);
    end.insertText((empty ? QString() : QStringLiteral("\n")) + QStringLiteral("\n") + text.trimmed() +
                   QStringLiteral("\n"));
    m_mmSQL->setUpdatesEnabled(true);
}

// --- grids ----------------------------------------------------------------------

void TServerForm::RefreshProfileGrid(const QString &profileName, bool refreshVersions)
{
    // profileName only limits the reading of versions; the grid itself is always rebuilt in full
    // from the profile list.
    IqzProfileList *list = ServerObject().GetProfileList();
    if (refreshVersions) {
        // The database service has to run before the versions can be read. A failed start throws
        // here, before the grid is touched, so the old rows stay visible.
        if (!TqzServerDBUtils::StartFBService(600))
            throw EqzError(QStringLiteral("启动数据库服务器超时！"));
        list->RefreshProfileVersions(profileName);
    }
    // Collected beforehand because the row count has to be known before cells are set. The default
    // profile is left out whatever the case of its name.
    TqzProfiles shown;
    for (const TqzProfilePtr &profile : list->GetInternalProfileList())
        if (profile->Name().compare(kDefaultProfileName, Qt::CaseInsensitive) != 0)
            shown << profile;
    m_sgProfiles->clearContents();
    m_sgProfiles->setRowCount(int(shown.size()));
    for (int row = 0; row < shown.size(); ++row) {
        const TqzProfilePtr &profile = shown[row];
        const QString version = profile->ProfileVersion();
        const QString state = profileState(version);
        m_sgProfiles->setItem(row, 0, cell(profile->Name()));
        m_sgProfiles->setItem(row, 1, cell(profile->DatabaseFile()));
        const QString server = profile->DatabaseServer();
        m_sgProfiles->setItem(row, 2, cell(server.isEmpty() ? kLocalServer : server));
        m_sgProfiles->setItem(row, 3, cell(version));
        // All five cells have to be set before the colouring below, which uses each item without a
        // null check.
        m_sgProfiles->setItem(row, 4, cell(state));
        // A profile that needs an upgrade stands out in red.
        if (state == kStateUpgrade)
            for (int column = 0; column < m_sgProfiles->columnCount(); ++column)
                m_sgProfiles->item(row, column)->setForeground(Qt::red);
    }
    ServerFramework().DisConnectMainDB();
}

void TServerForm::RefreshConnections()
{
    const QString engine = TqzServerDBUtils::FirebirdVersion();
    // An empty version means that no engine was found, and is shown as not installed.
    m_lbEngineVersion->setText(engine.isEmpty() ? QStringLiteral("<未安装>") : engine);
    m_lbClientVersion->setText(TqzServerDBUtils::FBClientVersion());
    {
        // The window's lock is taken first and the session list's second; code that needs both has
        // to keep this order.
        QMutexLocker window(&m_connectionsLock);
        TqzSessionObjectList &sessions = SessionObjectList();
        // Held from reading the ids to the last row, so that ids and objects come from one state
        // of the list. Unlock is an explicit call, so no return may be added in between.
        sessions.Lock();
        QStringList ids;
        sessions.GetAllSessions(ids);
        m_lbUserCount->setText(QString::number(ids.size()));
        m_sgConnections->clearContents();
        // One empty row remains when nobody is connected: 0 sessions give 1 row, 3 sessions give
        // 3.
        m_sgConnections->setRowCount(qMax(1, int(ids.size())));
        for (int row = 0; row < ids.size(); ++row) {
            const auto object = sessions.GetSessionObject(QUuid::fromString(ids[row]));
            // An id without an object leaves its row blank, though it is still in the user count.
            if (!object)
                continue;
            m_sgConnections->setItem(row, 0, cell(object->UserName()));
            m_sgConnections->setItem(row, 1, cell(object->ClientAddress()));
            m_sgConnections->setItem(row, 2, cell(object->ConnectionName()));
        }
        sessions.Unlock();
    }
    // Asked after both locks are released. This counts the session manager's sessions, including
    // clients that have not logged in, so it can be higher than the user count above.
    m_lbSessionCount->setText(QStringLiteral("服务器会话对象数：%1").arg(m_dataModule.SessionManager().SessionCount()));
}

QString TServerForm::GetSelectedProfile()
{
    // With no profiles the user is told here, and the empty result makes the callers stop without
    // a message of their own.
    if (m_sgProfiles->rowCount() == 0) {
        information(QStringLiteral("账套列表中没有可用的账套！"));
        return QString();
    }
    // currentRow is -1 when nothing is current, which becomes row 0: an action without a selection
    // works on the first profile.
    const int row = qMax(0, m_sgProfiles->currentRow());
    const QTableWidgetItem *item = m_sgProfiles->item(row, 0);
    return item ? item->text() : QString();
}

void TServerForm::ShowServer(bool onlyWhenListening)
{
    m_trayIcon->ShowMainForm();
    if (onlyWhenListening && !m_dataModule.Server().Active())
        return;
    // Has its own handler because the tray and the window message call this method without run().
    try {
        // The versions are read again here, so the grid refresh below is told not to do it a
        // second time.
        ServerObject().GetProfileList()->RefreshProfileVersions(true);
        RefreshProfileGrid(QString(), false);
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

// --- closing ----------------------------------------------------------------------

void TServerForm::Exit()
{
    // close() runs closeEvent before it returns, and the flag tells it that this is a real exit.
    // It is cleared afterwards so that, if the user cancels, the title bar's button hides the
    // window again.
    m_closing = true;
    close();
    m_closing = false;
}

void TServerForm::closeEvent(QCloseEvent *e)
{
    if (!m_closing) {
        // The title bar's close button: to the tray, whoever is connected.
        e->ignore();
        m_trayIcon->HideMainForm();
        m_trayIcon->ShowIcon();
        return;
    }
    // Counts the sessions of all profiles. With none the program ends without a question;
    // otherwise any answer but 1 keeps it running.
    const int users = SessionObjectList().GetSessionCount();
    if (users > 0) {
        const int answer = MessageDialog(
            QStringLiteral("服务器检测到有%1位用户正在使用，关闭将会造成这些用户无法继续使用本系统，是否强行关闭?").arg(users),
            kHint, TMsgDlgType::mtInformation, 1, 0, {QStringLiteral("确定"), QStringLiteral("取消")});
        if (answer != 1) {
            e->ignore();
            return;
        }
        m_trayIcon->HideIcon();
        Terminate();
        return;
    }
    e->accept();
    QCoreApplication::quit();
}

// The Windows build ended the process on the spot, cutting the calls that
// ran and leaving the databases attached; the orderly stop after the event
// loop lets those calls answer and detaches everything first.
void TServerForm::Terminate()
{
    QCoreApplication::quit();
}

// --- actions ------------------------------------------------------------------------

bool TServerForm::confirmNoSessions(const QString &profileName, const QString &refusal)
{
    // Returns true when the profile has no sessions; otherwise it shows the caller's refusal text,
    // and the caller returns without doing anything.
    if (SessionObjectList().GetSessionCount(profileName) == 0)
        return true;
    information(refusal);
    return false;
}

void TServerForm::NewProfile()
{
    TfmInputProfile dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.edProfileName()->text().trimmed();
    // The file is named after a code derived from the profile name, so a different name can lead
    // to the same file. The check below refuses that before anything is created.
    const QString file = HomeFilePath(QStringLiteral("Data/") + TqzUtils::GetPYCode(name) + QStringLiteral(".wdb"));
    if (QFileInfo::exists(file)) {
        information(QStringLiteral("您输入的账套已有对应的文件存在，请重新选择一个账套名!"));
        return;
    }
    {
        // The inner block closes this progress window before the grid is refreshed.
        Progress progress(QStringLiteral("正在创建账套数据文件，请稍等..."));
        ServerObject().CreateProfile(name, true);
    }
    RefreshProfileGrid(name, true);
}

void TServerForm::EditProfile()
{
    const QString name = GetSelectedProfile();
    if (name.isEmpty())
        return;
    // Taken before the dialog opens and held until the method returns, so no year closing can
    // start while the user is still typing.
    const ServerWork work(name, QStringLiteral("编辑"));
    if (work.Refused())
        return;
    if (!confirmNoSessions(name, QStringLiteral("有用户正连接到此账套，不能编辑！请通知相关用户退出程序，再进行编辑！")))
        return;
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(name);
    if (!profile)
        throw EqzError(QStringLiteral("找不到账套定义：%1").arg(name));
    TfmCreateProfile dialog(this);
    dialog.setWindowTitle(QStringLiteral("编辑账套"));
    dialog.edProfileName()->setText(profile->Name());
    dialog.edDBName()->setText(profile->DatabaseFile());
    dialog.edUserName()->setText(profile->UserID());
    // Every field is filled in beforehand because all four are written back on acceptance; one the
    // user leaves alone keeps its value.
    dialog.edPassword()->setText(profile->Password());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newName = dialog.edProfileName()->text().trimmed();
    // Has to be read before SetDatabaseFile below, or the later comparison would find no change.
    const QString oldFile = profile->DatabaseFile().trimmed();
    const QString newFile = dialog.edDBName()->text().trimmed();
    if (newName != name.trimmed())
        ServerObject().AddBackupProfile(newName);
    profile->SetName(newName);
    profile->SetDatabaseFile(newFile);
    profile->SetUserID(dialog.edUserName()->text().trimmed());
    // Not trimmed, unlike the other fields: blanks at the ends may belong to the password.
    profile->SetPassword(dialog.edPassword()->text());
    ServerObject().GetProfileList()->Save();
    // The base information is refreshed only when the profile points to another file, under the
    // new name and after the list is saved. Paths that differ only in case count as the same file.
    if (newFile.compare(oldFile, Qt::CaseInsensitive) != 0)
        ServerBaseInfoManager(newName).Refresh();
    RefreshProfileGrid(newName, true);
}

void TServerForm::DeleteProfile()
{
    const QString name = GetSelectedProfile();
    if (name.isEmpty())
        return;
    const ServerWork work(name, QStringLiteral("删除"));
    if (work.Refused())
        return;
    if (!confirmNoSessions(name, QStringLiteral("有用户正连接到此账套，不能删除！请先通知用户退出程序，再删除账套！")))
        return;
    // The question comes last, so the user is not asked about a deletion that would be refused
    // anyway.
    if (!confirm(QStringLiteral("您确认删除账套<") + name + QStringLiteral(">吗？")))
        return;
    IqzProfileList *list = ServerObject().GetProfileList();
    list->RemoveProfile(name);
    list->Save();
    RefreshProfileGrid(name, true);
}

void TServerForm::AttachProfile()
{
    TfmAttachProfile dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A database of this machine is attached with the administrator's
    // login; one on a Firebird server is named "server:file", as the engine
    // attaches it, with the login the dialog gives for that server (the
    // administrator's password setting when none is given).
    const QString name = dialog.edProfileName()->text().trimmed();
    QString database = dialog.edDBName()->text().trimmed();
    QString user = QStringLiteral("SYSDBA");
    QString password = TqzToolObject::AdminPassword();
    if (dialog.rbRemote()->isChecked()) {
        // Server "db1" and file "D:\a.wdb" give "db1:D:\a.wdb".
        database = dialog.edServer()->text().trimmed() + u':' + database;
        if (!dialog.edUserName()->text().trimmed().isEmpty())
            user = dialog.edUserName()->text().trimmed();
        // User and password fall back separately: a user name entered without a password goes with
        // the administrator's password setting.
        if (!dialog.edPassword()->text().isEmpty())
            password = dialog.edPassword()->text();
    }
    ServerObject().AddProfile(name, database, user, password);
    RefreshProfileGrid(name, true);
}

void TServerForm::BackupProfile()
{
    const QString name = GetSelectedProfile();
    if (name.isEmpty())
        return;
    const ServerWork work(name, QStringLiteral("备份"));
    if (work.Refused())
        return;
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(name);
    // A profile that has vanished from the list and one whose database file is missing get the
    // same message. Connected users are no obstacle here, unlike for editing, deleting, restoring
    // and upgrading.
    if (!profile || !profile->DatabaseExists()) {
        information(QStringLiteral("该账套对应的数据库文件不存在，不能备份！"));
        return;
    }
    TfmInputBackupFile dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A file whose folder does not exist counts as none: the profile
    // manager then chooses its default name.
    QString fileName = dialog.edFileName()->text().trimmed();
    // A name without a folder is resolved against the current directory, so it normally passes;
    // only a path into a folder that does not exist is dropped.
    if (!fileName.isEmpty() && !QFileInfo(fileName).absoluteDir().exists())
        fileName.clear();
    failingAs(QStringLiteral("备份账套发生错误！%1"), [&] {
        // Lives only inside the lambda, so the progress window is gone before either the success
        // message or the error appears.
        Progress progress(QStringLiteral("正在备份账套数据，请稍等..."));
        ServerObject().BackupProfile(name, false, fileName);
    });
    information(QStringLiteral("账套<") + name + QStringLiteral(">备份成功完成！"));
}

void TServerForm::RestoreProfile()
{
    const QString name = GetSelectedProfile();
    if (name.isEmpty())
        return;
    const ServerWork work(name, QStringLiteral("恢复"));
    if (work.Refused())
        return;
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(name);
    if (!profile)
        throw EqzError(QStringLiteral("找不到账套定义：%1").arg(name));
    // Restoring needs the profile's present database file; the backup file is not asked for until
    // this and the session check have passed.
    if (!profile->DatabaseExists()) {
        information(QStringLiteral("该账套对应的数据库文件不存在，不能恢复！"));
        return;
    }
    if (!confirmNoSessions(name,
                           QStringLiteral("有用户连接到当前账套，不能恢复账套！请通知相关用户退出程序，再恢复账套！")))
        return;
    QString backupFile;
    if (!TqzServerUtils::qzGetOpenFileName(BackupFileFilter, backupFile, this, DefaultDataFolder()))
        return;
    // Clears the connection manager's connections to this profile before its database is replaced.
    // It follows the session check, so no user is working on them.
    TqzServerDBUtils::ClearConnection(m_dataModule.ConnectionManager(), name);
    failingAs(QStringLiteral("还原账套数据发生错误！%1"), [&] {
        Progress progress(QStringLiteral("正在还原账套数据，请稍等..."));
        ServerObject().RestoreProfile(name, backupFile);
        // Part of the guarded steps: an error while refreshing is also reported with the restore
        // message, and the success text below does not appear.
        RefreshProfileGrid(name, true);
    });
    information(QStringLiteral("账套<") + name + QStringLiteral(">还原成功完成！"));
}

void TServerForm::UpgradeProfile()
{
    // Uses the current row directly, without GetSelectedProfile's fallback to the first row: with
    // nothing selected the command does nothing, so no profile is upgraded by accident.
    const int row = m_sgProfiles->currentRow();
    if (row < 0 || !m_sgProfiles->item(row, 0))
        return;
    const QString name = m_sgProfiles->item(row, 0)->text();
    const ServerWork work(name, QStringLiteral("升级"));
    if (work.Refused())
        return;
    const QString template_ = HomeFilePath(QStringLiteral("Template/Template.wdb"));
    if (!QFileInfo::exists(template_)) {
        information(QStringLiteral("账套模板文件不存在，不能升级！"));
        return;
    }
    // The version the program's own template gives its profiles.
    const QString application = TqzSysUtils::GetTemplateVersion();
    QString templateVersion, seriesType;
    // Reads the version from the template file itself. It has to match the program's, because the
    // upgrade would otherwise bring the profile to a version this server does not expect.
    ServerObject().GetProfileVersionInfo(template_, templateVersion, seriesType);
    if (templateVersion.compare(application, Qt::CaseInsensitive) != 0) {
        information(QStringLiteral("服务器程序和账套模板版本不一致，不能升级！               \r\n\r\n"
                                   "服务器程序版本：%1               \r\n账套模板版本：%2               \r\n")
                        .arg(application, templateVersion));
        return;
    }
    // Asks for the profile's version anew instead of taking the text in the grid, which may be out
    // of date.
    const QString version = ServerObject().GetProfileVersion(name);
    if (version.compare(application, Qt::CaseInsensitive) == 0) {
        information(QStringLiteral("该账套是最新版本，无需升级!"));
        return;
    }
    // Versions compare as plain text, character by character.
    if (application < version) {
        information(QStringLiteral("账套版本比服务器程序版本更新，不能升级！"));
        return;
    }
    if (!confirmNoSessions(name, QStringLiteral("有用户连接到当前账套，不能升级！请先通知相关用户退出程序再进行升级！")))
        return;
    // Asked only after every reason to refuse has been ruled out.
    if (!confirm(QStringLiteral("强烈建议在升级账套前先做好账套的备份工作，一旦升级失败可以恢复数据！继续升级吗？")))
        return;
    // The backup is the first guarded step: if it fails, the exception leaves before the
    // connections are cleared and the upgrade starts, and the profile stays as it was.
    failingAs(QStringLiteral("升级账套失败！错误消息：%1"), [&] {
        {
            // The inner block ends this progress before the next one starts on the same shared
            // window.
            Progress progress(QStringLiteral("正在备份账套，请稍等..."));
            ServerObject().BackupProfile(name, true, QString());
        }
        TqzServerDBUtils::ClearConnection(m_dataModule.ConnectionManager(), name);
        Progress progress(QStringLiteral("正在升级账套，请稍等..."));
        ServerObject().UpgradeProfile(name, true);
        RefreshProfileGrid(name, true);
    });
}

void TServerForm::RefreshProfiles()
{
    // Starts the lookup of the public address again as well; the status bar changes only when
    // WM_PUBLIC_IP arrives.
    if (publicAddressLookup())
        publicAddressLookup()();
    Progress progress(QStringLiteral("正在刷新账套信息，请稍等..."));
    RefreshProfileGrid(QString(), true);
}

void TServerForm::Setup()
{
    // The scheduler reads its backup settings again only when Setup returns true; otherwise it
    // goes on with those it has.
    if (ServerObject().Setup() && m_scheduler)
        m_scheduler->LoadBackupConfig();
}
