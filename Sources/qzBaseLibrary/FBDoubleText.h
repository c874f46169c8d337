#pragma once
// The database's encoded timestamp (TqzUtils::DateTimeToFBDouble) as the
// system writes it into settings: the day number with the time of day as at
// most six decimals, no trailing zeros ("56262", "56262.645833"), "0" for 0.

#include <QtCore/QString>

QString FBDoubleText(double value);
