#include "qzProfileManager.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DurableFile.h"
#include "ExceptionText.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "IBCServices.h"
#include "IBCTransaction.h"
#include "qzClientErrors.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzProfileRecovery.h"
#include "qzProfileUpgrade.h"
#include "qzServerFramework.h"
#include "qzServerObject.h"
#include "qzToolObject.h"
#include "qzUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kProfilePageSize = 16384;
const QString kAdminUser = QStringLiteral("SYSDBA");

IqzProfileList &profileList()
{
    return *ServerObject().GetProfileList();
}

QString profilesFileName()
{
    return HomeFilePath(QStringLiteral("Config/Profiles.xml"));
}

// The framework's main-database connection serves every short read of a
// profile database; one read at a time.
QMutex &mainDBLock()
{
    static QMutex lock;
    return lock;
}

struct ProfileSettings
{
    std::optional<QString> version;
    std::optional<QString> seriesType;
};

// One SYSCONFIG value; none when the row is missing or cannot be read.
std::optional<QString> readSetting(TIBCQuery &query, const QString &name)
{
    try {
        query.Close();
        query.SetSQL(QStringLiteral("select curvalue from sysconfig where name_ = :NAME"));
        query.ParamByName(QStringLiteral("NAME")).SetAsString(name);
        query.Open();
        std::optional<QString> value;
        if (!query.Eof())
            value = query.Field(0).AsString();
        query.Close();
        return value;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// How the server's own work (versions, backups, restores, copies,
// upgrades) logs in to a database: a file of this machine as the
// administrator, which the embedded engine opens in-process; a database on
// a Firebird server with the login of the profile's definition, which that
// server checks (its administrator's login, as the profiles' definitions
// hold it).
struct DatabaseLogin
{
    QString database; // the name the engine attaches
    QString user;
    QString password;
    bool onServer = false;

    template <class Target>
    void applyTo(Target &target) const
    {
        target.SetDatabase(database);
        target.SetUsername(user);
        target.SetPassword(password);
    }
};

DatabaseLogin fileLogin(const QString &file)
{
    return DatabaseLogin{file, kAdminUser, TqzToolObject::AdminPassword(), false};
}

DatabaseLogin loginOf(const TqzProfile &profile)
{
    if (!profile.OnServer())
        return fileLogin(profile.GetFullDBName());
    const QString user = profile.UserID().trimmed();
    return DatabaseLogin{profile.GetFullDBName(), user.isEmpty() ? kAdminUser : user,
                         profile.Password().isEmpty() ? TqzToolObject::AdminPassword() : profile.Password(), true};
}

// Raises the database error when the database cannot be opened.
ProfileSettings readProfileSettings(const DatabaseLogin &login)
{
    QMutexLocker locker(&mainDBLock());
    TqzServerFramework &framework = ServerFramework();
    const auto disconnect = qScopeGuard([&] { framework.DisConnectMainDB(); });
    framework.ConnectMainDB(login.database, login.user, login.password);
    ProfileSettings settings;
    settings.version = readSetting(framework.MainQuery(), QStringLiteral("ProfileVersion"));
    settings.seriesType = readSetting(framework.MainQuery(), QStringLiteral("ProfileSeriesType"));
    return settings;
}

// Reads every profile's version; a failure does not stop the others.
// Answers the first failure's text (empty when none).
QString refreshAll(const TqzProfiles &profiles, bool onlyMissing, bool *refreshedAny = nullptr)
{
    QString firstError;
    for (const TqzProfilePtr &profile : profiles) {
        if (onlyMissing && !profile->ProfileVersion().isEmpty())
            continue;
        if (refreshedAny)
            *refreshedAny = true;
        try {
            profile->Refresh();
        } catch (const std::exception &e) {
            LogIt(QStringLiteral("读取账套%1的版本失败：%2").arg(profile->Name(), ExceptionText(e)));
            if (firstError.isEmpty())
                firstError = ExceptionText(e);
        }
    }
    return firstError;
}

// A database on a Firebird server has no file here to copy: its copy is a
// backup in the home folder's "Data".
QString tempDBFileName(const TqzProfile &profile)
{
    if (profile.OnServer())
        return HomeFilePath(QStringLiteral("Data/") + profile.Name() + QStringLiteral("_TempBack!@#$!!!!.WBK"));
    return QFileInfo(profile.GetFullDBName()).absolutePath() + u'/' + profile.Name()
        + QStringLiteral("_TempBack!@#$!!!!.WDB");
}

// Copies a file; answers 0, or the system's error code of the failure.
int copyFile(const QString &source, const QString &destination)
{
    errno = 0;
    QFile file(source);
    if (file.copy(destination))
        return 0;
    return errno != 0 ? errno : int(file.error());
}

// Whether anything but the asking connection has the database open, and
// whether its writes are forced. Raises when it cannot be opened.
struct DatabaseUse
{
    bool inUse = false;
    bool forcedWrites = true;
};

DatabaseUse databaseUse(const DatabaseLogin &login)
{
    TIBCConnection connection;
    login.applyTo(connection);
    connection.Connect();
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("select (select count(*) from mon$attachments where mon$attachment_id <> "
                                "current_connection and mon$system_flag = 0), mon$forced_writes from mon$database"));
    query.Open();
    DatabaseUse use{query.Field(0).AsLargeInt() > 0, query.Field(1).AsInteger() != 0};
    query.Close();
    connection.Disconnect();
    return use;
}

void setForcedWrites(const DatabaseLogin &login, bool on)
{
    TIBCConnection connection;
    login.applyTo(connection);
    connection.SetForcedWrites(on);
    connection.Connect();
    connection.Disconnect();
}

// Whether anything else has the database open: another process's engine
// too, which keeps this one from opening it. A database that cannot be
// opened otherwise is not.
bool databaseInUse(const DatabaseLogin &login)
{
    try {
        return databaseUse(login).inUse;
    } catch (const EIBCError &e) {
        return e.OpenedElsewhere();
    } catch (const std::exception &) {
        return false;
    }
}

// Closes the profile's idle pooled connections, which would keep its
// database open.
void clearPools(const QString &name)
{
    if (TDAConnectionManager *connections = ServerFramework().ConnectionManager())
        connections->ClearPool(name);
}

// A backup of the database into a file of this machine: the engine writes
// the file of a database it opens in-process; a Firebird server's backup
// comes through its service manager and this process writes it.
void backupDatabase(const DatabaseLogin &login, const QString &backupFile)
{
    TIBCBackupService backup;
    login.applyTo(backup);
    if (!login.onServer) {
        backup.SetBackupFile(backupFile);
        backup.Execute();
        return;
    }
    QFile file(backupFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EqzError(QStringLiteral("不能创建备份文件%1：%2").arg(backupFile, file.errorString()));
    backup.SetOutputDevice(&file);
    backup.Execute();
    if (!file.flush())
        throw EqzError(QStringLiteral("不能保存备份文件%1：%2").arg(backupFile, file.errorString()));
}

// Restores a backup file of this machine into the database (a profile's
// page size), replacing it or creating it; a Firebird server reads the
// backup through its service manager.
void restoreDatabase(const DatabaseLogin &login, const QString &backupFile, bool replace)
{
    TIBCRestoreService restore;
    login.applyTo(restore);
    restore.SetVerbose(true);
    restore.SetPageSize(kProfilePageSize);
    restore.SetReplace(replace);
    QFile file(backupFile);
    if (login.onServer) {
        if (!file.open(QIODevice::ReadOnly))
            throw EqzError(QStringLiteral("不能读取备份文件%1：%2").arg(backupFile, file.errorString()));
        restore.SetInputDevice(&file);
    } else {
        restore.SetBackupFile(QFileInfo(backupFile).absoluteFilePath());
    }
    restore.Execute();
}

TqzProfileManager::InformationBox &informationBox()
{
    static TqzProfileManager::InformationBox box;
    return box;
}

void showInformation(const QString &text)
{
    if (informationBox())
        informationBox()(text, QStringLiteral("提示"));
    else
        LogIt(text);
}

// What an upgrade of a profile of that version is to do, against the
// version this build's template gives profiles: nothing for a newer
// profile (the refusal is shown), compare the structures when the versions
// are equal, upgrade an older one. Versions compare as plain text,
// character by character.
enum class UpgradeNeed { None, Compare, Upgrade };

UpgradeNeed upgradeNeed(const QString &profileVersion)
{
    const QString current = TqzSysUtils::GetTemplateVersion();
    if (current.compare(profileVersion, Qt::CaseInsensitive) == 0)
        return UpgradeNeed::Compare;
    if (current.compare(profileVersion) < 0) {
        showInformation(QStringLiteral("程序版本低于账套版本，不能升级！"));
        return UpgradeNeed::None;
    }
    return UpgradeNeed::Upgrade;
}

QString upgradeTemplateFile()
{
    const QString file = HomeFilePath(QStringLiteral("Template/Template.WDB"));
    if (!QFile::exists(file))
        throw EqzError(QStringLiteral("模板账套文件不存在，不能升级！"));
    return file;
}

// The file a new profile of that name gets; a name whose pinyin initials
// make no plain file name is refused.
QString newProfileFileName(const QString &name)
{
    const QString code = TqzUtils::GetPYCode(name);
    if (code.isEmpty() || code.contains(u'/') || code.contains(u'\\') || code.contains(QLatin1String(".."))
        || std::any_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() < 0x20; }))
        throw EqzError(QStringLiteral("账套名<%1>不能生成账套文件名，请重新输入账套名！").arg(name));
    return HomeFilePath(QStringLiteral("Data/") + code + QStringLiteral(".wdb"));
}

// The standard styles of the sales delivery bill as a new profile has them:
// the alternative style goes, the standard one is the default.
void adjustPrintStyles(const QString &databaseFile)
{
    TIBCConnection connection;
    fileLogin(databaseFile).applyTo(connection);
    connection.Connect();
    TIBCTransactionGuard transaction(connection);
    TIBCQuery query(connection);
    query.SetSQL(QStringLiteral("delete from printstyles where owner_name = :OWNER and name_ = :NAME"));
    query.ParamByName(QStringLiteral("OWNER")).SetAsString(QStringLiteral("销售出库单"));
    query.ParamByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("标准样式(Tollane)"));
    query.ExecSQL();
    query.SetSQL(QStringLiteral("update printstyles set isdefault = 1 where owner_name = :OWNER and name_ = :NAME"));
    query.ParamByName(QStringLiteral("OWNER")).SetAsString(QStringLiteral("销售出库单"));
    query.ParamByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("标准样式"));
    query.ExecSQL();
    transaction.Commit();
}

// Copies a database file to its temporary copy, replacing an older one.
void copyDatabaseFile(const QString &databaseFile, const QString &copy)
{
    QFile::remove(copy);
    if (const int code = copyFile(databaseFile, copy))
        throw EqzError(QStringLiteral("创建账套备份失败！错误码：%1").arg(code));
}

// The copy of a database kept while it is restored or upgraded: a file of
// this machine is copied (nothing when it is missing); a database on a
// Firebird server is backed up into the copy.
void makeDatabaseCopy(const DatabaseLogin &login, const QString &copy)
{
    if (!login.onServer) {
        if (QFile::exists(login.database))
            copyDatabaseFile(login.database, copy);
        return;
    }
    QFile::remove(copy);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    try {
        backupDatabase(login, copy);
    } catch (const std::exception &e) {
        QFile::remove(copy);
        throw EqzError(QStringLiteral("创建账套备份失败！") + qzClientErrors::ClientErrorText(e), e);
    }
}

// Windows refuses to delete a database file that is open; here the file
// would go while the engine still writes to it, so a database that others
// have open counts as one that cannot be deleted. A Firebird server refuses
// to replace a database that is attached; it is not asked to while anything
// but this server has it open.
void putBackDatabaseCopy(const DatabaseLogin &login, const QString &copy)
{
    if (!QFile::exists(copy))
        throw EqzError(QStringLiteral("备份账套文件不存在，请恢复最近一次备份！"));
    if (login.onServer) {
        if (databaseInUse(login))
            throw EqzError(QStringLiteral("删除失效账套文件失败！账套文件被占用"));
        // The server ends the attachment of a restore that failed a moment
        // after it reported the failure, and until then refuses to replace
        // the database ("object DATABASE is in use").
        QDeadlineTimer patience(10000);
        for (;;) {
            try {
                restoreDatabase(login, copy, true);
                return;
            } catch (const std::exception &e) {
                if (patience.hasExpired())
                    throw EqzError(QStringLiteral("恢复备份账套文件失败，请恢复最近一次备份！")
                                       + qzClientErrors::ClientErrorText(e),
                                   e);
            }
            QThread::msleep(500);
        }
    }
    const QString &databaseFile = login.database;
    if (QFile::exists(databaseFile) && (databaseInUse(login) || !QFile::remove(databaseFile)))
        throw EqzError(QStringLiteral("删除失效账套文件失败！账套文件被占用"));
    if (const int code = copyFile(copy, databaseFile))
        throw EqzError(QStringLiteral("恢复备份账套文件失败，请恢复最近一次备份！错误码：%1").arg(code));
}

// A copy of a database while it is replaced, put back when the work
// failed. The copy is removed at the end unless putting it back failed:
// then it may be the last good state of the data.
class DatabaseCopy
{
public:
    explicit DatabaseCopy(const TqzProfile &profile) : DatabaseCopy(loginOf(profile), tempDBFileName(profile)) {}
    DatabaseCopy(const DatabaseLogin &login, const QString &copy) : m_login(login), m_copy(copy)
    {
        makeDatabaseCopy(m_login, m_copy);
    }
    ~DatabaseCopy()
    {
        if (!m_keep)
            QFile::remove(m_copy);
    }
    DatabaseCopy(const DatabaseCopy &) = delete;
    DatabaseCopy &operator=(const DatabaseCopy &) = delete;

    const QString &File() const { return m_copy; }
    // Raises what putting the copy back raised.
    void PutBack()
    {
        m_keep = true;
        putBackDatabaseCopy(m_login, m_copy);
        m_keep = false;
    }

private:
    DatabaseLogin m_login;
    QString m_copy;
    bool m_keep = false;
};

// The file a restore or an upgrade of a database file of this machine works
// in (TqzProfileRecovery::WorkFile), removed with the guard unless it took
// the database's place.
class WorkFile
{
public:
    WorkFile(const QString &databaseFile, TqzProfileRecovery::Work work)
        : m_file(TqzProfileRecovery::WorkFile(databaseFile, work))
    {
        QFile::remove(m_file);
    }
    ~WorkFile() { QFile::remove(m_file); }
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;
    const QString &File() const { return m_file; }

private:
    QString m_file;
};

// Puts a finished file in the place of a database file of this machine:
// refused with `inUseRefusal` while anything has the database open (the
// caller has closed the profile's pools and its own connections); the
// file gets the database's permissions and owner (an owner this process may
// not give stays its own), with forcedWrites the database's forced writes
// too, and is synced and renamed over the database, the folder synced. The
// rename is the one step that changes the profile. A database that cannot
// be opened is in nobody's use (unless its forced writes are asked for);
// one that does not exist is simply made.
void putInPlace(const DatabaseLogin &login, const QString &file, const QString &inUseRefusal, bool forcedWrites,
                const QString &renameFailure)
{
    if (QFile::exists(login.database)) {
        DatabaseUse use;
        try {
            use = databaseUse(login);
        } catch (const EIBCError &e) {
            // A damaged database that a restore replaces opens nowhere.
            if (forcedWrites)
                throw;
            use.inUse = e.OpenedElsewhere();
        } catch (const std::exception &) {
            if (forcedWrites)
                throw;
        }
        if (use.inUse)
            throw EqzError(inUseRefusal);
        if (forcedWrites)
            setForcedWrites(fileLogin(file), use.forcedWrites);
        QFile::setPermissions(file, QFile::permissions(login.database));
        struct stat old{};
        if (::stat(QFile::encodeName(login.database).constData(), &old) == 0
            && ::chown(QFile::encodeName(file).constData(), old.st_uid, old.st_gid) != 0)
            LogIt(QStringLiteral("不能把文件%1的所有者设为原账套文件的所有者：%2").arg(file, qt_error_string(errno)));
    }
    QString error;
    if (!RenameDurably(file, login.database, &error))
        throw EqzError(renameFailure.arg(QFileInfo(login.database).fileName(), error));
}

const QString kInUseNoRestore = QStringLiteral("账套数据库正被其他程序使用，不能恢复！");
const QString kInUseNoUpgrade = QStringLiteral("账套数据库正被其他程序使用，不能升级！");

// Replaces a database on a Firebird server, in place, with a backup file of
// this machine, the copy of the database kept: the mark of the replacement
// (TqzProfileRecovery::Mark) is held while it runs, a failure puts the copy
// back and is raised with `failure` in front (and what putting back raised
// after it); a stop leaves the mark, and the next start puts the copy back.
void replaceOnServer(const DatabaseLogin &login, const QString &backupFile, DatabaseCopy &copy, const QString &what,
                     const QString &failure)
{
    TqzProfileRecovery::Mark mark(copy.File(), what);
    try {
        restoreDatabase(login, backupFile, true);
    } catch (const std::exception &e) {
        const QString message = failure + qzClientErrors::ClientErrorText(e);
        try {
            copy.PutBack();
        } catch (const std::exception &putBack) {
            throw EqzError(message + QStringLiteral("\r\n") + qzClientErrors::ClientErrorText(putBack), e);
        }
        mark.Done();
        throw EqzError(message, e);
    }
    mark.Done();
}

// Restores a backup into the profile's database, which exists. A file of
// this machine is restored into a file beside it that takes its place; a
// database on a Firebird server is replaced by that server with its copy
// kept. A restore that fails leaves the old database in place and is
// raised all the same.
void restoreInto(const TqzProfile &profile, const QString &backupFile)
{
    // Idle pooled connections would keep the database open.
    clearPools(profile.Name());
    const DatabaseLogin login = loginOf(profile);
    const QString failure = QStringLiteral("恢复账套失败！错误信息：");
    if (login.onServer) {
        DatabaseCopy copy(profile);
        replaceOnServer(login, backupFile, copy, QStringLiteral("恢复"), failure);
        return;
    }
    const WorkFile work(login.database, TqzProfileRecovery::Work::Restore);
    try {
        // Refused at once rather than after the restore's work.
        if (QFile::exists(login.database) && databaseInUse(login))
            throw EqzError(kInUseNoRestore);
        restoreDatabase(fileLogin(work.File()), backupFile, false);
        putInPlace(login, work.File(), kInUseNoRestore, false,
                   QStringLiteral("不能用恢复的新文件替换账套文件%1：%2"));
    } catch (const std::exception &e) {
        throw EqzError(failure + qzClientErrors::ClientErrorText(e), e);
    }
}

// Whether the structure of a database differs from the template's, as the
// upgrade's comparison sees them (on copies of both).
bool structureDiffers(const QString &templateFile, const QString &databaseFile)
{
    QString log, script;
    if (!GetUpgradeScript(templateFile, databaseFile, TqzUpgradeProgress(), log, script))
        throw EqzError(log.trimmed());
    return !script.trimmed().isEmpty();
}

// Upgrades a file that stands for a profile's database (the work file of a
// file of this machine, or a file restored from a server's database). True
// when it is to take the database's place; false when there is nothing to
// do (the refusal, or with reportUpToDate that the profile is up to date,
// shown) or the upgrade failed (shown). A profile whose version is the
// template's is upgraded when its structure differs. The notices of an
// upgrade that succeeded are handed out, to be shown once the file is in
// place.
enum class UpgradeResult { Upgraded, UpToDate, NotDone };

UpgradeResult upgradeWorkFile(TqzProfileManager &manager, const QString &templateFile, const QString &file,
                              bool reportUpToDate, QStringList &notices)
{
    QString version, seriesType;
    manager.GetProfileVersionInfo(file, version, seriesType);
    TqzUpgradeOptions options;
    options.Notices = &notices;
    QString failure;
    try {
        switch (upgradeNeed(version)) {
        case UpgradeNeed::None:
            return UpgradeResult::NotDone;
        case UpgradeNeed::Compare:
            if (!structureDiffers(templateFile, file)) {
                if (reportUpToDate)
                    showInformation(QStringLiteral("已经是最新账套，不能升级！"));
                return UpgradeResult::UpToDate;
            }
            options.EvenWhenVersionsAgree = true;
            break;
        case UpgradeNeed::Upgrade:
            break;
        }
        QString log;
        UpgradeDatabase(templateFile, file, TqzUpgradeProgress(), log, options);
        QString upgraded;
        manager.GetProfileVersionInfo(file, upgraded, seriesType);
        // The version stamp is the step whose failure the upgrade passes
        // over: an older profile that kept its version is not upgraded.
        if (!options.EvenWhenVersionsAgree && upgraded == version)
            failure = log.trimmed().isEmpty() ? QStringLiteral("账套版本没有更新。") : log.trimmed();
    } catch (const std::exception &e) {
        failure = ExceptionText(e);
    }
    if (failure.isEmpty())
        return UpgradeResult::Upgraded;
    showInformation(QStringLiteral("升级账套发生了错误，错误信息：%1").arg(failure));
    return UpgradeResult::NotDone;
}

// What the administrator must hear of an upgrade that is in place.
void showNotices(const QStringList &notices)
{
    for (const QString &notice : notices)
        LogIt(notice);
    if (!notices.isEmpty())
        showInformation(QStringLiteral("账套升级完成，请注意：\r\n") + notices.join(QStringLiteral("\r\n")));
}

// The upgrade of a database file of this machine: a copy beside it is
// upgraded and takes its place. The database itself is not opened before
// then, so a failure or a stop leaves it byte for byte as it was, and its
// procedures' sources hidden.
UpgradeResult upgradeDatabaseFile(TqzProfileManager &manager, const QString &templateFile, const DatabaseLogin &login,
                                  bool reportUpToDate)
{
    const WorkFile work(login.database, TqzProfileRecovery::Work::Upgrade);
    copyDatabaseFile(login.database, work.File());
    QStringList notices;
    const UpgradeResult result = upgradeWorkFile(manager, templateFile, work.File(), reportUpToDate, notices);
    if (result != UpgradeResult::Upgraded)
        return result;
    putInPlace(login, work.File(), kInUseNoUpgrade, false, QStringLiteral("不能用升级的新文件替换账套文件%1：%2"));
    showNotices(notices);
    return result;
}

// The upgrade works on database files with the embedded engine: a profile
// on a Firebird server is upgraded in a file of this machine restored from
// its copy, and the upgraded file then replaces the database on the server
// through its service manager (replaceOnServer). A failure before that
// leaves the server's database as it was.
UpgradeResult upgradeOnServer(TqzProfileManager &manager, const QString &templateFile, const TqzProfile &profile,
                              DatabaseCopy &copy, bool reportUpToDate)
{
    QTemporaryDir work(TqzProfileRecovery::WorkFolderTemplate());
    if (!work.isValid())
        throw EqzError(QStringLiteral("不能创建临时文件夹：%1").arg(work.errorString()));
    const QString local = work.filePath(QStringLiteral("Profile.WDB"));
    restoreDatabase(fileLogin(local), copy.File(), false);
    QStringList notices;
    const UpgradeResult result = upgradeWorkFile(manager, templateFile, local, reportUpToDate, notices);
    if (result != UpgradeResult::Upgraded)
        return result;
    const QString upgraded = work.filePath(QStringLiteral("Profile.WBK"));
    backupDatabase(fileLogin(local), upgraded);
    try {
        replaceOnServer(loginOf(profile), upgraded, copy, QStringLiteral("升级"), QString());
    } catch (const std::exception &e) {
        showInformation(QStringLiteral("升级账套发生了错误，错误信息：%1").arg(ExceptionText(e)));
        return UpgradeResult::NotDone;
    }
    showNotices(notices);
    return result;
}

} // namespace

// --- profile ----------------------------------------------------------------

TqzProfile::TqzProfile(const QString &name, const QString &databaseFile, const QString &userID,
                       const QString &password, const QString &server)
    : m_name(name), m_server(server), m_databaseFile(databaseFile), m_userID(userID), m_password(password)
{
}

#define QZ_PROFILE_FIELD(Type, Getter, Setter, member)                                                          \
    Type TqzProfile::Getter() const                                                                             \
    {                                                                                                           \
        QMutexLocker locker(&m_lock);                                                                           \
        return member;                                                                                          \
    }                                                                                                           \
    void TqzProfile::Setter(const Type &value)                                                                  \
    {                                                                                                           \
        QMutexLocker locker(&m_lock);                                                                           \
        member = value;                                                                                         \
    }

QZ_PROFILE_FIELD(QString, Name, SetName, m_name)
QZ_PROFILE_FIELD(QString, Server, SetServer, m_server)
QZ_PROFILE_FIELD(QString, DatabaseFile, SetDatabaseFile, m_databaseFile)
QZ_PROFILE_FIELD(QString, UserID, SetUserID, m_userID)
QZ_PROFILE_FIELD(QString, Password, SetPassword, m_password)
QZ_PROFILE_FIELD(QString, ProfileVersion, SetProfileVersion, m_profileVersion)

#undef QZ_PROFILE_FIELD

int TqzProfile::ProfileSeriesType() const
{
    QMutexLocker locker(&m_lock);
    return m_profileSeriesType;
}

void TqzProfile::SetProfileSeriesType(int value)
{
    QMutexLocker locker(&m_lock);
    m_profileSeriesType = value;
}

QString TqzProfile::BuildConnectionString() const
{
    QMutexLocker locker(&m_lock);
    return TDAConnectionString::Build(m_server, m_databaseFile, m_userID, m_password);
}

QString TqzProfile::GetAuxString() const
{
    QMutexLocker locker(&m_lock);
    return QStringLiteral("DBX?AuxDriver=ASE;Server=%1;Database=%2;UserID=%3;Password=%4;")
        .arg(m_server, m_databaseFile, m_userID, m_password);
}

QString TqzProfile::GetFullDBName() const
{
    const QString file = DatabaseFile();
    if (OnServer())
        return TIBCConnection::DatabaseAttachName(Server(), file);
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    return QDir(HomeFolder()).filePath(file);
}

QString TqzProfile::DatabaseServer() const
{
    return TIBCConnection::DatabaseServer(Server(), DatabaseFile());
}

bool TqzProfile::DatabaseExists() const
{
    if (OnServer()) {
        const QString name = GetFullDBName();
        return !name.mid(name.indexOf(u':') + 1).trimmed().isEmpty();
    }
    const QString file = GetFullDBName();
    return !file.isEmpty() && QFile::exists(file);
}

void TqzProfile::Refresh()
{
    if (!DatabaseExists()) {
        SetProfileVersion(kFileNotFoundVersion);
        return;
    }
    SetProfileSeriesType(1);
    const ProfileSettings settings = readProfileSettings(loginOf(*this));
    SetProfileVersion(settings.version.value_or(QString()));
    if (settings.seriesType)
        SetProfileSeriesType(settings.seriesType->toInt());
}

// --- profile list -----------------------------------------------------------

bool TqzProfileList::GetHasProfiles()
{
    QMutexLocker locker(&m_lock);
    return !m_profiles.isEmpty();
}

TqzProfiles TqzProfileList::GetInternalProfileList()
{
    QMutexLocker locker(&m_lock);
    return m_profiles;
}

int TqzProfileList::GetProfileCount()
{
    QMutexLocker locker(&m_lock);
    return int(m_profiles.size());
}

// The file is read whole before the list changes, so a file that cannot be
// read leaves the list as it was.
void TqzProfileList::Load()
{
    const QString fileName = profilesFileName();
    if (!QFile::exists(fileName))
        return;
    TDAConnectionManager definitions;
    definitions.LoadFromFile(fileName);
    // A port given apart stays with its server ("host/port"), as the
    // engine names it.
    TqzProfiles loaded;
    for (const TDAConnectionDefinition &definition : definitions.Connections()) {
        const TDAConnectionString connection(definition.ConnectionString);
        QString server = connection.Server().trimmed();
        const QString port = connection.Value(QStringLiteral("Port")).trimmed();
        if (!server.isEmpty() && !port.isEmpty())
            server += u'/' + port;
        loaded << std::make_shared<TqzProfile>(definition.Name, connection.Database(), connection.UserID(),
                                               connection.Password(), server);
    }
    {
        QMutexLocker locker(&m_lock);
        m_profiles = loaded;
    }
    refreshAll(loaded, false);
    if (TDAConnectionManager *connections = ServerFramework().ConnectionManager())
        connections->LoadFromFile(fileName);
}

void TqzProfileList::Save()
{
    const TqzProfiles profiles = GetInternalProfileList();
    TDAConnectionManager definitions;
    for (const TqzProfilePtr &profile : profiles) {
        const QString name = profile->Name();
        definitions.AddConnection(TDAConnectionDefinition(
            name, profile->BuildConnectionString(), name.compare(kDefaultProfileName, Qt::CaseInsensitive) == 0));
    }
    const QString fileName = profilesFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    definitions.SaveToFile(fileName);
    refreshAll(profiles, false);
    if (TDAConnectionManager *connections = ServerFramework().ConnectionManager()) {
        connections->ClearAllPools();
        connections->LoadFromFile(fileName);
    }
}

void TqzProfileList::RefreshProfileVersions(const QString &name)
{
    if (!name.isEmpty()) {
        if (const TqzProfilePtr profile = FindProfile(name))
            profile->Refresh();
        return;
    }
    const QString error = refreshAll(GetInternalProfileList(), false);
    if (!error.isEmpty())
        throw EqzError(error);
}

bool TqzProfileList::RefreshProfileVersions(bool onlyMissing)
{
    if (!onlyMissing)
        return false;
    bool refreshed = false;
    const QString error = refreshAll(GetInternalProfileList(), true, &refreshed);
    if (!error.isEmpty())
        throw EqzError(error);
    return refreshed;
}

void TqzProfileList::AddProfile(const TqzProfilePtr &profile)
{
    if (!profile || ProfileExists(profile->Name()))
        return;
    QMutexLocker locker(&m_lock);
    m_profiles << profile;
}

void TqzProfileList::RemoveProfile(const QString &name)
{
    QMutexLocker locker(&m_lock);
    for (qsizetype i = 0; i < m_profiles.size(); ++i) {
        if (m_profiles[i]->Name().compare(name, Qt::CaseInsensitive) == 0) {
            m_profiles.removeAt(i);
            return;
        }
    }
}

TqzProfilePtr TqzProfileList::FindProfile(const QString &name)
{
    QMutexLocker locker(&m_lock);
    for (const TqzProfilePtr &profile : std::as_const(m_profiles))
        if (profile->Name().compare(name, Qt::CaseInsensitive) == 0)
            return profile;
    return {};
}

bool TqzProfileList::ProfileExists(const QString &name)
{
    const TqzProfilePtr profile = FindProfile(name);
    return profile && profile->DatabaseExists();
}

// --- profile manager ----------------------------------------------------------

TqzProfileManager::TqzProfileManager() : m_clock([] { return QDateTime::currentDateTime(); }) {}

void TqzProfileManager::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

TqzProfileManager::InformationBox TqzProfileManager::SetInformationBox(InformationBox box)
{
    return std::exchange(informationBox(), std::move(box));
}

QString TqzProfileManager::GetProfileVersion(const QString &name)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    return profile ? profile->ProfileVersion() : QString();
}

void TqzProfileManager::GetProfileVersionInfo(const QString &databaseFile, QString &version, QString &seriesType)
{
    seriesType = QStringLiteral("1");
    const ProfileSettings settings = readProfileSettings(fileLogin(databaseFile));
    version = settings.version.value_or(QString());
    seriesType = settings.seriesType.value_or(seriesType);
}

int TqzProfileManager::GetProfileSeriesType(const QString &name)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    return profile ? profile->ProfileSeriesType() : 1;
}

QString TqzProfileManager::GetDBNameByProfile(const QString &name)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    return profile ? profile->DatabaseFile() : QString();
}

bool TqzProfileManager::IsProfileExists(const QString &name)
{
    return profileList().ProfileExists(name);
}

void TqzProfileManager::DeleteProfile(const QString &name)
{
    profileList().RemoveProfile(name);
}

void TqzProfileManager::AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                                   const QString &password)
{
    if (IsProfileExists(name))
        return;
    profileList().AddProfile(std::make_shared<TqzProfile>(name, databaseFile, user, password));
    ServerObject().AddBackupProfile(name);
    profileList().Save();
}

void TqzProfileManager::BackupProfile(const QString &name, bool automatic, const QString &fileName)
{
    BackupProfileFile(name, automatic, fileName);
}

QString TqzProfileManager::BackupProfileFile(const QString &name, bool automatic, const QString &fileName)
{
    QMutexLocker locker(&m_lock);
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || !profile->DatabaseExists())
        return QString();

    QString target;
    if (!automatic && !fileName.isEmpty()) {
        target = QFileInfo(fileName).absoluteFilePath();
    } else {
        const QDateTime now = m_clock();
        QString base = ServerObject().GetBackupPath() + u'/';
        if (automatic)
            base += now.toString(QStringLiteral("yyyy-MM-dd")) + u'/';
        base += name + u'-' + now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
        target = base + QStringLiteral(".WBK");
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = base + QStringLiteral("_%1.WBK").arg(n);
        target = QFileInfo(target).absoluteFilePath();
    }
    QDir().mkpath(QFileInfo(target).absolutePath());

    const TqzPartialBackup partial(target + QStringLiteral(".part"));
    backupDatabase(loginOf(*profile), partial.File());
    // The file is on the disk under its name before anybody relies on it.
    QString error;
    if (!RenameDurably(partial.File(), target, &error))
        throw EqzError(QStringLiteral("不能保存备份文件%1：%2").arg(target, error));
    return target;
}

namespace {

QString unfinishedMark(const TqzProfile &profile)
{
    return profile.GetFullDBName() + QStringLiteral(".closing");
}

void syncOrRaise(bool synced, const QString &file, const QString &error)
{
    if (!synced)
        throw EqzError(QStringLiteral("不能把文件%1写入磁盘：%2").arg(file, error));
}

QString rewriteFile(const TqzProfile &profile)
{
    return profile.GetFullDBName() + QStringLiteral(".rewrite");
}

} // namespace

QString TqzProfileManager::BeginRewrite(const QString &name, const QString &skippedData)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || profile->OnServer())
        return QString();
    const QString file = rewriteFile(*profile);
    const QString backup = file + QStringLiteral(".wbk");
    DropRewrite(file); // left by a server that stopped before its end
    const auto backupGoes = qScopeGuard([&] { QFile::remove(backup); });
    try {
        TIBCBackupService partial;
        loginOf(*profile).applyTo(partial);
        partial.SetBackupFile(backup);
        partial.SetSkipData(skippedData);
        // The database is replaced: collecting its garbage would only
        // write to it.
        partial.SetNoGarbageCollection(true);
        partial.Execute();
        TIBCRestoreService restore;
        fileLogin(file).applyTo(restore);
        restore.SetBackupFile(backup);
        restore.Execute();
        setForcedWrites(fileLogin(file), false);
    } catch (...) {
        DropRewrite(file);
        throw;
    }
    return file;
}

void TqzProfileManager::CommitRewrite(const QString &name, const QString &file, const QString &inUseRefusal)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || profile->OnServer())
        throw EqzError(QStringLiteral("账套 %1 不存在！").arg(name));
    QMutexLocker locker(&m_lock);
    clearPools(name);
    putInPlace(loginOf(*profile), file, inUseRefusal, true, QStringLiteral("不能用年结存的新文件替换账套文件%1：%2"));
}

void TqzProfileManager::DropRewrite(const QString &file)
{
    if (file.isEmpty())
        return;
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".wbk"));
}

void TqzProfileManager::RequireSoleUse(const QString &name, const QString &refusal)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || profile->OnServer())
        return;
    clearPools(name);
    if (databaseInUse(loginOf(*profile)))
        throw EqzError(refusal);
}

QString TqzProfileManager::UnfinishedWorkBackup(const TqzProfile &profile)
{
    if (profile.OnServer())
        return QString();
    QFile mark(unfinishedMark(profile));
    if (!mark.open(QIODevice::ReadOnly))
        return QString();
    const QString backup = QString::fromUtf8(mark.readAll()).trimmed();
    // A mark that names nothing still says the work did not end.
    return backup.isEmpty() ? mark.fileName() : backup;
}

QString TqzProfileManager::UnfinishedWorkText(const QString &name, const QString &backupFile)
{
    return QStringLiteral("账套“%1”的年结存没有完成（服务器在年结存时停止），账套数据库可能已损坏，"
                          "请从年结存前的备份“%2”恢复账套后再使用！")
        .arg(name, QFileInfo(backupFile).fileName());
}

QStringList TqzProfileManager::RecoverUnforcedWork()
{
    QStringList lines;
    for (const TqzProfilePtr &profile : profileList().GetInternalProfileList()) {
        if (!profile->OnServer()
            && (QFile::exists(rewriteFile(*profile)) || QFile::exists(rewriteFile(*profile) + QStringLiteral(".wbk")))) {
            DropRewrite(rewriteFile(*profile));
            lines << QStringLiteral("账套“%1”的年结存在服务器停止时没有完成，账套仍是年结存前的状态，"
                                    "年结存未完成的新账套文件已删除。")
                         .arg(profile->Name());
        }
        const QString backup = UnfinishedWorkBackup(*profile);
        if (backup.isEmpty())
            continue;
        QMutexLocker locker(&m_lock);
        const QString name = profile->Name();
        const DatabaseLogin login = loginOf(*profile);
        const QString aside = login.database + QStringLiteral(".unfinished");
        try {
            if (QFileInfo(backup).size() <= 0)
                throw EqzError(QStringLiteral("备份文件 %1 不存在！").arg(backup));
            clearPools(name);
            QFile::remove(aside);
            if (QFile::exists(login.database) && !QFile::rename(login.database, aside))
                throw EqzError(QStringLiteral("不能改名文件%1").arg(login.database));
            try {
                restoreDatabase(login, backup, false);
            } catch (...) {
                QFile::remove(login.database);
                QFile::rename(aside, login.database);
                throw;
            }
            QString error;
            syncOrRaise(SyncFileToDisk(login.database, &error), login.database, error);
            QFile::remove(unfinishedMark(*profile));
            syncOrRaise(SyncFolderToDisk(QFileInfo(login.database).absolutePath(), &error), login.database, error);
            QFile::remove(aside);
            lines << QStringLiteral("账套“%1”的年结存在服务器停止时没有完成，已从年结存前的备份“%2”恢复。")
                         .arg(name, QFileInfo(backup).fileName());
        } catch (const std::exception &e) {
            lines << UnfinishedWorkText(name, backup) + u' ' + ExceptionText(e);
        }
    }
    return lines;
}

void TqzProfileManager::RestoreProfile(const QString &name, const QString &backupFile)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || !profile->DatabaseExists())
        throw EqzError(QStringLiteral("账套 %1 不存在！").arg(name));
    if (!QFile::exists(backupFile))
        throw EqzError(QStringLiteral("备份文件 %1 不存在！").arg(backupFile));
    QMutexLocker locker(&m_lock);
    restoreInto(*profile, backupFile);
}

void TqzProfileManager::CreateProfile(const QString &name, bool overwriteFile)
{
    if (IsProfileExists(name))
        throw EqzError(QStringLiteral("账套<%1>已经存在，请重新输入账套名！").arg(name));
    const QString creationTemplate = HomeFilePath(QStringLiteral("Template/Profile.Wbk"));
    if (!QFile::exists(creationTemplate))
        throw EqzError(QStringLiteral("账套模板文件不存在,不能创建账套！"));
    const QString databaseFile = newProfileFileName(name);

    QMutexLocker locker(&m_lock);
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    if (QFile::exists(databaseFile)) {
        if (!overwriteFile)
            throw EqzError(QStringLiteral("您输入的账套名称已有对应的账套文件，请另外输入账套名称！"));
        if (!QFile::remove(databaseFile))
            throw EqzError(QStringLiteral("创建账套文件失败！不能删除已有的文件%1").arg(databaseFile));
    }
    try {
        TIBCConnection connection;
        connection.SetDatabase(databaseFile);
        connection.SetUsername(kAdminUser);
        connection.SetPassword(TqzToolObject::AdminPassword());
        connection.SetSQLDialect(3);
        connection.SetCharSet(QStringLiteral("GB_2312"));
        connection.CreateDatabase(kProfilePageSize, QStringLiteral("GBK"));
        connection.Disconnect();
    } catch (const std::exception &e) {
        QFile::remove(databaseFile);
        throw EqzError(QStringLiteral("创建账套文件失败！") + qzClientErrors::ClientErrorText(e), e);
    }

    // Listed only once it is filled: a creation that fails leaves no entry.
    const auto profile = std::make_shared<TqzProfile>(name, databaseFile, kAdminUser, TqzToolObject::AdminPassword());
    try {
        restoreInto(*profile, creationTemplate);
        adjustPrintStyles(databaseFile);
    } catch (...) {
        QFile::remove(databaseFile);
        throw;
    }
    profileList().AddProfile(profile);
    refreshAll({profile}, false);
    profileList().Save();
    ServerObject().AddBackupProfile(name);
}

void TqzProfileManager::UpgradeProfile(const QString &name, bool reportUpToDate)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile || profile->DatabaseFile().isEmpty() || !profile->DatabaseExists())
        throw EqzError(QStringLiteral("指定的账套文件不存在，不能升级！"));
    const QString templateFile = upgradeTemplateFile();
    if (upgradeNeed(profile->ProfileVersion()) == UpgradeNeed::None)
        return;

    // Idle pooled connections must not hold the database the upgrade
    // replaces.
    clearPools(profile->Name());
    UpgradeResult result;
    if (profile->OnServer()) {
        // What another program writes meanwhile would be lost when the
        // upgraded database replaces this one.
        if (databaseInUse(loginOf(*profile)))
            throw EqzError(kInUseNoUpgrade);
        DatabaseCopy copy(*profile);
        result = upgradeOnServer(*this, templateFile, *profile, copy, reportUpToDate);
    } else {
        TqzProfileRecovery::RecoverFile(profile->GetFullDBName(), {profile->Name()});
        result = upgradeDatabaseFile(*this, templateFile, loginOf(*profile), reportUpToDate);
    }
    // A database left as it was holds the version the list has: reading it
    // again would only write to it.
    if (result == UpgradeResult::Upgraded)
        refreshAll({profile}, false);
}

bool TqzProfileManager::UpgradeProfileFile(const QString &databaseFile, bool reportUpToDate)
{
    if (databaseFile.isEmpty() || !QFile::exists(databaseFile))
        throw EqzError(QStringLiteral("指定的账套文件不存在，不能升级！"));
    const QString templateFile = upgradeTemplateFile();
    TqzProfileRecovery::RecoverFile(databaseFile, {});
    const DatabaseLogin login = fileLogin(databaseFile);
    switch (upgradeDatabaseFile(*this, templateFile, login, reportUpToDate)) {
    case UpgradeResult::UpToDate:
        return true;
    case UpgradeResult::NotDone:
        return false;
    case UpgradeResult::Upgraded:
        break;
    }
    // The template's version is the one the file took.
    QString upgraded, seriesType;
    GetProfileVersionInfo(databaseFile, upgraded, seriesType);
    return upgraded.compare(TqzSysUtils::GetTemplateVersion(), Qt::CaseInsensitive) == 0;
}

QString TqzProfileManager::TempDBFileName(const TqzProfile &profile)
{
    return tempDBFileName(profile);
}

void TqzProfileManager::CreateDBFileCopy(const QString &name)
{
    if (const TqzProfilePtr profile = profileList().FindProfile(name))
        makeDatabaseCopy(loginOf(*profile), tempDBFileName(*profile));
}

void TqzProfileManager::RestoreDBFileCopy(const QString &name)
{
    const TqzProfilePtr profile = profileList().FindProfile(name);
    if (!profile)
        throw EqzError(QStringLiteral("备份账套文件不存在，请恢复最近一次备份！"));
    putBackDatabaseCopy(loginOf(*profile), tempDBFileName(*profile));
}

void TqzProfileManager::DeleteTempDBFile(const QString &name)
{
    if (const TqzProfilePtr profile = profileList().FindProfile(name))
        QFile::remove(tempDBFileName(*profile));
}

namespace {

// The server object makes the list (loading "Config/Profiles.xml") and the
// manager at their first use; a list that cannot be loaded is not kept, so
// the next use tries again.
const bool installed = [] {
    TqzServerObject::SetProfileListCreator([]() -> std::unique_ptr<IqzProfileList> {
        auto list = std::make_unique<TqzProfileList>();
        list->Load();
        return list;
    });
    TqzServerObject::SetProfileManagerCreator(
        []() -> std::unique_ptr<IqzProfileManager> { return std::make_unique<TqzProfileManager>(); });
    return true;
}();

} // namespace
