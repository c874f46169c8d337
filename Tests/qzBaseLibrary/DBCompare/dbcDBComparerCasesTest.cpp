// The comparer's case table: each row builds a master and a target side,
// compares them (once, or in the upgrade's passes) and compares the script
// with cases/<name>.expected. With DBC_WRITE_CASES set the files are
// written from the results instead, for review. Each script also runs on an
// embedded Firebird database made from the target side, whose tables then
// have the master's columns in the master's order.
#include "CatalogueRead.h"
#include "ComparerFixture.h"
#include "EngineCheck.h"
#include "NoMessageBox.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "TestDatabase.h"
#include "TestFolders.h"
#include "TestText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace dbcTest;
using TestSupport::Text;

// The profile upgrade's first pass: everything but foreign keys and
// descriptions.
const TCmpObjSetType kUpgradeFirstPass = AllCmpObjects - TCmpObjSetType{coForeignKey, coDescription};

// Rows give the members by position, so a row that sets a late one spells out those before it:
// "{AllCmpObjects}, true, true, true" is there to reach conversion. Members can't be reordered
// without changing the rows. ScriptMatchesTheCaseFile looks at neither converges nor runs. A false
// runs skips the engine tests, and a false converges skips the comparison of the result with the
// master.
struct Case
{
    // Serves as the stem of the expected file and as the suffix of the test's name, so it must be
    // unique and hold letters, digits and underscores alone, as googletest demands of parameter
    // names.
    const char *name;
    // Builds the side the script should lead to. The type has to hold captures, since
    // ForeignKeyOnOds hands over a lambda that carries its structure number.
    Fill master;
    // Builds the side the script starts from. The engine tests make a real database out of it
    // before the script runs.
    Fill target;
    // One comparison per entry.
    std::vector<TCmpObjSetType> passes = {AllCmpObjects};
    // After the passes the target's tables are the master's.
    bool converges = true;
    // The script runs on the engine (false for texts the engine refuses).
    bool runs = true;
    // AllowDataTypeConversion.
    bool conversion = false;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing test would show the row as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The partners and bills of every key case; the master alone has the
// bill's foreign key.
void PartnerAndBill(FixtureBuilder &b)
{
    // PARTNER_ID may be NULL. The engine test writes a row with nothing but ID = 1 into BILL, so
    // PARTNER_ID stays NULL there and a foreign key added later finds no value without a partner.
    b.Table("PARTNER", {IdCol()});
    b.Table("BILL", {IdCol(), Col("PARTNER_ID", iftInteger)});
    // A foreign key needs a primary or unique key on the columns it refers to. Having this one on
    // both sides leaves the foreign key as the sole difference in the cases built on it.
    b.Key("PK_PARTNER", "PARTNER", {"ID"});
}

// A foreign key with a referential action added on a target database of
// on-disk structure Ods.
Case ForeignKeyOnOds(const char *name, int ods)
{
    // The members after the two fills keep their defaults: one pass over all kinds, converging,
    // run on the engine, no data type conversion.
    return {name,
            [](FixtureBuilder &b) {
                // The tables and the key come first because the foreign key names them. The target
                // gets the same three objects without the key to PARTNER, so the script has to add
                // it together with its delete action.
                PartnerAndBill(b);
                b.ForeignKey("FK_BILL_PARTNER", "BILL", {"PARTNER_ID"}, "PARTNER", {"ID"})->OnDelete = udaCascade;
            },
            [ods](FixtureBuilder &b) {
                // The number is captured by value because the fill runs long after this function
                // has returned. It is set in the target's options alone. The scratch database of
                // the engine test isn't made from it, so the scripts for 8 and for 10 both have to
                // work on the engine in use.
                b.Side().IBServerOptions.DatabaseOptions()->ODSMajorVersion = ods;
                PartnerAndBill(b);
            }};
}

// Both fills start from nothing, so whatever the sides share is written twice and the difference
// between the two lambdas is what the script must deal with. A new row also needs its
// cases/<name>.expected, or ScriptMatchesTheCaseFile fails when it opens the file. The engine test
// inserts into the ID column, so a target table can't do without one.
const std::vector<Case> kCases = {
    {"new_table_computed",
     [](FixtureBuilder &b) {
         // AMOUNT is given iftUnknown because a computed column takes its type from its
         // expression. The Chinese descriptions send text outside ASCII through the script and the
         // expected file. With an empty target the whole table comes from the script.
         b.Table("ORDERLINE", {IdCol(), Col("QTY", iftInteger), Col("PRICE", iftNumeric).Numeric(18, 4),
                               Col("AMOUNT", iftUnknown).ComputedBy("(QTY * PRICE)").Describe("金额"),
                               Col("MEMO", iftVarchar, 40).Describe("备注")})
             ->Description = Text("订单行");
     },
     [](FixtureBuilder &) {}},
    {"column_added",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60).NotNull().Default("''")}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); }},
    {"column_dropped",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("OLDCODE", iftChar, 10), Col("NAME", iftVarchar, 60)}); }},
    {"columns_reordered",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60), Col("CODE", iftVarchar, 20)}); }},
    {"table_dropped",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         // Stands on the target alone, so it has no counterpart after the comparison. The engine
         // test then expects the catalogue to hold no columns for OLDLOG.
         b.Table("OLDLOG", {IdCol(), Col("TEXT", iftVarchar, 200)});
     }},
    {"description_only",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()})->Description = Text("商品"); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     {kUpgradeFirstPass}},
    {"description_written",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()})->Description = Text("商品"); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); }},
    {"temporary_to_plain",
     [](FixtureBuilder &b) { b.Table("WORKLIST", {IdCol()}); },
     [](FixtureBuilder &b) {
         // The table differs in its kind and in its columns as well: after the script WORKLIST
         // must be a plain table with ID alone, without OLD.
         TTblData *t = b.Table("WORKLIST", {IdCol(), Col("OLD", iftInteger)});
         t->GlobalTemporary = true;
         t->OnCommit = tocDelete;
     }},
    {"plain_to_temporary_refused",
     [](FixtureBuilder &b) {
         // The opposite direction of temporary_to_plain. The row sets converges to false, so the
         // result isn't held against the master, but the script still runs on the engine and may
         // hold no statement that it refuses.
         TTblData *t = b.Table("WORKLIST", {IdCol()});
         t->GlobalTemporary = true;
         t->OnCommit = tocPreserve;
     },
     [](FixtureBuilder &b) { b.Table("WORKLIST", {IdCol()}); },
     {AllCmpObjects},
     false},
    {"upgrade_two_passes",
     [](FixtureBuilder &b) {
         // Neither side has a foreign key, so the second pass, for foreign keys alone, has none to
         // add. With two passes the expected file carries the headings "-- pass 1" and "-- pass
         // 2".
         b.Table("PARTNER", {IdCol(), Col("NAME", iftVarchar, 60)});
         b.Table("BILL", {IdCol(), Col("PARTNER_ID", iftInteger)});
     },
     [](FixtureBuilder &b) { b.Table("PARTNER", {IdCol()}); },
     {kUpgradeFirstPass, TCmpObjSetType{coForeignKey}}},
    {"foreign_keys_alone",
     [](FixtureBuilder &b) {
         // The sides differ in PARTNER's columns and in BILL, yet the pass names coForeignKey and
         // nothing else. Those differences are outside the comparison and remain, which is why
         // converges is false.
         b.Table("PARTNER", {IdCol(), Col("NAME", iftVarchar, 60)});
         b.Table("BILL", {IdCol()});
     },
     [](FixtureBuilder &b) { b.Table("PARTNER", {IdCol(), Col("OLD", iftInteger)}); },
     {TCmpObjSetType{coForeignKey}},
     false},
    {"primary_key_changed_under_foreign_key",
     [](FixtureBuilder &b) {
         b.Table("PARTNER", {IdCol()});
         b.Table("BILL", {IdCol(), Col("PARTNER_ID", iftInteger)});
         // The name of the key's index is the whole difference: the key's column and the foreign
         // key are alike on both sides. The engine doesn't let go of a primary key while a foreign
         // key refers to it, so replacing the key means taking FK_BILL_PARTNER off first and
         // putting it back with its cascade and set-null actions.
         b.Key("PK_PARTNER", "PARTNER", {"ID"})->IndexName = Text("IX_PARTNER_PK");
         TCtrData *fk = b.ForeignKey("FK_BILL_PARTNER", "BILL", {"PARTNER_ID"}, "PARTNER", {"ID"});
         fk->OnUpdate = udaCascade;
         fk->OnDelete = udaNull;
     },
     [](FixtureBuilder &b) {
         b.Table("PARTNER", {IdCol()});
         b.Table("BILL", {IdCol(), Col("PARTNER_ID", iftInteger)});
         b.Key("PK_PARTNER", "PARTNER", {"ID"});
         TCtrData *fk = b.ForeignKey("FK_BILL_PARTNER", "BILL", {"PARTNER_ID"}, "PARTNER", {"ID"});
         fk->OnUpdate = udaCascade;
         fk->OnDelete = udaNull;
     }},
    ForeignKeyOnOds("foreign_key_on_ods8", 8),
    ForeignKeyOnOds("foreign_key_on_ods10", 10),
    {"unique_and_check_added_and_dropped",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("QTY", iftInteger)});
         // The two sides have no constraint name in common. The script has to add this key and
         // CK_GOODS_QTY, and drop UQ_GOODS_ID and CK_GOODS_OLD.
         b.Key("UQ_GOODS_CODE", "GOODS", {"CODE"}, ctUnique);
         b.Key("CK_GOODS_QTY", "GOODS", {"QTY"}, ctCheck)->Body = Text("(QTY >= 0)");
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("QTY", iftInteger)});
         b.Key("UQ_GOODS_ID", "GOODS", {"ID"}, ctUnique);
         b.Key("CK_GOODS_OLD", "GOODS", {"QTY"}, ctCheck)->Body = Text("(QTY < 1000000)");
     }},
    {"index_made_inactive",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20)});
         // The index is the same on both sides but for its state. The engine test sees that state
         // because ModelEntry turns this one into "IX_GOODS_CODE INACTIVE", matching what the
         // catalogue query for indexes appends.
         b.Index("IX_GOODS_CODE", "GOODS", {"CODE"})->Active = false;
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20)});
         b.Index("IX_GOODS_CODE", "GOODS", {"CODE"});
     }},
    {"index_new_inactive_and_expression",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)});
         b.Index("IX_GOODS_CODE", "GOODS", {"CODE"})->Active = false;
         // An expression index has an empty column list and keeps its expression in Body,
         // parentheses included.
         b.Index("IX_GOODS_UPNAME", "GOODS", {})->Body = Text("(UPPER(NAME))");
     },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)}); }},
    {"index_changed_and_dropped",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)});
         // Same name as the target's index but a longer column list and another last argument, so
         // a comparison by name alone would miss the change. IX_GOODS_NAME has no counterpart here
         // and is dropped.
         b.Index("IX_GOODS_CODE", "GOODS", {"CODE", "NAME"}, true);
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)});
         b.Index("IX_GOODS_CODE", "GOODS", {"CODE"});
         b.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
     }},
    // Firebird orders a whole index: DESCENDING in its head.
    {"descending_index_added",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)});
         TIdxData *index = b.Index("IX_GOODS_CODE_DESC", "GOODS", {"CODE", "NAME"});
         index->Descending = true;
         // The model keeps the direction twice, in the index's flag and in the SortOrder of its
         // columns, and the two have to agree. 2 means descending, the value the DB2 extractor's
         // test also expects for a column marked with a minus.
         for (const auto &f : index->Flds)
             f->SortOrder = 2;
     },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("CODE", iftVarchar, 20), Col("NAME", iftVarchar, 60)}); }},
    // New columns keep their character sets while the comparison leaves
    // them out: a list of ids in ASCII is too long for the database's GBK.
    {"columns_in_their_character_sets",
     [](FixtureBuilder &b) {
         // 32000 characters take 32000 bytes in ASCII but up to 64000 in GBK at two bytes each,
         // beyond Firebird's limit of 32765 bytes for a VARCHAR. A script that left the character
         // set out would therefore fail on the engine. NewColumnsTakeTheirOwnOnTheEngine finds
         // this row by its name and expects these lengths and sets, so change them together.
         b.Table("GOODS", {IdCol(), Col("IDLIST", iftVarchar, 32000).CharSet("ASCII"),
                           Col("NOTE", iftVarchar, 20).CharSet("UTF8")});
     },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); }},
    {"generator_added_and_dropped",
     [](FixtureBuilder &b) {
         // Present on both sides, so it is neither added nor dropped. GEN_BILLCODE is the one to
         // add and GEN_OLDCODE the one to drop.
         b.Generator("GEN_QUILLMERE_ID");
         b.Generator("GEN_BILLCODE");
     },
     [](FixtureBuilder &b) {
         b.Generator("GEN_QUILLMERE_ID");
         b.Generator("GEN_OLDCODE");
     }},
    {"exceptions",
     [](FixtureBuilder &b) {
         b.Exception("E_NOSTOCK", "库存不足");
         // The exception exists on both sides with different messages, so the script has to change
         // its text. The apostrophe must be doubled inside an SQL string, which the run on the
         // engine puts to the test.
         b.Exception("E_POSTED", "Bill's already posted");
     },
     [](FixtureBuilder &b) {
         b.Exception("E_POSTED", "Bill posted");
         b.Exception("E_OLD", "old");
     }},
    {"roles_added_and_dropped",
     [](FixtureBuilder &b) { b.Role("CASHIER")->Owner = Text("SYSDBA"); },
     [](FixtureBuilder &b) { b.Role("OLDROLE"); }},
    {"grants",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("PRICE", iftInteger), Col("COST", iftInteger)});
         b.Procedure("P_SETPRICE", {}, {}, "BEGIN END");
         b.Role("CASHIER");
         b.Grant({gntSelect, gntInsert, gntUpdate, gntDelete, gntReferences}, "GOODS", 0, "CLERK");
         // An UPDATE grant limited to two columns. Its grantee is the procedure made above and not
         // a user, which GranteeType 5, Firebird's number for a procedure, says.
         TGntData *cols = b.Grant({gntUpdate}, "GOODS", 0, "P_SETPRICE", {"PRICE", "COST"});
         cols->GranteeType = 5;
         // Here the role itself is granted: the privilege set is empty and the object type is 13,
         // Firebird's number for a role. The target has the like for OLDCLERK, who loses it.
         b.Grant({}, "CASHIER", 13, "CLERK")->GrantOption = 1;
         // The target's AUDITOR already holds SELECT, so UPDATE is what is missing.
         b.Grant({gntSelect, gntUpdate}, "GOODS", 0, "AUDITOR");
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("PRICE", iftInteger), Col("COST", iftInteger)});
         b.Procedure("P_SETPRICE", {}, {}, "BEGIN END");
         b.Role("CASHIER");
         b.Grant({}, "CASHIER", 13, "OLDCLERK")->GrantOption = 1;
         b.Grant({gntSelect}, "GOODS", 0, "AUDITOR");
         // Stands on the target alone, as the engine's own grants on its system tables do; a
         // comparison that took it for an ordinary grant would revoke it. CreateTargetObjects
         // passes over it by the RDB$ at the start of the object's name.
         b.Grant({gntSelect}, "RDB$RELATIONS", 0, "PUBLIC");
     }},
    {"grant_privileges_one_by_one",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         // EXECUTE doesn't apply to a table, so the engine refuses such a grant and the row sets
         // runs to false. The case is about how the privileges are written, with and without
         // gntAll.
         b.Grant({gntSelect, gntInsert, gntUpdate, gntDelete, gntReferences, gntExecute}, "GOODS", 0, "CLERK");
         b.Grant({gntAll, gntExecute}, "GOODS", 0, "BOSS");
     },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     {AllCmpObjects},
     true,
     false},
    {"user_grants_switched_off",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         // The pass leaves coUserGrant out, so this grant isn't added and OLDCLERK's on the target
         // isn't revoked. AUDITOR's grant keeps the kind the builder gives it and isn't touched by
         // that switch here.
         b.Grant({gntSelect}, "GOODS", 0, "CLERK")->GrantKind = coUserGrant;
         b.Grant({gntInsert}, "GOODS", 0, "AUDITOR");
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         b.Grant({gntDelete}, "GOODS", 0, "OLDCLERK")->GrantKind = coUserGrant;
     },
     {AllCmpObjects - TCmpObjSetType{coUserGrant}}},
    {"procedures_new_calling_new",
     [](FixtureBuilder &b) {
         b.Procedure("P_STOCK", {Col("GOODS_ID", iftInteger)}, {Col("QTY", iftInteger)}, "BEGIN QTY = 0; END");
         // The last argument lists by hand what the body uses, here P_STOCK. Both procedures are
         // new, and P_CHECK can compile only once P_STOCK exists with its parameters.
         b.Procedure("P_CHECK", {Col("GOODS_ID", iftInteger)}, {},
                     "DECLARE Q INTEGER; BEGIN EXECUTE PROCEDURE P_STOCK(:GOODS_ID) RETURNING_VALUES :Q; END",
                     {{"P_STOCK"}});
     },
     [](FixtureBuilder &) {}},
    // A changed procedure selects from a new one: the new one's empty form
    // may be selected from until its body comes.
    {"procedure_changed_selects_from_new",
     [](FixtureBuilder &b) {
         b.Procedure("P_STOCK", {Col("GOODS_ID", iftInteger)}, {Col("QTY", iftInteger)},
                     "BEGIN QTY = :GOODS_ID; SUSPEND; END");
         b.Procedure("P_TOTAL", {}, {Col("QTY", iftInteger)},
                     "BEGIN FOR SELECT QTY FROM P_STOCK(1) INTO :QTY DO SUSPEND; END", {{"P_STOCK"}});
     },
     [](FixtureBuilder &b) {
         b.Procedure("P_TOTAL", {}, {Col("QTY", iftInteger)}, "BEGIN QTY = 0; SUSPEND; END");
     }},
    {"procedure_params_changed_under_caller",
     [](FixtureBuilder &b) {
         // The added parameter changes how the procedure is called: P_SUM passes one argument on
         // the target and two on the master. Neither body of P_SUM compiles against the other form
         // of P_PRICE, so the two can't simply be altered one after the other.
         b.Procedure("P_PRICE", {Col("GOODS_ID", iftInteger), Col("QTY", iftInteger)},
                     {Col("PRICE", iftNumeric).Numeric(18, 4)}, "BEGIN PRICE = :QTY; SUSPEND; END");
         b.Procedure("P_SUM", {Col("BILL_ID", iftInteger)}, {},
                     "DECLARE P NUMERIC(18, 4); BEGIN SELECT PRICE FROM P_PRICE(:BILL_ID, 1) INTO :P; END",
                     {{"P_PRICE"}});
     },
     [](FixtureBuilder &b) {
         b.Procedure("P_PRICE", {Col("GOODS_ID", iftInteger)}, {Col("PRICE", iftNumeric).Numeric(18, 4)},
                     "BEGIN PRICE = 0; SUSPEND; END");
         b.Procedure("P_SUM", {Col("BILL_ID", iftInteger)}, {},
                     "DECLARE P NUMERIC(18, 4); BEGIN SELECT PRICE FROM P_PRICE(:BILL_ID) INTO :P; END",
                     {{"P_PRICE"}});
     }},
    {"procedure_dropped_before_its_table",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         b.Table("OLDLOG", {IdCol()});
         // The engine refuses to drop a table that a procedure's body uses. Both are missing on
         // the master, so P_LOG has to go before OLDLOG.
         b.Procedure("P_LOG", {}, {}, "BEGIN INSERT INTO OLDLOG (ID) VALUES (1); END", {{"OLDLOG"}});
     }},
    {"triggers",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)});
         // The parameter is BIGINT here and INTEGER on the target. TR_GOODS_CHECK is the same on
         // both sides but calls this procedure, so the script must change the procedure under a
         // trigger that depends on it.
         b.Procedure("P_CHECK", {Col("QTY", iftBigInt)}, {}, "BEGIN END");
         b.Trigger("TR_GOODS_BODY", "GOODS", 1, "AS BEGIN NEW.QTY = 1; END");
         // Differs from the target in its type alone, 17 against 1: in Firebird's numbering before
         // insert or update against before insert. ModelEntry writes the type behind the name, so
         // the engine test would notice a header left as it was. TR_GOODS_BODY covers the other
         // half, a changed body under the same type.
         b.Trigger("TR_GOODS_HEADER", "GOODS", 17, "AS BEGIN NEW.QTY = 2; END");
         b.Trigger("TR_GOODS_CHECK", "GOODS", 3, "AS BEGIN EXECUTE PROCEDURE P_CHECK(NEW.QTY); END", {{"P_CHECK"}});
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)});
         b.Procedure("P_CHECK", {Col("QTY", iftInteger)}, {}, "BEGIN END");
         b.Trigger("TR_GOODS_BODY", "GOODS", 1, "AS BEGIN NEW.QTY = 0; END");
         b.Trigger("TR_GOODS_HEADER", "GOODS", 1, "AS BEGIN NEW.QTY = 2; END");
         b.Trigger("TR_GOODS_CHECK", "GOODS", 3, "AS BEGIN EXECUTE PROCEDURE P_CHECK(NEW.QTY); END", {{"P_CHECK"}});
     }},
    {"view_on_changed_view",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60), Col("PRICE", iftInteger)});
         b.View("V_GOODS", {"ID", "NAME", "PRICE"}, "SELECT ID, NAME, PRICE FROM GOODS", {{"GOODS"}});
         // Alike on both sides, but it reads V_GOODS, which gains a column. If V_GOODS is dropped
         // and created again, this view must go before it and come back after it.
         b.View("V_CHEAP", {"ID"}, "SELECT ID FROM V_GOODS", {{"V_GOODS"}});
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60), Col("PRICE", iftInteger)});
         b.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS"}});
         b.View("V_CHEAP", {"ID"}, "SELECT ID FROM V_GOODS", {{"V_GOODS"}});
     }},
    {"view_with_trigger_and_grant_recreated",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)});
         b.View("V_STOCK", {"ID", "QTY"}, "SELECT ID, QTY FROM GOODS WHERE QTY > 0", {{"GOODS"}});
         // The trigger and the grant below are the same on both sides, while the view's text
         // differs. Dropping a view takes its triggers and grants with it, so a script that
         // recreates V_STOCK has to restore both although the comparison finds no difference in
         // them.
         b.Trigger("TR_V_STOCK", "V_STOCK", 1, "AS BEGIN INSERT INTO GOODS (ID, QTY) VALUES (NEW.ID, NEW.QTY); END",
                   {{"GOODS"}});
         b.Grant({gntSelect}, "V_STOCK", 0, "CLERK");
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)});
         b.View("V_STOCK", {"ID", "QTY"}, "SELECT ID, QTY FROM GOODS", {{"GOODS"}});
         b.Trigger("TR_V_STOCK", "V_STOCK", 1, "AS BEGIN INSERT INTO GOODS (ID, QTY) VALUES (NEW.ID, NEW.QTY); END",
                   {{"GOODS"}});
         b.Grant({gntSelect}, "V_STOCK", 0, "CLERK");
     }},
    {"external_function_module_changed",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         // The module name is the difference, qzudf against oldudf. P_ROUND and V_ROUNDED call the
         // function on both sides and depend on it while it is replaced.
         b.Udf("F_ROUND", "qzudf", "fn_round", {Col("", iftInteger)}, Col("", iftInteger));
         b.Procedure("P_ROUND", {}, {}, "DECLARE R INTEGER; BEGIN R = F_ROUND(1); END", {{"F_ROUND"}});
         b.View("V_ROUNDED", {"R"}, "SELECT F_ROUND(ID) FROM GOODS", {{"GOODS"}, {"F_ROUND"}});
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol()});
         b.Udf("F_ROUND", "oldudf", "fn_round", {Col("", iftInteger)}, Col("", iftInteger));
         b.Procedure("P_ROUND", {}, {}, "DECLARE R INTEGER; BEGIN R = F_ROUND(1); END", {{"F_ROUND"}});
         b.View("V_ROUNDED", {"R"}, "SELECT F_ROUND(ID) FROM GOODS", {{"GOODS"}, {"F_ROUND"}});
     },
     {AllCmpObjects},
     true,
     // The engine compiles no body that calls a function whose module it
     // cannot load.
     false},
    {"psql_functions",
     [](FixtureBuilder &b) {
         // Parameters and result are the same as on the target and the body alone differs, with
         // P_AGE as an unchanged caller. F_UP and its caller P_NAME are new, which covers creating
         // a function together with a procedure that needs it.
         b.Function("F_DAYS", {Col("A", iftDate), Col("B", iftDate)}, Col("DAYS", iftInteger),
                    "BEGIN RETURN DATEDIFF(DAY FROM A TO B); END");
         b.Procedure("P_AGE", {Col("D", iftDate)}, {Col("AGE", iftInteger)},
                     "BEGIN AGE = F_DAYS(D, CURRENT_DATE); END", {{"F_DAYS"}});
         b.Function("F_UP", {Col("S", iftVarchar, 60)}, Col("R", iftVarchar, 60), "BEGIN RETURN UPPER(S); END");
         b.Procedure("P_NAME", {Col("S", iftVarchar, 60)}, {Col("R", iftVarchar, 60)}, "BEGIN R = F_UP(S); END",
                     {{"F_UP"}});
     },
     [](FixtureBuilder &b) {
         b.Function("F_DAYS", {Col("A", iftDate), Col("B", iftDate)}, Col("DAYS", iftInteger),
                    "BEGIN RETURN B - A; END");
         b.Procedure("P_AGE", {Col("D", iftDate)}, {Col("AGE", iftInteger)},
                     "BEGIN AGE = F_DAYS(D, CURRENT_DATE); END", {{"F_DAYS"}});
     }},
    {"column_longer",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 40)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20)}); }},
    {"column_shorter_refused",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 40)}); },
     {AllCmpObjects},
     false},
    {"column_shorter_copied",
     [](FixtureBuilder &b) {
         // NAME shrinks from 40 to 20 characters, which is carried out because the row allows data
         // type conversion; column_shorter_refused has the same change without it. QTY stands
         // behind NAME so that the order counts: a column made anew lands at the end, and the
         // engine test expects ID, NAME, QTY.
         b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20).Describe("名称"), Col("QTY", iftInteger)});
         b.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
         // The dependency names the columns and not just the table. The index, this view and
         // P_NAME use NAME and are the same on both sides, so they have to be there again once the
         // column has been replaced.
         b.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS", {"ID", "NAME"}}});
         b.Procedure("P_NAME", {Col("GOODS_ID", iftInteger)}, {Col("NAME", iftVarchar, 20)},
                     "BEGIN SELECT NAME FROM GOODS WHERE ID = :GOODS_ID INTO :NAME; SUSPEND; END",
                     {{"GOODS", {"NAME"}}});
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 40).Describe("名称"), Col("QTY", iftInteger)});
         b.Index("IX_GOODS_NAME", "GOODS", {"NAME"});
         b.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS", {"ID", "NAME"}}});
         b.Procedure("P_NAME", {Col("GOODS_ID", iftInteger)}, {Col("NAME", iftVarchar, 20)},
                     "BEGIN SELECT NAME FROM GOODS WHERE ID = :GOODS_ID INTO :NAME; SUSPEND; END",
                     {{"GOODS", {"NAME"}}});
     },
     {AllCmpObjects},
     true,
     true,
     true},
    {"integer_to_smallint_refused",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftSmallInt)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)}); },
     {AllCmpObjects},
     false},
    {"integer_to_smallint_copied",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftSmallInt).NotNull().Default("0"), Col("NOTE", iftVarchar, 20)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger), Col("NOTE", iftVarchar, 20)}); },
     {AllCmpObjects},
     true,
     true,
     true},
    {"not_null_with_default",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger).NotNull().Default("0")}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)}); }},
    {"not_null_without_default",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger).NotNull()}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("QTY", iftInteger)}); },
     {AllCmpObjects},
     true,
     // The engine refuses NOT NULL over the NULL of the row the engine check
     // writes: the refusal ends the upgrade.
     false},
    {"default_changed_and_dropped",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger).Default("1"), Col("UNIT", iftVarchar, 10), Col("FLAG", iftSmallInt).NotNull()});
     },
     [](FixtureBuilder &b) {
         // The row the engine test writes names ID alone, so FLAG takes its default 0; without
         // that default the NOT NULL would refuse the insert. The master then has QTY with another
         // default, UNIT with none, and FLAG still NOT NULL but without a default.
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger).Default("0"), Col("UNIT", iftVarchar, 10).Default("'个'"), Col("FLAG", iftSmallInt).NotNull().Default("0")});
     }},
    {"domain_swap",
     [](FixtureBuilder &b) {
         b.Domain("D_NAME20", Col("", iftVarchar, 20));
         b.Domain("D_NAME40", Col("", iftVarchar, 40));
         // Both domains exist unchanged on both sides; the column moves from D_NAME20 to D_NAME40.
         // EngineColumnTypes lists the domain's name, so a column that merely got the right length
         // would still be reported.
         b.Table("GOODS", {IdCol(), Col("NAME", iftDomain).Of("D_NAME40")});
     },
     [](FixtureBuilder &b) {
         b.Domain("D_NAME20", Col("", iftVarchar, 20));
         b.Domain("D_NAME40", Col("", iftVarchar, 40));
         b.Table("GOODS", {IdCol(), Col("NAME", iftDomain).Of("D_NAME20")});
     }},
    {"computed_column_changed",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger), Col("PRICE", iftInteger),
                           Col("AMOUNT", iftUnknown).ComputedBy("(QTY * PRICE)")});
         // The view is the same on both sides but reads AMOUNT, whose expression changes from QTY
         // * 2 to QTY * PRICE, so it is in the way if the column has to be replaced.
         b.View("V_AMOUNT", {"ID", "AMOUNT"}, "SELECT ID, AMOUNT FROM GOODS", {{"GOODS", {"ID", "AMOUNT"}}});
     },
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("QTY", iftInteger), Col("PRICE", iftInteger),
                           Col("AMOUNT", iftUnknown).ComputedBy("(QTY * 2)")});
         b.View("V_AMOUNT", {"ID", "AMOUNT"}, "SELECT ID, AMOUNT FROM GOODS", {{"GOODS", {"ID", "AMOUNT"}}});
     }},
    {"domains_altered",
     [](FixtureBuilder &b) {
         // Each domain covers another kind of change: D_CODE grows from 20 to 40, D_QTY goes from
         // INTEGER to BIGINT, D_PRICE has a new check, D_UNIT gains a default, and D_FLAG gains
         // NOT NULL with a default. GOODS uses them all, so they change under columns in use.
         b.Domain("D_CODE", Col("", iftVarchar, 40));
         b.Domain("D_QTY", Col("", iftBigInt));
         b.Domain("D_PRICE", Col("", iftInteger).CheckBy("(VALUE >= 0)"));
         b.Domain("D_UNIT", Col("", iftVarchar, 10).Default("'件'"));
         b.Domain("D_FLAG", Col("", iftSmallInt).NotNull().Default("0"));
         b.Table("GOODS", {IdCol(), Col("CODE", iftDomain).Of("D_CODE"), Col("QTY", iftDomain).Of("D_QTY"),
                           Col("PRICE", iftDomain).Of("D_PRICE"), Col("UNIT", iftDomain).Of("D_UNIT"),
                           Col("FLAG", iftDomain).Of("D_FLAG")});
     },
     [](FixtureBuilder &b) {
         b.Domain("D_CODE", Col("", iftVarchar, 20));
         b.Domain("D_QTY", Col("", iftInteger));
         b.Domain("D_PRICE", Col("", iftInteger).CheckBy("(VALUE > 0)"));
         b.Domain("D_UNIT", Col("", iftVarchar, 10));
         b.Domain("D_FLAG", Col("", iftSmallInt));
         b.Table("GOODS", {IdCol(), Col("CODE", iftDomain).Of("D_CODE"), Col("QTY", iftDomain).Of("D_QTY"),
                           Col("PRICE", iftDomain).Of("D_PRICE"), Col("UNIT", iftDomain).Of("D_UNIT"),
                           Col("FLAG", iftDomain).Of("D_FLAG")});
     }},
    {"domain_shorter_copied",
     [](FixtureBuilder &b) {
         // The domain shrinks from 40 to 10 characters while columns of two tables are based on
         // it, so both tables are concerned by a single change. As with column_shorter_copied, the
         // row allows the conversion.
         b.Domain("D_CODE", Col("", iftVarchar, 10));
         b.Table("GOODS", {IdCol(), Col("CODE", iftDomain).Of("D_CODE")});
         b.Table("PARTNER", {IdCol(), Col("CODE", iftDomain).Of("D_CODE")});
     },
     [](FixtureBuilder &b) {
         b.Domain("D_CODE", Col("", iftVarchar, 40));
         b.Table("GOODS", {IdCol(), Col("CODE", iftDomain).Of("D_CODE")});
         b.Table("PARTNER", {IdCol(), Col("CODE", iftDomain).Of("D_CODE")});
     },
     {AllCmpObjects},
     true,
     true,
     true},
    {"domain_dropped_under_view",
     [](FixtureBuilder &b) {
         b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 20)});
         b.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS", {"ID", "NAME"}}});
     },
     [](FixtureBuilder &b) {
         b.Domain("D_OLDNAME", Col("", iftVarchar, 20));
         // The column has the same type as the master's, VARCHAR(20), but takes it from a domain
         // the master lacks. The domain can be dropped only after the column has let go of it, and
         // the view over that column lists the domain among what it depends on.
         b.Table("GOODS", {IdCol(), Col("NAME", iftDomain).Of("D_OLDNAME")});
         b.View("V_GOODS", {"ID", "NAME"}, "SELECT ID, NAME FROM GOODS", {{"GOODS", {"ID", "NAME"}}, {"D_OLDNAME"}});
     }},
    {"no_difference",
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); },
     [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); }},
};

QString CasePath(const char *name)
{
    // The path leads into the source tree, so a run with DBC_WRITE_CASES changes the files there.
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/cases/")) + QLatin1String(name) + QStringLiteral(".expected");
}

// NoMessageBox is the fixture and the interface adds GetParam(). The TEST_P bodies of this class,
// including those further down, run for the rows of kCases.
class ComparerCases : public NoMessageBox, public ::testing::WithParamInterface<Case>
{
};

// Checks the text alone, without an engine: the passes run one after the other on the same
// Comparison, and their scripts, messages and notes are joined into one string that is held
// against the case's file.
TEST_P(ComparerCases, ScriptMatchesTheCaseFile)
{
    const Case &c = GetParam();
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    // Has to be set before the first Run, because it decides whether a change such as VARCHAR(40)
    // to VARCHAR(20) is carried out or refused.
    run.comparer.IBServerOptions.IBCompareOptions()->AllowDataTypeConversion = c.conversion;
    QString actual;
    for (size_t i = 0; i < c.passes.size(); ++i) {
        if (c.passes.size() > 1)
            actual += QStringLiteral("-- pass %1\n").arg(i + 1);
        // The list of reported errors is emptied before each pass, so that at the end of the loop
        // it can be matched with the error count of that pass alone.
        run.errors.clear();
        ASSERT_TRUE(run.Run(c.passes[i]));
        actual += Render(run.exec);
        // Messages become part of the expected text, so a refused change has to be refused in the
        // same words. Whatever isn't a warning is written as an error.
        for (int m = 0; m < run.comparer.MsgManager().Count(); ++m)
            actual += (run.comparer.MsgManager().Msg(m).MsgType == mt_Wrn ? QStringLiteral("-- warning ")
                                                                            : QStringLiteral("-- error ")) +
                      run.comparer.MsgManager().Msg(m).Text + u'\n';
        for (const QString &note : run.comparer.ConversionNotes)
            actual += QStringLiteral("-- note ") + note + u'\n';
        EXPECT_EQ(run.errors.size(), run.comparer.MsgManager().GetErrCount()) << "every error is reported and counted";
    }
    QFile file(CasePath(c.name));
    // In this mode nothing is compared and the old file is overwritten. A failed Run has already
    // ended the test at the ASSERT_TRUE above, so it leaves the file as it was.
    if (qEnvironmentVariableIsSet("DBC_WRITE_CASES")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual.toUtf8());
        return;
    }
    // Opened without QIODevice::Text, so line ends count: a file whose "\n" became "\r\n" no
    // longer matches. The std::string forms give googletest readable text to show on a failure.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << CasePath(c.name).toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(file.readAll()).toStdString());
}

// The names of a table's columns in the order the engine keeps them.
QStringList EngineColumns(TestSupport::Database &db, const QString &table)
{
    TIBCQuery query(db.Connection());
    // The catalogue's names are blank-padded CHAR values, hence the TRIM. A table that doesn't
    // exist gives an empty list and no error, which the check for dropped tables relies on.
    query.SetSQL(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                "ORDER BY RDB$FIELD_POSITION"));
    query.Param(0).SetValue(table);
    query.Open();
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Field(0).AsString();
    return names;
}

// What the engine keeps of each column of a table or each domain: type,
// sizes, character set, collation, nullability, default, check, computed
// source and domain.
QStringList EngineColumnTypes(TestSupport::Database &db, const QString &table)
{
    TIBCQuery query(db.Connection());
    query.SetSQL(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || '/' || F.RDB$FIELD_LENGTH || '/' || "
        "COALESCE(F.RDB$CHARACTER_LENGTH, 0) || '/' || COALESCE(F.RDB$FIELD_SCALE, 0) || '/' || "
        "COALESCE(F.RDB$FIELD_PRECISION, 0) || '/' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || '/' || "
        "COALESCE(F.RDB$CHARACTER_SET_ID, -1) || '/' || COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0) || "
        "' null ' || COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) || ' default ' || "
        "COALESCE(CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(200)), CAST(F.RDB$DEFAULT_SOURCE AS VARCHAR(200)), '') || "
        "' check ' || COALESCE(CAST(F.RDB$VALIDATION_SOURCE AS VARCHAR(200)), '') || "
        "' computed ' || COALESCE(CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(500)), '') || ' domain ' || "
        "IIF(RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(RF.RDB$FIELD_SOURCE)) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_NAME"));
    query.Param(0).SetValue(table);
    query.Open();
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << query.Field(0).AsString();
    return rows;
}

// Each master table's columns and each master domain are, in the engine,
// what the master's own definitions make: a table and a domain made there
// from them serve as the yardstick.
void ExpectColumnsAsMaster(TestSupport::Database &db, TObjs &master)
{
    // The domains come first and are compared through a helper table with two columns, D on the
    // domain the script left and R on one made afresh from the master's definition.
    const TObjList &domains = master.List(okDomains);
    for (int i = 0; i < domains.Count(); ++i) {
        auto d = static_cast<TDmnData *>(domains.Object(i));
        db.Exec(QStringLiteral("CREATE DOMAIN \"REF$%1\" AS %2").arg(d->ObjName, d->TypeColumn()->TypeDef()));
        db.Exec(QStringLiteral("CREATE TABLE \"REFD$%1\" (\"D\" \"%1\", \"R\" \"REF$%1\")").arg(d->ObjName));
        const QStringList both = EngineColumnTypes(db, QStringLiteral("REFD$") + d->ObjName);
        // The rows come sorted by column name, so the first is D and the second is R.
        ASSERT_EQ(both.size(), 2);
        QString mine = both[0];
        QString wanted = both[1];
        // Only the parts that must differ are cut away. For D_CODE the rows end in " domain
        // D_CODE" and " domain REF$D_CODE", which are removed here, and mid(2) below takes off the
        // leading "D " and "R ". What is left has to be equal.
        mine.remove(QStringLiteral(" domain ") + d->ObjName);
        wanted.remove(QStringLiteral(" domain REF$") + d->ObjName);
        EXPECT_EQ(mine.mid(2).toStdString(), wanted.mid(2).toStdString()) << "domain " << d->ObjName.toStdString();
    }
    const TObjList &tables = master.Tables();
    for (int i = 0; i < tables.Count(); ++i) {
        auto table = static_cast<TTblData *>(tables.Object(i));
        QStringList columns;
        for (const auto &f : table->Fields)
            columns << f->Def();
        const QString yardstick = QStringLiteral("REF$") + table->ObjName;
        // The master's domains that the columns name already exist at this point, so the
        // definitions compile as they stand. The yardstick tables stay in the database; the lists
        // of kEngineObjects take in neither plain tables nor NOT NULL constraints.
        db.Exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(yardstick, columns.join(QStringLiteral(", "))));
        EXPECT_EQ(EngineColumnTypes(db, table->ObjName).join(u'\n').toStdString(),
                  EngineColumnTypes(db, yardstick).join(u'\n').toStdString())
            << table->ObjName.toStdString();
    }
}

// One sorted column of text the engine answers.
QStringList EngineList(TestSupport::Database &db, const QString &sql)
{
    TIBCQuery query(db.Connection());
    query.SetSQL(sql);
    query.Open();
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << query.Field(0).AsString();
    // Sorted here and not in SQL, so that the list has the same order as the model's names, which
    // are sorted by the same function, whatever the collation of the database.
    rows.sort();
    return rows;
}

// The kinds whose objects the engine lists as the model writes them in
// ModelEntry: user keys and checks; indexes that back no key, with their
// state; generators; exceptions with their messages; roles; procedures and
// functions; external functions with their modules; views; triggers with
// their types.
const std::pair<TObjKindList, const char *> kEngineObjects[] = {
    {okConstraints, "SELECT TRIM(C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R "
                    "ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND C.RDB$CONSTRAINT_TYPE <> 'NOT NULL'"},
    {okIndexes, "SELECT TRIM(TRIM(I.RDB$INDEX_NAME) || IIF(I.RDB$INDEX_INACTIVE = 1, ' INACTIVE', '')) "
                "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"},
    {okGenerators, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {okExceptions, "SELECT TRIM(RDB$EXCEPTION_NAME) || ': ' || RDB$MESSAGE FROM RDB$EXCEPTIONS"},
    {okRoles, "SELECT TRIM(RDB$ROLE_NAME) FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {okProcedures, "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) "
                   "FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {okFunctions, "SELECT TRIM(RDB$FUNCTION_NAME) || ': ' || TRIM(RDB$MODULE_NAME) FROM RDB$FUNCTIONS "
                  "WHERE RDB$MODULE_NAME IS NOT NULL"},
    {okViews, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
              "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    {okTriggers, "SELECT TRIM(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_TYPE FROM RDB$TRIGGERS "
                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
};

// Bodies the script empties for a while: none is left when it ends.
const char *const kEmptiedBodies =
    "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_SOURCE CONTAINING 'BEGIN EXIT; END' "
    "UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_SOURCE CONTAINING 'RETURN NULL;' "
    "UNION ALL SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_SOURCE CONTAINING 'BEGIN I = 0; END'";

// The text must match, character for character, what the query of the same kind in kEngineObjects
// returns: "IX_GOODS_CODE INACTIVE", "F_ROUND: qzudf", "TR_GOODS_HEADER 17". An active index falls
// through to the bare name. A change to one of the two needs the same change to the other.
QString ModelEntry(const TDbObj *obj)
{
    if (auto x = dynamic_cast<const TIdxData *>(obj); x && !x->Active)
        return x->ObjName + QStringLiteral(" INACTIVE");
    if (auto e = dynamic_cast<const TExcData *>(obj))
        return e->ObjName + QStringLiteral(": ") + e->Message;
    if (auto f = dynamic_cast<const TUdfData *>(obj))
        return f->ObjName + QStringLiteral(": ") + f->ModuleName;
    if (auto t = dynamic_cast<const TTrgData *>(obj))
        return t->ObjName + u' ' + QString::number(t->TrgType);
    return obj->ObjName;
}

// The target's other objects, each kind after those it needs.
void CreateTargetObjects(TestSupport::Database &db, TObjs &target)
{
    // Needs the target's domains and tables to be in the database already; the caller makes them
    // first. The helper walks the model's list of one kind in its own order.
    auto each = [&target](TObjKindList kind, auto f) {
        const TObjList &list = target.List(kind);
        for (int i = 0; i < list.Count(); ++i)
            f(list.Object(i));
    };
    // External functions come before the procedures and views because the bodies and texts of
    // those may call them.
    each(okFunctions, [&](TDbObj *o) { db.Exec(o->CreateDef()); });
    // Procedures and functions call each other: all are declared first.
    each(okProcedures, [&](TDbObj *o) { db.Exec(static_cast<TPrcData *>(o)->EmptyDef()); });
    // Now that the empty forms exist with their parameters, the real bodies compile whatever the
    // order of the calls among them.
    each(okProcedures, [&](TDbObj *o) { db.Exec(o->AlterDef()); });
    // Views over views: each as soon as what it reads exists.
    std::vector<TDbObj *> views;
    each(okViews, [&](TDbObj *o) { views.push_back(o); });
    // A round creates the views whose sources exist. With V_CHEAP listed before V_GOODS, the first
    // round fails on V_CHEAP and creates V_GOODS, and the second creates V_CHEAP. Views that don't
    // depend on each other in a circle need at most as many rounds as there are views, so the
    // bound ends the loop when one can't be created at all.
    for (size_t round = 0; round <= views.size() && !views.empty(); ++round)
        std::erase_if(views, [&](TDbObj *o) {
            // A refusal is expected here and just keeps the view for the next round; returning
            // true takes a created one off the list. Those still left after the last round are
            // reported below.
            try {
                db.Exec(o->CreateDef());
                return true;
            } catch (const std::exception &) {
                return false;
            }
        });
    for (TDbObj *o : views)
        ADD_FAILURE() << "view " << o->ObjName.toStdString() << " not created";
    each(okTriggers, [&](TDbObj *o) { db.Exec(o->CreateDef()); });
    // Types are taken in turn over all tables, because a foreign key needs the primary or unique
    // key it refers to, which may belong to a table later in the list.
    for (TConstraintType type : {ctPKey, ctUnique, ctFKey, ctCheck})
        each(okConstraints, [&](TDbObj *o) {
            if (static_cast<TCtrData *>(o)->CtType == type)
                db.Exec(o->CreateDef());
        });
    each(okIndexes, [&](TDbObj *o) {
        db.Exec(o->CreateDef());
        // The definition creates an active index, so the state has to be set by a statement of its
        // own.
        if (!static_cast<TIdxData *>(o)->Active)
            db.Exec(QStringLiteral("ALTER INDEX ") + o->ObjName + QStringLiteral(" INACTIVE"));
    });
    for (TObjKindList kind : {okGenerators, okExceptions, okRoles})
        each(kind, [&](TDbObj *o) { db.Exec(o->CreateDef()); });
    // The engine keeps its own grants on its own tables.
    each(okGrants, [&](TDbObj *o) {
        if (!static_cast<TGntData *>(o)->ObjectName.startsWith(QStringLiteral("RDB$")))
            db.Exec(o->CreateDef());
    });
}

TEST_P(ComparerCases, ScriptRunsOnTheEngine)
{
    const Case &c = GetParam();
    // Declared before the database, so it is destroyed after it: the file lies in this folder.
    TestSupport::TempDir dir(QStringLiteral("dbc-case"));
    const QString file = TestSupport::MakeScratchDatabase(QDir(dir.path()).filePath(QStringLiteral("target.fdb")));
    TestSupport::Database db(file);
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    run.comparer.IBServerOptions.IBCompareOptions()->AllowDataTypeConversion = c.conversion;
    // Builds both sides before any comparison, because the database is made from the target's
    // model. It stands before the skip, so a row that doesn't run still has its sides built.
    ASSERT_TRUE(run.comparer.ExtractDatabases());
    if (!c.runs)
        GTEST_SKIP() << "the script holds a text the engine refuses";
    // The target as it is, with a row in every table.
    const TObjList &targetDomains = run.Target().List(okDomains);
    // Domains first, since the tables' columns name them.
    for (int i = 0; i < targetDomains.Count(); ++i)
        db.Exec(targetDomains.Object(i)->CreateDef());
    const TObjList &targetTables = run.Target().Tables();
    for (int i = 0; i < targetTables.Count(); ++i) {
        db.Exec(targetTables.Object(i)->CreateDef());
        // The row gives conversions, new NOT NULL columns and copied columns some data to work on.
        // Columns other than ID take their default or NULL.
        db.Exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(targetTables.Object(i)->ObjName));
    }
    CreateTargetObjects(db, run.Target());
    for (const TCmpObjSetType &pass : c.passes) {
        ASSERT_TRUE(run.Run(pass));
        bool connects = false;
        for (int i = 0; i < run.exec.GetStatementsCount(); ++i)
            connects = connects || run.exec.GetStatement(i)->StatType == stConnect;
        // Each pass has to connect by itself, even where the sides are equal; the loop below
        // attaches afresh at that statement.
        ASSERT_TRUE(connects);
        for (int i = 0; i < run.exec.GetStatementsCount(); ++i) {
            const TStatement *st = run.exec.GetStatement(i);
            // The script's executor attaches afresh where the script
            // connects and reconnects.
            if (st->StatType == stConnect || st->StatType == stReconnect) {
                db.Connection().Disconnect();
                db.Connection().Connect();
                continue;
            }
            // Other kinds of statement in the script aren't sent to the engine.
            if (st->StatType != stStatement && st->StatType != stDescription && st->StatType != stProcedure &&
                st->StatType != stTrigger)
                continue;
            const QString text = st->Lines.join(QStringLiteral("\r\n"));
            try {
                db.Exec(text);
            } catch (const std::exception &e) {
                // Recorded without ending the test, so one run shows all refused statements; later
                // ones may merely follow from the first.
                ADD_FAILURE() << text.toStdString() << ": " << e.what();
            }
        }
    }
    if (!c.converges)
        return;
    const TObjList &masterTables = run.Master().Tables();
    for (int i = 0; i < masterTables.Count(); ++i) {
        auto table = static_cast<TTblData *>(masterTables.Object(i));
        QStringList wanted;
        for (const auto &f : table->Fields)
            wanted << f->ObjName;
        // Compares names and order together, so a column that exists but stands in the wrong place
        // fails as well.
        EXPECT_EQ(EngineColumns(db, table->ObjName), wanted) << table->ObjName.toStdString();
    }
    // Comes after the whole script, because it creates domains and tables of its own in the
    // database.
    ExpectColumnsAsMaster(db, run.Master());
    for (int i = 0; i < targetTables.Count(); ++i) {
        const TDbObj *table = targetTables.Object(i);
        // The comparison links a table to its counterpart on the other side. One without a link
        // has none on the master, so nothing of it may be left in the catalogue.
        if (!table->RefObj) {
            EXPECT_TRUE(EngineColumns(db, table->ObjName).isEmpty()) << table->ObjName.toStdString() << " is dropped";
        }
    }
    // The engine's keys, indexes, generators, exceptions and roles are the
    // master's.
    for (const auto &[kind, query] : kEngineObjects) {
        QStringList wanted;
        const TObjList &list = run.Master().List(kind);
        for (int i = 0; i < list.Count(); ++i)
            wanted << ModelEntry(list.Object(i));
        wanted.sort();
        EXPECT_EQ(EngineList(db, QLatin1String(query)).join(u'|').toStdString(), wanted.join(u'|').toStdString())
            << query;
    }
    EXPECT_EQ(EngineList(db, QLatin1String(kEmptiedBodies)).join(u'|').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Firebird, ComparerCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// After the script ran the two sides are equal; a script of equal sides has
// the header alone, and nothing in it to run.
TEST_F(NoMessageBox, EqualSidesGiveNothingToRun)
{
    Comparison run;
    run.master.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol(), Col("NAME", iftVarchar, 60)}); };
    run.target.fill = run.master.fill;
    ASSERT_TRUE(run.Run());
    EXPECT_FALSE(run.exec.HasRunnableStatements());
    // The counter-check: the same Comparison with a real difference must give something to run, so
    // the result above can't come from a HasRunnableStatements that is false whatever happens.
    run.target.fill = [](FixtureBuilder &b) { b.Table("GOODS", {IdCol()}); };
    ASSERT_TRUE(run.Run());
    EXPECT_TRUE(run.exec.HasRunnableStatements());
}

} // namespace

// Every Firebird case's script runs on the engine through the executor, on
// a database made from the target side's own script.
namespace {

TEST_P(ComparerCases, ScriptRunsThroughTheExecutor)
{
    const Case &c = GetParam();
    if (!c.runs)
        GTEST_SKIP() << "the script holds a text the engine refuses";
    TestSupport::TempDir dir(QStringLiteral("dbc-exec"));
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    run.comparer.IBServerOptions.IBCompareOptions()->AllowDataTypeConversion = c.conversion;
    dbcTest::RunOnEngine(run, c.passes, QDir(dir.path()).filePath(QStringLiteral("target.fdb")));
}

} // namespace

// The round trip of every Firebird case through the catalogue reader: the
// upgraded database reads as the master side, as does the master side made
// into a fresh database, and no row is lost.
namespace {

TEST_P(ComparerCases, UpgradedDatabaseReadsAsTheMaster)
{
    const Case &c = GetParam();
    // Both conditions count here. A script that runs but leaves differences by design, as in
    // foreign_keys_alone, can't make the database read as the master.
    if (!c.runs || !c.converges)
        GTEST_SKIP() << "the script is not meant to bring the target to the master";
    TestSupport::TempDir dir(QStringLiteral("dbc-converge"));
    Comparison run;
    run.master.fill = c.master;
    run.target.fill = c.target;
    run.comparer.IBServerOptions.IBCompareOptions()->AllowDataTypeConversion = c.conversion;
    dbcTest::ExpectConverges(run, c.passes, dir.path());
}

} // namespace

// What the engine holds after the script of columns in character sets that
// the comparison leaves out (the upgrade's setting): each column in its own,
// as written by hand here; the yardstick tables above are written by the
// same writer as the script.
namespace {

TEST(ComparerCharacterSets, NewColumnsTakeTheirOwnOnTheEngine)
{
    // Borrows the row's fills and passes, so this test and the case file speak of the same script.
    const auto c = std::find_if(kCases.cbegin(), kCases.cend(), [](const Case &each) {
        return std::string(each.name) == "columns_in_their_character_sets";
    });
    ASSERT_NE(c, kCases.cend());
    TestSupport::TempDir dir(QStringLiteral("dbc-charsets"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("target.fdb"));
    Comparison run;
    run.master.fill = c->master;
    run.target.fill = c->target;
    // The test has a meaning only while character sets are left out of the comparison by default.
    // Should that default change, it stops here and doesn't pass for another reason.
    ASSERT_FALSE(run.comparer.IBServerOptions.IBCompareOptions()->FldCharsetCompare);
    dbcTest::RunOnEngine(run, c->passes, file);
    // ID has no character length and is filtered out, which leaves the two text columns. The
    // length is counted in characters, not bytes, so NOTE shows 20 although UTF8 reserves more
    // room for it.
    EXPECT_EQ(TestSupport::Lines(file, QStringLiteral(
                                           "select trim(r.rdb$field_name) || ' ' || trim(cs.rdb$character_set_name) || ' ' "
                                           "|| f.rdb$character_length from rdb$relation_fields r "
                                           "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                           "join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id "
                                           "where r.rdb$relation_name = 'GOODS' and f.rdb$character_length is not null "
                                           "order by 1"))
                  .join(u'\n')
                  .toStdString(),
              "IDLIST ASCII 32000\nNOTE UTF8 20");
}

} // namespace
