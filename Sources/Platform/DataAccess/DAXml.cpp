/*
 * Turns XML from memory or from a file into a DOM document and reads typed attributes and child
 * elements out of it. Both ways in end in one local parse function, which turns a parser failure
 * into an EDAException; text in memory first runs through a depth-limited reader. The attribute
 * readers share one rule: a missing attribute gives the default, while one that is present but
 * unreadable raises and names the element.
 */
#include "DAXml_p.h"

#include "DAError.h"
#include "XmlLimitedReader.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

namespace DAXml {

namespace {

// One of bytes and text has to be given: bytes win when both are, and text is dereferenced
// unchecked when bytes is null.
QDomDocument parse(const QByteArray *bytes, const QString *text, const QString &what, const QString &source)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    const bool ok = bytes ? doc.setContent(*bytes, &message, &line, &column)
                          : doc.setContent(*text, &message, &line, &column);
    if (!ok)
        throw EDAException(QStringLiteral("Cannot read the %1%2: %3 (line %4, column %5)")
                               .arg(what, source, message)
                               .arg(line)
                               .arg(column));
    return doc;
}

} // namespace

QDomDocument Parse(const QString &xml, const QString &what)
{
    XmlLimitedReader check(xml, MaxDepth);
    // The tokens themselves are not used; the loop only drives the reader until it ends or
    // refuses.
    while (check.ReadNext() != QXmlStreamReader::Invalid) {
    }
    if (!check.Refusal().isEmpty())
        throw EDAException(QStringLiteral("Cannot read the %1: %2").arg(what, check.Refusal()));
    return parse(nullptr, &xml, what, QString());
}

// The DOM parser nests as deep as the text does, and a document nested a
// hundred thousand deep costs it many seconds: the limited reader keeps
// only a counter and stops at the first element too deep.
bool NestsDeeperThan(const QString &xml, int maxDepth)
{
    XmlLimitedReader reader(xml, maxDepth);
    while (reader.ReadNext() != QXmlStreamReader::Invalid) {
    }
    return reader.Depth() > maxDepth;
}

QDomDocument ParseFile(const QString &fileName, const QString &what)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDAException(QStringLiteral("Cannot open the %1 file %2: %3").arg(what, fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    return parse(&bytes, nullptr, what, QStringLiteral(" file ") + fileName);
}

bool BoolText(const QString &text, bool *ok)
{
    // Case and outer blanks do not count, so " Yes " is true. Any other text, the empty one
    // included, clears ok.
    const QString t = text.trimmed().toLower();
    *ok = true;
    if (t == u"true" || t == u"1" || t == u"yes")
        return true;
    if (t == u"false" || t == u"0" || t == u"no")
        return false;
    *ok = false;
    return false;
}

bool Bool(const QDomElement &e, const QString &name, bool defaultValue)
{
    if (!e.hasAttribute(name))
        return defaultValue;
    bool ok = false;
    const bool v = BoolText(e.attribute(name), &ok);
    if (!ok)
        throw EDAException(QStringLiteral("Attribute %1 of <%2> is not true or false: '%3'")
                               .arg(name, e.tagName(), e.attribute(name)));
    return v;
}

int Int(const QDomElement &e, const QString &name, int defaultValue)
{
    if (!e.hasAttribute(name))
        return defaultValue;
    bool ok = false;
    const int v = e.attribute(name).trimmed().toInt(&ok);
    // An empty value fails in toInt and a negative one is refused as well: " 12 " gives 12, "-5"
    // raises.
    if (!ok || v < 0)
        throw EDAException(QStringLiteral("Attribute %1 of <%2> is not a number: '%3'")
                               .arg(name, e.tagName(), e.attribute(name)));
    return v;
}

TDADataType Type(const QDomElement &e, const QString &name)
{
    if (!e.hasAttribute(name))
        return TDADataType::Unknown;
    // A caller that receives Unknown knows the attribute was missing, because a name that maps to
    // Unknown raises.
    const TDADataType t = TDADataTypeFromName(e.attribute(name).trimmed());
    if (t == TDADataType::Unknown)
        throw EDAException(QStringLiteral("Unknown data type '%1' in <%2 Name=\"%3\">")
                               .arg(e.attribute(name), e.tagName(), e.attribute(QStringLiteral("Name"))));
    return t;
}

QList<QDomElement> Children(const QDomElement &parent, const QString &tagName)
{
    QList<QDomElement> list;
    // The walk stays on one level, so deeper elements of the same name are not listed.
    for (QDomElement e = parent.firstChildElement(tagName); !e.isNull(); e = e.nextSiblingElement(tagName))
        list << e;
    return list;
}

QString ChildText(const QDomElement &parent, const QString &tagName)
{
    return parent.firstChildElement(tagName).text();
}

} // namespace DAXml
