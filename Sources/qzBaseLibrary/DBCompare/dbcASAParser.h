#pragma once
// The SQL Anywhere script parser: reads SQL Anywhere scripts into the schema
// model (tables with their columns, defaults and keys, indexes, procedures
// and functions, triggers, views, user data types, publications with their
// articles, events with their schedules, privileges, descriptions and
// database options), cuts scripts into statements for the executor, and
// re-reads the stored source of a procedure, trigger or view that the
// catalogue extractor fetched. Also the SQL Anywhere reserved words,
// identifier quoting and full names.
//
// Statements end at a line that begins with "go" (any case) followed by a
// blank, a line break or the end; "%" and "//" start line comments besides
// "--" and "/* */". Identifiers keep their letters as written; a text in
// double quotes is always an identifier. Objects have an owner (DBA when
// none is written) instead of a schema; tables, views, procedures,
// triggers and publications are filed under owner + "." + name.
// Procedure, trigger, view and event bodies are kept as text and not read
// further. Grammar errors never stop the parser: each is collected with
// line and column, only the first raises OnErrorMessage.

#include "dbcDBOptions.h"
#include "dbcParser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class TCtrData;
class TDbObj;
class TEvtData;
class TEvtSdlData;
class TFldData;
class TFldList;
class TPrcData;
class TTblData;
class TTrgData;
class TViwData;

// Symbol codes of the reserved words, numbered from 30 in the order of
// ASAResWords; synonyms (CHAR/CHARACTER, DEC/DECIMAL, EXEC/EXECUTE,
// INT/INTEGER, PROC/PROCEDURE, TRAN/TRANSACTION, UNIQUE/UNIQUEIDENTIFIER)
// share one code.
enum : int {
    asy_ADD = 30, asy_ALL = 31, asy_ALTER = 32, asy_AND = 33, asy_ANY = 34, asy_AS = 35, asy_ASC = 36,
    asy_BEGIN = 37, asy_BETWEEN = 38, asy_BIGINT = 39, asy_BINARY = 40, asy_BIT = 41, asy_BY = 42, asy_CALL = 43,
    asy_CASCADE = 44, asy_CHAR = 45, asy_CHECK = 46, asy_CLOSE = 47, asy_COMMENT = 48, asy_COMMIT = 49,
    asy_CONNECT = 50, asy_CONSTRAINT = 51, asy_CREATE = 52, asy_CURRENT = 53, asy_CURRENT_TIMESTAMP = 54,
    asy_CURRENT_USER = 55, asy_DATE = 56, asy_DBSPACE = 57, asy_DEC = 58, asy_DECLARE = 59, asy_DEFAULT = 60,
    asy_DELETE = 61, asy_DESC = 62, asy_DOUBLE = 63, asy_DROP = 64, asy_ENCRYPTED = 65, asy_END = 66,
    asy_EXCEPTION = 67, asy_EXEC = 68, asy_FLOAT = 69, asy_FOR = 70, asy_FOREIGN = 71, asy_FROM = 72,
    asy_GRANT = 73, asy_GROUP = 74, asy_IDENTIFIED = 75, asy_IF = 76, asy_IN = 77, asy_INDEX = 78, asy_INOUT = 79,
    asy_INSERT = 80, asy_INT = 81, asy_INTO = 82, asy_IS = 83, asy_KEY = 84, asy_LONG = 85, asy_MEMBERSHIP = 86,
    asy_MESSAGE = 87, asy_MODE = 88, asy_MODIFY = 89, asy_NATURAL = 90, asy_NO = 91, asy_NOT = 92,
    asy_NOTIFY = 93, asy_NULL = 94, asy_NUMERIC = 95, asy_OF = 96, asy_OFF = 97, asy_ON = 98, asy_OPEN = 99,
    asy_OPTION = 100, asy_OPTIONS = 101, asy_OR = 102, asy_ORDER = 103, asy_OUT = 104, asy_OUTER = 105,
    asy_PRECISION = 106, asy_PRIMARY = 107, asy_PRIVILEGES = 108, asy_PROC = 109, asy_PUBLICATION = 110,
    asy_REAL = 111, asy_REFERENCES = 112, asy_REMAME = 113, asy_REMOTE = 114, asy_RESOURCE = 115,
    asy_RESTORE = 116, asy_RESTRICT = 117, asy_REVOKE = 118, asy_SELECT = 119, asy_SET = 120, asy_SETUSER = 121,
    asy_SMALLINT = 122, asy_START = 123, asy_TABLE = 124, asy_TEMPORARY = 125, asy_TIME = 126,
    asy_TIMESTAMP = 127, asy_TINYINT = 128, asy_TO = 129, asy_TRAN = 130, asy_TRIGGER = 131, asy_TRUNCATE = 132,
    asy_UNIQUE = 133, asy_UNKNOWN = 134, asy_UNSIGNED = 135, asy_UPDATE = 136, asy_USER = 137, asy_USING = 138,
    asy_VALUES = 139, asy_VARBINARY = 140, asy_VARCHAR = 141, asy_VARIABLE = 142, asy_VARYING = 143,
    asy_VIEW = 144, asy_WHEN = 145, asy_WITH = 146, asy_WORK = 147
};

// The 125 reserved words in table order.
extern const std::vector<TParserWord> ASAResWords;

// The name in double quotes when it needs them: a reserved word (of the
// parser's table or of the quoting list) in upper case, any other name
// that is no plain identifier (#, $, @, A..Z, a..z or _ first; digits too
// after it) as written. Inner double quotes are not doubled. The version
// does not change the result.
QString ASAQuoteIdent(const QString &Name, TASAServerVersionType Version);
// The code of Word in the reserved-word table (any case); 1 (an
// identifier) for any other word.
int ASASymbolByResWord(const QString &Word, TASAServerVersionType Version = st_ASA9);
// Owner (DBA when empty) + "." + Name: the key tables, views, procedures,
// triggers and publications are filed under.
QString ASAObjFullName(const QString &Owner, const QString &Name);
// What a grant is named by (after "grant "), the same from a script and
// from the catalogue: one name for each privilege, column and grantee,
// "PRIVILEGE[ (column)] on owner.object to grantee[ with grant option]";
// an authority or a membership (empty Object) "AUTHORITY to grantee".
QString ASAGrantName(const QString &Privilege, const QString &Column, const QString &Object, const QString &Grantee,
                     bool GrantOption = false);
// The users every database has (SYS, PUBLIC, DBA, dbo, rs_systabgroup,
// sa_debug, in any case): neither they nor their authorities are named.
bool ASABuiltInUser(const QString &Name);

class TASAParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TASAParser(TCustomObjs *Objs = nullptr);
    ~TASAParser() override;

    const char *ClassName() const override { return "TASAParser"; }

    // The object whose stored source ParseObjText is reading; none
    // otherwise. Decides the prefix of error texts.
    TDbObj *CurrentObj = nullptr;
    // Owner, object and third part of the last dotted name Obj_Ident read.
    QString PartOwner;
    QString PartObject;
    QString PartSub;
    // What the current statement is reported as.
    TStatType StmtType = stStatement;
    QString StmtObjName;
    TDbObject StmtObjType = dboUnknown;
    TDbOperation StmtOperation = odbUnknown;
    QString StmtOwnName;
    // What the last OnAddStatement answered.
    TStatement *StmtRef = nullptr;

    void TestAndGetSy(int Code) override;
    void DoGetSy() override;
    void DoAfterGetSy() override;
    bool CheckTermStr() override;
    bool SkipText() override;
    void BuildResWords() override;
    void ParseText() override;
    // With CurrentObj: the object's kind and name in front, and the message
    // kept with the object when no script is being read.
    void ErrMsg(const QString &Msg) override;
    QString GenTerm() const override { return QStringLiteral("\r\ngo"); }
    QString GenComment(const QString &S) const override { return QStringLiteral("% ") + S; }
    // Links publications to the tables and columns of their articles, then
    // the base's links.
    void Link_Depend() override;
    bool SkipComment() override;
    // Reads at least one symbol, then up to one of Stop.
    int SkipStatement(const TSymSet &Stop) override;
    QString QuoteIdent(const QString &Name) const override { return ASAQuoteIdent(Name, st_ASA9); }

    // Re-reads the stored source text (ObjText) of a procedure, function,
    // trigger or view into Obj; nothing for other objects or an empty text.
    void ParseObjText(TDbObj *Obj);

    // A dotted name into PartOwner, PartObject (and PartSub for triggers,
    // indexes and columns, where T.C gives PartObject T and PartSub C).
    void Obj_Ident(TDbObject Kind);
    // The same, naming Obj after it (owner only when written).
    void Obj_Ident(TDbObj *Obj);
    // Up to three parts; one is the name, two owner and name, a third
    // replaces the name. With DefaultOwner an empty owner becomes DBA.
    void GetObjName(QString &Owner, QString &Name, QString &FullName, bool DefaultOwner);
    // "(" entry {, entry} ")" with ASC or DESC after an entry; each entry a
    // new column of List (belonging to Owner) and a name of Names when
    // given.
    void IdxFieldsList(TDbObj *Owner, TFldList *List, QStringList *Names = nullptr);
    // The default value at the current symbol as text.
    QString GetDefaultValue();

    // At CREATE or ALTER of a kind of object the parser does not read
    // (a sequence, a materialized view, a proxy table ...): names the
    // object in the container and passes the statement. False, reading
    // nothing, at any other word.
    bool SkipNotRead();
    void ParseCreate();
    void ParseAlter();
    void ParseDrop();
    void ParseTable(bool GlobalTemporary);
    std::unique_ptr<TFldData> ParseField(TDbObj *Owner);
    void ParseDataType(TFldData *Fld);
    void GetCharDef(TFldData *Fld);
    void ParseFieldDesc(TFldData *Fld);
    void ParsePKey(TTblData *Table, const QString &TableName, TFldData *Column);
    void ParseFKey(TTblData *Table, const QString &TableName, TCtrData *Ctr);
    void ParseCheck(TTblData *Table, TCtrData *Ctr);
    // REFERENCES table [(columns)] and the key's actions into Ctr.
    void ParseReferences(TCtrData *Ctr);
    // A table element or ALTER TABLE ADD: [CONSTRAINT name] PRIMARY KEY,
    // FOREIGN KEY, UNIQUE or CHECK, filed for Table (TableName when the
    // table is unknown).
    void ParseTableConstraint(TTblData *Table, const QString &TableName);
    // UNIQUE [CLUSTERED]: a new unique constraint called Name, of no table
    // yet.
    TCtrData *ReadUnique(const QString &Name);
    // [CONSTRAINT name] PRIMARY KEY, UNIQUE, REFERENCES or CHECK after a
    // column's type.
    void ParseColumnConstraint(TFldData *Fld);
    void ParseIndex(bool Unique);

    void ParseProc(TPrcData *Prc, bool IsProcedure, bool IsAlter);
    void ParseParams(TPrcData *Prc);
    // The text from the character after Ch up to the line break before a
    // line that begins with the terminator word, or the end. Where no
    // terminator line follows (a script of statements ending with ";"),
    // and for OneStatement (a view's query) always, the text ends before
    // the statement's ";".
    QString ExtractToTerm(bool OneStatement = false);
    void ParseTrigger(TTrgData *Trg);
    void ParseView(TViwData *Viw);
    void StatementCreateDomain();
    void ParsePublication();
    void StatementCreateEvent();
    // A new schedule of Evt (not yet in its list).
    std::unique_ptr<TEvtSdlData> EventScheduleSpec(TEvtData *Evt);
    void StatementAlterEvent();
    // GRANT names what it grants (NotRead); REVOKE (Revoke) takes the
    // names of what it takes back away again: a user with CONNECT, and
    // with the user what was granted to it.
    void ParseGrant(bool Revoke);
    void ParseComment();
    void ParseSet();
    void ParseConnect();

private:
    void ResetStatement();
    // Files Obj in the container; one whose key is taken already is kept
    // by the parser (so that the statement can go on filling it) and freed
    // with it. Answers whether it was filed.
    bool FileObj(TDbObj *Obj);
    // Takes a table filed by FileObj out of the container again (kept
    // until the parser goes).
    void ForgetTable(TTblData *Table);
    // Keeps an object that is not filed until the parser goes.
    void KeepScratch(TDbObj *Obj);
    // One part of a dotted name; false (and an error) when none stands.
    bool ReadNamePart(QString &Part);
    // The text from From (0-based) up to the line break before the next
    // terminator line, or the end; the reader is left on that line break.
    // The statement's ";" ends it as ExtractToTerm says; the reader is then
    // left on the ";".
    QString ExtractText(qsizetype From, bool OneStatement = false);
    // The index of the ";" that ends the statement whose text begins at
    // From, before Limit; -1 for none.
    qsizetype FindStatementEnd(qsizetype From, qsizetype Limit) const;
    // A body that begins at the current symbol and runs to the terminator:
    // trimmed, without a final ";", line breaks made CR LF. Empty when the
    // current symbol ends the statement.
    QString ReadBody();
    // Reads the next symbol, a password, without showing it in the symbol
    // log.
    void ReadSecretSymbol();
    // Forgets the password just read and reads the symbol after it.
    void PassSecret();
    // Moves the reader back so that Ch is the character at Index (1-based)
    // of the current line.
    void ReadFrom(int Index);

    std::vector<std::unique_ptr<TDbObj>> m_scratch;
    // The name written before the PRIMARY KEY ParsePKey reads next.
    QString m_keyName;
};
