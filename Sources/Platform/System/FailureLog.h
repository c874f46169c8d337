#pragma once
// Failure lines of a server about its peers, held to a rate: of each kind of
// line about one peer the first LinesPerWindow of a minute are written, the
// rest only counted, and the count is written once that minute is over
// ("<peer>: 1234 more lines of <kind> in the last minute were not written").
// A peer that fails ten thousand calls a second so costs the log a few
// lines a minute, and a line about another peer, or of another kind, is
// never held back by it. Every line names its peer.
//
//     FailureLog::Write(lcServer(), peer, "refused frame",
//                       QStringLiteral("Refused a frame from %1: %2").arg(peer, reason));
//
// The counts of a minute that is over are written at the next line of the
// same peer and kind, or by Flush, which a server's housekeeping calls (it
// does something at most once a second).

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <functional>

namespace FailureLog {

inline constexpr int LinesPerWindow = 5;
inline constexpr qint64 WindowMs = 60000;
// Peers and kinds followed at once; beyond them the lines of new ones share
// one count.
inline constexpr int MaxTracked = 4096;

// Writes the line as a warning of the category (an info line with
// warning false) unless this minute's lines of the peer and kind are spent.
void Write(const QLoggingCategory &category, const QString &peer, const QString &kind, const QString &line,
           bool warning = true);

// Writes the counts of the minutes that are over.
void Flush();

// For tests: the clock (milliseconds) in place of the steady one, and the
// following forgotten. An empty function restores the steady clock.
void SetClockForTest(std::function<qint64()> clock);

} // namespace FailureLog
