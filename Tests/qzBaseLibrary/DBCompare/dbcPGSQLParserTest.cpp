// The PostgreSQL script parser: the tokenizer (identifiers, dollar quoting,
// E'' strings), quoting and default forms, columns, constraints, functions,
// operators and classes, comments and the statement reports; and every case
// script read, written back by the DDL export and read again comparing
// equal to itself.

#include "ComparerFixture.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Dmn.h"
#include "dbcComp_Gnr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Opr.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCompObj.h"
#include "dbcPGSQLParser.h"

#include <gtest/gtest.h>

namespace {

// Parses a script once, in the constructor, and keeps what the tests look at: the model, the error
// summary and count, and the reported statements. The pointers it hands out belong to the model
// inside side, so the Parsed object must live as long as they are used.
struct Parsed
{
    explicit Parsed(const QString &Script)
    {
        // objs points into side, which is a member and so exists before the constructor body runs.
        objs = side.GetMetadata();
        objs->SetDatabaseType(dbPostgreSQL);
        TPGSQLParser parser(objs);
        // Messages are dropped here because they are read from the message manager after the
        // parse.
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        // Records each statement the parser reports. The lists grow together, so the same index in
        // statements, names and types belongs to one statement.
        parser.OnAddStatement = [this](QObject *, const QString &Text, TStatType Type, const QString &Name, TDbObject,
                                       TDbOperation, const QString &, TStatement *&Statement) {
            statements << Text;
            names << Name;
            types.push_back(Type);
            // The parser asks for a statement object through this reference. None is made here,
            // and null says so.
            Statement = nullptr;
        };
        parser.ParseScript(Script.split(u'\n'), objs);
        // Linking is a step of its own after the parse, when the objects of the whole script are
        // known. Without it the tests that read DependsOn would have no links to look at.
        parser.Link_Depend();
        // Copied out now, because the parser is local to the constructor and is gone when it ends.
        errors = parser.MsgManager().ErrSummary();
        errorCount = parser.MsgManager().GetErrCount();
    }
    TTblData *Table(const QString &Name) { return objs->GetTable(Name); }
    TFldData *Column(const QString &Table, const QString &Name) { return objs->GetTableField(Table, Name); }
    // Returns the first constraint of the given kind on any table, or null. A script with several
    // of that kind needs another way to pick one, as the search by referenced table in
    // KeysChecksAndForeignKeys does.
    TCtrData *Constraint(TConstraintType Type)
    {
        for (int i = 0; i < objs->List(okConstraints).Count(); ++i)
            if (auto c = static_cast<TCtrData *>(objs->List(okConstraints).Object(i)); c->CtType == Type)
                return c;
        return nullptr;
    }
    TPrcData *Function(const QString &Key) { return objs->GetProcedure(Key); }

    TDBStructure side;
    TObjs *objs = nullptr;
    QString errors;
    int errorCount = 0;
    QStringList statements;
    QStringList names;
    std::vector<TStatType> types;
};

// One symbol of a text, as the tokenizer reads it.
struct Symbol
{
    int Sy;
    // The text of a string symbol without its quoting; for other symbols, the identifier text.
    QString Value;
};

// Uses a parser without a model, since nothing beyond the tokenizer runs. GetSy is called once, so
// the rest of the text is not looked at, and a string that closed too early shows as a value that
// is too short.
Symbol FirstSymbol(const QString &Text)
{
    TPGSQLParser parser;
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    parser.AssignTxt(Text);
    parser.GetSy();
    return {parser.Sy, parser.Sy == sy_String ? parser.StrValue : parser.IdentStr};
}

TEST(TPGSQLParser, TokenizerFoldsPlainNamesAndReadsEveryStringForm)
{
    // Plain names fold to lower case and quoted ones keep theirs. In "$f$a$$b$f$" the inner "$$"
    // does not close the string, because only the tag it was opened with does, so the value is
    // a$$b. "$$$$" is an opening and a closing tag with nothing between. A dollar sign inside a
    // name, as in _x$1, belongs to the name.
    const struct
    {
        const char *text;
        int sy;
        const char *value;
    } cases[] = {
        {"Price", sy_Ident, "price"},
        {"\"Price\"", sy_Ident, "Price"},
        {"$$abc$$", sy_String, "abc"},
        {"$f$abc$f$", sy_String, "abc"},
        {"$f$a$$b$f$", sy_String, "a$$b"},
        {"$$$$", sy_String, ""},
        {"E'a\\b'", sy_String, "a\\b"},
        {"'it''s'", sy_String, "it's"},
        {"_x$1", sy_Ident, "_x$1"},
    };
    for (const auto &c : cases) {
        const Symbol s = FirstSymbol(QString::fromUtf8(c.text));
        EXPECT_EQ(s.Sy, c.sy) << c.text;
        EXPECT_EQ(s.Value, QString::fromUtf8(c.value)) << c.text;
    }
    // A reserved word keeps its letters; a word of the grammar that is not
    // reserved is a plain identifier.
    EXPECT_EQ(FirstSymbol(QStringLiteral("Select")).Sy, psy_SELECT);
    // The symbols are compared with fixed numbers, so renumbering the reserved words fails here.
    EXPECT_EQ(PGSQLSymbolByResWord(QStringLiteral("where")), 122);
    EXPECT_EQ(PGSQLSymbolByResWord(QStringLiteral("all")), 30);
    EXPECT_EQ(PGSQLSymbolByResWord(QStringLiteral("view")), sy_Ident);
}

// The quoting must undo what the tokenizer does: a name that would be folded, split or taken for a
// reserved word when read back needs quotes.
TEST(PGSQLQuoteIdent, QuotesWhatIsNoPlainLowerCaseName)
{
    // Price is quoted for its capital, 1st for its leading digit, order because it is reserved and
    // my-col for the hyphen. An empty name stays empty and does not become a pair of quotes.
    const std::pair<const char *, const char *> cases[] = {
        {"price", "price"}, {"Price", "\"Price\""},     {"1st", "\"1st\""}, {"order", "\"order\""},
        {"my-col", "\"my-col\""}, {"_x$1", "_x$1"}, {"", ""},
        // A double quote inside the name is doubled: the quoted name stays
        // one identifier.
        {"a\"b", "\"a\"\"b\""}};
    for (const auto &[name, quoted] : cases)
        EXPECT_EQ(PGSQLQuoteIdent(QString::fromUtf8(name)), QString::fromUtf8(quoted)) << name;
}

// Catalogue and script spell the same default differently; bringing both to one form keeps the
// comparer from seeing a change where there is none.
TEST(PGReplaceDefault, NormalisesTheCatalogueForms)
{
    // The match is on exact text. now() is replaced but NOW() is left alone, and the cast is taken
    // off an empty string but not off 'x'.
    const std::pair<const char *, const char *> cases[] = {
        {"('now'::text)::date", "current_date"},
        {"''::character varying", "''"},
        {"''::text", "''"},
        {"('now'::text)::timestamp(6) with time zone", "current_timestamp"},
        {"now()", "current_timestamp"},
        {"NOW()", "NOW()"},
        {"'x'::character varying", "'x'::character varying"}};
    for (const auto &[value, result] : cases)
        EXPECT_EQ(PGReplaceDefault(QString::fromUtf8(value)), QString::fromUtf8(result)) << value;
}

// The tags are tried in order: "$$" first, then "$q1$", "$q2$" and so on, until one is found that
// cannot end the string early.
TEST(PGDollarQuote, ChoosesATagTheBodyDoesNotHold)
{
    EXPECT_EQ(PGDollarQuote(QStringLiteral("begin end;")), QStringLiteral("$$begin end;$$"));
    EXPECT_EQ(PGDollarQuote(QStringLiteral("select '$$'")), QStringLiteral("$q1$select '$$'$q1$"));
    // This body holds both "$$" and "$q1$", so the choice falls on "$q2$".
    EXPECT_EQ(PGDollarQuote(QStringLiteral("$$ $q1$")), QStringLiteral("$q2$$$ $q1$$q2$"));
    // A body ending in "$" would run into a "$$" closing tag.
    EXPECT_EQ(PGDollarQuote(QStringLiteral("x$")), QStringLiteral("$q1$x$$q1$"));
}

// One table with a column per type form. The sizes are checked as well, since a number in
// parentheses means a length, a precision or nothing, depending on the type.
TEST(TPGSQLParser, ColumnTypesAndSizes)
{
    // INT4(10) is accepted and its size dropped. VARCHAR(20) sets the length, NUMERIC(10,2)
    // precision and scale, and time(3) the precision. Point has no field type of its own and
    // becomes iftDomain with the folded name "point".
    Parsed p(QStringLiteral(
        "CREATE TABLE t (a INT4(10), b NUMERIC(10,2), c VARCHAR(20), d CHARACTER VARYING(5),\n"
        " e TIMESTAMP WITH TIME ZONE, f Point, g double precision, h integer[3][], i time(3) without time zone,\n"
        " j char(4), k text, l bigserial);"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // A zero means that the type carries no such size, so a number stored in the wrong one of the
    // three fields fails the row.
    const struct
    {
        const char *col;
        TDBFieldType type;
        int length, precision, scale;
        const char *domain;
    } cases[] = {{"a", iftInteger, 0, 0, 0, ""},       {"b", iftNumeric, 0, 10, 2, ""},
                 {"c", iftVarchar, 20, 0, 0, ""},      {"d", iftVarchar, 5, 0, 0, ""},
                 {"e", iftTimeStampTZ, 0, 0, 0, ""},   {"f", iftDomain, 0, 0, 0, "point"},
                 {"g", iftDoublePrecision, 0, 0, 0, ""}, {"h", iftInteger, 0, 0, 0, ""},
                 {"i", iftTime, 0, 3, 0, ""},          {"j", iftChar, 4, 0, 0, ""},
                 {"k", iftText, 0, 0, 0, ""},          {"l", iftBigSerial, 0, 0, 0, ""}};
    for (const auto &c : cases) {
        TFldData *f = p.Column(QStringLiteral("t"), QLatin1String(c.col));
        ASSERT_NE(f, nullptr) << c.col;
        EXPECT_EQ(f->FieldType, c.type) << c.col;
        EXPECT_EQ(f->Length, c.length) << c.col;
        EXPECT_EQ(f->Precision, c.precision) << c.col;
        EXPECT_EQ(f->Scale, c.scale) << c.col;
        EXPECT_EQ(f->Domain, QLatin1String(c.domain)) << c.col;
    }
    // Array bounds are checked apart because the table above has no place for them. "integer[3][]"
    // gives the pairs 1 to 3 and 1 to 0, where the upper limit 0 stands for a dimension without a
    // size.
    const TFldData *h = p.Column(QStringLiteral("t"), QStringLiteral("h"));
    EXPECT_EQ(h->ArrayBounds, (std::vector<std::pair<int, int>>{{1, 3}, {1, 0}}));
}

TEST(TPGSQLParser, DefaultsNullabilityAndOids)
{
    // SET DEFAULT_WITH_OIDS works on the tables that follow it: oids takes it over, while cleared
    // overrides it with its own WITHOUT OIDS. The table plain stands before the SET and is not
    // touched by it.
    Parsed p(QStringLiteral(
        "CREATE TABLE plain (a varchar(5) DEFAULT 'x'::character varying NOT NULL, b varchar(5) DEFAULT ''::character varying,\n"
        "  c integer DEFAULT NULL, d timestamp DEFAULT now(), e integer DEFAULT -1, f numeric(5,1) DEFAULT (1.5 * 2),\n"
        "  g boolean DEFAULT true NULL, h date DEFAULT CURRENT_DATE) WITHOUT OIDS;\n"
        "SET DEFAULT_WITH_OIDS = TRUE;\n"
        "CREATE TABLE oids (a integer);\n"
        "CREATE TABLE cleared (a integer) WITHOUT OIDS;"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // DEFAULT NULL is the same as no default and reads as empty. now() is brought to
    // current_timestamp, while CURRENT_DATE keeps the letters it was written in.
    const std::pair<const char *, const char *> defaults[] = {
        {"a", "'x'::character varying"}, {"b", "''"}, {"c", ""}, {"d", "current_timestamp"},
        {"e", "-1"}, {"f", "(1.5 * 2)"}, {"g", "true"}, {"h", "CURRENT_DATE"}};
    for (const auto &[col, value] : defaults)
        EXPECT_EQ(p.Column(QStringLiteral("plain"), QLatin1String(col))->DefaultValue, QLatin1String(value)) << col;
    // The default of this column ends in a cast to the two-word type "character varying". The
    // parser must stop after it and still see NOT NULL.
    EXPECT_FALSE(p.Column(QStringLiteral("plain"), QStringLiteral("a"))->Nullable);
    // Here NULL follows DEFAULT true and is a clause of the column, not part of the default.
    EXPECT_TRUE(p.Column(QStringLiteral("plain"), QStringLiteral("g"))->Nullable);
    EXPECT_FALSE(p.Table(QStringLiteral("plain"))->WithOids);
    EXPECT_TRUE(p.Table(QStringLiteral("oids"))->WithOids);
    EXPECT_FALSE(p.Table(QStringLiteral("cleared"))->WithOids);
}

TEST(TPGSQLParser, KeysChecksAndForeignKeys)
{
    // Covers constraints written at a column and those added by ALTER TABLE, with ONLY, with a
    // schema name and with neither. The tables elsewhere and p are not created in the script,
    // which must not count as an error.
    Parsed p(QStringLiteral(
        "CREATE TABLE t (a integer, b integer CHECK (b > 0), c integer REFERENCES p (id) ON DELETE SET DEFAULT);\n"
        "ALTER TABLE ONLY t ADD CONSTRAINT t_pk PRIMARY KEY (a);\n"
        "ALTER TABLE ONLY elsewhere ADD CONSTRAINT e_pk PRIMARY KEY (x);\n"
        "ALTER TABLE public.t ADD CONSTRAINT t_fk FOREIGN KEY (b) REFERENCES t ON UPDATE CASCADE ON DELETE NO ACTION;\n"
        "ALTER TABLE t ADD CONSTRAINT t_u UNIQUE (b, c);"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    TCtrData *pk = p.objs->GetConstraint(QStringLiteral("t_pk"));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->TblName, QStringLiteral("t"));
    EXPECT_EQ(pk->Fields, QStringList{QStringLiteral("a")});
    TCtrData *other = p.objs->GetConstraint(QStringLiteral("e_pk"));
    ASSERT_NE(other, nullptr);
    // The key of a table the script does not create is kept, but with an empty table name.
    EXPECT_TRUE(other->TblName.isEmpty());
    // Without a column list the foreign key takes the referenced table's
    // primary key.
    TCtrData *fk = p.objs->GetConstraint(QStringLiteral("t_fk"));
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->RefFlds, QStringList{QStringLiteral("a")});
    EXPECT_EQ(fk->OnUpdate, udaCascade);
    EXPECT_EQ(fk->OnDelete, udaNoAction);
    TCtrData *unique = p.objs->GetConstraint(QStringLiteral("t_u"));
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique->Fields, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    TCtrData *check = p.Constraint(ctCheck);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Body, QStringLiteral("(b > 0)"));
    // The check was written at the column; its field list holds the column that its condition
    // uses.
    EXPECT_EQ(check->Fields, QStringList{QStringLiteral("b")});
    // The foreign key on c has no name, so it is found by the table it refers to. The loop does
    // not stop at a match, which is harmless as one constraint of the script refers to p.
    TCtrData *refs = nullptr;
    for (int i = 0; i < p.objs->List(okConstraints).Count(); ++i)
        if (auto c = static_cast<TCtrData *>(p.objs->List(okConstraints).Object(i)); c->RefTblName == QLatin1String("p"))
            refs = c;
    ASSERT_NE(refs, nullptr);
    // The name p is kept in RefTblName although no such table is in the model.
    EXPECT_EQ(refs->OnDelete, udaDefault);
    EXPECT_EQ(refs->RefFlds, QStringList{QStringLiteral("id")});
}

// DROP CONSTRAINT takes a key or check out of the table, by its own name or
// by the one the server gave an unnamed constraint; the server's name of
// another table's constraint and a name no constraint has leave the model
// as it is.
TEST(TPGSQLParser, DropConstraintTakesItOutOfTheModel)
{
    // The first ALTER takes out the primary key and the check on b, the second the foreign key on
    // c. In the third, "nothing" matches no constraint and o_x_check is the server's name for a
    // check on table o, so that line only adds t_k. The last drops t_u and t_d by their own names.
    // What is left is t_k and the check of o.
    Parsed p(QStringLiteral(
        "CREATE TABLE t (a integer PRIMARY KEY, b integer CHECK (b > 0), c integer REFERENCES p (id), d integer,\n"
        "  CONSTRAINT t_u UNIQUE (c, d), CONSTRAINT t_d CHECK (d < 5));\n"
        "CREATE TABLE o (x integer CHECK (x < 5));\n"
        "ALTER TABLE t DROP CONSTRAINT t_pkey, DROP CONSTRAINT IF EXISTS t_b_check CASCADE;\n"
        "ALTER TABLE ONLY public.t DROP CONSTRAINT t_c_fkey RESTRICT;\n"
        "ALTER TABLE t DROP CONSTRAINT IF EXISTS nothing, DROP CONSTRAINT IF EXISTS o_x_check,\n"
        "  ADD CONSTRAINT t_k UNIQUE (d);\n"
        "ALTER TABLE t DROP CONSTRAINT \"t_u\", DROP CONSTRAINT t_d;"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    QStringList left;
    for (int i = 0; i < p.objs->List(okConstraints).Count(); ++i) {
        auto c = static_cast<TCtrData *>(p.objs->List(okConstraints).Object(i));
        // An unnamed constraint is listed by its body, so the check of table o shows as "o.(x <
        // 5)".
        left << c->TblName + u'.' + (c->ObjName.isEmpty() ? c->Body : c->ObjName);
    }
    // Sorted, so that the order of constraints in the model does not matter.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("o.(x < 5)"), QStringLiteral("t.t_k")}));
}

// The names PostgreSQL 15 gives unnamed keys and checks are the server's:
// they move to the system name, so that the constraint pairs by its
// definition with an unnamed one of a script.
TEST(TCtrData, PostgreSQLGeneratedNames)
{
    // The constraints below have no database type of their own; the side they are made on is set
    // to PostgreSQL.
    TObjs side;
    side.SetDatabaseType(dbPostgreSQL);
    // The name is compared with the one the server would build from table, columns and kind. For a
    // unique constraint on a and b that is orders_a_b_key, and a number after it, as in
    // orders_a_key1, is still the server's. orders_b_key on column a does not fit its columns, so
    // it counts as given by the user. A check on two columns leaves them out: orders_check.
    const struct
    {
        TConstraintType type;
        const char *name;
        QStringList fields;
        bool generated;
    } cases[] = {{ctPKey, "orders_pkey", {"a"}, true},
                 {ctUnique, "orders_a_key", {"a"}, true},
                 {ctUnique, "orders_a_b_key", {"a", "b"}, true},
                 {ctUnique, "orders_a_key1", {"a"}, true},
                 {ctUnique, "orders_b_key", {"a"}, false},
                 {ctUnique, "orders_", {"a"}, true},
                 {ctCheck, "orders_b_check", {"b"}, true},
                 {ctCheck, "orders_check", {"a", "b"}, true},
                 {ctCheck, "orders_c_check", {"b"}, false},
                 {ctFKey, "orders_a_fkey", {"a"}, true},
                 {ctFKey, "orders_ref", {"a"}, false}};
    for (const auto &c : cases) {
        // A new object for each row, so that no name is left over from the row before.
        TCtrData ctr(&side);
        ctr.SetCtType(c.type);
        ctr.SetTblName(QStringLiteral("orders"));
        ctr.Fields = c.fields;
        ctr.ObjName = QLatin1String(c.name);
        // Comes last because the name is judged by the type, table and fields set above.
        ctr.CheckSysName();
        // Both sides of the move are checked: a generated name leaves ObjName empty and appears in
        // SysName, while a user's name stays in ObjName and is not copied.
        EXPECT_EQ(ctr.ObjName.isEmpty(), c.generated) << c.name;
        EXPECT_EQ(ctr.SysName == QLatin1String(c.name), c.generated) << c.name;
    }
}

TEST(TPGSQLParser, FunctionsParametersAndBodies)
{
    // Covers both forms of body quoting, parameters with and without names, a two-word type, a C
    // function with two strings after AS, and a trigger function. The ALTER FUNCTION must find its
    // function by schema, name and argument types.
    Parsed p(QStringLiteral(
        "CREATE FUNCTION f(IN a integer, OUT b text) AS $$select 1$$ LANGUAGE sql;\n"
        "CREATE OR REPLACE FUNCTION s.g(integer) RETURNS SETOF text AS 'select ''x''' LANGUAGE 'sql' IMMUTABLE STRICT;\n"
        "CREATE FUNCTION c(double precision) RETURNS integer AS 'obj', 'sym' LANGUAGE c;\n"
        "CREATE FUNCTION tr() RETURNS trigger AS $body$begin return new; end$body$ LANGUAGE plpgsql;\n"
        "ALTER FUNCTION s.g(integer) OWNER TO alice;"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // The key lists the types of the parameters as written, the OUT parameter included, so f is
    // found under "(integer, text)". On a failure the message prints the first key the model
    // holds.
    TPrcData *f = p.Function(QStringLiteral("public.f(integer, text)"));
    ASSERT_NE(f, nullptr) << qPrintable(p.objs->List(okProcedures).Count() ? p.objs->List(okProcedures).Key(0) : QString());
    ASSERT_EQ(f->InParams.Count(), 2);
    EXPECT_EQ(f->InParams.At(0)->ObjName, QStringLiteral("a"));
    EXPECT_EQ(f->InParams.At(0)->ParamMode, ioIn);
    // The OUT parameter stands in InParams with its mode, not in OutParams, so the order of the
    // declaration is kept.
    EXPECT_EQ(f->InParams.At(1)->ObjName, QStringLiteral("b"));
    EXPECT_EQ(f->InParams.At(1)->ParamMode, ioOut);
    EXPECT_EQ(f->Body, QStringLiteral("select 1"));
    TPrcData *g = p.Function(QStringLiteral("s.g(integer)"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->InParams.Count(), 1);
    EXPECT_TRUE(g->InParams.At(0)->ObjName.isEmpty());
    EXPECT_TRUE(g->ReturnsSet);
    // The body is stored without its quoting: the doubled quotes around x are single ones again.
    EXPECT_EQ(g->Body, QStringLiteral("select 'x'"));
    EXPECT_EQ(g->Volatility, QStringLiteral("IMMUTABLE"));
    EXPECT_TRUE(g->Strict);
    EXPECT_EQ(g->OwnerName, QStringLiteral("alice"));
    TPrcData *c = p.Function(QStringLiteral("public.c(double precision)"));
    ASSERT_NE(c, nullptr);
    // With two strings after AS, the first is the object file and the second the link symbol.
    // There is no body to store.
    EXPECT_TRUE(c->Body.isEmpty());
    EXPECT_EQ(c->ObjFile, QStringLiteral("obj"));
    EXPECT_EQ(c->LinkSymbol, QStringLiteral("sym"));
    TPrcData *tr = p.Function(QStringLiteral("public.tr()"));
    ASSERT_NE(tr, nullptr);
    ASSERT_EQ(tr->OutParams.Count(), 1);
    // trigger has no field type of its own, so its name is held in Domain, as with the column type
    // point above.
    EXPECT_EQ(tr->OutParams.At(0)->Domain, QStringLiteral("trigger"));
}

TEST(TPGSQLParser, TriggerLinksToItsFunction)
{
    // The two triggers differ in time, events and level, and between them use both EXECUTE
    // FUNCTION and EXECUTE PROCEDURE.
    Parsed p(QStringLiteral(
        "CREATE TABLE t (a integer);\n"
        "CREATE FUNCTION tr() RETURNS trigger AS $$begin return new; end$$ LANGUAGE plpgsql;\n"
        "CREATE TRIGGER t_biu BEFORE INSERT OR UPDATE ON public.t FOR EACH ROW EXECUTE FUNCTION tr();\n"
        "CREATE TRIGGER t_ad AFTER DELETE ON t FOR EACH STATEMENT EXECUTE PROCEDURE tr();"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    TTrgData *t = p.objs->GetTrigger(QStringLiteral("t_biu"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TrgTime, baBefore);
    EXPECT_TRUE(t->TrgEvents.contains(iudInsert));
    EXPECT_TRUE(t->TrgEvents.contains(iudUpdate));
    EXPECT_FALSE(t->TrgEvents.contains(iudDelete));
    EXPECT_TRUE(t->ForEachRow);
    // The table is written as public.t; the owner name is held without the schema.
    EXPECT_EQ(t->OwnName, QStringLiteral("t"));
    // The call is kept as the trigger's body, in the words of the script.
    EXPECT_EQ(t->Body, QStringLiteral("EXECUTE FUNCTION tr()"));
    ASSERT_EQ(t->DependsOn.size(), 1u);
    // The trigger says tr() without a schema, and the link still has to reach the very object
    // stored as public.tr(). The pointers are compared, so an equal copy would not do.
    EXPECT_EQ(t->DependsOn[0]->DependObj, p.Function(QStringLiteral("public.tr()")));
    TTrgData *s = p.objs->GetTrigger(QStringLiteral("t_ad"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->ForEachStatement);
    EXPECT_EQ(s->TrgTime, baAfter);
}

TEST(TPGSQLParser, OperatorsAndOperatorClasses)
{
    // The class names an operator and a function from the server, "<" and btint4cmp, beside the
    // operator === made here. This shows that names outside the script are stored but not linked.
    Parsed p(QStringLiteral(
        "CREATE FUNCTION eq4(int4, int4) RETURNS boolean AS 'select $1 = $2' LANGUAGE sql;\n"
        "CREATE OPERATOR === (LEFTARG = int4, RIGHTARG = int4, PROCEDURE = eq4, COMMUTATOR = !=, HASHES);\n"
        "CREATE OPERATOR public.!! (RIGHTARG = int4, PROCEDURE = eq4);\n"
        "CREATE OPERATOR CLASS rev_ops DEFAULT FOR TYPE int4 USING btree AS\n"
        "  OPERATOR 1 < , OPERATOR 3 === (int4, int4) RECHECK, FUNCTION 1 btint4cmp(int4, int4), STORAGE int4;\n"
        "ALTER OPERATOR === (int4, int4) OWNER TO alice;\n"
        "ALTER OPERATOR CLASS rev_ops USING btree OWNER TO bob;"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // The key holds schema, name and both operand types, as operators can be overloaded like
    // functions. The schema public is filled in, since the script leaves it out.
    auto opr = dynamic_cast<TOprData *>(p.objs->GetOperator(QStringLiteral("public.=== (int4, int4)")));
    ASSERT_NE(opr, nullptr);
    EXPECT_EQ(opr->Schema, QStringLiteral("public"));
    EXPECT_EQ(opr->ProcName, QStringLiteral("eq4"));
    // PostgreSQL treats != as another spelling of <>, and the model holds the second.
    EXPECT_EQ(opr->Commutator, QStringLiteral("<>"));
    EXPECT_TRUE(opr->Hashes);
    EXPECT_EQ(opr->OwnerName, QStringLiteral("alice"));
    // A prefix operator has no left operand; its place in the key is taken by NONE.
    EXPECT_NE(p.objs->GetOperator(QStringLiteral("public.!! (NONE, int4)")), nullptr);
    auto opc = dynamic_cast<TOpcData *>(p.objs->FindObj(okOperatorClasses, QStringLiteral("rev_ops(btree)")));
    ASSERT_NE(opc, nullptr);
    EXPECT_TRUE(opc->IsDefault);
    EXPECT_EQ(opc->TypeName, QStringLiteral("int4"));
    EXPECT_EQ(opc->StorageType, QStringLiteral("int4"));
    EXPECT_EQ(opc->OwnerName, QStringLiteral("bob"));
    ASSERT_EQ(opc->Operators.size(), 2u);
    EXPECT_EQ(opc->Operators[0]->OperatorName, QStringLiteral("<"));
    // The member written as === (int4, int4) gets the schema filled in, so that it matches the key
    // of the operator itself. The function below is completed in the same way.
    EXPECT_EQ(opc->Operators[1]->ObjKeyDef(), QStringLiteral("public.=== (int4, int4)"));
    EXPECT_TRUE(opc->Operators[1]->Recheck);
    ASSERT_EQ(opc->Functions.size(), 1u);
    EXPECT_EQ(opc->Functions[0]->ObjKeyDef(), QStringLiteral("public.btint4cmp(int4, int4)"));
    // The operator and the class follow the function they name.
    ASSERT_EQ(opr->DependsOn.size(), 1u);
    EXPECT_EQ(opr->DependsOn[0]->DependObj->ObjName, QStringLiteral("eq4"));
    // One link and not three: === is in the script, while "<" and btint4cmp are not and leave
    // nothing to link to.
    ASSERT_EQ(opc->DependsOn.size(), 1u);
    EXPECT_EQ(opc->DependsOn[0]->DependObj, opr);
}

TEST(TPGSQLParser, SchemasDomainsTypesAndComments)
{
    // The column comments need care: t.c and v.c have the same column name, and each text must
    // reach its own table or view. A comment on an object that the script does not create, as on
    // absent, must pass without an error.
    Parsed p(QStringLiteral(
        "CREATE SCHEMA sales AUTHORIZATION alice;\n"
        "CREATE DOMAIN money2 AS numeric(10,2) NOT NULL DEFAULT 0;\n"
        "CREATE TYPE pair AS (x integer, y text);\n"
        "CREATE TABLE t (c integer);\n"
        "CREATE VIEW v (c) AS SELECT c FROM t;\n"
        "CREATE INDEX t_c ON t USING hash (c);\n"
        "COMMENT ON SCHEMA sales IS '销售';\n"
        "COMMENT ON DOMAIN money2 IS 'two places';\n"
        "COMMENT ON TABLE t IS 'table t';\n"
        "COMMENT ON COLUMN t.c IS 'column of t';\n"
        "COMMENT ON COLUMN v.c IS 'column of v';\n"
        "COMMENT ON INDEX t_c IS 'hash';\n"
        "COMMENT ON VIEW v IS 'view v';\n"
        "COMMENT ON TABLE absent IS 'nobody';"));
    ASSERT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // The script does not create public; the model has it all the same.
    ASSERT_NE(p.objs->GetSchema(QStringLiteral("public")), nullptr);
    TDbObj *sales = p.objs->GetSchema(QStringLiteral("sales"));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->Description, QStringLiteral("销售"));
    EXPECT_EQ(sales->OwnerName, QStringLiteral("alice"));
    auto money = dynamic_cast<TDmnData *>(p.objs->GetDomain(QStringLiteral("money2")));
    ASSERT_NE(money, nullptr);
    // The type of a domain is held as a column, so size, default and nullability work as they do
    // for a table's column.
    EXPECT_EQ(money->TypeColumn()->FieldType, iftNumeric);
    EXPECT_EQ(money->TypeColumn()->Precision, 10);
    EXPECT_FALSE(money->TypeColumn()->Nullable);
    EXPECT_EQ(money->Description, QStringLiteral("two places"));
    // A composite type is stored among the domains and told apart by IsType. Its attributes x and
    // y are kept in the options.
    auto pair = dynamic_cast<TDmnData *>(p.objs->GetDomain(QStringLiteral("pair")));
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->PGOptions()->IsType);
    EXPECT_EQ(pair->PGOptions()->CompositeAttributes.Count(), 2);
    EXPECT_EQ(p.Table(QStringLiteral("t"))->Description, QStringLiteral("table t"));
    EXPECT_EQ(p.Column(QStringLiteral("t"), QStringLiteral("c"))->Description, QStringLiteral("column of t"));
    EXPECT_EQ(p.objs->GetViewField(QStringLiteral("v"), QStringLiteral("c"))->Description, QStringLiteral("column of v"));
    // The body starts after AS; the column list in front of it goes to the view's fields, which is
    // why v.c could be found above.
    EXPECT_EQ(p.objs->GetView(QStringLiteral("v"))->Body, QStringLiteral("SELECT c FROM t"));
    TIdxData *idx = p.objs->GetIndex(QStringLiteral("t_c"));
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(idx->Method, QStringLiteral("hash"));
    // An index's comment, which the catalogue reader does not read either,
    // is named as the server describes the index.
    EXPECT_TRUE(idx->Description.isEmpty());
    EXPECT_TRUE(p.objs->NotReadObjects.contains(QStringLiteral("comment on index t_c: hash")))
        << qPrintable(p.objs->NotReadObjects.join(u'\n'));
}

// Sequences as the catalogue reader reads them: every option the server
// keeps, those left out taking the server's values by type and direction.
TEST(TPGSQLParser, SequencesWithTheirOptions)
{
    // The sequence plain leaves all options out, the quoted one sets most of them, down counts
    // backwards and lim is changed after it was made. The DROP names an existing and an unknown
    // sequence, and neither may cause an error.
    Parsed p(QStringLiteral(
        "CREATE SEQUENCE plain;\n"
        "CREATE SEQUENCE IF NOT EXISTS s2.\"订单号\" AS int4 START 100 INCREMENT 5 CACHE 10 CYCLE;\n"
        "CREATE SEQUENCE down AS smallint INCREMENT BY -1 NO MINVALUE NO MAXVALUE;\n"
        "CREATE TEMPORARY SEQUENCE lim MINVALUE -5 MAXVALUE 50 START WITH 0 NO CYCLE;\n"
        "ALTER SEQUENCE lim INCREMENT 3 RESTART WITH 7 MAXVALUE 60;\n"
        "CREATE SEQUENCE gone;\n"
        "DROP SEQUENCE IF EXISTS gone, never CASCADE;\n"));
    EXPECT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    // Looks up by the bare name, so the sequence in schema s2 is found without its schema.
    const auto seq = [&](const char *name) { return p.objs->GetGenerator(QString::fromUtf8(name)); };
    // The options are strings, as in the model, so the limits of bigint are compared digit by
    // digit.
    struct Row
    {
        const char *name, *schema, *type, *inc, *min, *max, *start, *cache;
        bool cycle;
    };
    // An ascending sequence starts at its minimum and a descending one at its maximum: down, a
    // smallint counting by -1, runs from -1 to -32768 and starts at -1. int4 is stored as integer,
    // which gives the maximum 2147483647. For lim the ALTER changes increment and maximum to 3 and
    // 60, while RESTART WITH 7 moves the current value only, so the start stays 0.
    const Row rows[] = {
        {"plain", "public", "bigint", "1", "1", "9223372036854775807", "1", "1", false},
        {"订单号", "s2", "integer", "5", "1", "2147483647", "100", "10", true},
        {"down", "public", "smallint", "-1", "-32768", "-1", "-1", "1", false},
        {"lim", "public", "bigint", "3", "-5", "60", "0", "1", false},
    };
    for (const Row &r : rows) {
        // Adds the sequence's name to failures in this pass of the loop.
        SCOPED_TRACE(r.name);
        TGnrData *g = seq(r.name);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->Schema, QString::fromLatin1(r.schema));
        EXPECT_EQ(g->DataType, QString::fromLatin1(r.type));
        EXPECT_EQ(g->IncrementBy, QString::fromLatin1(r.inc));
        EXPECT_EQ(g->MinValue, QString::fromLatin1(r.min));
        EXPECT_EQ(g->MaxValue, QString::fromLatin1(r.max));
        EXPECT_EQ(g->StartValue, QString::fromLatin1(r.start));
        EXPECT_EQ(g->Cache, QString::fromLatin1(r.cache));
        EXPECT_EQ(g->Cycle, r.cycle);
    }
    EXPECT_FALSE(seq("gone"));
    // Written back as it was read.
    EXPECT_EQ(seq("订单号")->Def(), QStringLiteral("CREATE SEQUENCE s2.\"订单号\" AS integer INCREMENT BY 5 MINVALUE 1 "
                                                "MAXVALUE 2147483647 START WITH 100 CACHE 10 CYCLE"));
}

// A default drawing from a sequence stays a default; a sequence owned by
// the integer column whose default draws from it is that column's serial,
// as the catalogue reader reads it, also when the default is set apart.
TEST(TPGSQLParser, NextvalDefaultsAndOwnedSequences)
{
    // Column a is the serial case, put together from three statements: the table, the sequence
    // owned by the column, and a default set afterwards. The others each lack a condition: the
    // sequence of b is not owned, c has no default and d is no integer.
    Parsed p(QStringLiteral(
        "CREATE SEQUENCE \"票号\";\n"
        "CREATE TABLE t (a integer NOT NULL, b bigint DEFAULT nextval('\"票号\"'::regclass), c integer,\n"
        "  d text DEFAULT nextval('t_d_seq'));\n"
        "CREATE SEQUENCE t_a_seq AS integer OWNED BY t.a;\n"
        "ALTER TABLE ONLY t ALTER COLUMN a SET DEFAULT nextval('t_a_seq'::regclass);\n"
        "CREATE SEQUENCE t_c_seq OWNED BY public.t.c;\n"
        "CREATE SEQUENCE t_d_seq OWNED BY t.d;\n"));
    EXPECT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    TFldData *a = p.Column(QStringLiteral("t"), QStringLiteral("a"));
    EXPECT_EQ(a->FieldType, iftSerial);
    // As a serial implies its default, the nextval text is cleared, and the sequence moves from
    // the list of generators to the column. Left in both places, it would be created twice.
    EXPECT_EQ(a->DefaultValue, QString());
    ASSERT_TRUE(a->IdentityGenerator);
    EXPECT_EQ(a->IdentityGenerator->ObjName, QStringLiteral("t_a_seq"));
    EXPECT_FALSE(p.objs->GetGenerator(QStringLiteral("t_a_seq")));
    // The default stays as written, cast and quotes included.
    EXPECT_EQ(p.Column(QStringLiteral("t"), QStringLiteral("b"))->DefaultValue,
              QStringLiteral("nextval('\"票号\"'::regclass)"));
    // Owned, but no default draws from it; drawn from, but no integer.
    EXPECT_EQ(p.Column(QStringLiteral("t"), QStringLiteral("c"))->FieldType, iftInteger);
    EXPECT_TRUE(p.objs->GetGenerator(QStringLiteral("t_c_seq")));
    EXPECT_EQ(p.Column(QStringLiteral("t"), QStringLiteral("d"))->DefaultValue, QStringLiteral("nextval('t_d_seq')"));
    EXPECT_TRUE(p.objs->GetGenerator(QStringLiteral("t_d_seq")));
}

TEST(PGNextvalSequence, TheSequenceADefaultDrawsFrom)
{
    // The result is the bare name of the sequence, without schema or quotes. An unquoted S_1 folds
    // to s_1. In x."a.b""c" the first dot ends the schema, the second lies inside quotes and
    // belongs to the name, and the doubled quote becomes one: a.b"c. The text must be a nextval
    // call and nothing more, so "nextval('s') + 1" gives an empty name.
    const struct
    {
        const char *defaultText;
        const char *sequence;
    } rows[] = {
        {"nextval('s')", "s"},
        {"nextval('s'::regclass)", "s"},
        {"nextval('public.S_1'::regclass)", "s_1"},
        {"nextval('\"订单号\"'::regclass)", "订单号"},
        {"nextval('x.\"a.b\"\"c\"')", "a.b\"c"},
        {"nextval('it''s')", "it's"},
        {"nextval('s') + 1", ""},
        {"currval('s')", ""},
        {"0", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(PGNextvalSequence(QString::fromUtf8(r.defaultText)), QString::fromUtf8(r.sequence)) << r.defaultText;
}

// Identity and stored generated columns, expression and partial indexes,
// and column changes by ALTER TABLE, read as the catalogue reader reads
// them.
TEST(TPGSQLParser, GeneratedColumnsIndexesAndColumnChanges)
{
    // The first statement makes the columns, and the two ALTER TABLE change them, so the checks
    // below look at the end state. The three indexes differ in what their keys need: an
    // expression, a plain descending column with a condition, and an operator class.
    Parsed p(QStringLiteral(
        "CREATE TABLE \"客户\" (id integer GENERATED ALWAYS AS IDENTITY (START WITH 10 INCREMENT BY 2),\n"
        "  k bigint GENERATED BY DEFAULT AS IDENTITY, \"名称\" varchar(40), code integer, active boolean,\n"
        "  total numeric(12,2) GENERATED ALWAYS AS (code * 2) STORED, gone text);\n"
        "CREATE INDEX \"客户_名\" ON \"客户\" (lower(\"名称\"), code DESC NULLS LAST);\n"
        "CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"客户_码\" ON \"客户\" USING btree (code DESC) WHERE active;\n"
        "CREATE INDEX \"客户_和\" ON \"客户\" ((code + 1), \"名称\" text_pattern_ops);\n"
        "ALTER TABLE \"客户\" ALTER COLUMN code TYPE bigint USING code::bigint, ALTER code SET NOT NULL,\n"
        "  ALTER COLUMN \"名称\" SET DEFAULT 'x'::character varying, ADD COLUMN IF NOT EXISTS note text NOT NULL,\n"
        "  DROP COLUMN gone CASCADE, ALTER COLUMN k SET GENERATED ALWAYS;\n"
        "ALTER TABLE \"客户\" ALTER COLUMN id DROP IDENTITY IF EXISTS, ALTER COLUMN total DROP EXPRESSION;\n"));
    EXPECT_EQ(p.errorCount, 0) << qPrintable(p.errors);
    TTblData *t = p.Table(QStringLiteral("客户"));
    ASSERT_TRUE(t);
    // Gives the column as it is after the ALTER statements, or null if it is not there; the check
    // on "gone" uses that.
    const auto col = [&](const char *name) { return t->Fields.Find(QString::fromUtf8(name)); };
    // Made as an identity column, then turned back into a plain one by DROP IDENTITY.
    EXPECT_FALSE(col("id")->Identity);
    EXPECT_TRUE(col("k")->Identity);
    // Created with BY DEFAULT and changed by SET GENERATED ALWAYS, so the kind must be the new
    // one.
    EXPECT_EQ(col("k")->GeneratedKind, u'A');
    EXPECT_FALSE(col("k")->Nullable);
    // DROP EXPRESSION empties the expression; the column itself stays.
    EXPECT_EQ(col("total")->GeneratedExpr, QString());
    // The USING part only tells the server how to convert rows and leaves no trace in the model.
    EXPECT_EQ(col("code")->FieldType, iftBigInt);
    EXPECT_FALSE(col("code")->Nullable);
    EXPECT_EQ(col("名称")->DefaultValue, QStringLiteral("'x'::character varying"));
    ASSERT_TRUE(col("note"));
    EXPECT_FALSE(col("note")->Nullable);
    EXPECT_FALSE(col("gone"));

    const auto index = [&](const char *name) {
        return static_cast<TIdxData *>(p.objs->List(okIndexes).Find(QString::fromUtf8(name)));
    };
    // A key list with an expression, an order of nulls or an operator class does not fit into
    // plain fields and is kept as text in Body. An expression gets its own parentheses there:
    // lower("名称") becomes (lower("名称")), and the written (code + 1) becomes ((code + 1)).
    ASSERT_TRUE(index("客户_名"));
    // The order of nulls and the operator class are the keys' own.
    EXPECT_EQ(index("客户_名")->Body, QStringLiteral("((lower(\"名称\")), code DESC NULLS LAST)"));
    TIdxData *unique = index("客户_码");
    ASSERT_TRUE(unique);
    // A plain column with DESC does fit, so Body stays empty and the key is held in Flds.
    EXPECT_TRUE(unique->Body.isEmpty());
    ASSERT_EQ(unique->Flds.Count(), 1);
    // 2 is the value for a descending key.
    EXPECT_EQ(unique->Flds.At(0)->SortOrder, 2);
    EXPECT_EQ(unique->Where, QStringLiteral("active"));
    EXPECT_EQ(index("客户_和")->Body, QStringLiteral("(((code + 1)), \"名称\" text_pattern_ops)"));

    // A second script, because the ALTER statements above took the identity and the expression
    // away again.
    Parsed fresh(QStringLiteral("CREATE TABLE g (id integer GENERATED ALWAYS AS IDENTITY (START WITH 10 INCREMENT BY 2),"
                                " total numeric GENERATED ALWAYS AS ((a + b) * 2) STORED);"));
    EXPECT_EQ(fresh.errorCount, 0) << qPrintable(fresh.errors);
    TFldData *id = fresh.Column(QStringLiteral("g"), QStringLiteral("id"));
    EXPECT_TRUE(id->Identity);
    EXPECT_EQ(id->GeneratedKind, u'A');
    // An identity column cannot be null, though the script does not say NOT NULL.
    EXPECT_FALSE(id->Nullable);
    // Its sequence's options, those left out as the server fills them.
    ASSERT_TRUE(id->IdentityGenerator);
    EXPECT_EQ(id->IdentityGenerator->StartValue, QStringLiteral("10"));
    EXPECT_EQ(id->IdentityGenerator->MaxValue, QStringLiteral("2147483647"));
    // The definition writes only the options the script gave. The maximum filled in above does not
    // appear.
    EXPECT_EQ(id->PGSQLGeneratedDef(), QStringLiteral(" generated always as identity (START WITH 10 INCREMENT BY 2)"));
    EXPECT_EQ(fresh.Column(QStringLiteral("g"), QStringLiteral("total"))->GeneratedExpr, QStringLiteral("((a + b) * 2)"));
}

TEST(TPGSQLParser, StatementsAndErrors)
{
    // Statements are reported without their semicolon. For the INSERT the reported name is the
    // table it writes to.
    Parsed two(QStringLiteral("CREATE TABLE a (x integer);\nINSERT INTO a VALUES (1);"));
    EXPECT_EQ(two.statements,
              (QStringList{QStringLiteral("CREATE TABLE a (x integer)"), QStringLiteral("INSERT INTO a VALUES (1)")}));
    EXPECT_EQ(two.types, (std::vector<TStatType>{stStatement, stInsert}));
    EXPECT_EQ(two.names.at(1), QStringLiteral("a"));

    // A null error means that the script must parse without one; otherwise the text must occur
    // somewhere in the error summary. The last number is the least count of statements to be
    // reported.
    const struct
    {
        const char *script;
        const char *error;
        int statements;
    } cases[] = {{"GRANT ALL ON SCHEMA public TO u;", nullptr, 1},
                 {"REVOKE ALL ON SCHEMA public FROM u;", nullptr, 1},
                 {"GRANT SELECT ON TABLE t TO u;", "Unknown GRANT statement", 1},
                 {"CREATE SEQUENCE s INCREMENT BY 2 OWNED BY NONE;", nullptr, 1},
                 {"CREATE SEQUENCE s SIZE 5;", "Unknown option for SEQUENCE: size", 1},
                 // A rule is named, not read (the catalogue reader does the same).
                 {"CREATE RULE r AS ON INSERT TO t DO NOTHING;", nullptr, 1},
                 {"CREATE COLLATION c (locale = 'C');", "Unknown/Invalid CREATE-statement.", 1},
                 {"\\connect db\nCREATE TABLE b (x integer);", "Missing: DDL-statement. <Proc: ParseText>", 1},
                 {"CREATE TRIGGER t DURING INSERT ON a FOR EACH ROW EXECUTE PROCEDURE f();", "Must be: BEFORE / AFTER", 1},
                 {"ALTER TABLE a ADD CONSTRAINT c FOREIGN KEY (x) REFERENCES b ON TRUNCATE CASCADE;", "Missing: UPDATE/DELETE", 1},
                 {"CREATE OPERATOR (PROCEDURE = f);", "Missing OPERATOR-name", 1}};
    for (const auto &c : cases) {
        Parsed p(QString::fromUtf8(c.script));
        if (c.error)
            EXPECT_TRUE(p.errors.contains(QLatin1String(c.error))) << c.script << ": " << qPrintable(p.errors);
        else
            EXPECT_EQ(p.errorCount, 0) << c.script << ": " << qPrintable(p.errors);
        // Checked for failing scripts too: a statement with an error is still reported and does
        // not vanish.
        EXPECT_GE(p.statements.size(), c.statements) << c.script;
    }
}

// Every parser case: the side written by the DDL export reads back and
// compares equal to the side it came from.
TEST(TPGSQLParser, ExportedSideReadsBackEqual)
{
    // Each element is one script made of adjoining literals, and a comma ends it; a comma left out
    // would join two scripts into one. They cover column types, constraints, functions with a
    // trigger, operators with a class, and schema objects with comments. The body of g holds "$$",
    // so the export cannot wrap it in plain "$$".
    const char *scripts[] = {
        "CREATE TABLE t (a INT4(10), b NUMERIC(10,2), c VARCHAR(20), d CHARACTER VARYING(5),\n"
        " e TIMESTAMP WITH TIME ZONE, g double precision, h integer[3][], j char(4), k text, l bigserial,\n"
        " m varchar(5) DEFAULT 'x'::character varying NOT NULL, n timestamp DEFAULT now(), o integer DEFAULT -1);",
        "CREATE TABLE p (id integer NOT NULL);\n"
        "CREATE TABLE t (a integer NOT NULL, b integer CHECK (b > 0), c integer REFERENCES p (id) ON DELETE SET DEFAULT);\n"
        "ALTER TABLE ONLY p ADD CONSTRAINT p_pkey PRIMARY KEY (id);\n"
        "ALTER TABLE ONLY t ADD CONSTRAINT t_pk PRIMARY KEY (a);\n"
        "ALTER TABLE t ADD CONSTRAINT t_fk FOREIGN KEY (b) REFERENCES t (a) ON UPDATE CASCADE;\n"
        "ALTER TABLE t ADD CONSTRAINT t_u UNIQUE (b, c);\n"
        "ALTER TABLE t ADD UNIQUE (c);",
        "CREATE FUNCTION f(IN a integer, OUT b text) AS $$select 1$$ LANGUAGE sql;\n"
        "CREATE FUNCTION g(integer) RETURNS SETOF text AS 'select ''$$''' LANGUAGE sql IMMUTABLE STRICT;\n"
        "CREATE TABLE t (a integer);\n"
        "CREATE FUNCTION tr() RETURNS trigger AS $$begin return new; end$$ LANGUAGE plpgsql;\n"
        "CREATE TRIGGER t_biu BEFORE INSERT OR UPDATE ON t FOR EACH ROW EXECUTE FUNCTION tr();",
        "CREATE FUNCTION eq4(int4, int4) RETURNS boolean AS 'select $1 = $2' LANGUAGE sql;\n"
        "CREATE OPERATOR === (LEFTARG = int4, RIGHTARG = int4, PROCEDURE = eq4, COMMUTATOR = ===);\n"
        "CREATE OPERATOR !! (RIGHTARG = int4, PROCEDURE = eq4);\n"
        "CREATE OPERATOR CLASS rev_ops FOR TYPE int4 USING btree AS\n"
        "  OPERATOR 1 < , OPERATOR 3 === (int4, int4), FUNCTION 1 btint4cmp(int4, int4), STORAGE int4;",
        "CREATE SCHEMA sales;\n"
        "CREATE DOMAIN money2 AS numeric(10,2) NOT NULL;\n"
        "CREATE TYPE pair AS (x integer, y text);\n"
        "CREATE TABLE t (c integer, d money2);\n"
        "CREATE VIEW v AS SELECT c FROM t;\n"
        "CREATE INDEX t_c ON t USING hash (c);\n"
        "CREATE UNIQUE INDEX t_d ON t (d);\n"
        "COMMENT ON SCHEMA sales IS 'sales';\n"
        "COMMENT ON TABLE t IS 'table t';\n"
        "COMMENT ON COLUMN t.c IS 'column of t';"};
    for (const char *script : scripts) {
        // These two take the place of extractors: they fill their side by parsing a script instead
        // of reading a database, so the comparer runs here without a server.
        dbcTest::ParsedScriptSide<TPGSQLParser> master(dbPostgreSQL);
        dbcTest::ParsedScriptSide<TPGSQLParser> target(dbPostgreSQL);
        // The sides need the same linking after the parse that Parsed does with Link_Depend.
        master.linkAfterParse = true;
        target.linkAfterParse = true;
        TDBStructure masterSide;
        TDBStructure targetSide;
        // Collects the statements the comparer produces and runs none of them.
        dbcTest::ScriptRecorder exec;
        // Declared after the objects it is given pointers to, so it is destroyed before them.
        TDBComparer comparer;
        comparer.OnErrorMessage = [](QObject *, const QString &) {};
        comparer.DatabaseType = dbPostgreSQL;
        master.SetDBStructure(&masterSide);
        target.SetDBStructure(&targetSide);
        comparer.SetDBMaster(&masterSide);
        comparer.SetDBTarget(&targetSide);
        comparer.SetExtractorMaster(&master);
        comparer.SetExtractorTarget(&target);
        comparer.SetSQLExec(&exec);

        master.script = QString::fromUtf8(script).split(u'\n');
        // A separate reading of the script, used only to produce the export. The comparer fills
        // the master side by itself later, from the same lines.
        TObjs first;
        first.SetDatabaseType(dbPostgreSQL);
        TPGSQLParser reader(&first);
        reader.OnErrorMessage = [](QObject *, const QString &) {};
        reader.ParseScript(master.script, &first);
        // An ASSERT, because the export of a model that was read only in part would prove nothing.
        // It ends the whole test, so the scripts after this one are not tried.
        ASSERT_EQ(reader.MsgManager().GetErrCount(), 0) << script << "\n" << qPrintable(reader.MsgManager().ErrSummary());
        QStringList exported;
        first.ExtractMetadata(exported);
        // An exported entry may span several lines. Joining and splitting again gives the parser
        // one line per entry.
        target.script = exported.join(QStringLiteral("\r\n")).split(QStringLiteral("\r\n"));

        ASSERT_TRUE(comparer.ExtractDatabases());
        comparer.CompareDatabases();
        EXPECT_TRUE(target.errors.isEmpty()) << script << "\n"
                                             << qPrintable(target.errors.join(u'\n')) << "\n== exported:\n"
                                             << qPrintable(target.script.join(u'\n'));
        // Only runnable statements count as a difference; other entries the comparer records do
        // not matter. On a failure the message shows the script, what was left to run and the
        // export it came from.
        QStringList runnable;
        for (int i = 0; i < exec.GetStatementsCount(); ++i)
            if (IsRunnableStatType(exec.GetStatement(i)->StatType))
                runnable << exec.GetStatement(i)->Lines.join(u'\n');
        EXPECT_TRUE(runnable.isEmpty()) << script << "\n"
                                        << qPrintable(runnable.join(QStringLiteral("\n--\n"))) << "\n== exported:\n"
                                        << qPrintable(target.script.join(u'\n'));
    }
}

} // namespace
