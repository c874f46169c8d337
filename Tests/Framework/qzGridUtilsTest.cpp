#include "qzGridUtils.h"

#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Five goods rows with a check field, shown in a grid with a check column.
struct CheckGrid
{
    CheckGrid()
    {
        table.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::Integer));
        table.AddField(TDAFieldDef(QStringLiteral("Checked"), TDADataType::Integer));
        for (int i = 1; i <= 5; ++i)
            table.AddLoadedRow({i, i == 2 ? QVariant(1) : QVariant()});
        table.First();
        view = grid.CreateView();
        view->SetDataTable(&table);
        view->CreateColumn(QStringLiteral("ID_"));
        check = view->CreateColumn(QStringLiteral("CHECKED"));
        TqzGridUtils::SetAsCheckColumn(check);
        check->Properties()->OnChange = [this](TcxCustomEdit *) { ++changes; };
    }
    QList<QVariant> values() const
    {
        QList<QVariant> out;
        for (int i = 0; i < table.RecordCount(); ++i)
            out << table.RowValues(i).value(1);
        return out;
    }

    TDADataTable table;
    TcxGrid grid;
    TcxGridDBTableView *view;
    TcxGridDBColumn *check;
    int changes = 0;
};

TEST(qzGridUtils, ACheckColumnIsMadeAsTheGridsLookExpects)
{
    CheckGrid g;
    EXPECT_EQ(g.check->Tag, 333);
    EXPECT_EQ(g.check->Caption(), QStringLiteral("全选"));
    EXPECT_EQ(g.check->HeaderImageIndex, 301);
    EXPECT_EQ(g.check->Width(), 60);
    EXPECT_EQ(g.check->PropertiesClassName(), QStringLiteral("TcxCheckBoxProperties"));
    EXPECT_TRUE(g.view->MultiSelect());
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(qzGridUtils, SpaceTogglesEachOfTheSelectedRows)
{
    CheckGrid g;
    g.view->SelectRow(1);
    g.view->SelectRow(2);
    g.view->SelectRow(4);
    ASSERT_EQ(g.view->SelectedRowCount(), 3);
    QTest::keyClick(g.view, Qt::Key_Space);
    EXPECT_EQ(g.values(), (QList<QVariant>{QVariant(), 0, 1, QVariant(), 1}));
    EXPECT_EQ(g.changes, 3);
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
    // The selection stays, so a second space toggles the same rows back.
    QTest::keyClick(g.view, Qt::Key_Space);
    EXPECT_EQ(g.values(), (QList<QVariant>{QVariant(), 1, 0, QVariant(), 0}));
    // Other keys are the grid's.
    int key = Qt::Key_A;
    TqzGridUtils::NewKeyDown(g.view, key);
    EXPECT_EQ(key, Qt::Key_A);
}

TEST(qzGridUtils, TheHeaderChecksAndClearsEveryRow)
{
    CheckGrid g;
    g.check->OnHeaderClick(g.check);
    EXPECT_EQ(g.values(), QList<QVariant>(5, 1));
    EXPECT_EQ(g.check->Caption(), QStringLiteral("全不选"));
    EXPECT_EQ(g.check->HeaderImageIndex, 300);
    g.check->OnHeaderClick(g.check);
    EXPECT_EQ(g.values(), QList<QVariant>(5, 0));
    EXPECT_EQ(g.check->Caption(), QStringLiteral("全选"));
    EXPECT_EQ(g.changes, 10);
}

TEST(qzGridUtils, ADoubleClickTogglesTheFocusedRow)
{
    CheckGrid g;
    g.view->SetFocusedRowIndex(3);
    TqzGridUtils::NewCellDblClick(g.view);
    EXPECT_EQ(g.values().value(3), 1);
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
}

TEST(qzGridUtils, ColumnsByFieldFocusAndSelection)
{
    CheckGrid g;
    EXPECT_EQ(TqzGridUtils::GetColIndexByFieldName(g.view, QStringLiteral("checked")), 1);
    EXPECT_EQ(TqzGridUtils::GetColIndexByFieldName(g.view, QStringLiteral("NAME_")), -1);
    TqzGridUtils::SetColumnFocusing(g.check, false);
    g.view->SetFocusedRowIndex(2);
    TqzGridUtils::FocusLastColumn(g.view);
    EXPECT_EQ(g.view->FocusedColumn(), g.view->Column(0));
    g.view->SelectAll();
    TqzGridUtils::SelectGridFocusedRecord(g.view);
    EXPECT_EQ(g.view->SelectedRowCount(), 1);
    EXPECT_EQ(g.view->SelectedRowIndex(0), 2);
    EXPECT_TRUE(g.view->MultiSelect());

    InitLookupColumn(g.view->Column(0), stAccount, true, QStringLiteral("CODE_"));
    auto *lookup = qobject_cast<TybBaseInfoEditProperties *>(g.view->Column(0)->Properties());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->SelectType, stAccount);
    EXPECT_TRUE(lookup->OnlyLeaf);
    EXPECT_EQ(lookup->DisplayField, QStringLiteral("CODE_"));
}

} // namespace

namespace {

TEST(cxGrid, AViewThatOutlivesItsTableShowsNothing)
{
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    view->CreateColumn(QStringLiteral("ID_"));
    {
        TDADataTable table;
        table.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::Integer));
        table.AddLoadedRow({1});
        view->SetDataTable(&table);
        EXPECT_EQ(view->RecordCount(), 1);
    }
    EXPECT_EQ(view->DataTable(), nullptr);
    EXPECT_EQ(view->RecordCount(), 0);
}

} // namespace
