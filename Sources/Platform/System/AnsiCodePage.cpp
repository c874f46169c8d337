#include "AnsiCodePage.h"

#include <QtCore/QSysInfo>
#include <QtCore/QtEndian>

#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#include "AnsiCodePage936.inc"

constexpr unsigned kLeadFirst = 0x81;
constexpr unsigned kLeadCount = 0x7E; // 0x81..0xFE
constexpr unsigned kTrailFirst = 0x40;
constexpr unsigned kTrailCount = 191; // 0x40..0xFE
constexpr char kDefaultChar = '?';

char16_t decodePair(unsigned lead, unsigned trail)
{
    if (lead - kLeadFirst >= kLeadCount || trail - kTrailFirst >= kTrailCount)
        return 0;
    return kDouble[(lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst)];
}

// The characters of the two-byte codes by the code read as one number less
// 0x8100: a row of 256 for each lead byte, 0 where the second byte makes no
// code. One comparison of the number tells a lead byte, and the look-up
// needs no test of the second byte. The rows the Chinese characters use are
// about 20 KB of it.
const std::array<char16_t, kLeadCount * 256> &pairTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<char16_t, kLeadCount * 256>>();
        for (unsigned lead = kLeadFirst; lead < kLeadFirst + kLeadCount; ++lead)
            for (unsigned trail = 0; trail < 256; ++trail)
                (*t)[(lead - kLeadFirst) * 256 + trail] = decodePair(lead, trail);
        return t;
    }();
    return *table;
}

// Unicode (BMP) to the GBK bytes as they are written: the first byte in the
// low half and the second, if any, in the high half, so that a code of two
// bytes is one above 0xFF. A character without a code holds the default
// character. Built once from the decoding table; where two codes decode to
// one character the first in code order wins, which is the one Windows
// writes.
const std::array<quint16, 0x10000> &encodeTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<quint16, 0x10000>>();
        t->fill(0);
        for (unsigned b = 0; b < 0x80; ++b)
            (*t)[b] = quint16(b);
        for (unsigned b = 0x80; b < 0x100; ++b) {
            const char16_t u = kSingle[b - 0x80];
            if (u && !(*t)[u])
                (*t)[u] = quint16(b);
        }
        for (unsigned lead = kLeadFirst; lead < kLeadFirst + kLeadCount; ++lead)
            for (unsigned trail = kTrailFirst; trail < kTrailFirst + kTrailCount; ++trail) {
                const char16_t u = decodePair(lead, trail);
                if (u && !(*t)[u])
                    (*t)[u] = quint16(lead | trail << 8);
            }
        for (unsigned u = 1; u < 0x10000; ++u)
            if (!(*t)[u])
                (*t)[u] = quint16(kDefaultChar);
        return t;
    }();
    return *table;
}

} // namespace

namespace AnsiCodePage {

// Both directions write into a buffer of the largest size the result can
// have and cut it to length at the end: no per-character appends. A buffer
// that is large enough is written in place; cutting it keeps its room.
//
// Decoding goes a run at a time: a run of ASCII is widened 16 bytes at a
// time (as many of them taken as are ASCII), and two two-byte codes go out
// together without a decision per character. Where a run of one kind stops,
// and in the last bytes, it goes a character at a time.
void toUnicode(const char *data, qsizetype size, QString &out)
{
    const auto &pairs = pairTable();
    out.resize(size);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *w = begin;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *const end = p + size;
    constexpr unsigned kPairs = kLeadCount * 256;
    // Every byte read gives at most one character, so while 16 bytes are
    // left to read, 16 characters fit at w.
    while (end - p >= 16) {
        const unsigned b = p[0];
        if (b < 0x80) {
#if defined(__SSE2__)
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w + 8), _mm_unpackhi_epi8(bytes, zero));
            const int n = __builtin_ctz(unsigned(_mm_movemask_epi8(bytes)) | 0x10000u);
#else
            for (int k = 0; k < 16; ++k)
                w[k] = p[k];
            int n = 1;
            while (n < 16 && p[n] < 0x80)
                ++n;
#endif
            p += n;
            w += n;
            continue;
        }
        // The four bytes as one number, the first byte highest: the two
        // codes are its halves.
        quint32 four;
        std::memcpy(&four, p, 4);
        four = qFromBigEndian(four);
        const unsigned first = (four >> 16) - (kLeadFirst << 8);
        const unsigned second = (four & 0xFFFF) - (kLeadFirst << 8);
        if ((first < kPairs) & (second < kPairs)) {
            const char16_t u0 = pairs[first], u1 = pairs[second];
            if (u0 && u1) [[likely]] {
                // Both characters in one store, the first where w points.
                const quint32 two = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? u0 | quint32(u1) << 16
                                                                                    : u1 | quint32(u0) << 16;
                std::memcpy(w, &two, 4);
                p += 4;
                w += 2;
                continue;
            }
        }
        if (first < kPairs) {
            // A lead byte without a trail: the byte after it is read on its own.
            const char16_t u = pairs[first];
            *w++ = u ? u : char16_t(kDefaultChar);
            p += u ? 2 : 1;
            continue;
        }
        const char16_t u = kSingle[b - 0x80];
        *w++ = u ? u : char16_t(kDefaultChar);
        ++p;
    }
    for (; p < end; ++p) {
        const unsigned b = *p;
        if (b < 0x80) {
            *w++ = char16_t(b);
        } else if (p + 1 < end && b - kLeadFirst < kLeadCount && pairs[(b - kLeadFirst) * 256 + p[1]]) {
            *w++ = pairs[(b - kLeadFirst) * 256 + p[1]];
            ++p;
        } else {
            const char16_t u = kSingle[b - 0x80];
            *w++ = u ? u : char16_t(kDefaultChar);
        }
    }
    out.resize(w - begin);
}

QString toUnicode(const char *data, qsizetype size)
{
    QString out;
    toUnicode(data, size, out);
    return out;
}

// Every character writes two bytes, of which the second is kept only for a
// code of two: no decision per character but for surrogates, which are
// rare. Each character read gives at most two bytes, so the buffer always
// has the room.
void fromUnicode(QStringView text, QByteArray &out)
{
    const auto &table = encodeTable();
    out.resize(text.size() * 2);
    char *const begin = out.data();
    char *w = begin;
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t u = *p;
        if ((u & 0xF800) == 0xD800 && QChar::isHighSurrogate(u) && p + 1 < end && QChar::isLowSurrogate(p[1]))
            [[unlikely]] {
            *w++ = kDefaultChar; // outside the BMP: GBK has no code
            p += 2;
            continue;
        }
        const quint16 code = table[u];
        std::memcpy(w, &code, 2);
        w += code > 0xFF ? 2 : 1;
        ++p;
    }
    out.resize(w - begin);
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
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (table[u] == quint16(kDefaultChar) && u != kDefaultChar)
            return false;
    }
    return true;
}

} // namespace AnsiCodePage
