#pragma once
// The comparer: reads both sides through their extractors, pairs their
// objects and writes the upgrade script that brings the target side to the
// master's structure into its statement list, in one fixed sequence of
// steps so that every object exists before anything uses it and is dropped
// only after what uses it is gone.

#include "dbcCustomDBComparer.h"
#include "dbcMsgMngr.h"

#include <functional>

class TCustomObjs;
class TObjList;

using TNotifyEvent = std::function<void(QObject *Sender)>;

class TDBComparer : public TCustomDBComparer
{
    Q_OBJECT
public:
    explicit TDBComparer(QObject *Owner = nullptr);
    ~TDBComparer() override;

    TNotifyEvent OnBeforeExtract;
    TNotifyEvent OnAfterExtract;
    TNotifyEvent OnBeforeExtractTarget;
    TNotifyEvent OnAfterExtractTarget;
    TNotifyEvent OnBeforeExtractMaster;
    TNotifyEvent OnAfterExtractMaster;
    TNotifyEvent OnBeforeCompare;
    TNotifyEvent OnAfterCompare;

    // The messages of both extractions and the comparison's own errors.
    TMsgManager &MsgManager() { return m_msgManager; }

    // Reads the target side, then (without an error) the master side;
    // answers true when both were read without an error. Errors are
    // recorded, not raised; CanCompare turns false with the first one.
    bool ExtractDatabases() override;
    // Writes the script into the statement list (cleared first); nothing at
    // all while CanCompare is false.
    void CompareDatabases() override;
    // The dialect's opening statements.
    virtual void MakeScriptHeader();
    // The database character set change (Firebird with DbCharsetCompare).
    void GenScriptDBCharSet();

    // Report a missing extractor or structure of the side and answer false.
    bool CheckAssignTarget();
    bool CheckAssignMaster();
    // Converts the master side to the target's dialect when they differ.
    void ConvertDatabases();
    // Pairs both sides' objects, each with its counterpart.
    void LinkRefs();
    void LinkReferences(TCustomObjs *A, TCustomObjs *B);
    // Master objects with a counterpart, and all target objects, are
    // created; master objects without one are not.
    void SetObjsCreated();
    // Evens out differences that must not count.
    void AssignDiffs();
    // Frees the objects of List, last first, with their links in Objs.
    void ClearDbObjs(TCustomObjs *Objs, TObjList &List);

    void DoCompareError(const QString &Text) override;

protected:
    virtual void DoBeforeExtract();
    virtual void DoAfterExtract();
    virtual void DoBeforeExtractTarget();
    virtual void DoAfterExtractTarget();
    virtual void DoBeforeExtractMaster();
    virtual void DoAfterExtractMaster();
    virtual void DoBeforeCompare();
    virtual void DoAfterCompare();
    // The statement list the comparer makes for itself when none is
    // assigned.
    virtual std::unique_ptr<TCustomSQLExec> CreateOwnSQLExec();

private:
    // Runs the target's or master's extractor into its side.
    void ExtractSide(TCustomExtract *Extractor, TCustomDBStructure *Side);
    void GenerateSteps();
    // PostgreSQL: the COMMIT that ends the script's transaction.
    void CloseScriptTransaction();
    // Names each column and table the script drops with its data.
    void WarnOfDataDropped();
    // Reports the objects of kinds not read that differ between the sides.
    void CompareNotRead(const TCustomObjs *Master, const TCustomObjs *Target);
    // "<class>(<name>): property <Property> not assigned."
    QString MissingText(const char *Property) const;
    bool CheckAssign(bool HasExtractor, const char *Extractor, bool HasStructure, const char *Structure);
    // LinkRefs, both sides' source definitions, SetObjsCreated.
    void PairSides();

    TMsgManager m_msgManager;
    // The warnings of WarnOfDataDropped, also written at the script's head.
    QStringList m_dataWarnings;
};
