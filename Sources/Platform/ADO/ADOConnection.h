#pragma once
// The ADO connection: one database session opened from an ADO connection
// string (ADOProvider.h says which Qt SQL driver serves which provider).
// Failures raise EADOError with the driver's text. The session commits
// each statement by itself unless a transaction was begun.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtSql/QSqlDatabase>

class TADODataSet;

enum TCursorLocation { clUseServer, clUseClient };
enum TIsolationLevel { ilUnspecified, ilChaos, ilReadUncommitted, ilBrowse, ilCursorStability, ilReadCommitted,
                       ilRepeatableRead, ilSerializable, ilIsolated };
enum TConnectMode { cmUnknown, cmRead, cmWrite, cmReadWrite, cmShareDenyRead, cmShareDenyWrite,
                    cmShareExclusive, cmShareDenyNone };
// The schema rowsets OpenSchema answers.
enum TSchemaInfo { siSchemata, siTables, siColumns, siViews, siTableConstraints, siConstraintColumnUsage,
                   siIndexes, siForeignKeys, siCheckConstraints, siPrimaryKeys };

class TADOConnection : public QObject
{
    Q_OBJECT
public:
    explicit TADOConnection(QObject *Owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString;
    // No prompt is ever shown here; kept for the callers that set it.
    bool LoginPrompt = true;
    TCursorLocation CursorLocation = clUseClient;
    TIsolationLevel IsolationLevel = ilCursorStability;
    // Seconds; 0 waits without limit.
    int CommandTimeout = 30;
    TConnectMode Mode = cmUnknown;

    bool Connected() const;
    void SetConnected(bool Value);
    void Open();
    void Close();
    // The session's transaction; nested calls are refused by the driver.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return m_inTransaction; }
    // The open session; invalid while closed.
    QSqlDatabase Database() const;
    // The Qt SQL driver the string chose ("QPSQL", "QMYSQL", "QODBC").
    QString DriverName() const { return m_driver; }
    // Fills DataSet with the rowset of Kind (OLE DB column names; ADO type
    // codes in DATA_TYPE). Needs an ODBC session; a rowset the driver does
    // not offer raises.
    void OpenSchema(TSchemaInfo Kind, TADODataSet &DataSet);

Q_SIGNALS:
    void AfterDisconnect();

private:
    QString m_name;
    QString m_driver;
    bool m_inTransaction = false;
};
