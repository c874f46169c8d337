#pragma once
// The general service: what a client asks around its login and for
// administration: the profiles, the server's clock and version, the
// database client's version, the users of a profile, backups and restores
// of profiles, and the client's menu data kept in "Menus.dat" in the home
// folder. A data-access service with an empty schema and the default
// permissions, a new instance for every call.
//
// What a client needs before it logs in answers any session: the profiles,
// the clock, the versions and the users (whose passwords never leave the
// server). What changes the server (the menu data, backups, restores)
// serves logged-in sessions only, and the backup files a client names lie
// in the home folder.
//
// "Menus.dat" holds the menu data enciphered with the string cipher (hex
// text and one line break); a file whose text begins with "<?xml" is read
// as plain XML.

#include "DataAbstractService.h"
#include "qzLibrary_qzService_Intf.h"

class TqzService : public TDataAbstractService, public IqzService
{
public:
    // The build identification of this server program in ServerVersionInfo:
    // application kind 1 (the application server), version kind 1 (专业版),
    // series 1.
    static constexpr qint32 AppType = 1;
    static constexpr qint32 VersionType = 1;
    static constexpr qint32 SeriesType = 1;

    // The menu data file in the home folder (found without regard to case).
    static inline const QString MenuDataFileName = QStringLiteral("Menus.dat");

    TqzService();

    // The key of the menu data file's cipher (128-bit keys); a setting whose
    // default is the built-in "Morvi_Tqel_Bhask".
    static QString MenuDataKey();
    static void SetMenuDataKey(const QString &key);

    // The names of the profiles in the list's order, without "Nolvo" (any
    // case).
    std::unique_ptr<StringArray> GetConnections() override;
    // The server's local date and time.
    RODateTime GetServerTime() override;
    // The menu data: empty without the file; the plain XML, or the
    // deciphered text without the zero fill of the cipher's last block.
    // Both parameters are not looked at.
    QString GetMenuData(const QString &AProductCode, const QString &AVersion) override;
    // Replaces the file with the enciphered menu data. Logged-in sessions
    // of the administrator, or of a user with the permit of "菜单设置"
    // (qzGuardedActions.h), only.
    void SaveMenuData(const QString &AProductCode, const QString &AVersion, const QString &AMenuData) override;
    // The version of the database client library; empty when the engine
    // does not load.
    QString GetFBVersion() override;
    // The profile manager's backup on request; an empty file name lets it
    // choose a new name in the backup folder. Logged-in sessions only; an
    // unknown profile (or one whose database is missing) is refused ("账套
    // <name>不存在！"); a file named is a backup file (ClientBackupPath) and
    // replaces only an earlier backup of the same user (TqzBackupOwners).
    void BackupProfile(const QString &AProfileName, const QString &ABackupFileName) override;
    // The profile manager's restore of the backup into the profile (note the
    // order). The administrator's sessions only ("只有系统管理员才能恢复
    // 账套！" for others); the file lies in the home folder.
    void RestoreProfile(const QString &ABackupFileName, const QString &AProfileName) override;
    // The profile's users as the XML of a user list, read afresh, with empty
    // passwords; empty text when the profile keeps no user list. Raises
    // "账套<name>不存在！" for a profile that is not listed with its file.
    QString GetUserInfosAsXML(const QString &AProfileName) override;
    // The build's identification, the application version, and the
    // profile's version and series type (empty and 1 for an unknown
    // profile). A version not read yet is read now, with every other one
    // still unknown, and the server window refills its profile grid.
    std::unique_ptr<ServerVersionInfo> GetServerVersionInfo(const QString &AProfileName) override;

    // A file a client names, as a path inside the home folder: a relative
    // name is taken from the home folder, links are followed. Raises
    // "文件<name>不在服务器的程序目录中，不能使用！" for anything outside.
    static QString HomeConfinedPath(const QString &fileName);
    // A backup file a client names, as HomeConfinedPath gives it. Refused
    // with the reason: a name without the backup extension ".WBK" (any
    // case), one in the home folder's "Config" or "Template" folder, a
    // profile's database, an existing file that is not a backup, and a file
    // in a folder that does not exist, unless it is one the server keeps
    // backups in ("Data" and the backup folder of the settings), which the
    // backup makes. Backups go only to new files, or over an earlier
    // backup.
    static QString ClientBackupPath(const QString &fileName);
};
