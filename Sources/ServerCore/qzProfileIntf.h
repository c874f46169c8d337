#pragma once
// The profile list and the profile manager as the server framework reaches
// them: the server object hands them out (GetProfileList,
// GetProfileManager) and answers both interfaces itself by delegation.
// A profile (账套) is one company database file listed by name in
// "Config/Profiles.xml"; names are compared without regard to case.

#include <QtCore/QString>

class IqzProfileList
{
public:
    virtual ~IqzProfileList() = default;

    virtual bool GetHasProfiles() = 0;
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
    // Takes the profile off the list; its file stays and nothing is saved.
    virtual void RemoveProfile(const QString &name) = 0;
    // Listed, and its database file exists.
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
    virtual void BackupProfile(const QString &name, bool automatic, const QString &fileName) = 0;
    virtual void CreateProfile(const QString &name, bool overwriteFile) = 0;
    virtual void RestoreProfile(const QString &name, const QString &backupFile) = 0;
    virtual void DeleteProfile(const QString &name) = 0;
    virtual void UpgradeProfile(const QString &name, bool reportUpToDate) = 0;
    // Attaches an existing database under the name.
    virtual void AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                            const QString &password) = 0;
};
