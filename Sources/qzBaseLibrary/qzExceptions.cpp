#include "qzExceptions.h"

EqzError::EqzError(const QString &message, const std::source_location &where)
    : m_message(message), m_utf8(message.toUtf8()), m_where(where)
{
}

QString EqzError::where() const
{
    return QStringLiteral("%1:%2 (%3)")
        .arg(QString::fromUtf8(m_where.file_name()))
        .arg(m_where.line())
        .arg(QString::fromUtf8(m_where.function_name()));
}
