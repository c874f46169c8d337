// The server settings file: its exact bytes (GBK under a "windows-1252"
// declaration), both sets of defaults, and the list of profiles to back up.

#include "FrameworkEnvironment.h"

#include "qzServerFramework.h"
#include "qzServerObject.h"

#include "AnsiCodePage.h"
#include "DAConnectionManager.h"
#include "qzExceptions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace FrameworkTest;

namespace {

// Every test starts and ends without a Config folder, so a TqzServerObject built in a test finds
// only the file that the test itself wrote or saved. The helpers work on the raw file, past the
// class under test, so a test can plant any text before loading and compare the exact bytes after
// saving.
class ServerSettings : public ::testing::Test
{
protected:
    // Clearing here as well as in TearDown covers files left by a run that was stopped before its
    // TearDown.
    void SetUp() override { QDir(ConfigFolder()).removeRecursively(); }
    void TearDown() override { QDir(ConfigFolder()).removeRecursively(); }

    static QString ConfigFolder() { return QDir(Home()).filePath(QStringLiteral("Config")); }
    static QString FileName() { return QDir(ConfigFolder()).filePath(QStringLiteral("qzServer.xml")); }
    // A file that cannot be opened gives an empty array, so a missing file and an empty one look
    // the same to the caller.
    static QByteArray Bytes()
    {
        QFile file(FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole file, since WriteOnly truncates; that lets a loop call it once for each
    // case. The bytes are on disk on return because the QFile destructor closes the file.
    // ASSERT_TRUE needs a void function and leaves only this helper, not the calling test.
    static void Write(const QByteArray &bytes)
    {
        // SetUp removed the folder, and opening a file for writing does not create missing
        // folders.
        QDir().mkpath(ConfigFolder());
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QString DefaultBackupPath() { return QDir(Home()).filePath(QStringLiteral("Data/自动备份")); }
};

TEST_F(ServerSettings, WithoutTheFileTheBuiltInDefaultsHold)
{
    // The constructor does the loading; there is no separate load call in these tests.
    TqzServerObject settings;
    EXPECT_EQ(settings.GetConfigFileName(), FileName());
    EXPECT_EQ(settings.ServerPort(), 7333);
    EXPECT_EQ(settings.HTTPPort(), 7332);
    EXPECT_TRUE(settings.LogIt());
    EXPECT_TRUE(settings.AutoBackup());
    EXPECT_EQ(settings.BackupTimeType(), 0);
    EXPECT_EQ(settings.BackupTime(), 0.0);
    EXPECT_EQ(settings.BackupDay(), 0);
    EXPECT_EQ(settings.BackupWeek(), 0);
    EXPECT_EQ(settings.LastBackupTime(), 0.0);
    EXPECT_TRUE(settings.BackupProfiles().isEmpty());
    // BackupPath() is the bare setting and stays empty here, while GetBackupPath() still answers
    // with a usable folder under Home().
    EXPECT_TRUE(settings.BackupPath().isEmpty());
    EXPECT_EQ(settings.GetBackupPath(), DefaultBackupPath());
    EXPECT_FALSE(QFile::exists(FileName())) << "loading writes nothing";
}

// An existing file with missing or unreadable elements does not give the same values as no file at
// all: LogIt is false instead of true, BackupDay and BackupWeek are 1 instead of 0, and BackupPath
// holds the default folder instead of being empty.
TEST_F(ServerSettings, MissingElementsTakeTheirOwnDefaults)
{
    // The first file has a bare root and the second has values that do not parse, with no XML
    // declaration. Both must give the same result: "port" falls back to 7333, "yes" counts as
    // false and "noon" becomes 0.0.
    for (const QByteArray &file : {QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<qzServer/>\r\n"),
                                   QByteArray("<qzServer><ServerPort>port</ServerPort><LogIt>yes</LogIt>"
                                              "<BackupTime>noon</BackupTime></qzServer>")}) {
        SCOPED_TRACE(file.constData());
        Write(file);
        TqzServerObject settings;
        EXPECT_EQ(settings.ServerPort(), 7333);
        EXPECT_EQ(settings.HTTPPort(), 7332);
        EXPECT_FALSE(settings.LogIt());
        EXPECT_TRUE(settings.AutoBackup());
        EXPECT_EQ(settings.BackupTimeType(), 0);
        EXPECT_EQ(settings.BackupDay(), 1);
        EXPECT_EQ(settings.BackupWeek(), 1);
        EXPECT_EQ(settings.BackupTime(), 0.0);
        // The default is 1 January of the current year at 00:00, so the expected value has to be
        // computed when the test runs.
        EXPECT_EQ(settings.LastBackupTime(), EncodeDateTime(QDate::currentDate().year(), 1, 1, 0, 0, 0));
        EXPECT_TRUE(settings.BackupProfiles().isEmpty());
        EXPECT_EQ(settings.BackupPath(), DefaultBackupPath());
    }
}

TEST_F(ServerSettings, FileKeepsItsGbkBytesUnderTheDeclaredEncodingByteForByte)
{
    const QString backupPath = QDir(Home()).filePath(QStringLiteral("备份/自动备份"));
    {
        // The object lives in its own block, so the checks below can rest on nothing but the file.
        TqzServerObject settings;
        settings.SetServerPort(7444);
        settings.SetHTTPPort(7445);
        settings.SetLogIt(false);
        settings.SetAutoBackup(true);
        settings.SetBackupTimeType(2);
        settings.SetBackupDay(14);
        settings.SetBackupWeek(3);
        // 1899-12-30 is day zero of a TDateTime, so this is a bare time of day: 2.5 hours of 24,
        // about 0.104.
        settings.SetBackupTime(EncodeDateTime(1899, 12, 30, 2, 30, 0));
        settings.SetLastBackupTime(EncodeDateTime(2024, 5, 6, 7, 8, 9, 10));
        settings.SetBackupProfiles(QStringLiteral("演示账套,账套二"));
        settings.SetBackupPath(backupPath);
        settings.SaveConfig();
    }
    // Fixes the element order, the two-space indent, the CRLF line ends, the capitalised True and
    // False, and the three digits of milliseconds (10 ms is written as .010).
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
        "<qzServer>\r\n"
        "  <ServerPort>7444</ServerPort>\r\n"
        "  <HTTPPort>7445</HTTPPort>\r\n"
        "  <LogIt>False</LogIt>\r\n"
        "  <AutoBackup>True</AutoBackup>\r\n"
        "  <BackupTimeType>2</BackupTimeType>\r\n"
        "  <BackupDay>14</BackupDay>\r\n"
        "  <BackupWeek>3</BackupWeek>\r\n"
        "  <BackupTime>1899-12-30T02:30:00.000Z</BackupTime>\r\n"
        "  <LastBackupTime>2024-05-06T07:08:09.010Z</LastBackupTime>\r\n"
        "  <BackupProfiles>演示账套,账套二</BackupProfiles>\r\n"
        "  <BackupPath>%1</BackupPath>\r\n"
        "</qzServer>\r\n").arg(backupPath);
    const QByteArray written = Bytes();
    EXPECT_EQ(written, AnsiCodePage::fromUnicode(expected));
    // Eight literal bytes, two for each of the four characters, check the encoding independently
    // of AnsiCodePage, which produced the expected bytes in the line before.
    EXPECT_TRUE(written.contains("\xD7\xD4\xB6\xAF\xB1\xB8\xB7\xDD")) << "自动备份 in GBK";

    TqzServerObject loaded;
    EXPECT_EQ(loaded.ServerPort(), 7444);
    EXPECT_EQ(loaded.HTTPPort(), 7445);
    EXPECT_FALSE(loaded.LogIt());
    EXPECT_EQ(loaded.BackupTimeType(), 2);
    EXPECT_EQ(loaded.BackupDay(), 14);
    EXPECT_EQ(loaded.BackupWeek(), 3);
    // Comparing the text avoids an exact comparison of a fraction that binary floating point
    // cannot hold exactly.
    EXPECT_EQ(TqzServerObject::DateTimeToXmlText(loaded.BackupTime()), QStringLiteral("1899-12-30T02:30:00.000Z"));
    EXPECT_EQ(DateTimeToQDateTime(loaded.LastBackupTime()), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
    EXPECT_EQ(loaded.BackupProfiles(), QStringLiteral("演示账套,账套二"));
    EXPECT_EQ(loaded.BackupPath(), backupPath);
    // Loading and saving again must not change a byte, so a value that loads correctly but is
    // written differently is caught here.
    loaded.SaveConfig();
    EXPECT_EQ(Bytes(), written);
}

TEST_F(ServerSettings, PortsMustBePortNumbersAndDifferFromEachOther)
{
    // Equal ports are refused, as with 7400 twice, except for 0 and 0. A number outside the port
    // range is refused under the name of its own element.
    const struct
    {
        int tcp, http;
        const char *refusal; // what the text holds; empty when accepted
    } cases[] = {
        {7333, 7332, ""},
        {0, 0, ""}, // the system chooses two
        {65535, 0, ""},
        {7400, 7400, "TCP和HTTP监听端口不能设为一样的值！"},
        {70000, 7332, "ServerPort 不是有效的端口号：70000"},
        {7333, -1, "HTTPPort 不是有效的端口号：-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        TqzServerObject settings;
        // The setters take any number, even 70000 or -1; the judgement is left to CheckPorts(),
        // which is why only that call stands inside the try.
        settings.SetServerPort(c.tcp);
        settings.SetHTTPPort(c.http);
        QString text;
        try {
            settings.CheckPorts();
        } catch (const EqzError &e) {
            text = e.message();
        }
        // An empty refusal is contained in any text, so this line proves nothing for the accepted
        // cases; the check below for an empty text covers them.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.refusal))) << text.toStdString();
        // A refusal must also name the settings file, so the reader of the message knows where to
        // correct the port.
        if (*c.refusal)
            EXPECT_TRUE(text.contains(FileName())) << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
}

TEST_F(ServerSettings, DatesWithoutATimeOfDayAreWrittenAsDatesOnly)
{
    TqzServerObject settings;
    // Midnight is a whole TDateTime with no fraction, which is the case where the text drops its
    // time part.
    settings.SetLastBackupTime(EncodeDateTime(2023, 12, 31, 0, 0, 0));
    settings.SaveConfig();
    const QByteArray bytes = Bytes();
    // BackupTime was never set here, so its 0.0 is written as day zero alone.
    EXPECT_TRUE(bytes.contains("<BackupTime>1899-12-30</BackupTime>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<LastBackupTime>2023-12-31</LastBackupTime>"));
    EXPECT_TRUE(bytes.contains("<BackupPath/>"));
    // A new object reads the file back: the short form must load as midnight of the same day.
    EXPECT_EQ(TqzServerObject().LastBackupTime(), EncodeDateTime(2023, 12, 31, 0, 0, 0));
}

TEST_F(ServerSettings, UnreadableFileRaisesTheReadersError)
{
    Write("<qzServer><ServerPort>7333</qzServer>");
    try {
        // The error has to come out of the constructor; reaching FAIL means that the broken text
        // was accepted.
        TqzServerObject settings;
        FAIL() << "a broken settings file was read";
    } catch (const EqzError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML文本格式不正确（第1行"))) << e.message().toStdString();
    }
}

TEST_F(ServerSettings, ProfilesToBackUpAreAppendedAndSaved)
{
    TqzServerObject settings;
    settings.AddBackupProfile(QStringLiteral("演示账套"));
    EXPECT_EQ(settings.BackupProfiles(), QStringLiteral("演示账套"));
    settings.AddBackupProfile(QStringLiteral("账套二"));
    // A name with a space is put in double quotes within the comma-separated list.
    settings.AddBackupProfile(QStringLiteral("分店 账套"));
    // Adding a name twice keeps both entries, in the order they were added.
    settings.AddBackupProfile(QStringLiteral("账套二"));
    EXPECT_EQ(settings.BackupProfiles(), QStringLiteral("演示账套,账套二,\"分店 账套\",账套二"));

    // The stale entry shows that the call replaces the contents of the list and does not append to
    // them.
    QStringList names{QStringLiteral("left over")};
    // The temporary object reads from disk. SaveConfig() is not called in this test, so
    // AddBackupProfile must have saved by itself; the quotes are gone again in the names it
    // returns.
    TqzServerObject().GetAutoBackupProfileList(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("演示账套"), QStringLiteral("账套二"), QStringLiteral("分店 账套"),
                                  QStringLiteral("账套二")}));
}

TEST_F(ServerSettings, SetupTakesWhatTheInstalledDialogAnswers)
{
    TqzServerObject settings;
    // This program has no dialogs: nothing is shown, nothing changes.
    EXPECT_FALSE(settings.Setup());
    EXPECT_FALSE(QFile::exists(FileName()));

    // The dialog receives the current port and log flag by reference and edits them in place;
    // returning true accepts them. The expectations inside run during Setup().
    TqzServerObject::SetSetupDialog([](int &port, bool &logIt) {
        EXPECT_EQ(port, 7333);
        EXPECT_TRUE(logIt);
        port = 8123;
        logIt = false;
        return true;
    });
    EXPECT_TRUE(settings.Setup());
    EXPECT_EQ(settings.ServerPort(), 8123);
    EXPECT_FALSE(settings.LogIt());
    EXPECT_EQ(TqzServerObject().ServerPort(), 8123) << "saved";

    // Cancel keeps what was there, whatever the dialog did meanwhile.
    TqzServerObject::SetSetupDialog([](int &port, bool &) {
        // This change must not reach the settings, so Setup() may take over the dialog's values
        // only after it has returned true.
        port = 1;
        return false;
    });
    EXPECT_FALSE(settings.Setup());
    EXPECT_EQ(settings.ServerPort(), 8123);
    // The dialog is set for the whole class, not for one object, so a later test would run this
    // one if it were not taken out.
    TqzServerObject::SetSetupDialog(nullptr);
}

TEST_F(ServerSettings, ClientDatabaseUserIsASettingWrittenOnlyWhenChanged)
{
    {
        TqzServerObject settings;
        EXPECT_EQ(settings.ClientDBUser(), QStringLiteral("QZCLIENT"));
        EXPECT_TRUE(settings.ClientDBPassword().isEmpty());
        settings.SaveConfig();
        // The search text is the common start of both element names, so it covers the user and the
        // password.
        EXPECT_FALSE(Bytes().contains("ClientDB")) << "the default keeps the file's ten settings";
    }
    Write("<qzServer><ClientDBUser>QZREAD</ClientDBUser><ClientDBPassword>pw</ClientDBPassword></qzServer>");
    {
        TqzServerObject settings;
        EXPECT_EQ(settings.ClientDBUser(), QStringLiteral("QZREAD"));
        // Loading the settings also hands the user and password to the shared connection manager,
        // with no further call.
        EXPECT_EQ(Connections().ClientUserName(), QStringLiteral("QZREAD"));
        EXPECT_EQ(Connections().ClientPassword(), QStringLiteral("pw"));
        settings.SaveConfig();
        EXPECT_TRUE(Bytes().contains("<ClientDBUser>QZREAD</ClientDBUser>"));
        EXPECT_TRUE(Bytes().contains("<ClientDBPassword>pw</ClientDBPassword>"));
    }
    // A user that would restrict nothing is refused when the settings load.
    Write("<qzServer><ClientDBUser>SYSDBA</ClientDBUser></qzServer>");
    EXPECT_THROW(TqzServerObject(), std::exception);
    // The refused load must leave the connection manager with the user from the load before it.
    EXPECT_EQ(Connections().ClientUserName(), QStringLiteral("QZREAD"));
    // Removing the Config folder does not reset the shared connection manager, so the default user
    // is put back by hand for the tests that follow.
    Connections().SetClientUser(QStringLiteral("QZCLIENT"), QString());
}

// How logins are slowed down, how many connections one user holds and how
// long an HTTP body may take: their defaults, read, written only when
// changed, and a figure that cannot count (below 1, a maximum wait below
// the first, a body's time beyond a day) corrected.
TEST_F(ServerSettings, LoginAndConnectionLimitsAreSettingsWrittenOnlyWhenChanged)
{
    // Puts the six figures into one list, in the order the cases below use, so a single comparison
    // covers them all.
    const auto figures = [](const TqzServerObject &s) {
        return QList<int>{s.LoginFailureLimit(), s.LoginFailureWindow(), s.LoginFirstWait(), s.LoginMaxWait(),
                          s.MaxConnectionsPerUser(), s.HTTPBodyTimeout()};
    };
    // In the third case 0, -5 and x all fall back to the defaults. In the fourth, a maximum wait
    // of 100 lies below the first wait of 5000 and is raised to 5000, and 999999 seconds for a
    // body is cut to the 86400 of a day.
    const struct
    {
        const char *elements;
        QList<int> figures;
    } cases[] = {
        {"", {5, 900, 1000, 30000, 50, 60}},
        {"<LoginFailureLimit>3</LoginFailureLimit><LoginFailureWindow>60</LoginFailureWindow>"
         "<LoginFirstWait>10</LoginFirstWait><LoginMaxWait>40</LoginMaxWait><MaxConnectionsPerUser>8</MaxConnectionsPerUser>"
         "<HTTPBodyTimeout>5</HTTPBodyTimeout>",
         {3, 60, 10, 40, 8, 5}},
        {"<LoginFailureLimit>0</LoginFailureLimit><LoginFailureWindow>-5</LoginFailureWindow>"
         "<LoginFirstWait>x</LoginFirstWait><MaxConnectionsPerUser>0</MaxConnectionsPerUser><HTTPBodyTimeout>0</HTTPBodyTimeout>",
         {5, 900, 1000, 30000, 50, 60}},
        {"<LoginFirstWait>5000</LoginFirstWait><LoginMaxWait>100</LoginMaxWait><HTTPBodyTimeout>999999</HTTPBodyTimeout>",
         {5, 900, 5000, 5000, 50, 86400}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elements);
        Write(QByteArray("<qzServer>") + c.elements + "</qzServer>");
        TqzServerObject settings;
        EXPECT_EQ(figures(settings), c.figures);
        settings.SaveConfig();
        // Cases are judged by the corrected figures, not by their elements: the third case counts
        // as default, so saving drops its bad elements from the file.
        const bool defaults = c.figures == cases[0].figures;
        // Each case with other figures changes at least one Login element. A new case that changes
        // only the connection or body figure would need a different search text.
        EXPECT_EQ(Bytes().contains("Login"), !defaults) << Bytes().toStdString();
        EXPECT_EQ(figures(TqzServerObject()), c.figures) << "written and read back";
    }
}

TEST_F(ServerSettings, ServerObjectBindsTheFrameworksConnectionManager)
{
    // These comparisons are of addresses: the accessors must hand out the same objects, not equal
    // copies.
    EXPECT_EQ(ServerObject().ConnectionManager(), &Connections());
    EXPECT_EQ(ServerFramework().EventRepository(), &Events());
    EXPECT_EQ(ServerObject().GetProfileList(), ServerObject().GetProfileList());
    EXPECT_EQ(ServerObject().GetProfileManager(), ServerObject().GetProfileManager()->ProfileOptions());
}

TEST_F(ServerSettings, WindowMessagesReachTheServerWindowUntilItGoes)
{
    // Stands in for the server window: it records the number of each window message and passes
    // other events on to QObject.
    struct Window : QObject
    {
        QList<quint32> messages;
        bool event(QEvent *e) override
        {
            // From() gives null for an event that is not a window message.
            if (const auto *m = TWindowMessageEvent::From(e)) {
                messages << m->Msg();
                return true;
            }
            return QObject::event(e);
        }
    };
    // Declared outside the inner block so that it outlives the window and can be asked for its
    // handle afterwards.
    TqzServerObject settings;
    // With no window set, posting reports failure.
    EXPECT_FALSE(PostMessage(settings.ServerWindowHandle(), WM_PUBLIC_IP));
    {
        Window window;
        settings.SetServerWindowHandle(&window);
        EXPECT_TRUE(PostMessage(settings.ServerWindowHandle(), WM_PUBLIC_IP));
        EXPECT_TRUE(PostMessage(settings.ServerWindowHandle(), WM_REFRESH_CONNECTIONS));
        // Posted events wait in the queue; this delivers the window's own at once, without running
        // an event loop.
        QCoreApplication::sendPostedEvents(&window);
        // Messages arrive in the order they were posted.
        EXPECT_EQ(window.messages, (QList<quint32>{0x473, 0x468}));
    }
    EXPECT_FALSE(settings.ServerWindowHandle()) << "the handle empties when the window is destroyed";
}

} // namespace
