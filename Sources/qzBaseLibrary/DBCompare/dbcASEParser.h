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
// Names are stored upper-cased unless CaseSensitiveIdentifiers is set in
// the container's ASE compare options.

#include "dbcMSSQLParser.h"

#include <QtCore/QHash>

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

    bool CaseSensitiveIdentifiers() const override;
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
    // sp_bindefault 'default', 'table.column': the column's default is the
    // default's value; 'default', 'type' [, futureonly]: the binding is
    // named as not read, and the type's columns without a default take
    // the value unless futureonly is given.
    void Exec_sp_bindefault();
    // sp_unbindefault 'table.column': the column has no default; 'type'
    // [, futureonly]: the binding is named no more, and the type's columns
    // that have its default lose it unless futureonly is given.
    void Exec_sp_unbindefault();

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
    // A new column of a user type takes the rule and the default bound to
    // the type, as the server gives them.
    void TableRead(TTblData *Tbl) override;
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
    // The default constraint of the column of the table named Table; none
    // without one.
    TCtrData *ColumnDefault(const QString &Table, const QString &Column) const;
    // Makes Body the default constraint's body of the column (replacing the
    // one it has).
    void BindColumnDefault(const QString &Table, const QString &Schema, const QString &Column, const QString &Body);
    // Takes the constraint out of the container and frees it.
    void RemoveConstraint(TCtrData *Ctr);
    // Gives Table's columns of user type Type the type's default (Body, to
    // those without one) or rule (Rule).
    void InheritTypeDefault(TTblData *Table, const QString &Type, const QString &Body);
    void InheritTypeRule(TTblData *Table, const QString &Type, const QString &Rule);
    // The default body and the rule bound to each user type, by the type's
    // name upper-cased.
    QHash<QString, QString> m_typeDefaults;
    QHash<QString, QString> m_typeRules;
};
