#include "ROInternedName.h"

#include <cstring>

namespace {

// A small table per thread, each name in the slot its bytes hash to; a name
// that meets another in its slot takes the slot over. Longer names are
// rare and made every time.
constexpr int kSlots = 64;
constexpr qsizetype kMaxBytes = 48;

struct Slot
{
    qsizetype size = -1;
    char bytes[kMaxBytes] = {};
    QString text;
};

struct Table
{
    Slot entries[kSlots];
};

thread_local Table tNames;

// From the length and the first and last eight bytes: names that share
// both ends and length are rare, and a meeting only costs a slot.
quint32 hashOf(const char *p, qsizetype n)
{
    quint64 head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            head = head << 8 | quint8(p[i]);
    }
    quint64 h = (head ^ quint64(n)) * 0x9E3779B97F4A7C15ull;
    h = (h ^ tail) * 0xC2B2AE3D27D4EB4Full;
    return quint32(h >> 32);
}

bool isAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (quint8(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString ROInternedName(QByteArrayView utf8)
{
    const qsizetype n = utf8.size();
    if (n == 0 || n > kMaxBytes)
        return QString::fromUtf8(utf8);
    Slot &slot = tNames.entries[hashOf(utf8.data(), n) % kSlots];
    if (slot.size == n && std::memcmp(slot.bytes, utf8.data(), size_t(n)) == 0)
        return slot.text;
    slot.text = QString::fromUtf8(utf8);
    std::memcpy(slot.bytes, utf8.data(), size_t(n));
    slot.size = n;
    return slot.text;
}

// ASCII reads the same in Latin-1 and in UTF-8, so such a name shares the
// table; other Latin-1 characters are made every time.
QString ROInternedName(QLatin1StringView latin1)
{
    if (!isAscii(latin1.data(), latin1.size()))
        return QString(latin1);
    return ROInternedName(QByteArrayView(latin1.data(), latin1.size()));
}
