#pragma once
// The PostgreSQL script parser: reads PostgreSQL DDL into the schema model
// (schemas, tables with columns and constraints, indexes, views, functions,
// triggers, domains and types, conversions, operators and operator classes,
// comments) and cuts scripts into statements for the executor. Also the
// PostgreSQL reserved words, identifier quoting, the normal form of column
// defaults and dollar quoting of bodies.
//
// Plain identifiers fold to lower case; names in double quotes keep theirs.
// Strings are '...', E'...' (backslashes kept as written) or dollar-quoted
// ($$...$$, $tag$...$tag$). Grammar errors never stop the parser: each is
// collected with line and column, only the first raises OnErrorMessage.

#include "dbcParser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class TCtrData;
class TDbObj;
class TDmnData;
class TFldData;
class TGnrData;
class TPrcData;
class TTblData;
class TTrgData;
class TViwData;

// Symbol codes of the reserved words the grammar asks for; the 93 words
// are numbered from 30 (ALL) to 122 (WHERE) in the order of PGSQLResWords.
enum : int {
    psy_ALL = 30, psy_ARRAY = 35, psy_AS = 36, psy_AUTHORIZATION = 39, psy_ASC = 37, psy_CHECK = 45, psy_COLLATE = 46, psy_COLUMN = 47,
    psy_CONSTRAINT = 48, psy_CREATE = 49, psy_CURRENT_DATE = 51, psy_CURRENT_USER = 55, psy_DEFAULT = 56,
    psy_DEFERRABLE = 57, psy_DESC = 58, psy_END = 62, psy_FALSE = 64, psy_FOR = 65, psy_FOREIGN = 66, psy_FROM = 68, psy_FULL = 69,
    psy_GRANT = 70, psy_IN = 74, psy_INITIALLY = 75, psy_INTO = 78, psy_IS = 79, psy_JOIN = 81, psy_NOT = 90,
    psy_NULL = 92, psy_ON = 96, psy_ONLY = 97, psy_OR = 98, psy_PRIMARY = 103, psy_REFERENCES = 104,
    psy_SELECT = 106, psy_TABLE = 111, psy_TO = 113, psy_TRUE = 115, psy_UNIQUE = 117, psy_USING = 119,
    psy_WHEN = 121, psy_WHERE = 122
};

// The 93 reserved words in table order.
extern const std::vector<TParserWord> PGSQLResWords;

// The code of Word (compared in upper case) among the 93 words; 1
// (identifier) for any other word.
int PGSQLSymbolByResWord(const QString &Word);
// Name in double quotes when it is not a plain lower-case identifier (a..z
// or "_" first, then also digits and "$") or is a reserved word; inner
// double quotes are doubled. An empty name stays empty.
QString PGSQLQuoteIdent(const QString &Name);
// The normal form of a column default as the catalogue and scripts write
// it (exact, case-sensitive): "now()" is "current_timestamp", "''::text"
// is "''" and so on; any other text comes back unchanged.
QString PGReplaceDefault(const QString &Value);
// The sequence a default nextval('name') or nextval('name'::regclass) draws
// from: the name without its schema, without double quotes (a bare name in
// lower case); empty for any other default.
QString PGNextvalSequence(const QString &Default);
// Whether Sequence, owned by Column of Table and drawn from by its
// default, is what serial (bigserial) makes: an integer (bigint) column
// that is not null, a sequence of the column's type named
// <table>_<column>_seq with the server's own options. Any other such
// sequence is a sequence of its own and the column keeps its default.
bool PGIsSerialSequence(const TFldData &Column, const QString &Table, const TGnrData &Sequence);
// Body between dollar quotes whose tag does not occur in it: "$$" when
// free, else the first free "$q1$", "$q2$"...
QString PGDollarQuote(const QString &Body);

class TPGSQLParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TPGSQLParser(TCustomObjs *Objs = nullptr);
    ~TPGSQLParser() override;

    const char *ClassName() const override { return "TPGSQLParser"; }

    // The object whose stored definition is being read; none otherwise.
    TDbObj *ParsedObj = nullptr;
    // The parts of the last identifier read by Obj_Ident.
    QString IdentSchema;
    QString IdentName;
    QString IdentField;
    // What the current statement is reported as.
    TStatType StmtType = stStatement;
    QString StmtObjName;
    TDbObject StmtObjType = dboUnknown;
    TDbOperation StmtOperation = odbUnknown;
    QString StmtOwnName;
    // SET DEFAULT_WITH_OIDS; cleared when a text is parsed.
    bool DefaultWithOids = false;
    // What the last OnAddStatement answered.
    TStatement *LastStatement = nullptr;

    QString GetStr() override;
    void DoGetSy() override;
    void DoAfterGetSy() override;
    void BuildResWords() override;
    // Makes sure the container holds the schema "public" first.
    void ParseScript(const QStringList &Lines, TCustomObjs *aObjs) override;
    void ParseText() override;
    // With ParsedObj set: the object's name as prefix, and the message kept
    // with the object when no script is being read.
    void ErrMsg(const QString &Msg) override;
    // Then links types, conversions, operators and operator classes to the
    // functions (and operators) they name.
    void Link_Depend() override;
    QString QuoteIdent(const QString &Name) const override { return PGSQLQuoteIdent(Name); }

    // Reads the definition stored in Obj (a trigger: CREATE TRIGGER ...)
    // into it.
    void ParseObjText(TDbObj *Obj);

    void StatementCreate();
    // At a kind the parser does not read after CREATE (a materialized view,
    // a rule, an extension ...): names the object as the catalogue reader
    // does and passes the statement. False, reading nothing, otherwise.
    bool SkipNotRead();
    void StatementAlter();
    void StatementDrop();
    void ParseTable(TTblData *Table);
    // CREATE SEQUENCE (Alter false) or ALTER SEQUENCE, at SEQUENCE.
    void ParseSequence(bool Alter);
    void ParseSequenceOptions(TGnrData *Sequence, bool &NoMin, bool &NoMax, bool NoOwner);
    QString ParsePartitionBound();
    void ParsePartitionBy(TTblData *Table);
    // At a word that starts a sequence option (INCREMENT, START ...).
    bool IsSequenceOption() const;
    // ALTER TABLE ... ALTER [COLUMN]: Table is the table of the model, none
    // when the script has not made it.
    void ParseAlterColumn(TTblData *Table);
    // A column, parameter or domain type; Owner is a table, view, domain,
    // function or none.
    TFldData *ParseField(TDbObj *Owner);
    void ParsePrimaryKey(TTblData *Table, TFldData *Field, TCtrData *Ctr);
    void ParseUnique(TTblData *Table, TCtrData *Ctr);
    void ParseForeignKey(TTblData *Table, TCtrData *Ctr);
    // File false: the clause is read and the constraint dropped (a
    // REFERENCES clause on what is no table).
    void ParseReferences(TTblData *Table, TCtrData *Ctr, bool File = true);
    void ParseCheck(TTblData *Table, TCtrData *Ctr);
    QString SkipClause();
    QString DescribedName(const QString &Schema, const QString &Name) const;
    void NotReadExclusion(TTblData *Table, const QString &Name);
    void ParseConstraint(TTblData *Table);
    void ParseKey(TTblData *Table);
    void ParseFKAction(TCtrData *Ctr);
    // "(" name {, name} ")".
    QStringList ParseIdxFlds();
    // CREATE INDEX, into Into when given (an index the catalogue reader
    // re-reads from its definition), else into a new index of the model.
    void ParseIndex(TTblData *Table, class TIdxData *Into = nullptr);
    void ParseIndexKeys(class TIdxData *Idx);
    void ParseView(TViwData *View);
    void ParseFunc(TPrcData *Func, bool NoKeep);
    void ParseAlterFunc();
    void ParseParams(TPrcData *Func, bool Keep);
    void ParseTrigger(TTrgData *Trigger);
    void ParseComment();
    void ParseType();
    void ParseDomain();
    // ALTER DOMAIN: one change of the domain the script made.
    void ParseAlterDomain(TDmnData *Domain);
    // The domain or type a CREATE statement names (at its name): the one the
    // side holds, which the statement alters, or a new one it creates, named
    // and not yet filed; the statement's kind, operation and name set.
    TDmnData *StatementDomain(bool &IsNew);
    void ParseConversion(bool IsDefault);
    void ParseOperator();
    void ParseOpClass(const QString &Schema);
    void ParseAlterOperator();
    void ParseAlterOpClass();
    void ParseGrant();
    void ParseRevoke();
    void ParseSet();
    void ParseBeginTransaction();
    void ParseOwner(TDbObj *Obj);
    void Obj_Ident(TDbObject Kind);
    void ObjIdent(QString &Schema, QString &Name);
    // An operator name read character by character; the symbol after it is
    // read.
    QString GetOperatorName();
    QString ExtractDefaultValue();

private:
    // Within ALTER TABLE: a check or foreign key added NOT VALID stays so
    // (CREATE TABLE validates it all the same).
    bool m_altering = false;
    struct OwnedSequence
    {
        QString Sequence;
        QString Table;
        QString Column;
    };
    void ParsePrivileges(bool Grant);
    // At GENERATED after a column's type: an identity or a stored generated
    // column.
    void ParseGenerated(TFldData *Fld);
    // At TYPE of ALTER COLUMN.
    void ParseAlterColumnType(TFldData *Fld);
    // At "(": the text up to its ")" with both, read token by token; the
    // symbol after it is read.
    QString ReadParenthesized();
    // [IF [NOT] EXISTS]
    void SkipIfExists();
    // The word after the current symbol is Word (in any case).
    bool IsNextWord(const QString &Word) const;
    // An optional sign and an integer, as written.
    QString ReadSignedInteger();
    // After the script: sequences owned by their serial columns.
    void ResolveOwnedSequences();
    std::vector<OwnedSequence> m_ownedSequences;
    // Files Obj in the container; frees it when the container has its key
    // already or there is no container.
    bool FileObj(TDbObj *Obj);
    void FileCtr(TCtrData *Ctr, const char *LogText);
    QString ReadIdentPart();
    // The type of Fld from the current symbol on (or from FirstWord, already
    // read): name, size, time zone,
    // character set, collation, array bounds.
    void ParseFieldType(TFldData *Fld, const QString &FirstWord = QString());
    // Column constraints after the type: CHECK, DEFAULT, [NOT] NULL,
    // PRIMARY KEY, UNIQUE, REFERENCES.
    void ParseFieldConstraints(TFldData *Fld, TDbObj *Owner);
    // The parameter list of a temporary function (for look-ups), read when
    // "(" is the current symbol.
    QString FunctionKey(const QString &Schema, const QString &Name, bool ReadParams);
    void SkipToTerm();
    void SkipBlanksAndComments();
    // A type name as written in option lists: words, a schema, "[]".
    QString ReadTypeName();
    TTblData *FindTable(const QString &Name) const;
};
