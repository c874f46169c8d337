#pragma once
// The profile list and the profile manager as the server framework reaches
// them: the server object hands them out (GetProfileList,
// GetProfileManager) and answers both interfaces itself by delegation.
// A profile (账套) is one company database listed by name in
// "Config/Profiles.xml"; names are compared without regard to case. The
// database is a file that the embedded engine opens, or one that a
// Firebird server holds ("host:path"): nothing of the server reads the
// latter as a file of this machine.

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>

// One listed profile. Its fields may be read on any thread while the server
// window changes them, so each is read and written under the profile's own
// lock.
class TqzProfile
{
public:
    TqzProfile() = default;
    TqzProfile(const QString &name, const QString &databaseFile, const QString &userID, const QString &password,
               const QString &server = QString());
    TqzProfile(const TqzProfile &) = delete;
    TqzProfile &operator=(const TqzProfile &) = delete;

    QString Name() const;
    void SetName(const QString &value);
    // The server part of the stored connection string ("host" or
    // "host/port"); empty when the database names its host itself or is a
    // file the embedded engine opens.
    QString Server() const;
    void SetServer(const QString &value);
    // As stored: absolute, or relative to the home folder; "host:path" or
    // "host/port:path" for a database on a Firebird server.
    QString DatabaseFile() const;
    void SetDatabaseFile(const QString &value);
    QString UserID() const;
    void SetUserID(const QString &value);
    QString Password() const;
    void SetPassword(const QString &value);
    // Read from the database; "文件不存在" when its file is missing, empty
    // before it was read.
    QString ProfileVersion() const;
    void SetProfileVersion(const QString &value);
    // Read from the database; 1 when it holds none.
    int ProfileSeriesType() const;
    void SetProfileSeriesType(int value);

    // "IBDAC?Database=…;UserID=…;Password=…;Dialect=3;Charset=GB_2312",
    // with the server in front of the database when there is one.
    QString BuildConnectionString() const;
    QString GetAuxString() const;
    // The database file as a path: DatabaseFile when absolute, otherwise
    // under the home folder; for a database on a Firebird server the name
    // the engine attaches ("host:path", "host/port:path").
    QString GetFullDBName() const;
    // The Firebird server the database is on ("host", "host/port"); empty
    // for a file of this machine.
    QString DatabaseServer() const;
    bool OnServer() const { return !DatabaseServer().isEmpty(); }
    // A file of this machine: the file exists. On a Firebird server: the
    // definition names a database there (the server answers for the rest
    // when it is attached).
    bool DatabaseExists() const;
    // Reads ProfileVersion and ProfileSeriesType from the database through
    // the framework's main-database connection; a missing file gives
    // "文件不存在". Raises the database error when the database cannot be
    // opened. A database on a Firebird server is opened with the
    // definition's login, which that server checks.
    void Refresh();

private:
    mutable QMutex m_lock;
    QString m_name, m_server, m_databaseFile, m_userID, m_password, m_profileVersion;
    int m_profileSeriesType = 1;
};

using TqzProfilePtr = std::shared_ptr<TqzProfile>;
using TqzProfiles = QList<TqzProfilePtr>;

inline const QString kDefaultProfileName = QStringLiteral("Nolvo");
inline const QString kFileNotFoundVersion = QStringLiteral("文件不存在");

class IqzProfileList
{
public:
    virtual ~IqzProfileList() = default;

    virtual bool GetHasProfiles() = 0;
    // The profiles in the order they were added, as they are at the call;
    // the objects stay valid for whoever holds them after a reload.
    virtual TqzProfiles GetInternalProfileList() = 0;
    virtual int GetProfileCount() = 0;
    // Reads "Config/Profiles.xml" into the list and the framework's
    // connection manager.
    virtual void Load() = 0;
    // Writes the list to "Config/Profiles.xml" and reloads the connection
    // manager from it.
    virtual void Save() = 0;
    // The versions read again from the databases: of that profile, or of
    // every profile for an empty name.
    virtual void RefreshProfileVersions(const QString &name) = 0;
    // With true: reads the versions still unknown and answers whether there
    // was any; with false: nothing.
    virtual bool RefreshProfileVersions(bool onlyMissing) = 0;
    // A text literal is a name, not a flag.
    void RefreshProfileVersions(const char *) = delete;
    // Appends the profile unless ProfileExists of its name.
    virtual void AddProfile(const TqzProfilePtr &profile) = 0;
    // Takes the profile off the list; its file stays and nothing is saved.
    virtual void RemoveProfile(const QString &name) = 0;
    // The first profile of that name; empty when none.
    virtual TqzProfilePtr FindProfile(const QString &name) = 0;
    // Listed, and its database exists (TqzProfile::DatabaseExists).
    virtual bool ProfileExists(const QString &name) = 0;
};

class IqzProfileManager
{
public:
    virtual ~IqzProfileManager() = default;

    // Empty for an unknown profile.
    virtual QString GetProfileVersion(const QString &name) = 0;
    // Both settings read from a database file.
    virtual void GetProfileVersionInfo(const QString &databaseFile, QString &version, QString &seriesType) = 0;
    // 1 for an unknown profile.
    virtual int GetProfileSeriesType(const QString &name) = 0;
    // The manager itself.
    virtual IqzProfileManager *ProfileOptions() = 0;
    virtual void BackupProfile(const QString &name, bool automatic, const QString &fileName) = 0;
    virtual void CreateProfile(const QString &name, bool overwriteFile) = 0;
    virtual void RestoreProfile(const QString &name, const QString &backupFile) = 0;
    virtual void DeleteProfile(const QString &name) = 0;
    virtual void UpgradeProfile(const QString &name, bool reportUpToDate) = 0;
    // Attaches an existing database under the name.
    virtual void AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                            const QString &password) = 0;
};
