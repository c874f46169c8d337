#include "FBDoubleText.h"

#include <cmath>

// Six decimals are steps of 0.09 s, the form P_DAYNUMBERTEXT writes in the
// database. Six significant digits, the form of other real settings, would
// keep the time of day only to 2.4 hours.
QString FBDoubleText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
