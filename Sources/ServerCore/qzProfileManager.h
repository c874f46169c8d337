#pragma once
// The profile list and the profile manager behind the server object's
// GetProfileList and GetProfileManager; this unit installs both when the
// library loads. The list is "Config/Profiles.xml" in memory and keeps the
// framework's connection manager in step with it; the manager creates,
// attaches, backs up, restores and upgrades profiles.
//
// "Config/Profiles.xml" is the connection manager's XML form (UTF-8), one
// definition per profile in list order, the one named "Nolvo" marked as the
// default:
//   <Definition>
//     <Name>演示账套</Name>
//     <ConnectionString>IBDAC?Database=/srv/qz/Data/Demo.WDB;UserID=SYSDBA;Password=…;Dialect=3;Charset=GB_2312</ConnectionString>
//     <Default>False</Default> …
//
// A profile's database may be on a Firebird server ("host:path" in the
// definition, or a Server key beside the path): its versions, backups,
// restores, copies and upgrades then go through that server (its service
// manager streams backups to and from files of this machine) with the
// definition's login, and nothing reads its path as a file here.
//
// Backups ("*.WBK", the engine's backup format) are named after the profile
// and the local time of the backup:
//   automatic   <backup folder>/2024-03-01/演示账套-2024-03-01_02-00-01.WBK
//   on request  <backup folder>/演示账套-2024-03-01_14-30-00.WBK
// (a second backup within the same second gets "_2", "_3", … before the
// extension), or the file name the caller gives.

#include "qzProfileIntf.h"

#include <QtCore/QDateTime>
#include <QtCore/QMutex>

#include <functional>

class TqzProfileList : public IqzProfileList
{
public:
    bool GetHasProfiles() override;
    TqzProfiles GetInternalProfileList() override;
    int GetProfileCount() override;
    // Nothing when the file does not exist. A file that cannot be read
    // raises and leaves the list as it was. A profile whose database cannot
    // be opened is listed with its version unknown.
    void Load() override;
    void Save() override;
    using IqzProfileList::RefreshProfileVersions;
    // Every profile for an empty name: all are read, then the first failure
    // is raised.
    void RefreshProfileVersions(const QString &name) override;
    bool RefreshProfileVersions(bool onlyMissing) override;
    void AddProfile(const TqzProfilePtr &profile) override;
    void RemoveProfile(const QString &name) override;
    TqzProfilePtr FindProfile(const QString &name) override;
    bool ProfileExists(const QString &name) override;

private:
    QMutex m_lock;
    TqzProfiles m_profiles;
};

class TqzProfileManager : public IqzProfileManager
{
public:
    TqzProfileManager();

    QString GetProfileVersion(const QString &name) override;
    // Raises the database error when the file cannot be opened; a setting
    // the database lacks gives "" (version) or "1" (series type).
    void GetProfileVersionInfo(const QString &databaseFile, QString &version, QString &seriesType) override;
    int GetProfileSeriesType(const QString &name) override;
    IqzProfileManager *ProfileOptions() override { return this; }
    // Nothing for a profile that is not listed or whose file is missing.
    // The backup of a database on a Firebird server comes through the
    // server's service manager into the file here. Writes into a file
    // beside the target first, so that a backup that
    // fails leaves neither a damaged backup nor loses the file it would
    // have replaced.
    void BackupProfile(const QString &name, bool automatic, const QString &fileName) override;
    // BackupProfile answering the file it wrote: synced to the disk, folder
    // and all, before it is answered. Empty when it made none.
    QString BackupProfileFile(const QString &name, bool automatic, const QString &fileName);

    // The year closing writes its profile anew rather than deleting most
    // of its rows in place. BeginRewrite backs a database file of this
    // machine up without the rows of the tables that `skippedData`
    // matches (the engine's SQL regular expression of table names) into
    // "<database>.rewrite.wbk", restores that into "<database>.rewrite"
    // (page size, dialect, character set and the user's own schema as
    // the database has them), removes the backup and turns the new
    // file's forced writes off; it answers the file, or nothing for a
    // database on a Firebird server (which is then worked on in place).
    // It only reads the database, and runs beside the closing's full
    // backup of it. CommitRewrite puts the file in the profile's place:
    // the profile's pools closed, refused with `inUseRefusal` while
    // anything else has the database open (the caller releases its own
    // connection first); the file's forced writes as the database had
    // them, its permissions and owner, synced, then renamed over the
    // database and the folder synced. The rename is the one step that
    // changes the profile: a server that stops before it leaves the
    // database as it was, and the files left beside it go at the next
    // start (RecoverUnforcedWork) or the next rewrite. DropRewrite removes
    // them.
    QString BeginRewrite(const QString &name, const QString &skippedData);
    void CommitRewrite(const QString &name, const QString &file, const QString &inUseRefusal);
    static void DropRewrite(const QString &file);
    // Raises the refusal while anything but the profile's pools has its
    // database file open; the idle pooled connections are closed first.
    // Nothing for a database on a Firebird server.
    void RequireSoleUse(const QString &name, const QString &refusal);
    // The year closing once rewrote its profile in place with the
    // database's writes unforced, after writing a mark "<database>.closing"
    // beside it that names its backup; a server stopped meanwhile left the
    // mark. The backup a mark names; empty when the profile has none.
    static QString UnfinishedWorkBackup(const TqzProfile &profile);
    // At start-up, before any client is served: the new file of a year
    // closing that did not end goes (the profile is as it was), and every
    // listed profile that has a mark gets its backup put back (the damaged file kept as
    // "<database>.unfinished" until the backup is in place), and the mark
    // goes. Answers a line for the log per profile, saying what was done or
    // why not; a profile whose backup could not be put back keeps its mark,
    // and logins to it are refused (UnfinishedWorkText).
    QStringList RecoverUnforcedWork();
    static QString UnfinishedWorkText(const QString &name, const QString &backupFile);
    // Data/<pinyin initials of the name>.wdb restored from
    // "Template/Profile.Wbk", listed, saved and added to the automatic
    // backups. A creation that fails leaves neither list entry nor file.
    void CreateProfile(const QString &name, bool overwriteFile) override;
    // A database file of this machine is restored into a file beside it,
    // "<database>.restore", which then takes its place by one rename
    // (refused while anything has the database open: "账套数据库正被其他程序
    // 使用，不能恢复！"); a restore that fails or stops leaves the database
    // as it was. A database on a Firebird server is restored (replaced in
    // place) by that server from the backup file here, its copy kept (a
    // backup, CreateDBFileCopy) and put back when the restore fails, and
    // marked meanwhile for the next start should the program stop
    // (qzProfileRecovery.h). A failed restore is raised ("恢复账套失败！错误
    // 信息：…").
    void RestoreProfile(const QString &name, const QString &backupFile) override;
    void DeleteProfile(const QString &name) override;
    // Upgrades a profile older than the version this build's template gives
    // (TqzSysUtils::GetTemplateVersion), and one of that version whose
    // structure differs from the template's; a newer one is refused. A
    // database file of this machine is copied to "<database>.upgrade", the
    // copy upgraded and put in the database's place by one rename (refused
    // while anything has the database open: "账套数据库正被其他程序使用，不能
    // 升级！"): an upgrade that fails or stops leaves the database byte for
    // byte as it was, its procedures' sources hidden. A copy that an earlier
    // build left beside it refuses the upgrade (qzProfileRecovery.h). A
    // database on a Firebird server is upgraded in a file here restored from
    // its copy, which then replaces the database on the server (marked
    // meanwhile, as a restore); it is refused while another program has the
    // database open. What the administrator must hear of an upgrade (users
    // left with the empty password) is shown once it is in place.
    void UpgradeProfile(const QString &name, bool reportUpToDate) override;
    // Nothing when a profile of that name exists with its file.
    void AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                    const QString &password) override;

    // The demo database's upgrade at the program's "/u" start, as
    // UpgradeProfile upgrades a file of this machine. Answers whether the
    // file is at the template's version afterwards (false for a refusal or
    // a failure), without opening the file when it was not upgraded: the
    // engine writes to a file it opens, and a file not upgraded stays byte
    // for byte as it was.
    bool UpgradeProfileFile(const QString &databaseFile, bool reportUpToDate);
    QString GetDBNameByProfile(const QString &name);
    bool IsProfileExists(const QString &name);
    // The copy of a profile's database: "<name>_TempBack!@#$!!!!.WDB"
    // beside the database; for a database on a Firebird server a backup
    // "Data/<name>_TempBack!@#$!!!!.WBK" in the home folder, kept while a
    // restore or an upgrade replaces the database there and put back by a
    // restore that replaces it.
    static QString TempDBFileName(const TqzProfile &profile);
    void CreateDBFileCopy(const QString &name);
    void RestoreDBFileCopy(const QString &name);
    void DeleteTempDBFile(const QString &name);

    // Backups, restores and creations take it for their whole run.
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    // The local time that names backups; tests give their own.
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock);
    // How the upgrades show their notices (text, caption "提示"): the box
    // the program's dialogs install (fuProfileDialogs: a message box when
    // the program has windows), the log without one. Answers the box it
    // replaces.
    using InformationBox = std::function<void(const QString &text, const QString &caption)>;
    static InformationBox SetInformationBox(InformationBox box);

private:
    QRecursiveMutex m_lock;
    Clock m_clock;
};
