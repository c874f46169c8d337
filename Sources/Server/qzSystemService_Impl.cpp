#include "qzSystemService_Impl.h"

#include "IBCTransaction.h"

#include "fServerDataModule.h"
#include "qzExceptions.h"
#include "qzBackupOwners.h"
#include "qzClientBackups.h"
#include "qzClientErrors.h"
#include "qzClientLimits.h"
#include "qzGuardedActions.h"
#include "qzHomeFolder.h"
#include "qzLibrary_qzSystemService_Invk.h"
#include "qzMessageTypes.h"
#include "qzProfileIntf.h"
#include "qzServerLocks.h"
#include "qzServerMessageBroker.h"
#include "qzServerObject.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"
#include "qzDateTime.h"
#include "FBDoubleText.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "DACommand.h"
#include "DADataset.h"
#include "DATypes.h"
#include "ExceptionText.h"
#include "IBCError.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace {

const std::unique_ptr<TROClassFactory> kSystemServiceFactory = qzServiceRegistration::PerCallService<TqzSystemService>(
    QStringLiteral("qzSystemService"), TqzSystemService_Invoker::ServiceInfo(), true);

using Op = TDAWhereOperator;

// The longest value P_SAVEDBCONFIG takes.
constexpr int kConfigValueLength = 100;

// --- the DB config's texts ---------------------------------------------------------------
//
// Every value is read and written in one fixed form, never in the server's
// locale: the text is stored in the profile and read by clients of any
// locale.

// A real number as the DB config writes it: at most six significant digits,
// no zero before the point of a number below 1 (".17"), an exponent "E" for
// very large or very small numbers, "0" for 0.
QString configReal(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 6);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        // "1e-05" -> "1E-5", "1.5e+20" -> "1.5E20".
        QString mantissa = text.left(e);
        int exponent = text.mid(e + 1).toInt();
        return mantissa + u'E' + QString::number(exponent);
    }
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

// A number written in the fixed form (a point, an optional exponent).
bool readConfigReal(const QString &text, double &value)
{
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// A date or a date and time stored as text: the forms the system writes
// ("2012-12-01", "2012-12-01 10:30:00", "2012/12/01 ..."); invalid for
// anything else.
QDateTime readConfigDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-M-d", "yyyy-M-d h:mm:ss",
                               "yyyy/MM/dd", "yyyy/MM/dd hh:mm:ss", "yyyy/M/d", "yyyy/M/d h:mm:ss"}) {
        const QDateTime value = QDateTime::fromString(t, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    return {};
}

// An integer in its decimal form; anything else fails the load, as a
// stored value that is no integer is a damaged configuration.
int readConfigInteger(const QString &name, const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EqzError(QStringLiteral("系统配置%1的值有误：%2").arg(name, qzClientErrors::InvalidValueText(text, TDADataType::Integer)));
    return value;
}

bool isDateName(const QString &name)
{
    return name.contains(QLatin1String("Date"));
}

// The days of the VIP birthday prompt, which clients pass on to
// GetVIPBirthPrompt and GetBirthdayVIPInfo.
bool isPromptDays(const ROFieldInfo &field)
{
    return QLatin1String(field.name) == QLatin1String("VIPBirthPromptBeforeDays");
}

// The value of a DB config field as P_SAVEDBCONFIG stores it, from the text
// of its element.
QString storedConfigValue(const ROFieldInfo &field, const QString &text)
{
    switch (field.type) {
    case ROWireType::Integer: {
        // A number beyond the field's 32 bits is no integer of it either.
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return QString::number(ok ? value : 0);
    }
    case ROWireType::Int64: {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return QString::number(ok ? value : 0);
    }
    case ROWireType::Boolean: {
        const QString t = text.trimmed();
        return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
    }
    case ROWireType::Double:
    case ROWireType::Currency:
    case ROWireType::DateTime: {
        double value = 0;
        if (!readConfigReal(text, value))
            value = 0;
        return isDateName(QLatin1String(field.name)) ? FBDoubleText(value) : configReal(value);
    }
    default:
        return text;
    }
}

} // namespace

TqzSystemService::TqzSystemService()
{
    SetSchema(ClassSchema<TqzSystemService>(QStringLiteral(":/qzServer/Schemas/qzSystemService.xml"),
                                            ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzSystemService::~TqzSystemService() = default;

TqzDeltaAuthorities TqzSystemService::UpdateDataAuthorities()
{
    return TqzDeltaGuard::PermitAuthorities(SessionUserId());
}

void TqzSystemService::RequireSoleSession(const QString &refusal)
{
    if (SessionObjectList().GetSessionCount(SessionObject()->ConnectionName()) > 1)
        throw EqzError(refusal);
}

void TqzSystemService::RunCommand(const QString &name, const QList<std::pair<QString, QVariant>> &values)
{
    TDACommand command(Connection(), Schema()->CommandByName(name));
    for (const auto &[param, value] : values)
        command.ParamByName(param).SetValue(value);
    command.Execute();
}

namespace {

// A refusal of the procedures is the user's message alone.
void raiseBooksErrors(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EIBCError &e) {
        const QString text = TqzSuperService::ClientErrorText(e);
        if (text == ExceptionText(e))
            throw;
        throw EqzError(text, e);
    }
}

} // namespace

void TqzSystemService::RunBooksWork(const std::function<void()> &work)
{
    raiseBooksErrors([&] { RunInTransaction(work); });
}

void TqzSystemService::RunBooksWork(TIBCConnection &connection, const std::function<void()> &work)
{
    raiseBooksErrors([&] {
        TIBCTransactionGuard transaction(connection);
        work();
        transaction.Commit();
    });
}

void TqzSystemService::RaiseProcedureText(TDADataset &dataset, const QString &field)
{
    dataset.Open();
    const QString text = dataset.Eof() ? QString() : dataset.FieldByName(field).AsString();
    dataset.Close();
    if (!text.isEmpty())
        throw EqzError(text);
}

// --- the DB config -------------------------------------------------------------------------

QString TqzSystemService::LoadDBConfig(qint64 AShopId)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    const ROStructInfo &config = DBConfig::StaticTypeInfo();

    bool normalise = false;
    const auto rows = NewDataSet(QStringLiteral("SYSCONFIG"));
    rows->Where()
        .AddCondition(QStringLiteral("SHOPID"), Op::Equal, IdValue(AShopId))
        .AddCondition(QStringLiteral("CONFIGTYPE"), Op::Equal, 0);
    rows->Open();
    for (; !rows->Eof(); rows->Next()) {
        const QString name = rows->FieldByName(QStringLiteral("NAME_")).AsString().trimmed();
        const ROFieldInfo *field = config.findField(name);
        if (!field)
            continue;
        const QString stored = rows->FieldByName(QStringLiteral("CURVALUE")).AsString();
        QString text;
        switch (field->type) {
        case ROWireType::Integer:
        case ROWireType::Int64: {
            const int value = readConfigInteger(name, stored);
            // Days stored beyond the prompt's bounds (written before they
            // were checked) are answered within them.
            text = QString::number(isPromptDays(*field)
                                       ? std::clamp<qint64>(value, 0, qzClientLimits::MaxPromptDays)
                                       : value);
            break;
        }
        case ROWireType::Boolean:
            text = readConfigInteger(name, stored) == 1 ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case ROWireType::Double:
        case ROWireType::Currency:
        case ROWireType::DateTime:
            if (isDateName(name)) {
                // A date stored as date text is answered, and then stored,
                // as its day number; 0 or no number is no date.
                const QDateTime date = readConfigDate(stored);
                double value = 0;
                if (date.isValid() && date.date() != QDate(1900, 1, 1)) {
                    text = FBDoubleText(TqzUtils::DateTimeToFBDouble(DateTimeFromQDateTime(date)));
                    normalise = true;
                } else if (readConfigReal(stored, value) && value != 0) {
                    text = FBDoubleText(value);
                }
            } else {
                double value = 0;
                text = configReal(readConfigReal(stored, value) ? value : 0);
            }
            break;
        default:
            text = stored;
            break;
        }
        QDomElement element = document.createElement(name);
        if (!text.isEmpty())
            element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    }
    rows->Close();

    const QString result = qzXml::XmlToText(document, qzXml::EncodingGB2312);
    if (normalise)
        StoreDBConfig(AShopId, result);
    return result;
}

void TqzSystemService::SaveDBConfig(qint64 AShopId, const QString &AValues)
{
    RequirePermit(qzGuardedActions::SystemConfig);
    StoreDBConfig(AShopId, AValues);
}

void TqzSystemService::StoreDBConfig(qint64 AShopId, const QString &AValues)
{
    const ROStructInfo &config = DBConfig::StaticTypeInfo();
    const QDomDocument document = qzXml::XmlFromText(AValues);
    // Every value is read and checked before anything is stored.
    QList<std::pair<QString, QString>> values;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const ROFieldInfo *field = config.findField(e.tagName());
        if (!field)
            continue;
        const QString value = storedConfigValue(*field, e.text());
        if (isPromptDays(*field))
            qzClientLimits::RequirePromptDays(value.toLongLong());
        if (value.size() > kConfigValueLength)
            throw EqzError(QStringLiteral("设置“%1”的值超过%2个字符，不能保存！").arg(e.tagName()).arg(kConfigValueLength));
        values.append({e.tagName(), value});
    }
    RunInTransaction([&] {
        for (const auto &[name, value] : values)
            RunCommand(QStringLiteral("P_SAVEDBCONFIG"),
                       {{QStringLiteral("ASHOPID"), IdValue(AShopId)},
                        {QStringLiteral("AKEYNAME"), name},
                        {QStringLiteral("AVALUE"), value}});
    });
    MessageBroker().BroadcastMessageByType(ClientID(), mtSysConfigChanged);
}

// --- SQL, ids, permits, logs and backups -----------------------------------------------

QVariant TqzSystemService::GetDataSet(const QString &ASQLString)
{
    // The client's statement runs where every client statement runs: on the
    // restricted connection, checked first (SQLGetData).
    return QVariant(SQLGetData(ASQLString, true, -1).Bytes());
}

void TqzSystemService::ExecuteSQL(const QString &ASQLString)
{
    // In a transaction of its own on the restricted connection, committed,
    // or rolled back when the statement fails.
    SQLExecuteCommand(ASQLString);
}

void TqzSystemService::ExecuteSQLWithTransaction(const QString &ASQLString)
{
    ExecuteSQL(ASQLString);
}

qint64 TqzSystemService::GetId()
{
    return IssueId();
}

qint64 TqzSystemService::GetStepId(qint32 AStep)
{
    qzClientLimits::RequireAtMost(AStep, qzClientLimits::MaxStepIds, QStringLiteral("一次最多只能申请%1个编号！"));
    return IssueId(AStep);
}

ROBinary TqzSystemService::GetPermit(qint64 AUserId, const StringArray *)
{
    // A user reads his own permits (the client loads them at login); the
    // administrator, who sets them, reads anyone's.
    const qint64 user = SessionObject()->UserId();
    if (user != 0 && user != AUserId)
        throw EqzError(QStringLiteral("只有系统管理员才能查看其他用户的权限！"));
    const auto permits = NewDataSet(QStringLiteral("PERMIT"));
    permits->Where().AddCondition(QStringLiteral("USER_ID"), Op::Equal, IdValue(AUserId));
    const auto shops = NewDataSet(QStringLiteral("PERMIT_SHOP"));
    shops->Where().AddCondition(QStringLiteral("USER_ID"), Op::Equal, IdValue(AUserId));
    const auto storeHouses = NewDataSet(QStringLiteral("PERMIT_STOREHOUSE"));
    storeHouses->Where().AddCondition(QStringLiteral("USER_ID"), Op::Equal, IdValue(AUserId));
    const auto values = NewDataSet(QStringLiteral("USERPERMIT"));
    values->Where().AddCondition(QStringLiteral("USERID"), Op::Equal, IdValue(AUserId));
    const auto all = NewDataSet(QStringLiteral("STOREHOUSE"));
    return StreamDataSets({permits.get(), shops.get(), storeHouses.get(), values.get(), all.get()});
}

ROBinary TqzSystemService::GetBillTypeData(qint64 AShopId)
{
    return ReadDataSet(QStringLiteral("BillType"), [&](TDADataset &ds) {
        ds.Where()
            .AddCondition(QStringLiteral("SHOP_ID"), Op::Equal, IdValue(AShopId))
            .AddText(QStringLiteral("ID_ NOT IN (1670, 1671)"));
    });
}

bool TqzSystemService::IsPostingBill()
{
    return ServerLocks().IsLocked(sltPostBill);
}

std::unique_ptr<qzQueryParamList> TqzSystemService::GetQueryParamObject(qint32 AParamCount)
{
    qzClientLimits::RequireQueryConditions(AParamCount);
    auto list = std::make_unique<qzQueryParamList>();
    for (qint32 i = 0; i < AParamCount; ++i)
        list->Add();
    return list;
}

std::unique_ptr<StringArray> TqzSystemService::GetTableFields(const QString &ATableName)
{
    // Clients name tables as their datasets do, with a six-character
    // prefix before longer names.
    const QString table = ATableName.size() > 6 ? ATableName.mid(6) : ATableName;
    const auto fields = NewDataSet(QStringLiteral("RDB_FIELDSINFO"));
    fields->Where().AddCondition(QStringLiteral("RDB$RELATION_NAME"), Op::Equal, table);
    fields->Open();
    auto names = std::make_unique<StringArray>();
    // The catalogue pads its names with blanks.
    for (; !fields->Eof(); fields->Next())
        names->Add(fields->FieldByName(QStringLiteral("RDB$FIELD_NAME")).AsString().trimmed());
    return names;
}

void TqzSystemService::SetUserPermit(qint64 AUserId, const QString &APermitName, const QVariant &AValue)
{
    // What a user may do is the administrator's to say, as his password is.
    if (SessionObject()->UserId() != 0)
        throw EqzError(QStringLiteral("只有系统管理员才能设置用户权限！"));
    const QString value = AValue.isNull() || !AValue.isValid() ? QString() : AValue.toString();
    RunInTransaction([&] {
        RunCommand(QStringLiteral("P_SET_USERPERMIT"), {{QStringLiteral("AUSERID"), IdValue(AUserId)},
                                                        {QStringLiteral("APERMITNAME"), APermitName},
                                                        {QStringLiteral("APERMITVALUE"), value.left(510)}});
    });
}

RODateTime TqzSystemService::GetServerTime()
{
    return RODateTime::fromDateTime(QDateTime::currentDateTime());
}

void TqzSystemService::SaveSysLog(const QString &ALogText)
{
    RunInTransaction([&] {
        RunCommand(QStringLiteral("SaveSYSLOG"), {{QStringLiteral("ID_"), IdValue(TqzSuperService::GetId())},
                                                  {QStringLiteral("CD_"), QDateTime::currentDateTime()},
                                                  {QStringLiteral("LOGTEXT"), ALogText.left(4000)},
                                                  {QStringLiteral("USERID"), IdValue(SessionObject()->UserId())}});
    });
}

void TqzSystemService::NotifyBaseInfoChanged(const QString &ALogicalName)
{
    AnnounceChanged(ALogicalName);
}

QString TqzSystemService::BackUpProfile()
{
    const QString folder = QDir(HomeFolder()).filePath(QStringLiteral("Data")) + u'/';
    const QString profile = SessionObject()->ConnectionName();
    const qint64 user = SessionObject()->UserId();
    // Always a new file: a backup made in the same second (another user's)
    // stays as it is.
    const QString stem = QStringLiteral("%1_%2")
                             .arg(profile, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
    QString file = stem + QStringLiteral(".WBK");
    for (int n = 2; QFileInfo::exists(folder + file); ++n)
        file = stem + QStringLiteral("_%1.WBK").arg(n);
    try {
        // The manager passes over a profile it does not list: that is no
        // backup, and the user must hear so.
        const TqzProfilePtr listed = ServerObject().GetProfileList()->FindProfile(profile);
        if (!listed || !listed->DatabaseExists())
            throw EqzError(QStringLiteral("账套“%1”不存在或者它的数据库文件不存在。").arg(profile));
        const TqzClientBackup turn(*listed);
        QDir().mkpath(folder);
        turn.RequireRoom(folder);
        TqzBackupOwners::Claim(folder + file, listed->Name(), user, file);
        try {
            ServerObject().BackupProfile(profile, false, folder + file);
            if (!QFileInfo::exists(folder + file))
                throw EqzError(QStringLiteral("没有生成备份文件。"));
        } catch (...) {
            TqzBackupOwners::Release(folder + file);
            throw;
        }
        turn.KeepNewest(folder + file);
    } catch (const std::exception &e) {
        throw EqzError(QStringLiteral("备份账套发生错误！%1").arg(ClientErrorText(e)), e);
    }
    // What a client gives RestoreProfile to have this backup back.
    return QStringLiteral("Data/") + file;
}
