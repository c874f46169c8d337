#pragma once
// The reading base of every SQL dialect's script parser: the character
// reader, the tokenizer (symbols, identifiers, numbers, strings), positions,
// error and warning collection, the events a parser reports through, and the
// dependency links it records in the schema model. TCustomSQLParser adds
// comments, a changeable statement terminator, "||", statement skipping,
// schema-qualified keys and the connection options a CONNECT fills.
//
// Symbol codes 0..29 are shared by all dialects (the constants below); each
// dialect numbers its reserved words from 30 upward in its own word table.
// Positions count characters of the script text (lines joined with CR LF),
// from 1.

#include "dbcDBOptions.h"
#include "dbcMsgMngr.h"
#include "dbcTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <span>
#include <utility>
#include <vector>

class TCustomObjs;
class TDbObj;
class TFldData;
class TObjs;

// The shared symbol codes.
enum : int {
    sy_EOF = 0, sy_Ident = 1, sy_Float = 2, sy_String = 3, sy_Integer = 4,
    sy_LParent = 5, sy_RParent = 6, sy_Comma = 7, sy_Minus = 8, sy_Plus = 9, sy_Star = 10, sy_Slash = 11,
    sy_Term = 12, sy_Semicolon = 13, sy_Equal = 14, sy_Point = 15, sy_Colon = 16, sy_Concat = 17,
    sy_Less = 18, sy_Greater = 19, sy_LessEqual = 20, sy_GreaterEqual = 21, sy_NotEqual = 22,
    sy_DblEqual = 23, sy_LBracket = 24, sy_RBracket = 25, sy_At = 26, sy_Backslash = 27, sy_Percent = 28,
    sy_Ampersand = 29
};

// One entry of a parser's word table.
struct TParserWord
{
    const char *Word;
    int Code;
};

// The names of the shared symbols; no identifier can spell them.
extern const std::vector<TParserWord> BaseResWords;

// A parser's reserved words: word to symbol code, compared without regard
// to ASCII case; a word added twice keeps its first code.
class TResWordList
{
public:
    void AddResWord(const QString &Word, int Code);
    int Count() const { return int(m_words.size()); }
    // The code of the entry at Index (sorted order).
    int GetSymbol(int Index) const { return m_words.at(size_t(Index)).second; }
    // The code of Word; 0 when absent.
    int GetSymbolByWord(const QString &Word) const;
    // The last word in sorted order that has Code; "<???>" for none.
    QString GetWordBySymbol(int Code) const;
    void Clear() { m_words.clear(); }

private:
    std::vector<std::pair<QString, int>> m_words;
};

enum TDebugLogOption { dlSymbol, dlComment, dlExpr };
using TDebugLogOptions = TqzSet<TDebugLogOption>;

using TDbgMsgEvent = std::function<void(QObject *Sender, const QString &Text)>;

// A kind of object a parser does not read: the words that introduce it
// after CREATE (blank-separated), its name in messages, and whether an
// owner or schema qualifies the name.
struct TNotReadKind
{
    const char *Words;
    const char *Kind;
    bool Owned = false;
};

class TCustomParser : public QObject
{
    Q_OBJECT
public:
    // Objs must be a TObjs or none (another container class raises).
    explicit TCustomParser(TCustomObjs *Objs = nullptr);
    ~TCustomParser() override;

    virtual const char *ClassName() const { return "TCustomParser"; }

    QString TermStr = QStringLiteral(";");
    int TermLen = 1;
    TDatabaseType DatabaseType = dbAbstract;
    bool ProgressEnabled = true;
    // The current character (already read); #0 at the end.
    QChar Ch;
    int LineCount = 0;
    int LineNo = 1;
    // One more than the column of Ch.
    int ColNo = 1;
    // Index of the next character to read.
    int TxtPos = 1;
    int Sy = sy_EOF;
    QString SyWord;
    // Index of the current symbol's first character.
    int SyStart = 1;
    int StmtStart = 1;
    QString ScriptName;
    QString IdentStr;
    qint64 IntValue = 0;
    // The last string, unquoted, or the last number as written.
    QString StrValue;
    QChar QuoteCh;
    double FloatValue = 0;
    TObjs *Objs = nullptr;
    TDebugLogOptions DebugLog;

    TErrorMessageEvent OnErrorMessage;
    TLogNextLineEvent OnLogNextLine;
    TDbgMsgEvent OnDbgMsg;
    TProgressUpdateEvent OnProgressUpdate;
    TAddStatementEvent OnAddStatement;

    TMsgManager &MsgManager() { return m_msgManager; }
    TResWordList &ResWords() { return m_resWords; }

    // Also sets the container's dialect.
    virtual void SetDatabaseType(TDatabaseType Value);
    virtual bool CheckTermStr() { return false; }
    // Reports (LineNo, LineCount) whatever the arguments.
    virtual void DoProgressUpdate(int Value, int MaxValue);
    virtual void DoLogNextLine(const QString &Text);
    // The handler, else the library's ShowMessage with "Error: " in front.
    virtual void DoErrorMessage(const QString &Text);
    virtual void DoDbgMsg(const QString &Text);
    virtual void DoAddStatement(const QString &aText, TStatType aTyp, const QString &aObjName,
                                TDbObject aObjType, TDbOperation aOperation, const QString &aOwnName,
                                TStatement *&Statement);
    // The text from StmtStart up to the current symbol, trimmed.
    virtual void DoAddStatement(TStatType aTyp, const QString &aObjName, TDbObject aObjType,
                                TDbOperation aOperation, const QString &aOwnName, TStatement *&Statement);
    virtual QString ResWordBySymbol(int Code) const;
    // Files Obj in the container; without one frees it when OwnsObj.
    virtual void AddObj(TDbObj *Obj, bool OwnsObj);
    virtual void TestSy(int Code);
    virtual void TestAndGetSy(int Code);
    virtual void GetAndTestSy(int Code);
    // After a numeric type name: "(precision[, scale])" into Fld; without
    // "(" precision 9, scale 0 and the symbol stays.
    virtual void GetNumDec(TFldData *Fld);
    virtual QChar GetChar();
    // The character after Ch and the one after that; #0 past the end.
    virtual QChar CurCh() const;
    virtual QChar NextCh() const;
    virtual qint64 GetInt();
    virtual QString GetStr();
    virtual void GetSy();
    virtual void GetIdent();
    // A balanced parenthesised text as written; empty at the end.
    virtual QString GetExpr();
    virtual void SkipLine();
    virtual void DoGetSy();
    virtual void DoBeforeGetSy();
    virtual void DoAfterGetSy() {}
    virtual bool SkipText();
    virtual void BuildResWords();
    virtual bool IsIdent(const QString &Word) const;
    virtual bool TestIdent(const QString &Word);
    virtual void ParseScript(const QStringList &Lines, TCustomObjs *aObjs);
    // Reads symbols up to the end in the base.
    virtual void ParseText();
    // Collects the error; only the first of a parse reaches the event.
    virtual void ErrMsg(const QString &Msg);
    virtual QString GetScriptInfo() const;
    virtual int FindResWord();
    virtual QString GenTerm() const { return QStringLiteral(";"); }
    virtual QString GenComment(const QString &S) const { return QStringLiteral("/* ") + S + QStringLiteral(" */"); }
    virtual void Link_Depend() {}

    int GetPosX() const { return ColNo - 1; }
    int GetPosY() const { return LineNo; }
    void WrnMsg(const QString &Msg);
    // An object of a kind the parser does not read ("sequence DBA.s"),
    // named in the container so that the comparison sees it.
    void NotRead(const QString &Kind, const QString &Name);
    // The first of Kinds whose words stand in the text from the current
    // symbol on (any case); none otherwise. The reader stays.
    // End, when given, receives the index just past the kind's words.
    const TNotReadKind *NotReadKindAt(std::span<const TNotReadKind> Kinds, qsizetype *End = nullptr) const;
    // Reads the symbols of Kind's words.
    void PassWords(const TNotReadKind &Kind);
    // Obj depends on Child (on its column FieldName).
    void LinkDepend(TDbObj *Obj, TDbObj *Child, const QString &FieldName = QString());
    // Obj depends on the object called Name, sought among the kinds of Set
    // (Firebird dependency codes 0..15, model object codes 100 and up).
    void LinkDepend(TDbObj *Obj, const QString &Name, TDbObjSet Set);
    void SetTermStr(const QString &S);
    QString CopyTxt(int Pos, int Len) const;
    int LengthTxt() const { return int(m_txt.size()); }
    void AssignTxt(const QString &S);
    // True once the reader has passed the last character.
    bool AtEnd() const { return m_atEnd; }

protected:
    bool IsBlank(QChar c) const { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    bool IsIdentChar(QChar c) const;
    // Reports an invalid character at Ch and moves past it.
    void InvalidChar();

    QString m_txt;
    bool m_atEnd = true;
    bool m_invalidChar = false;
    TMsgManager m_msgManager;
    TResWordList m_resWords;
};

class TCustomSQLParser : public TCustomParser
{
    Q_OBJECT
public:
    explicit TCustomSQLParser(TCustomObjs *Objs = nullptr);
    ~TCustomSQLParser() override;

    const char *ClassName() const override { return "TCustomSQLParser"; }

    TConnectionOptions ConnectionOptions;
    // The text of the last comment skipped.
    QString CommentText;

    void DoGetSy() override;
    bool CheckTermStr() override;
    bool SkipText() override;
    // Then hands the connection options to the container.
    void ParseScript(const QStringList &Lines, TCustomObjs *aObjs) override;
    // Links indexes, constraints, grants and users to what they name.
    void Link_Depend() override;

    virtual bool SkipComment();
    // Reads symbols until one of Stop (which should hold 0) and answers it.
    virtual int SkipStatement(const TSymSet &Stop);
    // The text from Pos up to the current symbol, trimmed.
    virtual QString CopyTxtFrom(int Pos) const;
    virtual QString QuoteIdent(const QString &Name) const { return Name; }

    // An optional sign and an integer: the text with its sign.
    QString GetIntConst();
    // At "(": reads symbol by symbol to its matching ")" (or the end of the
    // text, or the terminator when StopAtTerm) and the symbol after it;
    // answers the position just after the last symbol read before that.
    int SkipParenthesized(bool StopAtTerm = true);

protected:
    // An error in the stored creation text of Obj: the object's kind and
    // name go in front; only the first error of a parse reaches the event,
    // and the message is kept with the object when no script is read.
    void ObjErrMsg(TDbObj *Obj, const QString &Msg);

public:
    // Schema "." Name; an empty schema with UseDefault takes the dialect's
    // default owner.
    QString ObjKeyName(const QString &Name, const QString &Schema, bool UseDefault) const;
};

// Trailing blanks off every line, the whole text trimmed, lines joined by
// CR LF.
QString TrimSQLText(const QString &S);
// "((x))" → "(x)", repeatedly.
QString DelDblParents(const QString &S);
