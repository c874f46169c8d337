/*
 * Checks that the structures, arrays and collections of the served definition survive the binary
 * message format and keep their rules for copying, growth, bounds and lookup by name. The helpers
 * at the top walk a type's field descriptions to fill an object with empty or extreme values, send
 * it through a message and compare what comes back field by field. Nested objects are compared by
 * their encoded bytes, since their pointers differ after a trip. Names and counts come from the
 * definition itself, so a type declared there but not registered fails here. The later tests work
 * on the classes directly: properties by name, Assign, array storage, searching and collections.
 */
#include "qzServerCoreLib_Intf.h"

#include "ROSeedCorpus.h"
#include "TROBinMessage.h"

#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// The names of the structures and arrays the served definition declares.
QStringList definedNames(const char *element)
{
    // Reads the names from the definition at run time instead of listing them here. The reader is
    // also at its end after a parse error, so the loop stops on malformed XML and the check below
    // it reports the error.
    QStringList names;
    QXmlStreamReader xml(qzServerCoreLib::Definition());
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView(element))
            names << xml.attributes().value(QStringLiteral("Name")).toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return names;
}

// Defaults leaves an object as its factory made it, Empties sets each field to an empty value, and
// Values sets the extreme ones.
enum class Fill { Defaults, Empties, Values };

// Declared ahead because valueFor and fillFields call each other for nested structures. The
// default seed can stand only in this declaration.
void fillFields(TROComplexType &object, Fill mode, int seed = 0);

// A value of the field's type: empty but not nil, or one that tests the
// edges of the type (Chinese text, the ends of the integer ranges, a date
// before 1900 with milliseconds).
QVariant valueFor(const ROFieldInfo &f, Fill mode, int seed)
{
    const bool empty = mode == Fill::Empties;
    switch (f.type) {
    case ROWireType::String:
    case ROWireType::Utf8String:
    case ROWireType::WideString:
    case ROWireType::Xml:
        return empty ? QString() : QStringLiteral("账套「演示」%1号").arg(seed);
    case ROWireType::Integer:
        // An odd seed gives the largest value and an even one the smallest, so neighbouring fields
        // get opposite ends of the range.
        return empty ? 0 : seed % 2 ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint32>::min();
    case ROWireType::Int64:
        // The seed moves the value inwards from the limit, so it cannot overflow: seed 3 gives the
        // maximum less 3, seed 4 the minimum plus 4.
        return qlonglong(empty ? 0 : seed % 2 ? kInt64Max - seed : kInt64Min + seed);
    case ROWireType::Double:
        // One is added to the seed because it starts at 0: seed 0 gives -1.25e300 and seed 4 gives
        // -2.5e299.
        return empty ? 0.0 : -1.25e300 / (seed + 1);
    case ROWireType::Currency:
        return QVariant::fromValue(ROCurrency::fromRaw(empty ? 0 : seed % 2 ? kInt64Max : kInt64Min));
    case ROWireType::DateTime:
        return QVariant::fromValue(empty ? RODateTime()
                                         : RODateTime::fromDateTime(QDate(1850, 3, 4).addDays(seed),
                                                                    QTime(23, 59, 59, 999)));
    case ROWireType::Boolean:
        return !empty;
    case ROWireType::Variant: {
        if (empty)
            return ROVariant::Null();
        // The seed picks the kind of value the variant carries, so a structure with several
        // variants sends different kinds. Seed 7 takes index 2, the text ending in 7.
        const QVariant kinds[] = {QVariant(qlonglong(kInt64Min + seed)), QVariant::fromValue(ROCurrency::fromRaw(-seed)),
                                  QVariant(QStringLiteral("价格%1").arg(seed)), QVariant(0.5 + seed), QVariant(true)};
        return kinds[seed % 5];
    }
    case ROWireType::Decimal:
        return QVariant::fromValue(RODecimal::fromString(empty ? u"0"_qs : QStringLiteral("-1234567.%1").arg(seed)));
    case ROWireType::Binary:
        // The length is given because the literal starts with a zero byte; without it the array
        // would end before its first byte.
        return QVariant::fromValue(ROBinary(empty ? QByteArray() : QByteArray("\0\xFF", 2) + QByteArray::number(seed)));
    case ROWireType::Guid:
        // The value is random, so a test can compare it only with the object it was put into, not
        // with a constant.
        return empty ? QUuid() : QUuid::createUuid();
    case ROWireType::Enumeration:
        // Takes the last member, the highest ordinal: an enumeration of five members gives 4.
        return empty ? 0 : int(f.enumType->members.size()) - 1;
    case ROWireType::Struct: {
        // The unique_ptr frees the object if filling it throws. Once released, the variant holds a
        // bare pointer that it does not delete, so the caller must. The recursion ends only
        // because no structure contains itself, directly or through others.
        std::unique_ptr<TROComplexType> nested(f.structType->create());
        fillFields(*nested, mode, seed + 1);
        return QVariant::fromValue(nested.release());
    }
    case ROWireType::Array: {
        TROArray *array = f.arrayType->create();
        // The two elements stay as Resize makes them; only the array's own length is tested here,
        // and the typed array tests fill elements.
        array->Resize(empty ? 0 : 2);
        return QVariant::fromValue(array);
    }
    case ROWireType::Nil:
        break;
    }
    return {};
}

void fillFields(TROComplexType &object, Fill mode, int seed)
{
    if (mode == Fill::Defaults)
        return;
    // Goes from the object's own class up through its ancestors. The seed rises with each field,
    // so two fields of one type get different values and a swap between them would show.
    for (const ROStructInfo *s = &object.TypeInfo(); s; s = s->ancestor)
        for (const ROFieldInfo &f : s->fields) {
            const QVariant v = valueFor(f, mode, seed++);
            f.set(object, v);
            // The setter copied objects; free the ones made here.
            if (f.type == ROWireType::Struct)
                delete v.value<TROComplexType *>();
            // Deleting is right only after the set call above, which still reads the object
            // through the pointer in the variant.
            if (f.type == ROWireType::Array)
                delete v.value<TROArray *>();
        }
}

// Gives an object a form that can be compared by value. A null object may be passed too and is
// written as nil, which is how nil and empty fields are told apart.
QByteArray encode(const TROComplexType *object, bool strict = true)
{
    TROBinWriter w(strict);
    w.WriteStruct(object);
    return w.TakeBuffer();
}

QByteArray encode(const TROArray *array)
{
    TROBinWriter w;
    w.WriteArray(array);
    return w.TakeBuffer();
}

// Field by field: plain values compare as values, structures and arrays by
// their encoding, so nil and empty are told apart.
void expectSameFields(const TROComplexType &a, const TROComplexType &b, std::span<const ROFieldInfo *const> fields)
{
    for (const ROFieldInfo *f : fields) {
        const QVariant va = f->get(a), vb = f->get(b);
        // Compared as plain variants, these would compare pointers, and the two objects lie at
        // different addresses even when their contents agree.
        if (f->type == ROWireType::Struct)
            EXPECT_EQ(encode(va.value<TROComplexType *>()), encode(vb.value<TROComplexType *>())) << f->name;
        else if (f->type == ROWireType::Array)
            EXPECT_EQ(encode(va.value<TROArray *>()), encode(vb.value<TROArray *>())) << f->name;
        else
            EXPECT_EQ(va, vb) << a.ClassName().toStdString() << '.' << f->name;
    }
}

// Keeps a field that a descendant declares again under the same name next to the ancestor's, so
// both are compared. The pointers lead into the type description, which must outlive the list.
std::vector<const ROFieldInfo *> allFields(const ROStructInfo &info)
{
    std::vector<const ROFieldInfo *> out;
    for (const ROStructInfo *s = &info; s; s = s->ancestor)
        for (const ROFieldInfo &f : s->fields)
            out.push_back(&f);
    return out;
}

// Sends the object as the result of an answer and reads it back.
std::unique_ptr<TROComplexType> roundTrip(const TROComplexType *object, const ROStructInfo &declared, bool strict)
{
    // Only the writing message is told the field order. The reading one is a new object with its
    // default settings, so it depends on the bytes alone.
    TROBinMessage m;
    m.SetRecordStrictOrder(strict);
    m.InitializeResponseMessage(u"qzServerCoreLib"_qs, u"qzTest"_qs, u"Get"_qs);
    m.Write(u"Result").WriteStruct(object);
    const QByteArray bytes = m.Finalize();
    SaveSeedMessage(bytes);
    TROBinMessage in;
    in.ReadFromStream(bytes);
    return in.Read(u"Result").ReadStruct(declared);
}

TEST(qzServerCoreLib, EveryStructureRoundTripsFilledEmptyAndNil)
{
    const QStringList names = definedNames("Struct");
    // The number is fixed so that an empty or shortened list cannot let the loop below pass
    // without testing anything. It changes when the definition gains or loses a structure.
    ASSERT_EQ(names.size(), 32);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const ROStructInfo *info = TROClassRegistry::FindStruct(name);
        ASSERT_NE(info, nullptr);
        // A null pointer must come back as null and not as an empty structure.
        EXPECT_EQ(roundTrip(nullptr, *info, true), nullptr);
        // Three ways of filling and two field orders make six trips for each structure.
        for (Fill mode : {Fill::Defaults, Fill::Empties, Fill::Values})
            for (bool strict : {true, false}) {
                std::unique_ptr<TROComplexType> original(info->create());
                fillFields(*original, mode);
                const auto read = roundTrip(original.get(), *info, strict);
                ASSERT_NE(read, nullptr);
                // Compares addresses: the object read must be of exactly the declared class, not
                // of an ancestor with the same leading fields.
                EXPECT_EQ(&read->TypeInfo(), info);
                // The sorted order sends one field for each name. An ancestor's field hidden by a
                // descendant's is not carried, so comparing all fields would fail there.
                if (strict)
                    expectSameFields(*original, *read, allFields(*info));
                else
                    expectSameFields(*original, *read, info->sortedFields);
            }
    }
}

template <class A>
class StructArrays : public testing::Test
{
};
using StructArrayTypes = testing::Types<GoodsArray, GoodsBaseInfoArray, qzBillTypes, BillInfoArray, SysUserArray,
                                        qzQueryParamList, GoodsInfoArray, MonthBalanceInfoArray, DataParameterArray,
                                        TableRequestInfoArray, ColumnSortingArray>;
// Runs the test below once for each array class in the list; a new array of structures has to be
// added to that list to be covered.
TYPED_TEST_SUITE(StructArrays, StructArrayTypes);

TYPED_TEST(StructArrays, RoundTripWithEmptySlotsAndNothing)
{
    using Element = typename TypeParam::ItemType;
    // Zero tests an array that exists but has no elements, which must stay distinct from the nil
    // array written beside it.
    for (int count : {0, 3}) {
        TypeParam array;
        if (count) {
            // Three different slots: one filled with extreme values, one nil, and one holding a
            // new structure with its defaults.
            fillFields(*array.Add(), Fill::Values);
            array.Add(nullptr);
            array.Add();
        }
        TROBinMessage m;
        m.InitializeRequestMessage(u"qzServerCoreLib"_qs, u"qzTest"_qs, u"Put"_qs);
        m.Write(u"A").WriteArray(&array);
        m.Write(u"Nil").WriteArray(nullptr);
        const QByteArray bytes = m.Finalize();
        SaveSeedMessage(bytes);
        // The same message object now reads its own bytes, so the values below come from the
        // stream and not from the arrays written.
        m.ReadFromStream(bytes);
        const auto read = m.Read(u"A").ReadArray<TypeParam>();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->Count(), count);
        if (count) {
            EXPECT_EQ(encode(read->Items(0)), encode(array.Items(0)));
            EXPECT_EQ(read->Items(1), nullptr);
            // The slot added without a value must equal a newly made element, which sets it apart
            // from the nil slot before it.
            EXPECT_EQ(encode(read->Items(2)), encode(std::make_unique<Element>().get()));
        }
        EXPECT_EQ(m.Read(u"Nil").ReadArray<TypeParam>(), nullptr);
    }
}

TEST(qzServerCoreLib, ValueArraysRoundTrip)
{
    IntArray ints;
    LargeIntArray large;
    // The ends of the 64-bit range, and the values on either side of the sign change, go into both
    // arrays.
    for (qint64 v : {kInt64Min, qint64(-1), qint64(0), kInt64Max}) {
        ints.Add(v);
        large.Add(v);
    }
    StringArray names;
    names.Add(QStringLiteral("商品"));
    names.Add(QString());
    VariantArray variants;
    // An unassigned variant and a Null one are two different states, and each must come back as
    // itself.
    variants.Add(QVariant());
    variants.Add(ROVariant::Null());
    variants.Add(QStringLiteral("中文"));

    TROBinMessage m;
    m.InitializeEventMessage(u"qzServerCoreLib"_qs, u"BaseInfoChangedSink"_qs, u"BaseInfoListChanged"_qs);
    m.Write(u"Ints").WriteArray(&ints);
    m.Write(u"Large").WriteArray(&large);
    m.Write(u"ATableNames").WriteArray(&names);
    m.Write(u"Variants").WriteArray(&variants);
    // The temporary array lives until the end of this statement, long enough for WriteArray to
    // read it.
    m.Write(u"Empty").WriteArray(std::make_unique<StringArray>().get());
    const QByteArray bytes = m.Finalize();
    SaveSeedMessage(bytes);
    m.ReadFromStream(bytes);
    const auto readInts = m.Read(u"Ints").ReadArray<IntArray>();
    const auto readLarge = m.Read(u"Large").ReadArray<LargeIntArray>();
    ASSERT_EQ(readInts->Count(), 4);
    ASSERT_EQ(readLarge->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readInts->Items(i), ints.Items(i));
        EXPECT_EQ(readLarge->Items(i), large.Items(i));
    }
    const auto readNames = m.Read(u"ATableNames").ReadArray<StringArray>();
    EXPECT_EQ(readNames->Items(0), QStringLiteral("商品"));
    // QString compares a null string equal to an empty one, so this accepts either from the
    // reader.
    EXPECT_EQ(readNames->Items(1), QString());
    const auto readVariants = m.Read(u"Variants").ReadArray<VariantArray>();
    EXPECT_TRUE(ROVariant::IsEmpty(readVariants->Items(0)));
    EXPECT_TRUE(ROVariant::IsNull(readVariants->Items(1)));
    EXPECT_EQ(readVariants->Items(2), QVariant(QStringLiteral("中文")));
    const auto empty = m.Read(u"Empty").ReadArray<StringArray>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0);
}

TEST(qzServerCoreLib, GoodsInfoCarriesBothHelpUnitPairsOnlyInStrictOrder)
{
    // HelpUnit and HelpRate are each declared by both GoodsBaseInfo and GoodsInfo. The strict
    // order counts both declarations, the sorted order one for each name: 48 less 2 is 46.
    EXPECT_EQ(GoodsInfo::StaticTypeInfo().strictFieldCount(), 48);
    EXPECT_EQ(GoodsInfo::StaticTypeInfo().sortedFields.size(), 46u);
    GoodsInfo g;
    // The qualified name reaches the ancestor's member, which the member of the same name in
    // GoodsInfo hides.
    g.GoodsBaseInfo::HelpUnit = QStringLiteral("箱");
    g.GoodsBaseInfo::HelpRate = 12;
    g.HelpUnit = QStringLiteral("盒");
    g.HelpRate = 6;
    const auto strict = roundTrip(&g, GoodsInfo::StaticTypeInfo(), true);
    // The reference points into the object that the unique_ptr above owns, so it is valid only
    // while that pointer lives.
    const auto &s = static_cast<const GoodsInfo &>(*strict);
    EXPECT_EQ(s.GoodsBaseInfo::HelpUnit, QStringLiteral("箱"));
    EXPECT_EQ(s.GoodsBaseInfo::HelpRate, 12);
    EXPECT_EQ(s.HelpUnit, QStringLiteral("盒"));
    EXPECT_EQ(s.HelpRate, 6);

    const auto sorted = roundTrip(&g, GoodsInfo::StaticTypeInfo(), false);
    const auto &a = static_cast<const GoodsInfo &>(*sorted);
    // The ancestor's pair was set to 箱 and 12 but is not sent in this order, so the object read
    // keeps its defaults there.
    EXPECT_EQ(a.GoodsBaseInfo::HelpUnit, QString());
    EXPECT_EQ(a.GoodsBaseInfo::HelpRate, 0);
    EXPECT_EQ(a.HelpUnit, QStringLiteral("盒"));
    EXPECT_EQ(a.HelpRate, 6);
    // By name, the structure answers its own pair.
    EXPECT_EQ(g.GetProperty(u"helpunit"), QVariant(QStringLiteral("盒")));
}

TEST(qzServerCoreLib, AlphabeticalFieldOrder)
{
    EXPECT_EQ(Entity().PropertyNames(), QStringList({u"code"_qs, u"createtime"_qs, u"id"_qs, u"modifytime"_qs, u"name"_qs}));
    EXPECT_EQ(BillInfo().PropertyNames().mid(0, 4),
              QStringList({u"BillCode"_qs, u"BillDate"_qs, u"BillId"_qs, u"BillMakerId"_qs}));
    // Only the first five names and the last are spelled out; the size check below accounts for
    // the rest of the 41.
    const QStringList config = DBConfig().PropertyNames();
    EXPECT_EQ(config.mid(0, 5), QStringList({u"BarCodeFirst"_qs, u"BillPrintCountForPrompt"_qs,
                                             u"BillPrintOverLimitOption"_qs, u"BusinessOpened"_qs,
                                             u"CanDiscountTrack"_qs}));
    EXPECT_EQ(config.last(), u"WarnOnStart"_qs);
    EXPECT_EQ(config.size(), 41);
    // An underscore sorts after the letters, as upper-cased names compare.
    EXPECT_EQ(qzQueryParam().PropertyNames().mid(3, 3),
              QStringList({u"ParamName"_qs, u"ParamValue"_qs, u"ParamValue_2"_qs}));
}

TEST(qzServerCoreLib, DBConfigKindsByName)
{
    const DBConfig config;
    // Names are matched without regard to case, a date and time counts as Float, and an unknown
    // name answers None instead of throwing as GetProperty does.
    const struct {
        const char16_t *name;
        TROPropertyKind kind;
    } cases[] = {
        {u"BusinessOpened", TROPropertyKind::Enumeration},
        {u"barcodefirst", TROPropertyKind::Enumeration},
        {u"PromotionPricePriority", TROPropertyKind::Integer},
        {u"DefaultTaxRate", TROPropertyKind::Float},
        {u"LastOpenBusinessDateTime", TROPropertyKind::Float},
        {u"PriceFormat", TROPropertyKind::String},
        {u"NotAnOption", TROPropertyKind::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(config.PropertyKind(c.name), c.kind) << QString::fromUtf16(c.name).toStdString();
}

TEST(qzServerCoreLib, PropertiesByNameCarryIdsAs64BitAndCheckValues)
{
    BillInfo bill;
    // 2 to the power of 40 does not fit in 32 bits, so an id cut short on the way would show.
    const qint64 bigId = qint64(1) << 40;
    bill.SetProperty(u"BillId", qlonglong(bigId));
    // Text is converted to the field's type: this is 2 to the power of 33, again beyond 32 bits.
    bill.SetProperty(u"BillMakerId", QStringLiteral("8589934592"));
    // Currency keeps four decimals and rounds: 12.34567 times 10000 is 123456.7, stored as raw
    // 123457.
    bill.SetProperty(u"TotalMoney", 12.34567);
    // This lies before 30 December 1899, day zero of Delphi dates, where the day number is
    // negative while the time of day still counts forward.
    bill.SetProperty(u"BillDate", QDateTime(QDate(1899, 1, 2), QTime(3, 4, 5, 6)));
    const auto read = roundTrip(&bill, BillInfo::StaticTypeInfo(), true);
    EXPECT_EQ(read->GetProperty(u"BillId").toLongLong(), bigId);
    EXPECT_EQ(static_cast<BillInfo &>(*read).BillMakerId, qint64(1) << 33);
    EXPECT_EQ(static_cast<BillInfo &>(*read).TotalMoney, ROCurrency::fromRaw(123457));
    EXPECT_EQ(static_cast<BillInfo &>(*read).BillDate.toDateTime(), QDateTime(QDate(1899, 1, 2), QTime(3, 4, 5, 6)));
    EXPECT_EQ(bill.PropertyKind(u"BillTypeId"), TROPropertyKind::Int64);

    // The characters mean twelve but are not digits, so the conversion must throw and not store 0.
    EXPECT_THROW(bill.SetProperty(u"BillId", QStringLiteral("十二")), EROException);
    EXPECT_THROW(bill.SetProperty(u"NoSuchField", 1), EROException);
    EXPECT_THROW(bill.GetProperty(u"NoSuchField"), EROException);
    ServerVersionInfo version;
    // 2 to the power of 32 is one more than 32 bits can hold; cut to its low bits it would become
    // 0 unnoticed.
    EXPECT_THROW(version.SetProperty(u"AppType", qlonglong(1) << 32), EROException);
}

TEST(qzServerCoreLib, AssignCopiesWhatTheClassesShare)
{
    GoodsInfo full;
    fillFields(full, Fill::Values);
    GoodsBaseInfo base;
    base.Assign(full);
    // The ancestor's field list is used on both objects, so for HelpUnit and HelpRate it reads the
    // pair of GoodsBaseInfo, even from the GoodsInfo.
    expectSameFields(full, base, allFields(GoodsBaseInfo::StaticTypeInfo()));

    GoodsInfo target;
    // The ancestor has no such field, so assigning from it must leave this text in place.
    target.BaseUnitName = QStringLiteral("个");
    target.Assign(base);
    expectSameFields(base, target, allFields(GoodsBaseInfo::StaticTypeInfo()));
    EXPECT_EQ(target.BaseUnitName, QStringLiteral("个"));
    EXPECT_EQ(target.HelpUnit, QString()); // its own pair is not the ancestor's

    Entity entity;
    // Set beforehand to show that assigning from a BillInfo neither throws nor clears the name.
    entity.name = QStringLiteral("不变");
    entity.Assign(BillInfo());
    EXPECT_EQ(entity.name, QStringLiteral("不变"));

    const auto clone = full.Clone();
    EXPECT_EQ(encode(clone.get()), encode(&full));
}

TEST(qzServerCoreLib, AuditedErrorStreamIsMadeOnFirstAccessAndCopiedByContent)
{
    AuditedError error;
    // Must come before the first call of Stream, since that call creates the stream and IsNil
    // answers false from then on.
    EXPECT_TRUE(error.Data.IsNil());
    EXPECT_TRUE(error.Data.Stream().isEmpty());
    EXPECT_FALSE(error.Data.IsNil());
    error.Data.Stream().append("abc");
    error.Param1 = qlonglong(-1);
    AuditedError copy;
    copy.Assign(error);
    // Appended after the copy was made: if both objects shared one buffer, the copy would now hold
    // abcd.
    error.Data.Stream().append("d");
    EXPECT_EQ(copy.Data.Bytes(), QByteArray("abc"));
    EXPECT_EQ(copy.Param1, QVariant(qlonglong(-1)));
}

TEST(qzServerCoreLib, ArrayStoreGrowsInSteps)
{
    const struct {
        int length, grown;
    } cases[] = {{0, 4}, {4, 8}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}};
    // The steps are 4 up to length 8, 16 up to 64, and a quarter of the length, rounded down,
    // above that: 9 gives 25, 65 gives 65 plus 16, and 100 gives 125.
    for (const auto &c : cases) {
        GoodsBaseInfoArray structs;
        LargeIntArray ids;
        // Resize makes the capacity equal to the length, so the single Add that follows is bound
        // to grow the store.
        structs.Resize(c.length);
        ids.Resize(c.length);
        structs.Add();
        ids.Add(7);
        EXPECT_EQ(structs.Capacity(), c.grown) << c.length;
        EXPECT_EQ(ids.Capacity(), c.grown) << c.length;
        EXPECT_EQ(ids.Items(c.length), 7);
    }
}

TEST(qzServerCoreLib, ArrayResizeDeleteClearAndBounds)
{
    BillInfoArray bills;
    bills.Resize(3);
    for (int i = 0; i < 3; ++i)
        bills.Items(i)->BillId = i;
    // The element with id 2 moves down from index 2 to 1, and the capacity shrinks along with the
    // count.
    bills.Delete(1);
    ASSERT_EQ(bills.Count(), 2);
    EXPECT_EQ(bills.Capacity(), 2);
    EXPECT_EQ(bills.Items(1)->BillId, 2);
    bills.Resize(4);
    EXPECT_NE(bills.Items(3), nullptr); // new slots hold new empty structures
    bills.Resize(1);
    EXPECT_EQ(bills.Capacity(), 1);
    EXPECT_EQ(bills.Items(0)->BillId, 0);

    IntArray ids;
    ids.Resize(2);
    EXPECT_EQ(ids.Items(1), 0);
    // A search in an array of plain values finds nothing, even though both elements equal the
    // value sought.
    EXPECT_EQ(ids.GetIndex(u"id", 0), -1); // values have no properties

    // Both kinds of array are checked through their common base class. By now bills holds one
    // element and ids two, so the first index past the end is 1 and 2.
    for (auto *array : {static_cast<TROArray *>(&bills), static_cast<TROArray *>(&ids)}) {
        try {
            array->ItemObject(array->Count());
            ADD_FAILURE() << "no error";
        } catch (const EROException &e) {
            EXPECT_TRUE(e.Message().contains(QString::number(array->Count()))) << e.what();
        }
        EXPECT_THROW(array->ItemObject(-1), EROException);
        EXPECT_THROW(array->Delete(array->Count()), EROException);
        EXPECT_THROW(array->Resize(-1), EROException);
        array->Clear();
        EXPECT_EQ(array->Count(), 0);
        EXPECT_EQ(array->Capacity(), 0);
    }
    // Both arrays were cleared in the loop, so even index 0 is out of range here.
    EXPECT_THROW(bills.SetItemRef(0, std::make_unique<BillInfo>()), EROException);
    EXPECT_THROW(ids.SetItems(0, 1), EROException);
}

TEST(qzServerCoreLib, ArrayAssignAndSearch)
{
    GoodsBaseInfoArray source;
    source.Add()->code = QStringLiteral("A01");
    source.Add(nullptr);
    source.Add()->code = QStringLiteral("b02");
    GoodsBaseInfoArray copy;
    copy.Add()->code = QStringLiteral("old");
    // Assign replaces the contents, so the old element goes and the count is 3, not 4. The nil
    // slot of the source becomes a structure with defaults, whereas a message keeps it nil.
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(0)->code, QStringLiteral("A01"));
    ASSERT_NE(copy.Items(1), nullptr);
    EXPECT_EQ(encode(copy.Items(1)), encode(std::make_unique<GoodsBaseInfo>().get()));
    // The elements are copies; shared pointers would have both arrays owning the same structure.
    EXPECT_NE(copy.Items(0), source.Items(0));

    // The search respects case unless told otherwise, so B02 does not match b02.
    EXPECT_EQ(copy.GetIndex(u"code", u"B02"_qs), -1);
    EXPECT_EQ(copy.GetIndex(u"code", u"B02"_qs, TROSearchOption::IgnoreCase), 2);
    // The property name itself matches in any case. With both options, a is accepted as the
    // beginning of A01.
    EXPECT_EQ(copy.GetIndex(u"CODE", u"a"_qs, TROSearchOption::IgnoreCase | TROSearchOption::PartialKey), 0);
    // The search starts at index 1 and so passes over the match at index 0.
    EXPECT_EQ(copy.GetIndex(u"code", u"A01"_qs, {}, 1), -1);
    EXPECT_EQ(copy.GetIndex(u"id", 0), 0);

    IntArray ids;
    ids.Add(5);
    LargeIntArray other;
    // Both hold integers, but arrays of different classes do not assign to each other.
    EXPECT_THROW(other.Assign(ids), EROException);
    IntArray idsCopy;
    idsCopy.Assign(ids);
    EXPECT_EQ(idsCopy.Items(0), 5);
}

TEST(qzServerCoreLib, CollectionsLoadAndSaveArrays)
{
    GoodsInfoArray array;
    array.Add()->name = QStringLiteral("甲");
    array.Add(nullptr);
    GoodsInfoCollection collection;
    collection.Add()->name = QStringLiteral("旧");
    // Loading drops the item already there, and the nil slot becomes an item with defaults, since
    // Items returns a reference and cannot answer nil.
    collection.LoadFromArray(array);
    ASSERT_EQ(collection.Count(), 2);
    EXPECT_EQ(collection.Items(0).name, QStringLiteral("甲"));
    EXPECT_EQ(collection.Items(1).name, QString());

    GoodsInfo replacement;
    replacement.name = QStringLiteral("乙");
    collection.SetItems(1, replacement);
    GoodsArray saved;
    // This element is there to be replaced: saving must leave two elements, not three.
    saved.Add();
    collection.SaveToArray(saved);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.Items(1)->name, QStringLiteral("乙"));
    // The array receives copies, so changing or freeing its elements does not touch the
    // collection.
    EXPECT_NE(saved.Items(1), &collection.Items(1));

    // A collection of a derived class's items; the ancestor's collection is
    // its base class.
    EntityCollection entities(GoodsInfo::StaticTypeInfo());
    EXPECT_EQ(entities.Add()->ClassName(), QStringLiteral("GoodsInfo"));
    // The item class must be the collection's own or a descendant of it. Entity is an ancestor of
    // GoodsInfo, so it is refused.
    EXPECT_THROW(GoodsInfoCollection{Entity::StaticTypeInfo()}, EROException);
    EXPECT_THROW(collection.Items(2), EROException);
    qzLoginUserInfoCollection users;
    EXPECT_NE(dynamic_cast<UserInfoCollection *>(&users), nullptr);
}

TEST(qzServerCoreLib, QueryParamListOfEmptyElements)
{
    qzQueryParamList params;
    params.Resize(3);
    TROBinMessage m;
    m.InitializeResponseMessage(u"qzLibrary"_qs, u"qzSystemService"_qs, u"GetQueryParamObject"_qs);
    m.Write(u"Result").WriteArray(&params);
    m.ReadFromStream(m.Finalize());
    const auto read = m.Read(u"Result").ReadArray<qzQueryParamList>();
    ASSERT_EQ(read->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read->Items(i)->ParamName, QString());
        // A variant that was not set must come back unassigned and not as Null.
        EXPECT_TRUE(ROVariant::IsEmpty(read->Items(i)->ParamValue));
        EXPECT_TRUE(ROVariant::IsEmpty(read->Items(i)->ParamValue_2));
    }
}

TEST(qzServerCoreLib, TypesAreFoundByNameWithoutRegardToCase)
{
    // Compares addresses: the registry must return the class's own description, not an equal copy.
    EXPECT_EQ(TROClassRegistry::FindStruct(u"COMPANYREPORT"), &CompanyReport::StaticTypeInfo());
    EXPECT_EQ(TROClassRegistry::FindArray(u"qzbilltypes"), &qzBillTypes::StaticTypeInfo());
    const QStringList arrays = definedNames("Array");
    // Fixed for the same reason as the number of structures: an empty list would make the loop
    // pass.
    EXPECT_EQ(arrays.size(), 15);
    for (const QString &name : arrays)
        EXPECT_NE(TROClassRegistry::FindArray(name), nullptr) << name.toStdString();
}

} // namespace
