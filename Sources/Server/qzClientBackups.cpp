/*
 * Holds a client's claim on a profile for as long as one object lives: construction takes the
 * turn, destruction gives it back. In between, the caller checks for room before writing and
 * prunes old backups afterwards.
 */
#include "qzClientBackups.h"

#include "qzBackupOwners.h"
#include "qzExceptions.h"
#include "qzServerObject.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStorageInfo>

namespace {

QMutex turnsLock;
QSet<QString> turnsTaken; // case-folded profile names

// Rounding up here, while the free figure is rounded down, keeps the two numbers in the refusal
// from looking equal: 1048577 bytes needed shows as 2 MB.
qint64 megabytesUp(qint64 bytes)
{
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

} // namespace

TqzClientBackup::TqzClientBackup(const TqzProfile &profile)
    : m_profile(profile.Name()), m_turn(profile.Name().toCaseFolded())
{
    if (!profile.OnServer())
        m_databaseSize = QFileInfo(profile.GetFullDBName()).size();
    QMutexLocker locker(&turnsLock);
    if (turnsTaken.contains(m_turn))
        throw EqzError(QStringLiteral("账套<%1>正在备份，请稍后再试！").arg(m_profile));
    // Inserted last, since a throwing constructor runs no destructor and the running backup's turn
    // must survive the refusal.
    turnsTaken.insert(m_turn);
}

TqzClientBackup::~TqzClientBackup()
{
    QMutexLocker locker(&turnsLock);
    turnsTaken.remove(m_turn);
}

void TqzClientBackup::RequireRoom(const QString &folder) const
{
    QStorageInfo disk(folder);
    disk.refresh();
    // An unreadable disk gives -1, which skips the check below.
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    // The backup itself, and the profile's size still free beside it.
    const qint64 needed = qMax<qint64>(2 * m_databaseSize, 1);
    if (free >= 0 && free < needed)
        throw EqzError(QStringLiteral("服务器磁盘空间不足，不能备份账套<%1>：备份及其后要留出的空间共需%2 MB，"
                                      "现在只有%3 MB可用！")
                           .arg(m_profile)
                           .arg(megabytesUp(needed))
                           .arg(free / (1024 * 1024)));
}

QStringList TqzClientBackup::KeepNewest(const QString &path) const
{
    return TqzBackupOwners::Prune(m_profile, ServerObject().ClientBackupsKept(), path);
}
