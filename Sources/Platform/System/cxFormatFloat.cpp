/*
 * Numbers become text in two stages here: a value is first rounded on its decimal digits, and a
 * display format is then laid over the result. The rounding yields plain fixed notation with no
 * padding, so the format code adds the zeros, thousands commas and sign itself. It passes the
 * absolute value and decides on the minus last, when it can see whether a non-zero digit is left.
 */
#include "cxFormatFloat.h"

#include <QtCore/QRegularExpression>

#include <cmath>

QString cxRoundedText(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // Digits and exponent of the 15-digit text: value = 0.D × 10^point.
    const QString text = QString::number(std::fabs(value), 'e', 14);
    // For 1.005 and two decimals the text is "1.00500000000000e+00", giving digits "1005" and
    // point 1. Then keep is 3, the dropped digit is 5, and "100" becomes "101", read as 1.01.
    const qsizetype e = text.indexOf(u'e');
    QString digits = text.left(e);
    digits.remove(u'.');
    int point = text.mid(e + 1).toInt() + 1;
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    if (value == 0 || digits == u"0")
        return QStringLiteral("0");

    const qsizetype keep = point + decimals;
    // The first dropped digit would be a zero before the stored ones, so nothing can round up.
    if (keep < 0)
        return QStringLiteral("0");
    if (keep < digits.size()) {
        const bool up = digits.at(keep) >= u'5';
        digits.truncate(keep);
        // The carry runs left over nines. 9.996 to two decimals turns "999" into "1000" with point
        // 2, which ends as "10". With no digit kept, 0.05 to one decimal becomes "1" with point 0,
        // so "0.1".
        if (up) {
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits.at(i) == u'9')
                digits[i--] = u'0';
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++point;
            }
        }
    }
    while (!digits.isEmpty() && digits.endsWith(u'0') && digits.size() > point)
        digits.chop(1);
    // Returning here keeps a small negative value from becoming "-0".
    if (digits.isEmpty() || digits.count(u'0') == digits.size())
        return QStringLiteral("0");

    QString integer, fraction;
    if (point <= 0) {
        integer = QStringLiteral("0");
        fraction = QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        integer = digits + QString(point - digits.size(), u'0');
    } else {
        integer = digits.left(point);
        fraction = digits.mid(point);
    }
    QString result = value < 0 ? QStringLiteral("-") : QString();
    result += integer;
    if (!fraction.isEmpty())
        result += u'.' + fraction;
    return result;
}

QString cxFormatFloat(const QString &format, double value)
{
    const QStringList sections = format.split(u';');
    QString section = sections.value(0);
    bool sign = value < 0;
    // An empty second section, as in "0.00;", falls back to the first one with a minus.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        sign = false;
    }
    if (section.isEmpty())
        return QString::number(value, 'g', 15);

    // The number's span: from the first to the last of "0#,.".
    const qsizetype first = section.indexOf(QRegularExpression(QStringLiteral("[0#.,]")));
    if (first < 0)
        return section;
    qsizetype last = first;
    for (qsizetype i = first; i < section.size(); ++i) {
        if (QStringLiteral("0#.,").contains(section.at(i)))
            last = i;
    }
    const QString number = section.mid(first, last - first + 1);
    const qsizetype dot = number.indexOf(u'.');
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
    const bool group = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    QString rounded = cxRoundedText(std::fabs(value), maxFrac);
    const qsizetype p = rounded.indexOf(u'.');
    QString integer = p < 0 ? rounded : rounded.left(p);
    QString fraction = p < 0 ? QString() : rounded.mid(p + 1);
    while (fraction.size() < minFrac)
        fraction += u'0';
    if (integer == u"0" && minInt == 0)
        integer.clear();
    // Padding comes before grouping, so "0,000" writes 5 as "0,005".
    while (integer.size() < minInt)
        integer.prepend(u'0');
    if (group) {
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, u',');
    }
    QString out = integer;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    if (sign && out.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        out.prepend(u'-');
    return section.left(first) + out + section.mid(last + 1);
}
