// Stopping a running action, offscreen; an action's parameters; asking
// for several permits.
#include "qzActions.h"

#include "qzParams.h"

#include "cxPageControl.h"

#include <QtCore/QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Exercises running actions on plain descriptors, without repository, login or server. Two small
// handlers stand in for real actions: one lets the test decide whether it may exit and notes its
// execution, the other notes which permits it is asked for. Stopping is watched from outside
// through QPointers, which turn null once the handler, form or tab is destroyed.
class TStubbornAction : public TqzActionHandler
{
    Q_OBJECT
public:
    bool CanExit() override { return mayExit; }
    bool Execute() override
    {
        executedWith = Params().Count();
        return true;
    }
    bool mayExit = false;
    int executedWith = -1;
};

// Grants the kinds listed and records each kind it is asked for.
class TCountingAction : public TqzActionHandler
{
    Q_OBJECT
public:
    bool HasPermit(TqzPermitType kind) override
    {
        // The question is noted before it is answered, so refused kinds appear in the list too.
        asked.push_back(kind);
        return std::find(granted.begin(), granted.end(), kind) != granted.end();
    }
    std::vector<TqzPermitType> granted, asked;
};

} // namespace

TEST(qzActions, HasPermitsAsksInOrderUpToTheFirstGrantedKind)
{
    struct Case {
        std::vector<TqzPermitType> granted, kinds;
        bool expected;
        std::vector<TqzPermitType> asked;
    };
    // An empty list asks nothing and is refused. In the second case ptNew is refused and ptEdit
    // granted, so ptDelete is never asked; in the third the first kind already settles it.
    for (const Case &c : {
             Case{{ptDo}, {}, false, {}},
             Case{{ptEdit}, {ptNew, ptEdit, ptDelete}, true, {ptNew, ptEdit}},
             Case{{ptNew, ptEdit}, {ptNew, ptEdit}, true, {ptNew}},
             Case{{}, {ptDo, ptPrint}, false, {ptDo, ptPrint}},
         }) {
        TCountingAction action;
        action.granted = c.granted;
        EXPECT_EQ(action.HasPermits(c.kinds), c.expected);
        EXPECT_EQ(action.asked, c.asked);
    }
}

TEST(qzActions, StopClosesTheFormDestroysHandlerAndTabAndActivatesThePageLeftOfIt)
{
    TcxPageControl pages;
    pages.addTab(new QWidget, QStringLiteral("主页"));
    pages.addTab(new QWidget, QStringLiteral("one"));
    auto *tab = new QWidget;
    pages.addTab(tab, QStringLiteral("two"));
    pages.addTab(new QWidget, QStringLiteral("three"));
    pages.setCurrentWidget(tab);

    TqzActionDescriptor descriptor;
    // Created with new because Stop destroys the handler; an object on the stack would be
    // destroyed twice.
    QPointer<TStubbornAction> handler = new TStubbornAction;
    // The form is a child of the tab page, so deleting the page deletes the form with it.
    QPointer<QWidget> form = new QWidget(tab);
    form->show();
    descriptor.SetActionHandler(handler);
    descriptor.Form = form;
    descriptor.TabSheet = tab;

    // The action refuses: nothing changes.
    EXPECT_FALSE(descriptor.Stop(true));
    // mayExit is still false, so the checked stop returns before it touches the form, the tab or
    // the handler.
    EXPECT_TRUE(descriptor.GetIsRunning());
    EXPECT_EQ(descriptor.Form.data(), form.data());
    EXPECT_EQ(pages.count(), 4);
    EXPECT_EQ(pages.currentIndex(), 2);

    // Unchecked it goes regardless.
    EXPECT_TRUE(descriptor.Stop(false));
    EXPECT_FALSE(descriptor.GetIsRunning());
    EXPECT_TRUE(handler.isNull());
    EXPECT_TRUE(form.isNull()) << "the form went with its tab";
    EXPECT_TRUE(descriptor.TabSheet.isNull());
    EXPECT_EQ(pages.count(), 3);
    // The closed page had index 2. Its left neighbour "one" has index 1, whereas the right
    // neighbour "three" would now be at 2.
    EXPECT_EQ(pages.currentIndex(), 1);

    // Nothing running: nothing to refuse.
    EXPECT_TRUE(descriptor.Stop(true));
}

TEST(qzActions, StopWithConsentAndNoTab)
{
    TqzActionDescriptor descriptor;
    QPointer<TStubbornAction> handler = new TStubbornAction;
    handler->mayExit = true;
    descriptor.SetActionHandler(handler);
    // Form and TabSheet are both null here, so stopping has to cope without them.
    EXPECT_TRUE(descriptor.Stop(true));
    EXPECT_TRUE(handler.isNull());
}

TEST(qzActions, ExecuteWithParamsReplacesTheParameters)
{
    TStubbornAction action;
    action.Params().AddParam(QStringLiteral("Old"), 1);
    TqzParams params;
    params.AddParam(QStringLiteral("BillId"), 7);
    params.AddParam(QStringLiteral("Kind"), QStringLiteral("x"));
    EXPECT_TRUE(action.ExecuteWithParams(params));
    // The count is taken inside Execute, so 2 shows that the new parameters were in place before
    // the action ran. Had "Old" been kept, it would be 3.
    EXPECT_EQ(action.executedWith, 2);
    EXPECT_EQ(action.Params().Find(QStringLiteral("Old")), nullptr);
    EXPECT_EQ(action.Params().Find(QStringLiteral("billid"))->Value(), QVariant(7));
}

#include "qzActionsTest.moc"
