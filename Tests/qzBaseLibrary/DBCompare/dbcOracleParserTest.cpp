// The Oracle script parser: the SQL*Plus corpus against its golden files
// (statements, model, links, errors), the edge cases of the grammar as table
// rows, re-reading stored DDL, identifier quoting, and a bounded fuzz run
// over the corpus cut at random places.

#include "GoldenFile.h"
#include "OracleModelDump.h"
#include "TestFolders.h"
#include "dbcOracleParser.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <functional>
#include <random>

namespace {

using dbcTest::OraEnumName;

// Each name stands for a .sql script and its .expected file. The names also become parts of test
// names, so they have to be made of letters, digits and underscores. The fuzz run at the end uses
// the same list, so a script added here is cut up there too.
const char *const kOracleCorpus[] = {"tables", "constraints", "indexes", "views", "triggers", "routines",
                               "packages", "sequences", "types", "security", "sqlplus", "errors"};

// One parse of a script with everything it reports.
struct OraParse
{
    // The parser gets a pointer to this model and writes into the lists below. It is declared
    // last, so it is destroyed first and what it refers to is still there.
    TObjs Objs;
    QStringList Statements;
    QStringList Events;
    QStringList Log;
    std::unique_ptr<TOracleParser> Parser;

    // Prepares an empty Oracle model and a parser with its callbacks, without parsing. The
    // callbacks capture this, so the object must stay where it was built.
    OraParse()
    {
        Objs.SetDatabaseType(dbOracle);
        Parser = std::make_unique<TOracleParser>(&Objs);
        Parser->OnErrorMessage = [this](QObject *, const QString &text) { Events << text; };
        Parser->OnLogNextLine = [this](QObject *, const QString &text) { Log << text; };
        // Turns each reported statement into one line: type, object kind, operation, name and
        // owner, then a bar and the text on one line. The last parameter, a reference to a
        // statement pointer, is left untouched.
        Parser->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                        TDbObject kind, TDbOperation op, const QString &owner, TStatement *&) {
            Statements << OraEnumName(type) + u' ' + OraEnumName(kind) + u' ' + OraEnumName(op) + u' ' + name + u' '
                              + owner + QStringLiteral(" | ") + dbcTest::OraOneLine(text);
        };
    }
    // Runs the plain constructor first, so the callbacks are in place before the first symbol is
    // read.
    explicit OraParse(const QString &script) : OraParse() { Parse(script); }
    void Parse(const QString &script)
    {
        Parser->ScriptName = QStringLiteral("test.sql");
        // Splits at the line feed alone, so a script with CR LF ends keeps its carriage returns at
        // the ends of the lines.
        Parser->ParseScript(script.split(u'\n'), &Objs);
    }
    // Counts the errors in the parser's message manager. Events counts the calls of the error
    // callback, and the corpus test writes out both.
    int Errors() { return Parser->MsgManager().GetErrCount(); }
    QString ErrorText() { return Parser->MsgManager().ErrSummary(); }
};

// Expects the extension in the name, as it serves both the scripts and their golden files.
QString OracleCorpusFile(const QString &name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/oracle/")) + name;
}

// Gives an empty string when the file cannot be opened. The callers check for that, since an empty
// script would parse without any error.
QString ReadOracleCorpus(const QString &name)
{
    QFile f(OracleCorpusFile(name + QStringLiteral(".sql")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

class OracleCorpus : public ::testing::TestWithParam<const char *>
{
};

TEST_P(OracleCorpus, StatementsModelLinksAndErrorsMatchTheGoldenFile)
{
    const QString name = QLatin1String(GetParam());
    const QString script = ReadOracleCorpus(name);
    // Stops a missing script here, before an empty parse is compared or written as a golden file.
    ASSERT_FALSE(script.isEmpty()) << name.toStdString();
    OraParse p(script);
    QStringList out{QStringLiteral("-- statements")};
    out << p.Statements << QStringLiteral("-- model") << dbcTest::OraDumpModel(p.Objs) << QStringLiteral("-- links")
        << dbcTest::OraDumpLinks(p.Objs) << QStringLiteral("-- errors");
    // Writes each message as line, colon, column and text, so a change in where an error is
    // reported shows as well as a change in its wording.
    for (int i = 0; i < p.Parser->MsgManager().Count(); ++i) {
        const TMsgData &m = p.Parser->MsgManager().Msg(i);
        out << QStringLiteral("%1:%2 ").arg(m.PosY).arg(m.PosX) + m.Text;
    }
    // The number of callback calls stands beside the messages, so a message that reaches the
    // callback twice or not at all changes the golden text.
    out << QStringLiteral("-- error events %1").arg(p.Events.size());
    const TConnectionOptions &conn = p.Objs.ConnectionOptions;
    // Written when the script left a user name behind, so the golden files of scripts without
    // CONNECT have no such line.
    if (!conn.UserName.isEmpty())
        out << QStringLiteral("-- connect ") + conn.UserName + u'/' + conn.Password;
    dbcTest::ExpectGolden(out.join(u'\n') + u'\n', OracleCorpusFile(name + QStringLiteral(".expected")));
}

// The last argument names each case after its script, so a failure reads as tables or views
// instead of a number.
INSTANTIATE_TEST_SUITE_P(Scripts, OracleCorpus, ::testing::ValuesIn(kOracleCorpus),
                         [](const auto &info) { return std::string(info.param); });

TEST(TOracleParser, ReservedWordsAreTheDialectsTable)
{
    // An ASSERT, because the check of the codes below means little once the size is wrong.
    ASSERT_EQ(OracleResWords.size(), 112u);
    // The code of a word is 30 plus its place in the table, so the 112 words have the codes 30 to
    // 141. A word put in the middle moves the codes of all that follow, and the osy_ constants
    // have to move with them.
    for (size_t i = 0; i < OracleResWords.size(); ++i)
        EXPECT_EQ(OracleResWords[i].Code, int(30 + i)) << OracleResWords[i].Word;
    TOracleParser parser;
    // The lookup ignores case: the lower-case word finds the first entry of the table.
    EXPECT_EQ(parser.ResWords().GetSymbolByWord(QStringLiteral("access")), 30);
    EXPECT_EQ(parser.ResWords().GetSymbolByWord(QStringLiteral("WITH")), osy_WITH);
    // PROCEDURE is not in the table and gives 0. For the same reason the quoting test below
    // expects it without quotes.
    EXPECT_EQ(parser.ResWords().GetSymbolByWord(QStringLiteral("PROCEDURE")), 0);
}

TEST(OracleQuoteIdent, QuotesWhatIsNoPlainUpperCaseName)
{
    const struct
    {
        // The rows cover a lower-case letter, a digit or underscore in front, a dash or blank
        // inside and the reserved words, which all need quotes, while $ and # inside a name do
        // not. A quote within the name is doubled, so A"B becomes "A""B", and an empty name stays
        // empty instead of becoming a pair of quotes.
        const char *name;
        const char *quoted;
    } rows[] = {{"EMP_NO", "EMP_NO"},   {"A$B#1", "A$B#1"},       {"emp", "\"emp\""},   {"1A", "\"1A\""},
                {"A-B", "\"A-B\""},     {"DATE", "\"DATE\""},     {"A B", "\"A B\""},   {"Select", "\"Select\""},
                {"SELECT", "\"SELECT\""}, {"_X", "\"_X\""},       {"", ""},             {"PROCEDURE", "PROCEDURE"},
                {"A\"B", "\"A\"\"B\""}};
    for (const auto &r : rows)
        EXPECT_EQ(OracleQuoteIdent(QString::fromUtf8(r.name)).toStdString(), r.quoted) << r.name;
}

TEST(TOracleParser, TokenizerJoinsDottedNamesAndEndsBlocksAtLineStarts)
{
    const struct
    {
        // The place of a blank decides: before the point it is skipped and the name goes on, after
        // it the name ends, so "scott. emp" gives just SCOTT. No more than three parts are joined,
        // so a.b.c.d stops at A.B.C.
        const char *text;
        // A slash or point that follows a line end is the terminator sy_Term, while a slash at the
        // very start of the text is an ordinary sy_Slash. A comment that opens a line also starts
        // with a slash and must not be taken for the terminator.
        int sy;
        // Unquoted parts come out in upper case, quoted ones as written, so scott."Emp" gives
        // SCOTT.Emp. When the first part is quoted too, IdentStr holds the last part alone.
        const char *ident;
    } rows[] = {
        {"scott.emp", sy_Ident, "SCOTT.EMP"},
        {"scott .emp", sy_Ident, "SCOTT.EMP"},
        {"scott. emp", sy_Ident, "SCOTT"},
        {"\"Scott\".\"Emp\"", sy_Ident, "Emp"},
        {"scott.\"Emp\"", sy_Ident, "SCOTT.Emp"},
        {"a.b.c.d", sy_Ident, "A.B.C"},
        {"t.rowid", sy_Ident, "T.ROWID"},
        {"a#1", sy_Ident, "A#1"},
        {"x\r\n.", sy_Ident, "X"},
        {"\r\n/", sy_Term, ""},
        {"\r\n.", sy_Term, ""},
        {"\r\n/* c */ x", sy_Ident, "X"},
        {"a/b", sy_Ident, "A"},
        {"/", sy_Slash, ""},
    };
    for (const auto &r : rows) {
        // Each row gets its own parser, since what is tested is the first symbol of a fresh text.
        TOracleParser parser;
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        parser.AssignTxt(QString::fromUtf8(r.text));
        // Reads one symbol; its kind is then in Sy and its name in IdentStr.
        parser.GetSy();
        EXPECT_EQ(parser.Sy, r.sy) << r.text;
        // IdentStr is compared for identifiers only, as the other rows state no name.
        if (r.sy == sy_Ident)
            EXPECT_EQ(parser.IdentStr.toStdString(), r.ident) << r.text;
    }
    // A reserved word or a string after the point is an error.
    for (const char *text : {"a.select", "a.'b'"}) {
        TOracleParser parser;
        // The handler is silent because the error is wanted; it is counted in the message manager
        // instead.
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        parser.AssignTxt(QString::fromUtf8(text));
        parser.GetSy();
        // Exactly one error, so the bad part after the point is not reported a second time by the
        // same read.
        EXPECT_EQ(parser.MsgManager().GetErrCount(), 1) << text;
    }
}

// The edge cases of the grammar: a script, what its model must show, and
// the error it must report (none when empty).
struct OracleEdgeCase
{
    // Put into the trace of each check, so a failure says which row it belongs to.
    const char *name;
    const char *script;
    // Looks at the finished parse. It may use ASSERT, which then leaves the check alone and not
    // the whole table.
    std::function<void(OraParse &)> check;
    // A part of the expected error text. Rows that leave it out get the empty default and must
    // parse without any error.
    const char *error = "";
};

TEST(TOracleParser, EdgeCases)
{
    const OracleEdgeCase rows[] = {
        {"a block ends at a line holding only a slash", "BEGIN\n  x := 4 / 2;\n/* a comment\n*/\nEND;\n/\nSELECT 1 FROM DUAL;",
         [](OraParse &p) {
             // Two statements, the block and the SELECT. The slash of 4 / 2 and the line that
             // starts with the end of a comment must not end the block early.
             ASSERT_EQ(p.Statements.size(), 2);
             EXPECT_TRUE(p.Statements[0].contains(QStringLiteral("4 / 2"))) << p.Statements[0].toStdString();
             // The line with the slash ends the block but is not part of its text.
             EXPECT_TRUE(p.Statements[0].endsWith(QStringLiteral("END;")));
         }},
        {"REM lines in any case and on the first line are skipped", "REM first\nrem second\nRemark third\nCREATE TABLE T (A NUMBER);",
         [](OraParse &p) {
             // One statement alone, so the three remark lines were not reported as statements of
             // their own.
             ASSERT_EQ(p.Statements.size(), 1);
             EXPECT_TRUE(p.Objs.GetTable(QStringLiteral("T")));
         }},
        {"an indented REM is skipped to its line end", "  REM indented ; /\nCREATE TABLE T (A NUMBER);",
         [](OraParse &p) { EXPECT_TRUE(p.Objs.GetTable(QStringLiteral("T"))); }},
        {"a column named REMARKS at a line start is a column", "CREATE TABLE T (\nREMARKS VARCHAR2(10));",
         [](OraParse &p) { EXPECT_TRUE(p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("REMARKS"))); }},
        {"CONNECT keeps the user upper-cased and the password with its alias",
         "CONNECT scott/tiger@orcl AS SYSDBA\nCREATE TABLE T (A NUMBER);",
         [](OraParse &p) {
             EXPECT_EQ(p.Objs.ConnectionOptions.UserName, QStringLiteral("SCOTT"));
             // The alias stays attached to the password, and the letter case is kept, while the
             // user name is put in upper case.
             EXPECT_EQ(p.Objs.ConnectionOptions.Password, QStringLiteral("tiger@orcl"));
             ASSERT_FALSE(p.Statements.isEmpty());
             // For CONNECT the name and owner places of the callback carry the user and the
             // password.
             EXPECT_TRUE(p.Statements[0].startsWith(QStringLiteral("stConnect dboUnknown odbUnknown SCOTT tiger@orcl |")))
                 << p.Statements[0].toStdString();
         }},
        {"NUMBER(*,2) and VARCHAR2 without length", "CREATE TABLE T (A NUMBER(*,2), B VARCHAR2, C NUMBER(10,-2));",
         [](OraParse &p) {
             TFldData *a = p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("A"));
             TFldData *b = p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("B"));
             TFldData *c = p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("C"));
             ASSERT_TRUE(a && b && c);
             // The star stands for a precision of 0, so 0 has to be read as not given. A VARCHAR2
             // without a length gets 1, and a negative scale is kept with its sign.
             EXPECT_EQ(a->Precision, 0);
             EXPECT_EQ(a->Scale, 2);
             EXPECT_EQ(b->Length, 1);
             EXPECT_EQ(c->Scale, -2);
         }},
        {"an inline PRIMARY KEY is a key of its column", "CREATE TABLE T (ID NUMBER PRIMARY KEY, B NUMBER);",
         [](OraParse &p) {
             // A key written in the column becomes a constraint of the table in the model, with
             // the column in its field list, just as if it had been written at the end of the
             // table.
             ASSERT_EQ(p.Objs.Constraints().Count(), 1);
             auto c = static_cast<TCtrData *>(p.Objs.Constraints().Object(0));
             EXPECT_EQ(c->CtType, ctPKey);
             EXPECT_EQ(c->TblName, QStringLiteral("T"));
             EXPECT_EQ(c->Fields, QStringList{QStringLiteral("ID")});
         }},
        {"column options after an inline key are not read", "CREATE TABLE T (ID NUMBER PRIMARY KEY NOT NULL);",
         [](OraParse &p) {
             TFldData *f = p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("ID"));
             ASSERT_TRUE(f);
             EXPECT_TRUE(f->Nullable);
         },
         "Must be: DEFERRABLE"},
        {"an unnamed inline CHECK ends the column", "CREATE TABLE T (A NUMBER CHECK (A > 0));", [](OraParse &) {},
         "Missing: <)>"},
        {"a foreign key without columns takes the primary key's", 
         "CREATE TABLE P (A NUMBER, B NUMBER, CONSTRAINT P_PK PRIMARY KEY (A, B));\n"
         "CREATE TABLE C (X NUMBER, Y NUMBER, CONSTRAINT C_FK FOREIGN KEY (X, Y) REFERENCES P);",
         [](OraParse &p) {
             auto fk = p.Objs.GetConstraint(QStringLiteral("C_FK"));
             ASSERT_TRUE(fk);
             // The missing list is filled from P_PK in the key's own order, so X refers to A and Y
             // to B.
             EXPECT_EQ(fk->RefFlds, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
         }},
        {"else the unique key's", 
         "CREATE TABLE P (A NUMBER, CONSTRAINT P_UQ UNIQUE (A));\n"
         "CREATE TABLE C (X NUMBER, CONSTRAINT C_FK FOREIGN KEY (X) REFERENCES P ON DELETE SET NULL);",
         [](OraParse &p) {
             auto fk = p.Objs.GetConstraint(QStringLiteral("C_FK"));
             ASSERT_TRUE(fk);
             // Table P has no primary key here, so its unique key gives the column.
             EXPECT_EQ(fk->RefFlds, QStringList{QStringLiteral("A")});
             EXPECT_EQ(fk->OnDelete, udaNull);
         }},
        {"a named foreign key gives an untyped column the referenced type",
         "CREATE TABLE P (ID NUMBER(8,1));\nCREATE TABLE C (PID CONSTRAINT C_FK REFERENCES P (ID));",
         [](OraParse &p) {
             TFldData *f = p.Objs.GetTableField(QStringLiteral("C"), QStringLiteral("PID"));
             ASSERT_TRUE(f);
             // PID is written without a type. The reference to P (ID) gives it NUMBER with
             // precision 8, which needs P to be in the model already.
             EXPECT_EQ(f->FieldType, iftNumber);
             EXPECT_EQ(f->Precision, 8);
         }},
        {"a sequence counting down", "CREATE SEQUENCE S START WITH 10 INCREMENT BY -1 NOCACHE ORDER CYCLE;",
         [](OraParse &p) {
             TGnrData *g = p.Objs.GetGenerator(QStringLiteral("S"));
             ASSERT_TRUE(g);
             EXPECT_EQ(g->StartValue, QStringLiteral("10"));
             // The sign is part of the increment's text, since the model keeps these numbers as
             // strings.
             EXPECT_EQ(g->IncrementBy, QStringLiteral("-1"));
             EXPECT_TRUE(g->NoCache);
             EXPECT_TRUE(g->Cache.isEmpty());
             EXPECT_TRUE(g->Order);
             EXPECT_TRUE(g->Cycle);
         }},
        {"27 nines are no maximum", "CREATE SEQUENCE S MAXVALUE 999999999999999999999999999;",
         [](OraParse &p) {
             TGnrData *g = p.Objs.GetGenerator(QStringLiteral("S"));
             ASSERT_TRUE(g);
             // A maximum written out in 27 nines is read as no maximum: the text is emptied and
             // the flag is set, so it does not look like a limit chosen by the user.
             EXPECT_TRUE(g->MaxValue.isEmpty());
             EXPECT_TRUE(g->NoMaxValue);
         }},
        {"DROP CONSTRAINT and DROP PRIMARY KEY take the constraint out of the model",
         "CREATE TABLE T (A NUMBER, B NUMBER, CONSTRAINT T_PK PRIMARY KEY (A), CONSTRAINT T_UQ UNIQUE (B));\n"
         "CREATE TABLE U (A NUMBER, CONSTRAINT U_PK PRIMARY KEY (A), CONSTRAINT U_CK CHECK (A > 0));\n"
         "ALTER TABLE T DROP CONSTRAINT T_UQ CASCADE DROP INDEX;\nALTER TABLE T DROP PRIMARY KEY KEEP INDEX;\n"
         "ALTER TABLE T DROP CONSTRAINT U_CK;",
         [](OraParse &p) {
             // DROP PRIMARY KEY gives no name, so the key has to be found by its table. That it is
             // T's key which goes, and not U's, is seen from U_PK below.
             EXPECT_FALSE(p.Objs.GetConstraint(QStringLiteral("T_PK")));
             EXPECT_FALSE(p.Objs.GetConstraint(QStringLiteral("T_UQ")));
             EXPECT_TRUE(p.Objs.GetConstraint(QStringLiteral("U_PK")));
             // The last ALTER names a constraint of U while altering T, so it must not be taken
             // out.
             EXPECT_TRUE(p.Objs.GetConstraint(QStringLiteral("U_CK")));
         }},
        {"ALTER TABLE on a table the model lacks leaves the model alone",
         "ALTER TABLE NONE ADD CONSTRAINT N_PK PRIMARY KEY (ID);\nALTER TABLE NONE ADD (B NUMBER, CONSTRAINT N_UQ UNIQUE (B));\n"
         "ALTER TABLE NONE MODIFY (B NUMBER(5));\nALTER TABLE NONE ADD C NUMBER;",
         [](OraParse &p) {
             EXPECT_EQ(p.Objs.Constraints().Count(), 0);
             EXPECT_EQ(p.Objs.Tables().Count(), 0);
             // The model stays empty, but the four statements are still reported, so a script that
             // alters tables defined elsewhere can be run in full.
             EXPECT_EQ(p.Statements.size(), 4);
         }},
        {"MODIFY with constraint words keeps the type",
         "CREATE TABLE T (A VARCHAR2(10));\nALTER TABLE T MODIFY (A CONSTRAINT A_NN NOT NULL);\nALTER TABLE T MODIFY A NOT NULL;",
         [](OraParse &p) {
             TFldData *f = p.Objs.GetTableField(QStringLiteral("T"), QStringLiteral("A"));
             ASSERT_TRUE(f);
             // Neither MODIFY names a type, so the VARCHAR2(10) of the CREATE has to survive both.
             EXPECT_EQ(f->FieldType, iftVarChar2);
             EXPECT_EQ(f->Length, 10);
             EXPECT_FALSE(f->Nullable);
             // NOT NULL with a name is kept as a constraint of its own besides clearing Nullable,
             // so the name is not lost.
             auto nn = p.Objs.GetConstraint(QStringLiteral("A_NN"));
             ASSERT_TRUE(nn);
             EXPECT_EQ(nn->CtType, ctNotNull);
         }},
        {"a unique index on the key's columns is the key",
         "CREATE TABLE T (A NUMBER);\nCREATE UNIQUE INDEX T_PK ON T (A);\nALTER TABLE T ADD CONSTRAINT T_PK PRIMARY KEY (A);",
         [](OraParse &p) {
             // The index T_PK was created first and leaves the list of indexes when the key of the
             // same name on the same column arrives. Otherwise the model would describe one thing
             // twice.
             EXPECT_EQ(p.Objs.Indexes().Count(), 0);
             EXPECT_EQ(p.Objs.Constraints().Count(), 1);
         }},
        {"a package with its body reads both texts",
         "CREATE PACKAGE P AS\n  X NUMBER;\nEND;\n/\nCREATE PACKAGE BODY P AS\nBEGIN\n  X := 1;\nEND;\n/",
         [](OraParse &p) {
             auto pkg = static_cast<TPkgData *>(p.Objs.GetPackage(QStringLiteral("P")));
             ASSERT_TRUE(pkg);
             // The text starts at AS, after the name. Its lines are joined with CR LF although the
             // script has plain line feeds, and the slash line is left out.
             EXPECT_EQ(pkg->HeaderText, QStringLiteral("AS\r\n  X NUMBER;\r\nEND;"));
             EXPECT_EQ(pkg->BodyText, QStringLiteral("AS\r\nBEGIN\r\n  X := 1;\r\nEND;"));
             // Specification and body are two statements but end up in one package object.
             EXPECT_EQ(p.Statements.size(), 2);
         }},
        {"an unknown statement costs one symbol", "FROBNICATE;\nCREATE TABLE T (A NUMBER);",
         [](OraParse &p) { EXPECT_TRUE(p.Objs.GetTable(QStringLiteral("T"))); }, "Unknown statement: <Ident>"},
        {"a script that ends without a line end", "CREATE VIEW V AS SELECT 1 FROM DUAL;\nCREATE PROCEDURE P AS BEGIN NULL; END;\n/",
         [](OraParse &p) {
             TViwData *v = p.Objs.GetView(QStringLiteral("V"));
             TPrcData *prc = p.Objs.GetProcedure(QStringLiteral("P"));
             ASSERT_TRUE(v && prc);
             // The semicolon that ends the view is no part of its body, while the one after END
             // belongs to the procedure and is kept.
             EXPECT_EQ(v->Body, QStringLiteral("SELECT 1 FROM DUAL"));
             EXPECT_EQ(prc->Body, QStringLiteral("AS BEGIN NULL; END;"));
         }},
        {"an unquoted schema-qualified name is schema and name", "CREATE TABLE SALES.T (A NUMBER);",
         [](OraParse &p) {
             // The lookup takes the qualified name, though the object holds schema and name in
             // separate fields.
             TTblData *t = p.Objs.GetTable(QStringLiteral("SALES.T"));
             ASSERT_TRUE(t);
             EXPECT_EQ(t->ObjName, QStringLiteral("T"));
             EXPECT_EQ(t->Schema, QStringLiteral("SALES"));
             // Compares the text up to the first bracket, which is enough to see that Def puts the
             // schema back in front.
             EXPECT_EQ(t->Def().section(u'(', 0, 0).toStdString(), "CREATE TABLE SALES.T");
         }},
    };
    for (const OracleEdgeCase &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh parser and model for each row, so no row sees the objects or errors of another.
        OraParse p(QString::fromUtf8(r.script));
        r.check(p);
        // Tests the first character: an empty text means no error is allowed, anything else has to
        // appear somewhere in the error summary.
        if (*r.error)
            EXPECT_TRUE(p.ErrorText().contains(QLatin1String(r.error))) << qPrintable(p.ErrorText());
        else
            EXPECT_EQ(p.Errors(), 0) << qPrintable(p.ErrorText());
    }
}

// Identity columns as scripts write them and as the catalogue's DDL gives
// them (options bare, every one written) read alike.
TEST(TOracleParser, IdentityColumnsOfScriptsAndOfTheCatalogue)
{
    OraParse p(QStringLiteral(
        "CREATE TABLE T (ID NUMBER GENERATED ALWAYS AS IDENTITY,\n"
        "  K NUMBER GENERATED BY DEFAULT ON NULL AS IDENTITY (START WITH 100 INCREMENT BY 5 MAXVALUE 1000 NOCACHE CYCLE),\n"
        "  V NUMBER GENERATED ALWAYS AS (K * 2) VIRTUAL, N NUMBER);\n"));
    ASSERT_EQ(p.Errors(), 0) << qPrintable(p.ErrorText());
    TTblData *t = p.Objs.GetTable(QStringLiteral("T"));
    ASSERT_TRUE(t);
    TFldData *id = t->Fields.Find(QStringLiteral("ID"));
    EXPECT_TRUE(id->Identity);
    // A stands for GENERATED ALWAYS.
    EXPECT_EQ(id->GeneratedKind, u'A');
    // The script does not write NOT NULL; being an identity column is enough to make it so.
    EXPECT_FALSE(id->Nullable);
    // No options were written, so the defaults are spelled out: start 1, increment 1 and a cache
    // of 20. That is what lets this column equal the catalogue's form below, where each option is
    // written.
    EXPECT_EQ(id->OracleTypeDef(), QStringLiteral("NUMBER GENERATED ALWAYS AS IDENTITY (START WITH 1 INCREMENT BY 1 "
                                                  "CACHE 20) NOT NULL"));
    TFldData *k = t->Fields.Find(QStringLiteral("K"));
    EXPECT_EQ(k->OracleTypeDef(), QStringLiteral("NUMBER GENERATED BY DEFAULT ON NULL AS IDENTITY (START WITH 100 "
                                                 "INCREMENT BY 5 MAXVALUE 1000 NOCACHE CYCLE) NOT NULL"));
    // V also starts with GENERATED ALWAYS AS, so the kind can be told only by what follows: the
    // word IDENTITY or an expression in brackets.
    EXPECT_FALSE(t->Fields.Find(QStringLiteral("V"))->Identity);
    EXPECT_TRUE(t->Fields.Find(QStringLiteral("V"))->IsOracleVirtual());

    // The same table as DBMS_METADATA gives it back.
    TObjs objs;
    objs.SetDatabaseType(dbOracle);
    TOracleParser parser(&objs);
    QStringList events;
    parser.OnErrorMessage = [&events](QObject *, const QString &text) { events << text; };
    auto table = new TTblData(&objs);
    // Named without the schema, while the stored text says "SCOTT"."T". The text has to be read
    // into this object and not into a new one.
    table->ObjName = QStringLiteral("T");
    table->ObjText = QStringLiteral(
        "CREATE TABLE \"SCOTT\".\"T\"\r\n   (\t\"ID\" NUMBER GENERATED ALWAYS AS IDENTITY MINVALUE 1 MAXVALUE "
        "9999999999999999999999999999 INCREMENT BY 1 START WITH 1 CACHE 20 NOORDER  NOCYCLE  NOKEEP  NOSCALE  NOT NULL "
        "ENABLE,\r\n\t\"K\" NUMBER GENERATED BY DEFAULT ON NULL AS IDENTITY MINVALUE 1 MAXVALUE 1000 INCREMENT BY 5 "
        "START WITH LIMIT VALUE NOCACHE  NOORDER  CYCLE  NOKEEP  NOSCALE  NOT NULL ENABLE,\r\n"
        "\t\"V\" NUMBER GENERATED ALWAYS AS (\"K\"*2) VIRTUAL ,\r\n\t\"N\" NUMBER\r\n   ) SEGMENT CREATION DEFERRED");
    ASSERT_TRUE(objs.AddObj(table, false));
    parser.ParseObjText(table);
    EXPECT_TRUE(events.isEmpty()) << qPrintable(events.join(u'\n'));
    ASSERT_EQ(table->Fields.Count(), 4);
    // The first column is compared by its full type with the one read from the script, with both
    // parses still alive.
    EXPECT_EQ(table->Fields.At(0)->OracleTypeDef(), id->OracleTypeDef());
    // K is compared by its identity part alone, and with false passed, because its start is given
    // as LIMIT VALUE here and as 100 in the script, so the full texts could not agree.
    EXPECT_EQ(table->Fields.At(1)->OracleIdentityDef(false), k->OracleIdentityDef(false));
}

TEST(TOracleParser, ParseObjTextReadsStoredDdlIntoItsObject)
{
    TObjs objs;
    objs.SetDatabaseType(dbOracle);
    TOracleParser parser(&objs);
    QStringList events;
    // Collects the errors of all the objects read below. The list has to stay empty up to the
    // check before the view, which is broken on purpose.
    parser.OnErrorMessage = [&events](QObject *, const QString &text) { events << text; };

    // A type named with a quoted schema keeps its name and is no duplicate.
    auto type = new TDmnData(&objs);
    type->ObjName = QStringLiteral("POINT_T");
    type->ObjText = QStringLiteral("CREATE OR REPLACE TYPE \"SCOTT\".\"POINT_T\" AS OBJECT (X NUMBER)");
    // The object is put into the model first and its stored text is read afterwards, the same
    // order for each object in this test.
    ASSERT_TRUE(objs.AddObj(type, false));
    parser.ParseObjText(type);
    ASSERT_EQ(type->Attributes.Count(), 1);
    EXPECT_EQ(type->Attributes.At(0)->ObjName, QStringLiteral("X"));
    // OBJECT in the text sets the kind, and X NUMBER becomes its single attribute.
    EXPECT_EQ(type->TypeKind, odObject);

    // A package without its body part is left as it is; with one, both
    // texts are read.
    auto spec = new TPkgData(&objs);
    spec->ObjName = QStringLiteral("ONLY_SPEC");
    spec->ObjText = QStringLiteral("CREATE OR REPLACE PACKAGE \"ONLY_SPEC\" AS\r\n  X NUMBER;\r\nEND;");
    ASSERT_TRUE(objs.AddObj(spec, false));
    parser.ParseObjText(spec);
    EXPECT_TRUE(spec->HeaderText.isEmpty());
    EXPECT_TRUE(spec->BodyText.isEmpty());
    // Def falls back on the stored text when header and body are empty, so the package can still
    // be written out unchanged.
    EXPECT_EQ(spec->Def(), spec->ObjText);

    auto both = new TPkgData(&objs);
    both->ObjName = QStringLiteral("BOTH");
    // Both parts stand in one text with no slash line between them, so the parser has to find the
    // second CREATE by itself.
    both->ObjText = QStringLiteral("CREATE OR REPLACE PACKAGE \"SCOTT\".\"BOTH\" AS\r\n  X NUMBER;\r\nEND;\r\n"
                                   "CREATE OR REPLACE PACKAGE BODY \"SCOTT\".\"BOTH\" AS\r\nBEGIN\r\n  X := 2;\r\nEND;\r\n");
    ASSERT_TRUE(objs.AddObj(both, false));
    parser.ParseObjText(both);
    EXPECT_EQ(both->HeaderText, QStringLiteral("AS\r\n  X NUMBER;\r\nEND;"));
    EXPECT_EQ(both->BodyText, QStringLiteral("AS\r\nBEGIN\r\n  X := 2;\r\nEND;"));

    // A trigger's text is cut before its ALTER TRIGGER.
    auto trg = new TTrgData(&objs);
    trg->ObjName = QStringLiteral("T_BI");
    trg->ObjText = QStringLiteral("CREATE OR REPLACE TRIGGER \"SCOTT\".\"T_BI\" BEFORE INSERT ON \"SCOTT\".\"T\"\r\n"
                                  "FOR EACH ROW\r\nBEGIN\r\n  NULL;\r\nEND;\r\nALTER TRIGGER \"SCOTT\".\"T_BI\" ENABLE");
    ASSERT_TRUE(objs.AddObj(trg, false));
    parser.ParseObjText(trg);
    // The body ends at END; and the ALTER TRIGGER after it is gone.
    EXPECT_EQ(trg->Body, QStringLiteral("BEGIN\r\n  NULL;\r\nEND;"));
    // The table's name comes without the schema that the text puts in front of it.
    EXPECT_EQ(trg->OwnName, QStringLiteral("T"));
    EXPECT_TRUE(trg->ForEachRow);

    // A procedure's text from its source lines starts with PROCEDURE.
    auto prc = new TPrcData(&objs);
    prc->ObjName = QStringLiteral("P");
    prc->ObjText = QStringLiteral("PROCEDURE p (a NUMBER) IS\nBEGIN\n  NULL;\nEND;\n");
    ASSERT_TRUE(objs.AddObj(prc, false));
    parser.ParseObjText(prc);
    // The text begins at the parameter list, after the name, and the line feeds of the source
    // become CR LF.
    EXPECT_EQ(prc->Body, QStringLiteral("(a NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;"));
    // The source writes p in lower case, and the object still has its upper-case name.
    EXPECT_EQ(prc->ObjName, QStringLiteral("P"));

    // This stands before the faulty view, whose error would otherwise fill the list. The count of
    // the message manager is checked as well, so an error that did not reach the callback would
    // show.
    EXPECT_TRUE(events.isEmpty()) << qPrintable(events.join(u'\n'));
    EXPECT_EQ(parser.MsgManager().GetErrCount(), 0);

    // An error while re-reading names the object it was read for.
    auto view = new TViwData(&objs);
    view->ObjName = QStringLiteral("V");
    // The bracket of the column list is not closed, so the parser meets AS where the list should
    // go on or end.
    view->ObjText = QStringLiteral("CREATE OR REPLACE VIEW \"V\" (\"A\" AS SELECT 1 A FROM DUAL");
    ASSERT_TRUE(objs.AddObj(view, false));
    parser.ParseObjText(view);
    ASSERT_FALSE(events.isEmpty());
    // Kind and name of the object come before the parser's message, as a position inside a stored
    // text would not say which object it belongs to.
    EXPECT_TRUE(events.first().startsWith(QStringLiteral("View V: "))) << qPrintable(events.first());
}

// Parses Text and writes the side back as a script.
void OracleParseEnds(const QString &Text, const std::string &What)
{
    // The text is captured by value, so the function passed on holds its own copy. What labels the
    // failure with the script and the places of the cut.
    dbcTest::ExpectParseEnds(
        [Text] {
            OraParse p;
            // Replaces the handler set by the constructor, as cut scripts are expected to be full
            // of errors and none of them matters here.
            p.Parser->OnErrorMessage = [](QObject *, const QString &) {};
            p.Parse(Text);
            QStringList exported;
            // The exported text is thrown away. Writing it shows that a model built from a broken
            // script can still be walked through to its end.
            p.Objs.ExtractMetadata(exported);
        },
        What);
}

TEST(TOracleParser, FuzzedCorpusEndsEveryTime)
{
    // A fixed seed, so a failing cut comes back on the next run. The distribution may differ
    // between standard libraries, which is why the places are part of the label.
    std::mt19937 random(20261215);
    for (const char *name : kOracleCorpus) {
        const QString text = ReadOracleCorpus(QLatin1String(name));
        ASSERT_FALSE(text.isEmpty());
        // The upper end is included, so a cut may give the empty text as well as the whole script.
        std::uniform_int_distribution<qsizetype> at(0, text.size());
        // Forty cuts for each of the twelve scripts, 480 parses in all, which keeps the time
        // bounded.
        for (int i = 0; i < 40; ++i) {
            const qsizetype a = at(random);
            // Drawn on odd rounds too, where it is not used for the cut. With a = 6 and b = 2 the
            // text ABCDEFGH becomes ABCDEF on an odd round and ABGH on an even one, where the part
            // between the two places is left out.
            const qsizetype b = at(random);
            // Cut once, or splice two places together.
            const QString cut = i % 2 ? text.left(a) : text.left(std::min(a, b)) + text.mid(std::max(a, b));
            // The label gives both places in the order they were drawn, so the text can be built
            // again by hand from the script.
            OracleParseEnds(cut, std::string(name) + " cut at " + std::to_string(a) + "/" + std::to_string(b));
        }
    }
}

} // namespace
