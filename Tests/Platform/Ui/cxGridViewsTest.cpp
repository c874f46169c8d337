// The grid view's columns, sorting, filter, bands, footer and draw hook,
// the data-bound tree list, and the export of a banded view.
#include "SpreadsheetText.h"
#include "TestFolders.h"

#include "DADataTable.h"
#include "cxDBEditBinding.h"
#include "DATypes.h"
#include "cxEdit.h"
#include "cxEditRepository.h"
#include "cxFilter.h"
#include "cxGrid.h"
#include "cxGridBandedTableView.h"
#include "cxGridExportLink.h"
#include "cxImageList.h"
#include "cxTreeList.h"
#include "cxXlsWorkbook.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

// The program's widget application is made by UiKitTest.cpp.
namespace cxGridViewsTest {

// Goods rows: code, name, quantity, memo.
struct Goods
{
    // The rows are picked for the tests below: two quantities of 5 need a second sort key, two
    // memos are null, and "it's" carries a quote that filter text has to double.
    Goods()
    {
        table.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 20));
        table.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 40));
        table.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Integer));
        table.AddField(TDAFieldDef(QStringLiteral("MEMO"), TDADataType::String, 40));
        const QList<QList<QVariant>> rows = {
            {"A1", "Apple", 5, QVariant()},  {"B2", "banana", 2, "ok"},     {"C3", "Cherry", 5, "it's"},
            {"D4", "date", 9, QVariant()},   {"E5", "Alpha (A)", 1, "x"},
        };
        for (const QList<QVariant> &row : rows)
            table.AddLoadedRow(row);
        table.First();
    }
    // Reads the codes through the view, so the result reflects its sorting and filter and not the
    // table's own order. The column is looked up by field name, so it is found wherever it stands.
    QStringList shownCodes(TcxGridDBTableView *view) const
    {
        QStringList codes;
        for (int row = 0; row < view->RecordCount(); ++row)
            codes << view->Value(row, view->GetColumnByFieldName(QStringLiteral("CODE_"))).toString();
        return codes;
    }
    TDADataTable table;
};

// Goods is the base class so that the table is built before the grid and destroyed after it; the
// view holds a pointer to that table.
struct GoodsGrid : Goods
{
    GoodsGrid()
    {
        view = grid.CreateView();
        view->SetDataTable(&table);
        // Creation order gives the column indexes the tests count on: code 0, name 1, quantity 2,
        // memo 3.
        code = view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编号"));
        name = view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"));
        qty = view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"));
        memo = view->CreateColumn(QStringLiteral("MEMO"), QStringLiteral("备注"));
        grid.resize(600, 300);
        grid.show();
    }
    TcxGrid grid;
    TcxGridDBTableView *view;
    TcxGridDBColumn *code, *name, *qty, *memo;
};

TEST(cxGridView, SortedColumnsOrderTheRowsAndFollowTheTable)
{
    GoodsGrid g;
    // The order of these two calls sets the rank of the keys: quantity sorts first, and the name
    // only decides between equal quantities.
    g.qty->SetSortOrder(TcxSortOrder::Descending);
    g.name->SetSortOrder(TcxSortOrder::Ascending);
    EXPECT_EQ(g.view->SortedItemCount(), 2);
    EXPECT_EQ(g.view->SortedItem(0), g.qty);
    EXPECT_EQ(g.name->SortIndex(), 1);
    // Quantities run 9, 5, 5, 2, 1. A1 and C3 tie at 5, and Apple comes before Cherry.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"D4", "A1", "C3", "B2", "E5"}));
    // The focused row is the table's current row wherever it is shown.
    g.view->SetFocusedRowIndex(0);
    // RecNo counts from 1 in the table's order: row 0 shows D4, which is the fourth record.
    EXPECT_EQ(g.table.RecNo(), 4);
    g.table.SetRecNo(2);
    g.table.Edit();
    g.table.FieldByName(QStringLiteral("QTY")).SetValue(10);
    g.table.Post();
    // B2 went from 2 to 10, so posting alone moves it to the top; the test asks for no new sort.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"B2", "D4", "A1", "C3", "E5"}));
    // Record indexes count from 0, unlike RecNo: B2 is record 1 here and RecNo 2 above.
    // RowIndexOfRecord goes the other way, from D4's record 3 to row 1.
    EXPECT_EQ(g.view->RecordIndex(0), 1);
    EXPECT_EQ(g.view->RowIndexOfRecord(3), 1);
    g.view->ClearSorting();
    EXPECT_EQ(g.view->SortedItemCount(), 0);
    EXPECT_EQ(g.qty->SortOrder(), TcxSortOrder::None);
    // Without sort keys the rows return to the order in which they were loaded.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"A1", "B2", "C3", "D4", "E5"}));
}

// Decimal columns (NUMERIC positions and money) hold TIBCDecimal values:
// they sort as numbers, not by their text, and their filter text is the
// number.
TEST(cxGridView, DecimalColumnsSortAndFilterAsNumbers)
{
    TDADataTable table;
    table.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 20));
    table.AddField(TDAFieldDef(QStringLiteral("POSINDEX"), TDADataType::Decimal, 18, 8));
    // The positions tell the two orders apart: as text 100000 would come before 2500.5 and put D
    // ahead of C, while as numbers D comes last.
    for (const auto &[code, position] : {std::pair{"A", 30000.0}, {"B", -10000.0}, {"C", 2500.5}, {"D", 100000.0}})
        table.AddLoadedRow({QString::fromLatin1(code), TDAValue::Coerce(position, TDADataType::Decimal, 8)});
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    view->SetDataTable(&table);
    view->CreateColumn(QStringLiteral("CODE_"));
    TcxGridDBColumn *position = view->CreateColumn(QStringLiteral("POSINDEX"));
    position->SetSortOrder(TcxSortOrder::Ascending);
    QStringList codes;
    for (int row = 0; row < view->RecordCount(); ++row)
        codes << view->Value(row, view->Column(0)).toString();
    EXPECT_EQ(codes, QStringList({"B", "C", "A", "D"}));
    // A decimal is compared with a plain integer here. As text "9.5" would come after "10", so a
    // negative result shows that both sides were taken as numbers.
    EXPECT_LT(cxCompareValues(TDAValue::Coerce(9.5, TDADataType::Decimal, 2), 10), 0);
}

TEST(cxGridView, FilterTreeTextAndRows)
{
    GoodsGrid g;
    TcxDataFilterCriteria &filter = g.view->Filter();
    filter.Root.AddItem(QStringLiteral("NAME_"), TcxFilterOperatorKind::NotLike, QStringLiteral("%an%"));
    // The inner list joins its own items with OR and counts as a single item of the root, which
    // joins it to the NOT LIKE condition with AND.
    TcxFilterCriteriaItemList *either = filter.Root.AddItemList(TcxFilterBoolOperatorKind::Or);
    either->AddItem(QStringLiteral("QTY"), TcxFilterOperatorKind::Greater, 4);
    either->AddItem(QStringLiteral("MEMO"), TcxFilterOperatorKind::Equal, QVariant());
    either->AddItem(QStringLiteral("MEMO"), TcxFilterOperatorKind::Equal, QStringLiteral("it's"));
    // The text brackets each condition and each inner list, writes a null value as NULL and
    // doubles the quote inside it's.
    EXPECT_EQ(filter.FilterText(),
              QStringLiteral("(NAME_ NOT LIKE '%an%') AND ((QTY > 4) OR (MEMO = NULL) OR (MEMO = 'it''s'))"));
    // Not active yet: every row shows.
    filter.Changed();
    EXPECT_EQ(g.view->RecordCount(), 5);
    // The criteria are changed in place through the reference, so each round of edits ends with
    // Changed before the rows are read.
    filter.Active = true;
    filter.Changed();
    // B2 goes because banana contains "an". E5 passes that test but fails the whole OR list: its
    // quantity is 1 and its memo is x. D4 passes by its quantity of 9 as well as by its blank
    // memo.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"A1", "C3", "D4"}));
    filter.CaseInsensitive = true;
    // The pattern is in lower case, so Apple matches only with case ignored. Alpha (A) would match
    // too, but the quantity and memo conditions have already dropped E5.
    filter.Root.AddItem(QStringLiteral("NAME_"), TcxFilterOperatorKind::Like, QStringLiteral("a%"));
    filter.Changed();
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"A1"}));
    // A comparison with a blank is false, its negation true.
    filter.Clear();
    // Clear removes the conditions but leaves the filter active: Active is not set again, and the
    // new condition still takes effect.
    filter.Root.AddItem(QStringLiteral("MEMO"), TcxFilterOperatorKind::NotLike, QStringLiteral("o%"));
    filter.Changed();
    // Only B2's "ok" starts with o. The blank memos of A1 and D4 do not match the pattern, so
    // NotLike keeps them.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"A1", "C3", "D4", "E5"}));
    filter.Clear();
    filter.Root.AddItem(QStringLiteral("MEMO"), TcxFilterOperatorKind::NotEqual, QStringLiteral("x"));
    filter.Changed();
    // NotEqual is a comparison of its own and not a negation, so the blank memos of A1 and D4 drop
    // out here, though NotLike kept them. E5 drops out because its memo is x.
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"B2", "C3"}));
    // The column has no FooterKind, so its footer value is an invalid variant and not a zero.
    EXPECT_EQ(g.view->FooterValue(g.qty), QVariant());
}

TEST(cxGridView, HeaderMenuSetsOneConditionPerColumn)
{
    GoodsGrid g;
    // The menu gets no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menu(g.view->CreateFilterMenu(g.qty, nullptr));
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    // Four fixed entries come first, then the column's distinct values in ascending order. The
    // quantity 5 is listed once though two rows hold it, which puts it at position 6.
    EXPECT_EQ(texts, QStringList({"(全部)", "(自定义...)", "(空白)", "(非空白)", "1", "2", "5", "9"}));
    menu->actions().at(6)->trigger();
    EXPECT_EQ(g.view->Filter().FilterText(), QStringLiteral("(QTY = 5)"));
    EXPECT_EQ(g.shownCodes(g.view), QStringList({"A1", "C3"}));
    // Another choice replaces the column's condition.
    g.view->OnAskFilterCondition = [](TcxGridDBColumn *, TcxFilterOperatorKind &op, QVariant &value) {
        // The hook answers for the custom entry, so no dialog has to be worked. It fills in the
        // operator and the value, and returning true accepts them.
        op = TcxFilterOperatorKind::LessEqual;
        value = 2;
        return true;
    };
    // The menu built before the first condition is used again: its entries act on the filter as it
    // stands now, so the new condition takes the place of QTY = 5.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(g.view->Filter().FilterText(), QStringLiteral("(QTY <= 2)"));
    // The first entry removes the column's condition. It was the only one, so the filter text is
    // empty and all five rows are back.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(g.view->Filter().FilterText(), QString());
    EXPECT_EQ(g.view->RecordCount(), 5);
}

TEST(cxGridView, ColumnsByNameAndUserChangesAreSignalled)
{
    GoodsGrid g;
    TcxEditRepositorySpinItem item;
    item.DisplayFormat = QStringLiteral("***");
    // The quantity column has no properties of its own here, so the value looked up by name comes
    // from the repository item.
    g.qty->RepositoryItem = &item;
    EXPECT_EQ(g.qty->GetPropertyValue(QStringLiteral("DisplayFormat")).toString(), QStringLiteral("***"));
    auto *spin = new TcxSpinEditProperties;
    spin->DisplayFormat = QStringLiteral("0.00");
    g.memo->SetProperties(spin);
    // Property names are matched without regard to case.
    EXPECT_EQ(g.memo->GetPropertyValue(QStringLiteral("displayformat")).toString(), QStringLiteral("0.00"));
    // With neither properties nor a repository item the lookup gives an invalid variant, which a
    // caller can tell from an empty format.
    EXPECT_FALSE(g.name->GetPropertyValue(QStringLiteral("DisplayFormat")).isValid());

    g.qty->SetAlignment(TcxAlignmentHorz::Right);
    g.memo->SetAlignment(TcxAlignmentHorz::Center);
    // The alignment set on the column is passed on to the properties object it was given.
    EXPECT_EQ(spin->AlignmentHorz, TcxAlignmentHorz::Center);
    // The role may carry a vertical flag as well, so the mask leaves only the horizontal part to
    // compare.
    EXPECT_EQ(g.view->model()->index(0, g.qty->Index()).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));

    QSignalSpy sized(g.view, &TcxGridDBTableView::ColumnSizeChanged);
    QSignalSpy moved(g.view, &TcxGridDBTableView::ColumnPosChanged);
    // A width or visibility set through the column must not raise the signals, or code that
    // listens for the user's changes would take the program's own for them.
    g.name->SetWidth(90); // the program's own change
    g.qty->SetVisible(false);
    g.qty->SetVisible(true);
    EXPECT_EQ(sized.count(), 0);
    // Resizing the header section directly goes past the column's SetWidth, as dragging its edge
    // does, so it has to be signalled, once and with the column concerned.
    g.view->horizontalHeader()->resizeSection(g.name->Index(), 140); // the user's
    ASSERT_EQ(sized.count(), 1);
    EXPECT_EQ(sized.at(0).at(0).value<TcxGridDBColumn *>(), g.name);
    // moveSection takes visual positions: memo goes from the last place to the first, which leaves
    // the order memo, code, name, quantity.
    g.view->horizontalHeader()->moveSection(3, 0);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<TcxGridDBColumn *>(), g.memo);
    EXPECT_EQ(g.memo->Index(), 0);
    EXPECT_EQ(g.view->Column(2), g.name);
    EXPECT_EQ(g.name->Width(), 140);
    // The view takes the move over into its own column order, so logical and visual positions
    // agree again and section 0 of the model is the memo column.
    EXPECT_EQ(g.view->horizontalHeader()->visualIndex(0), 0);
    EXPECT_EQ(g.view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("备注"));
}

TEST(cxGridView, CellKindsFooterValuesAndDrawHook)
{
    GoodsGrid g;
    TcxImageList images;
    images.Add(QIcon());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(QIcon(red));
    auto *kinds = new TcxImageComboBoxProperties;
    kinds->Images = &images;
    // Each item holds a value, its description and an image index. The value 5 points to image 1,
    // the red one.
    kinds->Items = {{5, QStringLiteral("五"), 1}, {9, QStringLiteral("九"), -1}};
    g.qty->SetProperties(kinds);
    const QModelIndex five = g.view->model()->index(0, g.qty->Index());
    EXPECT_EQ(five.data().toString(), QStringLiteral("五"));
    EXPECT_TRUE(five.data(Qt::DecorationRole).isValid());
    // The value 2 has no item, so the cell falls back to the value's own text.
    EXPECT_EQ(g.view->model()->index(1, g.qty->Index()).data().toString(), QStringLiteral("2"));
    // The setting is changed on the properties already in use, and the next read of the cell
    // follows it without a refresh.
    kinds->ShowDescriptions = false;
    EXPECT_EQ(five.data().toString(), QString());
    auto *radio = new TcxRadioGroupProperties;
    radio->Items = {{QStringLiteral("左"), 0}, {QStringLiteral("右"), 2}};
    EXPECT_EQ(radio->DisplayText(2), QStringLiteral("右"));
    // These properties were never handed to a column, so the test deletes them itself.
    delete radio;

    g.qty->SetProperties(nullptr);
    g.qty->FooterKind = TcxSummaryKind::Sum;
    g.code->FooterKind = TcxSummaryKind::Count;
    // 5 + 2 + 5 + 9 + 1 = 22, over all the rows while there is no filter.
    EXPECT_EQ(g.view->FooterValue(g.qty).toDouble(), 22);
    // SetFieldCondition puts the filter into effect by itself; neither Active nor Changed is
    // touched here. The footers then cover only the rows shown, A1 and C3: a sum of 10 and a count
    // of 2.
    g.view->Filter().SetFieldCondition(QStringLiteral("QTY"), TcxFilterOperatorKind::Equal, 5);
    EXPECT_EQ(g.view->FooterValue(g.qty).toDouble(), 10);
    EXPECT_EQ(g.view->FooterValue(g.code).toInt(), 2);

    // The hook's row is a row of the view, so it reads the value through the view and not from the
    // table.
    g.view->OnCustomDrawCell = [](TcxGridDBTableView *view, TcxGridDBColumn *column, int row, TcxCustomDrawCellInfo &info) {
        if (column->FieldName == QLatin1String("NAME_") && view->Value(row, column).toString() == QLatin1String("Cherry")) {
            info.Color = Qt::yellow;
            info.TextColor = Qt::blue;
            info.Bold = true;
        }
    };
    // The filter on quantity 5 is still on, so Cherry stands in row 1 though it is the third
    // record.
    const QModelIndex cherry = g.view->model()->index(1, g.name->Index());
    EXPECT_EQ(cherry.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(cherry.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(cherry.data(Qt::FontRole).value<QFont>().bold());
    // Where the hook sets no colour, the role stays invalid and the cell keeps its normal look.
    EXPECT_FALSE(g.view->model()->index(0, g.name->Index()).data(Qt::BackgroundRole).isValid());
}

// Two levels: "商品" over code and name; "数量金额" over "数量" (qty)
// and "其他" (memo).
struct BandedGoods : Goods
{
    BandedGoods()
    {
        view = grid.CreateBandedView();
        view->SetDataTable(&table);
        goods = view->CreateBand(QStringLiteral("商品"));
        figures = view->CreateBand(QStringLiteral("数量金额"));
        // The second argument is the index of the band above, so the outer band has to exist
        // before its inner ones.
        amount = view->CreateBand(QStringLiteral("数量"), figures->Index());
        other = view->CreateBand(QStringLiteral("其他"), figures->Index());
        // A column joins a band through BandIndex. Only the innermost bands get columns here: the
        // outer band over quantity and memo reaches them through its two inner bands.
        view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编号"))->BandIndex = goods->Index();
        view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"))->BandIndex = goods->Index();
        view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"))->BandIndex = amount->Index();
        view->CreateColumn(QStringLiteral("MEMO"), QStringLiteral("备注"))->BandIndex = other->Index();
        grid.resize(600, 300);
        grid.show();
    }
    TcxGrid grid;
    TcxGridDBBandedTableView *view;
    TcxGridBand *goods, *figures, *amount, *other;
};

TEST(cxGridBandedTableView, BandsStandOverTheirColumns)
{
    BandedGoods g;
    QHeaderView *header = g.view->horizontalHeader();
    const int row = g.view->BandRowHeight();
    EXPECT_EQ(g.view->BandLevelCount(), 2);
    EXPECT_EQ(g.amount->Level(), 1);
    // The header holds both band rows and the captions below them, so two band rows are only its
    // lower bound.
    EXPECT_GE(header->height(), 2 * row);
    // Gives the left edge of the first section and the edge just past the last one.
    auto span = [&](int first, int last) {
        return QPair<int, int>(header->sectionViewportPosition(first),
                               header->sectionViewportPosition(last) + header->sectionSize(last));
    };
    // QRect::right() is left + width - 1, so the outer edge is worked out from the width to match
    // span.
    auto horizontal = [](const QRect &r) { return QPair<int, int>(r.left(), r.left() + r.width()); };
    EXPECT_EQ(horizontal(g.view->BandRect(g.goods)), span(0, 1));
    EXPECT_EQ(horizontal(g.view->BandRect(g.figures)), span(2, 3));
    EXPECT_EQ(horizontal(g.view->BandRect(g.amount)), span(2, 2));
    EXPECT_EQ(horizontal(g.view->BandRect(g.other)), span(3, 3));
    // A top band without inner bands reaches down to the column captions.
    EXPECT_EQ(g.view->BandRect(g.goods).top(), 0);
    // The band has nothing below it, so it takes both band rows, while the outer band beside it
    // takes one and its inner bands start where that one ends.
    EXPECT_EQ(g.view->BandRect(g.goods).height(), 2 * row);
    EXPECT_EQ(g.view->BandRect(g.figures).height(), row);
    EXPECT_EQ(g.view->BandRect(g.other).top(), row);

    // A hidden band hides its columns and those of its inner bands.
    g.figures->SetVisible(false);
    // Columns 2 and 3 belong to the inner bands and not to the hidden one itself, so the hiding
    // has to pass down a level.
    EXPECT_TRUE(g.view->isColumnHidden(2));
    EXPECT_TRUE(g.view->isColumnHidden(3));
    EXPECT_TRUE(g.view->BandRect(g.amount).isEmpty());
    g.figures->SetVisible(true);
    EXPECT_FALSE(g.view->isColumnHidden(3));
}

// Finds the first record with the given id and copies its body. Returns 1 when it is found, or 0
// with the body left as it was.
int recordOf(const QByteArray &records, quint16 id, QByteArray *body)
{
    // Each record is a two-byte id and a two-byte size, low byte first, then the body. The loop
    // goes on only while a whole four-byte head is left.
    for (qsizetype at = 0; at + 4 <= records.size();) {
        // The bytes go through quint8 because char may be signed: 0xE5 would otherwise widen to a
        // negative number and spoil the id.
        const quint16 kind = quint8(records[at]) | quint16(quint8(records[at + 1])) << 8;
        const quint16 size = quint8(records[at + 2]) | quint16(quint8(records[at + 3])) << 8;
        if (kind == id) {
            *body = records.mid(at + 4, size);
            return 1;
        }
        at += 4 + size;
    }
    return 0;
}

TEST(cxGridBandedTableView, QuickExportWritesTheBandRowsMerged)
{
    BandedGoods g;
    TestSupport::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.xls"));
    ExportGridToExcel(file, &g.grid);
    const QStringList rows = TestSupport::SpreadsheetRows(file);
    ASSERT_GE(rows.size(), 4);
    // A merged band writes its text only in its top left cell, so column 1 reads back blank. The
    // second row starts with two blanks for the same reason, as the first band covers both rows.
    EXPECT_EQ(rows.at(0), QStringLiteral("商品\t\t数量金额"));
    EXPECT_EQ(rows.at(1), QStringLiteral("\t\t数量\t其他"));
    EXPECT_EQ(rows.at(2), QStringLiteral("编号\t名称\t数量\t备注"));
    EXPECT_TRUE(rows.at(3).startsWith(QStringLiteral("A1\tApple\t5")));

    auto ranges = [](const TcxXlsSheet &sheet) {
        QList<QList<int>> out;
        for (const TcxXlsSheet::Range &r : sheet.MergedCells())
            out << QList<int>({r.firstRow, r.firstColumn, r.lastRow, r.lastColumn});
        return out;
    };
    TcxXlsWorkbook book;
    TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("goods"));
    ExportGridToSheet(sheet, &g.grid);
    // Each range reads first row, first column, last row, last column. The first band covers rows
    // 0 to 1 and columns 0 to 1, the second only row 0 over columns 2 to 3. The inner bands cover
    // one cell each and need no merging.
    EXPECT_EQ(ranges(sheet), QList<QList<int>>({{0, 0, 1, 1}, {0, 2, 0, 3}}));
    QByteArray merged;
    ASSERT_TRUE(recordOf(sheet.Records(), 0x00E5, &merged));
    // The record starts with the count, 2, and then gives each range as first row, last row, first
    // column, last column. That differs from the order in the list above: the second range is 0,
    // 0, 2, 3 here.
    EXPECT_EQ(merged, QByteArray::fromHex("0200" "0000" "0100" "0000" "0100" "0000" "0000" "0200" "0300"));

    // A hidden column leaves its band out, and the band above spans less.
    g.view->Column(3)->SetVisible(false);
    TcxXlsSheet &fewer = book.AddSheet(QStringLiteral("fewer"));
    ExportGridToSheet(fewer, &g.grid);
    // With memo hidden the outer band is left with one column in one row, so there is nothing to
    // merge and only the first band's range remains.
    EXPECT_EQ(ranges(fewer), QList<QList<int>>({{0, 0, 1, 1}}));
    EXPECT_EQ(fewer.Cell(1, 2).toString(), QStringLiteral("数量"));
    EXPECT_FALSE(fewer.Cell(1, 3).isValid());
    EXPECT_EQ(fewer.Cell(2, 2).toString(), QStringLiteral("数量"));
}

// Classes: a root row -1 holding two top classes, one with a child; a row
// whose parent chain loops; node images from a field.
TEST(cxDBTreeList, RowsHangUnderTheirParents)
{
    TDADataTable classes;
    classes.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::Integer));
    classes.AddField(TDAFieldDef(QStringLiteral("PARENTID"), TDADataType::Integer));
    classes.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
    classes.AddField(TDAFieldDef(QStringLiteral("IMAGE"), TDADataType::Integer));
    // The child is loaded before its parent, so the tree cannot count on parents coming first.
    classes.AddLoadedRow({11, 1, QStringLiteral("苹果"), 1});
    classes.AddLoadedRow({1, -1, QStringLiteral("水果"), 0});
    classes.AddLoadedRow({2, -1, QStringLiteral("文具"), QVariant()});
    classes.AddLoadedRow({7, 8, QStringLiteral("甲"), QVariant()});
    classes.AddLoadedRow({8, 7, QStringLiteral("乙"), QVariant()});
    TcxImageList images;
    images.Add(QIcon());
    images.Add(QIcon());
    TcxDBTreeList tree;
    tree.DataSet = &classes;
    tree.Images = &images;
    tree.ImageIndexField = QStringLiteral("IMAGE");
    tree.Refresh();
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            out << tree.topLevelItem(i)->text(0);
        return out;
    };
    // A row whose parent is not in the table stands at the top. Rows 7 and 8 name each other as
    // parent, and both are shown at the top instead of being lost or followed forever.
    EXPECT_EQ(names(), QStringList({"水果", "文具", "甲", "乙"}));
    ASSERT_TRUE(tree.NodeByKey(11));
    EXPECT_EQ(tree.NodeByKey(11)->parent(), tree.NodeByKey(1));
    EXPECT_EQ(tree.NodeImageIndex(11), 1);
    // A null image field gives -1, which keeps it apart from image 0.
    EXPECT_EQ(tree.NodeImageIndex(2), -1);

    // The query tree's root row: the top classes hang under it, once.
    classes.AddLoadedRow({-1, 1000, QStringLiteral("所有类别"), QVariant()});
    // Focus and the collapsed state are set before the refresh to see that both outlast it. The
    // focused node lies inside the collapsed one, so restoring the focus must not open its parent.
    ASSERT_TRUE(tree.SetFocusedKey(11));
    tree.NodeByKey(1)->setExpanded(false);
    tree.Refresh();
    EXPECT_EQ(names(), QStringList({"甲", "乙", "所有类别"}));
    EXPECT_EQ(tree.NodeByKey(1)->parent(), tree.NodeByKey(-1));
    EXPECT_EQ(tree.FocusedKey().toInt(), 11);
    EXPECT_FALSE(tree.NodeByKey(1)->isExpanded());
}

// Drops on the tree: rows of a grid go where OnDragDrop says, a node
// dragged inside the tree moves under the target (never below itself),
// and focusing a node makes its row current.
TEST(cxDBTreeList, DropsAndMoves)
{
    TDADataTable classes;
    classes.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt));
    classes.AddField(TDAFieldDef(QStringLiteral("PARENTID"), TDADataType::LargeInt));
    classes.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
    classes.AddLoadedRow({1, -1, QStringLiteral("水果")});
    classes.AddLoadedRow({11, 1, QStringLiteral("苹果")});
    classes.AddLoadedRow({111, 11, QStringLiteral("红富士")});
    classes.AddLoadedRow({2, -1, QStringLiteral("文具")});
    TcxDBTreeList tree;
    tree.DataSet = &classes;
    // With this set, focusing a node moves the table's cursor to its row, which the next check
    // reads.
    tree.LocateOnFocus = true;
    tree.Refresh();
    ASSERT_TRUE(tree.SetFocusedKey(2));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("文具"));

    // Nothing is accepted from elsewhere without a handler, nor inside
    // the tree while dragging is off.
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    EXPECT_FALSE(tree.DragOver(view, tree.NodeByKey(1)));
    EXPECT_FALSE(tree.DragOver(&tree, tree.NodeByKey(1)));

    QList<QPair<QObject *, qint64>> dropped;
    tree.OnDragOver = [&](QObject *source, QTreeWidgetItem *node, bool &accept) {
        // Accepts only the grid view as the source, and only over a node.
        accept = source == view && node;
    };
    tree.OnDragDrop = [&](QObject *source, QTreeWidgetItem *node) {
        dropped << qMakePair(source, node->data(0, Qt::UserRole).toLongLong());
    };
    // A drop on no node is refused by OnDragOver, so OnDragDrop does not run; it would otherwise
    // read data from a null node. Only the second drop ends up in the list.
    tree.DragDrop(view, nullptr);
    tree.DragDrop(view, tree.NodeByKey(11));
    EXPECT_EQ(dropped, (QList<QPair<QObject *, qint64>>{{view, 11}}));

    // Inside the tree: no handlers, dragging on.
    tree.OnDragOver = nullptr;
    tree.OnDragDrop = nullptr;
    tree.DragEnabled = true;
    ASSERT_TRUE(tree.SetFocusedKey(1));
    // For a drag inside the tree the node that moves is the focused one. Here class 1 is dropped
    // on 111, which lies under it by way of 11; the move would close a loop, so it is refused and
    // the table gets no change.
    tree.DragDrop(&tree, tree.NodeByKey(111));
    EXPECT_EQ(tree.NodeByKey(1)->parent(), nullptr) << "a class cannot go below itself";
    EXPECT_FALSE(classes.HasDelta());
    ASSERT_TRUE(tree.SetFocusedKey(11));
    tree.DragDrop(&tree, tree.NodeByKey(2));
    EXPECT_EQ(tree.NodeByKey(11)->parent(), tree.NodeByKey(2));
    // Only row 11 gets a new parent; 111 still names 11 and so moves along with it.
    EXPECT_EQ(tree.NodeByKey(111)->parent(), tree.NodeByKey(11));
    EXPECT_EQ(tree.FocusedKey().toLongLong(), 11);
    // Puts the cursor on the moved row by its key before its parent is read from the table.
    ASSERT_TRUE(classes.Locate(QStringLiteral("ID_"), {11}));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("PARENTID")).Value().toLongLong(), 2);
    EXPECT_TRUE(classes.HasDelta());
    // Back to the top: the root value.
    EXPECT_TRUE(tree.MoveNode(11, QVariant()));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("PARENTID")).Value().toLongLong(), -1);
    EXPECT_EQ(tree.NodeByKey(11)->parent(), nullptr);
}

// A bound edit writes into the row being inserted, also the first row of
// an empty table (which has no current row meanwhile), and shows it.
TEST(cxDBEditBinding, WritesTheRowBeingInserted)
{
    TDADataTable table;
    table.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
    // The table is opened without rows, so the append below starts from the case with no current
    // row.
    table.Open();
    TcxCustomEdit edit;
    new TcxDBEditBinding(&edit, &table, QStringLiteral("NAME_"));
    table.Append();
    edit.SetEditValue(QStringLiteral("屏幕碎裂"));
    // The edit's value has reached the field before Post, and the edit still shows it.
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("屏幕碎裂"));
    EXPECT_EQ(edit.Text(), QStringLiteral("屏幕碎裂"));
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME_")).AsString(), QStringLiteral("屏幕碎裂"));
}

} // namespace cxGridViewsTest
