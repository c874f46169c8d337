#pragma once
// The DB2 script parser: reads DB2 DDL into the schema model (tables with
// their columns, identity and generated columns, constraints added by ALTER
// TABLE, indexes, views and triggers) and reads without storing table
// spaces, aliases, schemas, CONNECT and GRANT USE OF TABLESPACE. SET CURRENT
// SCHEMA and SET CURRENT PATH set the container's current schema and path.
// It fills the model only: no statement is reported through OnAddStatement,
// so an executor that loads a DB2 script gets an empty statement list.
// Also the DB2 reserved words and identifier quoting.
//
// Plain identifiers fold to upper case; names in double quotes keep theirs.
// Grammar errors never stop the parser: each is collected with line and
// column, only the first raises OnErrorMessage.

#include "dbcParser.h"

#include <QtCore/QString>

class TCtrData;
class TDbObj;
class TDB2ServerOptions;
class TFldData;
class TFldList;
class TTblData;
class TTrgData;
class TViwData;

// Symbol codes of the 82 reserved words, numbered from 30 (ADD) to 110
// (YEARS) in the order of DB2ResWords; CHAR and CHARACTER share one code.
enum : int {
    dsy_ADD = 30, dsy_AFTER = 31, dsy_ALIAS = 32, dsy_ALLOW = 33, dsy_ALTER = 34, dsy_AS = 35,
    dsy_AUTHORIZATION = 36, dsy_BEFORE = 37, dsy_BUFFERPOOL = 38, dsy_BY = 39, dsy_CACHE = 40, dsy_CAPTURE = 41,
    dsy_CARDINALITY = 42, dsy_CHAR = 43, dsy_CHECK = 44, dsy_CLUSTER = 45, dsy_CONNECT = 46, dsy_COMMIT = 47,
    dsy_CONSTRAINT = 48, dsy_CREATE = 49, dsy_CURRENT = 50, dsy_DATA = 51, dsy_DATABASE = 52, dsy_DB2SQL = 53,
    dsy_DEFAULT = 54, dsy_DELETE = 55, dsy_DISALLOW = 56, dsy_DOUBLE = 57, dsy_EACH = 58, dsy_FILE = 59,
    dsy_FOR = 60, dsy_FOREIGN = 61, dsy_GENERATED = 62, dsy_GRANT = 63, dsy_GROUP = 64, dsy_GRAPHIC = 65,
    dsy_IDENTITY = 66, dsy_IN = 67, dsy_INCREMENT = 68, dsy_INDEX = 69, dsy_INSERT = 70, dsy_KEY = 71,
    dsy_LONG = 72, dsy_MODE = 73, dsy_NEW = 74, dsy_NEW_TABLE = 75, dsy_NO = 76, dsy_NOT = 77,
    dsy_NULL = 78, dsy_OF = 79, dsy_OLD = 80, dsy_OLD_TABLE = 81, dsy_ON = 82, dsy_OPTIMIZATION = 83,
    dsy_OPTION = 84, dsy_PARTITION = 85, dsy_PATH = 86, dsy_PRIMARY = 87, dsy_RECOVERY = 88, dsy_REFERENCES = 89,
    dsy_REFERENCING = 90, dsy_RESET = 91, dsy_RESTRICT = 92, dsy_ROW = 93, dsy_SCHEMA = 94, dsy_SELECT = 95,
    dsy_SET = 96, dsy_START = 97, dsy_SYSTEM = 98, dsy_TABLE = 99, dsy_TABLESPACE = 100, dsy_TO = 101,
    dsy_TRIGGER = 102, dsy_UNIQUE = 103, dsy_UPDATE = 104, dsy_USER = 105, dsy_USING = 106, dsy_VIEW = 107,
    dsy_WHEN = 108, dsy_WITH = 109, dsy_YEARS = 110
};

// The 82 reserved words in table order.
extern const std::vector<TParserWord> DB2ResWords;

// The code of Word (compared in upper case) among the 82 words, the first
// match in table order; 1 (identifier) for any other word.
int DB2SymbolByResWord(const QString &Word);
// Name in double quotes when it is a reserved word, does not start with an
// upper-case letter A..Z, or holds a character other than an upper-case
// letter, a digit, "_", "$", "#" or "@"; inner double quotes are doubled. An
// empty name stays empty.
QString DB2QuoteIdent(const QString &Name);
// A text of 80 characters or more with its line breaks made blanks and cut
// at blanks into lines of at most 79 characters (a longer run without a
// blank stays whole), joined by CR LF; a shorter text comes back unchanged.
QString DB2FormatBody(const QString &S);

class TDB2Parser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TDB2Parser(TCustomObjs *Objs = nullptr);
    ~TDB2Parser() override;

    const char *ClassName() const override { return "TDB2Parser"; }

    // The parts of the last name read by Obj_Ident.
    QString IdentSchema;
    QString IdentName;
    QString IdentField;

    TDB2ServerOptions *GetDB2ServerOptions() const;

    void DoAfterGetSy() override;
    void BuildResWords() override;
    void ParseText() override;
    // While a stored text is read: the object's kind and name in front, and
    // the message kept with the object when no script is being read.
    void ErrMsg(const QString &Msg) override;
    QString QuoteIdent(const QString &Name) const override { return DB2QuoteIdent(Name); }

    // Reads the stored definition text of a view or trigger into it;
    // nothing for another kind or an empty text.
    void ParseObjText(TDbObj *Obj);

    void StatementCreate();
    void StatementAlter();
    void StatementConnect();
    void StatementSet();
    void StatementGrant();
    void StatementAlterTableSpace();
    void ParseTable();
    // A column of Parent (a table gets it appended; otherwise it is read and
    // dropped).
    void ParseField(TDbObj *Parent);
    void ParseDataType(TFldData *Fld);
    void ParseConstraint(TCtrData *Ctr);
    void ParseCtr(TCtrData *Ctr);
    void ParseAlterTable();
    // After ALTER TABLE ... ALTER, and after ALTER TABLE ... DROP: Table is
    // the altered table of the model, none when the script has not made it.
    void ParseAlterColumn(TTblData *Table);
    void ParseDropColumn(TTblData *Table);
    void StatementDrop();
    void ParseIndex();
    // Viw / Trg: the object whose stored text is read; none for a script.
    void ParseView(TViwData *Viw);
    void ParseTrigger(TTrgData *Trg);
    void ParseTableSpace();
    void TableSpaceParams();
    void ParseAlias();
    void ParseSchema();
    // ["("] name [ASC|DESC] {, ...} [")"] into List (owned by Owner); read
    // and dropped without a list.
    void IndexFields(TFldList *List, TDbObj *Owner = nullptr);
    // The same, the names only.
    QStringList IndexFieldNames();
    void Obj_Ident(TDbObject Kind);

private:
    QString ReadNamePart();
    // The schema of an object named by the last Obj_Ident.
    QString IdentSchemaOrCurrent() const;
    // At a kind the parser does not read after CREATE (a sequence, a
    // routine, an alias ...): names the object in the container and passes
    // the statement. False, reading nothing, at any other word.
    bool SkipNotRead();
    // At WITH DEFAULT or DEFAULT: the column's default.
    void ReadDefault(TFldData *Fld);
    // Files Obj in the container; frees it when the container has its key
    // already or there is none.
    bool FileObj(TDbObj *Obj);
    // The current symbol's text as written.
    QString SymbolText() const;
    bool HasWordText() const;
    QString SymbolName() const;
    void SkipBlanksAndComments();

    TDbObj *m_current = nullptr;
};
