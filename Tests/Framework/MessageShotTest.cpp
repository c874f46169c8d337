// The message box on a real X server (Xvfb): its text is drawn. Runs only
// where Xvfb is installed.
#include "TestFolders.h"
#include "Xvfb.h"

#include <QtCore/QProcess>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

TEST(qzDialogFormOnScreen, TheTextAreaOfAQuestionHasInk)
{
    if (!TestSupport::Xvfb::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::Xvfb x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb gave no display";

    TestSupport::TempDir folder(QStringLiteral("message-shot"));
    const QString picture = folder.filePath(QStringLiteral("question.png"));
    QProcess shot;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    shot.setProcessEnvironment(env);
    shot.start(TestSupport::BinFile(QStringLiteral("qzMessageShot")), {picture});
    ASSERT_TRUE(shot.waitForFinished(30000));
    ASSERT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();
    const QList<QByteArray> memo = shot.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(memo.size(), 4);
    const QRect area(memo[0].toInt(), memo[1].toInt(), memo[2].toInt(), memo[3].toInt());

    QImage image(picture);
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.rect().contains(area)) << area.x() << "," << area.y();
    // Dark pixels on each of the two lines.
    auto ink = [&](int top, int bottom) {
        int dark = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        }
        return dark;
    };
    const int middle = area.top() + area.height() / 2;
    EXPECT_GT(ink(area.top(), middle), 50);
    EXPECT_GT(ink(middle, area.bottom()), 50);
    // The rest of the box is white around the text.
    EXPECT_EQ(qGray(image.pixel(area.right() + 20, area.top() + 2)), 255);
}

} // namespace
