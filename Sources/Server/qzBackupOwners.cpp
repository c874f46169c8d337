/*
 * Keeps an XML list that ties each listed backup file to a profile and user, and uses it to decide
 * who may overwrite a file and which old ones are deleted. Each public method takes the same lock,
 * loads the whole list, changes it in memory and writes it back only when something changed. Claim
 * comes before a backup is written and Release after one that failed; Add lists a file without
 * asking who had it, and Prune then trims the profile's list.
 */
#include "qzBackupOwners.h"

#include "qzExceptions.h"
#include "qzHomeFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <vector>

namespace {

// Held from reading the list to writing it, so that no change is lost between two calls. It is not
// recursive: the public methods must not call one another, and the helpers leave locking to them.
QMutex backupOwnersLock;

const QString kOwnersFile = QStringLiteral("Config/BackupOwners.xml");

QString ownersPath()
{
    return HomeFilePath(kOwnersFile);
}

// The path as it is listed: under the home folder, with "/".
QString listedName(const QString &path)
{
    // With the home folder /srv/qz, /srv/qz/Data/a.WBK becomes Data/a.WBK, while /srv/qz2/a.WBK
    // stays absolute because the prefix includes the slash. Only the home folder has its links
    // resolved, so the path must come in already resolved to match.
    const QString home = QFileInfo(HomeFolder()).canonicalFilePath();
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(home + u'/') ? clean.mid(home.size() + 1) : clean;
}

// The file of a listed name.
QString listedPath(const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : QDir(QFileInfo(HomeFolder()).canonicalFilePath()).filePath(name);
}

QDomDocument readOwners()
{
    QDomDocument document;
    QFile file(ownersPath());
    if (file.open(QIODevice::ReadOnly))
        document.setContent(file.readAll());
    // A missing file, or one without the expected root, counts as an empty list; backups already
    // on disk then have no owner, and Claim refuses them.
    if (document.documentElement().tagName() != QLatin1String("BackupOwners")) {
        document = QDomDocument();
        document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                                  QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        document.appendChild(document.createElement(QStringLiteral("BackupOwners")));
    }
    return document;
}

void writeOwners(const QDomDocument &document)
{
    QDir().mkpath(QFileInfo(ownersPath()).absolutePath());
    // The new text replaces the old file only at commit, so a failed write leaves the earlier list
    // whole.
    QSaveFile file(ownersPath());
    if (!file.open(QIODevice::WriteOnly))
        throw EqzError(QStringLiteral("不能保存备份文件的登记：%1").arg(file.errorString()));
    file.write(document.toByteArray(2));
    if (!file.commit())
        throw EqzError(QStringLiteral("不能保存备份文件的登记：%1").arg(file.errorString()));
}

QDomElement entryOf(const QDomDocument &document, const QString &name)
{
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("Backup")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Backup")))
        if (e.attribute(QStringLiteral("File")) == name)
            return e;
    return QDomElement();
}

// A null entry belongs to nobody. Profile names match in any case.
bool ownedBy(const QDomElement &entry, const QString &profile, qint64 userId)
{
    return !entry.isNull() && entry.attribute(QStringLiteral("Profile")).compare(profile, Qt::CaseInsensitive) == 0
        && entry.attribute(QStringLiteral("User")) == QString::number(userId);
}

// Does not look for an entry of the same name; callers make sure there is none.
void listAs(QDomDocument &document, const QString &name, const QString &profile, qint64 userId)
{
    QDomElement added = document.createElement(QStringLiteral("Backup"));
    added.setAttribute(QStringLiteral("File"), name);
    added.setAttribute(QStringLiteral("Profile"), profile);
    added.setAttribute(QStringLiteral("User"), QString::number(userId));
    document.documentElement().appendChild(added);
}

} // namespace

void TqzBackupOwners::Claim(const QString &path, const QString &profile, qint64 userId, const QString &fileName)
{
    QMutexLocker locker(&backupOwnersLock);
    QDomDocument document = readOwners();
    const QString name = listedName(path);
    const QDomElement entry = entryOf(document, name);
    // A file on disk without an entry is refused too, since nobody is known to own it.
    if (QFileInfo::exists(path) || !entry.isNull()) {
        if (!ownedBy(entry, profile, userId))
            throw EqzError(QStringLiteral("文件<%1>已经存在，是其他用户或系统自动备份的文件，不能覆盖！").arg(fileName));
        return;
    }
    listAs(document, name, profile, userId);
    writeOwners(document);
}

void TqzBackupOwners::Add(const QString &path, const QString &profile, qint64 userId)
{
    QMutexLocker locker(&backupOwnersLock);
    QDomDocument document = readOwners();
    const QString name = listedName(path);
    const QDomElement earlier = entryOf(document, name);
    // Dropping the earlier entry keeps one per name, whoever owned it.
    if (!earlier.isNull())
        document.documentElement().removeChild(earlier);
    listAs(document, name, profile, userId);
    writeOwners(document);
}

void TqzBackupOwners::Release(const QString &path)
{
    QMutexLocker locker(&backupOwnersLock);
    // A file still on disk keeps its entry, and so its owner.
    if (QFileInfo::exists(path))
        return;
    QDomDocument document = readOwners();
    QDomElement entry = entryOf(document, listedName(path));
    if (entry.isNull())
        return;
    document.documentElement().removeChild(entry);
    writeOwners(document);
}

QStringList TqzBackupOwners::Prune(const QString &profile, int kept, const QString &newest)
{
    QMutexLocker locker(&backupOwnersLock);
    QDomDocument document = readOwners();
    const QString newestName = listedName(newest);
    struct Listed
    {
        QDomElement entry;
        QString name;
        QDateTime time;
    };
    std::vector<Listed> listed;
    bool changed = false;
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("Backup")); !e.isNull();) {
        // Fetched before the element may be removed, as a removed element has no siblings to go on
        // from.
        const QDomElement next = e.nextSiblingElement(QStringLiteral("Backup"));
        if (e.attribute(QStringLiteral("Profile")).compare(profile, Qt::CaseInsensitive) == 0) {
            const QString name = e.attribute(QStringLiteral("File"));
            const QFileInfo file(listedPath(name));
            if (!file.exists()) {
                document.documentElement().removeChild(e);
                changed = true;
            } else {
                // The null time marks the newest backup for the sort below.
                listed.push_back({e, name, name == newestName ? QDateTime() : file.lastModified()});
            }
        }
        e = next;
    }
    // Newest first; the one just made before every other.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        if (a.time.isValid() != b.time.isValid())
            return !a.time.isValid();
        return a.time > b.time;
    });
    QStringList removed;
    // At least one is kept: with kept 3 and five listed, indexes 3 and 4 go; with kept 0, all but
    // the first.
    for (size_t i = size_t(qMax(kept, 1)); i < listed.size(); ++i) {
        const QString path = listedPath(listed[i].name);
        // A file that cannot be removed stays listed, so a later call tries again.
        if (!QFile::remove(path) && QFileInfo::exists(path))
            continue;
        document.documentElement().removeChild(listed[i].entry);
        removed << listed[i].name;
        changed = true;
    }
    if (changed)
        writeOwners(document);
    return removed;
}
