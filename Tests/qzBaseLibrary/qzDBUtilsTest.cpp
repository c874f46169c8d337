// The routines over a program's data tables.

#include "qzDBUtils.h"
#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "Raised.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::Raised;

// A table of two fields with the rows given (a null for QVariant()), the
// rows loaded rather than changes.
std::unique_ptr<TDADataTable> table(const QList<QVariantList> &rows)
{
    auto t = std::make_unique<TDADataTable>(QStringLiteral("Goods"));
    t->AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt));
    t->AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 40));
    t->Open();
    for (const QVariantList &row : rows)
        t->AddLoadedRow(row);
    // Puts the cursor on the first row, since the tests edit or inspect the current row without
    // moving there first.
    t->First();
    return t;
}

TEST(qzDBUtils, ClearRowsDeletesEveryRowAsAChangeAfterPostingAnEdit)
{
    auto goods = table({{1, QStringLiteral("可乐")}, {2, QStringLiteral("雪碧")}, {3, QStringLiteral("芬达")}});
    // Leaves an edit of the third row open, so ClearRows meets a table that is not in browse
    // state.
    goods->Last();
    goods->Edit();
    goods->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("橙汁"));
    auto other = table({{4, QStringLiteral("矿泉水")}});
    TqzDBUtils::ClearRows({goods.get(), other.get()});
    EXPECT_EQ(goods->RecordCount(), 0);
    EXPECT_EQ(other->RecordCount(), 0);
    const TDADelta delta = goods->GetDelta();
    // The posted edit and the deletion of the same row merge into one change, so there are three
    // and not four.
    ASSERT_EQ(delta.Count(), 3);
    QStringList deleted;
    for (int i = 0; i < delta.Count(); ++i) {
        EXPECT_EQ(delta.Change(i).ChangeType, TDAChangeType::Delete);
        deleted << delta.OldValue(i, QStringLiteral("NAME_")).toString();
    }
    // Sorting keeps the test independent of the order in which ClearRows deletes the rows.
    deleted.sort();
    // The edit was posted before its row went: the row is deleted as it was
    // loaded.
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("可乐"), QStringLiteral("芬达"), QStringLiteral("雪碧")}));
    TqzDBUtils::ClearRows(*goods); // nothing left: nothing happens
}

TEST(qzDBUtils, ATableIsEmptyAtItsEndOrWithOneBlankRow)
{
    EXPECT_TRUE(TqzDBUtils::IsEmpty(*table({})));
    EXPECT_TRUE(TqzDBUtils::IsEmpty(*table({{QVariant(), QVariant()}})));
    EXPECT_FALSE(TqzDBUtils::IsEmpty(*table({{QVariant(), QStringLiteral("")}}))) << "an empty text is a value";
    EXPECT_FALSE(TqzDBUtils::IsEmpty(*table({{1, QVariant()}})));
    EXPECT_FALSE(TqzDBUtils::IsEmpty(*table({{QVariant(), QVariant()}, {QVariant(), QVariant()}})));
    auto passed = table({{1, QStringLiteral("可乐")}});
    // Moves past the only row. IsEmpty follows the cursor, so it answers true here although the
    // table still holds a row; it can't stand in for a row count.
    passed->Next();
    EXPECT_TRUE(TqzDBUtils::IsEmpty(*passed));
}

TEST(qzDBUtils, FieldValuesGoToTheirFields)
{
    auto goods = table({{1, QStringLiteral("可乐")}});
    // Names and values pair up by position, in whatever order the fields are given. The call
    // starts the edit itself and leaves it open, so posting is up to the caller.
    TqzDBUtils::SetDatasetFieldValues(*goods, {QStringLiteral("NAME_"), QStringLiteral("ID_")},
                                      {QStringLiteral("雪碧"), 7});
    EXPECT_EQ(goods->State(), TDADatasetState::Edit);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("ID_")).AsLargeInt(), 7);
    // Here one flat list alternates name and value. The table is already in Edit state, and the
    // new value joins that same edit.
    TqzDBUtils::SetDataTableFieldValue(*goods, {QStringLiteral("NAME_"), QStringLiteral("芬达")});
    goods->Post();
    EXPECT_EQ(goods->FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("芬达"));

    // A table without rows, or closed, is left alone.
    auto none = table({});
    TqzDBUtils::SetDatasetFieldValues(*none, {QStringLiteral("ID_")}, {1});
    EXPECT_EQ(none->RecordCount(), 0);
    none->Close();
    TqzDBUtils::SetDatasetFieldValues(*none, {QStringLiteral("ID_")}, {1});
    TqzDBUtils::CloseDataSets({goods.get()});
    EXPECT_FALSE(goods->Active());

    const QString mismatch = QStringLiteral("字段和字段值数量不匹配！");
    // The table was closed just above, yet the mismatch is still raised: the counts are checked
    // before the table's state. A single entry is a name without its value.
    EXPECT_EQ(Raised([&] { TqzDBUtils::SetDataTableFieldValue(*goods, {QStringLiteral("NAME_")}); }), mismatch);
    EXPECT_EQ(Raised([&] { TqzDBUtils::SetDatasetFieldValues(*goods, {QStringLiteral("NAME_")}, {}); }), mismatch);
}

TEST(qzDBUtils, ControlsOfSeveralTablesGoOffAndOnTogether)
{
    auto goods = table({{1, QStringLiteral("可乐")}});
    auto other = table({});
    int heard = 0;
    goods->AddDataListener([&heard] { ++heard; });
    // Disabling is counted for each table. After the next call goods is off twice and other once,
    // so the first enabling below frees other but leaves goods off once.
    TqzDBUtils::BatchDisableControls({goods.get(), other.get()});
    TqzDBUtils::BatchDisableControls({goods.get()}); // nested
    goods->Edit();
    goods->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("雪碧"));
    goods->Post();
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(other->ControlsDisabled());
    TqzDBUtils::BatchEnableControls({goods.get(), other.get()});
    EXPECT_EQ(heard, 0) << "still off once";
    EXPECT_FALSE(other->ControlsDisabled());
    // The last enabling brings goods back to zero, and the edit, the new value and the post reach
    // the listener as one notice.
    TqzDBUtils::BatchEnableControls({goods.get()});
    EXPECT_EQ(heard, 1) << "told once when on again";
}

// Lines whose goods name is looked up in the goods table: the table is
// opened for them, and their names follow it.
TEST(qzDBUtils, PreparingForLookupOpensTheSourcesAndLooksTheRowsUp)
{
    TDADataTable goods(QStringLiteral("Goods"));
    goods.SetFieldDefs({{QStringLiteral("ID_"), TDADataType::LargeInt}, {QStringLiteral("NAME_"), TDADataType::String, 40}});
    TDADataSource goodsSource(&goods);
    TDADataTable lines(QStringLiteral("Lines"));
    lines.AddField(TDAFieldDef(QStringLiteral("GOODS_ID"), TDADataType::LargeInt));
    TDAFieldDef name(QStringLiteral("GOODSNAME"), TDADataType::String, 40);
    // These four settings make the lookup: the line's GOODS_ID is searched in the ID_ of goods,
    // and the NAME_ found there becomes GOODSNAME. A line with 10701 thus shows 可乐 once goods has
    // that row.
    name.LookupSource = &goodsSource;
    name.KeyFields = QStringLiteral("GOODS_ID");
    name.LookupKeyFields = QStringLiteral("ID_");
    name.LookupResultField = QStringLiteral("NAME_");
    // The lookup source alone makes the field a calculated one that logs no changes, which keeps
    // it out of the delta checked at the end.
    const TDAField &looked = lines.AddField(name);
    EXPECT_TRUE(looked.Lookup());
    EXPECT_TRUE(looked.Calculated());
    EXPECT_FALSE(looked.LogChanges());
    lines.Open();
    lines.AddLoadedRow({10701, QVariant()});
    lines.AddLoadedRow({99, QVariant()});
    lines.AddLoadedRow({QVariant(), QVariant()});
    // Reads the second column of each row by index, so the cursor and any edit stay as they are.
    const auto names = [&lines] {
        QStringList texts;
        for (int row = 0; row < lines.RecordCount(); ++row)
            texts << lines.RowValues(row).at(1).toString();
        return texts;
    };
    EXPECT_EQ(names(), (QStringList{QString(), QString(), QString()})) << "the goods table is closed";

    // This first call opens goods while it has no rows. The row added afterwards reaches the lines
    // through the second call.
    TqzDBUtils::PrepareDataTableForLookup({&lines});
    EXPECT_TRUE(goods.Active());
    goods.AddLoadedRow({10701, QStringLiteral("可乐")});
    TqzDBUtils::PrepareDataTableForLookup({&lines}); // open already: the rows are looked up again
    EXPECT_EQ(names(), (QStringList{QStringLiteral("可乐"), QString(), QString()})) << "an unknown or empty key finds none";
    // A line edited takes the name of its new goods.
    lines.Last();
    lines.Edit();
    lines.FieldByName(QStringLiteral("GOODS_ID")).SetValue(10701);
    // The name is there before Post: setting the key field is enough to look it up again.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("GOODSNAME")).AsString(), QStringLiteral("可乐"));
    lines.Post();
    const TDADelta delta = lines.GetDelta();
    ASSERT_EQ(delta.Count(), 1);
    EXPECT_ANY_THROW(delta.OldValue(0, QStringLiteral("GOODSNAME"))) << "a looked-up name is not sent";
}

} // namespace
