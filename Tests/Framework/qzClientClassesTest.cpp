// The client's configuration file, the profile's settings as the server
// keeps them, and the server's clock on the client.
#include "qzClientClasses.h"

#include "TestHome.h"

#include "AES.h"
#include "qzHomeFolder.h"
#include "qzXml.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary home of its own with no configuration file and no shared
// configuration object. Most tests save through one object and read through a new one from
// Reloaded, so what they compare has been through the file and is not left over in memory.
class qzClientConfigFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(FileName());
        TqzClientConfig::DestroyInstance();
    }
    void TearDown() override
    {
        // The key is static and so shared by all configurations. A test that changed it would
        // otherwise leave it changed for the tests after it.
        TqzClientConfig::SetPasswordKey(QStringLiteral("Morvi_Tqel_Bhask"));
        TqzClientConfig::DestroyInstance();
        // The file name follows the current home folder, so the file has to be removed before the
        // former home is set again.
        QFile::remove(FileName());
        // The other suites of the program keep the home folder they set.
        SetHomeFolder(previousHome);
    }

    static QString FileName() { return HomeFilePath(QStringLiteral("Config/qzClient.xml")); }
    static QByteArray FileBytes() { return TestSupport::ReadFile(FileName()); }
    // Writes the bytes as given, without text mode, so line ends stay as the test spells them, and
    // replaces what was in the file. The folder must exist already. A failed assertion leaves only
    // this helper, not the test that called it.
    static void WriteFile(const QByteArray &bytes)
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A configuration read afresh from the file, as the next start reads it.
    static std::unique_ptr<TqzClientConfig> Reloaded()
    {
        auto config = std::make_unique<TqzClientConfig>();
        config->LoadXMLConfig(true);
        return config;
    }

    // Members are initialised in the order they are declared: this one has to stand before the
    // temporary home, or it would remember the temporary folder instead of the former one.
    const QString previousHome = HomeFolder();
    TestSupport::TempHome home{QStringLiteral("client-config"), {QStringLiteral("Config")}};
};

// These are the values for a missing file. They differ from those for elements missing in a file
// that exists: there the look is 2, the row height 17 and the history 127.0.0.1. Loading alone
// does not create the file.
TEST_F(qzClientConfigFile, WithoutAFileTheLocalServerIsTakenAndTheHistoryStaysEmpty)
{
    TqzClientConfig config;
    config.LoadXMLConfig(true);
    EXPECT_EQ(config.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.Port, 7333);
    EXPECT_EQ(config.ServerHistory, QString());
    EXPECT_EQ(config.UserId, 0);
    EXPECT_EQ(config.LookAndFeel, 3);
    EXPECT_EQ(config.GridRowHeight, 0);
    EXPECT_FALSE(QFile::exists(FileName()));
}

TEST_F(qzClientConfigFile, AFirstSaveInANewHomeMakesItsConfigFolder)
{
    // A new --home folder: nothing in it yet.
    TestSupport::TempHome fresh{QStringLiteral("client-config-new")};
    // If the folder were there already, a successful save would not show that saving creates it.
    ASSERT_FALSE(QFile::exists(fresh.File(QStringLiteral("Config"))));
    TqzClientConfig config;
    config.LoadXMLConfig(true);
    config.Server = QStringLiteral("127.0.0.1");
    config.Port = 7444;
    config.SaveXMLConfig();
    EXPECT_EQ(Reloaded()->Port, 7444);
    // Done while the new home is still the current one, since the file name is worked out from it.
    QFile::remove(FileName());
}

// Nearly every setting gets a value that is not its default, so a setting that was skipped in
// writing or reading shows up. ShowChartGroup is left alone and must read back as true.
TEST_F(qzClientConfigFile, ASavedFileReadsBackTheSameSettingsInTheSystemsBytes)
{
    TqzClientConfig config;
    config.UserId = 5'000'000'123LL; // beyond 32 bits
    config.UserName = QStringLiteral("超级用户");
    config.LastUserName = QStringLiteral("张三");
    config.Server = QStringLiteral("shop.example.cn");
    config.Port = 7444;
    config.ServerHistory = QStringLiteral("127.0.0.1,shop.example.cn");
    config.ServerType = 1;
    // Quotation marks, a comma and Chinese text together must come through the XML unchanged.
    config.ProfileName = QStringLiteral("演示 \"账套\", 二");
    config.ThemeName = QStringLiteral("Blue");
    config.LookAndFeel = 1;
    config.DesignMode = true;
    config.FocusedEditColor = 0x00123456;
    config.SetGridEvenColor(0x00ABCDEF);
    config.SetGridOddColor(0x00000001);
    config.SetGridSelectedColor(0x00FF0000);
    config.GridRowHeight = 17;
    config.PromptWhenPrinting = true;
    config.CanShowLineNumber = false;
    config.ShowWarnGroup = true;
    config.TipAccount = false;
    config.CanGoodsOverDateWarn = true;
    config.HttpPort = 8332;
    config.SaveXMLConfig();

    const auto read = Reloaded();
    EXPECT_EQ(read->UserId, config.UserId);
    EXPECT_EQ(read->UserName, config.UserName);
    EXPECT_EQ(read->LastUserName, config.LastUserName);
    EXPECT_EQ(read->Server, config.Server);
    EXPECT_EQ(read->Port, config.Port);
    EXPECT_EQ(read->ServerHistory, config.ServerHistory);
    EXPECT_EQ(read->ServerType, 1);
    EXPECT_EQ(read->ProfileName, config.ProfileName);
    EXPECT_EQ(read->ThemeName, config.ThemeName);
    EXPECT_EQ(read->LookAndFeel, 1);
    EXPECT_TRUE(read->DesignMode);
    EXPECT_EQ(read->FocusedEditColor, 0x00123456u);
    EXPECT_EQ(read->GridEvenColor, 0x00ABCDEFu);
    EXPECT_EQ(read->GridOddColor, 0x00000001u);
    EXPECT_EQ(read->GridSelectedColor, 0x00FF0000u);
    EXPECT_EQ(read->GridRowHeight, 17);
    EXPECT_TRUE(read->PromptWhenPrinting);
    EXPECT_FALSE(read->CanShowLineNumber);
    EXPECT_TRUE(read->ShowWarnGroup);
    EXPECT_FALSE(read->TipAccount);
    EXPECT_TRUE(read->CanGoodsOverDateWarn);
    EXPECT_TRUE(read->ShowChartGroup);
    EXPECT_EQ(read->HttpPort, 8332);

    const QByteArray bytes = FileBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<qzClient>\r\n  <CommonConfig>\r\n"
                                 "    <UserId>5000000123</UserId>\r\n    <Password/>\r\n"))
        << bytes.left(200).toStdString();
    // Numbers of this sort are written as a dollar sign and eight hexadecimal digits: 17 becomes
    // $00000011.
    EXPECT_TRUE(bytes.contains("    <GridRowHeight>$00000011</GridRowHeight>\r\n"));
    EXPECT_TRUE(bytes.contains("    <GridEvenColor>$00ABCDEF</GridEvenColor>\r\n"));
    EXPECT_TRUE(bytes.endsWith("  </CommonConfig>\r\n</qzClient>\r\n"));
    // Equal counts mean that every line feed is part of a carriage return pair, so no bare one
    // slipped in.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // Chinese text is in GBK bytes: 超级用户.
    EXPECT_TRUE(bytes.contains("<UserName>\xb3\xac\xbc\xb6\xd3\xc3\xbb\xa7</UserName>"));
}

TEST_F(qzClientConfigFile, ARememberedPasswordIsKeptEncipheredAndComesBackAsTyped)
{
    // AES works on blocks of 16 bytes. Passwords that fill whole blocks are the edge case for
    // padding, where characters could be lost or added; the others cover blanks at the ends, text
    // beyond ASCII and no password at all.
    const QString passwords[] = {
        QString(),
        QStringLiteral("0123456789abcdef"),                 // one whole block
        QStringLiteral("0123456789abcdef0123456789ABCDEF"), // two whole blocks
        QStringLiteral("  888888 "),                        // blanks are kept
        QStringLiteral("密码12"),
    };
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        TqzClientConfig config;
        // Without this flag the password is left out of the file, as the next test shows.
        config.StorePassword = true;
        config.Password = password;
        config.SaveXMLConfig();

        EXPECT_EQ(Reloaded()->Password, password);
        const QByteArray bytes = FileBytes();
        if (password.isEmpty()) {
            EXPECT_TRUE(bytes.contains("<Password/>"));
        } else {
            // The blanks are taken off first, so that for the padded password even the bare 888888
            // must not be found in the file.
            EXPECT_FALSE(bytes.contains(password.trimmed().toUtf8()));
            // The expected text is worked out here a second time, so EncryptString must give the
            // same result each time for the same password and key, or this comparison would fail.
            EXPECT_TRUE(bytes.contains(EncryptString(password, QStringLiteral("Morvi_Tqel_Bhask")).toLatin1()));
            // Keeps only the read and write bits of group and others; none of them may be set once
            // the file holds a password.
            EXPECT_EQ(QFile::permissions(FileName()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                      QFile::Permissions());
        }
    }
}

// The password is present in memory when the file is saved, but the element is written empty and a
// fresh load finds no password.
TEST_F(qzClientConfigFile, APasswordNotToBeRememberedIsNeverWritten)
{
    TqzClientConfig config;
    config.StorePassword = false;
    config.Password = QStringLiteral("888888");
    config.SaveXMLConfig();
    EXPECT_TRUE(FileBytes().contains("<Password/>"));
    EXPECT_EQ(Reloaded()->Password, QString());
}

// The key in force at the moment of saving or loading is the one used. What was saved under one
// key reads back only while that key is set; after a change the load still runs without an
// exception but gives another text.
TEST_F(qzClientConfigFile, ThePasswordKeyIsASetting)
{
    TqzClientConfig::SetPasswordKey(QStringLiteral("another key"));
    TqzClientConfig config;
    config.StorePassword = true;
    config.Password = QStringLiteral("888888");
    config.SaveXMLConfig();
    EXPECT_TRUE(FileBytes().contains(EncryptString(QStringLiteral("888888"), QStringLiteral("another key")).toLatin1()));
    EXPECT_EQ(Reloaded()->Password, QStringLiteral("888888"));

    // Under another key it deciphers to something else, never to the password.
    TqzClientConfig::SetPasswordKey(QStringLiteral("Morvi_Tqel_Bhask"));
    EXPECT_NE(Reloaded()->Password, QStringLiteral("888888"));
}

// CommonConfig is found below another element and in lower case. Values that cannot be read fall
// back like missing ones: $XYZ gives the default colour and the word for the look gives 2, while a
// plain 255 is accepted as a decimal number. A missing server stays empty, although the history
// then gets the local address.
TEST_F(qzClientConfigFile, MissingElementsTakeTheirDefaultsAndNamesAreFoundInAnyCase)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
              "<qzClient><Other><commonconfig>\r\n"
              "  <USERID>12</USERID><port>7400</port>\r\n"
              "  <GridEvenColor>$XYZ</GridEvenColor><GridOddColor>255</GridOddColor>\r\n"
              "  <LookAndFeel>many</LookAndFeel>\r\n"
              "</commonconfig></Other></qzClient>\r\n");
    const auto read = Reloaded();
    EXPECT_EQ(read->UserId, 12);
    EXPECT_EQ(read->Port, 7400);
    EXPECT_EQ(read->Server, QString());
    EXPECT_EQ(read->ServerHistory, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(read->ThemeName, QStringLiteral("Whidbey"));
    EXPECT_EQ(read->LookAndFeel, 2);
    EXPECT_EQ(read->GridRowHeight, 17);
    EXPECT_EQ(read->GridEvenColor, 0x00FFFDF4u);
    EXPECT_EQ(read->GridOddColor, 255u);
    EXPECT_TRUE(read->CanShowLineNumber);

    // Without "CommonConfig" at all nothing is read.
    WriteFile("<qzClient><PrintFormats/></qzClient>");
    EXPECT_EQ(Reloaded()->UserId, 0);
}

// Loading such a file raises nothing and gives the same user id and history as having no file. The
// next save does not try to keep the old content.
TEST_F(qzClientConfigFile, AFileThatIsNoXmlGivesDefaultsAndIsWrittenAnewAtTheNextSave)
{
    WriteFile("this is not <xml");
    TqzClientConfig config;
    config.LoadXMLConfig(true);
    EXPECT_EQ(config.UserId, 0);
    EXPECT_EQ(config.ServerHistory, QString());
    config.Server = QStringLiteral("10.0.0.1");
    config.SaveXMLConfig();
    EXPECT_EQ(Reloaded()->Server, QStringLiteral("10.0.0.1"));
}

TEST_F(qzClientConfigFile, OtherPartsElementsSurviveASave)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
              "<qzClient>\r\n  <PrintFormats>\r\n    <Format Name=\"A\">x</Format>\r\n  </PrintFormats>\r\n"
              "  <CommonConfig>\r\n    <Server>old</Server>\r\n    <Extra>kept</Extra>\r\n  </CommonConfig>\r\n"
              "</qzClient>\r\n");
    TqzClientConfig config;
    config.LoadXMLConfig(true);
    config.Server = QStringLiteral("new");
    config.SaveXMLConfig();
    const QByteArray bytes = FileBytes();
    EXPECT_TRUE(bytes.contains("  <PrintFormats>\r\n    <Format Name=\"A\">x</Format>\r\n  </PrintFormats>\r\n"));
    // Saving edits the elements that are there. Server keeps its place and takes the new value,
    // the unknown Extra stays where it was, and settings that had no element are added after them,
    // beginning with UserId.
    EXPECT_TRUE(bytes.contains("    <Server>new</Server>\r\n    <Extra>kept</Extra>\r\n    <UserId>"));
    // The old element was changed and not joined by a second one.
    EXPECT_EQ(bytes.count("<Server>"), 1);
}

TEST(qzClientDBConfig, AnEmptyRootGivesTheDefaults)
{
    TqzClientConfig::DestroyInstance();
    TqzClientConfig &config = *ClientConfig();
    // Set to the opposite of the default, so that true afterwards can only come from reading the
    // text.
    config.BusinessOpened = false;
    config.ReadDBConfig(QStringLiteral("<Root/>"));
    EXPECT_TRUE(config.BusinessOpened);
    EXPECT_EQ(config.PriceFormat, QStringLiteral("0.00"));
    EXPECT_EQ(config.TracePricePriority, 2);
    EXPECT_EQ(config.BillPrintCountForPrompt, 1);
    // Day number 0 is the database's first day.
    EXPECT_EQ(config.LastOpenBusinessDateTime, QDateTime(QDate(1858, 11, 17), QTime(0, 0)));
    // These tests work on the shared instance and have no fixture to clear it, so each drops it at
    // its start and at its end.
    TqzClientConfig::DestroyInstance();
}

TEST(qzClientDBConfig, TheTextReadsBackTheSameSettingsWithTheTimeOfDay)
{
    TqzClientConfig::DestroyInstance();
    TqzClientConfig &config = *ClientConfig();
    config.BusinessOpened = false;
    config.DefaultTaxRate = 0.17;
    config.LastOpenBusinessDateTime = QDateTime(QDate(2012, 12, 1), QTime(15, 30, 0));
    config.PeromidBeginDate = QDateTime(QDate(2012, 12, 1), QTime(0, 0));
    config.PriceFormat = QStringLiteral("0.0000");
    config.BillPrintCountForPrompt = 3;
    config.MultiUnitsMode = 2;
    config.DefaultGoodsUnit = QStringLiteral("个");
    const QString text = config.DBConfigText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><BusinessOpened>False<")))
        << text.left(120).toStdString();
    // Unlike the file, this text is a single line.
    EXPECT_FALSE(text.contains(u'\n'));
    // Day 56262 is 2012-12-01; 15:30 is .645833 of it.
    EXPECT_TRUE(text.contains(QStringLiteral("<LastOpenBusinessDateTime>56262.645833</LastOpenBusinessDateTime>")));
    // A date at midnight is written as a whole number, without a fraction.
    EXPECT_TRUE(text.contains(QStringLiteral("<PeromidBeginDate>56262</PeromidBeginDate>")));

    // Read into a separate object, so the values cannot simply be those still held by the shared
    // one.
    TqzClientConfig read;
    read.ReadDBConfig(text);
    EXPECT_FALSE(read.BusinessOpened);
    EXPECT_DOUBLE_EQ(read.DefaultTaxRate, 0.17);
    // Six decimals of a day do not hold every second exactly: .645833 of a day is 55799.97
    // seconds, just short of the 55800 of 15:30. Reading back may therefore be a second off,
    // whereas the whole day below must match exactly.
    EXPECT_LE(std::abs(read.LastOpenBusinessDateTime.secsTo(config.LastOpenBusinessDateTime)), 1);
    EXPECT_EQ(read.PeromidBeginDate, config.PeromidBeginDate);
    EXPECT_EQ(read.PriceFormat, QStringLiteral("0.0000"));
    EXPECT_EQ(read.BillPrintCountForPrompt, 3);
    EXPECT_EQ(read.MultiUnitsMode, 2);
    EXPECT_EQ(read.DefaultGoodsUnit, QStringLiteral("个"));
    TqzClientConfig::DestroyInstance();
}

TEST(qzClientObject, KeepsTheServersClockAsAnOffsetOfItsOwn)
{
    TqzClientObject object;
    const QDateTime before = QDateTime::currentDateTime();
    // A server one hour ahead gives an offset of 3,600,000 ms. The two seconds allowed cover the
    // time that passes between the two readings of the clock.
    object.SetLocalSystemTime(before.addSecs(3600));
    EXPECT_NEAR(double(before.msecsTo(object.ServerNow())), 3'600'000.0, 2000.0);
    // Despite the method's name the machine's own clock is left as it was.
    EXPECT_NEAR(double(QDateTime::currentDateTime().msecsTo(before)), 0.0, 2000.0);
    object.SetLocalSystemTime(before.addDays(-2));
    // A second call replaces the offset and does not add to it: the result is two days back, not
    // two days less the hour set before.
    EXPECT_NEAR(double(before.msecsTo(object.ServerNow())), -2.0 * 86'400'000, 2000.0);
}

} // namespace
