/*
 * Holds one parameter's value between the caller's assignment and the run of the statement. The
 * setters store a kind and the member that goes with it; no SQL type is checked here.
 * TIBCQuery::Private::buildInput later reads the kind to lay out the input message, and takes
 * text() where the value travels as characters. Readers must go by the kind first, since members
 * of an earlier kind may still hold old values.
 */
#include "IBCParam.h"

#include "IBCError.h"
#include "IBCParam_p.h"

#include "AnsiCodePage.h"

#include <limits>

QString TIBCParam::Data::text() const
{
    switch (kind) {
    case Null: return QString();
    case Int: return QString::number(i);
    // Seventeen significant digits are enough to read the same double back.
    case Float: return QString::number(f, 'g', 17);
    case Decimal: return TIBCDecimal{i, scale}.ToString();
    case Bool: return i ? QStringLiteral("True") : QStringLiteral("False");
    case Text:
    case Memo: return s;
    case Binary: return AnsiCodePage::toUnicode(bytes);
    case Date: return date.toString(Qt::ISODate);
    case Time: return time.toString(QStringLiteral("HH:mm:ss.zzz"));
    case DateTime: return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    return QString();
}

QString TIBCParam::Name() const { return d->name; }
// Only the kind makes a parameter NULL: set() empties the string and the bytes but leaves numbers
// and dates as they were.
void TIBCParam::Clear() { d->set(Data::Null); }
bool TIBCParam::IsNull() const { return d->kind == Data::Null; }

void TIBCParam::SetValue(const QVariant &value)
{
    // In Qt 6 a variant holding a null QString is not itself null, so it goes on to SetAsString
    // and is sent as empty text, not NULL.
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: SetAsBoolean(value.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: SetAsLargeInt(value.toLongLong()); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            SetAsDecimal(TIBCDecimal::FromString(QString::number(v)));
        else
            SetAsLargeInt(qint64(v));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: SetAsFloat(value.toDouble()); break;
    case QMetaType::QDate: SetAsDate(value.toDate()); break;
    case QMetaType::QTime: SetAsTime(value.toTime()); break;
    case QMetaType::QDateTime: SetAsDateTime(value.toDateTime()); break;
    case QMetaType::QByteArray: SetAsBlob(value.toByteArray()); break;
    default: SetAsString(value.toString()); break;
    }
}

QVariant TIBCParam::Value() const
{
    switch (d->kind) {
    case Data::Null: return QVariant();
    case Data::Int: return QVariant(d->i);
    case Data::Float: return QVariant(d->f);
    // The result is a double, so a decimal of many digits can come back rounded.
    case Data::Decimal: return QVariant(TIBCDecimal{d->i, d->scale}.ToDouble());
    case Data::Bool: return QVariant(d->i != 0);
    case Data::Text:
    case Data::Memo: return QVariant(d->s);
    case Data::Binary: return QVariant(d->bytes);
    case Data::Date: return QVariant(d->date);
    case Data::Time: return QVariant(d->time);
    case Data::DateTime: return QVariant(d->dateTime);
    }
    return QVariant();
}

void TIBCParam::SetAsString(const QString &value)
{
    // set() comes first because it clears the string and the bytes.
    d->set(Data::Text);
    d->s = value;
}

void TIBCParam::SetAsInteger(int value) { SetAsLargeInt(value); }

void TIBCParam::SetAsLargeInt(qint64 value)
{
    d->set(Data::Int);
    d->i = value;
}

void TIBCParam::SetAsFloat(double value)
{
    d->set(Data::Float);
    d->f = value;
}

// The scale is fixed at 4: 123400 stands for 12.34.
void TIBCParam::SetAsCurrency(qint64 tenThousandths) { SetAsDecimal(TIBCDecimal{tenThousandths, 4}); }

void TIBCParam::SetAsDecimal(const TIBCDecimal &value)
{
    // Checked before set(), so a refused value leaves the parameter unchanged. buildInput sends
    // the negated scale: 1234 with scale 2 goes out as scale -2.
    if (value.Scale < 0 || value.Scale > 18)
        throw EIBCError(QStringLiteral("Decimal scale out of range"));
    d->set(Data::Decimal);
    d->i = value.Value;
    d->scale = value.Scale;
}

void TIBCParam::SetAsBoolean(bool value)
{
    d->set(Data::Bool);
    d->i = value ? 1 : 0;
}

void TIBCParam::SetAsDate(const QDate &value)
{
    if (!value.isValid())
        return Clear();
    d->set(Data::Date);
    d->date = value;
}

void TIBCParam::SetAsTime(const QTime &value)
{
    if (!value.isValid())
        return Clear();
    d->set(Data::Time);
    d->time = value;
}

void TIBCParam::SetAsDateTime(const QDateTime &value)
{
    // An invalid value becomes NULL, so buildInput encodes only real dates and times.
    if (!value.isValid())
        return Clear();
    d->set(Data::DateTime);
    d->dateTime = value;
}

void TIBCParam::SetAsBlob(const QByteArray &value)
{
    d->set(Data::Binary);
    d->bytes = value;
}

void TIBCParam::SetAsMemo(const QString &value)
{
    // Memo takes the same path as Text in text(), Value() and buildInput.
    d->set(Data::Memo);
    d->s = value;
}
