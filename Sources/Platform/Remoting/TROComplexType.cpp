/*
 * Answers questions about structures through their static descriptions, keeps those descriptions
 * findable by class name, and converts variants to and from typed fields. A TROComplexType holds
 * no field logic of its own: properties, reading and writing all go through the ROFieldInfo
 * entries that TypeInfo() leads to. Descriptions enter a process-wide, lock-guarded registry while
 * a TROClassRegistration lives and leave it when that is destroyed. The ROProperty functions turn
 * a loose QVariant into one exact type or raise an error naming the property. TROCollection owns
 * items of one structure class and copies them from and to arrays.
 */
#include "TROComplexType.h"

#include "TROArray.h"
#include "TROBinSerializer.h"

#include <QtCore/QHash>
#include <QtCore/QReadWriteLock>

// --- Field and structure descriptions -------------------------------------

TROPropertyKind ROFieldInfo::kind() const
{
    // There is no default label, so a compiler that checks switches can report a wire type added
    // without a kind. Several wire types share one kind: Boolean counts as an enumeration,
    // Currency and DateTime as floats.
    switch (type) {
    case ROWireType::Integer: return TROPropertyKind::Integer;
    case ROWireType::Int64: return TROPropertyKind::Int64;
    case ROWireType::Boolean:
    case ROWireType::Enumeration: return TROPropertyKind::Enumeration;
    case ROWireType::Double:
    case ROWireType::Currency:
    case ROWireType::DateTime: return TROPropertyKind::Float;
    case ROWireType::String:
    case ROWireType::Utf8String:
    case ROWireType::WideString:
    case ROWireType::Xml:
    case ROWireType::Guid: return TROPropertyKind::String;
    case ROWireType::Variant:
    case ROWireType::Decimal: return TROPropertyKind::Variant;
    case ROWireType::Binary:
    case ROWireType::Struct:
    case ROWireType::Array: return TROPropertyKind::Object;
    case ROWireType::Nil: break;
    }
    return TROPropertyKind::None;
}

// Counts the structure's own fields and those of its ancestors: 3 fields here and 2 in the
// ancestor give 5.
int ROStructInfo::strictFieldCount() const
{
    int n = 0;
    for (const ROStructInfo *s = this; s; s = s->ancestor)
        n += int(s->fields.size());
    return n;
}

// Compares descriptions by address, not by name, so two descriptions of the same name are
// different classes. The walk begins at the structure itself, which therefore inherits from
// itself.
bool ROStructInfo::inheritsFrom(const ROStructInfo &other) const
{
    for (const ROStructInfo *s = this; s; s = s->ancestor)
        if (s == &other)
            return true;
    return false;
}

// The nearest class wins: own fields are searched before the ancestor's, so a name declared again
// hides the inherited one. Case is ignored.
const ROFieldInfo *ROStructInfo::findField(QStringView name) const
{
    for (const ROStructInfo *s = this; s; s = s->ancestor)
        for (const ROFieldInfo &f : s->fields)
            if (name.compare(QLatin1StringView(f.name), Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// --- Registry -------------------------------------------------------------

namespace {

// Holds plain pointers without owning them; a description has to outlive its entry. Both tables
// share the one lock.
struct ComplexTypeRegistry
{
    QReadWriteLock lock;
    QHash<QString, const ROStructInfo *> structs;
    QHash<QString, const ROArrayInfo *> arrays;
};

// Built at first use, so static registrations in other source files work whatever order they are
// initialised in.
ComplexTypeRegistry &complexTypeRegistry()
{
    static ComplexTypeRegistry r;
    return r;
}

// Registering, removing and finding all have to pass names through here, or an entry stored as
// "order" would be missed when asked for as "Order".
QString key(QAnyStringView name)
{
    return name.toString().toLower();
}

} // namespace

// A second description under the same name replaces the first without an error.
void TROClassRegistry::RegisterStruct(const ROStructInfo &info)
{
    QWriteLocker lock(&complexTypeRegistry().lock);
    complexTypeRegistry().structs.insert(key(QLatin1StringView(info.name)), &info);
}

void TROClassRegistry::UnregisterStruct(const ROStructInfo &info)
{
    QWriteLocker lock(&complexTypeRegistry().lock);
    const QString k = key(QLatin1StringView(info.name));
    // Removes the entry only while it still belongs to this description. If A registers a name and
    // B then replaces it, unregistering A leaves B's entry in place.
    if (complexTypeRegistry().structs.value(k) == &info)
        complexTypeRegistry().structs.remove(k);
}

void TROClassRegistry::RegisterArray(const ROArrayInfo &info)
{
    QWriteLocker lock(&complexTypeRegistry().lock);
    complexTypeRegistry().arrays.insert(key(QLatin1StringView(info.name)), &info);
}

void TROClassRegistry::UnregisterArray(const ROArrayInfo &info)
{
    QWriteLocker lock(&complexTypeRegistry().lock);
    const QString k = key(QLatin1StringView(info.name));
    if (complexTypeRegistry().arrays.value(k) == &info)
        complexTypeRegistry().arrays.remove(k);
}

// Answers nullptr for an unknown name. The lock covers the lookup only, so the caller may use the
// result only as long as the description stays alive.
const ROStructInfo *TROClassRegistry::FindStruct(QStringView name)
{
    QReadLocker lock(&complexTypeRegistry().lock);
    return complexTypeRegistry().structs.value(key(name));
}

const ROArrayInfo *TROClassRegistry::FindArray(QStringView name)
{
    QReadLocker lock(&complexTypeRegistry().lock);
    return complexTypeRegistry().arrays.value(key(name));
}

TROClassRegistration::TROClassRegistration(std::initializer_list<const ROStructInfo *> structs,
                                           std::initializer_list<const ROArrayInfo *> arrays)
    : fStructs(structs), fArrays(arrays)
{
    for (const ROStructInfo *s : fStructs)
        TROClassRegistry::RegisterStruct(*s);
    for (const ROArrayInfo *a : fArrays)
        TROClassRegistry::RegisterArray(*a);
}

TROClassRegistration::~TROClassRegistration()
{
    for (const ROStructInfo *s : fStructs)
        TROClassRegistry::UnregisterStruct(*s);
    for (const ROArrayInfo *a : fArrays)
        TROClassRegistry::UnregisterArray(*a);
}

// --- Structures -----------------------------------------------------------

TROComplexType::~TROComplexType() = default;

void TROComplexType::Assign(const TROComplexType &)
{
    // Nothing of its own to copy; each generated class copies its fields.
}

// The class of the copy comes from TypeInfo(), and Assign then fills it. The unique_ptr owns the
// new object before Assign runs, so an exception there frees it.
std::unique_ptr<TROComplexType> TROComplexType::Clone() const
{
    std::unique_ptr<TROComplexType> copy(TypeInfo().create());
    copy->Assign(*this);
    return copy;
}

namespace {

// For access that cannot go on without the field. PropertyKind calls findField directly instead,
// because it answers None for an unknown name.
const ROFieldInfo &fieldOrRaise(const ROStructInfo &info, QStringView name)
{
    const ROFieldInfo *f = info.findField(name);
    if (!f)
        throw EROException(QStringLiteral("结构 %1 没有属性 %2").arg(QLatin1StringView(info.name), name));
    return *f;
}

} // namespace

TROPropertyKind TROComplexType::PropertyKind(QStringView name) const
{
    const ROFieldInfo *f = TypeInfo().findField(name);
    return f ? f->kind() : TROPropertyKind::None;
}

QVariant TROComplexType::GetProperty(QStringView name) const
{
    return fieldOrRaise(TypeInfo(), name).get(*this);
}

void TROComplexType::SetProperty(QStringView name, const QVariant &value)
{
    fieldOrRaise(TypeInfo(), name).set(*this, value);
}

QStringList TROComplexType::PropertyNames() const
{
    QStringList names;
    for (const ROFieldInfo *f : TypeInfo().sortedFields)
        names.append(QString::fromLatin1(f->name));
    return names;
}

// Reads in the order of the span and matches nothing by name here, so the fields must come in the
// order they were written. If one raises, those before it have already been read. This overload
// takes the descriptions themselves, the next one pointers to them, as sortedFields holds.
void TROComplexType::ReadFields(TROBinReader &reader, std::span<const ROFieldInfo> fields)
{
    for (const ROFieldInfo &f : fields)
        f.read(*this, reader);
}

void TROComplexType::ReadFields(TROBinReader &reader, std::span<const ROFieldInfo *const> fields)
{
    for (const ROFieldInfo *f : fields)
        f->read(*this, reader);
}

void TROComplexType::WriteFields(TROBinWriter &writer, std::span<const ROFieldInfo> fields) const
{
    for (const ROFieldInfo &f : fields)
        f.write(*this, writer);
}

void TROComplexType::WriteFields(TROBinWriter &writer, std::span<const ROFieldInfo *const> fields) const
{
    for (const ROFieldInfo *f : fields)
        f->write(*this, writer);
}

// --- Property values ------------------------------------------------------

void ROProperty::BadValue(const char *name, const QVariant &value)
{
    throw EROException(QStringLiteral("属性 %1 的值无效：%2")
                           .arg(QLatin1StringView(name), value.toString()));
}

// Invalid and null variants become an empty string. canConvert is asked first because toString
// would give an empty string for an unsuitable type too, hiding the error.
QString ROProperty::ToString(const QVariant &v, const char *name)
{
    if (!v.isValid() || ROVariant::IsNull(v))
        return QString();
    if (!v.canConvert<QString>())
        BadValue(name, v);
    return v.toString();
}

// Goes through 64 bits so that the range can be checked before narrowing: 2147483648 raises here
// instead of turning into -2147483648.
qint32 ROProperty::ToInteger(const QVariant &v, const char *name)
{
    const qint64 n = ToInt64(v, name);
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        BadValue(name, v);
    return qint32(n);
}

qint64 ROProperty::ToInt64(const QVariant &v, const char *name)
{
    if (!v.isValid() || ROVariant::IsNull(v))
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        BadValue(name, v);
    return n;
}

double ROProperty::ToDouble(const QVariant &v, const char *name)
{
    if (!v.isValid() || ROVariant::IsNull(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<ROCurrency>())
        return v.value<ROCurrency>().toDouble();
    if (v.metaType() == QMetaType::fromType<RODateTime>())
        return v.value<RODateTime>().value;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        BadValue(name, v);
    return d;
}

bool ROProperty::ToBoolean(const QVariant &v, const char *name)
{
    if (!v.isValid() || ROVariant::IsNull(v))
        return false;
    // Checks the type, not the content, so text passes. toBool then takes empty text, "0" and
    // "false" in any case as false, and other text as true.
    if (!v.canConvert<bool>())
        BadValue(name, v);
    return v.toBool();
}

ROCurrency ROProperty::ToCurrency(const QVariant &v, const char *name)
{
    if (v.metaType() == QMetaType::fromType<ROCurrency>())
        return v.value<ROCurrency>();
    return ROCurrency::fromDouble(ToDouble(v, name));
}

RODateTime ROProperty::ToDateTime(const QVariant &v, const char *name)
{
    if (v.metaType() == QMetaType::fromType<RODateTime>())
        return v.value<RODateTime>();
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return RODateTime::fromDateTime(v.toDateTime());
    if (v.metaType() == QMetaType::fromType<QDate>())
        return RODateTime::fromDateTime(v.toDate());
    return RODateTime::fromDouble(ToDouble(v, name));
}

RODecimal ROProperty::ToDecimal(const QVariant &v, const char *name)
{
    if (v.metaType() == QMetaType::fromType<RODecimal>())
        return v.value<RODecimal>();
    if (!v.isValid() || ROVariant::IsNull(v))
        return RODecimal();
    try {
        return RODecimal::fromString(v.toString());
    } catch (const EROException &) {
        // Replaces the parser's error with one that names the property. BadValue has to throw,
        // since no return follows.
        BadValue(name, v);
    }
}

QUuid ROProperty::ToGuid(const QVariant &v, const char *name)
{
    if (v.metaType() == QMetaType::fromType<QUuid>())
        return v.toUuid();
    if (!v.isValid() || ROVariant::IsNull(v))
        return QUuid();
    const QUuid g = QUuid::fromString(v.toString());
    // fromString reports malformed text only by a null QUuid, so a null result from text that is
    // not empty is refused. Empty text gives a null QUuid.
    if (g.isNull() && !v.toString().isEmpty())
        BadValue(name, v);
    return g;
}

ROBinary ROProperty::ToBinary(const QVariant &v, const char *name)
{
    if (v.metaType() == QMetaType::fromType<ROBinary>())
        return v.value<ROBinary>();
    if (!v.isValid() || ROVariant::IsNull(v))
        return ROBinary::Nil();
    // The type must match exactly: a string is refused rather than turned into bytes by QVariant.
    if (v.metaType() != QMetaType::fromType<QByteArray>())
        BadValue(name, v);
    return ROBinary(v.toByteArray());
}

// Text must be a member's name, while other values are taken as an index. With members A, B and C,
// "b" gives 1, the number 2 gives 2, and both the number 3 and the text "1" raise. Null gives 0.
int ROProperty::ToOrdinal(const QVariant &v, const ROEnumInfo &info, const char *name)
{
    if (v.metaType() == QMetaType::fromType<QString>()) {
        for (size_t i = 0; i < info.members.size(); ++i)
            if (v.toString().compare(QLatin1StringView(info.members[i]), Qt::CaseInsensitive) == 0)
                return int(i);
        BadValue(name, v);
    }
    const qint64 n = ToInt64(v, name);
    if (n < 0 || n >= qint64(info.members.size()))
        BadValue(name, v);
    return int(n);
}

// --- Collections ----------------------------------------------------------

TROCollection::TROCollection(const ROStructInfo &itemClass) : fItemClass(&itemClass) {}

// Accepts the base class itself or a descendant, and hands itemClass back so that the check can
// stand inside an expression.
const ROStructInfo &TROCollection::CheckItemClass(const ROStructInfo &baseClass, const ROStructInfo &itemClass)
{
    if (!itemClass.inheritsFrom(baseClass))
        throw EROException(QStringLiteral("集合的元素类型 %1 不是 %2")
                               .arg(QLatin1StringView(itemClass.name), QLatin1StringView(baseClass.name)));
    return itemClass;
}

TROCollection::~TROCollection() = default;

// The collection keeps ownership; the returned pointer is valid until the item is removed.
TROComplexType *TROCollection::AddItem()
{
    fItems.emplace_back(fItemClass->create());
    return fItems.back().get();
}

TROComplexType &TROCollection::ItemAt(int index) const
{
    if (index < 0 || index >= Count())
        throw EROException(QStringLiteral("集合下标越界：%1").arg(index));
    return *fItems[size_t(index)];
}

void TROCollection::Delete(int index)
{
    // Called only for its range check, which must come before the iterator arithmetic. Erasing
    // frees the item; the other items stay at their addresses, as only the pointers to them move.
    ItemAt(index);
    fItems.erase(fItems.begin() + index);
}

// Replaces the present items with copies, so the array keeps its own objects. A nil element still
// produces an item, left as create() made it, which keeps the indexes of both sides equal.
void TROCollection::LoadItems(const TROArray &array)
{
    Clear();
    for (int i = 0; i < array.Count(); ++i) {
        TROComplexType *item = AddItem();
        if (const TROComplexType *source = array.ItemObject(i))
            item->Assign(*source);
    }
}

// Copies into the element objects of the array, relying on Resize to provide one for each index.
// The collection keeps its items.
void TROCollection::SaveItems(TROArray &array) const
{
    array.Clear();
    array.Resize(Count());
    for (int i = 0; i < Count(); ++i)
        array.ItemObject(i)->Assign(*fItems[size_t(i)]);
}
