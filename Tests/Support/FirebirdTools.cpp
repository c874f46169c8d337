#include "FirebirdTools.h"

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace FirebirdTools {

namespace {

// The tool's exit code (-1 when it did not end within the limit) and all it
// printed.
std::pair<int, QString> run(const QString &program, const QStringList &arguments, const QByteArray &input,
                            int limitMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs))
        return {-1, program + QStringLiteral(" did not end")};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

void ExpectValidDatabase(const QString &file)
{
    const auto [code, text] = run(QStringLiteral("gfix"),
                                  {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                   QStringLiteral("SYSDBA"), file},
                                  {});
    EXPECT_EQ(code, 0) << file.toStdString() << ": " << text.toStdString();
    EXPECT_TRUE(text.trimmed().isEmpty()) << file.toStdString() << ": " << text.toStdString();
}

QString Isql(const QString &file, const QByteArray &script)
{
    const auto [code, text] =
        run(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), file},
            script);
    EXPECT_EQ(code, 0) << file.toStdString() << ": " << text.toStdString();
    return text;
}

namespace {

// gbak gets two minutes: a profile's backup or restore takes a while on a
// busy machine.
void gbak(const QString &mode, const QString &from, const QString &to)
{
    const auto [code, text] =
        run(QStringLiteral("gbak"), {mode, QStringLiteral("-user"), QStringLiteral("SYSDBA"), from, to}, {}, 120000);
    ASSERT_EQ(code, 0) << from.toStdString() << " -> " << to.toStdString() << ": " << text.toStdString();
}

} // namespace

void Backup(const QString &file, const QString &backup)
{
    gbak(QStringLiteral("-b"), file, backup);
}

void Restore(const QString &backup, const QString &file)
{
    gbak(QStringLiteral("-c"), backup, file);
}

} // namespace FirebirdTools
