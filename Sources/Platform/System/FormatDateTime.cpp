/*
 * Walks the picture from left to right and at each position takes a quoted run, a date-time part
 * or one literal character, appending its text. Parts come from an ordered table that pairs each
 * spelling with the function that writes it.
 */
#include "FormatDateTime.h"

namespace {

// The date-time parts a picture names, longest spelling first so that
// "yyyy" is never read as "yy" twice.
struct PictureToken
{
    const char *spelling;
    QString (*write)(const QDateTime &value);
};

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The first match wins, so a longer spelling must stand before its own prefix. A single "h", "n"
// or "s" has no entry and is copied as it stands.
const PictureToken kPictureTokens[] = {
    {"yyyy", [](const QDateTime &v) { return QStringLiteral("%1").arg(v.date().year(), 4, 10, QLatin1Char('0')); }},
    {"yy", [](const QDateTime &v) { return twoDigits(v.date().year() % 100); }},
    {"mm", [](const QDateTime &v) { return twoDigits(v.date().month()); }},
    {"m", [](const QDateTime &v) { return QString::number(v.date().month()); }},
    {"dd", [](const QDateTime &v) { return twoDigits(v.date().day()); }},
    {"d", [](const QDateTime &v) { return QString::number(v.date().day()); }},
    {"hh", [](const QDateTime &v) { return twoDigits(v.time().hour()); }},
    {"nn", [](const QDateTime &v) { return twoDigits(v.time().minute()); }},
    {"ss", [](const QDateTime &v) { return twoDigits(v.time().second()); }},
};

} // namespace

QString FormatDateTime(const QString &picture, const QDateTime &value)
{
    QString text;
    int at = 0;
    while (at < picture.size()) {
        const QChar c = picture.at(at);
        if (c == u'\'' || c == u'"') {
            // Quoted text: copied as it is, up to the same quote or the end.
            const int close = picture.indexOf(c, at + 1);
            // An unclosed quote ends at the picture's size, and the step past it then ends the
            // loop. A doubled quote closes one run and opens the next, so 'a''b' writes ab.
            const int end = close < 0 ? picture.size() : close;
            text += picture.mid(at + 1, end - at - 1);
            at = end + 1;
            continue;
        }
        const PictureToken *match = nullptr;
        for (const PictureToken &token : kPictureTokens) {
            const QLatin1String spelling(token.spelling);
            if (QStringView(picture).mid(at).startsWith(spelling, Qt::CaseInsensitive)) {
                match = &token;
                break;
            }
        }
        if (match) {
            text += match->write(value);
            // Advances by the spelling's length, not the output's: "m" moves on by one even when
            // it writes "12".
            at += int(qstrlen(match->spelling));
        } else {
            text += c;
            ++at;
        }
    }
    return text;
}
