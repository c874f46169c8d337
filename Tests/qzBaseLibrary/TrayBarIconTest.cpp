/*
 * Drives a TybTrayIcon without real mouse input: the tests take the QSystemTrayIcon it holds as a
 * child object and emit that object's signals by hand. What follows is read from the wrapper's own
 * signals, the child's tooltip or the main form's visibility. Each test builds a fresh icon, so
 * settings such as the hint, the popup menu and the icon list don't carry over.
 */
#include "TrayBarIcon.h"

#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

QIcon square(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Relies on the tray object being a QObject child of the wrapper. If it were made without that
// parent, findChild would give null and the emits below would crash.
QSystemTrayIcon *trayOf(TybTrayIcon &icon)
{
    return icon.findChild<QSystemTrayIcon *>();
}

} // namespace

TEST(TrayBarIcon, ALeftClickFiresDownClickUpInOrder)
{
    TybTrayIcon icon;
    QStringList events;
    QObject::connect(&icon, &TybTrayIcon::OnMouseDown, [&](QObject *, Qt::MouseButton b) {
        events << (b == Qt::LeftButton ? QStringLiteral("down left") : QStringLiteral("down other"));
    });
    QObject::connect(&icon, &TybTrayIcon::OnClick, [&](QObject *sender) {
        EXPECT_EQ(sender, &icon);
        events << QStringLiteral("click");
    });
    QObject::connect(&icon, &TybTrayIcon::OnMouseUp, [&](QObject *, Qt::MouseButton b) {
        events << (b == Qt::LeftButton ? QStringLiteral("up left") : QStringLiteral("up other"));
    });
    QObject::connect(&icon, &TybTrayIcon::OnDblClick, [&] { events << QStringLiteral("double"); });

    // One Trigger carries no button and no press or release, so the wrapper has to make up all
    // three events and report the left button.
    Q_EMIT trayOf(icon)->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(events, (QStringList{QStringLiteral("down left"), QStringLiteral("click"), QStringLiteral("up left")}));

    // A double click triggers the menu's default item.
    events.clear();
    QMenu menu;
    QAction *open = menu.addAction(QStringLiteral("打开"));
    menu.setDefaultAction(open);
    QSignalSpy triggered(open, &QAction::triggered);
    icon.SetPopupMenu(&menu);
    Q_EMIT trayOf(icon)->activated(QSystemTrayIcon::DoubleClick);
    // The list was cleared before, so this single entry shows that DoubleClick adds no down, click
    // or up of its own.
    EXPECT_EQ(events, QStringList{QStringLiteral("double")});
    EXPECT_EQ(triggered.count(), 1);

    // A disabled icon reports nothing.
    events.clear();
    icon.SetEnabled(false);
    Q_EMIT trayOf(icon)->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(events.isEmpty());
}

TEST(TrayBarIcon, HintShowsOnlyWithShowHint)
{
    TybTrayIcon icon;
    QSignalSpy balloons(&icon, &TybTrayIcon::OnBlebTipShow);
    icon.SetIcon(square(Qt::red));
    icon.SetHint(QStringLiteral("服务器正在运行"));
    EXPECT_TRUE(trayOf(icon)->toolTip().isEmpty());
    icon.SetShowHint(true);
    EXPECT_EQ(trayOf(icon)->toolTip(), QStringLiteral("服务器正在运行"));

    // With balloons on the hover hint goes; the balloon needs ShowHint too.
    icon.SetShowHint(false);
    icon.SetTipBleb(true);
    icon.ShowIcon();
    icon.ShowBlebTipInfo();
    EXPECT_TRUE(trayOf(icon)->toolTip().isEmpty());
    // The hint text is still set, so it is the switched-off ShowHint that holds the balloon back,
    // not a missing text.
    EXPECT_EQ(balloons.count(), 0);
    icon.HideIcon();
}

TEST(TrayBarIcon, ABalloonShowsAgainOnlyAfterItWentAway)
{
    TybTrayIcon icon;
    icon.SetIcon(square(Qt::blue));
    icon.SetHint(QStringLiteral("有新消息"));
    icon.SetShowHint(true);
    icon.SetTipTimeOut(50);
    icon.SetTipBleb(true);
    QSignalSpy shown(&icon, &TybTrayIcon::OnBlebTipShow);
    QSignalSpy hidden(&icon, &TybTrayIcon::OnBlebTipHide);
    QSignalSpy clicked(&icon, &TybTrayIcon::OnBlebTipClick);

    icon.ShowIcon();
    icon.ShowBlebTipInfo();
    EXPECT_EQ(shown.count(), 1);

    Q_EMIT trayOf(icon)->messageClicked();
    EXPECT_EQ(clicked.count(), 1);
    icon.ShowBlebTipInfo();
    icon.ShowBlebTipInfo();
    // The click ended the first balloon, so the first of these two calls shows one and the second
    // is ignored while it is up: 1 + 1 = 2.
    EXPECT_EQ(shown.count(), 2);

    // The wait runs the event loop, which lets the balloon's time-out pass. A count of one also
    // shows that the clicked balloon sent no hide signal.
    ASSERT_TRUE(hidden.wait(2000));
    EXPECT_EQ(hidden.count(), 1);
    icon.ShowBlebTipInfo();
    EXPECT_EQ(shown.count(), 3);
    icon.HideIcon();
}

TEST(TrayBarIcon, CyclesThroughTheIconList)
{
    TybTrayIcon icon;
    icon.SetIconList({square(Qt::red), square(Qt::green)});
    icon.SetCycleInterval(5);
    QList<int> indexes;
    // Connected before the spy, so the index is already stored when the spy counts the same
    // signal.
    QObject::connect(&icon, &TybTrayIcon::OnCycle, [&](QObject *, int index) { indexes << index; });
    QSignalSpy cycles(&icon, &TybTrayIcon::OnCycle);
    icon.SetCycleIcons(true);
    while (cycles.count() < 3)
        ASSERT_TRUE(cycles.wait(2000));
    icon.SetCycleIcons(false);
    // More cycles than three may have come by now, so only the first three are compared: with two
    // icons, 0, 1 and back to 0.
    EXPECT_EQ(indexes.mid(0, 3), (QList<int>{0, 1, 0}));
}

TEST(TrayBarIcon, MenuReferenceClearsWhenTheMenuGoes)
{
    TybTrayIcon icon;
    auto *menu = new QMenu;
    icon.SetPopupMenu(menu);
    EXPECT_EQ(icon.PopupMenu(), menu);
    delete menu;
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    // Nothing is checked after this: the test passes if the activation copes with having no menu.
    Q_EMIT trayOf(icon)->activated(QSystemTrayIcon::Context);
}

TEST(TrayBarIcon, MinimisingTheMainFormHidesItToTheTray)
{
    QMainWindow form;
    form.show();
    TybTrayIcon icon;
    icon.SetIcon(square(Qt::yellow));
    // Hidden beforehand, so a visible icon below can only come from minimising the form.
    icon.SetIconVisible(false);
    icon.SetMinimizeToTray(true);

    form.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(icon.IconVisible());

    icon.ShowMainForm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    icon.HideIcon();
}
