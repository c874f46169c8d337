// The profile upgrade on real embedded databases: an older demo profile
// brought to the template, every row kept; each failure leaves the file as
// it was; the saved scripts; the repair steps; the print-style merge.

#include "ProfilesEnvironment.h"
#include "Raised.h"

#include "FirebirdTools.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "qzDBCompare.h"
#include "qzPrintStyleCompare.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <algorithm>

using namespace ProfilesTest;
using TestSupport::Raised;

namespace {

[[maybe_unused]] const bool profiles = UseProfilesEnvironment(TestSupport::ApplicationKind::Core, "qzDBCompareTest");

const QString kVersionSql = QStringLiteral("select CURVALUE from SYSCONFIG where NAME_ = 'ProfileVersion'");

QString Version(const QString &file)
{
    return Value(file, kVersionSql).toString();
}

QByteArray Checksum(const QString &file)
{
    return QCryptographicHash::hash(ReadFile(file), QCryptographicHash::Sha256);
}

// The demo profile in the shape an older program left it.
QString OlderDemo(const QString &fileName)
{
    const QString file = HomeFile(QStringLiteral("Data/") + fileName);
    QDir().mkpath(QFileInfo(file).absolutePath());
    CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), file);
    FirebirdTools::Isql(file, ReadFile(QStringLiteral(OLDER_DEMO_SCRIPT)));
    return file;
}

// Columns of each table of a database.
QMap<QString, QStringList> Columns(const QString &file)
{
    QMap<QString, QStringList> columns;
    TestSupport::Database db(file);
    TIBCQuery q(db.Connection());
    q.SetSQL(QStringLiteral("select trim(f.rdb$relation_name), trim(f.rdb$field_name) from rdb$relation_fields f"
                            " join rdb$relations r on r.rdb$relation_name = f.rdb$relation_name"
                            " where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null"
                            " order by 1, f.rdb$field_position"));
    for (q.Open(); !q.Eof(); q.Next())
        columns[q.Field(0).AsString()] << q.Field(1).AsString();
    return columns;
}

// Per table shared by both: the row count and a checksum of the shared
// columns' values, independent of the rows' order.
QMap<QString, QString> RowSums(const QString &file, const QMap<QString, QStringList> &shared)
{
    QMap<QString, QString> sums;
    TestSupport::Database db(file);
    for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
        QStringList quoted;
        for (const QString &c : it.value())
            quoted << u'"' + c + u'"';
        TIBCQuery q(db.Connection());
        // The version row is the one the upgrade changes.
        q.SetSQL(QStringLiteral("select %1 from \"%2\"").arg(quoted.join(u','), it.key())
                 + (it.key() == QLatin1String("SYSCONFIG") ? QStringLiteral(" where NAME_ <> 'ProfileVersion'") : QString()));
        QList<QByteArray> rows;
        for (q.Open(); !q.Eof(); q.Next()) {
            QByteArray row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row += (q.Field(i).IsNull() ? QByteArray("<null>") : q.Field(i).AsBytes()) + '\x1f';
            rows << QCryptographicHash::hash(row, QCryptographicHash::Sha1);
        }
        std::sort(rows.begin(), rows.end());
        sums[it.key()] = QString::number(rows.size()) + u' ' +
                         QString::fromLatin1(QCryptographicHash::hash(rows.join(), QCryptographicHash::Sha1).toHex());
    }
    return sums;
}

QMap<QString, QStringList> SharedColumns(const QString &older, const QString &templ)
{
    const QMap<QString, QStringList> a = Columns(older);
    const QMap<QString, QStringList> b = Columns(templ);
    QMap<QString, QStringList> shared;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        // The procedure sources are hidden there after an upgrade.
        if (!b.contains(it.key()) || it.key() == QLatin1String("PROCEDURES_SOURCE"))
            continue;
        for (const QString &c : it.value())
            if (b[it.key()].contains(c))
                shared[it.key()] << c;
    }
    return shared;
}

qint64 Count(const QString &file, const QString &sql)
{
    return Value(file, sql).toLongLong();
}

class Upgrade : public ProfilesFixture
{
protected:
    void SetUp() override
    {
        ProfilesFixture::SetUp();
        templateFile = HomeFile(QStringLiteral("Template/Template.wdb"));
        // Each test may change the template and the script files; the
        // environment's template is back afterwards.
        shipped = HomeFile(QStringLiteral("Template.shipped"));
        CopyFile(templateFile, shipped);
        for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql"})
            CopyFile(BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                     HomeFile(QStringLiteral("Template/") + QLatin1String(script)));
        ServerObject().SetSaveUpgradeSQL(false);
    }
    void TearDown() override
    {
        ServerObject().SetSaveUpgradeSQL(false);
        for (const char *file : {"Template/beforeupgrade.sql", "Template/ClearDuplicateBillCode.sql",
                                 "Template/aliases.sql", "upgrade.sql", "upgradeFk.sql"})
            QFile::remove(HomeFile(QLatin1String(file)));
        QFile::remove(templateFile);
        QFile::rename(shipped, templateFile);
        ProfilesFixture::TearDown();
    }

    QString templateFile, shipped;
};

} // namespace

TEST_F(Upgrade, AnOlderProfileReachesTheTemplateAndKeepsEveryRow)
{
    const QString older = OlderDemo(QStringLiteral("Older.WDB"));
    const QMap<QString, QStringList> shared = SharedColumns(older, shipped);
    const QMap<QString, QString> before = RowSums(older, shared);
    const QByteArray templateBytes = Checksum(templateFile);

    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    EXPECT_EQ(Checksum(templateFile), templateBytes) << "the template is never written";
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();

    EXPECT_EQ(Version(older), Version(templateFile));
    const QMap<QString, QString> after = RowSums(older, shared);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'QSREPORT'")), 1);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'OLDPRICEKINDS'")), 0);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relation_constraints"
                                          " where rdb$constraint_name = 'FK_GOODSPRICES_GOODS'")),
              1);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = 'P_COMPANYREPORT'")), 1);

    QString script;
    log.clear();
    ASSERT_TRUE(GetUpgradeScript(templateFile, older, nullptr, log, script)) << log.toStdString();
    EXPECT_EQ(script.toStdString(), "") << "nothing is left to upgrade";
    FirebirdTools::ExpectValidDatabase(older);
}

TEST_F(Upgrade, EqualVersionsRunNothingAndWriteNothing)
{
    const QString demo = CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), HomeFile(QStringLiteral("Data/Equal.WDB")));
    Execute(templateFile, QStringLiteral("insert into PRINTSTYLES (ID_, OWNER, NAME_, OWNER_NAME) values (1, 1, '标准样式', '销售单')"));
    ServerObject().SetSaveUpgradeSQL(true);
    QString log = QStringLiteral("earlier");
    EXPECT_TRUE(UpgradeDatabase(templateFile, demo, nullptr, log));
    EXPECT_EQ(log, QStringLiteral("earlier"));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("upgrade.sql"))));
    EXPECT_EQ(Count(demo, QStringLiteral("select count(*) from PRINTSTYLES")), 0);
    EXPECT_EQ(Raised([&] { UpgradeDatabase(templateFile, HomeFile(QStringLiteral("Data/none.wdb")), nullptr, log); }),
              QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
}

// Each failure of the upgrade, through the profile manager and through the
// file upgrade of "/u": the notice carries the upgrade's text, the file is
// byte for byte what it was, and no temporary copy stays.
TEST_F(Upgrade, EveryFailureIsShownAndLeavesTheFileAsItWas)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &profile)> prepare;
        QString text;
    };
    const auto duplicateCodes = [](const QString &profile) {
        for (int id : {11, 12})
            Execute(profile, QStringLiteral("insert into BILL (ID_, CODE_, BILLTYPE_ID, BILLSTATUS) values (%1, 'X', 41, 0)").arg(id));
    };
    const QString home = Home();
    const Case cases[] = {
        {"comparison", [&](const QString &) {
             // A body the catalogue reader cannot parse is an error of the
             // template's side.
             Execute(templateFile, QStringLiteral("CREATE PROCEDURE P_SUBROUTINE AS DECLARE PROCEDURE SUB AS BEGIN END"
                                                  " BEGIN EXECUTE PROCEDURE SUB; END"));
         },
         QStringLiteral("比较账套文件发生错误！错误信息： 模板账套：Procedure P_SUBROUTINE")},
        {"update script", [](const QString &profile) {
             Execute(profile, QStringLiteral("update REPAIRFAULT set NAME_ = null"));
         },
         QStringLiteral("升级账套失败！执行升级脚本时发生错误：")},
        {"before upgrade", [&](const QString &) {
             WriteFile(home + QStringLiteral("/Template/beforeupgrade.sql"), "update NO_SUCH_TABLE set A = 1;\n");
         },
         QStringLiteral("执行预升级脚本发生错误！错误信息：")},
        {"aliases", [&](const QString &) {
             WriteFile(home + QStringLiteral("/Template/aliases.sql"),
                       "insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, NO_SUCH_COLUMN) values (1, 'BILL', 'CODE_', 1);\n");
         },
         QStringLiteral("执行脚本aliases.sql发生错误！错误信息：")},
        {"no bill-code script", [&](const QString &profile) {
             duplicateCodes(profile);
             QFile::remove(home + QStringLiteral("/Template/ClearDuplicateBillCode.sql"));
         },
         QStringLiteral("找不到删除重复单据编号的存储过程文件！")},
        {"broken bill-code script", [&](const QString &profile) {
             duplicateCodes(profile);
             WriteFile(home + QStringLiteral("/Template/ClearDuplicateBillCode.sql"),
                       "SET TERM ^ ;\nCREATE PROCEDURE P_CLEAR_DUPLICATE_BILLCODE AS BEGIN UPDATE NO_SUCH_TABLE SET A = 1; END^\nSET TERM ; ^\n");
         },
         QStringLiteral("创建删除重复单据编号的存储过程发生错误！错误信息：")},
        {"version stamp", [&](const QString &) {
             Execute(templateFile, QStringLiteral("drop procedure UPDATEPROFILE"));
         },
         QStringLiteral("UPDATEPROFILE")},
    };
    for (const Case &c : cases) {
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (listed ? " (listed profile)" : " (file)"));
            CopyFile(shipped, templateFile);
            for (const char *script : {"ClearDuplicateBillCode.sql", "aliases.sql"})
                CopyFile(BinFile(QStringLiteral("Template/") + QLatin1String(script)),
                         HomeFile(QStringLiteral("Template/") + QLatin1String(script)));
            QFile::remove(HomeFile(QStringLiteral("Template/beforeupgrade.sql")));
            const QString profile = OlderDemo(QStringLiteral("Failing.WDB"));
            c.prepare(profile);
            // Listing the profile reads its version, which the engine
            // records in the file.
            if (listed)
                Manager().AddProfile(QStringLiteral("失败账套"), profile, QStringLiteral("SYSDBA"), QString());
            const QByteArray bytes = Checksum(profile);
            notices.clear();
            if (listed) {
                Manager().UpgradeProfile(QStringLiteral("失败账套"), true);
                Manager().DeleteProfile(QStringLiteral("失败账套"));
            } else {
                Manager().UpgradeProfileFile(profile, true);
            }
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.first().startsWith(QStringLiteral("升级账套发生了错误，错误信息：")))
                << notices.first().toStdString();
            EXPECT_TRUE(notices.first().contains(c.text)) << notices.first().toStdString();
            EXPECT_EQ(Checksum(profile), bytes) << "the file is put back";
            EXPECT_EQ(QDir(HomeFile(QStringLiteral("Data"))).entryList(QDir::Files),
                      QStringList{QStringLiteral("Failing.WDB")});
        }
    }
}

// The statement that failed and the engine's words are in the message.
TEST_F(Upgrade, AFailedStatementIsNamedWithTheEnginesMessage)
{
    const QString profile = OlderDemo(QStringLiteral("Nulls.WDB"));
    Execute(profile, QStringLiteral("update REPAIRFAULT set NAME_ = null"));
    QString log;
    const QString text = Raised([&] { UpgradeDatabase(templateFile, profile, nullptr, log); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("升级账套失败！执行升级脚本时发生错误："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NAME_"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("REPAIRFAULT"))) << text.toStdString();
}

TEST_F(Upgrade, TheSavedScriptsFollowThePassesAndHoldNoPassword)
{
    ServerObject().SetSaveUpgradeSQL(true);
    const QString failing = OlderDemo(QStringLiteral("Pass1.WDB"));
    Execute(failing, QStringLiteral("update REPAIRFAULT set NAME_ = null"));
    QString log;
    EXPECT_FALSE(Raised([&] { UpgradeDatabase(templateFile, failing, nullptr, log); }).isEmpty());
    EXPECT_TRUE(QFile::exists(HomeFile(QStringLiteral("upgrade.sql"))));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("upgradeFk.sql"))));

    const QString older = OlderDemo(QStringLiteral("Saved.WDB"));
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    for (const char *name : {"upgrade.sql", "upgradeFk.sql"}) {
        const QString text = QString::fromUtf8(ReadFile(HomeFile(QLatin1String(name))));
        EXPECT_FALSE(text.isEmpty()) << name;
        EXPECT_FALSE(text.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)) << name;
    }
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("upgrade.sql")))).contains(QStringLiteral("QSREPORT")));
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("upgradeFk.sql"))))
                    .contains(QStringLiteral("FK_GOODSPRICES_GOODS")));
}

TEST_F(Upgrade, RepeatedBillCodesAreRenumberedAndOrphanExtrasRemoved)
{
    const QString profile = OlderDemo(QStringLiteral("Codes.WDB"));
    const QList<std::pair<int, const char *>> bills = {{21, "A"}, {22, "A"}, {23, "A"}, {24, "A-2"},
                                                       {25, "B"}, {26, "B"}, {27, "C"}};
    for (const auto &[id, code] : bills)
        Execute(profile, QStringLiteral("insert into BILL (ID_, CODE_, BILLTYPE_ID, BILLSTATUS) values (%1, '%2', 41, 0)")
                             .arg(id)
                             .arg(QLatin1String(code)));
    Execute(profile, QStringLiteral("insert into BILLEXTRA (ID_, BILL_ID) values (1, 21)"));
    Execute(profile, QStringLiteral("insert into BILLEXTRA (ID_, BILL_ID) values (2, 999)"));
    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, profile, nullptr, log)) << log.toStdString();

    QStringList codes;
    TestSupport::Database db(profile);
    TIBCQuery q(db.Connection());
    q.SetSQL(QStringLiteral("select CODE_ from BILL where ID_ between 21 and 27 order by ID_"));
    for (q.Open(); !q.Eof(); q.Next())
        codes << q.Field(0).AsString();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("A"), QStringLiteral("A-3"), QStringLiteral("A-4"), QStringLiteral("A-2"),
                                  QStringLiteral("B"), QStringLiteral("B-2"), QStringLiteral("C")}));
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from BILLEXTRA")), 1);
}

TEST_F(Upgrade, TheTemplatesCaptionsReplaceTheProfilesWhenTheFileHasRows)
{
    const QString profile = OlderDemo(QStringLiteral("Aliases.WDB"));
    Execute(profile, QStringLiteral("insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (5, 'BILL', 'CODE_', '单号')"));
    QString log;
    // The shipped file has no row: the profile's captions stay.
    ASSERT_TRUE(UpgradeDatabase(templateFile, profile, nullptr, log)) << log.toStdString();
    EXPECT_EQ(Count(profile, QStringLiteral("select count(*) from REPORT_ALIASES")), 1);

    const QString second = OlderDemo(QStringLiteral("Aliases2.WDB"));
    Execute(second, QStringLiteral("insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (5, 'BILL', 'CODE_', '单号')"));
    WriteFile(HomeFile(QStringLiteral("Template/aliases.sql")),
              "insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (7, 'BILL', 'BILLDATE', '日期');\n");
    ASSERT_TRUE(UpgradeDatabase(templateFile, second, nullptr, log)) << log.toStdString();
    EXPECT_EQ(Value(second, QStringLiteral("select list(CAPTION) from REPORT_ALIASES")).toString(), QStringLiteral("日期"));
}

TEST_F(Upgrade, ASecondUpgradeWhileOneRunsIsRefused)
{
    const QString older = OlderDemo(QStringLiteral("First.WDB"));
    const QString other = OlderDemo(QStringLiteral("Second.WDB"));
    QString refusal;
    bool asked = false;
    const TProgressUpdateEvent progress = [&](QObject *, int, int) {
        if (asked)
            return;
        asked = true;
        QString log;
        refusal = Raised([&] { UpgradeDatabase(templateFile, other, nullptr, log); });
    };
    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, progress, log));
    EXPECT_EQ(refusal, QStringLiteral("正在升级另一个账套，请等它完成后再升级！"));
    EXPECT_EQ(Version(other), QStringLiteral("1.0.0.0"));
}

// The print-style merge on fixture rows of a template copy and a profile.
TEST_F(Upgrade, TheStandardPrintStylesAreMerged)
{
    const QString templ = CopyFile(shipped, HomeFile(QStringLiteral("Data/StyleTemplate.wdb")));
    const QString profile = CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), HomeFile(QStringLiteral("Data/Styles.WDB")));
    const QString insert = QStringLiteral(
        "insert into PRINTSTYLES (ID_, CD_, MD_, OWNER, NAME_, ISDEFAULT, OWNER_NAME, ISENDLESS, PRINTBLANKLINE, PAGESUM, STYLE)"
        " values (%1, timestamp '2020-01-02 03:04:05', timestamp '2021-01-02 03:04:05', %2, '%3', 0, '%4', 1, 0, 1, '%5')");
    for (const QStringList &row : {QStringList{"1", "100", "标准样式", "销售单", "T1"},
                                   QStringList{"2", "200", "标准样式", "损益表", "T2"},
                                   QStringList{"3", "300", "标准样式(财务)", "采购单", "T3"},
                                   QStringList{"4", "400", "我的样式", "库存单", "T4"}})
        Execute(templ, insert.arg(row[0], row[1], row[2], row[3], row[4]));
    for (const QStringList &row : {QStringList{"10", "100", "标准样式", "销售单", "user"},
                                   QStringList{"11", "200", "标准样式", "损益表", "old"},
                                   QStringList{"12", "200", "标准样式", "损益表", "old2"},
                                   QStringList{"13", "400", "我的样式", "库存单", "mine"}})
        Execute(profile, insert.arg(row[0], row[1], row[2], row[3], row[4]));
    Execute(templ, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, BARCODETYPEID, PLUSRULE, QTYKIND, QTY, STYLE)"
                                  " values (1, '标准样式', 3, 'AB', 2, null, 'B1')"));
    Execute(templ, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, BARCODETYPEID, PLUSRULE, QTYKIND, QTY, STYLE)"
                                  " values (2, '标准样式(财务)', null, null, 1, 5, 'B2')"));
    Execute(profile, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, QTY, STYLE) values (10, '标准样式', 9, 'mine')"));

    TqzPrintStyleCompare(templ, profile).Execute();
    TqzBarCodePrintStyleCompare(templ, profile).Execute();

    TestSupport::Database db(profile);
    const auto style = [&](const QString &where) {
        return QString::fromUtf8(db.Value(QStringLiteral("select cast(STYLE as varchar(100)) from PRINTSTYLES where ") + where)
                                     .toByteArray());
    };
    EXPECT_EQ(style(QStringLiteral("ID_ = 10")), QStringLiteral("user")) << "another owner keeps the user's layout";
    EXPECT_EQ(style(QStringLiteral("ID_ = 11")), QStringLiteral("T2")) << "a financial statement takes the template's";
    EXPECT_EQ(style(QStringLiteral("ID_ = 12")), QStringLiteral("old2")) << "only the first row of a key";
    EXPECT_GT(db.Value(QStringLiteral("select MD_ from PRINTSTYLES where ID_ = 11")).toDateTime(),
              QDateTime(QDate(2022, 1, 1), QTime()));
    EXPECT_EQ(style(QStringLiteral("ID_ = 13")), QStringLiteral("mine"));
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from PRINTSTYLES where NAME_ = '我的样式'")), 1);
    TIBCQuery added(db.Connection());
    added.SetSQL(QStringLiteral("select ID_, OWNER_NAME, NAME_, ISDEFAULT, CD_, MD_, ISENDLESS, PAGESUM from PRINTSTYLES"
                                " where OWNER = 300"));
    added.Open();
    ASSERT_FALSE(added.Eof());
    EXPECT_GE(added.Field(0).AsLargeInt(), 1000000) << "a new id from GEN_QUILLMERE_ID";
    EXPECT_EQ(added.Field(1).AsString(), QStringLiteral("采购单"));
    EXPECT_EQ(added.Field(2).AsString(), QStringLiteral("标准样式(财务)"));
    EXPECT_EQ(added.Field(3).AsInteger(), 1);
    EXPECT_EQ(added.Field(4).AsDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(added.Field(5).AsDateTime(), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(added.Field(6).AsInteger(), 1);
    EXPECT_EQ(added.Field(7).AsInteger(), 1);
    added.Close();

    EXPECT_EQ(db.Value(QStringLiteral("select cast(STYLE as varchar(100)) from PRINTBARCODESTYLES where ID_ = 10")).toByteArray(),
              QByteArray("B1"));
    EXPECT_EQ(db.Count(QStringLiteral("select QTY from PRINTBARCODESTYLES where ID_ = 10")), 9);
    TIBCQuery barcode(db.Connection());
    barcode.SetSQL(QStringLiteral("select NAME_, ISDEFAULT, BARCODETYPEID, PLUSRULE, QTYKIND, QTY from PRINTBARCODESTYLES"
                                  " where ID_ <> 10"));
    barcode.Open();
    ASSERT_FALSE(barcode.Eof());
    EXPECT_EQ(barcode.Field(0).AsString(), QStringLiteral("标准样式(财务)"));
    EXPECT_EQ(barcode.Field(1).AsInteger(), 1);
    EXPECT_TRUE(barcode.Field(2).IsNull());
    EXPECT_TRUE(barcode.Field(3).IsNull());
    EXPECT_EQ(barcode.Field(4).AsInteger(), 1);
    EXPECT_EQ(barcode.Field(5).AsInteger(), 5);
}
