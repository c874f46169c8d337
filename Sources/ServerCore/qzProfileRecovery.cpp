/*
 * Decides from the files left on disk whether a profile's database came through a stopped restore
 * or upgrade, and then cleans up, puts a backup back or refuses the profile. Databases of this
 * machine are judged by the work files and old copies beside them, those on a Firebird server by a
 * backup and its mark. The start-up pass acts first and returns lines for the log; the login check
 * then judges each profile by what that pass left in place. A set of mark paths under one mutex
 * tells a replacement running in this process from one that was cut short.
 */
#include "qzProfileRecovery.h"

#include "DurableFile.h"
#include "ExceptionText.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzProfileIntf.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kCopySuffix = QStringLiteral("_TempBack!@#$!!!!.WDB");
const QString kPartialSuffix = QStringLiteral(".WBK.part");
// WorkFolderTemplate and the pattern in DropAbandonedWorkFolders both build on this prefix, so
// folders made under another one would not be found again.
const QString kWorkFolderPrefix = QStringLiteral("qzServer-");

// The marks this process holds now: their replacements run.
QMutex &liveLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString> &liveMarks()
{
    // Touched only with liveLock held: isLive, Mark's constructor and its destructor each take it
    // first.
    static QSet<QString> marks;
    return marks;
}

bool isLive(const QString &mark)
{
    QMutexLocker locker(&liveLock());
    // The path is made absolute as in Mark's constructor, so both sides compare the same text.
    return liveMarks().contains(QFileInfo(mark).absoluteFilePath());
}

// What a mark says ran: "恢复" or "升级".
QString markedWork(const QString &mark)
{
    QFile file(mark);
    // The text only words the messages; the mark's existence is what counts, so an unreadable or
    // empty one falls back to naming both kinds of work.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("恢复或升级");
    const QString what = QString::fromUtf8(file.readLine()).trimmed();
    return what.isEmpty() ? QStringLiteral("恢复或升级") : what;
}

QString earlierCopyText(const QString &name, const QString &copy)
{
    return QStringLiteral("账套“%1”的数据库文件旁边有恢复或升级账套时留下的副本“%2”：那次恢复或升级没有完成"
                          "（程序在工作时停止），不能确定账套数据库和这个副本哪一个是完整的，所以暂停使用本账套。"
                          "请系统管理员在服务器上确认：用副本替换账套数据库文件，或者删除副本，然后再使用本账套。")
        .arg(name, QFileInfo(copy).fileName());
}

QString unfinishedReplacementText(const QString &name, const QString &what, const QString &copy)
{
    return QStringLiteral("账套“%1”的%2没有完成（程序在工作时停止），放回%2前备份“%3”也没有成功，"
                          "所以暂停使用本账套。请系统管理员用这个备份恢复账套后再使用。")
        .arg(name, what, QFileInfo(copy).fileName());
}

QString workName(TqzProfileRecovery::Work work)
{
    return work == TqzProfileRecovery::Work::Restore ? QStringLiteral("恢复") : QStringLiteral("升级");
}

// The work files beside a database file go; a line for each.
QStringList dropWorkFiles(const QString &name, const QString &databaseFile)
{
    QStringList lines;
    for (const TqzProfileRecovery::Work work : {TqzProfileRecovery::Work::Restore, TqzProfileRecovery::Work::Upgrade}) {
        const QString file = TqzProfileRecovery::WorkFile(databaseFile, work);
        if (!QFileInfo::exists(file))
            continue;
        const QString what = workName(work);
        if (QFile::remove(file))
            lines << QStringLiteral("账套“%1”的%2在程序停止时没有完成，账套仍是%2前的样子；未完成的文件%3已删除。")
                         .arg(name, what, file);
        else
            lines << QStringLiteral("账套“%1”的%2在程序停止时没有完成，账套仍是%2前的样子；未完成的文件%3不能删除。")
                         .arg(name, what, file);
    }
    return lines;
}

TqzProfileManager *profileManager()
{
    return dynamic_cast<TqzProfileManager *>(ServerObject().GetProfileManager());
}

} // namespace

QString TqzProfileRecovery::WorkFile(const QString &databaseFile, Work work)
{
    // The suffix follows the whole name, so "/d/demo.fdb" gives "/d/demo.fdb.restore": the same
    // folder, where a rename can put it in place.
    return databaseFile + (work == Work::Restore ? QStringLiteral(".restore") : QStringLiteral(".upgrade"));
}

QStringList TqzProfileRecovery::EarlierCopies(const QString &databaseFile, const QStringList &profileNames)
{
    const QFileInfo info(databaseFile);
    QStringList names = profileNames;
    // Covers copies named after the file instead of a profile. Only the last suffix is cut:
    // "demo.v2.fdb" gives "demo.v2". When that equals a profile name, the contains check below
    // keeps the copy from being listed twice.
    names << info.completeBaseName();
    QStringList copies;
    for (const QString &name : std::as_const(names)) {
        const QString copy = info.absolutePath() + u'/' + name + kCopySuffix;
        if (!copies.contains(copy) && QFileInfo::exists(copy))
            copies << copy;
    }
    return copies;
}

QString TqzProfileRecovery::MarkFile(const QString &copy)
{
    return copy + QStringLiteral(".mark");
}

QStringList TqzProfileRecovery::RecoverAll()
{
    QStringList lines;
    TqzProfileManager *manager = profileManager();
    if (!manager)
        return lines;
    lines << manager->RecoverUnforcedWork();
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (!profile->OnServer()) {
            const QString database = profile->GetFullDBName();
            // With an empty name WorkFile would yield just ".restore", a file of the current
            // directory that has nothing to do with the profile.
            if (database.isEmpty())
                continue;
            lines << dropWorkFiles(name, database);
            // Copies are reported and left alone; as long as one exists, Refusal keeps clients out
            // of the profile.
            for (const QString &copy : EarlierCopies(database, {name}))
                lines << earlierCopyText(name, copy) + QStringLiteral("（副本：%1）").arg(copy);
            continue;
        }
        const QString copy = TqzProfileManager::TempDBFileName(*profile);
        const QString mark = MarkFile(copy);
        // The mark alone decides here. A backup without one is surplus and goes; a backup with one
        // may be the only whole data and must not be deleted before it has been put back.
        if (!QFileInfo::exists(mark)) {
            // Made before the replacement began: the database is whole.
            if (QFileInfo::exists(copy)) {
                if (QFile::remove(copy))
                    lines << QStringLiteral("账套“%1”的恢复或升级在程序停止时还没有开始替换数据库，账套是完整的；"
                                            "留下的备份%2已删除。")
                                 .arg(name, copy);
                else
                    lines << QStringLiteral("账套“%1”的恢复或升级在程序停止时还没有开始替换数据库，账套是完整的；"
                                            "留下的备份%2不能删除。")
                                 .arg(name, copy);
            }
            continue;
        }
        const QString what = markedWork(mark);
        // A failure is caught per profile, so the others are still handled. It skips both
        // removals, which leaves mark and backup for the next start and for Refusal to find.
        try {
            manager->RestoreDBFileCopy(name);
            // The mark goes before the backup. A stop between the two leaves a backup without a
            // mark, which the next start simply deletes; the other order could leave a mark whose
            // backup is gone, and the profile would stay refused.
            QFile::remove(mark);
            QFile::remove(copy);
            SyncFolderToDisk(QFileInfo(mark).absolutePath());
            lines << QStringLiteral("账套“%1”的%2在程序停止时没有完成，已放回%2前的备份%3。").arg(name, what, copy);
        } catch (const std::exception &e) {
            lines << unfinishedReplacementText(name, what, copy) + u' ' + ExceptionText(e);
        }
    }
    QStringList folders{HomeFolder()};
    const QString backups = ServerObject().GetBackupPath();
    if (!backups.isEmpty())
        folders << backups;
    lines << DropPartialBackups(folders);
    lines << DropAbandonedWorkFolders();
    return lines;
}

void TqzProfileRecovery::RecoverFile(const QString &databaseFile, const QStringList &profileNames)
{
    const QString name = profileNames.isEmpty() ? QFileInfo(databaseFile).fileName() : profileNames.first();
    for (const QString &line : dropWorkFiles(name, databaseFile) + DropAbandonedWorkFolders())
        LogIt(line);
    // Looked for after the work files are gone, so those are cleared even when this raises. The
    // message names the first copy only; a second one shows up at the next try.
    const QStringList copies = EarlierCopies(databaseFile, profileNames);
    if (!copies.isEmpty())
        throw EqzError(earlierCopyText(name, copies.first()) + QStringLiteral("（副本：%1）").arg(copies.first()));
}

// Looks at the disk at each call, so once the administrator has removed a leftover copy the next
// login passes this check without a restart.
QString TqzProfileRecovery::Refusal(const TqzProfile &profile)
{
    const QString name = profile.Name();
    if (const QString backup = TqzProfileManager::UnfinishedWorkBackup(profile); !backup.isEmpty())
        return TqzProfileManager::UnfinishedWorkText(name, backup);
    if (profile.OnServer()) {
        const QString copy = TqzProfileManager::TempDBFileName(profile);
        const QString mark = MarkFile(copy);
        if (!QFileInfo::exists(mark))
            return QString();
        // A live mark means the replacement is running here and the client need only wait.
        // Otherwise nothing in this process is working on it, and the profile needs the
        // administrator.
        if (isLive(mark))
            return QStringLiteral("账套“%1”正在%2，请稍后再登录！").arg(name, markedWork(mark));
        return unfinishedReplacementText(name, markedWork(mark), copy);
    }
    const QString database = profile.GetFullDBName();
    if (database.isEmpty())
        return QString();
    const QStringList copies = EarlierCopies(database, {name});
    return copies.isEmpty() ? QString() : earlierCopyText(name, copies.first());
}

QStringList TqzProfileRecovery::DropPartialBackups(const QStringList &folders)
{
    QStringList lines;
    // The backup folder may lie inside the home folder, so one file can turn up in both walks;
    // absolute paths make the two alike.
    QSet<QString> seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QFileInfo(files.next()).absoluteFilePath();
            if (!file.endsWith(kPartialSuffix, Qt::CaseInsensitive) || seen.contains(file))
                continue;
            seen.insert(file);
            // A backup that writes it holds it.
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            // LOCK_NB makes a held lock fail at once, so the start does not wait for a running
            // backup. The file is removed while this lock is still held, before the close releases
            // it.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (QFile::remove(file))
                    lines << QStringLiteral("删除了没有写完的备份文件%1。").arg(file);
            }
            ::close(fd);
        }
    }
    return lines;
}

QString TqzProfileRecovery::WorkFolderTemplate()
{
    // Process 4711 gets "qzServer-4711-XXXXXX" in the temporary folder; QTemporaryDir replaces the
    // X's. The id lets a later clean-up tell whose folder it is.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1%2-XXXXXX").arg(kWorkFolderPrefix).arg(::getpid()));
}

QStringList TqzProfileRecovery::DropAbandonedWorkFolders()
{
    // Takes the process id out of the name: "qzServer-4711-aB3xYz" captures 4711. A name with a
    // further hyphen or without digits does not match and is left alone.
    static const QRegularExpression name(QStringLiteral("^%1([0-9]+)-[^-]+$").arg(QRegularExpression::escape(kWorkFolderPrefix)));
    QStringList lines;
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &folder : temp.entryInfoList({kWorkFolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = name.match(folder.fileName());
        if (!match.hasMatch())
            continue;
        // A process that still runs (or whose id another one has taken)
        // keeps its folder.
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        // Signal 0 delivers nothing and only tests for the process. ESRCH alone proves it gone;
        // EPERM means it runs under another user. Ids of 0 or below are skipped first, since kill
        // would take them as process groups; a number too long for toLongLong becomes 0 and is
        // skipped too.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            lines << QStringLiteral("删除了停止的升级留下的临时文件夹%1。").arg(folder.absoluteFilePath());
    }
    return lines;
}

TqzProfileRecovery::Mark::Mark(const QString &copy, const QString &what)
    : m_file(QFileInfo(MarkFile(copy)).absoluteFilePath())
{
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(what.toUtf8() + '\n') < 0
        || !file.flush())
        throw EqzError(QStringLiteral("不能写入文件%1：%2").arg(m_file, file.errorString()));
    file.close();
    QString error;
    // The file is synced for its content, the folder for its name; without the second the mark
    // could be missing after a power failure although the replacement had begun. If either fails
    // the mark is taken back and the exception keeps the caller from starting.
    if (!SyncFileToDisk(m_file, &error) || !SyncFolderToDisk(QFileInfo(m_file).absolutePath(), &error)) {
        QFile::remove(m_file);
        throw EqzError(QStringLiteral("不能把文件%1写入磁盘：%2").arg(m_file, error));
    }
    QMutexLocker locker(&liveLock());
    liveMarks().insert(m_file);
}

// Ends only the "running" state. Unless Done was called the file stays, and Refusal then reports
// an unfinished replacement.
TqzProfileRecovery::Mark::~Mark()
{
    QMutexLocker locker(&liveLock());
    liveMarks().remove(m_file);
}

void TqzProfileRecovery::Mark::Done()
{
    // The path stays in the live set until the destructor, which does no harm: Refusal looks for
    // the file first.
    QFile::remove(m_file);
    SyncFolderToDisk(QFileInfo(m_file).absolutePath());
}

TqzPartialBackup::TqzPartialBackup(const QString &file) : m_file(file)
{
    QFile::remove(m_file);
    // A file that cannot be made here is the backup's own failure to
    // report, as the engine words it.
    m_fd = ::open(QFile::encodeName(m_file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
    // The lock belongs to this open descriptor and ends when the destructor closes it, or when the
    // process dies, so a stopped backup never looks held.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

TqzPartialBackup::~TqzPartialBackup()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Whatever still has the temporary name goes, so a finished backup must be renamed before this
    // object ends.
    QFile::remove(m_file);
}
