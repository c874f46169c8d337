#pragma once
// The Microsoft SQL Server (2000 and 2005) script parser. It cuts a script
// into batches (each reported through OnAddStatement with the object it
// creates, alters or drops), reads tables, columns, constraints, indexes,
// user types, rules, defaults, views, procedures, functions, triggers,
// schemas, grants and descriptions into the model, and records what views,
// procedures, functions and triggers use. Grammar errors never stop it:
// each is collected with script, line and column, and only the first
// raises OnErrorMessage.
//
// Names are kept as written (a server of the default collation finds them in
// any case: the container's look-ups do too); an absent schema reads dbo.

#include "dbcComp_Tbl.h"
#include "dbcTSQLParser.h"

#include <QtCore/QHash>

#include <memory>

class TCtrData;
class TIdxData;
class TIndexOptions;
class TPrcData;
class TRulData;
class TTblData;
class TTrgData;
class TViwData;

// Name as an MS SQL script writes it: in brackets when it is a reserved
// word (or DUMMY) or holds characters a plain name cannot; empty names and
// template placeholders ("<name>") unchanged.
QString MSSQLQuoteIdent(const QString &Name);
// The symbol code of a reserved word (any case); 1 for any other word.
int MSSQLSymbolByResWord(const QString &Word);

class TMSSQLParser : public TTSQLParser
{
    Q_OBJECT
public:
    // With a container the parser also makes the nested parser that reads
    // the text of dynamic SQL (sp_executesql).
    explicit TMSSQLParser(TCustomObjs *Objs = nullptr);
    ~TMSSQLParser() override;

    const char *ClassName() const override { return "TMSSQLParser"; }

    // The parser of dynamic SQL; none without a container.
    TMSSQLParser *SubParser() const { return m_subParser.get(); }
    // For the nested parser, its owner; its errors go to the owner's
    // collector.
    TMSSQLParser *ParentParser = nullptr;

    // What the current batch reports; reset by every statement.
    TStatType StmtType = stStatement;
    QString StmtObjName;
    TDbObject StmtObjType = dboUnknown;
    TDbOperation StmtOperation = odbUnknown;
    QString StmtOwnName;
    TStatement *StmtRef = nullptr;

    QString QuoteIdent(const QString &Name) const override { return MSSQLQuoteIdent(Name); }

    // Parses, then reads the bodies of views again (their dependencies on
    // objects defined later) and links the dependencies.
    void ParseScript(const QStringList &Lines, TCustomObjs *aObjs) override;
    // A script file in UTF-8, or GBK when its bytes are no UTF-8. False
    // (nothing parsed) when the file cannot be read.
    bool ParseScriptFile(const QString &FileName, TCustomObjs *aObjs);
    void ParseText() override;
    void ErrMsg(const QString &Msg) override;
    // Gives each name that refers to an object of the container that
    // object's spelling, then links the dependencies.
    void Link_Depend() override;

    // Reads an object's stored text again: an index's or constraint's column
    // lists, or the CREATE statement of a rule, default, procedure,
    // function, trigger or view.
    virtual void ParseObjText(TDbObj *Obj);
    // Reads a view's query again to record its dependencies.
    void ParseObjBody(TDbObj *Obj);
    void ParsingScriptBodies();
    // Names that refer to a table, a column, a user type, a rule or a
    // default of the container take the spelling that object was made with,
    // as the server's catalogue gives them: where the server finds names in
    // any case, "REFERENCES sales.bill (id)" refers to Sales.Bill (Id).
    void SpellNamesAsMade();
    // The user type of the container Col is of; none for another column.
    TDbObj *UserTypeOf(const TFldData &Col) const;

    // Statements.
    void ParseStatSeq();
    virtual void ParseStatement(TDbObj *Obj);
    void StatementSet(TDbObj *Obj);
    void StatementRaisError(TDbObj *Obj);
    void StatementInsert(TDbObj *Obj);
    void StatementUpdate(TDbObj *Obj) override;
    void StatementDelete(TDbObj *Obj);
    void StatementBegin(TDbObj *Obj);
    void StatementDeclare(TDbObj *Obj);
    void StatementWith(TDbObj *Obj);
    void StatementBackup();
    void StatementRestore();

    // DDL.
    virtual void StatementCreate(TDbObj *Obj);
    void StatementAlter(TDbObj *Obj);
    void StatementDrop();
    void ParseTable(TTblData *Tbl);
    void ParseTableField(TTblData *Tbl, bool AddCtr);
    void ParseDataType(TFldData *Col, bool AddCtr, bool AllowComputed) override;
    virtual TDBFieldType GetFieldType() const;
    void ParseFieldDesc(TFldData *Col, bool AddCtr);
    QString ParseDefValue(TDbObj *Obj);
    TCtrData *ParseConstraint(bool AddCtr, TCtrData *Ctr, bool NoCheck, bool Check, TFldData *Col, TTblData *Tbl);
    void ParseCtr(bool AddCtr, TCtrData *Ctr, TTblData *Tbl);
    // Column entries into List (none: read and dropped), each a new column
    // with its sort order.
    void FieldsSeq(TFldList *List);
    void ParseIndex(bool Unique, bool Clustered);
    void ParseXmlIndex();
    void ParseIndexOptions(TIndexOptions *Opts);
    void ParseFileGroup(QString &FG);
    void StatementAlterTable();
    void ParseRule(TRulData *Rul, bool IsDefault);
    void StatementCreateType();
    void StatementCreateXml();
    void ParseView(TViwData *Viw);
    void ParseProcFunc(TDbObj *Obj, TPrcData *Prc, bool IsFunction, bool IsAlter);
    void ParseParams(TPrcData *Prc);
    void ParseProcFuncBody(TDbObj *Obj, TPrcData *Prc, bool IsFunction, bool Altered, bool Given);
    void ParseTrigger(TDbObj *Obj, TTrgData *Trg, bool IsAlter);
    void StatementCreateSchema();
    void StatementCreateDatabase();
    void StatementAlterDatabase();
    void GrantPrivileges(QStringList *Columns, TGrantPrivilegeSet &Privileges);
    void StatementGrant();
    void StatementRevoke();
    void StatementDeny();
    void ParseExec(TDbObj *Obj);
    void Exec_sp_addtype();
    void Exec_sp_bindrule();
    // sp_unbindrule 'table.column' | 'type' [, futureonly]: the column or
    // user type is bound to no rule.
    void Exec_sp_unbindrule();
    // sp_bindefault 'default', 'table.column': the column's default is the
    // default's value; 'default', 'type' [, futureonly]: the binding is
    // named as not read, and the type's columns without a default take
    // the value unless futureonly is given.
    void Exec_sp_bindefault();
    // sp_unbindefault 'table.column': the column has no default; 'type'
    // [, futureonly]: the binding is named no more, and the type's columns
    // that have its default lose it unless futureonly is given.
    void Exec_sp_unbindefault();
    void Exec_sp_addextendedproperty();
    void Exec_sp_executesql(TDbObj *Obj);
    void Exec_sp_dboption();
    // Service Broker and security statements, each at the word after CREATE
    // or ALTER: read and checked, nothing filed.
    void StatementCreateMessageType();
    void StatementCreateContract();
    void StatementCreateQueue();
    void StatementCreateService();
    void StatementCreateCertificate();
    void StatementCreateLogin();
    void StatementCreateUser();
    void StatementAlterCertificate();
    void StatementAlterQueue();

protected:
    // For a dialect built on this one: the constructor makes no sub-parser;
    // the dialect hands in its own with SetSubParser.
    struct NoSubParser
    {
    };
    TMSSQLParser(TCustomObjs *Objs, NoSubParser);
    void SetSubParser(std::unique_ptr<TMSSQLParser> Sub);

    // A system procedure that changes the model, called with or without
    // EXEC; false for any other name.
    virtual bool ExecSystemProc(const QString &Name, TDbObj *Obj);
    // What may follow a table's closing parenthesis before its file group
    // (LOCK ... ON 'segment'), of the table Tbl.
    virtual void ParseLockScheme(TTblData *Tbl);
    // CREATE TABLE or ALTER TABLE ... ADD has read Tbl's columns from From
    // on: those of a user type take the default and the rule bound to the
    // type, as the server gives them.
    void ColumnsRead(TTblData *Tbl, int From);
    // The default constraint of the column of the table named Table; none
    // without one.
    TCtrData *ColumnDefault(const QString &Table, const QString &Column) const;
    // Makes Body the default constraint's body of the column (replacing the
    // one it has); answers the constraint.
    TCtrData *BindColumnDefault(const QString &Table, const QString &Schema, const QString &Column, const QString &Body);
    // Binds the default object Default to the column (sp_bindefault): its
    // value Body is the column's default constraint, marked as bound, and
    // its name the column's BoundDefault.
    void BindDefaultObject(TTblData *Table, TFldData *Column, const QString &Default, const QString &Body);
    // Takes the constraint out of the container and frees it.
    void RemoveConstraint(TCtrData *Ctr);
    // Clauses between a routine's WITH options and its body.
    virtual void ParseRoutineClauses(TPrcData *) {}
    // RAISERROR's arguments may stand without commas between them.
    virtual bool RaisErrorCommasOptional() const { return false; }
    // A privilege only this dialect grants, read into Privileges; false
    // (nothing read) when none stands at the current symbol.
    virtual bool DialectPrivilege(TGrantPrivilegeSet &) { return false; }
    // An ALTER TABLE clause only this dialect has, standing at the symbol
    // after the table's name; false (nothing read) for none.
    virtual bool DialectAlterTable(TTblData *, const QString &, const QString &) { return false; }
    // At a kind the parser does not read after CREATE: names the object in
    // the container and answers the kind; none (nothing done) otherwise.
    const TNotReadKind *NameNotRead();
    // The kinds not read that only this dialect has, sought before those
    // of SQL Server.
    virtual std::span<const TNotReadKind> DialectNotRead() const { return {}; }
    // The referenced columns of a foreign key written without them.
    virtual void DefaultReferencedColumns(TCtrData *) {}
    // The collation a CREATE (Created) or ALTER DATABASE names.
    virtual void StoreCollation(const QString &Name, bool Created);
    // "(" size [, scale] ")" of a data type, standing on the "(".
    void ParseSizeScale(int &Size, int &Scale);
    // Loads Text as the source and reads its first symbol.
    void LoadSource(const QString &Text);
    void UnloadSource();
    // Passes the rest of the batch (statements read but not modelled).
    void SkipToBatchEnd();
    // The statements of a routine's or trigger's body.
    void ParseBodyStatements(TDbObj *Obj);

    // ON or OFF at the current symbol (passed either way): whether ON;
    // Error when neither stands there.
    bool OnOffValue(const QString &Error);
    // "=" and an expression; "=" and ON or OFF ("Must be: ON / OFF").
    void OptionValue();
    void OptionOnOff();

private:
    // A default object bound to a user type: its name and value.
    struct TTypeDefault
    {
        QString Name;
        QString Body;
    };
    // Gives Table's columns of user type Type from From on the type's
    // default (to those without one) or rule (Rule).
    void InheritTypeDefault(TTblData *Table, int From, const QString &Type, const TTypeDefault &Default);
    void InheritTypeRule(TTblData *Table, int From, const QString &Type, const QString &Rule);
    // An optional last argument of the binding procedures, standing on its
    // comma: whether it is futureonly (a word or a string); nothing read
    // without a comma.
    bool FutureOnlyArgument();
    // The default and the rule bound to each user type, by the type's
    // NameKey.
    QHash<QString, TTypeDefault> m_typeDefaults;
    QHash<QString, QString> m_typeRules;
    // Passes the current word, then reads a name and [AUTHORIZATION owner].
    void ParseNameAndOwner();
    // Passes the current word (ENCRYPTION, DECRYPTION), then BY PASSWORD.
    void ParseByPassword();
    // The items after a queue's WITH (ALTER also allows DROP inside
    // ACTIVATION).
    void ParseQueueOptions(bool Alter);
    // PRIVATE KEY ( FILE / ENCRYPTION BY PASSWORD / DECRYPTION BY PASSWORD
    // = value, ... ) of a certificate.
    void ParsePrivateKey();
    // CERTIFICATE name or ASYMMETRIC KEY name (and LOGIN name with Login)
    // that a login or user is made from; false, nothing read, when none
    // stands there.
    bool ParseMappedFrom(bool Login);
    // INDEX name ON table (columns) [INCLUDE (columns)].
    void ParseIndexTarget(TIdxData *Idx);
    void ParseBackupOptions();
    void ParseBackupDevice();

    std::unique_ptr<TMSSQLParser> m_subParser;
};
