// The profile upgrade on real embedded databases: an older demo profile
// brought to the template, every row kept; the repair steps; the print-style
// merge.

#include "UpgradeFixture.h"

#include "Raised.h"

#include "qzDBCompare.h"
#include "qzPasswordHash.h"
#include "qzPrintStyleCompare.h"

using namespace UpgradeTest;
using TestSupport::Raised;

namespace {

// Upgrades profile databases to the template and reads back what became of their rows, schema,
// rights and captions. An upgrade test typically takes a profile from OlderDemo, plants rows or
// older rules with Execute, runs UpgradeDatabase on the file and queries it afterwards.
// templateFile is the side the upgrade reads, and a test may add rows to it, while shipped serves
// as the source of copies and expected values. The last test skips the upgrade and runs the two
// print-style mergers directly. This constant exists for its initialiser, which prepares the
// environment before any test starts.
[[maybe_unused]] const bool profiles = UseProfilesEnvironment(TestSupport::ApplicationKind::Core, "qzDBCompareTest");

} // namespace

TEST_F(Upgrade, AnOlderProfileReachesTheTemplateAndKeepsEveryRow)
{
    const QString older = OlderDemo(QStringLiteral("Older.WDB"));
    // A sale's two movements, filled by an earlier upgrade or posting with
    // all they carried then: the first line names a layer.
    Execute(older, QStringLiteral("insert into BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS) "
                                  "values (990301, 'XS-OLD', timestamp '2020-01-02 10:00:00', 109, 2, 1)"));
    for (const char *line : {"990311, 990331", "990312, null"})
        Execute(older, QStringLiteral("insert into BILLDETAIL (ID_, BATCH_ID, BILL_ID, GOODS_ID, BASEGOODSID, QTY, "
                                      "POSINDEX) values (%1, 990301, 10701, 10701, 1, 1)")
                           .arg(QLatin1String(line)));
    // ID_ and BILLDETAIL_ID of the two movements. LINEBATCH is not given, so the upgrade has to
    // find it through the line: 990321 leads to 990311 and its batch 990331, while 990322 leads to
    // a line without a batch and stays null, read as 0 below.
    for (const char *row : {"990321, 990311", "990322, 990312"})
        Execute(older, QStringLiteral("insert into STOCKIO (ID_, BILLDETAIL_ID, BILL_ID, GOODS_ID, STOREHOUSE_ID, QTY, "
                                      "COSTSUM, TYPECODE, SHOP_ID) values (%1, 990301, 10701, 10301, 0, 0, 'SALE', 2)")
                           .arg(QLatin1String(row)));
    // Only columns that both sides have can be compared before and after, since the upgrade adds
    // and drops others. The set is worked out once, before the upgrade, and used for both sums.
    const QMap<QString, QStringList> shared = SharedColumns(older, shipped);
    const QMap<QString, QString> before = RowSums(older, shared);
    // Taken before the upgrade, to show afterwards that the template file did not change by a
    // byte.
    const QByteArray templateBytes = Checksum(templateFile);

    QString log;
    // The null argument is the progress callback, which this test does not need.
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    EXPECT_EQ(Checksum(templateFile), templateBytes) << "the template is never written";
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();

    EXPECT_EQ(Version(older), Version(templateFile));
    const QMap<QString, QString> after = RowSums(older, shared);
    // Goes through the tables known before the upgrade; one that vanished would give an empty
    // value and fail here. The texts are converted so that gtest prints them readably.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    // The next four counts each cover one kind of change: a table added, a table dropped, a
    // foreign key and a procedure present.
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'QSREPORT'")), 1);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'OLDPRICEKINDS'")), 0);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$relation_constraints"
                                          " where rdb$constraint_name = 'FK_GOODSPRICES_GOODS'")),
              1);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = 'P_COMPANYREPORT'")), 1);
    // The client user's grants, the rights of the server's procedures and
    // the guards of the books are the template's.
    EXPECT_EQ(Rights(older).join(u'\n').toStdString(), Rights(templateFile).join(u'\n').toStdString());
    // The movements take their lines' batches.
    EXPECT_EQ(TestSupport::Lines(older, QStringLiteral("select ID_, coalesce(LINEBATCH, 0) from STOCKIO "
                                                       "where ID_ in (990321, 990322) order by ID_"))
                  .join(u' ')
                  .toStdString(),
              "990321|990331 990322|0");

    // Comparing a second time must find no difference. A step that does not fully reach the
    // template would come up again here and on every later upgrade.
    QString script;
    log.clear();
    ASSERT_TRUE(GetUpgradeScript(templateFile, older, nullptr, log, script)) << log.toStdString();
    EXPECT_EQ(script.toStdString(), "") << "nothing is left to upgrade";
    FirebirdTools::ExpectValidDatabase(older);
}

// A profile made before the posting rules of tax, freight, logistics money
// and price differences takes them, and the check of the rules' items that
// allows them.
TEST_F(Upgrade, AnOlderProfileTakesTheNewPostingRules)
{
    const QString older = OlderDemo(QStringLiteral("Rules.WDB"));
    // Puts the rules back to an older state: the newer rows go, NET becomes TOTAL again, and the
    // check is replaced by one that knows neither TAX, NET nor PRICEDIFF. The upgrade therefore
    // has to widen the check before it can store the rules counted below.
    for (const char *sql : {"delete from BILLPOSTRULE where ID_ between 5801 and 5899",
                            "update BILLPOSTRULE set ITEM = 'TOTAL' where ITEM = 'NET'",
                            "alter table BILLPOSTRULE drop constraint CHK_BILLPOSTRULE_ITEM",
                            "alter table BILLPOSTRULE add constraint CHK_BILLPOSTRULE_ITEM check (ITEM in ('STOCK', "
                            "'MOVE', 'STATUS', 'RECIEVE', 'PAY', 'TOTAL', 'LEFT', 'PAID', 'COSTIN', 'COSTOUT', 'LINES', "
                            "'COSTCHANGE', 'SEQUENCE', 'VOUCHER', 'AGENCYIN', 'AGENCYOUT', 'AGENCYCOST'))"})
        Execute(older, QString::fromLatin1(sql));
    // Counted in the untouched demo database, so the expected number follows the shipped rules and
    // is not fixed here.
    const qint64 rules = Count(BinFile(QStringLiteral("Data/Demo.WDB")), QStringLiteral("select count(*) from BILLPOSTRULE"));

    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE")), rules);
    // Tax of the goods bills, the agency settlements and the price
    // protections; income and cost of sales less that tax.
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE where ITEM = 'TAX' and ACCOUNTCODE = '2171'")), 11);
    // The rows turned into TOTAL above must be NET again.
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE where ITEM = 'NET' and ACCOUNTCODE = '5101'")), 7);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE where ITEM = 'NET' and ACCOUNTCODE = '5401'")), 2);
    // Together with the counts before it, this shows that the old TOTAL rows were changed and not
    // merely joined by new NET rows, which would post the same income twice.
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE where ITEM = 'TOTAL' and ACCOUNTCODE = '5101' "
                                          "and BILLTYPECODE in ('SALE', 'SALERETURN', 'SALEANDRETURN', 'RETAIL', "
                                          "'RETAILRETURN')")),
              0);
    EXPECT_EQ(Count(older, QStringLiteral("select count(*) from BILLPOSTRULE where BILLTYPECODE = 'PURCHASERETURN' "
                                          "and ITEM = 'PRICEDIFF' and ACCOUNTCODE = '5401'")),
              1);
}

// The cards' passwords an older profile kept on the cards, where the client
// user reads them, go to their own table as salted hashes: one in the
// clear and one already hashed open their cards as before.
TEST_F(Upgrade, TheCardsPasswordsMoveFromTheCardsAsHashes)
{
    const QString older = OlderDemo(QStringLiteral("Cards.WDB"));
    // The form a card has when its password was hashed before the upgrade; kept so that it can be
    // compared unchanged at the end.
    const QString hashed = TqzPasswordHash::StoredForm(QStringLiteral("135790"));
    // Card 12301 holds its password in the clear, card 12302 below holds the hash.
    Execute(older, QStringLiteral("update VIPCARD set PASSWD = '246810' where ID_ = 12301"));
    Execute(older, QStringLiteral("insert into VIPCARD (ID_, NAME_, CODE_, PASSWD) values (12302, '李梅', 'V0002', '%1')")
                       .arg(hashed));
    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, nullptr, log)) << log.toStdString();
    // Both cards show the same six asterisks afterwards, so the column no longer tells the
    // passwords or their form.
    EXPECT_EQ(TestSupport::Lines(older, QStringLiteral("select ID_, PASSWD from VIPCARD order by ID_")),
              (QStringList{QStringLiteral("12301|******"), QStringLiteral("12302|******")}));
    // The salt differs each time a password is hashed, so the stored text cannot be predicted and
    // is checked through Matches.
    EXPECT_TRUE(TqzPasswordHash::Matches(
        QStringLiteral("246810"), Value(older, QStringLiteral("select PASSWD from VIPCARDPASSWD where VIPCARD_ID = 12301")).toString()));
    // The hash must arrive exactly as it was. Hashing it a second time would lock the card, since
    // its password would no longer match.
    EXPECT_EQ(Value(older, QStringLiteral("select PASSWD from VIPCARDPASSWD where VIPCARD_ID = 12302")).toString(), hashed);
}

TEST_F(Upgrade, EqualVersionsRunNothingAndWriteNothing)
{
    // An unaltered copy of the demo database, whose version equals the template's, unlike the
    // profiles from OlderDemo.
    const QString demo = CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), HomeFile(QStringLiteral("Data/Equal.WDB")));
    // A row only the template has. If the style merge ran in spite of equal versions, the row
    // would turn up in the profile.
    Execute(templateFile, QStringLiteral("insert into PRINTSTYLES (ID_, OWNER, NAME_, OWNER_NAME) values (1, 1, '标准样式', '销售单')"));
    // With saving switched on, a script that ran would leave upgrade.sql in the home; its absence
    // is checked below.
    ServerObject().SetSaveUpgradeSQL(true);
    // A text already in the log shows both that nothing is added and that the log is not cleared.
    QString log = QStringLiteral("earlier");
    EXPECT_TRUE(UpgradeDatabase(templateFile, demo, nullptr, log));
    EXPECT_EQ(log, QStringLiteral("earlier"));
    EXPECT_FALSE(QFile::exists(HomeFile(QStringLiteral("upgrade.sql"))));
    EXPECT_EQ(Count(demo, QStringLiteral("select count(*) from PRINTSTYLES where ID_ = 1")), 0);
    // A missing profile file is raised as an error, not returned as false.
    EXPECT_EQ(Raised([&] { UpgradeDatabase(templateFile, HomeFile(QStringLiteral("Data/none.wdb")), nullptr, log); }),
              QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
}

TEST_F(Upgrade, RepeatedBillCodesAreRenumberedOrphanExtrasRemovedAndTheTemplatesCaptionsTaken)
{
    const QString profile = OlderDemo(QStringLiteral("Codes.WDB"));
    // The first bill of a code keeps it and the later ones get the next free number. For "A", bill
    // 21 stays, 22 skips "A-2" because bill 24 has it and becomes "A-3", and 23 becomes "A-4". For
    // "B", bill 26 gets "B-2" at once. "C" is not repeated and stays.
    const QList<std::pair<int, const char *>> bills = {{21, "A"}, {22, "A"}, {23, "A"}, {24, "A-2"},
                                                       {25, "B"}, {26, "B"}, {27, "C"}};
    for (const auto &[id, code] : bills)
        Execute(profile, QStringLiteral("insert into BILL (ID_, CODE_, BILLTYPE_ID, BILLSTATUS) values (%1, '%2', 41, 0)")
                             .arg(id)
                             .arg(QLatin1String(code)));
    // This extra belongs to bill 21 and must survive; the next one names bill 999, which is not
    // there, and must go.
    Execute(profile, QStringLiteral("insert into BILLEXTRA (ID_, BILL_ID) values (1, 21)"));
    Execute(profile, QStringLiteral("insert into BILLEXTRA (ID_, BILL_ID) values (2, 999)"));
    // The shipped captions file holds the template's rows: they replace the
    // profile's own.
    Execute(profile, QStringLiteral("insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (5, 'BILL', 'CODE_', '单号')"));
    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, profile, nullptr, log)) << log.toStdString();

    QStringList codes;
    TestSupport::Database db(profile);
    TIBCQuery q(db.Connection());
    // Ordered by ID_, so the codes line up with the bills as they were inserted.
    q.SetSQL(QStringLiteral("select CODE_ from BILL where ID_ between 21 and 27 order by ID_"));
    for (q.Open(); !q.Eof(); q.Next())
        codes << q.Field(0).AsString();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("A"), QStringLiteral("A-3"), QStringLiteral("A-4"), QStringLiteral("A-2"),
                                  QStringLiteral("B"), QStringLiteral("B-2"), QStringLiteral("C")}));
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from BILLEXTRA")), 1);
    // The profile's own caption is gone, not kept beside the template's.
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from REPORT_ALIASES where ID_ = 5")), 0);
    const QStringList captions = Captions(shipped);
    // Without this the comparison at the end would also hold for two empty lists.
    EXPECT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.contains(QStringLiteral("3101|PRINT_GOODS|CODE_|商品编号|1")));
    EXPECT_EQ(Captions(profile), captions);
}

TEST_F(Upgrade, TheTemplatesCaptionsReplaceTheProfiles)
{
    const QString profile = OlderDemo(QStringLiteral("Aliases.WDB"));
    Execute(profile, QStringLiteral("insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (5, 'BILL', 'CODE_', '单号')"));
    // A captions file with a single row takes the place of the shipped one, so the result can be
    // told from the shipped captions.
    WriteFile(HomeFile(QStringLiteral("Template/aliases.sql")),
              "insert into REPORT_ALIASES (ID_, TABLENAME, FIELDNAME, CAPTION) values (7, 'BILL', 'BILLDATE', '日期');\n");
    QString log;
    ASSERT_TRUE(UpgradeDatabase(templateFile, profile, nullptr, log)) << log.toStdString();
    // list() joins the captions of all rows, so one bare caption proves that a single row is left
    // and that it is the file's.
    EXPECT_EQ(Value(profile, QStringLiteral("select list(CAPTION) from REPORT_ALIASES")).toString(), QStringLiteral("日期"));
}

TEST_F(Upgrade, ASecondUpgradeWhileOneRunsIsRefused)
{
    const QString older = OlderDemo(QStringLiteral("First.WDB"));
    const QString other = OlderDemo(QStringLiteral("Second.WDB"));
    QString refusal;
    bool asked = false;
    // The callback runs in the middle of the first upgrade, which is how the second call is made
    // while the first is still at work, without a second thread.
    const TProgressUpdateEvent progress = [&](QObject *, int, int) {
        // Progress can be reported many times. The flag is set before the nested call, so the
        // second upgrade is tried just once.
        if (asked)
            return;
        asked = true;
        QString log;
        refusal = Raised([&] { UpgradeDatabase(templateFile, other, nullptr, log); });
    };
    QString log;
    // The first upgrade must still succeed after the refusal inside its callback.
    ASSERT_TRUE(UpgradeDatabase(templateFile, older, progress, log));
    EXPECT_EQ(refusal, QStringLiteral("正在升级另一个账套，请等它完成后再升级！"));
    // The refused profile keeps its old version, so the refusal came before any upgrade of it.
    EXPECT_EQ(Version(other), QStringLiteral("1.0.0.0"));
}

// The print-style merge on fixture rows of a template copy and a profile.
TEST_F(Upgrade, TheStandardPrintStylesAreMerged)
{
    const QString templ = CopyFile(shipped, HomeFile(QStringLiteral("Data/StyleTemplate.wdb")));
    const QString profile = CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), HomeFile(QStringLiteral("Data/Styles.WDB")));
    // The fixture's rows alone, without the template's own styles.
    for (const QString &file : {templ, profile})
        for (const char *table : {"PRINTSTYLES", "PRINTBARCODESTYLES"})
            Execute(file, QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // The five values are put in together by one arg call, so a value is not searched for further
    // markers. The dates are fixed, which lets the checks tell a copied date from a new one.
    const QString insert = QStringLiteral(
        "insert into PRINTSTYLES (ID_, CD_, MD_, OWNER, NAME_, ISDEFAULT, OWNER_NAME, ISENDLESS, PRINTBLANKLINE, PAGESUM, STYLE)"
        " values (%1, timestamp '2020-01-02 03:04:05', timestamp '2021-01-02 03:04:05', %2, '%3', 0, '%4', 1, 0, 1, '%5')");
    // One row for each outcome: the first is a standard style the profile already has, the second
    // belongs to the profit and loss statement, the third is missing in the profile, and the
    // fourth bears a name that is not a standard style's.
    for (const QStringList &row : {QStringList{"1", "100", "标准样式", "销售单", "T1"},
                                   QStringList{"2", "200", "标准样式", "损益表", "T2"},
                                   QStringList{"3", "300", "标准样式(财务)", "采购单", "T3"},
                                   QStringList{"4", "400", "我的样式", "库存单", "T4"}})
        Execute(templ, insert.arg(row[0], row[1], row[2], row[3], row[4]));
    // Rows 11 and 12 share owner and name, to show which of two equals the merge touches. Rows 10
    // and 13 hold layouts that must stay.
    for (const QStringList &row : {QStringList{"10", "100", "标准样式", "销售单", "user"},
                                   QStringList{"11", "200", "标准样式", "损益表", "old"},
                                   QStringList{"12", "200", "标准样式", "损益表", "old2"},
                                   QStringList{"13", "400", "我的样式", "库存单", "mine"}})
        Execute(profile, insert.arg(row[0], row[1], row[2], row[3], row[4]));
    // Bar code styles have no owner here; this row meets the profile's row 10 by name alone. Its
    // null quantity must not replace the 9 over there.
    Execute(templ, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, BARCODETYPEID, PLUSRULE, QTYKIND, QTY, STYLE)"
                                  " values (1, '标准样式', 3, 'AB', 2, null, 'B1')"));
    // Missing in the profile, with two null columns, to see that a new row takes nulls over as
    // nulls.
    Execute(templ, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, BARCODETYPEID, PLUSRULE, QTYKIND, QTY, STYLE)"
                                  " values (2, '标准样式(财务)', null, null, 1, 5, 'B2')"));
    Execute(profile, QStringLiteral("insert into PRINTBARCODESTYLES (ID_, NAME_, QTY, STYLE) values (10, '标准样式', 9, 'mine')"));

    TqzPrintStyleCompare(templ, profile).Execute();
    TqzBarCodePrintStyleCompare(templ, profile).Execute();

    TestSupport::Database db(profile);
    // Reads one layout; the cast returns it as plain text that can be compared with the short
    // fixture values.
    const auto style = [&](const QString &where) {
        return QString::fromUtf8(db.Value(QStringLiteral("select cast(STYLE as varchar(100)) from PRINTSTYLES where ") + where)
                                     .toByteArray());
    };
    EXPECT_EQ(style(QStringLiteral("ID_ = 10")), QStringLiteral("user")) << "another owner keeps the user's layout";
    EXPECT_EQ(style(QStringLiteral("ID_ = 11")), QStringLiteral("T2")) << "a financial statement takes the template's";
    EXPECT_EQ(style(QStringLiteral("ID_ = 12")), QStringLiteral("old2")) << "only the first row of a key";
    // The row was inserted with a date in 2021, so a later one shows that replacing the layout
    // also renews the modification time.
    EXPECT_GT(db.Value(QStringLiteral("select MD_ from PRINTSTYLES where ID_ = 11")).toDateTime(),
              QDateTime(QDate(2022, 1, 1), QTime()));
    EXPECT_EQ(style(QStringLiteral("ID_ = 13")), QStringLiteral("mine"));
    // Still one row: the template's style of that name was neither merged nor added.
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from PRINTSTYLES where NAME_ = '我的样式'")), 1);
    TIBCQuery added(db.Connection());
    // Owner 300 occurs only in the template's rows, so what is found here was added by the merge.
    added.SetSQL(QStringLiteral("select ID_, OWNER_NAME, NAME_, ISDEFAULT, CD_, MD_, ISENDLESS, PAGESUM from PRINTSTYLES"
                                " where OWNER = 300"));
    added.Open();
    ASSERT_FALSE(added.Eof());
    // The template's own id 3 is not taken over, as it could clash with a row of the profile.
    EXPECT_GE(added.Field(0).AsLargeInt(), 1000000) << "a new id from GEN_QUILLMERE_ID";
    EXPECT_EQ(added.Field(1).AsString(), QStringLiteral("采购单"));
    EXPECT_EQ(added.Field(2).AsString(), QStringLiteral("标准样式(财务)"));
    // The template's row has 0 here; a style that is added becomes the default.
    EXPECT_EQ(added.Field(3).AsInteger(), 1);
    EXPECT_EQ(added.Field(4).AsDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // An added row keeps the template's dates, unlike a replaced layout, which gets a new
    // modification time.
    EXPECT_EQ(added.Field(5).AsDateTime(), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(added.Field(6).AsInteger(), 1);
    EXPECT_EQ(added.Field(7).AsInteger(), 1);
    added.Close();

    // The layout is the template's now, while the quantity checked next remains the profile's.
    EXPECT_EQ(db.Value(QStringLiteral("select cast(STYLE as varchar(100)) from PRINTBARCODESTYLES where ID_ = 10")).toByteArray(),
              QByteArray("B1"));
    // The query selects a column and no count, so the result is the value of QTY, not a number of
    // rows.
    EXPECT_EQ(db.Count(QStringLiteral("select QTY from PRINTBARCODESTYLES where ID_ = 10")), 9);
    TIBCQuery barcode(db.Connection());
    // Only row 10 was there before, so any other row came from the template.
    barcode.SetSQL(QStringLiteral("select NAME_, ISDEFAULT, BARCODETYPEID, PLUSRULE, QTYKIND, QTY from PRINTBARCODESTYLES"
                                  " where ID_ <> 10"));
    barcode.Open();
    ASSERT_FALSE(barcode.Eof());
    EXPECT_EQ(barcode.Field(0).AsString(), QStringLiteral("标准样式(财务)"));
    EXPECT_EQ(barcode.Field(1).AsInteger(), 1);
    // Null has to stay null, since a 0 or an empty text would be a value the template never set.
    EXPECT_TRUE(barcode.Field(2).IsNull());
    EXPECT_TRUE(barcode.Field(3).IsNull());
    EXPECT_EQ(barcode.Field(4).AsInteger(), 1);
    EXPECT_EQ(barcode.Field(5).AsInteger(), 5);
}
