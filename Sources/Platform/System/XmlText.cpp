/*
 * Converts between QDomDocument trees and XML text or bytes. For writing, a Writer walks the tree
 * recursively and escapes names and values to suit the encoding; XmlToBytes then encodes the
 * finished text as GBK or UTF-8. For reading, XmlFromBytes picks a decoder from the byte order
 * mark or the declared encoding, and XmlFromText builds the tree from the tokens of an
 * XmlLimitedReader. The name escapes exist in the text alone: escapedName writes them and
 * unescapedName decodes them, so the two have to change together.
 */
#include "XmlText.h"

#include "AnsiCodePage.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringConverter>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace XmlText {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("  ");

// ---- element names -------------------------------------------------------------

// Names are user texts too (a grid column's caption names its element), and
// a reader refuses a name that starts with a digit or holds brackets, '%',
// '~' or full-width punctuation: one such name would make the whole file
// unreadable. Every character outside a safe subset of the XML name rules
// (the subset Qt's reader accepts) is written as "_xHHHH_", its UTF-16 code
// in hexadecimal, and turned back on reading; an underscore that would read
// as the start of such an escape is itself escaped. In a GBK text a name
// character that GBK cannot hold is escaped as well, since a name cannot
// carry a character reference.
const QRegularExpression kEscapedChar(QStringLiteral("_x([0-9A-Fa-f]{4})_"));

bool isSafeNameChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_')
        return true;
    // A colon is not among these, so a name "a:b" is written as "a_x003A_b".
    if (u < 0x80)
        return !first && ((u >= u'0' && u <= u'9') || u == u'-' || u == u'.');
    // Callers pass one UTF-16 unit at a time, so a character beyond U+FFFF is escaped as two
    // units, one escape for each half.
    if (c.isSurrogate())
        return false;
    return first ? c.isLetter() : (c.isLetterOrNumber() || c.isMark());
}

QString escapedName(const QString &name, bool gbk)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The match is anchored at i, so an underscore counts when the escape begins right there.
        // The name "_x0041_" becomes "_x005F_x0041_": its first underscore is escaped, its last
        // one is kept.
        const bool startsEscape =
            c == u'_'
            && kEscapedChar.match(name, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                   .hasMatch();
        const bool keep = isSafeNameChar(c, i == 0) && !startsEscape
                          && !(gbk && c.unicode() >= 0x80 && !AnsiCodePage::canEncode(QStringView(name).mid(i, 1)));
        if (keep)
            out += c;
        else
            out += QStringLiteral("_x%1_").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return out;
}

QString unescapedName(const QString &name)
{
    if (!name.contains(QLatin1String("_x")))
        return name;
    QString out;
    qsizetype from = 0;
    // Decoded characters go straight to the output and are not scanned again, so "_x005F_x0041_"
    // gives "_x0041_" and not "A".
    for (QRegularExpressionMatchIterator it = kEscapedChar.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(name).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(name).mid(from);
    return out;
}

// ---- writing ------------------------------------------------------------------

class Writer
{
public:
    explicit Writer(bool gbk) : m_gbk(gbk) {}

    // Grows line by line as the tree is walked; textOf puts the declaration in it before the first
    // node.
    QString text;

    // Writes one node and, through element(), all below it. The tree's own "xml" instruction is
    // passed over because textOf has already written a declaration; a second one would make the
    // text malformed. CDATA sections come out as ordinary escaped text, and a document type is
    // dropped.
    void node(const QDomNode &n, int level)
    {
        if (n.isElement())
            element(n.toElement(), level);
        else if (n.isComment())
            line(level, QStringLiteral("<!--") + n.nodeValue() + QStringLiteral("-->"));
        else if (n.isProcessingInstruction() && n.nodeName() != QLatin1String("xml"))
            line(level, QStringLiteral("<?") + n.nodeName() + u' ' + n.nodeValue() + QStringLiteral("?>"));
        else if ((n.isText() || n.isCDATASection()) && !isBlank(n.nodeValue()))
            line(level, escaped(n.nodeValue(), false));
    }

private:
    bool m_gbk;

    static bool isBlank(const QString &s)
    {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
    }

    // Whether the character at i may stand in XML 1.0 text: no control
    // characters but tab and line ends, no lone surrogate, no U+FFFE/U+FFFF.
    static bool isXmlChar(const QString &s, qsizetype i)
    {
        const char16_t u = s.at(i).unicode();
        if (u < 0x20)
            return u == u'\t' || u == u'\n' || u == u'\r';
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // Each half of a surrogate pair is judged by its neighbour, which is why this takes the
        // string and an index rather than a character.
        if (QChar::isHighSurrogate(u))
            return i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        if (QChar::isLowSurrogate(u))
            return i > 0 && s.at(i - 1).isHighSurrogate();
        return true;
    }

    void line(int level, const QString &content)
    {
        text += kIndent.repeated(level) + content + kLineEnd;
    }

    // Escapes what XML requires; for a GBK text also what GBK cannot hold.
    QString escaped(const QString &s, bool attribute) const
    {
        QString out;
        out.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            switch (c.unicode()) {
            case u'&': out += QLatin1String("&amp;"); continue;
            case u'<': out += QLatin1String("&lt;"); continue;
            case u'>': out += QLatin1String("&gt;"); continue;
            // A reader turns a bare carriage return, or one before a line feed, into a line feed,
            // so it survives only as a reference. In an attribute, line feeds and tabs would
            // likewise be read as spaces, hence their references below.
            case u'\r': out += QLatin1String("&#13;"); continue;
            case u'"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); continue;
            case u'\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); continue;
            case u'\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); continue;
            default: break;
            }
            if (!isXmlChar(s, i)) {
                // XML cannot carry it, not even as a reference.
                out += u'?';
                continue;
            }
            // Runs after the isXmlChar check, so a high surrogate that gets here has its low half
            // behind it.
            if (m_gbk && c.unicode() >= 0x80) {
                char32_t code = c.unicode();
                qsizetype width = 1;
                if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                    code = QChar::surrogateToUcs4(c, s.at(i + 1));
                    width = 2;
                }
                const QStringView one = QStringView(s).mid(i, width);
                // A surrogate pair becomes one reference to the whole character: D83D DE00 is
                // U+1F600, written "&#128512;". References to the separate halves would be
                // malformed XML, so i also steps over the second half.
                if (width == 2 || !AnsiCodePage::canEncode(one)) {
                    out += QStringLiteral("&#%1;").arg(quint32(code));
                    i += width - 1;
                    continue;
                }
            }
            out += c;
        }
        return out;
    }

    void element(const QDomElement &e, int level)
    {
        const QString name = escapedName(e.tagName(), m_gbk);
        QString open = u'<' + name;
        const QDomNamedNodeMap attributes = e.attributes();
        QList<QDomAttr> sorted;
        for (int i = 0; i < attributes.count(); ++i)
            sorted << attributes.item(i).toAttr();
        // QDom keeps attributes in a hash without a dependable order; sorting by name makes the
        // same tree give the same text.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QDomAttr &a, const QDomAttr &b) { return a.name() < b.name(); });
        for (const QDomAttr &a : sorted)
            open += u' ' + a.name() + QStringLiteral("=\"") + escaped(a.value(), true) + u'"';

        // The first pass over the children picks the layout. Text alone must stay on the line of
        // its tags, since added line ends and indentation would become part of the value. Any
        // child element, comment or instruction puts the children on lines of their own.
        bool hasElements = false;
        QString textOnly;
        for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
            if (c.isText() || c.isCDATASection())
                textOnly += c.nodeValue();
            else if (c.isElement() || c.isComment() || c.isProcessingInstruction())
                hasElements = true;
        }
        if (!hasElements) {
            // Tests for empty, not blank: an element holding two spaces keeps them as its value,
            // as dropIndentation does on reading.
            if (textOnly.isEmpty())
                line(level, open + QStringLiteral("/>"));
            else
                line(level, open + u'>' + escaped(textOnly, false) + QStringLiteral("</") + name + u'>');
            return;
        }
        line(level, open + u'>');
        // Blank text among these children is left out by node(), because line() supplies the
        // indentation; writing both would add blank lines.
        for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
            node(c, level + 1);
        line(level, QStringLiteral("</") + name + u'>');
    }
};

// ---- reading ------------------------------------------------------------------

// Drops the text nodes that only indent the child elements of an element.
void dropIndentation(QDomElement &e)
{
    // Without a child element, blank text is the element's value and is kept.
    if (e.firstChildElement().isNull())
        return;
    for (QDomNode c = e.firstChild(); !c.isNull();) {
        // Taken before the removal, since a removed node no longer has a next sibling.
        const QDomNode next = c.nextSibling();
        if (c.isText() && c.nodeValue().trimmed().isEmpty())
            e.removeChild(c);
        c = next;
    }
}

[[noreturn]] void raiseParseError(qint64 line, qint64 column, const QString &reason)
{
    throw EXmlError(EXmlError::Kind::Malformed,
                    QStringLiteral("XML parse error at line %1, column %2: %3").arg(line).arg(column).arg(reason), line,
                    column);
}

// The encoding named by a declaration at the start of the text; empty when none.
QString encodingDeclaredIn(const QString &head)
{
    // [^>] keeps the search inside the declaration, so an encoding attribute of a later element is
    // not taken for it.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch m = declaration.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Decides for both directions whether bytes go through AnsiCodePage. Case and surrounding blanks
// do not matter: " gbk " matches.
bool IsGbkEncoding(const QString &encoding)
{
    static const QStringList names{QStringLiteral("GB2312"), QStringLiteral("GBK"), QStringLiteral("GB18030"),
                                   QStringLiteral("CP936"), QStringLiteral("MS936"), QStringLiteral("WINDOWS-936")};
    return names.contains(encoding.trimmed(), Qt::CaseInsensitive);
}

// Looks at direct children and returns the first match in document order, or a null element when
// there is none. The name is compared in its plain form, as the tree holds it.
QDomElement ChildElementNoCase(const QDomElement &parent, const QString &name)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return {};
}

namespace {

QString textOf(const QDomDocument &document, bool gbk, const QString &declaredEncoding)
{
    Writer w(gbk);
    w.text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(declaredEncoding) + kLineEnd;
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling())
        w.node(n, 0);
    return w.text;
}

} // namespace

// The result is still Unicode text. With a GBK name it already has escapes for what GBK lacks, so
// it can be encoded later without loss of those characters.
QString XmlToText(const QDomDocument &document, const QString &encoding)
{
    return textOf(document, IsGbkEncoding(encoding), encoding);
}

QByteArray XmlToBytes(const QDomDocument &document, const QString &encoding)
{
    return XmlToBytes(document, encoding, encoding);
}

// encoding sets the escapes and the bytes, declaredEncoding just the name in the declaration. The
// names IsGbkEncoding accepts give GBK bytes; all others give UTF-8.
QByteArray XmlToBytes(const QDomDocument &document, const QString &encoding, const QString &declaredEncoding)
{
    const bool gbk = IsGbkEncoding(encoding);
    const QString text = textOf(document, gbk, declaredEncoding);
    return gbk ? AnsiCodePage::fromUnicode(text) : text.toUtf8();
}

QByteArray XmlTextToBytes(const QString &text)
{
    // The text's own declaration picks the bytes, looked for in the first 200 characters; without
    // one it is UTF-8, XML's default. Nothing is escaped here.
    return IsGbkEncoding(encodingDeclaredIn(text.left(200))) ? AnsiCodePage::fromUnicode(text) : text.toUtf8();
}

QString DeclaredEncoding(const QByteArray &bytes)
{
    // The declaration is ASCII in every encoding the system reads by name.
    QByteArray head = bytes.left(200);
    // As Latin-1 the mark would become three characters before "<?xml", and the anchored pattern
    // would not match.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    return encodingDeclaredIn(QString::fromLatin1(head));
}

QDomDocument XmlFromText(const QString &text)
{
    QDomDocument document;
    XmlLimitedReader limited(text, MaxDepth);
    QXmlStreamReader &reader = limited.Stream();
    // The path from the root to the current element. A QDomElement is a handle to a shared node,
    // so a change through this list changes the document.
    QList<QDomElement> open;
    for (QXmlStreamReader::TokenType token; (token = limited.ReadNext()) != QXmlStreamReader::Invalid;) {
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // The limited reader has namespace processing off, so a prefix stays part of the name
            // and needs no declaration.
            QDomElement e = document.createElement(unescapedName(reader.qualifiedName().toString()));
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            if (open.isEmpty())
                document.appendChild(e);
            else
                open.last().appendChild(e);
            open << e;
            break;
        }
        case QXmlStreamReader::EndElement:
            // At the end tag all children are present, so whether blank text is indentation or a
            // value can now be decided.
            dropIndentation(open.last());
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // The text is read in pieces: a piece's end may cut a text in
            // two, which stays one text.
            if (!open.isEmpty()) {
                // Comments make no node, so "ab<!-- x -->cd" also joins into one text "abcd".
                // After a child element the last child is no text, and a new node starts.
                QDomNode last = open.last().lastChild();
                if (last.isText() && !last.isCDATASection())
                    last.toText().appendData(reader.text().toString());
                else
                    open.last().appendChild(document.createTextNode(reader.text().toString()));
            }
            break;
        default: // declaration, comments, processing instructions, DTD
            break;
        }
    }
    // Invalid ends the loop at the end of the text, at a limit and at malformed text alike. These
    // two checks tell them apart, so a partly built tree is not returned.
    if (!limited.Refusal().isEmpty())
        throw EXmlError(EXmlError::Kind::Refused, limited.Refusal());
    if (limited.Failed())
        raiseParseError(limited.ErrorLine(), limited.ErrorColumn(), limited.ErrorString());
    return document;
}

QDomDocument XmlFromBytes(const QByteArray &bytes)
{
    // A byte order mark outranks the declared encoding. The UTF-16 marks must also be handled
    // before DeclaredEncoding, whose pattern cannot match text with a zero byte beside each
    // letter.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return XmlFromText(QString::fromUtf8(bytes.mid(3)));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return XmlFromText(utf16(bytes.mid(2)));
    }
    const QString encoding = DeclaredEncoding(bytes);
    if (encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        || encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return XmlFromText(QString::fromUtf8(bytes));
    // Asked before Qt's decoder, so reading these names does not depend on the converters Qt was
    // built with.
    if (IsGbkEncoding(encoding))
        return XmlFromText(AnsiCodePage::toUnicode(bytes));
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        throw EXmlError(EXmlError::Kind::Encoding, QStringLiteral("Unsupported XML encoding: %1").arg(encoding), 0, 0,
                        encoding);
    return XmlFromText(decoder(bytes));
}

} // namespace XmlText
