#pragma once
// The exceptions of the data-access layer. Errors of the database itself
// pass through unchanged as EIBCError, so that the engine's text reaches the
// caller as it was.

#include <QtCore/QString>

#include <stdexcept>

class EDAException : public std::runtime_error
{
public:
    explicit EDAException(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// Bytes that are not a data stream of ours: truncated, with an unknown tag,
// or with a count that the bytes cannot hold.
class EDAStreamError : public EDAException
{
public:
    using EDAException::EDAException;
};

// A dataset or command that a schema does not have, named by a caller (a
// client's request, a delta's logical name).
class EDANotInSchema : public EDAException
{
public:
    enum class Kind { Dataset, Command };
    EDANotInSchema(Kind kind, const QString &name, const QString &message)
        : EDAException(message), m_kind(kind), m_name(name)
    {
    }
    Kind What() const { return m_kind; }
    const QString &Name() const { return m_name; }

private:
    Kind m_kind;
    QString m_name;
};

// What a service's settings do not let a client do through it (client SQL
// texts, commands, condition texts): which, for a caller that tells its
// users in words of its own.
class EDAServiceRefusal : public EDAException
{
public:
    enum class Kind { SqlTexts, Commands, ConditionTexts };
    EDAServiceRefusal(Kind kind, const QString &message) : EDAException(message), m_kind(kind) {}
    Kind What() const { return m_kind; }

private:
    Kind m_kind;
};

// A client's statement refused before the engine saw it
// (TDAClientStatement, and SQLExecuteCommand's check of what the engine
// made of it): why, for a caller that tells its users in words of its own,
// and what the reason names (a word of the statement, an engine's name).
class EDAStatementRefused : public EDAException
{
public:
    enum class Reason {
        Unclosed,           // a literal, quoted name or comment left open
        BlockOrStatement,   // EXECUTE BLOCK, EXECUTE STATEMENT
        Execute,            // EXECUTE other than EXECUTE PROCEDURE
        GrantOrRevoke,
        Ddl,
        Several,            // more than one statement
        EngineName,         // a table or function of the engine's own
        Context,            // RDB$GET_CONTEXT / RDB$SET_CONTEXT of another context
        Empty,
        TransactionControl,
        Kind,               // not one of the kinds run for clients
    };
    EDAStatementRefused(Reason reason, const QString &subject, const QString &message)
        : EDAException(message), m_reason(reason), m_subject(subject)
    {
    }
    Reason Why() const { return m_reason; }
    const QString &Subject() const { return m_subject; }

private:
    Reason m_reason;
    QString m_subject;
};
