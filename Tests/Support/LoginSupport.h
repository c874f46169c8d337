#pragma once
// Logging in as a client does: LoginService.ClientLogin over the channel.

#include "qzLibrary_Intf.h"

#include "TROSuperTcpChannel.h"

#include <gtest/gtest.h>

// The demo users and their passwords.
inline constexpr qint64 kAdministrator = 0;
inline constexpr qint64 kClerk = 10101; // 张三
inline const QString kAdministratorPassword = QStringLiteral("888888");
inline const QString kClerkPassword = QStringLiteral("123456");

// The result of ClientLogin; errorMessage goes in and out (the reason of a
// refusal).
inline bool ClientLogin(const std::shared_ptr<TROSuperTcpChannel> &channel, const QString &userId,
                        const QString &password, const QString &profile, QString *errorMessage = nullptr)
{
    QString error = errorMessage ? *errorMessage : QString();
    const bool result =
        CoLoginService::Create(std::make_shared<TROBinMessage>(), channel)->ClientLogin(userId, password, profile, error);
    if (errorMessage)
        *errorMessage = error;
    return result;
}

// Logs the channel's client in, failing the test when the login is refused.
inline void LogInAs(const std::shared_ptr<TROSuperTcpChannel> &channel, qint64 userId, const QString &password,
                    const QString &profile)
{
    QString error;
    ASSERT_TRUE(ClientLogin(channel, QString::number(userId), password, profile, &error)) << error.toStdString();
}
