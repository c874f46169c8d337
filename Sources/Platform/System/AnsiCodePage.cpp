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

// Both directions write into a buffer of the largest size the result can
// have and cut it to length at the end: no per-character appends. A buffer
// that is large enough is written in place; cutting it keeps its room.
void toUnicode(const char *data, qsizetype size, QString &out)
{
    out.resize(size);
    char16_t *w = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *w++ = b;
        } else if (isLeadByte(b) && i + 1 < size) {
            const char16_t u = decodePair(b, p[i + 1]);
            if (u) {
                *w++ = u;
                ++i;
            } else {
                *w++ = kDefaultChar;
            }
        } else {
            const char16_t u = kSingle[b - 0x80];
            *w++ = u ? u : char16_t(kDefaultChar);
        }
    }
    out.resize(w - reinterpret_cast<const char16_t *>(out.constData()));
}

QString toUnicode(const char *data, qsizetype size)
{
    QString out;
    toUnicode(data, size, out);
    return out;
}

void fromUnicode(QStringView text, QByteArray &out)
{
    const auto &table = encodeTable();
    out.resize(text.size() * 2);
    char *w = out.data();
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            *w++ = kDefaultChar; // outside the BMP: GBK has no code
            ++i;
            continue;
        }
        const quint16 code = table[u];
        if (u == 0) {
            *w++ = '\0';
        } else if (!code) {
            *w++ = kDefaultChar;
        } else if (code < 0x100) {
            *w++ = char(code);
        } else {
            *w++ = char(code >> 8);
            *w++ = char(code & 0xFF);
        }
    }
    out.resize(w - out.constData());
}

QByteArray fromUnicode(QStringView text)
{
    QByteArray out;
    fromUnicode(text, out);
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
