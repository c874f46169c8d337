/*
 * Derives the XML for clients by filtering the list's own XML, and finds each profile's shared
 * list through a registry keyed by profile name.
 */
#include "qzServerOnlinePos.h"

#include "qzProfileRegistry_p.h"
#include "qzXml.h"

#include <QtXml/QDomDocument>

QString TqzServerOnlinePosList::ClientXML() const
{
    // Works on a document parsed from the text, so the list itself keeps its session ids.
    QDomDocument document = qzXml::XmlFromText(ToXML());
    const QDomElement root = document.documentElement();
    for (QDomElement entry = root.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        const QDomElement session = entry.firstChildElement(QStringLiteral("SessionId"));
        // Only a child of the entry is detached, so the loop can still step to the entry's next
        // sibling.
        if (!session.isNull())
            entry.removeChild(session);
    }
    return qzXml::XmlToText(document);
}

TqzServerOnlinePosList &PosList(const QString &profileName)
{
    using Registry = qzServerCoreInternal::TqzProfileRegistry<TqzServerOnlinePosList>;
    // The lambda holds the name by reference, so it must not be kept beyond this call.
    return Registry::Instance().FindOrMake(
        profileName, [&] { return std::make_unique<TqzServerOnlinePosList>(profileName); });
}
