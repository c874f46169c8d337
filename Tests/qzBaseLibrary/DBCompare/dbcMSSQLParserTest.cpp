/*
 * Checks the MS SQL parser at three depths: single tokens and names, whole scripts held in string
 * literals, and corpus files compared with golden text. MsParse ties a parser to its own object
 * model and records the statements and error events that reach its callbacks. Text goes in through
 * Parse, ParseScriptFile, AssignTxt or an object's stored definition; the results are then read
 * from the model, the recorded lists and the message manager. Tests that use AssignTxt work below
 * the batch level and must call GetSy themselves to fetch the first symbol.
 */
#include "dbcMSSQLParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Def.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "MSSQLModelDump.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QStringEncoder>

namespace {

using dbcTest::DumpLinks;
using dbcTest::DumpModel;
using dbcTest::EnumName;

// The corpus: one script per statement family, each with the statements it
// reports, the model it builds, the dependencies it records and its errors
// in <name>.expected. QZ_UPDATE_GOLDEN=1 writes the files instead.
const char *const kCorpus[] = {"tables", "types", "indexes", "constraints", "views",
                               "routines", "permissions", "descriptions", "batches"};

// One parse of a script with everything it reports.
struct MsParse
{
    // Stands before Parser because the parser is given its address: members are destroyed in
    // reverse order, so the model and both lists outlive the parser and its callbacks.
    TObjs Objs;
    QStringList Statements;
    QStringList Events;
    std::unique_ptr<TMSSQLParser> Parser;

    // The callbacks capture this, so the object has to stay where it was built; a move would leave
    // them writing to the old address.
    explicit MsParse(bool caseSensitive = false)
    {
        Objs.SetDatabaseType(dbMSSQL);
        Objs.MSSQLServerOptions.MSSQLCompareOptions()->CaseSensitiveIdentifiers = caseSensitive;
        Parser = std::make_unique<TMSSQLParser>(&Objs);
        Parser->OnErrorMessage = [this](QObject *, const QString &text) { Events << text; };
        // Writes one line per statement: type, kind, operation, name and owner, then " | " and the
        // first line of the text. A longer statement is cut there, so a change further down its
        // text does not show in this list.
        Parser->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                        TDbObject kind, TDbOperation op, const QString &owner, TStatement *&) {
            Statements << EnumName(type) + u' ' + EnumName(kind) + u' ' + EnumName(op) + u' ' + name + u' ' + owner
                                  + QStringLiteral(" | ") + text.section(u'\n', 0, 0).trimmed();
        };
    }
    void Parse(const QString &script)
    {
        // Set before parsing, since error texts quote the script name as well as the line.
        Parser->ScriptName = QStringLiteral("test.sql");
        Parser->ParseScript(script.split(QStringLiteral("\n")), &Objs);
    }
    TMsgManager &Messages() { return Parser->MsgManager(); }
};

QString CorpusFile(const QString &name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/mssql/")) + name;
}

class MSSQLCorpus : public ::testing::TestWithParam<const char *>
{
};

// Joins everything one parse reports into a single text, with a heading before each section, so
// one comparison covers statements, model, links and errors. A change in the order of any section
// fails the test just as a changed line does.
TEST_P(MSSQLCorpus, StatementsModelLinksAndErrorsMatchTheGoldenFile)
{
    const QString name = QLatin1String(GetParam());
    MsParse p;
    p.Objs.MSSQLServerOptions.Collation = QStringLiteral("Chinese_PRC_CI_AS");
    ASSERT_TRUE(p.Parser->ParseScriptFile(CorpusFile(name + QStringLiteral(".sql")), &p.Objs));
    QStringList out{QStringLiteral("-- statements")};
    out << p.Statements << QStringLiteral("-- model") << DumpModel(p.Objs) << QStringLiteral("-- links")
        << DumpLinks(p.Objs) << QStringLiteral("-- errors");
    // Messages are written as line:column and text, so a golden file also pins the place of each
    // error. The count of error events follows separately because events and stored messages are
    // two channels.
    for (int i = 0; i < p.Messages().Count(); ++i) {
        const TMsgData &m = p.Messages().Msg(i);
        out << QStringLiteral("%1:%2 ").arg(m.PosY).arg(m.PosX) + m.Text;
    }
    out << QStringLiteral("-- error events %1").arg(p.Events.size());
    // The description and database lines appear only when the script set them; the other golden
    // files carry no empty headings for them.
    if (!p.Objs.DatabaseDescription.isEmpty())
        out << QStringLiteral("-- database description ") + p.Objs.DatabaseDescription;
    if (!p.Parser->ConnectionOptions.DatabaseName.isEmpty())
        out << QStringLiteral("-- database ") + p.Parser->ConnectionOptions.DatabaseName
                   + QStringLiteral(" collation ") + p.Objs.MSSQLServerOptions.DatabaseOptions()->Collation;
    const QString actual = out.join(u'\n') + u'\n';
    const QString golden = CorpusFile(name + QStringLiteral(".expected"));
    // In update mode the test returns before comparing, so it passes with whatever the parser
    // gave. The rewritten files have to be read through before they are kept.
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

// The script name becomes the test's suffix. GoogleTest wants such names unique and made of plain
// letters and digits, which limits what a new corpus file may be called.
INSTANTIATE_TEST_SUITE_P(Scripts, MSSQLCorpus, ::testing::ValuesIn(kCorpus),
                         [](const auto &info) { return std::string(info.param); });

TEST(dbcMSSQLParserTest, BatchesEndAtGoLines)
{
    // The number is counted in recorded statements, one per batch that holds any text. So two
    // SELECTs with only a commented GO between them give 1, and two bare GO lines give 0. GO
    // splits in any case, after blanks, before a comment and even in brackets, but not as the
    // start of GOTO nor inside a string or block comment.
    const struct
    {
        const char *script;
        int batches;
    } rows[] = {
        {"SELECT 1\nGO\nSELECT 2", 2},
        {"SELECT 1\ngo\nSELECT 2", 2},
        {"SELECT 1\n   GO\nSELECT 2", 2},
        {"SELECT 1\nGO -- done\nSELECT 2", 2},
        {"SELECT 1\n[GO]\nSELECT 2", 2},
        {"WHILE 1 = 1\nGOTO x\nx:\nSELECT 2", 1},
        {"SELECT 'a\nGO\nb'", 1},
        {"/* a\nGO\n*/ SELECT 1", 1},
        {"SELECT 1 -- x\n-- GO\nSELECT 2", 1},
        {"sp_who\nGO\nSELECT 2", 2},
        {"GO\nGO\n", 0},
    };
    for (const auto &row : rows) {
        MsParse p;
        p.Parse(QString::fromUtf8(row.script));
        EXPECT_EQ(p.Statements.size(), row.batches) << row.script;
        EXPECT_EQ(p.Messages().GetErrCount(), 0) << row.script << "\n" << p.Messages().ErrSummary().toStdString();
    }
}

TEST(dbcMSSQLParserTest, TokensOfTheDialect)
{
    MsParse p;
    p.Parser->AssignTxt(QStringLiteral("#tmp ##Glob N'x' 0xABC $5 [Order]]s Details] a::b lbl: \"q\" [unterminated"));
    // Moves on by one symbol and returns its kind; IdentStr, StrValue and IntValue are then
    // checked for that same symbol before the next call.
    auto next = [&] {
        p.Parser->GetSy();
        return p.Parser->Sy;
    };
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.Parser->IdentStr, QStringLiteral("#tmp"));
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.Parser->IdentStr, QStringLiteral("##Glob"));
    EXPECT_EQ(next(), sy_String);
    EXPECT_EQ(p.Parser->StrValue, QStringLiteral("x"));
    EXPECT_EQ(next(), sy_String);
    // A binary literal is read as a string of its bytes, paired from the left: 0xABC gives AB,
    // then the odd last digit alone as 0C.
    EXPECT_EQ(p.Parser->StrValue, QString(QChar(0xAB)) + QChar(0x0C));
    EXPECT_EQ(next(), sy_Integer);
    EXPECT_EQ(p.Parser->IntValue, 5);
    EXPECT_EQ(next(), sy_Ident);
    // Inside brackets a doubled ] stands for one and does not close the name, so [Order]]s
    // Details] reads as Order]s Details.
    EXPECT_EQ(p.Parser->IdentStr, QStringLiteral("Order]s Details"));
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.Parser->IdentStr, QStringLiteral("a")) << "a name as written";
    EXPECT_EQ(next(), tsy_DblColon);
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(next(), tsy_Label);
    EXPECT_EQ(next(), sy_String);
    p.Parser->QuotedIdentifier = true;
    EXPECT_EQ(next(), sy_Ident);
    // The unclosed bracket still gives an identifier, so parsing can go on. Comparing the whole
    // summary also shows that no earlier token raised an error.
    EXPECT_EQ(p.Messages().ErrSummary(), QStringLiteral("Unterminated bracket Identifier"));
}

TEST(dbcMSSQLParserTest, InvalidCharactersAndOperators)
{
    MsParse p;
    p.Parser->AssignTxt(QStringLiteral("# a ! < b !> c *= d = * e < = f"));
    QList<int> symbols;
    // The loop tests after recording, so the end symbol itself lands in the list and closes the
    // expected sequence.
    do {
        p.Parser->GetSy();
        symbols << p.Parser->Sy;
    } while (p.Parser->Sy != sy_EOF);
    // Six names, a to f, with five operators between them. The refused # adds no symbol, which is
    // why the list starts with the name a.
    const QList<int> expected{sy_Ident, tsy_NotLess, sy_Ident, tsy_NotGreater, sy_Ident, tsy_StarEqual, sy_Ident,
                              tsy_EqualStar, sy_Ident, sy_LessEqual, sy_Ident, sy_EOF};
    EXPECT_EQ(symbols, expected);
    // "#" before a blank is refused; blanks may stand inside "! <" and "= *".
    EXPECT_EQ(p.Messages().GetErrCount(), 1);
}

TEST(dbcMSSQLParserTest, QuoteIdent)
{
    // Brackets appear only where the bare name would not read back: reserved words in any case, a
    // leading digit or @, blanks, dashes and a ], which is doubled as well. An @ further in, a
    // leading # or $, Chinese letters, a <name> in angle brackets and the empty name stay bare.
    const struct
    {
        const char *name, *quoted;
    } rows[] = {
        {"Goods", "Goods"},       {"order", "[order]"},     {"Order", "[Order]"},       {"DUMMY", "[DUMMY]"},
        {"1st", "[1st]"},         {"@v", "[@v]"},           {"a b", "[a b]"},           {"a-b", "[a-b]"},
        {"a@b", "a@b"},           {"#t", "#t"},             {"$x", "$x"},               {"", ""},
        {"<name>", "<name>"},     {"商品", "商品"},         {"a]b", "[a]]b]"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MSSQLQuoteIdent(QString::fromUtf8(row.name)), QString::fromUtf8(row.quoted)) << row.name;
    EXPECT_EQ(MSSQLSymbolByResWord(QStringLiteral("execute")), MSSQLSymbolByResWord(QStringLiteral("EXEC")));
    // A word that is not reserved gives sy_Ident, the result that tells it from a keyword.
    EXPECT_EQ(MSSQLSymbolByResWord(QStringLiteral("price")), sy_Ident);
}

// Names as written; an absent schema reads dbo. The parts: server,
// database, schema, object and sub-object.
TEST(dbcMSSQLParserTest, MultiPartNames)
{
    // Parts fill from the right, and the kind decides what the last one is. For dboTable, [My
    // Table].x is schema and object; for dboField, T.C is object and sub-object. In db..t the
    // schema is left blank and becomes dbo.
    const struct
    {
        const char *text;
        TDbObject kind;
        const char *parts;
    } rows[] = {
        {"Srv.Db.Own.Bill", dboTable, "Srv|Db|Own|Bill|"}, {"t", dboTable, "||dbo|t|"},
        {"db..t", dboTable, "|db|dbo|t|"},                 {"T.C", dboField, "||dbo|T|C"},
        {"[My Table].x", dboTable, "||My Table|x|"},       {"<tbl>", dboTable, "||dbo|<tbl>|"},
    };
    for (const auto &row : rows) {
        MsParse p;
        p.Parser->AssignTxt(QString::fromUtf8(row.text));
        // Obj_Ident starts from the current symbol, so the first one must be fetched before the
        // call.
        p.Parser->GetSy();
        p.Parser->Obj_Ident(row.kind, true);
        const TMSSQLParser &r = *p.Parser;
        EXPECT_EQ(QStringList({r.PartServer, r.PartDatabase, r.PartSchema, r.PartObject, r.PartSub}).join(u'|'),
                  QLatin1String(row.parts));
        EXPECT_EQ(p.Messages().GetErrCount(), 0) << row.text;
    }
}

TEST(dbcMSSQLParserTest, BrokenBatchGivesOnePositionedErrorAndTheNextBatchParses)
{
    MsParse p;
    p.Parse(QStringLiteral("CREATE TABLE A (X INT)\nGO\nCREATE TABLE B (X INT,, Y INT)\nGO\nCREATE TABLE C (X INT)\nGO"));
    ASSERT_GE(p.Messages().Count(), 1);
    EXPECT_EQ(p.Events.size(), 1);
    const TMsgData &m = p.Messages().Msg(0);
    EXPECT_EQ(m.ScriptName, QStringLiteral("test.sql"));
    EXPECT_EQ(m.PosY, 3);
    EXPECT_GT(m.PosX, 0);
    EXPECT_TRUE(p.Events.first().contains(QStringLiteral("Script: test.sql Line:3")));
    EXPECT_TRUE(p.Objs.GetTable(QStringLiteral("DBO.C")));
    EXPECT_TRUE(p.Objs.GetTable(QStringLiteral("DBO.A")));
}

// Names stay as written. A database of the default (case-insensitive)
// collation finds a table, a column and what refers to them in any case,
// and a reference takes the spelling of the object it names, as the
// server's catalogue gives it; one of a case-sensitive collation finds only
// the spelling written, and two names of another case are two objects.
TEST(dbcMSSQLParserTest, NamesKeepTheirCaseAndAreFoundAsTheCollationFindsThem)
{
    // Each later mention of a table or column differs in case from its declaration, so the
    // definitions below show whose spelling wins.
    const QString script = QStringLiteral(
        "CREATE TABLE Sales.Bill (Id INT NOT NULL, Qty INT NULL)\nGO\n"
        "CREATE TABLE sales.BILL_LINE (BillId INT NOT NULL,\n"
        "  CONSTRAINT FK_Line_Bill FOREIGN KEY (billid) REFERENCES sales.bill (id))\nGO\n"
        "CREATE INDEX IX_Bill_Qty ON sales.bill (QTY)\nGO\n"
        "ALTER TABLE SALES.BILL ADD CONSTRAINT PK_Bill PRIMARY KEY (ID)\nGO\n"
        "CREATE PROCEDURE Sales.GetBill @n INT AS SELECT Qty FROM Sales.Bill WHERE Id = @n\nGO\n");
    MsParse p;
    p.Parse(script);
    EXPECT_EQ(p.Messages().GetErrCount(), 0) << p.Messages().ErrSummary().toStdString();
    TTblData *bill = p.Objs.GetTable(QStringLiteral("SALES.BILL"));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->GetCaption(), QStringLiteral("Sales.Bill"));
    EXPECT_EQ(bill->Fields.At(0)->ObjName, QStringLiteral("Id"));
    ASSERT_TRUE(bill->Fields.Find(QStringLiteral("qty")));
    TCtrData *fk = p.Objs.GetConstraint(QStringLiteral("sales.fk_line_bill"));
    ASSERT_TRUE(fk);
    // The altered table keeps sales.BILL_LINE as its own CREATE wrote it, while billid, sales.bill
    // and id take the spellings of the column and table they refer to.
    EXPECT_EQ(fk->Def(), QStringLiteral("ALTER TABLE sales.BILL_LINE ADD CONSTRAINT FK_Line_Bill FOREIGN KEY (BillId) "
                                        "REFERENCES Sales.Bill (Id)"));
    TCtrData *pk = p.Objs.GetConstraint(QStringLiteral("Sales.PK_Bill"));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->Def(), QStringLiteral("ALTER TABLE Sales.Bill ADD CONSTRAINT PK_Bill PRIMARY KEY (Id)"));
    TIdxData *index = p.Objs.GetIndex(QStringLiteral("Sales.IX_Bill_Qty"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->Def(), QStringLiteral("CREATE INDEX IX_Bill_Qty ON Sales.Bill(Qty)"));
    TPrcData *proc = p.Objs.GetProcedure(QStringLiteral("Sales.GetBill"));
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->InParams.At(0)->ObjName, QStringLiteral("@n")) << "the header's spelling is the body's";

    // With case-sensitive identifiers Goods and GOODS are stored side by side, and goods finds
    // neither.
    MsParse exact(true);
    exact.Parse(QStringLiteral("CREATE TABLE Goods (Name INT)\nGO\nCREATE TABLE GOODS (NAME INT)\nGO\n"));
    EXPECT_TRUE(exact.Objs.GetTable(QStringLiteral("dbo.Goods")));
    EXPECT_TRUE(exact.Objs.GetTable(QStringLiteral("dbo.GOODS")));
    EXPECT_FALSE(exact.Objs.GetTable(QStringLiteral("dbo.goods")));
    EXPECT_FALSE(exact.Objs.GetTable(QStringLiteral("dbo.Goods"))->Fields.Find(QStringLiteral("NAME")));
}

TEST(dbcMSSQLParserTest, GbkScriptIsReadWhenItIsNoUtf8)
{
    TestSupport::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("gbk.sql"));
    QStringEncoder gbk("GBK");
    // These bytes cannot pass as UTF-8: 商 is C9 CC in GBK, and after C9 UTF-8 would need a byte
    // from 80 to BF.
    const QByteArray bytes = gbk(QStringLiteral("CREATE TABLE 商品 (名称 NVARCHAR(20))\r\nGO\r\n"));
    TestSupport::WriteFile(file, bytes);
    MsParse p;
    ASSERT_TRUE(p.Parser->ParseScriptFile(file, &p.Objs));
    TTblData *t = p.Objs.GetTable(QStringLiteral("DBO.商品"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Fields.At(0)->ObjName, QStringLiteral("名称"));
    EXPECT_FALSE(p.Parser->ParseScriptFile(dir.filePath(QStringLiteral("missing.sql")), &p.Objs));
}

TEST(dbcMSSQLParserTest, ErrorsInsideStoredTextNameTheObject)
{
    MsParse p;
    TPrcData *prc = new TPrcData(&p.Objs);
    prc->SetObjName(QStringLiteral("P"));
    // The SELECT has no column list, which is the error wanted. The text comes from the object and
    // not from a script, so the message has to name the procedure for a reader to find it.
    prc->SourceDefinition = QStringLiteral("CREATE PROCEDURE P AS SELECT FROM");
    p.Objs.AddObj(prc, true);
    p.Parser->ParseObjText(prc);
    ASSERT_GE(p.Messages().Count(), 1);
    EXPECT_TRUE(p.Messages().Msg(0).Text.startsWith(QStringLiteral("Procedure P: "))) << p.Messages().Msg(0).Text.toStdString();
}

} // namespace
