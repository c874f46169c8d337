/*
 * The getter and the setter share one function-local static, built on first use.
 */
#include "qzAdminPassword.h"

namespace {

QString &adminPassword()
{
    static QString password = QStringLiteral("plumbweed");
    return password;
}

} // namespace

QString qzAdminPassword()
{
    return adminPassword();
}

void qzSetAdminPassword(const QString &password)
{
    adminPassword() = password;
}
