/*
 * Converts money between field values and whole ten-thousandths, and sums it over table lines.
 * Amounts are added and compared as integers and turned back by Value or Text at the end.
 */
#include "qzRepairMoney.h"

#include "DADataTable.h"

namespace qzRepairMoney {

// Rounds to the nearest unit, which removes binary remainders: 0.1 and 0.2 become 1000 and 2000,
// and their sum equals 0.3 as 3000.
qint64 Scaled(double value)
{
    return qRound64(value * 10000);
}

qint64 Of(const TDAField &field)
{
    return field.IsNull() ? 0 : Scaled(field.AsFloat());
}

double Value(qint64 scaled)
{
    return double(scaled) / 10000;
}

// Rounds for display: 123456 stands for 12.3456 and gives "12.35".
QString Text(qint64 scaled)
{
    return QString::number(Value(scaled), 'f', 2);
}

QString DisplayFormat()
{
    return QStringLiteral("￥,0.00;￥-,0.00");
}

// Moves through the whole table with its cursor, so lineAmount must read the current line and not
// move it. The bookmark is checked before the return, as there may be no line to go back to.
qint64 SumOverLines(TDADataTable &lines, const std::function<qint64(TDADataTable &)> &lineAmount)
{
    if (!lines.Active())
        return 0;
    qint64 sum = 0;
    const TDABookmark here = lines.GetBookmark();
    for (lines.First(); !lines.Eof(); lines.Next())
        sum += lineAmount(lines);
    if (lines.BookmarkValid(here))
        lines.GotoBookmark(here);
    return sum;
}

qint64 SumOverLines(TDADataTable &lines, const QString &field)
{
    return SumOverLines(lines, [&field](TDADataTable &table) { return Of(table.FieldByName(field)); });
}

} // namespace qzRepairMoney
