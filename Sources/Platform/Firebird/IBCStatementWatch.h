#pragma once
// A time limit on the statements one thread runs on a connection (a
// client's statements during a remote call):
//
//     TIBCStatementWatch watch(connection, 60000, QStringLiteral("... 60 ..."));
//     query.Open(); ...            // cancelled by the engine after 60 s
//
// Once the limit has passed, the engine cancels the statement the
// connection runs, and every one it starts after while the watch lives.
// The error a cancelled statement raises on the watch's thread has the
// watch's text as its message (and no engine status), so the caller
// reads the limit rather than a bare "cancelled". When the watch goes,
// the connection is left as if nothing had been cancelled: its next
// statement, commit or rollback runs as usual.
//
// One thread watches every limit of the process; a watch costs its owner
// nothing while the statements keep within it.

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <thread>

class TIBCConnection;

class TIBCStatementWatch
{
public:
    // No limit when limitMs is 0 or less. Made on the thread that runs the
    // statements.
    TIBCStatementWatch(TIBCConnection &connection, int limitMs, QString expiredText);
    ~TIBCStatementWatch();
    TIBCStatementWatch(const TIBCStatementWatch &) = delete;
    TIBCStatementWatch &operator=(const TIBCStatementWatch &) = delete;

    // Whether the limit has passed (and the engine was asked to cancel).
    bool Expired() const { return m_expired.load(); }

    // The text of an error the engine raised as cancelled on this thread
    // while a watch of the thread has expired; empty otherwise (the error
    // stays the engine's).
    static QString ExpiredTextOfThisThread();

private:
    friend struct IBCStatementWatchDog;

    TIBCConnection &m_connection;
    const QString m_text;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_expired{false};
    const std::thread::id m_thread;
    bool m_watched = false;
};
