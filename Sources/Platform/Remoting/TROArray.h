#pragma once
// Arrays that travel in remote messages: a count and a growable store of
// elements of one type. Arrays of structures own their elements, and a slot
// may be empty; arrays of values hold the values.

#include "TROBinSerializer.h"
#include "TROComplexType.h"

#include <QtCore/QFlags>

enum class TROSearchOption { IgnoreCase = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(TROSearchOptions, TROSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TROSearchOptions)

class TROArray
{
public:
    TROArray() = default;
    TROArray(const TROArray &) = delete;
    TROArray &operator=(const TROArray &) = delete;
    virtual ~TROArray();

    virtual const ROArrayInfo &TypeInfo() const = 0;
    QString ClassName() const { return QString::fromLatin1(TypeInfo().name); }

    // With a source of the same class: this array becomes a copy of it.
    // Another class cannot be assigned and raises.
    virtual void Assign(const TROArray &source);
    virtual void ReadComplex(TROBinReader &reader) = 0;
    virtual void WriteComplex(TROBinWriter &writer) const = 0;
    virtual int GetCount() const { return fCount; }
    ROWireType GetItemType() const { return TypeInfo().elementType; }
    const ROStructInfo *GetItemClass() const { return TypeInfo().elementStruct; }
    virtual int GetItemSize() const = 0;
    virtual void Resize(int count) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Index of the first element from start whose property equals the value;
    // -1 when none. Arrays of values have no properties and answer -1.
    virtual int GetIndex(QStringView propertyName, const QVariant &value,
                         TROSearchOptions options = {}, int start = 0) const;
    // Enlarges the store: by a quarter above 64 slots, by 16 from 9 to 64,
    // by 4 below 9.
    virtual void Grow();

    int Count() const { return fCount; }
    int Capacity() const { return StoreLength(); }

    // An element of an array of structures as the base type; nullptr for an
    // empty slot or an array of values.
    virtual TROComplexType *ItemObject(int index) const;

protected:
    // Raises when the index is not from 0 to Count-1.
    void CheckIndex(int index) const;
    void CheckDeleteIndex(int index) const;
    static void CheckCount(int count);
    virtual int StoreLength() const = 0;
    virtual void SetStoreLength(int length) = 0;
    // Before ReadComplex: Count slots, empty, for the reader to fill.
    virtual void PrepareRead(int count) = 0;
    friend class TROBinReader;

    int fCount = 0;
};

template <class T>
class TROStructArray : public TROArray
{
public:
    using ItemType = T;

    T *Items(int index) const
    {
        CheckIndex(index);
        return fItems[index].get();
    }
    T *GetItemRef(int index) const { return Items(index); }
    // Replaces the element, freeing the one held before.
    void SetItemRef(int index, std::unique_ptr<T> item)
    {
        CheckIndex(index);
        if (fItems[index] == item)
            (void)item.release(); // the same object: the slot keeps owning it
        else
            fItems[index] = std::move(item);
    }
    void SetItems(int index, std::unique_ptr<T> item) { SetItemRef(index, std::move(item)); }
    // Appends a new empty element and returns it.
    T *Add()
    {
        Add(std::make_unique<T>());
        return fItems[fCount - 1].get();
    }
    // Appends the element, taking it over; returns its index.
    int Add(std::unique_ptr<T> item)
    {
        if (fCount == StoreLength())
            Grow();
        fItems[fCount] = std::move(item);
        return fCount++;
    }

    TROComplexType *ItemObject(int index) const override { return Items(index); }
    int GetItemSize() const override { return int(sizeof(std::unique_ptr<T>)); }

    void Assign(const TROArray &source) override
    {
        if (&source.TypeInfo() != &TypeInfo())
            return TROArray::Assign(source);
        const auto &src = static_cast<const TROStructArray &>(source);
        Clear();
        Resize(src.fCount);
        for (int i = 0; i < fCount; ++i)
            if (src.fItems[i])
                fItems[i]->Assign(*src.fItems[i]);
    }
    void Resize(int count) override
    {
        CheckCount(count);
        const int old = fCount;
        fItems.resize(size_t(count));
        for (int i = old; i < count; ++i)
            fItems[i] = std::make_unique<T>();
        fCount = count;
    }
    void Delete(int index) override
    {
        CheckDeleteIndex(index);
        fItems.erase(fItems.begin() + index);
        fItems.resize(size_t(fCount - 1));
        --fCount;
    }
    void Clear() override
    {
        fItems.clear();
        fCount = 0;
    }
    void WriteComplex(TROBinWriter &writer) const override
    {
        for (int i = 0; i < fCount; ++i)
            writer.WriteStruct(fItems[i].get());
    }
    void ReadComplex(TROBinReader &reader) override
    {
        for (int i = 0; i < fCount; ++i)
            fItems[i] = reader.ReadStruct<T>();
    }

protected:
    int StoreLength() const override { return int(fItems.size()); }
    void SetStoreLength(int length) override { fItems.resize(size_t(length)); }
    void PrepareRead(int count) override
    {
        Clear();
        fItems.resize(size_t(count));
        fCount = count;
    }

private:
    std::vector<std::unique_ptr<T>> fItems;
};

// How a value type goes on the wire.
template <ROWireType W>
struct ROWireValue;
#define QZ_RO_WIRE_VALUE(W, T, WRITE, READ) \
    template <> \
    struct ROWireValue<ROWireType::W> \
    { \
        using Type = T; \
        static void Write(TROBinWriter &w, const T &v) { w.WRITE(v); } \
        static T Read(TROBinReader &r) { return r.READ(); } \
    };
QZ_RO_WIRE_VALUE(String, QString, WriteAnsiString, ReadAnsiString)
QZ_RO_WIRE_VALUE(Utf8String, QString, WriteUtf8String, ReadUtf8String)
QZ_RO_WIRE_VALUE(WideString, QString, WriteWideString, ReadWideString)
QZ_RO_WIRE_VALUE(Xml, QString, WriteXml, ReadXml)
QZ_RO_WIRE_VALUE(Integer, qint32, WriteInteger, ReadInteger)
QZ_RO_WIRE_VALUE(Int64, qint64, WriteInt64, ReadInt64)
QZ_RO_WIRE_VALUE(Double, double, WriteDouble, ReadDouble)
QZ_RO_WIRE_VALUE(Currency, ROCurrency, WriteCurrency, ReadCurrency)
QZ_RO_WIRE_VALUE(DateTime, RODateTime, WriteDateTime, ReadDateTime)
QZ_RO_WIRE_VALUE(Boolean, bool, WriteBoolean, ReadBoolean)
QZ_RO_WIRE_VALUE(Variant, QVariant, WriteVariant, ReadVariant)
QZ_RO_WIRE_VALUE(Decimal, RODecimal, WriteDecimal, ReadDecimal)
QZ_RO_WIRE_VALUE(Binary, ROBinary, WriteBinary, ReadBinary)
QZ_RO_WIRE_VALUE(Guid, QUuid, WriteGuid, ReadGuid)
#undef QZ_RO_WIRE_VALUE

template <ROWireType W>
class TROValueArray : public TROArray
{
public:
    using ItemType = typename ROWireValue<W>::Type;

    ItemType Items(int index) const
    {
        CheckIndex(index);
        return fItems[index];
    }
    void SetItems(int index, const ItemType &value)
    {
        CheckIndex(index);
        if (!(fItems[index] == value))
            fItems[index] = value;
    }
    // Appends the value; returns its index.
    int Add(const ItemType &value)
    {
        if (fCount == StoreLength())
            Grow();
        fItems[fCount] = value;
        return fCount++;
    }

    int GetItemSize() const override { return int(sizeof(ItemType)); }

    void Assign(const TROArray &source) override
    {
        if (&source.TypeInfo() != &TypeInfo())
            return TROArray::Assign(source);
        const auto &src = static_cast<const TROValueArray &>(source);
        fItems.assign(src.fItems.begin(), src.fItems.begin() + src.fCount);
        fCount = src.fCount;
    }
    void Resize(int count) override
    {
        CheckCount(count);
        fItems.resize(size_t(count));
        for (int i = fCount; i < count; ++i)
            fItems[i] = ItemType();
        fCount = count;
    }
    void Delete(int index) override
    {
        CheckDeleteIndex(index);
        fItems.erase(fItems.begin() + index);
        fItems.resize(size_t(fCount - 1));
        --fCount;
    }
    void Clear() override
    {
        fItems.clear();
        fCount = 0;
    }
    void WriteComplex(TROBinWriter &writer) const override
    {
        for (int i = 0; i < fCount; ++i)
            ROWireValue<W>::Write(writer, fItems[i]);
    }
    void ReadComplex(TROBinReader &reader) override
    {
        for (int i = 0; i < fCount; ++i)
            fItems[i] = ROWireValue<W>::Read(reader);
    }

protected:
    int StoreLength() const override { return int(fItems.size()); }
    void SetStoreLength(int length) override { fItems.resize(size_t(length)); }
    void PrepareRead(int count) override
    {
        fItems.assign(size_t(count), ItemType());
        fCount = count;
    }

private:
    std::vector<ItemType> fItems;
};

// By-name access to structure and array fields: the value is a pointer to
// the object (nullptr for nil); writing assigns a copy of the given object.
namespace ROProperty {
template <class T>
QVariant ObjectToVariant(const std::unique_ptr<T> &v)
{
    if constexpr (std::is_base_of_v<TROArray, T>)
        return QVariant::fromValue(static_cast<TROArray *>(v.get()));
    else
        return QVariant::fromValue(static_cast<TROComplexType *>(v.get()));
}
template <class T>
void AssignObject(std::unique_ptr<T> &field, const QVariant &value, const char *name)
{
    using Base = std::conditional_t<std::is_base_of_v<TROArray, T>, TROArray, TROComplexType>;
    if (!value.isValid() || ROVariant::IsNull(value)) {
        field.reset();
        return;
    }
    if (!value.canConvert<Base *>())
        BadValue(name, value);
    Base *source = value.value<Base *>();
    if (!source) {
        field.reset();
    } else if (source != field.get()) {
        auto copy = std::make_unique<T>();
        copy->Assign(*source);
        field = std::move(copy);
    }
}
} // namespace ROProperty

Q_DECLARE_METATYPE(TROComplexType *)
Q_DECLARE_METATYPE(TROArray *)
