/*
 * Checks the in-memory model of one database side, TObjs, without connecting to a server. The
 * tests fill a side through FixtureBuilder or by hand and then read back its keys, dependency
 * links, merged grants or exported script. The dialect set on the side decides how names are keyed
 * and found, so it is set before objects are filed. BuildSample fills a Firebird side for the two
 * export tests, whose expected scripts have to be changed along with it.
 */
#include "FixtureBuilder.h"
#include "dbcCustomSQLExec.h"
#include "NoMessageBox.h"
#include "qzAdminPassword.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Text;

// Returns the keys in list order, so comparing the result checks the sorting as well as the
// content.
QStringList Keys(const TObjList &list)
{
    QStringList keys;
    for (int i = 0; i < list.Count(); ++i)
        keys << list.Key(i);
    return keys;
}

// The script as one text with LF line ends.
QString Joined(const QStringList &lines)
{
    // The sample's procedure and trigger bodies contain CRLF while the expected texts are written
    // with LF. Without the replacement the comparisons would fail on line ends alone.
    QString text = lines.join(u'\n');
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

using dbcObjsTest = NoMessageBox;

// Keys order by UTF-16 code units as the Firebird catalogue does. Where the
// side's server finds a name in any case (SQL Server by its default
// collation, ASE of a case-insensitive sort order) names equal after folding
// are one key, found in any case and kept as first written; a SQL Server
// database of a case-sensitive collation and ASE's default (binary) sort
// order tell them apart.
TEST_F(dbcObjsTest, KeysOrderAndCaseRulePerDialect)
{
    // Given out of order on purpose. By code unit $ is 0x24, 1 is 0x31, A is 0x41, _ is 0x5F and a
    // is 0x61, which gives T, T$, T1, TA, T_A, ta. A comparison by locale or without case would
    // order them otherwise.
    const char *names[] = {"ta", "T_A", "TA", "T1", "T$", "T"};
    TObjs firebird;
    firebird.SetDatabaseType(dbInterBase);
    FixtureBuilder fb(firebird);
    for (const char *n : names)
        fb.Table(n, {Col("ID", iftInteger)});
    EXPECT_EQ(Keys(firebird.Tables()), (QStringList{"T", "T$", "T1", "TA", "T_A", "ta"}));
    EXPECT_EQ(firebird.GetTable(Text("ta"))->ObjName, Text("ta"));
    // With T_A, TA and ta all filed, a lookup in a third spelling still finds nothing: Firebird
    // keys match by exact case.
    EXPECT_EQ(firebird.GetTable(Text("Ta")), nullptr);

    // Each row is a dialect, its case-sensitivity option and whether Ta and TA are then expected
    // to be one key.
    const struct
    {
        TDatabaseType db;
        bool caseSensitiveOption;
        bool oneKey;
    } rows[] = {{dbMSSQL, false, true}, {dbMSSQL, true, false}, {dbSybaseASE, true, false}, {dbSybaseASE, false, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.db) << " case-sensitive " << r.caseSensitiveOption);
        TObjs side;
        // The option is set for both dialects in every row, before any table is filed, so both
        // tables are keyed under the same rule.
        side.MSSQLServerOptions.MSSQLCompareOptions()->CaseSensitiveIdentifiers = r.caseSensitiveOption;
        side.ASEServerOptions.ASECompareOptions()->CaseSensitiveIdentifiers = r.caseSensitiveOption;
        side.SetDatabaseType(r.db);
        FixtureBuilder b(side);
        ASSERT_NE(b.Table("Ta", {Col("ID", iftInteger)}), nullptr);
        // Table gives null when the key is already taken. With one key the second table is refused
        // and the first spelling stays; otherwise both are filed.
        EXPECT_EQ(b.Table("TA", {Col("ID", iftInteger)}) == nullptr, r.oneKey);
        EXPECT_EQ(side.SameName(Text("Ta"), Text("tA")), r.oneKey);
        ASSERT_NE(side.GetTable(Text("Ta")), nullptr);
        EXPECT_EQ(side.GetTable(Text("Ta"))->ObjName, Text("Ta"));
        EXPECT_EQ(side.GetTable(Text("ta")) != nullptr, r.oneKey);
        // A table's columns are found as its name is.
        EXPECT_EQ(side.GetTable(Text("Ta"))->Fields.Find(Text("id")) != nullptr, r.oneKey);
    }
}

TEST_F(dbcObjsTest, KeyIsBareForFirebirdAndSchemaQualifiedForMSSQL)
{
    TObjs firebird;
    firebird.SetDatabaseType(dbInterBase);
    auto fbTable = FixtureBuilder(firebird).Table("GOODS", {Col("ID", iftInteger)});
    // The schema is set even though Firebird has none in its names, to show that the dialect, and
    // not an empty schema, keeps the key bare.
    fbTable->Schema = Text("dbo");
    EXPECT_EQ(fbTable->ObjKeyDef(), Text("GOODS"));

    TObjs mssql;
    mssql.SetDatabaseType(dbMSSQL);
    // This table is never filed in the side. It needs the side as its owner, from which the key
    // takes the dialect.
    TTblData table(&mssql);
    table.SetSchema(Text("dbo"));
    table.SetObjName(Text("Goods"));
    EXPECT_EQ(table.ObjName, Text("Goods")) << "kept as written";
    EXPECT_EQ(table.ObjKeyDef(), Text("dbo.Goods"));
}

TEST_F(dbcObjsTest, FilingAnObjectOfNoKindIsReported)
{
    TObjs side;
    // AddObj takes the column over even when it refuses it, so the test must neither delete it nor
    // use it afterwards.
    TFldData *column = new TFldData(&side);
    EXPECT_FALSE(side.AddObj(column, true)) << "no extractor bound: nothing reported, the column freed";
}

// A view's dependency on a table column becomes a link to that column; a
// table's dependency on a key through one column also binds the column; a
// procedure has no columns.
TEST_F(dbcObjsTest, LinkDependRedirections)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    FixtureBuilder fb(side);
    TTblData *goods = fb.Table("GOODS", {Col("ID", iftInteger), Col("NAME", iftVarchar, 40)});
    TViwData *view = fb.View("V_GOODS", {"NAME"}, "SELECT NAME FROM GOODS", {});
    TPrcData *proc = fb.Procedure("P_GOODS", {}, {}, "BEGIN END");
    // Made by hand with a name and a type only, since the test needs it as the target of a link.
    // The side owns it once it is added.
    TCtrData *key = new TCtrData(&side);
    key->SetObjName(Text("PK_GOODS"));
    key->SetCtType(ctPKey);
    side.AddObj(key, true);

    // The link ends at the column object itself, so its FieldName is empty. It is entered at both
    // ends: in DependsOn of the view and in UsedBy of the column.
    side.LinkDepend(view, goods, Text("NAME"));
    ASSERT_EQ(view->DependsOn.size(), 1u);
    TFldData *name = goods->Fields.Find(Text("NAME"));
    EXPECT_EQ(view->DependsOn[0]->DependObj, name);
    EXPECT_EQ(view->DependsOn[0]->FieldName, QString());
    ASSERT_EQ(name->UsedBy.size(), 1u);
    EXPECT_EQ(name->UsedBy[0]->DependObj, view);

    side.LinkDepend(view, goods, Text("NAME"));
    EXPECT_EQ(view->DependsOn.size(), 1u) << "the same link twice is one link";
    EXPECT_EQ(name->UsedBy.size(), 1u);

    side.LinkDepend(view, goods, Text("PRICE"));
    EXPECT_EQ(view->DependsOn.size(), 1u) << "a column the table lacks gives no link";

    // One call makes two links, from the table to the key and from the column ID to the key, which
    // is why the key is then used by 2.
    side.LinkDepend(goods, key, Text("ID"));
    TFldData *id = goods->Fields.Find(Text("ID"));
    ASSERT_EQ(goods->DependsOn.size(), 1u);
    EXPECT_EQ(goods->DependsOn[0]->DependObj, key);
    ASSERT_EQ(id->DependsOn.size(), 1u);
    EXPECT_EQ(id->DependsOn[0]->DependObj, key);
    EXPECT_EQ(key->UsedBy.size(), 2u);

    // The column name is dropped because a procedure has no columns to bind, but the link to the
    // procedure itself is still made. It joins the one to NAME, giving 2.
    side.LinkDepend(view, proc, Text("ANY"));
    ASSERT_EQ(view->DependsOn.size(), 2u);
    EXPECT_EQ(view->DependsOn[1]->DependObj, proc);
    EXPECT_EQ(view->DependsOn[1]->FieldName, QString());
    EXPECT_EQ(view->DependsOn[1]->ObjCode, ocProcedure);

    // Takes the procedure out of the lists of those that depend on it; the view keeps its link to
    // the column NAME.
    side.RemoveDepend(proc);
    EXPECT_EQ(view->DependsOn.size(), 1u);
}

TEST_F(dbcObjsTest, GrantsMergeAndSort)
{
    TObjs side;
    side.SetDatabaseType(dbInterBase);
    FixtureBuilder fb(side);
    TGntData *select = fb.Grant({gntSelect}, "GOODS", 0, "CLERK");
    ASSERT_NE(select, nullptr);
    // A null result means that the privileges went into the grant already filed, so the pointer
    // from the first call shows the change.
    EXPECT_EQ(fb.Grant({gntUpdate}, "GOODS", 0, "CLERK"), nullptr) << "merged: privileges united";
    EXPECT_EQ(select->Privileges, (TGrantPrivilegeSet{gntSelect, gntUpdate}));
    EXPECT_EQ(select->Def(), Text("GRANT SELECT, UPDATE ON GOODS TO CLERK"));

    TGntData *cols = fb.Grant({gntUpdate}, "PARTNER", 0, "CLERK", {"NAME"});
    ASSERT_NE(cols, nullptr);
    // Same privilege, object and grantee, so the column lists are united without duplicates: NAME
    // with PHONE, NAME gives NAME, PHONE.
    EXPECT_EQ(fb.Grant({gntUpdate}, "PARTNER", 0, "CLERK", {"PHONE", "NAME"}), nullptr) << "merged: columns united";
    EXPECT_EQ(cols->Columns, (QStringList{"NAME", "PHONE"}));
    EXPECT_NE(fb.Grant({gntReferences}, "PARTNER", 0, "CLERK", {"CODE"}), nullptr)
        << "other privileges with columns: a grant of its own";
    EXPECT_NE(fb.Grant({gntSelect}, "GOODS", 0, "CLERK", {"ID"}), nullptr) << "one with columns, one without";
    // Six calls leave four grants: the merged one on GOODS, the merged UPDATE on PARTNER, the
    // REFERENCES on CODE and the SELECT on the column ID.
    EXPECT_EQ(side.Grants().Count(), 4);

    // The keys are stale once a merge changed a grant's text; sorting keys
    // every grant again.
    EXPECT_FALSE(Keys(side.Grants()).contains(select->Def()));
    // Must follow the last merge, as a later one would make a key stale again.
    side.SortGrants();
    const QStringList keys = Keys(side.Grants());
    EXPECT_TRUE(keys.contains(Text("GRANT SELECT, UPDATE ON GOODS TO CLERK")));
    EXPECT_TRUE(keys.contains(Text("GRANT UPDATE (NAME, PHONE) ON PARTNER TO CLERK")));
    // The expected order is worked out with the plain QString comparison, which goes by code
    // units, so no list has to be kept by hand.
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    EXPECT_EQ(keys, sorted);
}

// One side of every kind the export writes, with a quoted name.
void BuildSample(TObjs &side)
{
    // The options below feed the head of the exported script: the character set appears in SET
    // NAMES and CREATE DATABASE, and the database name as the path. No file is opened at that
    // path.
    side.SetDatabaseType(dbInterBase);
    side.IBServerOptions.SetServerVersion(st_FireBird_2x);
    side.IBServerOptions.SetDbCharSet(Text("GBK"));
    side.ConnectionOptions.DatabaseName = Text("/srv/qz/Data/Demo.wdb");
    FixtureBuilder fb(side);
    // The column a"b needs quotes, and its inner quote is doubled in the script: "a""b". The
    // description of NAME comes out as a COMMENT ON statement after the table.
    fb.Table("GOODS", {Col("ID", iftBigInt).NotNull(), Col("NAME", iftVarchar, 60).Describe("goods name"),
                       Col("PRICE", iftNumeric).Numeric(18, 4).Default("0"), Col("a\"b", iftInteger)});
    // AMOUNT is given a numeric type here, but a computed column is exported with its expression
    // alone.
    fb.Table("BILL", {Col("ID", iftBigInt).NotNull(), Col("GOODS_ID", iftBigInt),
                      Col("AMOUNT", iftNumeric).Numeric(18, 2).ComputedBy("(QTY * PRICE)")});
    fb.Key("PK_GOODS", "GOODS", {"ID"});
    fb.ForeignKey("FK_BILL_GOODS", "BILL", {"GOODS_ID"}, "GOODS", {"ID"});
    fb.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
    fb.Generator("GEN_QUILLMERE_ID");
    fb.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS", {"ID", "NAME"}}});
    fb.Procedure("P_PRICE", {Col("GOODSID", iftBigInt)}, {Col("PRICE", iftNumeric).Numeric(18, 4)},
                 "BEGIN\r\n  SELECT PRICE FROM GOODS WHERE ID = :GOODSID INTO :PRICE;\r\n  SUSPEND;\r\nEND",
                 {{"GOODS", {"ID", "PRICE"}}});
    fb.Procedure("P_TOUCH", {}, {}, "BEGIN\r\n  EXIT;\r\nEND");
    // The numbers 1 and 3 are what the expected script shows as BEFORE INSERT and BEFORE UPDATE.
    fb.Trigger("TR_BILL_BI", "BILL", 1, "AS\r\nBEGIN\r\n  NEW.ID = GEN_ID(GEN_QUILLMERE_ID, 1);\r\nEND");
    fb.Trigger("TR_GOODS_BU", "GOODS", 3, "AS\r\nBEGIN\r\n  EXECUTE PROCEDURE P_TOUCH;\r\nEND", {{"P_TOUCH"}});
    // Filed with SELECT first, yet exported with EXECUTE first, because the grants are written in
    // the order of their text.
    fb.Grant({gntSelect}, "GOODS", 0, "CLERK");
    fb.Grant({gntExecute}, "P_PRICE", 5, "CLERK");
}

TEST_F(dbcObjsTest, ExtractMetadataOfAFirebirdSide)
{
    TObjs side;
    BuildSample(side);
    QStringList lines;
    side.ExtractMetadata(lines);
    // The whole script is compared, blank lines and trailing spaces included, so an editor that
    // strips the space after AS or POSITION 0 breaks the test. BILL comes before GOODS although it
    // was filed later, since tables are written in key order. The foreign key follows the primary
    // key it refers to.
    EXPECT_EQ(Joined(lines).toStdString(), std::string(R"(SET NAMES GBK;

SET SQL DIALECT 3;

CREATE DATABASE '/srv/qz/Data/Demo.wdb'
 USER 'SYSDBA'  DEFAULT CHARACTER SET GBK;




CREATE TABLE BILL(ID BIGINT NOT NULL,
GOODS_ID BIGINT,
AMOUNT COMPUTED BY (QTY * PRICE));

CREATE TABLE GOODS(ID BIGINT NOT NULL,
NAME VARCHAR(60),
PRICE NUMERIC(18,4) DEFAULT 0,
"a""b" INTEGER);

COMMENT ON COLUMN GOODS.NAME IS
'goods name';

CREATE INDEX IX_GOODS_NAME ON GOODS(NAME);
/* PK_GOODS */
ALTER TABLE GOODS ADD CONSTRAINT PK_GOODS PRIMARY KEY (ID);

/* FK_BILL_GOODS */
ALTER TABLE BILL ADD CONSTRAINT FK_BILL_GOODS FOREIGN KEY (GOODS_ID) REFERENCES GOODS (ID);


CREATE GENERATOR GEN_QUILLMERE_ID;

CREATE VIEW V_GOODS(
ID,
NAME)
 AS 
SELECT ID, NAME FROM GOODS;

SET TERM ^ ;

CREATE PROCEDURE P_PRICE(GOODSID BIGINT)
 RETURNS(PRICE NUMERIC(18,4))
 AS
BEGIN
  SELECT PRICE FROM GOODS WHERE ID = :GOODSID INTO :PRICE;
  SUSPEND;
END
^

CREATE PROCEDURE P_TOUCH AS
BEGIN
  EXIT;
END
^

SET TERM ; ^

SET TERM ^ ;

CREATE TRIGGER TR_BILL_BI FOR BILL
ACTIVE BEFORE INSERT POSITION 0 
AS
BEGIN
  NEW.ID = GEN_ID(GEN_QUILLMERE_ID, 1);
END
^

CREATE TRIGGER TR_GOODS_BU FOR GOODS
ACTIVE BEFORE UPDATE POSITION 0 
AS
BEGIN
  EXECUTE PROCEDURE P_TOUCH;
END
^

SET TERM ; ^



GRANT EXECUTE ON PROCEDURE P_PRICE TO CLERK;
GRANT SELECT ON GOODS TO CLERK;
)"));
    // The script switches the terminator to ^ around the bodies; the side has to end with its own
    // one again.
    EXPECT_EQ(side.Terminator, Text(";"));
    // One switch for the procedures and one for the triggers, not one for each body.
    EXPECT_EQ(lines.filter(Text("SET TERM ^ ;")).size(), 2);
    EXPECT_FALSE(Joined(lines).contains(Text("PASSWORD")));
    // The setting is udSysTables, yet the script describes the column by COMMENT ON. The export
    // changes the mode while it runs and has to put it back.
    EXPECT_EQ(side.IBServerOptions.IBCompareOptions()->UpdateDescriptionMode, udSysTables) << "restored";
}

TEST_F(dbcObjsTest, ExtractTable)
{
    TObjs side;
    BuildSample(side);
    QStringList missing;
    side.ExtractTable(missing, Text("PARTNER"), AllCmpObjects, true);
    // A table that is not found is reported as an SQL comment within the script, so the output can
    // still be run.
    EXPECT_EQ(missing, QStringList{Text("/* Table \"PARTNER\" not found */")});

    QStringList goods;
    side.ExtractTable(goods, Text("GOODS"), AllCmpObjects, false);
    // Exported alone, the table brings its key, index and trigger, but neither its grant nor the
    // foreign key of BILL that refers to it. Unlike in the full export, the key comes before the
    // index and no comment names it.
    EXPECT_EQ(Joined(goods).toStdString(), std::string(R"(CREATE TABLE GOODS(ID BIGINT NOT NULL,
NAME VARCHAR(60),
PRICE NUMERIC(18,4) DEFAULT 0,
"a""b" INTEGER);

COMMENT ON COLUMN GOODS.NAME IS
'goods name';



ALTER TABLE GOODS ADD CONSTRAINT PK_GOODS PRIMARY KEY (ID);


CREATE INDEX IX_GOODS_NAME ON GOODS(NAME);


SET TERM ^ ;

CREATE TRIGGER TR_GOODS_BU FOR GOODS
ACTIVE BEFORE UPDATE POSITION 0 
AS
BEGIN
  EXECUTE PROCEDURE P_TOUCH;
END
^

SET TERM ; ^)"));
}

TEST_F(dbcObjsTest, ConnectionOfASide)
{
    // The setting is shared by the whole process, so it is put back at once. The side keeps the
    // value it read when constructed, which is why the check still holds after the restore.
    const QString old = qzAdminPassword();
    qzSetAdminPassword(Text("site secret"));
    TObjs firebird;
    qzSetAdminPassword(old);
    EXPECT_EQ(firebird.ConnectionOptions.UserName, Text("SYSDBA"));
    EXPECT_EQ(firebird.ConnectionOptions.Password, Text("site secret")) << "the setting, not a literal";
    firebird.SetDatabaseType(dbInterBase);
    firebird.ConnectionOptions.DatabaseName = Text("/srv/a.fdb");
    EXPECT_TRUE(firebird.DbConnectStr().startsWith(Text("CONNECT '/srv/a.fdb'")));
    TObjs mssql;
    mssql.SetDatabaseType(dbMSSQL);
    mssql.ConnectionOptions.DatabaseName = Text("a");
    // For this dialect no connect statement is made, and the result is empty even with a database
    // name set.
    EXPECT_EQ(mssql.DbConnectStr(), QString());
}

} // namespace
