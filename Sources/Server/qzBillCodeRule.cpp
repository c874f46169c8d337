#include "qzBillCodeRule.h"

#include "qzDateTime.h"

namespace {

// The word a code rule stores for a part that is left out.
const QString kNone = QStringLiteral("无");

QString part(const QString &text)
{
    return text == kNone ? QString() : text;
}

} // namespace

QString TqzBillCodeRule::Compose(qint64 number, const QDateTime &billDate) const
{
    const QString date = DateFormat == kNone ? QString() : FormatDateTime(DateFormat, billDate);
    // Padded to at least the format's length, never cut.
    const QString digits = QString::number(number).rightJustified(NumberFormat.size(), QLatin1Char('0'));
    return Prefix + part(Delimiter1) + date + part(Delimiter2) + digits;
}
