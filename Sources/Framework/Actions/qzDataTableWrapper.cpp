/*
 * Lets callers that hold a variant use a data table by name, matching each name to a table
 * operation, a table property or a field. The free functions at the end unwrap the variant, ask
 * the wrapper and turn its false answer into an EqzError. A wrapper without a table answers false
 * throughout, so late-bound use of an empty one raises. Field values leave through typedValue, by
 * data type, and enter through SetProperty, where a number meant for a date-time field goes
 * through dayNumber. A call is tried as a function before it is tried as a procedure.
 */
#include "qzDataTableWrapper.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "DAField.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace {

// The properties a data table publishes: reading one of them (but State)
// answers nothing, writing is ignored, so that no field hides behind them.
const QStringList kTableProperties{
    QStringLiteral("Active"),      QStringLiteral("State"),           QStringLiteral("ReadOnly"),
    QStringLiteral("LogicalName"), QStringLiteral("Filter"),          QStringLiteral("Filtered"),
    QStringLiteral("IndexName"),   QStringLiteral("IndexFieldNames"), QStringLiteral("LogChanges"),
    QStringLiteral("FilterCaseInsensitive"),
};

bool is(const QString &name, const char *wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// Day 0 of the date-time numbers that scripts pass.
const QDateTime kDayZero(QDate(1899, 12, 30), QTime(0, 0));

// The whole part counts days and the fraction is the time of day: 2.75 becomes 1900-01-01 18:00.
// floor keeps the fraction at or above 0 for negative numbers too, so -0.25 is day -1 plus 0.75,
// that is 1899-12-29 18:00.
QDateTime dayNumber(double days)
{
    const double whole = std::floor(days);
    // Rounded because a time of day is rarely exact as a double. A fraction that rounds up to the
    // full 86400000 carries into the next day through addMSecs.
    const qint64 ms = qRound64((days - whole) * 86400000.0);
    return kDayZero.addDays(qint64(whole)).addMSecs(ms);
}

// The data type picks the accessor, so a script gets the same kind of variant for every row of a
// column. Types not listed fall back to the field's plain Value.
QVariant typedValue(const TDAField &field)
{
    switch (field.DataType()) {
    case TDADataType::String:
    case TDADataType::Memo:
    case TDADataType::WideString:
    case TDADataType::WideMemo:
        return field.AsString();
    case TDADataType::DateTime:
    case TDADataType::Date:
    case TDADataType::Time:
        return field.AsDateTime();
    case TDADataType::Float:
    case TDADataType::Decimal:
        return field.AsFloat();
    case TDADataType::Currency:
        // Currency arrives as a whole number of ten-thousandths: 123400 leaves as 12.34.
        // AsCurrency in DoFunction scales the same way, and the two must stay alike.
        return double(field.AsCurrency()) / 10000.0;
    case TDADataType::SmallInt:
        return QVariant::fromValue(qint16(field.AsInteger()));
    case TDADataType::Integer:
    case TDADataType::AutoInc:
        return field.AsInteger();
    case TDADataType::LargeInt:
    case TDADataType::LargeAutoInc:
        return field.AsLargeInt();
    case TDADataType::Boolean:
        return field.AsBoolean();
    default:
        return field.Value();
    }
}

QString fieldNameArgument(const QVariantList &arguments)
{
    return arguments.isEmpty() ? QString() : arguments.first().toString();
}

TDABookmark bookmarkArgument(const QVariantList &arguments)
{
    // An argument that cannot be read as a bookmark gives a default-constructed one, as
    // QVariant::value does.
    return arguments.isEmpty() ? TDABookmark() : arguments.first().value<TDABookmark>();
}

} // namespace

bool TqzDataTableWrapper::IsTableProperty(const QString &name)
{
    return kTableProperties.contains(name, Qt::CaseInsensitive);
}

bool TqzDataTableWrapper::DoFunction(QVariant &result, const QString &name, const QVariantList &arguments) const
{
    if (!m_table)
        return false;
    if (is(name, "GetBookmark")) {
        result = QVariant::fromValue(m_table->GetBookmark());
        return true;
    }
    // The lookup waits until one of the names below has matched. VarWrapperCall sends procedure
    // names through here first, and "Edit" without arguments must fall through to false without
    // the table being asked for a field with an empty name.
    const auto field = [&]() -> TDAField & { return m_table->FieldByName(fieldNameArgument(arguments)); };
    if (is(name, "FieldIsNull") || is(name, "IsNull"))
        result = field().IsNull();
    else if (is(name, "AsFloat"))
        result = field().AsFloat();
    else if (is(name, "AsCurrency"))
        result = double(field().AsCurrency()) / 10000.0;
    else if (is(name, "AsInteger"))
        result = field().AsInteger();
    else if (is(name, "AsInt64"))
        result = field().AsLargeInt();
    else
        return false;
    return true;
}

bool TqzDataTableWrapper::DoProcedure(const QString &name, const QVariantList &arguments) const
{
    if (!m_table)
        return false;
    TDADataTable &t = *m_table;
    if (is(name, "Edit"))
        t.Edit();
    else if (is(name, "Post"))
        t.Post();
    else if (is(name, "DisableControls"))
        t.DisableControls();
    else if (is(name, "EnableControls"))
        t.EnableControls();
    else if (is(name, "Append"))
        t.Append();
    else if (is(name, "Delete"))
        t.Delete();
    else if (is(name, "Close"))
        t.Close();
    else if (is(name, "Open"))
        t.Open();
    else if (is(name, "Cancel"))
        t.Cancel();
    else if (is(name, "First"))
        t.First();
    else if (is(name, "Next"))
        t.Next();
    else if (is(name, "Prior"))
        t.Prior();
    else if (is(name, "Last"))
        t.Last();
    else if (is(name, "CheckBrowseMode")) {
        // Pending edits are posted, as a dataset leaving edit state does.
        if (t.State() == TDADatasetState::Edit || t.State() == TDADatasetState::Insert)
            t.Post();
    } else if (is(name, "GotoBookmark"))
        t.GotoBookmark(bookmarkArgument(arguments));
    else if (is(name, "FreeBookmark"))
        ; // a bookmark is a value: nothing to free
    else
        return false;
    return true;
}

bool TqzDataTableWrapper::GetProperty(QVariant &result, const QString &name) const
{
    if (!m_table)
        return false;
    if (is(name, "DataSet")) {
        // A copy of this wrapper refers to the same table, so a script can go on from DataSet to a
        // field or an operation.
        result = QVariant::fromValue(*this);
        return true;
    }
    if (is(name, "Eof")) {
        result = m_table->Eof();
        return true;
    }
    if (is(name, "Bof")) {
        result = m_table->Bof();
        return true;
    }
    if (is(name, "RecordCount")) {
        result = m_table->RecordCount();
        return true;
    }
    if (IsTableProperty(name)) {
        result = is(name, "State") ? QVariant(int(m_table->State())) : QVariant();
        return true;
    }
    // Fields come last, so one named like a property above, say RecordCount, is not reached here;
    // AsFloat and the other typed functions still find it by its name.
    const TDAField *field = m_table->FindField(name);
    if (!field)
        return false;
    result = typedValue(*field);
    return true;
}

bool TqzDataTableWrapper::SetProperty(const QString &name, const QVariant &value) const
{
    if (!m_table)
        return false;
    // Answering true without writing keeps VarWrapperSet from raising when a script assigns such a
    // property.
    if (is(name, "DataSet") || IsTableProperty(name))
        return true;
    TDAField *field = m_table->FindField(name);
    if (!field)
        return false;
    // Only DateTime fields get the conversion below; Date and Time fields take the value as it
    // comes.
    if (field->DataType() != TDADataType::DateTime) {
        field->SetValue(value);
        return true;
    }
    // The kind of the value decides: numbers count days, a date becomes the start of that day.
    // Text or an empty variant ends in the default branch, where the field keeps its value and the
    // answer is still true, so the caller sees no error.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        field->SetValue(dayNumber(value.toDouble()));
        break;
    case QMetaType::QDate:
        field->SetValue(value.toDate().startOfDay());
        break;
    case QMetaType::QDateTime:
        field->SetValue(value.toDateTime());
        break;
    default:
        break; // other kinds of value leave a date alone
    }
    return true;
}

int VarWrapper()
{
    return qMetaTypeId<TqzDataTableWrapper>();
}

QVariant VarWrapperCreate()
{
    return QVariant::fromValue(TqzDataTableWrapper());
}

QVariant VarWrapperCreate(TDADataTable *table)
{
    return QVariant::fromValue(TqzDataTableWrapper(table));
}

TqzDataTableWrapper VarWrapperOf(const QVariant &variant)
{
    // The type id has to match exactly: a variant holding a bare table pointer is refused, not
    // wrapped.
    if (variant.typeId() != VarWrapper())
        throw EqzError(QStringLiteral("Invalid variant type"));
    return variant.value<TqzDataTableWrapper>();
}

QVariant VarWrapperGet(const QVariant &variant, const QString &name)
{
    QVariant result;
    if (!VarWrapperOf(variant).GetProperty(result, name))
        throw EqzError(QStringLiteral("Method '%1' not supported by automation object").arg(name));
    return result;
}

void VarWrapperSet(const QVariant &variant, const QString &name, const QVariant &value)
{
    if (!VarWrapperOf(variant).SetProperty(name, value))
        throw EqzError(QStringLiteral("Method '%1' not supported by automation object").arg(name));
}

QVariant VarWrapperCall(const QVariant &variant, const QString &name, const QVariantList &arguments)
{
    const TqzDataTableWrapper wrapper = VarWrapperOf(variant);
    QVariant result;
    // A procedure has no result, so its caller gets an invalid variant. Only a name that both
    // members refuse raises.
    if (wrapper.DoFunction(result, name, arguments))
        return result;
    if (wrapper.DoProcedure(name, arguments))
        return QVariant();
    throw EqzError(QStringLiteral("Method '%1' not supported by automation object").arg(name));
}
