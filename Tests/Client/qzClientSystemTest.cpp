// The system functions of the client program as its users run them from
// the menu "系统维护": the administrator opens the books of a profile not
// yet opened, changes the profile's settings, makes an employee a user
// with a password and permits; a clerk changes his own password. Each run
// against the server program on its own copy of the demo profile, the
// program started from the splash and logged in through its dialog; what
// the server keeps is read back from the database, and logins are tried
// anew over the wire.
#include "ClientProgram.h"

#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "qzLibrary_Intf.h"

#include "TROBinMessage.h"

#include "dxBar.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

using TestSupport::Text;

[[maybe_unused]] static const bool systemServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

constexpr qint64 kBuyer = 10102; // 李四, who may not log in in the demo

class qzClientSystem : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (window)
            ClientTest::EndProgram();
        folder.reset();
    }

    // A copy of the demo profile, made ready by the step before the
    // program logs in to it as that user.
    void Start(const QString &user, const QString &password, const std::function<void(TestSupport::Database &)> &ready = {})
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = ServerTest::CopyDemoProfile(QString::fromLatin1(info->name()) + QStringLiteral(".WDB"));
        if (ready) {
            TestSupport::Database db(database);
            ready(db);
        }
        ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
        folder = ClientTest::NewProgramFolder();
        ClientTest::WriteClientSettings(ClientTest::ServerPort());
        ClientTest::SetProgramHooks();
        {
            ModalAnswers answers(ClientTest::StartAnswers(QDir(folder->path()), ClientTest::LogInAs(user, password)));
            ASSERT_TRUE(qzClientAppInit::StartUp());
        }
        window = qzClientAppInit::MainWindow();
        window->show();
        QApplication::setActiveWindow(window);
    }

    // The item of the menu "系统维护" (or another) of that caption.
    TdxBarItem *MenuItem(const QString &caption, const QString &menu = Text("系统维护")) const
    {
        for (const QPointer<TdxBarItem> &top : window->barMainMenu->ItemLinks())
            if (top && top->Caption() == menu)
                for (const QPointer<TdxBarItem> &item : top->SubItems())
                    if (item && item->Caption() == caption)
                        return item;
        return nullptr;
    }

    template <class T>
    static T *Child(QWidget *w, const char *name)
    {
        T *found = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The password dialog filled and confirmed.
    static ModalAnswers::Answer TypePasswords(const QString &password, const QString &confirm)
    {
        return [password, confirm](QWidget *w) {
            Child<QLineEdit>(w, "edNewPassword")->setText(password);
            Child<QLineEdit>(w, "edConfirm")->setText(confirm);
            Child<QPushButton>(w, "btnOk")->click();
        };
    }

    QString Config(const char *name) const
    {
        return ServerTest::Value(database, QStringLiteral("SELECT CURVALUE FROM SYSCONFIG WHERE NAME_ = '%1' AND SHOPID = 2")
                                               .arg(QLatin1String(name)))
            .toString()
            .trimmed();
    }
    // Whether the user logs in with the password, over a channel of its own.
    static bool LogsIn(qint64 user, const QString &password)
    {
        QString error;
        const bool in = ClientLogin(ServerTest::NewChannel(), QString::number(user), password, ServerTest::kDemoProfile, &error);
        return in;
    }

    QString database;
    std::unique_ptr<TestSupport::TempDir> folder;
    TfmMain *window = nullptr;
};

TEST_F(qzClientSystem, TheAdministratorOpensTheBooksOfANewProfile)
{
    Start(Text("超级用户"), kAdministratorPassword,
          [this](TestSupport::Database &) { TestSupport::UnopenBusiness(database); });
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *open = MenuItem(Text("开账"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    TdxBarItem *purchase = MenuItem(Text("采购入库单"), Text("采购管理"));
    ASSERT_NE(purchase, nullptr);
    EXPECT_FALSE(purchase->isEnabled()) << "bills wait for the opening";

    const QDate day(2026, 12, 1);
    ModalAnswers answers({[&](QWidget *w) {
                              Child<QDateEdit>(w, "edOpenDate")->setDate(day);
                              Child<QPushButton>(w, "btnOk")->click();
                          },
                          ModalAnswers::Button(0), ModalAnswers::Button(0)});
    open->trigger();
    EXPECT_EQ(answers.texts, (QStringList{Text("确定要从2026年12月1日开账吗？"), Text("开账成功，现在可以录入单据了。")}));
    EXPECT_EQ(Config("BusinessOpened"), QStringLiteral("1"));
    EXPECT_EQ(Config("PeromidBeginDate"), QString::number(QDate(1858, 11, 17).daysTo(day)));
    // The books open once: the menu hides the opening, the bills may run.
    EXPECT_FALSE(open->isVisible());
    EXPECT_TRUE(purchase->isEnabled());
}

TEST_F(qzClientSystem, TheAdministratorChangesTheProfilesSettings)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Config("CanNegtiveStock"), QStringLiteral("1"));
    ModalAnswers answers({[](QWidget *w) {
                              auto *negative = Child<QCheckBox>(w, "ckCanNegtiveStock");
                              EXPECT_TRUE(negative->isChecked());
                              negative->setChecked(false);
                              Child<QLineEdit>(w, "edMoneyFormat")->setText(QStringLiteral("0.000"));
                              Child<QPushButton>(w, "btnOk")->click();
                          },
                          ModalAnswers::Button(0)});
    MenuItem(Text("系统配置"))->trigger();
    EXPECT_EQ(answers.texts, QStringList{Text("系统配置已保存。")});
    EXPECT_EQ(Config("CanNegtiveStock"), QStringLiteral("0"));
    EXPECT_EQ(Config("MoneyFormat"), QStringLiteral("0.000"));
    EXPECT_FALSE(ClientConfig()->CanNegtiveStock);
}

// The settings are stored only with the permit 修改 of 系统配置 (the server
// asks for it too): a clerk who may only see them cannot confirm them.
TEST_F(qzClientSystem, AClerkWhoMayOnlySeeTheSettingsCannotStoreThem)
{
    Start(Text("张三"), kClerkPassword, [](TestSupport::Database &db) {
        db.Exec(QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, OWNER_TYPE, PERMITFLAGS) "
                               "VALUES (13999, %1, 10306, 0, 1)")
                    .arg(kClerk));
    });
    ASSERT_FALSE(HasFatalFailure());
    TdxBarItem *config = MenuItem(Text("系统配置"));
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->isVisible());
    ModalAnswers answers({[](QWidget *w) {
        EXPECT_FALSE(Child<QPushButton>(w, "btnOk")->isEnabled());
        Child<QPushButton>(w, "btnExit")->click();
    }});
    config->trigger();
}

TEST_F(qzClientSystem, AClerkChangesHisOwnPassword)
{
    Start(Text("张三"), kClerkPassword);
    ASSERT_FALSE(HasFatalFailure());
    // Not his: the administrator's functions are not shown.
    for (const char *function : {"系统配置", "用户权限"})
        EXPECT_FALSE(MenuItem(Text(function))->isVisible()) << function;
    {
        // Two texts that differ are refused and the dialog stays.
        ModalAnswers answers({[](QWidget *w) {
                                  TypePasswords(QStringLiteral("654321"), QStringLiteral("654320"))(w);
                                  TypePasswords(QStringLiteral("654321"), QStringLiteral("654321"))(w);
                              },
                              ModalAnswers::Button(0), ModalAnswers::Button(0)});
        MenuItem(Text("修改密码"))->trigger();
        EXPECT_EQ(answers.texts, (QStringList{Text("两次输入的新密码不一致，请重新输入！"), Text("密码修改成功！")}));
    }
    EXPECT_TRUE(LogsIn(kClerk, QStringLiteral("654321")));
    EXPECT_FALSE(LogsIn(kClerk, kClerkPassword));
}

TEST_F(qzClientSystem, TheAdministratorMakesAnEmployeeAUserWithPermits)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(LogsIn(kBuyer, QStringLiteral("246810")));
    ModalAnswers answers({[&](QWidget *w) {
                              // 李四: a user with a password.
                              auto *users = Child<QListWidget>(w, "lvUsers");
                              const QList<QListWidgetItem *> found = users->findItems(Text("李四"), Qt::MatchStartsWith);
                              ASSERT_EQ(found.size(), 1);
                              users->setCurrentItem(found.first());
                              auto *canLogin = Child<QCheckBox>(w, "ckCanLogin");
                              EXPECT_FALSE(canLogin->isChecked());
                              canLogin->setChecked(true);
                              Child<QPushButton>(w, "btnSetPassword")->click();
                              // The purchase: run, new, change; the main store house; seeing costs.
                              auto *actions = Child<QTreeWidget>(w, "tvActions");
                              const QList<QTreeWidgetItem *> purchase =
                                  actions->findItems(Text("采购入库单"), Qt::MatchExactly | Qt::MatchRecursive);
                              ASSERT_EQ(purchase.size(), 1);
                              for (int column : {1, 2, 3})
                                  purchase.first()->setCheckState(column, Qt::Checked);
                              auto *stores = Child<QListWidget>(w, "lvStoreHouses");
                              stores->findItems(Text("主仓库"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
                              auto *shops = Child<QListWidget>(w, "lvShops");
                              shops->findItems(Text("总店"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
                              w->findChild<QCheckBox *>(Text("查看成本"))->setChecked(true);
                              Child<QPushButton>(w, "btnOk")->click();
                              Child<QPushButton>(w, "btnExit")->click();
                          },
                          TypePasswords(QStringLiteral("246810"), QStringLiteral("246810")), ModalAnswers::Button(0)});
    MenuItem(Text("用户权限"))->trigger();
    EXPECT_EQ(answers.texts, QStringList{Text("密码修改成功！")});

    TestSupport::Database db(database);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT CANLOGIN FROM EMPLOYEES WHERE ID_ = %1").arg(kBuyer)).toInt(), 1);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PERMITFLAGS FROM PERMIT WHERE USER_ID = %1 AND ACTIONID = 10201").arg(kBuyer))
                  .toLongLong(),
              0b111);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM PERMIT WHERE USER_ID = %1").arg(kBuyer)), 1);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT STOREHOUSE_ID FROM PERMIT_STOREHOUSE WHERE USER_ID = %1").arg(kBuyer))
                  .toLongLong(),
              10301);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT SHOP_ID FROM PERMIT_SHOP WHERE USER_ID = %1").arg(kBuyer)).toLongLong(), 2);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT TRIM(\"VALUE\") FROM USERPERMIT WHERE USERID = %1 AND NAME_ = ?").arg(kBuyer),
                       {Text("查看成本")})
                  .toString(),
              QStringLiteral("1"));
    // He logs in with the password he was given.
    EXPECT_TRUE(LogsIn(kBuyer, QStringLiteral("246810")));
}

// The kinds of base information this client has no window for are
// guarded on the server all the same: the permit window lists their
// permits, so the owner gives 张三 what a shop needs, and the server then
// lets him do it (deleting a factory, a carrier, changing a price).
TEST_F(qzClientSystem, TheOwnerGivesAClerkThePermitsOfKindsWithoutAWindow)
{
    Start(Text("超级用户"), kAdministratorPassword);
    ASSERT_FALSE(HasFatalFailure());
    const auto clerkCall = [](const std::function<void(IqzBaseInfoService &)> &call) {
        const auto channel = ServerTest::NewChannel();
        QString error;
        EXPECT_TRUE(ClientLogin(channel, QString::number(kClerk), kClerkPassword, ServerTest::kDemoProfile, &error))
            << error.toStdString();
        const auto service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), channel);
        try {
            call(*service);
        } catch (const EROServerException &e) {
            return e.Message();
        }
        return QString();
    };
    const auto deleteFactory = [](IqzBaseInfoService &s) { s.DeleteFactory(10601); };
    const auto deleteCarrier = [](IqzBaseInfoService &s) { s.DeleteMaterialFlowCompany(10901); };
    const auto cheapTissues = [](IqzBaseInfoService &s) {
        s.SQLExecuteCommand(QStringLiteral("UPDATE GOODSPRICES SET PRICE = 5.5 WHERE GOODSID = 10731 AND PRICEID = 6"));
    };
    EXPECT_FALSE(clerkCall(deleteFactory).isEmpty());
    EXPECT_FALSE(clerkCall(cheapTissues).isEmpty());

    const struct
    {
        const char *name;
        qint64 id;
        qint64 flags; // every box the window shows for it, checked
    } kinds[] = {
        {"厂商信息", 10021, 14}, {"物流公司信息", 10022, 14}, {"付款方式", 10023, 14}, {"会员卡类型", 10024, 14},
        {"门店信息", 10025, 14}, {"公司信息", 10026, 14},     {"地区信息", 10027, 14}, {"条码类型", 10028, 14},
        {"厂商类别", 10032, 14}, {"价格管理", 10031, 4},
    };
    ModalAnswers answers({[&](QWidget *w) {
        auto *users = Child<QListWidget>(w, "lvUsers");
        const QList<QListWidgetItem *> clerk = users->findItems(Text("张三"), Qt::MatchStartsWith);
        EXPECT_EQ(clerk.size(), 1);
        if (!clerk.isEmpty())
            users->setCurrentItem(clerk.first());
        auto *actions = Child<QTreeWidget>(w, "tvActions");
        for (const auto &kind : kinds) {
            // The function, not the group of the same name (价格管理).
            QList<QTreeWidgetItem *> found =
                actions->findItems(Text(kind.name), Qt::MatchExactly | Qt::MatchRecursive);
            found.removeIf([](QTreeWidgetItem *item) { return !item->parent(); });
            EXPECT_EQ(found.size(), 1) << kind.name;
            if (found.isEmpty())
                continue;
            QTreeWidgetItem *item = found.first();
            // Nothing of the client runs it: no box for 使用.
            EXPECT_FALSE(item->data(1, Qt::CheckStateRole).isValid()) << kind.name;
            for (int column = 1; column < item->columnCount(); ++column)
                if (item->data(column, Qt::CheckStateRole).isValid())
                    item->setCheckState(column, Qt::Checked);
        }
        Child<QPushButton>(w, "btnOk")->click();
        Child<QPushButton>(w, "btnExit")->click();
    }});
    MenuItem(Text("用户权限"))->trigger();
    EXPECT_EQ(answers.texts, QStringList{});

    TestSupport::Database db(database);
    for (const auto &kind : kinds)
        EXPECT_EQ(db.Count(QStringLiteral("SELECT PERMITFLAGS FROM PERMIT WHERE USER_ID = ? AND ACTIONID = ?"),
                           {kClerk, kind.id}),
                  kind.flags)
            << kind.name;
    EXPECT_EQ(clerkCall(deleteFactory), QString());
    EXPECT_EQ(clerkCall(deleteCarrier), QString());
    EXPECT_EQ(clerkCall(cheapTissues), QString());
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM FACTORY WHERE ID_ = 10601")), 0);
    EXPECT_DOUBLE_EQ(db.Value(QStringLiteral("SELECT PRICE FROM GOODSPRICES WHERE GOODSID = 10731 AND PRICEID = 6"))
                         .toDouble(),
                     5.5);
}

// The server's profile-wide functions that this client has no window
// for (系统重建, 科目期初余额, 菜单设置, 往来单位期初) and the promotions'
// window are listed in the permit window with the kinds the server asks,
// so the owner gives 张三 each of them there, and his calls then pass the
// server's permit: the openings stored (the books not opened yet), the
// menu saved, a promotion deleted; 系统重建 is then held back only by the
// owner's client working on the profile.
TEST_F(qzClientSystem, TheOwnerGivesAClerkTheProfilesGuardedFunctions)
{
    Start(Text("超级用户"), kAdministratorPassword, [](TestSupport::Database &db) {
        db.Exec(QStringLiteral("UPDATE SYSCONFIG SET CURVALUE = '0' WHERE UPPER(NAME_) = 'BUSINESSOPENED' AND SHOPID = 2"));
        db.Exec(QStringLiteral("INSERT INTO PROMOTION (ID_, NAME_, PROMOTIONTYPE, SHOPID, BEGINDATE, ENDDATE, DATEKIND, "
                               "FLAG) VALUES (19901, '%1', 1, 2, CURRENT_DATE, CURRENT_DATE + 7, 0, 1)")
                    .arg(Text("矿泉水特价")));
    });
    ASSERT_FALSE(HasFatalFailure());
    const auto clerkCall = [](const std::function<void(const std::shared_ptr<TROTransportChannel> &)> &call) {
        const auto channel = ServerTest::NewChannel();
        QString error;
        EXPECT_TRUE(ClientLogin(channel, QString::number(kClerk), kClerkPassword, ServerTest::kDemoProfile, &error))
            << error.toStdString();
        try {
            call(channel);
        } catch (const EROServerException &e) {
            return e.Message();
        }
        return QString();
    };
    const auto message = [] { return std::make_shared<TROBinMessage>(); };
    const struct
    {
        const char *name;
        qint64 id;
        const char *kind; // the kind the server asks
        qint64 flags;     // every box the window shows for it, checked
        std::function<void(const std::shared_ptr<TROTransportChannel> &)> call;
        QString after; // what the call answers with the permit
    } functions[] = {
        {"系统重建", 10305, "使用", 1,
         [&](const std::shared_ptr<TROTransportChannel> &channel) { CoqzSystemService::Create(message(), channel)->ProfileReset(2, true, true, true); },
         Text("系统检查到有其它客户端程序正在操作本账套，不能进行重建操作！")},
        {"科目期初余额", 10307, "修改", 4,
         [&](const std::shared_ptr<TROTransportChannel> &channel) { CoqzFinanceService::Create(message(), channel)->SaveIniAccount(QStringLiteral("1001"), 500, 0); },
         QString()},
        {"菜单设置", 10308, "使用", 1,
         [&](const std::shared_ptr<TROTransportChannel> &channel) {
             const auto general = CoqzService::Create(message(), channel);
             general->SaveMenuData(QString(), QString(), general->GetMenuData(QString(), QString()));
         },
         QString()},
        {"促销管理", 10309, "作废", 13,
         [&](const std::shared_ptr<TROTransportChannel> &channel) { CoqzPromotionService::Create(message(), channel)->DeletePromotion(19901); }, QString()},
        {"往来单位期初", 10310, "修改", 4,
         [&](const std::shared_ptr<TROTransportChannel> &channel) { CoqzFinanceService::Create(message(), channel)->SaveIniPartnerAccount(10803, 120, 0); },
         QString()},
    };
    for (const auto &function : functions)
        EXPECT_EQ(clerkCall(function.call), Text("您没有“%1”的“%2”权限，请与系统管理员联系！")
                                                .arg(Text(function.name), Text(function.kind)))
            << function.name;

    ModalAnswers answers({[&](QWidget *w) {
        auto *users = Child<QListWidget>(w, "lvUsers");
        const QList<QListWidgetItem *> clerk = users->findItems(Text("张三"), Qt::MatchStartsWith);
        ASSERT_EQ(clerk.size(), 1);
        users->setCurrentItem(clerk.first());
        auto *actions = Child<QTreeWidget>(w, "tvActions");
        for (const auto &function : functions) {
            const QList<QTreeWidgetItem *> found =
                actions->findItems(Text(function.name), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1) << function.name;
            for (int column = 1; column < found.first()->columnCount(); ++column)
                if (found.first()->data(column, Qt::CheckStateRole).isValid())
                    found.first()->setCheckState(column, Qt::Checked);
        }
        Child<QPushButton>(w, "btnOk")->click();
        Child<QPushButton>(w, "btnExit")->click();
    }});
    MenuItem(Text("用户权限"))->trigger();
    EXPECT_EQ(answers.texts, QStringList{});

    TestSupport::Database db(database);
    for (const auto &function : functions) {
        EXPECT_EQ(db.Count(QStringLiteral("SELECT PERMITFLAGS FROM PERMIT WHERE USER_ID = ? AND ACTIONID = ?"),
                           {kClerk, function.id}),
                  function.flags)
            << function.name;
        EXPECT_EQ(clerkCall(function.call), function.after) << function.name;
    }
    EXPECT_DOUBLE_EQ(db.Value(QStringLiteral("SELECT INIDEBIT FROM ACCOUNT WHERE CODE_ = '1001' AND SHOP_ID = 2")).toDouble(),
                     500);
    EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM PROMOTION WHERE ID_ = 19901")), 0);
}

} // namespace
