// The home page of the main window of a client started on a seeded copy of
// the demo profile: the panels' spacing, the navigator, the tip panel set
// up from the configuration and its reactions, none of which asks the
// server.
#include "HomePageClient.h"

#include "qzActionController.h"
#include "qzFramework.h"
#include "qzModuleManager.h"

#include "GuardedApplication.h"
#include "ModalAnswers.h"
#include "qzExceptions.h"

#include "cxRadioGroup.h"
#include "dxLayoutControl.h"
#include "dxNavBar.h"

#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using TestSupport::Text;

// Initialising a namespace-scope variable runs the call before main and so before any test or
// suite set-up. The value itself is not used, hence the attribute.
[[maybe_unused]] static const bool homePageServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// One client is started for the whole suite and shared by its tests. Configuration flags changed
// by one test would be seen by the next, so the tests that change them end by applying the
// defaults again.
class fMainHomePage : public HomePageTest::HomePageFixture
{
protected:
    static void SetUpTestSuite() { StartClient(QStringLiteral("ClientHomePage.WDB")); }
    static void TearDownTestSuite() { StopClient(); }

    // Every flag of the panel as a test sets it.
    struct Flags
    {
        // The initial values are the defaults the tests return to: five flags on (panel, tip
        // group, chart group, in/out bills, account) and nine off.
        bool panel = true, tipGroup = true, warnGroup = false, yesterdayGroup = false, chartGroup = true;
        bool inOut = true, account = true, birthday = false, stock = false, overLimit = false, partner = false;
        bool company = false, repair = false, expiry = false;
    };
    // Writes the configuration only. The widgets keep their old state until InitTipPanel reads the
    // flags, so a test calls the two in this order.
    static void Apply(const Flags &f)
    {
        TqzClientConfig *c = ClientConfig();
        c->ShowTipPannel = f.panel;
        c->ShowTipGroup = f.tipGroup;
        c->ShowWarnGroup = f.warnGroup;
        c->ShowYesterdayGroup = f.yesterdayGroup;
        c->ShowChartGroup = f.chartGroup;
        c->TipInOutBill = f.inOut;
        c->TipAccount = f.account;
        c->VIPBirthPrompt = f.birthday;
        c->CanStockWarn = f.stock;
        c->CanOverLimitDayWarn = f.overLimit;
        c->CanPartnerAccountWarn = f.partner;
        c->CanCompanyAccountWarn = f.company;
        c->CanCompleteLimitWarn = f.repair;
        c->CanGoodsOverDateWarn = f.expiry;
    }
    // Asks for the widget's own hidden state and not isVisible, which is also false when a parent
    // is hidden. A group inside a hidden tip panel, or on a page not on screen, can still be
    // judged by its own flag.
    static bool Shown(const QWidget *w) { return !w->isHidden(); }
};

TEST_F(fMainHomePage, SpacingFollowsTheWindowWidth)
{
    using S = TfmMain::TPanelSpacing;
    // The four values are the function look's item offset and side offset, then the same two for
    // the query look. For W = 1280 the step s is 10: 1280 - 456 - 193 - 220 - 60 = 351, a third is
    // 117, and 3 * 117 / 4 = 87.75 becomes 87. Between 1670 and 1671 s goes from 20 to 30, so the
    // side offset falls from 227 to 207 although the window grew.
    const struct
    {
        int width;
        S spacing;
    } cases[] = {
        // w = (W - 456 - 193 - 220 - 6s) / 3, truncated; the query offset is
        // 3w / 4, truncated.
        {640, {5, 0, 0, 0}}, // -259 / 3: clamped at 0
        {1024, {5, 41, 0, 30}},
        {1280, {10, 117, 5, 87}},
        {1670, {20, 227, 5, 170}},
        {1671, {30, 207, 5, 155}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfmMain::FunctionPanelSpacing(c.width, 193, 220), c.spacing) << c.width;

    // The window applies it to the two looks whenever it is resized.
    window->showNormal();
    // The window is taken out of any maximised state first, so that it can follow the resize.
    window->resize(1280, 800);
    window->ArrangeFunctionPanel();
    // Computed from the width the window really has, which need not be the 1280 asked for. The tip
    // panel is 240 wide here, not the 220 of the table, and the checks on both widths tie these
    // arguments to the widgets.
    const S expected = TfmMain::FunctionPanelSpacing(window->width(), 193, 240);
    EXPECT_EQ(window->nbNavigator->width(), 193);
    // Its rows beside its scroll bar.
    EXPECT_EQ(window->lcTip->width(), 240);
    EXPECT_EQ((S{window->lfFunction->ItemOffset, window->lfFunction->ItemsAreaOffsetHorz,
                 window->lfQuery->ItemOffset, window->lfQuery->ItemsAreaOffsetHorz}),
              expected);
}

TEST_F(fMainHomePage, NavigatorGroupsSelectTheirPages)
{
    // The navigator's order is the index of the function page. The last two groups have no
    // queries, written as -1; no page has that index, so the inner loop then expects every query
    // page to be hidden.
    const QList<TdxNavBarGroup *> groups = window->nbNavigator->Groups();
    ASSERT_EQ(groups.size(), 6);
    const struct
    {
        const char *caption;
        int functionPage;
        int queryPage;
        const char *firstFunction;
    } cases[] = {
        {"入库管理", 0, 0, "采购入库单"}, {"出库管理", 1, 1, "销售出库单"}, {"生产管理", 2, 2, "生产领料单"},
        {"库存管理", 3, 3, "报损单"},     {"基本信息", 4, -1, "商品信息"},  {"系统管理", 5, -1, "修改密码"},
    };
    for (int i = 0; i < 6; ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(groups[i]->Caption(), Text(c.caption));
        groups[i]->click();
        EXPECT_EQ(window->lcMainFuncGroup->ItemIndex(), c.functionPage) << c.caption;
        EXPECT_EQ(window->lcMainQueryGroup->ItemIndex(), c.queryPage) << c.caption;
        // QList::value gives a null pointer for an index out of range, so a missing page ends the
        // test here and is not dereferenced in the next lines.
        const TdxLayoutGroup *page = window->lcMainFuncGroup->Groups().value(c.functionPage);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Shown(page));
        EXPECT_EQ(page->AllItems().value(0)->Caption(), Text(c.firstFunction));
        for (const TdxLayoutGroup *query : window->lcMainQueryGroup->Groups())
            EXPECT_EQ(Shown(query), window->lcMainQueryGroup->Groups().indexOf(query) == c.queryPage) << c.caption;
    }
}

TEST_F(fMainHomePage, TheTipPanelFollowsTheConfiguration)
{
    // The retail module loads at start, the repair module at login: the
    // birthday reminder and the repair warning are offered.
    ASSERT_TRUE(ModuleManager()->RetailLoaded());
    ASSERT_TRUE(ModuleManager()->RepairLoaded());
    // Built from the defaults, so only the nine flags that start off need turning on here, and
    // only the five that start on need turning off in the other set.
    Flags all;
    all.warnGroup = all.yesterdayGroup = all.birthday = all.stock = all.overLimit = all.partner = true;
    all.company = all.repair = all.expiry = true;
    Flags none;
    none.panel = none.tipGroup = none.chartGroup = none.inOut = none.account = false;

    // The cases run one after another on the same window, so InitTipPanel must also undo what the
    // previous case left: the last one has to hide and collapse what the second has just shown.
    const struct
    {
        const char *what;
        Flags flags;
    } cases[] = {{"the defaults", Flags()}, {"every flag on", all}, {"every flag off", none}};
    for (const auto &c : cases) {
        const Flags &f = c.flags;
        Apply(f);
        window->InitTipPanel();
        SCOPED_TRACE(c.what);
        // Entry 0 of the radio group stands for a shown panel and entry 1 for a hidden one, the
        // reverse of the flag read as a number.
        EXPECT_EQ(window->rbTipGroupVisible->ItemIndex(), f.panel ? 0 : 1);
        EXPECT_EQ(Shown(window->lcTip), f.panel);
        EXPECT_EQ(window->lcTipGroup->Expanded(), f.tipGroup);
        EXPECT_EQ(window->lcWarnGroup->Expanded(), f.warnGroup);
        EXPECT_EQ(window->lcYesterdayGroup->Expanded(), f.yesterdayGroup);
        EXPECT_EQ(window->lcChartGroup->Expanded(), f.chartGroup);

        // Ties each check box to its flag and to the group it shows or hides. The account box has
        // no group in this table, so its null entry is skipped and only the tick is compared.
        const struct
        {
            QCheckBox *box;
            bool checked;
            TdxLayoutGroup *group;
        } boxes[] = {
            {window->ckTipInOutBill, f.inOut, window->lcTipGroup1},
            {window->ckTipAccount, f.account, nullptr},
            {window->ckTipBirthDay, f.birthday, window->lcTipGroup7},
            {window->ckWarnStock, f.stock, window->lcTipGroup8},
            {window->ckWarnOverLimit, f.overLimit, window->lcTipGroup9},
            {window->ckWarnPartnerAccount, f.partner, window->lcTipGroup10},
            {window->ckWarnCompanyAccount, f.company, window->lcTipGroup11},
            {window->ckWarnRepireOverDate, f.repair, window->lcTipGroup12},
            {window->ckWarnGoodsOverDate, f.expiry, window->lcTipGroup13},
        };
        for (const auto &b : boxes) {
            EXPECT_EQ(b.box->isChecked(), b.checked) << b.box->objectName().toStdString();
            if (b.group)
                EXPECT_EQ(Shown(b.group), b.checked) << b.group->objectName().toStdString();
        }
        // These entries do not follow the flags: they hold in all three cases, even with the
        // reminder itself switched off. The first two depend on the modules asserted at the start.
        EXPECT_TRUE(Shown(window->liTipBirthDay));
        EXPECT_TRUE(Shown(window->liWarnRepireOverDate));
        EXPECT_TRUE(Shown(window->liWarnGoodsOverDate));
        EXPECT_FALSE(Shown(window->lcTipGroup2));
        EXPECT_TRUE(Shown(window->lcTipGroup17));
        // Setting a check box from code can fire the same handler as a click. Filling the panel
        // must leave the stored flag as it was read.
        EXPECT_EQ(ClientConfig()->VIPBirthPrompt, f.birthday) << "the stored flag stays";
    }

    // The chart runs from the first day of the current month to today, so the expected caption is
    // built from the clock: on 16 December it names 1 December.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(window->lcChartGroup->Caption(),
              Text("经营数据走势(") +
                  QLocale().toString(QDate(today.year(), today.month(), 1), QLocale::ShortFormat) +
                  Text("~今天)"));
    // The counter covers the whole test, so none of the three fillings of the panel may have made
    // a call.
    EXPECT_EQ(channel->calls, 0);
    Apply(Flags());
    window->InitTipPanel();
}

// Every picture and red link of every page, clicked as a user clicks them:
// each opens its function or answers with a message (a function that does
// not exist: "功能<X>不存在！"), and the program goes on; nothing but the
// silent abort reaches the application's handler of failures.
TEST_F(fMainHomePage, EveryPictureAndLinkAnswersAndTheProgramGoesOn)
{
    // Failures are gathered and judged after the loop, so one bad link does not hide those behind
    // it. EqzAbort is left out because it is the way an action ends silently.
    QStringList failures;
    SetEventExceptionHandler([&](const std::exception &e) {
        if (!dynamic_cast<const EqzAbort *>(&e))
            failures << QString::fromUtf8(e.what());
    });
    // The handler captures a local list by reference and must not outlive this test. The guard
    // removes it on every way out, including the early return of a failed ASSERT in the loop.
    const auto restore = qScopeGuard([] { SetEventExceptionHandler(nullptr); });
    // A click may open a modal dialog, which would hold the test in its own event loop. Each one
    // is closed as it appears, and its text is kept for the check at the end.
    const std::unique_ptr<ModalAnswers> answers = ModalAnswers::Every(ModalAnswers::Close());
    // Handling one event can post others, such as a deferred open or delete, so the queue is run
    // several times before going on.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };

    int clicked = 0;
    const QList<TdxNavBarGroup *> groups = window->nbNavigator->Groups();
    for (int g = 0; g < groups.size(); ++g) {
        groups[g]->click();
        // The targets of a page are collected before the first click, so opening and closing
        // functions does not disturb the search. Pictures are looked for at any depth, links only
        // as the direct label of a layout item.
        QList<QWidget *> targets;
        if (const TdxLayoutGroup *page = window->lcMainFuncGroup->Groups().value(g))
            for (QToolButton *picture : page->findChildren<QToolButton *>())
                targets << picture;
        if (const int queryPage = window->lcMainQueryGroup->ItemIndex(); queryPage >= 0)
            if (const TdxLayoutGroup *links = window->lcMainQueryGroup->Groups().value(queryPage))
                for (TdxLayoutItem *item : links->AllItems())
                    targets << item->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *target : targets) {
            // An item without a label of its own would have put a null pointer in the list; the
            // test stops on it before clicking.
            ASSERT_NE(target, nullptr);
            SCOPED_TRACE(target->property("Caption").toString().toStdString());
            QTest::mouseClick(target, Qt::LeftButton);
            settle();
            // Closes whatever the click opened, so that each target is tried with the home page in
            // front, and the second settling lets the closing finish.
            ActionController()->CloseAll();
            settle();
            ++clicked;
            ASSERT_TRUE(window->isVisible());
        }
    }
    // Keeps the test from passing on empty pages: if the searches found nothing, the loops would
    // run through without a single click.
    EXPECT_GT(clicked, 30) << "pictures and links of six pages";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    for (const QString &text : answers->texts)
        EXPECT_FALSE(text.isEmpty());
}

TEST_F(fMainHomePage, ClicksStoreTheirFlagsWithoutAskingTheServer)
{
    // A click reverses a box, so the starting state decides the result: from the defaults, the
    // stock warning goes on and the in/out bill tip goes off.
    Apply(Flags());
    window->InitTipPanel();

    window->ckWarnStock->click();
    EXPECT_TRUE(ClientConfig()->CanStockWarn);
    EXPECT_TRUE(Shown(window->lcTipGroup8));
    window->ckTipInOutBill->click();
    EXPECT_FALSE(ClientConfig()->TipInOutBill);
    EXPECT_FALSE(Shown(window->lcTipGroup1));
    window->ckTipBirthDay->click();
    EXPECT_TRUE(ClientConfig()->VIPBirthPrompt);
    EXPECT_TRUE(window->ckTipBirthDay->isChecked());
    EXPECT_TRUE(Shown(window->lcTipGroup7));
    window->ckWarnRepireOverDate->click();
    EXPECT_TRUE(ClientConfig()->CanCompleteLimitWarn);
    EXPECT_TRUE(Shown(window->lcTipGroup12));

    // The radio group hides and shows the panel and stores the answer.
    window->rbTipGroupVisible->SetItemIndex(1);
    EXPECT_FALSE(Shown(window->lcTip));
    EXPECT_FALSE(ClientConfig()->ShowTipPannel);
    window->rbTipGroupVisible->SetItemIndex(0);
    EXPECT_TRUE(Shown(window->lcTip));
    EXPECT_TRUE(ClientConfig()->ShowTipPannel);

    // The warning group's button opens it and toggles its settings.
    ASSERT_FALSE(window->lcWarnGroup->Expanded());
    // Emitting the signal stands for pressing the button in the group's header and exercises the
    // connected handler without needing the button's position.
    emit window->lcWarnGroup->ButtonClicked();
    EXPECT_TRUE(window->lcWarnGroup->Expanded());
    EXPECT_TRUE(ClientConfig()->ShowWarnGroup);
    EXPECT_TRUE(Shown(window->lcWarnConfigGroup));
    emit window->lcWarnConfigGroup->ButtonClicked();
    EXPECT_FALSE(Shown(window->lcWarnConfigGroup));
    // Only the notice of a collapse is sent, the group itself is not folded. What is checked is
    // that the handler stores the value it is told.
    emit window->lcWarnGroup->ExpandedChanged(false);
    EXPECT_FALSE(ClientConfig()->ShowWarnGroup);

    EXPECT_EQ(channel->calls, 0);
    // Returns configuration and widgets to the defaults, since the window goes on to serve the
    // other tests of the suite.
    Apply(Flags());
    window->InitTipPanel();
}

} // namespace
