// The Oracle catalogue extractor on replayed catalogues (oracle/*.case):
// every query of the user_ views asked word for word, the model with the
// dbms_metadata texts re-read against its golden file, the steps a
// narrowed compare set leaves out, the faults of the catalogue's texts,
// and two replayed databases compared (the master taking the target's
// schema when the target's database and host names differ).

#include "ComparerFixture.h"
#include "OracleModelDump.h"
#include "ReplayConnection.h"
#include "TestFolders.h"
#include "dbcComp_Idx.h"
#include "dbcCustomSQLExec.h"
#include "dbcOracleDatabaseExtract.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace {

// Joins a file name, extension included, to the oracle folder of the test sources. It serves the
// .case inputs as well as the .expected golden files.
QString OracleCaseFile(const QString &Name)
{
    return TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/oracle/")) + Name;
}

// An Oracle extractor on a replayed catalogue, with what it reports.
struct ReplayedOracle
{
    // Takes the bare case name and adds .case itself, so a test writes "shop_v2" and not the file
    // name. The work is left to the other constructor.
    explicit ReplayedOracle(const QString &CaseName)
        : ReplayedOracle(dbcTest::ReplayCase::Load(OracleCaseFile(CaseName + QStringLiteral(".case"))))
    {
    }
    // Wires the extractor up but reads nothing yet, so a test can still set CompareObjects or
    // DictionaryMode before it calls ExtractDatabase. The callbacks capture this, so the object
    // has to stay where it was built.
    explicit ReplayedOracle(std::shared_ptr<dbcTest::ReplayCase> Case) : connection(std::move(Case), dbOracle)
    {
        // Keeps the text of a query the case cannot answer. The tests print this list on failure,
        // which shows the new wording of a query that was changed in the extractor.
        connection.OnMiss = [this](const QString &sql) { misses << sql; };
        // The database name and the host name differ on purpose. The comparison tests below depend
        // on it: with different names the master takes the target's schema, with equal ones it
        // does not.
        connection.ConnectionOptions()->DatabaseName = QStringLiteral("SHOP");
        connection.ConnectionOptions()->HostName = QStringLiteral("db.example");
        connection.ConnectionOptions()->UserName = QStringLiteral("SHOP");
        extract.SetConnection(&connection);
        extract.SetDBStructure(&side);
        extract.OnErrorMessage = [this](QObject *, const QString &text) { errors << text; };
        extract.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
        // Keeps progress as "value/maximum" text, for example "3/16", and drops what another
        // sender than the extractor reports, so the expected sequences hold the extractor's own
        // steps.
        extract.OnProgressUpdate = [this](QObject *sender, int value, int max) {
            if (sender == &extract)
                progress << QStringLiteral("%1/%2").arg(value).arg(max);
        };
    }
    TObjs &Objs() { return *side.GetMetadata(); }

    // Members are destroyed in reverse order, so connection and side, which the extractor is given
    // by pointer, have to stay declared ahead of it to outlive it.
    dbcTest::ReplayConnection connection;
    TDBStructure side;
    TOracleDBExtract extract;
    QStringList misses;
    QStringList errors;
    QStringList log;
    QStringList progress;
};

// Compares the lines with a golden file, or rewrites that file when QZ_UPDATE_GOLDEN is set to
// whatever value. A rewriting run compares nothing, so its changes have to be read before they are
// kept. The ASSERTs leave just this helper; the calling test goes on after a failure here.
void ExpectOracleGolden(const QStringList &Lines, const QString &Name)
{
    // The text ends with a line feed after its last line, so the lines a and b become "a\nb\n",
    // and a golden file edited by hand needs that final line end too.
    const QString actual = Lines.join(u'\n') + u'\n';
    const QString golden = OracleCaseFile(Name);
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(golden);
    // Opened without text translation, so line ends count: a golden file stored with CR LF would
    // differ from the LF text built above.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
    // Compared as std::string so that a failure prints readable text with a line by line
    // difference.
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

TEST(TOracleDBExtract, ReadsTheUserViewsAndReReadsTheirTexts)
{
    ReplayedOracle r(QStringLiteral("shop_v2"));
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    // Checked apart from the result, because a missed query should fail the test with its own text
    // and not just as a difference in the model.
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(u'\n'));
    // ExtractDatabase opens the connection itself and has to close it again when it is done.
    EXPECT_FALSE(r.connection.GetConnected());
    EXPECT_EQ(r.Objs().DatabaseType, dbOracle);

    QStringList out{QStringLiteral("-- model")};
    // The log and the progress go into the golden text beside the model, so a step that is added,
    // dropped or moved changes the file even if the model stays the same.
    out << dbcTest::OraDumpModel(r.Objs()) << QStringLiteral("-- links") << dbcTest::OraDumpLinks(r.Objs())
        << QStringLiteral("-- log") << r.log << QStringLiteral("-- progress ") + r.progress.join(u' ');
    ExpectOracleGolden(out, QStringLiteral("shop_v2.expected"));

    // The edge cases of the catalogue rows.
    TObjs &objs = r.Objs();
    TGnrData *note = objs.GetGenerator(QStringLiteral("NOTE_SEQ"));
    ASSERT_TRUE(note);
    // A sequence without a cache is told by the flag, and the Cache text stays empty. Code that
    // writes the sequence back has to look at NoCache, not for a zero in Cache.
    EXPECT_TRUE(note->NoCache);
    EXPECT_TRUE(note->Cache.isEmpty());
    EXPECT_TRUE(note->Order);
    TGnrData *bill = objs.GetGenerator(QStringLiteral("BILL_SEQ"));
    ASSERT_TRUE(bill);
    // The counterpart of NOTE_SEQ for the ORDER flag. An empty MaxValue is how the model says that
    // there is no maximum worth writing.
    EXPECT_FALSE(bill->Order);
    EXPECT_TRUE(bill->MaxValue.isEmpty());
    TCtrData *sysKey = nullptr;
    // Found by walking the constraints, because a key whose name the server made up has an empty
    // ObjName and a lookup by name could not find it. The generated name is kept in SysName.
    ForEachObjOf<TCtrData>(&objs, okConstraints, [&](TCtrData *c) {
        if (c->SysName == QLatin1String("SYS_C007"))
            sysKey = c;
    });
    ASSERT_TRUE(sysKey);
    EXPECT_TRUE(sysKey->ObjName.isEmpty());
    EXPECT_EQ(sysKey->CtType, ctPKey);
    TCtrData *fk = objs.GetConstraint(QStringLiteral("ORDERS_CUSTOMER_FK"));
    ASSERT_TRUE(fk);
    // udaNull is the model's value for ON DELETE SET NULL.
    EXPECT_EQ(fk->OnDelete, udaNull);
    TTrgData *audit = objs.GetTrigger(QStringLiteral("ORDERS_AUDIT"));
    ASSERT_TRUE(audit);
    EXPECT_FALSE(audit->Active);
    TTblData *orders = objs.GetTable(QStringLiteral("ORDERS"));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->Fields.Count(), 5);
    auto api = static_cast<TPkgData *>(objs.GetPackage(QStringLiteral("API")));
    // The cast comes first, yet the check still works, since a static_cast of a null pointer gives
    // a null pointer.
    ASSERT_TRUE(api);
    // Text from inside the body proves that the package body was read along with the
    // specification.
    EXPECT_TRUE(api->BodyText.contains(QStringLiteral("PROCEDURE stop")));
}

TEST(TOracleDBExtract, DictionaryModeReadsTheSysTablesOfTheSchema)
{
    ReplayedOracle r(QStringLiteral("shop_dictionary"));
    // Has to be set before the extraction, as it decides which catalogue views are asked. In this
    // mode the objects are found under their schema, as SHOP.CUSTOMERS, where the user_ views give
    // plain CUSTOMERS.
    r.extract.DictionaryMode = true;
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    // The test sets no schema name; the extractor has filled it in by the end of the run.
    EXPECT_EQ(r.extract.SchemaName, QStringLiteral("SHOP"));
    // The session's schema is switched before the first catalogue query. The position matters
    // here, so the test looks at the first statement and not just for its presence.
    EXPECT_EQ(r.connection.Asked().first(), QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = SHOP"));
    QStringList out{QStringLiteral("-- model")};
    out << dbcTest::OraDumpModel(r.Objs()) << QStringLiteral("-- links") << dbcTest::OraDumpLinks(r.Objs());
    ExpectOracleGolden(out, QStringLiteral("shop_dictionary.expected"));

    TObjs &objs = r.Objs();
    TTblData *customers = objs.GetTable(QStringLiteral("SHOP.CUSTOMERS"));
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->Description, QStringLiteral("Customers of the shop"));
    // The hidden column is left out; a timestamp named with its digits is
    // one, a column of an object type is of that type (no type is read in
    // this mode).
    EXPECT_FALSE(customers->Fields.Find(QStringLiteral("SYS_NC00005$")));
    // Looked up with an ASSERT first, so a missing column ends the test here instead of being
    // dereferenced on the next line.
    ASSERT_TRUE(customers->Fields.Find(QStringLiteral("KEY")));
    EXPECT_EQ(customers->Fields.Find(QStringLiteral("KEY"))->Length, 16);
    EXPECT_EQ(customers->Fields.Find(QStringLiteral("STAMP"))->FieldType, iftTimeStamp);
    EXPECT_EQ(customers->Fields.Find(QStringLiteral("STAMP"))->Precision, 0);
    EXPECT_EQ(customers->Fields.Find(QStringLiteral("ADDR"))->FieldType, iftDomain);
    EXPECT_EQ(customers->Fields.Find(QStringLiteral("ADDR"))->Domain, QStringLiteral("ADDRESS_T"));
    // A length in characters (CHAR_USED C), a virtual column with its
    // expression (no default), the hidden column of an index left out.
    EXPECT_TRUE(customers->Fields.Find(QStringLiteral("CODE"))->CharLengthSemantics);
    EXPECT_FALSE(customers->Fields.Find(QStringLiteral("ID"))->CharLengthSemantics);
    TFldData *codeKey = customers->Fields.Find(QStringLiteral("CODE_KEY"));
    ASSERT_TRUE(codeKey);
    // Oracle hands over the expression of a virtual column where it hands over defaults. The
    // reader has to move it to GeneratedExpr and leave DefaultValue empty, or the column would be
    // written back with a DEFAULT.
    EXPECT_TRUE(codeKey->IsOracleVirtual());
    EXPECT_EQ(codeKey->GeneratedExpr, QStringLiteral("(UPPER(\"CODE\"))"));
    EXPECT_TRUE(codeKey->DefaultValue.isEmpty());
    EXPECT_FALSE(customers->Fields.Find(QStringLiteral("SYS_NC00008$")));
    // The other side of the same rule: an ordinary default, here 0, stays in DefaultValue.
    EXPECT_EQ(objs.GetTableField(QStringLiteral("SHOP.ORDERS"), QStringLiteral("TOTAL"))->DefaultValue, QStringLiteral("0"));
    // A function-based index keeps its expression; a DESC key, which
    // Oracle keeps as the expression "TOTAL", is the column.
    auto lcode = dynamic_cast<TIdxData *>(objs.FindObj(okIndexes, QStringLiteral("SHOP.CUSTOMERS_LCODE_IX")));
    ASSERT_TRUE(lcode);
    EXPECT_EQ(lcode->Body, QStringLiteral("(LOWER(\"CODE\"))"));
    // With an expression as its key the index has no column segments; Body alone describes it.
    EXPECT_EQ(lcode->Flds.Count(), 0);
    auto cust = dynamic_cast<TIdxData *>(objs.FindObj(okIndexes, QStringLiteral("SHOP.ORDERS_CUST_IX")));
    ASSERT_TRUE(cust);
    // The reverse case: an index on plain columns has segments and an empty Body, even though the
    // catalogue gives its descending key as an expression.
    EXPECT_TRUE(cust->Body.isEmpty());
    ASSERT_TRUE(cust->Flds.Find(QStringLiteral("TOTAL")));
    // A SortOrder of 2 means descending, 1 ascending.
    EXPECT_EQ(cust->Flds.Find(QStringLiteral("TOTAL"))->SortOrder, 2);
    TTrgData *bi = objs.GetTrigger(QStringLiteral("SHOP.ORDERS_BI"));
    ASSERT_TRUE(bi);
    EXPECT_EQ(bi->TrgTime, baBefore);
    EXPECT_TRUE(bi->ForEachRow);
    // The two aliases are kept apart. Only the new row is renamed here, to N, and the alias of the
    // old row stays empty instead of being filled with a default.
    EXPECT_EQ(bi->NewAlias, QStringLiteral("N"));
    EXPECT_TRUE(bi->OldAlias.isEmpty());
    // With no types in the model, the ADDRESS_T of the ADDR column above is just a name with no
    // object behind it. A reader of Domain has to cope with that.
    EXPECT_EQ(objs.List(okDomains).Count(), 0);
    EXPECT_EQ(objs.Procedures().Count(), 0);
}

TEST(TOracleDBExtract, OnlyTheTableStepWhenOnlyTablesAreCompared)
{
    ReplayedOracle r(QStringLiteral("shop_tables_only"));
    // One kind in the set, so the steps for the other kinds must ask nothing.
    r.extract.CompareObjects = TCmpObjSetType{coTable};
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    // This finds queries the case does not hold; the count of two below also catches one that the
    // case could answer but that should not have been asked.
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    // The tables, and whether the server lists identity columns.
    EXPECT_EQ(r.connection.Asked().size(), 2);
    // The steps' progress, and the re-reading's line by line (of no
    // maximum) between them.
    const QStringList steps = r.progress.filter(QStringLiteral("/16"));
    // Steps that are left out still move the bar, so it runs from 0 to 13 although only tables are
    // read. It then jumps to 16, which is reported twice; 14 and 15 do not appear.
    EXPECT_EQ(steps.join(u' ').toStdString(),
              "0/16 1/16 2/16 3/16 4/16 5/16 6/16 7/16 8/16 9/16 10/16 11/16 12/16 13/16 16/16 16/16");
    // What is not a step has to be a report of maximum 0, so a third kind of progress would break
    // this sum.
    EXPECT_EQ(r.progress.filter(QStringLiteral("/0")).size(), r.progress.size() - steps.size());
    // Without this line the sum above would also hold when the re-reading reported nothing at all.
    EXPECT_GT(r.progress.size(), steps.size());
    EXPECT_EQ(r.Objs().Tables().Count(), 2);
    // Columns come from the re-read DDL; the types the side lacks are
    // named all the same.
    TFldData *addr = r.Objs().GetTableField(QStringLiteral("CUSTOMERS"), QStringLiteral("ADDR"));
    ASSERT_TRUE(addr);
    EXPECT_EQ(addr->FieldType, iftDomain);
    EXPECT_EQ(addr->Domain, QStringLiteral("ADDRESS_T"));
}

// The shop's order lines (oracle/shop_expressions.case), with text edits.
std::shared_ptr<dbcTest::ReplayCase> ExpressionsCase(const QList<QPair<QString, QString>> &Edits = {})
{
    // The edits are made on the text in memory, so one case file serves several variants of the
    // same catalogue. They run in the given order, each on the result of the one before, and
    // replace all occurrences of their text.
    QFile f(OracleCaseFile(QStringLiteral("shop_expressions.case")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    for (const auto &e : Edits) {
        // An edit whose text is no longer in the file has to fail here. Otherwise the replacement
        // would do nothing and the test would go on with an unchanged catalogue. EXPECT is used
        // because ASSERT cannot leave a function that returns a value.
        EXPECT_TRUE(text.contains(e.first)) << qPrintable(e.first);
        text.replace(e.first, e.second);
    }
    return dbcTest::ReplayCase::Parse(text, QStringLiteral("shop_expressions.case"));
}

// The set shared by the tests on shop_expressions.case.
const TCmpObjSetType kTablesAndIndexes{coTable, coIndex};

// An Oracle 12c lists its identity columns: the column read from the DDL
// (or, in dictionary mode, with the sequence's nextval as its default)
// becomes the identity the catalogue names, with its kind and options.
TEST(TOracleDBExtract, IdentityColumnsFromTheCatalogue)
{
    // Replaces the answer 0 to the question whether identity columns are listed by 1, and adds the
    // query that follows from it with one row. %1 is the query, %2 and %3 the leading column names
    // and their values, %4 the kind and %5 the ON NULL answer. All are filled in by one call of
    // arg, so text that was put in is not searched for markers again.
    const QString listed = QStringLiteral(
        "N\n1\n\n@query\n%1\n@rows\n%2|COLUMN_NAME|GENERATION_TYPE|IDENTITY_OPTIONS|DEFAULT_ON_NULL\n"
        "%3|ID|%4|START WITH: 100, INCREMENT BY: 5, MAX_VALUE: 9999999999999999999999999999, MIN_VALUE: 1, "
        "CYCLE_FLAG: N, CACHE_SIZE: 0, ORDER_FLAG: Y|%5\n");
    {
        // Written with its exact line breaks, because a query is replayed by its text. When the
        // extractor's wording changes, this copy has to change with it.
        const QString query = QStringLiteral(
            "select i.table_name, i.column_name, i.generation_type, i.identity_options,\nc.default_on_null\n"
            "from sys.user_tab_identity_cols i\njoin sys.user_tab_columns c on c.table_name = i.table_name\n"
            "  and c.column_name = i.column_name\norder by i.table_name, i.column_name");
        ReplayedOracle r(ExpressionsCase(
            {{QStringLiteral("N\n0\n"), listed.arg(query, "TABLE_NAME", "LINES", "BY DEFAULT", "YES")}}));
        r.extract.CompareObjects = kTablesAndIndexes;
        ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
        EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
        TFldData *id = r.Objs().GetTableField(QStringLiteral("LINES"), QStringLiteral("ID"));
        ASSERT_TRUE(id);
        // From the options of the row: 100 and 5 are written out, CACHE_SIZE 0 becomes NOCACHE,
        // ORDER_FLAG Y becomes ORDER and the YES of the last column becomes ON NULL. The minimum
        // of 1, the maximum of nines and CYCLE_FLAG N are left unwritten.
        EXPECT_EQ(id->OracleTypeDef(), QStringLiteral("NUMBER(10) GENERATED BY DEFAULT ON NULL AS IDENTITY (START WITH 100 "
                                                      "INCREMENT BY 5 NOCACHE ORDER) NOT NULL"));
        // A neighbour in the same table shows that the identity goes to the named column and not
        // to the whole table.
        EXPECT_FALSE(r.Objs().GetTableField(QStringLiteral("LINES"), QStringLiteral("QTY"))->Identity);
    }
    {
        // The dictionary form asks the all_ views with the owner as its first column, so the join,
        // the condition and the order all carry it.
        const QString query = QStringLiteral(
            "select i.owner, i.table_name, i.column_name, i.generation_type, i.identity_options,\n"
            "c.default_on_null\nfrom sys.all_tab_identity_cols i\n"
            "join sys.all_tab_columns c on c.owner = i.owner and c.table_name = i.table_name\n"
            "  and c.column_name = i.column_name\nwhere i.owner = 'SHOP'\norder by i.owner, i.table_name, i.column_name");
        ReplayedOracle r(dbcTest::ReplayCase::Parse(
            [&] {
                QFile f(OracleCaseFile(QStringLiteral("shop_dictionary.case")));
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                QString text = QString::fromUtf8(f.readAll());
                // Gives the ID column the nextval of a sequence as its default, which is how
                // Oracle shows an identity column there.
                text.replace(QStringLiteral("ID|1|\\N|NUMBER|N|0|10|22|0|NO|NO|B|\\N"),
                             QStringLiteral("ID|1|\\N|NUMBER|N|0|10|22|0|NO|NO|B|\"SHOP\".\"ISEQ$$_5102\".nextval"));
                // Here %2 and %3 each stand for two columns, the owner and the table, joined by
                // the bar that separates columns in a case file.
                text.replace(QStringLiteral("N\n0\n"), listed.arg(query, "OWNER|TABLE_NAME", "SHOP|ORDERS", "ALWAYS", "NO"));
                return text;
            }(),
            QStringLiteral("shop_dictionary.case")));
        r.extract.DictionaryMode = true;
        ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
        EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
        TFldData *id = r.Objs().GetTableField(QStringLiteral("SHOP.ORDERS"), QStringLiteral("ID"));
        ASSERT_TRUE(id);
        // The nextval has to go once the identity is known, or the column would carry a default
        // and an identity at the same time.
        EXPECT_TRUE(id->DefaultValue.isEmpty()) << qPrintable(id->DefaultValue);
        // The options are those of the first half, but ALWAYS and NO change the words in front:
        // GENERATED ALWAYS, and no ON NULL.
        EXPECT_EQ(id->OracleIdentityDef(), QStringLiteral(" GENERATED ALWAYS AS IDENTITY (START WITH 100 INCREMENT BY 5 "
                                                          "NOCACHE ORDER)"));
        EXPECT_FALSE(r.Objs().GetTableField(QStringLiteral("SHOP.CUSTOMERS"), QStringLiteral("ID"))->Identity);
    }
}

TEST(TOracleDBExtract, ReadsCharLengthsVirtualColumnsAndFunctionBasedIndexes)
{
    ReplayedOracle r(ExpressionsCase());
    r.extract.CompareObjects = kTablesAndIndexes;
    ASSERT_TRUE(r.extract.ExtractDatabase()) << qPrintable(r.errors.join(u'\n'));
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join(u'\n'));
    QStringList out{QStringLiteral("-- model")};
    out << dbcTest::OraDumpModel(r.Objs()) << QStringLiteral("-- links") << dbcTest::OraDumpLinks(r.Objs());
    ExpectOracleGolden(out, QStringLiteral("shop_expressions.expected"));

    TTblData *lines = r.Objs().GetTable(QStringLiteral("LINES"));
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->Fields.Find(QStringLiteral("NAME"))->CharLengthSemantics);
    // A column name outside ASCII also proves that the case text and the DDL go through as UTF-8.
    EXPECT_TRUE(lines->Fields.Find(QStringLiteral("备注"))->CharLengthSemantics);
    TFldData *amount = lines->Fields.Find(QStringLiteral("AMOUNT"));
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->IsOracleVirtual());
    EXPECT_EQ(amount->GeneratedExpr, QStringLiteral("(\"QTY\"*\"PRICE\")"));
    // Gives null both for an index that is missing and for an object of another class, so the
    // single ASSERT in the loop covers the two.
    const auto index = [&r](const char *name) {
        return dynamic_cast<TIdxData *>(r.Objs().FindObj(okIndexes, QLatin1String(name)));
    };
    // Whole expressions; a DESC key kept by Oracle as "ORDERED" is the
    // column; no hidden SYS_NC column becomes a segment.
    const struct
    {
        const char *name;
        // The whole key list in brackets as soon as one key is an expression, empty when all keys
        // are columns.
        const char *body;
        // The plain column keys as name and sort order, joined by commas. An index can have both:
        // LINES_DAY_IX has its full list in the body and still keeps ID as a segment.
        const char *segments;
    } rows[] = {
        {"LINES_UNAME_IX", "(UPPER(\"NAME\"))", ""},
        {"LINES_DATE_IX", "", "ORDERED 2,ID 1"},
        {"LINES_DAY_IX", "(ID, TRUNC(\"ORDERED\",'fmdd') DESC)", "ID 1"},
        {"LINES_ID_IX", "", "ID 1"},
    };
    for (const auto &row : rows) {
        TIdxData *x = index(row.name);
        ASSERT_TRUE(x) << row.name;
        EXPECT_EQ(x->Body.toStdString(), row.body) << row.name;
        QStringList segments;
        for (const auto &f : x->Flds)
            segments << f->ObjName + u' ' + QString::number(f->SortOrder);
        EXPECT_EQ(segments.join(u',').toStdString(), row.segments) << row.name;
    }
}

TEST(TOracleDBExtract, TextsTheParserCannotReadAreReportedAndTheRestIsRead)
{
    ReplayedOracle r(QStringLiteral("shop_faults"));
    // A text that cannot be parsed is reported but does not fail the extraction, so the result is
    // true here although errors were raised.
    EXPECT_TRUE(r.extract.ExtractDatabase());
    EXPECT_TRUE(r.misses.isEmpty()) << qPrintable(r.misses.join(QStringLiteral("\n--\n")));
    TTblData *none = r.Objs().GetTable(QStringLiteral("NO_DDL"));
    ASSERT_TRUE(none);
    // A table without any DDL stays in the model with no columns. It must not vanish, as a
    // comparison would then take it for a missing table.
    EXPECT_EQ(none->Fields.Count(), 0);
    ASSERT_FALSE(r.errors.isEmpty());
    // The message starts with the name of the object whose text was at fault; the parser's own
    // position would not tell which object that was.
    EXPECT_TRUE(r.errors.first().startsWith(QStringLiteral("BAD_DDL: "))) << qPrintable(r.errors.first());
    // The fault has to reach the message manager as well as the callback, since callers may look
    // at either.
    EXPECT_GT(r.extract.GetMsgManager().GetErrCount(), 0);
}

TEST(TOracleDBExtract, WithoutAConnectionNothingIsRead)
{
    TDBStructure side;
    TOracleDBExtract extract;
    QStringList errors;
    extract.OnErrorMessage = [&errors](QObject *, const QString &text) { errors << text; };
    extract.SetDBStructure(&side);
    // A missing connection gives false and exactly one message, with no further errors following
    // from it.
    EXPECT_FALSE(extract.ExtractDatabase());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("TOracleDBExtract.ExtractDatabase(): Connection property not assigned."));

    // No case stands behind this connection, so the check of its type has to come before anything
    // is asked.
    dbcTest::ReplayConnection abstract(nullptr, dbOracle);
    abstract.SetConnectionType(cnAbstract);
    extract.SetConnection(&abstract);
    EXPECT_FALSE(extract.ExtractDatabase());
    EXPECT_EQ(errors.last(), QStringLiteral("TOracleDBExtract.ExtractDatabase(): ConnectionType in Connection not specified."));
}

TEST(TOracleDBExtract, AFailingQueryEndsTheExtractionWithItsMessage)
{
    ReplayedOracle r(QStringLiteral("shop_tables_only"));
    // The case was made for tables alone, so adding sequences makes the extractor ask a query that
    // has no answer.
    r.extract.CompareObjects = TCmpObjSetType{coTable, coGenerator};
    EXPECT_FALSE(r.extract.ExtractDatabase());
    // One miss and no more: the extraction stops at the query that failed and does not go on to
    // ask others without an answer.
    ASSERT_EQ(r.misses.size(), 1);
    EXPECT_TRUE(r.misses.first().contains(QStringLiteral("from sys.user_sequences s")));
    EXPECT_FALSE(r.errors.isEmpty());
    // The connection has to be closed on the failing path too, not just after a full run.
    EXPECT_FALSE(r.connection.GetConnected());
}

// Two replayed databases compared: the older one is brought up to the
// wanted one.
struct ReplayedComparison : dbcTest::SidesComparison<ReplayedOracle>
{
    // Each argument is passed on to a ReplayedOracle, so a side can be given by case name or as a
    // case already parsed and edited. The first is the master, the wanted state; the second is the
    // target that is to be changed.
    template <typename MasterArg, typename TargetArg>
    ReplayedComparison(MasterArg &&Master, TargetArg &&Target)
        : SidesComparison(dbOracle, std::forward<MasterArg>(Master), std::forward<TargetArg>(Target))
    {
        comparer.OnLogNextLine = [this](QObject *, const QString &text) { log << text; };
    }
    // Only these kinds read and compared.
    void Narrow(const TCmpObjSetType &Kinds)
    {
        // Call this before Run and keep the three sets equal. A kind read on one side alone would
        // look as if it had been added or dropped.
        master.extract.CompareObjects = Kinds;
        target.extract.CompareObjects = Kinds;
        comparer.CompareObjects = Kinds;
    }
    // Puts the result into lines for a golden file: for each statement a heading with type, object
    // kind, operation and name, then its text, and the comparer's messages after the last
    // statement.
    QStringList Script()
    {
        QStringList out;
        for (int i = 0; i < exec.GetStatementsCount(); ++i) {
            TStatement *st = exec.GetStatement(i);
            out << QStringLiteral("-- %1 %2 %3 %4")
                       .arg(dbcTest::OraEnumName(st->StatType), dbcTest::OraEnumName(st->ObjType),
                            dbcTest::OraEnumName(st->Operation), st->ObjName);
            // Carriage returns are taken out of the joined copy, not out of the statement, so the
            // golden file has plain line feeds while the statement keeps its own line ends.
            out << st->Lines.join(u'\n').replace(QStringLiteral("\r"), QString());
        }
        for (int i = 0; i < comparer.MsgManager().Count(); ++i)
            out << QStringLiteral("-- message %1: ").arg(int(comparer.MsgManager().Msg(i).MsgType))
                       + comparer.MsgManager().Msg(i).Text;
        return out;
    }
    QStringList log;
};

TEST(TOracleDBExtract, TwoReplayedDatabasesComparedGiveTheCaseStatements)
{
    // The newer case is the master, so the statements lead from v1 to v2. Swapping the two would
    // give the way back.
    ReplayedComparison c(QStringLiteral("shop_v2"), QStringLiteral("shop_v1"));
    ASSERT_TRUE(c.Run()) << qPrintable(c.errors.join(u'\n'));
    // Both sides have to be fully answered, or a difference could come from a query that was not
    // replayed.
    EXPECT_TRUE(c.master.misses.isEmpty() && c.target.misses.isEmpty());
    EXPECT_TRUE(c.errors.isEmpty()) << qPrintable(c.errors.join(u'\n'));
    ExpectOracleGolden(c.Script(), QStringLiteral("shop_v1_to_v2.expected"));
    // The master took the target's schema, the database's name.
    TTblData *orders = c.master.Objs().GetTable(QStringLiteral("SHOP.ORDERS"));
    // The first test finds this table as plain ORDERS after reading the same case. Finding it as
    // SHOP.ORDERS shows that the comparison renamed it on the master.
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->Schema, QStringLiteral("SHOP"));
    // A changed package gives a line in the log and no update, so the log is the one place where
    // the user learns of it.
    EXPECT_TRUE(c.log.contains(QStringLiteral("Package changed, not updated: API"))) << qPrintable(c.log.join(u'\n'));
}

TEST(TOracleDBExtract, ChangedExpressionsAndCharLengthsOfTwoCataloguesGiveTheirStatements)
{
    // The wanted database: another virtual expression, a longer column in
    // characters, another index expression.
    const QList<QPair<QString, QString>> wanted = {
        {QStringLiteral("AS (\"QTY\"*\"PRICE\") VIRTUAL"), QStringLiteral("AS (\"QTY\"*\"PRICE\"*1.13) VIRTUAL")},
        {QStringLiteral("\"备注\" VARCHAR2(100 CHAR)"), QStringLiteral("\"备注\" VARCHAR2(200 CHAR)")},
        {QStringLiteral("1|UPPER(\"NAME\")"), QStringLiteral("1|LOWER(\"NAME\")")}};
    // The edited catalogue goes first as the wanted one, the untouched one second, so the
    // statements bring in the three changes.
    ReplayedComparison c(ExpressionsCase(wanted), ExpressionsCase());
    c.Narrow(kTablesAndIndexes);
    ASSERT_TRUE(c.Run()) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.errors.isEmpty()) << qPrintable(c.errors.join(u'\n'));
    ExpectOracleGolden(c.Script(), QStringLiteral("shop_expressions_changed.expected"));

    // The same catalogue twice: nothing to run.
    ReplayedComparison same(ExpressionsCase(), ExpressionsCase());
    // Narrowed like the first comparison, because the same case file stands behind both sides.
    same.Narrow(kTablesAndIndexes);
    ASSERT_TRUE(same.Run()) << qPrintable(same.errors.join(u'\n'));
    EXPECT_TRUE(same.Runnable().isEmpty()) << qPrintable(same.Runnable().join(QStringLiteral("\n--\n")));
}

TEST(TOracleDBExtract, EqualReplayedDatabasesGiveNothingToRun)
{
    // The same case is loaded once for each side, so the two models are equal but separate
    // objects.
    ReplayedComparison c(QStringLiteral("shop_v2"), QStringLiteral("shop_v2"));
    // Database and host names alike: no schema is put on the master.
    c.target.connection.ConnectionOptions()->HostName = QStringLiteral("SHOP");
    ASSERT_TRUE(c.Run()) << qPrintable(c.errors.join(u'\n'));
    EXPECT_TRUE(c.Runnable().isEmpty()) << qPrintable(c.Runnable().join(QStringLiteral("\n--\n")));
    // Equal databases must not give messages either, which a check of the runnable statements
    // alone would miss.
    EXPECT_EQ(c.comparer.MsgManager().Count(), 0);
    TTblData *orders = c.master.Objs().GetTable(QStringLiteral("ORDERS"));
    ASSERT_TRUE(orders);
    // With the target's host name equal to its database name the master keeps its unqualified
    // names, in contrast to the SHOP.ORDERS of the comparison above.
    EXPECT_TRUE(orders->Schema.isEmpty());
}

} // namespace
