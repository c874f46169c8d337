#include "qzProgressBar.h"
#include "qzUtils.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape shownCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

QString counter(TqzProgressBar *bar)
{
    return bar->Window()->findChild<QLabel *>(QStringLiteral("lblProgress"))->text();
}

} // namespace

TEST(ProgressBar, CounterCountsToTheMaximumAndTheLastStepStops)
{
    TqzProgressBar *bar = ProgressBarObject();
    bar->SetMax(3);
    ASSERT_FALSE(bar->Window()->isVisible());

    // The first step of a hidden bar starts the run.
    bar->StepIt();
    EXPECT_EQ(counter(bar), QStringLiteral("[1/3]"));
    EXPECT_TRUE(bar->Window()->isVisible());
    EXPECT_TRUE(IsWaiting);
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);

    bar->StepIt();
    EXPECT_EQ(counter(bar), QStringLiteral("[2/3]"));
    EXPECT_TRUE(bar->Window()->isVisible());

    bar->StepIt();
    EXPECT_EQ(counter(bar), QStringLiteral("[3/3]"));
    EXPECT_FALSE(bar->Window()->isVisible());
    EXPECT_FALSE(IsWaiting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(bar->Window()->findChild<QProgressBar *>(QStringLiteral("MainProgressBar"))->value(), 0);

    // A new run counts from 1 again.
    bar->SetMax(2);
    bar->StepIt();
    EXPECT_EQ(counter(bar), QStringLiteral("[1/2]"));
    bar->Stop();
}

// A run of many quick steps runs the pending events on its first step and
// then once every few frames, not once per step; the counter still counts
// every step.
TEST(ProgressBar, QuickStepsRunPendingEventsEveryFewFrames)
{
    TqzProgressBar *bar = ProgressBarObject();
    bar->SetMax(1000);
    int runs = 0;
    QTimer pending;
    pending.setInterval(0);
    QObject::connect(&pending, &QTimer::timeout, [&runs] { ++runs; });
    pending.start();
    bar->StepIt();
    EXPECT_GE(runs, 1);
    const int afterFirst = runs;
    for (int i = 0; i < 300; ++i)
        bar->StepIt();
    EXPECT_EQ(counter(bar), QStringLiteral("[301/1000]"));
    EXPECT_LT(runs - afterFirst, 100);
    QThread::msleep(TqzProgressBar::kStepEventInterval + 10);
    const int beforeLate = runs;
    bar->StepIt();
    EXPECT_GT(runs, beforeLate);
    bar->Stop();
}

TEST(ProgressBar, StopRestoresTheCursorShownBeforeTheFirstStart)
{
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    TqzProgressBar *bar = ProgressBarObject();
    bar->Start();
    bar->Start();
    EXPECT_EQ(ASavedCursor, Qt::PointingHandCursor);
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);

    bar->Stop();
    EXPECT_EQ(shownCursor(), Qt::PointingHandCursor);
    EXPECT_FALSE(IsWaiting);
    // Stopping a bar that does not run leaves other cursors alone.
    bar->Stop();
    EXPECT_EQ(shownCursor(), Qt::PointingHandCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(ProgressBar, PauseAndResumeOnlyWhileRunning)
{
    TqzProgressBar *bar = ProgressBarObject();
    bar->Resume();
    EXPECT_FALSE(bar->Window()->isVisible());

    bar->Start();
    bar->Pause();
    EXPECT_FALSE(bar->Window()->isVisible());
    EXPECT_TRUE(IsWaiting);
    bar->Resume();
    EXPECT_TRUE(bar->Window()->isVisible());
    bar->Stop();

    // While the title-only bar runs, the full one was never started: a
    // pause and resume of both shows the title-only one again, and the
    // full one stays hidden (it showed "[2000/2000]" for good).
    TqzProgressBar *simple = SimpleProgressBarObject();
    simple->StartWithTitle(QStringLiteral("正在填充商品,请稍候..."));
    for (TqzProgressBar *paused : {bar, simple})
        paused->Pause();
    EXPECT_FALSE(simple->Window()->isVisible());
    for (TqzProgressBar *resumed : {bar, simple})
        resumed->Resume();
    EXPECT_TRUE(simple->Window()->isVisible());
    EXPECT_FALSE(bar->Window()->isVisible());
    // A resume after the run ended shows nothing.
    simple->Pause();
    simple->Stop();
    simple->Resume();
    EXPECT_FALSE(simple->Window()->isVisible());
}

TEST(ProgressBar, TitleOnlyInstanceShowsNoBarAndDrawsItsTitleLower)
{
    TqzProgressBar *full = ProgressBarObject();
    EXPECT_EQ(TopMargin, 8);
    TqzProgressBar *simple = SimpleProgressBarObject();
    EXPECT_EQ(TopMargin, 18);
    EXPECT_NE(simple, full);
    EXPECT_EQ(SimpleProgressBarObject(), simple);
    EXPECT_EQ(PBar(), full);

    simple->StartWithTitle(QStringLiteral("正在备份账套，请稍候..."));
    for (const char *name : {"bvl1", "MainProgressBar", "lblProgress"}) {
        EXPECT_FALSE(simple->Window()->findChild<QWidget *>(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_TRUE(full->Window()->findChild<QWidget *>(QString::fromLatin1(name))->isVisibleTo(full->Window())) << name;
    }
    EXPECT_TRUE(simple->Window()->isVisible());
    simple->Stop();
    EXPECT_FALSE(IsWaiting);
}

TEST(ProgressBar, AShortTitleLeavesTheWindow500Wide)
{
    TqzProgressBar *bar = ProgressBarObject();
    bar->SetTitle(QStringLiteral("正在升级账套"));
    EXPECT_EQ(bar->Window()->width(), 500);
    EXPECT_EQ(bar->Title(), QStringLiteral("正在升级账套"));
    // The bevel spans the window less 95, the bar leaves room for the counter.
    const auto *bevel = bar->Window()->findChild<QFrame *>(QStringLiteral("bvl1"));
    const auto *label = bar->Window()->findChild<QLabel *>(QStringLiteral("lblProgress"));
    EXPECT_EQ(bevel->width(), 405);
    EXPECT_EQ(bar->Window()->findChild<QProgressBar *>(QStringLiteral("MainProgressBar"))->width(), 405 - label->width() - 10);
    EXPECT_EQ(label->geometry().right(), 500 - 11 - 1);
}
