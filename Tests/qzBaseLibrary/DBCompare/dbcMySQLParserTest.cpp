// The MySQL script parser: quoting, the case rule, the tokenizer, the
// column and key forms, and MariaDB's SHOW CREATE TABLE texts read into the
// model.

#include "dbcComp_Prc.h"
#include "dbcComp_Trg.h"
#include "dbcMySQLParser.h"

#include "dbcComp_Ctr.h"
#include "dbcComp_Idx.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Viw.h"
#include "dbcCustomObjs.h"
#include "dbcDBStructure.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace {

// Parses a whole script on construction and holds the outcome: the model, the joined errors, and
// each reported statement as its name, a colon and its text. The pointer objs leads into side, so
// it is valid only as long as this object.
struct Parsed
{
    explicit Parsed(const QString &Script, bool CaseSensitive = true)
    {
        objs = side.GetMetadata();
        objs->SetDatabaseType(dbMySQL);
        // Set before parsing, because the option decides how names are stored while they are read.
        objs->MySQLServerOptions.MySQLCompareOptions()->CaseSensitiveIdentifiers = CaseSensitive;
        TMySQLParser parser(objs);
        // The handler does nothing on purpose: errors are taken from the message manager after the
        // parse.
        parser.OnErrorMessage = [](QObject *, const QString &) {};
        parser.OnAddStatement = [this](QObject *, const QString &Text, TStatType, const QString &Name, TDbObject,
                                       TDbOperation, const QString &, TStatement *&Statement) {
            statements << Name + QStringLiteral(": ") + Text;
            // The last argument is an out parameter for a statement object. None is made here, so
            // the parser has to go on with a null one.
            Statement = nullptr;
        };
        parser.ParseScript(Script.split(u'\n'), objs);
        errors = parser.MsgManager().ErrSummary();
    }
    // Returns null when the name is unknown or the object is no table, so callers assert the
    // result before they use it.
    TTblData *Table(const QString &Name) { return dynamic_cast<TTblData *>(objs->FindObj(okTables, Name)); }

    TDBStructure side;
    TObjs *objs = nullptr;
    QString errors;
    QStringList statements;
};

// A name stays bare only if it is in capitals and not among the reserved words: CUSTOMER passes,
// Customer fails by its case and ORDER by being reserved.
TEST(MySQLQuoteIdent, QuotesLowerCaseReservedAndOddNames)
{
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("Customer")), QStringLiteral("`Customer`"));
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("ORDER")), QStringLiteral("`ORDER`"));
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("CUSTOMER")), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("FIELD")), QStringLiteral("`FIELD`"));
    // Names no plain identifier can hold are quoted, back quotes doubled.
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("A-B")), QStringLiteral("`A-B`"));
    // The inner back quote is doubled and a pair is put around the name, so three characters
    // become six.
    EXPECT_EQ(MySQLQuoteIdent(QStringLiteral("A`B")), QStringLiteral("`A``B`"));
    // Words are looked up in lower case here too, and synonyms share a symbol: integer gives that
    // of INT, bool that of TINYINT. An unknown word counts as an identifier and is no error.
    EXPECT_EQ(MySQLSymbolByResWord(QStringLiteral("integer")), msy_INT);
    EXPECT_EQ(MySQLSymbolByResWord(QStringLiteral("bool")), msy_TINYINT);
    EXPECT_EQ(MySQLSymbolByResWord(QStringLiteral("customer")), sy_Ident);
}

TEST(TMySQLParser, CaseRuleFollowsTheCompareOption)
{
    const QString script = QStringLiteral("CREATE TABLE `MixedCase` (`Id` int(11) NOT NULL, Name varchar(10));");
    Parsed sensitive(script);
    ASSERT_NE(sensitive.Table(QStringLiteral("MixedCase")), nullptr) << qPrintable(sensitive.errors);
    EXPECT_EQ(sensitive.Table(QStringLiteral("MixedCase"))->Fields.At(1)->ObjName, QStringLiteral("Name"));
    // Without case sensitivity names are folded to capitals, even those in back quotes:
    // `MixedCase` is stored as MIXEDCASE and `Id` as ID, so lookups must use capitals.
    Parsed upper(script, false);
    ASSERT_NE(upper.Table(QStringLiteral("MIXEDCASE")), nullptr);
    EXPECT_EQ(upper.Table(QStringLiteral("MIXEDCASE"))->Fields.At(0)->ObjName, QStringLiteral("ID"));
}

TEST(TMySQLParser, ColumnsKeysAndOptions)
{
    // The parent is created before the child, so its primary key is already in the model when
    // fk_parent refers to it without naming columns.
    Parsed p(QStringLiteral(
        "# a comment in MySQL's own form\n"
        "-- and the standard one\n"
        "CREATE TABLE parent (id INT(11) NOT NULL, PRIMARY KEY (id)) ENGINE=HEAP;\n"
        "CREATE TABLE child (\n"
        "  id int(11) NOT NULL AUTO_INCREMENT,\n"
        "  parent_id int(11) DEFAULT NULL,\n"
        "  name varchar(40) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT 'it''s',\n"
        "  price decimal(10,2) unsigned NOT NULL DEFAULT -1.50,\n"
        "  kind enum('a','b''c') DEFAULT 'a',\n"
        "  changed timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),\n"
        "  flag tinyint(1) NOT NULL DEFAULT 0 COMMENT 'yes or no',\n"
        "  PRIMARY KEY (id),\n"
        "  UNIQUE KEY uk_name (name(10)),\n"
        "  KEY idx_price (price),\n"
        "  FULLTEXT KEY ft_name (name),\n"
        "  CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent ON DELETE SET NULL ON UPDATE CASCADE\n"
        ") ENGINE=InnoDB AUTO_INCREMENT=5 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT='kids';\n"));
    ASSERT_TRUE(p.errors.isEmpty()) << qPrintable(p.errors);
    TTblData *parent = p.Table(QStringLiteral("parent"));
    ASSERT_NE(parent, nullptr);
    // HEAP is the older word for the MEMORY engine. Storing one spelling keeps the two from
    // looking like a difference.
    EXPECT_EQ(parent->MySQLOptions()->Engine, QStringLiteral("MEMORY"));
    TTblData *child = p.Table(QStringLiteral("child"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->MySQLOptions()->Engine, QStringLiteral("InnoDB"));
    EXPECT_EQ(child->MySQLOptions()->DefaultCharset, QStringLiteral("utf8mb4"));
    EXPECT_EQ(child->MySQLOptions()->Collation, QStringLiteral("utf8mb4_general_ci"));
    EXPECT_EQ(child->Description, QStringLiteral("kids"));
    // Only the seven columns count; the key and constraint lines in the same brackets must not
    // become fields.
    ASSERT_EQ(child->Fields.Count(), 7);

    const TFldData *id = child->Fields.Find(QStringLiteral("id"));
    EXPECT_EQ(id->FieldType, iftInteger);
    // The 11 of int(11) is only a display width and is dropped, so int and int(11) are stored
    // alike.
    EXPECT_EQ(id->Precision, 0);
    EXPECT_TRUE(id->AutoIncrement);
    EXPECT_FALSE(id->Nullable);
    // DEFAULT NULL leaves the default text empty instead of storing the word NULL.
    EXPECT_EQ(child->Fields.Find(QStringLiteral("parent_id"))->DefaultValue, QString());
    const TFldData *name = child->Fields.Find(QStringLiteral("name"));
    EXPECT_EQ(name->FieldType, iftVarchar);
    EXPECT_EQ(name->Length, 40);
    EXPECT_EQ(name->CharSet, QStringLiteral("latin1"));
    EXPECT_EQ(name->Collation, QStringLiteral("latin1_bin"));
    // The literal is kept as SQL text, with its outer quotes and the doubled inner one, so it can
    // be written into a statement unchanged.
    EXPECT_EQ(name->DefaultValue, QStringLiteral("'it''s'"));
    const TFldData *price = child->Fields.Find(QStringLiteral("price"));
    EXPECT_EQ(price->FieldType, iftDecimal);
    EXPECT_EQ(price->Precision, 10);
    EXPECT_EQ(price->Scale, 2);
    EXPECT_TRUE(price->Unsigned);
    // The minus sign is read apart from the type's UNSIGNED and stays joined to the number,
    // trailing zero included.
    EXPECT_EQ(price->DefaultValue, QStringLiteral("-1.50"));
    const TFldData *kind = child->Fields.Find(QStringLiteral("kind"));
    EXPECT_EQ(kind->FieldType, iftEnum);
    // Enum values are stored like string defaults, each with its quotes and the doubled quote
    // inside.
    EXPECT_EQ(kind->EnumValues, (QStringList{QStringLiteral("'a'"), QStringLiteral("'b''c'")}));
    // The ON UPDATE clause travels as part of the default text, so code that reads DefaultValue
    // must expect more than a plain value.
    EXPECT_EQ(child->Fields.Find(QStringLiteral("changed"))->DefaultValue,
              QStringLiteral("current_timestamp() ON UPDATE current_timestamp()"));
    const TFldData *flag = child->Fields.Find(QStringLiteral("flag"));
    EXPECT_EQ(flag->FieldType, iftTinyInt);
    // TINYINT(1) keeps its width, as the server keeps a BOOLEAN.
    EXPECT_EQ(flag->Precision, 1);
    EXPECT_EQ(flag->Description, QStringLiteral("yes or no"));

    int keys = 0;
    ForEachObjOf<TCtrData>(p.objs, okConstraints, [&](TCtrData *c) {
        // The list holds the constraints of all tables, so the parent's own primary key has to be
        // passed over.
        if (c->TblName != QLatin1String("child"))
            return;
        ++keys;
        if (c->CtType == ctPKey) {
            EXPECT_EQ(c->Fields, QStringList{QStringLiteral("id")});
        } else {
            EXPECT_EQ(c->CtType, ctFKey);
            EXPECT_EQ(c->ObjName, QStringLiteral("fk_parent"));
            EXPECT_EQ(c->RefTblName, QStringLiteral("parent"));
            // No referenced columns: the parent's primary key.
            EXPECT_EQ(c->RefFlds, QStringList{QStringLiteral("id")});
            EXPECT_EQ(c->OnDelete, udaNull);
            EXPECT_EQ(c->OnUpdate, udaCascade);
        }
    });
    // One primary and one foreign key. The unique key is not among them: it is stored as an index
    // and looked up as one below.
    EXPECT_EQ(keys, 2);
    auto unique = dynamic_cast<TIdxData *>(p.objs->FindObj(okIndexes, QStringLiteral("uk_name")));
    ASSERT_NE(unique, nullptr);
    EXPECT_TRUE(unique->Unique);
    // This is the prefix length from name(10), not the column's length of 40.
    EXPECT_EQ(unique->Flds.At(0)->Length, 10);
    auto fullText = dynamic_cast<TIdxData *>(p.objs->FindObj(okIndexes, QStringLiteral("ft_name")));
    ASSERT_NE(fullText, nullptr);
    EXPECT_TRUE(fullText->FullText);
    ASSERT_NE(p.objs->FindObj(okIndexes, QStringLiteral("idx_price")), nullptr);
    // One statement for each CREATE TABLE; the two comment lines at the top add none.
    EXPECT_EQ(p.statements.size(), 2);
}

// Routines and triggers of a script, between DELIMITER lines or ended by
// the plain terminator, with or without a definer: each its text from its
// kind on (as the catalogue reader keeps it), a trigger its time, event and
// table; the statements after DELIMITER ; are read as before.
TEST(TMySQLParser, RoutinesAndTriggersWithTheirDelimiters)
{
    // With $$ as the delimiter, the semicolon inside the procedure's body must not end the
    // statement. After the change back, the last three statements end at a semicolon again.
    Parsed p(QStringLiteral("DELIMITER $$\n"
                            "CREATE DEFINER=`root`@`localhost` PROCEDURE `加一`(IN x INT)\n"
                            "BEGIN\n"
                            "  UPDATE t SET n = n + x;\n"
                            "END$$\n"
                            "CREATE FUNCTION dbl(x INT) RETURNS INT DETERMINISTIC RETURN x * 2$$\n"
                            "DELIMITER ;\n"
                            "CREATE TRIGGER `order` BEFORE UPDATE ON t FOR EACH ROW SET NEW.n = 1;\n"
                            "CREATE OR REPLACE PROCEDURE gone() SELECT 1;\n"
                            "CREATE TABLE after_them (id INT PRIMARY KEY);"));
    EXPECT_TRUE(p.errors.isEmpty()) << qPrintable(p.errors);
    // The name is looked up without its back quotes, although the body keeps them.
    auto proc = dynamic_cast<TPrcData *>(p.objs->FindObj(okProcedures, QStringLiteral("加一")));
    ASSERT_NE(proc, nullptr);
    EXPECT_FALSE(proc->IsFunction);
    // CREATE and the definer clause are cut off, so the same routine made by another user has the
    // same body.
    EXPECT_TRUE(proc->Body.startsWith(QStringLiteral("PROCEDURE `加一`(IN x INT)"))) << qPrintable(proc->Body);
    // The closing $$ is not part of the body.
    EXPECT_TRUE(proc->Body.endsWith(QStringLiteral("END"))) << qPrintable(proc->Body);
    auto func = dynamic_cast<TPrcData *>(p.objs->FindObj(okProcedures, QStringLiteral("dbl")));
    ASSERT_NE(func, nullptr);
    // Functions share the list of the procedures, and only this flag tells them apart.
    EXPECT_TRUE(func->IsFunction);
    EXPECT_EQ(func->Body, QStringLiteral("FUNCTION dbl(x INT) RETURNS INT DETERMINISTIC RETURN x * 2"));
    ASSERT_EQ(p.objs->List(okTriggers).Count(), 1);
    // The cast is unchecked, so it relies on this list holding triggers only and on the count
    // asserted just before.
    auto trg = static_cast<TTrgData *>(p.objs->List(okTriggers).Object(0));
    EXPECT_EQ(trg->ObjName, QStringLiteral("order"));
    // OwnName holds the table the trigger belongs to.
    EXPECT_EQ(trg->OwnName, QStringLiteral("t"));
    EXPECT_EQ(trg->TrgTime, baBefore);
    EXPECT_TRUE(trg->TrgEvents.contains(iudUpdate));
    EXPECT_EQ(trg->Body, QStringLiteral("TRIGGER `order` BEFORE UPDATE ON t FOR EACH ROW SET NEW.n = 1"));
    EXPECT_NE(p.objs->FindObj(okProcedures, QStringLiteral("gone")), nullptr);
    // Finding this table shows that the parser left routine mode and took up the plain terminator
    // again.
    ASSERT_NE(p.Table(QStringLiteral("after_them")), nullptr);
    // The column has no NOT NULL; being the primary key is enough to make it not nullable.
    EXPECT_FALSE(p.Table(QStringLiteral("after_them"))->Fields.Find(QStringLiteral("id"))->Nullable);
}

TEST(TMySQLParser, StatementsOfAScript)
{
    Parsed p(QStringLiteral("SET NAMES 'utf8';\n"
                            "SET CHARACTER SET gbk;\n"
                            "SET FOREIGN_KEY_CHECKS = 0;\n"
                            "USE shop;\n"
                            "INSERT INTO t (a) VALUES (';');\n"
                            "COMMIT;\n"
                            "SET SOMETHING = 1;\n"
                            "CREATE VIEW v (a, b) AS SELECT a, b FROM t WHERE a > 1;\n"
                            "CREATE SERVER p;\n"));
    // The name keeps its quotes as written, whereas gbk, written bare in the next statement, stays
    // bare.
    EXPECT_EQ(p.objs->MySQLServerOptions.Names, QStringLiteral("'utf8'"));
    EXPECT_EQ(p.objs->MySQLServerOptions.CharSet, QStringLiteral("gbk"));
    EXPECT_EQ(p.objs->ConnectionOptions.DatabaseName, QStringLiteral("shop"));
    // Of nine statements six are reported, without their terminators. SET FOREIGN_KEY_CHECKS, the
    // unknown SET and CREATE SERVER are absent. The semicolon within the quoted value does not
    // split the INSERT, and statements with no name to give start with the colon.
    EXPECT_EQ(p.statements, (QStringList{QStringLiteral("'utf8': SET NAMES 'utf8'"),
                                         QStringLiteral("gbk: SET CHARACTER SET gbk"), QStringLiteral("shop: USE shop"),
                                         QStringLiteral("t: INSERT INTO t (a) VALUES (';')"),
                                         QStringLiteral(": COMMIT"),
                                         QStringLiteral(": CREATE VIEW v (a, b) AS SELECT a, b FROM t WHERE a > 1")}));
    auto view = dynamic_cast<TViwData *>(p.objs->FindObj(okViews, QStringLiteral("v")));
    ASSERT_NE(view, nullptr);
    // The body starts after AS; the column list before it goes to Flds.
    EXPECT_EQ(view->Body, QStringLiteral("SELECT a, b FROM t WHERE a > 1"));
    EXPECT_EQ(view->Flds.Count(), 2);
    // An error does not end the parse: the view after the bad SET was still read, and the bad
    // CREATE behind it added its own message.
    EXPECT_TRUE(p.errors.contains(QStringLiteral("Unknown/Invalid SET-statement."))) << qPrintable(p.errors);
    EXPECT_TRUE(p.errors.contains(QStringLiteral("Invalid/Unknown CREATE-statement."))) << qPrintable(p.errors);
}

// A script loaded for execution keeps its indexes, drops and table
// changes; CREATE DATABASE is left to the connection.
TEST(TMySQLParser, EveryRunnableStatementIsReported)
{
    Parsed p(QStringLiteral("CREATE DATABASE shop;\n"
                            "CREATE TABLE t (a INT NOT NULL, b INT);\n"
                            "CREATE INDEX t_b ON t (b);\n"
                            "ALTER TABLE t ADD PRIMARY KEY (a);\n"
                            "DROP TABLE IF EXISTS old;\n"));
    // CREATE DATABASE is passed over in silence: it is missing from the statements below and yet
    // raises no error.
    EXPECT_TRUE(p.errors.isEmpty()) << qPrintable(p.errors);
    // Only CREATE TABLE passes a name here; the index, the ALTER and the DROP arrive with an empty
    // one.
    EXPECT_EQ(p.statements, (QStringList{QStringLiteral("t: CREATE TABLE t (a INT NOT NULL, b INT)"),
                                         QStringLiteral(": CREATE INDEX t_b ON t (b)"),
                                         QStringLiteral(": ALTER TABLE t ADD PRIMARY KEY (a)"),
                                         QStringLiteral(": DROP TABLE IF EXISTS old")}));
}

TEST(TMySQLParser, StoredViewTextAndAMergeViewTakenForATable)
{
    TDBStructure side;
    TObjs *objs = side.GetMetadata();
    objs->SetDatabaseType(dbMySQL);
    TMySQLParser parser(objs);
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    TViwData view(objs);
    view.ObjName = QStringLiteral("v");
    view.ObjText = QStringLiteral("CREATE ALGORITHM=MERGE DEFINER=`qz`@`%` SQL SECURITY INVOKER VIEW `v` AS "
                                  "select `a`.`id` AS `id` from `a`");
    // ParseObjText reads the object's own ObjText and fills that same object, which need not have
    // been added to the model.
    parser.ParseObjText(&view);
    EXPECT_FALSE(parser.MsgManager().GetIsErr()) << qPrintable(parser.MsgManager().ErrSummary());
    EXPECT_EQ(view.Algorithm, QStringLiteral("MERGE"));
    // The user loses its back quotes, while the host keeps them because % is no plain identifier.
    // A comparison of definers has to use this form.
    EXPECT_EQ(view.Definer, QStringLiteral("qz@`%`"));
    EXPECT_EQ(view.SqlSecurity, QStringLiteral("INVOKER"));
    EXPECT_EQ(view.Body, QStringLiteral("select `a`.`id` AS `id` from `a`"));

    // The same text read as a table fails, each error named after it.
    TTblData table(objs);
    table.ObjName = QStringLiteral("v");
    table.ObjText = view.ObjText;
    parser.ParseObjText(&table);
    // No error was there after the view, so any error found now comes from reading the text as a
    // table.
    ASSERT_TRUE(parser.MsgManager().GetIsErr());
    EXPECT_TRUE(parser.MsgManager().Msg(0).Text.startsWith(QStringLiteral("v: "))) << qPrintable(parser.MsgManager().Msg(0).Text);
}

// MariaDB's SHOW CREATE TABLE texts, each read into its object as the
// catalogue extractor does, and the model written back as MySQL DDL.
TEST(TMySQLParser, MariaDBCreationTextsGolden)
{
    const QString folder = TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/mysql"));
    QFile in(folder + QStringLiteral("/mariadb_show_create.txt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TDBStructure side;
    TObjs *objs = side.GetMetadata();
    objs->SetDatabaseType(dbMySQL);
    TMySQLParser parser(objs);
    parser.OnErrorMessage = [](QObject *, const QString &) {};
    // Each part begins after a marker of two dashes and a blank. That sequence must therefore not
    // occur inside a creation text, or the text would be cut in two.
    const QStringList parts = QString::fromUtf8(in.readAll()).split(QStringLiteral("-- "), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eol = part.indexOf(u'\n');
        // The heading line is the kind, a blank and the name, so a name with a blank would be cut
        // short. Any kind other than table is taken for a view.
        const QStringList head = part.left(eol).split(u' ');
        std::unique_ptr<TDbObj> obj;
        if (head.at(0) == QLatin1String("table"))
            obj = std::make_unique<TTblData>(objs);
        else
            obj = std::make_unique<TViwData>(objs);
        obj->ObjName = head.at(1);
        obj->ObjText = part.mid(eol + 1).trimmed();
        // Parsing comes before the object is handed over, because release() leaves obj null.
        parser.ParseObjText(obj.get());
        objs->AddObj(obj.release(), true);
    }
    // One parser serves all parts, so its manager holds the errors of the whole file and a single
    // check is enough.
    EXPECT_FALSE(parser.MsgManager().GetIsErr()) << qPrintable(parser.MsgManager().ErrSummary());
    QStringList lines;
    objs->ExtractMetadata(lines);
    // Line ends are brought to a bare line feed and one is added at the end, so the result can be
    // compared with the stored file byte for byte.
    const QString actual = lines.join(u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n';
    QFile golden(folder + QStringLiteral("/mariadb_show_create.expected"));
    // When the variable is set, even to an empty value, the expected file is overwritten with the
    // present output and nothing is compared. Whoever uses this has to look through the changed
    // file before keeping it.
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Compared as standard strings, which the test framework can print readably when they differ.
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
}

} // namespace
