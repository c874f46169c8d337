#pragma once
// The Oracle script parser: reads Oracle DDL and SQL*Plus scripts into the
// schema model (tables with their physical attributes, columns,
// constraints, indexes, views, triggers, procedures, functions, packages,
// sequences, object types, roles and grants), cuts scripts into statements
// for the executor, and re-reads the DDL the catalogue extractor fetched
// for an object into that object. Also the Oracle reserved words and
// identifier quoting.
//
// Statements end at ";" or, for PL/SQL blocks, at a line that begins with
// "/" or "."; REM/REMARK and "--" lines are comments. Plain identifiers are
// upper-cased; dotted names read as one symbol; a name in double quotes
// keeps its case (of a dotted name whose parts are quoted, only the last
// part is kept). Grammar errors never stop the parser: each is collected
// with line and column, only the first raises OnErrorMessage.

#include "dbcComp_Ctr.h"
#include "dbcParser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class TCtrData;
class TDbObj;
class TDmnData;
class TFldData;
class TFldList;
class TGntData;
class TIdxData;
class TPkgData;
class TPrcData;
class TTblData;
class TTrgData;
class TViwData;

// Symbol codes of the reserved words the grammar asks for; the 112 words
// are numbered from 30 (ACCESS) to 141 (WITH) in the order of OracleResWords.
enum : int {
    osy_RENAME = 106, osy_ADD = 31, osy_ALL = 32, osy_ALTER = 33, osy_AS = 37, osy_ASC = 38, osy_BY = 41, osy_CHAR = 42,
    osy_CHECK = 43, osy_CLUSTER = 44, osy_COLUMN = 45, osy_COMMENT = 46, osy_COMPRESS = 47, osy_CONNECT = 48,
    osy_CREATE = 49, osy_DATE = 51, osy_DECIMAL = 52, osy_DEFAULT = 53, osy_DELETE = 54, osy_DESC = 55,
    osy_DROP = 57, osy_FLOAT = 62, osy_FOR = 63, osy_FROM = 64, osy_GRANT = 65, osy_IDENTIFIER = 68,
    osy_IMMEDIATE = 69, osy_INCREMENT = 71, osy_INDEX = 72, osy_INSERT = 74, osy_INTEGER = 75, osy_INTO = 77,
    osy_IS = 78, osy_LONG = 82, osy_MODIFY = 86, osy_NOCOMPRESS = 88, osy_NOT = 89, osy_NULL = 92,
    osy_NUMBER = 93, osy_OF = 94, osy_ON = 96, osy_OR = 99, osy_ORDER = 100, osy_PCTFREE = 101,
    osy_PUBLIC = 104, osy_RAW = 105, osy_REVOKE = 108, osy_ROW = 109, osy_ROWID = 110, osy_ROWS = 113,
    osy_START = 114, osy_SELECT = 115, osy_SESSION = 116, osy_SET = 117, osy_SMALLINT = 120,
    osy_SYNONYM = 123, osy_SYSDATE = 124, osy_TABLE = 125, osy_TO = 127, osy_TRIGGER = 128, osy_UID = 129,
    osy_UNIQUE = 131, osy_UPDATE = 132, osy_USER = 133, osy_VALIDATE = 134, osy_VARCHAR = 136,
    osy_VARCHAR2 = 137, osy_VIEW = 138, osy_WHENEVER = 139, osy_WITH = 141
};

// The 112 reserved words in table order.
extern const std::vector<TParserWord> OracleResWords;

// Name in double quotes when it is not empty and is a reserved word (any
// case), does not start with A..Z, or holds a character other than A..Z,
// 0..9, "_", "$" and "#"; inner double quotes are doubled.
QString OracleQuoteIdent(const QString &Name);

class TOracleParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TOracleParser(TCustomObjs *Objs = nullptr);
    ~TOracleParser() override;

    const char *ClassName() const override { return "TOracleParser"; }

    // What the current statement is reported as.
    TStatType StmtType = stStatement;
    TDbObject StmtObjType = dboUnknown;
    TDbOperation StmtOperation = odbUnknown;
    QString StmtObjName;
    // The password of a CONNECT.
    QString StmtOwnName;
    // What the last OnAddStatement answered.
    TStatement *LastStatement = nullptr;
    // The parts of the last name read by Obj_Ident.
    QString IdentSchema;
    QString IdentName;
    QString IdentField;
    // The object whose stored DDL ParseObjText is reading; none otherwise.
    TDbObj *ParsedObj = nullptr;

    void TestSy(int Code) override;
    void DoGetSy() override;
    bool SkipText() override;
    void BuildResWords() override;
    // Then links the dependencies.
    void ParseScript(const QStringList &Lines, TCustomObjs *aObjs) override;
    void ParseText() override;
    // With ParsedObj set: the object's kind and name in front, and the
    // message kept with the object when no script is being read.
    void ErrMsg(const QString &Msg) override;
    // Then links types to their supertypes and attribute, element and
    // column types, and tables to their object types.
    void Link_Depend() override;
    QString QuoteIdent(const QString &Name) const override { return OracleQuoteIdent(Name); }

    // Reads the DDL stored in Obj's ObjText into Obj (a package only when
    // the text holds its body too). Does not link.
    void ParseObjText(TDbObj *Obj);

    void ParseConnect();
    void ParseCreate();
    void ParseAlter();
    void ParseDrop();
    void ParseComment();
    void ParseGrant();
    void ParseSet();
    void ParseTable(TTblData *Tbl, bool Temporary);
    void ParseTableFields(TTblData *Tbl, const QString &TableName, bool Alter);
    void ParseTableSpace(TTblData *Tbl, TCtrData *Ctr, TIdxData *Idx);
    // A column of Tbl, an attribute of Dmn, or a column appended to List.
    TFldData *ParseField(TTblData *Tbl, TDmnData *Dmn, TFldList *List, bool Alter);
    void ParseDataType(TFldData *Fld, TTblData *Tbl, bool Alter);
    TCtrData *ParseConstraint(const QString &TableName, TFldData *Fld);
    // Takes Ctr over; answers it once filed, none otherwise.
    TCtrData *ParseCtr(TCtrData *Ctr);
    void ParseIndex(bool Unique);
    // "(" name {, name} ")"; each name a new column of List when given.
    void FieldsSeq(TFldList *List);
    void ParseView(TViwData *Viw, bool Force);
    void ParseTrigger(TTrgData *Trg);
    void ParseAlterTrigger();
    void ParseProcedure(TPrcData *Prc);
    void ParseFunction();
    void ParsePackage(TPkgData *Pkg);
    void ParseSequence(bool Alter);
    void ParseType(TDmnData *Dmn);
    void ParseAlterType();
    void ParseTypeDirective(TTypeDirective &Directive);
    void ParseRole();
    void ParseDimension();
    // At a kind the parser does not read after CREATE (a materialized view,
    // a synonym, a database link ...): names the object in the container
    // and passes the statement. False, reading nothing, at any other word.
    bool SkipNotRead();

    // Raw text from Ch up to (not including) the first of Terms (compared
    // in upper case); the reader stands on the term. A term "\r\n/" is no
    // term when "*" follows the slash; a term that ends with "\r\n" also
    // ends the text when only blanks follow its other characters.
    QString ExtractToTerm(const QStringList &Terms);
    void SkipRemComment();
    // The dotted name at the current symbol (already read as one symbol).
    QString ObjIdent();
    void Obj_Ident(TDbObject Kind);
    // a.b.c: schema a, table b, field c; a.b: table a, field b.
    void DecodeIdent(const QString &Name, QString &Schema, QString &Table, QString &Field) const;

protected:
    qint64 GetInt() override;

private:
    void ResetStatement();
    void SkipToTerm();
    // Index (0-based) is the first character of a line or of the text.
    bool AtLineStart(qsizetype Index) const;
    // After the first part of a name: the parts joined to it by points.
    void ReadDottedParts();
    bool IsRemLine() const;
    bool MatchTerm(qsizetype At, const QString &Term) const;
    // The schema and name of the current name symbol: an unquoted dotted
    // name is schema and name; of a quoted one only the last part counts.
    void NameOf(QString &Schema, QString &Name) const;
    // Names Obj after the current name symbol.
    void NameObj(TDbObj *Obj) const;
    // Files Obj in the container; frees it when the container has its key
    // already, there is none, or the statement leaves the model alone.
    // Answers whether it was filed.
    bool FileObj(TDbObj *Obj);
    TTblData *FindTable(const QString &Key) const;
    static QString TableKeyOf(const TTblData *Tbl);
    // A constraint of Type on the table filed under TableKey (with Column
    // as its only column when given).
    TCtrData *NewCtr(TConstraintType Type, const QString &TableKey, const QString &Column = QString());
    QStringList ReadNameList();
    // SQL*Plus commands and anonymous blocks: the statements that start
    // with a word that is no reserved word. False for an unknown word.
    bool ParsePlusCommand();
    // A storage clause: an optional segment name and its parenthesis.
    QString GetNamedExpr();
    void ReadPrecision(TFldData *Fld);
    void ReadLength(TFldData *Fld);
    void ReadDefault(TFldData *Fld);
    // [GENERATED ALWAYS] AS (expression) [VIRTUAL] of a virtual column, or
    // GENERATED ... AS IDENTITY [options] of an identity column.
    void ReadVirtualColumn(TFldData *Fld);
    void ReadSequenceOptions(class TGnrData *g, bool Identity);
    // The text from the current "(" to its matching ")", both included,
    // read token by token; the symbol after it is current afterwards.
    QString ReadParenthesized();
    // The parenthesised keys of CREATE INDEX: columns into the segments,
    // and for a function-based index every key into the index's body.
    void ReadIndexKeys(TIdxData *Idx);
    // Reads the attribute and member list of an object type.
    void ParseTypeMembers(TDmnData *Dmn);
    // Loads a stored DDL text and reads its first symbol.
    void ReadObjText(const QString &Text);
    bool SkipCreateOrReplace();

    // The parts of the current name symbol as written (without quotes).
    QStringList m_nameParts;
    bool m_firstQuoted = false;
    // Set while an ALTER TABLE names a table the model lacks.
    bool m_noModel = false;
    // The statement read is a remark.
    bool m_remark = false;
};
