#pragma once
// A Firebird server of the test program's own (Debian's firebird3.0-server):
// the server binary run on a temporary root folder with its own
// firebird.conf, listening on a free port of 127.0.0.1, with its own
// security database holding SYSDBA and the client user QZCLIENT under
// passwords made for the run, and its own lock folder, so that neither a
// system service of the package nor the embedded engine of the tests is
// touched. It counts as started once its own process listens on the port:
// a port another test program took between its choice and the server's
// bind would lead the test's connections to that program, so the server
// starts again on another. Started on first use (at most 30 s a try),
// stopped with SIGTERM (then SIGKILL) and its folder removed when the
// program ends; the kernel ends it too should the test program die.
//
//     TestSupport::FirebirdServer &fb = TestSupport::FirebirdServer::Shared();
//     if (!fb.Available()) GTEST_SKIP() << fb.SkipReason().toStdString();
//     ASSERT_TRUE(fb.Failure().isEmpty()) << fb.Failure().toStdString();
//     const QString name = fb.PutDatabase(localCopy, "Demo.WDB"); // "127.0.0.1/PORT:/…/Demo.WDB"
//     TestSupport::Database db(name, fb.AdminPassword());
//
// A database put on the server belongs to the server from then on: the
// test reaches it through the server only (the embedded engine must not
// open the file while the server has it).

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

namespace TestSupport {

class FirebirdServer
{
public:
    // The program's one server, started on first use.
    static FirebirdServer &Shared();

    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // False when the package's server is not installed.
    bool Available() const { return m_available; }
    QString SkipReason() const { return m_skipReason; }
    // Why an installed server did not start (with its output); empty when
    // it runs.
    QString Failure() const { return m_failure; }

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return m_port; }
    // The server as the engine names it: "127.0.0.1/PORT".
    QString Address() const;
    QString AdminPassword() const { return m_adminPassword; }
    QString ClientUser() const { return QStringLiteral("QZCLIENT"); }
    QString ClientPassword() const { return m_clientPassword; }

    // The folder the server keeps its databases in, and a database there
    // by its file name as the engine attaches it ("127.0.0.1/PORT:<path>").
    QString DataFolder() const;
    QString DatabaseName(const QString &fileName) const;
    // Copies a database file of the test (no connection may hold it) into
    // the server's folder under the file name, replacing one there that
    // the server does not have open; answers DatabaseName. Raises when the
    // file cannot be copied.
    QString PutDatabase(const QString &localFile, const QString &fileName);
    // The attachments of users (not the engine's own) to the database now,
    // as the server reports them to an attachment of the test's, which does
    // not count itself.
    int UserAttachments(const QString &fileName) const;

    // A restart of the server as a site's administrator does one: Stop
    // ends it with SIGTERM (its attachments go with it), Start runs it
    // again on the same port with the same databases and users. Start
    // answers whether it listens again (within 30 s); a program's own
    // server (not Shared) is the one to stop.
    void Stop();
    bool Start();

private:
    bool start();
    bool writeSettings() const;
    bool launch(const QProcessEnvironment &environment);
    void stop();
    int waitForPort(int seconds) const;
    QString output() const;

    QProcessEnvironment m_environment;
    bool m_available = false;
    QString m_skipReason;
    QString m_failure;
    QString m_folder;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_adminPassword;
    QString m_clientPassword;
};

} // namespace TestSupport
