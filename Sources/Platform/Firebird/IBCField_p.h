#pragma once
// Private to the Firebird layer: what a result column knows of itself, and
// the character sets its text comes in.

#include "IBCField.h"
#include "IBCQuery.h"

#include "AnsiCodePage.h"

#include <QtCore/QString>

namespace IBCInternal {

// Character set ids of the engine.
constexpr unsigned csNone = 0;
constexpr unsigned csOctets = 1;
constexpr unsigned csUnicodeFss = 3;
constexpr unsigned csUtf8 = 4;
constexpr unsigned csGbk = 67;

inline unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case csUtf8: return 4;
    case csUnicodeFss: return 3;
    default: return 1;
    }
}

inline bool isBinaryCharSet(unsigned charSet)
{
    return charSet == csOctets;
}

// Text of a column: the connection's UTF-8, or GBK bytes of an OCTETS one,
// which a GBK column read as stored is too (IBCQuery.cpp).
inline QString decodeText(const char *data, int size, unsigned charSet)
{
    if (isBinaryCharSet(charSet))
        return AnsiCodePage::toUnicode(data, size);
    return QString::fromUtf8(data, size);
}

} // namespace IBCInternal

struct TIBCField::Data
{
    TIBCQuery::Private *q = nullptr;
    unsigned index = 0;
    QString alias, origin, relation;
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    // The character set and length of the value in the fetched row: those
    // described, or OCTETS where a GBK column is read as stored.
    unsigned rowCharSet = 0;
    unsigned rowLength = 0;
    bool nullable = true;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    TIBCFieldType dataType = TIBCFieldType::Unknown;

    const unsigned char *raw() const;
    bool isNull() const;
    qint64 integer() const;
    TIBCDecimal decimal() const;
    QString text() const;
    // UTF-8 of a VARCHAR read as stored GBK, converted into buffers kept
    // for the next row.
    QByteArrayView utf8OfGbk(const char *data, int size) const;
    mutable QString decoded;
    mutable QByteArray utf8;
    // The day and the time of a TIMESTAMP or DATE; false for other types.
    bool dateParts(qint64 *julianDay, int *msecs) const;
};
