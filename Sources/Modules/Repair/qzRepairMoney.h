#pragma once
// Money of the repair bills as whole ten-thousandths, the four places the
// currency fields keep, so that fees, advances and line totals sum exactly
// and a payment equal to the amount due is never refused by a rounding
// remainder.

#include <QtCore/QString>

#include <functional>

class TDAField;
class TDADataTable;

namespace qzRepairMoney {

qint64 Scaled(double value);
// A Null field counts as 0.
qint64 Of(const TDAField &field);
// Back to the value a currency field takes.
double Value(qint64 scaled);
// Two decimals, as the bills' tips show amounts.
QString Text(qint64 scaled);
// The display format of the bills' money edits: "￥" and two decimals.
QString DisplayFormat();
// The sum of an amount over every line of an open table; the current line
// stays current. A closed table sums to 0.
qint64 SumOverLines(TDADataTable &lines, const std::function<qint64(TDADataTable &)> &lineAmount);
qint64 SumOverLines(TDADataTable &lines, const QString &field);

} // namespace qzRepairMoney
