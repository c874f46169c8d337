#pragma once
// The base of the database tools (the procedure-source cipher, the database
// creators): one Firebird connection opened directly on a database file with
// the database administrator's login, a general query and a command query.

#include <QtCore/QString>

#include <memory>

class TIBCConnection;
class TIBCQuery;

class TqzToolObject
{
public:
    TqzToolObject();
    virtual ~TqzToolObject(); // closes the connection
    TqzToolObject(const TqzToolObject &) = delete;
    TqzToolObject &operator=(const TqzToolObject &) = delete;

    // Opens the file (dialect 3, the administrator's login, character set
    // GB_2312). The same file again only reconnects a closed connection.
    // Raises the database error when the file cannot be opened.
    void SetDBFileName(const QString &fileName);
    const QString &DBFileName() const { return m_dbFileName; }

    // Runs one statement on the command query.
    void ExecuteCommand(const QString &sql);
    // The next value of GEN_QUILLMERE_ID.
    qint64 GetId();
    // A 64-bit pseudo-unique id, by the utility class's rule.
    qint64 GetUniqueId();
    // A new query on the tool's connection with that statement; the caller
    // frees it before the tool.
    std::unique_ptr<TIBCQuery> NewDataSet(const QString &sql);

    // The administrator's password the tools log in with; a setting whose
    // default is the built-in "plumbweed".
    static QString AdminPassword();
    static void SetAdminPassword(const QString &password);

protected:
    // The connection, connected again to the tool's file when it was closed.
    TIBCConnection &Database();
    TIBCQuery &fdsGeneral() { return *m_general; }
    TIBCQuery &qGeneral() { return *m_command; }
    // Closes the connection when it is open.
    void Disconnect();

private:
    std::unique_ptr<TIBCConnection> m_database;
    std::unique_ptr<TIBCQuery> m_general;
    std::unique_ptr<TIBCQuery> m_command;
    QString m_dbFileName;
};
