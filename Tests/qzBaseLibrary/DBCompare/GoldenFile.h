#pragma once
// A golden file check: the text must equal the file; with QZ_UPDATE_GOLDEN
// set the file is written instead.

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QString>

namespace dbcTest {

inline void ExpectGoldenFile(const QString &actual, const QString &path)
{
    if (qEnvironmentVariableIsSet("QZ_UPDATE_GOLDEN")) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
}

} // namespace dbcTest
