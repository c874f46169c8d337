// The Firebird script parser and its body parser: the project's own
// scripts, the model a small script of each statement form leaves, the
// statements a script reports, and the links bodies and expressions make.
#include "dbcIbExParser.h"

#include "dbcCompObj.h"
#include "dbcComp_Ctr.h"
#include "dbcComp_Prc.h"
#include "dbcComp_Tbl.h"
#include "dbcComp_Trg.h"
#include "dbcComp_Viw.h"
#include "dbcCustomSQLExec.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <iostream>
#include <memory>
#include <QtCore/QMetaEnum>

namespace {

// The project's own scripts, in the order the template is built from, and
// the demo company's.
QStringList TemplateScripts()
{
    // The demo script goes last because the caller feeds the files into one model in this order,
    // and the demo data builds on the template's objects.
    QStringList files;
    const QDir scripts(TestSupport::SourceFile(QStringLiteral("Template/Scripts")));
    for (const QString &f : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << scripts.filePath(f);
    files << TestSupport::SourceFile(QStringLiteral("Template/Demo/Demo.sql"));
    return files;
}

// A file that cannot be opened gives an empty list, which parses without any error; callers
// therefore need a further check, such as a minimum object count or a listed result. The file is
// opened without text translation, so a carriage return before a line feed stays at the end of its
// line.
QStringList ReadLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\n"));
}

// Every message of a parse as "script:line:col: text".
QStringList Messages(TCustomParser &parser)
{
    QStringList out;
    for (int i = 0; i < parser.MsgManager().Count(); ++i) {
        // PosY is the line and PosX the column, hence their order here. When a parse has no
        // ScriptName the file part is empty and the text begins with a colon, as in ":2:44: ...".
        const TMsgData &m = parser.MsgManager().Msg(i);
        out << QStringLiteral("%1:%2:%3: %4").arg(QFileInfo(m.ScriptName).fileName()).arg(m.PosY).arg(m.PosX).arg(m.Text);
    }
    return out;
}

// A Firebird model side with a parser over it; the parser's statements are
// kept as "type kind operation name owner".
struct Parse
{
    // With bodies the parser is the TIbExParser, which also reads procedure and trigger bodies for
    // their links; without, it is the base TIbParser. The handlers below capture this, so a Parse
    // has to stay at the address where it was built.
    explicit Parse(bool bodies = true)
    {
        model.SetDatabaseType(dbInterBase);
        parser.reset(bodies ? new TIbExParser(&model) : new TIbParser(&model));
        // The server version decides which words are reserved, so it has to be set before a script
        // is run. A test may replace this default between construction and Run.
        parser->IBServerOptions()->SetServerVersion(st_FireBird_2x);
        parser->OnErrorMessage = [this](QObject *, const QString &t) { reported << t; };
        // Each statement becomes one line built from the enum key names, for example "stStatement
        // dboIndex odbCreate IX_T T" for an index on table T. Trimming removes the blanks left by
        // an empty name or owner, so SET AUTODDL OFF gives just "stSet dboUnknown odbSet". All
        // five values go into one arg call, so a percent sign in a name is not taken for a
        // placeholder.
        parser->OnAddStatement = [this](QObject *, const QString &text, TStatType type, const QString &name,
                                        TDbObject kind, TDbOperation op, const QString &owner, TStatement *&st) {
            statements << QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(QLatin1String(QMetaEnum::fromType<TStatType>().valueToKey(type)),
                                   QLatin1String(QMetaEnum::fromType<TDbObject>().valueToKey(kind)),
                                   QLatin1String(QMetaEnum::fromType<TDbOperation>().valueToKey(op)), name, owner)
                              .trimmed();
            texts << text;
            // No statement object is handed back to the parser; the test keeps only the text.
            st = nullptr;
        };
    }
    // Linking comes after the whole script is parsed, so an object can be linked to one defined
    // further down. Without Link_Depend the expected links of keys, indexes and views could not be
    // relied on. A second Run on the same Parse adds to the same model, which lets a set of files
    // be read as one schema.
    Parse &Run(const QString &script)
    {
        parser->ParseScript(script.split(u'\n'), &model);
        parser->Link_Depend();
        return *this;
    }
    QStringList Errors() { return Messages(*parser); }

    // Declared before the parser, which holds its address: members are destroyed in reverse order,
    // so the parser goes first.
    TObjs model;
    std::unique_ptr<TIbParser> parser;
    QStringList statements;
    QStringList texts;
    QStringList reported;
};

// A column is written with its owner, such as T.ID, taken from the linked object itself. Any other
// link gives the object's name, or the name stored in the dependency when no object was resolved,
// followed by the field name if there is one. A null DependObj is fine: the cast yields null and
// the stored name is used.
QString LinkText(const TDependObj &d)
{
    const TDbObj *o = d.DependObj;
    if (auto f = dynamic_cast<const TFldData *>(o))
        return f->OwnerObjName() + u'.' + f->ObjName;
    const QString name = o ? o->ObjName : d.ObjName;
    return d.FieldName.isEmpty() ? name : name + u'.' + d.FieldName;
}

// What the model holds: each object's definition as the model writes it,
// then what it uses (a column's uses under the column).
QStringList Dump(TObjs &model)
{
    QStringList out;
    // Writes nothing for an object without links, so a missing "uses" line in an expected dump
    // asserts that there are none. In the row for table M the foreign key lists only M and M.TID,
    // because the T it refers to is not in that script.
    const auto uses = [&](const TDbObj *o, const QString &indent) {
        QStringList links;
        for (const auto &d : o->DependsOn)
            links << LinkText(*d);
        if (!links.isEmpty())
            out << indent + QStringLiteral("uses ") + links.join(QStringLiteral(", "));
    };
    // This fixed order of kinds sets the order of every expected dump: constraints come before
    // indexes, and tables before both. Within a kind the objects follow their names and not the
    // script, so EXT is listed ahead of TMP although it is created after it.
    for (TObjKindList kind : {okDomains, okExceptions, okGenerators, okFunctions, okTables, okConstraints, okIndexes,
                              okViews, okProcedures, okTriggers, okRoles, okGrants}) {
        ForEachObjOf(&model, kind, [&](TDbObj *o) {
            // Collapsing white space puts each definition on one line and makes the comparison
            // independent of how the model breaks its lines.
            out << o->Def().simplified();
            if (!o->Description.isEmpty())
                out << QStringLiteral("  description ") + o->Description;
            uses(o, QStringLiteral("  "));
            // Kinds without columns give null here. For the others the column name becomes part of
            // the indent, so computed column K of T yields "  K uses T.N" directly under its
            // table.
            if (const TFldList *cols = ColumnsOf(o))
                for (const auto &c : *cols) {
                    uses(c.get(), QStringLiteral("  ") + c->ObjName + u' ');
                    if (!c->Description.isEmpty())
                        out << QStringLiteral("  ") + c->ObjName + QStringLiteral(" description ") + c->Description;
                }
        });
    }
    return out;
}

// The Firebird 3 forms the template is written with, beyond the older
// grammar: the parse below covers them only while the scripts use them.
TEST(dbcIbExParserTest, TheTemplateUsesTheFirebirdThreeForms)
{
    // All scripts are joined into one text, so a form needs to occur in just one of them. The
    // search is case-sensitive.
    QString text;
    for (const QString &file : TemplateScripts())
        text += ReadLines(file).join(u'\n');
    // The blank after RETURN matters: without it the word would also be found in RETURNS and
    // RETURNING, and the check would pass with no PSQL function present.
    for (const char *form : {"CREATE FUNCTION", "RETURN ", "CREATE SEQUENCE", "RESTART WITH", "DATEDIFF(DAY FROM",
                             "DATEADD(MONTH,", "POSITION(", "MINVALUE(", "SIMILAR TO", "WITH RECURSIVE",
                             "EXECUTE STATEMENT (", "IIF(", "RETURNING", "LIST(", "DECODE(",
                             "IN AUTONOMOUS TRANSACTION", "GRANT USAGE", " OVER ("})
        EXPECT_TRUE(text.contains(QLatin1String(form))) << form;
}

TEST(dbcIbExParserTest, EveryTemplateScriptParsesCleanly)
{
    // The base parser and the body parser must both get through the scripts, since either can be
    // used to fill a model.
    for (const bool bodies : {false, true}) {
        // One model serves all files, so a later script finds the tables and procedures of the
        // earlier ones.
        Parse p(bodies);
        QStringList all;
        for (const QString &file : TemplateScripts()) {
            p.parser->ScriptName = file;
            // Messages are collected after each file. Without the clearing, an error in the first
            // file would be listed again for every file after it.
            p.parser->MsgManager().Clear();
            // Each file starts from the semicolon, whatever terminator the file before it left
            // behind.
            p.parser->SetTermStr(QStringLiteral(";"));
            p.Run(ReadLines(file).join(u'\n'));
            all << p.Errors();
        }
        // Only the first 40 messages are printed, but all of them count for the check.
        EXPECT_TRUE(all.isEmpty()) << p.parser->ClassName() << "\n" << all.mid(0, 40).join(u'\n').toStdString();
        // These minimums catch what the error check cannot: files that were not found read as
        // empty scripts and report nothing.
        EXPECT_GT(p.model.Tables().Count(), 80);
        EXPECT_GT(p.model.Procedures().Count(), 200);
    }
}

// One script per statement form and per Firebird 3 construct: the model it
// leaves and the statements it reports.
struct FormRow
{
    // Several statements may share a row when their combined effect is the point, such as a CREATE
    // followed by an ALTER of the same object.
    const char *script;
    // The lines of Dump joined with line feeds. An empty text means that nothing was filed in the
    // model, as for the DROP and DML rows, which are only reported.
    const char *dump;
    // The reported statements joined with bars, in script order. Not every statement appears:
    // COMMIT, COMMIT WORK and REINSERT leave no entry, while SET AUTODDL and SET TRANSACTION do.
    const char *statements;
};

// Some results are easy to misread. ALTER PROCEDURE replaces the definition, so P_SUM ends with
// one parameter and the new body, whereas dropping a column or constraint through ALTER TABLE is
// reported but leaves the model as it was. ALTER EXCEPTION is reported as a create. One GRANT to
// ANN and PUBLIC is one statement but two grants, and REVOKE removes none. MERGE counts as an
// update, UPDATE OR INSERT as an insert. A comment of NULL clears the earlier description: 'goods'
// on T is gone.
const FormRow kForms[] = {
    {"CONNECT 'srv:/db/p.fdb' USER 'SYSDBA' PASSWORD 'pw' ROLE 'R1';",
     "",
     "stConnect dboUnknown odbSet srv:/db/p.fdb"},
    {"CREATE DATABASE 'new.fdb' USER 'SYSDBA' PAGE_SIZE = 8192 DEFAULT CHARACTER SET utf8;",
     "",
     "stCreateDb dboUnknown odbSet new.fdb"},
    {"SET SQL DIALECT 3; SET NAMES GBK; SET AUTODDL OFF; SET BLOBFILE 'x.lob'; SET TRANSACTION READ COMMITTED;"
     "\nRECONNECT; COMMIT WORK; COMMIT; REINSERT 1 2;",
     "",
     "stSqlDialect dboUnknown odbSet 3|stSetNames dboUnknown odbSet GBK|stSet dboUnknown odbSet|stSetBlobFile dboUnknown odbSet x.lob|stSet dboUnknown odbSet|stReconnect dboUnknown odbUnknown"},
    {"CREATE DOMAIN D_CODE AS VARCHAR(20) CHARACTER SET GBK DEFAULT 'X' NOT NULL CHECK (VALUE > '');",
     "CREATE DOMAIN D_CODE AS VARCHAR(20) CHARACTER SET GBK DEFAULT 'X' NOT NULL CHECK(VALUE > '')",
     "stStatement dboDomain odbCreate D_CODE"},
    {"CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY, N NUMERIC(15, 2) DEFAULT 0,\n"
     " B BLOB SUB_TYPE TEXT SEGMENT SIZE 100, X CHAR, Y DOUBLE PRECISION, K COMPUTED BY (N * 2),\n"
     " CONSTRAINT UQ_T UNIQUE (X) USING DESC INDEX IX_UQ_T);",
     "CREATE TABLE T(ID BIGINT NOT NULL, N NUMERIC(15,2) DEFAULT 0, B BLOB SUB_TYPE 1 SEGMENT SIZE 100, X CHAR, Y DOUBLE PRECISION, K COMPUTED BY (N * 2))\n  K uses T.N\nALTER TABLE T ADD PRIMARY KEY (ID)\n  uses T, T.ID\nALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE (X) USING DESC INDEX IX_UQ_T\n  uses T, T.X",
     "stStatement dboTable odbCreate T"},
    {"CREATE TABLE M (ID INTEGER NOT NULL, TID BIGINT, CONSTRAINT PK_M PRIMARY KEY (ID),\n"
     " CONSTRAINT FK_M_T FOREIGN KEY (TID) REFERENCES T (ID) ON DELETE CASCADE ON UPDATE SET NULL);",
     "CREATE TABLE M(ID INTEGER NOT NULL, TID BIGINT)\nALTER TABLE M ADD CONSTRAINT FK_M_T FOREIGN KEY (TID) REFERENCES T (ID) ON UPDATE SET NULL ON DELETE CASCADE\n  uses M, M.TID\nALTER TABLE M ADD CONSTRAINT PK_M PRIMARY KEY (ID)\n  uses M, M.ID",
     "stStatement dboTable odbCreate M"},
    {"CREATE GLOBAL TEMPORARY TABLE TMP (A INTEGER) ON COMMIT PRESERVE ROWS;\n"
     "CREATE TABLE EXT EXTERNAL FILE 'ext.dat' (A CHAR(10));",
     "CREATE TABLE EXT EXTERNAL FILE 'ext.dat' (A CHAR(10))\nCREATE GLOBAL TEMPORARY TABLE TMP(A INTEGER) ON COMMIT PRESERVE ROWS",
     "stStatement dboTable odbCreate TMP|stStatement dboTable odbCreate EXT"},
    {"CREATE TABLE T (C VARCHAR(10), D INTEGER);\nCREATE UNIQUE DESC INDEX IX_T ON T (C, D);\n"
     "CREATE INDEX IX_UP ON T COMPUTED BY (UPPER(C));\nALTER INDEX IX_T INACTIVE;\nSET STATISTICS INDEX IX_T;",
     "CREATE TABLE T(C VARCHAR(10), D INTEGER)\nCREATE UNIQUE DESCENDING INDEX IX_T ON T(C, D)\n  uses T, T.C, T.D\nCREATE INDEX IX_UP ON T COMPUTED BY(UPPER(C))\n  uses T.C, T",
     "stStatement dboTable odbCreate T|stStatement dboIndex odbCreate IX_T T|stStatement dboIndex odbCreate IX_UP T|stStatement dboIndex odbSet IX_T"},
    {"CREATE EXCEPTION E_ONE 'first';\nALTER EXCEPTION E_ONE 'it''s second';\nCREATE GENERATOR G_A;\n"
     "CREATE SEQUENCE G_B START WITH 10 INCREMENT BY 2;\nALTER SEQUENCE G_B RESTART WITH 100;\nSET GENERATOR G_A TO 5;",
     "CREATE EXCEPTION E_ONE 'it''s second'\nCREATE GENERATOR G_A\nCREATE GENERATOR G_B",
     "stStatement dboException odbCreate E_ONE|stStatement dboException odbCreate E_ONE|stStatement dboGenerator odbCreate G_A|stStatement dboGenerator odbCreate G_B|stStatement dboGenerator odbAlter G_B|stStatement dboGenerator odbAlter G_A"},
    {"CREATE TABLE T (ID INTEGER, QTY INTEGER);\nSET TERM ^ ;\n"
     "CREATE PROCEDURE P_SUM (AID INTEGER, ANAME VARCHAR(10) = 'x') RETURNS (TOTAL INTEGER) AS\n"
     "DECLARE VARIABLE N INTEGER;\nBEGIN SELECT SUM(QTY) FROM T WHERE ID = :AID INTO :TOTAL; SUSPEND; END^\n"
     "ALTER PROCEDURE P_SUM (AID INTEGER) RETURNS (TOTAL INTEGER) AS BEGIN TOTAL = 0; SUSPEND; END^\n"
     "CREATE OR ALTER PROCEDURE P_NEW AS BEGIN EXECUTE PROCEDURE P_SUM 1 RETURNING_VALUES :N; END^\n"
     "RECREATE PROCEDURE P_RE AS BEGIN EXIT; END^\nSET TERM ; ^",
     "CREATE TABLE T(ID INTEGER, QTY INTEGER)\nCREATE PROCEDURE P_NEW AS BEGIN EXECUTE PROCEDURE P_SUM 1 RETURNING_VALUES :N; END\n  uses P_SUM\nCREATE PROCEDURE P_RE AS BEGIN EXIT; END\nCREATE PROCEDURE P_SUM(AID INTEGER) RETURNS(TOTAL INTEGER) AS BEGIN TOTAL = 0; SUSPEND; END",
     "stStatement dboTable odbCreate T|stStatement dboProcedure odbCreate P_SUM|stStatement dboProcedure odbAlter P_SUM|stStatement dboProcedure odbCreate P_NEW|stStatement dboProcedure odbCreate P_RE"},
    {"SET TERM ^ ;\nCREATE FUNCTION F_TWICE (A INTEGER) RETURNS INTEGER DETERMINISTIC AS\n"
     "BEGIN RETURN A * 2; END^\nCREATE PROCEDURE P_USE RETURNS (R INTEGER) AS BEGIN R = F_TWICE(2); END^\nSET TERM ; ^",
     "CREATE FUNCTION F_TWICE(A INTEGER) RETURNS INTEGER AS BEGIN RETURN A * 2; END\nCREATE PROCEDURE P_USE RETURNS(R INTEGER) AS BEGIN R = F_TWICE(2); END\n  uses F_TWICE",
     "stStatement dboFunction odbCreate F_TWICE|stStatement dboProcedure odbCreate P_USE"},
    {"CREATE TABLE T (ID INTEGER, PRICE INTEGER);\nSET TERM ^ ;\n"
     "CREATE TRIGGER T_BIU FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 3 AS\n"
     "BEGIN NEW.PRICE = COALESCE(NEW.PRICE, 0); END^\n"
     "CREATE TRIGGER T_AD FOR T AFTER DELETE AS BEGIN END^\n"
     "CREATE TRIGGER ON_CONNECT ACTIVE ON CONNECT POSITION 0 AS BEGIN END^\n"
     "CREATE TRIGGER T_SQL ACTIVE BEFORE UPDATE ON T AS BEGIN END^\nSET TERM ; ^",
     "CREATE TABLE T(ID INTEGER, PRICE INTEGER)\nCREATE TRIGGER ON_CONNECT ACTIVE ON CONNECT POSITION 0 AS BEGIN END\nCREATE TRIGGER T_AD FOR T ACTIVE AFTER DELETE POSITION 0 AS BEGIN END\n  uses T\nCREATE TRIGGER T_BIU FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 3 AS BEGIN NEW.PRICE = COALESCE(NEW.PRICE, 0); END\n  uses T.PRICE, T\nCREATE TRIGGER T_SQL FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN END\n  uses T",
     "stStatement dboTable odbCreate T|stStatement dboTrigger odbCreate T_BIU T|stStatement dboTrigger odbCreate T_AD T|stStatement dboTrigger odbCreate ON_CONNECT DATABASE|stStatement dboTrigger odbCreate T_SQL T"},
    {"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20));\n"
     "CREATE VIEW V_T (VID, VNAME) AS SELECT A.ID, A.NAME FROM T A WHERE A.ID > 0;",
     "CREATE TABLE T(ID INTEGER, NAME VARCHAR(20))\nCREATE VIEW V_T( VID, VNAME) AS SELECT A.ID, A.NAME FROM T A WHERE A.ID > 0\n  uses T, T.ID, T.NAME",
     "stStatement dboTable odbCreate T|stStatement dboView odbCreate V_T"},
    {"DECLARE EXTERNAL FUNCTION F_ROUND DOUBLE PRECISION BY DESCRIPTOR, INTEGER RETURNS DOUBLE PRECISION BY VALUE\n"
     "ENTRY_POINT 'fn_round' MODULE_NAME 'udf_lib';\n"
     "DECLARE EXTERNAL FUNCTION F_STR CSTRING(20) RETURNS PARAMETER 1 FREE_IT ENTRY_POINT 'f' MODULE_NAME 'm';",
     "DECLARE EXTERNAL FUNCTION F_ROUND DOUBLE PRECISION BY DESCRIPTOR, INTEGER RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'fn_round' MODULE_NAME 'udf_lib'\nDECLARE EXTERNAL FUNCTION F_STR CSTRING(20) RETURNS PARAMETER 1 FREE_IT ENTRY_POINT 'f' MODULE_NAME 'm'",
     "stStatement dboFunction odbCreate F_ROUND|stStatement dboFunction odbCreate F_STR"},
    {"CREATE TABLE T (ID INTEGER NOT NULL, OLD_ INTEGER);\n"
     "ALTER TABLE T ADD NEWCOL VARCHAR(5) DEFAULT 'a';\nALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
     "ALTER TABLE T DROP OLD_, ALTER COLUMN NEWCOL TO NEWER, DROP CONSTRAINT PK_T;",
     "CREATE TABLE T(ID INTEGER NOT NULL, OLD_ INTEGER, NEWCOL VARCHAR(5) DEFAULT 'a')\nALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)\n  uses T, T.ID",
     "stStatement dboTable odbCreate T|stStatement dboField odbCreate NEWCOL T|stStatement dboPKey odbCreate PK_T T|stStatement dboTable odbAlter T"},
    {"DROP TABLE T; DROP VIEW V; DROP PROCEDURE P; DROP TRIGGER TR; DROP DOMAIN D; DROP EXCEPTION E;\n"
     "DROP EXTERNAL FUNCTION F; DROP INDEX I; DROP ROLE R; DROP GENERATOR G; DROP SEQUENCE S;",
     "",
     "stStatement dboTable odbDrop T|stStatement dboView odbDrop V|stStatement dboProcedure odbDrop P|stStatement dboTrigger odbDrop TR|stStatement dboDomain odbDrop D|stStatement dboException odbDrop E|stStatement dboFunction odbDrop F|stStatement dboIndex odbDrop I|stStatement dboRole odbDrop R|stStatement dboGenerator odbDrop G|stStatement dboGenerator odbDrop S"},
    {"CREATE TABLE T (ID INTEGER, C INTEGER);\nCREATE ROLE CLERK;\n"
     "GRANT SELECT, UPDATE (C) ON T TO CLERK WITH GRANT OPTION;\nGRANT ALL ON TABLE T TO USER ANN, PUBLIC;\n"
     "GRANT CLERK TO BOB WITH ADMIN OPTION;\nGRANT EXECUTE ON PROCEDURE P TO PROCEDURE P2;\n"
     "GRANT USAGE ON SEQUENCE G TO USER ANN;\nREVOKE SELECT ON T FROM CLERK;",
     "CREATE TABLE T(ID INTEGER, C INTEGER)\nCREATE ROLE CLERK\nGRANT ALL ON T TO ANN\n  uses T\nGRANT ALL ON T TO PUBLIC\n  uses T\nGRANT CLERK TO BOB WITH ADMIN OPTION\n  uses CLERK\nGRANT EXECUTE ON PROCEDURE P TO PROCEDURE P2\nGRANT SELECT, UPDATE (C) ON T TO CLERK WITH GRANT OPTION\n  uses T, CLERK\nGRANT USAGE ON SEQUENCE G TO ANN",
     "stStatement dboTable odbCreate T|stStatement dboRole odbCreate CLERK|stStatement dboGrant odbCreate T|stStatement dboGrant odbCreate T|stStatement dboGrant odbCreate CLERK|stStatement dboGrant odbCreate P|stStatement dboGrant odbCreate G|stStatement dboGrant odbDrop"},
    {"CREATE TABLE T (ID INTEGER);\nCREATE ROLE CLERK;\nDESCRIBE TABLE T 'goods';\nDESCRIBE FIELD ID TABLE T 'key';\n"
     "DESCRIBE ROLE CLERK 'clerks';\nCOMMENT ON COLUMN T.ID IS 'the key';\nCOMMENT ON TABLE T IS NULL;",
     "CREATE TABLE T(ID INTEGER)\n  ID description the key\nCREATE ROLE CLERK\n  description clerks",
     "stStatement dboTable odbCreate T|stStatement dboRole odbCreate CLERK|stDescription dboTable odbDescription T|stDescription dboField odbDescription ID T|stDescription dboRole odbDescription CLERK|stStatement dboField odbComment ID T|stStatement dboTable odbComment T"},
    {"INSERT INTO T (A) VALUES (1);\nUPDATE T SET A = 2;\nDELETE FROM T;\nSELECT * FROM T;\n"
     "EXECUTE PROCEDURE P_X(1);\nMERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN UPDATE SET A = S.A;\n"
     "UPDATE OR INSERT INTO T (A) VALUES (3) MATCHING (A);",
     "",
     "stInsert dboTable odbInsert T|stUpdate dboTable odbUpdate T|stDelete dboTable odbDelete T|stSelect dboUnknown odbUnknown|stStatement dboProcedure odbUnknown P_X|stUpdate dboTable odbUpdate T|stInsert dboTable odbInsert T"},
};

TEST(dbcIbExParserTest, EachStatementFormLeavesItsModel)
{
    for (const FormRow &row : kForms) {
        // A fresh model for each row, because most rows create their own T and would otherwise
        // collide.
        Parse p;
        p.Run(QString::fromUtf8(row.script));
        EXPECT_TRUE(p.Errors().isEmpty()) << row.script << "\n" << p.Errors().join(u'\n').toStdString();
        // Compared as standard strings so that a failure prints the two texts in readable form,
        // with the script beside them.
        EXPECT_EQ(Dump(p.model).join(u'\n').toStdString(), row.dump) << row.script;
        EXPECT_EQ(p.statements.join(u'|').toStdString(), row.statements) << row.script;
    }
}

// The links a body or expression makes: what the object named uses.
struct LinkRow
{
    // Names the case in the failure output and takes no part in the check.
    const char *what;
    const char *script;
    // A plain name is a view, trigger or procedure; a name with a dot, such as T.K, is a column of
    // a table.
    const char *object;
    // The expected links in the order they are made, each once: G1 is listed a single time
    // although GEN_ID and NEXT VALUE FOR both use it. In a select the tables precede the columns,
    // since a column can only be placed once the FROM list is known.
    const char *uses;
};

// The overlaps are deliberate test material: ID and X exist in both tables, Y only in U and PRICE
// only in T, so an unqualified Y or PRICE has one possible owner. The text ends by restoring the
// semicolon, and rows with a body must switch to the caret themselves.
const char *const kLinkSchema = "CREATE TABLE T (ID INTEGER, X INTEGER, PRICE INTEGER, A INTEGER, B INTEGER,\n"
                            " K COMPUTED BY (A * B));\n"
                            "CREATE TABLE U (ID INTEGER, X INTEGER, Y INTEGER);\n"
                            "CREATE SEQUENCE G1;\nCREATE EXCEPTION E_BAD 'bad';\n"
                            "CREATE INDEX IX_U ON U (Y);\nSET TERM ^ ;\n"
                            "CREATE PROCEDURE P_OTHER (AID INTEGER) RETURNS (OX INTEGER) AS BEGIN SUSPEND; END^\n"
                            "CREATE FUNCTION F_ONE (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END^\n"
                            "SET TERM ; ^\n";

// Names local to a statement or body leave no link: the aliases D and S in MERGE, the recursive C,
// and variables, even one called G1 like the sequence. Neither does RDB$DATABASE. Selecting OX
// from P_OTHER links the procedure but not its output column. For a trigger the table it belongs
// to comes last, after the links of the body: "T.PRICE, E_BAD, T".
const LinkRow kLinks[] = {
    {"a column through an alias", "CREATE VIEW V AS SELECT A.X FROM T A;", "V", "T, T.X"},
    {"unqualified columns by the first table that has them",
     "CREATE VIEW V AS SELECT Y, PRICE FROM T JOIN U ON U.ID = T.ID;", "V", "T, U, U.Y, T.PRICE, U.ID, T.ID"},
    {"a star links every table", "CREATE VIEW V AS SELECT * FROM T, U;", "V", "T, U"},
    {"a selectable procedure", "SET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE N INTEGER; BEGIN\n"
     "FOR SELECT OX FROM P_OTHER(1) INTO :N DO BEGIN END END^", "P", "P_OTHER"},
    {"NEW. in a trigger links its own table's column",
     "SET TERM ^ ;\nCREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN IF (NEW.PRICE < 0) THEN EXCEPTION E_BAD; END^",
     "TR", "T.PRICE, E_BAD, T"},
    {"GEN_ID and NEXT VALUE FOR", "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (R BIGINT) AS BEGIN\n"
     "R = GEN_ID(G1, 1); R = NEXT VALUE FOR G1; END^", "P", "G1"},
    {"a variable named like a generator is no generator",
     "SET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE G1 INTEGER; BEGIN G1 = G1 + 1; END^", "P", ""},
    {"the columns of a computed column", "", "T.K", "T.A, T.B"},
    {"an empty body", "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END^", "P", ""},
    {"a PSQL function and the target of DML",
     "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN\n"
     "UPDATE U SET Y = F_ONE(X) WHERE ID = 1;\nINSERT INTO U (ID, X) VALUES (1, 2);\n"
     "DELETE FROM T WHERE A = 0; END^", "P", "U, U.Y, F_ONE, U.X, U.ID, T, T.A"},
    {"MERGE, RETURNING and a plan's index",
     "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN\n"
     "MERGE INTO U D USING (SELECT ID, X FROM T) S ON D.ID = S.ID\n"
     " WHEN MATCHED THEN UPDATE SET Y = S.X WHEN NOT MATCHED THEN INSERT (ID, Y) VALUES (S.ID, S.X);\n"
     "SELECT FIRST 1 X FROM U PLAN (U INDEX (IX_U)) INTO :R; END^", "P", "U, T, T.ID, T.X, U.ID, U.Y, U.X, IX_U"},
    {"Firebird 3 expressions",
     "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (R VARCHAR(100)) AS DECLARE D DATE; BEGIN\n"
     "R = IIF(D IS NULL, 'a', DECODE(1, 1, 'x', 'y')) || POSITION('a', 'abc', 1) || LEFT('ab', 1);\n"
     "D = DATEADD(MONTH, 1, CURRENT_DATE); D = DATEADD(1 DAY TO D); R = DATEDIFF(DAY FROM D TO CURRENT_DATE);\n"
     "SELECT LIST(DISTINCT X, ','), MINVALUE(1, 2) FROM T WHERE CAST(A AS VARCHAR(10)) SIMILAR TO '[0-9]+' INTO :R;\n"
     "SELECT SUM(X) OVER (PARTITION BY A ORDER BY B), ROW_NUMBER() OVER (ORDER BY ID) FROM T INTO :R, :R;\n"
     "FOR WITH RECURSIVE C (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM C WHERE N < 3)\n"
     " SELECT N FROM C INTO :R DO BEGIN END\n"
     "EXECUTE STATEMENT ('SELECT 1 FROM T WHERE ID = ?') (1) INTO :R;\n"
     "IN AUTONOMOUS TRANSACTION DO UPDATE OR INSERT INTO U (ID) VALUES (1) MATCHING (ID) RETURNING X INTO :R;\n"
     "ALTER SEQUENCE G1 RESTART WITH 5; END^",
     "P", "T, T.X, T.A, T.B, T.ID, U, U.ID, U.X, G1"},
};

TEST(dbcIbExParserTest, BodiesLinkWhatTheyUse)
{
    for (const LinkRow &row : kLinks) {
        Parse p;
        // The schema is parsed in the same run as the row, so its objects are known when the row's
        // links are made. The row for T.K adds no script of its own, as the computed column is
        // part of the schema.
        p.Run(QString::fromUtf8(kLinkSchema) + QString::fromUtf8(row.script));
        EXPECT_TRUE(p.Errors().isEmpty()) << row.what << "\n" << p.Errors().join(u'\n').toStdString();
        const QString object = QString::fromUtf8(row.object);
        // The first kind that knows the name wins: view, then trigger, then procedure. That is
        // unambiguous as long as a row does not use one name for two kinds. For "T.K" the part
        // before the dot is the table and the rest the column.
        const TDbObj *o = object.contains(u'.')
                              ? static_cast<TDbObj *>(p.model.GetTableField(object.section(u'.', 0, 0), object.section(u'.', 1)))
                              : p.model.GetView(object) ? static_cast<TDbObj *>(p.model.GetView(object))
                              : p.model.GetTrigger(object) ? static_cast<TDbObj *>(p.model.GetTrigger(object))
                                                           : p.model.GetProcedure(object);
        // Stops here if the object was not filed, because its links are read next.
        ASSERT_TRUE(o) << row.what;
        QStringList links;
        for (const auto &d : o->DependsOn)
            links << LinkText(*d);
        EXPECT_EQ(links.join(QStringLiteral(", ")).toStdString(), row.uses) << row.what;
    }
}

TEST(dbcIbExParserTest, NewInAProcedureIsAnErrorNamingIt)
{
    Parse p;
    // NEW and OLD exist only in triggers. P_GOOD follows the faulty procedure to show that the
    // parser finds the next statement after the error.
    p.Run(QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P_BAD AS BEGIN NEW.PRICE = 1; END^\n"
                         "CREATE PROCEDURE P_GOOD AS BEGIN EXIT; END^"));
    // Exactly one message, so the error must not set off others; the stop also protects the call
    // of first() below.
    ASSERT_EQ(p.Errors().size(), 1);
    EXPECT_EQ(p.Errors().first().toStdString(),
              ":2:44: Procedure P_BAD: NEW./OLD. context variable is not into trigger body.");
    // The same error also reaches the OnErrorMessage handler, once and with the procedure's name
    // in front.
    ASSERT_EQ(p.reported.size(), 1);
    EXPECT_TRUE(p.reported.first().startsWith(QStringLiteral("Procedure P_BAD: NEW./OLD.")));
    // The rest of the script is still read.
    EXPECT_TRUE(p.model.GetProcedure(QStringLiteral("P_GOOD")));
}

TEST(dbcIbExParserTest, AnErrorKeepsLaterSelectsFromNoColumnLinks)
{
    Parse p;
    // The assignment in P_BAD has no right-hand side. What the parser tracks while reading that
    // body must not leak into the next one, or the select in P_LATER would lose its column.
    p.Run(QString::fromUtf8(kLinkSchema)
          + QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P_BAD AS BEGIN X = ; END^\n"
                           "CREATE PROCEDURE P_LATER AS DECLARE N INTEGER; BEGIN SELECT X FROM U INTO :N; END^"));
    EXPECT_EQ(p.Errors().size(), 1) << p.Errors().join(u'\n').toStdString();
    QStringList links;
    for (const auto &d : p.model.GetProcedure(QStringLiteral("P_LATER"))->DependsOn)
        links << LinkText(*d);
    // U.X as well as U: the column is still resolved after the failed body.
    EXPECT_EQ(links.join(QStringLiteral(", ")).toStdString(), "U, U.X");
}

// Bodies can also be parsed singly, from text already held by a model object instead of a script.
// ParseObjBody then makes the links itself, with no call of Link_Depend afterwards.
TEST(dbcIbExParserTest, CatalogueBodiesOneByOne)
{
    Parse p;
    p.Run(QString::fromUtf8(kLinkSchema));
    // The cast is valid because Parse builds a TIbExParser by default; with bodies set to false it
    // would not be.
    auto &parser = static_cast<TIbExParser &>(*p.parser);
    TPrcData *proc = p.model.GetProcedure(QStringLiteral("P_OTHER"));
    // The new body replaces one that held only SUSPEND and so had no links. OX is an output
    // parameter of P_OTHER, so of the two names only Y may turn into a column link.
    proc->Body = QStringLiteral("BEGIN FOR SELECT Y FROM U INTO :OX DO SUSPEND; END");
    parser.ParseObjBody(proc);
    TTblData *table = p.model.GetTable(QStringLiteral("T"));
    // A table is an object for which ParseObjBody has no body form. It answers with an error
    // message instead of failing silently.
    table->Body = QStringLiteral("(1)");
    parser.ParseObjBody(table);
    // One error in total, which also shows that the procedure's body before it was read without
    // any.
    ASSERT_EQ(p.parser->MsgManager().GetErrCount(), 1);
    EXPECT_EQ(p.parser->MsgManager().Msg(0).Text.toStdString(), "Body parsing for DB-Obj: (TTblData) not implemented.");
    QStringList links;
    for (const auto &d : proc->DependsOn)
        links << LinkText(*d);
    EXPECT_EQ(links.join(QStringLiteral(", ")).toStdString(), "U, U.Y");
    // The schema script ended with the semicolon as terminator, so the caret is what ParseObjBody
    // leaves. A body contains semicolons and needs another terminator; code that goes on to parse
    // a script should not assume the semicolon is still set.
    EXPECT_EQ(parser.TermStr.toStdString(), "^");
}

TEST(dbcIbExParserTest, ScriptOptionsReachTheModel)
{
    Parse p;
    // Three statements that create no object but set options. They must end up in the model
    // itself, where code that has no access to the parser can read them.
    p.Run(QStringLiteral("SET SQL DIALECT 3;\nSET NAMES gbk;\nCONNECT 'srv:/p.fdb' USER 'ANN' PASSWORD 'pw' ROLE 'R1';"));
    EXPECT_EQ(p.model.IBServerOptions.SQLDialect(), 3);
    // The character set is stored in upper case though the script writes gbk.
    EXPECT_EQ(p.model.IBServerOptions.DBCharSet().toStdString(), "GBK");
    EXPECT_EQ(p.model.ConnectionOptions.DatabaseName.toStdString(), "srv:/p.fdb");
    EXPECT_EQ(p.model.ConnectionOptions.UserName.toStdString(), "ANN");
    EXPECT_EQ(p.model.ConnectionOptions.Password.toStdString(), "pw");
    EXPECT_EQ(p.model.ConnectionOptions.RoleName.toStdString(), "R1");
    // Each parse starts from dialect 1 again.
    p.Run(QStringLiteral("CREATE TABLE T (A INTEGER);"));
    // The second script names no dialect, and the 3 set by the first must not carry over, although
    // model and parser are the same.
    EXPECT_EQ(p.model.IBServerOptions.SQLDialect(), 1);
}

TEST(dbcIbExParserTest, DoubleQuotesMakeANameInDialectThreeOnly)
{
    for (const int dialect : {1, 3}) {
        // No model is needed here: AssignTxt supplies the text and GetSy reads a single symbol
        // from it.
        TIbParser parser;
        parser.IBServerOptions()->SetSQLDialect(TIBSQLDialectType(dialect));
        parser.AssignTxt(QStringLiteral("\"Mixed Case\""));
        parser.GetSy();
        EXPECT_EQ(parser.Sy, dialect == 3 ? sy_Ident : sy_String) << dialect;
        // The text lands in a different member depending on the symbol: IdentStr for a name,
        // StrValue for a string. In both cases the quotes are gone and the case and the blank are
        // kept.
        EXPECT_EQ((dialect == 3 ? parser.IdentStr : parser.StrValue).toStdString(), "Mixed Case");
    }
    Parse p;
    // The dialect has to take effect inside the running script, since a parse begins in dialect 1,
    // where "Goods" would be a string and not a table name.
    p.Run(QStringLiteral("SET SQL DIALECT 3;\nCREATE TABLE \"Goods\" (\"Name\" VARCHAR(10), CODE INTEGER);"));
    ASSERT_TRUE(p.model.GetTable(QStringLiteral("Goods")));
    EXPECT_TRUE(p.model.GetTableField(QStringLiteral("Goods"), QStringLiteral("Name")));
}

TEST(dbcIbExParserTest, ACaretInAStringOrCommentEndsNoBody)
{
    for (const bool bodies : {false, true}) {
        Parse p(bodies);
        // Four carets follow the one that SET TERM introduces, up to the end of the body: in a
        // block comment, in a literal, in a line comment and after END. Just the last may end the
        // procedure.
        p.Run(QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (R VARCHAR(5)) AS\n"
                             "BEGIN /* ^ */ R = '^'; -- ^\n SUSPEND; END^\nSET TERM ; ^\nCREATE TABLE T (A INTEGER);"));
        EXPECT_TRUE(p.Errors().isEmpty()) << p.Errors().join(u'\n').toStdString();
        ASSERT_TRUE(p.model.GetProcedure(QStringLiteral("P")));
        // The body is kept with its comments and starts at BEGIN, without the header. Its lines
        // are joined with carriage return and line feed, although the script was split at plain
        // line feeds.
        EXPECT_EQ(p.model.GetProcedure(QStringLiteral("P"))->Body.toStdString(),
                  "BEGIN /* ^ */ R = '^'; -- ^\r\n SUSPEND; END");
        // Finding T shows that the parser resumed in the right place and that the terminator went
        // back to the semicolon.
        EXPECT_TRUE(p.model.GetTable(QStringLiteral("T")));
    }
}

TEST(dbcIbExParserTest, ASecondPrimaryKeyBecomesUniqueAfterFiveWarnings)
{
    Parse p;
    // The first key is declared on column A, the second as a named table constraint on B, so the
    // clash involves two different ways of writing a key.
    p.Run(QStringLiteral("CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B INTEGER NOT NULL,\n"
                         " CONSTRAINT PK2 PRIMARY KEY (B));"));
    const TMsgManager &m = p.parser->MsgManager();
    EXPECT_EQ(m.GetErrCount(), 0);
    // The conversion is a warning, not an error. With no errors present, the message indexes 0 to
    // 4 are exactly the five warnings: 0 is the headline, 3 the statement as converted and 4 an
    // empty line.
    ASSERT_EQ(m.GetWrnCount(), 5);
    EXPECT_EQ(m.Msg(0).Text.toStdString(), "Duplicate Primary Key, Table: T (convert to Unique)");
    EXPECT_EQ(m.Msg(3).Text.toStdString(), "ALTER TABLE T ADD CONSTRAINT PK2 UNIQUE (B)");
    EXPECT_EQ(m.Msg(4).Text.toStdString(), "");
    TCtrData *kept = p.model.GetConstraint(QStringLiteral("PK2"));
    ASSERT_TRUE(kept);
    // The constraint is not dropped: it stays under its own name PK2 with the changed type.
    EXPECT_EQ(kept->CtType, ctUnique);
}

TEST(dbcIbExParserTest, ZazTablesAreReportedNotFiled)
{
    Parse p;
    // Y is the control beside ZAZ$X: both are reported as created, but only Y is found in the
    // model.
    p.Run(QStringLiteral("CREATE TABLE ZAZ$X (A INTEGER);\nCREATE TABLE Y (A INTEGER);"));
    EXPECT_EQ(p.statements.join(u'|').toStdString(), "stStatement dboTable odbCreate ZAZ$X|stStatement dboTable odbCreate Y");
    EXPECT_FALSE(p.model.GetTable(QStringLiteral("ZAZ$X")));
    EXPECT_TRUE(p.model.GetTable(QStringLiteral("Y")));
}

// The statements of the retail script as the executor receives them.
TEST(dbcIbExParserTest, RetailScriptStatementsAsListed)
{
    Parse p;
    const QString file = TestSupport::SourceFile(QStringLiteral("Template/Scripts/60_RetailAndVIP.sql"));
    p.parser->ScriptName = file;
    p.Run(ReadLines(file).join(u'\n'));
    EXPECT_TRUE(p.Errors().isEmpty());
    // The expected list has one statement per line, in the format built by Parse. Trimming drops
    // the line feed at the end of the file. Should the list be missing, the expected text is empty
    // and the comparison fails. A deliberate change to the script or to that format requires the
    // list to be updated too.
    const QStringList golden = ReadLines(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/DBCompare/parser/60_RetailAndVIP.statements")));
    EXPECT_EQ(p.statements.join(u'\n').toStdString(), golden.join(u'\n').trimmed().toStdString());
}

} // namespace

// A body that opens, fetches and closes a cursor reads cleanly whichever
// version's words the parser holds, also where OPEN, FETCH and CLOSE are
// not reserved and may still name a variable.
TEST(dbcIbExParserTest, CursorStatementsReadUnderEveryVersionsWords)
{
    // The cursor is declared, opened, fetched in a loop that leaves when ROW_COUNT is 0, and
    // closed, so each of the three words occurs at the start of a statement or block.
    const QString script = QStringLiteral(
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P_CURSOR RETURNS (N INTEGER) AS\n"
        "DECLARE C CURSOR FOR (SELECT 1 FROM RDB$DATABASE);\n"
        "BEGIN\n"
        "  OPEN C;\n"
        "  WHILE (1 = 1) DO BEGIN FETCH C INTO :N; IF (ROW_COUNT = 0) THEN LEAVE; SUSPEND; END\n"
        "  CLOSE C;\n"
        "END^\n");
    for (TIBSQLServerVersionType version : {st_FireBird_15, st_FireBird_2x}) {
        Parse p;
        // Replaces the version set by the constructor, and does so before Run, because the words
        // are needed while the script is read.
        p.parser->IBServerOptions()->SetServerVersion(version);
        p.Run(script);
        EXPECT_TRUE(p.Errors().isEmpty()) << version << "\n" << p.Errors().join(u'\n').toStdString();
    }
    // Tried for the older version alone, as the later one reserves these words and a variable
    // could not be called OPEN or FETCH there.
    Parse old;
    old.parser->IBServerOptions()->SetServerVersion(st_FireBird_15);
    // "OPEN = 1" and "FETCH = OPEN" begin just like cursor statements, so the parser has to tell
    // an assignment from OPEN C or FETCH C by what follows the word.
    old.Run(QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P_WORDS AS DECLARE OPEN INTEGER; DECLARE FETCH INTEGER;\n"
                           "BEGIN OPEN = 1; FETCH = OPEN; END^\n"));
    EXPECT_TRUE(old.Errors().isEmpty()) << old.Errors().join(u'\n').toStdString();
}
