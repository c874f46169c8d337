#include "AnsiCodePage.h"

#include <array>

namespace {

#include "AnsiCodePage936.inc"

constexpr int kTrailFirst = 0x40;
constexpr int kTrailCount = 191; // 0x40..0xFE
constexpr char kDefaultChar = '?';

char16_t decodePair(unsigned char lead, unsigned char trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < kTrailFirst || trail > 0xFE)
        return 0;
    return kDouble[(lead - 0x81) * kTrailCount + (trail - kTrailFirst)];
}

// Unicode (BMP) to GBK code: 0 = none, < 0x100 one byte, else lead << 8 | trail.
// Built once from the decoding table; where two codes decode to one character
// the first in code order wins, which is the one Windows writes.
const std::array<quint16, 0x10000> &encodeTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<quint16, 0x10000>>();
        t->fill(0);
        for (int b = 0; b < 0x80; ++b)
            (*t)[b] = quint16(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = kSingle[b - 0x80];
            if (u && !(*t)[u])
                (*t)[u] = quint16(b);
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = kTrailFirst; trail <= 0xFE; ++trail) {
                const char16_t u = decodePair(lead, trail);
                if (u && !(*t)[u])
                    (*t)[u] = quint16(lead << 8 | trail);
            }
        return t;
    }();
    return *table;
}

} // namespace

namespace AnsiCodePage {

QString toUnicode(const char *data, qsizetype size)
{
    QString out;
    out.reserve(size);
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(b));
        } else if (isLeadByte(b) && i + 1 < size) {
            const char16_t u = decodePair(b, p[i + 1]);
            if (u) {
                out.append(QChar(u));
                ++i;
            } else {
                out.append(QChar(kDefaultChar));
            }
        } else {
            const char16_t u = kSingle[b - 0x80];
            out.append(u ? QChar(u) : QChar(kDefaultChar));
        }
    }
    return out;
}

QByteArray fromUnicode(QStringView text)
{
    const auto &table = encodeTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append(kDefaultChar); // outside the BMP: GBK has no code
            ++i;
            continue;
        }
        const quint16 code = table[u];
        if (u == 0)
            out.append('\0');
        else if (!code)
            out.append(kDefaultChar);
        else if (code < 0x100)
            out.append(char(code));
        else {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        }
    }
    return out;
}

bool canEncode(QStringView text)
{
    const auto &table = encodeTable();
    for (QChar c : text)
        if (c.unicode() != 0 && !table[c.unicode()])
            return false;
    return true;
}

} // namespace AnsiCodePage
