// The in-place editors grid columns open from their edit properties: combo
// boxes with their list and extra buttons, image combos choosing an item,
// the memo of a blob edit, the masked date, and values a column posts as
// soon as they are chosen.
#include "DADataTable.h"
#include "cxDropDownEdit.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QDate>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

// The program's widget application is made by UiKitTest.cpp.
namespace cxDropDownEditTest {

// Types the text as keys (Chinese characters as keys that carry them).
void Type(QWidget *target, const QString &text)
{
    // keyClick takes a plain char, so only ASCII goes that way; other characters are sent as an
    // unknown key carrying its text. C9 becomes two key clicks, 瓶 one key event.
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One line: batch, goods (by id), remark, made date.
struct Line
{
    // A single record is enough, since the tests edit row 0 only. GOODS holds the id 1 and REMARK
    // starts as null.
    Line()
    {
        table.AddField(TDAFieldDef(QStringLiteral("BATCH"), TDADataType::String, 20));
        table.AddField(TDAFieldDef(QStringLiteral("GOODS"), TDADataType::LargeInt));
        table.AddField(TDAFieldDef(QStringLiteral("REMARK"), TDADataType::String, 100));
        table.AddField(TDAFieldDef(QStringLiteral("MADE"), TDADataType::Date));
        table.AddLoadedRow({QStringLiteral("A1"), 1, QVariant(), QDate(2026, 1, 2)});
        table.First();
        view = grid.CreateView();
        view->SetDataTable(&table);
        batch = view->CreateColumn(QStringLiteral("BATCH"), QStringLiteral("批号"));
        goods = view->CreateColumn(QStringLiteral("GOODS"), QStringLiteral("单位"));
        remark = view->CreateColumn(QStringLiteral("REMARK"), QStringLiteral("备注"));
        made = view->CreateColumn(QStringLiteral("MADE"), QStringLiteral("生产日期"));
        grid.resize(600, 200);
        // The grid has to be shown and its window active before a cell is edited, so that the
        // editor can take the focus and the keys.
        grid.show();
        QApplication::setActiveWindow(&grid);
    }
    // Opens the cell's editor.
    TcxCustomEdit *Edit(TcxGridDBColumn *column)
    {
        // Focus and current cell are set before the editor opens, and the events are processed so
        // that it is in place when it is looked up. The result is null if no editor opened or the
        // widget is of another kind, so callers check it first.
        const QModelIndex index = view->model()->index(0, column->Index());
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        QApplication::processEvents();
        return qobject_cast<TcxCustomEdit *>(view->indexWidget(index));
    }
    // Opens the editor's list with F4 and clicks the entry.
    static void Choose(TcxCustomEdit *edit, const QString &text, QStringList *shown = nullptr)
    {
        // The list is looked up only after F4, since opening is what fills it.
        QTest::keyClick(edit->InnerEdit(), Qt::Key_F4);
        QListWidget *list = cxDropDownListOf(edit);
        ASSERT_NE(list, nullptr);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        // Handed out through a pointer because the ASSERT macros need a function returning void. A
        // failed assertion leaves only this function, and the test that called it goes on.
        if (shown)
            *shown = texts;
        // indexOf gives -1 for a text that is not in the list, which the next line turns into a
        // failure naming the entry.
        const int row = int(texts.indexOf(text));
        ASSERT_GE(row, 0) << text.toStdString();
        QListWidgetItem *item = list->item(row);
        // visualItemRect is in the coordinates of the viewport, so the click is sent there and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QApplication::processEvents();
    }
    // Reads the table's current record rather than the cell, so it shows what has really been
    // written.
    QVariant Field(const char *name) { return table.FieldByName(QString::fromLatin1(name)).Value(); }

    // Destroyed after the grid, which is declared below it and whose view uses it.
    TDADataTable table;
    TcxGrid grid;
    TcxGridDBTableView *view;
    TcxGridDBColumn *batch, *goods, *remark, *made;
};

TEST(cxComboBox, TheListIsFilledWhenItOpensAndAChoicePostsAtOnce)
{
    Line l;
    auto *batches = new TcxComboBoxProperties();
    batches->ImmediatePost = true;
    QStringList known{QStringLiteral("A1"), QStringLiteral("B7")};
    int changes = 0;
    // The properties start without items, so the list can only show what this handler puts in just
    // before it opens.
    batches->OnInitPopup = [&known](TcxCustomEdit *edit) {
        static_cast<TcxComboBoxProperties *>(edit->Properties())->Items = known;
    };
    batches->OnChange = [&](TcxCustomEdit *edit) {
        ++changes;
        // Posted before the change event runs.
        EXPECT_EQ(l.Field("BATCH").toString(), edit->EditValue().toString());
        if (!known.contains(edit->EditValue().toString()))
            known << edit->EditValue().toString();
    };
    int clicked = -1;
    // The new button follows the drop-down button at index 0, so it answers to index 1.
    batches->Buttons << TcxEditButton{TcxEditButtonKind::Ellipsis, true, false};
    batches->OnButtonClick = [&clicked](TcxCustomEdit *, int index) { clicked = index; };
    l.batch->SetProperties(batches);

    TcxCustomEdit *edit = l.Edit(l.batch);
    ASSERT_NE(qobject_cast<TcxComboBox *>(edit), nullptr);
    QStringList shown;
    Line::Choose(edit, QStringLiteral("B7"), &shown);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A1"), QStringLiteral("B7")}));
    // No Tab has been pressed yet: ImmediatePost alone brought the choice into the field, and with
    // a single change event.
    EXPECT_EQ(l.Field("BATCH").toString(), QStringLiteral("B7"));
    EXPECT_EQ(changes, 1);

    // Typed text is a value too, and joins the list through the change
    // event; the second button reports its own index.
    edit->InnerEdit()->selectAll();
    Type(edit->InnerEdit(), QStringLiteral("C9"));
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("BATCH").toString(), QStringLiteral("C9"));
    EXPECT_TRUE(known.contains(QStringLiteral("C9")));
    // Tab ended the previous editor, so the cell is opened again and the old pointer is replaced
    // before it is used.
    edit = l.Edit(l.batch);
    ASSERT_NE(edit, nullptr);
    edit->Button(1)->click();
    EXPECT_EQ(clicked, 1);
}

TEST(cxImageComboBox, APerRowItemIsChosenFromTheListOrByItsDescription)
{
    Line l;
    auto *units = new TcxImageComboBoxProperties();
    // Each item pairs the stored value with the description shown, here 1 with 瓶 and 24 with 箱;
    // the -1 gives no picture.
    units->Items = {{1, QStringLiteral("瓶"), -1}, {24, QStringLiteral("箱"), -1}};
    auto *other = new TcxImageComboBoxProperties(l.goods);
    other->Items = {{1, QStringLiteral("个"), -1}, {12, QStringLiteral("打"), -1}};
    l.goods->SetProperties(units);
    QString chosen;
    units->OnChange = [&chosen](TcxCustomEdit *edit) { chosen = edit->InnerEdit()->text(); };
    TcxCustomEdit *edit = l.Edit(l.goods);
    ASSERT_NE(qobject_cast<TcxImageComboBox *>(edit), nullptr);
    EXPECT_EQ(edit->InnerEdit()->text(), QStringLiteral("瓶"));
    Line::Choose(edit, QStringLiteral("箱"));
    EXPECT_EQ(chosen, QStringLiteral("箱"));
    // These properties do not ask for an immediate post, so the field is read only after Tab has
    // closed the editor.
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("GOODS").toLongLong(), 24);

    // The row's own items: a description of another list is refused.
    l.goods->OnGetPropertiesForEdit = [other](TcxGridDBColumn *, int, TcxCustomEditProperties *&properties) {
        // Replaces the properties for the editor being opened; the column itself keeps units.
        properties = other;
    };
    edit = l.Edit(l.goods);
    ASSERT_NE(edit, nullptr);
    edit->InnerEdit()->selectAll();
    // 瓶 is known to units but not to the row's own items, so no value matches it and the field
    // keeps 24. 打 further down is in the row's list and gives 12.
    Type(edit->InnerEdit(), QStringLiteral("瓶"));
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("GOODS").toLongLong(), 24);
    edit = l.Edit(l.goods);
    ASSERT_NE(edit, nullptr);
    edit->InnerEdit()->selectAll();
    Type(edit->InnerEdit(), QStringLiteral("打"));
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("GOODS").toLongLong(), 12);
}

TEST(cxBlobEdit, TheMemoEditsTheTextAndEscTakesItBack)
{
    Line l;
    auto *memo = new TcxBlobEditProperties();
    memo->BlobEditKind = TcxBlobEditProperties::bekMemo;
    l.remark->SetProperties(memo);
    TcxCustomEdit *edit = l.Edit(l.remark);
    ASSERT_NE(qobject_cast<TcxBlobEdit *>(edit), nullptr);
    edit->Button(0)->click();
    auto *text = edit->findChild<QPlainTextEdit *>(QStringLiteral("BlobMemo"));
    ASSERT_NE(text, nullptr);
    Type(text, QStringLiteral("易碎"));
    // Ctrl+Enter accepts the memo's text into the editor. The field receives it only with the Tab
    // that follows.
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(edit->EditValue().toString(), QStringLiteral("易碎"));
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("REMARK").toString(), QStringLiteral("易碎"));

    edit = l.Edit(l.remark);
    ASSERT_NE(edit, nullptr);
    edit->Button(0)->click();
    text = edit->findChild<QPlainTextEdit *>(QStringLiteral("BlobMemo"));
    ASSERT_NE(text, nullptr);
    // The memo opens with 易碎 and typing continues at its end. The editor's value follows each key,
    // so it is 易碎品 while the memo is still open.
    Type(text, QStringLiteral("品"));
    EXPECT_EQ(edit->EditValue().toString(), QStringLiteral("易碎品"));
    // Esc goes back to the text the memo was opened with, 易碎, and not to an empty one.
    QTest::keyClick(text, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(edit->EditValue().toString(), QStringLiteral("易碎"));
}

TEST(cxDateEdit, ACellEditsItsDateThroughTheMask)
{
    Line l;
    auto *dates = new TcxDateEditProperties();
    l.made->SetProperties(dates);
    TcxCustomEdit *edit = l.Edit(l.made);
    ASSERT_NE(qobject_cast<TcxDateEdit *>(edit), nullptr);
    EXPECT_EQ(edit->InnerEdit()->text(), QStringLiteral("2026-01-02"));
    edit->InnerEdit()->selectAll();
    // Only the eight digits are typed; the mask supplies the dashes, so 20260315 is read as
    // 2026-03-15.
    Type(edit->InnerEdit(), QStringLiteral("20260315"));
    QTest::keyClick(edit->InnerEdit(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(l.Field("MADE").toDate(), QDate(2026, 3, 15));
}

} // namespace cxDropDownEditTest
