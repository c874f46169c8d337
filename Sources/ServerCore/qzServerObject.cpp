/*
 * Holds the server's settings and is the single entry point to the profiles. The constructor
 * fetches the connection manager and then loads the XML settings file over a set of defaults; the
 * limits go through setters that replace unusable values, and some of these pass the value on to
 * the data services. Changes made through Setup or AddBackupProfile are written back at once by
 * SaveConfig. Profile calls are forwarded to a list and a manager object, each made at its first
 * use by a creator that another unit must have installed before.
 */
#include "qzServerObject.h"

#include "AnsiCodePage.h"
#include "DAConnectionManager.h"
#include "DataAbstractService.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzServerFramework.h"
#include "qzUtils.h"
#include "qzXml.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <tuple>

namespace {

// SaveConfig puts this name into the XML declaration only; the bytes themselves are written with
// EncodingGB2312.
const QString kDeclaredEncoding = QStringLiteral("windows-1252");
constexpr int kDefaultPort = 7333;
constexpr int kDefaultHttpPort = 7332;

// What the units of the profile list, the profile manager and the settings
// dialog install when their libraries load.
struct Creators
{
    // Guards the three functions below: copy them out under it and call the copy after letting go.
    QMutex lock;
    TqzServerObject::ProfileListCreator list;
    TqzServerObject::ProfileManagerCreator manager;
    TqzServerObject::SetupDialog setup;
};

Creators &creators()
{
    // A local static is ready at the first call, so a library that installs its creator while it
    // loads does not depend on the order in which static objects are initialised.
    static Creators c;
    return c;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The elements as the settings file holds them; what cannot be read takes
// the default.
class SettingsReader
{
public:
    explicit SettingsReader(const QDomElement &root) : m_root(root) {}

    bool has(const QString &name) const { return !m_root.firstChildElement(name).isNull(); }
    QString text(const QString &name, const QString &fallback) const
    {
        // An element that is present but empty gives empty text, not the fallback; only a missing
        // one gives the fallback.
        const QDomElement e = m_root.firstChildElement(name);
        return e.isNull() ? fallback : e.text();
    }
    int integer(const QString &name, int fallback) const
    {
        bool ok = false;
        // Blanks around the number are accepted, so " 7333 " reads as 7333. Empty text, "7333x"
        // and a number too large for an int all leave ok false and take the fallback.
        const int value = text(name, QString()).trimmed().toInt(&ok);
        return ok ? value : fallback;
    }
    // "True"/"False" as written, also "1"/"0", in any letter case.
    bool boolean(const QString &name, bool fallback) const
    {
        const QString value = text(name, QString()).trimmed();
        if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
            return true;
        if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0"))
            return false;
        // Other words, such as "yes", and a missing or empty element end here.
        return fallback;
    }
    TDateTime dateTime(const QString &name, TDateTime fallback) const
    {
        TDateTime value = 0;
        return TqzServerObject::XmlTextToDateTime(text(name, QString()), value) ? value : fallback;
    }

private:
    QDomElement m_root;
};

} // namespace

TqzServerObject::TqzServerObject()
{
    // Must come before LoadConfig, which passes the client database user on to this manager
    // through SetClientDBUser.
    m_connectionManager = ServerFramework().ConnectionManager();
    LoadConfig();
}

TqzServerObject::~TqzServerObject() = default;

// The inverse of XmlTextToDateTime to the millisecond. The Z is appended without converting the
// time zone, and the reader ignores it likewise, so a value comes back as the same clock time.
QString TqzServerObject::DateTimeToXmlText(TDateTime value)
{
    const QDateTime when = DateTimeToQDateTime(value);
    const QDate d = when.date();
    const QTime t = when.time();
    // Exactly midnight is written as a date alone: 5 March 2024 at 00:00 gives "2024-03-05", at
    // 08:30 it gives "2024-03-05T08:30:00.000Z". One millisecond past midnight already takes the
    // long form.
    if (t == QTime(0, 0))
        return QString::asprintf("%.4d-%.2d-%.2d", d.year(), d.month(), d.day());
    return QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec());
}

// Changes value only when it returns true, so a caller's variable keeps its content when the text
// cannot be read.
bool TqzServerObject::XmlTextToDateTime(const QString &text, TDateTime &value)
{
    // The time may be missing, as may the seconds and the fraction within it. The pattern checks
    // only the shape; the ranges are checked after it.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?Z?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    // Groups that took no part in the match are empty, and toInt makes them 0, so a date alone
    // means midnight.
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // The digits are a decimal fraction, so they are filled up on the right: ".5" becomes "500"
    // and means 500 ms, ".05" becomes "050" and means 50 ms.
    const int msec = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, u'0').toInt();
    // Turns away texts of the right shape that name no real moment, such as 30 February or 24:00.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        return false;
    value = EncodeDateTime(year, month, day, hour, minute, second, msec);
    return true;
}

// These values stand as a whole when there is no settings file. For a file that merely lacks an
// element, LoadConfig has its own fallbacks, and some differ: LogIt is true here but false there,
// and BackupDay and BackupWeek are 0 here but 1 there.
void TqzServerObject::LoadDefault()
{
    m_serverPort = kDefaultPort;
    m_httpPort = kDefaultHttpPort;
    m_logIt = true;
    m_autoBackup = true;
    m_backupTimeType = 0;
    m_backupTime = 0;
    m_backupDay = 0;
    m_backupWeek = 0;
    m_lastBackupTime = 0;
    m_backupProfiles.clear();
    m_backupPath.clear();
    // Only the members are set here; the connection manager learns the user when LoadConfig calls
    // SetClientDBUser.
    m_clientDBUser = TDAConnectionManager::DefaultClientUserName;
    m_clientDBPassword.clear();
    // The limit per address is not given, so the default argument of the declaration applies.
    SetLoginThrottle(DefaultLoginFailureLimit, DefaultLoginFailureWindow, DefaultLoginFirstWait, DefaultLoginMaxWait);
    SetMaxConnectionsPerUser(DefaultMaxConnectionsPerUser);
    SetHTTPBodyTimeout(DefaultHTTPBodyTimeout);
    SetClientStatementTimeLimit(DefaultClientStatementTimeLimit);
    SetMaxAnswerSize(DefaultMaxAnswerSize);
    SetClientBackupsKept(DefaultClientBackupsKept);
}

void TqzServerObject::SetClientStatementTimeLimit(int seconds)
{
    m_clientStatementTimeLimit = seconds >= 1 ? seconds : DefaultClientStatementTimeLimit;
    // The setting is kept in seconds and handed over multiplied by 1000: 30 becomes 30000.
    TDataAbstractService::SetClientStatementTimeLimit(m_clientStatementTimeLimit * 1000);
}

void TqzServerObject::SetMaxAnswerSize(int megabytes)
{
    // Set before the next line, because MaxAnswerBytes() is called without an argument and has to
    // work from the member.
    m_maxAnswerSize = megabytes >= 1 ? megabytes : DefaultMaxAnswerSize;
    TDataAbstractService::SetMaxAnswerSize(MaxAnswerBytes());
}

// A value below 1 takes its default, and then two pairs are kept in order. The longest wait is
// never below the first one: a first wait of 10 with a longest of 5 gives 10 for both. The limit
// per address is never below the failure limit: 8 against a failure limit of 20 becomes 20.
void TqzServerObject::SetLoginThrottle(int failureLimit, int failureWindow, int firstWait, int maxWait,
                                       int addressFailureLimit)
{
    const auto atLeastOne = [](int value, int fallback) { return value >= 1 ? value : fallback; };
    m_loginFailureLimit = atLeastOne(failureLimit, DefaultLoginFailureLimit);
    m_loginFailureWindow = atLeastOne(failureWindow, DefaultLoginFailureWindow);
    m_loginFirstWait = atLeastOne(firstWait, DefaultLoginFirstWait);
    // Uses m_loginFirstWait as already corrected, so the order of these assignments matters; the
    // same goes for m_loginFailureLimit below.
    m_loginMaxWait = qMax(atLeastOne(maxWait, DefaultLoginMaxWait), m_loginFirstWait);
    m_loginAddressFailureLimit =
        qMax(atLeastOne(addressFailureLimit, DefaultLoginAddressFailureLimit), m_loginFailureLimit);
}

void TqzServerObject::SetMaxConnectionsPerUser(int count)
{
    // Zero or a negative count means the default, not an unlimited number.
    m_maxConnectionsPerUser = count >= 1 ? count : DefaultMaxConnectionsPerUser;
}

void TqzServerObject::SetClientDBUser(const QString &user, const QString &password)
{
    // The manager comes first: if it refuses the user with an exception, the members keep their
    // old values and still describe the account in use.
    if (m_connectionManager)
        m_connectionManager->SetClientUser(user, password);
    m_clientDBUser = user.trimmed();
    m_clientDBPassword = password;
}

QString TqzServerObject::GetConfigFileName() const
{
    return HomeFilePath(QStringLiteral("Config/qzServer.xml"));
}

// The bytes are GBK whatever the declaration says: they are decoded as such
// and only then parsed, so the declared "windows-1252" never garbles them.
void TqzServerObject::LoadConfig()
{
    // Runs first so that the members hold usable values even when the file cannot be opened or
    // parsed and an exception leaves this method.
    LoadDefault();
    QFile file(GetConfigFileName());
    if (!file.exists()) {
        // Without a file the manager still has to be told the default user.
        SetClientDBUser(m_clientDBUser, m_clientDBPassword);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能读取服务器设置文件%1：%2").arg(file.fileName(), file.errorString()));
    const QDomDocument document = qzXml::XmlFromText(AnsiCodePage::toUnicode(file.readAll()));
    const SettingsReader settings(document.documentElement());
    m_serverPort = settings.integer(QStringLiteral("ServerPort"), kDefaultPort);
    m_httpPort = settings.integer(QStringLiteral("HTTPPort"), kDefaultHttpPort);
    m_logIt = settings.boolean(QStringLiteral("LogIt"), false);
    m_autoBackup = settings.boolean(QStringLiteral("AutoBackup"), true);
    m_backupTimeType = quint8(settings.integer(QStringLiteral("BackupTimeType"), 0));
    m_backupDay = settings.integer(QStringLiteral("BackupDay"), 1);
    m_backupWeek = settings.integer(QStringLiteral("BackupWeek"), 1);
    m_backupTime = settings.dateTime(QStringLiteral("BackupTime"), 0);
    // Without a recorded backup the last one counts as made on 1 January of the current year at
    // 00:00.
    m_lastBackupTime = settings.dateTime(QStringLiteral("LastBackupTime"),
                                         EncodeDateTime(QDate::currentDate().year(), 1, 1, 0, 0, 0));
    m_backupProfiles = settings.text(QStringLiteral("BackupProfiles"), QString());
    // A missing element puts the default folder into the member. An empty element leaves the
    // member empty, and GetBackupPath then supplies the same folder each time it is asked.
    m_backupPath = settings.has(QStringLiteral("BackupPath"))
        ? settings.text(QStringLiteral("BackupPath"), QString())
        : HomeFilePath(QStringLiteral("Data/自动备份"));
    const QString clientUser = settings.text(QStringLiteral("ClientDBUser"), QString()).trimmed();
    // A user of blanks only counts as not set. The password is taken exactly as written, blanks
    // included.
    SetClientDBUser(clientUser.isEmpty() ? TDAConnectionManager::DefaultClientUserName : clientUser,
                    settings.text(QStringLiteral("ClientDBPassword"), QString()));
    // From here on the numbers go through the setters and not straight into the members, so that
    // values out of range are replaced and the data services receive theirs.
    SetLoginThrottle(settings.integer(QStringLiteral("LoginFailureLimit"), DefaultLoginFailureLimit),
                     settings.integer(QStringLiteral("LoginFailureWindow"), DefaultLoginFailureWindow),
                     settings.integer(QStringLiteral("LoginFirstWait"), DefaultLoginFirstWait),
                     settings.integer(QStringLiteral("LoginMaxWait"), DefaultLoginMaxWait),
                     settings.integer(QStringLiteral("LoginAddressFailureLimit"), DefaultLoginAddressFailureLimit));
    SetMaxConnectionsPerUser(settings.integer(QStringLiteral("MaxConnectionsPerUser"), DefaultMaxConnectionsPerUser));
    SetHTTPBodyTimeout(settings.integer(QStringLiteral("HTTPBodyTimeout"), DefaultHTTPBodyTimeout));
    SetClientStatementTimeLimit(
        settings.integer(QStringLiteral("ClientStatementTimeLimit"), DefaultClientStatementTimeLimit));
    SetMaxAnswerSize(settings.integer(QStringLiteral("MaxAnswerSize"), DefaultMaxAnswerSize));
    SetClientBackupsKept(settings.integer(QStringLiteral("ClientBackupsKept"), DefaultClientBackupsKept));
}

// Writes the first ten settings every time and the others only where they differ from their
// defaults. Since a setting equal to its default is absent from the file, it follows the default
// if that constant is ever changed.
void TqzServerObject::SaveConfig() const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("qzServer"));
    document.appendChild(root);
    auto add = [&](const QString &name, const QString &value) {
        QDomElement e = document.createElement(name);
        // An empty value still gets its element, so on loading an emptied BackupPath can be told
        // from one that was never written.
        if (!value.isEmpty())
            e.appendChild(document.createTextNode(value));
        root.appendChild(e);
    };
    add(QStringLiteral("ServerPort"), QString::number(m_serverPort));
    add(QStringLiteral("HTTPPort"), QString::number(m_httpPort));
    add(QStringLiteral("LogIt"), boolText(m_logIt));
    add(QStringLiteral("AutoBackup"), boolText(m_autoBackup));
    add(QStringLiteral("BackupTimeType"), QString::number(m_backupTimeType));
    add(QStringLiteral("BackupDay"), QString::number(m_backupDay));
    add(QStringLiteral("BackupWeek"), QString::number(m_backupWeek));
    add(QStringLiteral("BackupTime"), DateTimeToXmlText(m_backupTime));
    add(QStringLiteral("LastBackupTime"), DateTimeToXmlText(m_lastBackupTime));
    add(QStringLiteral("BackupProfiles"), m_backupProfiles);
    add(QStringLiteral("BackupPath"), m_backupPath);
    // Written only when changed from the default, so that the file keeps
    // its ten settings otherwise.
    if (m_clientDBUser != TDAConnectionManager::DefaultClientUserName)
        add(QStringLiteral("ClientDBUser"), m_clientDBUser);
    if (!m_clientDBPassword.isEmpty())
        add(QStringLiteral("ClientDBPassword"), m_clientDBPassword);
    // The loop deduces one type for the whole braced list, so the value and default of a new entry
    // must have the same types as the others. A new setting also needs its line in LoadConfig and
    // LoadDefault.
    for (const auto &[name, value, fallback] :
         {std::tuple{"LoginFailureLimit", m_loginFailureLimit, DefaultLoginFailureLimit},
          std::tuple{"LoginFailureWindow", m_loginFailureWindow, DefaultLoginFailureWindow},
          std::tuple{"LoginFirstWait", m_loginFirstWait, DefaultLoginFirstWait},
          std::tuple{"LoginMaxWait", m_loginMaxWait, DefaultLoginMaxWait},
          std::tuple{"LoginAddressFailureLimit", m_loginAddressFailureLimit, DefaultLoginAddressFailureLimit},
          std::tuple{"MaxConnectionsPerUser", m_maxConnectionsPerUser, DefaultMaxConnectionsPerUser},
          std::tuple{"ClientStatementTimeLimit", m_clientStatementTimeLimit, DefaultClientStatementTimeLimit},
          std::tuple{"MaxAnswerSize", m_maxAnswerSize, DefaultMaxAnswerSize},
          std::tuple{"ClientBackupsKept", m_clientBackupsKept, DefaultClientBackupsKept}})
        if (value != fallback)
            add(QString::fromLatin1(name), QString::number(value));
    if (m_httpBodyTimeout != DefaultHTTPBodyTimeout)
        add(QStringLiteral("HTTPBodyTimeout"), QString::number(m_httpBodyTimeout));

    const QString fileName = GetConfigFileName();
    // QSaveFile does not create folders, so the Config folder is made here for the first save.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // The text goes to a temporary file that takes the place of the old one only in commit(), so a
    // save that fails half way leaves the previous settings intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(qzXml::XmlToBytes(document, qzXml::EncodingGB2312, kDeclaredEncoding)) < 0 || !file.commit())
        throw EqzError(QStringLiteral("不能保存服务器设置文件%1：%2").arg(fileName, file.errorString()));
}

// Loading does not call this, so port numbers from the file stay unchecked until someone does.
void TqzServerObject::CheckPorts() const
{
    for (const auto &[name, port] : {std::pair{"ServerPort", m_serverPort}, std::pair{"HTTPPort", m_httpPort}}) {
        // The reader accepts any int, so -1 or 70000 can arrive from the file. Zero passes.
        if (port < 0 || port > 65535)
            throw EqzError(QStringLiteral("%1 的 %2 不是有效的端口号：%3")
                               .arg(GetConfigFileName(), QLatin1String(name))
                               .arg(port));
    }
    // Two ports of 0 are not a clash, while 7333 for both is.
    if (m_serverPort != 0 && m_serverPort == m_httpPort)
        throw EqzError(QStringLiteral("TCP和HTTP监听端口不能设为一样的值！（%1：ServerPort 与 HTTPPort 都是 %2）")
                           .arg(GetConfigFileName())
                           .arg(m_serverPort));
}

QString TqzServerObject::GetBackupPath() const
{
    return m_backupPath.isEmpty() ? HomeFilePath(QStringLiteral("Data/自动备份")) : m_backupPath;
}

void TqzServerObject::GetAutoBackupProfileList(QStringList &names) const
{
    // What names held before is replaced by the parsed list.
    names = CreateStringListFromString(m_backupProfiles, u',');
}

// The list is read as comma-delimited text in which a blank also ends an
// unquoted name, so a name that holds a blank, a control character, a comma
// or a quote is added in quotes; other names are added as they are.
void TqzServerObject::AddBackupProfile(const QString &name)
{
    // The comma goes only between names: the first name stands alone, and adding B C to a list
    // holding A gives A,"B C".
    if (!m_backupProfiles.isEmpty())
        m_backupProfiles += u',';
    m_backupProfiles += CreateStringFromStringList({name}, u',');
    SaveConfig();
}

// Returns false, with nothing changed or saved, when no dialog is installed or the dialog itself
// returns false.
bool TqzServerObject::Setup()
{
    TqzServerObject::SetupDialog dialog;
    {
        QMutexLocker locker(&creators().lock);
        // The copy lets the dialog stay open without holding the lock, which the functions that
        // install creators need too.
        dialog = creators().setup;
    }
    // The dialog works on copies, so what was typed before cancelling does not reach the members.
    int port = m_serverPort;
    bool logIt = m_logIt;
    if (!dialog || !dialog(port, logIt))
        return false;
    m_serverPort = port;
    m_logIt = logIt;
    SaveConfig();
    return true;
}

void TqzServerObject::SetSetupDialog(SetupDialog dialog)
{
    QMutexLocker locker(&creators().lock);
    creators().setup = std::move(dialog);
}

// --- profile list and manager -----------------------------------------------

void TqzServerObject::SetProfileListCreator(ProfileListCreator creator)
{
    // Takes effect only until the list is first used: once made, the object is kept and a later
    // creator is not called. The manager's creator follows the same rule.
    QMutexLocker locker(&creators().lock);
    creators().list = std::move(creator);
}

void TqzServerObject::SetProfileManagerCreator(ProfileManagerCreator creator)
{
    QMutexLocker locker(&creators().lock);
    creators().manager = std::move(creator);
}

namespace {

// The object made by the installed creator at its first use.
template <class I, class Creator>
I *madeOnFirstUse(std::unique_ptr<I> &slot, const Creator Creators::*creator)
{
    if (!slot) {
        Creator create;
        {
            QMutexLocker locker(&creators().lock);
            // Copied so that creators().lock is free again while the creator runs. The caller's
            // lock on the slot stays held during that time.
            create = creators().*creator;
        }
        if (!create)
            throw EqzError(QStringLiteral("账套管理没有载入！"));
        // If the creator raises an exception, slot stays empty and the next call tries again.
        slot = create();
    }
    return slot.get();
}

} // namespace

IqzProfileList *TqzServerObject::GetProfileList()
{
    // The lock covers making the object, not using it: callers work on the returned pointer
    // without it. The object belongs to this class, so callers must not delete it.
    QMutexLocker locker(&m_profilesLock);
    return madeOnFirstUse(m_profileList, &Creators::list);
}

IqzProfileManager *TqzServerObject::GetProfileManager()
{
    QMutexLocker locker(&m_profilesLock);
    return madeOnFirstUse(m_profileManager, &Creators::manager);
}

// This and the forwarding methods below fetch their target on each call, so any of them may be the
// one that creates it, and each raises an error while its creator is not installed.
bool TqzServerObject::GetHasProfiles() { return GetProfileList()->GetHasProfiles(); }
TqzProfiles TqzServerObject::GetInternalProfileList() { return GetProfileList()->GetInternalProfileList(); }
int TqzServerObject::GetProfileCount() { return GetProfileList()->GetProfileCount(); }
void TqzServerObject::Load() { GetProfileList()->Load(); }
void TqzServerObject::Save() { GetProfileList()->Save(); }
void TqzServerObject::RefreshProfileVersions(const QString &name) { GetProfileList()->RefreshProfileVersions(name); }
// Pass a QString to reach the overload for one profile: a plain string literal would choose this
// one, because a pointer converts to bool before it converts to a class.
bool TqzServerObject::RefreshProfileVersions(bool onlyMissing)
{
    return GetProfileList()->RefreshProfileVersions(onlyMissing);
}
// Puts a finished profile object into the list; the overload with a database file goes to the
// manager instead.
void TqzServerObject::AddProfile(const TqzProfilePtr &profile) { GetProfileList()->AddProfile(profile); }
void TqzServerObject::RemoveProfile(const QString &name) { GetProfileList()->RemoveProfile(name); }
TqzProfilePtr TqzServerObject::FindProfile(const QString &name) { return GetProfileList()->FindProfile(name); }
bool TqzServerObject::ProfileExists(const QString &name) { return GetProfileList()->ProfileExists(name); }

QString TqzServerObject::GetProfileVersion(const QString &name)
{
    return GetProfileManager()->GetProfileVersion(name);
}

void TqzServerObject::GetProfileVersionInfo(const QString &databaseFile, QString &version, QString &seriesType)
{
    GetProfileManager()->GetProfileVersionInfo(databaseFile, version, seriesType);
}

int TqzServerObject::GetProfileSeriesType(const QString &name)
{
    return GetProfileManager()->GetProfileSeriesType(name);
}

IqzProfileManager *TqzServerObject::ProfileOptions()
{
    // Hands on whatever pointer the manager returns, which need not be the manager itself.
    return GetProfileManager()->ProfileOptions();
}

void TqzServerObject::BackupProfile(const QString &name, bool automatic, const QString &fileName)
{
    // The profile lock is already released when the backup starts, as GetProfileManager holds it
    // only for the lookup, so a long backup does not block other profile calls at that lock.
    GetProfileManager()->BackupProfile(name, automatic, fileName);
}

void TqzServerObject::CreateProfile(const QString &name, bool overwriteFile)
{
    GetProfileManager()->CreateProfile(name, overwriteFile);
}

void TqzServerObject::RestoreProfile(const QString &name, const QString &backupFile)
{
    GetProfileManager()->RestoreProfile(name, backupFile);
}

void TqzServerObject::DeleteProfile(const QString &name)
{
    GetProfileManager()->DeleteProfile(name);
}

void TqzServerObject::UpgradeProfile(const QString &name, bool reportUpToDate)
{
    GetProfileManager()->UpgradeProfile(name, reportUpToDate);
}

void TqzServerObject::AddProfile(const QString &name, const QString &databaseFile, const QString &user,
                                 const QString &password)
{
    GetProfileManager()->AddProfile(name, databaseFile, user, password);
}

// Made once and never freed, like the framework object.
TqzServerObject &ServerObject()
{
    // The first call runs the constructor and so reads the settings file. If that raises an
    // exception, the static counts as not initialised and the next call tries again.
    static TqzServerObject *const object = new TqzServerObject;
    return *object;
}
