#include "XmlLimitedReader.h"

namespace {

// What the reader is given at a time.
constexpr qsizetype kXmlPiece = 64 * 1024;

} // namespace

XmlLimitedReader::XmlLimitedReader(const QString &text, int maxDepth) : m_text(text), m_maxDepth(maxDepth)
{
    m_reader.setNamespaceProcessing(false);
    if (text.size() > MaxTextSize)
        m_refusal = QStringLiteral("XML 文本有%1个字符，超过%2个字符的上限，不予处理！").arg(text.size()).arg(MaxTextSize);
    else
        feed();
}

void XmlLimitedReader::feed()
{
    qsizetype end = qMin(m_text.size(), m_fed + kXmlPiece);
    // A pair of surrogates stays together.
    if (end < m_text.size() && end > m_fed && m_text.at(end - 1).isHighSurrogate())
        --end;
    if (!checkAttributes(end))
        return;
    m_reader.addData(m_text.mid(m_fed, end - m_fed));
    m_fed = end;
}

// One pass over the text, in step with the pieces: an attribute is an "="
// in a tag outside a quoted value. Comments, CDATA sections, processing
// instructions and declarations hold none. A text the stream reader will
// find malformed may be counted wrongly here; it is refused either way.
bool XmlLimitedReader::checkAttributes(qsizetype end)
{
    const QChar *text = m_text.constData();
    const qsizetype size = m_text.size();
    const auto startsWith = [&](qsizetype at, QLatin1StringView what) {
        return at + what.size() <= size && QStringView(text + at, what.size()) == what;
    };
    qsizetype i = m_scanned;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++m_line;
            m_lineStart = i + 1;
        }
        switch (m_scan) {
        case Scan::Text:
            if (c != u'<')
                break;
            if (startsWith(i, QLatin1StringView("<!--"))) {
                m_scan = Scan::Comment;
                i += 3;
            } else if (startsWith(i, QLatin1StringView("<![CDATA["))) {
                m_scan = Scan::CData;
                i += 8;
            } else if (startsWith(i, QLatin1StringView("<?"))) {
                m_scan = Scan::Instruction;
                ++i;
            } else if (startsWith(i, QLatin1StringView("<!"))) {
                m_scan = Scan::Declaration;
            } else {
                m_scan = Scan::Tag;
                m_attributes = 0;
                m_tagLine = m_line;
                m_tagColumn = i - m_lineStart + 1;
            }
            break;
        case Scan::Tag:
            if (c == u'"' || c == u'\'') {
                m_scan = Scan::Quoted;
                m_quote = c;
            } else if (c == u'>') {
                m_scan = Scan::Text;
            } else if (c == u'=' && ++m_attributes > MaxAttributes) {
                m_refusal = QStringLiteral("XML 文本的一个元素有超过%1个属性（第%2行第%3列），不予处理！")
                                .arg(MaxAttributes)
                                .arg(m_tagLine)
                                .arg(m_tagColumn);
                m_scanned = i;
                return false;
            }
            break;
        case Scan::Quoted:
            if (c == m_quote)
                m_scan = Scan::Tag;
            break;
        case Scan::Comment:
            if (c == u'-' && startsWith(i, QLatin1StringView("-->"))) {
                m_scan = Scan::Text;
                i += 2;
            }
            break;
        case Scan::CData:
            if (c == u']' && startsWith(i, QLatin1StringView("]]>"))) {
                m_scan = Scan::Text;
                i += 2;
            }
            break;
        case Scan::Instruction:
            if (c == u'?' && startsWith(i, QLatin1StringView("?>"))) {
                m_scan = Scan::Text;
                ++i;
            }
            break;
        case Scan::Declaration:
            if (c == u'>')
                m_scan = Scan::Text;
            break;
        }
    }
    // A marker read past the piece's end is taken whole; the next piece
    // goes on after it.
    m_scanned = i;
    return true;
}

// The reader stopped. Fed in pieces, it cannot know that the last piece
// was the last: after the root element it waits for more and calls the end
// premature. Then what follows the root is checked on its own: blanks,
// comments and processing instructions end the document well.
QXmlStreamReader::TokenType XmlLimitedReader::ended()
{
    m_done = true;
    if (!m_reader.hasError())
        return QXmlStreamReader::Invalid;
    const bool waitsForMore = m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && m_rootEnd >= 0;
    if (waitsForMore) {
        const QStringView rest = QStringView(m_text).mid(m_rootEnd);
        if (rest.trimmed().isEmpty())
            return QXmlStreamReader::Invalid;
        QXmlStreamReader tail(QStringLiteral("<r/>") + rest.toString());
        while (!tail.atEnd())
            tail.readNext();
        if (!tail.hasError())
            return QXmlStreamReader::Invalid;
        m_error = tail.errorString();
    } else {
        m_error = m_reader.errorString();
    }
    m_errorLine = m_reader.lineNumber();
    m_errorColumn = m_reader.columnNumber();
    return QXmlStreamReader::Invalid;
}

QXmlStreamReader::TokenType XmlLimitedReader::ReadNext()
{
    if (!m_refusal.isEmpty() || m_done)
        return QXmlStreamReader::Invalid;
    if (m_pendingEnd) {
        m_pendingEnd = false;
        --m_depth;
    }
    for (;;) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // The piece is read: the next one, if there is more.
            if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && m_fed < m_text.size()) {
                feed();
                if (!m_refusal.isEmpty())
                    return QXmlStreamReader::Invalid;
                continue;
            }
            return ended();
        }
        if (token == QXmlStreamReader::EndDocument)
            return ended();
        if (token == QXmlStreamReader::StartElement) {
            if (++m_depth > m_maxDepth) {
                m_refusal = QStringLiteral("XML 文本的元素嵌套超过%1层（第%2行第%3列），不予处理！")
                                .arg(m_maxDepth)
                                .arg(m_reader.lineNumber())
                                .arg(m_reader.columnNumber());
                return QXmlStreamReader::Invalid;
            }
            if (++m_elements > MaxElements) {
                m_refusal = QStringLiteral("XML 文本的元素超过%1个，不予处理！").arg(MaxElements);
                return QXmlStreamReader::Invalid;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            m_pendingEnd = true; // the element counts until its end is handed out
            if (m_depth == 1)
                m_rootEnd = m_reader.characterOffset();
        }
        return token;
    }
}
