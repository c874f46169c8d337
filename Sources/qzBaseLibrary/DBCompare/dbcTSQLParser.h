#pragma once
// The Transact-SQL reading that the Microsoft SQL Server and Adaptive Server
// Enterprise script parsers share: the word table and symbol codes, the
// tokenizer (batches ended by a line "GO", bracketed and "#" names, N'...'
// and 0x... constants, labels, nested block comments), the readers of
// multi-part names, and the query and expression grammar that records which
// tables, views, procedures and functions the object being read uses.
//
// Names are kept as written; the container finds and compares them as the
// server does (dbcCustomObjs.h).
//
// A dialect parser derives from TTSQLParser, supplies its statement set and
// its data types, and may change the hooks marked below
// (the letters allowed in names, the test after "GO").

#include "dbcParser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class TDbObj;
class TFldData;

// Symbol codes of the Transact-SQL words (synonyms share one) and of the
// symbols no identifier can spell.
enum : int {
    tsy_ADD = 30, tsy_ALL = 31, tsy_ALTER = 32, tsy_AND = 33, tsy_ANY = 34, tsy_AS = 35, tsy_ASC = 36,
    tsy_AUTHORIZATION = 37, tsy_BACKUP = 38, tsy_BEGIN = 39, tsy_BETWEEN = 40, tsy_BREAK = 41,
    tsy_BROWSE = 42, tsy_BULK = 43, tsy_BY = 44, tsy_CASCADE = 45, tsy_CASE = 46, tsy_CHECK = 47,
    tsy_CHECKPOINT = 48, tsy_CLOSE = 49, tsy_CLUSTERED = 50, tsy_COALESCE = 51, tsy_COLLATE = 52,
    tsy_COLUMN = 53, tsy_COMMIT = 54, tsy_COMPUTE = 55, tsy_CONSTRAINT = 56, tsy_CONTAINS = 57,
    tsy_CONTAINSTABLE = 58, tsy_CONTINUE = 59, tsy_CONVERT = 60, tsy_CREATE = 61, tsy_CROSS = 62,
    tsy_CURRENT = 63, tsy_CURRENT_DATE = 64, tsy_CURRENT_TIME = 65, tsy_CURRENT_TIMESTAMP = 66,
    tsy_CURRENT_USER = 67, tsy_CURSOR = 68, tsy_DATABASE = 69, tsy_DBCC = 70, tsy_DEALLOCATE = 71,
    tsy_DECLARE = 72, tsy_DEFAULT = 73, tsy_DELETE = 74, tsy_DENY = 75, tsy_DESC = 76, tsy_DISK = 77,
    tsy_DISTINCT = 78, tsy_DISTRIBUTED = 79, tsy_DOUBLE = 80, tsy_DROP = 81, tsy_DUMP = 82, tsy_ELSE = 83,
    tsy_END = 84, tsy_ERRLVL = 85, tsy_ESCAPE = 86, tsy_EXCEPT = 87, tsy_EXEC = 88, tsy_EXISTS = 89,
    tsy_EXIT = 90, tsy_FETCH = 91, tsy_FILE = 92, tsy_FILLFACTOR = 93, tsy_FOR = 94, tsy_FOREIGN = 95,
    tsy_FREETEXT = 96, tsy_FREETEXTTABLE = 97, tsy_FROM = 98, tsy_FULL = 99, tsy_FUNCTION = 100,
    tsy_GOTO = 101, tsy_GRANT = 102, tsy_GROUP = 103, tsy_HAVING = 104, tsy_HOLDLOCK = 105,
    tsy_IDENTITY = 106, tsy_IDENTITY_INSERT = 107, tsy_IDENTITYCOL = 108, tsy_IF = 109, tsy_IN = 110,
    tsy_INDEX = 111, tsy_INNER = 112, tsy_INSERT = 113, tsy_INTERSECT = 114, tsy_INTO = 115, tsy_IS = 116,
    tsy_JOIN = 117, tsy_KEY = 118, tsy_KILL = 119, tsy_LEFT = 120, tsy_LIKE = 121, tsy_LINENO = 122,
    tsy_LOAD = 123, tsy_NATIONAL = 124, tsy_NOCHECK = 125, tsy_NONCLUSTERED = 126, tsy_NOT = 127,
    tsy_NULL = 128, tsy_NULLIF = 129, tsy_OF = 130, tsy_OFF = 131, tsy_OFFSETS = 132, tsy_ON = 133,
    tsy_OPEN = 134, tsy_OPENDATASOURCE = 135, tsy_OPENQUERY = 136, tsy_OPENROWSET = 137, tsy_OPENXML = 138,
    tsy_OPTION = 139, tsy_OR = 140, tsy_ORDER = 141, tsy_OUTER = 142, tsy_OVER = 143, tsy_PERCENT = 144,
    tsy_PLAN = 145, tsy_PRECISION = 146, tsy_PRIMARY = 147, tsy_PRINT = 148, tsy_PROC = 149,
    tsy_PUBLIC = 150, tsy_RAISERROR = 151, tsy_READ = 152, tsy_READTEXT = 153, tsy_RECONFIGURE = 154,
    tsy_REFERENCES = 155, tsy_REPLICATION = 156, tsy_RESTORE = 157, tsy_RESTRICT = 158, tsy_RETURN = 159,
    tsy_REVOKE = 160, tsy_RIGHT = 161, tsy_ROLLBACK = 162, tsy_ROWCOUNT = 163, tsy_ROWGUIDCOL = 164,
    tsy_RULE = 165, tsy_SAVE = 166, tsy_SCHEMA = 167, tsy_SELECT = 168, tsy_SESSION_USER = 169,
    tsy_SET = 170, tsy_SETUSER = 171, tsy_SHUTDOWN = 172, tsy_SOME = 173, tsy_STATISTICS = 174,
    tsy_SYSTEM_USER = 175, tsy_TABLE = 176, tsy_TEXTSIZE = 177, tsy_THEN = 178, tsy_TO = 179, tsy_TOP = 180,
    tsy_TRAN = 181, tsy_TRIGGER = 182, tsy_TRUNCATE = 183, tsy_TSEQUAL = 184, tsy_UNION = 185,
    tsy_UNIQUE = 186, tsy_UPDATE = 187, tsy_UPDATETEXT = 188, tsy_USE = 189, tsy_USER = 190,
    tsy_VALUES = 191, tsy_VARYING = 192, tsy_VIEW = 193, tsy_WAITFOR = 194, tsy_WHEN = 195, tsy_WHERE = 196,
    tsy_WHILE = 197, tsy_WITH = 198, tsy_WRITETEXT = 199, tsy_Label = 200, tsy_EndConversation = 201,
    tsy_DblColon = 202, tsy_LBrace = 203, tsy_RBrace = 204, tsy_StarEqual = 205, tsy_EqualStar = 206,
    tsy_NotLess = 207, tsy_NotGreater = 208, tsy_Caret = 209, tsy_Tilde = 210, tsy_Bar = 211
};

// The reserved words in table order (173 entries; EXEC/EXECUTE,
// PROC/PROCEDURE and TRAN/TRANSACTION share their codes).
extern const std::vector<TParserWord> TSQLResWords;
// The names of the Transact-SQL symbols beyond the base ("<Label:>", "<::>"
// ...), as messages print them.
extern const std::vector<TParserWord> TSQLSymbolNames;

// The code of Word (any case) in TSQLResWords; 1 (identifier) when absent.
int TSQLSymbolByResWord(const QString &Word);

class TTSQLParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TTSQLParser(TCustomObjs *Objs = nullptr);
    ~TTSQLParser() override;

    const char *ClassName() const override { return "TTSQLParser"; }

    // A double-quoted text is an identifier (SET QUOTED_IDENTIFIER ON).
    bool QuotedIdentifier = false;
    // The object whose stored text or body is being read; none otherwise.
    TDbObj *CurrentObj = nullptr;
    // The parts of the last multi-part name read by Obj_Ident.
    QString PartServer;
    QString PartDatabase;
    QString PartSchema;
    QString PartObject;
    QString PartSub;

    void DoGetSy() override;
    void DoAfterGetSy() override;
    void GetIdent() override;
    void BuildResWords() override;
    // Block comments nest.
    bool SkipComment() override;


    // A name of up to four parts (five for an index or column reference,
    // whose last part goes to PartSub) into the Part fields; an absent
    // schema reads "dbo" with UseDefault.
    void Obj_Ident(TDbObject Kind, bool UseDefault);
    // Up to three parts: (first, second, last); no default schema.
    void Obj_Ident(QString &First, QString &Second, QString &Last);
    // Up to three parts; only the last one.
    QString Obj_IdentLast();
    // Up to three parts; the last one becomes Obj's name.
    void Obj_Ident(TDbObj *Obj);
    // A name written in a string ("dbo.T", "[T].[C]"): its last part and the
    // part before it.
    static void ExtractIdent(const QString &Text, QString &Name, QString &Qualifier);

    // The symbol can start a statement, an expression.
    virtual bool StatBegSymSet() const;
    bool ExprBegSymSet() const;

    // Queries.
    void StatementSelect(TDbObj *Obj);
    void SelectList(TDbObj *Obj);
    bool TableHint(TDbObj *Obj);
    void SelectJoinedTable(TDbObj *Obj);
    void SelectTableRef(TDbObj *Obj) { SelectJoinedTable(Obj); }
    void ClauseFrom(TDbObj *Obj);
    void ClauseWhere(TDbObj *Obj);
    void ClauseGroupBy(TDbObj *Obj);
    void ClauseHaving(TDbObj *Obj);
    void ClauseOrderBy(TDbObj *Obj);
    void DeclareCursor(TDbObj *Obj);
    // The arguments of a procedure call.
    void ParseExecProc(TDbObj *Obj);

    // Expressions.
    void Expression(TDbObj *Obj);
    // Expressions separated by commas.
    void ExpressionList(TDbObj *Obj);
    void CondTerm(TDbObj *Obj);
    void CondFactor(TDbObj *Obj);
    void SimpleExpression(TDbObj *Obj);
    void ExprTerm(TDbObj *Obj);
    void ExprFactor(TDbObj *Obj);

    // A data type (and its column attributes) into Col.
    virtual void ParseDataType(TFldData *Col, bool AddCtr, bool AllowComputed) = 0;
    // An UPDATE statement (reached from an expression).
    virtual void StatementUpdate(TDbObj *Obj) = 0;
    // The body's SELECT flag of a procedure or function Obj.
    virtual void MarkSelect(TDbObj *Obj);

protected:
    // A factor only this dialect knows (its built-in functions with their
    // own argument grammar), read when it stands at the current symbol.
    virtual bool DialectFactor(TDbObj *Obj);
    // An unqualified name reads the default schema "dbo" where a reader asks
    // for it.
    virtual bool HasDefaultSchema() const { return true; }
    // The container's key of an object named Name in Schema.
    virtual QString ContainerKey(const QString &Schema, const QString &Name) const;
    // Letters beyond ASCII allowed in names.
    virtual bool IsNationalLetter(QChar c) const;
    // "GO" at Ch, at the start of a line, is a batch end.
    virtual bool IsBatchGo() const;
    // A batch-ending GO must stand as a word of its own (only GOTO is never
    // one).
    virtual bool GoEndsWord() const { return true; }
    bool IsTSQLIdentChar(QChar c) const;

    // What a reader needs to go back to a symbol it has passed.
    struct TReaderState
    {
        QChar Ch;
        int TxtPos, LineNo, ColNo, Sy, SyStart;
        QString IdentStr, StrValue, SyWord;
        qint64 IntValue;
        double FloatValue;
        QChar QuoteCh;
        bool AtEnd;
    };
    TReaderState SaveReader() const;
    void RestoreReader(const TReaderState &State);
    // Index (0-based in the text) of the first character from From that is
    // no blank and not inside a comment.
    qsizetype SkipBlanksFrom(qsizetype From) const;
    // The first character after the current symbol that is no blank and
    // not inside a comment; #0 at the end.
    QChar NextNonBlank() const;
    // Moves the reader on until Ch is the character at 0-based Index.
    void AdvanceTo(qsizetype Index);
    // The part of a name at the current symbol; empty (and an error) when
    // none stands there.
    QString ReadNamePart(bool AnySymbol);
    // The table source of a FROM clause: the object depends on it.
    void LinkTableSource(TDbObj *Obj);
    // Passes the alias of a table source.
    void TableAlias(TDbObj *Obj);
    // An optional "(" select list ")".
    void ParenSelectList(TDbObj *Obj);
    void SubqueryOrList(TDbObj *Obj);
};
