// The SQL Anywhere script parser: the script corpus against its golden
// files (statements, model, links, errors), the edge cases of the grammar
// as table rows, owner-qualified look-ups, re-reading stored source,
// passwords kept out of model and logs, identifier quoting, and a bounded
// fuzz run over the corpus cut at random places.

#include "ASAModelDump.h"
#include "GoldenFile.h"
#include "TestFolders.h"
#include "dbcASAParser.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <random>

namespace {

using dbcTest::OraEnumName;

// File stems, not file names: each stands for a .sql script and a .expected golden file in the asa
// folder. The golden test and the fuzz run both walk this list, so a new entry needs its script in
// place, or the non-empty checks there fail.
const char *const kAsaCorpus[] = {"tables",   "alter",        "indexes", "routines", "triggers", "views",
                                  "types",    "publications", "events",  "security", "errors"};

// One parse of a script with everything it reports.
struct AsaParse
{
    // Declared before Parser on purpose. Members are destroyed in reverse order, so the parser
    // goes first, while the model it was given a pointer to still exists.
    TObjs Objs;
    QStringList Statements;
    QStringList Events;
    QStringList Debug;
    std::unique_ptr<TASAParser> Parser;

    // The callbacks capture this, so an AsaParse has to stay where it was built; moving one would
    // leave the lambdas writing into the old object.
    AsaParse()
    {
        Objs.SetDatabaseType(dbSybaseASA);
        Parser = std::make_unique<TASAParser>(&Objs);
        Parser->OnErrorMessage = [this](QObject *, const QString &text) { Events << text; };
        Parser->OnDbgMsg = [this](QObject *, const QString &text) { Debug << text; };
        // Runs during the parse and notes the statement as text. The last parameter, a reference
        // to a TStatement pointer, is left unnamed and untouched, so the parser gets nothing back
        // through it.
        Parser->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                        TDbObject kind, TDbOperation op, const QString &owner, TStatement *&) {
            // Gives type, kind, operation, name and owner, then a bar and the text folded to one
            // line, which keeps one statement to one line of a golden file. An empty owner still
            // leaves its separator, so two blanks stand before the bar.
            Statements << OraEnumName(type) + u' ' + OraEnumName(kind) + u' ' + OraEnumName(op) + u' ' + name + u' '
                              + owner + QStringLiteral(" | ") + dbcTest::OraOneLine(text);
        };
    }
    // Delegates to the default constructor first, so the callbacks are in place before the first
    // statement or error is raised. A test that must set parser options beforehand uses the
    // default constructor and calls Parse itself.
    explicit AsaParse(const QString &script) : AsaParse() { Parse(script); }
    void Parse(const QString &script)
    {
        Parser->ScriptName = QStringLiteral("test.sql");
        // Splits at the line feed alone. A script with CR LF ends would hand the parser lines that
        // still end in a carriage return, which is why the tokenizer test converts its rows first.
        Parser->ParseScript(script.split(u'\n'), &Objs);
    }
    int Errors() { return Parser->MsgManager().GetErrCount(); }
    QStringList Messages()
    {
        QStringList out;
        for (int i = 0; i < Parser->MsgManager().Count(); ++i) {
            const TMsgData &m = Parser->MsgManager().Msg(i);
            out << QStringLiteral("%1:%2 ").arg(m.PosY).arg(m.PosX) + m.Text;
        }
        return out;
    }
    // The key is owner and name joined by a dot. Tables created without an owner are found under
    // DBA, as in "DBA.t".
    TTblData *Table(const QString &key) { return Objs.GetTable(key); }
};

QString AsaCorpusFile(const QString &name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/asa/")) + name;
}

// Reads the raw bytes as UTF-8 with no line end translation. A file that cannot be opened gives an
// empty string instead of a failure here, so callers have to notice it: two tests assert that the
// text is not empty, and the grants test would miss its expected names.
QString ReadAsaCorpus(const QString &name)
{
    QFile f(AsaCorpusFile(name + QStringLiteral(".sql")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Adds nothing to the gtest base; it exists to fix the parameter type, a corpus stem, and to give
// the suite its name.
class AsaCorpus : public ::testing::TestWithParam<const char *>
{
};

TEST_P(AsaCorpus, StatementsModelLinksAndErrorsMatchTheGoldenFile)
{
    const QString name = QLatin1String(GetParam());
    const QString script = ReadAsaCorpus(name);
    ASSERT_FALSE(script.isEmpty()) << name.toStdString();
    AsaParse p(script);
    // Linking comes before any dump, so the golden file records the model as it stands after links
    // are resolved, and the messages and events counted below include those raised while linking.
    p.Parser->Link_Depend();
    QStringList out{QStringLiteral("-- statements")};
    // The section headings keep the parts apart in a diff. Messages are written out in full, but
    // of the error events just their number is kept, so a change in event wording alone does not
    // alter the golden file.
    out << p.Statements << QStringLiteral("-- model") << dbcTest::AsaDumpModel(p.Objs) << QStringLiteral("-- links")
        << dbcTest::OraDumpLinks(p.Objs) << QStringLiteral("-- errors") << p.Messages()
        << QStringLiteral("-- error events %1").arg(p.Events.size());
    dbcTest::ExpectGolden(out.join(u'\n') + u'\n', AsaCorpusFile(name + QStringLiteral(".expected")));
}

// Uses the stem as the test name suffix, so a failure names its script. gtest accepts letters,
// digits and underscores there and wants names to be unique, which limits how a corpus file may be
// called.
INSTANTIATE_TEST_SUITE_P(Scripts, AsaCorpus, ::testing::ValuesIn(kAsaCorpus),
                         [](const auto &info) { return std::string(info.param); });

TEST(TASAParser, ReservedWordsAreTheDialectsTableWithSharedSynonyms)
{
    // Pins the size of the table, so adding or removing a reserved word must be matched here. It
    // also affects quoting, since ASAQuoteIdent treats reserved words differently.
    ASSERT_EQ(ASAResWords.size(), 125u);
    // One look-up in lower case and one in upper case show that the letter case of the word does
    // not matter.
    EXPECT_EQ(ASASymbolByResWord(QStringLiteral("add")), asy_ADD);
    EXPECT_EQ(ASASymbolByResWord(QStringLiteral("WORK")), asy_WORK);
    const struct
    {
        const char *a;
        const char *b;
    } synonyms[] = {{"CHAR", "CHARACTER"}, {"DEC", "DECIMAL"}, {"EXEC", "EXECUTE"},      {"INT", "INTEGER"},
                    {"PROC", "PROCEDURE"}, {"TRAN", "TRANSACTION"}, {"UNIQUE", "UNIQUEIDENTIFIER"}};
    // Compares the two symbols with each other rather than with a named constant: the grammar sees
    // one symbol whichever spelling the script uses.
    for (const auto &s : synonyms)
        EXPECT_EQ(ASASymbolByResWord(QLatin1String(s.a)), ASASymbolByResWord(QLatin1String(s.b))) << s.a;
    // These words come back as plain identifiers, so grammar that needs them has to compare their
    // text. "go" is among them because a batch end depends on its place in the line, not on the
    // word alone.
    for (const char *word : {"FUNCTION", "EVENT", "DOMAIN", "GLOBAL", "HANDLER", "go"})
        EXPECT_EQ(ASASymbolByResWord(QLatin1String(word)), sy_Ident) << word;
    // A parser built without a model still has its word table, and the look-up through it ignores
    // case as well.
    TASAParser parser;
    EXPECT_EQ(parser.ResWords().GetSymbolByWord(QStringLiteral("remame")), asy_REMAME);
}

TEST(ASAQuoteIdent, QuotesReservedWordsUpperCasedAndOddNamesAsWritten)
{
    // Three outcomes are covered. Reserved words are quoted and upper-cased. Names with a blank, a
    // dash, a leading digit or non-ASCII letters are quoted but keep their case. Plain names,
    // including those starting with @, #, $ or an underscore, stay bare. An empty name stays empty
    // instead of becoming a pair of quotes, and "function" stays bare because it is not in the
    // reserved table.
    const struct
    {
        const char *name;
        const char *quoted;
    } rows[] = {{"user", "\"USER\""},          {"Order Lines", "\"Order Lines\""}, {"x1", "x1"},
                {"@v", "@v"},                  {"#t", "#t"},                       {"1x", "\"1x\""},
                {"", ""},                      {"goods", "goods"},                 {"Goods_Id", "Goods_Id"},
                {"where", "\"WHERE\""},        {"Publication", "\"PUBLICATION\""}, {"a-b", "\"a-b\""},
                {"商品", "\"商品\""},          {"a\"b", "\"a\"b\""},               {"Integer", "\"INTEGER\""},
                {"function", "function"},      {"$x", "$x"},                       {"_n", "_n"}};
    // One row holds non-ASCII letters, so the name is decoded as UTF-8, and toStdString encodes
    // the result the same way for the comparison.
    for (const auto &r : rows)
        EXPECT_EQ(ASAQuoteIdent(QString::fromUtf8(r.name), st_ASA9).toStdString(), r.quoted) << r.name;
    EXPECT_EQ(ASAQuoteIdent(QStringLiteral("select"), st_ASA5), QStringLiteral("\"SELECT\""));
    // An empty owner is filled in as DBA, the same default under which the parser files objects
    // written without one.
    EXPECT_EQ(ASAObjFullName(QString(), QStringLiteral("t")), QStringLiteral("DBA.t"));
    EXPECT_EQ(ASAObjFullName(QStringLiteral("shop"), QStringLiteral("t")), QStringLiteral("shop.t"));
}

TEST(TASAParser, TokenizerEndsBatchesAtLineStartGoAndSkipsEveryCommentForm)
{
    // A batch end is "go" in any case at the very start of a line, with nothing but white space
    // after it. With a leading blank, a semicolon behind it, or more letters as in "gone", the
    // line is read as a second statement and reported as one error. A "go" with no statement
    // before it counts the same way. Two CREATE TABLE statements are told apart even with no "go"
    // between them.
    const struct
    {
        const char *text;
        int statements;
        int errors;
    } rows[] = {
        {"CREATE TABLE a (x int);\r\ngo\r\nCREATE TABLE b (y int)", 2, 0},
        {"CREATE TABLE a (x int)\r\ngo", 1, 0},
        {"CREATE TABLE a (x int)\r\nGo\t\r\nCREATE TABLE b (y int)", 2, 0},
        {"CREATE TABLE a (x int)\r\n GO\r\n", 2, 1},
        {"CREATE TABLE a (x int)\r\nGO;\r\n", 2, 1},
        {"CREATE TABLE a (x int)\r\ngone\r\n", 2, 1},
        {"% a percent comment\r\n// a slash comment\r\n-- dashes\r\n/* block */ CREATE TABLE a (x int)", 1, 0},
        {"CREATE TABLE a (x int) CREATE TABLE b (y int)", 2, 0},
        {"go\r\nCREATE TABLE a (x int)", 2, 1},
    };
    for (const auto &r : rows) {
        // The rows are written with CR LF, and Parse splits at the line feed, so the carriage
        // returns are removed before they can end up inside the lines.
        AsaParse p(QString::fromLatin1(r.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(p.Statements.size(), r.statements) << r.text << "\n" << p.Statements.join(u'\n').toStdString();
        EXPECT_EQ(p.Errors(), r.errors) << r.text << "\n" << p.Messages().join(u'\n').toStdString();
    }
    // A quoted reserved word is an ordinary name for a table or a column and is stored without its
    // quotes. The bracketed column is refused, yet the table and the column before it remain in
    // the model.
    AsaParse quoted(QStringLiteral("CREATE TABLE \"select\" (\"from\" int, [T] int)"));
    ASSERT_TRUE(quoted.Table(QStringLiteral("DBA.select")));
    EXPECT_EQ(quoted.Table(QStringLiteral("DBA.select"))->Fields.At(0)->ObjName, QStringLiteral("from"));
    EXPECT_GT(quoted.Errors(), 0) << "[T] is no column name of a table element";

    TASAParser dotted;
    dotted.AssignTxt(QStringLiteral("[T].c"));
    // Obj_Ident works from the current symbol, so the first one has to be fetched before the call.
    dotted.GetSy();
    // Because a field is asked for, a name of two parts is read as table and column, not as owner
    // and table. That is why "T" lands in PartObject and PartOwner stays empty.
    dotted.Obj_Ident(dboField);
    EXPECT_EQ(dotted.PartObject, QStringLiteral("T"));
    EXPECT_EQ(dotted.PartSub, QStringLiteral("c"));
    EXPECT_TRUE(dotted.PartOwner.isEmpty());
}

TEST(TASAParser, DefaultValuesAreKeptInTheirWrittenForm)
{
    // Most defaults keep their spelling, down to the inner blanks of "Last   User" and the doubled
    // quotes of a string. Numbers are normalised, so "+5" becomes 5 and "007" becomes 7, while
    // "1.50" keeps its zero. The global autoincrement words are lower-cased. An unknown word after
    // CURRENT gives an empty default and no error. NOT NULL behind a default ends it and clears
    // Nullable.
    const struct
    {
        const char *written;
        const char *text;
        bool nullable;
    } rows[] = {
        {"current timestamp", "current timestamp", true},
        {"-5", "-5", true},
        {"+5", "5", true},
        {"Global Autoincrement (1000)", "global autoincrement (1000)", true},
        {"GLOBAL AUTOINCREMENT NOT NULL", "global autoincrement", false},
        {"global autoincrement", "global autoincrement", true},
        {"newid()", "newid()", true},
        {"CURRENT xyz", "", true},
        {"'a''b'", "'a''b'", true},
        {"''''", "''''", true},
        {"1.50", "1.50", true},
        {"007", "7", true},
        {"Last   User", "Last   User", true},
        {"current utc timestamp NOT NULL", "current utc timestamp", false},
        {"autoincrement", "autoincrement", true},
        {"NULL", "NULL", true},
        {"my_func(1, (2))", "my_func(1, (2))", true},
    };
    for (const auto &r : rows) {
        // The default stands directly before the bracket that closes the table. For "my_func(1,
        // (2))" the parser therefore has to match nested brackets and must not stop at the first
        // closing one.
        AsaParse p(QStringLiteral("CREATE TABLE t (c int DEFAULT %1)").arg(QLatin1String(r.written)));
        TTblData *t = p.Table(QStringLiteral("DBA.t"));
        ASSERT_TRUE(t && t->Fields.Count() == 1) << r.written;
        EXPECT_EQ(t->Fields.At(0)->DefaultValue.toStdString(), r.text) << r.written;
        EXPECT_EQ(t->Fields.At(0)->Nullable, r.nullable) << r.written;
        EXPECT_EQ(p.Errors(), 0) << r.written << p.Messages().join(u'\n').toStdString();
        // The table's DDL as the comparison writes it reads again to the
        // same default.
        AsaParse again(t->Def());
        TTblData *back = again.Table(QStringLiteral("DBA.t"));
        ASSERT_TRUE(back && back->Fields.Count() == 1) << t->Def().toStdString();
        // Compared with the same expected text as the first pass, so normalising must be stable:
        // "+5" is stored as 5, written as 5 and read as 5 again.
        EXPECT_EQ(back->Fields.At(0)->DefaultValue.toStdString(), r.text) << t->Def().toStdString();
        EXPECT_EQ(again.Errors(), 0) << t->Def().toStdString() << again.Messages().join(u'\n').toStdString();
    }
}

TEST(TASAParser, ObjectsWrittenWithOrWithoutTheirOwnerAreFoundEitherWay)
{
    // Each object is created in one spelling and then addressed in another, with or without DBA
    // and in a different letter case. A look-up that missed would show up as an error, a second
    // object or a missing property in the checks below.
    AsaParse p(QStringLiteral("CREATE TABLE goods (id int, price int)\ngo\n"
                              "CREATE TABLE DBA.GOODS_TWO (id int)\ngo\n"
                              "CREATE PROCEDURE sp () BEGIN END\ngo\n"
                              "ALTER TABLE DBA.goods ADD PRIMARY KEY (id)\ngo\n"
                              "ALTER TABLE goods_two ADD FOREIGN KEY (id) REFERENCES GOODS (id)\ngo\n"
                              "COMMENT ON TABLE dba.Goods IS 'with owner, other case'\ngo\n"
                              "COMMENT ON COLUMN Goods_Two.id IS 'without owner'\ngo\n"
                              "GRANT SELECT ON DBA.goods TO clerk\ngo\n"
                              "GRANT EXECUTE ON Sp TO clerk\ngo\n"
                              "ALTER PROCEDURE DBA.SP (IN a INT) BEGIN SELECT a; END\ngo\n"));
    EXPECT_EQ(p.Errors(), 0) << p.Messages().join(u'\n').toStdString();
    TTblData *goods = p.Table(QStringLiteral("DBA.goods"));
    ASSERT_TRUE(goods);
    // Compares pointers, so both spellings must lead to the same object and not to two equal
    // tables.
    EXPECT_EQ(goods, p.Table(QStringLiteral("dba.GOODS")));
    EXPECT_EQ(goods->Description, QStringLiteral("with owner, other case"));
    EXPECT_TRUE(goods->GrantedPrivileges.contains(gntSelect));
    EXPECT_EQ(p.Table(QStringLiteral("DBA.goods_two"))->Fields.At(0)->Description, QStringLiteral("without owner"));
    ASSERT_EQ(p.Objs.List(okProcedures).Count(), 1) << "ALTER PROCEDURE found the procedure";
    TPrcData *sp = p.Objs.GetProcedure(QStringLiteral("DBA.sp"));
    ASSERT_TRUE(sp);
    // The procedure was created without parameters, so the one counted here can only come from the
    // ALTER, which replaced the definition in place.
    EXPECT_EQ(sp->InParams.Count(), 1);
    // The GRANT comes before the ALTER in the script, so this also shows that redefining a
    // procedure keeps the privileges already recorded on it.
    EXPECT_TRUE(sp->GrantedPrivileges.contains(gntExecute));
    // DependsOn is read just below, and the references to goods are resolved by this call, so it
    // has to come first.
    p.Parser->Link_Depend();
    int keyLinks = 0;
    ForEachObjOf<TCtrData>(&p.Objs, okConstraints, [&](TCtrData *c) {
        for (const auto &d : c->DependsOn)
            keyLinks += d->DependObj == goods ? 1 : 0;
    });
    // A lower bound, because the loop counts dependency entries rather than constraints, and one
    // constraint may hold more than one entry that points to goods.
    EXPECT_GE(keyLinks, 2) << "the primary key and the foreign key both reach goods";
}

TEST(TASAParser, PrimaryKeyOnAColumnOfNoTableIsAnErrorWithPosition)
{
    const struct
    {
        const char *script;
        int line;
    } rows[] = {
        {"CREATE TABLE t (a int)\ngo\nALTER TABLE t MODIFY nothing\n  PRIMARY KEY", 4},
        {"ALTER TABLE no_table MODIFY c PRIMARY KEY (c)", 1},
        {"CREATE DOMAIN d INT\n PRIMARY KEY", 2},
        {"CREATE PROCEDURE p (IN a INT PRIMARY KEY) BEGIN END", 1},
    };
    for (const auto &r : rows) {
        AsaParse p(QLatin1String(r.script));
        const QStringList messages = p.Messages();
        // Exactly one message: the parser must recover from the misplaced key without reporting
        // follow-up errors for the rest of the statement.
        ASSERT_EQ(messages.size(), 1) << r.script << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages.at(0).startsWith(QString::number(r.line) + u':')) << messages.at(0).toStdString();
        EXPECT_TRUE(messages.at(0).contains(QStringLiteral("PRIMARY KEY on a column that belongs to no table")));
        // The refused key must not leave a half-built constraint in the model.
        EXPECT_EQ(p.Objs.List(okConstraints).Count(), 0) << r.script;
    }
}

TEST(TASAParser, PasswordsStayOutOfModelMessagesAndSymbolLog)
{
    AsaParse p;
    // Symbol and comment logging is switched on before parsing, since the symbol log is the place
    // where a password token would show up first.
    p.Parser->DebugLog = TDebugLogOptions{dlSymbol, dlComment};
    // All the passwords share the prefix pw_, and no user or server name contains it, so a single
    // search below finds a leak of any of them.
    p.Parse(QStringLiteral("GRANT CONNECT TO clerk IDENTIFIED BY pw_one\ngo\n"
                           "GRANT CONNECT TO boss IDENTIFIED BY 'pw_two'\ngo\n"
                           "GRANT CONNECT TO h IDENTIFIED BY ENCRYPTED 'pw_three'\ngo\n"
                           "GRANT CONNECT TO h IDENTIFIED BY ENCRYPTED pw_four\ngo\n"
                           "CONNECT USER dba IDENTIFIED BY pw_five\ngo\n"
                           "CONNECT TO srv DATABASE db AS c USER dba IDENTIFIED BY 'pw_six'\ngo\n"));
    // The fourth statement is the faulty one, an encrypted password without quotes. It is still
    // recorded as a statement, so six are counted beside one error.
    EXPECT_EQ(p.Statements.size(), 6);
    EXPECT_EQ(p.Errors(), 1) << "an encrypted password must be a string";
    QStringList seen = p.Debug + p.Messages() + p.Events + dbcTest::AsaDumpModel(p.Objs);
    // Also looks at the stored connection options and at the parser's own token fields, which
    // could still hold the last value read after the parse has ended.
    seen << p.Objs.ConnectionOptions.Password << p.Objs.ConnectionOptions.UserName << p.Parser->StrValue
         << p.Parser->IdentStr;
    // Without this check an empty log would pass the search below without proving anything.
    EXPECT_FALSE(p.Debug.isEmpty());
    for (const QString &line : seen)
        EXPECT_FALSE(line.contains(QStringLiteral("pw_"))) << line.toStdString();
}

// Every form of GRANT names each privilege (and column) of each grantee
// once, in the form the catalogue reader gives: several privileges in one
// statement, ALL (each privilege of a table), column lists, grant option,
// authorities and memberships one by one; the built-in users' authorities
// and any password are not named.
TEST(TASAParser, GrantsAreNamedOnePrivilegeAndGranteeAtATime)
{
    AsaParse p(ReadAsaCorpus(QStringLiteral("security")));
    QStringList named = p.Objs.NotReadObjects;
    // The order of the GRANT statements is of no interest here, so the names are sorted. The sort
    // is case-sensitive by character code, and the expected list must follow it: "UPDATE (price)"
    // stands before "UPDATE on" because the bracket sorts before the letter. A name recorded twice
    // would make the list longer and fail.
    named.sort();
    const QStringList expected{
        "grant ALTER on DBA.goods to boss",
        "grant DBA to boss",
        "grant DELETE on DBA.goods to boss",
        "grant EXECUTE on DBA.sp_goods to clerk",
        "grant GROUP to staff",
        "grant INSERT on DBA.goods to boss",
        "grant INSERT on DBA.goods to buyers",
        "grant INSERT on DBA.goods to clerk",
        "grant MEMBERSHIP IN GROUP buyers to clerk",
        "grant MEMBERSHIP IN GROUP staff to clerk",
        "grant REFERENCES on DBA.goods to boss",
        "grant REMOTE DBA to sync_user",
        "grant RESOURCE to boss",
        "grant SCHEDULE to boss",
        "grant SELECT on DBA.goods to boss",
        "grant SELECT on DBA.goods to buyers",
        "grant SELECT on DBA.goods to clerk",
        "grant SELECT on DBA.no_such to clerk",
        "grant SELECT on DBA.v_goods to clerk with grant option",
        "grant UPDATE (price) on DBA.goods to buyers",
        "grant UPDATE (price) on DBA.goods to clerk",
        "grant UPDATE on DBA.goods to boss",
        "remote message type FILE",
        "user boss",
        "user clerk",
        "user hashed",
        "user nobody",
    };
    EXPECT_EQ(named, expected) << qPrintable(named.join(u'\n'));
}

// REVOKE takes back what GRANT named, and only that: a privilege of one
// grantee, a column's, every one of ALL, an authority, a grant option
// (the privilege stays), and a user with what was granted to it.
TEST(TASAParser, RevokeTakesBackWhatItNames)
{
    // clerk first loses INSERT and UPDATE (price); REVOKE CONNECT then removes the user together
    // with the SELECT it still had. boss keeps RESOURCE when DBA is taken back, and its DELETE
    // loses just the grant option. The user named by a quoted reserved word loses ALL but stays as
    // a user.
    AsaParse p(QStringLiteral("CREATE TABLE goods (goods_id int, price numeric(12,2))\ngo\n"
                              "GRANT CONNECT TO clerk\ngo\nGRANT CONNECT TO boss\ngo\nGRANT CONNECT TO \"user\"\ngo\n"
                              "GRANT RESOURCE, DBA TO boss\ngo\n"
                              "GRANT SELECT, INSERT, UPDATE (price) ON goods TO clerk, boss\ngo\n"
                              "GRANT DELETE ON goods TO boss WITH GRANT OPTION\ngo\n"
                              "GRANT ALL ON goods TO \"user\"\ngo\n"
                              "REVOKE INSERT, UPDATE (price) ON goods FROM clerk\ngo\n"
                              "REVOKE DBA FROM boss\ngo\n"
                              "REVOKE GRANT OPTION FOR DELETE ON DBA.goods FROM boss\ngo\n"
                              "REVOKE ALL ON goods FROM \"user\"\ngo\n"
                              "REVOKE CONNECT FROM clerk\ngo\n"));
    EXPECT_EQ(p.Errors(), 0) << qPrintable(p.Messages().join(u'\n'));
    QStringList named = p.Objs.NotReadObjects;
    named.sort();
    // The DELETE entry has no "with grant option" ending any more. The revoke names DBA.goods
    // where the grant said goods, so both spellings must reach the same entry.
    const QStringList expected{
        "grant DELETE on DBA.goods to boss",  "grant INSERT on DBA.goods to boss",
        "grant RESOURCE to boss",             "grant SELECT on DBA.goods to boss",
        "grant UPDATE (price) on DBA.goods to boss", "user boss",
        "user user",
    };
    EXPECT_EQ(named, expected) << qPrintable(named.join(u'\n'));
}

TEST(TASAParser, StoredSourceIsReadAgainIntoItsObject)
{
    TObjs objs;
    objs.SetDatabaseType(dbSybaseASA);
    auto *proc = new TPrcData(&objs);
    proc->SetObjName(QStringLiteral("f_total"));
    proc->OwnerName = QStringLiteral("shop");
    proc->ObjText = QStringLiteral("create function shop.f_total(in x int)\nreturns numeric(12,2)\nbegin\n"
                                   "  return x * 2;\nend");
    objs.AddObj(proc, true);
    auto *table = new TTblData(&objs);
    table->SetObjName(QStringLiteral("stock"));
    // The trigger source says "on stock" without an owner, so the table is filed under DBA, where
    // such a name is looked up. It must be in the model before the trigger is parsed, or OwnObj
    // could not be set.
    table->OwnerName = QStringLiteral("DBA");
    objs.AddObj(table, true);
    auto *trigger = new TTrgData(&objs);
    trigger->SetObjName(QStringLiteral("tr"));
    trigger->ObjText = QStringLiteral("create trigger tr after insert order 3 on stock\nfor each row\nbegin\n"
                                      "  message 'x'\nend");
    objs.AddObj(trigger, true);
    auto *view = new TViwData(&objs);
    view->SetObjName(QStringLiteral("v"));
    view->ObjText = QStringLiteral("create view v (a) as select 1");
    objs.AddObj(view, true);
    auto *broken = new TPrcData(&objs);
    broken->SetObjName(QStringLiteral("broken"));
    // The source begins with neither PROCEDURE nor FUNCTION, which provokes the one error expected
    // below.
    broken->ObjText = QStringLiteral("create package broken");
    objs.AddObj(broken, true);

    TASAParser parser(&objs);
    QStringList events;
    parser.OnErrorMessage = [&events](QObject *, const QString &text) { events << text; };
    // The list type is spelled out because the pointers are of different classes and no common
    // type could be deduced. The table is left out, having no source text to read.
    for (TDbObj *o : std::initializer_list<TDbObj *>{proc, trigger, view, broken})
        parser.ParseObjText(o);
    EXPECT_TRUE(proc->IsFunction);
    ASSERT_EQ(proc->InParams.Count(), 1);
    EXPECT_EQ(proc->InParams.At(0)->ParamMode, ioIn);
    // The type after RETURNS is kept as an output parameter, so a function has one even though its
    // source declares only an input.
    ASSERT_EQ(proc->OutParams.Count(), 1);
    EXPECT_EQ(proc->OutParams.At(0)->FieldType, iftNumeric);
    // Body starts at "begin", without the header, and its lines are joined with CR LF although the
    // stored source used bare line feeds.
    EXPECT_EQ(proc->Body, QStringLiteral("begin\r\n  return x * 2;\r\nend"));
    EXPECT_EQ(trigger->TrgTime, baAfter);
    EXPECT_EQ(trigger->Position, 3);
    EXPECT_EQ(trigger->OwnObj, table);
    EXPECT_TRUE(trigger->ForEachRow);
    EXPECT_TRUE(trigger->Body.startsWith(QStringLiteral("begin")));
    EXPECT_EQ(view->Flds.Count(), 1);
    EXPECT_EQ(view->Body, QStringLiteral("select 1"));
    ASSERT_EQ(parser.MsgManager().GetErrCount(), 1);
    // With no script being read, the object's kind and name are put in front of the message, so
    // the reader can tell whose source failed.
    EXPECT_EQ(parser.MsgManager().Msg(0).Text, QStringLiteral("Procedure broken: Must be: PROCEDURE / FUNCTION"));
    EXPECT_EQ(parser.MsgManager().Msg(0).Obj, broken) << "kept with the object when no script is read";
    // The same error reaches the callback once, and the three sources read without trouble raise
    // no event.
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.at(0).startsWith(QStringLiteral("Procedure broken: ")));
}

TEST(TASAParser, BodiesEndOnlyAtATerminatorLine)
{
    // The body holds lines that begin with "go" as part of a longer word, and semicolons after
    // inner statements. Neither may end the procedure; the line holding just "go" does.
    AsaParse p(QStringLiteral("CREATE PROCEDURE p ()\nBEGIN\n  goto_count = 1;\n  GOOD: SELECT 1;\n"
                              "  go_on();\nEND;\ngo\nCREATE VIEW v AS SELECT 1\nGO\n"));
    EXPECT_EQ(p.Errors(), 0) << p.Messages().join(u'\n').toStdString();
    TPrcData *proc = p.Objs.GetProcedure(QStringLiteral("DBA.p"));
    ASSERT_TRUE(proc);
    // The semicolon after the final END belongs to the script and is not stored, while those
    // inside the body are kept.
    EXPECT_EQ(proc->Body,
              QStringLiteral("BEGIN\r\n  goto_count = 1;\r\n  GOOD: SELECT 1;\r\n  go_on();\r\nEND"));
    EXPECT_EQ(p.Statements.size(), 2);
}

// Parses, links and writes Text back as a script.
void AsaParseEnds(const QString &Text, const std::string &What)
{
    // The script is captured by value, so the callable carries its own copy and does not refer
    // back to the caller's string.
    dbcTest::ExpectParseEnds(
        [Text] {
            AsaParse p;
            // Replaces the recording callback with an empty one, since cut scripts are expected to
            // raise errors and nobody reads them here.
            p.Parser->OnErrorMessage = [](QObject *, const QString &) {};
            p.Parse(Text);
            p.Parser->Link_Depend();
            QStringList exported;
            // Writing back is run for its own sake: a model left incomplete by a broken script
            // must still pass through the export. The text it produces is not compared with
            // anything.
            p.Objs.ExtractMetadata(exported);
        },
        What);
}

TEST(TASAParser, FuzzedCorpusEndsEveryTime)
{
    // A fixed seed makes a run repeatable with the same standard library. How the distribution
    // maps the generator's numbers to positions is left to the library, so another one may cut
    // elsewhere.
    std::mt19937 random(20261215);
    for (const char *name : kAsaCorpus) {
        const QString text = ReadAsaCorpus(QLatin1String(name));
        ASSERT_FALSE(text.isEmpty());
        // Both bounds are included, so a cut can leave the text empty or whole.
        std::uniform_int_distribution<qsizetype> at(0, text.size());
        // Forty rounds for each of the eleven scripts make 440 parses; a longer corpus lengthens
        // the run accordingly.
        for (int i = 0; i < 40; ++i) {
            // Odd rounds keep the text before a. Even rounds drop the part between the two places:
            // with a = 300 and b = 120, the first 120 characters are joined to everything from 300
            // on.
            const qsizetype a = at(random);
            const qsizetype b = at(random);
            // Cut once, or splice two places together.
            const QString cut = i % 2 ? text.left(a) : text.left(std::min(a, b)) + text.mid(std::max(a, b));
            // The label carries the script name and both positions, enough to rebuild a failing
            // input by hand. In odd rounds b is printed too but had no part in the cut.
            AsaParseEnds(cut, std::string(name) + " cut at " + std::to_string(a) + "/" + std::to_string(b));
        }
    }
}

} // namespace
