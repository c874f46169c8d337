// A data table reached through a wrapper variant: fields typed by their
// data type, writes (dates from day numbers), the table's operations and
// properties by name, and names the wrapper does not have.

#include "Actions/qzDataTableWrapper.h"

#include "qzExceptions.h"

#include "DADataTable.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from its own table holding one posted record, with a wrapper made from the
// table's address. Tests act through the wrapper and read back through lines, or the other way
// round, so a wrapper that worked on a copy would fail them.
class DataTableWrapperTest : public ::testing::Test
{
protected:
    // The field list comes before Open, and the values go in between Append and Post, which leaves
    // the table in browse state with one record. Made_Date is the one field left unset, because
    // the null check below needs a field without a value.
    void SetUp() override
    {
        lines.SetFieldDefs({
            {QStringLiteral("Id_"), TDADataType::LargeInt},
            {QStringLiteral("Qty"), TDADataType::Float},
            {QStringLiteral("Price"), TDADataType::Currency, 0, 4},
            {QStringLiteral("Code"), TDADataType::String, 20},
            {QStringLiteral("PosIndex"), TDADataType::Integer},
            {QStringLiteral("Small"), TDADataType::SmallInt},
            {QStringLiteral("Done"), TDADataType::Boolean},
            {QStringLiteral("Made_Date"), TDADataType::DateTime},
        });
        lines.Open();
        lines.Append();
        // 8589934593 is 2^33 + 1. Cut to 32 bits it would read back as 1, so the Id_ checks fail
        // if any step on the way narrows the number.
        lines.FieldByName(QStringLiteral("Id_")).SetValue(Q_INT64_C(8589934593));
        lines.FieldByName(QStringLiteral("Qty")).SetValue(2.5);
        // 2.5 and 2.375 are sums of powers of two and so exact as doubles, which lets the tests
        // compare with EXPECT_EQ and no tolerance.
        lines.FieldByName(QStringLiteral("Price")).SetValue(2.375);
        lines.FieldByName(QStringLiteral("Code")).SetValue(QStringLiteral("YL001"));
        lines.FieldByName(QStringLiteral("PosIndex")).SetValue(7);
        lines.FieldByName(QStringLiteral("Small")).SetValue(3);
        lines.FieldByName(QStringLiteral("Done")).SetValue(true);
        lines.Post();
        wrapper = VarWrapperCreate(&lines);
    }

    // Declared before the wrapper and so destroyed after it: the wrapper holds a reference to this
    // table, not its own data.
    TDADataTable lines{QStringLiteral("BillDetail")};
    QVariant wrapper;
};

TEST_F(DataTableWrapperTest, FieldsReadAsTheirDataType)
{
    // The wrapper is a variant type of its own, with an id that VarWrapper() supplies at run time,
    // so it is compared by call and not with a constant.
    EXPECT_EQ(wrapper.typeId(), VarWrapper());
    const struct
    {
        const char *name;
        // Checked apart from the value, because QVariant compares numbers across types: an Int 7
        // equals a Double 7.0, and a field read as the wrong numeric type would pass on its value
        // alone.
        QMetaType::Type type;
        QVariant value;
    } cases[] = {
        {"Qty", QMetaType::Double, 2.5},
        {"qty", QMetaType::Double, 2.5},
        {"Price", QMetaType::Double, 2.375},
        {"Id_", QMetaType::LongLong, Q_INT64_C(8589934593)},
        {"Code", QMetaType::QString, QStringLiteral("YL001")},
        {"PosIndex", QMetaType::Int, 7},
        {"Small", QMetaType::Short, QVariant::fromValue(qint16(3))},
        {"Done", QMetaType::Bool, true},
    };
    for (const auto &c : cases) {
        // "Qty" and "qty" must reach the same field: field names are looked up without regard to
        // case.
        const QVariant value = VarWrapperGet(wrapper, QString::fromLatin1(c.name));
        EXPECT_EQ(value.typeId(), int(c.type)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    // The same fields again, now through conversion calls that take the field name as argument.
    // "asint64" in lower case shows that operation names ignore case too.
    EXPECT_EQ(VarWrapperCall(wrapper, QStringLiteral("AsFloat"), {QStringLiteral("Price")}).toDouble(), 2.375);
    EXPECT_EQ(VarWrapperCall(wrapper, QStringLiteral("asint64"), {QStringLiteral("Id_")}).toLongLong(),
              Q_INT64_C(8589934593));
    EXPECT_EQ(VarWrapperCall(wrapper, QStringLiteral("AsInteger"), {QStringLiteral("PosIndex")}).toInt(), 7);
    EXPECT_EQ(VarWrapperCall(wrapper, QStringLiteral("AsCurrency"), {QStringLiteral("Price")}).toDouble(), 2.375);
    // FieldIsNull and IsNull are both accepted as names. Made_Date was never set and answers true,
    // Qty holds 2.5 and answers false.
    EXPECT_TRUE(VarWrapperCall(wrapper, QStringLiteral("FieldIsNull"), {QStringLiteral("Made_Date")}).toBool());
    EXPECT_FALSE(VarWrapperCall(wrapper, QStringLiteral("IsNull"), {QStringLiteral("Qty")}).toBool());
}

TEST_F(DataTableWrapperTest, WritingNeedsEditStateAndDatesTakeDayNumbers)
{
    // SetUp posted the record, so it has to return to edit state before the writes that follow.
    // State comes back as the plain integer of the enum.
    VarWrapperCall(wrapper, QStringLiteral("Edit"));
    EXPECT_EQ(VarWrapperGet(wrapper, QStringLiteral("State")), QVariant(int(TDADatasetState::Edit)));
    // An integer written to a Float field is converted: 3 reads back as 3.0.
    VarWrapperSet(wrapper, QStringLiteral("Qty"), 3);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Qty")).AsFloat(), 3.0);
    // Day 45000 of the date-time numbers: 2023-03-15.
    VarWrapperSet(wrapper, QStringLiteral("Made_Date"), 45000);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Made_Date")).AsDateTime(), QDateTime(QDate(2023, 3, 15), QTime(0, 0)));
    // The fraction of a day number is the time of day: 0.5 of 24 hours gives 12:00 on the same
    // date as 45000.
    VarWrapperSet(wrapper, QStringLiteral("Made_Date"), 45000.5);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Made_Date")).AsDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    VarWrapperSet(wrapper, QStringLiteral("Made_Date"), QDate(2024, 1, 2));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Made_Date")).AsDateTime().date(), QDate(2024, 1, 2));
    // A text is no date: the field keeps its day.
    VarWrapperSet(wrapper, QStringLiteral("Made_Date"), QStringLiteral("2025-01-01"));
    // The refused text raises nothing either, so a caller learns of it only by reading the field,
    // which still holds 2024-01-02 from the write before.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Made_Date")).AsDateTime().date(), QDate(2024, 1, 2));
    // Leaving edit state this way keeps the pending changes: the state is Browse again and Qty is
    // still 3, where a cancel would have brought back 2.5.
    VarWrapperCall(wrapper, QStringLiteral("CheckBrowseMode"));
    EXPECT_EQ(VarWrapperGet(wrapper, QStringLiteral("State")).toInt(), int(TDADatasetState::Browse));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("Qty")).AsFloat(), 3.0);
}

TEST_F(DataTableWrapperTest, OperationsAndPropertiesOfTheTable)
{
    // The second record differs from the first in Qty, 9 against 2.5, and the steps below use that
    // value to tell which record is current.
    VarWrapperCall(wrapper, QStringLiteral("Append"));
    VarWrapperSet(wrapper, QStringLiteral("Qty"), 9);
    VarWrapperCall(wrapper, QStringLiteral("Post"));
    EXPECT_EQ(VarWrapperGet(wrapper, QStringLiteral("RecordCount")).toInt(), 2);
    // The bookmark leaves as a variant and comes back as an argument. Taken on the second record,
    // it must lead back there after First has moved to the first one: Qty goes from 2.5 to 9.
    const QVariant mark = VarWrapperCall(wrapper, QStringLiteral("GetBookmark"));
    VarWrapperCall(wrapper, QStringLiteral("First"));
    EXPECT_TRUE(VarWrapperGet(wrapper, QStringLiteral("Bof")).toBool());
    EXPECT_EQ(VarWrapperGet(wrapper, QStringLiteral("Qty")).toDouble(), 2.5);
    VarWrapperCall(wrapper, QStringLiteral("GotoBookmark"), {mark});
    EXPECT_EQ(VarWrapperGet(wrapper, QStringLiteral("Qty")).toDouble(), 9.0);
    VarWrapperCall(wrapper, QStringLiteral("FreeBookmark"), {mark});
    // The cursor stands on the last record, so one Next runs past the end and sets Eof.
    VarWrapperCall(wrapper, QStringLiteral("Next"));
    EXPECT_TRUE(VarWrapperGet(wrapper, QStringLiteral("Eof")).toBool());

    // The table's other properties answer nothing and take nothing.
    EXPECT_FALSE(VarWrapperGet(wrapper, QStringLiteral("ReadOnly")).isValid());
    // Known but unsupported, so the write is dropped without an error. A name the wrapper does not
    // know raises instead, as the next test shows.
    VarWrapperSet(wrapper, QStringLiteral("ReadOnly"), true);
    EXPECT_FALSE(lines.ReadOnly());
    // DataSet answers the table again; a copy refers to the same table.
    const QVariant again = VarWrapperGet(wrapper, QStringLiteral("DataSet"));
    EXPECT_EQ(VarWrapperOf(again).Table(), &lines);
    // Deleting through the second wrapper must lower the count of the one table from 2 to 1.
    VarWrapperCall(again, QStringLiteral("Delete"));
    EXPECT_EQ(lines.RecordCount(), 1);
}

TEST_F(DataTableWrapperTest, NamesTheWrapperDoesNotHaveAreRefused)
{
    // Reading, writing and calling each check the name for themselves, so each needs its own
    // unknown name. Refresh is refused as a call although it looks like a usual table operation.
    EXPECT_THROW(VarWrapperGet(wrapper, QStringLiteral("NoSuchField")), EqzError);
    EXPECT_THROW(VarWrapperSet(wrapper, QStringLiteral("NoSuchField"), 1), EqzError);
    EXPECT_THROW(VarWrapperCall(wrapper, QStringLiteral("Refresh")), EqzError);
    // A variant that holds a plain number is no wrapper and raises the same error type, so callers
    // need to catch only EqzError.
    EXPECT_THROW(VarWrapperGet(QVariant(5), QStringLiteral("Qty")), EqzError);
    // An empty wrapper reaches no table.
    EXPECT_THROW(VarWrapperGet(VarWrapperCreate(), QStringLiteral("Qty")), EqzError);
    // Asking an empty wrapper for its table answers null without raising, so this is the way to
    // test for one before using it.
    EXPECT_EQ(VarWrapperOf(VarWrapperCreate()).Table(), nullptr);
}

} // namespace
