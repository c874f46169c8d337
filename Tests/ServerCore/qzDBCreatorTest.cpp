// The database creator tools on copies of the build's profile template, in
// a temporary home folder that is also the working folder (where the action
// list is read).

#include "qzDBCreator.h"

#include "AnsiCodePage.h"
#include "DAConnectionManager.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzXml.h"

#include "ProcessProgress.h"
#include "TestDatabase.h"
#include "Raised.h"
#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace {

using TestSupport::BinFile;
using TestSupport::CopyFile;
using TestSupport::Raised;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// One statement with bound values on a connection of its own; a select
// answers its rows with every value as text ("<null>" for null).
QList<QStringList> query(const QString &file, const QString &sql, const QVariantList &values = {})
{
    // The connection is declared before the statement, so C++ destroys the statement first and the
    // connection after it. Keep this order here and in styleOf().
    TestSupport::Database db(file);
    TIBCQuery q(db.Connection());
    q.SetSQL(sql);
    // Values are bound by position: values.at(0) goes to the first question mark in the text, so a
    // caller's list must follow the order of the placeholders.
    for (int i = 0; i < values.size(); ++i)
        q.Param(i).SetValue(values.at(i));
    QList<QStringList> rows;
    // The first word decides how the text is run. Anything not starting with "select", such as
    // "execute procedure" or a "with" query, goes through ExecSQL() and answers an empty list,
    // even if it would produce rows.
    if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        q.ExecSQL();
        return rows;
    }
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << (q.Field(i).IsNull() ? QStringLiteral("<null>") : q.Field(i).AsTrimmedString());
        rows << row;
    }
    return rows;
}

// Used to write the input files and also to look for names in the raw bytes of the client
// configuration, where a comparison of decoded text could not show the encoding.
QByteArray gbk(const QString &text)
{
    return AnsiCodePage::fromUnicode(text);
}


// The NAME_ that makes a row of PRINTSTYLES a standard style. The helpers below select by it, and
// a row under another name serves as the counterexample in the export test.
const QString kStandard = QStringLiteral("标准样式");
// A report template as the report engine keeps it: binary, zeros included.
const QByteArray kSaleStyle = QByteArray("RPT\0\x01\xFFsale", 10);
// The explicit length is needed because a QByteArray made from a bare pointer ends at the first
// zero, which would leave just "RPT" for every style and make them all compare equal. Here it is 3
// letters, the zero, 2 bytes and 8 characters: 14.
const QByteArray kNewSaleStyle = QByteArray("RPT\0\x02\xFEnew sale", 14);
const QByteArray kPurchaseStyle = QByteArray("RPT\0\x03purchase", 12);

// Gives each test its own home folder with a profile copy and an action list. Home folder and
// working folder belong to the whole process, so tests of this fixture can't run side by side in
// one process.
class DBCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<TestSupport::TempDir>(QStringLiteral("creator"));
        ASSERT_TRUE(m_home->isValid());
        SetHomeFolder(m_home->path());
        // Must be read before setCurrent() below, or TearDown() would "restore" the temporary
        // folder.
        m_workingFolder = QDir::currentPath();
        QDir::setCurrent(m_home->path());
        m_db = home(QStringLiteral("DB/profile.wdb"));
        // Tests change and encipher the profile, so they work on a copy and the build's template
        // stays as it was for other tests.
        CopyFile(BinFile(QStringLiteral("Template/Template.wdb")), m_db);
        // The styles of each test alone, without the template's own.
        query(m_db, QStringLiteral("delete from PRINTSTYLES"));
        // GBK, as the build machines of Windows wrote it.
        WriteFile(home(QStringLiteral("actionlist.ini")), gbk(QStringLiteral("101=销售单\r\n102=采购单\r\n103=A\r\n104=Z")
                                                             + QString(100, u'z') + QStringLiteral("\r\n")));
    }

    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time m_home goes. Windows refuses to remove a folder that is still a working
    // folder.
    void TearDown() override
    {
        QDir::setCurrent(m_workingFolder);
        SetHomeFolder(QString());
    }

    QString home(const QString &relative) const { return QDir(m_home->path()).filePath(relative); }

    // OWNER takes the action id, and CD_ and MD_ both take the same old date, so a later change to
    // either can be told from the row as inserted. OWNER_NAME is a filler 'x' that an import has
    // to replace for a style it adds.
    void addStyle(qint64 id, qint64 owner, const QString &name, const QVariant &style,
                  const QString &created = QStringLiteral("2020-01-02 03:04:05"))
    {
        query(m_db,
              QStringLiteral("insert into PRINTSTYLES (ID_, CD_, MD_, OWNER, NAME_, ISDEFAULT, STYLE, OWNER_NAME)"
                             " values (?, ?, ?, ?, ?, 0, ?, 'x')"),
              {id, created, created, owner, name, style});
    }

    // The standard styles: id, owner, owner name, default flag, cd_, md_.
    QList<QStringList> standardStyles() const
    {
        // Sorting by OWNER fixes the positions that tests index: with actions 101 and 102 present,
        // row 0 is 101 and row 1 is 102.
        return query(m_db, QStringLiteral("select ID_, OWNER, OWNER_NAME, ISDEFAULT, CD_, MD_ from PRINTSTYLES"
                                          " where NAME_ = ? order by OWNER, ID_"),
                     {kStandard});
    }

    // Reads the template as bytes, since query() would turn it into trimmed text. A missing row
    // gives an empty array, so comparing with a non-empty style also proves that the row exists.
    QByteArray styleOf(qint64 owner) const
    {
        TestSupport::Database db(m_db);
        TIBCQuery q(db.Connection());
        q.SetSQL(QStringLiteral("select STYLE from PRINTSTYLES where NAME_ = ? and OWNER = ?"));
        q.Param(0).SetAsString(kStandard);
        q.Param(1).SetAsLargeInt(owner);
        q.Open();
        return q.Eof() ? QByteArray() : q.Field(0).AsBytes();
    }

    std::unique_ptr<TestSupport::TempDir> m_home;
    QString m_workingFolder;
    QString m_db;
};

} // namespace

TEST_F(DBCreatorTest, ActionListAndPaths)
{
    // No list is loaded explicitly here: the four entries come from the actionlist.ini that
    // SetUp() put into the working folder.
    TqzDBCreator creator;
    EXPECT_EQ(creator.ActionList().size(), 4);
    EXPECT_EQ(creator.GetActionIdByName(QStringLiteral("销售单")), 101);
    EXPECT_EQ(creator.GetActionIdByName(QStringLiteral("a")), 103); // without regard to case
    EXPECT_EQ(creator.GetActionIdByName(QStringLiteral("退货单")), -1);

    // UTF-8 lists read as well; the first line of a name counts, and an id
    // that is no number is an error, not a silent skip.
    WriteFile(home(QStringLiteral("utf8.ini")), QStringLiteral("201=销售单\n202=销售单\nx1=坏编号\n").toUtf8());
    creator.LoadActionList(home(QStringLiteral("utf8.ini")));
    // Also shows that loading replaces the earlier list. Had the lines been appended, the first
    // match would still be 101.
    EXPECT_EQ(creator.GetActionIdByName(QStringLiteral("销售单")), 201);
    // The bad id did not stop LoadActionList() above; it raises when its own name is looked up, so
    // the good lines of such a list remain usable.
    EXPECT_FALSE(Raised([&] { creator.GetActionIdByName(QStringLiteral("坏编号")); }).isEmpty());

    const QString parent = QFileInfo(m_home->path()).absolutePath();
    // Drive, share and root paths come back untouched on whichever platform the test runs.
    // Relative ones are resolved against the home folder with backslashes turned into slashes, so
    // "..\DB\Nolvo.FDB" ends up beside the home folder.
    const struct
    {
        QString path, expected;
    } cases[] = {
        {QStringLiteral("C:\\Data\\demo.wdb"), QStringLiteral("C:\\Data\\demo.wdb")},
        {QStringLiteral("\\\\server\\share\\demo.wdb"), QStringLiteral("\\\\server\\share\\demo.wdb")},
        {QStringLiteral("/srv/qz/demo.wdb"), QStringLiteral("/srv/qz/demo.wdb")},
        {QStringLiteral("Styles"), home(QStringLiteral("Styles"))},
        {QStringLiteral(".\\Styles\\a"), home(QStringLiteral("Styles/a"))},
        {QStringLiteral("..\\DB\\Nolvo.FDB"), parent + QStringLiteral("/DB/Nolvo.FDB")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TqzDBCreator::GetFullPath(c.path), c.expected) << c.path.toStdString();
}

TEST_F(DBCreatorTest, ExportWritesTheStandardStylesNamedAfterTheirActions)
{
    addStyle(1, 101, kStandard, kSaleStyle);
    addStyle(2, 555, kStandard, kPurchaseStyle);       // no action listed: named by its owner id
    addStyle(3, 102, kStandard, QVariant());           // no template: no file
    // It shares owner 101 with the first row, so if it were exported it would compete for the same
    // file name, and the content check below could catch it.
    addStyle(4, 101, QStringLiteral("我的样式"), kNewSaleStyle); // not a standard style
    const QString folder = home(QStringLiteral("Styles"));
    // An export clears out .rpt files of earlier runs but leaves other files alone, which the
    // folder listing below checks with this pair.
    WriteFile(folder + QStringLiteral("/old.rpt"), "stale");
    WriteFile(folder + QStringLiteral("/readme.txt"), "kept");

    // Both paths are relative on purpose, so the call also covers their resolution to the home
    // folder.
    TqzDBCreator::ExportStyles(QStringLiteral("DB/profile.wdb"), QStringLiteral("Styles"));

    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("555.rpt"), QStringLiteral("readme.txt"), QStringLiteral("销售单.rpt")}));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/销售单.rpt")), kSaleStyle);
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/555.rpt")), kPurchaseStyle);

    // Exported styles import back unchanged.
    TqzDBCreator::ImportStyles(m_db, folder);
    EXPECT_EQ(styleOf(101), kSaleStyle);
}

TEST_F(DBCreatorTest, ImportReplacesOrAddsStandardStylesOfListedActions)
{
    addStyle(1, 101, kStandard, kSaleStyle);
    const QString folder = home(QStringLiteral("Styles"));
    WriteFile(folder + QStringLiteral("/销售单.rpt"), kNewSaleStyle);
    // The upper-case extension must be accepted too, even where file names are case-sensitive.
    WriteFile(folder + QStringLiteral("/采购单.RPT"), kPurchaseStyle);
    WriteFile(folder + QStringLiteral("/退货单.rpt"), "not listed");

    TqzDBCreator::ImportStyles(m_db, folder);

    const QList<QStringList> styles = standardStyles();
    // Two rows from three files: the name missing from the action list adds nothing. This is an
    // ASSERT because the lines below index both rows.
    ASSERT_EQ(styles.size(), 2);
    // The sale style keeps its id and creation time, with a new template
    // and modification time.
    EXPECT_EQ(styles[0].mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("101")}));
    EXPECT_TRUE(styles[0][4].startsWith(QStringLiteral("2020-01-02")));
    EXPECT_FALSE(styles[0][5].startsWith(QStringLiteral("2020-01-02")));
    EXPECT_EQ(styleOf(101), kNewSaleStyle);
    // The purchase style is new: a generated id, the action's default.
    EXPECT_GE(styles[1][0].toLongLong(), 1000000);
    EXPECT_EQ(styles[1].mid(1, 3), (QStringList{QStringLiteral("102"), QStringLiteral("采购单"), QStringLiteral("1")}));
    // A new row gets one time for both columns, unlike the replaced row above, where just MD_
    // moved.
    EXPECT_EQ(styles[1][4], styles[1][5]);
    EXPECT_EQ(styleOf(102), kPurchaseStyle);

    // A missing folder changes nothing.
    TqzDBCreator::ImportStyles(m_db, home(QStringLiteral("Missing")));
    // Whole rows are compared, MD_ included, so even a rewrite with the same template would show
    // up.
    EXPECT_EQ(standardStyles(), styles);
}

TEST_F(DBCreatorTest, ImportThatFailsChangesNothing)
{
    addStyle(1, 103, kStandard, kSaleStyle);
    const QString folder = home(QStringLiteral("Styles"));
    WriteFile(folder + QStringLiteral("/A.rpt"), kNewSaleStyle);
    // Its name is too long for OWNER_NAME, so adding it fails after the
    // style of "A" was replaced.
    WriteFile(folder + QStringLiteral("/Z") + QString(100, u'z') + QStringLiteral(".rpt"), kPurchaseStyle);

    // The long name is "Z" and 100 times "z", 101 characters, and matches action 104 of the list
    // written by SetUp(). Without that entry the file would be skipped as unlisted and nothing
    // would fail.
    EXPECT_THROW(TqzDBCreator::ImportStyles(m_db, folder), std::exception);
    // The old template is back although "A" had been replaced, so the replacement and the failed
    // addition must share one transaction.
    EXPECT_EQ(styleOf(103), kSaleStyle);
    EXPECT_EQ(standardStyles().size(), 1);
}

TEST_F(DBCreatorTest, DemoDatabaseIsMadeFromThePreparedOneWithItsSourcesHidden)
{
    // Counts user procedures whose source can still be read in the catalogue, so 0 means that all
    // are hidden. The system flag keeps the engine's own procedures out of the count.
    const QString hiddenSources = QStringLiteral(
        "select count(*) from RDB$PROCEDURES where RDB$SYSTEM_FLAG = 0 and RDB$PROCEDURE_SOURCE is not null");
    const QString stored = QStringLiteral("select count(*) from PROCEDURES_SOURCE");
    const QString demo = home(QStringLiteral("Template/Demo.WDB"));
    WriteFile(demo, "an old demo database");

    // Without the prepared database the old demo stays.
    TqzDemoDBCreator creator;
    EXPECT_EQ(Raised([&] { creator.Execute(); }),
              QStringLiteral("找不到数据库文件：%1").arg(home(QStringLiteral("Template/Nolvo.FDB"))));
    EXPECT_EQ(ReadFile(demo), QByteArray("an old demo database"));

    CopyFile(m_db, home(QStringLiteral("Template/Nolvo.FDB")));
    // An empty result would give an empty text here, which toInt() turns into 0, so the ASSERT
    // below stops the test instead of letting it compare nothing with nothing.
    const QString procedures = query(m_db, hiddenSources).value(0).value(0);
    ASSERT_GT(procedures.toInt(), 0);
    creator.Execute();

    EXPECT_EQ(creator.DBFileName(), demo);
    EXPECT_EQ(query(demo, hiddenSources).value(0).value(0), QStringLiteral("0"));
    // With N readable sources before, the demo must have 0 readable and N stored, so none is lost
    // on the way.
    EXPECT_EQ(query(demo, stored).value(0).value(0), procedures);
    // The prepared database keeps its sources; nothing is left half-made.
    EXPECT_EQ(query(home(QStringLiteral("Template/Nolvo.FDB")), hiddenSources).value(0).value(0), procedures);
    // The exact listing would reveal any working copy left beside the two databases.
    EXPECT_EQ(QDir(home(QStringLiteral("Template"))).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Demo.WDB"), QStringLiteral("Nolvo.FDB")}));
}

TEST_F(DBCreatorTest, InitDemoDBListsTheDefaultConnectionAndTheDemoProfile)
{
    CopyFile(m_db, home(QStringLiteral("Data/Demo.WDB")));
    const QString profiles = home(QStringLiteral("Config/Profiles.xml"));

    InitDemoDB(); // no profile list: nothing to change
    EXPECT_FALSE(QFile::exists(profiles));

    {
        // Three entries go in and two must come out: the company profile, not being the default,
        // is dropped, NOLVO stays as the default, and the demo entry is kept by name but gets a
        // new connection string.
        TDAConnectionManager connections;
        connections.AddConnection({QStringLiteral("公司账套"), QStringLiteral("IBDAC?Database=/x/a.wdb"), false});
        connections.AddConnection({QStringLiteral("NOLVO"), QStringLiteral("IBDAC?Database=/x/n.fdb"), true});
        connections.AddConnection({QStringLiteral("演示账套"), QStringLiteral("IBDAC?Database=/x/old.wdb"), false});
        QDir().mkpath(home(QStringLiteral("Config")));
        connections.SaveToFile(profiles);
    }
    InitDemoDB();

    // A fresh manager, so the checks see what was written to the file and not entries still in
    // memory.
    TDAConnectionManager connections;
    connections.LoadFromFile(profiles);
    const QList<TDAConnectionDefinition> definitions = connections.Connections();
    ASSERT_EQ(definitions.size(), 2);
    EXPECT_EQ(definitions[0].Name, QStringLiteral("NOLVO"));
    EXPECT_TRUE(definitions[0].Default);
    EXPECT_EQ(definitions[1].Name, QStringLiteral("演示账套"));
    EXPECT_FALSE(definitions[1].Default);
    EXPECT_EQ(definitions[1].ConnectionString,
              QStringLiteral("IBDAC?Database=%1;UserID=SYSDBA;Password=plumbweed;Dialect=3;Charset=GB_2312")
                  .arg(home(QStringLiteral("Data/Demo.WDB"))));
}

TEST_F(DBCreatorTest, InitClientConfigPointsTheClientAtTheDemoProfile)
{
    const QString config = home(QStringLiteral("Config/qzClient.xml"));
    TqzDemoDBCreator::InitClientConfig(home(QStringLiteral("NoSuchFolder")));
    EXPECT_FALSE(QFile::exists(config));

    // An installer hands the folder over quoted.
    TqzDemoDBCreator::InitClientConfig(QLatin1Char('"') + m_home->path() + QStringLiteral("/\""));
    EXPECT_EQ(qzXml::XmlToText(qzXml::XmlFromBytes(ReadFile(config))),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
                             "<qzClient>\r\n"
                             "  <CommonConfig>\r\n"
                             "    <UserId>0</UserId>\r\n"
                             "    <UserName>超级用户</UserName>\r\n"
                             "    <Server>127.0.0.1</Server>\r\n"
                             "    <Port>0</Port>\r\n"
                             "    <ProfileName>演示账套</ProfileName>\r\n"
                             "    <ThemeName>3</ThemeName>\r\n"
                             "    <DesignMode>False</DesignMode>\r\n"
                             "  </CommonConfig>\r\n"
                             "</qzClient>\r\n"));
    // The comparison above works on parsed text and would pass in any encoding matching the
    // declaration. This one checks the bytes themselves.
    EXPECT_TRUE(ReadFile(config).contains(gbk(QStringLiteral("超级用户"))));

    // An existing file changes in its profile name only; one without it
    // stays as it is.
    const QByteArray own = gbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<qzClient>\r\n"
                                              "  <CommonConfig>\r\n    <Server>10.0.0.8</Server>\r\n"
                                              "    <ProfileName>公司账套</ProfileName>\r\n  </CommonConfig>\r\n"
                                              "</qzClient>\r\n"));
    WriteFile(config, own);
    TqzDemoDBCreator::InitClientConfig(m_home->path());
    // Byte for byte, so layout and line ends must survive as well. replace() works in place, hence
    // the copy of the constant.
    EXPECT_EQ(ReadFile(config), QByteArray(own).replace(gbk(QStringLiteral("公司账套")), gbk(QStringLiteral("演示账套"))));

    const QByteArray other = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<qzClient>\r\n  <Other/>\r\n</qzClient>\r\n";
    WriteFile(config, other);
    TqzDemoDBCreator::InitClientConfig(m_home->path());
    EXPECT_EQ(ReadFile(config), other);
}

TEST_F(DBCreatorTest, CommandLineToolRunsTheToolsAndReportsFailures)
{
    // Runs the tool as a process of its own and answers its exit code: 0 for success, 1 when the
    // work fails, 2 when an argument is missing, as the calls below expect.
    const auto run = [&](const QStringList &args, QByteArray *errors = nullptr) {
        QProcess tool;
        tool.setWorkingDirectory(m_home->path());
        tool.start(BinFile(QStringLiteral("qzDBTool")), QStringList{QStringLiteral("--home"), m_home->path()} + args);
        // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which does not compile in
        // a lambda that answers an int.
        EXPECT_TRUE(TestSupport::WaitWhileWorking(tool));
        if (errors)
            *errors = tool.readAllStandardError();
        return tool.exitCode();
    };
    addStyle(1, 102, kStandard, kPurchaseStyle);

    EXPECT_EQ(run({QStringLiteral("export-styles"), QStringLiteral("DB/profile.wdb"), QStringLiteral("Styles")}), 0);
    // The file is named after action 102, so the separate process has found the action list as
    // well.
    EXPECT_EQ(ReadFile(home(QStringLiteral("Styles/采购单.rpt"))), kPurchaseStyle);
    EXPECT_EQ(run({QStringLiteral("encrypt"), QStringLiteral("DB/profile.wdb")}), 0);
    EXPECT_NE(query(m_db, QStringLiteral("select count(*) from PROCEDURES_SOURCE")).value(0).value(0),
              QStringLiteral("0"));

    QByteArray errors;
    EXPECT_EQ(run({QStringLiteral("encrypt"), QStringLiteral("DB/missing.wdb")}, &errors), 1);
    EXPECT_TRUE(QString::fromUtf8(errors).contains(QStringLiteral("找不到数据库文件："))) << errors.toStdString();
    EXPECT_EQ(run({QStringLiteral("export-styles"), QStringLiteral("DB/profile.wdb")}), 2);
}
