#pragma once
// The exceptions of the data-access layer. Errors of the database itself
// pass through unchanged as EIBCError, so that the engine's text reaches the
// caller as it was.

#include <QtCore/QString>
#include <QtCore/QStringList>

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

// A value that its data type cannot hold ("abc" as an Integer): the text
// and the type, for a caller that tells its users in words of its own.
enum class TDADataType : quint8;
class EDAConversionError : public EDAException
{
public:
    EDAConversionError(const QString &value, TDADataType type, const QString &message)
        : EDAException(message), m_value(value), m_type(type)
    {
    }
    const QString &Value() const { return m_value; }
    TDADataType Type() const { return m_type; }

private:
    QString m_value;
    TDADataType m_type;
};

// What a caller sent that the layer refuses: a where clause, a condition
// text, an order, a name, a command or a change that is not what it may
// be. Why, and what it names (Subjects(): the parts the reason lists), for
// a caller that tells its users in words of its own.
class EDARequestRefused : public EDAException
{
public:
    enum class Reason {
        WhereXml,             // not well-formed XML (the parser's line, column)
        WhereRoot,            // a root other than <Where> (the tag)
        WhereElement,         // an element a where clause does not have (the tag)
        WhereOperator,        // an unknown operator (its text)
        WhereValueCount,      // a wrong number of values for the operator (the field)
        WhereValueType,       // an unknown data type of a value (its name)
        WhereNesting,         // brackets nested too deep (the bound)
        Condition,            // a condition text that is not one condition (the text)
        Order,                // an order that is no list of columns (the text)
        InList,               // an IN list that is not one (the text)
        FieldName,            // a name that is no column's (the name)
        NoSuchField,          // a field the dataset lacks (the dataset, the field)
        UnionCondition,       // conditions for a UNION without {Where} (the dataset)
        CommandNotForClients, // a schema command not marked ClientCallable (the command)
        NoSuchParameter,      // a parameter the statement lacks (the name)
        BinaryParameter,      // a binary value as a parameter
        NotUpdatable,         // a dataset without a business processor (the dataset)
        DeltaField,           // a field of a delta the dataset lacks (the field, the dataset)
        ChangeKind,           // an insert, update or delete the dataset does not take (the dataset, the kind)
        NoKeyValue,           // a change without its key's value (the dataset, the key field)
        RowGone,              // an update or delete that finds no row (the table, the kind)
    };
    EDARequestRefused(Reason reason, const QStringList &subjects, const QString &message)
        : EDAException(message), m_reason(reason), m_subjects(subjects)
    {
    }
    Reason Why() const { return m_reason; }
    const QStringList &Subjects() const { return m_subjects; }
    // The subject at i, empty when there is none.
    QString Subject(qsizetype i) const { return m_subjects.value(i); }

private:
    Reason m_reason;
    QStringList m_subjects;
};
