#pragma once
// The Firebird body parser: reads the PSQL of procedures, functions and
// triggers, the selects of views and the expressions of computed columns,
// expression indexes, check constraints and defaults, only to find what
// they use, and records each use as a dependency link in the schema model:
// tables, views and their columns, procedures, functions, generators,
// exceptions, indexes, and for a trigger the columns of its own table.
//
// Two ways of use: ParseObjBody for the objects of a catalog extraction,
// one after the other (then Link_Depend once), or ParseScript over a whole
// script, where the DDL grammar of TIbParser hands every body and
// expression to this class.

#include "dbcIBParser.h"

#include <memory>
#include <vector>

class TFldData;

// One scope of table references while a query or a DML statement is read:
// where its select list began (so it can be read again once the FROM list
// is known), the tables, views or procedures it names with their aliases
// (empty when none), and whether column references are resolved yet.
class TSelectContext
{
public:
    int LineNo = 1;
    int ColNo = 1;
    int TxtPos = 1;
    QChar Ch;
    bool AtEnd = false;
    int Sy = 0;
    int RawSy = 0;
    int SyStart = 1;
    QString IdentStr;
    QString StrValue;
    QChar QuoteCh;
    qint64 IntValue = 0;

    QStringList Tables;
    QStringList Aliases;
    bool SecondPass = false;
};

class TIbExParser : public TIbParser
{
    Q_OBJECT
public:
    explicit TIbExParser(TCustomObjs *Objs = nullptr);
    ~TIbExParser() override;

    const char *ClassName() const override { return "TIbExParser"; }

    // The names declared with DECLARE [VARIABLE] (and the parameters) of
    // the body being read.
    QStringList LocalVars;
    // The object whose body is being read; none outside a body.
    TDbObj *CurObj = nullptr;

    int ContextCount() const { return int(m_contexts.size()); }

    // Reads the body of Obj (a procedure, function, trigger, view, index,
    // column or check constraint) and links what it uses. An empty body is
    // nothing to read; another kind of object is reported as an error. The
    // terminator is "^" afterwards.
    void ParseObjBody(TDbObj *Obj);
    // Reads the current text as the body of Obj.
    void ParseObjTxt(TDbObj *Obj);
    void ParseBody(TDbObj *Obj, int Pos) override;
    // A default in parentheses is read as an expression of the column.
    void GetDefaultValue(TFldData *Fld) override;
    // Inside a body the message names the object; the first error of the
    // parse is also reported through the error event.
    void ErrMsg(const QString &Msg) override;

    void SetSelectContext(TSelectContext *Context) const;
    void GotoSelectContext(const TSelectContext *Context);

    void ParseLocalVariables();
    void ParseBlock();
    void ParseStatement();
    void ParseSelect();
    void ParseSelectList();
    void ParseFromList();
    void ParseJoinedTable();
    void ParseTableRef();
    void ParseIntoList();
    void ParseSelectPlan();
    void ParseRows();
    void ParseExpression();
    void ParseCondTerm();
    void ParseCondFactor();
    void SimpleExpression();
    void ParseExprTerm();
    void ParseExprFactor();
    // Links the column Name (qualified by Qualifier, which may be empty) as
    // the open contexts resolve it; "*" stands for every column.
    void AddLinkDepend(const QString &Qualifier, const QString &Name);

protected:
    void StatementInsert(bool UpdateOrInsert);
    void StatementUpdate();
    void StatementDelete();
    void StatementMerge();
    // EXECUTE PROCEDURE or EXECUTE STATEMENT; InFor: FOR EXECUTE STATEMENT
    // ... DO, which has no semicolon of its own.
    void StatementExecute(bool InFor);
    void StatementFor();
    void StatementWhen();
    void StatementWithSelect();
    void ParseAssignment(const QString &Name);
    void ParseReturning();
    // WHERE [CURRENT OF c], PLAN, ORDER BY, ROWS and RETURNING of UPDATE
    // and DELETE; closes the target's context and the statement.
    void ParseDmlTail();
    // VALUES ( list ).
    void ParseValues();
    // A column of the DML target Table ([q.]c), linked to it.
    void ReadTargetColumn(const QString &Table);
    void ParseArguments();
    void ParseOver();
    // The function call Name( ... ), the reader on "(".
    void ParseCall(const QString &Name);
    // A DML target: links it and opens its context; answers the name.
    QString ParseTarget(bool WithAlias);
    TSelectContext *PushContext();
    void PopContext();
    // The table, view or procedure of the model called Name.
    TDbObj *FindRelation(const QString &Name) const;
    bool HasColumn(TDbObj *Relation, const QString &Column) const;
    // The table a NEW./OLD. reference means here; none outside a trigger
    // or check constraint.
    TDbObj *ContextTable() const;
    bool IsStatementEnd() const { return Sy == sy_Semicolon || Sy == sy_Term || Sy == sy_EOF; }
    void EndOfStatement();
    void LinkFunction(const QString &Name);

private:
    std::vector<std::unique_ptr<TSelectContext>> m_contexts;
    std::unique_ptr<TFldData> m_scratch;
    // Set while ParseObjBody reads a body of its own text.
    bool m_ownText = false;
};
