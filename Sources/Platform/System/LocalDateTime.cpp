#include "LocalDateTime.h"

#include <array>
#include <atomic>

// A local QDateTime makes Qt call tzset(), and glibc then checks the zone
// file on disk unless TZ is set: a stat() for every value a query or a data
// stream converts. The zone's offset changes only at a transition, and
// transitions fall on whole quarter hours, so the offset of each quarter
// hour met is learnt once (from Qt's own local time at its first and last
// millisecond) and kept in a small table without locks. A quarter hour that
// holds a transition is left to Qt each time.

namespace {

constexpr qint64 kQuarterMs = 15 * 60 * 1000;
constexpr qint64 kQuartersPerDay = 96;

// One slot: the quarter's number + 1 in the low 32 bits, its offset in
// seconds in the high ones; 0 is empty. One atomic word, so that a reader
// never sees a quarter with another's offset.
std::array<std::atomic<quint64>, 4096> gOffsets;

bool quarterOffset(qint64 quarter, QDate date, int minuteOfDay, int *offset)
{
    std::atomic<quint64> &slot = gOffsets[size_t(quarter) % gOffsets.size()];
    const quint64 seen = slot.load(std::memory_order_relaxed);
    if (seen != 0 && quint32(seen) == quint32(quarter + 1)) {
        *offset = qint32(seen >> 32);
        return true;
    }
    // A quarter that a transition skips or splits is not learnt.
    const QTime from(minuteOfDay / 60, minuteOfDay % 60), to(minuteOfDay / 60, minuteOfDay % 60 + 14, 59, 999);
    const QDateTime first(date, from), last(date, to);
    if (!first.isValid() || !last.isValid() || first.time() != from || last.time() != to
        || first.offsetFromUtc() != last.offsetFromUtc())
        return false;
    *offset = first.offsetFromUtc();
    slot.store(quint64(quint32(quarter + 1)) | quint64(quint32(*offset)) << 32, std::memory_order_relaxed);
    return true;
}

} // namespace

QDateTime LocalDateTime(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time);
    const int minuteOfDay = time.msecsSinceStartOfDay() / int(kQuarterMs) * 15;
    const qint64 quarter = date.toJulianDay() * kQuartersPerDay + minuteOfDay / 15;
    int offset = 0;
    if (quarter < 0 || quarter >= (qint64(1) << 32) - 1 || !quarterOffset(quarter, date, minuteOfDay, &offset))
        return QDateTime(date, time);
    return offset == 0 ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, Qt::OffsetFromUTC, offset);
}
