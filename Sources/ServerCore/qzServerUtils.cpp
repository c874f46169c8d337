/*
 * Answers questions about the embedded Firebird engine, reads dates, shows file dialogs, rewrites
 * the profile file and turns a client's query parameters into a where clause. The engine checks
 * rest on one helper that asks for the version line: a non-empty answer counts as installed and
 * running alike. To change definitions, the profile routines copy them out of a connection
 * manager, clear it, refill it and save.
 */
#include "qzServerUtils.h"

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DAWhere.h"
#include "DataAbstractService.h"
#include "IBCConnection.h"
#include "IBCError.h"
#include "IBCQuery.h"
#include "WindowMessages.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzServerCoreLib_Intf.h"
#include "qzServerObject.h"
#include "qzTypes.h"
#include "qzXml.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFileDialog>

namespace {

// The engine's version line ("LI-V3.0.11.33637 Firebird 3.0") as the dotted
// number a file version would give; empty when the engine does not load.
QString engineVersion()
{
    try {
        const QString line = TIBCConnection::EngineVersion();
        // Needs at least one dot between digits and takes the first such run, so the example line
        // yields 3.0.11.33637 and not the 3.0 at its end.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+(?:\\.\\d+)+)")).match(line);
        // A line without a dotted number is passed on whole, because FirebirdInstalled() takes an
        // empty text to mean that the engine did not load.
        return m.hasMatch() ? m.captured(1) : line;
    } catch (const EIBCError &) {
        return QString();
    }
}

// "Text files (*.txt)|*.txt|All files|*.*" as the dialog's "Text files
// (*.txt);;All files (*.*)"; a filter without "|" is taken as it is.
QString dialogFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Takes description and patterns in pairs; a last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        // Patterns the description already shows are not added again: "Text files (*.txt)" stays
        // as it is, while "All files" gains " (*.*)".
        out << (parts[i].contains(patterns) ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return out.join(QStringLiteral(";;"));
}

// fileName works both ways: on entry it preselects a file, and it is overwritten only when the
// user accepts, so after false the caller still has the old name.
bool fileDialog(QFileDialog::AcceptMode mode, const QString &title, const QString &filter, QString &fileName,
                QWidget *owner, const QString &folder)
{
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(dialogFilter(filter));
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    return true;
}

// A range bound the client sends already quoted ('2012-12-01'): the text
// inside the quotes. Anything else as it is.
QVariant unquoted(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString().trimmed();
    // The length test matters for a lone quote, which both starts and ends the text and leaves
    // nothing to cut.
    if (text.size() < 2 || !text.startsWith(u'\'') || !text.endsWith(u'\''))
        return value;
    const QString inner = text.mid(1, text.size() - 2);
    // With the doubled quotes gone, a quote that remains ends the literal early: 'a' or 'b' has
    // the inner text a' or 'b and is not unquoted.
    if (QString(inner).remove(QStringLiteral("''")).contains(u'\''))
        return value; // not one literal: compared as it came, a bound text
    // A doubled quote stands for one in SQL, so 'it''s' becomes it's.
    return QString(inner).replace(QStringLiteral("''"), QStringLiteral("'"));
}

const QString kOrderBy = QStringLiteral("Order by");

} // namespace

// --- unit routines -------------------------------------------------------------

QDate qzStrToDate(const QString &text)
{
    return TqzServerUtils::qzStrToDate(text);
}

QString DefaultDataFolder()
{
    return HomeFilePath(QStringLiteral("Data"));
}

TqzServerUtils &ServerUtils()
{
    static TqzServerUtils utils;
    return utils;
}

TqzServerDBUtils &ServerDBUtils()
{
    static TqzServerDBUtils utils;
    return utils;
}

// --- TqzServerUtils ------------------------------------------------------------

bool TqzServerUtils::CheckUDF()
{
    return true;
}

int TqzServerUtils::GetDACondition(int condition)
{
    // Keeps the number within the range that ParamListToDAWhere casts to an operator: 10 stays 10,
    // while 11 or -1 becomes 0.
    return condition >= 1 && condition <= 10 ? condition : 0;
}

void TqzServerUtils::GetProfileNames(const QString &xmlText, QStringList &list)
{
    list.clear();
    if (xmlText.isEmpty())
        return;
    const QDomElement profiles = qzXml::XmlFromText(xmlText).documentElement().firstChildElement(QStringLiteral("Profiles"));
    // Takes the child elements whatever their tag; one without ProfileName adds an empty string,
    // so the list keeps one entry per child.
    for (QDomElement p = profiles.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        list << p.firstChildElement(QStringLiteral("ProfileName")).text();
}

bool TqzServerUtils::IsBillType(const QString &text, const QStringList &list)
{
    return list.contains(text, Qt::CaseInsensitive);
}

void TqzServerUtils::Parse(const QString &connectionString, QString &database, QString &userId, QString &password)
{
    const TDAConnectionString parsed(connectionString);
    database = parsed.Database();
    userId = parsed.UserID();
    password = parsed.Password();
}

QString TqzServerUtils::ProfileXMLFileName()
{
    return HomeFilePath(QStringLiteral("Config/Profiles.xml"));
}

bool TqzServerUtils::qzGetOpenFileName(const QString &filter, QString &fileName, QWidget *owner,
                                       const QString &initialFolder)
{
    return fileDialog(QFileDialog::AcceptOpen, QStringLiteral("打开"), filter, fileName, owner, initialFolder);
}

bool TqzServerUtils::qzGetSaveFileName(const QString &filter, QString &fileName, QWidget *owner,
                                       const QString &initialFolder)
{
    return fileDialog(QFileDialog::AcceptSave, QStringLiteral("保存"), filter, fileName, owner,
                      initialFolder.isEmpty() ? DefaultDataFolder() : initialFolder);
}

QDate TqzServerUtils::qzStrToDate(const QString &text)
{
    // The order of day, month and year in the locale's short format; the
    // separators do not matter once "-" counts as one.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Pairs the position in the format with the letter, so that sorting yields the reading order:
    // "M/d/yy" gives M at 0, d at 2 and y at 4.
    QList<std::pair<qsizetype, QChar>> order;
    for (const QChar c : {u'd', u'M', u'y'}) {
        const qsizetype at = format.indexOf(c);
        if (at >= 0)
            order.append({at, c});
    }
    std::sort(order.begin(), order.end());
    // A format that lacks one of the letters gives no complete order, so year, month, day is used.
    if (order.size() != 3)
        order = {{0, u'y'}, {1, u'M'}, {2, u'd'}};
    // Splits at runs of non-digits, so "5-3-2024" and "5/3/2024" read alike; a date followed by a
    // time gives more than three parts and is refused.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    const auto invalid = [&] { return EqzError(QStringLiteral("'%1' is not a valid date").arg(text)); };
    // The split alone would take letters as separators, so "5a3b2024" has to be refused by its
    // characters.
    if (parts.size() != 3 || text.trimmed().contains(QRegularExpression(QStringLiteral("[^0-9\\s\\-/.:]"))))
        throw invalid();
    int day = 0, month = 0, year = 0;
    bool yearWritten4 = false;
    if (parts[0].size() == 4) { // a year first is read year, month, day whatever the locale
        year = parts[0].toInt();
        month = parts[1].toInt();
        day = parts[2].toInt();
        yearWritten4 = true;
    } else {
        for (int i = 0; i < 3; ++i) {
            const int n = parts[i].toInt();
            switch (order[i].second.unicode()) {
            case u'd': day = n; break;
            case u'M': month = n; break;
            default:
                year = n;
                yearWritten4 = parts[i].size() > 2;
            }
        }
    }
    if (!yearWritten4) {
        // Two digits: the year within fifty years of this one.
        const int now = QDate::currentDate().year();
        // Starts in the current century and shifts at most once. In 2024, 30 stays 2030, while 80
        // becomes 2080, is not below 2074 and ends as 1980. In 2060, 05 becomes 2005, is below
        // 2010 and ends as 2105.
        year += now / 100 * 100;
        if (year < now - 50)
            year += 100;
        else if (year >= now + 50)
            year -= 100;
    }
    // QDate refuses impossible days such as 31 February, and also the 0 that toInt() gives for a
    // number too large for an int.
    const QDate date(year, month, day);
    if (!date.isValid())
        throw invalid();
    return date;
}

void TqzServerUtils::RefreshPublicIP()
{
    auto *thread = new TqzGetPublicIpThread;
    // Connected before the start, or a quick thread could finish unnoticed. The thread object
    // belongs to the calling thread, whose event loop does the deletion.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TqzServerUtils::UpgradeProfiles()
{
    const QString file = ProfileXMLFileName();
    if (!QFileInfo::exists(file))
        return;
    TDAConnectionManager manager;
    manager.LoadFromFile(file);
    // A copy, because ClearConnections() empties the manager next.
    const QList<TDAConnectionDefinition> definitions = manager.Connections();
    manager.ClearConnections();
    for (TDAConnectionDefinition def : definitions) {
        TDAConnectionString text(def.ConnectionString);
        text.SetDriverName(QStringLiteral("IBDAC"));
        def.ConnectionString = text.ToString();
        manager.AddConnection(def);
    }
    manager.SaveToFile(file);
}

// --- TqzGetPublicIpThread ------------------------------------------------------

TqzGetPublicIpThread::TqzGetPublicIpThread() = default;

void TqzGetPublicIpThread::run()
{
    const QString address = TqzUtils::GetPublicIP();
    // Stored even when empty, so a lookup without a result replaces an address found earlier.
    GlobPublicIP = address;
    if (!address.isEmpty())
        PostMessage(ServerObject().ServerWindowHandle(), WM_PUBLIC_IP, 0, 0);
}

// --- TqzServerDBUtils ----------------------------------------------------------

void TqzServerDBUtils::ClearConnection(TDAConnectionManager &manager, const QString &connectionName)
{
    manager.ClearPool(connectionName);
}

void TqzServerDBUtils::ClearSQLs(TIBCQuery &query)
{
    query.SQL().clear();
}

QStringList TqzServerDBUtils::WritableColumns(TIBCConnection &connection, const QString &table)
{
    TIBCQuery query(connection);
    // System names can come padded with blanks, hence TRIM. The computed expression belongs to the
    // field definition that RDB$FIELD_SOURCE names, not to the column's own row, so the join is
    // needed.
    query.SetSQL(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                "WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL "
                                "ORDER BY RF.RDB$FIELD_POSITION"));
    // Compared exactly with the stored name, which Firebird keeps in upper case unless the table
    // was created with quotes; an unknown table gives an empty list.
    query.ParamByName(QStringLiteral("T")).SetAsString(table);
    QStringList columns;
    for (query.Open(); !query.Eof(); query.Next())
        columns << query.Field(0).AsString();
    query.Close();
    return columns;
}

QString TqzServerDBUtils::FBClientVersion(const QString &fileName)
{
    return fileName.isEmpty() ? engineVersion() : TqzUtils::FileVersion(fileName);
}

bool TqzServerDBUtils::FirebirdInstalled()
{
    return !engineVersion().isEmpty();
}

bool TqzServerDBUtils::FirebirdRunning()
{
    return FirebirdInstalled();
}

void TqzServerDBUtils::GetFBStatus(TqzServiceStatus &status)
{
    status.CurrentState = FirebirdRunning() ? TqzServiceStatus::Running : TqzServiceStatus::Stopped;
}

QString TqzServerDBUtils::GetFirebirdPath()
{
    return FirebirdInstalled() ? TIBCConnection::EngineRootDirectory() : QString();
}

QString TqzServerDBUtils::GetFbUDFPath()
{
    return FirebirdInstalled() ? TIBCConnection::EngineUdfDirectory() : QString();
}

QString TqzServerDBUtils::FirebirdVersion()
{
    return engineVersion();
}

bool TqzServerDBUtils::StartFBServer(int)
{
    return FirebirdRunning();
}

bool TqzServerDBUtils::StartFBService(int)
{
    return FirebirdRunning();
}

void TqzServerDBUtils::InitDemoDB()
{
    const QString file = TqzServerUtils::ProfileXMLFileName();
    if (!QFileInfo::exists(file))
        return;
    TDAConnectionManager manager;
    manager.LoadFromFile(file);
    const QString demo = QStringLiteral("演示账套");
    std::optional<TDAConnectionDefinition> def = manager.FindConnection(demo);
    if (!def)
        return;
    TDAConnectionString text(def->ConnectionString);
    if (!QFileInfo::exists(text.Database())) {
        text.SetValue(QStringLiteral("Database"), HomeFilePath(QStringLiteral("Data/Demo.WDB")));
        // In its place among the definitions, so the file keeps its order.
        QList<TDAConnectionDefinition> definitions = manager.Connections();
        for (TDAConnectionDefinition &d : definitions) {
            if (d.Name.compare(demo, Qt::CaseInsensitive) == 0) {
                d.ConnectionString = text.ToString();
                break;
            }
        }
        manager.ClearConnections();
        for (const TDAConnectionDefinition &d : definitions)
            manager.AddConnection(d);
    }
    manager.SaveToFile(file);
}

void TqzServerDBUtils::ParamListToDAWhere(const qzQueryParamList *params, TDAWhere &where)
{
    if (!params)
        return;
    // Once set, the next item that is not empty raises the error, a second "Order by" included;
    // empty items are skipped before that test, so trailing ones do no harm.
    bool ordered = false;
    for (int i = 0; i < params->Count(); ++i) {
        const qzQueryParam *p = params->Items(i);
        if (!p)
            continue;
        const QString name = p->ParamName.trimmed();
        // The client's list holds empty items after those it filled.
        if (name.isEmpty() && !p->IsTextCondition)
            continue;
        if (ordered)
            throw EqzError(QStringLiteral("Order by 参数只能在最后！"));
        // Tested before IsTextCondition, so an item with this name is an order whatever that flag
        // says.
        if (name.compare(kOrderBy, Qt::CaseInsensitive) == 0) {
            where.SetClientOrderBy(TDAValue::ToString(DAVariant::FromRemote(p->ParamValue)));
            ordered = true;
            continue;
        }
        if (p->IsTextCondition) {
            where.AppendClientText(TDAValue::ToString(DAVariant::FromRemote(p->ParamValue)));
            continue;
        }
        const int condition = TqzServerUtils::GetDACondition(p->Condition);
        // Comes before the value is read, because null tests need none and would otherwise be
        // skipped for a null value.
        if (condition == qzTypes::pcIsNull || condition == qzTypes::pcIsNotNull) {
            where.AddCondition(name, TDAWhereOperator(condition));
            continue;
        }
        const QVariant value = DAVariant::FromRemote(p->ParamValue);
        // A filter the client left open does not narrow the result, whereas an SQL comparison with
        // null would match no row.
        if (TDAValue::IsNull(value))
            continue;
        // The item's Condition plays no part in a range. The upper bound is exclusive:
        // '2012-12-01' with '2013-01-01' covers all of December, times included, but not the first
        // of January.
        if (p->IsBetween) {
            const QVariant upper = DAVariant::FromRemote(p->ParamValue_2);
            if (TDAValue::IsNull(upper))
                continue;
            where.AddCondition(name, TDAWhereOperator::GreaterOrEqual, unquoted(value));
            where.AddCondition(name, TDAWhereOperator::Less, unquoted(upper));
            continue;
        }
        where.AddCondition(name, TDAWhereOperator(condition), value);
    }
}
