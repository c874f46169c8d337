// The routines over a program's data tables.

#include "qzDBUtils.h"
#include "qzExceptions.h"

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
    t->First();
    return t;
}

TEST(qzDBUtils, ClearRowsDeletesEveryRowAsAChangeAfterPostingAnEdit)
{
    auto goods = table({{1, QStringLiteral("可乐")}, {2, QStringLiteral("雪碧")}, {3, QStringLiteral("芬达")}});
    goods->Last();
    goods->Edit();
    goods->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("橙汁"));
    auto other = table({{4, QStringLiteral("矿泉水")}});
    TqzDBUtils::ClearRows({goods.get(), other.get()});
    EXPECT_EQ(goods->RecordCount(), 0);
    EXPECT_EQ(other->RecordCount(), 0);
    const TDADelta delta = goods->GetDelta();
    ASSERT_EQ(delta.Count(), 3);
    QStringList deleted;
    for (int i = 0; i < delta.Count(); ++i) {
        EXPECT_EQ(delta.Change(i).ChangeType, TDAChangeType::Delete);
        deleted << delta.OldValue(i, QStringLiteral("NAME_")).toString();
    }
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
    passed->Next();
    EXPECT_TRUE(TqzDBUtils::IsEmpty(*passed));
}

TEST(qzDBUtils, FieldValuesGoToTheirFields)
{
    auto goods = table({{1, QStringLiteral("可乐")}});
    TqzDBUtils::SetDatasetFieldValues(*goods, {QStringLiteral("NAME_"), QStringLiteral("ID_")},
                                      {QStringLiteral("雪碧"), 7});
    EXPECT_EQ(goods->State(), TDADatasetState::Edit);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("ID_")).AsLargeInt(), 7);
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
    EXPECT_EQ(Raised([&] { TqzDBUtils::SetDataTableFieldValue(*goods, {QStringLiteral("NAME_")}); }), mismatch);
    EXPECT_EQ(Raised([&] { TqzDBUtils::SetDatasetFieldValues(*goods, {QStringLiteral("NAME_")}, {}); }), mismatch);
}

} // namespace
