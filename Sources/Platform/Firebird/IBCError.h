#pragma once
// The one exception of the Firebird layer: the engine's full message text
// with its SQL code and GDS code, or a message of the layer itself (then
// both codes are 0).

#include <QtCore/QList>
#include <QtCore/QString>
#include <stdexcept>

class EIBCError : public std::runtime_error
{
public:
    explicit EIBCError(const QString &message, int sqlCode = 0, long gdsCode = 0);
    // With every GDS code of the status in order (the first is gdsCode)
    // and the operating system's error number the status carries (0: none).
    EIBCError(const QString &message, int sqlCode, const QList<long> &gdsCodes, int osError);

    // The full text, one line per status entry, as the engine formats it.
    const QString &Message() const { return m_message; }
    // The SQL code (-204 for an unknown table, ...) and the GDS code
    // (335544569 ...) of the first error of the status.
    int SqlCode() const { return m_sqlCode; }
    long GdsCode() const { return m_gdsCode; }
    const QList<long> &GdsCodes() const { return m_gdsCodes; }
    bool HasGdsCode(long code) const { return m_gdsCodes.contains(code); }
    // The errno of a failed file operation of the engine (ENOSPC for a
    // full disk ...), 0 when the status names none.
    int OsError() const { return m_osError; }
    // Whether the status says that the connection to the database is gone
    // (the network to a server failed, the server or the database shut
    // down): the attachment is of no use any more.
    bool ConnectionLost() const { return m_connectionLost; }
    void SetConnectionLost(bool lost) { m_connectionLost = lost; }
    // Whether the engine stopped work on the database after an internal
    // consistency check of its own (a "bugcheck": a page it cannot read as
    // it wrote it, a write that failed halfway): every attachment of this
    // process to that database answers this error from then on, and a new
    // one is refused, until all of them are closed; the next one then opens
    // the database anew. Such a status also counts as ConnectionLost.
    bool EngineStopped() const { return m_engineStopped; }
    void SetEngineStopped(bool stopped) { m_engineStopped = stopped; }
    // Whether the database could not be opened because another process's
    // engine has it open (the embedded engine opens a file for itself).
    bool OpenedElsewhere() const { return m_openedElsewhere; }
    void SetOpenedElsewhere(bool opened) { m_openedElsewhere = opened; }

private:
    QString m_message;
    int m_sqlCode;
    long m_gdsCode;
    QList<long> m_gdsCodes;
    int m_osError = 0;
    bool m_connectionLost = false;
    bool m_openedElsewhere = false;
    bool m_engineStopped = false;
};
