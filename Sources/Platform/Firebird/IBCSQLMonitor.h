#pragma once
// A process-wide hook on the Firebird layer: while a monitor is active it
// receives every statement that any connection prepares or executes, and
// the connects, transaction steps, errors and services, each with its trace
// kind. The signal is emitted on the thread that ran the statement; connect
// to it with a queued connection to reach a window.

#include <QtCore/QObject>
#include <QtCore/QString>

class TIBCSQLMonitor : public QObject
{
    Q_OBJECT
public:
    // The kinds of trace. The server window does not show kind 6
    // (transaction steps), which carry no statement text of their own.
    enum TIBCTraceFlag {
        tfQPrepare = 0,
        tfQExecute = 1,
        tfQFetch = 2,
        tfError = 3,
        tfStmt = 4,
        tfConnect = 5,
        tfTransact = 6,
        tfBlob = 7,
        tfService = 8,
        tfMisc = 9,
    };
    Q_ENUM(TIBCTraceFlag)

    explicit TIBCSQLMonitor(QObject *parent = nullptr);
    ~TIBCSQLMonitor() override;

    bool Active() const;
    void SetActive(bool active);

    // Called by the layer itself; cheap while no monitor is active.
    static void Trace(const QString &text, TIBCTraceFlag kind);
    static bool AnyActive();

signals:
    void OnSQL(const QString &text, TIBCSQLMonitor::TIBCTraceFlag kind);

private:
    bool m_active = false;
};
