#pragma once
// The Adaptive Server Enterprise script parser. ASE speaks the Transact-SQL
// of the MS SQL Server parser: the same tokenizer, word table (with DUMMY
// added), GO batches, name readers and expression grammar, so this parser
// builds on that one and keeps what ASE does its own way: only the letters
// 192..255 beyond ASCII in names, a GO at the start of a line ends a batch
// whatever follows it (but "GOTO"), names without a default owner and
// objects keyed by name alone, Java columns and routines, the messaging
// functions, sp_addlogin / sp_adduser / CREATE ROLE, grants of roles and
// statement privileges, and the database collation in the ASE options.
//
// Names are kept as written; the container tells them apart by case unless
// CaseSensitiveIdentifiers is cleared in its ASE compare options.

#include "dbcMSSQLParser.h"

class TASEParser;

// Symbol code of DUMMY, the one word ASE reserves beyond the shared table.
enum : int { tsy_DUMMY = 212 };

// The code of a reserved word (any case); 1 for any other word.
int ASESymbolByResWord(const QString &Word);
// Name as an ASE script writes it: in brackets when it is a reserved word
// (DUMMY too) or holds any character but ASCII letters, digits, "_", "$",
// "#" (and "@" after the first); empty names and "<template>" names
// unchanged.
QString ASEQuoteIdent(const QString &Name);

class TASEParser : public TMSSQLParser
{
    Q_OBJECT
public:
    explicit TASEParser(TCustomObjs *Objs = nullptr);
    ~TASEParser() override;

    const char *ClassName() const override { return "TASEParser"; }

    // State of SET ANSI_NULLS (kept and handed to the parser of dynamic
    // SQL).
    bool AnsiNulls = false;

    QString QuoteIdent(const QString &Name) const override { return ASEQuoteIdent(Name); }
    void BuildResWords() override;
    bool StatBegSymSet() const override;

    // Reads a catalogued object's text again: a check constraint's
    // CHECK (...) text into its body, an index's column list given as one
    // text, the CREATE statement of a rule, default, routine, trigger or
    // view.
    void ParseObjText(TDbObj *Obj) override;

    void ParseStatement(TDbObj *Obj) override;
    void StatementCreate(TDbObj *Obj) override;
    TDBFieldType GetFieldType() const override;
    void ParseDataType(TFldData *Col, bool AddCtr, bool AllowComputed) override;

    void StatementGrant();
    void StatementCreateRole();
    void StatementDisk();
    void Exec_sp_addlogin(TDbObj *Obj);
    void Exec_sp_Adduser();

protected:
    bool IsNationalLetter(QChar c) const override;
    // Any word beginning with GO at a line start ends the batch there.
    bool GoEndsWord() const override { return false; }
    bool HasDefaultSchema() const override { return false; }
    QString ContainerKey(const QString &Schema, const QString &Name) const override;
    bool DialectFactor(TDbObj *Obj) override;
    bool ExecSystemProc(const QString &Name, TDbObj *Obj) override;
    // LOCK ALLPAGES | DATAPAGES | DATAROWS: the table's locking scheme.
    void ParseLockScheme(TTblData *Tbl) override;
    void ParseRoutineClauses(TPrcData *Prc) override;
    void StoreCollation(const QString &Name, bool Created) override;
    // RAISERROR number message: the comma may be left out.
    bool RaisErrorCommasOptional() const override { return true; }
    // TRUNCATE TABLE, UPDATE STATISTICS, DELETE STATISTICS.
    bool DialectPrivilege(TGrantPrivilegeSet &Privileges) override;
    // The columns of the referenced table's primary key in the container,
    // else of its first unique constraint.
    void DefaultReferencedColumns(TCtrData *Ctr) override;
    // REPLACE column DEFAULT value (NULL drops it): the column's default
    // constraint made, changed or dropped; MODIFY column type [NULL | NOT
    // NULL]: the column's new type; LOCK scheme: the table's locking
    // scheme.
    bool DialectAlterTable(TTblData *Table, const QString &Schema, const QString &Name) override;
    // Encryption keys and precomputed result sets (materialized views).
    std::span<const TNotReadKind> DialectNotRead() const override;

private:
    void ResetStatementInfo();
    // An identifier or string argument of a system procedure; empty, with
    // an error, when neither stands there.
    QString NameArgument();
    // MSGCONSUME, MSGPUBLISH, MSGRECV, MSGSEND after their names.
    void MessagingFunction(const QString &Name, TDbObj *Obj);
    // A "(" text ")" of a check constraint into Body.
    void ReadCheckText(TCtrData *Ctr);
};
