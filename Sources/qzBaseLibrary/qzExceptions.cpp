#include "qzExceptions.h"

#include "ExceptionText.h"

EqzError::EqzError(const QString &message, const std::source_location &where)
    : m_message(message), m_utf8(message.toUtf8()), m_where(where)
{
}

EqzError::EqzError(const QString &message, const std::exception &cause, const std::source_location &where)
    : EqzError(message, where)
{
    // The log shows where the failure began, not where it was reworded,
    // and what it said first.
    if (const auto *ours = dynamic_cast<const EqzError *>(&cause)) {
        m_where = ours->m_where;
        m_cause = ours->m_cause;
    }
    if (m_cause.isEmpty())
        m_cause = ExceptionText(cause);
}

QString EqzError::where() const
{
    return QStringLiteral("%1:%2 (%3)")
        .arg(QString::fromUtf8(m_where.file_name()))
        .arg(m_where.line())
        .arg(QString::fromUtf8(m_where.function_name()));
}

void Abort()
{
    throw EqzAbort();
}
