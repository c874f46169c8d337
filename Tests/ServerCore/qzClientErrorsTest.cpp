// The engine's errors as a client reads them: a connection that the
// server's stop or restart broke, also where it fails a login to the
// server, reads as the connection lost, not as a bare error code.

#include "IBCError.h"
#include "qzClientErrors.h"

#include <gtest/gtest.h>

TEST(ClientErrors, AServerThatStoppedReadsAsTheConnectionLost)
{
    const QString lost = QStringLiteral("与数据库的连接已中断，请稍后再试！");
    struct Case
    {
        long code;
        QString text;
    };
    const Case cases[] = {
        {335544721, lost}, // network error
        {335544726, lost}, // error reading data from the connection
        {335545106, lost}, // error during login (the server went away meanwhile)
        {335544569, QStringLiteral("SQL 语句有误，不能执行（SQLCODE -204）！")},
        {335599999, QStringLiteral("数据库操作失败（错误码 335599999）！")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qzClientErrors::EngineErrorText(EIBCError(QStringLiteral("engine text"), -204, c.code)), c.text)
            << c.code;
}
