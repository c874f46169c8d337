// The client program as a new user meets it: started against the server
// program on a copy of the demo profile with every module of the program
// folder, logged in through the login dialog as the administrator and as
// 张三, each function the user is shown is run as he would run it (every
// menu item, every tool button, every picture and entry of the home page)
// and its window closed again. A shown function that answers "不存在", a
// message box where a window should open, or a function that opens
// nothing fails the test; a crash ends the program and fails it too. A
// query's window runs its query once. With QZ_SHOT_DIR (under Xvfb) each
// window is photographed there.
#include "ClientProgram.h"
#include "DemoIds.h"
#include "DemoProfileRows.h"
#include "FormInput.h"
#include "WindowShot.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "Actions/qzQueryActions.h"
#include "Printers/qzQueryPrinter.h"
#include "fuPreview.h"
#include "BookInvariants.h"
#include "PdfText.h"
#include "RandomPosting.h"
#include "TestDatabase.h"
#include "TestStreams.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzFormIntf.h"
#include "qzFrameworkHooks.h"
#include "qzWarnAction.h"

#include "cxGrid.h"
#include "cxGridChartView.h"
#include "cxPageControl.h"
#include "dxBar.h"
#include "dxLayoutControl.h"
#include "dxNavBar.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QGraphicsTextItem>
#include <QtCharts/QChartView>
#include <QtGui/QDesktopServices>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool functionsServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// What the windows a step opened said: the texts of message boxes, the
// titles of the other windows. Every window is closed as it opens.
struct Seen
{
    QStringList messages;
    QStringList dialogs;
    void clear()
    {
        messages.clear();
        dialogs.clear();
    }
};

class qzClientFunctions : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (window)
            ClientTest::EndProgram();
        folder.reset();
    }

    // The program started from the splash and logged in as that user, on a
    // copy of the demo profile that the step given changed first.
    void Start(const QString &user, const QString &password,
               const std::function<void(TestSupport::Database &)> &ready = {})
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        if (ready) {
            TestSupport::Database db(database);
            ready(db);
        }
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder(ClientTest::kModules + QStringList{QStringLiteral("qzSequence.so")});
        ClientTest::WriteClientSettings(ClientTest::ServerPort());
        ClientTest::SetProgramHooks();
        {
            ModalAnswers answers(
                ClientTest::StartAnswers(QDir(folder->path()), ClientTest::LogInAs(user, password)));
            ASSERT_TRUE(qzClientAppInit::StartUp());
        }
        window = qzClientAppInit::MainWindow();
        window->resize(1280, 800);
        window->show();
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
    }

    // Runs the step as the user's click and waits for its window; each
    // window that opens on the way is noted and closed. Answers whether a
    // tab or a dialog opened; the tabs it opened are closed again through
    // the window menu's "关闭全部窗口".
    bool Run(const QString &what, const std::function<void()> &click)
    {
        seen.clear();
        current = what;
        const int tabs = window->pcMain->count();
        click();
        ClientTest::Within(3000, [&] {
            return window->pcMain->count() > tabs || !seen.dialogs.isEmpty() || !seen.messages.isEmpty();
        });
        const bool opened = window->pcMain->count() > tabs || !seen.dialogs.isEmpty();
        // A query's window runs its query as the user's "查询" does.
        if (window->pcMain->count() > tabs)
            if (auto *query = window->pcMain->currentWidget()->findChild<QAction *>(QStringLiteral("actQuery"))) {
                query->trigger();
                QApplication::processEvents();
                queried << what;
            }
        if (window->pcMain->count() > tabs)
            TestSupport::ShotWhenAsked(window, ShotName().constData());
        for (const QString &message : std::as_const(seen.messages))
            EXPECT_FALSE(message.contains(Text("不存在"))) << what.toStdString() << ": " << message.toStdString();
        window->CloseAllWindows();
        QApplication::processEvents();
        EXPECT_EQ(window->pcMain->count(), 1) << what.toStdString() << " left its tab open";
        ran << what;
        return opened;
    }

    // A function of the modules: it opens a tab or its dialog, and no
    // message box stands in its way.
    void RunFunction(const QString &what, const std::function<void()> &click)
    {
        const bool opened = Run(what, click);
        EXPECT_TRUE(opened) << what.toStdString() << " opened no window";
        EXPECT_TRUE(seen.messages.isEmpty()) << what.toStdString() << ": " << seen.messages.join(u'|').toStdString();
    }

    // Every item of the server's menus that the user is shown.
    void RunMenus()
    {
        for (const QPointer<TdxBarItem> &menu : window->barMainMenu->ItemLinks()) {
            if (!menu || !menu->isVisible() || menu->Tag != 0)
                continue;
            for (const QPointer<TdxBarItem> &item : menu->SubItems())
                if (item && item->isVisible() && item->isEnabled())
                    RunFunction(menu->Caption() + u'/' + item->Caption(), [item] { item->trigger(); });
        }
    }

    // The tool bar's buttons bound to functions, and its help.
    void RunToolBar()
    {
        for (const QPointer<TdxBarItem> &button : window->barToolBar->ItemLinks()) {
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            const QString name = Text("工具栏/") + button->Caption();
            if (button->objectName() == QStringLiteral("tbHelp")) {
                // The help file a site may lack is told, and the program goes on.
                Run(name, [button] { button->trigger(); });
            } else if (button->Tag != 1 && button->objectName() != QStringLiteral("tbWizard")) {
                RunFunction(name, [button] { button->trigger(); });
            }
        }
    }

    // Every picture and query entry of each navigator group's pages.
    void RunHomePage()
    {
        window->ShowWizard();
        for (TdxNavBarGroup *group : window->nbNavigator->Groups()) {
            group->click();
            QApplication::processEvents();
            current = Text("首页/") + group->Caption();
            TestSupport::ShotWhenAsked(window, ShotName().constData());
            for (TdxLayoutItem *item : window->lcMainFuncGroup->AllItems()) {
                auto *picture = qobject_cast<QToolButton *>(item->Control());
                if (picture && item->isVisible() && picture->isVisible())
                    RunFunction(group->Caption() + u'/' + item->Caption(), [picture] { picture->click(); });
                window->ShowWizard();
            }
            for (TdxLayoutItem *item : window->lcMainQueryGroup->AllItems()) {
                if (!item->isVisible() || item->Caption().isEmpty())
                    continue;
                auto *caption = item->findChild<QLabel *>();
                ASSERT_NE(caption, nullptr) << item->Caption().toStdString();
                RunFunction(group->Caption() + u'/' + item->Caption(), [caption] {
                    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
                });
                window->ShowWizard();
            }
        }
    }

    // The figures of the home page's tip panel that its processors write,
    // those the settings switch off too (a user may switch them on): each
    // opens its detail where a module offers it, and nothing else.
    void RunTipPanel()
    {
        for (const auto &processor : WarnController()->Processors()) {
            TdxLayoutItem *item = processor->GetLayoutItem();
            if (!item)
                continue;
            window->ShowWizard();
            if (Run(Text("提醒/") + item->objectName(), [item] { emit item->CaptionClicked(); }))
                tips << item->objectName();
        }
        window->ShowWizard();
    }

    // The functions of every way in, then the home page's entries that
    // are hidden because their function is not there or not the user's.
    void RunEverything()
    {
        const auto every = ModalAnswers::Every([this](QWidget *w) {
            if (const QString message = DialogTest::MessageOf(w); !message.isEmpty())
                seen.messages << message;
            else
                seen.dialogs << w->windowTitle();
            TestSupport::ShotWhenAsked(w, ShotName().constData());
            DialogTest::Dismiss(w);
        });
        RunMenus();
        RunToolBar();
        RunHomePage();
        RunTipPanel();
    }

    // The name of a picture of the step's window: the user and the step.
    QByteArray ShotName() const
    {
        QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name() + QStringLiteral("-") + current;
        return name.replace(u'/', u'-').toUtf8();
    }

    // The rows of the grid of the query tab the step opened, the texts of
    // the fields' columns joined by blanks, its "查询" clicked first when
    // asked; the tab is closed again.
    QStringList QueryRows(const std::function<void()> &open, QStringList fields, bool query = false,
                          const char *shot = nullptr)
    {
        QStringList rows;
        open();
        QApplication::processEvents();
        QWidget *page = window->pcMain->currentWidget();
        if (query)
            if (auto *run = page->findChild<QAction *>(QStringLiteral("actQuery")))
                run->trigger();
        QApplication::processEvents();
        auto *grid = page->findChild<TcxGrid *>(QStringLiteral("gdQuery"));
        if (!grid)
            return QStringList{QStringLiteral("<no query>")};
        if (shot)
            TestSupport::ShotWhenAsked(window, shot);
        TcxGridDBTableView *view = grid->FocusedView();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            QStringList cells;
            for (const QString &field : std::as_const(fields)) {
                TcxGridDBColumn *column = view->GetColumnByFieldName(field);
                cells << (column ? view->model()->index(row, column->Index()).data().toString()
                                 : QStringLiteral("<no column>"));
            }
            rows << cells.join(u' ');
        }
        window->CloseAllWindows();
        QApplication::processEvents();
        return rows;
    }
    // The rows the figure of the tip panel opens.
    QStringList DetailRows(TdxLayoutItem *item, QStringList fields)
    {
        return QueryRows([item] { emit item->CaptionClicked(); }, std::move(fields));
    }

    // A second card class, 银卡 (12202), beside the demo's 金卡.
    static void addSilverCards(TestSupport::Database &db)
    {
        db.Exec(QStringLiteral("INSERT INTO VIPCARDCLASS (ID_, NAME_, PY_, CODE_, CANSCORE, PROMOTIONTYPE, "
                               "DISCOUNTTYPE, PREDISCRATE, DISCOUNTRATE) VALUES (12202, '%1', 'YK', '02', 0, 0, 0, "
                               "100, 98)")
                    .arg(Text("银卡")));
    }
    // The tab of 基本信息/会员卡, on its first class; nullptr when the menu
    // has no such item.
    QWidget *OpenCards()
    {
        TdxBarItem *item = MenuItem(Text("基本信息"), Text("会员卡"));
        if (!item)
            return nullptr;
        item->trigger();
        QApplication::processEvents();
        return window->pcMain->currentWidget();
    }
    // The card of that number focused in the list.
    static bool FocusCard(QWidget *cards, const QString &code)
    {
        auto *view = cards->findChild<TcxGridDBTableView *>(QStringLiteral("cxGridView"));
        TcxGridDBColumn *column = view ? view->GetColumnByFieldName(QStringLiteral("CODE_")) : nullptr;
        for (int row = 0; column && row < view->RecordCount(); ++row)
            if (view->Value(row, column).toString() == code) {
                view->SetFocusedRowIndex(row);
                return true;
            }
        return false;
    }

    // The shown and enabled item of the main menu, nullptr without one.
    TdxBarItem *MenuItem(const QString &menuCaption, const QString &itemCaption) const
    {
        for (const QPointer<TdxBarItem> &menu : window->barMainMenu->ItemLinks())
            if (menu && menu->Caption() == menuCaption)
                for (const QPointer<TdxBarItem> &item : menu->SubItems())
                    if (item && item->Caption() == itemCaption && item->isVisible() && item->isEnabled())
                        return item;
        return nullptr;
    }

    // The home page's entry of that caption is shown.
    bool HomeEntryShown(const QString &caption) const
    {
        for (TdxLayoutGroup *group : {window->lcMainFuncGroup, window->lcMainQueryGroup})
            for (TdxLayoutItem *item : group->AllItems())
                if (item->Caption() == caption)
                    return !item->isHidden();
        return false;
    }

    QString database;
    std::unique_ptr<TestSupport::TempDir> folder;
    TfmMain *window = nullptr;
    Seen seen;
    QStringList ran;
    QStringList queried;
    QStringList tips; // the tip panel's figures that opened their detail
    QString current;
};

TEST_F(qzClientFunctions, TheAdministratorRunsEveryFunctionHeIsShown)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    RunEverything();
    // The ways in: the system functions, bills, queries, the repair and
    // serial-number modules, the tool bar and both kinds of home entries.
    for (const char *function : {"系统维护/系统配置", "系统维护/用户权限", "系统维护/修改密码", "采购管理/采购入库单",
                                 "销售管理/销售出库单", "账款管理/收款单", "账款管理/单位应收应付查询",
                                 "库存管理/库存数量查询", "库存管理/盘点单", "维修管理/维修接件单", "序列号管理/序列号跟踪查询",
                                 "工具栏/应收应付", "工具栏/库存查询", "入库管理/采购入库单", "入库管理/采购统计(按商品)",
                                 "系统管理/修改密码", "系统管理/系统配置"})
        EXPECT_TRUE(ran.contains(Text(function))) << function;
    EXPECT_TRUE(queried.contains(Text("账款管理/单位应收应付查询")));
    EXPECT_TRUE(queried.contains(Text("销售管理/销售明细列表")));
    // The reminders of drafts and the warnings open their details.
    for (const char *tip : {"lcTipPurchase", "lcTipSale", "lcTipPay", "lcTipReceive", "lcWarnStock",
                            "lcWarnPartnerAccount", "lcWarnOverLimitDay", "lcWarnGoodsOverDate"})
        EXPECT_TRUE(tips.contains(QLatin1String(tip))) << tip;
    // The home page shows no function that is not there.
    for (const char *hidden : {"拆装单", "成本调整单", "拆装统计", "批次跟踪查询", "成本调价统计"})
        EXPECT_FALSE(HomeEntryShown(Text(hidden))) << hidden;
}

TEST_F(qzClientFunctions, AClerkRunsEveryFunctionOfHisPermits)
{
    Start(Text("张三"), kClerkPassword);
    ASSERT_FALSE(HasFatalFailure());
    RunEverything();
    for (const char *function : {"系统维护/修改密码", "采购管理/采购入库单", "销售管理/销售出库单",
                                 "账款管理/单位应收应付查询", "维修管理/维修接件单", "序列号管理/序列号跟踪查询",
                                 "工具栏/采购入库", "出库管理/销售出库单", "系统管理/修改密码"})
        EXPECT_TRUE(ran.contains(Text(function))) << function;
    // The administrator's functions are not his: not shown anywhere.
    for (const char *function : {"系统维护/系统配置", "系统维护/用户权限", "系统管理/系统配置"})
        EXPECT_FALSE(ran.contains(Text(function))) << function;
    EXPECT_FALSE(HomeEntryShown(Text("系统配置")));
}

// The owner closes the month from 系统维护/月结存 and takes it back with
// 反月结存, in the closings' dialog: the closed month's copy of each
// account holds the balance the books had, which opens the next period,
// and the stock account still holds the stock's money; the reopening
// gives the accounts back the opening amounts they had.
TEST_F(qzClientFunctions, TheOwnerClosesAndReopensTheMonthFromTheMenu)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *closing = MenuItem(Text("系统维护"), Text("月结存"));
    ASSERT_NE(closing, nullptr);

    TestSupport::Database db(database);
    const QString accounts = QStringLiteral("SELECT CODE_ || ':' || CAST(TOTALREMAIN AS NUMERIC(18, 2)) FROM ACCOUNT "
                                            "WHERE SHOP_ID = 2 AND CODE_ IN ('1001', '1131', '1243') ORDER BY CODE_");
    const QStringList before = TestSupport::Lines(database, accounts);
    const QString openings = QStringLiteral("SELECT CODE_ || ':' || CAST(COALESCE(INIDEBIT, 0) - COALESCE(INICREDIT, 0) "
                                            "AS NUMERIC(18, 2)) FROM ACCOUNT WHERE SHOP_ID = 2 "
                                            "AND CODE_ IN ('1001', '1131', '1243') ORDER BY CODE_");
    const QStringList openedWith = TestSupport::Lines(database, openings);
    const QDate today = QDate::currentDate();
    QStringList closedCopy, openedAfter, historyShown;
    double stockMoney = 0, stockAccount = 0;
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  ASSERT_EQ(w->objectName(), QStringLiteral("fmMonthBalance")) << DialogTest::Describe(w);
                                  auto *end = w->findChild<QDateEdit *>(QStringLiteral("edEndDate"));
                                  auto *close = w->findChild<QPushButton *>(QStringLiteral("btnBalance"));
                                  auto *reopen = w->findChild<QPushButton *>(QStringLiteral("btnUnBalance"));
                                  ASSERT_TRUE(end && close && reopen);
                                  EXPECT_FALSE(reopen->isEnabled());
                                  end->setDate(today);
                                  close->click();
                                  QApplication::processEvents();
                                  auto *history = w->findChild<TcxGridDBTableView *>(QStringLiteral("cvHistory"));
                                  for (int row = 0; row < history->model()->rowCount(); ++row)
                                      historyShown << history->model()->index(row, 0).data().toString() + u' ' +
                                                          history->model()->index(row, 1).data().toString();
                                  TestSupport::ShotWhenAsked(w, "month-end-dialog");
                                  closedCopy = TestSupport::Lines(
                                      database,
                                      QStringLiteral("SELECT M.CODE_ || ':' || CAST(M.TOTALREMAIN AS NUMERIC(18, 2)) "
                                                     "FROM MONTHBALANCE M JOIN MONTHBALANCEHISTORY H ON H.ID_ = M.HISTORYID "
                                                     "WHERE H.MOTION = 0 AND M.SHOP_ID = 2 "
                                                     "AND M.CODE_ IN ('1001', '1131', '1243') ORDER BY M.CODE_"));
                                  openedAfter = TestSupport::Lines(database, openings);
                                  stockAccount = TestSupport::Value(database, QStringLiteral(
                                      "SELECT TOTALREMAIN FROM ACCOUNT WHERE CODE_ = '1243' AND SHOP_ID = 2")).toDouble();
                                  stockMoney = TestSupport::Value(database, QStringLiteral(
                                      "SELECT SUM(S.COSTSUM) FROM STOCK S JOIN STOREHOUSE H ON H.ID_ = S.STOREHOUSE_ID "
                                      "WHERE H.SHOP_ID = 2")).toDouble();
                                  EXPECT_TRUE(reopen->isEnabled());
                                  reopen->click();
                                  QApplication::processEvents();
                                  w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                              },
                              ModalAnswers::Button(0), ModalAnswers::Button(0), ModalAnswers::Button(0),
                              ModalAnswers::Button(0)});
        closing->trigger();
        QApplication::processEvents();
        const QString month = QStringLiteral("%1年%2月").arg(today.year()).arg(today.month());
        EXPECT_EQ(answers.texts, (QStringList{Text("确定要月结存到%1吗？月结存时不能有其它客户端登录本账套。")
                                                  .arg(today.toString(Text("yyyy年M月d日"))),
                                              Text("月结存成功！"), Text("确定要反月结存“%1”吗？").arg(month),
                                              Text("反月结存成功！")}));
        EXPECT_EQ(historyShown, QStringList{month + Text(" 月结存")});
    }
    // The closed month holds the balances as they stood; they open the
    // next period; the stock account holds the stock's money.
    EXPECT_EQ(closedCopy, before);
    EXPECT_EQ(openedAfter, before);
    EXPECT_NEAR(stockAccount, stockMoney, 0.005);
    EXPECT_EQ(TestSupport::Lines(database, accounts), before);
    // Reopened: a reopening row, no copy, the openings as before.
    EXPECT_EQ(TestSupport::Lines(database, QStringLiteral("SELECT MOTION || ':' || IIF(UNBALANCEID > 0, 1, 0) || ':' || "
                                                          "CAST(ENDDATE AS DATE) FROM MONTHBALANCEHISTORY ORDER BY CD_, MOTION")),
              (QStringList{QStringLiteral("0:0:") + today.toString(Qt::ISODate),
                           QStringLiteral("1:1:") + today.toString(Qt::ISODate)}));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCE")), 0);
    EXPECT_EQ(TestSupport::Lines(database, openings), openedWith);
}

// While another client is logged in on the profile, the closing is
// refused in the server's words and the dialog stays open with nothing
// closed; once that client has logged out the same dialog closes the
// month.
TEST_F(qzClientFunctions, TheMonthIsNotClosedWhileAnotherClientUsesTheProfile)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *closing = MenuItem(Text("系统维护"), Text("月结存"));
    ASSERT_NE(closing, nullptr);
    const auto other = ServerTest::NewChannel();
    LogInAs(other, kClerk, kClerkPassword, ServerTest::kDemoProfile);
    ASSERT_FALSE(HasFatalFailure());
    const QString closings = QStringLiteral("SELECT COUNT(*) FROM MONTHBALANCEHISTORY");
    qint64 closedWhileOther = -1;
    bool keptOpen = false;
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  ASSERT_EQ(w->objectName(), QStringLiteral("fmMonthBalance")) << DialogTest::Describe(w);
                                  auto *close = w->findChild<QPushButton *>(QStringLiteral("btnBalance"));
                                  close->click();
                                  QApplication::processEvents();
                                  keptOpen = w->isVisible();
                                  closedWhileOther = TestSupport::Database(database).Count(closings);
                                  CoLoginService::Create(std::make_shared<TROBinMessage>(), other)->Logout();
                                  close->click();
                                  QApplication::processEvents();
                                  w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                              },
                              ModalAnswers::Button(0), ModalAnswers::Button(0), ModalAnswers::Button(0),
                              ModalAnswers::Button(0)});
        closing->trigger();
        QApplication::processEvents();
        ASSERT_EQ(answers.texts.size(), 4) << answers.texts.join(u'|').toStdString();
        EXPECT_EQ(answers.texts[1], Text("系统检查到有其它客户端程序正在操作本账套，不能进行月结操作!"));
        EXPECT_EQ(answers.texts[3], Text("月结存成功！"));
    }
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(closedWhileOther, 0);
    EXPECT_EQ(TestSupport::Database(database).Count(closings), 1);
}

// 基本信息/会员卡 lists the cards under their classes. The owner issues a
// card to 李四 under 金卡, valid for a year at the shop, which the till
// then finds by its number; a number that another card has is refused;
// he moves 王小红's card to 银卡.
TEST_F(qzClientFunctions, TheOwnerIssuesAVipCardAndChangesItsClass)
{
    Start(Text("超级用户"), kAdministratorPassword, addSilverCards);
    ASSERT_FALSE(HasFatalFailure());
    QWidget *cards = OpenCards();
    ASSERT_NE(cards, nullptr);
    // A card issued from 新增; a refused one is told and its window left.
    const auto issue = [&](const QString &code, bool refused) {
        QString classShown;
        QList<ModalAnswers::Answer> steps{[&](QWidget *w) {
                                  ASSERT_EQ(w->objectName(), QStringLiteral("fmBaseInfoEdit")) << DialogTest::Describe(w);
                                  FormInput::Type(w->findChild<QLineEdit *>(QStringLiteral("edCODE_")), code);
                                  FormInput::Type(w->findChild<QLineEdit *>(QStringLiteral("edNAME_")), Text("李四"));
                                  FormInput::Type(w->findChild<QLineEdit *>(QStringLiteral("edTEL")),
                                                  QStringLiteral("13800000002"));
                                  classShown = w->findChild<QComboBox *>(QStringLiteral("edVIPCARDCLASS_ID"))->currentText();
                                  TestSupport::ShotWhenAsked(w, "vip-card-issued");
                                  w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                                  if (w->isVisible())
                                      w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
                              }};
        if (refused)
            steps << ModalAnswers::Button(0);
        ModalAnswers answers(steps);
        cards->findChild<QAction *>(QStringLiteral("actNew"))->trigger();
        QApplication::processEvents();
        return std::pair{classShown, answers.texts};
    };
    EXPECT_EQ(issue(QStringLiteral("V0002"), false), (std::pair{Text("金卡"), QStringList{}}));
    const QDate valid = QDate::currentDate().addYears(1);
    EXPECT_EQ(TestSupport::Lines(database, QStringLiteral("SELECT NAME_, PY_, TEL, VIPCARDCLASS_ID, "
                                                          "CAST(VALIDITYDATE AS DATE), SHOPID FROM VIPCARD "
                                                          "WHERE CODE_ = 'V0002'")),
              QStringList{Text("李四|LS|13800000002|12201|%1|2").arg(valid.toString(Qt::ISODate))});
    // The till's look-up of a card by its number finds it.
    const auto till = ServerTest::NewChannel();
    LogInAs(till, kAdministrator, kAdministratorPassword, ServerTest::kDemoProfile);
    const ROBinary found =
        CoqzRetailService::Create(std::make_shared<TROBinMessage>(), till)->GetVipDataByCode(QStringLiteral("V0002"));
    const auto holder = TestSupport::ReadTable(found, TestSupport::DatasetNames(found).value(0));
    EXPECT_EQ(TestSupport::ColumnTexts(*holder, QStringLiteral("NAME_")), QStringList{Text("李四")});
    // The same number again is refused before the server is asked to save.
    EXPECT_EQ(issue(QStringLiteral("V0001"), true).second, QStringList{Text("卡号“V0001”已经存在！")});
    EXPECT_EQ(TestSupport::Database(database).Count(QStringLiteral("SELECT COUNT(*) FROM VIPCARD")), 2);

    // 王小红's card to 银卡.
    ASSERT_TRUE(FocusCard(cards, QStringLiteral("V0001")));
    {
        ModalAnswers answers({[&](QWidget *w) {
            auto *classes = w->findChild<QComboBox *>(QStringLiteral("edVIPCARDCLASS_ID"));
            ASSERT_TRUE(classes->isEnabled());
            const int silver = classes->findText(Text("银卡"));
            classes->setCurrentIndex(silver);
            emit classes->activated(silver);
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        }});
        cards->findChild<QAction *>(QStringLiteral("actEdit"))->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
    }
    EXPECT_EQ(TestSupport::Database(database).Count(QStringLiteral("SELECT VIPCARDCLASS_ID FROM VIPCARD WHERE CODE_ = 'V0001'")),
              12202);
}

// 张三 may issue cards (会员卡: 新增, 修改) but not change prices (价格管理):
// a new card takes its class as he chooses, an issued card's class he
// cannot change.
TEST_F(qzClientFunctions, AClerkIssuesCardsButKeepsAnIssuedCardsClass)
{
    Start(Text("张三"), kClerkPassword, [](TestSupport::Database &db) {
        addSilverCards(db);
        db.Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                               "VALUES (13999, %1, 10005, 0, 7)")
                    .arg(kClerk));
    });
    ASSERT_FALSE(HasFatalFailure());
    QWidget *cards = OpenCards();
    ASSERT_NE(cards, nullptr);
    for (const char *command : {"actNew", "actEdit"}) {
        bool classOpen = false;
        ModalAnswers answers({[&](QWidget *w) {
            classOpen = w->findChild<QComboBox *>(QStringLiteral("edVIPCARDCLASS_ID"))->isEnabled();
            w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        }});
        ASSERT_TRUE(FocusCard(cards, QStringLiteral("V0001")));
        cards->findChild<QAction *>(QLatin1String(command))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(classOpen, qstrcmp(command, "actNew") == 0) << command;
    }
}

// 系统维护/账套备份 backs the profile up into the file the owner names
// under the server's home; a name without ".WBK" is refused in the
// server's words and nothing is written.
TEST_F(qzClientFunctions, TheOwnerBacksTheProfileUpFromTheMenu)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *backup = MenuItem(Text("系统维护"), Text("账套备份"));
    ASSERT_NE(backup, nullptr);
    const QString name = QStringLiteral("owner-%1.WBK").arg(QDateTime::currentMSecsSinceEpoch());
    const QString file = QDir(ServerTest::Home()).filePath(name);
    const auto answer = [](const QString &typed) {
        return [typed](QWidget *w) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
            dialog->setTextValue(typed);
            dialog->accept();
        };
    };
    {
        ModalAnswers answers({answer(QStringLiteral("owner.txt")), ModalAnswers::Button(0)});
        backup->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("备份文件<owner.txt>的扩展名必须是.WBK！")});
    }
    {
        ModalAnswers answers({answer(name), ModalAnswers::Button(0)});
        backup->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("账套备份成功！")});
    }
    EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
    QFile::remove(file);
}

// The owner deletes a promotion in 零售管理/促销管理: after his 是 it is
// gone with its goods, partners and store houses. A promotion of another
// shop is not listed and stays.
TEST_F(qzClientFunctions, TheOwnerDeletesAPromotionWithItsLists)
{
    Start(Text("超级用户"), kAdministratorPassword, [](TestSupport::Database &db) {
        for (const auto &[id, shop, name] : {std::tuple{19901, 2, "矿泉水特价"}, std::tuple{19911, 3, "分店特价"}}) {
            db.Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_, PROMOTIONTYPE, SHOPID, BEGINDATE, ENDDATE, "
                                   "DATEKIND, FLAG) VALUES (?, ?, 1, ?, CURRENT_DATE, CURRENT_DATE + 7, 0, 1)"),
                    {id, Text(name), shop});
            db.Exec(QStringLiteral("INSERT INTO PROMOTIONWITHGOODS (ID_, PROMOTIONID, GOODSID, PRICE, DISCOUNT, VIPONLY) "
                                   "VALUES (?, ?, 10711, 1.5, 0, 0)"),
                    {id + 1, id});
            db.Exec(QStringLiteral("INSERT INTO PROMOTIONWITHPARTNER (ID_, PROMOTIONID, PARTNERID) VALUES (?, ?, 10803)"),
                    {id + 2, id});
            db.Exec(QStringLiteral("INSERT INTO PROMOTIONWITHSTOREHOUSE (ID_, PROMOTIONID, STOREHOUSEID) VALUES (?, ?, 10301)"),
                    {id + 3, id});
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *promotions = MenuItem(Text("零售管理"), Text("促销管理"));
    ASSERT_NE(promotions, nullptr);
    QStringList before, after;
    const auto names = [](QTreeWidget *rows) {
        QStringList shown;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            shown << rows->topLevelItem(i)->text(0);
        return shown;
    };
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  ASSERT_EQ(w->objectName(), QStringLiteral("fmPromotion")) << DialogTest::Describe(w);
                                  auto *rows = w->findChild<QTreeWidget *>(QStringLiteral("tvPromotions"));
                                  before = names(rows);
                                  rows->setCurrentItem(rows->topLevelItem(0));
                                  w->findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
                                  after = names(rows);
                                  w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
                              },
                              ModalAnswers::Button(0)});
        promotions->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{Text("确定要删除促销“矿泉水特价”吗？")});
    }
    EXPECT_EQ(before, QStringList{Text("矿泉水特价")});
    EXPECT_EQ(after, QStringList{});
    TestSupport::Database db(database);
    for (const auto &[table, left] : {std::pair{"PROMOTION", 19911}, std::pair{"PROMOTIONWITHGOODS", 19912},
                                      std::pair{"PROMOTIONWITHPARTNER", 19913}, std::pair{"PROMOTIONWITHSTOREHOUSE", 19914}})
        EXPECT_EQ(db.Value(QStringLiteral("SELECT LIST(ID_) FROM %1").arg(QLatin1String(table))).toString(),
                  QString::number(left))
            << table;
}

// The stock query as the clerk, who may not see costs, runs it from the
// tool bar: costs and their sum show as "***", the quantities and their
// sum in the quantity format.
TEST_F(qzClientFunctions, AClerkSeesTheStockWithoutItsCosts)
{
    Start(Text("张三"), kClerkPassword);
    ASSERT_FALSE(HasFatalFailure());
    for (const QPointer<TdxBarItem> &button : window->barToolBar->ItemLinks())
        if (button && button->objectName() == QStringLiteral("tbStock"))
            button->trigger();
    QApplication::processEvents();
    QWidget *page = window->pcMain->currentWidget();
    ASSERT_NE(page->findChild<QAction *>(QStringLiteral("actQuery")), nullptr);
    page->findChild<QAction *>(QStringLiteral("actQuery"))->trigger();
    QApplication::processEvents();
    auto *grid = page->findChild<TcxGrid *>(QStringLiteral("gdQuery"));
    ASSERT_NE(grid, nullptr);
    TcxGridDBTableView *view = grid->FocusedView();
    ASSERT_GT(view->RecordCount(), 0);
    TcxGridDBColumn *qty = view->GetColumnByFieldName(QStringLiteral("QTY"));
    TcxGridDBColumn *cost = view->GetColumnByFieldName(QStringLiteral("COSTSUM"));
    ASSERT_NE(qty, nullptr);
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(view->model()->index(0, cost->Index()).data().toString(), QStringLiteral("***"));
    EXPECT_EQ(view->FooterText(cost), QStringLiteral("***"));
    EXPECT_EQ(view->FooterText(qty), QStringLiteral("900.00"));
}

// The figures of the home page's tip panel open the rows they count: the
// purchase drafts, the goods above their limit.
TEST_F(qzClientFunctions, TheHomePagesRemindersOpenWhatTheyCount)
{
    Start(Text("超级用户"), kAdministratorPassword, [](TestSupport::Database &db) {
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS) "
                               "VALUES (95001, 'D95001', CURRENT_TIMESTAMP, 41, 2, 0)"));
        db.Exec(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS) "
                               "VALUES (95002, 'D95002', CURRENT_TIMESTAMP, 109, 2, 0)"));
        // Cola: 240 in 主仓库.
        db.Exec(QStringLiteral("INSERT INTO STOCKLIMIT (GOODS_ID, STOREHOUSE_ID, UPLIMIT, DOWNLIMIT) "
                               "VALUES (10701, 10301, 200, 0)"));
    });
    ASSERT_FALSE(HasFatalFailure());
    const auto detail = [this](TdxLayoutItem *item, const char *field) { return DetailRows(item, {field}); };
    ModalAnswers answers({});
    EXPECT_EQ(detail(window->lcTipPurchase, "CODE_"), QStringList{QStringLiteral("D95001")});
    EXPECT_EQ(detail(window->lcTipSale, "CODE_"), QStringList{QStringLiteral("D95002")});
    EXPECT_EQ(detail(window->lcWarnStock, "GOODSCODE"), QStringList{QStringLiteral("YL001")});
}

// Each base-information list opened from its menu prints with the
// template's standard style at once: its title, its captions and its rows.
TEST_F(qzClientFunctions, TheListsPrintWithTheTemplatesStyles)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    ClientConfig()->PromptWhenPrinting = false;
    const struct
    {
        const char *list;
        const char *caption;
        const char *row;
    } lists[] = {{"商品信息", "商品编号", "可乐"},
                 {"仓库信息", "仓库名称", "主仓库"},
                 {"职员信息", "职员姓名", "超级用户"},
                 {"往来单位", "单位名称", "华南饮品批发有限公司"}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.list);
        const QString name = Text(list.list);
        ASSERT_TRUE(ActionController()->ExecuteAction(name));
        auto *action = qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(name));
        ASSERT_NE(action, nullptr);
        const QString pdf = folder->filePath(name + QStringLiteral(".pdf"));
        action->GetPrinter()->PrintDevice().setOutputFormat(QPrinter::PdfFormat);
        action->GetPrinter()->PrintDevice().setOutputFileName(pdf);
        {
            // Printed without a word: no window asks or warns.
            ModalAnswers answers({});
            window->pcMain->currentWidget()->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
            QApplication::processEvents();
        }
        const QString text = TestSupport::PdfText(pdf);
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
        EXPECT_TRUE(text.contains(Text(list.caption))) << text.toStdString();
        EXPECT_TRUE(text.contains(Text(list.row))) << text.toStdString();
        window->CloseAllWindows();
        QApplication::processEvents();
    }
}

// A query prints as shipped, with no style of the owner's: 打印预览 of
// 库存数量查询 shows the grid's columns, the bar codes whole and the money
// in its decimals, and 打印 prints the same to the printer (a PDF file).
TEST_F(qzClientFunctions, AQueryPrintsAndPreviewsWithoutAStyleOfItsOwn)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    ClientConfig()->PromptWhenPrinting = false;
    for (const QPointer<TdxBarItem> &button : window->barToolBar->ItemLinks())
        if (button && button->objectName() == QStringLiteral("tbStock"))
            button->trigger();
    QApplication::processEvents();
    QWidget *page = window->pcMain->currentWidget();
    ASSERT_NE(page->findChild<QAction *>(QStringLiteral("actQuery")), nullptr);
    page->findChild<QAction *>(QStringLiteral("actQuery"))->trigger();
    QApplication::processEvents();
    TqzQueryActionHandler *query = nullptr;
    for (QObject *object = page; object && !query; object = object->parent())
        if (auto *form = qobject_cast<IqzQueryForm *>(object))
            query = qobject_cast<TqzQueryActionHandler *>(form->GetActionObject());
    if (!query)
        for (QWidget *w : page->findChildren<QWidget *>())
            if (auto *form = qobject_cast<IqzQueryForm *>(w); form && !query)
                query = qobject_cast<TqzQueryActionHandler *>(form->GetActionObject());
    ASSERT_NE(query, nullptr);

    const QString exported = folder->filePath(QStringLiteral("stock-preview.pdf"));
    const QString printed = folder->filePath(QStringLiteral("stock-printed.pdf"));
    int pages = 0;
    {
        ModalAnswers answers({[&](QWidget *w) {
                                  auto *preview = qobject_cast<TfmPreview *>(w);
                                  ASSERT_NE(preview, nullptr) << DialogTest::Describe(w);
                                  pages = int(preview->Report()->PreparedPages().Count());
                                  TestSupport::ShotWhenAsked(w, "query-preview");
                                  preview->actExportPdf->trigger();
                                  DialogTest::Dismiss(w);
                              },
                              [&](QWidget *w) {
                                  auto *dialog = qobject_cast<QFileDialog *>(w);
                                  ASSERT_NE(dialog, nullptr) << DialogTest::Describe(w);
                                  DialogTest::Choose(dialog, exported);
                              }});
        QAction *preview = page->findChild<QAction *>(QStringLiteral("actPreview"));
        ASSERT_NE(preview, nullptr);
        preview->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{});
    }
    EXPECT_GE(pages, 1);
    ASSERT_NE(query->Printer, nullptr);
    query->Printer->PrintDevice().setOutputFormat(QPrinter::PdfFormat);
    query->Printer->PrintDevice().setOutputFileName(printed);
    {
        ModalAnswers answers({});
        page->findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        QApplication::processEvents();
    }
    for (const QString &file : {exported, printed}) {
        const QString text = TestSupport::PdfText(file);
        EXPECT_TRUE(text.contains(Text("库存数量查询"))) << text.toStdString();
        // 可乐: its whole bar code, 240 at 1.60, 384.00.
        QString line;
        for (const QString &row : text.split(u'\n'))
            if (row.contains(QStringLiteral("6901234560015")))
                line = row.simplified();
        EXPECT_TRUE(line.contains(QStringLiteral(" 1.60 ")) || line.endsWith(QStringLiteral(" 1.60"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("384.00"))) << line.toStdString();
    }
}

// The expiry warnings open the shelf-life query on the batches they count:
// 快到期 those within the goods' warning days of their last day, 已过期
// those past it; the demo's batch (150 days to go) is in neither. The
// query's dates show as dates, a made date with its time of day as the
// client writes a date-time.
TEST_F(qzClientFunctions, TheExpiryWarningsOpenTheBatchesTheyCount)
{
    Start(Text("超级用户"), kAdministratorPassword, [](TestSupport::Database &db) {
        // Noodles (10721) warn 15 days before their last day.
        const QString batch = QStringLiteral(
            "INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, BATCH_CODE, MADE_DATE, "
            "OVER_DATE) VALUES (?, 10721, 10301, 10, 2.2, 22, ?, ?, ?)");
        const QDate today = QDate::currentDate();
        // The demo's batch is dated from the day the demo was made, which
        // may be before today: dated again from today.
        db.Exec(QStringLiteral("UPDATE STOCK_BATCH SET MADE_DATE = ?, OVER_DATE = ? WHERE BATCH_CODE = 'B20240101'"),
                {today.addDays(-30).startOfDay(), today.addDays(150).startOfDay()});
        db.Exec(batch, {95011, QStringLiteral("B-SOON"), QDateTime(today.addDays(-170), QTime(10, 30)),
                        today.addDays(5).startOfDay()});
        db.Exec(batch, {95012, QStringLiteral("B-PAST"), today.addDays(-200).startOfDay(),
                        today.addDays(-3).startOfDay()});
    });
    ASSERT_FALSE(HasFatalFailure());
    ModalAnswers answers({});
    EXPECT_EQ(DetailRows(window->lcWarnGoodsToDate, {QStringLiteral("BATCH_CODE"), QStringLiteral("STATUS")}),
              QStringList{Text("B-SOON 报警")});
    EXPECT_EQ(DetailRows(window->lcWarnGoodsOverDate, {QStringLiteral("BATCH_CODE"), QStringLiteral("STATUS")}),
              QStringList{Text("B-PAST 过期")});
    // From the menu, every batch.
    const QDate today = QDate::currentDate();
    const auto day = [](const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); };
    EXPECT_EQ(QueryRows([] { ActionController()->ExecuteAction(Text("商品保质期查询")); },
                        {QStringLiteral("BATCH_CODE"), QStringLiteral("MADE_DATE"), QStringLiteral("OVER_DATE")}, true,
                        "item3-shelf-life-query"),
              (QStringList{QStringLiteral("B20240101 ") + day(today.addDays(-30)) + u' ' + day(today.addDays(150)),
                           QStringLiteral("B-SOON ") + day(today.addDays(-170)) + QStringLiteral(" 10:30:00 ") +
                               day(today.addDays(5)),
                           QStringLiteral("B-PAST ") + day(today.addDays(-200)) + u' ' + day(today.addDays(-3))}));
}

// New goods in 商品信息 as a clerk adds them: the class 食品饮料 chosen
// (its goods and those of the classes below it), 新增 with 绿茶, whose
// pinyin code follows the name as it is typed; 刷新 shows what choosing
// the class again shows, and a search for "LC" finds the new goods.
TEST_F(qzClientFunctions, NewGoodsGetTheirPinyinAndRefreshShowsTheClassAsChosen)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ActionController()->ExecuteAction(Text("商品信息")));
    QApplication::processEvents();
    QWidget *page = window->pcMain->currentWidget();
    auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("tvClass"));
    auto *view = page->findChild<TcxGridDBTableView *>(QStringLiteral("cxGridView"));
    ASSERT_TRUE(tree && view);
    const auto choose = [&](const char *name) {
        const QList<QTreeWidgetItem *> found = tree->findItems(Text(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        tree->setCurrentItem(found.first());
        QApplication::processEvents();
    };
    const auto names = [&] {
        QStringList shown;
        TcxGridDBColumn *name = view->GetColumnByFieldName(QStringLiteral("NAME_"));
        for (int row = 0; name && row < view->model()->rowCount(); ++row)
            shown << view->model()->index(row, name->Index()).data().toString();
        shown.sort();
        return shown;
    };
    const auto command = [&](const char *name) {
        page->findChild<QAction *>(QLatin1String(name))->trigger();
        QApplication::processEvents();
    };
    choose("日用百货");
    choose("食品饮料");
    const QStringList before = names();
    ASSERT_EQ(before.size(), 6) << before.join(u' ').toStdString();

    QString pinyin;
    {
        ModalAnswers answers({[&](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmBaseInfoEdit")) << DialogTest::Describe(w);
            auto *code = w->findChild<QLineEdit *>(QStringLiteral("edCODE_"));
            auto *name = w->findChild<QLineEdit *>(QStringLiteral("edNAME_"));
            ASSERT_TRUE(code && name);
            code->setFocus();
            FormInput::Type(code, QStringLiteral("YL003"));
            name->setFocus();
            FormInput::Type(name, Text("绿茶"));
            pinyin = w->findChild<QLineEdit *>(QStringLiteral("edPY_"))->text();
            for (QPushButton *button : w->findChildren<QPushButton *>())
                if (button->text() == Text("确定"))
                    button->click();
        }});
        command("actNew");
        EXPECT_EQ(answers.texts, QStringList{});
    }
    EXPECT_EQ(pinyin, QStringLiteral("LC"));
    QStringList after = before;
    after << Text("绿茶");
    after.sort();
    command("actRefresh");
    EXPECT_EQ(names(), after);
    choose("日用百货");
    choose("食品饮料");
    EXPECT_EQ(names(), after);

    auto *search = page->findChild<QLineEdit *>(QStringLiteral("edSearch"));
    search->setText(QStringLiteral("LC"));
    QTest::keyClick(search, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(names(), QStringList{Text("绿茶")});
    window->CloseAllWindows();
}

// A clerk given every permit of the base information keeps every write
// of its windows, which the server checks for him: he changes a partner's
// contact and adds a store house and a goods through their lists' edit
// windows, and each is stored as he typed it.
TEST_F(qzClientFunctions, AClerkWithEveryPermitEditsPartnersStoreHousesAndGoodsInTheirWindows)
{
    Start(Text("张三"), kClerkPassword, [this](TestSupport::Database &) {
        TestSupport::GrantEveryBaseInfoPermit(database, kClerk);
    });
    ASSERT_FALSE(HasFatalFailure());
    const auto edit = [&](const char *list, const char *command, const char *search,
                          const QList<std::pair<const char *, QString>> &fields) {
        ASSERT_TRUE(ActionController()->ExecuteAction(Text(list))) << list;
        QApplication::processEvents();
        QWidget *page = window->pcMain->currentWidget();
        if (search) {
            auto *find = page->findChild<QLineEdit *>(QStringLiteral("edSearch"));
            find->setText(Text(search));
            QTest::keyClick(find, Qt::Key_Return);
            QApplication::processEvents();
        }
        ModalAnswers answers({[&](QWidget *w) {
            ASSERT_EQ(w->objectName(), QStringLiteral("fmBaseInfoEdit")) << DialogTest::Describe(w);
            for (const auto &[field, text] : fields) {
                auto *box = w->findChild<QLineEdit *>(QStringLiteral("ed") + QLatin1String(field));
                ASSERT_NE(box, nullptr) << field;
                EXPECT_FALSE(box->isReadOnly()) << field;
                box->setFocus();
                box->selectAll();
                FormInput::Type(box, text);
            }
            for (QPushButton *button : w->findChildren<QPushButton *>())
                if (button->text() == Text("确定"))
                    button->click();
        }});
        page->findChild<QAction *>(QLatin1String(command))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{}) << list;
        window->CloseAllWindows();
        QApplication::processEvents();
    };
    edit("往来单位", "actEdit", "广州日用品供应站", {{"LINKMAN", Text("陈小姐")}});
    edit("仓库信息", "actNew", nullptr, {{"CODE_", QStringLiteral("04")}, {"NAME_", Text("新仓库")}});
    edit("商品信息", "actNew", nullptr, {{"CODE_", QStringLiteral("YL009")}, {"NAME_", Text("乌龙茶")}});

    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT LINKMAN FROM PARTNER WHERE ID_ = 10802")).toString(), Text("陈小姐"));
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM STOREHOUSE WHERE NAME_ = ? AND CODE_ = '04'"), {Text("新仓库")}), 1);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE NAME_ = ? AND CODE_ = 'YL009'"), {Text("乌龙茶")}), 1);
}

// Every caption of the home page shows whole, with every reminder and
// warning shown: the pictures of each navigator group, the tip panel's
// texts (which scroll, and wrap where the panel is narrow, the chart's
// dated heading too) and the chart's days along its axis (as many as fit,
// none cut to "…").
TEST_F(qzClientFunctions, TheHomePageShowsEveryCaptionWhole)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    TqzClientConfig *config = ClientConfig();
    for (bool TqzClientConfig::*flag :
         {&TqzClientConfig::ShowWarnGroup, &TqzClientConfig::ShowYesterdayGroup, &TqzClientConfig::CanStockWarn,
          &TqzClientConfig::CanOverLimitDayWarn, &TqzClientConfig::CanPartnerAccountWarn,
          &TqzClientConfig::CanCompanyAccountWarn, &TqzClientConfig::CanGoodsOverDateWarn})
        config->*flag = true;
    window->InitTipPanel();
    WarnController()->RefreshAll();
    window->ShowWizard();
    QApplication::processEvents();

    for (TdxNavBarGroup *group : window->nbNavigator->Groups()) {
        group->click();
        QApplication::processEvents();
        for (QToolButton *picture : window->lcMainFuncGroup->findChildren<QToolButton *>()) {
            if (!picture->isVisible())
                continue;
            const int text = picture->fontMetrics().horizontalAdvance(picture->text());
            // The style draws the caption inside margins of its own.
            EXPECT_GE(picture->width(), text + 12) << picture->text().toStdString();
        }
        if (group->Caption() == Text("出库管理"))
            TestSupport::ScreenShotWhenAsked("item12-home-pictures");
    }

    // The tip panel: no text reaches past its visible width; a text that
    // does not fit in one line goes on in the next.
    auto *scroll = window->lcTip->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const int room = scroll->viewport()->width();
    for (QLabel *label : window->lcTip->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window->lcTip) || label->text().isEmpty())
            continue;
        const int right = label->mapTo(scroll->viewport(), QPoint(label->width(), 0)).x();
        EXPECT_LE(right, room) << label->text().toStdString();
        if (!label->wordWrap())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
    }
    EXPECT_TRUE(window->lcChartGroup->Caption().startsWith(Text("经营数据走势(")));

    // The chart's days: the axis names every so many of them, each whole,
    // and they fit beside each other.
    scroll->ensureWidgetVisible(window->chChart);
    QApplication::processEvents();
    QApplication::processEvents();
    QChart *chart = window->chChart->Chart();
    ASSERT_EQ(chart->axes(Qt::Horizontal).size(), 1);
    auto *days = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).first());
    ASSERT_NE(days, nullptr);
    const QStringList labels = days->categoriesLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first(), QStringLiteral("1"));
    const QFontMetrics metrics(days->labelsFont());
    int needed = 0;
    for (const QString &label : labels) {
        bool number = false;
        label.toInt(&number);
        EXPECT_TRUE(number) << label.toStdString();
        needed += metrics.horizontalAdvance(label);
    }
    EXPECT_LE(needed, chart->plotArea().width());
    // Drawn once each: no drawing of an earlier axis stays behind.
    ClientTest::Within(300, [] { return false; });
    for (const QString &label : labels) {
        int drawn = 0;
        for (QGraphicsItem *item : window->chChart->ChartView()->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible() && text->toPlainText() == label)
                ++drawn;
        EXPECT_EQ(drawn, 1) << label.toStdString();
    }
    TestSupport::ScreenShotWhenAsked("item12-home-tip-panel-and-chart");
}

// The home chart after a sale made while the client runs: back on the home
// page it shows the day's business of now. The diagram the user chooses
// (柱形图) is the chart's at the next start.
TEST_F(qzClientFunctions, TheHomeChartFollowsTheDaysSalesAndKeepsItsDiagram)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    const auto todaysIncome = [this] {
        TDADataTable &rows = *window->cdsChart;
        if (!rows.Active() || rows.IsEmpty())
            return -1.0;
        rows.Last();
        return rows.FieldByName(QStringLiteral("SALEINCOME")).AsFloat();
    };
    EXPECT_EQ(todaysIncome(), 0);

    // 10 colas at 3.00 to the customer, posted meanwhile: 30.00.
    {
        TestSupport::Database db(database);
        TIBCConnection &connection = db.Connection();
        connection.StartTransaction();
        TestSupport::PostingRows::Bill(connection, 95101, DemoIds::kSaleType, QDateTime::currentDateTime(),
                                       DemoIds::kCustomer, 30, DemoIds::kMainStore);
        TestSupport::PostingRows::Line(connection, 95102, 95101, DemoIds::kCola, 10, 3, -1, DemoIds::kMainStore);
        EXPECT_EQ(TestSupport::PostingRows::Post(connection, 95101), QString());
        connection.Commit();
        TestSupport::ExpectSoundBooks(connection);
    }
    ASSERT_TRUE(ActionController()->ExecuteAction(Text("商品信息")));
    QApplication::processEvents();
    window->CloseAllWindows();
    QApplication::processEvents();
    EXPECT_NEAR(todaysIncome(), 30, 1e-9);

    // 柱形图 chosen as the user chooses it; kept in the settings.
    QComboBox *selector = window->chChart->DiagramSelector();
    const int column = selector->findText(Text("柱形图"));
    ASSERT_GE(column, 0);
    selector->setCurrentIndex(column);
    emit selector->activated(column);
    EXPECT_EQ(window->chChart->ActiveDiagram(), TcxChartDiagram::Column);
    TqzClientConfig saved;
    saved.LoadXMLConfig(false);
    EXPECT_EQ(saved.ChartDiagram, int(TcxChartDiagram::Column));
    // The next start sets the panel up from the settings.
    window->chChart->SetActiveDiagram(TcxChartDiagram::Line);
    window->InitTipPanel();
    EXPECT_EQ(window->chChart->ActiveDiagram(), TcxChartDiagram::Column);
    EXPECT_EQ(window->chChart->DiagramSelector()->currentText(), Text("柱形图"));
}

// 帮助 (F1) opens the help the program ships in the desktop's browser
// (here a browser of the test's): the program folder's HELP.html, which
// tells how the till's keys and the settings work.
TEST_F(qzClientFunctions, HelpOpensTheShippedHelpInTheBrowser)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    QTextBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    {
        ModalAnswers answers({});
        QTest::keyClick(window, Qt::Key_F1);
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, QStringList{});
    }
    EXPECT_EQ(browser.source(), QUrl::fromLocalFile(folder->filePath(QStringLiteral("HELP.html"))));
    const QString text = browser.toPlainText();
    for (const char *expected : {"零售", "F12", "ReceiptOutput", "快到期商品"})
        EXPECT_TRUE(text.contains(Text(expected))) << expected;
}

} // namespace
