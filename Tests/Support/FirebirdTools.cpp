/*
 * Runs Firebird's command line tools on database files and turns their results into test failures.
 * Each function goes through run(), which feeds the input, waits for the end and answers exit code
 * and text together. The checks report through gtest, so the functions need a running test.
 */
#include "FirebirdTools.h"

#include "ProcessProgress.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace FirebirdTools {

namespace {

// The tool's exit code (-1 when it stopped working before its end) and all
// it printed.
std::pair<int, QString> run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    // Error messages arrive within the same text, so a failure shows them in place.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    // A tool that reads its script from standard input ends when the input does.
    process.closeWriteChannel();
    if (!TestSupport::WaitWhileWorking(process))
        return {-1, program + QStringLiteral(" stopped working before its end: ") + QString::fromUtf8(process.readAll())};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

std::pair<int, QString> validate(const QString &file)
{
    return run(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), file},
               {});
}

} // namespace

void ExpectValidDatabase(const QString &file)
{
    const auto [code, text] = validate(file);
    EXPECT_EQ(code, 0) << file.toStdString() << ": " << text.toStdString();
    EXPECT_TRUE(text.trimmed().isEmpty()) << file.toStdString() << ": " << text.toStdString();
}

void ExpectValidDatabaseAfterKill(const QString &file)
{
    const auto [code, text] = validate(file);
    // gfix prints nothing for a sound database, otherwise a summary with a
    // line "Number of <kind> errors|warnings : <count>" per kind it found.
    static const QRegularExpression warningCount(QStringLiteral("^Number of [A-Za-z ]+ warnings\\s*:\\s*\\d+$"));
    // A line "Number of index page errors : 1" is serious, one with "warnings" in its place is
    // counted, and a line of any other form is serious too.
    QStringList serious;
    int warnings = 0;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed == QLatin1String("Summary of validation errors"))
            continue;
        if (warningCount.match(trimmed).hasMatch())
            ++warnings;
        else
            serious << trimmed;
    }
    EXPECT_TRUE(serious.isEmpty()) << file.toStdString() << ": " << text.toStdString();
    // A nonzero code passes just when warnings explain it; without any output it fails.
    EXPECT_TRUE(code == 0 || (warnings > 0 && serious.isEmpty())) << file.toStdString() << ": " << text.toStdString();
}

QString Isql(const QString &file, const QByteArray &script)
{
    const auto [code, text] =
        run(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), file},
            script);
    // EXPECT does not leave the function, so the caller gets the text even after a failure.
    EXPECT_EQ(code, 0) << file.toStdString() << ": " << text.toStdString();
    return text;
}

namespace {

void gbak(const QString &mode, const QString &from, const QString &to)
{
    const auto [code, text] =
        run(QStringLiteral("gbak"), {mode, QStringLiteral("-user"), QStringLiteral("SYSDBA"), from, to}, {});
    // ASSERT leaves gbak alone and needs its void return type; the test itself runs on after a
    // failed backup or restore.
    ASSERT_EQ(code, 0) << from.toStdString() << " -> " << to.toStdString() << ": " << text.toStdString();
}

} // namespace

void Backup(const QString &file, const QString &backup)
{
    gbak(QStringLiteral("-b"), file, backup);
}

void Restore(const QString &backup, const QString &file)
{
    // -c creates the database, so the file must not exist yet.
    gbak(QStringLiteral("-c"), backup, file);
}

} // namespace FirebirdTools
