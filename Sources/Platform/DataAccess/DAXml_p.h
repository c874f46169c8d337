#pragma once
// Reading the data-access layer's XML documents (schemas, dictionaries,
// connection definitions).

#include "DATypes.h"
#include "XmlLimitedReader.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace DAXml {

// The deepest nesting a text may have (every reader's limit): the
// where-clause's own limit of 32 brackets with the elements around them,
// and more than any schema or definition needs.
inline constexpr int MaxDepth = XmlLimitedReader::MaxDepth;

// The document of a text or a file; raises EDAException with the parser's
// message, line and column, naming `what` ("schema", ...). A text nested
// deeper than MaxDepth is refused before it is parsed.
QDomDocument Parse(const QString &xml, const QString &what);
// Whether the elements of a text nest deeper than maxDepth (the root is at
// depth 1); reads only as far as the first element that does. For texts
// from outside, before they are parsed.
bool NestsDeeperThan(const QString &xml, int maxDepth);
QDomDocument ParseFile(const QString &fileName, const QString &what);

// Attributes: a missing one gives the default; a bad one raises.
bool Bool(const QDomElement &e, const QString &name, bool defaultValue);
int Int(const QDomElement &e, const QString &name, int defaultValue);
TDADataType Type(const QDomElement &e, const QString &name = QStringLiteral("Type"));
bool BoolText(const QString &text, bool *ok);

// The child elements of a given tag name, in document order.
QList<QDomElement> Children(const QDomElement &parent, const QString &tagName);
// The text of the first child element of that name; empty when none.
QString ChildText(const QDomElement &parent, const QString &tagName);

} // namespace DAXml
