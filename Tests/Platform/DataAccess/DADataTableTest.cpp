// The memory table as bill screens use it: filters in the table's own
// dialect, sorting and named indexes, Locate, bookmarks, events that can
// refuse, calculated fields, the read-only flag, disabled controls and a
// field's value before the edit.

#include "DADataTable.h"
#include "DAError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Lines of a bill with the flags and codes the filters ask about.
class DADataTableTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts from these five
    // rows and can't see what another test changed. The fields have to exist before the rows,
    // because add() looks up each value's field by position.
    void SetUp() override
    {
        // The order of this list is a contract: add() fills rows by position, ids() takes value 0
        // as the Id, and a later test reads value 8 as the Name. A new field belongs at the end,
        // or those indexes and all the rows below must change with it.
        for (const TDAFieldDef &def : {
                 TDAFieldDef(QStringLiteral("Id"), TDADataType::LargeInt),
                 TDAFieldDef(QStringLiteral("GoodsId"), TDADataType::LargeInt),
                 TDAFieldDef(QStringLiteral("BillDetailId"), TDADataType::LargeInt),
                 TDAFieldDef(QStringLiteral("SELECTED"), TDADataType::Integer),
                 TDAFieldDef(QStringLiteral("IsDefault"), TDADataType::Integer),
                 TDAFieldDef(QStringLiteral("Stoped"), TDADataType::Integer),
                 TDAFieldDef(QStringLiteral("BILLSTATUS"), TDADataType::Integer),
                 TDAFieldDef(QStringLiteral("BillTypeId"), TDADataType::LargeInt),
                 TDAFieldDef(QStringLiteral("Name"), TDADataType::String, 40),
                 TDAFieldDef(QStringLiteral("Remark"), TDADataType::String, 40),
                 TDAFieldDef(QStringLiteral("Price"), TDADataType::Currency, 0, 4),
                 TDAFieldDef(QStringLiteral("BillDate"), TDADataType::DateTime),
             })
            table.AddField(def);
        // The two dates lie on either side of 2024-02-01, and nine o'clock is later than 08:00, so
        // the date filters can tell a day from a day with a time.
        const QDateTime jan(QDate(2024, 1, 15), QTime(9, 0));
        const QDateTime feb(QDate(2024, 2, 15), QTime(9, 0));
        // Id, GoodsId, BillDetailId, SELECTED, IsDefault, Stoped, BILLSTATUS, BillTypeId, Name, Remark, Price, BillDate
        add({1, 10701, 501, 1, 1, 0, 1, 109, "可乐", {}, 2.5, jan});
        // The only row with Stoped set. It shares GoodsId 10701 with row 1, so a search for that
        // id alone must stop at row 1, and BillDetailId is needed to reach this one.
        add({2, 10701, 502, 0, 1, 1, 0, 1667, "cola", "退货", 3, feb});
        // Remark is an empty text here but null in rows 1 and 5; the null filters depend on that
        // difference.
        add({3, 10711, 503, 1, 0, 0, 0, 41, "Cola", "", 3.25, jan});
        add({4, 9007199254740993LL, 504, 0, 0, 0, 2, 1667, "矿泉水", "赠品", {}, {}});
        add({5, 10721, 505, 1, 1, 0, 0, 109, "COLA", {}, 1.8, feb});
    }

    // Takes the list by value because it converts the entries in place. A row may have fewer
    // values than the table has fields but not more, since each index is also used to fetch a
    // field.
    void add(QList<QVariant> values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const TDAField &f = table.Field(i);
            // Brings plain literals to the field's own type, so the 3 given as a price becomes a
            // currency with four decimals before it is stored.
            values[i] = TDAValue::Coerce(values[i], f.DataType(), f.Scale());
        }
        table.AddLoadedRow(values);
    }

    // The ids of the rows shown, in order; the current row stays where it was.
    QList<qint64> ids()
    {
        // Counts and reads only the rows in view, in their present order, so the same helper
        // checks filters as well as sorts. It reads by index rather than with First and Next,
        // which would move the current row.
        QList<qint64> out;
        for (int i = 0; i < table.RecordCount(); ++i)
            out << table.RowValues(i).value(0).toLongLong();
        return out;
    }
    qint64 currentId() { return table.FieldByName(QStringLiteral("Id")).AsLargeInt(); }

    TDADataTable table{QStringLiteral("BillDetail")};
};

// Each case is switched on against the same five rows and off again, so no case builds on the one
// before.
TEST_F(DADataTableTest, FiltersInTheTablesDialectLetThroughTheRowsTheySay)
{
    struct Case
    {
        // The expected ids stand in loading order, as no index is set in this test.
        QString filter;
        QList<qint64> ids;
    };
    // A comparison with a null field is simply false, and "not" turns that into true: Remark <>
    // '退货' drops rows 1 and 5, while not Remark = '退货' keeps them. The literal null is the
    // exception, as Price = null finds row 4. "not" binds tighter than "and", and "and" tighter
    // than "or": were "or" read first, SELECTED = 1 or IsDefault = 1 and Stoped = 1 would leave
    // row 2 alone.
    for (const Case &c : {
             // Rows 1 and 2 both have GoodsId 10701, so only the second condition singles out row
             // 2. The big id further down is 2^53 + 1, which a double would round to
             // 9007199254740992, so ids must be compared as integers.
             Case{QStringLiteral("GoodsId=%1 and BillDetailId=%2").arg(10701).arg(502), {2}},
             Case{QStringLiteral("SELECTED=1"), {1, 3, 5}},
             Case{QStringLiteral("IsDefault=1 and Stoped=0"), {1, 5}},
             Case{QStringLiteral("BILLSTATUS = 1 or BillTypeId = 1667 "), {1, 2, 4}},
             Case{QStringLiteral("not (SELECTED=1) and BillTypeId=1667"), {2, 4}},
             Case{QStringLiteral("SELECTED=1 and (BillTypeId=41 or BillTypeId=109) and not Price<2"), {1, 3}},
             Case{QStringLiteral("SELECTED = 1 or IsDefault = 1 and Stoped = 1"), {1, 2, 3, 5}}, // and first
             Case{QStringLiteral("GoodsId = 9007199254740993"), {4}}, // ids beyond a double's digits
             Case{QStringLiteral("GoodsId <> 10701"), {3, 4, 5}},
             Case{QStringLiteral("Remark is null"), {1, 5}},
             Case{QStringLiteral("Remark is not null"), {2, 3, 4}},
             Case{QStringLiteral("Remark = ''"), {3}},
             Case{QStringLiteral("Remark <> '退货'"), {3, 4}}, // a null compares as nothing
             Case{QStringLiteral("not Remark = '退货'"), {1, 3, 4, 5}},
             Case{QStringLiteral("Name like 'Co%'"), {3}},
             Case{QStringLiteral("Name like '_ola'"), {2, 3}},
             Case{QStringLiteral("Name not like '%a'"), {1, 4, 5}},
             Case{QStringLiteral("[Name] = 'COLA'"), {5}},
             Case{QStringLiteral("Price > 2.5"), {2, 3}},
             Case{QStringLiteral("Price >= 2.5 and Price <= 3"), {1, 2}},
             Case{QStringLiteral("Price = null"), {4}},
             Case{QStringLiteral("Price < '3'"), {1, 5}},
             Case{QStringLiteral("BillDate < '2024-02-01'"), {1, 3}},
             Case{QStringLiteral("billdate > '2024-02-15 08:00:00'"), {2, 5}},
             Case{QStringLiteral("Stoped = true"), {2}},
             Case{QStringLiteral("Price < -1 or Id = -1"), {}},
         }) {
        SCOPED_TRACE(c.filter.toStdString());
        // Set while filtering is off, the text is only stored; the next line makes the table read
        // and apply it.
        table.SetFilter(c.filter);
        table.SetFiltered(true);
        EXPECT_EQ(ids(), c.ids);
        EXPECT_EQ(table.RecordCount(), c.ids.size());
        table.SetFiltered(false);
        // All five rows are back, so a filter hides rows and does not remove them.
        EXPECT_EQ(table.RecordCount(), 5);
    }
}

TEST_F(DADataTableTest, AFilterMayIgnoreLetterCase)
{
    // Without the option, equality is exact: "Cola" and "COLA" stay hidden.
    table.SetFilter(QStringLiteral("Name = 'cola'"));
    table.SetFiltered(true);
    EXPECT_EQ(ids(), QList<qint64>({2}));
    // The option takes effect at once on the filter already in force, without setting the text
    // again. The check after it shows that "like" patterns follow it too.
    table.SetFilterCaseInsensitive(true);
    EXPECT_EQ(ids(), QList<qint64>({2, 3, 5}));
    table.SetFilter(QStringLiteral("Name like 'CO%'"));
    EXPECT_EQ(ids(), QList<qint64>({2, 3, 5}));
}

TEST_F(DADataTableTest, AFilterThatDoesNotReadIsRefusedAndTheFilterInForceStays)
{
    // The filter must be on before the loop, because only then does SetFilter read a new text and
    // refuse it straight away.
    table.SetFilter(QStringLiteral("SELECTED=1"));
    table.SetFiltered(true);
    // The texts cover a missing operand, an unknown field, brackets open or closed once too often,
    // a dangling or leading "and", an unclosed quote, a missing operator, text after the end, and
    // "is" with something other than null.
    for (const char *bad : {"SELECTED=", "Nope=1", "(SELECTED=1", "SELECTED=1 and", "Name = 'x", "SELECTED 1",
                            "SELECTED=1)", "SELECTED=1; delete", "Remark is 1", "and SELECTED=1", ""}) {
        SCOPED_TRACE(bad);
        if (QByteArray(bad).isEmpty())
            continue;
        EXPECT_THROW(table.SetFilter(QString::fromUtf8(bad)), EDAException);
        // The text and the rows are both checked: a refusal must not leave the new text beside the
        // old rows, or the other way round.
        EXPECT_EQ(table.Filter(), QStringLiteral("SELECTED=1"));
        EXPECT_EQ(ids(), QList<qint64>({1, 3, 5}));
    }
    // Off, a text is only kept; it is read when the filter goes on.
    table.SetFiltered(false);
    table.SetFilter(QStringLiteral("Nope=1"));
    // Here the failure comes when switching on, so the flag must fall back to off and all five
    // rows stay in view.
    EXPECT_THROW(table.SetFiltered(true), EDAException);
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(DADataTableTest, AFilteredTableShowsEditsAsTheyPassOrNot)
{
    table.SetFilter(QStringLiteral("SELECTED=1"));
    table.SetFiltered(true);
    table.First();
    // Walks with First, Next and Eof, since cursor movement must skip hidden rows just as the
    // indexed reading in ids() does.
    QList<qint64> walked;
    for (; !table.Eof(); table.Next())
        walked << currentId();
    EXPECT_EQ(walked, QList<qint64>({1, 3, 5}));

    // Unselecting row 3 takes it out of view; the next row becomes current.
    table.First();
    table.Next();
    table.Edit();
    // The row stays in view while it is edited; the filter decides about it at Post.
    table.FieldByName(QStringLiteral("SELECTED")).SetValue(0);
    table.Post();
    EXPECT_EQ(ids(), QList<qint64>({1, 5}));
    EXPECT_EQ(currentId(), 5);
    // A new selected row joins it, unselected it stays out.
    table.Append();
    table.FieldByName(QStringLiteral("Id")).SetValue(6);
    table.FieldByName(QStringLiteral("SELECTED")).SetValue(1);
    table.Post();
    EXPECT_EQ(ids(), QList<qint64>({1, 5, 6}));
    EXPECT_EQ(currentId(), 6);
    // Rows 3 and 6 are both there: the one that left the view was kept, and the new one was really
    // stored.
    table.SetFiltered(false);
    EXPECT_EQ(ids(), QList<qint64>({1, 2, 3, 4, 5, 6}));
}

TEST_F(DADataTableTest, SortingByFieldsAndByANamedCaseInsensitiveIndex)
{
    // Without an index option names compare by character code, and capitals come before small
    // letters: "COLA" precedes "Cola" because "O" sorts before "o".
    table.SetIndexFieldNames(QStringLiteral("Name;Id"));
    EXPECT_EQ(ids(), QList<qint64>({5, 3, 2, 1, 4})); // "COLA" < "Cola" < "cola" < 可乐 < 矿泉水
    // The third argument makes the index ignore letter case; the fourth, used for PriceDown below,
    // makes it descending.
    table.AddIndex(QStringLiteral("ByName"), QStringLiteral("Name"), true);
    // Index names are found whatever their letter case.
    table.SetIndexName(QStringLiteral("byname"));
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("Name"));
    EXPECT_EQ(ids(), QList<qint64>({2, 3, 5, 1, 4})); // equal names in the order they came
    table.AddIndex(QStringLiteral("PriceDown"), QStringLiteral("Price;Id"), false, true);
    table.SetIndexName(QStringLiteral("PriceDown"));
    EXPECT_EQ(ids(), QList<qint64>({3, 2, 1, 5, 4})); // null last when descending

    // An edited or new row takes its place in the order; it stays current.
    table.SetIndexFieldNames(QStringLiteral("GoodsId"));
    // Makes row 5 current, as Edit works on the current row. Its GoodsId then drops from 10721 to
    // 1, which moves it from fourth place to first.
    table.Locate(QStringLiteral("Id"), {5});
    table.Edit();
    table.FieldByName(QStringLiteral("GoodsId")).SetValue(1);
    table.Post();
    EXPECT_EQ(ids(), QList<qint64>({5, 1, 2, 3, 4}));
    EXPECT_EQ(currentId(), 5);
    table.Append();
    table.FieldByName(QStringLiteral("Id")).SetValue(7);
    // 10710 falls between 10701 and 10711, so the new row must land in the middle rather than stay
    // at the end where it was appended.
    table.FieldByName(QStringLiteral("GoodsId")).SetValue(10710);
    table.Post();
    EXPECT_EQ(ids(), QList<qint64>({5, 1, 2, 7, 3, 4}));
    EXPECT_EQ(currentId(), 7);

    // An empty name drops the order altogether, also one set through SetIndexFieldNames. Row 5
    // returns to fifth place, so sorting and editing leave the loading order intact.
    table.SetIndexName(QString());
    EXPECT_EQ(ids(), QList<qint64>({1, 2, 3, 4, 5, 7})); // the order they came in
    EXPECT_THROW(table.SetIndexName(QStringLiteral("Nope")), EDAException);
    EXPECT_THROW(table.SetIndexFieldNames(QStringLiteral("Nope")), EDAException);
}

TEST_F(DADataTableTest, SortingTakesEachFieldsOwnDirection)
{
    using D = TDASortDirection;
    table.Sort({QStringLiteral("BillTypeId"), QStringLiteral("Price")}, {D::Ascending, D::Descending});
    EXPECT_EQ(ids(), QList<qint64>({3, 1, 5, 2, 4})); // 41; 109 by price down; 1667 with the null last
    table.Sort({QStringLiteral("BillTypeId"), QStringLiteral("Id")}, {D::Descending, D::Ascending});
    EXPECT_EQ(ids(), QList<qint64>({2, 4, 1, 5, 3}));
    // The property lists the fields only; the directions given to Sort do not show in it.
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("BillTypeId;Id"));

    // The field names must be checked before any row is moved, or a refused sort would leave the
    // table half changed.
    EXPECT_THROW(table.Sort({QStringLiteral("Nope")}, {D::Ascending}), EDAException);
    EXPECT_EQ(ids(), QList<qint64>({2, 4, 1, 5, 3})) << "a refused sort leaves the order";
    // One direction for two fields: BillTypeId goes down, and Id falls back to ascending, which
    // gives the same order as the full call above.
    table.Sort({QStringLiteral("BillTypeId"), QStringLiteral("Id")}, {D::Descending});
    EXPECT_EQ(ids(), QList<qint64>({2, 4, 1, 5, 3})) << "a field without a direction sorts ascending";
}

TEST_F(DADataTableTest, LocateFindsTheFirstRowOfSeveralFields)
{
    struct Case
    {
        QString fields;
        QVariantList values;
        TDALocateOptions options;
        qint64 id; // 0: not found, the current row (4) kept
    };
    // Values are converted to the field's type, so the text "10701" matches a number, and blanks
    // after the semicolon are ignored. All fields must match the same row: "COLA" without regard
    // to case would stop at row 2, but SELECTED = 1 pushes the search on to row 3. A null value
    // finds a null field.
    for (const Case &c : {
             Case{QStringLiteral("GoodsId;BillDetailId"), {10701, 502}, {}, 2},
             Case{QStringLiteral("GoodsId; BillDetailId"), {QStringLiteral("10701"), 502}, {}, 2},
             Case{QStringLiteral("GoodsId"), {10701}, {}, 1},
             Case{QStringLiteral("Name"), {QStringLiteral("cola")}, {}, 2},
             Case{QStringLiteral("Name"), {QStringLiteral("COLA")}, {}, 5},
             Case{QStringLiteral("Name"), {QStringLiteral("COLA")}, TDALocateOption::CaseInsensitive, 2},
             Case{QStringLiteral("Name;SELECTED"), {QStringLiteral("COLA"), 1}, TDALocateOption::CaseInsensitive, 3},
             Case{QStringLiteral("Name"), {QStringLiteral("co")}, TDALocateOption::PartialKey, 2},
             Case{QStringLiteral("Name"), {QStringLiteral("co")}, {}, 0},
             Case{QStringLiteral("Remark"), {QVariant()}, {}, 1},
             Case{QStringLiteral("Price"), {3.25}, {}, 3},
             Case{QStringLiteral("GoodsId"), {1}, {}, 0},
         }) {
        SCOPED_TRACE(c.fields.toStdString());
        // Starting on row 4 proves two things: the hits on rows 1 to 3 show that the search begins
        // at the top and not at the current row, and a miss can be seen to leave the cursor alone.
        table.SetRecNo(4);
        EXPECT_EQ(table.Locate(c.fields, c.values, c.options), c.id != 0);
        EXPECT_EQ(currentId(), c.id != 0 ? c.id : 4);
    }
    // Fewer values than fields, or an unknown field, is a mistake in the call and raises; false is
    // kept for a row that isn't there.
    EXPECT_THROW(table.Locate(QStringLiteral("GoodsId;BillDetailId"), {10701}), EDAException);
    EXPECT_THROW(table.Locate(QStringLiteral("Nope"), {1}), EDAException);

    // Rows the filter hides are not found.
    table.SetFilter(QStringLiteral("SELECTED=0"));
    table.SetFiltered(true);
    EXPECT_FALSE(table.Locate(QStringLiteral("Id"), {1}));
    EXPECT_TRUE(table.Locate(QStringLiteral("Id"), {4}));
}

TEST_F(DADataTableTest, ABookmarkFindsItsRowAfterSortsAndEditsUntilTheRowGoes)
{
    // Record numbers start at 1, so this is the row with Id 3. RowValues, by contrast, counts from
    // 0.
    table.SetRecNo(3);
    const TDABookmark mark = table.GetBookmark();
    // By name the order is 5, 3, 2, 1, 4. Row 3 moves from third place to second, so a bookmark
    // that remembered a position would now lead to row 2.
    table.SetIndexFieldNames(QStringLiteral("Name"));
    table.First();
    table.GotoBookmark(mark);
    EXPECT_EQ(currentId(), 3);
    EXPECT_TRUE(table.BookmarkValid(mark));

    table.SetFilter(QStringLiteral("Id <> 3"));
    table.SetFiltered(true);
    // A hidden row makes its bookmark invalid only for as long as it is hidden; once the filter is
    // off, the same bookmark works again below.
    EXPECT_FALSE(table.BookmarkValid(mark));
    EXPECT_THROW(table.GotoBookmark(mark), EDAException);
    table.SetFiltered(false);

    // Delete removes the current row, so the cursor has to be put on row 3 first.
    table.GotoBookmark(mark);
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(mark));
    EXPECT_THROW(table.GotoBookmark(mark), EDAException);
    EXPECT_FALSE(table.BookmarkValid(TDABookmark()));
}

TEST_F(DADataTableTest, AnEventThatRaisesCancelsWhatItWasCalledFor)
{
    // The current row is neither the first nor the last, so a cursor that moved during the refused
    // insert would be noticed.
    table.SetRecNo(2);
    table.MergeDelta(); // the loaded rows are no changes
    // Before insert: nothing changes, not even the current row.
    table.SetBeforeInsert([](TDADataTable &) { throw std::runtime_error("no"); });
    // The handler's own exception reaches the caller with its type unchanged; it is not wrapped in
    // an EDAException.
    EXPECT_THROW(table.Append(), std::runtime_error);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(table.State(), TDADatasetState::Browse);
    EXPECT_EQ(currentId(), 2);
    EXPECT_FALSE(table.HasDelta());

    // After insert: the new row goes again.
    table.SetBeforeInsert(nullptr);
    // The handler fills a field before it raises, so the test also covers a new row that already
    // holds data: it must go without leaving a row or a logged change.
    table.SetAfterInsert([](TDADataTable &t) {
        t.FieldByName(QStringLiteral("Id")).SetValue(9);
        throw std::runtime_error("no");
    });
    EXPECT_THROW(table.Append(), std::runtime_error);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(table.State(), TDADatasetState::Browse);
    EXPECT_FALSE(table.HasDelta());

    // Before post: the stored row stays as it was, the edit goes on.
    table.SetAfterInsert(nullptr);
    table.SetBeforePost([](TDADataTable &t) {
        if (t.FieldByName(QStringLiteral("Name")).AsString().isEmpty())
            throw std::runtime_error("a name please");
    });
    table.Edit();
    table.FieldByName(QStringLiteral("Name")).SetValue(QString());
    EXPECT_THROW(table.Post(), std::runtime_error);
    EXPECT_EQ(table.State(), TDADatasetState::Edit);
    // RowValues gives the stored row, not the values being edited. Index 1 is the second row and
    // value 8 its Name.
    EXPECT_EQ(table.RowValues(1).value(8).toString(), QStringLiteral("cola"));
    table.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("cola light"));
    table.Post();
    EXPECT_EQ(table.RowValues(1).value(8).toString(), QStringLiteral("cola light"));

    // A field-change handler that raises takes the field back.
    table.SetOnFieldChange([](TDADataTable &, TDAField &f) {
        // The handler runs when the new value is already in the field, which is why a refusal has
        // to put the former one back.
        if (f.AsFloat() < 0)
            throw std::runtime_error("negative");
    });
    table.Edit();
    table.FieldByName(QStringLiteral("Price")).SetValue(4);
    EXPECT_THROW(table.FieldByName(QStringLiteral("Price")).SetValue(-1), std::runtime_error);
    // The field returns to 4, the last value accepted in this edit, and not to the stored price of
    // 3.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Price")).AsFloat(), 4);
}

TEST_F(DADataTableTest, EventsRunInTheirOrderWhileControlsAreDisabled)
{
    QStringList heard;
    int repaints = 0;
    // Added after SetUp has loaded the rows, so the count covers only what this test does.
    table.AddDataListener([&] { ++repaints; });
    // The count in the text shows the moment of the call: 5 means the new row is not there yet.
    table.SetBeforeInsert([&](TDADataTable &t) { heard << QStringLiteral("before insert %1").arg(t.RecordCount()); });
    table.SetAfterInsert([&](TDADataTable &t) {
        heard << QStringLiteral("after insert");
        t.FieldByName(QStringLiteral("Id")).SetValue(8);
    });
    table.SetBeforePost([&](TDADataTable &t) {
        // Reads 8, the Id given by the after-insert handler, so defaults set there are already
        // visible to checks made before posting.
        heard << QStringLiteral("before post %1").arg(t.FieldByName(QStringLiteral("Id")).AsLargeInt());
    });
    // Calls nest, and each one needs its own EnableControls. Events still run in between; only the
    // listeners are held back.
    table.DisableControls();
    table.DisableControls();
    EXPECT_EQ(table.DisableControlsCount(), 2);
    table.Append();
    table.Post();
    EXPECT_EQ(heard, QStringList({QStringLiteral("before insert 5"), QStringLiteral("after insert"),
                                  QStringLiteral("before post 8")}));
    EXPECT_EQ(table.RecordCount(), 6);
    table.EnableControls();
    // The first EnableControls lowers the count from 2 to 1, so nothing is repainted. The second
    // brings it to 0 and gives a single repaint for the append and the post together.
    EXPECT_EQ(repaints, 0);
    table.EnableControls();
    EXPECT_EQ(repaints, 1);
}

TEST_F(DADataTableTest, CalculatedFieldsFollowTheirRowAndAreNeverLogged)
{
    TDADataTable lines(QStringLiteral("BillDetail"));
    lines.AddField(TDAFieldDef(QStringLiteral("Qty"), TDADataType::Float));
    lines.AddField(TDAFieldDef(QStringLiteral("Price"), TDADataType::Currency, 0, 4));
    TDAFieldDef sum(QStringLiteral("DetailSum"), TDADataType::Currency, 0, 4);
    // Set before AddField, so that the table knows the field as calculated from the start and
    // keeps it out of the change log.
    sum.Calculated = true;
    lines.AddField(sum);
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("DetailSum")).LogChanges());
    // 15000 with scale 4 is 1.5, so the sum to expect is 2 * 1.5 = 3. The calculated field still
    // needs a place in the row, here a null.
    lines.AddLoadedRow({2.0, QVariant::fromValue(TIBCDecimal{15000, 4}), QVariant()});
    lines.SetOnCalcFields([](TDADataTable &t) {
        // The table enters a state of its own for this handler; the sum can be written here, while
        // the same SetValue from outside is refused below, even during an edit.
        EXPECT_EQ(t.State(), TDADatasetState::CalcFields);
        t.FieldByName(QStringLiteral("DetailSum"))
            .SetValue(t.FieldByName(QStringLiteral("Qty")).AsFloat() * t.FieldByName(QStringLiteral("Price")).AsFloat());
    });
    EXPECT_EQ(lines.FieldByName(QStringLiteral("DetailSum")).AsFloat(), 3.0);

    lines.Edit();
    lines.FieldByName(QStringLiteral("Qty")).SetValue(4);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("DetailSum")).AsFloat(), 6.0); // while edited
    EXPECT_THROW(lines.FieldByName(QStringLiteral("DetailSum")).SetValue(1), EDAException);
    lines.Post();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("DetailSum")).AsFloat(), 6.0);
    const TDADelta delta = lines.GetDelta();
    // An assertion that ends the test, since the field check below means little without the one
    // expected change.
    ASSERT_EQ(delta.Count(), 1);
    for (const TDAFieldDef &f : delta.Fields())
        EXPECT_NE(f.Name, QStringLiteral("DetailSum"));

    lines.Append();
    lines.FieldByName(QStringLiteral("Qty")).SetValue(1);
    lines.FieldByName(QStringLiteral("Price")).SetValue(2.25);
    lines.Post();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("DetailSum")).AsFloat(), 2.25);
}

TEST_F(DADataTableTest, AReadOnlyTableRefusesEditsButLoads)
{
    table.SetReadOnly(true);
    EXPECT_THROW(table.Append(), EDAException);
    EXPECT_THROW(table.Edit(), EDAException);
    EXPECT_THROW(table.Delete(), EDAException);
    EXPECT_EQ(table.State(), TDADatasetState::Browse);
    // add() goes through AddLoadedRow, which the flag does not block: read-only stops the user's
    // edits, not the loading of data.
    add({6, 1, 1, 0, 0, 0, 0, 1, "x", {}, 1, {}});
    EXPECT_EQ(table.RecordCount(), 6);
    table.SetReadOnly(false);
    table.Edit();
    EXPECT_EQ(table.State(), TDADatasetState::Edit);
}

TEST_F(DADataTableTest, AFieldKeepsItsValueFromBeforeTheEdit)
{
    // The reference is kept through moving, editing, posting and appending; it stands for the
    // column and gives the value of whichever row is current.
    TDAField &price = table.FieldByName(QStringLiteral("Price"));
    table.First();
    // With no edit under way, the old value is simply the present one.
    EXPECT_EQ(price.OldValue(), price.Value());
    table.Edit();
    price.SetValue(9);
    EXPECT_EQ(price.AsFloat(), 9);
    EXPECT_EQ(TDAValue::ToFloat(price.OldValue()), 2.5);
    table.Post();
    // Post makes 9 the stored value, so it becomes the new starting point and 2.5 is gone.
    EXPECT_EQ(TDAValue::ToFloat(price.OldValue()), 9);
    table.Append();
    price.SetValue(1);
    // A new row has nothing from before, so its old value is null even after the price has been
    // set.
    EXPECT_TRUE(TDAValue::IsNull(price.OldValue()));
}

} // namespace

namespace {

// A currency or decimal value held in a QVariant reads as its number and
// its text through the variant itself, as grids and their footers read it.
TEST(DATypesDecimalVariant, ReadsAsItsNumberAndText)
{
    // No scale is given, yet the text below has four decimals: currency falls back to a scale of
    // 4.
    const QVariant money = TDAValue::Coerce(7.5, TDADataType::Currency);
    ASSERT_EQ(money.typeId(), qMetaTypeId<TIBCDecimal>());
    EXPECT_EQ(money.toDouble(), 7.5);
    EXPECT_EQ(money.toString(), QStringLiteral("7.5000"));
    // With scale 2 the value is held as -5 hundredths. The whole part is 0 and cannot carry the
    // sign, so the text conversion has to add the minus itself.
    const QVariant negative = TDAValue::Coerce(QStringLiteral("-0.05"), TDADataType::Decimal, 2);
    EXPECT_EQ(negative.toDouble(), -0.05);
    EXPECT_EQ(negative.toString(), QStringLiteral("-0.05"));
}

} // namespace
