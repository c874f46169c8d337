// The kit's pieces that the client's tests do not reach through the
// framework: formats, footers and hints of a grid view, the bar manager,
// the repositories, the text table and the layout items' clickable
// captions.
#include "TestApplication.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxGridExportLink.h"
#include "cxXlsWorkbook.h"
#include "cxFormatFloat.h"
#include "cxGrid.h"
#include "cxResourceStrings.h"
#include "cxStyles.h"
#include "dxBar.h"
#include "dxLayoutControl.h"

#include <QtCore/QItemSelectionModel>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

namespace {

// This initializer runs during static initialization, before any test body, so the widget
// application is asked for before a test builds its first widget. The constant itself is never
// read, hence maybe_unused. The editor and grid level tests of the same program build widgets
// without asking for an application themselves, so they depend on this line.
[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "PlatformUiTest");

// Each row gives a format, a value and the text expected. Halves round away from zero on the
// decimal value: 2.5 gives 3, and 1.005 gives 1.01 although the nearest double lies slightly below
// 1.005. A second section after the semicolon formats negatives and replaces the minus sign, so
// -3.14159 becomes (3.14). A negative that rounds to zero loses its sign, and an empty format
// writes the plain number.
TEST(cxFormatFloat, DisplayFormats)
{
    const struct
    {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"}, {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.00", 0.005, "0.01"},                   {"0.00", 1.005, "1.01"},
        {"#.##", 0.5, ".5"},                       {"#,##0.##", 3, "3"},
        {"0", 2.5, "3"},                           {"0000", 42, "0042"},
        {"¥#,##0.00元", 1000, "¥1,000.00元"},      {"0.00;(0.00)", -3.14159, "(3.14)"},
        {"0.00", -0.001, "0.00"},                  {"", 0.1, "0.1"},
    };
    // The formats and texts hold characters outside ASCII, such as ¥ and 元, so both sides are
    // decoded as UTF-8. The format is streamed to show which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(cxFormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
}

// Three records under a grid view with the columns name, qty and money at indexes 0, 1 and 2. The
// sums the tests expect come from these rows: MONEY is 1234.5 + 0.125 + 10 = 1244.625, and QTY is
// 2 + 3 = 5 because the third quantity is null.
struct Goods
{
    Goods()
    {
        // The fields come before the rows because a loaded row lists its values by position, in
        // the order the fields were added.
        table.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
        table.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Float));
        table.AddField(TDAFieldDef(QStringLiteral("MONEY"), TDADataType::Float));
        table.AddLoadedRow({QStringLiteral("钢笔"), 2.0, 1234.5});
        table.AddLoadedRow({QStringLiteral("铅笔"), 3.0, 0.125});
        table.AddLoadedRow({QStringLiteral("橡皮"), QVariant(), 10.0});
        table.First();
        view = grid.CreateView();
        view->SetDataTable(&table);
        name = view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"));
        qty = view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"));
        // The field is named MONEY; the lower-case name here checks that a column finds its field
        // in any case.
        money = view->CreateColumn(QStringLiteral("money"), QStringLiteral("金额"));
    }
    // Declared before the grid, so it is destroyed after it: the view keeps working on this table
    // until the grid is gone.
    TDADataTable table;
    TcxGrid grid;
    TcxGridDBTableView *view;
    TcxGridDBColumn *name, *qty, *money;
};

TEST(cxGrid, ColumnsShowTheirFieldsAndFootersSumThem)
{
    Goods g;
    EXPECT_EQ(g.view->RecordCount(), 3);
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(1, 0)).toString(), QStringLiteral("铅笔"));
    EXPECT_EQ(g.view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("金额"));
    g.money->FooterKind = TcxSummaryKind::Sum;
    g.money->FooterFormat = QStringLiteral("#,##0.00");
    g.qty->FooterKind = TcxSummaryKind::Count;
    // 1244.625 has an exact half in the third decimal and rounds up to 1,244.63.
    EXPECT_EQ(g.view->FooterText(g.money), QStringLiteral("1,244.63"));
    // Count counts records, not filled cells: the third row has no quantity and is still counted.
    EXPECT_EQ(g.view->FooterText(g.qty), QStringLiteral("3"));
    EXPECT_EQ(g.view->FooterText(g.name), QString());

    // The footer follows the table; the row being edited shows its new value.
    g.table.SetRecNo(3);
    g.table.Edit();
    g.table.FieldByName(QStringLiteral("MONEY")).SetValue(20.0);
    // Record numbers start at 1 and model rows at 0, so record 3 is row 2. The value is not posted
    // yet, so the model has to read the row being edited rather than the stored one.
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(2, 2)).toString(), QStringLiteral("20"));
    // The sum takes in the unposted value as well: 1234.5 + 0.125 + 20 = 1254.625.
    EXPECT_EQ(g.view->FooterText(g.money), QStringLiteral("1,254.63"));
    g.table.Post();
    EXPECT_EQ(g.view->FocusedRowIndex(), 2);

    // Setting a cell through the view writes the field.
    g.view->model()->setData(g.view->model()->index(0, 1), 5.0, Qt::EditRole);
    // Record 3 was current before the call, yet the value lands in row 0, the row of the index.
    // The Browse state checked next shows that the write was also posted and no edit was left
    // open.
    EXPECT_DOUBLE_EQ(g.table.RowValues(0).value(1).toDouble(), 5.0);
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
}

// A column on a repository item shows its numbers in the item's format; a
// column of items over ids shows, and exports, the items' texts.
TEST(cxGrid, CellsShowAndExportWhatTheirColumnsFormat)
{
    Goods g;
    TcxEditRepository repository;
    TcxEditRepositorySpinItem *money = repository.CreateSpinItem(QStringLiteral("StyleMoney"));
    money->DisplayFormat = QStringLiteral("#,##0.00");
    TcxEditRepositorySpinItem *rate = repository.CreateSpinItem(QStringLiteral("StyleProfitRate"));
    rate->DisplayFormat = QStringLiteral("0.00%");
    g.money->RepositoryItem = money;
    g.qty->RepositoryItem = rate;
    const auto shown = [&](int row, int column) {
        return g.view->model()->data(g.view->model()->index(row, column)).toString();
    };
    g.table.SetRecNo(2);
    g.table.Edit();
    // The trailing digits are the kind of noise binary arithmetic leaves; the item's format must
    // hide them and show 24.13.
    g.table.FieldByName(QStringLiteral("MONEY")).SetValue(24.130000000000003);
    // The percent sign in the format is only text: the value is not multiplied by 100, so 33.8666…
    // shows as 33.87%.
    g.table.FieldByName(QStringLiteral("QTY")).SetValue(33.86666666666667);
    g.table.Post();
    EXPECT_EQ(shown(0, 2), QStringLiteral("1,234.50"));
    EXPECT_EQ(shown(1, 2), QStringLiteral("24.13"));
    EXPECT_EQ(shown(1, 1), QStringLiteral("33.87%"));
    EXPECT_EQ(shown(2, 1), QString()) << "an empty cell stays empty";

    auto *names = new TcxImageComboBoxProperties();
    names->ShowDescriptions = true;
    names->Items = {{QStringLiteral("钢笔"), QStringLiteral("书写工具")}, {QStringLiteral("铅笔"), QStringLiteral("绘图工具")}};
    g.name->SetProperties(names);
    // The field still holds 铅笔; the cell shows the description that the items pair with this
    // value.
    EXPECT_EQ(shown(1, 0), QStringLiteral("绘图工具"));
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("goods"));
    ExportGridToSheet(sheet, &g.grid);
    // Records start at sheet row 1, so record 0 is found there. The name column exports the
    // description, while the money column below exports the raw 1234.5 and not its formatted text
    // 1,234.50.
    EXPECT_EQ(sheet.Cell(1, 0).toString(), QStringLiteral("书写工具"));
    EXPECT_EQ(sheet.Cell(2, 0).toString(), QStringLiteral("绘图工具"));
    EXPECT_EQ(sheet.Cell(1, 2).toDouble(), 1234.5) << "numbers stay numbers";
}

// The footer shows each summary under its own column, without the
// caption; a hidden column's summary does not show.
TEST(cxGrid, FooterCellsSitUnderTheirShownColumns)
{
    Goods g;
    g.grid.resize(400, 200);
    g.view->resize(400, 200);
    g.view->SetShowFooter(true);
    g.money->FooterKind = TcxSummaryKind::Sum;
    // The section before the semicolon serves positive sums, and its literal text is kept around
    // the number: 1244.625 gives 共计 ￥1,244.63.
    g.money->FooterFormat = QStringLiteral("共计 ￥,0.00;￥-,0.00 ");
    g.name->FooterKind = TcxSummaryKind::Count;
    // The 0 inside the text is the digit place, so a count of 3 replaces it and the words on both
    // sides stay.
    g.name->FooterFormat = QStringLiteral("共计0条明细");
    g.qty->FooterKind = TcxSummaryKind::Sum;
    g.qty->SetVisible(false);
    const QList<TcxGridFooterCell> cells = g.view->FooterCells();
    // An assertion rather than an expectation, because the lines below index into the list. Of the
    // three summaries only two count, since the quantity column is hidden.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].column, g.name);
    EXPECT_EQ(cells[0].text, QStringLiteral("共计3条明细"));
    EXPECT_EQ(cells[1].column, g.money);
    EXPECT_EQ(cells[1].text, QStringLiteral("共计 ￥1,244.63"));
    QHeaderView *header = g.view->horizontalHeader();
    for (const TcxGridFooterCell &cell : cells) {
        // Both sides are in viewport coordinates. Index() is the column's logical index, which is
        // what the header's section functions expect.
        EXPECT_EQ(cell.rect.left(), header->sectionViewportPosition(cell.column->Index()));
        EXPECT_EQ(cell.rect.width(), header->sectionSize(cell.column->Index()));
    }

    // Shown again, the column's sum takes its place between the others;
    // moving a column moves its cell.
    g.qty->SetVisible(true);
    ASSERT_EQ(g.view->FooterCells().size(), 3);
    // Without a footer format the sum 2 + 3 is written plainly as 5; the null quantity adds
    // nothing.
    EXPECT_EQ(g.view->FooterCells()[1].text, QStringLiteral("5"));
    // moveSection takes visual positions, so the logical index is converted first. The footer
    // cells come in visual order, which puts money at the front afterwards, while its Index()
    // still names the same section.
    header->moveSection(header->visualIndex(g.money->Index()), 0);
    EXPECT_EQ(g.view->FooterCells()[0].column, g.money);
    EXPECT_EQ(g.view->FooterCells()[0].rect.left(), header->sectionViewportPosition(g.money->Index()));
}

TEST(cxGrid, StylesHintsAndSelection)
{
    Goods g;
    TcxStyleRepository styles;
    g.view->ContentEven = styles.CreateStyle(QStringLiteral("ColEven"), QColor(Qt::white));
    g.view->ContentOdd = styles.CreateStyle(QStringLiteral("ColOdd"), QColor(0xF0, 0xF0, 0xF0));
    // Rows are counted from 0, so the first row is even and takes ContentEven, and the second
    // takes ContentOdd.
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(styles.StyleByName(QStringLiteral("colodd")), g.view->ContentOdd);

    // The view asks this handler when the model is queried for a tooltip; the text left in hint is
    // what the model returns. The rectangle and the flag stay as they were passed.
    g.view->OnGetCellHint = [](TcxGridDBTableView *view, TcxGridDBColumn *column, int row, QString &hint, QRect &,
                               bool &) { hint = view->Value(row, column).toString() + QStringLiteral("!"); };
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(2, 0), Qt::ToolTipRole).toString(), QStringLiteral("橡皮!"));

    g.view->SetMultiSelect(true);
    g.view->SelectRow(0);
    g.view->SelectRow(2);
    EXPECT_EQ(g.view->SelectedRowCount(), 2);
    EXPECT_EQ(g.view->SelectedRowIndex(1), 2);
    g.view->SetMultiSelect(false);
    // With multiple selection switched off, selecting a row replaces the selection instead of
    // adding to it, so one row is left.
    g.view->SelectRow(1);
    EXPECT_EQ(g.view->SelectedRowCount(), 1);
    // Adding a row keeps the selection.
    g.table.AddLoadedRow({QStringLiteral("尺子"), 1.0, 1.0});
    EXPECT_EQ(g.view->RecordCount(), 4);
    EXPECT_EQ(g.view->SelectedRowIndex(0), 1);
}

// The selected rows in ascending order however they were selected; a row
// counts once all its columns are selected, also by ranges of their own;
// runs of rows stay selected when the table's rows are read again.
TEST(cxGrid, SelectedRowsAreWholeRowsInOrderAndSurviveAReset)
{
    Goods g;
    // Seven more rows after the three of Goods make ten, with indexes 0 to 9, enough for separate
    // runs of selected rows.
    for (int i = 0; i < 7; ++i)
        g.table.AddLoadedRow({QStringLiteral("笔%1").arg(i), double(i), double(i)});
    g.view->SetMultiSelect(true);
    for (int row : {8, 2, 5, 3, 0})
        g.view->SelectRow(row);
    EXPECT_EQ(g.view->SelectedRows(), (QList<int>{0, 2, 3, 5, 8}));
    EXPECT_EQ(g.view->SelectedRowCount(), 5);
    EXPECT_EQ(g.view->SelectedRowIndex(3), 5);
    // Five rows are selected, so the valid positions are 0 to 4 and a position past the end gives
    // -1.
    EXPECT_EQ(g.view->SelectedRowIndex(5), -1);

    QItemSelectionModel *selection = g.view->selectionModel();
    QAbstractItemModel *model = g.view->model();
    // One cell of a row is no selected row; its other two cells make it one.
    selection->select(model->index(6, 0), QItemSelectionModel::Select);
    EXPECT_EQ(g.view->SelectedRows(), (QList<int>{0, 2, 3, 5, 8}));
    selection->select(QItemSelection(model->index(6, 1), model->index(6, 2)), QItemSelectionModel::Select);
    EXPECT_EQ(g.view->SelectedRows(), (QList<int>{0, 2, 3, 5, 6, 8}));
    // Taking one cell out of row 3 is enough to drop the whole row from the list, though its other
    // two cells are still selected.
    selection->select(model->index(3, 1), QItemSelectionModel::Deselect);
    EXPECT_EQ(g.view->SelectedRows(), (QList<int>{0, 2, 5, 6, 8}));

    g.table.AddLoadedRow({QStringLiteral("尺子"), 1.0, 1.0});
    ASSERT_EQ(g.view->RecordCount(), 11);
    // The new row makes the view read its rows again. Whole rows come back selected, and row 3,
    // broken by the deselected cell, is not made whole by it.
    EXPECT_EQ(g.view->SelectedRows(), (QList<int>{0, 2, 5, 6, 8}));
}

TEST(dxBar, BarsByNameAndItemsWithTheirSettings)
{
    // Declared before the manager, so the window outlives the bars that are built on it.
    QMainWindow window;
    TdxBarManager bars(&window);
    // Index 0 is an empty icon and index 1 a real one, so the icon check below passes only if
    // SetImageIndex(1) picked the second entry.
    bars.SetImages({QIcon(), QIcon(QPixmap(16, 16))});
    TdxBar *tools = bars.AddBar(QStringLiteral("barTools"), &window);
    bars.AddBar(QStringLiteral("barMain"), &window);
    EXPECT_EQ(bars.BarByName(QStringLiteral("BARTOOLS")), tools);
    EXPECT_EQ(bars.BarByName(QStringLiteral("none")), nullptr);

    TdxBarItem *open = bars.AddItem(QStringLiteral("biOpen"), QStringLiteral("打开"));
    open->Tag = 7;
    open->SetHint(QStringLiteral("打开单据"));
    open->SetImageIndex(1);
    TdxBarItem *recent = bars.AddItem(QStringLiteral("biRecent"), QStringLiteral("最近使用"));
    recent->SetBeginGroup(true);
    TdxBarItem *first = bars.AddItem(QStringLiteral("biFirst"), QStringLiteral("销售单"));
    // A sub item goes into the menu of its parent. It is not added to the bar, so it does not
    // appear among the bar's own actions.
    recent->AddSubItem(first);
    tools->AddItem(open);
    tools->AddItem(recent);

    EXPECT_EQ(bars.ItemByName(QStringLiteral("biopen")), open);
    EXPECT_EQ(open->Tag, 7);
    EXPECT_EQ(open->Hint(), QStringLiteral("打开单据"));
    EXPECT_FALSE(open->icon().isNull());
    const QList<QAction *> shown = tools->Control()->actions();
    // Two items give three actions, because the BeginGroup of the second one puts a separator in
    // front of it.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), open);
    EXPECT_TRUE(shown.at(1)->isSeparator());
    EXPECT_EQ(shown.at(2), recent);
    ASSERT_NE(recent->menu(), nullptr);
    EXPECT_EQ(recent->menu()->actions(), QList<QAction *>{first});

    // The calls nest: after two begins the first end still leaves the manager updating, and only
    // the second one finishes.
    bars.BeginUpdate();
    bars.BeginUpdate();
    bars.EndUpdate();
    EXPECT_TRUE(bars.Updating());
    bars.EndUpdate();
    EXPECT_FALSE(bars.Updating());
}

TEST(cxEditRepository, SpinItemsFormatAndClamp)
{
    TcxEditRepository repository;
    TcxEditRepositorySpinItem *money = repository.CreateSpinItem(QStringLiteral("StyleMoney"));
    money->DisplayFormat = QStringLiteral("#,##0.00");
    money->MinValue = -10;
    money->MaxValue = 10;
    EXPECT_EQ(repository.SpinItemByName(QStringLiteral("stylemoney")), money);
    // The limits bind Clamp only: 1234.5 lies far above the maximum of 10 and is still displayed
    // in full.
    EXPECT_EQ(money->DisplayText(1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(money->Clamp(11), 10);
    TcxEditRepositorySpinItem *open = repository.CreateSpinItem(QStringLiteral("StyleQty"));
    // An item whose limits were not set leaves every value as it is, even -1e9, and without a
    // format it writes the plain number.
    EXPECT_EQ(open->Clamp(-1e9), -1e9);
    EXPECT_EQ(open->DisplayText(2.5), QStringLiteral("2.5"));
}

TEST(cxResourceStrings, TextsByName)
{
    // The fallback is returned only while no text is set under this name, so this check has to run
    // before the one that sets it.
    EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridNoDataInfoText"), QStringLiteral("<No data>")),
              QStringLiteral("<No data>"));
    cxSetResourceString(QStringLiteral("scxGridNoDataInfoText"), QStringLiteral("<没有数据>"));
    EXPECT_EQ(cxGetResourceString(QStringLiteral("scxGridNoDataInfoText")), QStringLiteral("<没有数据>"));
}

// A caption's click, or a click on the picture before it, is the item's
// one signal; the caption is the item's first label, with or without a
// picture, and another button or a release outside it gives none.
TEST(dxLayoutControl, ACaptionOrItsPictureClickedIsTheItemsClick)
{
    TdxLayoutControl layout;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    layout.SetImages({QIcon(), QIcon(red)});
    TdxLayoutItem *item = layout.Root()->AddItem(QStringLiteral("liQuery"), QStringLiteral("采购统计(按商品)"), nullptr);
    layout.resize(300, 60);
    // Shown so that the labels are laid out, which gives the click positions a meaning, and so
    // that isVisible can be true for the picture later.
    layout.show();
    int clicks = 0;
    QObject::connect(item, &TdxLayoutItem::CaptionClicked, [&clicks] { ++clicks; });
    auto *caption = item->findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("采购统计(按商品)"));
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(caption, Qt::RightButton, {}, caption->rect().center());
    // The position is five pixels beyond the caption's corner, so the release falls outside the
    // label and must not count.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().bottomRight() + QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    item->SetCaptionImageIndex(1);
    EXPECT_EQ(item->CaptionImage().toImage(), red.toImage());
    // Searching without a name returns the first label among the children, so the picture's label
    // must not come before the caption even though it is drawn in front of it.
    EXPECT_EQ(item->findChild<QLabel *>(), caption);
    auto *picture = item->findChild<QLabel *>(QStringLiteral("CaptionImage"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_EQ(clicks, 3);
    // Entry 0 of the images is an empty icon: the picture's label still exists but is hidden.
    item->SetCaptionImageIndex(0); // an index without a picture shows none
    EXPECT_TRUE(item->CaptionImage().isNull());
    EXPECT_FALSE(picture->isVisible());
}

} // namespace
