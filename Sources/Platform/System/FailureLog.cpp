/*
 * Counts log lines per peer and kind under one mutex and writes them after releasing it. Write
 * finds or creates the tally, restarts it when its window is over, and decides whether the line
 * goes out or is only counted. Flush reports and removes the tallies whose window has passed. Both
 * work on one process-wide state.
 */
#include "FailureLog.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace FailureLog {

namespace {

struct Tally
{
    // A window starts with the line that opens it, not on a full minute.
    qint64 windowStart = 0;
    int written = 0;
    qint64 held = 0;
    // Points at the category given to Write, which must outlive the tally because Flush logs
    // through it later.
    const QLoggingCategory *category = nullptr;
    bool warning = true;
};

struct State
{
    QMutex lock;
    QHash<QString, Tally> tallies; // peer '\n' kind
    std::function<qint64()> clock;
    qint64 lastFlush = 0;
};

State &failureLogState()
{
    // Never freed: servers' threads may log while the process ends.
    static State *const state = new State;
    return *state;
}

// Called with the state's lock held, which guards the clock; a test clock must therefore not call
// back into Write or Flush.
qint64 failureLogNow(const State &s)
{
    if (s.clock)
        return s.clock();
    static QElapsedTimer *const started = [] {
        auto *t = new QElapsedTimer;
        t->start();
        return t;
    }();
    return started->elapsed();
}

void emitLine(const QLoggingCategory &category, bool warning, const QString &line)
{
    // The text goes through "%s", so percent signs in it are not read as a format.
    if (warning) {
        if (category.isWarningEnabled())
            QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning("%s", qUtf8Printable(line));
    } else if (category.isInfoEnabled()) {
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info("%s", qUtf8Printable(line));
    }
}

QString heldText(const QString &key, qint64 held)
{
    const qsizetype cut = key.indexOf(u'\n');
    return QStringLiteral("%1: %2 more lines of %3 in the last minute were not written")
        .arg(key.left(cut))
        .arg(held)
        .arg(key.mid(cut + 1));
}

} // namespace

void Write(const QLoggingCategory &category, const QString &peer, const QString &kind, const QString &line,
           bool warning)
{
    State &s = failureLogState();
    QString summary;
    bool write = false;
    {
        QMutexLocker locker(&s.lock);
        const qint64 now = failureLogNow(s);
        QString key = (peer.isEmpty() ? QStringLiteral("(unknown peer)") : peer) + u'\n' + kind;
        auto it = s.tallies.find(key);
        if (it == s.tallies.end()) {
            if (s.tallies.size() >= MaxTracked) {
                // In a full table new peers share one tally per kind, so it can still grow by one
                // entry for each new kind.
                key = QStringLiteral("(other peers)\n") + kind;
                it = s.tallies.find(key);
            }
            if (it == s.tallies.end())
                it = s.tallies.insert(key, Tally{now, 0, 0, &category, warning});
        }
        Tally &t = *it;
        if (now - t.windowStart >= WindowMs) {
            if (t.held > 0)
                summary = heldText(key, t.held);
            // The line at hand opens the new window and is the first one written in it.
            t = Tally{now, 0, 0, &category, warning};
        }
        if (t.written < LinesPerWindow) {
            ++t.written;
            write = true;
        } else {
            ++t.held;
        }
    }
    // Outside the lock, since the mutex is not recursive and a message handler that itself calls
    // Write would deadlock. The old window's count comes before the new line.
    if (!summary.isEmpty())
        emitLine(category, warning, summary);
    if (write)
        emitLine(category, warning, line);
}

void Flush()
{
    State &s = failureLogState();
    struct Held
    {
        const QLoggingCategory *category;
        bool warning;
        QString text;
    };
    QList<Held> lines;
    {
        QMutexLocker locker(&s.lock);
        const qint64 now = failureLogNow(s);
        // A lastFlush of 0 means no flush yet, so the first call is not put off.
        if (now - s.lastFlush < 1000 && s.lastFlush != 0)
            return;
        s.lastFlush = now;
        for (auto it = s.tallies.begin(); it != s.tallies.end();) {
            if (now - it->windowStart < WindowMs) {
                ++it;
                continue;
            }
            if (it->held > 0)
                lines.append({it->category, it->warning, heldText(it.key(), it->held)});
            // Removing finished tallies, even those with nothing held, makes room again under
            // MaxTracked.
            it = s.tallies.erase(it);
        }
    }
    for (const Held &h : lines)
        emitLine(*h.category, h.warning, h.text);
}

void SetClockForTest(std::function<qint64()> clock)
{
    State &s = failureLogState();
    QMutexLocker locker(&s.lock);
    s.clock = std::move(clock);
    // Window starts taken from the old clock cannot be compared with times of the new one.
    s.tallies.clear();
    s.lastFlush = 0;
}

} // namespace FailureLog
