#pragma once
// The Firebird/InterBase vocabulary of the schema comparison library: the
// reserved-word table with its parser symbol codes, one keyword set per
// server version saying which of those words that version reserves, and
// IdentDialect3, which decides whether a name must be double-quoted in a
// dialect-3 script; and the script parser TIbParser.

#include "dbcDBOptions.h"
#include "dbcParser.h"
#include "dbcTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <span>
#include <vector>

// One entry of a parser's word table: the word and its symbol code.
struct TResWordSymb
{
    const char *Word;
    int Code;
};

// The Firebird words in table order, codes 30..254. Synonyms share a code
// (INT/INTEGER, CHAR/CHARACTER, DEC/DECIMAL, ASC/ASCENDING,
// DESC/DESCENDING); code 44, "_<charset>", stands for a character-set
// introducer and cannot be spelled as a word.
extern const std::span<const TResWordSymb> IBResWords;

// The codes of IBResWords that each server version reserves; a word whose
// code is missing from its version's set is read as a plain identifier.
// InterBase 7.5 reserves every word.
extern const TSymSet IB4x_KeyWord_Set;
extern const TSymSet IB5x_KeyWord_Set;
extern const TSymSet IB6x_KeyWord_Set;
extern const TSymSet IB7x_KeyWord_Set;
extern const TSymSet FB1x_KeyWord_Set;
extern const TSymSet FB15_KeyWord_Set;
extern const TSymSet FB2x_KeyWord_Set;
extern const TSymSet Ya1x_KeyWord_Set;

// The codes that can start a data type.
extern const TSymSet TypeSySet;

// The words Firebird 3 refuses as unquoted names. They are quoted for
// st_FireBird_2x, the version the profile upgrade writes scripts for.
extern const std::span<const char *const> FB3_ReservedWords;

// The symbol code of Word (compared in upper case) when Version reserves it,
// otherwise 1, the code of a plain identifier.
int IBSymbolByResWord(const QString &Word, TIBSQLServerVersionType Version);

// The words beyond the word table that Version also needs quoted.
QStringList IBExtraQuoteWords(TIBSQLServerVersionType Version);

// True when Name must be written in double quotes in a dialect-3 script:
// it is not empty and either is no plain upper-case ASCII name (A..Z first,
// then A..Z, 0..9, "$", "_") or is a reserved or extra word of Version.
// Lower case, blanks, quotes and national characters always force quotes.
bool IdentDialect3(const QString &Name, TIBSQLServerVersionType Version);

// --- The Firebird script parser ----------------------------------------------

class TCtrData;
class TDmnData;
class TGntData;
class TIBServerOptions;
class TPrcData;
class TStatement;
class TTblData;
class TTrgData;

// Reads a Firebird/InterBase DDL script into a schema model (TObjs): the
// domains, tables with their columns and constraints, indexes, views,
// procedures and PSQL functions, triggers, generators, exceptions, external
// functions, roles and grants it creates, and reports every statement it
// recognises through OnAddStatement (type, object name, kind, operation,
// owner), so that an executor can run the script statement by statement.
//
// Bodies and expressions are kept as written (ParseBody, GetDefaultValue);
// TIbExParser reads them and records what they use. Grammar errors are
// collected with script, line and column; the parse always goes on with the
// next statement. Callers that want dependency links call Link_Depend after
// ParseScript.
class TIbParser : public TCustomSQLParser
{
    Q_OBJECT
public:
    explicit TIbParser(TCustomObjs *Objs = nullptr);
    ~TIbParser() override;

    const char *ClassName() const override { return "TIbParser"; }

    // Server version, dialect, character set and database options of the
    // script; the parse starts from StartDialect.
    TIBServerOptions *IBServerOptions() const { return m_ibOptions.get(); }
    // The dialect a script is read in until it says SET SQL DIALECT.
    TIBSQLDialectType StartDialect = 1;
    // Set by ParseScript, changed by SET AUTODDL.
    bool AutoDDL = true;
    // What the last OnAddStatement call answered.
    TStatement *LastStatement = nullptr;

    void DoGetSy() override;
    // A string the text ends inside is reported.
    QString GetStr() override;
    void BuildResWords() override;
    // Then hands dialect, character set and database options to the model.
    void ParseScript(const QStringList &Lines, TCustomObjs *aObjs) override;
    void ParseText() override;
    // A word the server version does not reserve reads as an identifier.
    int FindResWord() override;
    // Grant categories, indexes duplicated by keys removed, the base links,
    // then the domains of table columns (and of the views reading them).
    void Link_Depend() override;
    QString QuoteIdent(const QString &Name) const override;

    static QString PrimaryKeyDef(const QString &Columns);
    // The script set its dialect (SET SQL DIALECT).
    bool DialectSet() const { return m_dialectSet; }

    // Reads the body of Obj, the reader standing on the word before it (AS,
    // CHECK) or, for a column or an index, on its "(": a procedure's,
    // trigger's or view's body runs to the statement terminator, an
    // expression to its closing parenthesis. Pos is where the body starts
    // in the text (-1: at the current character).
    virtual void ParseBody(TDbObj *Obj, int Pos);
    // Reads a DEFAULT value (the reader on its first symbol) into Fld.
    virtual void GetDefaultValue(TFldData *Fld);

protected:
    // The symbol is Code, or an identifier spelling the word of Code that
    // the server version leaves unreserved.
    bool Kw(int Code) const { return Sy == Code || (Sy == sy_Ident && m_rawSy == Code); }
    // The symbol can name an object: an identifier, or a word of the table
    // used as a name.
    bool IsNameSy() const;
    // The current symbol as a name (upper case unless quoted).
    QString NameText() const;
    // A name required here; reads the next symbol.
    QString ReadName();
    // A string required here; its text; reads the next symbol.
    QString ReadString();
    // The text of a balanced "( ... )" starting at the current symbol, the
    // reader left on the symbol after it.
    QString ReadParenText();
    // Reports the statement (the text up to the current symbol).
    void Report(TStatType Type, const QString &Name, TDbObject Kind, TDbOperation Operation,
                const QString &Owner = QString());
    // The terminator is required here; the reader goes past it. After an
    // error the rest of the statement is skipped.
    void EndStatement();
    void SkipToTerm();
    // Files Obj in the model; answers false (and frees it) when it cannot.
    bool File(TDbObj *Obj);
    bool IgnoreZAZ(const QString &Name) const;
    // Drops the links of what Obj uses (its body is read anew).
    void ClearUses(TDbObj *Obj);
    int ErrCount() const;

    // A data type into Fld (the reader on its first word).
    void ParseDataType(TFldData *Fld);
    // DEFAULT, NOT NULL, COLLATE, BY ..., CHECK and column constraints.
    void ParseFieldAttrs(TFldData *Fld, TTblData *Table, TDmnData *Domain);
    // A parameter list "( name type ..., ... )" of a routine.
    void ParseParams(TPrcData *Proc, TParamInOutType Mode);
    QStringList ParseColumnList();
    // A constraint (the reader on CHECK, FOREIGN, PRIMARY, UNIQUE or
    // REFERENCES); Column is the column of a column constraint.
    void ParseCtr(TTblData *Table, const QString &TableName, const QString &Name, const QString &Column);

    void ParseDatabaseClause(TStatType Type);
    void ParseCreate();
    void ParseAlter();
    void ParseDrop();
    void ParseSet();
    void ParseGrant();
    void ParseDescribe();
    void ParseComment();
    void ParseTable(bool Temporary);
    void ParseAlterTable();
    void ParseIndex(bool Unique, bool Descending);
    void ParseDomain();
    void ParseException(bool Alter);
    void ParseGenerator();
    void ParseProcedure(bool Alter, bool Function);
    void ParseTrigger(bool Alter);
    void ParseView(bool Alter);
    void ParseExternalFunction();
    void ParseRole();
    void ParseSkipped(TStatType Type, const QString &Name, TDbObject Kind, TDbOperation Operation);

    // The object a description or comment names; none when unknown.
    TDbObj *FindDescribed(TDbObject Kind, const QString &Name, const QString &Owner, const QString &Sub) const;

    // One clause of ALTER TABLE.
    struct TAlterClause
    {
        QString Name;
        TDbObject Kind;
        TDbOperation Operation;
    };
    // The table CREATE TABLE is reading, not filed yet.
    TTblData *m_newTable = nullptr;
    // The clauses of the ALTER TABLE being read; none elsewhere.
    std::vector<TAlterClause> *m_clauses = nullptr;
    // The word-table code of the current word, reserved or not.
    int m_rawSy = 0;

private:
    std::unique_ptr<TIBServerOptions> m_ibOptions;
    // The statement just read has no terminator of its own (SET TERM).
    bool m_noTerm = false;
    bool m_dialectSet = false;
};
