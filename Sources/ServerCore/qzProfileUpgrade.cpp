/*
 * Compares the version of a profile's database with that of the template and lets only a match
 * through; a difference raises an error naming both.
 */
#include "qzProfileUpgrade.h"

#include "qzDBCryptor.h"
#include "qzExceptions.h"

#include <QtCore/QFile>

namespace {

QString profileVersion(const QString &databaseFile)
{
    if (databaseFile.isEmpty() || !QFile::exists(databaseFile))
        throw EqzError(QStringLiteral("没有指定数据库文件或数据库文件不存在！"));
    TqzDBCryptor tool;
    tool.SetDBFileName(databaseFile);
    return tool.GetProfileVersion();
}

} // namespace

bool UpgradeDatabase(const QString &templateFile, const QString &targetFile, const TqzUpgradeProgress &progress,
                     QString &log)
{
    Q_UNUSED(progress)
    Q_UNUSED(log)
    const QString templateVersion = profileVersion(templateFile);
    const QString targetVersion = profileVersion(targetFile);
    // Compared as text for equality, so a profile newer than the template is refused just like an
    // older one.
    if (templateVersion == targetVersion)
        return true;
    throw EqzError(QStringLiteral("账套版本%1与模板账套版本%2不同，需要升级账套，本程序不能升级！")
                       .arg(targetVersion, templateVersion));
}
