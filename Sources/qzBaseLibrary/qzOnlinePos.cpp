/*
 * Keeps terminal entries in a map keyed and ordered by PosId, which owns them through raw
 * pointers. AddPos takes an entry over from the caller's unique_ptr, and the removal methods and
 * Clear delete it. ToXML and FromXML carry the whole list as text. Methods call each other while
 * holding the lock, so it must stay recursive.
 */
#include "qzOnlinePos.h"

#include "NativeXmlObjectStorage.h"
#include "qzXml.h"

#include <QtXml/QDomDocument>

#include <vector>

TqzPosList::TqzPosList() = default;

TqzPosList::~TqzPosList()
{
    Clear();
}

bool TqzPosList::AddPos(std::unique_ptr<TqzOnlinePos> &entry, bool replace)
{
    if (!entry)
        return false;
    QMutexLocker locker(&m_lock);
    const qint64 posId = entry->PosId();
    // RemovePos locks again inside this lock, so no other thread can add the same PosId between
    // removal and insertion.
    if (replace)
        RemovePos(posId);
    if (m_entries.contains(posId))
        return false;
    // Ownership passes only after the duplicate check; inserting over a listed key would lose the
    // old pointer without freeing it.
    m_entries.insert(posId, entry.release());
    return true;
}

TqzOnlinePos *TqzPosList::FindPos(qint64 posId) const
{
    return m_entries.value(posId, nullptr);
}

TqzOnlinePos *TqzPosList::FindPos(const QString &sessionId) const
{
    QMutexLocker locker(&m_lock);
    for (TqzOnlinePos *entry : m_entries) {
        if (entry->SessionId().compare(sessionId, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

void TqzPosList::RemovePos(qint64 posId)
{
    QMutexLocker locker(&m_lock);
    // For an absent id, take answers a null pointer, and deleting that does nothing.
    delete m_entries.take(posId);
}

void TqzPosList::RemovePos(const TqzOnlinePos *entry)
{
    // Only the PosId counts: the listed entry with that id is freed, even if it is another object
    // than the argument.
    if (entry)
        RemovePos(entry->PosId());
}

void TqzPosList::RemovePos(const QString &sessionId)
{
    QMutexLocker locker(&m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it.value()->SessionId().compare(sessionId, Qt::CaseInsensitive) == 0) {
            delete it.value();
            m_entries.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

void TqzPosList::Clear()
{
    QMutexLocker locker(&m_lock);
    qDeleteAll(m_entries);
    m_entries.clear();
}

int TqzPosList::Count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_entries.size());
}

QString TqzPosList::ToXML() const
{
    QMutexLocker locker(&m_lock);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("PosList"));
    document.appendChild(root);
    for (const TqzOnlinePos *entry : m_entries) {
        QDomElement element = document.createElement(QStringLiteral("Entry"));
        root.appendChild(element);
        ObjectSaveToXmlNode(entry, element);
    }
    return qzXml::XmlToText(document);
}

void TqzPosList::FromXML(const QString &xml)
{
    QMutexLocker locker(&m_lock);
    // Clearing comes before parsing, so malformed text leaves an empty list instead of the former
    // entries.
    Clear();
    const QDomElement root = qzXml::XmlFromText(xml).documentElement();
    // Every entry is read before any is added, so a value that cannot be
    // read leaves the list empty rather than half filled.
    std::vector<std::unique_ptr<TqzOnlinePos>> entries;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto entry = std::make_unique<TqzOnlinePos>();
        ObjectLoadFromXmlNode(entry.get(), e);
        entries.push_back(std::move(entry));
    }
    // If two elements both carry PosId 3, the later one replaces and frees the earlier.
    for (std::unique_ptr<TqzOnlinePos> &entry : entries)
        AddPos(entry, true);
}
