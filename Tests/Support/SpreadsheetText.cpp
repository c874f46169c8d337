/*
 * Runs xls2csv on a spreadsheet and splits its output into rows, reporting a failure to googletest
 * instead of throwing.
 */
#include "SpreadsheetText.h"

#include "ProcessProgress.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace TestSupport {

QStringList SpreadsheetRows(const QString &fileName)
{
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("xls2csv"));
    if (reader.isEmpty()) {
        ADD_FAILURE() << "xls2csv (package catdoc) is not installed";
        return {};
    }
    QProcess process;
    process.start(reader, {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-q"), QStringLiteral("0"),
                           QStringLiteral("-c"), QStringLiteral("\t"), fileName});
    // The order matters: exit status and code are valid only after the process has ended.
    if (!WaitWhileWorking(process) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "xls2csv refused " << fileName.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // Drops what follows the last row: "a\tb\n\f" splits into "a\tb" and "\f", and one row
    // remains. Empty rows at the very end go too.
    while (!rows.isEmpty() && (rows.last().isEmpty() || rows.last() == QStringLiteral("\f")))
        rows.removeLast();
    return rows;
}

} // namespace TestSupport
