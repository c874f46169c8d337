// Running actions by name, opening bills in their actions, closing actions
// and the window list, with the actions of qzTestRun.so on a real page
// control and bar manager.
#include "ActionRunFixture.h"

#include "qzExceptions.h"
#include "qzFrameworkHooks.h"
#include "qzParams.h"


namespace {

using TestSupport::Text;

// Adds nothing to the fixture; it gives the tests a suite name of their own.
class qzActionController : public ActionRunFixture
{
};

TEST_F(qzActionController, AFormActionRunTwiceKeepsOneTabAndActivatesIt)
{
    LogInAsAdministrator();
    const QString name = Text("测试.表单");
    EXPECT_TRUE(ActionController()->ExecuteAction(name));
    // One page is there before any action runs, so the first form action makes two and sits at
    // index 1.
    ASSERT_EQ(pages->count(), 2);
    QWidget *tab = pages->widget(1);
    EXPECT_EQ(pages->currentWidget(), tab);
    EXPECT_EQ(ActionController()->GetActiveActionName(), name);
    EXPECT_EQ(WindowListItems(), QStringList{name});
    EXPECT_EQ(windowList->ItemIndex(), 0);

    // Page 0 belongs to no action: the window list then has no selected entry and the active
    // action name is empty.
    pages->setCurrentIndex(0);
    EXPECT_EQ(windowList->ItemIndex(), -1);
    EXPECT_EQ(ActionController()->GetActiveActionName(), QString());
    // The second run answers true as well, though it only brings the existing tab forward: same
    // widget, same single window list entry.
    EXPECT_TRUE(ActionController()->ExecuteAction(name));
    EXPECT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->currentWidget(), tab);
    EXPECT_EQ(WindowListItems(), QStringList{name});
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(ActionController()->GetActivedActionCount(), 1);

    // The window list switches back to the tab.
    pages->setCurrentIndex(0);
    windowList->Click(0);
    EXPECT_EQ(pages->currentWidget(), tab);
}

TEST_F(qzActionController, ADialogActionMayOpenAgainAndEndsWithItsDialog)
{
    LogInAsAdministrator();
    // The counters are properties of the application and go on counting from test to test, so the
    // tests compare differences and not totals.
    const int inits = qApp->property("qzInits").toInt();
    for (int run = 0; run < 2; ++run) {
        // The answer must be in place before the call, because the modal dialog holds
        // ExecuteAction until it is closed. Each run gets its own.
        ModalAnswers modal({ModalAnswers::Close()});
        EXPECT_FALSE(ActionController()->ExecuteAction(Text("测试.对话框")));
    }
    EXPECT_EQ(qApp->property("qzInits").toInt() - inits, 2) << "OnInit runs once per handler";
    EXPECT_EQ(Live(), 0);
    EXPECT_FALSE(Descriptor("测试.对话框").GetIsRunning());
    EXPECT_TRUE(WindowListItems().isEmpty());
    EXPECT_EQ(pages->count(), 1);
}

TEST_F(qzActionController, AFormlessHandlerExistsOnlyDuringExecute)
{
    LogInAsAdministrator();
    EXPECT_TRUE(ActionController()->ExecuteAction(Text("测试.无窗体")));
    // These properties were recorded while the action was executing: one handler was alive, yet
    // the action did not count as running.
    EXPECT_FALSE(qApp->property("qzRunningInside").toBool());
    EXPECT_EQ(qApp->property("qzLiveInside").toInt(), 1);
    EXPECT_EQ(Live(), 0);
    EXPECT_TRUE(WindowListItems().isEmpty());
    EXPECT_EQ(pages->count(), 1);
}

TEST_F(qzActionController, RefusalsAreToldInTheirOrder)
{
    // An action that is running is switched to only for a user who may
    // run it.
    LogInAsAdministrator();
    ASSERT_TRUE(ActionController()->ExecuteAction(Text("测试.表单三")));
    // With page 0 in front, a wrongful switch to the running form would show as a changed page
    // index.
    pages->setCurrentIndex(0);
    // The administrator's form stays open across this login, so the clerk asks for an action that
    // is already running, and the right is checked before the switch.
    LogInAsClerk();
    // The refusal shows its message and then throws EqzAbort. The throw is caught inside the
    // lambda so that Tips can return the message it collected.
    EXPECT_EQ(Tips(1, [] { EXPECT_THROW(ActionController()->ExecuteAction(Text("测试.表单三")), EqzAbort); }),
              QStringList{Text("您无权限执行此功能，请与管理员联系！")});
    EXPECT_EQ(pages->currentIndex(), 0);

    EXPECT_EQ(Tips(1, [] { EXPECT_THROW(ActionController()->ExecuteAction(Text("没有这个功能")), EqzAbort); }),
              QStringList{Text("功能<没有这个功能>不存在！")});

    // A bill action waits for the business to be opened, the
    // administrator's too.
    LogInAsAdministrator();
    // Everything else is in order for this user, so the closed business is the only ground for the
    // refusal.
    TqzClientConfig::GetInstance()->BusinessOpened = false;
    EXPECT_EQ(Tips(1, [] { EXPECT_THROW(ActionController()->ExecuteAction(Text("测试.销售单")), EqzAbort); }),
              QStringList{Text("请在开账以后执行此功能，请在系统管理菜单里执行开账操作！")});
    EXPECT_FALSE(Descriptor("测试.销售单").GetIsRunning());
}

TEST_F(qzActionController, AnActionThatFailsDeclinesOrAbortsIsGone)
{
    LogInAsAdministrator();
    // Three ways to end without a running action: a failure shows a message and throws EqzAbort,
    // an abort throws without a message, and a declined action simply returns false.
    EXPECT_EQ(Tips(1, [] { EXPECT_THROW(ActionController()->ExecuteAction(Text("测试.失败")), EqzAbort); }),
              QStringList{Text("运行功能失败！磁盘已满")});
    EXPECT_EQ(Tips(0, [] { EXPECT_THROW(ActionController()->ExecuteAction(Text("测试.中止")), EqzAbort); }),
              QStringList());
    EXPECT_FALSE(ActionController()->ExecuteAction(Text("测试.拒绝")));
    EXPECT_FALSE(Descriptor("测试.拒绝").GetIsRunning());
    // A declined form action must leave no tab behind, neither in its descriptor nor on the page
    // control.
    EXPECT_EQ(Descriptor("测试.拒绝").TabSheet, nullptr);
    EXPECT_EQ(pages->count(), 1);
    EXPECT_EQ(Live(), 0);
}

TEST_F(qzActionController, ExecuteWithParamsRunsOnACopyAndEndsWhatShowsNoTab)
{
    LogInAsAdministrator();
    TqzParams params;
    params.AddParam(QStringLiteral("Kind"), 3);
    const int before = qApp->property("qzBeforeExecutes").toInt();
    EXPECT_TRUE(ActionController()->ExecuteWithParams(Text("测试.无窗体"), params));
    EXPECT_EQ(qApp->property("qzParamInside").toInt(), 3);
    EXPECT_EQ(qApp->property("qzBeforeExecutes").toInt() - before, 1);
    // The action saw Kind = 3, while the caller's set still holds just its one parameter.
    EXPECT_EQ(params.Count(), 1);
    EXPECT_FALSE(Descriptor("测试.无窗体").GetIsRunning());

    {
        ModalAnswers modal({ModalAnswers::Close()});
        // False is the answer for a dialog that was closed, here as with ExecuteAction.
        EXPECT_FALSE(ActionController()->ExecuteWithParams(Text("测试.对话框"), params));
    }
    EXPECT_FALSE(Descriptor("测试.对话框").GetIsRunning());

    EXPECT_TRUE(ActionController()->ExecuteWithParams(Text("测试.表单"), params));
    EXPECT_TRUE(Descriptor("测试.表单").GetIsRunning());
    EXPECT_EQ(WindowListItems(), QStringList{Text("测试.表单")});

    // Starts as true, so that the false checked below can only come from the call.
    bool result = true;
    // Unlike ExecuteAction, this call does not throw on a failure: it returns false, and its
    // message also names the action.
    EXPECT_EQ(Tips(1, [&] { result = ActionController()->ExecuteWithParams(Text("测试.失败"), params); }),
              QStringList{Text("运行功能<测试.失败>失败！磁盘已满")});
    EXPECT_FALSE(result);
    // The one handler left is that of the form opened above; the formless, dialog and failed runs
    // have ended.
    EXPECT_EQ(Live(), 1);

    // Log-off waits only for the form.
    EXPECT_EQ(ActionController()->GetActivedActionCount(), 1);
}

TEST_F(qzActionController, CloseAllStopsInIdOrderUntilOneRefuses)
{
    LogInAsAdministrator();
    // The opening order differs on purpose from the closing order. 测试.表单 closes first although it
    // was opened second, 测试.表单二 then refuses, and 测试.表单三 is never reached although it was opened
    // first.
    for (const char *name : {"测试.表单三", "测试.表单", "测试.表单二"})
        ASSERT_TRUE(ActionController()->ExecuteAction(Text(name)));
    Descriptor("测试.表单二").Form->setProperty("RefuseClose", true);
    EXPECT_FALSE(ActionController()->CloseAll());
    EXPECT_FALSE(Descriptor("测试.表单").GetIsRunning());
    EXPECT_TRUE(Descriptor("测试.表单二").GetIsRunning());
    EXPECT_TRUE(Descriptor("测试.表单三").GetIsRunning());
    EXPECT_EQ(WindowListItems().size(), 3);
    // The page that is always there and the tabs of the two actions still running.
    EXPECT_EQ(pages->count(), 3);

    // Once the refusal is lifted, a second CloseAll carries on with what the first one left open.
    Descriptor("测试.表单二").Form->setProperty("RefuseClose", false);
    EXPECT_TRUE(ActionController()->CloseAll());
    EXPECT_TRUE(WindowListItems().isEmpty());
    EXPECT_EQ(pages->count(), 1);
}

TEST_F(qzActionController, ClosingAnActionTakesItsEntryOffTheWindowList)
{
    LogInAsAdministrator();
    ASSERT_TRUE(ActionController()->ExecuteAction(Text("测试.表单")));
    ASSERT_TRUE(ActionController()->ExecuteAction(Text("测试.表单二")));
    ActionController()->CloseAction(Text("测试.表单"), true);
    EXPECT_EQ(WindowListItems(), QStringList{Text("测试.表单二")});
    EXPECT_EQ(pages->count(), 2);

    // Of a name listed twice the later entry goes.
    windowList->ClearItems();
    // The last entry differs from the first only in case. Removing A takes the later match, a, and
    // leaves A and B.
    for (const QString &item : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a")})
        windowList->AddItem(item);
    ActionControllerObject()->RemoveActionWindowItem(QStringLiteral("A"));
    EXPECT_EQ(WindowListItems(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // The list is built anew from the running actions, so the entries put in by hand disappear.
    ActionController()->ReloadWindowList();
    EXPECT_EQ(WindowListItems(), QStringList{Text("测试.表单二")});
}

TEST_F(qzActionController, OpenBillChecksTheBillTheBusinessAndTheUser)
{
    // One row is one attempt to open a bill. Either tip or action is set: a refused bill has a
    // message and no action, an opened one has the action it must appear in.
    struct Case {
        bool administrator;
        bool businessOpened;
        qint64 billId;
        const char *tip; // nullptr: opens
        const char *action;
    };
    // The rows work in pairs. Bill 3 opens before the business does, bill 1 does not; bills 2 and
    // 5 are refused to the clerk but open for the administrator. Bills 4 and 5 lead to the retail
    // action, and 99 does not exist.
    const Case cases[] = {
        {false, false, 3, nullptr, "测试.期初库存"},
        {false, false, 1, "系统尚未开账，不能打开原始单据!", nullptr},
        {false, true, 1, nullptr, "测试.销售单"},
        {false, true, 2, "您无权查看其它人的单据！", nullptr},
        {true, true, 2, nullptr, "测试.销售单"},
        {false, true, 4, nullptr, "零售单"},
        {false, true, 5, "您无权使用零售退货功能！", nullptr},
        {true, true, 5, nullptr, "零售单"},
        {false, true, 99, "您指定的单据不存在，不能打开！可能已被删除！", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.billId);
        // Names the user in a failure message, since bills 1, 2 and 5 each occur in two rows.
        SCOPED_TRACE(c.administrator ? "administrator" : "张三");
        if (c.administrator)
            LogInAsAdministrator();
        else
            LogInAsClerk();
        TqzClientConfig::GetInstance()->BusinessOpened = c.businessOpened;
        // Cleared for each row, so that a bill number left by an earlier row cannot satisfy the
        // check.
        qApp->setProperty("qzOpenedBill", QVariant());
        qApp->setProperty("qzRetailParams", QVariant());
        const QStringList tips = Tips(c.tip ? 1 : 0, [&] { ActionController()->OpenBill(c.billId); });
        if (c.tip) {
            EXPECT_EQ(tips, QStringList{Text(c.tip)});
            EXPECT_EQ(ActionController()->GetActivedActionCount(), 0);
        } else {
            EXPECT_TRUE(tips.isEmpty());
            EXPECT_TRUE(Descriptor(c.action).GetIsRunning());
            EXPECT_EQ(ActionController()->GetActiveActionName(), Text(c.action));
            // Bills 4 and 5 reach their action through the retail parameters, the lower numbers
            // through the opened bill.
            const char *received = c.billId >= 4 ? "qzRetailParams" : "qzOpenedBill";
            EXPECT_EQ(qApp->property(received).toLongLong(), c.billId);
            if (c.billId < 4) {
                EXPECT_FALSE(qApp->property("qzAutoNewBill").toBool());
            }
        }
        // The next row logs in again and expects no running action, so the tabs and the logins of
        // this row must go first.
        EXPECT_TRUE(ActionController()->CloseAll());
        ServerTest::LogOutEveryone();
    }
}

TEST_F(qzActionController, AuditBillRunsTheFormsAuditCommand)
{
    LogInAsClerk();
    const int audits = qApp->property("qzAudits").toInt();
    ActionController()->AuditBill(1);
    // Auditing a single bill triggers the form's command once, and the batch flag is not left set
    // afterwards.
    EXPECT_EQ(qApp->property("qzAudits").toInt() - audits, 1);
    EXPECT_FALSE(ActionController()->GetIsBatchAuditing());
}

// The recent actions' buttons run their action through the controller; a
// refusal stays inside the click.
TEST_F(qzActionController, TheRecentActionsRunTheirActions)
{
    LogInAsAdministrator();
    // Earlier tests may have left a 1 here; without the reset the check below could pass although
    // nothing ran.
    qApp->setProperty("qzLiveInside", 0);
    FrameworkHooks().ExecuteAction(Text("测试.无窗体"));
    EXPECT_EQ(qApp->property("qzLiveInside").toInt(), 1);
    // No EXPECT_THROW is needed here: the hook shows the message but lets no EqzAbort out, which
    // would otherwise end the test.
    EXPECT_EQ(Tips(1, [] { FrameworkHooks().ExecuteAction(Text("没有这个功能")); }).size(), 1);
}

} // namespace
