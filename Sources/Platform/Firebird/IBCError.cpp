#include "IBCError.h"

#include "IBC_p.h"

EIBCError::EIBCError(const QString &message, int sqlCode, long gdsCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode)
{
}

void IBCInternal::conversionError(const QString &value, const char *target)
{
    throw EIBCError(QStringLiteral("\"%1\" is not a valid %2 value").arg(value, QLatin1String(target)));
}
