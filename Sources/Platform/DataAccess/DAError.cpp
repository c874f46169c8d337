/*
 * Keeps the message twice: for what() and, unconverted, for Message().
 */
#include "DAError.h"

EDAException::EDAException(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}
