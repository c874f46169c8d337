#pragma once
// XML texts as the class library's XML document writes and reads them: the
// system's messages, lists and files under Config/ (through qzXml) and the
// report engine's templates. The tree is a QDomDocument; this unit turns it
// into the exact text written and reads such texts back.
//
// Written form:
//   <?xml version="1.0" encoding="GB2312"?>
//   <Root Attr="1">
//     <Child>text</Child>
//     <Empty/>
//   </Root>
// one element per line, CR LF after every line (the last one too), two blanks
// of indentation per level, an element holding only text on one line, an
// element with neither text nor children as "<Name/>", attributes in the
// order of their names. Text escapes &, < and > (and CR as "&#13;", which a
// reader would otherwise turn into a line feed); attribute values also escape
// '"', tab and line ends. In a text declared "GB2312" a character that GBK
// cannot hold is written as a character reference, so the bytes lose nothing.
// Element names may be user texts (a grid column's caption): a character
// that a reader would refuse in a name (a leading digit, '~', brackets, '%',
// full-width punctuation; in a GBK text also what GBK cannot hold) is
// written as "_xHHHH_", its UTF-16 code, and decoded again on reading, so
// "折扣率(%)" is written <折扣率_x0028__x0025__x0029_>.

#include "XmlLimitedReader.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

#include <stdexcept>

namespace XmlText {

// A text that cannot be read; what() is the reason in UTF-8. Why: not
// well-formed (where: line and column from 1), beyond the reader's limits
// (XmlLimitedReader's refusal), or of an encoding not read (its name in
// Encoding()).
class EXmlError : public std::runtime_error
{
public:
    enum class Kind { Malformed, Refused, Encoding };
    EXmlError(Kind kind, const QString &message, qint64 line = 0, qint64 column = 0, const QString &encoding = {})
        : std::runtime_error(message.toStdString()), m_kind(kind), m_line(line), m_column(column), m_encoding(encoding)
    {
    }
    Kind Why() const { return m_kind; }
    qint64 Line() const { return m_line; }
    qint64 Column() const { return m_column; }
    const QString &Encoding() const { return m_encoding; }

private:
    Kind m_kind;
    qint64 m_line, m_column;
    QString m_encoding;
};

// The encodings the system declares.
inline const QString EncodingGB2312 = QStringLiteral("GB2312");
inline const QString EncodingUTF8 = QStringLiteral("UTF-8");

// The document's text as written above, with its declaration naming the
// encoding.
QString XmlToText(const QDomDocument &document, const QString &encoding = EncodingGB2312);

// The same text in the bytes of the encoding: GBK for "GB2312" (and "GBK",
// "GB18030", "CP936"), UTF-8 for "UTF-8".
QByteArray XmlToBytes(const QDomDocument &document, const QString &encoding = EncodingGB2312);

// The same in the bytes of the encoding, with a declaration that names
// another: some files of the system declare "windows-1252" and hold GBK
// bytes. Read them back by decoding the bytes as their writer did
// (AnsiCodePage::toUnicode, then XmlFromText), not by their declaration.
QByteArray XmlToBytes(const QDomDocument &document, const QString &encoding, const QString &declaredEncoding);

// A text made by XmlToText (or read from anywhere) in the bytes its own
// declaration names; UTF-8 when it declares none.
QByteArray XmlTextToBytes(const QString &text);

// What a text may hold at most (XmlLimitedReader's limits). Every XML
// text, a client's above all, is read by XmlFromText, which stops at the
// first step beyond a limit: a text nested a million deep is refused after
// MaxDepth elements, not parsed for minutes (nor its tree torn down through
// a million frames).
inline constexpr int MaxDepth = XmlLimitedReader::MaxDepth;

// Parses a text. The declared encoding is not looked at: the text is decoded
// already. Raises "XML parse error at line L, column C: <reason>" for
// malformed text (an empty text included), and "XML 文本…，不予处理！" for
// one beyond a limit above (before reading it when it is too long). Text
// that only indents elements is dropped; the text of an element without
// child elements is kept exactly, blanks included.
QDomDocument XmlFromText(const QString &text);

// Parses bytes: a byte-order mark decides the encoding; otherwise the
// declaration: the GBK names above decode as GBK, "UTF-8" or none as UTF-8,
// another name through its Qt decoder. Raises like XmlFromText, or
// "Unsupported XML encoding: <name>".
QDomDocument XmlFromBytes(const QByteArray &bytes);

// The encoding named by the declaration at the start of the bytes; empty when
// there is none.
QString DeclaredEncoding(const QByteArray &bytes);

// Whether an encoding name stands for the system's GBK code page.
bool IsGbkEncoding(const QString &encoding);

// The first child element of parent whose name matches regardless of case
// (the configuration files are edited by hand); a null element when none.
QDomElement ChildElementNoCase(const QDomElement &parent, const QString &name);

} // namespace XmlText
