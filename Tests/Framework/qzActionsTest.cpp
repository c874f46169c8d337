// Stopping a running action, offscreen; an action's parameters.
#include "qzActions.h"

#include "qzParams.h"

#include "cxPageControl.h"

#include <QtCore/QPointer>

#include <gtest/gtest.h>

namespace {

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

} // namespace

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
    QPointer<TStubbornAction> handler = new TStubbornAction;
    QPointer<QWidget> form = new QWidget(tab);
    form->show();
    descriptor.SetActionHandler(handler);
    descriptor.Form = form;
    descriptor.TabSheet = tab;

    // The action refuses: nothing changes.
    EXPECT_FALSE(descriptor.Stop(true));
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
    EXPECT_EQ(action.executedWith, 2);
    EXPECT_EQ(action.Params().Find(QStringLiteral("Old")), nullptr);
    EXPECT_EQ(action.Params().Find(QStringLiteral("billid"))->Value(), QVariant(7));
}

#include "qzActionsTest.moc"
