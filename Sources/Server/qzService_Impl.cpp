#include "qzService_Impl.h"

#include "qzLibrary_qzService_Invk.h"
#include "qzBackupOwners.h"
#include "qzClientBackups.h"
#include "qzGuardedActions.h"
#include "qzProfileIntf.h"
#include "qzProfileManager.h"
#include "qzServerObject.h"
#include "qzServerUtils.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"
#include "qzSrvBaseInfoObjects.h"
#include "qzUtils.h"

#include "AES.h"
#include "AnsiCodePage.h"
#include "DAConnectionManager.h"
#include "IBCConnection.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>

namespace {

const std::unique_ptr<TROClassFactory> kServiceFactory = qzServiceRegistration::PerCallService<TqzService>(
    QStringLiteral("qzService"), TqzService_Invoker::ServiceInfo(), false);

QMutex menuKeyLock;
QString menuKey = QStringLiteral("Morvi_Tqel_Bhask");

// Leading and trailing blanks, line breaks and other control characters.
QString trimmed(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

} // namespace

TqzService::TqzService()
{
    SetSchema(qzServiceRegistration::EmptySchema(QStringLiteral("qzService")));
}

QString TqzService::MenuDataKey()
{
    QMutexLocker locker(&menuKeyLock);
    return menuKey;
}

void TqzService::SetMenuDataKey(const QString &key)
{
    QMutexLocker locker(&menuKeyLock);
    menuKey = key;
}

std::unique_ptr<StringArray> TqzService::GetConnections()
{
    auto names = std::make_unique<StringArray>();
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        const QString name = profile->Name();
        if (name.compare(kDefaultProfileName, Qt::CaseInsensitive) != 0)
            names->Add(name);
    }
    return names;
}

RODateTime TqzService::GetServerTime()
{
    return RODateTime::fromDateTime(QDateTime::currentDateTime());
}

QString TqzService::GetMenuData(const QString &, const QString &)
{
    QFile file(HomeFilePath(MenuDataFileName));
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能打开文件：%1").arg(file.fileName()));
    // The file's lines joined again with line breaks, without the blanks
    // around the whole text.
    const QStringList lines =
        AnsiCodePage::toUnicode(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const QString text = trimmed(lines.join(QStringLiteral("\r\n")));
    if (text.startsWith(QStringLiteral("<?xml")))
        return text;
    // The cipher fills its last block with zero bytes; they were never part
    // of the menu data and cannot travel in a text.
    QString plain = DecryptString(text, MenuDataKey());
    const qsizetype zero = plain.indexOf(QChar(u'\0'));
    if (zero >= 0)
        plain.truncate(zero);
    return plain;
}

void TqzService::SaveMenuData(const QString &, const QString &, const QString &AMenuData)
{
    RequireLoggedInSession(Call());
    // Every client of every profile downloads the menu before its login:
    // the administrator's, or a user's with the permit of "菜单设置".
    const std::shared_ptr<TqzSessionObject> user = SessionObjectList().GetSessionObject(Session());
    if (!user)
        throw EqzError(QStringLiteral("尚未登录，不能保存菜单！"));
    if (user->UserId() != 0) {
        const std::shared_ptr<TIBCConnection> connection =
            ServerObject().ConnectionManager()->AcquireConnection(user->ConnectionName());
        const auto done = qScopeGuard([&] {
            if (connection->InTransaction())
                connection->Rollback();
        });
        RequireActionPermit(*connection, user->UserId(), qzGuardedActions::MenuSetup);
    }
    const QString home = HomeFolder();
    // One file of one spelling: the new one replaces any other spelling.
    QSaveFile file(QDir(home).filePath(MenuDataFileName));
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能创建文件：%1").arg(file.fileName()));
    file.write(EncryptString(AMenuData, MenuDataKey()).toLatin1());
    file.write("\r\n");
    if (!file.commit())
        throw EqzError(QStringLiteral("不能保存文件%1：%2").arg(file.fileName(), file.errorString()));
    const QStringList others = QDir(home).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : others)
        if (name != MenuDataFileName && name.compare(MenuDataFileName, Qt::CaseInsensitive) == 0)
            QFile::remove(QDir(home).filePath(name));
}

QString TqzService::GetFBVersion()
{
    return TqzServerDBUtils::FBClientVersion();
}

void TqzService::BackupProfile(const QString &AProfileName, const QString &ABackupFileName)
{
    RequireLoggedInSession(Call());
    const std::shared_ptr<TqzSessionObject> user = SessionObjectList().GetSessionObject(Session());
    if (!user)
        throw EqzError(QStringLiteral("尚未登录，不能备份账套！"));
    // A client backs up the profile it works in, the administrator too: he
    // is one profile's administrator, and another profile's data is not
    // his to copy out.
    if (AProfileName.compare(user->ConnectionName(), Qt::CaseInsensitive) != 0)
        throw EqzError(QStringLiteral("只能备份当前登录的账套<%1>！").arg(user->ConnectionName()));
    // A backup of nothing is no success.
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(AProfileName);
    if (!profile || !profile->DatabaseExists())
        throw EqzError(QStringLiteral("账套<%1>不存在！").arg(AProfileName));
    const TqzClientBackup turn(*profile);
    if (ABackupFileName.isEmpty()) {
        // The manager names a new file in the backup folder.
        const QString folder = ServerObject().GetBackupPath();
        QDir().mkpath(folder);
        turn.RequireRoom(folder);
        auto *manager = dynamic_cast<TqzProfileManager *>(ServerObject().GetProfileManager());
        const QString file = manager ? manager->BackupProfileFile(profile->Name(), false, QString()) : QString();
        if (file.isEmpty())
            throw EqzError(QStringLiteral("账套<%1>不存在！").arg(AProfileName));
        TqzBackupOwners::Add(file, profile->Name(), user->UserId());
        turn.KeepNewest(file);
        return;
    }
    const QString file = ClientBackupPath(ABackupFileName);
    const bool existed = QFileInfo::exists(file);
    turn.RequireRoom(QFileInfo(file).absolutePath());
    TqzBackupOwners::Claim(file, profile->Name(), user->UserId(), ABackupFileName);
    try {
        ServerObject().BackupProfile(profile->Name(), false, file);
    } catch (...) {
        if (!existed)
            TqzBackupOwners::Release(file);
        throw;
    }
    turn.KeepNewest(file);
}

void TqzService::RestoreProfile(const QString &ABackupFileName, const QString &AProfileName)
{
    RequireLoggedInSession(Call());
    // A restore replaces a profile's whole database, its users and their
    // passwords included: the built-in administrator's work only.
    const std::shared_ptr<TqzSessionObject> user = SessionObjectList().GetSessionObject(Session());
    if (!user || user->UserId() != 0)
        throw EqzError(QStringLiteral("只有系统管理员才能恢复账套！"));
    const QString backupFile = HomeConfinedPath(ABackupFileName);
    const TqzProfilePtr profile = ServerObject().GetProfileList()->FindProfile(AProfileName);
    if (!profile)
        throw EqzError(QStringLiteral("找不到账套定义：%1").arg(AProfileName));
    // Held off as the server window's restore is: not while others work in
    // the profile, a year closing runs or the server backs it up or restores
    // it; no closing nor window work starts until it ends.
    TqzSessionObjectList::THoldRefusal refusal = TqzSessionObjectList::THoldRefusal::None;
    if (!SessionObjectList().BeginRemoteRestore(profile->Name(), user->SessionGUID(), &refusal)) {
        switch (refusal) {
        case TqzSessionObjectList::THoldRefusal::Held:
            throw EqzError(QStringLiteral("账套正在进行年结存，不能恢复！请等年结存完成后再恢复账套！"));
        case TqzSessionObjectList::THoldRefusal::OtherSessions:
            throw EqzError(
                QStringLiteral("有用户连接到当前账套，不能恢复账套！请通知相关用户退出程序，再恢复账套！"));
        default:
            throw EqzError(QStringLiteral("服务器正在备份、恢复或维护本账套，不能恢复账套！请稍后再试！"));
        }
    }
    const auto endWork = qScopeGuard([&] { SessionObjectList().EndServerWork(profile->Name()); });
    if (!profile->DatabaseExists())
        throw EqzError(QStringLiteral("该账套对应的数据库文件不存在，不能恢复！"));
    // The restore closes the profile's pooled connections itself.
    ServerObject().RestoreProfile(profile->Name(), backupFile);
}

QString TqzService::GetUserInfosAsXML(const QString &AProfileName)
{
    if (!ServerObject().ProfileExists(AProfileName))
        throw EqzError(QStringLiteral("账套<%1>不存在！").arg(AProfileName));
    TqzBaseInfoObjectList *users = ServerBaseInfoManager(AProfileName).GetBaseInfoList(bitEmployee);
    if (!users)
        return QString();
    users->Refresh();

    // The list goes out as the server holds it, less the stored passwords.
    TqzSrvUserList copy;
    copy.FromXML(users->ToXML());
    for (int i = 0; i < copy.GetCount(); ++i)
        if (auto *user = qobject_cast<TqzUserObject *>(copy.GetItem(i)))
            user->SetPassword(QString());
    return copy.ToXML();
}

std::unique_ptr<ServerVersionInfo> TqzService::GetServerVersionInfo(const QString &AProfileName)
{
    TqzServerObject &server = ServerObject();
    auto info = std::make_unique<ServerVersionInfo>();
    info->AppType = AppType;
    info->VersionType = VersionType;
    info->SeriesType = SeriesType;
    info->ProfileVersion = server.GetProfileVersion(AProfileName);
    info->ProfileSeriesType = server.GetProfileSeriesType(AProfileName);
    info->Version = TqzSysUtils::GetApplicationVersion();
    if (info->ProfileVersion.isEmpty()) {
        server.GetProfileList()->RefreshProfileVersions(true);
        info->ProfileVersion = server.GetProfileVersion(AProfileName);
        PostMessage(server.ServerWindowHandle(), WM_REFRESH_PROFILES, 0, 0);
    }
    return info;
}

namespace {

// Whether a file begins as a Firebird backup does: the record of the backup
// program's attributes (0), opening with the attribute of the backup's
// format (2) and its length (4).
bool isBackupFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(3) == QByteArray("\x00\x02\x04", 3);
}

// Both paths name one file: the same path with links resolved, or the
// same file on disk.
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

} // namespace

QString TqzService::ClientBackupPath(const QString &fileName)
{
    const QString path = HomeConfinedPath(fileName);
    if (!path.endsWith(QStringLiteral(".WBK"), Qt::CaseInsensitive))
        throw EqzError(QStringLiteral("备份文件<%1>的扩展名必须是.WBK！").arg(fileName));
    // The server's settings and its templates (the creation template is a
    // backup itself) are not the clients' to replace.
    const QString home = QFileInfo(HomeFolder()).canonicalFilePath();
    const QString inHome = path.mid(home.size() + 1);
    for (const char *folder : {"Config", "Template"}) {
        if (inHome.startsWith(QLatin1String(folder) + u'/', Qt::CaseInsensitive))
            throw EqzError(QStringLiteral("文件<%1>在服务器的%2目录中，不能用作备份文件！")
                               .arg(fileName, QLatin1String(folder)));
    }
    for (const TqzProfilePtr &profile : ServerObject().GetProfileList()->GetInternalProfileList()) {
        if (sameFile(path, profile->GetFullDBName()))
            throw EqzError(QStringLiteral("文件<%1>是账套%2的数据库，不能用作备份文件！").arg(fileName, profile->Name()));
    }
    // An existing file is replaced only when it is an earlier backup (and
    // then only the user's own: TqzBackupOwners).
    const QFileInfo existing(path);
    if (existing.exists() && !(existing.isFile() && isBackupFile(path)))
        throw EqzError(QStringLiteral("文件<%1>已经存在且不是备份文件，不能覆盖！").arg(fileName));
    // No folder is made for a client but those the server itself keeps
    // backups in.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        const auto isSystemFolder = [&](const QString &system) {
            return QDir::cleanPath(QFileInfo(system).absoluteFilePath()) == QDir::cleanPath(folder)
                || (!QFileInfo(system).canonicalFilePath().isEmpty()
                    && QFileInfo(system).canonicalFilePath() == QFileInfo(folder).canonicalFilePath());
        };
        if (!isSystemFolder(HomeFilePath(QStringLiteral("Data"))) && !isSystemFolder(ServerObject().GetBackupPath()))
            throw EqzError(QStringLiteral("备份文件<%1>的目录不存在！").arg(fileName));
    }
    return path;
}

QString TqzService::HomeConfinedPath(const QString &fileName)
{
    const QString home = QFileInfo(HomeFolder()).canonicalFilePath();
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : HomeFolder() + u'/' + fileName);
    // The deepest part of the path that exists, with its links resolved,
    // and the rest as named.
    QString existing = path;
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        rest.prepend(info.fileName());
        const QString parent = info.path();
        if (parent == existing)
            break;
        existing = parent;
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (!rest.isEmpty())
        resolved += u'/' + rest.join(u'/');
    if (home.isEmpty() || resolved.isEmpty() || !resolved.startsWith(home + u'/'))
        throw EqzError(QStringLiteral("文件<%1>不在服务器的程序目录中，不能使用！").arg(fileName));
    return resolved;
}
