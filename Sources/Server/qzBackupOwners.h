#pragma once
// Who made each backup file that clients named (qzService.BackupProfile):
// the profile and user of the session, kept in "Config/BackupOwners.xml" in
// the home folder (clients cannot name a file there):
//
//     <BackupOwners>
//       <Backup File="Data/张三的备份.WBK" Profile="演示账套" User="10101"/>
//     </BackupOwners>
//
// File is the path under the home folder as the server resolved it. A
// client's backup replaces an earlier file only when that file is listed as
// the same user's of the same profile: another user's backups, the
// administrator's, the automatic ones and those made at the server are
// never overwritten by a client. A file is claimed before the backup is
// written, so that two clients naming one new file at once do not both
// write it. The backups a client has the server name are listed alike, so
// that the ones of a profile can be counted (qzClientBackups.h).

#include <QtCore/QStringList>

class TqzBackupOwners
{
public:
    // Claims the file (an absolute path inside the home folder) for the
    // user of the profile: a file that exists must be listed as his, a new
    // one is listed as his from now on (and another claim of it is
    // refused). Raises with the reason otherwise; fileName is the name the
    // client gave, for the text.
    static void Claim(const QString &path, const QString &profile, qint64 userId, const QString &fileName);
    // Lists a new file that the server named as the user's of the profile.
    static void Add(const QString &path, const QString &profile, qint64 userId);
    // Takes back the claim of a new file whose backup failed.
    static void Release(const QString &path);
    // Keeps the newest `kept` backups listed for the profile, `newest`
    // (a path) first whatever its time: the files of the others are
    // removed, and they and the entries whose file is gone leave the list.
    // Answers the names of the removed files as listed.
    static QStringList Prune(const QString &profile, int kept, const QString &newest);
};
