#pragma once
// The one way a text from outside is read as XML: a stream reader fed the
// text a piece at a time, held to limits of nesting, elements, attributes
// of an element and length. It stops at the first step beyond a limit, so
// a text nested a million deep costs the reading of its first MaxDepth
// elements, not of the whole text (nor a tree torn down through a million
// frames), and an element with a million attributes the reading of its
// first MaxAttributes (the stream reader's check for duplicates costs the
// square of an element's attributes: each piece is looked over for them
// before the reader gets it).
//
//     XmlLimitedReader reader(text);
//     while (reader.ReadNext() != QXmlStreamReader::Invalid) { ... reader.Stream() ... }
//     if (!reader.Refusal().isEmpty()) ...   // beyond a limit
//     else if (reader.Failed()) ...            // malformed: ErrorString(), ErrorLine() ...
//
// The declared encoding is not looked at: the text is decoded already.

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

class XmlLimitedReader
{
public:
    // The limits of every text read so (elements under the root count
    // from 2).
    static constexpr int MaxDepth = 64;
    static constexpr qsizetype MaxTextSize = 16 * 1024 * 1024; // characters
    static constexpr int MaxElements = 1000000;
    static constexpr int MaxAttributes = 1000; // of one element

    explicit XmlLimitedReader(const QString &text, int maxDepth = MaxDepth);

    // The next token; Invalid at the end of the text, for malformed text
    // (Failed()) and beyond a limit (Refusal() not empty).
    QXmlStreamReader::TokenType ReadNext();
    // The token's details; its error state is not the text's (Failed).
    QXmlStreamReader &Stream() { return m_reader; }
    bool Failed() const { return !m_error.isEmpty(); }
    const QString &ErrorString() const { return m_error; }
    qint64 ErrorLine() const { return m_errorLine; }
    qint64 ErrorColumn() const { return m_errorColumn; }
    // The elements open now.
    int Depth() const { return m_depth; }
    // Why the text was refused beyond a limit; empty otherwise.
    const QString &Refusal() const { return m_refusal; }

private:
    void feed();
    // Looks the text over up to end for an element with too many
    // attributes; false (with the refusal) when one is there.
    bool checkAttributes(qsizetype end);
    QXmlStreamReader::TokenType ended();

    const QString &m_text;
    const int m_maxDepth;
    QXmlStreamReader m_reader;
    qsizetype m_fed = 0;
    int m_depth = 0;
    int m_elements = 0;
    bool m_pendingEnd = false;
    bool m_done = false;
    qint64 m_rootEnd = -1; // where the root element's end tag ends
    // How far the text has been looked over for attributes, and where that
    // stopped: in character data, a tag (its attributes so far, where it
    // began), a quoted value, a comment, a CDATA section, a processing
    // instruction or a declaration.
    enum class Scan { Text, Tag, Quoted, Comment, CData, Instruction, Declaration };
    qsizetype m_scanned = 0;
    Scan m_scan = Scan::Text;
    QChar m_quote;
    int m_attributes = 0;
    qint64 m_line = 1, m_lineStart = 0, m_tagLine = 0, m_tagColumn = 0;
    QString m_refusal;
    QString m_error;
    qint64 m_errorLine = 0;
    qint64 m_errorColumn = 0;
};
