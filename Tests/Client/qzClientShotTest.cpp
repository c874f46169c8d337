// The splash and the main window after a login on a real X server (Xvfb)
// with a CJK font, the home page's tip panel filled from a seeded profile:
// each picture has ink where its texts are. Runs only
// where Xvfb is installed.
#include "ClientProgram.h"
#include "HomePageClient.h"

#include "Xvfb.h"


#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>

[[maybe_unused]] static const bool shotServer = ServerTest::UseServerEnvironment("qzClientAppTest");

namespace {

// Dark pixels in the band of rows, in the columns from `left` on.
int Ink(const QImage &image, int top, int bottom, int left = 0)
{
    int dark = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = std::max(0, left); x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

} // namespace

TEST(qzClientOnScreen, TheSplashAndTheMainWindowAfterTheLoginHaveInk)
{
    if (!TestSupport::Xvfb::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    TestSupport::Xvfb x(QStringLiteral("1280x800x24"));
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb gave no display";

    const QString database = ServerTest::CopyDemoProfile(QStringLiteral("ClientShot.WDB"));
    HomePageTest::SeedProfile(database);
    ServerTest::ListProfiles({{ServerTest::kDemoProfile, database}});
    const auto folder = ClientTest::NewProgramFolder();
    const auto home = ClientTest::ShotHome(
        [] { HomePageTest::WriteWarningSettings(ClientTest::ServerPort(), kAdministratorPassword); });

    const QString splash = home->filePath(QStringLiteral("splash.png"));
    const QString main = home->filePath(QStringLiteral("main.png"));
    const QString failure = ClientTest::RunClientShot(x.Display(), {home->path(), splash, main});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    if (const QByteArray keep = qgetenv("QZ_KEEP_SHOTS"); !keep.isEmpty()) {
        QFile::copy(splash, QString::fromLocal8Bit(keep) + QStringLiteral("/splash.png"));
        QFile::copy(main, QString::fromLocal8Bit(keep) + QStringLiteral("/main.png"));
    }

    // The splash: the product name on the picture, the start-up line and
    // the edition at the bottom.
    const QImage splashImage(splash);
    ASSERT_EQ(splashImage.size(), QSize(498, 298));
    EXPECT_GT(Ink(splashImage, 240, 298), 100);

    // The main window: menus and toolbar at the top, the status bar at the
    // bottom, the home tab between, at 1280 × 800 with the tip panel filled
    // from the seeded profile on its right.
    const QImage mainImage(main);
    ASSERT_EQ(mainImage.size(), QSize(1280, 800));
    EXPECT_GT(Ink(mainImage, 0, 90), 200);
    EXPECT_GT(Ink(mainImage, mainImage.height() - 30, mainImage.height()), 200);
    EXPECT_GT(Ink(mainImage, 100, mainImage.height() - 40, mainImage.width() - 230), 500);
    ServerTest::LogOutEveryone();
}
