#pragma once
// Numbers as text the way the kit's display formats write them.

#include <QtCore/QString>

// The value rounded to the decimals, half away from zero, on its decimal
// text of 15 significant digits (not on its binary value: 1.005 gives
// "1.01"), in fixed notation with "." and without a trailing point. The
// value must be finite.
QString cxRoundedText(double value, int decimals);

// The value written with a display format: "0" a digit always shown, "#" a
// digit shown when significant, "," (before the point) groups thousands,
// "." the point; other characters are written as they stand; a second
// section after ";" is the format of negative values (without a sign).
QString cxFormatFloat(const QString &format, double value);
