/*
 * Builds the layer's exception so that its single code and its code list agree, and gives the
 * converters one common way to reject a value.
 */
#include "IBCError.h"

#include "IBC_p.h"

EIBCError::EIBCError(const QString &message, int sqlCode, long gdsCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode)
{
    // Code 0 means none, so it stays out of the list.
    if (gdsCode != 0)
        m_gdsCodes << gdsCode;
}

EIBCError::EIBCError(const QString &message, int sqlCode, const QList<long> &gdsCodes, int osError)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlCode(sqlCode),
      m_gdsCode(gdsCodes.value(0)),
      m_gdsCodes(gdsCodes),
      m_osError(osError)
{
}

void IBCInternal::conversionError(const QString &value, const char *target)
{
    throw EIBCError(QStringLiteral("\"%1\" is not a valid %2 value").arg(value, QLatin1String(target)));
}
