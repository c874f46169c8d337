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
