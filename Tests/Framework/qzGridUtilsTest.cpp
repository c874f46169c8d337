/*
 * Checks three sets of grid helpers against small tables in memory: a check column toggled by key,
 * header and double click, the translation of view filters into data set filters, and the finding
 * of cells by caption, field or name. CheckGrid and FilterGrid each build a fresh table, grid and
 * view, so no state passes between tests. The filter tests set a condition on the view, translate
 * its text and run the result over a copy of the table, where the same rows must come out. In
 * between, a view is shown to let go of a table that is destroyed before it.
 */
#include "qzGridUtils.h"

#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include "ModalAnswers.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace {

// Five goods rows with a check field, shown in a grid with a check column.
struct CheckGrid
{
    // Only the second row holds 1; the others hold null, which must count as unchecked and still
    // be told from a stored 0.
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
        // Spelled unlike the field "Checked" on purpose: field names match regardless of case.
        check = view->CreateColumn(QStringLiteral("CHECKED"));
        TqzGridUtils::SetAsCheckColumn(check);
        // Follows SetAsCheckColumn, which gives the column its check box properties; the handler
        // has to hang on those.
        check->Properties()->OnChange = [this](TcxCustomEdit *) { ++changes; };
    }
    // Reads the table and not the view, in the table's own order, so null and 0 stay distinct.
    QList<QVariant> values() const
    {
        QList<QVariant> out;
        for (int i = 0; i < table.RecordCount(); ++i)
            out << table.RowValues(i).value(1);
        return out;
    }

    // Declared before grid, so it is destroyed after the view that shows it.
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
    // 301 goes with the caption "全选"; a click on the header turns both to 300 and "全不选".
    EXPECT_EQ(g.check->HeaderImageIndex, 301);
    EXPECT_EQ(g.check->Width(), 60);
    EXPECT_EQ(g.check->PropertiesClassName(), QStringLiteral("TcxCheckBoxProperties"));
    EXPECT_TRUE(g.view->MultiSelect());
    EXPECT_EQ(g.view->model()->data(g.view->model()->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The value here is null, yet the box is shown unchecked rather than in a third state.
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
    // Each row turns by its own value: ID 2 goes from 1 to 0, IDs 3 and 5 from null to 1. The rows
    // not selected keep their null.
    EXPECT_EQ(g.values(), (QList<QVariant>{QVariant(), 0, 1, QVariant(), 1}));
    EXPECT_EQ(g.changes, 3);
    // The changes are posted, so no row is left in edit.
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
    // The selection stays, so a second space toggles the same rows back.
    QTest::keyClick(g.view, Qt::Key_Space);
    // Toggling back ends in 0 and not in the null that IDs 3 and 5 started with.
    EXPECT_EQ(g.values(), (QList<QVariant>{QVariant(), 1, 0, QVariant(), 0}));
    // Other keys are the grid's.
    int key = Qt::Key_A;
    // The key is passed by reference; left unchanged, it goes on to the grid.
    TqzGridUtils::NewKeyDown(g.view, key);
    EXPECT_EQ(key, Qt::Key_A);
}

TEST(qzGridUtils, TheHeaderChecksAndClearsEveryRow)
{
    CheckGrid g;
    g.check->OnHeaderClick(g.check);
    EXPECT_EQ(g.values(), QList<QVariant>(5, 1));
    // The caption names what the next click will do, so it turns once every row is checked.
    EXPECT_EQ(g.check->Caption(), QStringLiteral("全不选"));
    EXPECT_EQ(g.check->HeaderImageIndex, 300);
    g.check->OnHeaderClick(g.check);
    EXPECT_EQ(g.values(), QList<QVariant>(5, 0));
    EXPECT_EQ(g.check->Caption(), QStringLiteral("全选"));
    // Two clicks over five rows. The row that was already checked counts in the first click as
    // well.
    EXPECT_EQ(g.changes, 10);
}

TEST(qzGridUtils, ADoubleClickTogglesTheFocusedRow)
{
    CheckGrid g;
    g.view->SetFocusedRowIndex(3);
    // Takes no row: it works on the focused one, set just before.
    TqzGridUtils::NewCellDblClick(g.view);
    EXPECT_EQ(g.values().value(3), 1);
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
}

TEST(qzGridUtils, ColumnsByFieldFocusAndSelection)
{
    CheckGrid g;
    EXPECT_EQ(TqzGridUtils::GetColIndexByFieldName(g.view, QStringLiteral("checked")), 1);
    EXPECT_EQ(TqzGridUtils::GetColIndexByFieldName(g.view, QStringLiteral("NAME_")), -1);
    // With the check column out of the focus order, the last column that can take the focus is
    // column 0.
    TqzGridUtils::SetColumnFocusing(g.check, false);
    g.view->SetFocusedRowIndex(2);
    TqzGridUtils::FocusLastColumn(g.view);
    EXPECT_EQ(g.view->FocusedColumn(), g.view->Column(0));
    g.view->SelectAll();
    // Of the five rows selected only the focused one stays, and multiple selection is still on
    // afterwards.
    TqzGridUtils::SelectGridFocusedRecord(g.view);
    EXPECT_EQ(g.view->SelectedRowCount(), 1);
    EXPECT_EQ(g.view->SelectedRowIndex(0), 2);
    EXPECT_TRUE(g.view->MultiSelect());

    // Puts lookup properties on a plain column; the three arguments come back below as SelectType,
    // OnlyLeaf and DisplayField.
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
        // Dies at the end of the block while the view lives on. The view must forget its pointer
        // then, or RecordCount would read a destroyed table.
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

namespace {

TEST(TqzGridViewHelper, ViewFilterTextsBecomeDataSetFilters)
{
    // NOT moves in front of the whole condition, so a bracket has to be closed at that condition's
    // end. A bracket inside quotes, as in '%(x)%', is not that end, and a doubled quote does not
    // end the value. The comparison is exact, including the two blanks in "MEMO  IS NULL".
    const struct
    {
        const char *view;
        const char *dataSet;
    } cases[] = {
        {"(NAME_ NOT LIKE '%A%')", "(NOT (NAME_ LIKE '%A%'))"},
        {"(MEMO = NULL)", "(MEMO  IS NULL)"},
        {"(MEMO <> NULL)", "(NOT (MEMO IS NULL))"},
        {"(MEMO <> null)", "(NOT (MEMO IS NULL))"},
        {"(NAME_ NOT LIKE '%A%') AND (CODE_ NOT LIKE 'B%')", "(NOT (NAME_ LIKE '%A%')) AND (NOT (CODE_ LIKE 'B%'))"},
        {"((NAME_ NOT LIKE '%A%') OR (QTY > 1)) AND ((NAME_ NOT LIKE '%A%') OR (MEMO = NULL))",
         "((NOT (NAME_ LIKE '%A%')) OR (QTY > 1)) AND ((NOT (NAME_ LIKE '%A%')) OR (MEMO  IS NULL))"},
        {"", ""},
        // No bracket before the operator: nothing is dropped.
        {"NAME_ NOT LIKE 'A%'", "(NOT (NAME_ LIKE 'A%'))"},
        // Quoted values stay as they are.
        {"(MEMO LIKE '%NOT LIKE%')", "(MEMO LIKE '%NOT LIKE%')"},
        {"(MEMO = '<> NULL') OR (MEMO = '= NULL')", "(MEMO = '<> NULL') OR (MEMO = '= NULL')"},
        {"(NAME_ NOT LIKE '%(x)%')", "(NOT (NAME_ LIKE '%(x)%'))"},
        {"(NAME_ NOT LIKE 'it''s NOT LIKE')", "(NOT (NAME_ LIKE 'it''s NOT LIKE'))"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TqzGridViewHelper::ViewFilterToDataSetFilter(QString::fromUtf8(c.view)), QString::fromUtf8(c.dataSet))
            << c.view;
}

// Goods rows behind a view, for the filter and the cell helpers.
struct FilterGrid
{
    // The rows are picked so that mistakes show: "Anna" and "banana" differ under a case-sensitive
    // LIKE '%an%', two memos are null, and one holds a quote. The object names serve the lookups
    // by name.
    FilterGrid()
    {
        table.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 10));
        table.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
        table.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Integer));
        table.AddField(TDAFieldDef(QStringLiteral("MEMO"), TDADataType::String, 20));
        const QList<QList<QVariant>> rows = {
            {"A1", "Apple", 5, QVariant()}, {"B2", "banana", 2, "ok"}, {"C3", "Cherry", 5, "it's"},
            {"D4", "date", 9, QVariant()},  {"E5", "Anna", 1, "x"},
        };
        for (const QList<QVariant> &row : rows)
            table.AddLoadedRow(row);
        table.First();
        view = grid.CreateView();
        view->SetDataTable(&table);
        view->CreateColumn(QStringLiteral("CODE_"), QStringLiteral("编号"))->setObjectName(QStringLiteral("cvCode"));
        view->CreateColumn(QStringLiteral("NAME_"), QStringLiteral("名称"))->setObjectName(QStringLiteral("cvName"));
        view->CreateColumn(QStringLiteral("QTY"), QStringLiteral("数量"))->setObjectName(QStringLiteral("cvQty"));
        TcxGridDBColumn *memo = view->CreateColumn(QStringLiteral("MEMO"), QStringLiteral("备注"));
        memo->setObjectName(QStringLiteral("cvMemo"));
        // Hidden, yet it can still be filtered, found and read.
        memo->SetVisible(false);
    }
    // Gives the codes of the rows that pass the view's filter, in the view's order.
    QStringList viewCodes() const
    {
        QStringList codes;
        for (int row = 0; row < view->RecordCount(); ++row)
            codes << view->Value(row, view->Column(0)).toString();
        return codes;
    }
    // Works on a copy, because a filter set on the table itself would also change what the view
    // shows.
    QStringList tableCodes(const QString &filter)
    {
        TDADataTable copy;
        copy.AddField(TDAFieldDef(QStringLiteral("CODE_"), TDADataType::String, 10));
        copy.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
        copy.AddField(TDAFieldDef(QStringLiteral("QTY"), TDADataType::Integer));
        copy.AddField(TDAFieldDef(QStringLiteral("MEMO"), TDADataType::String, 20));
        for (int i = 0; i < table.RecordCount(); ++i)
            copy.AddLoadedRow(table.RowValues(i));
        // The copy has to compare letters as the view does, or the two row lists could differ for
        // a correct filter text.
        copy.SetFilterCaseInsensitive(view->Filter().CaseInsensitive);
        copy.SetFilter(filter);
        copy.SetFiltered(!filter.isEmpty());
        QStringList codes;
        for (copy.First(); !copy.Eof(); copy.Next())
            codes << copy.FieldByName(QStringLiteral("CODE_")).AsString();
        return codes;
    }
    TDADataTable table;
    TcxGrid grid;
    TcxGridDBTableView *view;
};

// The custom condition of the header menu, answered in its dialog.
ModalAnswers::Answer customCondition(const QString &op, const QString &value)
{
    // Captures by value, as it runs only later, when the dialog opens.
    return [op, value](QWidget *window) {
        auto *operators = window->findChild<QComboBox *>(QStringLiteral("cbOperator"));
        auto *text = window->findChild<QLineEdit *>(QStringLiteral("edValue"));
        if (!operators || !text) {
            ADD_FAILURE() << "not the filter dialog";
            // The dialog is modal, so it has to be closed even after the failure, or the test
            // would hang.
            DialogTest::Dismiss(window);
            return;
        }
        operators->setCurrentIndex(operators->findText(op));
        text->setText(value);
        qobject_cast<QDialog *>(window)->accept();
    };
}

TEST(TqzGridViewHelper, HeaderMenuConditionsFilterTheDataSetAsTheView)
{
    // A null memo passes NOT LIKE, unlike in SQL: NOT LIKE 'o%' keeps A1 and D4. The filter text
    // leaves numbers bare and doubles the quote in "it's".
    const struct
    {
        int column;
        const char *op; // "" for the menu's blank (3) or non-blank (4) entry
        // With an empty op this is the menu entry counted from 1, so "3" triggers the action at
        // index 2.
        const char *value;
        const char *text;
        QStringList rows;
    } cases[] = {
        {2, "=", "5", "(QTY = 5)", {"A1", "C3"}},
        {2, "<>", "5", "(QTY <> 5)", {"B2", "D4", "E5"}},
        {2, "<", "5", "(QTY < 5)", {"B2", "E5"}},
        {2, "<=", "2", "(QTY <= 2)", {"B2", "E5"}},
        {2, ">", "2", "(QTY > 2)", {"A1", "C3", "D4"}},
        {2, ">=", "5", "(QTY >= 5)", {"A1", "C3", "D4"}},
        {1, "LIKE", "%an%", "(NAME_ LIKE '%an%')", {"B2"}},
        {1, "NOT LIKE", "%an%", "(NAME_ NOT LIKE '%an%')", {"A1", "C3", "D4", "E5"}},
        {3, "NOT LIKE", "o%", "(MEMO NOT LIKE 'o%')", {"A1", "C3", "D4", "E5"}},
        {3, "=", "it's", "(MEMO = 'it''s')", {"C3"}},
        {3, "", "3", "(MEMO = NULL)", {"A1", "D4"}},
        {3, "", "4", "(MEMO <> NULL)", {"B2", "C3", "E5"}},
    };
    for (const auto &c : cases) {
        // A new grid for each case, so no condition stays on from the one before.
        FilterGrid g;
        // Created without a parent, so the test has to delete the menu itself.
        std::unique_ptr<QMenu> menu(g.view->CreateFilterMenu(g.view->Column(c.column), nullptr));
        if (*c.op) {
            // Set up before the trigger, which opens the dialog and returns only once it is
            // answered.
            ModalAnswers answers({customCondition(QString::fromUtf8(c.op), QString::fromUtf8(c.value))});
            menu->actions().at(1)->trigger();
        } else {
            menu->actions().at(QByteArray(c.value).toInt() - 1)->trigger();
        }
        EXPECT_EQ(g.view->Filter().FilterText(), QString::fromUtf8(c.text));
        EXPECT_EQ(g.viewCodes(), c.rows) << c.text;
        const QString dataSetFilter = TqzGridViewHelper(g.view).GetViewFilterString();
        EXPECT_EQ(g.tableCodes(dataSetFilter), c.rows) << dataSetFilter.toStdString();
    }
}

TEST(TqzGridViewHelper, NestedAndCaseInsensitiveFiltersPassTheSameRows)
{
    FilterGrid g;
    EXPECT_EQ(TqzGridViewHelper(g.view).GetViewFilterString(), QString());
    TcxDataFilterCriteria &filter = g.view->Filter();
    filter.Root.AddItem(QStringLiteral("NAME_"), TcxFilterOperatorKind::NotLike, QStringLiteral("a%"));
    // The root joins its items with AND; this list makes a bracketed OR inside it. Not equal to an
    // empty QVariant means not null.
    TcxFilterCriteriaItemList *either = filter.Root.AddItemList(TcxFilterBoolOperatorKind::Or);
    either->AddItem(QStringLiteral("MEMO"), TcxFilterOperatorKind::NotEqual, QVariant());
    either->AddItem(QStringLiteral("QTY"), TcxFilterOperatorKind::Greater, 8);
    filter.CaseInsensitive = true;
    // The criteria are changed in place, so the view is told by this call, here and again after
    // Active is set.
    filter.Changed();
    // Inactive: no filter string.
    EXPECT_EQ(TqzGridViewHelper(g.view).GetViewFilterString(), QString());
    filter.Active = true;
    filter.Changed();
    const QString text = TqzGridViewHelper(g.view).GetViewFilterString();
    EXPECT_EQ(text, QStringLiteral("(NOT (NAME_ LIKE 'a%')) AND ((NOT (MEMO IS NULL)) OR (QTY > 8))"));
    // Ignoring case, NOT LIKE 'a%' drops Apple and Anna. B2 and C3 pass by their memos, D4 has
    // none but passes with 9 > 8. E5 would show if case counted.
    EXPECT_EQ(g.viewCodes(), QStringList({"B2", "C3", "D4"}));
    EXPECT_EQ(g.tableCodes(text), g.viewCodes());
}

TEST(TqzDBGridViewHelper, CellsByCaptionFieldAndName)
{
    FilterGrid g;
    TqzDBGridViewHelper helper(g.view);
    EXPECT_EQ(helper.ItemByCaption(QStringLiteral("名称")), g.view->Column(1));
    // Hidden items are seen; captions ignore letter case.
    g.view->Column(1)->SetCaption(QStringLiteral("Name"));
    EXPECT_EQ(helper.ItemByCaption(QStringLiteral("NAME")), g.view->Column(1));
    // Hidden columns count in the index.
    EXPECT_EQ(helper.IndexByCaption(QStringLiteral("备注")), 3);
    EXPECT_EQ(helper.IndexByCaption(QStringLiteral("无")), -1);
    EXPECT_EQ(helper.IndexByField(QStringLiteral("qty")), 2);
    EXPECT_EQ(helper.IndexByName(QStringLiteral("cvMemo")), 3);
    EXPECT_EQ(helper.ItemByName(QStringLiteral("cvNone")), nullptr);

    // Records count from 0, so 2 is the row C3.
    EXPECT_EQ(helper.GetValueByField(2, QStringLiteral("NAME_")).toString(), QStringLiteral("Cherry"));
    EXPECT_EQ(helper.GetValueByName(1, QStringLiteral("cvMemo")).toString(), QStringLiteral("ok"));
    // A field that no column shows, a name no item bears.
    EXPECT_TRUE(helper.GetValueByField(0, QStringLiteral("PRICE")).isNull());
    EXPECT_TRUE(helper.GetValueByName(0, QStringLiteral("cvNone")).isNull());
    // An unknown name must do nothing at all: the table neither goes into edit nor leaves its
    // first record.
    helper.SetValueByName(3, QStringLiteral("cvNone"), QStringLiteral("changed"));
    EXPECT_EQ(g.table.State(), TDADatasetState::Browse);
    EXPECT_EQ(g.table.RecNo(), 1);

    g.view->SetFocusedRowIndex(3);
    EXPECT_EQ(helper.CurrentRecIndex(), 3);
    EXPECT_EQ(helper.GetCurValueByName(QStringLiteral("cvCode")).toString(), QStringLiteral("D4"));
    // Leaves the table in edit; the value is final only after Post.
    helper.SetCurValueByField(QStringLiteral("QTY"), 12);
    EXPECT_EQ(helper.GetEditState(), TDADatasetState::Edit);
    helper.Post();
    EXPECT_EQ(g.table.RowValues(3).value(2).toInt(), 12);
    // Records are the table's rows, also while the view sorts them.
    g.view->Column(2)->SetSortOrder(TcxSortOrder::Descending);
    EXPECT_EQ(helper.GetValue(3, 0).toString(), QStringLiteral("D4"));
    EXPECT_EQ(helper.CurrentRecIndex(), 3);
}

} // namespace
