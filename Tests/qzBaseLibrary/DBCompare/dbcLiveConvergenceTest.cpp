// The objects the catalogue extractors of PostgreSQL 15 and MariaDB read
// beyond tables and keys, live: a current and a desired database are made
// from two scripts, compared, the script run on the current one, which then
// compares equal to the desired one. Names are Chinese and reserved words.
// PostgreSQL: sequences and defaults drawing from them, serial, identity
// and generated columns, expression and partial indexes, enums, domain
// checks and defaults, deferrable keys. MariaDB: generated columns,
// procedures, functions and triggers. And a script read as it is written
// compares equal to the database it made, though the server keeps the
// texts of its expressions, defaults, indexes, views, routines and triggers
// in its own words, while a change of each is still seen.

#include "ComparerFixture.h"
#include "LiveServer.h"
#include "LiveSide.h"

#include "dbcConnection_ADO.h"
#include "dbcCustomObjs.h"
#include "dbcDBComparer.h"
#include "dbcDBStructure.h"
#include "dbcMySQLDatabaseExtract.h"
#include "dbcMySQLParser.h"
#include "dbcPGDatabaseExtract.h"
#include "dbcPGSQLParser.h"
#include "dbcSQL_Exec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using dbcTest::LiveServer;

// Runs the comparer against live PostgreSQL and MariaDB servers along two paths. RunCase() and
// RunNotCompared() make two databases from scripts and hand them to Converge(), which compares
// them, runs the script on the current one and compares again with freshly read sides; the callers
// judge the Outcome. ScriptAgainstItsDatabase() makes one database and compares it with the parsed
// text of the script that made it, first unchanged and then with one ScriptChange at a time. The
// tables of cases feed parameterised tests, and single tests cover scripts that fail and
// differences that can only be reported.
struct Outcome
{
    // The first script and what the second comparison still found.
    QString script;
    // Filled only when the second comparison leaves statements to run, so an empty text is what
    // the callers take as converged.
    QString again;
    // Kept in the order they arrive, and several tests read front(), so the order matters.
    // Messages of the comparer and the executor carry the prefix "compare: ", "run: " or "again: "
    // for the step they came from; those of the extractors are added as they are.
    QStringList errors;
};

// Compares the two databases, runs the script on the current one and
// compares again; every error of the extractors, the comparer and the
// executor is kept.
template <class TExtract>
Outcome Converge(LiveServer &Server, const QString &Provider, TDatabaseType Type, const QString &Current,
                 const QString &Desired)
{
    // Declared outside the block because the handlers of both passes write into it, while the
    // sides, the executor and the comparer of the first pass are gone once the block closes.
    Outcome out;
    {
        // The desired database is the master and the current one the target, so the script turns
        // the current one into the desired one; swapped, it would undo the change instead. Both
        // sides are declared ahead of the executor and the comparer, which are given pointers into
        // them and, being destroyed in reverse order, go first.
        dbcTest::LiveSide<TExtract> master(Server, Provider, Type, Desired), target(Server, Provider, Type, Current);
        TSQLExec exec;
        exec.DatabaseType = Type;
        // Bound to the target's own connection, so ExecuteScript() below changes the current
        // database and not the desired one. The executor of the second pass gets no connection, as
        // nothing is run there.
        exec.SetConnection(&target.connection);
        // The prefix tells a statement the server refused from a difference the comparer cannot
        // write. Tests of failing scripts rely on it when they ask whether the first error starts
        // with "run: ".
        exec.OnErrorMessage = [&](QObject *, const QString &t) { out.errors << QStringLiteral("run: ") + t; };
        TDBComparer comparer;
        comparer.OnErrorMessage = [&](QObject *, const QString &t) { out.errors << QStringLiteral("compare: ") + t; };
        comparer.SetDBMaster(&master.side);
        comparer.SetDBTarget(&target.side);
        comparer.SetExtractorMaster(&master.extract);
        comparer.SetExtractorTarget(&target.extract);
        comparer.SetSQLExec(&exec);
        // Without both structures there is nothing to compare. Both script texts stay empty on
        // this way out, so the extractors' messages are taken along here as the only trace of what
        // happened.
        if (!comparer.ExtractDatabases()) {
            out.errors << master.errors << target.errors;
            return out;
        }
        // Taken after a successful extraction too, since an extractor may have left messages and
        // still have delivered a structure. A case that lists no errors then fails on them.
        out.errors << master.errors << target.errors;
        comparer.CompareDatabases();
        QStringList lines;
        // The text is saved before the run, so it is there whatever the run does:
        // ScriptRunsInOneTransaction looks at it after a run that fails, and RunCase() runs it a
        // second time on a copy.
        exec.GetScript(lines, false);
        out.script = lines.join(u'\n');
        // No result is looked at here. What goes wrong reaches out.errors through the handler set
        // above, and the second pass then shows what is still to be done.
        exec.ExecuteScript();
    }
    // New sides with the same roles, so both databases are read from the server again. Reusing the
    // structures of the first pass would compare what was in memory before the script ran, not
    // what the server made of it.
    dbcTest::LiveSide<TExtract> master(Server, Provider, Type, Desired), target(Server, Provider, Type, Current);
    TSQLExec exec;
    TDBComparer comparer;
    // A difference the script cannot settle is met twice, once in each pass. The domain case
    // counts on that: it expects "compare: Domain code cannot change its type" and the same
    // message once more with "again: ".
    comparer.OnErrorMessage = [&](QObject *, const QString &t) { out.errors << QStringLiteral("again: ") + t; };
    comparer.SetDBMaster(&master.side);
    comparer.SetDBTarget(&target.side);
    comparer.SetExtractorMaster(&master.extract);
    comparer.SetExtractorTarget(&target.extract);
    comparer.SetSQLExec(&exec);
    if (comparer.ExtractDatabases()) {
        comparer.CompareDatabases();
        // The script is copied only when something in it is to be run, which keeps the meaning of
        // an empty text clear. When there is something, the whole script is kept, so a failing
        // test can print it.
        if (exec.HasRunnableStatements()) {
            QStringList lines;
            exec.GetScript(lines, false);
            out.again = lines.join(u'\n');
        }
    }
    return out;
}

// One row of a case table, read by RunCase(). The older rows fill the first four members by
// position and the later ones name their members, so the first four have to keep their places, and
// a named row must follow the order of declaration, as C++ demands of designated initializers. A
// new optional member therefore belongs behind writes, with a default.
struct LiveCase
{
    // Becomes the last part of the GoogleTest name, so it must be unique within its table and made
    // of letters, digits and underscores.
    const char *name;
    // Run twice by RunCase(), on the database the executor upgrades and on the copy the server's
    // client upgrades. Rows it inserts are the ones whose survival check can then ask for.
    const char *current;
    // Gives the structure to reach. Its rows would not be carried over by the expected scripts, so
    // the scripts here create objects and leave the data to current.
    const char *desired;
    // Texts the first script holds.
    std::vector<const char *> writes;
    // Run on the upgraded database (by the executor and by the script in
    // the server's client alike), then checked: what a user does next.
    const char *after = nullptr;
    // A query whose rows must then be Expect: the data kept.
    const char *check = nullptr;
    // Read only when check is set, and compared with the whole answer as one text. Rows are parted
    // by a newline, and MariaDB's columns by a tab with NULL spelt out:
    // "1\t5\tNULL\tNULL\t6\n2\t100\ta-\t1\t6" is two rows of five columns.
    const char *expect = nullptr;
    // A statement the upgraded database must refuse.
    const char *refused = nullptr;
    // The messages the comparisons give, each of them holding one of these;
    // none when empty.
    std::vector<const char *> errors = {};
};

// GoogleTest finds this by the argument's namespace, so it has to stand in the same one as
// LiveCase. It shows a parameter by its name; without it a failing case would be described by the
// raw bytes of the struct.
void PrintTo(const LiveCase &c, std::ostream *os)
{
    *os << c.name;
}

// Creates a database on the server, runs the script in it and returns the name the server object
// gave it. The name is returned even when the script failed: the checks are EXPECT and not ASSERT,
// since GoogleTest's fatal checks return without a value and do not compile in a function that
// returns one. The test is then marked failed and goes on.
QString MakeDatabase(LiveServer &Server, const QString &Prefix, const char *Sql)
{
    const QString db = Server.CreateDatabase(Prefix);
    EXPECT_FALSE(db.isEmpty());
    QString error;
    // The case tables hold UTF-8 literals with Chinese names, so the text is decoded as UTF-8
    // here, as it is wherever a case text is used.
    EXPECT_TRUE(Server.Execute(db, QString::fromUtf8(Sql), &error)) << qPrintable(error);
    return db;
}

// What a user does on the upgraded database works as on the desired one.
void CheckUpgraded(LiveServer &Server, const QString &Database, const LiveCase &c)
{
    // RunCase() comes here twice with the same case, so the database name in the trace tells
    // whether the executor's result or the client's failed.
    SCOPED_TRACE(Database.toStdString());
    QString error;
    // The three parts run in this order on one database. The query has to see the rows added here:
    // in identity_options k had reached 2 for the two old rows and its step is now 5, so the new
    // row takes 7, while id starts at 100, and the query gives "1a1,2b2,100c7".
    if (c.after)
        EXPECT_TRUE(Server.Execute(Database, QString::fromUtf8(c.after), &error)) << qPrintable(error);
    // Shows that rows came through the upgrade with their values. In type_changes_with_casts the
    // old row reads 12,2024-01-02,t,ok,3.50,7x,6 after its texts were cast, and the row added
    // later reads 1,0.00,5, because concat_ws() leaves out NULLs and only a, e and h have values.
    if (c.check) {
        const QString rows = Server.Query(Database, QString::fromUtf8(c.check), &error);
        EXPECT_EQ(rows, QString::fromUtf8(c.expect)) << qPrintable(error);
    }
    // Here success is the failure: the statement has to break a rule the upgrade brought. In
    // index_details the old unique key was (code, id), which would accept (3, 'a', 'z') beside (1,
    // 'a', 'x'); with code alone as the key and id merely included, the second 'a' is refused.
    if (c.refused)
        EXPECT_FALSE(Server.Execute(Database, QString::fromUtf8(c.refused), &error)) << c.refused;
}

// Takes one case through its whole course: two databases, Converge(), the checks on the Outcome,
// the user's statements on the upgraded database, and then the same script in the server's client
// on a fresh copy. TExtract, Provider and Type must belong to the same server, which the callers
// see to. The checks do not stop at the first failure, so one run shows whether script,
// convergence and data are each as expected.
template <class TExtract>
void RunCase(LiveServer &Server, const QString &Provider, TDatabaseType Type, const LiveCase &c)
{
    // Both databases are made before anything is compared. The current one is changed by
    // Converge() later, which is why the copy below is built anew from the case and not from this
    // database.
    const QString current = MakeDatabase(Server, QStringLiteral("cur"), c.current);
    const QString desired = MakeDatabase(Server, QStringLiteral("des"), c.desired);
    const Outcome out = Converge<TExtract>(Server, Provider, Type, current, desired);
    // With no messages listed, a single one fails the case, be it from the comparison, the run or
    // the extractors. Otherwise the number must match exactly and each listed text must occur in
    // the joined messages, so an extra error is caught by the count and a different one by its
    // text.
    if (c.errors.empty()) {
        EXPECT_TRUE(out.errors.isEmpty()) << qPrintable(out.errors.join(u'\n')) << "\n" << qPrintable(out.script);
    } else {
        EXPECT_EQ(out.errors.size(), qsizetype(c.errors.size())) << qPrintable(out.errors.join(u'\n'));
        for (const char *text : c.errors)
            EXPECT_TRUE(out.errors.join(u'\n').contains(QString::fromUtf8(text)))
                << text << "\n" << qPrintable(out.errors.join(u'\n'));
    }
    // Pins how the change is written, not only that it works. A column dropped and added again
    // would converge too, but would miss a text such as "ALTER COLUMN gone DROP EXPRESSION".
    for (const char *text : c.writes)
        EXPECT_TRUE(out.script.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(out.script);
    // The main claim of a case: after the script ran, reading both databases again leaves nothing
    // to run. The first script is printed too, since what is left over can mostly be explained
    // from it.
    EXPECT_TRUE(out.again.isEmpty()) << qPrintable(out.again) << "\n== first script:\n" << qPrintable(out.script);
    // Done on the database the executor has just upgraded, and only after the second comparison,
    // so the rows and objects these statements touch cannot influence what was compared.
    CheckUpgraded(Server, current, c);

    // The script as written runs in the server's own client too, on
    // another copy of the current database.
    const QString copy = MakeDatabase(Server, QStringLiteral("copy"), c.current);
    // A script that names its database in a USE line would lead the client back to the one already
    // upgraded, so the line is pointed at the copy. The name is matched together with "USE " and
    // the semicolon, which leaves other occurrences alone, and a script without such a line passes
    // through unchanged.
    QString script = out.script;
    script.replace(QStringLiteral("USE ") + current + u';', QStringLiteral("USE ") + copy + u';');
    QString error;
    // The executor runs statements one by one from the comparison, while the client gets the text
    // as a whole. Running it on a second database shows that delimiters, comments and the order of
    // statements hold in that form as well.
    EXPECT_TRUE(Server.Execute(copy, script, &error)) << qPrintable(error) << "\n" << qPrintable(script);
    CheckUpgraded(Server, copy, c);
}

// --- PostgreSQL ---------------------------------------------------------------

const LiveCase kPostgresCases[] = {
    {"sequences_serial_and_defaults",
     "CREATE SEQUENCE \"票号\" INCREMENT 1;\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, \"select\" text);\n"
     "INSERT INTO \"order\" VALUES (1, '茶');\n",
     "CREATE SEQUENCE \"票号\" INCREMENT 2 MAXVALUE 100000 CACHE 5;\n"
     "CREATE SEQUENCE \"订单号\" AS integer START 100 INCREMENT 5;\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, \"select\" text,\n"
     "  no integer DEFAULT nextval('\"订单号\"'::regclass), n serial);\n"
     "CREATE TABLE \"客户\" (\"编号\" bigserial PRIMARY KEY, code integer DEFAULT nextval('\"票号\"'));\n",
     {"CREATE SEQUENCE public.\"订单号\" AS integer INCREMENT BY 5 MINVALUE 1 MAXVALUE 2147483647 START WITH 100",
      "ALTER SEQUENCE public.\"票号\" AS bigint INCREMENT BY 2 MINVALUE 1 MAXVALUE 100000 START WITH 1 CACHE 5",
      "no integer default nextval('\"订单号\"'::regclass)", "n serial", "\"编号\" bigserial"}},
    {"serial_given_up_and_sequence_dropped",
     "CREATE SEQUENCE old_seq;\n"
     "CREATE TABLE \"user\" (id serial PRIMARY KEY, k integer DEFAULT nextval('old_seq'));\n",
     "CREATE TABLE \"user\" (id integer PRIMARY KEY, k integer);\n",
     {"DROP SEQUENCE IF EXISTS", "DROP SEQUENCE public.old_seq", "ALTER COLUMN k DROP DEFAULT"}},
    {"identity_columns",
     "CREATE TABLE \"客户\" (id integer NOT NULL, k integer, g integer GENERATED ALWAYS AS IDENTITY, "
     "h integer GENERATED ALWAYS AS IDENTITY);\n",
     "CREATE TABLE \"客户\" (id integer GENERATED ALWAYS AS IDENTITY, k integer GENERATED BY DEFAULT AS IDENTITY, "
     "g integer GENERATED BY DEFAULT AS IDENTITY, h integer, \"group\" bigint GENERATED ALWAYS AS IDENTITY);\n",
     {"ALTER COLUMN id ADD generated always as identity", "ALTER COLUMN k SET NOT NULL",
      "ALTER COLUMN g SET GENERATED BY DEFAULT", "ALTER COLUMN h DROP IDENTITY",
      "\"group\" bigint not null generated always as identity"}},
    {"generated_columns",
     "CREATE TABLE \"明细\" (qty integer, price numeric(10,2), total numeric(12,2) GENERATED ALWAYS AS (qty * price) "
     "STORED, gone integer GENERATED ALWAYS AS (qty + 1) STORED);\n"
     "INSERT INTO \"明细\" (qty, price) VALUES (2, 9.5);\n",
     "CREATE TABLE \"明细\" (qty integer, price numeric(10,2), total numeric(12,2) GENERATED ALWAYS AS (qty * price * "
     "2) STORED, gone integer, \"check\" integer GENERATED ALWAYS AS (qty - 1) STORED);\n",
     {"DROP total;", "ADD total numeric(12,2) generated always as ((((qty)::numeric * price) * (2)::numeric)) stored",
      "ALTER COLUMN gone DROP EXPRESSION",
      "\"check\" integer generated always as ((qty - 1)) stored"}},
    {"expression_and_partial_indexes",
     "CREATE TABLE \"客户\" (\"名称\" varchar(40), code integer, active boolean);\n"
     "CREATE INDEX \"客户_名\" ON \"客户\" (upper(\"名称\"));\n"
     "CREATE UNIQUE INDEX \"客户_码\" ON \"客户\" (code);\n",
     "CREATE TABLE \"客户\" (\"名称\" varchar(40), code integer, active boolean);\n"
     "CREATE INDEX \"客户_名\" ON \"客户\" (lower(\"名称\"), code DESC);\n"
     "CREATE UNIQUE INDEX \"客户_码\" ON \"客户\" (code) WHERE active;\n"
     "CREATE INDEX \"客户_和\" ON \"客户\" ((code + 1));\n",
     {"ON public.\"客户\"((lower(\"名称\"::text)), code DESC)", "(code) WHERE active", "(((code + 1)))"}},
    {"enums",
     "CREATE TYPE \"心情\" AS ENUM ('sad', 'happy');\n"
     "CREATE TABLE \"日记\" (m \"心情\");\n"
     "INSERT INTO \"日记\" VALUES ('happy');\n",
     "CREATE TYPE \"心情\" AS ENUM ('sad', 'ok', 'happy', '大喜');\n"
     "CREATE TYPE \"order\" AS ENUM ('new', 'done');\n"
     "CREATE TABLE \"日记\" (m \"心情\", s \"order\" DEFAULT 'new');\n",
     {"ADD VALUE 'ok' BEFORE 'happy'", "ADD VALUE '大喜'", "AS ENUM ('new', 'done')"}},
    {"domain_checks_and_defaults",
     "CREATE DOMAIN amount AS numeric(10,2) CHECK (VALUE >= 0);\n"
     "CREATE DOMAIN \"数量\" AS integer;\n"
     "CREATE TABLE t (a amount, q \"数量\");\n",
     "CREATE DOMAIN amount AS numeric(10,2) DEFAULT 1 CONSTRAINT amount_check CHECK (VALUE > 0);\n"
     "CREATE DOMAIN \"数量\" AS integer CONSTRAINT \"正数\" CHECK (VALUE > 0) CONSTRAINT \"小\" CHECK (VALUE < 1000);\n"
     "CREATE TABLE t (a amount, q \"数量\");\n",
     {"DROP CONSTRAINT amount_check", "ADD CONSTRAINT amount_check CHECK ((VALUE > (0)::numeric))", "SET DEFAULT 1",
      "ADD CONSTRAINT \"正数\" CHECK ((VALUE > 0))"}},
    {"views_as_the_server_keeps_them",
     "CREATE TABLE \"客户\" (id integer PRIMARY KEY, \"名称\" varchar(40), \"select\" integer);\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer, total numeric(12,2));\n"
     "CREATE TABLE \"明细\" (oid integer, qty integer);\n"
     "CREATE VIEW \"列名\" (\"编号\", \"user\") AS SELECT id, \"select\" FROM \"客户\";\n"
     "CREATE VIEW v_local AS SELECT id, \"select\" FROM \"客户\" WHERE \"select\" < 100 WITH CHECK OPTION;\n"
     "CREATE VIEW v_tree AS SELECT c.id, qty FROM \"客户\" c LEFT JOIN \"order\" o ON o.c = c.id\n"
     "  JOIN \"明细\" d ON d.oid = o.id;\n",
     "CREATE TABLE \"客户\" (id integer PRIMARY KEY, \"名称\" varchar(40), \"select\" integer);\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer, total numeric(12,2));\n"
     "CREATE TABLE \"明细\" (oid integer, qty integer);\n"
     "CREATE VIEW \"列名\" (\"编号\", \"user\") AS SELECT id, \"名称\" FROM \"客户\";\n"
     "CREATE VIEW \"全部\" AS SELECT * FROM \"客户\" WHERE \"select\" > 0;\n"
     "CREATE VIEW v_local AS SELECT id, \"select\" FROM \"客户\" WHERE \"select\" < 100 WITH LOCAL CHECK OPTION;\n"
     "CREATE VIEW v_tree AS SELECT c.id, qty FROM \"客户\" c\n"
     "  LEFT JOIN (\"order\" o JOIN \"明细\" d ON d.oid = o.id) ON o.c = c.id;\n",
     {"CREATE VIEW \"列名\"", "CREATE VIEW \"全部\"", "LOCAL CHECK OPTION", "CREATE VIEW v_tree"}},
    {"deferrable_keys",
     "CREATE TABLE \"客户\" (id integer PRIMARY KEY);\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer, CONSTRAINT fk_c FOREIGN KEY (c) REFERENCES \"客户\" "
     "(id), CONSTRAINT u_c UNIQUE (c) DEFERRABLE);\n",
     "CREATE TABLE \"客户\" (id integer PRIMARY KEY);\n"
     "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer, CONSTRAINT fk_c FOREIGN KEY (c) REFERENCES \"客户\" "
     "(id) DEFERRABLE INITIALLY DEFERRED, CONSTRAINT u_c UNIQUE (c) DEFERRABLE INITIALLY IMMEDIATE);\n",
     {"DEFERRABLE INITIALLY DEFERRED"}},
    // An identity column made on rows that hold ids starts where it is
    // told; a changed option is changed in place.
    {.name = "identity_options",
     .current = "CREATE TABLE \"客户\" (id integer NOT NULL PRIMARY KEY, n text, k integer GENERATED BY DEFAULT AS "
                "IDENTITY);\n"
                "INSERT INTO \"客户\" (id, n) VALUES (1, 'a'), (2, 'b');\n",
     .desired = "CREATE TABLE \"客户\" (id integer GENERATED ALWAYS AS IDENTITY (START WITH 100) PRIMARY KEY, n text,\n"
                "  k integer GENERATED BY DEFAULT AS IDENTITY (INCREMENT BY 5 MAXVALUE 1000000 CACHE 10));\n",
     .writes = {"ADD generated always as identity (START WITH 100)", "SET INCREMENT BY 5"},
     .after = "INSERT INTO \"客户\" (n) VALUES ('c');",
     .check = "SELECT string_agg(id || n || k, ',' ORDER BY id) FROM \"客户\";",
     .expect = "1a1,2b2,100c7"},
    // A sequence a column owns and draws from is no serial when serial
    // would not make it so (another name, another start): it stays a
    // sequence with its owner, and the column keeps its default.
    {.name = "owned_sequences_that_are_no_serials",
     .current = "CREATE TABLE \"票\" (id integer NOT NULL, v text);\n"
                "CREATE SEQUENCE \"票号\" START 50 OWNED BY \"票\".id;\n"
                "ALTER TABLE \"票\" ALTER id SET DEFAULT nextval('\"票号\"');\n"
                "INSERT INTO \"票\" (v) VALUES ('a');\n"
                "CREATE TABLE \"单\" (id bigint NOT NULL, v text);\n"
                "INSERT INTO \"单\" VALUES (1, 'x');\n",
     .desired = "CREATE TABLE \"票\" (id integer NOT NULL, v text);\n"
                "CREATE SEQUENCE \"票号\" START 50 INCREMENT 2 OWNED BY \"票\".id;\n"
                "ALTER TABLE \"票\" ALTER id SET DEFAULT nextval('\"票号\"');\n"
                "CREATE TABLE \"单\" (id bigint NOT NULL, v text);\n"
                "CREATE SEQUENCE \"单_id_seq\" START 10 OWNED BY \"单\".id;\n"
                "ALTER TABLE \"单\" ALTER id SET DEFAULT nextval('\"单_id_seq\"');\n",
     .writes = {"INCREMENT BY 2", "OWNED BY public.\"单\".id", "SET DEFAULT nextval('\"单_id_seq\"'::regclass)"},
     .after = "INSERT INTO \"票\" (v) VALUES ('b'); INSERT INTO \"单\" (v) VALUES ('y');",
     .check = "SELECT (SELECT string_agg(id || v, ',' ORDER BY id) FROM \"票\") || '/' ||\n"
              "  (SELECT string_agg(id || v, ',' ORDER BY id) FROM \"单\");",
     .expect = "50a,52b/1x,10y"},
    // Included columns stay out of the key; the order of nulls, operator
    // classes and collations are the index's.
    {.name = "index_details",
     .current = "CREATE TABLE \"码\" (id integer, code text, name text);\n"
                "INSERT INTO \"码\" VALUES (1, 'a', 'x'), (2, 'b', NULL);\n"
                "CREATE UNIQUE INDEX \"码_唯一\" ON \"码\" (code, id);\n"
                "CREATE INDEX \"码_名\" ON \"码\" (name);\n"
                "CREATE INDEX \"码_模\" ON \"码\" (code);\n"
                "CREATE INDEX \"码_小\" ON \"码\" (lower(name));\n",
     .desired = "CREATE TABLE \"码\" (id integer, code text, name text);\n"
                "CREATE UNIQUE INDEX \"码_唯一\" ON \"码\" (code) INCLUDE (id);\n"
                "CREATE INDEX \"码_名\" ON \"码\" (name DESC NULLS LAST);\n"
                "CREATE INDEX \"码_模\" ON \"码\" (code text_pattern_ops);\n"
                "CREATE INDEX \"码_小\" ON \"码\" (lower(name) COLLATE \"C\" NULLS FIRST);\n",
     .writes = {"INCLUDE (id)", "name DESC NULLS LAST", "code text_pattern_ops", "COLLATE \"C\" NULLS FIRST"},
     .check = "SELECT count(*) FROM \"码\";",
     .expect = "2",
     .refused = "INSERT INTO \"码\" VALUES (3, 'a', 'z');"},
    // Partitioned tables and their partitions: a missing partition made as
    // one, a changed bound detached and attached again with its rows, a
    // column changed on the partitioned table alone.
    {.name = "partitions",
     .current = "CREATE TABLE \"账\" (id integer, d date NOT NULL, amt numeric(10,2)) PARTITION BY RANGE (d);\n"
                "CREATE TABLE \"账_2023\" PARTITION OF \"账\" FOR VALUES FROM ('2023-01-01') TO ('2024-01-01');\n"
                "INSERT INTO \"账\" VALUES (1, '2023-05-01', 10);\n"
                "CREATE TABLE \"区\" (id integer, r text) PARTITION BY LIST (r);\n"
                "CREATE TABLE \"区_北\" PARTITION OF \"区\" FOR VALUES IN ('n');\n"
                "INSERT INTO \"区\" VALUES (1, 'n');\n",
     .desired = "CREATE TABLE \"账\" (id integer, d date NOT NULL, amt numeric(12,2), note text) PARTITION BY RANGE (d);\n"
                "CREATE TABLE \"账_2023\" PARTITION OF \"账\" FOR VALUES FROM ('2023-01-01') TO ('2024-01-01');\n"
                "CREATE TABLE \"账_2024\" PARTITION OF \"账\" FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');\n"
                "CREATE INDEX \"账_日\" ON \"账\" (d);\n"
                "CREATE TABLE \"区\" (id integer, r text) PARTITION BY LIST (r);\n"
                "CREATE TABLE \"区_北\" PARTITION OF \"区\" FOR VALUES IN ('n', 'ne');\n"
                "CREATE TABLE \"区_其它\" PARTITION OF \"区\" DEFAULT;\n"
                "CREATE TABLE \"年\" (y integer) PARTITION BY HASH (y);\n"
                "CREATE TABLE \"年_0\" PARTITION OF \"年\" FOR VALUES WITH (MODULUS 2, REMAINDER 0);\n"
                "CREATE TABLE \"年_1\" PARTITION OF \"年\" FOR VALUES WITH (MODULUS 2, REMAINDER 1);\n",
     .writes = {"PARTITION OF public.\"账\" FOR VALUES FROM ('2024-01-01') TO ('2025-01-01')", "DETACH PARTITION",
                "PARTITION BY HASH (y)"},
     .after = "INSERT INTO \"账\" VALUES (2, '2024-02-01', 5.5, 'x');\n"
              "INSERT INTO \"区\" VALUES (2, 'ne'), (3, 's');\n"
              "INSERT INTO \"年\" VALUES (1), (2);\n",
     .check = "SELECT (SELECT count(*) FROM \"账_2023\") || ',' || (SELECT count(*) FROM \"账_2024\") || ',' ||\n"
              "  (SELECT string_agg(id::text, ',' ORDER BY id) FROM \"区_北\") || ',' || (SELECT count(*) FROM \"区_其它\");",
     .expect = "1,1,1,2,1"},
    // A function whose result type changes cannot be replaced: it is made
    // anew; parameter defaults are compared, and one taken away too.
    {.name = "function_results_and_parameter_defaults",
     .current = "CREATE FUNCTION \"价\"(x integer, y integer DEFAULT 1) RETURNS integer LANGUAGE sql AS $$ SELECT x * y $$;\n"
                "CREATE FUNCTION f2(a text) RETURNS text LANGUAGE sql AS $$ SELECT a $$;\n"
                "CREATE FUNCTION f3(a integer DEFAULT 1) RETURNS integer LANGUAGE sql AS $$ SELECT a $$;\n",
     .desired = "CREATE FUNCTION \"价\"(x integer, y integer DEFAULT 2) RETURNS numeric LANGUAGE sql\n"
                "  AS $$ SELECT (x * y)::numeric $$;\n"
                "CREATE FUNCTION f2(a text DEFAULT 'z') RETURNS text LANGUAGE sql AS $$ SELECT a $$;\n"
                "CREATE FUNCTION f3(a integer) RETURNS integer LANGUAGE sql AS $$ SELECT a $$;\n",
     .writes = {"DROP FUNCTION public.\"价\"", "DEFAULT 'z'"},
     .check = "SELECT \"价\"(3) || f2() || f3(4);",
     .expect = "6z4",
     .refused = "SELECT f3();"},
    // Type changes the server does not cast by itself are written with
    // their cast; a default that would not cast goes first and comes back.
    {.name = "type_changes_with_casts",
     .current = "CREATE TYPE mood AS ENUM ('sad', 'ok');\n"
                "CREATE TABLE \"转\" (a text, b varchar(10), c integer, d text, e text DEFAULT '0', f integer,\n"
                "  g varchar(20), h text DEFAULT '5');\n"
                "INSERT INTO \"转\" VALUES ('12', '2024-01-02', 1, 'ok', '3.50', 7, 'x', '6');\n",
     .desired = "CREATE TYPE mood AS ENUM ('sad', 'ok');\n"
                "CREATE TABLE \"转\" (a integer, b date, c boolean, d mood, e numeric(10,2) DEFAULT 0, f text,\n"
                "  g text, h integer DEFAULT 5);\n",
     .writes = {"TYPE integer USING a::integer", "USING d::mood", "e DROP DEFAULT"},
     .after = "INSERT INTO \"转\" (a) VALUES (1);",
     .check = "SELECT concat_ws(',', a, b, c, d, e, f || g, h) FROM \"转\" ORDER BY a;",
     .expect = "1,0.00,5\n12,2024-01-02,t,ok,3.50,7x,6"},
    // A column renamed is dropped and added: the script says so at its head,
    // naming both, before anything runs.
    {.name = "renamed_column_warned",
     .current = "CREATE TABLE \"票\" (id integer PRIMARY KEY, old_name text);\n"
                "INSERT INTO \"票\" VALUES (1, 'a');\n",
     .desired = "CREATE TABLE \"票\" (id integer PRIMARY KEY, new_name text);\n",
     .writes = {"-- Warning: Column 票.old_name is dropped and its data is lost. A column renamed is dropped and "
                "added anew: if it is now 票.new_name, rename it by hand before the script runs."},
     .check = "SELECT id FROM \"票\";",
     .expect = "1"},
    // A domain's type does not change in place; its new check does, alone.
    {.name = "domain_check_when_its_type_is_refused",
     .current = "CREATE DOMAIN code AS varchar(10);\n"
                "CREATE TABLE t (c code);\n"
                "INSERT INTO t VALUES ('a');\n",
     .desired = "CREATE DOMAIN code AS varchar(20) CONSTRAINT code_check CHECK (VALUE <> '');\n"
                "CREATE TABLE t (c code);\n",
     .writes = {"ADD CONSTRAINT code_check CHECK"},
     .check = "SELECT c FROM t;",
     .expect = "a",
     .refused = "INSERT INTO t VALUES ('');",
     .errors = {"compare: Domain code cannot change its type", "again: Domain code cannot change its type"}},
    // A minimum raised above the value a sequence (or an identity's) has
    // reached moves it up first, which the server asks for; one already
    // beyond it stays where it is.
    {.name = "sequence_minimum_raised",
     .current = "CREATE SEQUENCE doc_no;\n"
                "SELECT nextval('doc_no'), nextval('doc_no');\n"
                "CREATE SEQUENCE far START 5000;\n"
                "SELECT nextval('far');\n"
                "CREATE TABLE \"票\" (id integer GENERATED BY DEFAULT AS IDENTITY, v text);\n"
                "INSERT INTO \"票\" (v) VALUES ('a');\n",
     .desired = "CREATE SEQUENCE doc_no MINVALUE 1000 START 1000;\n"
                "CREATE SEQUENCE far MINVALUE 100 START 5000;\n"
                "CREATE TABLE \"票\" (id integer GENERATED BY DEFAULT AS IDENTITY (MINVALUE 500 START WITH 500), v text);\n",
     .writes = {"PERFORM pg_catalog.setval(s, 1000, false)", "SET MINVALUE 500"},
     .after = "INSERT INTO \"票\" (v) VALUES ('b');",
     .check = "SELECT nextval('doc_no') || ',' || nextval('far') || ',' ||\n"
              "  (SELECT string_agg(id || v, ',' ORDER BY id) FROM \"票\");",
     .expect = "1000,5001,1a,500b"},
    // A check or foreign key the rows were not checked against stays so
    // (the rows there are would refuse it); one validated in the desired
    // database is validated in place.
    {.name = "not_valid_constraints",
     .current = "CREATE TABLE u (id integer PRIMARY KEY, q integer);\n"
                "INSERT INTO u VALUES (1, 5);\n"
                "ALTER TABLE u ADD CONSTRAINT u_q CHECK (q > 0) NOT VALID;\n"
                "CREATE TABLE t (id integer PRIMARY KEY, q integer, r integer);\n"
                "INSERT INTO t VALUES (1, -5, 7);\n",
     .desired = "CREATE TABLE u (id integer PRIMARY KEY, q integer CONSTRAINT u_q CHECK (q > 0));\n"
                "CREATE TABLE t (id integer PRIMARY KEY, q integer, r integer);\n"
                "ALTER TABLE t ADD CONSTRAINT t_q CHECK (q > 0) NOT VALID;\n"
                "ALTER TABLE t ADD CONSTRAINT t_r FOREIGN KEY (r) REFERENCES u (id) NOT VALID;\n",
     .writes = {"ADD CONSTRAINT t_q CHECK(q > 0) NOT VALID", "REFERENCES public.u (id) NOT VALID",
                "VALIDATE CONSTRAINT u_q"},
     .check = "SELECT (SELECT string_agg(id || ',' || q || ',' || r, ';') FROM t) || '/' ||\n"
              "  (SELECT string_agg(conname || ':' || convalidated, ',' ORDER BY conname) FROM pg_constraint\n"
              "   WHERE conrelid IN ('t'::regclass, 'u'::regclass) AND contype IN ('c', 'f'));",
     .expect = "1,-5,7/t_q:false,t_r:false,u_q:true",
     .refused = "INSERT INTO t VALUES (2, -1, 1);"},
    // The server changes no column's type while a generated column is
    // computed from it: the generated columns go first and come back.
    {.name = "generated_columns_over_a_type_change",
     .current = "CREATE TABLE \"明细\" (qty integer, price numeric(10,2),\n"
                "  total numeric(12,2) GENERATED ALWAYS AS (qty * price) STORED, note text,\n"
                "  len integer GENERATED ALWAYS AS (length(note)) STORED);\n"
                "INSERT INTO \"明细\" (qty, price, note) VALUES (2, 9.5, '茶');\n",
     .desired = "CREATE TABLE \"明细\" (qty numeric(12,3), price numeric(10,2),\n"
                "  total numeric(12,2) GENERATED ALWAYS AS (qty * price) STORED, note varchar(20),\n"
                "  len integer GENERATED ALWAYS AS (length(note)) STORED);\n",
     .writes = {"DROP total", "ALTER COLUMN qty TYPE numeric(12,3)", "DROP len", "ALTER COLUMN note TYPE varchar(20)"},
     .after = "INSERT INTO \"明细\" (qty, price, note) VALUES (1.5, 2, 'ab');",
     .check = "SELECT string_agg(concat_ws(',', qty, total, note, len), ';' ORDER BY qty) FROM \"明细\";",
     .expect = "1.500,3.00,ab,2;2.000,19.00,茶,1"},
};

// Adds nothing to the GoogleTest base but a name of its own, which ties the test below to the
// PostgreSQL table of cases.
class PostgresLive : public testing::TestWithParam<LiveCase>
{
};

// Runs once for each row of kPostgresCases. In sequence_minimum_raised, for example, doc_no has
// drawn 1 and 2 when its minimum goes up to 1000, so the script first moves it with setval(s,
// 1000, false) and the next value is 1000. The sequence far already stands at 5000, beyond its new
// minimum of 100, and goes on with 5001. The identity column gives 500 to the row added after the
// upgrade, and the query returns "1000,5001,1a,500b".
TEST_P(PostgresLive, ConvergesWithItsObjects)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    // Stands ahead of RunCase(), which starts creating databases at once.
    REQUIRE_LIVE_SERVER(pg);
    // A second row worth tracing is generated_columns_over_a_type_change. The server refuses to
    // change qty while total is computed from it, so total is dropped, qty altered and total added
    // again, and the server computes it anew: 2 * 9.5 gives 19.00 for the old row and 1.5 * 2
    // gives 3.00 for the new one. In partitions the list partition is detached, its bound changed
    // and attached again, and then holds the ids 1 and 2, the middle part of "1,1,1,2,1".
    RunCase<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, GetParam());
}

// The lambda replaces GoogleTest's running numbers by the case names, so a single case can be
// picked with a filter such as Objects/PostgresLive.ConvergesWithItsObjects/enums and keeps its
// name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Objects, PostgresLive, testing::ValuesIn(kPostgresCases),
                         [](const testing::TestParamInfo<LiveCase> &i) { return std::string(i.param.name); });

// Labels dropped from an enum cannot be taken out in place: the comparison
// says so, it does not report the two equal.
TEST(PostgresLiveRefused, EnumLabelDroppedIsAnError)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // The current type has the label 'b' and the desired one does not. PostgreSQL can add labels
    // to an enum in place but has no statement that takes one out, so there is no script to write
    // and a message is all the comparison can give.
    const QString current = MakeDatabase(pg, QStringLiteral("cur"), "CREATE TYPE mood AS ENUM ('a', 'b', 'c');");
    const QString desired = MakeDatabase(pg, QStringLiteral("des"), "CREATE TYPE mood AS ENUM ('a', 'c');");
    const Outcome out = Converge<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, current, desired);
    // One message from each pass: nothing was changed by the first, so the second meets the same
    // difference. ASSERT is used because front() below must not be called on an empty list.
    ASSERT_EQ(out.errors.size(), 2) << qPrintable(out.errors.join(u'\n'));
    EXPECT_TRUE(out.errors.front().contains(QStringLiteral("Enum type mood cannot drop or reorder its labels")))
        << qPrintable(out.errors.front());
}

// Kinds the extractor does not read are named; where they differ the
// sides do not compare equal.
TEST(PostgresLiveRefused, KindsNotReadThatDifferAreErrors)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // The common part of both databases. The materialized view in it is of a kind that is not read
    // either, yet it is the same on both sides and must therefore go unmentioned.
    const char *both = "CREATE TABLE t (id integer PRIMARY KEY);\n"
                       "CREATE MATERIALIZED VIEW \"汇总\" AS SELECT count(*) AS n FROM t;\n";
    const QString current = MakeDatabase(pg, QStringLiteral("cur"), both);
    // The longer script is a temporary, and its constData() is valid until the end of this full
    // expression. That is enough, as MakeDatabase() decodes and runs the text before it returns.
    const QString desired = MakeDatabase(
        pg, QStringLiteral("des"),
        (QByteArray(both) + "CREATE MATERIALIZED VIEW mv2 AS SELECT 1 AS one;\n"
                            "CREATE RULE \"select\" AS ON DELETE TO t DO INSTEAD NOTHING;\n")
            .constData());
    const Outcome out = Converge<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, current, desired);
    ASSERT_FALSE(out.errors.isEmpty());
    // Compared as a whole text, so the wording, the order and the separator count: one message
    // carries all objects that only this side has, grouped by kind and parted by "; ". The rule is
    // named by schema, table and rule, and without quotes, although its name is a reserved word.
    EXPECT_EQ(out.errors.front(),
              QStringLiteral("compare: Not compared, only in the master database (the comparison does not read "
                             "objects of this kind): materialized view public.mv2; rule public.t.select"));
    // The one both have is no difference.
    EXPECT_FALSE(out.errors.join(u'\n').contains(QStringLiteral("汇总"))) << qPrintable(out.errors.join(u'\n'));
}

// What a catalogue holds that the comparison does not read is named with
// what would be compared of it: where the sides differ, each side's is
// reported as an error of the comparison, nothing is written for it, and
// the two databases do not compare equal afterwards either.
struct NotComparedCase
{
    // Used as the last part of the test's name, so the same limits hold as for a LiveCase.
    const char *name;
    // Read as the target. What only this script gives, or gives differently, belongs in
    // onlyTarget.
    const char *current;
    // Read as the master, whose own entries belong in onlyMaster. An object present on both sides
    // with different details has to appear in both lists, once with each side's details.
    const char *desired;
    // Texts the error naming what only the master (the target) has holds.
    std::vector<const char *> onlyMaster;
    // Left empty when the target has nothing of its own. RunNotCompared() then looks for no
    // message about the target, and one that comes all the same is caught by its count of errors.
    std::vector<const char *> onlyTarget = {};
    // Texts of what is read and compared, which no message names.
    std::vector<const char *> compared = {};
};

// The overload for this struct; GoogleTest picks it by the parameter type and prints the case by
// name.
void PrintTo(const NotComparedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs Converge() on a case whose sides differ in things that are only reported. For each pass and
// each side with texts listed it looks for one message, and checks that the listed texts are in
// it. With both lists filled, as in column_collations, that makes two passes times two sides, four
// messages, and the total number of errors has to be exactly four. The script may still change
// other things, but afterwards nothing may be left to run.
template <class TExtract>
void RunNotCompared(LiveServer &Server, const QString &Provider, TDatabaseType Type, const NotComparedCase &c)
{
    const QString current = MakeDatabase(Server, QStringLiteral("cur"), c.current);
    const QString desired = MakeDatabase(Server, QStringLiteral("des"), c.desired);
    const Outcome out = Converge<TExtract>(Server, Provider, Type, current, desired);
    const QString all = out.errors.join(u'\n');
    // Collects the messages found, and in the end only their number counts: it has to equal the
    // number of all errors, so nothing beyond them was reported.
    QStringList expected;
    // Both passes have to report alike, since the script writes nothing for these objects and the
    // difference is still there when the databases are read again.
    for (const char *pass : {"compare: ", "again: "}) {
        // Pairs the word used in the message with the list that belongs to it. The lists are held
        // by pointer, so they are not copied, and they stay in place because the case outlives the
        // loop.
        for (const auto &[side, texts] : {std::pair{"master", &c.onlyMaster}, std::pair{"target", &c.onlyTarget}}) {
            if (texts->empty())
                continue;
            // The beginning of the message is built in full, pass prefix included, because
            // startsWith() below is the only thing that tells the four possible messages apart.
            const QString head = QLatin1String(pass) + QStringLiteral("Not compared, only in the %1 database (the "
                                                                      "comparison does not read objects of this kind): ")
                                                           .arg(QLatin1String(side));
            const auto line = std::find_if(out.errors.begin(), out.errors.end(),
                                           [&](const QString &e) { return e.startsWith(head); });
            // Has to be fatal: the iterator is dereferenced right after it, and end() must not be.
            ASSERT_NE(line, out.errors.end()) << qPrintable(head) << "\n" << qPrintable(all);
            for (const char *text : *texts)
                EXPECT_TRUE(line->contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(*line);
            expected << *line;
        }
    }
    // The other half of the rule: what the comparison does read must not be named as unread. In
    // the case of comments, the table's comment differs as well, but it is written by the script,
    // so "comment on table" may occur in no message.
    for (const char *text : c.compared)
        EXPECT_FALSE(all.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(all);
    // Nothing else went wrong, nothing else is to be done.
    EXPECT_EQ(out.errors.size(), expected.size()) << qPrintable(all);
    // Although the sides still differ, the difference shows only in the errors. A statement left
    // here would mean that something readable did not converge, such as the table comment the
    // first script is to write.
    EXPECT_TRUE(out.again.isEmpty()) << qPrintable(out.again);
}

// Each row pairs a kind of object that is reported with the details that tell two of them apart.
// In column_collations, column a gains "C" and is expected on the master side, c loses it and is
// expected on the target side, and b changes from "C" to "und-x-icu" and is expected on both with
// its own value. Conditions are given in the server's spelling: the script's WHERE (room > 10)
// comes back as WHERE ((room > 10)).
const NotComparedCase kPostgresNotCompared[] = {
    {"exclusion_constraints",
     "CREATE EXTENSION btree_gist;\n"
     "CREATE TABLE booking (room integer, during tsrange,\n"
     "  CONSTRAINT busy EXCLUDE USING gist (room WITH =, during WITH &&) WHERE (room > 0));\n"
     "CREATE TABLE hall (room integer, during tsrange);\n",
     "CREATE EXTENSION btree_gist;\n"
     "CREATE TABLE booking (room integer, during tsrange,\n"
     "  CONSTRAINT busy EXCLUDE USING gist (room WITH =, during WITH &&) WHERE (room > 10));\n"
     "CREATE TABLE hall (room integer, during tsrange,\n"
     "  CONSTRAINT hall_free EXCLUDE USING gist (room WITH =, during WITH &&));\n",
     {"exclusion constraint public.booking.busy: EXCLUDE USING gist (room WITH =, during WITH &&) WHERE ((room > 10))",
      "exclusion constraint public.hall.hall_free: EXCLUDE USING gist (room WITH =, during WITH &&)"},
     {"exclusion constraint public.booking.busy: EXCLUDE USING gist (room WITH =, during WITH &&) WHERE ((room > 0))"}},
    {"column_collations",
     "CREATE TABLE \"客户\" (a text, b text COLLATE \"C\", c varchar(10) COLLATE \"C\");\n",
     "CREATE TABLE \"客户\" (a text COLLATE \"C\", b text COLLATE \"und-x-icu\", c varchar(10));\n",
     {"column collation public.客户.a: pg_catalog.\"C\"", "column collation public.客户.b: pg_catalog.\"und-x-icu\""},
     {"column collation public.客户.b: pg_catalog.\"C\"", "column collation public.客户.c: pg_catalog.\"C\""}},
    {"comments_of_indexes_functions_and_constraints",
     "CREATE TABLE t (id integer PRIMARY KEY, q integer CONSTRAINT q_pos CHECK (q > 0));\n"
     "CREATE INDEX t_q ON t (q);\n"
     "CREATE FUNCTION f() RETURNS integer LANGUAGE sql AS $$ SELECT 1 $$;\n"
     "COMMENT ON INDEX t_q IS '数量';\n"
     "COMMENT ON TABLE t IS '表';\n",
     "CREATE TABLE t (id integer PRIMARY KEY, q integer CONSTRAINT q_pos CHECK (q > 0));\n"
     "CREATE INDEX t_q ON t (q);\n"
     "CREATE FUNCTION f() RETURNS integer LANGUAGE sql AS $$ SELECT 1 $$;\n"
     "COMMENT ON INDEX t_q IS '数量的索引';\n"
     "COMMENT ON FUNCTION f() IS '一';\n"
     "COMMENT ON CONSTRAINT q_pos ON t IS '正数';\n"
     "COMMENT ON TABLE t IS '单据表';\n",
     {"comment on constraint q_pos on table t: 正数", "comment on function f(): 一", "comment on index t_q: 数量的索引"},
     {"comment on index t_q: 数量"},
     // A table's comment is read: written, not named.
     {"comment on table"}},
};

// A separate fixture, because a GoogleTest fixture has one parameter type and these cases are of
// another struct than those of PostgresLive.
class PostgresLiveNotCompared : public testing::TestWithParam<NotComparedCase>
{
};

// Runs once for each row above. The point is that such a difference stays visible: it is in the
// errors of both passes, so two databases that differ only there are not taken for equal even
// though no script is left.
TEST_P(PostgresLiveNotCompared, NamedAndNeverEqual)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    RunNotCompared<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, GetParam());
}

// The prefix Catalogue keeps these apart from the converging cases in test names and filters.
INSTANTIATE_TEST_SUITE_P(Catalogue, PostgresLiveNotCompared, testing::ValuesIn(kPostgresNotCompared),
                         [](const testing::TestParamInfo<NotComparedCase> &i) { return std::string(i.param.name); });

// A PostgreSQL script runs in one transaction: a check the rows refuse
// leaves the database as it was, the old check and all, whether the
// executor runs it or the server's own client.
TEST(PostgresLiveRefused, ScriptRunsInOneTransaction)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // Used for the current database and for the copy, so both ways of running start from the same
    // state. The row has a = 5, which satisfies the old check a > 0 and not the new one a > 10.
    const char *before = "CREATE TABLE t (a integer CONSTRAINT t_a_check CHECK (a > 0), b integer);\n"
                         "INSERT INTO t VALUES (5, 1);\n";
    const QString current = MakeDatabase(pg, QStringLiteral("cur"), before);
    // Two changes are asked for, of which one must fail: the new check is refused by the row,
    // while the column c could be added without trouble. Whether c is there afterwards shows if
    // the script was undone as a whole.
    const QString desired = MakeDatabase(
        pg, QStringLiteral("des"), "CREATE TABLE t (a integer CONSTRAINT t_a_check CHECK (a > 10), b integer, c integer);\n");
    const Outcome out = Converge<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, current, desired);
    // The transaction is part of the text and not something the executor adds while running, which
    // is what lets the server's client undo the same script.
    EXPECT_TRUE(out.script.startsWith(QStringLiteral("BEGIN;"))) << qPrintable(out.script);
    EXPECT_TRUE(out.script.trimmed().endsWith(QStringLiteral("COMMIT;"))) << qPrintable(out.script);
    // Fatal, since the next line reads front().
    ASSERT_FALSE(out.errors.isEmpty());
    // The first error coming from the run means that the comparison itself had nothing to complain
    // about: the failure is the server refusing the rows, not a difference the comparer could not
    // write.
    EXPECT_TRUE(out.errors.front().startsWith(QStringLiteral("run: "))) << qPrintable(out.errors.join(u'\n'));
    EXPECT_TRUE(out.errors.join(u'\n').contains(QStringLiteral("rolled back"))) << qPrintable(out.errors.join(u'\n'));
    // Nothing of the script stayed: the same script is still to be run.
    EXPECT_TRUE(out.again.contains(QStringLiteral("ADD c integer"))) << qPrintable(out.again) << "\n" << qPrintable(out.script);
    // The first database has been through the executor already, so the client gets its own one in
    // the untouched state.
    const QString copy = MakeDatabase(pg, QStringLiteral("copy"), before);
    QString error;
    // The client has to report the failure too. Its text is not looked at; what counts is the
    // state of the database, checked below.
    EXPECT_FALSE(pg.Execute(copy, out.script, &error));
    // The same two questions are put to the database the executor ran on and to the one the client
    // ran on, and the trace names the one that fails.
    for (const QString &db : {current, copy}) {
        SCOPED_TRACE(db.toStdString());
        // Asks for the check in the server's own spelling. It would be missing if only the
        // dropping of the old one had stayed, and read a > 10 if the new one had come in.
        EXPECT_EQ(pg.Query(db, QStringLiteral("SELECT pg_get_constraintdef(oid) FROM pg_constraint "
                                              "WHERE conname = 't_a_check';")),
                  QStringLiteral("CHECK ((a > 0))"));
        // Zero columns named c means that the change which could have succeeded was undone
        // together with the one that failed.
        EXPECT_EQ(pg.Query(db, QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                              "WHERE table_name = 't' AND column_name = 'c';")),
                  QStringLiteral("0"));
    }
}

// A NOT NULL column without a default on a table with rows is refused by
// the server: the comparison says so, at the head of the script too, and
// the script, run in one transaction, leaves the database as it was.
TEST(PostgresLiveRefused, NotNullColumnWithoutDefaultIsWarned)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // The single row is what makes the upgrade fail. On an empty table the same script would go
    // through, as there would be no row without a value for the new column.
    const QString current =
        MakeDatabase(pg, QStringLiteral("cur"), "CREATE TABLE t (id integer PRIMARY KEY);\nINSERT INTO t VALUES (1);\n");
    // The column is NOT NULL and has no default, so the server would have nothing to put into rows
    // that exist already.
    const QString desired =
        MakeDatabase(pg, QStringLiteral("des"), "CREATE TABLE t (id integer PRIMARY KEY, code text NOT NULL);\n");
    const Outcome out = Converge<TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, current, desired);
    // The warning is a comment in the script and worded as a condition, because whether it comes
    // true depends on the rows and not on the structure being compared.
    EXPECT_TRUE(out.script.contains(QStringLiteral("-- Warning: Column t.code is added NOT NULL without a default: the "
                                                   "script fails if table t has rows.")))
        << qPrintable(out.script);
    ASSERT_FALSE(out.errors.isEmpty());
    // The first error is the server's, raised while running. Had the warning also gone through the
    // comparer's error handler it would stand here first, with the prefix "compare: ".
    EXPECT_TRUE(out.errors.front().startsWith(QStringLiteral("run: "))) << qPrintable(out.errors.join(u'\n'));
    // The column is still to be added, so the failed run has left no half-made one behind.
    EXPECT_TRUE(out.again.contains(QStringLiteral("ADD code text not null"))) << qPrintable(out.again);
}

// --- A script and the database it made ---------------------------------------

// A script compared with a live database: the runnable statements of the
// comparison and every error of the parser, the extractor, the comparer and
// the recorder.
struct ScriptComparison
{
    // The texts of the statements that would change the database, one entry each with its lines
    // joined. Statements of other kinds are left out, so an empty list means that script and
    // database are equal.
    QStringList runnable;
    // Joined from four sources in one list without prefixes. A caller that expects equality has to
    // check this too, since an empty runnable list alone does not tell equality from a comparison
    // that did not take place.
    QStringList errors;
};

// Compares a script's text with a live database without running anything. TParser reads the script
// into the master side and TExtract reads the database into the target side, and from there both
// go through the same comparer as two live databases do. The statements are therefore those that
// would bring the database to what the script says. Both template arguments must be for the
// dialect given in Type.
template <class TParser, class TExtract>
ScriptComparison CompareScriptWith(LiveServer &Server, const QString &Provider, TDatabaseType Type,
                                   const QString &Database, const char *Script)
{
    ScriptComparison out;
    dbcTest::ParsedScriptSide<TParser> master(Type);
    master.linkAfterParse = true;
    // The parser's side takes the script as a list of lines, so the text is split at newlines; the
    // scripts here hold no carriage returns.
    master.script = QString::fromUtf8(Script).split(u'\n');
    TDBStructure masterSide;
    master.SetDBStructure(&masterSide);
    dbcTest::LiveSide<TExtract> target(Server, Provider, Type, Database);
    // Stands in for the executor and keeps the statements for reading. ExecuteScript() is not
    // called in this function, so the database stays as it was made, and
    // ScriptAgainstItsDatabase() can use one database for all its changes.
    dbcTest::ScriptRecorder exec;
    TDBComparer comparer;
    QStringList errors;
    comparer.OnErrorMessage = [&](QObject *, const QString &t) { errors << t; };
    comparer.SetDBMaster(&masterSide);
    comparer.SetDBTarget(&target.side);
    comparer.SetExtractorMaster(&master);
    comparer.SetExtractorTarget(&target.extract);
    comparer.SetSQLExec(&exec);
    // The result is kept and not returned on at once, so that the messages of both sides are
    // gathered below in either case.
    const bool extracted = comparer.ExtractDatabases();
    if (extracted)
        comparer.CompareDatabases();
    // Put together only now, when extraction and comparison are over and none of the four lists
    // grows any more.
    out.errors = master.errors + target.errors + errors + exec.errors;
    // Makes sure a failed extraction shows. Without this line a side that fails without a message
    // would give no statements and no errors, which is just what equality looks like.
    if (!extracted)
        out.errors << QStringLiteral("not extracted");
    // Filters by kind of statement, so that entries which do nothing on the server do not count as
    // a difference.
    for (int i = 0; i < exec.GetStatementsCount(); ++i)
        if (IsRunnableStatType(exec.GetStatement(i)->StatType))
            out.runnable << exec.GetStatement(i)->Lines.join(u'\n');
    return out;
}

// A change of the script against the database its first form made: the
// comparison writes a statement holding the text given.
struct ScriptChange
{
    // Put into the failure trace, since all changes of one script are checked within a single
    // test.
    const char *name;
    // What the first form of the script has and the second has instead.
    const char *was;
    // Put in place of was in the script's text. The result is only parsed and not run on the
    // server, so it may name a column that does not exist there, as view_quoting does.
    const char *now;
    // A part of the expected statement, enough to tell which object is written anew; it is looked
    // for in all runnable statements together.
    const char *writes;
};

// A script run on the server and the database read back: compared with the
// script, nothing is to be done, whatever the server made of its texts; and
// each change of the script is seen.
template <class TParser, class TExtract>
void ScriptAgainstItsDatabase(LiveServer &Server, const QString &Provider, TDatabaseType Type, const char *Script,
                              const std::vector<ScriptChange> &Changes = {})
{
    // Made once, from the first form of the script. Each comparison below is against this same
    // database, so a change is measured from the original and not from the change before it.
    const QString db = MakeDatabase(Server, QStringLiteral("script"), Script);
    // The same text that was just run is now parsed. Whatever the server rewrote, such as added
    // casts and parentheses, qualified names or names it chose itself, has to be recognised as the
    // same.
    const ScriptComparison out = CompareScriptWith<TParser, TExtract>(Server, Provider, Type, db, Script);
    EXPECT_TRUE(out.errors.isEmpty()) << qPrintable(out.errors.join(u'\n'));
    // A statement here is a false difference: a user would be offered a change to a database that
    // already matches the script.
    EXPECT_TRUE(out.runnable.isEmpty()) << qPrintable(out.runnable.join(u'\n'));
    for (const ScriptChange &c : Changes) {
        SCOPED_TRACE(c.name);
        QString changed = QString::fromUtf8(Script);
        // Guards the table of changes against the script above it: if the script is edited and the
        // old text no longer occurs, the replacement would do nothing. Being fatal, it also ends
        // the remaining changes.
        ASSERT_TRUE(changed.contains(QString::fromUtf8(c.was))) << c.was;
        // Replaces all occurrences, so the old text has to be long enough to mean one place, which
        // is why some entries take in a neighbouring word, a semicolon or a delimiter.
        changed.replace(QString::fromUtf8(c.was), QString::fromUtf8(c.now));
        // Held in a variable because the function takes a plain pointer, which has to stay valid
        // through the whole call.
        const QByteArray text = changed.toUtf8();
        const ScriptComparison seen = CompareScriptWith<TParser, TExtract>(Server, Provider, Type, db, text.constData());
        EXPECT_TRUE(seen.errors.isEmpty()) << qPrintable(seen.errors.join(u'\n'));
        // The counterpart of the equality check above: a comparison that ignored too much in order
        // to accept the server's wording would pass there and fail here.
        EXPECT_TRUE(seen.runnable.join(u'\n').contains(QString::fromUtf8(c.writes)))
            << c.writes << "\n" << qPrintable(seen.runnable.join(u'\n'));
    }
}

// Checks equality alone, as no changes are given. The script holds forms that PostgreSQL stores
// differently from how they are written: a serial column next to one spelt out as bigint, an owned
// sequence and a default drawing from it; nextval() with and without the regclass cast; a
// descending sequence with no bounds given; and a domain with two checks that have no name, which
// the server names itself.
TEST(PostgresLiveScript, ComparesEqualToTheDatabaseItMade)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    ScriptAgainstItsDatabase<TPGSQLParser, TPGDBExtract>(
        pg, QStringLiteral("PostgreSQL"), dbPostgreSQL,
        "CREATE SEQUENCE \"票号\" INCREMENT 2 MAXVALUE 100000 CACHE 5;\n"
        "CREATE SEQUENCE \"订单号\" AS integer START 100;\n"
        "CREATE SEQUENCE down INCREMENT BY -1 CYCLE;\n"
        "CREATE TABLE \"order\" (id integer PRIMARY KEY, \"select\" varchar(20) DEFAULT 'x',\n"
        "  no integer DEFAULT nextval('\"订单号\"'), k bigint DEFAULT nextval('\"票号\"'::regclass), n serial,\n"
        "  created timestamp DEFAULT now(), qty integer, price numeric(10,2) DEFAULT 0,\n"
        "  total numeric(12,2) GENERATED ALWAYS AS (qty * price * 2) STORED,\n"
        "  g integer GENERATED BY DEFAULT AS IDENTITY, h bigint GENERATED ALWAYS AS IDENTITY,\n"
        "  CONSTRAINT \"正数\" CHECK (qty > 0 AND price >= 0));\n"
        "CREATE TABLE \"客户\" (\"编号\" bigint NOT NULL, \"名称\" varchar(40), active boolean);\n"
        "CREATE SEQUENCE \"客户_编号_seq\" OWNED BY \"客户\".\"编号\";\n"
        "ALTER TABLE ONLY \"客户\" ALTER COLUMN \"编号\" SET DEFAULT nextval('\"客户_编号_seq\"'::regclass);\n"
        "CREATE INDEX \"客户_名\" ON \"客户\" (upper(\"名称\"), \"编号\" DESC);\n"
        "CREATE UNIQUE INDEX \"客户_码\" ON \"客户\" (\"编号\") WHERE active AND \"名称\" <> '';\n"
        "CREATE INDEX \"和\" ON \"order\" ((qty + 1), price DESC);\n"
        "CREATE DOMAIN amount AS numeric(10,2) DEFAULT 1 CONSTRAINT \"正\" CHECK (VALUE > 0) CHECK (VALUE < 1000)\n"
        "  CHECK (VALUE <> 5);\n"
        "CREATE TYPE \"心情\" AS ENUM ('sad', 'happy');\n"
        "CREATE TABLE \"日记\" (id integer, m \"心情\" DEFAULT 'happy', a amount,\n"
        "  CONSTRAINT fk_order FOREIGN KEY (id) REFERENCES \"order\" (id) DEFERRABLE INITIALLY DEFERRED,\n"
        "  CONSTRAINT u_a UNIQUE (a));\n");
}

// What the catalogue reader names and does not read, a script's reader
// names alike: a column's collation, an exclusion constraint and the
// comments of indexes, constraints and types; and a check or foreign key
// added NOT VALID reads as the server keeps it.
TEST(PostgresLiveScript, CollationsExclusionsAndNotValidAsTheCatalogueHasThem)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // Both changes only take NOT VALID away. They have to be written as VALIDATE CONSTRAINT, which
    // has the server check the existing rows and keeps the constraint, and not as a drop followed
    // by an add. The collation, the exclusion constraint and the comments have to be named alike
    // by parser and extractor, or the first comparison would end with errors.
    ScriptAgainstItsDatabase<TPGSQLParser, TPGDBExtract>(
        pg, QStringLiteral("PostgreSQL"), dbPostgreSQL,
        "CREATE TABLE room (id integer PRIMARY KEY, during tsrange, name text COLLATE \"C\",\n"
        "  CONSTRAINT busy EXCLUDE USING gist (during WITH &&));\n"
        "CREATE TABLE booking (room_id integer, CONSTRAINT room_pos CHECK (room_id > 0));\n"
        "ALTER TABLE room ADD CONSTRAINT id_pos CHECK (id > 0) NOT VALID;\n"
        "ALTER TABLE booking ADD CONSTRAINT fk_room FOREIGN KEY (room_id) REFERENCES room (id) NOT VALID;\n"
        "CREATE INDEX room_name ON room (name);\n"
        "CREATE TYPE pair AS (x integer, y text);\n"
        "COMMENT ON INDEX room_name IS '名称';\n"
        "COMMENT ON CONSTRAINT room_pos ON booking IS '正数';\n"
        "COMMENT ON TYPE pair IS '一对';\n",
        {{"check_validated", "CHECK (id > 0) NOT VALID", "CHECK (id > 0)", "VALIDATE CONSTRAINT id_pos"},
         {"foreign_key_validated", "(id) NOT VALID", "(id)", "VALIDATE CONSTRAINT fk_room"}});
}

// Views, functions and triggers: PostgreSQL keeps a view's query in its own
// words (names qualified, casts and parentheses added, its own layout), a
// function's body as written but its header in the catalogue, a trigger as
// its own CREATE TRIGGER.
const char *const kPostgresRoutinesScript =
    "CREATE TABLE \"客户\" (id integer PRIMARY KEY, \"名称\" varchar(40), qty integer, price numeric(10,2),\n"
    "  \"Active\" boolean, \"user\" text);\n"
    "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer REFERENCES \"客户\" (id), total numeric(12,2));\n"
    "CREATE VIEW \"客户_视图\" AS SELECT id, \"名称\", qty * price AS amount FROM \"客户\" WHERE \"Active\" AND qty > 0;\n"
    "CREATE VIEW v_join AS\n"
    "  SELECT c.id, c.\"名称\" AS name, o.total FROM \"客户\" c JOIN \"order\" o ON o.c = c.id\n"
    "  WHERE o.total > 100 AND c.\"名称\" IN ('a', 'b') ORDER BY c.id;\n"
    "CREATE VIEW v_sum AS SELECT \"名称\" || '!' AS n, count(*) AS k, sum(price) AS s FROM \"客户\"\n"
    "  WHERE \"名称\" LIKE 'a%' AND \"user\" IS NOT NULL GROUP BY \"名称\" HAVING count(*) > 1;\n"
    "CREATE VIEW v_on_view AS SELECT v.name FROM v_join v WHERE v.total BETWEEN 1 AND 10;\n"
    "CREATE FUNCTION \"加一\"(x integer) RETURNS integer AS $$ SELECT x + 1 $$ LANGUAGE sql IMMUTABLE;\n"
    "CREATE OR REPLACE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  NEW.qty := coalesce(NEW.qty, 0);\n"
    "  RETURN NEW;\n"
    "END;\n"
    "$$;\n"
    "CREATE TRIGGER \"触发\" BEFORE INSERT OR UPDATE ON \"客户\" FOR EACH ROW EXECUTE PROCEDURE touch();\n"
    "CREATE TRIGGER t2 AFTER UPDATE OF qty ON \"客户\" FOR EACH ROW WHEN (NEW.qty > 0) EXECUTE FUNCTION touch();\n"
    "CREATE TRIGGER t3 AFTER DELETE ON \"order\" EXECUTE FUNCTION touch();\n";

// Sets the script's wording against what PostgreSQL gives back, for objects whose text is mostly a
// query or a body. The first trigger says EXECUTE PROCEDURE and the others EXECUTE FUNCTION, which
// mean the same to the server, and t3 leaves out FOR EACH, which makes it a statement trigger.
// None of this may count as a difference.
TEST(PostgresLiveScript, ViewsFunctionsAndTriggersAgainstTheDatabaseTheyMade)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    // Each entry alters one part that carries meaning. In view_quoting the column "Active" becomes
    // "active": quoted names are case-sensitive in PostgreSQL, so these are two different columns
    // and the view must be written anew, whereas a comparison that dropped the quotes and ignored
    // case would see nothing. A function's volatility is changed apart from its body, since the
    // server keeps it in the catalogue and not in the body's text.
    ScriptAgainstItsDatabase<TPGSQLParser, TPGDBExtract>(
        pg, QStringLiteral("PostgreSQL"), dbPostgreSQL, kPostgresRoutinesScript,
        {{"view_condition", "qty > 0;", "qty > 1;", "CREATE VIEW \"客户_视图\""},
         {"view_column", "o.total FROM", "o.total, o.id AS oid FROM", "CREATE VIEW v_join"},
         {"view_quoting", "WHERE \"Active\" AND", "WHERE \"active\" AND", "CREATE VIEW \"客户_视图\""},
         {"view_literal", "IN ('a', 'b')", "IN ('a', 'c')", "CREATE VIEW v_join"},
         {"view_grouping", "count(*) > 1", "count(*) > 2", "CREATE VIEW v_sum"},
         {"function_body", "SELECT x + 1 $$", "SELECT x + 2 $$", "x + 2"},
         {"function_volatility", "LANGUAGE sql IMMUTABLE", "LANGUAGE sql STABLE", "STABLE"},
         {"trigger_events", "BEFORE INSERT OR UPDATE ON", "BEFORE INSERT ON", "CREATE TRIGGER \"触发\""},
         {"trigger_condition", "WHEN (NEW.qty > 0)", "WHEN (NEW.qty > 5)", "CREATE TRIGGER t2"},
         {"trigger_timing", "AFTER DELETE ON \"order\"", "BEFORE DELETE ON \"order\"", "CREATE TRIGGER t3"}});
}

// Views as the server keeps them: a column list as the query's aliases,
// * spelt out, the columns over several tables qualified, a check option
// with its kind (PostgreSQL keeps it among the view's options), and join
// trees; while a change of each, and a join grouped otherwise, is seen.
const char *const kPostgresViewsScript =
    "CREATE TABLE \"客户\" (id integer PRIMARY KEY, \"名称\" varchar(40), \"select\" integer);\n"
    "CREATE TABLE \"order\" (id integer PRIMARY KEY, c integer, total numeric(12,2));\n"
    "CREATE TABLE \"明细\" (oid integer, qty integer);\n"
    "CREATE VIEW \"列名\" (\"编号\", \"user\") AS SELECT id, \"名称\" FROM \"客户\";\n"
    "CREATE VIEW \"全部\" AS SELECT * FROM \"客户\" WHERE \"select\" > 0;\n"
    "CREATE VIEW v_multi AS SELECT \"名称\", total, o.id AS oid FROM \"客户\" c JOIN \"order\" o ON o.c = c.id\n"
    "  WHERE total > 1;\n"
    "CREATE VIEW v_star2 AS SELECT c.*, total FROM \"客户\" c LEFT JOIN \"order\" o ON o.c = c.id;\n"
    "CREATE VIEW v_check AS SELECT id, \"select\" FROM \"客户\" WHERE \"select\" > 0 WITH CHECK OPTION;\n"
    "CREATE VIEW v_local AS SELECT id, \"select\" FROM v_check WHERE \"select\" < 100 WITH LOCAL CHECK OPTION;\n"
    "CREATE VIEW v_tree AS SELECT c.id, qty FROM \"客户\" c\n"
    "  LEFT JOIN (\"order\" o JOIN \"明细\" d ON d.oid = o.id) ON o.c = c.id;\n";

// Shared by both servers: the MariaDB test sends these texts through MariaViews(), so they may use
// only what that function can translate. In join_grouping the first form joins order and detail
// before the outer join and so keeps customers without either; the second joins the detail last
// and loses them, though both name the same tables and conditions. In star_over_a_new_column the
// view's text does not change at all, but its * now stands for one column more.
const std::vector<ScriptChange> kViewChanges = {
    {"column_list", "\"user\") AS", "\"用户\") AS", "\"列名\""},
    {"star_over_a_new_column", "\"select\" integer);", "\"select\" integer, extra integer);", "\"全部\""},
    {"qualified_column", "total, o.id AS oid", "total, c.id AS oid", "v_multi"},
    {"check_option", "< 100 WITH LOCAL CHECK OPTION", "< 100 WITH CASCADED CHECK OPTION", "v_local"},
    {"join_grouping", "LEFT JOIN (\"order\" o JOIN \"明细\" d ON d.oid = o.id) ON o.c = c.id",
     "LEFT JOIN \"order\" o ON o.c = c.id JOIN \"明细\" d ON d.oid = o.id", "v_tree"},
};

// Uses the script and the changes just as they are written, since they are in PostgreSQL's own
// syntax.
TEST(PostgresLiveScript, ViewBodiesAgainstTheDatabaseTheyMade)
{
    LiveServer &pg = LiveServer::Shared(LiveServer::PostgreSQL);
    REQUIRE_LIVE_SERVER(pg);
    ScriptAgainstItsDatabase<TPGSQLParser, TPGDBExtract>(pg, QStringLiteral("PostgreSQL"), dbPostgreSQL,
                                                         kPostgresViewsScript, kViewChanges);
}

// Turns the PostgreSQL script, or a piece of it, into MariaDB's syntax by plain replacement:
// "select" integer becomes `select` INT. It knows no SQL, so the texts may use double quotes only
// around names, and the three type names only as types and in lower case. Working on UTF-8 bytes
// does no harm to the Chinese names, because no byte of a multi-byte character equals an ASCII
// one.
QByteArray MariaViews(const char *Script)
{
    return QByteArray(Script).replace('"', '`').replace("integer", "INT").replace("varchar", "VARCHAR").replace("numeric", "DECIMAL");
}

// Runs the same views and changes as the PostgreSQL test, so both dialects are held to the same
// rules for column lists, stars, check options and join trees, without a second copy of the script
// to keep in step.
TEST(MariaLiveScript, ViewBodiesAgainstTheDatabaseTheyMade)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    const QByteArray script = MariaViews(kPostgresViewsScript);
    // Owns the translated texts. A ScriptChange holds bare pointers, so these arrays have to live,
    // unchanged, until the comparison at the end is done.
    std::vector<QByteArray> texts;
    std::vector<ScriptChange> changes;
    for (const ScriptChange &c : kViewChanges) {
        // Three entries for each change, in the order was, now, writes. The loop below finds them
        // by position, so this order must not change on its own.
        texts.push_back(MariaViews(c.was));
        texts.push_back(MariaViews(c.now));
        texts.push_back(MariaViews(c.writes));
    }
    // Starts only when texts is complete, so the pointers taken from it are not followed by
    // further insertions. Change i has its three texts at 3 * i, 3 * i + 1 and 3 * i + 2: for the
    // second change, i = 1, these are the entries 3, 4 and 5. The name needs no translation and
    // points to the original literal.
    for (size_t i = 0; i < kViewChanges.size(); ++i)
        changes.push_back({kViewChanges[i].name, texts[3 * i].constData(), texts[3 * i + 1].constData(),
                           texts[3 * i + 2].constData()});
    ScriptAgainstItsDatabase<TMySQLParser, TMySQLDBExtract>(maria, QStringLiteral("MySQLProv"), dbMySQL,
                                                            script.constData(), changes);
}

// Gathers forms MariaDB gives back in other words: AS (...) without GENERATED ALWAYS, PERSISTENT
// for STORED, BOOLEAN for TINYINT(1), and a default of '0.00' written as a string for a DECIMAL
// column. The table partitioned by hash gives only a number of partitions and no names for them.
TEST(MariaLiveScript, ComparesEqualToTheDatabaseItMade)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // In trigger_order the trigger t2 moves from before t1 to after it, with its body unchanged,
    // so only the place in the firing order can give it away. The invisible column goes the other
    // way from the converging case: it becomes visible, and the column has to be written without
    // the keyword.
    ScriptAgainstItsDatabase<TMySQLParser, TMySQLDBExtract>(
        maria, QStringLiteral("MySQLProv"), dbMySQL,
        "CREATE TABLE `order` (id INT NOT NULL PRIMARY KEY, qty INT DEFAULT 0, price DECIMAL(10,2) DEFAULT '0.00',\n"
        "  total DECIMAL(12,2) AS (qty * price * 2) VIRTUAL, `select` INT GENERATED ALWAYS AS (qty + 1) STORED,\n"
        "  `客户` VARCHAR(20) AS (concat('客', qty)) PERSISTENT,\n"
        "  CONSTRAINT chk_qty CHECK (qty >= 0 AND price IN (1, 2))) DEFAULT CHARSET=utf8mb4;\n"
        "CREATE INDEX idx_total ON `order` (total);\n"
        "CREATE SEQUENCE s1;\n"
        "CREATE TABLE `账` (id INT NOT NULL DEFAULT nextval(s1), y INT NOT NULL, a INT INVISIBLE,\n"
        "  b VARCHAR(10) DEFAULT (concat('a','-')), ok BOOLEAN DEFAULT 1, f TINYINT(1))\n"
        "  DEFAULT CHARSET=utf8mb4 PARTITION BY RANGE (y)\n"
        "  (PARTITION p0 VALUES LESS THAN (2020), PARTITION p1 VALUES LESS THAN MAXVALUE);\n"
        "CREATE TABLE h (id INT) PARTITION BY HASH (id) PARTITIONS 3;\n"
        "CREATE TRIGGER t1 BEFORE INSERT ON `账` FOR EACH ROW SET NEW.f = 1;\n"
        "CREATE TRIGGER t2 BEFORE INSERT ON `账` FOR EACH ROW PRECEDES t1 SET NEW.a = 2;\n",
        {{"invisible", "a INT INVISIBLE", "a INT", "MODIFY COLUMN `a` INTEGER"},
         {"expression_default", "DEFAULT (concat('a','-'))", "DEFAULT (concat('a','+'))", "concat('a','+')"},
         {"partition_bound", "LESS THAN (2020)", "LESS THAN (2021)", "PARTITION BY RANGE"},
         {"trigger_order", "PRECEDES t1", "FOLLOWS t1", "FOLLOWS `t1`"}});
}

// MariaDB keeps a view's query in its own words (every name quoted and
// qualified, its own keywords), and routines and triggers with their
// definer.
const char *const kMariaRoutinesScript =
    "CREATE TABLE `客户` (id INT PRIMARY KEY, `名称` VARCHAR(40), qty INT, price DECIMAL(10,2))\n"
    "  DEFAULT CHARSET=utf8mb4;\n"
    "CREATE VIEW `客户_视图` AS SELECT id, `名称`, qty * price AS amount FROM `客户` WHERE qty > 0 AND `名称` IN ('a', 'b');\n"
    "CREATE VIEW v_sum AS SELECT `名称` AS n, count(*) AS k FROM `客户` GROUP BY `名称` HAVING count(*) > 1;\n"
    "DELIMITER $$\n"
    "CREATE PROCEDURE `加一`(IN x INT)\n"
    "BEGIN\n"
    "  UPDATE `客户` SET qty = qty + x;\n"
    "  SELECT 1;\n"
    "END$$\n"
    "CREATE FUNCTION `double`(x INT) RETURNS INT DETERMINISTIC RETURN x * 2$$\n"
    "CREATE TRIGGER `order` BEFORE INSERT ON `客户` FOR EACH ROW\n"
    "BEGIN\n"
    "  SET NEW.qty = coalesce(NEW.qty, 0);\n"
    "END$$\n"
    "DELIMITER ;\n"
    "CREATE TRIGGER t2 AFTER UPDATE ON `客户` FOR EACH ROW SET @n = 1;\n";

// The script switches its delimiter to $$ around the bodies that hold semicolons and back again
// for the last trigger, so the server's client and the parser both have to follow DELIMITER lines.
// It names no definer, while the server stores one for each routine and trigger; that alone must
// not count as a difference.
TEST(MariaLiveScript, ViewsRoutinesAndTriggersAgainstTheDatabaseTheyMade)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // The function's entry includes the closing $$ in both texts, which ties the replacement to
    // the end of that one statement. For views and for t2 the expected text is only the object's
    // quoted name, as the rest is written in the form the comparison chooses.
    ScriptAgainstItsDatabase<TMySQLParser, TMySQLDBExtract>(
        maria, QStringLiteral("MySQLProv"), dbMySQL, kMariaRoutinesScript,
        {{"view_condition", "WHERE qty > 0", "WHERE qty > 1", "`客户_视图`"},
         {"view_literal", "IN ('a', 'b')", "IN ('a', 'c')", "`客户_视图`"},
         {"view_grouping", "count(*) > 1", "count(*) > 2", "v_sum"},
         {"procedure_body", "qty = qty + x;", "qty = qty + x * 2;", "qty + x * 2"},
         {"function_body", "RETURN x * 2$$", "RETURN x * 3$$", "x * 3"},
         {"trigger_body", "coalesce(NEW.qty, 0)", "coalesce(NEW.qty, 1)", "coalesce(NEW.qty, 1)"},
         {"trigger_timing", "AFTER UPDATE ON", "BEFORE UPDATE ON", "TRIGGER `t2`"}});
}

// --- MariaDB ------------------------------------------------------------------

const LiveCase kMariaCases[] = {
    {"generated_columns",
     "CREATE TABLE `order` (qty INT, price DECIMAL(10,2), total DECIMAL(12,2) AS (qty * price) VIRTUAL,\n"
     "  `select` INT GENERATED ALWAYS AS (qty + 1) STORED) DEFAULT CHARSET=utf8mb4;\n"
     "INSERT INTO `order` (qty, price) VALUES (2, 9.5);\n",
     "CREATE TABLE `order` (qty INT, price DECIMAL(10,2), total DECIMAL(12,2) AS (qty * price * 2) VIRTUAL,\n"
     "  `select` INT GENERATED ALWAYS AS (qty + 2) STORED, `客户` VARCHAR(20) AS (concat('客', qty)) PERSISTENT)\n"
     "  DEFAULT CHARSET=utf8mb4;\n",
     {"GENERATED ALWAYS AS (`qty` * `price` * 2) VIRTUAL", "GENERATED ALWAYS AS (`qty` + 2) STORED",
      "GENERATED ALWAYS AS (concat('客',`qty`)) STORED"}},
    {"views_as_the_server_keeps_them",
     "CREATE TABLE `客户` (id INT PRIMARY KEY, `名称` VARCHAR(40), `select` INT) DEFAULT CHARSET=utf8mb4;\n"
     "CREATE TABLE `order` (id INT PRIMARY KEY, c INT, total DECIMAL(12,2));\n"
     "CREATE TABLE `明细` (oid INT, qty INT);\n"
     "CREATE VIEW `列名` (`编号`, `user`) AS SELECT id, `select` FROM `客户`;\n"
     "CREATE VIEW v_local AS SELECT id, `select` FROM `客户` WHERE `select` < 100 WITH CHECK OPTION;\n"
     "CREATE VIEW v_tree AS SELECT c.id, qty FROM `客户` c LEFT JOIN `order` o ON o.c = c.id\n"
     "  JOIN `明细` d ON d.oid = o.id;\n",
     "CREATE TABLE `客户` (id INT PRIMARY KEY, `名称` VARCHAR(40), `select` INT) DEFAULT CHARSET=utf8mb4;\n"
     "CREATE TABLE `order` (id INT PRIMARY KEY, c INT, total DECIMAL(12,2));\n"
     "CREATE TABLE `明细` (oid INT, qty INT);\n"
     "CREATE VIEW `列名` (`编号`, `user`) AS SELECT id, `名称` FROM `客户`;\n"
     "CREATE VIEW `全部` AS SELECT * FROM `客户` WHERE `select` > 0;\n"
     "CREATE VIEW v_local AS SELECT id, `select` FROM `客户` WHERE `select` < 100 WITH LOCAL CHECK OPTION;\n"
     "CREATE VIEW v_tree AS SELECT c.id, qty FROM `客户` c\n"
     "  LEFT JOIN (`order` o JOIN `明细` d ON d.oid = o.id) ON o.c = c.id;\n",
     {"VIEW `列名`", "VIEW `全部`", "LOCAL CHECK OPTION", "VIEW `v_tree`"}},
    {"routines_and_triggers",
     "CREATE TABLE `客户` (id INT PRIMARY KEY, n INT) DEFAULT CHARSET=utf8mb4;\n"
     "DELIMITER $$\n"
     "CREATE PROCEDURE `加一`(IN x INT) BEGIN UPDATE `客户` SET n = n + x; SELECT 1; END$$\n"
     "DELIMITER ;\n"
     "CREATE PROCEDURE gone() SELECT 1;\n"
     "CREATE TRIGGER `order` BEFORE INSERT ON `客户` FOR EACH ROW SET NEW.n = 1;\n",
     "CREATE TABLE `客户` (id INT PRIMARY KEY, n INT) DEFAULT CHARSET=utf8mb4;\n"
     "DELIMITER $$\n"
     "CREATE PROCEDURE `加一`(IN x INT) BEGIN UPDATE `客户` SET n = n + x * 2; SELECT 2; END$$\n"
     "DELIMITER ;\n"
     "CREATE FUNCTION `double`(x INT) RETURNS INT DETERMINISTIC RETURN x * 2;\n"
     "CREATE TRIGGER `order` BEFORE INSERT ON `客户` FOR EACH ROW SET NEW.n = 2;\n"
     "DELIMITER $$\n"
     "CREATE TRIGGER `更新` AFTER UPDATE ON `客户` FOR EACH ROW BEGIN DECLARE y INT; SET y = 1; END$$\n"
     "DELIMITER ;\n",
     {"DROP PROCEDURE `gone`", "n = n + x * 2", "CREATE FUNCTION `double`", "DROP TRIGGER `order`",
      "CREATE TRIGGER `更新`", "DELIMITER $$"}},
    // Invisible columns stay invisible and keep their rows.
    {.name = "invisible_columns",
     .current = "CREATE TABLE t (id INT PRIMARY KEY, a INT, b INT) DEFAULT CHARSET=utf8mb4;\n"
                "INSERT INTO t (id, a, b) VALUES (1, 2, 3);\n",
     .desired = "CREATE TABLE t (id INT PRIMARY KEY, a INT INVISIBLE, b INT, c INT INVISIBLE DEFAULT 7)\n"
                "  DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"`a` INTEGER INVISIBLE", "`c` INTEGER INVISIBLE DEFAULT 7 AFTER `b`"},
     .check = "SELECT *, a, c FROM t;",
     .expect = "1\t3\t2\t7"},
    // Defaults that are expressions, and one drawing from a sequence.
    {.name = "expression_and_sequence_defaults",
     .current = "CREATE SEQUENCE s1 START WITH 100;\n"
                "CREATE TABLE t (id INT PRIMARY KEY, n INT, b VARCHAR(10), c DATETIME) DEFAULT CHARSET=utf8mb4;\n"
                "INSERT INTO t (id, n) VALUES (1, 5);\n",
     .desired = "CREATE SEQUENCE s1 START WITH 100;\n"
                "CREATE TABLE t (id INT PRIMARY KEY, n INT DEFAULT nextval(s1), b VARCHAR(10) DEFAULT (concat('a','-')),\n"
                "  c DATETIME DEFAULT (current_timestamp() + INTERVAL 1 DAY), d INT DEFAULT (2 * 3))\n"
                "  DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"DEFAULT nextval(`s1`)", "DEFAULT concat('a','-')"},
     .after = "INSERT INTO t (id) VALUES (2);",
     .check = "SELECT id, n, b, c > now(), d FROM t ORDER BY id;",
     .expect = "1\t5\tNULL\tNULL\t6\n2\t100\ta-\t1\t6"},
    // MariaDB makes no plain column generated in place, nor a virtual one
    // plain: dropped and added again where it was; a stored one becomes
    // plain and keeps its values.
    {.name = "columns_becoming_generated_or_plain",
     .current = "CREATE TABLE t (id INT PRIMARY KEY, a INT, c INT, g INT AS (a * 3) STORED, v INT AS (a * 4) VIRTUAL,\n"
                "  z INT) DEFAULT CHARSET=utf8mb4;\n"
                "INSERT INTO t (id, a, c, z) VALUES (1, 2, 99, 4);\n",
     .desired = "CREATE TABLE t (id INT PRIMARY KEY, a INT, c INT AS (a + 1) VIRTUAL, g INT, v INT, z INT)\n"
                "  DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"ADD `c` INTEGER GENERATED ALWAYS AS (`a` + 1) VIRTUAL AFTER `a`", "MODIFY COLUMN `g` INTEGER;"},
     .check = "SELECT id, a, c, g, v, z FROM t;",
     .expect = "1\t2\t3\t6\tNULL\t4"},
    // New columns go where the table has them, moved ones too, in one
    // pass.
    {.name = "columns_placed_in_one_pass",
     .current = "CREATE TABLE t (id INT PRIMARY KEY, c INT, gone INT, e INT) DEFAULT CHARSET=utf8mb4;\n"
                "INSERT INTO t VALUES (1, 3, 0, 5);\n",
     .desired = "CREATE TABLE t (a INT, id INT PRIMARY KEY, b INT, e INT, c INT, d INT) DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"ADD `a` INTEGER FIRST", "ADD `b` INTEGER AFTER `id`", "`e` INTEGER AFTER `b`"},
     .check = "SELECT group_concat(column_name ORDER BY ordinal_position), (SELECT concat_ws(',', id, e, c) FROM t)\n"
              "  FROM information_schema.columns WHERE table_schema = database() AND table_name = 't';",
     .expect = "a,id,b,e,c,d\t1,5,3"},
    // Partitions: one added at the end of a range, a list changed, a
    // table partitioned anew, each keeping its rows.
    {.name = "partitions",
     .current = "CREATE TABLE t (id INT, y INT NOT NULL) PARTITION BY RANGE (y)\n"
                "  (PARTITION p0 VALUES LESS THAN (2020), PARTITION p1 VALUES LESS THAN (2025));\n"
                "INSERT INTO t VALUES (1, 2019), (2, 2024);\n"
                "CREATE TABLE l (r VARCHAR(2)) DEFAULT CHARSET=utf8mb4 PARTITION BY LIST COLUMNS (r)\n"
                "  (PARTITION pn VALUES IN ('n'), PARTITION ps VALUES IN ('s'));\n"
                "INSERT INTO l VALUES ('n');\n"
                "CREATE TABLE h (id INT);\n"
                "INSERT INTO h VALUES (1), (2);\n",
     .desired = "CREATE TABLE t (id INT, y INT NOT NULL) PARTITION BY RANGE (y)\n"
                "  (PARTITION p0 VALUES LESS THAN (2020), PARTITION p1 VALUES LESS THAN (2025),\n"
                "   PARTITION p2 VALUES LESS THAN (2030));\n"
                "CREATE TABLE l (r VARCHAR(2)) DEFAULT CHARSET=utf8mb4 PARTITION BY LIST COLUMNS (r)\n"
                "  (PARTITION pn VALUES IN ('n', 'ne'), PARTITION ps VALUES IN ('s'));\n"
                "CREATE TABLE h (id INT) PARTITION BY HASH (id) PARTITIONS 3;\n",
     .writes = {"ADD PARTITION (PARTITION `p2` VALUES LESS THAN (2030))", "PARTITION BY LIST COLUMNS",
                "PARTITION BY HASH"},
     .after = "INSERT INTO t VALUES (3, 2027); INSERT INTO l VALUES ('ne');",
     .check = "SELECT (SELECT count(*) FROM t PARTITION (p2)), (SELECT count(*) FROM t),\n"
              "  (SELECT count(*) FROM l PARTITION (pn)), (SELECT count(*) FROM h);",
     .expect = "1\t3\t2\t2"},
    // Triggers of one table, time and event fire in their order: FOLLOWS
    // and PRECEDES are kept.
    {.name = "trigger_order",
     .current = "CREATE TABLE t (id INT, f VARCHAR(20)) DEFAULT CHARSET=utf8mb4;\n"
                "CREATE TRIGGER t1 BEFORE INSERT ON t FOR EACH ROW SET NEW.f = concat(ifnull(NEW.f, ''), '1');\n",
     .desired = "CREATE TABLE t (id INT, f VARCHAR(20)) DEFAULT CHARSET=utf8mb4;\n"
                "CREATE TRIGGER t1 BEFORE INSERT ON t FOR EACH ROW SET NEW.f = concat(ifnull(NEW.f, ''), '1');\n"
                "CREATE TRIGGER t2 BEFORE INSERT ON t FOR EACH ROW PRECEDES t1\n"
                "  SET NEW.f = concat(ifnull(NEW.f, ''), '2');\n"
                "CREATE TRIGGER t3 BEFORE INSERT ON t FOR EACH ROW FOLLOWS t1\n"
                "  SET NEW.f = concat(ifnull(NEW.f, ''), '3');\n",
     .writes = {"FOLLOWS `t2`", "FOLLOWS `t1`"},
     .after = "INSERT INTO t (id) VALUES (1);",
     .check = "SELECT f FROM t;",
     .expect = "213"},
    // Comments with quotes, written as they read under any sql_mode.
    {.name = "comments_with_quotes",
     .current = "CREATE TABLE t (id INT PRIMARY KEY, n INT) DEFAULT CHARSET=utf8mb4;\n",
     .desired = "CREATE TABLE t (id INT PRIMARY KEY, n INT COMMENT 'it''s \"客户\"') COMMENT '店''s'\n"
                "  DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"COMMENT 'it''s \"客户\"'", "COMMENT = '店''s'"},
     .check = "SELECT group_concat(column_comment), (SELECT table_comment FROM information_schema.tables\n"
              "  WHERE table_schema = database() AND table_name = 't') FROM information_schema.columns\n"
              "  WHERE table_schema = database() AND table_name = 't' AND column_name = 'n';",
     .expect = "it's \"客户\"\t店's"},
    // TINYINT(1), which BOOLEAN is, keeps its width.
    {.name = "tinyint_1",
     .current = "CREATE TABLE t (id INT PRIMARY KEY, flag TINYINT(4), b TINYINT) DEFAULT CHARSET=utf8mb4;\n"
                "INSERT INTO t VALUES (1, 1, 0);\n",
     .desired = "CREATE TABLE t (id INT PRIMARY KEY, flag TINYINT(1), b BOOLEAN, n TINYINT(1) DEFAULT 1)\n"
                "  DEFAULT CHARSET=utf8mb4;\n",
     .writes = {"MODIFY COLUMN `flag` TINYINT(1)", "ADD `n` TINYINT(1) DEFAULT 1"},
     .check = "SELECT group_concat(column_type ORDER BY ordinal_position), (SELECT concat_ws(',', flag, b, n) FROM t)\n"
              "  FROM information_schema.columns WHERE table_schema = database() AND table_name = 't';",
     .expect = "int(11),tinyint(1),tinyint(1),tinyint(1)\t1,0,1"},
};

// The MariaDB counterpart of PostgresLive: the same kind of case, with a name of its own so that
// the two tables of cases do not mix.
class MariaLive : public testing::TestWithParam<LiveCase>
{
};

// Runs once for each row of kMariaCases. In trigger_order the triggers append a digit each: t2 is
// made with PRECEDES t1 and t3 with FOLLOWS t1, so they fire as t2, t1, t3 and the new row reads
// "213". A script that created them in their order of name, without the clauses, would converge in
// text at best, and give "123".
TEST_P(MariaLive, ConvergesWithItsObjects)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // In columns_becoming_generated_or_plain the row starts with a = 2 and c = 99. Column c is
    // dropped and added as a + 1, so it reads 3 and the 99 is gone; g was stored as 2 * 3 and
    // keeps its 6 when it becomes plain; v was virtual, had no stored value to keep, and reads
    // NULL. The result is "1\t2\t3\t6\tNULL\t4", with z untouched at the end.
    RunCase<TMySQLDBExtract>(maria, QStringLiteral("MySQLProv"), dbMySQL, GetParam());
}

// Names the cases as for PostgreSQL, so the same filter pattern works for both servers.
INSTANTIATE_TEST_SUITE_P(Objects, MariaLive, testing::ValuesIn(kMariaCases),
                         [](const testing::TestParamInfo<LiveCase> &i) { return std::string(i.param.name); });

// MariaDB's system versioning of a table and of a column, and what an
// index has besides its columns: named, the comparison reads on.
const NotComparedCase kMariaNotCompared[] = {
    {"system_versioning",
     "CREATE TABLE a (id INT) WITH SYSTEM VERSIONING;\n"
     "CREATE TABLE b (id INT);\n"
     "CREATE TABLE c (id INT, note INT) WITH SYSTEM VERSIONING;\n",
     "CREATE TABLE a (id INT);\n"
     "CREATE TABLE b (id INT) WITH SYSTEM VERSIONING;\n"
     "CREATE TABLE c (id INT, note INT WITHOUT SYSTEM VERSIONING) WITH SYSTEM VERSIONING;\n",
     {"with system versioning b", "column without system versioning c.note"},
     {"with system versioning a"}},
    {"index_ignored_and_comments",
     "CREATE TABLE t (id INT PRIMARY KEY, d DATE, e INT, KEY k_d (d), KEY k_e (e) COMMENT '旧')\n"
     "  DEFAULT CHARSET=utf8mb4;\n",
     "CREATE TABLE t (id INT PRIMARY KEY, d DATE, e INT, KEY k_d (d) IGNORED, KEY k_e (e) COMMENT 'it''s 新')\n"
     "  DEFAULT CHARSET=utf8mb4;\n",
     {"ignored index t.k_d", "index comment t.k_e: it's 新"},
     {"index comment t.k_e: 旧"}},
};

// Bound to kMariaNotCompared below; the parameter type is the one PostgresLiveNotCompared uses.
class MariaLiveNotCompared : public testing::TestWithParam<NotComparedCase>
{
};

// Holds MariaDB to the same promise as PostgreSQL: a difference in something that is not compared
// is named in both passes and never passes for equality.
TEST_P(MariaLiveNotCompared, NamedAndNeverEqual)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // In system_versioning the table a has it only in the target and b only in the master, so each
    // side gets its own message, in each of the two passes. Table c is versioned on both sides and
    // differs in one column, which is why the column and not the table is expected. In the second
    // case the ignored index appears on the master side alone, and the changed comment on both.
    RunNotCompared<TMySQLDBExtract>(maria, QStringLiteral("MySQLProv"), dbMySQL, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, MariaLiveNotCompared, testing::ValuesIn(kMariaNotCompared),
                         [](const testing::TestParamInfo<NotComparedCase> &i) { return std::string(i.param.name); });

// Looks at several kinds in one message, where the cases above take them one group at a time: a
// check written at a column, an event and a sequence.
TEST(MariaLiveRefused, KindsNotReadThatDifferAreErrors)
{
    LiveServer &maria = LiveServer::Shared(LiveServer::MariaDB);
    REQUIRE_LIVE_SERVER(maria);
    // The check differs from the desired one only in its number, a > 0 against a > 1, so the
    // column itself gives nothing to write and the difference has to come out through the
    // messages.
    const QString current = MakeDatabase(maria, QStringLiteral("cur"), "CREATE TABLE t (a INT CHECK (a > 0));\n");
    // The event is created disabled, so the server does not start deleting rows from t on its
    // schedule while the test runs.
    const QString desired =
        MakeDatabase(maria, QStringLiteral("des"),
                     "CREATE TABLE t (a INT CHECK (a > 1));\n"
                     "CREATE SEQUENCE `序列`;\n"
                     "CREATE EVENT `order` ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM t;\n");
    const Outcome out = Converge<TMySQLDBExtract>(maria, QStringLiteral("MySQLProv"), dbMySQL, current, desired);
    const QString errors = out.errors.join(u'\n');
    // The text after the colon is matched as one piece, so the three entries must follow each
    // other in this order: column check, event, sequence. The condition is in the server's
    // spelling, with the column in backticks.
    EXPECT_TRUE(errors.contains(QStringLiteral("only in the master database (the comparison does not read objects of "
                                               "this kind): column check t.a: `a` > 1; event order; sequence 序列")))
        << qPrintable(errors);
    // The target has only its own form of the check to show, as the event and the sequence exist
    // in the master alone. Naming both conditions lets the reader see what differs and not merely
    // that something does.
    EXPECT_TRUE(errors.contains(QStringLiteral("only in the target database (the comparison does not read objects of "
                                               "this kind): column check t.a: `a` > 0")))
        << qPrintable(errors);
}

} // namespace
