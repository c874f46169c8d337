#pragma once
// Structures that travel by value in remote messages: the base class, the
// run-time description of each structure (generated from the library
// definition), the class registry through which a message creates the
// structure a peer names, and the base of the per-structure collections.

#include "ROTypes.h"

#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <memory>
#include <span>
#include <vector>

class TROComplexType;
class TROArray;
class TROBinReader;
class TROBinWriter;
struct ROStructInfo;
struct ROArrayInfo;

struct ROEnumInfo
{
    const char *name;
    std::span<const char *const> members; // ordinal = index
};

// One field of a structure, with the generated accessors that read and write
// it by name and put it on the wire.
struct ROFieldInfo
{
    const char *name;
    ROWireType type;
    const ROStructInfo *structType = nullptr; // for Struct fields
    const ROArrayInfo *arrayType = nullptr; // for Array fields
    const ROEnumInfo *enumType = nullptr; // for Enumeration fields
    QVariant (*get)(const TROComplexType &) = nullptr;
    void (*set)(TROComplexType &, const QVariant &) = nullptr;
    void (*write)(const TROComplexType &, TROBinWriter &) = nullptr;
    void (*read)(TROComplexType &, TROBinReader &) = nullptr;

    TROPropertyKind kind() const;
};

struct ROStructInfo
{
    const char *name;
    const ROStructInfo *ancestor; // nullptr for a first-level structure
    std::span<const ROFieldInfo> fields; // own fields in definition order
    // Every field of the structure and its ancestors in the order of their
    // names compared without regard to case, each name once (a field that a
    // structure declares again hides its ancestor's).
    std::span<const ROFieldInfo *const> sortedFields;
    TROComplexType *(*create)();

    // Fields on the wire in strict record order: the ancestors' first.
    int strictFieldCount() const;
    bool inheritsFrom(const ROStructInfo &other) const; // or is it
    // The field of that name, the most derived one first; nullptr if none.
    const ROFieldInfo *findField(QStringView name) const;
};

struct ROArrayInfo
{
    const char *name;
    ROWireType elementType;
    const ROStructInfo *elementStruct = nullptr;
    const ROEnumInfo *elementEnum = nullptr;
    TROArray *(*create)() = nullptr;
};

// The structure and array classes a message can create by name. Names are
// matched without regard to case. Generated libraries register their classes
// when they are loaded and unregister them when unloaded.
namespace TROClassRegistry {
void RegisterStruct(const ROStructInfo &info);
void UnregisterStruct(const ROStructInfo &info);
void RegisterArray(const ROArrayInfo &info);
void UnregisterArray(const ROArrayInfo &info);
const ROStructInfo *FindStruct(QStringView name);
const ROArrayInfo *FindArray(QStringView name);
} // namespace TROClassRegistry

// Registers a list of classes for the lifetime of the object.
class TROClassRegistration
{
public:
    TROClassRegistration(std::initializer_list<const ROStructInfo *> structs,
                         std::initializer_list<const ROArrayInfo *> arrays);
    ~TROClassRegistration();
    TROClassRegistration(const TROClassRegistration &) = delete;
    TROClassRegistration &operator=(const TROClassRegistration &) = delete;

private:
    std::vector<const ROStructInfo *> fStructs;
    std::vector<const ROArrayInfo *> fArrays;
};

// Base of every structure. Structures are owned through pointers: they are
// not copied, they are assigned (Assign) or cloned.
class TROComplexType
{
public:
    TROComplexType() = default;
    TROComplexType(const TROComplexType &) = delete;
    TROComplexType &operator=(const TROComplexType &) = delete;
    virtual ~TROComplexType();

    virtual const ROStructInfo &TypeInfo() const = 0;
    QString ClassName() const { return QString::fromLatin1(TypeInfo().name); }

    // Copies the fields that this structure shares with the source; a source
    // of an unrelated class copies nothing.
    virtual void Assign(const TROComplexType &source);
    virtual void ReadComplex(TROBinReader &reader) = 0;
    virtual void WriteComplex(TROBinWriter &writer) const = 0;

    std::unique_ptr<TROComplexType> Clone() const;

    // Fields as properties by name (without regard to case). An unknown name
    // has kind None; reading or writing it raises.
    TROPropertyKind PropertyKind(QStringView name) const;
    QVariant GetProperty(QStringView name) const;
    void SetProperty(QStringView name, const QVariant &value);
    // Every property name, in alphabetical order, each once.
    QStringList PropertyNames() const;

protected:
    void ReadFields(TROBinReader &reader, std::span<const ROFieldInfo> fields);
    void ReadFields(TROBinReader &reader, std::span<const ROFieldInfo *const> fields);
    void WriteFields(TROBinWriter &writer, std::span<const ROFieldInfo> fields) const;
    void WriteFields(TROBinWriter &writer, std::span<const ROFieldInfo *const> fields) const;
};

// Conversions between field values and QVariant for the by-name access.
namespace ROProperty {
[[noreturn]] void BadValue(const char *name, const QVariant &value);

inline QVariant ToVariant(const QString &v) { return v; }
inline QVariant ToVariant(qint32 v) { return v; }
inline QVariant ToVariant(qint64 v) { return qlonglong(v); }
inline QVariant ToVariant(double v) { return v; }
inline QVariant ToVariant(bool v) { return v; }
inline QVariant ToVariant(const QVariant &v) { return v; }
inline QVariant ToVariant(const QUuid &v) { return v; }
inline QVariant ToVariant(const ROBinary &v) { return QVariant::fromValue(v); }
template <class T>
QVariant ToVariant(const T &v) { return QVariant::fromValue(v); }

QString ToString(const QVariant &v, const char *name);
qint32 ToInteger(const QVariant &v, const char *name);
qint64 ToInt64(const QVariant &v, const char *name);
double ToDouble(const QVariant &v, const char *name);
bool ToBoolean(const QVariant &v, const char *name);
ROCurrency ToCurrency(const QVariant &v, const char *name);
RODateTime ToDateTime(const QVariant &v, const char *name);
RODecimal ToDecimal(const QVariant &v, const char *name);
QUuid ToGuid(const QVariant &v, const char *name);
ROBinary ToBinary(const QVariant &v, const char *name);
int ToOrdinal(const QVariant &v, const ROEnumInfo &info, const char *name);
} // namespace ROProperty

// Base of the collection classes: an ordered list of owned items of one
// structure class (or a class derived from it).
class TROCollection
{
public:
    explicit TROCollection(const ROStructInfo &itemClass);
    virtual ~TROCollection();

    const ROStructInfo &ItemClass() const { return *fItemClass; }
    int Count() const { return int(fItems.size()); }
    void Clear() { fItems.clear(); }
    void Delete(int index);

protected:
    // The item class, after checking that it derives from the base class.
    static const ROStructInfo &CheckItemClass(const ROStructInfo &baseClass, const ROStructInfo &itemClass);
    TROComplexType *AddItem();
    TROComplexType &ItemAt(int index) const;
    void LoadItems(const TROArray &array);
    void SaveItems(TROArray &array) const;

private:
    const ROStructInfo *fItemClass;
    std::vector<std::unique_ptr<TROComplexType>> fItems;
};
