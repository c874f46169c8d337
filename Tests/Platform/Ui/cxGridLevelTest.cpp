// Grid levels as the user meets them: tabs for the shown levels, the
// active level's view alone on screen, a clicked tab activating its level;
// and Enter moving to the next cell where the view asks for it.
#include "DADataTable.h"
#include "DATypes.h"
#include "cxGrid.h"
#include "cxGridLevel.h"
#include "cxImageList.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

// The program's widget application is made by UiKitTest.cpp.
namespace cxGridLevelTest {

TDADataTable *lines(TDADataTable &table, int rows)
{
    table.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 20));
    table.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float));
    table.AddField(TDAFieldDef(QStringLiteral("MEMO"), TDADataType::String, 40));
    for (int i = 0; i < rows; ++i)
        table.AddLoadedRow({QStringLiteral("G%1").arg(i), double(i), QVariant()});
    table.First();
    return &table;
}

struct TwoLevels
{
    TwoLevels()
    {
        goodsView = grid.CreateView();
        goodsView->SetDataTable(lines(goods, 2));
        goodsView->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编码"));
        partsView = grid.CreateView();
        partsView->SetDataTable(lines(parts, 3));
        partsView->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编码"));
        images.Add(QIcon(QPixmap(16, 16)));
        images.Add(QIcon(QPixmap(16, 16)));
        grid.SetImages(&images);
        grid.resize(500, 300);
        grid.show();
    }
    TcxGrid grid;
    TDADataTable goods, parts;
    TcxImageList images;
    TcxGridDBTableView *goodsView, *partsView;
};

TEST(cxGridLevel, OneLevelShowsNoTabsTwoShowTheirCaptionsAndImages)
{
    TwoLevels g;
    TcxGridLevel *first = g.grid.CreateLevel(g.goodsView, QStringLiteral("代用商品"));
    QApplication::processEvents();
    EXPECT_FALSE(g.grid.LevelTabs()->isVisible());
    EXPECT_EQ(g.grid.ActiveLevel(), first);
    EXPECT_TRUE(g.goodsView->isVisible());

    TcxGridLevel *second = g.grid.CreateLevel(g.partsView);
    second->setObjectName(QStringLiteral("lvBilldetail1"));
    second->SetCaption(QStringLiteral("配件/商品列表"));
    second->SetImageIndex(1);
    QApplication::processEvents();
    QTabBar *tabs = g.grid.LevelTabs();
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("代用商品"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("配件/商品列表"));
    EXPECT_TRUE(tabs->tabIcon(0).isNull());
    EXPECT_FALSE(tabs->tabIcon(1).isNull());
    EXPECT_EQ(g.grid.LevelByName(QStringLiteral("lvBilldetail1")), second);
    EXPECT_EQ(second->Index(), 1);
    // The first level stays active: its view alone shows.
    EXPECT_EQ(g.grid.ActiveLevel(), first);
    EXPECT_TRUE(g.goodsView->isVisible());
    EXPECT_FALSE(g.partsView->isVisible());
    EXPECT_EQ(g.grid.FocusedView(), g.goodsView);

    // A hidden level loses its tab.
    second->SetVisible(false);
    EXPECT_FALSE(tabs->isVisible());
    second->SetVisible(true);
    EXPECT_EQ(tabs->count(), 2);
}

TEST(cxGridLevel, AClickedTabActivatesItsLevelOnce)
{
    TwoLevels g;
    TcxGridLevel *first = g.grid.CreateLevel(g.goodsView, QStringLiteral("代用商品"));
    TcxGridLevel *second = g.grid.CreateLevel(g.partsView, QStringLiteral("配件/商品列表"));
    QList<TcxGridLevel *> changes;
    g.grid.OnActiveTabChanged = [&](TcxGrid *grid, TcxGridLevel *level) {
        EXPECT_EQ(grid, &g.grid);
        // The level's view already shows when its event runs.
        EXPECT_TRUE(level->GridView()->isVisible());
        changes << level;
    };
    QApplication::processEvents();
    QTabBar *tabs = g.grid.LevelTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QApplication::processEvents();
    EXPECT_EQ(g.grid.ActiveLevel(), second);
    EXPECT_FALSE(g.goodsView->isVisible());
    EXPECT_TRUE(g.partsView->isVisible());
    EXPECT_EQ(g.grid.FocusedView(), g.partsView);
    EXPECT_EQ(changes, QList<TcxGridLevel *>{second});
    // The same level again changes nothing; a hidden one cannot be chosen.
    g.grid.SetActiveLevel(second);
    EXPECT_EQ(changes.size(), 1);
    first->SetVisible(false);
    g.grid.SetActiveLevel(first);
    EXPECT_EQ(g.grid.ActiveLevel(), second);
    // Hiding the active level makes the first shown one active.
    first->SetVisible(true);
    second->SetVisible(false);
    EXPECT_EQ(g.grid.ActiveLevel(), first);
    EXPECT_TRUE(g.goodsView->isVisible());
}

// Enter in a cell's editor writes its value and opens the next cell, as
// Tab does; without GoToNextCellOnEnter it stays in the cell.
TEST(cxGridView, EnterGoesToTheNextCellWhereTheViewAsks)
{
    for (const bool next : {true, false}) {
        TcxGrid grid;
        TDADataTable table;
        TcxGridDBTableView *view = grid.CreateView();
        view->SetDataTable(lines(table, 2));
        TcxGridDBColumn *code = view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编码"));
        TcxGridDBColumn *qty = view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"));
        view->CreateColumn(QStringLiteral("MEMO"), QStringLiteral("备注"));
        view->GoToNextCellOnEnter = next;
        grid.resize(500, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        view->setFocus();
        const QModelIndex cell = view->model()->index(0, qty->Index());
        view->setCurrentIndex(cell);
        view->edit(cell);
        QApplication::processEvents();
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("12.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("QTY")).AsFloat(), 12.5) << next;
        if (next) {
            EXPECT_EQ(view->FocusedColumn()->FieldName, QStringLiteral("MEMO"));
            EXPECT_NE(view->indexWidget(view->currentIndex()), nullptr);
            // Enter on the view itself, no editor open, moves on too.
            view->closePersistentEditor(view->currentIndex());
            if (QWidget *open = view->indexWidget(view->currentIndex()))
                QTest::keyClick(open, Qt::Key_Escape);
            QApplication::processEvents();
            view->setCurrentIndex(view->model()->index(1, code->Index()));
            QTest::keyClick(view, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(view->FocusedColumn(), qty);
        } else {
            EXPECT_EQ(view->FocusedColumn(), qty);
        }
    }
}

} // namespace cxGridLevelTest
