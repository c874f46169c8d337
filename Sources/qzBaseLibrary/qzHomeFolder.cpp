/*
 * Decides which folder the program's paths hang from and builds paths below it by looking at the
 * directories on disk. An explicitly set folder sits in one process-wide string behind a mutex;
 * without it, the environment and then the executable's place are read afresh on each call. Paths
 * built before the arguments are parsed therefore use that fallback.
 */
#include "qzHomeFolder.h"

#include "qzExceptions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace {

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation.
QMutex &lock()
{
    static QMutex m;
    return m;
}

QString &explicitHome()
{
    static QString folder;
    return folder;
}

// A relative folder is resolved against the current directory at the time of the call.
QString cleaned(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The entry of the folder whose name equals the name without regard to
// case; the name itself when there is none.
QString entryIgnoringCase(const QDir &folder, const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo::exists(folder.filePath(name)))
        return name;
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

} // namespace

QString HomeFolder()
{
    {
        QMutexLocker locker(&lock());
        // The text is copied for the caller while the mutex is still held.
        if (!explicitHome().isEmpty())
            return explicitHome();
    }
    const QString fromEnvironment = qEnvironmentVariable("QZ_HOME");
    if (!fromEnvironment.isEmpty())
        return cleaned(fromEnvironment);
    // Without an application object the executable's folder is still known
    // on Linux through /proc.
    if (QCoreApplication::instance())
        return cleaned(QCoreApplication::applicationDirPath());
    return cleaned(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}

void SetHomeFolder(const QString &folder)
{
    QMutexLocker locker(&lock());
    explicitHome() = folder.isEmpty() ? QString() : cleaned(folder);
}

QStringList SetHomeFolderFromArguments(const QStringList &arguments)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--home")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                throw EqzError(QStringLiteral("命令行参数--home缺少文件夹！"));
            // Stepping i past the folder keeps both words out of the rest. When the option is
            // repeated, the last one wins.
            SetHomeFolder(arguments.at(++i));
        } else if (argument.startsWith(QLatin1String("--home="))) {
            const QString folder = argument.mid(7);
            if (folder.isEmpty())
                throw EqzError(QStringLiteral("命令行参数--home缺少文件夹！"));
            SetHomeFolder(folder);
        } else {
            rest << argument;
        }
    }
    return rest;
}

QString HomeFilePath(const QString &relative)
{
    QString path = HomeFolder();
    const QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    // Goes level by level, because each listing needs its parent's real spelling:
    // "config/QZSERVER.xml" must first find "Config" before "qzServer.xml" can be looked up inside
    // it.
    for (const QString &part : parts)
        path = QDir(path).filePath(entryIgnoringCase(QDir(path), part));
    return path;
}
