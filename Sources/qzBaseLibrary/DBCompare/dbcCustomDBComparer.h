#pragma once
// The base of the comparer: what a comparison needs (both sides, both
// extractors, the dialect, the selected kinds, the options of every dialect,
// the statement list) and the link between the two sides. References to
// other components are cleared when those components are destroyed.

#include "dbcDBOptions.h"
#include "dbcTypes.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

class TCustomDBStructure;
class TCustomExtract;
class TCustomSQLExec;
class TObjs;

// The accessors of the sides and extractors are defined in the .cpp: the
// guarded pointers convert only where the guarded classes are complete.

class TCustomDBComparer : public QObject
{
    Q_OBJECT
public:
    explicit TCustomDBComparer(QObject *Owner = nullptr);
    ~TCustomDBComparer() override;

    TLogNextLineEvent OnLogNextLine;
    TProgressUpdateEvent OnProgressUpdate;
    TErrorMessageEvent OnErrorMessage;
    TDatabaseType DatabaseType = dbAbstract;
    TCmpObjSetType CompareObjects = AllCmpObjects;
    bool ExtractMaster = true;
    bool ExtractTarget = true;
    bool CanCompare = true;
    // Notes of the domain and column conversions.
    QStringList ConversionNotes;
    TConnectionOptions ConnectionOptions;
    TIBComparerOptions IBServerOptions;
    TMSSQLServerOptions MSSQLServerOptions;
    TMySQLServerOptions MySQLServerOptions;
    TASAServerOptions ASAServerOptions;
    TASEServerOptions ASEServerOptions;
    TOracleServerOptions OracleServerOptions;
    TPGSQLServerOptions PGSQLServerOptions;
    TDB2ServerOptions DB2ServerOptions;

    TCustomDBStructure *DBStructureMaster() const;
    TCustomDBStructure *DBStructureTarget() const;
    TCustomExtract *ExtractorMaster() const;
    TCustomExtract *ExtractorTarget() const;
    TCustomSQLExec *SQLExec() const { return m_sqlExec; }
    bool ShowFullLog() const { return m_showFullLog; }

    // Sets a side: the old one's container forgets the other side; the
    // comparer takes the dialect of the side's extractor; both sides are
    // linked when both are set.
    void SetDBMaster(TCustomDBStructure *Value);
    void SetDBTarget(TCustomDBStructure *Value);
    void SetExtractorMaster(TCustomExtract *Value);
    void SetExtractorTarget(TCustomExtract *Value);
    // Gives the containers their roles and makes each the other's side.
    void LinkDB();
    void SetCompareObjects(TCmpObjSetType Value) { CompareObjects = Value; }
    void SetIBServerOptions(const TIBServerOptions &Value) { IBServerOptions.Assign(&Value); }
    void SetMSSQLServerOptions(const TMSSQLServerOptions &Value) { MSSQLServerOptions.Assign(&Value); }
    void SetMySQLServerOptions(const TMySQLServerOptions &Value) { MySQLServerOptions.Assign(&Value); }
    void SetASAServerOptions(const TASAServerOptions &Value) { ASAServerOptions.Assign(&Value); }
    void SetASEServerOptions(const TASEServerOptions &Value) { ASEServerOptions.Assign(&Value); }
    void SetOracleServerOptions(const TOracleServerOptions &Value) { OracleServerOptions.Assign(&Value); }
    void SetPGSQLServerOptions(const TPGSQLServerOptions &Value) { PGSQLServerOptions.Assign(&Value); }
    void SetDB2ServerOptions(const TDB2ServerOptions &Value) { DB2ServerOptions.Assign(&Value); }
    // Also sets ShowFullLog of the extractors bound to both sides.
    void SetShowFullLog(bool Value);
    // Name quoted in the comparer's dialect.
    QString QuoteIdent(const QString &Name) const;
    TObjs *GetMObjs() const;
    TObjs *GetTObjs() const;
    void DoProgressUpdate(int Value, int MaxValue);
    void DoLogNextLine(const QString &Text);
    // The error handler, else the library's ShowMessage; records nothing.
    virtual void DoErrorMessage(const QString &Text);
    // A fault of the comparison itself: reported as DoErrorMessage; a
    // comparer with a message manager records it there as an error too.
    virtual void DoCompareError(const QString &Text) { DoErrorMessage(Text); }
    // The assigned statement list, else the comparer's own (none before the
    // first comparison that needed one).
    TCustomSQLExec *GetSQLExec() const;
    // Assigns a statement list; the comparer's own is freed when another
    // replaces it.
    void SetSQLExec(TCustomSQLExec *Value);

    // The base answers false.
    virtual bool ExtractDatabases() { return false; }
    // The base does nothing.
    virtual void CompareDatabases() {}
    // CompareDatabases only when ExtractDatabases answered true.
    virtual void ExtractAndCompareDatabases();

protected:
    // The statement list the comparer made for itself.
    std::unique_ptr<TCustomSQLExec> OwnSQLExec;

private:
    void SetSide(QPointer<TCustomDBStructure> &Side, TCustomDBStructure *Value, TCompareRoleType Role);

    QPointer<TCustomDBStructure> m_master;
    QPointer<TCustomDBStructure> m_target;
    QPointer<TCustomExtract> m_extractorMaster;
    QPointer<TCustomExtract> m_extractorTarget;
    QPointer<TCustomSQLExec> m_sqlExec;
    bool m_showFullLog = true;
};
