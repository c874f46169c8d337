/*
 * Feeds Transact-SQL text to the ASE parser and checks what comes out: reported statements, the
 * object model, dependencies, tokens and error messages. ParseRun ties one container to one parser
 * and collects what the callbacks report, so a test makes a run, parses into it and then looks at
 * the container and the message manager. The corpus scripts are compared with golden files, while
 * the other tests hold their scripts and expected values inline. Some scripts also go through the
 * MS SQL parser, to pin down where the two dialects agree and where they differ. The last test
 * cuts the corpus at random and checks that parsing ends in time.
 */
#include "dbcASEParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Rol.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "GoldenFile.h"
#include "MSSQLModelDump.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

namespace {

using dbcTest::DumpLinks;
using dbcTest::DumpModel;
using dbcTest::EnumName;

// The corpus: one script per statement family, each with the statements it
// reports, the model it builds, the dependencies it records and its errors
// in <name>.expected. QZ_UPDATE_GOLDEN=1 writes the files instead.
const char *const kCorpus[] = {"types",     "tables",     "constraints", "indexes", "views",
                               "routines",  "security",   "altertable",  "databases", "queries",
                               "datachanges", "control", "batches"};

// One parse of a script with everything it reports.
template <typename Parser>
struct ParseRun
{
    // Declared before P, so it is destroyed after the parser, which was given a pointer to it.
    TObjs Objs;
    // One line per reported statement, in the order of the callbacks.
    QStringList Statements;
    // Texts passed to OnErrorMessage. They are kept apart from the message manager's list, which
    // also has the positions.
    QStringList Events;
    std::unique_ptr<Parser> P;

    // The database type and the case rule are set before the parser is given the container. Both
    // callbacks capture this, so a run has to stay at the address where it was built.
    explicit ParseRun(TDatabaseType type = dbSybaseASE, bool caseSensitive = false)
    {
        Objs.SetDatabaseType(type);
        Objs.ASEServerOptions.ASECompareOptions()->CaseSensitiveIdentifiers = caseSensitive;
        P = std::make_unique<Parser>(&Objs);
        P->OnErrorMessage = [this](QObject *, const QString &text) { Events << text; };
        P->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name, TDbObject kind,
                                   TDbOperation op, const QString &owner, TStatement *&) {
            // The line is type, kind, operation, name and owner, then a bar and the first line of
            // the text. An empty name and owner still leave their blanks, so a lone CREATE QUEUE
            // reads "stStatement dboUnknown odbUnknown   | CREATE QUEUE q ..." with three blanks
            // before the bar. The reference parameter for the statement object is left as it came.
            Statements << EnumName(type) + u' ' + EnumName(kind) + u' ' + EnumName(op) + u' ' + name + u' ' + owner
                              + QStringLiteral(" | ") + text.section(u'\n', 0, 0).trimmed();
        };
    }
    void Parse(const QString &script)
    {
        P->ScriptName = QStringLiteral("test.sql");
        // Splitting at the line feed alone leaves the carriage return of a CR LF script at the end
        // of its lines. BatchesEndAtGoLines splits at the pair itself, because there the line ends
        // are what is tested.
        P->ParseScript(script.split(QStringLiteral("\n")), &Objs);
    }
    TMsgManager &Messages() { return P->MsgManager(); }
};
using AseParse = ParseRun<TASEParser>;

QString CorpusFile(const QString &name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/ase/")) + name;
}

// A file that cannot be opened gives an empty text and no test failure at this point.
QString ReadCorpus(const QString &name)
{
    QFile f(CorpusFile(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Holds no state; it exists so that the test below can take a script name as its parameter.
class ASECorpus : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ASECorpus, StatementsModelLinksAndErrorsMatchTheGoldenFile)
{
    const QString name = QLatin1String(GetParam());
    AseParse p;
    // The assertion stops the test here when the script cannot be read, so an empty result is
    // neither compared with the golden file nor written over it.
    ASSERT_TRUE(p.P->ParseScriptFile(CorpusFile(name + QStringLiteral(".sql")), &p.Objs));
    QStringList out{QStringLiteral("-- statements")};
    out << p.Statements << QStringLiteral("-- model") << DumpModel(p.Objs, true) << QStringLiteral("-- links")
        << DumpLinks(p.Objs) << QStringLiteral("-- errors");
    for (int i = 0; i < p.Messages().Count(); ++i) {
        const TMsgData &m = p.Messages().Msg(i);
        // Line first, then column. The message text is added after the arg calls, so a percent
        // sign in it is not taken for a place marker.
        out << QStringLiteral("%1:%2 ").arg(m.PosY).arg(m.PosX) + m.Text;
    }
    // Just the number of error callbacks goes into the file, as a check beside the message list
    // above it.
    out << QStringLiteral("-- error events %1").arg(p.Events.size());
    const TASEDatabaseOptions *db = p.Objs.ASEServerOptions.DatabaseOptions();
    // The line appears only if the script set a collation, so the golden files of the other
    // scripts have no empty entry for it.
    if (!db->Collation.isEmpty())
        out << QStringLiteral("-- collation ") + db->Collation;
    dbcTest::ExpectGolden(out.join(u'\n') + u'\n', CorpusFile(name + QStringLiteral(".expected")));
}

// The script name becomes part of the test name, so a new corpus entry must be unique and made of
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Scripts, ASECorpus, ::testing::ValuesIn(kCorpus),
                         [](const auto &info) { return std::string(info.param); });

TEST(dbcASEParserTest, BatchesEndAtGoLines)
{
    // A batch is reported as one statement however much it holds: the WHILE, GOTO, label and
    // SELECT of the fourth row count as 1. GO inside a string or a comment does not cut, and
    // batches with nothing in them report nothing, so two bare GO lines give 0. GOAL is cut into
    // GO and "AL from t", which makes 2.
    const struct
    {
        const char *script;
        int batches;
    } rows[] = {
        {"select 1\r\nGO\r\nselect 2", 2},
        {"select 1\r\ngo\r\nselect 2", 2},
        // Line feeds alone: the word GO is the terminator wherever it stands.
        {"select 1\ngo\nselect 2", 2},
        {"while 1 = 1\r\nGOTO x\r\nx:\r\nselect 2", 1},
        // Any other word beginning with GO at the start of a line is cut
        // after the two letters.
        {"select a\r\nGOAL from t", 2},
        {"select 'a\r\nGO\r\nb'", 1},
        {"/* a\r\nGO\r\n*/ select 1", 1},
        {"GO\r\nGO\r\n", 0},
    };
    for (const auto &row : rows) {
        AseParse p;
        // Split at CR LF, not through Parse, so the row with bare line feeds reaches the parser as
        // a single string with the line feeds inside it.
        p.P->ParseScript(QString::fromUtf8(row.script).split(QStringLiteral("\r\n")), &p.Objs);
        EXPECT_EQ(p.Statements.size(), row.batches) << row.script << "\n" << p.Statements.join(u'\n').toStdString();
    }
}

TEST(dbcASEParserTest, TokensOfTheDialect)
{
    AseParse p;
    p.P->AssignTxt(QStringLiteral("#tmp ##Glob N'x' 0xABC 0x $5 [Order Details] dummy lbl: \"q\" /* a /* b */ c */ "
                                  "naïve 名 ! = [open"));
    // Moves the parser on by one symbol. IdentStr, StrValue and IntValue are checked right after
    // the step that read them, so the order of the calls below must follow the text.
    auto next = [&] {
        p.P->GetSy();
        return p.P->Sy;
    };
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.P->IdentStr, QStringLiteral("#tmp"));
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.P->IdentStr, QStringLiteral("##Glob"));
    EXPECT_EQ(next(), sy_String);
    EXPECT_EQ(p.P->StrValue, QStringLiteral("x"));
    EXPECT_EQ(next(), sy_String);
    // Hex digits are read in pairs into characters, and an odd last digit makes a character of its
    // own: 0xABC gives 0xAB and then 0x0C. A bare 0x is an empty string, not an error symbol.
    EXPECT_EQ(p.P->StrValue, QString(QChar(0xAB)) + QChar(0x0C));
    EXPECT_EQ(next(), sy_String);
    EXPECT_EQ(p.P->StrValue, QString());
    // The currency sign is dropped and the number after it is read as a plain integer.
    EXPECT_EQ(next(), sy_Integer);
    EXPECT_EQ(p.P->IntValue, 5);
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.P->IdentStr, QStringLiteral("Order Details"));
    EXPECT_EQ(next(), tsy_DUMMY);
    // The name and its colon come back as one label symbol, so no separate colon follows.
    EXPECT_EQ(next(), tsy_Label);
    // Double quotes make a string here because quoted identifiers have not been switched on. The
    // comment after it is nested; had it ended at the first closing mark, the next symbol would be
    // c and not the accented name.
    EXPECT_EQ(next(), sy_String);
    // Letters 192..255 belong to names, others do not.
    EXPECT_EQ(next(), sy_Ident);
    EXPECT_EQ(p.P->IdentStr, QStringLiteral("naïve"));
    // The Chinese letter is refused and passed; "!", a blank and "=" are
    // one not-equal symbol.
    const int before = p.Messages().GetErrCount();
    EXPECT_EQ(next(), sy_NotEqual);
    EXPECT_GT(p.Messages().GetErrCount(), before);
    // Reads the bracketed name that the text ends in the middle of. The symbol returned does not
    // matter, just the message it leaves.
    next();
    EXPECT_TRUE(p.Messages().ErrSummary().contains(QStringLiteral("Unterminated bracket Identifier")));
}

TEST(dbcASEParserTest, QuotedIdentifierFollowsSet)
{
    AseParse p;
    // With the setting off, "a b" is a string and no table of that name is filed. The SET stands
    // in a batch of its own, so finding "c d" shows that the setting lasts beyond the GO line.
    p.Parse(QStringLiteral("create table \"a b\" (x int)\r\ngo\r\nset quoted_identifier on\r\ngo\r\n"
                           "create table \"c d\" (x int)\r\ngo"));
    EXPECT_EQ(p.Objs.GetTable(QStringLiteral("a b")), nullptr);
    EXPECT_NE(p.Objs.GetTable(QStringLiteral("c d")), nullptr);
}

TEST(dbcASEParserTest, QuoteIdent)
{
    // Brackets go round reserved words, names with a blank, a leading @ or digit, and letters
    // outside ASCII, even though the scanner accepts é in a bare name. A closing bracket inside is
    // doubled: a]b becomes [a]]b]. Temporary names, a dollar sign inside a name, a placeholder
    // such as <name> and the empty name stay as they are.
    const struct
    {
        const char *name, *quoted;
    } rows[] = {
        {"Goods", "Goods"}, {"Order", "[Order]"}, {"dummy", "[dummy]"}, {"a b", "[a b]"}, {"@v", "[@v]"},
        {"a$b", "a$b"},     {"#t", "#t"},         {"<name>", "<name>"}, {"", ""},          {"café", "[café]"},
        {"商品", "[商品]"}, {"1st", "[1st]"},     {"a]b", "[a]]b]"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ASEQuoteIdent(QString::fromUtf8(row.name)), QString::fromUtf8(row.quoted)) << row.name;
    // Both spellings of a keyword give one symbol, and case does not matter. A word that is not
    // reserved comes back as sy_Ident.
    EXPECT_EQ(ASESymbolByResWord(QStringLiteral("execute")), ASESymbolByResWord(QStringLiteral("EXEC")));
    EXPECT_EQ(ASESymbolByResWord(QStringLiteral("Dummy")), tsy_DUMMY);
    EXPECT_EQ(ASESymbolByResWord(QStringLiteral("price")), sy_Ident);
}

// The parts: server, database, owner, object and sub-object, as written.
TEST(dbcASEParserTest, NamesHaveNoDefaultOwner)
{
    // The expected kind decides where the last part goes. For dboUnknown, o.t is owner and object;
    // for dboField, t.c is object and sub-object, with the owner left empty. Missing parts stay
    // empty and are not filled with a default owner.
    const struct
    {
        const char *text;
        TDbObject kind;
        const char *parts;
    } rows[] = {
        {"t", dboUnknown, "|||t|"},        {"o.t", dboUnknown, "||o|t|"},         {"d.o.t", dboUnknown, "|d|o|t|"},
        {"s.d.o.T", dboUnknown, "s|d|o|T|"}, {"t.c", dboField, "|||t|c"},        {"o.t.ix", dboIndex, "||o|t|ix"},
        {"[Mixed Case].x", dboUnknown, "||Mixed Case|x|"},
    };
    for (const auto &row : rows) {
        AseParse p;
        p.P->AssignTxt(QString::fromUtf8(row.text));
        // Obj_Ident starts from the current symbol, so the first one has to be read beforehand.
        p.P->GetSy();
        p.P->Obj_Ident(row.kind, true);
        const TASEParser &r = *p.P;
        EXPECT_EQ(QStringList({r.PartServer, r.PartDatabase, r.PartSchema, r.PartObject, r.PartSub}).join(u'|'),
                  QLatin1String(row.parts));
    }
}

TEST(dbcASEParserTest, CaseSensitiveNamesStayAsWritten)
{
    // The second argument turns on case-sensitive identifiers, which must be set before parsing
    // because it affects the names that are stored.
    AseParse p(dbSybaseASE, true);
    p.Parse(QStringLiteral("create table Goods (Code int)\r\ngo\r\nexec sp_addtype Qty, 'int'"));
    auto t = p.Objs.GetTable(QStringLiteral("Goods"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Fields.At(0)->ObjName, QStringLiteral("Code"));
    EXPECT_NE(p.Objs.GetDomain(QStringLiteral("Qty")), nullptr);
}

TEST(dbcASEParserTest, DataTypesAndColumnForms)
{
    // A float of 10 digits turns into a real with no precision, while 30 digits or none gives a
    // float with precision 53. varchar alone has length 1 and varchar(max) is stored as -1. The
    // word timestamp alone is a whole column, but with a type after it it is just the column's
    // name. A Java class name gives an unknown type and xml a domain type, both without an error.
    const struct
    {
        const char *column;
        TDBFieldType type;
        int length, precision, scale;
    } rows[] = {
        {"c float(10)", iftReal, 0, 0, 0},         {"c float(30)", iftFloat, 0, 53, 0},
        {"c float", iftFloat, 0, 53, 0},           {"c double precision", iftFloat, 0, 53, 0},
        {"c varchar", iftVarchar, 1, 0, 0},        {"c varchar(max)", iftVarchar, -1, 0, 0},
        {"c numeric(10,2)", iftNumeric, 0, 10, 2}, {"c char varying(5)", iftVarchar, 5, 0, 0},
        {"timestamp", iftTimeStamp, 0, 0, 0},      {"timestamp datetime", iftDateTime, 0, 0, 0},
        {"c java.lang.String", iftUnknown, 0, 0, 0}, {"c xml", iftDomain, 0, 0, 0},
    };
    for (const auto &row : rows) {
        AseParse p;
        p.Parse(QStringLiteral("create table t (%1)").arg(QLatin1String(row.column)));
        auto t = p.Objs.GetTable(QStringLiteral("T"));
        // Stops the test before the pointer is used if the column form kept the table from being
        // filed.
        ASSERT_NE(t, nullptr) << row.column;
        ASSERT_EQ(t->Fields.Count(), 1) << row.column;
        const TFldData *c = t->Fields.At(0);
        EXPECT_EQ(c->FieldType, row.type) << row.column;
        EXPECT_EQ(c->Length, row.length) << row.column;
        EXPECT_EQ(c->Precision, row.precision) << row.column;
        EXPECT_EQ(c->Scale, row.scale) << row.column;
        EXPECT_EQ(p.Messages().GetErrCount(), 0) << row.column << p.Messages().ErrSummary().toStdString();
    }
}

TEST(dbcASEParserTest, UnnamedTableForeignKeyIsRead)
{
    AseParse p;
    // The reference names no columns and the key has no name. The referenced column is taken from
    // the primary key of table a, which is why a is created in the batch before.
    p.Parse(QStringLiteral("create table a (id int primary key)\r\ngo\r\n"
                           "create table b (x int, foreign key (x) references a)\r\ngo"));
    EXPECT_EQ(p.Messages().GetErrCount(), 0) << p.Messages().ErrSummary().toStdString();
    int foreignKeys = 0;
    // The type test leaves out constraints of other types, and the final count makes sure that the
    // loop met exactly one foreign key, since its inner checks would pass unseen if there were
    // none.
    ForEachObjOf<TCtrData>(&p.Objs, okConstraints, [&](TCtrData *c) {
        if (c->CtType == ctFKey) {
            ++foreignKeys;
            EXPECT_EQ(c->Fields, QStringList{QStringLiteral("x")});
            EXPECT_EQ(c->RefFlds, QStringList{QStringLiteral("id")});
        }
    });
    EXPECT_EQ(foreignKeys, 1);
}

TEST(dbcASEParserTest, ObjectTextsAreReadAgain)
{
    TObjs objs;
    objs.SetDatabaseType(dbSybaseASE);
    TASEParser parser(&objs);
    QStringList events;
    parser.OnErrorMessage = [&](QObject *, const QString &text) { events << text; };

    // A check constraint's text becomes its body.
    auto check = new TCtrData(&objs);
    check->SetObjName(QStringLiteral("CK_QTY"));
    check->SetCtType(ctCheck);
    check->SetTblName(QStringLiteral("STOCK"));
    // The text begins at CONSTRAINT, without a table around it. The body keeps the outer
    // parentheses and the line break as written.
    check->SourceDefinition = QStringLiteral("CONSTRAINT ck_qty CHECK (qty >= 0\r\n and qty < 1000)");
    parser.ParseObjText(check);
    EXPECT_EQ(check->Body, QStringLiteral("(qty >= 0\r\n and qty < 1000)"));

    // A one-column index keeps the catalogue's name and sort direction; a
    // list given as one text is split.
    TIdxData one(&objs);
    one.SetObjName(QStringLiteral("IX_ONE"));
    // The name has a blank in it: read as SQL it would fall into two words, so it shows that a
    // single column is left alone.
    TFldData *seg = one.Flds.AddNew(&one, QStringLiteral("Line No"));
    seg->SortOrder = 2;
    parser.ParseObjText(&one);
    ASSERT_EQ(one.Flds.Count(), 1);
    EXPECT_EQ(one.Flds.At(0)->ObjName, QStringLiteral("Line No"));
    EXPECT_EQ(one.Flds.At(0)->SortOrder, 2);
    TIdxData two(&objs);
    two.SetObjName(QStringLiteral("IX_TWO"));
    // One segment holding the whole list turns into two. The word desc is taken off the name and
    // becomes sort order 2, the same value that was set by hand above.
    two.Flds.AddNew(&two, QStringLiteral("a, b desc"));
    parser.ParseObjText(&two);
    ASSERT_EQ(two.Flds.Count(), 2);
    // Kept as written: ASE's default sort order tells names apart by case.
    EXPECT_EQ(two.Flds.At(1)->ObjName, QStringLiteral("b"));
    EXPECT_EQ(two.Flds.At(1)->SortOrder, 2);

    // A procedure text completes the procedure; errors name the object.
    auto prc = new TPrcData(&objs);
    prc->SetObjName(QStringLiteral("P_BAD"));
    // The SELECT is broken on purpose: the error is reported, yet the body and the HasSelect flag
    // are still filled in.
    prc->SourceDefinition = QStringLiteral("create procedure p_bad as select from where");
    parser.ParseObjText(prc);
    ASSERT_FALSE(events.isEmpty());
    // That the first event belongs to the procedure also shows that the check and the two indexes
    // before it raised none.
    EXPECT_TRUE(events.first().startsWith(QStringLiteral("Procedure P_BAD: "))) << events.first().toStdString();
    EXPECT_TRUE(prc->Body.startsWith(QStringLiteral("as"))) << prc->Body.toStdString();
    EXPECT_TRUE(prc->HasSelect);
    // The two objects made with new are freed here, while the container they were given is still
    // alive.
    delete prc;
    delete check;
}

// Where the two Transact-SQL dialects agree, one script gives the same
// statements and the same tables, columns, keys and routines in both.
TEST(dbcASEParserTest, BothDialectsReadTheSharedGrammarAlike)
{
    const QString script = QStringLiteral(
        "create table goods (id int identity not null primary key, code varchar(20) not null unique,\r\n"
        "  price numeric(10,2) default 0, memo text null, rate float(10))\r\ngo\r\n"
        "create index ix_goods_code on goods (code desc)\r\ngo\r\n"
        "create view v_goods as select id, code from goods where price > 0\r\ngo\r\n"
        "create procedure p_goods @code varchar(20) as\r\nbegin\r\n"
        "  select * from goods where code = @code\r\n  update goods set price = price + 1 where id in (select id from v_goods)\r\nend\r\ngo\r\n"
        "create trigger t_goods on goods for insert, delete as if update(price) rollback tran\r\ngo\r\n"
        "create rule r_pos as @value > 0\r\ngo\r\n"
        "exec sp_addtype qty, 'int', 'not null'\r\ngo\r\n"
        "grant select on goods to public\r\ngo\r\n");
    AseParse ase;
    ase.Parse(script);
    ParseRun<TMSSQLParser> ms(dbMSSQL);
    ms.Parse(script);
    EXPECT_EQ(ase.Messages().GetErrCount(), 0) << ase.Messages().ErrSummary().toStdString();
    EXPECT_EQ(ms.Messages().GetErrCount(), 0) << ms.Messages().ErrSummary().toStdString();
    // What both read alike: the statements (MS SQL names carry the default
    // schema), the columns with their types, sizes and nulls, index
    // segments, routine parameters, trigger events, view and routine bodies,
    // and what views and routines use. Definition texts and the default
    // grantee's case are each dialect's own.
    const auto statements = [](QStringList lines) {
        // MS SQL reports DBO as the owner where ASE reports nothing, so the upper-case word is
        // taken out on both sides before comparing.
        for (QString &l : lines)
            l.replace(QStringLiteral("DBO"), QString());
        return lines;
    };
    EXPECT_EQ(statements(ase.Statements), statements(ms.Statements));
    // Writes a container as text lines, so that a mismatch shows the differing line and not just
    // that the models differ.
    const auto shared = [](TObjs &objs) {
        QStringList out;
        const auto column = [&](const TFldData &c) {
            out << QStringLiteral("  %1 %2 %3 %4,%5 %6 %7 sort=%8")
                       .arg(c.ObjName, EnumName(c.FieldType)).arg(c.Length).arg(c.Precision).arg(c.Scale)
                       .arg(c.Nullable).arg(c.Identity).arg(c.SortOrder);
        };
        // The fixed list of kinds gives both dumps the same order. The casts then pick the details
        // that suit the object; one that matches none of them still gives its name, body and
        // dependencies.
        for (TObjKindList kind : {okTables, okIndexes, okProcedures, okTriggers, okViews, okDomains, okRules})
            ForEachObjOf(&objs, kind, [&](TDbObj *o) {
                out << o->ObjName + u' ' + o->Body;
                if (auto t = dynamic_cast<TTblData *>(o))
                    for (const auto &c : t->Fields)
                        column(*c);
                if (auto x = dynamic_cast<TIdxData *>(o))
                    for (const auto &c : x->Flds)
                        column(*c);
                if (auto p = dynamic_cast<TPrcData *>(o)) {
                    out << QStringLiteral("  select=%1").arg(p->HasSelect);
                    for (const auto &c : p->InParams)
                        column(*c);
                }
                if (auto t = dynamic_cast<TTrgData *>(o))
                    out << QStringLiteral("  on %1 events %2").arg(t->OwnName).arg(t->TrgEvents.toMask());
                for (const auto &d : o->DependsOn)
                    out << QStringLiteral("  uses ") + d->DependObj->ObjName;
            });
        return out;
    };
    EXPECT_EQ(shared(ase.Objs), shared(ms.Objs));
}

// The Service Broker and security statements: read to their end in both
// dialects, nothing filed, the statement after them in the same batch read
// too; their faults named by the texts of the grammar.
TEST(dbcASEParserTest, BrokerAndSecurityStatementsAreReadNotSkipped)
{
    const struct
    {
        const char *script;
        const char *error; // "" when it reads cleanly
    } rows[] = {
        {"CREATE MESSAGE TYPE Ping", ""},
        {"CREATE MESSAGE TYPE [//shop/Order] AUTHORIZATION dbo VALIDATION = WELL_FORMED_XML", ""},
        {"CREATE MESSAGE TYPE Reply VALIDATION = VALID_XML WITH SCHEMA COLLECTION dbo.OrderSchema", ""},
        {"CREATE MESSAGE TYPE m VALIDATION = EMPTY", ""},
        {"CREATE MESSAGE TYPE m VALIDATION = XML", "Unknown VALIDATION-option (CREATE MESSAGE TYPE)"},
        {"CREATE CONTRACT [//shop/Deal] AUTHORIZATION dbo\r\n"
         "  ([//shop/Order] SENT BY INITIATOR, Reply SENT BY TARGET, DEFAULT SENT BY ANY)", ""},
        {"CREATE CONTRACT c (m SENT BY NOBODY)", "Must be: INITIATOR / TARGET / ANY"},
        {"CREATE QUEUE q", ""},
        {"CREATE QUEUE shop.dbo.OrderQueue WITH STATUS = ON, RETENTION = OFF,\r\n"
         "  ACTIVATION (STATUS = ON, PROCEDURE_NAME = shop.dbo.p_orders, MAX_QUEUE_READERS = 2 * 5, EXECUTE AS SELF)\r\n"
         "  ON [DEFAULT]", ""},
        {"CREATE QUEUE q WITH STATUS = 1", "Must be: ON / OFF"},
        {"CREATE QUEUE q WITH ACTIVATION (STATUS = YES)", "Must be: ON / OFF"},
        {"ALTER QUEUE q WITH STATUS = OFF ACTIVATION (DROP)", ""},
        {"ALTER QUEUE q WITH ACTIVATION (STATUS = OFF, EXECUTE AS OWNER), RETENTION = ON", ""},
        {"ALTER QUEUE q WITH STATUS = 1", "Must be: ON / OFF"},
        {"CREATE SERVICE [//shop/Orders] AUTHORIZATION dbo ON QUEUE dbo.OrderQueue ([//shop/Deal], DEFAULT)", ""},
        {"CREATE SERVICE s ON QUEUE q", ""},
        {"CREATE SERVICE s ON TABLE q", "Must be: QUEUE"},
        {"CREATE CERTIFICATE shop_cert ENCRYPTION BY PASSWORD = 'pw'\r\n"
         "  WITH SUBJECT = 'Shop', START_DATE = '2026-01-01', EXPIRY_DATE = '2027-01-01'", ""},
        {"CREATE CERTIFICATE c AUTHORIZATION dbo FROM FILE = 'c.cer'\r\n"
         "  WITH PRIVATE KEY (FILE = 'c.pvk', DECRYPTION BY PASSWORD = 'x', ENCRYPTION BY PASSWORD = 'y')", ""},
        {"CREATE CERTIFICATE c FROM ASSEMBLY ShopAssembly", ""},
        {"CREATE CERTIFICATE c FROM ASSEMBLY ShopAssembly EXECUTABLE FILE = 'shop.dll'", ""},
        {"CREATE CERTIFICATE c WITH SUBJECT = 's', COLOUR = 'x'", "Must be: START_DATE / EXPIRY_DATE"},
        {"CREATE CERTIFICATE c SUBJECT = 's'", "Missing: WITH (<Ident>: SUBJECT)"},
        {"ALTER CERTIFICATE c REMOVE PRIVATE KEY", ""},
        {"ALTER CERTIFICATE c WITH ACTIVE FOR BEGIN_DIALOG = OFF", ""},
        {"ALTER CERTIFICATE c WITH PRIVATE KEY (FILE = 'k.pvk', DECRYPTION BY PASSWORD = 'x')", ""},
        {"ALTER CERTIFICATE c WITH ACTIVE FOR BEGIN_DIALOG = 0", "Must be: ON / OFF"},
        {"ALTER CERTIFICATE c WITH PASSIVE FOR BEGIN_DIALOG = ON", "Must be: ACTIVE / PRIVATE"},
        {"ALTER CERTIFICATE c DROP PRIVATE KEY", "Unknown ALTER CERTIFICATE statement"},
        {"CREATE LOGIN shop WITH PASSWORD = 'pw' MUST_CHANGE, DEFAULT_DATABASE = shop,\r\n"
         "  CHECK_EXPIRATION = ON, CHECK_POLICY = OFF", ""},
        {"CREATE LOGIN x WITH PASSWORD = 0x0100 HASHED, SID = 0x1234, CREDENTIAL = cred", ""},
        {"CREATE LOGIN [SHOP\\clerk] FROM WINDOWS WITH DEFAULT_DATABASE = shop, DEFAULT_LANGUAGE = us_english", ""},
        {"CREATE LOGIN l FROM CERTIFICATE shop_cert", ""},
        {"CREATE LOGIN l FROM ASYMMETRIC KEY shop_key", ""},
        {"CREATE LOGIN l PASSWORD = 'x'", "Must be: WITH / FROM"},
        {"CREATE LOGIN l WITH PASSWORD = 'x', CHECK_POLICY = YES", "Must be: ON / OFF"},
        {"CREATE USER clerk FOR LOGIN [SHOP\\clerk] WITH DEFAULT_SCHEMA = sales", ""},
        {"CREATE USER robot WITHOUT LOGIN", ""},
        {"CREATE USER signer FROM CERTIFICATE shop_cert", ""},
        {"CREATE USER keyed FROM ASYMMETRIC KEY shop_key", ""},
        {"CREATE USER u FOR ROLE r", "Must be: LOGIN / CERTIFICATE / ASYMMETRIC KEY"},
    };
    // There is no GO before it, so it belongs to the batch of the statement under test and is read
    // only if that statement ended where it should.
    const QString next = QStringLiteral("\r\nCREATE TABLE NEXT_ONE (A INT)");
    // The model of the follow-up table by itself, one per dialect, is the yardstick: a clean row
    // must leave exactly this and nothing more.
    AseParse aseAlone;
    aseAlone.Parse(next);
    ParseRun<TMSSQLParser> msAlone(dbMSSQL);
    msAlone.Parse(next);
    const auto check = [&](auto &run, auto &alone, const char *dialect, const auto &row) {
        run.Parse(QString::fromUtf8(row.script) + next);
        QStringList errors;
        for (int i = 0; i < run.Messages().Count(); ++i)
            errors << run.Messages().Msg(i).Text;
        // For a faulty row just the first message counts. The model is not checked, because the
        // follow-up table is passed over with the rest of the batch.
        if (*row.error) {
            // The first fault names the statement; the batch's rest is
            // passed.
            EXPECT_EQ(errors.value(0), QString::fromUtf8(row.error)) << dialect << ": " << row.script;
            return;
        }
        EXPECT_EQ(errors, QStringList{}) << dialect << ": " << row.script;
        // Nothing filed, and the next statement of the batch is read.
        EXPECT_EQ(DumpModel(run.Objs), DumpModel(alone.Objs)) << dialect << ": " << row.script;
    };
    for (const auto &row : rows) {
        // A new run for each row, so tables and messages of one statement cannot reach the next.
        AseParse ase;
        check(ase, aseAlone, "ASE", row);
        ParseRun<TMSSQLParser> ms(dbMSSQL);
        check(ms, msAlone, "MS SQL", row);
    }
    // A lone statement reports no object of its own.
    AseParse lone;
    // Both statements are reported with unknown kind and operation and without a name or owner.
    lone.Parse(QStringLiteral("CREATE QUEUE q WITH STATUS = ON\r\nGO\r\nALTER QUEUE q WITH STATUS = OFF"));
    EXPECT_EQ(lone.Statements, (QStringList{QStringLiteral("stStatement dboUnknown odbUnknown   | CREATE QUEUE q WITH STATUS = ON"),
                                            QStringLiteral("stStatement dboUnknown odbUnknown   | ALTER QUEUE q WITH STATUS = OFF")}));
}

TEST(dbcASEParserTest, DialectsKeepTheirOwnStatements)
{
    // ASE's own statements are errors to MS SQL and the other way round.
    AseParse ase;
    ase.Parse(QStringLiteral("create role r1\r\ngo\r\nexec sp_addlogin l1, 'pw'\r\ngo\r\ncreate schema s1\r\ngo\r\n"
                             "create type t1 from int\r\ngo"));
    EXPECT_NE(ase.Objs.GetRole(QStringLiteral("R1")), nullptr);
    EXPECT_NE(ase.Objs.GetLogin(QStringLiteral("L1")), nullptr);
    // The two errors come from the schema and the type, one each; the role and the login before
    // them are filed.
    EXPECT_EQ(ase.Messages().GetErrCount(), 2) << ase.Messages().ErrSummary().toStdString();
    ParseRun<TMSSQLParser> ms(dbMSSQL);
    ms.Parse(QStringLiteral("create role r1\r\ngo\r\ncreate schema s1\r\ngo"));
    EXPECT_EQ(ms.Objs.GetRole(QStringLiteral("R1")), nullptr);
}

TEST(dbcASEParserTest, DynamicSqlFillsTheSameContainer)
{
    AseParse p;
    // The statement inside the string is parsed into the container of the outer script. The
    // ANSI_NULLS setting from the first batch is still on at the end, so neither the GO line nor
    // the inner text resets it.
    p.Parse(QStringLiteral("set ansi_nulls on\r\ngo\r\nexec sp_executesql N'create table dyn (a int)'"));
    EXPECT_NE(p.Objs.GetTable(QStringLiteral("DYN")), nullptr);
    EXPECT_TRUE(p.P->AnsiNulls);
}

// Random cuts of the corpus: every parse ends, whatever it is given.
TEST(dbcASEParserTest, NoInputMakesTheParserLoop)
{
    QStringList scripts;
    for (const char *name : kCorpus)
        scripts << ReadCorpus(QLatin1String(name) + QStringLiteral(".sql"));
    // The fixed seed gives the same sequence of cuts on each run, so a failure can be repeated.
    QRandomGenerator random(55);
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    // Ends after 400 cuts or 20 seconds, whichever comes first, so a slow machine does less work
    // and does not hang.
    for (; runs < 400 && clock.elapsed() < 20000; ++runs) {
        const QString &script = scripts.at(int(random.bounded(scripts.size())));
        const int from = int(random.bounded(script.size()));
        // The upper bound is exclusive, so one is added to let a cut reach the end of the script:
        // with size 10 and start 7 the length is 0 to 3. Length 0 gives an empty text, which is
        // why the cut is tested for emptiness before a character is removed.
        const int length = int(random.bounded(script.size() - from + 1));
        QString cut = script.mid(from, length);
        // Now and then a character dropped in the middle.
        if (!cut.isEmpty() && random.bounded(2))
            cut.remove(int(random.bounded(cut.size())), 1);
        // A parse that loops is stopped by the shared time limit instead of
        // hanging the test; one that ends must still end in time.
        qint64 took = 0;
        dbcTest::ExpectParseEnds(
            [&cut, &took] {
                // The run is built before its clock starts, so the time covers the parse and not
                // the setting up.
                AseParse p;
                QElapsedTimer one;
                one.start();
                p.Parse(cut);
                took = one.elapsed();
            },
            cut.toStdString());
        ASSERT_LT(took, 5000) << cut.toStdString();
    }
    // Guards against a pass that proves little: if the time limit stopped the loop after 50 cuts
    // or fewer, the test fails.
    EXPECT_GT(runs, 50);
}

} // namespace
