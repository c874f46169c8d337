#pragma once
// The backups that clients ask for (qzService.BackupProfile,
// qzSystemService.BackUpProfile), held so that no client can fill the
// server's disk with them:
//
// - One at a time per profile: a client's backup of a profile while another
//   client's backup of it runs is refused at once ("账套<演示账套>正在备份，
//   请稍后再试！") rather than queued, since every waiting call would hold a
//   worker of the server.
// - Made only while the disk keeps room: a backup takes about the size of
//   the profile's database, and the disk of its folder must keep as much
//   again free beside it; otherwise it is refused before anything is
//   written, with the figures in MB.
// - At most ClientBackupsKept of them kept per profile (Config/qzServer.xml,
//   default 10): each is listed with its profile and user in
//   "Config/BackupOwners.xml" (qzBackupOwners.h), and once a new one is in
//   place the oldest of the profile's beyond that number are removed (the
//   one just made is always kept). The automatic backups, the year
//   closing's and those made at the server's window are no client's and are
//   never removed here.

#include "qzProfileIntf.h"

#include <QtCore/QString>

class TqzClientBackup
{
public:
    // Takes the profile's turn; raises while another client's backup of it
    // runs.
    explicit TqzClientBackup(const TqzProfile &profile);
    ~TqzClientBackup();
    TqzClientBackup(const TqzClientBackup &) = delete;
    TqzClientBackup &operator=(const TqzClientBackup &) = delete;

    // Raises when the disk of the folder (which exists) has less room than
    // twice the database's size. A database on a Firebird server has no
    // size here; its backup is held to the bare free space only.
    void RequireRoom(const QString &folder) const;
    // The backup at path is in place and listed for the profile backed up
    // (qzBackupOwners.h): the oldest client backups listed for that profile
    // beyond the number kept go. Answers their names as listed.
    QStringList KeepNewest(const QString &path) const;

private:
    QString m_profile, m_turn;
    qint64 m_databaseSize = 0;
};
