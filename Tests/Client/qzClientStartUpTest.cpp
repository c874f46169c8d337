// The client program from its start to its end in the test's process:
// the real start-up steps against the in-process server on a copy of the
// demo profile, over TCP, the login dialog answered as a user would.
#include "ClientProgram.h"

#include "BaseInfoClient.h"
#include "TestStreams.h"

#include "UDevExpressToChinese.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionManager.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool startUpServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// The names a list tab's grid shows.
QStringList ListedNames(TcxPageControl *pages)
{
    QStringList names;
    auto *view = pages->currentWidget() ? pages->currentWidget()->findChild<TcxGridDBTableView *>() : nullptr;
    if (!view)
        return names;
    TcxGridDBColumn *name = view->GetColumnByFieldName(QStringLiteral("NAME_"));
    for (int row = 0; row < view->RecordCount(); ++row)
        names << view->Value(row, name).toString();
    return names;
}

TdxBarItem *MenuItem(TfmMain &window, const QString &menu, const QString &item)
{
    for (const QPointer<TdxBarItem> &top : window.barMainMenu->ItemLinks())
        if (top && top->Caption() == menu)
            for (const QPointer<TdxBarItem> &entry : top->SubItems())
                if (entry && entry->Caption() == item)
                    return entry;
    return nullptr;
}

} // namespace

TEST(qzClientStartUp, RunsFromTheSplashToTheExitAgainstTheServer)
{
    const QString database = ServerTest::CopyDemoProfile(QStringLiteral("ClientStartUp.WDB"));
    ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    const auto folder = ClientTest::NewProgramFolder();
    ClientTest::WriteClientSettings(ClientTest::ServerPort());
    UDevExpressToChinese::SetChineseTexts();
    FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };

    // Start-up and login: the start modules load without a warning (but for
    // one not built), and the absent qzSequence.so warns once at login.
    const QDir programFolder(folder->path());
    const QStringList warnings = ClientTest::ExpectedWarnings(programFolder, false) +
                                 ClientTest::ExpectedWarnings(programFolder, true);
    EXPECT_TRUE(ClientTest::ExpectedWarnings(programFolder, true).contains(ClientTest::ModuleWarning(QStringLiteral("qzSequence.so"))));
    {
        ModalAnswers answers(ClientTest::StartAnswers(programFolder, ClientTest::LogInAsAdministrator()));
        ASSERT_TRUE(qzClientAppInit::StartUp());
        // The login dialog, seen again after the warning over it, still
        // holds that warning's text.
        answers.texts.removeDuplicates();
        EXPECT_EQ(answers.texts, warnings);
    }
    for (const QString &module : ClientTest::kModules)
        if (programFolder.exists(module))
            EXPECT_NE(dmMain->pcmmMain->FindModuleByFileName(module), nullptr) << module.toStdString();
    EXPECT_TRUE(Framework()->AppStarted);
    TfmMain &window = *qzClientAppInit::MainWindow();

    // The menus of the server's menu data, between the system menu and the
    // window menu.
    QStringList menus;
    for (const QPointer<TdxBarItem> &item : window.barMainMenu->ItemLinks())
        menus << item->Caption();
    EXPECT_EQ(menus, QStringList({Text("系统管理(&S)"), Text("基本信息"), Text("采购管理"), Text("销售管理"),
                                  Text("库存管理"), Text("生产管理"), Text("账款管理"), Text("查询报表"),
                                  Text("维修管理"), Text("序列号管理"), Text("系统维护"), Text("窗口(&W)")}));
    for (const char *action : {"商品信息", "仓库信息", "职员信息", "往来单位"})
        EXPECT_NE(MenuItem(window, Text("基本信息"), Text(action)), nullptr) << action;
    EXPECT_NE(MenuItem(window, Text("查询报表"), Text("单据搜索")), nullptr);
    for (const char *action : {"采购订单", "采购入库单", "采购退货单", "采购统计(按商品)"})
        EXPECT_NE(MenuItem(window, Text("采购管理"), Text(action)), nullptr) << action;
    for (const char *action : {"销售出库单", "商品销售汇总"})
        EXPECT_NE(MenuItem(window, Text("销售管理"), Text(action)), nullptr) << action;
    for (const char *action : {"库存数量查询", "库存收发汇总", "调拨单"})
        EXPECT_NE(MenuItem(window, Text("库存管理"), Text(action)), nullptr) << action;
    for (const char *action : {"收款单", "付款单", "单位应收应付查询"})
        EXPECT_NE(MenuItem(window, Text("账款管理"), Text(action)), nullptr) << action;
    for (const char *action : {"维修接件单", "维修管理"})
        EXPECT_NE(MenuItem(window, Text("维修管理"), Text(action)), nullptr) << action;
    // The business is open: the system menu hides its opening.
    TdxBarItem *open = MenuItem(window, Text("系统维护"), Text("开账"));
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->isVisible());
    for (const char *action : {"系统配置", "用户权限", "修改密码"})
        EXPECT_NE(MenuItem(window, Text("系统维护"), Text(action)), nullptr) << action;

    // The status bar.
    EXPECT_EQ(window.bsProfileName->text(), Text("账套：演示账套"));
    EXPECT_EQ(window.bsLoginUser->text(), Text("登录人员：超级用户"));
    EXPECT_EQ(window.dxbsServer->text(), Text("服务器：127.0.0.1:%1(TCP)").arg(ClientTest::ServerPort()));
    EXPECT_TRUE(ClientTest::Within(2000, [&] { return window.bsNetStatus->text() == Text("网络状态：已连接"); }));

    // The toolbar's goods list and the menu's partner list.
    TdxBarItem *goods = window.bmMain->ItemByName(QStringLiteral("tbGoods"));
    ASSERT_TRUE(goods->isVisible());
    goods->trigger();
    EXPECT_EQ(window.pcMain->tabText(window.pcMain->currentIndex()), Text("商品信息"));
    // Each list opens on the first class of its tree.
    const auto shownClass = [](const char *action) {
        auto *list = qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(Text(action)));
        return list ? list->CurrentClassId : -1;
    };
    // A class lists its own rows and those of the classes below it.
    const auto inClassTree = [&](const char *table, const char *classField, qint64 classId) {
        return ServerTest::Value(database,
                                 QStringLiteral("WITH RECURSIVE C AS (SELECT ID_ FROM SYSCLASSES WHERE ID_ = %3 "
                                                "UNION ALL SELECT S.ID_ FROM SYSCLASSES S JOIN C ON S.PARENTID = C.ID_) "
                                                "SELECT COUNT(*) FROM %1 WHERE %2 IN (SELECT ID_ FROM C)")
                                     .arg(QLatin1String(table), QLatin1String(classField))
                                     .arg(classId))
            .toInt();
    };
    QStringList goodsNames = ListedNames(window.pcMain);
    EXPECT_GT(goodsNames.size(), 0);
    EXPECT_EQ(goodsNames.size(), inClassTree("GOODS", "GOODSCLASS_ID", shownClass("商品信息")));
    MenuItem(window, Text("基本信息"), Text("往来单位"))->trigger();
    EXPECT_EQ(window.pcMain->tabText(window.pcMain->currentIndex()), Text("往来单位"));
    const QStringList partners = ListedNames(window.pcMain);
    EXPECT_EQ(partners.size(), inClassTree("PARTNER", "PARTNERCLASS_ID", shownClass("往来单位")));

    // Another client renames a partner: the partner lookup has it within
    // 2 s (an open list is read again by its "刷新").
    {
        ServerTest::BaseInfoClient clerk(ServerTest::kDemoProfile, kClerk, Text("张三"));
        const qint64 id = ServerTest::Value(database, QStringLiteral("SELECT FIRST 1 ID_ FROM PARTNER ORDER BY ID_")).toLongLong();
        auto saved = TestSupport::ReadTable(clerk.service->GetBaseInfoById(QStringLiteral("Partner"), id, nullptr),
                                            QStringLiteral("Partner"));
        ASSERT_EQ(saved->RecordCount(), 1);
        saved->SetLogicalName(QStringLiteral("Partner"));
        saved->Edit();
        saved->FieldByName(QStringLiteral("NAME_")).SetValue(Text("新名字的往来单位"));
        saved->Post();
        clerk.service->SaveBaseInfo(QStringLiteral("Partner"), TestSupport::DeltaStream(*saved));
        TDADataTable *lookup = Framework()->GetLookupInterface()->GetPartnerTable();
        EXPECT_TRUE(ClientTest::Within(2000, [&] {
            return lookup->Locate(QStringLiteral("ID_"), {id}) &&
                   lookup->FieldByName(QStringLiteral("NAME_")).AsString() == Text("新名字的往来单位");
        }));
    }

    // "退出系统" asks; yes ends the loop with the settings written.
    QFile::remove(TqzClientConfig::GetConfigFileName());
    QTimer::singleShot(0, window.bmMain->ItemByName(QStringLiteral("tbExit")), &QAction::trigger);
    {
        ModalAnswers answers({ModalAnswers::Button(0)});
        EXPECT_EQ(qzClientAppInit::RunMessageLoop(), 0);
        EXPECT_EQ(answers.texts, QStringList{Text("确认退出本系统吗？")});
    }
    EXPECT_TRUE(QFile::exists(TqzClientConfig::GetConfigFileName()));
    ClientTest::EndProgram();
}

// The framework's first connection, before the login, goes to the server
// and port of the settings: no other server (one listening on this
// machine's 7333) is tried first.
TEST(qzClientStartUp, TheFirstConnectionGoesToTheConfiguredServer)
{
    const QString database = ServerTest::CopyDemoProfile(QStringLiteral("ClientFirstConnection.WDB"));
    ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    const auto folder = ClientTest::NewProgramFolder();
    ClientTest::WriteClientSettings(ClientTest::ServerPort());
    FrameworkHooks().ClientMessageBroker = [] { return ClientMessageBroker(); };
    ASSERT_TRUE(qzClientAppInit::CreateMainForms());
    qzClientAppInit::InitClientFramework();
    EXPECT_EQ(dmMain->ROChannel->Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dmMain->ROChannel->Port(), ClientTest::ServerPort());
    EXPECT_TRUE(Framework()->Connected);
    qzClientAppInit::Shutdown();
}
