// The application object of the client and the test hosts: what an event
// handler raises (a click, a timer) reaches the application's handler of
// failures, and the event loop goes on.
#include "GuardedApplication.h"
#include "cxEdit.h"

#include <QtCore/QEventLoop>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(GuardedApplication, AFailingEventHandlerIsHandedOverAndTheLoopGoesOn)
{
    QStringList reported;
    SetEventExceptionHandler([&](const std::exception &e) { reported << QString::fromUtf8(e.what()); });
    const auto restore = qScopeGuard([] { SetEventExceptionHandler(nullptr); });

    QPushButton button(QStringLiteral("采购入库单"));
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw std::runtime_error("功能<采购入库单>不存在！"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(reported, QStringList{QStringLiteral("功能<采购入库单>不存在！")});

    // A timer that raises something else; the loop still runs the next one.
    bool later = false;
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(20, &loop, [&] {
        later = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(later);
    EXPECT_EQ(reported.value(1), QStringLiteral("未知错误"));

    // The kit's own handler of failures is the same handler.
    cxHandleEventException(std::runtime_error("编辑框"));
    EXPECT_EQ(reported.value(2), QStringLiteral("编辑框"));

    // A handler that fails in turn is logged; nothing leaves the click.
    SetEventExceptionHandler([](const std::exception &) { throw std::runtime_error("又一个错误"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    SetEventExceptionHandler(nullptr);
    QTest::mouseClick(&button, Qt::LeftButton); // to the log
    EXPECT_EQ(reported.size(), 3);
}

} // namespace
