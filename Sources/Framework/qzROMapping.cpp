/*
 * Moves values by name between remote structures, QObject copies of them and lists of such copies.
 * Going in, FromROTypes walks the copy's own properties, looks each one up in the structure's
 * field table and sends the value through propertyValue and writeProperty. Going out, ToROTypes
 * makes the same walk and hands each value to writeField. Both skip the fields that copied()
 * rejects. TqzROArray creates its items through the item class's meta-object and owns them. A
 * failed conversion raises EqzError, and what was written into a copy before it stays written.
 */
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "TROArray.h"
#include "TROComplexType.h"

#include <QtCore/QMetaProperty>

namespace {

// The properties a class adds to QObject's (objectName is no value).
int firstProperty()
{
    // propertyCount() includes inherited properties, so QObject's count is the index of the first
    // one a subclass declares: objectName has index 0 and the result is 1.
    return QObject::staticMetaObject.propertyCount();
}

// Inherited properties have the lower indices, so of two names that differ only in case the base
// class's wins. Without a match the result is an invalid QMetaProperty, which the caller must test
// with isValid().
QMetaProperty findProperty(const QMetaObject &meta, const char *name)
{
    const QLatin1StringView wanted(name);
    for (int i = firstProperty(); i < meta.propertyCount(); ++i)
        if (wanted.compare(QLatin1StringView(meta.property(i).name()), Qt::CaseInsensitive) == 0)
            return meta.property(i);
    return QMetaProperty();
}

// Arrays of texts and of variants become lists; the generated array of an
// element type is always the value array of that type.
bool isTextType(ROWireType type)
{
    return type == ROWireType::String || type == ROWireType::Utf8String || type == ROWireType::WideString
           || type == ROWireType::Xml;
}

template <ROWireType W>
void appendValues(const TROArray &array, QVariantList &out)
{
    // The cast is unchecked: W must be the array's own item type, which the switch in listOf
    // ensures.
    const auto &values = static_cast<const TROValueArray<W> &>(array);
    for (int i = 0; i < values.Count(); ++i)
        out << QVariant::fromValue(values.Items(i));
}

// Appends to what the array already holds, so writeField passes a new one. An entry that QVariant
// cannot convert goes in as the element type's default value, without an error.
template <ROWireType W>
void addValues(TROArray &array, const QVariantList &values)
{
    auto &target = static_cast<TROValueArray<W> &>(array);
    for (const QVariant &v : values)
        target.Add(v.value<typename ROWireValue<W>::Type>());
}

QVariantList listOf(const TROArray *array)
{
    QVariantList out;
    // A missing array reads as an empty list, so the copy's property is emptied rather than left
    // as it was.
    if (!array)
        return out;
    switch (array->GetItemType()) {
    case ROWireType::String: appendValues<ROWireType::String>(*array, out); break;
    case ROWireType::Utf8String: appendValues<ROWireType::Utf8String>(*array, out); break;
    case ROWireType::WideString: appendValues<ROWireType::WideString>(*array, out); break;
    case ROWireType::Xml: appendValues<ROWireType::Xml>(*array, out); break;
    case ROWireType::Variant: appendValues<ROWireType::Variant>(*array, out); break;
    default:
        throw EqzError(QStringLiteral("数组 %1 不能复制为列表").arg(array->ClassName()));
    }
    return out;
}

void fill(TROArray &array, const QVariantList &values)
{
    switch (array.GetItemType()) {
    case ROWireType::String: return addValues<ROWireType::String>(array, values);
    case ROWireType::Utf8String: return addValues<ROWireType::Utf8String>(array, values);
    case ROWireType::WideString: return addValues<ROWireType::WideString>(array, values);
    case ROWireType::Xml: return addValues<ROWireType::Xml>(array, values);
    case ROWireType::Variant: return addValues<ROWireType::Variant>(array, values);
    default: throw EqzError(QStringLiteral("列表不能复制为数组 %1").arg(array.ClassName()));
    }
}

// Whether a field has a counterpart among the copies' property types:
// values, streams and arrays of texts or variants; no copy holds a
// structure.
bool copied(const ROFieldInfo &field)
{
    if (field.type == ROWireType::Struct)
        return false;
    // An array field without arrayType is refused as well; writeField relies on this when it calls
    // arrayType->create() untested.
    if (field.type == ROWireType::Array)
        return field.arrayType && (isTextType(field.arrayType->elementType) || field.arrayType->elementType == ROWireType::Variant);
    return true;
}

// A field's value in the form the copy's property holds.
QVariant propertyValue(const ROFieldInfo &field, const TROComplexType &complex, QMetaType propertyType)
{
    const QVariant value = field.get(complex);
    switch (field.type) {
    case ROWireType::Binary: return value.value<ROBinary>().Bytes();
    case ROWireType::Array: {
        // The property's type picks the list form: Privileges, a QStringList, gets texts, while
        // Attributes gets the QVariantList itself.
        const QVariantList list = listOf(value.value<TROArray *>());
        if (propertyType == QMetaType::fromType<QStringList>()) {
            QStringList texts;
            for (const QVariant &v : list)
                texts << v.toString();
            return texts;
        }
        return list;
    }
    default: return value;
    }
}

void writeField(const ROFieldInfo &field, TROComplexType &complex, const QVariant &value)
{
    if (field.type != ROWireType::Array)
        return field.set(complex, value);
    // The array belongs to this function and is destroyed on return, so the setter must not keep
    // the plain pointer it is given. toList() also accepts a QStringList, which is how Privileges
    // gets through.
    std::unique_ptr<TROArray> array(field.arrayType->create());
    fill(*array, value.toList());
    field.set(complex, QVariant::fromValue(array.get()));
}

// A copy's property holds exactly what it is given: a variant property an
// empty variant, the others their type's empty value.
void writeProperty(const QMetaProperty &property, QObject &target, const QVariant &value)
{
    // write() converts between types where QVariant can; its false result is the only sign that
    // the property kept its old value.
    if (!property.write(&target, value))
        throw EqzError(QStringLiteral("%1 的属性 %2 不能取值 %3")
                           .arg(QLatin1StringView(target.metaObject()->className()),
                                QLatin1StringView(property.name()), value.toString()));
}

} // namespace

void qzCopyProperties(const QObject &source, QObject &target)
{
    // The runtime meta-object is used, so properties of derived classes are copied too. Those
    // without a writable counterpart are skipped silently.
    const QMetaObject &from = *source.metaObject();
    for (int i = firstProperty(); i < from.propertyCount(); ++i) {
        const QMetaProperty p = from.property(i);
        const QMetaProperty q = findProperty(*target.metaObject(), p.name());
        if (q.isValid() && q.isWritable())
            writeProperty(q, target, p.read(&source));
    }
}

// --- TqzROTypes ---------------------------------------------------------------

TqzROTypes::TqzROTypes(QObject *parent) : QObject(parent) {}

void TqzROTypes::FromROTypes(const TROComplexType *complex)
{
    if (!complex)
        return;
    const QMetaObject &meta = *metaObject();
    for (int i = firstProperty(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        // A property the structure has no field for keeps its present value, so a reused copy can
        // hold older values there.
        const ROFieldInfo *field = complex->TypeInfo().findField(QString::fromLatin1(p.name()));
        if (field && copied(*field) && p.isWritable())
            writeProperty(p, *this, propertyValue(*field, *complex, p.metaType()));
    }
}

std::unique_ptr<TROComplexType> TqzROTypes::ToROTypes(const ROStructInfo &structClass) const
{
    // Fields without a matching property stay as create() left them. The unique_ptr frees the
    // structure if a field raises an error.
    std::unique_ptr<TROComplexType> complex(structClass.create());
    const QMetaObject &meta = *metaObject();
    for (int i = firstProperty(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        const ROFieldInfo *field = structClass.findField(QString::fromLatin1(p.name()));
        if (field && copied(*field))
            writeField(*field, *complex, p.read(this));
    }
    return complex;
}

void TqzROTypes::Assign(const QObject *source)
{
    AssignError(source);
}

// The platform's text for an assignment between classes that do not take
// each other's values.
void TqzROTypes::AssignError(const QObject *source) const
{
    // Never returns, so the Assign methods can use their cast pointer right after calling it. A
    // null source is reported as "nil".
    throw EqzError(QStringLiteral("Cannot assign a %1 to a %2")
                       .arg(source ? QLatin1StringView(source->metaObject()->className()) : QLatin1StringView("nil"),
                            QLatin1StringView(metaObject()->className())));
}

// --- TqzROArray ---------------------------------------------------------------

TqzROArray::TqzROArray(const QMetaObject &itemClass, QObject *parent) : QObject(parent), fItemClass(&itemClass) {}

TqzROArray::~TqzROArray() = default;

// The list keeps ownership. The pointer survives a later Add, since the vector holds pointers to
// the items, but not Clear, FromROArray or Assign.
TqzROTypes *TqzROArray::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EqzError(QStringLiteral("列表下标越界：%1").arg(index));
    return fItems[size_t(index)].get();
}

TqzROTypes *TqzROArray::Add()
{
    // newInstance() gives null when the class has no invokable constructor callable without
    // arguments, and the cast then fails like one on a foreign class. The object has no parent, so
    // the list is its only owner.
    std::unique_ptr<QObject> object(fItemClass->newInstance());
    auto *item = qobject_cast<TqzROTypes *>(object.get());
    if (!item)
        throw EqzError(QStringLiteral("%1 不能作为数组的元素").arg(QLatin1StringView(fItemClass->className())));
    object.release();
    fItems.emplace_back(item);
    return item;
}

void TqzROArray::FromROArray(const TROArray *array)
{
    Clear();
    if (!array)
        return;
    // A null element still adds an item, with its default values, so indexes match those of the
    // remote array.
    for (int i = 0; i < array->Count(); ++i)
        Add()->FromROTypes(array->ItemObject(i));
}

void TqzROArray::Assign(const QObject *source)
{
    const auto *other = qobject_cast<const TqzROArray *>(source);
    if (!other)
        throw EqzError(QStringLiteral("非法的数组赋值！"));
    // Must come before Clear(), or assigning a list to itself would empty it.
    if (other == this)
        return;
    Clear();
    // Add() creates items of fItemClass, so it is taken over first. Items are copied property by
    // property, not with their own Assign, which for TqzSysUser would leave out Password and
    // IsValid.
    fItemClass = other->fItemClass;
    for (const auto &item : other->fItems)
        qzCopyProperties(*item, *Add());
}

// --- the copies that take another's values ------------------------------------

void TqzLoginResult::Assign(const QObject *source)
{
    const auto *other = qobject_cast<const TqzLoginResult *>(source);
    if (!other)
        AssignError(source);
    Successful = other->Successful;
    ErrorMessage = other->ErrorMessage;
}

void TqzEntity::Assign(const QObject *source)
{
    // Any class derived from TqzEntity is accepted, but only the five entity values are taken.
    const auto *other = qobject_cast<const TqzEntity *>(source);
    if (!other)
        return TqzROTypes::Assign(source);
    id = other->id;
    code = other->code;
    name = other->name;
    createtime = other->createtime;
    modifytime = other->modifytime;
}

void TqzUserInfo::Assign(const QObject *source)
{
    const auto *other = qobject_cast<const TqzUserInfo *>(source);
    if (!other)
        AssignError(source);
    SessionID = other->SessionID;
    UserID = other->UserID;
    Privileges = other->Privileges;
    Attributes = other->Attributes;
    UserData = other->UserData;
}

// Only the properties this class declares: a goods information assigned
// from another keeps its own prices.
void TqzGoodsBaseInfo::Assign(const QObject *source)
{
    TqzEntity::Assign(source);
    // A source that is an entity but not goods is no error: its entity part has been taken and the
    // goods properties stay.
    const auto *other = qobject_cast<const TqzGoodsBaseInfo *>(source);
    if (!other)
        return;
    // The static meta-object, not metaObject(), ends the range at this class. objectName is 0 and
    // the entity's five are 1 to 5, so the loop runs from 6 to 22; TqzGoodsInfo's own begin at 23.
    const QMetaObject &meta = TqzGoodsBaseInfo::staticMetaObject;
    for (int i = TqzEntity::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
        meta.property(i).write(this, meta.property(i).read(other));
}

void TqzQueryParam::Assign(const QObject *source)
{
    const auto *other = qobject_cast<const TqzQueryParam *>(source);
    if (!other)
        AssignError(source);
    // Listed by hand, so a property added to the class needs a line here as well.
    ParamName = other->ParamName;
    Condition = other->Condition;
    IsBetween = other->IsBetween;
    IsTextCondition = other->IsTextCondition;
    ParamValue = other->ParamValue;
    ParamValue_2 = other->ParamValue_2;
}
