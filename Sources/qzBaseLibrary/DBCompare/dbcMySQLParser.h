#pragma once
// The MySQL script parser: reads MySQL DDL (above all the CREATE TABLE and
// CREATE VIEW texts that SHOW CREATE TABLE answers, in MySQL's and
// MariaDB's forms) into the schema model, and cuts scripts into statements
// for the executor. Also the MySQL reserved words and identifier quoting.
//
// Identifiers, plain or in back quotes, keep their case unless the
// container's MySQL compare option CaseSensitiveIdentifiers is off; then
// they are upper-cased. Grammar errors never stop the parser: each is
// collected with line and column, only the first raises OnErrorMessage.

#include "dbcParser.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TCtrData;
class TDbObj;
class TFldData;
class TIdxData;
class TTblData;
class TViwData;

// The symbol codes of the MySQL words (synonyms share one).
enum : int {
    msy_INT = 30, msy_TINYINT = 31, msy_SMALLINT = 32, msy_MEDIUMINT = 33, msy_BIGINT = 34, msy_REAL = 35,
    msy_DOUBLE = 36, msy_FLOAT = 37, msy_DECIMAL = 38, msy_NUMERIC = 39, msy_CHAR = 40, msy_VARCHAR = 41,
    msy_DATE = 42, msy_TIME = 43, msy_DATETIME = 44, msy_Charset = 45, msy_TINYBLOB = 46, msy_BLOB = 47,
    msy_MEDIUMBLOB = 48, msy_LONGBLOB = 49, msy_TINYTEXT = 50, msy_TEXT = 51, msy_MEDIUMTEXT = 52,
    msy_LONGTEXT = 53, msy_ENUM = 54, msy_SET = 55, msy_YEAR = 56, msy_PRECISION = 57, msy_UNSIGNED = 58,
    msy_ZEROFILL = 59, msy_NATIONAL = 60, msy_BINARY = 61, msy_NULL = 62, msy_DEFAULT = 63, msy_SPATIAL = 64,
    msy_PRIMARY = 65, msy_KEY = 66, msy_INDEX = 67, msy_FOREIGN = 68, msy_UNIQUE = 69, msy_CREATE = 70,
    msy_DROP = 71, msy_TABLE = 72, msy_IF = 73, msy_NOT = 74, msy_EXISTS = 75, msy_TEMPORARY = 76,
    msy_INSERT = 77, msy_UPDATE = 78, msy_DELETE = 79, msy_SELECT = 80, msy_DATABASE = 81, msy_USE = 82,
    msy_REFERENCES = 83, msy_ALTER = 84, msy_ADD = 85, msy_CONSTRAINT = 86, msy_ON = 87, msy_COLLATE = 88,
    msy_INTO = 89, msy_FROM = 90, msy_CASCADE = 91, msy_RESTRICT = 92, msy_CALL = 93, msy_FULLTEXT = 94,
    msy_REPLACE = 95, msy_OR = 96, msy_SQL = 97, msy_AS = 98
};

// The 74 words in table order.
extern const std::vector<TParserWord> MySQLResWords;

// The code of the first of the 74 words that equals Word upper-cased; 1
// (identifier) for any other word.
int MySQLSymbolByResWord(const QString &Word);
// Name in back quotes when it has lower-case letters, is one of MySQL's
// reserved words or holds a character a plain name cannot (inner back
// quotes doubled); otherwise unchanged.
QString MySQLQuoteIdent(const QString &Name);

class TMySQLParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TMySQLParser(TCustomObjs *Objs = nullptr);
    ~TMySQLParser() override;

    const char *ClassName() const override { return "TMySQLParser"; }

    TMySQLServerOptions MySQLServerOptions;
    // The object whose stored creation text is being read; none otherwise.
    TDbObj *CurObj = nullptr;
    // What the last OnAddStatement answered.
    TStatement *LastStatement = nullptr;

    QString QuoteIdent(const QString &Name) const override { return MySQLQuoteIdent(Name); }
    // Counts the statements reported.
    using TCustomSQLParser::DoAddStatement;
    void DoAddStatement(const QString &aText, TStatType aTyp, const QString &aObjName, TDbObject aObjType,
                        TDbOperation aOperation, const QString &aOwnName, TStatement *&Statement) override;
    void DoGetSy() override;
    bool SkipText() override;
    bool SkipComment() override;
    void BuildResWords() override;
    void ParseText() override;
    // With CurObj set: the object's name as prefix, and the message kept
    // with the object when no script is being read.
    void ErrMsg(const QString &Msg) override;

    // Reads the creation text stored in Obj (a table or a view) into it.
    void ParseObjText(TDbObj *Obj);

    // The constructs; a table or view given is filled, else a new one is
    // made and filed.
    void ParseTable(TTblData *Tbl);
    void ParseTableOptions(TTblData *Tbl);
    // A column definition (the name is the current symbol); the column is
    // appended to Tbl's columns unless Into is given, which is filled.
    TFldData *ParseField(TTblData *Tbl, TFldData *Into = nullptr);
    void ParseEnumValues(TFldData *Fld);
    QString ExtractDefaultValue();
    void ParsePrimaryKey(TTblData *Tbl, const QString &Name);
    void ParseUnique(TTblData *Tbl);
    void ParseKey(TTblData *Tbl, bool Unique, bool FullText, bool Spatial);
    void ParseIndex();
    // "(" column [(length)] [ASC|DESC], ... ")": into Idx, or the names
    // only into Names.
    void ParseIdxFlds(TIdxData *Idx, QStringList *Names);
    void ParseForeignKey(TTblData *Tbl, const QString &Name);
    void ParseReferences(TCtrData *Ctr);
    void ParseConstraint(TTblData *Tbl);
    void ParseView(TViwData *Viw);
    void ParseRoutine();
    void ParseSet();
    void ParsePartitioning(TTblData *Tbl);

private:
    // The trigger names of each group (MySQLTriggerGroup) in their order.
    QHash<QString, QStringList> m_triggerOrder;
    int m_reported = 0;
    // The statement read was CREATE DATABASE.
    bool m_createDatabase = false;
    // The case rule of the container (case-sensitive without one).
    bool CaseSensitive() const;
    QString CaseName(const QString &Name) const;
    // The table Name of the container; none when absent.
    TTblData *FindTable(const QString &Name) const;
    void StatementCreate();
    void StatementAlter();
    void StatementDrop();
    // A name, optionally "db." first: the last part.
    QString ReadName();
    // Passes a parenthesised expression (CHECK clauses, generated columns).
    // A generated column's clause, after its type.
    void ParseGeneratedColumn(TFldData *Fld);
    void SkipParenthesised();
    QString SkipClause();
    void ParseIndexOptions(const QString &Index);
    // CHECK (condition) of Tbl, named Name (may be empty).
    void ParseCheck(TTblData *Tbl, const QString &Name);
    void ReadTermAndNext();
};
