/*
 * Carries the standard print styles between a database's PRINTSTYLES table and a folder of .rpt
 * files, and builds the demo database and the settings that point to it. The style files are named
 * after actions: the list read by the constructor turns the OWNER ids of the table into names on
 * export and back into ids on import. The database file name must be set before either direction,
 * as the static entry points do. Execute lets PrepareDBFile settle which file is meant, drops its
 * own connection and enciphers that file. The demo side writes the same profile name into the
 * server's profile list and the client's configuration.
 */
#include "qzDBCreator.h"

#include "AnsiCodePage.h"
#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "qzDBCryptor.h"
#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzProfileIntf.h"
#include "qzXml.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>

#include <cerrno>
#include <cstdio>

namespace {

// Export selects by this NAME_ and import both searches and inserts with it. With another text,
// import would no longer find the rows already stored and would add new ones beside them.
const QString kStandardStyle = QStringLiteral("标准样式");
// Written both as the profile in Profiles.xml and as the client's ProfileName; the two must stay
// equal for the client to ask for a profile the server has.
const QString kDemoProfile = QStringLiteral("演示账套");
const QString kReportFilter = QStringLiteral("*.rpt");

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("不能读取文件%1：%2").arg(fileName, file.errorString()));
    return file.readAll();
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a write that
    // fails leaves the earlier contents in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EqzError(QStringLiteral("不能写入文件%1：%2").arg(fileName, file.errorString()));
}

// The action list is a file of the build: written on Windows it is GBK, on
// this system most likely UTF-8. Bytes that read back unchanged as UTF-8
// are UTF-8 (GBK text almost never is); anything else is GBK.
QString decodeText(QByteArray bytes)
{
    // The three bytes of the mark are cut off; left in, they would become part of the first line's
    // id, which would then not parse as a number.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    const QString utf8 = QString::fromUtf8(bytes);
    // Invalid sequences decode to U+FFFD, which encodes as EF BF BD, so such bytes no longer equal
    // the input. The GBK pair B1 EA, for example, starts with a byte that cannot begin a UTF-8
    // character, and the whole text is then read as GBK.
    return utf8.toUtf8() == bytes ? utf8 : AnsiCodePage::toUnicode(bytes);
}

// "id=name": the parts before and after the first "=".
QString namePart(const QString &line)
{
    // A line without "=" counts wholly as the name part. "12=a=b" splits into "12" and "a=b",
    // since only the first "=" divides.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString valuePart(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// A file written back keeps the encoding it declared: GBK for the GB2312
// family, UTF-8 otherwise.
QString encodingOf(const QByteArray &xml)
{
    return qzXml::IsGbkEncoding(qzXml::DeclaredEncoding(xml)) ? qzXml::EncodingGB2312 : qzXml::EncodingUTF8;
}

} // namespace

// --- TqzDBCreator ---------------------------------------------------------------

TqzDBCreator::TqzDBCreator()
{
    // Looked up in the current directory, not the home folder. Without the file the list stays
    // empty: export then names files by their owner id, and import finds no id for a file and
    // skips it.
    const QString fileName = QDir::current().filePath(QStringLiteral("actionlist.ini"));
    if (QFileInfo::exists(fileName))
        LoadActionList(fileName);
}

void TqzDBCreator::LoadActionList(const QString &fileName)
{
    // The old list goes before the file is read, so a read that fails leaves no actions at all.
    m_actionList.clear();
    const QStringList lines = decodeText(readFile(fileName)).split(u'\n');
    for (QString line : lines) {
        // Splitting at the line feed leaves the carriage return of Windows line ends on the text,
        // where it would become part of the action name and spoil the comparison.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            m_actionList << line;
    }
}

void TqzDBCreator::Execute()
{
    // Runs before the file name is taken, because the demo creator's PrepareDBFile sets that name
    // itself.
    PrepareDBFile();
    // The cipher opens the file on a connection of its own.
    const QString fileName = DBFileName();
    Disconnect();
    TqzDBCryptor::EncryptDB(fileName);
}

void TqzDBCreator::PrepareDBFile()
{
}

// The first line whose name matches, without regard to case, decides: with "120=Invoice",
// "invoice" gives 120. An unknown name gives -1, which import takes as "skip this file", while a
// matching line with an id that is no integer raises.
qint64 TqzDBCreator::GetActionIdByName(const QString &name) const
{
    for (const QString &line : m_actionList) {
        if (valuePart(line).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qint64 id = namePart(line).trimmed().toLongLong(&ok);
        if (!ok)
            throw EqzError(QStringLiteral("动作列表中“%1”的编号不是整数：%2").arg(name, namePart(line)));
        return id;
    }
    return -1;
}

QString TqzDBCreator::actionNameById(const QString &id) const
{
    // Ids are compared as text, so "007" does not match "7". An empty result means unknown, and
    // export then falls back to the id.
    for (const QString &line : m_actionList) {
        if (namePart(line).compare(id, Qt::CaseInsensitive) == 0)
            return valuePart(line);
    }
    return QString();
}

// The tools were given Windows paths: "..\x" and ".\x" are relative, "\x",
// "\\server\share" and "C:\x" are not. Here a path that starts with "/" is
// absolute as well; relative ones are read with "\" as "/".
QString TqzDBCreator::GetFullPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const bool dotted = path.startsWith(QStringLiteral("..")) || path.startsWith(QStringLiteral(".\\"))
                        || path.startsWith(QStringLiteral("./"));
    const bool rooted = path.startsWith(u'\\') || path.startsWith(u'/') || (path.size() >= 2 && path.at(1) == u':');
    if (!dotted && rooted)
        return path;
    // With the home folder "/srv/app", "..\Styles" becomes "/srv/app/../Styles" and is cleaned to
    // "/srv/Styles"; a bare "Styles" becomes "/srv/app/Styles".
    return QDir::cleanPath(HomeFolder() + u'/' + QString(path).replace(u'\\', u'/'));
}

// Deletes just the .rpt files directly in the folder, hidden ones included; the folder itself, its
// subfolders and other files stay. The first file that cannot be deleted raises, with those before
// it already gone.
void TqzDBCreator::RemoveDirectory(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QString &name : dir.entryList({kReportFilter}, QDir::Files | QDir::Hidden)) {
        if (!dir.remove(name))
            throw EqzError(QStringLiteral("不能删除文件%1！").arg(dir.filePath(name)));
    }
}

void TqzDBCreator::ExportStyles(const QString &databaseFile, const QString &folder)
{
    TqzDBCreator creator;
    creator.SetDBFileName(GetFullPath(databaseFile));
    creator.DoExportStyles(GetFullPath(folder));
}

void TqzDBCreator::ImportStyles(const QString &databaseFile, const QString &folder)
{
    TqzDBCreator creator;
    creator.SetDBFileName(GetFullPath(databaseFile));
    creator.DoImportStyles(GetFullPath(folder));
}

void TqzDBCreator::DoExportStyles(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw EqzError(QStringLiteral("不能创建文件夹%1！").arg(folder));
    // Clears the earlier export first: the file of a style the database no longer has would
    // otherwise remain and be brought back by the next import.
    RemoveDirectory(folder);
    const QDir dir(folder);

    // When several rows lead to the same file name, each overwrites the one before, so the row
    // with the highest ID_ is what remains in the folder.
    std::unique_ptr<TIBCQuery> styles =
        NewDataSet(QStringLiteral("select OWNER, STYLE from PRINTSTYLES where NAME_ = ? order by ID_"));
    styles->Param(0).SetAsString(kStandardStyle);
    for (styles->Open(); !styles->Eof(); styles->Next()) {
        const QString owner = styles->Field(0).AsString();
        const QString action = actionNameById(owner);
        // A file named by its id is not taken back by import unless the action list has an action
        // of that very name.
        const QString fileName = action.isEmpty() ? owner : action;
        // A row without a style gives no file, rather than an empty one that import would store as
        // a style.
        if (!styles->Field(1).IsNull())
            writeFile(dir.filePath(fileName + QStringLiteral(".rpt")), styles->Field(1).AsBytes());
    }
}

void TqzDBCreator::DoImportStyles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    dir.setPath(dir.absolutePath());
    const QStringList files = dir.entryList({kReportFilter}, QDir::Files | QDir::Hidden, QDir::Name);
    // A folder without style files prints the system's "no such file" code to standard output and
    // returns normally, so the caller gets no exception; a missing folder returns silently above.
    if (files.isEmpty()) {
        std::printf("Error code:%d\n", ENOENT);
        std::fflush(stdout);
        return;
    }

    TIBCConnection &db = Database();
    // One transaction spans all the files. An unreadable file or a bad id in the action list
    // leaves the loop by exception before Commit is reached.
    TIBCTransactionGuard transaction(db);
    std::unique_ptr<TIBCQuery> find = NewDataSet(
        QStringLiteral("select first 1 ID_ from PRINTSTYLES where NAME_ = ? and OWNER = ? order by ID_"));
    std::unique_ptr<TIBCQuery> update =
        NewDataSet(QStringLiteral("update PRINTSTYLES set MD_ = ?, STYLE = ? where ID_ = ?"));
    std::unique_ptr<TIBCQuery> insert = NewDataSet(QStringLiteral(
        "insert into PRINTSTYLES (ID_, CD_, MD_, OWNER, OWNER_NAME, NAME_, ISDEFAULT, STYLE)"
        " values (?, ?, ?, ?, ?, ?, 1, ?)"));
    for (const QString &file : files) {
        // Takes off just the last suffix, the counterpart of export appending ".rpt": "A.B.rpt"
        // gives the action "A.B".
        const QString baseName = QFileInfo(file).completeBaseName();
        const qint64 owner = GetActionIdByName(baseName);
        if (owner == -1)
            continue;
        const QByteArray style = readFile(dir.filePath(file));
        const QDateTime now = QDateTime::currentDateTime();

        // The three queries are reused for every file, so the previous result is closed before new
        // parameters are bound.
        find->Close();
        find->Param(0).SetAsString(kStandardStyle);
        find->Param(1).SetAsLargeInt(owner);
        find->Open();
        // An existing row gets just its style and MD_ changed, keeping its ID_, CD_ and ISDEFAULT.
        // If an owner has several standard rows, the one with the lowest ID_ is updated and the
        // others are left alone.
        if (!find->Eof()) {
            const qint64 id = find->Field(0).AsLargeInt();
            find->Close();
            update->Param(0).SetAsDateTime(now);
            update->Param(1).SetAsBlob(style);
            update->Param(2).SetAsLargeInt(id);
            update->ExecSQL();
        } else {
            find->Close();
            // A new row takes a fresh id, the same moment for CD_ and MD_, and the file's base
            // name as OWNER_NAME, thus in the file's spelling rather than the action list's.
            insert->Param(0).SetAsLargeInt(GetId());
            insert->Param(1).SetAsDateTime(now);
            insert->Param(2).SetAsDateTime(now);
            insert->Param(3).SetAsLargeInt(owner);
            insert->Param(4).SetAsString(baseName);
            insert->Param(5).SetAsString(kStandardStyle);
            insert->Param(6).SetAsBlob(style);
            insert->ExecSQL();
        }
    }
    transaction.Commit();
}

// --- TqzDemoDBCreator -----------------------------------------------------------

QString TqzDemoDBCreator::DBFolder() const
{
    return m_dbFolder.isEmpty() ? HomeFilePath(QStringLiteral("Template")) : m_dbFolder;
}

// The demo database is made under a temporary name and takes the place of
// the old one only once its sources are hidden, so a failure never leaves a
// demo database that would ship its procedure sources in the clear.
void TqzDemoDBCreator::PrepareDBFile()
{
    const QDir folder(DBFolder());
    const QString source = folder.filePath(QStringLiteral("Nolvo.FDB"));
    const QString target = folder.filePath(QStringLiteral("Demo.WDB"));
    const QString building = target + QStringLiteral(".preparing");
    if (!QFileInfo::exists(source))
        throw EqzError(QStringLiteral("找不到数据库文件：%1").arg(source));

    Disconnect();
    // QFile::copy does not overwrite, so a copy left by an interrupted run would make this one
    // fail.
    QFile::remove(building);
    if (!QFile::copy(source, building))
        throw EqzError(QStringLiteral("复制数据库文件%1失败！").arg(source));
    // The copy inherits the permissions of its source; from a read-only template it would be
    // read-only too, and the cipher has to write to it.
    QFile(building).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        TqzDBCryptor::EncryptDB(building);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // QFile::rename does not replace an existing file, so the old demo database must be gone
    // first. If it cannot be deleted, the new copy is dropped and the old one stays in use.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(building);
        throw EqzError(QStringLiteral("不能删除文件%1！").arg(target));
    }
    if (!QFile::rename(building, target))
        throw EqzError(QStringLiteral("不能写入文件%1！").arg(target));
    // Set last, so that Execute, which reads the name after this call, works on the finished file
    // and not on the temporary one.
    SetDBFileName(target);
}

void TqzDemoDBCreator::InitDemoDB()
{
    TqzDemoDBCreator creator;
    creator.SetDBFileName(HomeFilePath(QStringLiteral("Data/Demo.WDB")));
    creator.DoInitDemoDB();
}

// Changes the profile list alone and opens no database. Without a Profiles.xml there is nothing to
// change and it returns.
void TqzDemoDBCreator::DoInitDemoDB()
{
    const QString fileName = HomeFilePath(QStringLiteral("Config/Profiles.xml"));
    if (!QFileInfo::exists(fileName))
        return;
    TDAConnectionManager connections;
    connections.LoadFromFile(fileName);
    // Every profile but the default one is removed from the list, whatever database it names; the
    // database files themselves are not touched.
    for (const TDAConnectionDefinition &definition : connections.Connections()) {
        if (definition.Name.compare(kDefaultProfileName, Qt::CaseInsensitive) != 0)
            connections.RemoveConnection(definition.Name);
    }
    connections.AddConnection(TDAConnectionDefinition(
        kDemoProfile,
        TDAConnectionString::Build(QString(), HomeFilePath(QStringLiteral("Data/Demo.WDB")), QStringLiteral("SYSDBA"),
                                   AdminPassword()),
        false));
    // The removals and the addition reach the disk together here; an exception before this point
    // leaves the file as it was.
    connections.SaveToFile(fileName);
}

// The folder acts only as a condition: unless it names an existing directory nothing is written,
// and the configuration itself goes to the home folder.
void TqzDemoDBCreator::InitClientConfig(const QString &folder)
{
    QString path = folder;
    // Undoes the quoting of a command line or script: "C:\\Client" in quotes becomes C:\Client,
    // which is then tested with forward slashes.
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    path.remove(u'"');
    if (path.isEmpty() || !QFileInfo(QString(path).replace(u'\\', u'/')).isDir())
        return;

    const QString fileName = HomeFilePath(QStringLiteral("Config/qzClient.xml"));
    if (QFileInfo::exists(fileName)) {
        const QByteArray bytes = readFile(fileName);
        QDomDocument document = qzXml::XmlFromBytes(bytes);
        QDomElement profile = document.documentElement()
                                  .firstChildElement(QStringLiteral("CommonConfig"))
                                  .firstChildElement(QStringLiteral("ProfileName"));
        if (profile.isNull())
            return;
        // Removes all child nodes, not just the first, so that no comment or second piece of text
        // remains beside the new name. The rest of the document is kept.
        while (profile.hasChildNodes())
            profile.removeChild(profile.firstChild());
        profile.appendChild(document.createTextNode(kDemoProfile));
        writeFile(fileName, qzXml::XmlToBytes(document, encodingOf(bytes)));
        return;
    }

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("qzClient"));
    document.appendChild(root);
    QDomElement common = document.createElement(QStringLiteral("CommonConfig"));
    root.appendChild(common);
    // Used just when there is no configuration yet; an existing one keeps its own server, port and
    // user, and has its profile name changed alone.
    const std::pair<const char *, QString> values[] = {
        {"UserId", QStringLiteral("0")},           {"UserName", QStringLiteral("超级用户")},
        {"Server", QStringLiteral("127.0.0.1")},   {"Port", QStringLiteral("0")},
        {"ProfileName", kDemoProfile},             {"ThemeName", QStringLiteral("3")},
        {"DesignMode", QStringLiteral("False")},
    };
    for (const auto &[name, value] : values) {
        QDomElement e = document.createElement(QLatin1String(name));
        e.appendChild(document.createTextNode(value));
        common.appendChild(e);
    }
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    writeFile(fileName, qzXml::XmlToBytes(document, qzXml::EncodingGB2312));
}

// --- routines -------------------------------------------------------------------

void InitDemoDB()
{
    TqzDemoDBCreator::InitDemoDB();
}

int GetCPUCount()
{
    // Counts the logical processors the system offers for threads, so it can exceed the number of
    // physical cores.
    return QThread::idealThreadCount();
}
