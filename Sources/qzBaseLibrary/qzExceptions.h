#pragma once
// The system's failures: exceptions whose message is the text the user sees.
// Each also records where it was raised, for the log; catch them only at
// boundaries (a remote call, an action, a module's load).

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <exception>
#include <source_location>

class EqzError : public std::exception
{
public:
    explicit EqzError(const QString &message,
                      const std::source_location &where = std::source_location::current());
    // A failure put in other words ("保存…发生错误!" followed by the cause's
    // text): it keeps where the cause was raised when the cause is one of
    // ours, and is raised here otherwise.
    EqzError(const QString &message, const std::exception &cause,
             const std::source_location &where = std::source_location::current());

    // The user's text.
    const QString &message() const noexcept { return m_message; }
    // The whole text of the cause a failure put in other words (empty
    // without one), for the log: the user's text may say less of it.
    const QString &cause() const noexcept { return m_cause; }
    // "file:line (function)" of the raise, for the log.
    QString where() const;
    // The message in UTF-8.
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    QString m_cause;
    std::source_location m_where;
};

// The silent abort: ends an operation that already told the user why (or
// that the user cancelled). The boundaries that catch failures (the action
// controller, the application's event handler) discard it without a
// message.
class EqzAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// Raises the silent abort.
[[noreturn]] void Abort();
