// Profiles on real embedded databases: creating, attaching, listing,
// versions, backups and restores, upgrades.

#include "ProfilesEnvironment.h"
#include "Raised.h"

#include "DAConnectionManager.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCServices.h"
#include "qzExceptions.h"
#include "qzProfileManager.h"
#include "qzProfileRecovery.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

using namespace ProfilesTest;

namespace {

// The program's one environment; its dialogs' tests need a widget
// application.
[[maybe_unused]] const bool profiles =
    UseProfilesEnvironment(TestSupport::ApplicationKind::Widgets, "qzProfileManagerTest");

// The tests use this one setting as a marker: a value written before a backup and another written
// after it tell which state of the database a file holds. A created profile starts with 1.
const QString kSeriesSql = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileSeriesType'");

// Writes to the file directly, past the manager and the profile list. It updates a row that must
// already be there, and the value stands between quotes in the statement, so it must hold no quote
// itself.
void SetSeries(const QString &databaseFile, const QString &value)
{
    Execute(databaseFile,
            QStringLiteral("update SYSCONFIG set CURVALUE = '%1' where NAME_ = 'ProfileSeriesType'").arg(value));
}

// Also past the profile list: a profile that is already listed needs RefreshProfileVersions
// afterwards, while one attached later is read with the new value.
void SetVersion(const QString &databaseFile, const QString &value)
{
    Execute(databaseFile,
            QStringLiteral("update SYSCONFIG set CURVALUE = '%1' where NAME_ = 'ProfileVersion'").arg(value));
}

// Read from the template database at each call, so the expectations follow the template and no
// version number is written into the tests. Profiles are created from Profile.Wbk, a different
// file, so both must carry the same version.
QString TemplateVersion()
{
    return Value(HomeFile(QStringLiteral("Template/Template.wdb")),
                 QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'"))
        .toString();
}

using TestSupport::Raised;

// A profile database of its own under Data/, a copy of the demo profile.
QString DemoCopy(const QString &fileName)
{
    // The tests change settings in the copy, drop procedures from it or remove it, so the demo
    // profile among the program's files is only read.
    const QString file = HomeFile(QStringLiteral("Data/") + fileName);
    CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), file);
    return file;
}

// Bare file names in name order, without subfolders, so the result compares directly with a
// literal list. A folder that does not exist gives an empty list as well.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Adds nothing to the fixture; it gives the tests below their suite name.
class Profiles : public ProfilesFixture
{
};

} // namespace

TEST_F(Profiles, CreateProfileMakesTheDatabaseAndListsItEverywhere)
{
    Manager().CreateProfile(QStringLiteral("测试账套"), false);

    // The file name is made of the pinyin initials of the profile's name: 测试账套, ce shi zhang tao,
    // gives CSZT.wdb. The other tests find their created files by the same rule.
    const QString file = HomeFile(QStringLiteral("Data/CSZT.wdb"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(Value(file, QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE")).toInt(), 16384);
    // Trimmed because the system tables hold names in fixed-width columns, padded with spaces.
    EXPECT_EQ(Value(file, QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) from RDB$DATABASE")).toString(),
              QStringLiteral("GBK"));
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("测试账套")), TemplateVersion());
    EXPECT_EQ(Manager().GetProfileSeriesType(QStringLiteral("测试账套")), 1);
    // The temporary copy is named after the profile itself, not after its initials, and must be
    // gone once the creation ends.
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/测试账套_TempBack!@#$!!!!.WDB"))));

    const QString xml = QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("Config/Profiles.xml"))));
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Name>测试账套</Name>")));
    // The connection string is compared as a whole, with the full path of the database. Its
    // character set is written GB_2312 although the database itself reports GBK, so the two are
    // checked apart.
    EXPECT_TRUE(xml.contains(QStringLiteral("<ConnectionString>IBDAC?Database=%1;UserID=SYSDBA;Password=plumbweed;"
                                            "Dialect=3;Charset=GB_2312</ConnectionString>")
                                 .arg(file)))
        << xml.toStdString();
    // Creating a profile also enters it among those the server object backs up.
    EXPECT_EQ(ServerObject().BackupProfiles(), QStringLiteral("测试账套"));

    // The connection manager serves the new profile by its name.
    auto connection = Connections().AcquireConnection(QStringLiteral("测试账套"));
    TIBCQuery query(*connection);
    query.SetSQL(kSeriesSql);
    query.Open();
    EXPECT_EQ(query.Field(0).AsString(), QStringLiteral("1"));

    // And the file brings it back into a fresh list.
    TqzProfileList fresh;
    // A list of its own shares no entries with the one the manager filled, so what it finds can
    // only come from the saved file and the database.
    fresh.Load();
    ASSERT_EQ(fresh.GetProfileCount(), 1);
    const TqzProfilePtr profile = fresh.FindProfile(QStringLiteral("测试账套"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->DatabaseFile(), file);
    EXPECT_EQ(profile->UserID(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(profile->ProfileVersion(), TemplateVersion());
}

TEST_F(Profiles, CreateProfileRefusesTakenNamesAndNamesThatMakeNoFileName)
{
    Manager().CreateProfile(QStringLiteral("甲账套"), false);
    // Asking to overwrite does not help here: the flag concerns a leftover database file, not a
    // name that is already listed.
    EXPECT_EQ(Raised([] { Manager().CreateProfile(QStringLiteral("甲账套"), true); }),
              QStringLiteral("账套<甲账套>已经存在，请重新输入账套名！"));
    // Empty and blank names, and names with path separators or dots that could lead out of the
    // Data folder. Overwriting is asked for each time, so the refusal cannot come from a file that
    // is already there.
    for (const QString &name : {QString(), QStringLiteral("  "), QStringLiteral("../甲"), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Raised([&] { Manager().CreateProfile(name, true); }),
                  QStringLiteral("账套名<%1>不能生成账套文件名，请重新输入账套名！").arg(name));
    }
    // Still only the first profile: no refused name left an entry behind.
    EXPECT_EQ(List().GetProfileCount(), 1);

    // A file of that name already there: kept unless overwriting is asked for.
    const QString other = WriteFile(HomeFile(QStringLiteral("Data/YZT.wdb")), "not a database");
    // 乙账套 gives YZT.wdb, which exists but belongs to no listed profile, so the message speaks of
    // the file and not of the name. The bytes read afterwards show that the refusal came before
    // anything was written.
    EXPECT_EQ(Raised([] { Manager().CreateProfile(QStringLiteral("乙账套"), false); }),
              QStringLiteral("您输入的账套名称已有对应的账套文件，请另外输入账套名称！"));
    EXPECT_EQ(ReadFile(other), QByteArray("not a database"));
    Manager().CreateProfile(QStringLiteral("乙账套"), true);
    EXPECT_TRUE(Manager().IsProfileExists(QStringLiteral("乙账套")));

    // Comes last because the creations above need the template in its place.
    const SetAside creationTemplate(HomeFile(QStringLiteral("Template/Profile.Wbk")));
    EXPECT_EQ(Raised([] { Manager().CreateProfile(QStringLiteral("丙账套"), false); }),
              QStringLiteral("账套模板文件不存在,不能创建账套！"));
}

// The restore of a template that is cut short must fail, and the creation
// with it, without a trace.
TEST_F(Profiles, CreateProfileFromADamagedTemplateLeavesNothingBehind)
{
    // A sound profile first, so that there is a saved list and a database file for the failed
    // creation to leave unchanged.
    Manager().CreateProfile(QStringLiteral("甲账套"), false);
    const QByteArray profilesXml = ReadFile(HomeFile(QStringLiteral("Config/Profiles.xml")));
    const QString creationTemplate = HomeFile(QStringLiteral("Template/Profile.Wbk"));
    const SetAside whole(creationTemplate);
    // The first 60 percent of the template takes its place. The whole one has to be moved away
    // before this, since QFile::rename does not replace an existing file.
    ASSERT_TRUE(QFile::rename(CutCopy(whole.Away(), QStringLiteral("cut.Wbk"), 0.6), creationTemplate));

    const QString error = Raised([] { Manager().CreateProfile(QStringLiteral("丁账套"), false); });
    // Only the beginning is compared; the rest of the message is the error that stopped the
    // restore.
    EXPECT_TRUE(error.startsWith(QStringLiteral("恢复账套失败！错误信息："))) << error.toStdString();
    EXPECT_FALSE(List().FindProfile(QStringLiteral("丁账套")));
    // Just the first profile's file: neither a half-restored DZT.wdb nor a temporary copy remains.
    EXPECT_EQ(FilesIn(HomeFile(QStringLiteral("Data"))), QStringList{QStringLiteral("JZT.wdb")});
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("Config/Profiles.xml"))), profilesXml);
    EXPECT_FALSE(ServerObject().BackupProfiles().contains(QStringLiteral("丁账套")));
}

TEST_F(Profiles, CreateProfileKeepsTheStandardSalesDeliveryStyleAsTheDefault)
{
    // A creation template whose sales delivery bill has both standard styles.
    const QString work = HomeFile(QStringLiteral("StylesTemplate.wdb"));
    CopyFile(HomeFile(QStringLiteral("Template/Template.wdb")), work);
    // Starts from an empty table, so the result at the end consists only of the three rows
    // inserted here.
    Execute(work, QStringLiteral("delete from PRINTSTYLES"));
    // Each style goes in with ISDEFAULT 0, so a 1 found later was set by the creation.
    const QString insert = QStringLiteral(
        "insert into PRINTSTYLES (ID_, OWNER, NAME_, ISDEFAULT, OWNER_NAME) values (%1, %2, '%3', 0, '%4')");
    Execute(work, insert.arg(900001).arg(11).arg(QStringLiteral("标准样式"), QStringLiteral("销售出库单")));
    Execute(work, insert.arg(900002).arg(11).arg(QStringLiteral("标准样式(Tollane)"), QStringLiteral("销售出库单")));
    // A style with the same name on another kind of bill, to show that the clean-up is limited to
    // the sales delivery bill.
    Execute(work, insert.arg(900003).arg(12).arg(QStringLiteral("标准样式(Tollane)"), QStringLiteral("采购入库单")));
    const QString creationTemplate = HomeFile(QStringLiteral("Template/Profile.Wbk"));
    const SetAside whole(creationTemplate);
    TIBCBackupService backup;
    backup.SetDatabase(work);
    backup.SetBackupFile(creationTemplate);
    backup.SetUsername(QStringLiteral("SYSDBA"));
    // Backs the prepared database up to the path where the creation looks for its template, which
    // became free when the original was set aside.
    backup.Execute();

    Manager().CreateProfile(QStringLiteral("样式账套"), false);
    const QString file = HomeFile(QStringLiteral("Data/YSZT.wdb"));
    // Joins the rows into one string of ID:ISDEFAULT pairs. Of the two styles of owner 11, 900001
    // became the default and 900002 is gone; 900003 of owner 12 is still there with 0.
    EXPECT_EQ(Value(file, QStringLiteral("select list(ID_ || ':' || ISDEFAULT, ',') from "
                                         "(select ID_, ISDEFAULT from PRINTSTYLES order by ID_)"))
                  .toString(),
              QStringLiteral("900001:1,900003:0"));
}

TEST_F(Profiles, AttachedProfilesAreSavedAndDeletingLeavesTheFile)
{
    const QString file = DemoCopy(QStringLiteral("Attach.WDB"));
    // Set before attaching, so that the series type the manager reports is the 2 found in the file
    // and not the fallback 1.
    SetSeries(file, QStringLiteral("2"));
    Manager().AddProfile(QStringLiteral("附加账套"), file, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"));
    EXPECT_TRUE(Manager().IsProfileExists(QStringLiteral("附加账套")));
    EXPECT_EQ(Manager().GetDBNameByProfile(QStringLiteral("附加账套")), file);
    EXPECT_EQ(Manager().GetProfileSeriesType(QStringLiteral("附加账套")), 2);
    EXPECT_EQ(ServerObject().BackupProfiles(), QStringLiteral("附加账套"));
    EXPECT_TRUE(Connections().FindConnection(QStringLiteral("附加账套")).has_value());

    // The name is taken while its file is there.
    Manager().AddProfile(QStringLiteral("附加账套"), DemoCopy(QStringLiteral("Other.WDB")), QStringLiteral("SYSDBA"),
                         QString());
    // The second attach raises nothing and is simply not carried out, so a caller learns of it
    // only by looking at the list.
    EXPECT_EQ(List().GetProfileCount(), 1);

    // Deleting without saving is undone by loading the file again.
    Manager().DeleteProfile(QStringLiteral("附加账套"));
    // DeleteProfile changes the list in memory only. Profiles.xml still has the entry that
    // AddProfile saved, and Load brings it back; the deletion lasts only once Save has run, as in
    // the second round below.
    EXPECT_FALSE(List().FindProfile(QStringLiteral("附加账套")));
    List().Load();
    ASSERT_TRUE(List().FindProfile(QStringLiteral("附加账套")));
    Manager().DeleteProfile(QStringLiteral("附加账套"));
    List().Save();
    List().Load();
    EXPECT_FALSE(List().GetHasProfiles());
    // The connection manager follows the list: once the profile is gone for good, its name no
    // longer leads to a connection.
    EXPECT_FALSE(Connections().FindConnection(QStringLiteral("附加账套")).has_value());
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(Profiles, VersionsComeFromTheDatabaseAndAMissingFileSaysSo)
{
    const QString file = DemoCopy(QStringLiteral("Versions.WDB"));
    SetVersion(file, QStringLiteral("0.9.0.1"));
    Manager().AddProfile(QStringLiteral("版本账套"), file, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"));
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("版本账套")), QStringLiteral("0.9.0.1"));

    QString version, seriesType;
    SetSeries(file, QStringLiteral("2"));
    // Takes the path of a database and not a profile's name, so it reads the current values
    // without any refresh of the list.
    Manager().GetProfileVersionInfo(file, version, seriesType);
    EXPECT_EQ(version, QStringLiteral("0.9.0.1"));
    EXPECT_EQ(seriesType, QStringLiteral("2"));
    // With the row missing altogether, the series type falls back to 1 and no error is raised.
    Execute(file, QStringLiteral("delete from SYSCONFIG where NAME_ = 'ProfileSeriesType'"));
    Manager().GetProfileVersionInfo(file, version, seriesType);
    EXPECT_EQ(seriesType, QStringLiteral("1"));
    EXPECT_THROW(Manager().GetProfileVersionInfo(HomeFile(QStringLiteral("Data/None.WDB")), version, seriesType),
                 std::exception);

    // A name that is not listed gives neutral answers instead of an error: an empty version and
    // series type 1.
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("无此账套")), QString());
    EXPECT_EQ(Manager().GetProfileSeriesType(QStringLiteral("无此账套")), 1);

    // The file goes: the profile stays listed, reports it, and its name can
    // be attached again (the first entry of the name is the one found).
    QFile::remove(file);
    // The listed version is a stored value, so the loss of the file shows only after a refresh.
    // The version then holds a message in place of a number.
    List().RefreshProfileVersions(QStringLiteral("版本账套"));
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("版本账套")), QStringLiteral("文件不存在"));
    EXPECT_FALSE(Manager().IsProfileExists(QStringLiteral("版本账套")));
    const QString again = DemoCopy(QStringLiteral("Again.WDB"));
    Manager().AddProfile(QStringLiteral("版本账套"), again, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"));
    // Two entries now share the name. The attach was let through because IsProfileExists also asks
    // for the file; with the file present, the same call would have added nothing.
    EXPECT_EQ(List().GetProfileCount(), 2);
    EXPECT_EQ(List().FindProfile(QStringLiteral("版本账套"))->DatabaseFile(), file);
    // The new entry was appended behind the stale one, so it is reached as the last and not by its
    // name.
    EXPECT_EQ(List().GetInternalProfileList().last()->ProfileVersion(), TemplateVersion());
}

// One database that cannot be opened must not keep the others from being
// listed.
TEST_F(Profiles, AProfileWhoseDatabaseCannotBeOpenedIsListedWithoutAVersion)
{
    const QString good = DemoCopy(QStringLiteral("Good.WDB"));
    // 64 KB of one letter: the file exists, so this is not the missing-file case, but it cannot be
    // opened as a database.
    const QString bad = WriteFile(HomeFile(QStringLiteral("Data/Bad.WDB")), QByteArray(65536, 'x'));
    // Goes to the list itself and not through the manager, to get a profile with an unreadable
    // database listed.
    List().AddProfile(std::make_shared<TqzProfile>(QStringLiteral("坏账套"), bad, QStringLiteral("SYSDBA"), QString()));
    List().AddProfile(std::make_shared<TqzProfile>(QStringLiteral("好账套"), good, QStringLiteral("SYSDBA"), QString()));
    List().Save();

    List().Load();
    ASSERT_EQ(List().GetProfileCount(), 2);
    // Empty, unlike the message that a missing file leaves in the version.
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("坏账套")), QString());
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("好账套")), TemplateVersion());
    // Load passes over the failure, but a refresh of this one profile by name hands the error to
    // the caller.
    EXPECT_THROW(List().RefreshProfileVersions(QStringLiteral("坏账套")), std::exception);
    EXPECT_THROW(List().RefreshProfileVersions(QString()), EqzError);
    // For a refresh of the whole list the flag chooses how a failure is told: true raises it,
    // false only returns false.
    EXPECT_THROW(List().RefreshProfileVersions(true), EqzError);
    EXPECT_FALSE(List().RefreshProfileVersions(false));
}

TEST_F(Profiles, BackupAndRestoreBringTheDataBack)
{
    Manager().CreateProfile(QStringLiteral("备份账套"), false);
    const QString file = HomeFile(QStringLiteral("Data/BFZT.wdb"));
    SetSeries(file, QStringLiteral("3"));
    // A fixed clock makes the file name predictable: 14:30:05 on 1 March 2024 becomes the ending
    // -2024-03-01_14-30-05.WBK.
    Manager().SetClock([] { return QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)); });
    Manager().BackupProfile(QStringLiteral("备份账套"), false, QString());
    const QString backup = HomeFile(QStringLiteral("Backups/备份账套-2024-03-01_14-30-05.WBK"));
    ASSERT_TRUE(QFile::exists(backup));
    // The finished backup is the only file in the folder, so nothing that was used to write it
    // stays beside it.
    EXPECT_EQ(FilesIn(HomeFile(QStringLiteral("Backups"))), QStringList{QFileInfo(backup).fileName()});

    // Changed after the backup was made: finding 3 again, and not 7, proves that the restore
    // replaced the data.
    SetSeries(file, QStringLiteral("7"));
    // An idle pooled connection does not keep the restore from replacing
    // the database.
    Connections().AcquireConnection(QStringLiteral("备份账套"));
    Manager().RestoreProfile(QStringLiteral("备份账套"), backup);
    EXPECT_EQ(Value(file, kSeriesSql).toString(), QStringLiteral("3"));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/备份账套_TempBack!@#$!!!!.WDB"))));

    // A file name of the caller's own replaces what is there.
    const QString chosen = WriteFile(HomeFile(QStringLiteral("Chosen/mine.WBK")), "an old backup");
    // The same trace for the chosen file: 4 goes into the backup, 8 is written after it, and 4
    // must come back.
    SetSeries(file, QStringLiteral("4"));
    Manager().BackupProfile(QStringLiteral("备份账套"), false, chosen);
    EXPECT_EQ(FilesIn(QFileInfo(chosen).absolutePath()), QStringList{QStringLiteral("mine.WBK")});
    SetSeries(file, QStringLiteral("8"));
    Manager().RestoreProfile(QStringLiteral("备份账套"), chosen);
    EXPECT_EQ(Value(file, kSeriesSql).toString(), QStringLiteral("4"));

    // A profile that is not listed, or whose file is gone, is not backed up.
    Manager().BackupProfile(QStringLiteral("无此账套"), false, HomeFile(QStringLiteral("Chosen/none.WBK")));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Chosen/none.WBK"))));
}

TEST_F(Profiles, BackupsWithinOneSecondKeepEachOther)
{
    Manager().CreateProfile(QStringLiteral("秒账套"), false);
    Manager().SetClock([] { return QDateTime(QDate(2024, 3, 1), QTime(2, 0, 1)); });
    // The clock stands still, so the three backups ask for the same name: the first gets it plain,
    // the next two get _2 and _3 added.
    for (int i = 0; i < 3; ++i)
        Manager().BackupProfile(QStringLiteral("秒账套"), true, QString());
    // With false in place of true the backup goes to Backups itself and not to the folder of the
    // day. Nothing there has the name yet, so it needs no number.
    Manager().BackupProfile(QStringLiteral("秒账套"), false, QString());
    EXPECT_EQ(FilesIn(HomeFile(QStringLiteral("Backups/2024-03-01"))),
              (QStringList{QStringLiteral("秒账套-2024-03-01_02-00-01.WBK"),
                           QStringLiteral("秒账套-2024-03-01_02-00-01_2.WBK"),
                           QStringLiteral("秒账套-2024-03-01_02-00-01_3.WBK")}));
    EXPECT_EQ(FilesIn(HomeFile(QStringLiteral("Backups"))),
              QStringList{QStringLiteral("秒账套-2024-03-01_02-00-01.WBK")});
}

TEST_F(Profiles, AFailedBackupLeavesNoFileAndKeepsTheOneItWouldReplace)
{
    const QString file = WriteFile(HomeFile(QStringLiteral("Data/Broken.WDB")), QByteArray(65536, 'x'));
    List().AddProfile(std::make_shared<TqzProfile>(QStringLiteral("坏账套"), file, QStringLiteral("SYSDBA"), QString()));

    EXPECT_THROW(Manager().BackupProfile(QStringLiteral("坏账套"), false, QString()), std::exception);
    // No partly written file may remain, as it would look like a usable backup.
    EXPECT_TRUE(FilesIn(HomeFile(QStringLiteral("Backups"))).isEmpty());
    const QString chosen = WriteFile(HomeFile(QStringLiteral("Chosen/keep.WBK")), "the last good backup");
    EXPECT_THROW(Manager().BackupProfile(QStringLiteral("坏账套"), false, chosen), std::exception);
    // The old file may only be replaced once the new backup is complete; writing straight over it
    // would have lost it here.
    EXPECT_EQ(ReadFile(chosen), QByteArray("the last good backup"));
    EXPECT_EQ(FilesIn(QFileInfo(chosen).absolutePath()), QStringList{QStringLiteral("keep.WBK")});
}

TEST_F(Profiles, ARestoreThatFailsKeepsTheOldDatabaseAndSaysSo)
{
    Manager().CreateProfile(QStringLiteral("还原账套"), false);
    const QString file = HomeFile(QStringLiteral("Data/HYZT.wdb"));
    const QString backup = HomeFile(QStringLiteral("Backups/whole.WBK"));
    Manager().BackupProfile(QStringLiteral("还原账套"), false, backup);
    // The backup was made while the value was still 1. Finding 6 after each failed restore
    // therefore shows the old database, not a partly restored one.
    SetSeries(file, QStringLiteral("6"));

    const QString garbage = WriteFile(HomeFile(QStringLiteral("Backups/garbage.WBK")), QByteArray(8192, 'x'));
    // Two kinds of damage: a real backup that breaks off halfway, and a file that was never a
    // backup. The second round also needs the first failure to have left the profile usable.
    for (const QString &damaged : {CutCopy(backup, QStringLiteral("cut.WBK"), 0.5), garbage}) {
        SCOPED_TRACE(damaged.toStdString());
        const QString error = Raised([&] { Manager().RestoreProfile(QStringLiteral("还原账套"), damaged); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("恢复账套失败！错误信息："))) << error.toStdString();
        EXPECT_EQ(Value(file, kSeriesSql).toString(), QStringLiteral("6"));
        EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/还原账套_TempBack!@#$!!!!.WDB"))));
    }

    // An unknown profile and a missing backup file each have a message of their own, without the
    // beginning that marks a failed restore.
    EXPECT_EQ(Raised([&] { Manager().RestoreProfile(QStringLiteral("无此账套"), backup); }),
              QStringLiteral("账套 无此账套 不存在！"));
    EXPECT_EQ(Raised([] { Manager().RestoreProfile(QStringLiteral("还原账套"), QStringLiteral("/no/such.WBK")); }),
              QStringLiteral("备份文件 /no/such.WBK 不存在！"));
}

// An open database is not replaced.
TEST_F(Profiles, ARestoreWhileTheDatabaseIsOpenLeavesItAlone)
{
    Manager().CreateProfile(QStringLiteral("占用账套"), false);
    const QString file = HomeFile(QStringLiteral("Data/ZYZT.wdb"));
    const QString backup = HomeFile(QStringLiteral("Backups/open.WBK"));
    Manager().BackupProfile(QStringLiteral("占用账套"), false, backup);
    SetSeries(file, QStringLiteral("9"));

    // Held in a variable until the reset below, so the database stays in use throughout the
    // restore.
    auto user = Connections().AcquireConnection(QStringLiteral("占用账套"));
    const QString error = Raised([&] { Manager().RestoreProfile(QStringLiteral("占用账套"), backup); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("恢复账套失败！错误信息："))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("账套数据库正被其他程序使用，不能恢复！"))) << error.toStdString();
    // The restore works on a file beside the database with .restore added to its name, and removes
    // it when the database turns out to be in use.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".restore")));
    // The connection that was open before the attempt still works and reads the value written
    // after the backup.
    TIBCQuery query(*user);
    query.SetSQL(kSeriesSql);
    query.Open();
    EXPECT_EQ(query.Field(0).AsString(), QStringLiteral("9"));
    query.Close();
    // Closed and given back first, so that the last check reads the file through an access of its
    // own.
    user.reset();
    EXPECT_EQ(Value(file, kSeriesSql).toString(), QStringLiteral("9"));
}

TEST_F(Profiles, UpgradeRefusesProfilesThatAreUpToDateOrNewer)
{
    const QString file = DemoCopy(QStringLiteral("Upgrade.WDB"));
    Manager().AddProfile(QStringLiteral("升级账套"), file, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"));
    const QString application = TqzSysUtils::GetTemplateVersion();

    // One state of the profile's version, whether the caller wants to be told that it is up to
    // date, and the notices expected from that.
    struct Case
    {
        QString version;
        bool report;
        QStringList notices;
    };
    const Case cases[] = {
        {application.toLower(), true, {QStringLiteral("已经是最新账套，不能升级！")}},
        {application, false, {}},
        {QStringLiteral("9.0.0.0"), false, {QStringLiteral("程序版本低于账套版本，不能升级！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // Notices add up over calls, so they are cleared before the upgrade by name and again
        // before the upgrade by file.
        notices.clear();
        SetVersion(file, c.version);
        // SetVersion wrote past the list, so the listed version has to be read again before the
        // upgrade by name.
        List().RefreshProfileVersions(QStringLiteral("升级账套"));
        Manager().UpgradeProfile(QStringLiteral("升级账套"), c.report);
        EXPECT_EQ(notices, c.notices);
        notices.clear();
        Manager().UpgradeProfileFile(file, c.report);
        EXPECT_EQ(notices, c.notices);
    }

    EXPECT_EQ(Raised([] { Manager().UpgradeProfile(QStringLiteral("无此账套"), true); }),
              QStringLiteral("指定的账套文件不存在，不能升级！"));
    EXPECT_EQ(Raised([] { Manager().UpgradeProfileFile(QString(), true); }),
              QStringLiteral("指定的账套文件不存在，不能升级！"));
    // Set aside only now, because the cases above need the template. The profile and its file
    // exist here, so the message can only concern the template.
    const SetAside templateFile(HomeFile(QStringLiteral("Template/Template.wdb")));
    EXPECT_EQ(Raised([] { Manager().UpgradeProfile(QStringLiteral("升级账套"), true); }),
              QStringLiteral("模板账套文件不存在，不能升级！"));
}

// A profile of the template's version whose structure is not the
// template's (a procedure dropped by hand): the upgrade's comparison
// decides, and the profile gets the procedure back.
TEST_F(Profiles, AProfileOfTheTemplatesVersionWhoseStructureDiffersIsUpgraded)
{
    const QString file = DemoCopy(QStringLiteral("Altered.WDB"));
    const QString version = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'");
    const QString procedure =
        QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'P_BATCH_DELETEBILLS'");
    // The versions must be equal before the upgrade. Otherwise the older version alone would be
    // reason enough to upgrade, and the comparison of structures would not be tested.
    ASSERT_EQ(Value(file, version).toString(), TqzSysUtils::GetTemplateVersion());
    Execute(file, QStringLiteral("drop procedure P_BATCH_DELETEBILLS"));
    ASSERT_EQ(Value(file, procedure).toInt(), 0);

    // Works on the path alone; the file is never attached as a profile. The result true says that
    // an upgrade took place, and no notice claims that the profile is up to date.
    EXPECT_TRUE(Manager().UpgradeProfileFile(file, true));
    EXPECT_EQ(notices, QStringList());
    EXPECT_EQ(Value(file, procedure).toInt(), 1);
    EXPECT_EQ(Value(file, version).toString(), TqzSysUtils::GetTemplateVersion());
    // The upgrade of a file uses a copy beside it with .upgrade added to its name, which must be
    // gone afterwards.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".upgrade")));
}

// An older profile is upgraded to the template: it takes the template's
// version, keeps its settings, and no temporary copy stays.
TEST_F(Profiles, AnOlderProfileIsUpgradedToTheTemplate)
{
    const QString file = DemoCopy(QStringLiteral("Older.WDB"));
    // Both settings are written before attaching, so the list takes in the old version without a
    // refresh.
    SetVersion(file, QStringLiteral("0.9.0.1"));
    SetSeries(file, QStringLiteral("3"));
    Manager().AddProfile(QStringLiteral("旧账套"), file, QStringLiteral("SYSDBA"), QStringLiteral("plumbweed"));

    Manager().UpgradeProfile(QStringLiteral("旧账套"), true);
    EXPECT_EQ(notices, QStringList());
    // Version and series type are rows of the same table, but the upgrade replaces the first and
    // must keep the user's value in the second.
    EXPECT_EQ(Value(file, kSeriesSql).toString(), QStringLiteral("3"));
    EXPECT_EQ(Manager().GetProfileVersion(QStringLiteral("旧账套")), TemplateVersion());
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("Data/旧账套_TempBack!@#$!!!!.WDB"))));
}

// The temporary folders of an upgrade that stopped (its process ended) go
// at the next start or "/u", the template's copy in them too; those of a
// process that runs, this one's among them, stay.
TEST_F(Profiles, WorkFoldersOfEndedProcessesAreRemoved)
{
    // The command true ends at once, which gives a process number that was real and no longer
    // runs.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    // Has to be read before the wait for the end, since QProcess reports 0 once the process has
    // finished.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_GT(pid, 0);
    const QDir temp(QDir::tempPath());
    // Built by hand in the pattern of the work folders: process 4711 would give
    // qzServer-4711-aB3xYz, the last six characters standing for the random part.
    const QString gone = temp.filePath(QStringLiteral("qzServer-%1-aB3xYz").arg(pid));
    ASSERT_TRUE(QDir().mkpath(gone));
    // A file inside, so that removing the folder means removing its contents too.
    QFile copy(gone + QStringLiteral("/Template.wdb"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("template");
    copy.close();
    QTemporaryDir own(TqzProfileRecovery::WorkFolderTemplate());
    ASSERT_TRUE(own.isValid());
    // Ties the two halves together: the number in the folder's name is what the clean-up goes by,
    // so real work folders must carry this process's own.
    EXPECT_TRUE(QFileInfo(own.path()).fileName().startsWith(QStringLiteral("qzServer-%1-").arg(QCoreApplication::applicationPid())));

    const QStringList lines = TqzProfileRecovery::DropAbandonedWorkFolders();
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo::exists(own.path()));
    // Looks only for the folder made here, because the machine's temporary folder may hold others
    // that are removed and reported in the same call.
    EXPECT_TRUE(lines.join(u'\n').contains(gone)) << lines.join(u'\n').toStdString();
}
