/*
 * Runs soffice as a child process and turns what it leaves behind into results for a test. Both
 * the conversion and the sheet reader go through runLibreOffice, which waits for the program and
 * hands back all it printed. The conversion then looks for the one file it expects, while the
 * sheet reader finds its files through the printed lines. Failures are recorded with gtest and
 * answered with an empty value, so a caller has to check the result before using it.
 */
#include "LibreOffice.h"

#include "ProcessProgress.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace TestSupport {

QString LibreOfficeProgram()
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return program;
}

namespace {

// Runs the conversion; answers LibreOffice's output, or fails the test.
bool runLibreOffice(const QString &file, const QString &filter, const QString &outDir, QString *output)
{
    const QString program = LibreOfficeProgram();
    if (program.isEmpty()) {
        ADD_FAILURE() << "LibreOffice is not installed";
        return false;
    }
    QDir().mkpath(outDir);
    const QString profile = QDir(outDir).filePath(QStringLiteral("lo-profile"));
    QProcess process;
    // Both streams are merged because the caller parses this text and the failure message quotes
    // it, whichever stream a line was printed on.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                            filter, QStringLiteral("--outdir"), outDir, file});
    const bool finished = WaitWhileWorking(process);
    *output = QString::fromUtf8(process.readAll());
    if (!finished || process.exitCode() != 0) {
        // After a wait that gave up the program may still be running, so it is ended before
        // returning; its output was read above.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "LibreOffice did not convert " << file.toStdString() << ": " << output->toStdString();
        return false;
    }
    return true;
}

} // namespace

QString LibreOfficeConvert(const QString &file, const QString &filter, const QString &outDir)
{
    QString output;
    if (!runLibreOffice(file, filter, outDir, &output))
        return {};
    // The filter's part before the first colon is the suffix: "xls:MS Excel 97" turns "a.b.fods"
    // into "a.b.xls" in outDir.
    const QString extension = filter.section(u':', 0, 0);
    const QString target = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
    if (!QFileInfo::exists(target)) {
        ADD_FAILURE() << "LibreOffice wrote no " << target.toStdString() << ": " << output.toStdString();
        return {};
    }
    return target;
}

QList<std::pair<QString, QString>> LibreOfficeSheets(const QString &file, const QString &outDir)
{
    // UTF-8 (76), every sheet into a file of its own (-1); LibreOffice
    // tells each as "Writing sheet <name> -> <file>".
    const QString filter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1");
    QString output;
    if (!runLibreOffice(file, filter, outDir, &output))
        return {};
    QList<std::pair<QString, QString>> sheets;
    // The dot does not match a line break, so each match stays within one printed line.
    static const QRegularExpression line(QStringLiteral("Writing sheet (.*) -> (.*\\.csv)"));
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QFile csv(match.captured(2).trimmed());
        if (!csv.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "LibreOffice's sheet file is missing: " << match.captured(2).toStdString();
            return {};
        }
        // Trimming drops the final line break; an empty sheet still gets its pair, with an empty
        // text.
        sheets.append({match.captured(1), QString::fromUtf8(csv.readAll()).trimmed()});
    }
    if (sheets.isEmpty())
        ADD_FAILURE() << "LibreOffice wrote no sheets: " << output.toStdString();
    return sheets;
}

} // namespace TestSupport
