#pragma once
// The server object: the server's settings kept in "Config/qzServer.xml",
// the profile list and profile manager, and the server window to which
// background work posts its window messages. One process-wide instance,
// reached through ServerObject().
//
// "Config/qzServer.xml" declares "windows-1252" but holds the GBK bytes of
// its texts (the default backup folder is Chinese); it is written and read
// as such bytes:
//   <?xml version="1.0" encoding="windows-1252"?>
//   <qzServer>
//     <ServerPort>7333</ServerPort>
//     <HTTPPort>7332</HTTPPort>
//     <LogIt>True</LogIt>
//     <AutoBackup>True</AutoBackup>
//     <BackupTimeType>0</BackupTimeType>      0 daily, 1 weekly, 2 monthly
//     <BackupDay>1</BackupDay>                day of the month, 0 is the 1st
//     <BackupWeek>1</BackupWeek>              weekday, 0 is Monday
//     <BackupTime>1899-12-30T02:00:00.000Z</BackupTime>
//     <LastBackupTime>2024-01-01</LastBackupTime>
//     <BackupProfiles>演示账套,账套二</BackupProfiles>
//     <BackupPath>/srv/qz/Data/自动备份</BackupPath>
//     <ClientDBUser>QZCLIENT</ClientDBUser>      only when not the default
//     <ClientDBPassword></ClientDBPassword>      only when not empty
//     <LoginFailureLimit>5</LoginFailureLimit>   these six only when not
//     <LoginFailureWindow>900</LoginFailureWindow>     the default
//     <LoginFirstWait>1000</LoginFirstWait>
//     <LoginMaxWait>30000</LoginMaxWait>
//     <LoginAddressFailureLimit>20</LoginAddressFailureLimit>
//     <MaxConnectionsPerUser>50</MaxConnectionsPerUser>
//     <HTTPBodyTimeout>60</HTTPBodyTimeout>      only when not the default
//     <ClientStatementTimeLimit>60</ClientStatementTimeLimit>   these two too
//     <MaxAnswerSize>64</MaxAnswerSize>
//     <ClientBackupsKept>10</ClientBackupsKept>  only when not the default
//   </qzServer>
// Dates: "yyyy-mm-dd" without a time of day, otherwise
// "yyyy-mm-ddThh:nn:ss.zzzZ" of the local time (the "Z" is literal).

#include "qzDateTime.h"
#include "qzProfileIntf.h"

#include "WindowMessages.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class TDAConnectionManager;

// Window messages the server framework and the services post to the server
// window (both parameters 0).
inline constexpr quint32 WM_SERVER_LOG = 0x466;
inline constexpr quint32 WM_REFRESH_CONNECTIONS = 0x468;
inline constexpr quint32 WM_REFRESH_PROFILES = 0x469;
inline constexpr quint32 WM_SQL_MONITOR = 0x46E;
inline constexpr quint32 WM_SHOW_SERVER = 0x470;
inline constexpr quint32 WM_PUBLIC_IP = 0x473;

class TqzServerObject : public IqzProfileList, public IqzProfileManager
{
public:
    // Loads the settings (LoadConfig) and binds the framework's connection
    // manager. Raises the XML reader's error for a settings file that cannot
    // be read.
    TqzServerObject();
    ~TqzServerObject() override;
    TqzServerObject(const TqzServerObject &) = delete;
    TqzServerObject &operator=(const TqzServerObject &) = delete;

    // Saved and loaded; nothing acts on it.
    bool LogIt() const { return m_logIt; }
    void SetLogIt(bool value) { m_logIt = value; }
    // The TCP port of the remoting server.
    int ServerPort() const { return m_serverPort; }
    void SetServerPort(int value) { m_serverPort = value; }
    // The port of the auxiliary HTTP server (duAssistServer.h).
    int HTTPPort() const { return m_httpPort; }
    void SetHTTPPort(int value) { m_httpPort = value; }
    // Raises, with the settings file's name, when a port lies outside
    // 0..65535 or the two ports are the same (0 lets the system choose
    // each, so two 0s are fine).
    void CheckPorts() const;
    // The server window; empty until the window sets it.
    QObject *ServerWindowHandle() const { return m_serverWindow.data(); }
    void SetServerWindowHandle(QObject *window) { m_serverWindow = window; }

    bool AutoBackup() const { return m_autoBackup; }
    void SetAutoBackup(bool value) { m_autoBackup = value; }
    TDateTime LastBackupTime() const { return m_lastBackupTime; }
    void SetLastBackupTime(TDateTime value) { m_lastBackupTime = value; }
    // 0 daily, 1 weekly, 2 monthly.
    quint8 BackupTimeType() const { return m_backupTimeType; }
    void SetBackupTimeType(quint8 value) { m_backupTimeType = value; }
    // Monthly: the day of the month, 0 for the 1st.
    int BackupDay() const { return m_backupDay; }
    void SetBackupDay(int value) { m_backupDay = value; }
    // Weekly: the weekday, 0 for Monday .. 6 for Sunday.
    int BackupWeek() const { return m_backupWeek; }
    void SetBackupWeek(int value) { m_backupWeek = value; }
    // Only the time of day counts.
    TDateTime BackupTime() const { return m_backupTime; }
    void SetBackupTime(TDateTime value) { m_backupTime = value; }
    // Profile names separated by commas.
    const QString &BackupProfiles() const { return m_backupProfiles; }
    void SetBackupProfiles(const QString &value) { m_backupProfiles = value; }
    // The framework's connection manager (not owned).
    TDAConnectionManager *ConnectionManager() const { return m_connectionManager; }
    // The profile upgrade saves its scripts beside the program while set.
    bool SaveUpgradeSQL() const { return m_saveUpgradeSQL; }
    void SetSaveUpgradeSQL(bool value) { m_saveUpgradeSQL = value; }
    // The folder of automatic backups as stored; see GetBackupPath.
    const QString &BackupPath() const { return m_backupPath; }
    void SetBackupPath(const QString &value) { m_backupPath = value; }
    // The database user that clients' own statements run as, and its
    // password (needed only with a Firebird server); handed to the
    // connection manager when the settings are loaded. Default "QZCLIENT",
    // which the profile template grants what clients may do.
    const QString &ClientDBUser() const { return m_clientDBUser; }
    const QString &ClientDBPassword() const { return m_clientDBPassword; }
    void SetClientDBUser(const QString &user, const QString &password);

    // How password guessing is slowed down (LoginService): after
    // LoginFailureLimit wrong passwords for one user within
    // LoginFailureWindow seconds, further attempts at that user wait
    // LoginFirstWait milliseconds, doubling with each failure up to
    // LoginMaxWait; a peer address waits likewise once
    // LoginAddressFailureLimit of its failed logins count (each user's
    // counting no further than that user's own limit). Defaults 5, 900,
    // 1000, 30000, 20; a figure below 1 takes its default, and the
    // address's limit is at least the user's.
    static constexpr int DefaultLoginFailureLimit = 5;
    static constexpr int DefaultLoginFailureWindow = 900;
    static constexpr int DefaultLoginFirstWait = 1000;
    static constexpr int DefaultLoginMaxWait = 30000;
    static constexpr int DefaultLoginAddressFailureLimit = 20;
    int LoginFailureLimit() const { return m_loginFailureLimit; }
    int LoginFailureWindow() const { return m_loginFailureWindow; }
    int LoginFirstWait() const { return m_loginFirstWait; }
    int LoginMaxWait() const { return m_loginMaxWait; }
    int LoginAddressFailureLimit() const { return m_loginAddressFailureLimit; }
    void SetLoginThrottle(int failureLimit, int failureWindow, int firstWait, int maxWait,
                          int addressFailureLimit = DefaultLoginAddressFailureLimit);
    // The connections with a login one user of a profile may hold at once
    // (the administrator is held to none); default 50, at least 1. Taken
    // by the TCP server when it becomes active.
    static constexpr int DefaultMaxConnectionsPerUser = 50;
    int MaxConnectionsPerUser() const { return m_maxConnectionsPerUser; }
    void SetMaxConnectionsPerUser(int count);
    // The seconds the body of a request to the HTTP server may take from
    // its first byte to its last (duAssistServer.h); default 60, a figure
    // below 1 takes it, one beyond a day is a day. Taken by the HTTP server
    // when it is made.
    static constexpr int DefaultHTTPBodyTimeout = 60;
    int HTTPBodyTimeout() const { return m_httpBodyTimeout; }
    void SetHTTPBodyTimeout(int seconds)
    {
        m_httpBodyTimeout = seconds >= 1 ? qMin(seconds, 24 * 3600) : DefaultHTTPBodyTimeout;
    }
    // The seconds the statements a client wrote may run in one call before
    // the engine cancels them (TDataAbstractService); default 60.
    static constexpr int DefaultClientStatementTimeLimit = 60;
    int ClientStatementTimeLimit() const { return m_clientStatementTimeLimit; }
    void SetClientStatementTimeLimit(int seconds);
    // The most an answer to a client may take, in MiB: the data it streams
    // (TDataAbstractService) and the answer as a whole (taken by the TCP
    // server when it becomes active); default 64.
    static constexpr int DefaultMaxAnswerSize = 64;
    int MaxAnswerSize() const { return m_maxAnswerSize; }
    qint64 MaxAnswerBytes() const { return qint64(m_maxAnswerSize) * 1024 * 1024; }
    void SetMaxAnswerSize(int megabytes);
    // The backups that clients made of one profile (qzClientBackups.h)
    // kept at most; the oldest go when a new one is in place. Default 10,
    // at least 1.
    static constexpr int DefaultClientBackupsKept = 10;
    int ClientBackupsKept() const { return m_clientBackupsKept; }
    void SetClientBackupsKept(int count) { m_clientBackupsKept = count >= 1 ? count : DefaultClientBackupsKept; }

    // Without the file: LoadDefault. With it: LoadDefault, then every
    // element, an element that is missing or cannot be read taking its own
    // default (port 7333, HTTP port 7332, logging off, automatic backup on,
    // daily, day 1, week 1, midnight, the first day of this year, no
    // profiles, the default backup folder, the default client user, the
    // login, connection, statement time and answer limits' defaults, the
    // HTTP body's time).
    // Raises for a client user the connection manager refuses.
    void LoadConfig();
    // Writes all eleven settings, and those of the login, connection,
    // statement time and answer limits and the HTTP body's time that are
    // not their defaults,
    // replacing the file.
    void SaveConfig() const;
    // Port 7333, HTTP port 7332, logging and automatic backup on, daily at
    // midnight; the rest 0 or empty.
    void LoadDefault();
    // The home folder's "Config/qzServer.xml".
    QString GetConfigFileName() const;
    // BackupPath; when empty, the home folder's "Data/自动备份".
    QString GetBackupPath() const;
    // Clears the list and fills it with the names of BackupProfiles.
    void GetAutoBackupProfileList(QStringList &names) const;
    // Appends the name to BackupProfiles (no check for duplicates) and
    // saves the settings.
    void AddBackupProfile(const QString &name);
    // The settings dialog with the port and the log flag. On OK (which has
    // stored and saved the backup settings) takes the port and the flag,
    // saves and answers true; on Cancel, or without a dialog installed,
    // answers false.
    bool Setup();
    // The settings dialog: shown with the port and the log flag, which it
    // changes to the user's choice; true on OK. The unit that has the dialog
    // installs it when its library loads (fuSetup).
    using SetupDialog = std::function<bool(int &port, bool &logIt)>;
    static void SetSetupDialog(SetupDialog dialog);

    // The profile list and profile manager, made at first use by the
    // creators that their unit installs; raise "账套管理没有载入！" when
    // none is installed.
    IqzProfileList *GetProfileList();
    IqzProfileManager *GetProfileManager();
    using ProfileListCreator = std::function<std::unique_ptr<IqzProfileList>()>;
    using ProfileManagerCreator = std::function<std::unique_ptr<IqzProfileManager>()>;
    static void SetProfileListCreator(ProfileListCreator creator);
    static void SetProfileManagerCreator(ProfileManagerCreator creator);

    // IqzProfileList, by the profile list.
    bool GetHasProfiles() override;
    TqzProfiles GetInternalProfileList() override;
    int GetProfileCount() override;
    void Load() override;
    void Save() override;
    using IqzProfileList::RefreshProfileVersions;
    void RefreshProfileVersions(const QString &name) override;
    bool RefreshProfileVersions(bool onlyMissing) override;
    void AddProfile(const TqzProfilePtr &profile) override;
    void RemoveProfile(const QString &name) override;
    TqzProfilePtr FindProfile(const QString &name) override;
    bool ProfileExists(const QString &name) override;

    // IqzProfileManager, by the profile manager.
    QString GetProfileVersion(const QString &name) override;
    void GetProfileVersionInfo(const QString &databaseFile, QString &version, QString &seriesType) override;
    int GetProfileSeriesType(const QString &name) override;
    IqzProfileManager *ProfileOptions() override;
    void BackupProfile(const QString &name, bool automatic, const QString &fileName) override;
    void CreateProfile(const QString &name, bool overwriteFile) override;
    void RestoreProfile(const QString &name, const QString &backupFile) override;
    void DeleteProfile(const QString &name) override;
    void UpgradeProfile(const QString &name, bool reportUpToDate) override;
    void AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                    const QString &password) override;

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    // The date-time texts of the settings file; reading answers false for
    // a text of neither form.
    static QString DateTimeToXmlText(TDateTime value);
    static bool XmlTextToDateTime(const QString &text, TDateTime &value);

private:
    bool m_logIt = true;
    int m_serverPort = 7333;
    int m_httpPort = 7332;
    HWND m_serverWindow;
    QRecursiveMutex m_lock;
    bool m_autoBackup = true;
    TDateTime m_lastBackupTime = 0;
    quint8 m_backupTimeType = 0;
    int m_backupDay = 0;
    int m_backupWeek = 0;
    TDateTime m_backupTime = 0;
    QString m_backupProfiles;
    TDAConnectionManager *m_connectionManager = nullptr;
    bool m_saveUpgradeSQL = false;
    QString m_backupPath;
    QString m_clientDBUser;
    QString m_clientDBPassword;
    int m_loginFailureLimit = DefaultLoginFailureLimit;
    int m_loginFailureWindow = DefaultLoginFailureWindow;
    int m_loginFirstWait = DefaultLoginFirstWait;
    int m_loginMaxWait = DefaultLoginMaxWait;
    int m_loginAddressFailureLimit = DefaultLoginAddressFailureLimit;
    int m_maxConnectionsPerUser = DefaultMaxConnectionsPerUser;
    int m_httpBodyTimeout = DefaultHTTPBodyTimeout;
    int m_clientStatementTimeLimit = DefaultClientStatementTimeLimit;
    int m_maxAnswerSize = DefaultMaxAnswerSize;
    int m_clientBackupsKept = DefaultClientBackupsKept;

    QMutex m_profilesLock;
    std::unique_ptr<IqzProfileList> m_profileList;
    std::unique_ptr<IqzProfileManager> m_profileManager;
};

// The server object, made at the first call (which loads the settings, so
// the framework must be initialised before it).
TqzServerObject &ServerObject();
