#pragma once
// A database server of another system, live for one test program: started
// from its Debian package on a temporary folder and a free 127.0.0.1 port,
// waited for (at most 30 s), one new database per test, stopped and its
// folder removed when the program ends.
//
//     dbcTest::LiveServer &maria = dbcTest::LiveServer::Shared(dbcTest::LiveServer::MariaDB);
//     if (!maria.Available()) GTEST_SKIP() << maria.SkipReason();
//     ASSERT_TRUE(maria.Failure().isEmpty()) << qPrintable(maria.Failure());
//     const QString db = maria.CreateDatabase("case");
//     ASSERT_FALSE(db.isEmpty());
//     maria.Execute(db, "CREATE TABLE t (id INT PRIMARY KEY)");
//
// MariaDB (mariadb-server-core) runs as the current user (as root with
// --user=root); tests connect as "qz"/"qz" over TCP. PostgreSQL 15
// (postgresql) refuses to run as root: then it runs as the package's
// "postgres" user through runuser, with the folder handed to that user;
// tests connect as "postgres" without a password. A server whose binaries
// are absent is skipped, naming its package; one that is present and does
// not start is a failure.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace dbcTest {

class LiveServer
{
public:
    enum Kind { MariaDB, PostgreSQL };

    // The program's one server of that kind, started on first use.
    static LiveServer &Shared(Kind Which);

    explicit LiveServer(Kind Which);
    ~LiveServer();
    LiveServer(const LiveServer &) = delete;
    LiveServer &operator=(const LiveServer &) = delete;

    Kind Which() const { return m_kind; }
    // False when the server's binaries are not installed.
    bool Available() const { return m_available; }
    // "<package> is not installed"; empty when available.
    QString SkipReason() const { return m_skipReason; }
    // Why an installed server did not start (with its log); empty when it
    // runs.
    QString Failure() const { return m_failure; }

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    int Port() const { return m_port; }
    QString User() const;
    QString Password() const;
    // The ADO connection string that reaches Database through the server's
    // ODBC driver ("Provider=MSDASQL;Driver={MariaDB Unicode};...").
    QString OdbcConnectionString(const QString &Database) const;

    // A new empty database named Prefix + a number; empty, with the
    // client's output in Error, when the server refuses.
    QString CreateDatabase(const QString &Prefix, QString *Error = nullptr);
    // Runs SQL (several statements allowed) in Database with the server's
    // own client; false, with the client's output in Error, on failure.
    bool Execute(const QString &Database, const QString &Sql, QString *Error = nullptr);
    // Runs a query in Database with the server's own client and answers its
    // rows, a line each, values apart by a tab (MariaDB) or "|"
    // (PostgreSQL); empty, with the client's output in Error, on failure.
    QString Query(const QString &Database, const QString &Sql, QString *Error = nullptr);

private:
    void StartMariaDB();
    void StartPostgreSQL();
    bool WaitForPort(int Seconds);
    // Runs Sql in the server's own client, with the rows alone as output
    // when Rows is set.
    bool RunClient(const QString &Database, const QString &Sql, bool Rows, QString *Output);
    // Runs Program (as the server's user when that differs); false with
    // the output in Output on failure.
    bool Run(const QString &Program, const QStringList &Arguments, QString *Output, const QString &Input = {});
    QString LogTail() const;

    Kind m_kind;
    bool m_available = false;
    QString m_skipReason;
    QString m_failure;
    QString m_folder;
    QString m_log;
    int m_port = 0;
    qint64 m_pid = 0;
    bool m_asPostgresUser = false;
    int m_databases = 0;
};

} // namespace dbcTest
