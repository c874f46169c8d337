/*
 * Checks edit controls by setting their properties, feeding them values, key presses and double
 * clicks, and reading back the value, the text of the inner line edit or the state of the popup.
 * Each test builds its own controls and tables and shares nothing with the others, so their order
 * is free. The controls are real widgets and need a running QApplication. The last test asks the
 * editor registry about the properties classes and makes no widget.
 */
#include "qzCalcEdit.h"
#include "qzDropDownTreeList.h"
#include "qzMultiEditList.h"
#include "qzSpinEdit.h"
#include "ybShadowPanel.h"

#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEditRegistry.h"
#include "cxTreeList.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

// A maximum of 0 means no upper limit, while a minimum of 0 still holds: with both at 0, -5
// becomes 0 but 1e9 stays.
TEST(qzCalcEdit, ValuesAreKeptInTheRange)
{
    const struct
    {
        double min, max;
        QVariant given;
        double shown;
        bool valid;
    } cases[] = {
        {0, 0, -5.0, 0, true},
        {0, 0, 1e9, 1e9, true},
        {-100, 100, 150.0, 100, true},
        {-100, 100, -150.0, -100, true},
        {-100, 100, QStringLiteral(" 42.5 "), 42.5, true},
        {-100, 100, QStringLiteral(""), 0, true},
        {-100, 100, QVariant(), 0, true},
        {-100, 100, QStringLiteral("12abc"), 0, false},
    };
    for (const auto &c : cases) {
        TqzCalcEdit edit;
        edit.Properties()->SetMinValue(c.min);
        edit.Properties()->SetMaxValue(c.max);
        // IsEditValueValid writes the corrected number back into its argument, so it gets a copy.
        // With limits -100 and 100, a given 150 is valid and leaves 100 here.
        QVariant value = c.given;
        EXPECT_EQ(edit.Properties()->IsEditValueValid(value), c.valid) << c.given.toString().toStdString();
        // A number outside the range is corrected, not refused; only text such as 12abc is
        // invalid. For that row the shown value is not compared.
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value.toDouble(), c.shown) << c.given.toString().toStdString();
            // Text takes the way of typed input through PrepareEditValue; numbers and the null
            // value are set directly.
            edit.SetEditValue(c.given.typeId() == QMetaType::QString ? edit.PrepareEditValue(c.given.toString())
                                                                      : c.given);
            EXPECT_DOUBLE_EQ(edit.Value(), c.shown);
        }
    }
}

TEST(qzCalcEdit, NewLimitsMoveTheValue)
{
    TqzCalcEdit edit;
    edit.SetEditValue(80.0);
    // The new limit acts at once on the value already held, 80 becoming 50, and the inner text
    // follows.
    edit.Properties()->SetMaxValue(50);
    EXPECT_DOUBLE_EQ(edit.Value(), 50);
    EXPECT_EQ(edit.InnerEdit()->text(), QStringLiteral("50"));
    // Taking the limit away does not bring back 80. The value stays 50, and the 500 set next is
    // accepted.
    edit.Properties()->SetMaxValue(0);
    EXPECT_DOUBLE_EQ(edit.Value(), 50);
    edit.SetEditValue(500.0);
    EXPECT_DOUBLE_EQ(edit.Value(), 500);
    // The minimum works while the maximum is 0, which would be below it if it counted as a limit:
    // 500 rises to 600.
    edit.Properties()->SetMinValue(600);
    EXPECT_DOUBLE_EQ(edit.Value(), 600);
}

TEST(qzCalcEdit, TextThatIsNoNumberIsRefused)
{
    TqzCalcEdit edit;
    edit.SetEditValue(7.0);
    edit.show();
    edit.InnerEdit()->setFocus();
    QTest::keyClicks(edit.InnerEdit(), QStringLiteral("x"));
    // Emitted by hand, since the test neither presses Enter nor moves the focus away. Whether the
    // x is refused when typed or dropped at this point, value and text must both be 7 afterwards.
    emit edit.InnerEdit()->editingFinished();
    EXPECT_DOUBLE_EQ(edit.Value(), 7);
    EXPECT_EQ(edit.InnerEdit()->text(), QStringLiteral("7"));
}

TEST(qzSpinAndCalcEdit, DoubleClicksAndHintsReachTheProperties)
{
    TqzSpinEdit spin;
    TqzCalcEdit calc;
    QList<QObject *> clicked;
    // The sender is the edit itself, not its properties or the inner line edit, so one handler can
    // serve several controls.
    spin.Properties()->OnDblClick = [&](TcxCustomEdit *sender) { clicked << sender; };
    spin.Properties()->Hint = QStringLiteral("数量");
    calc.Properties()->OnDblClick = spin.Properties()->OnDblClick;
    spin.show();
    calc.show();
    // The click lands on the inner line edit, and the control has to pass it on to its properties.
    QTest::mouseDClick(spin.InnerEdit(), Qt::LeftButton);
    QTest::mouseDClick(calc.InnerEdit(), Qt::LeftButton);
    EXPECT_EQ(clicked, (QList<QObject *>{&spin, &calc}));

    TqzSpinEditProperties copy;
    copy.Assign(*spin.Properties());
    EXPECT_EQ(copy.Hint, QStringLiteral("数量"));
    TqzCalcEditProperties calcCopy;
    // Set before Assign, so that a copied limit would show up as 9 in place of the initial 0.
    calc.Properties()->SetMaxValue(9);
    calcCopy.Assign(*calc.Properties());
    EXPECT_EQ(calcCopy.MaxValue(), 0); // limits are not copied
}

TEST(qzMultiEditList, KeysShowTheirMappedTexts)
{
    TqzMultiEditList edit;
    // Each entry is key=text. Key 3 is left out on purpose: a key without an entry shows as
    // itself.
    edit.Properties()->SetMapList({QStringLiteral("1=甲"), QStringLiteral("2=乙")});
    const struct
    {
        // Whatever separates the keys in the value, the texts are joined with semicolons. The
        // quoted 1 2 is one key without an entry, so it appears unchanged but without its quotes.
        QVariant value;
        QString shown;
    } cases[] = {
        {QStringLiteral("1;2;3"), QStringLiteral("甲;乙;3")},
        {QStringLiteral("2"), QStringLiteral("乙")},
        {QStringLiteral("1 2"), QStringLiteral("甲;乙")},        // blanks separate too
        {QStringLiteral("\"1 2\";1"), QStringLiteral("1 2;甲")}, // quotes group
        {QString(), QString()},
        {QVariant(), QString()},
    };
    for (const auto &c : cases) {
        edit.SetEditValue(c.value);
        EXPECT_EQ(edit.InnerEdit()->text(), c.shown) << c.value.toString().toStdString();
    }

    edit.SetEditValue(QStringLiteral("1;2;3"));
    // Starts with an entry of its own to prove that a filled result replaces the old content and
    // is not appended to it.
    TqzMultiEditValueList list{QStringLiteral("kept")};
    edit.GetDisplayValueList(list);
    EXPECT_EQ(list, (QVariantList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("3")}));
    edit.GetEditValueList(list);
    EXPECT_EQ(list, (QVariantList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // With an empty value the call leaves the three keys from before, so a caller that reuses a
    // list must clear it first.
    edit.SetEditValue(QString());
    edit.GetEditValueList(list);
    EXPECT_EQ(list.size(), 3); // no items: the list stays
}

TEST(qzMultiEditList, TheMapIsEditedByKey)
{
    TqzMultiEditListProperties map;
    map.AddKeyValue(QStringLiteral("1"), QStringLiteral("甲"));
    // Keys are compared as text: this number, too large for 32 bits, is found again below by its
    // string.
    map.AddKeyValue(qint64(5000000000), QStringLiteral("大"));
    // Adding a key again replaces its text and keeps its place, so key 1 stays first in the list.
    map.AddKeyValue(QStringLiteral("1"), QStringLiteral("丙"));
    EXPECT_EQ(map.MapList(), (QStringList{QStringLiteral("1=丙"), QStringLiteral("5000000000=大")}));
    EXPECT_EQ(map.GetValue(QStringLiteral("5000000000")), QStringLiteral("大"));
    EXPECT_EQ(map.GetMapValue(QStringLiteral("9")), QStringLiteral("9"));
    // An empty text removes the entry, while SetValue with a new key, as for 2 below, adds one.
    map.SetValue(QStringLiteral("1"), QString());
    EXPECT_EQ(map.MapList(), QStringList{QStringLiteral("5000000000=大")});
    map.SetValue(QStringLiteral("2"), QStringLiteral("乙"));
    EXPECT_EQ(map.GetValue(QStringLiteral("2")), QStringLiteral("乙"));
}

TEST(ybShadowPanel, TheShadowIsTenPixelsWhateverTheDepth)
{
    for (int depth : {6, 20}) {
        QWidget parent;
        parent.resize(300, 200);
        // Made before the panel, so it holds index 0 among the children until the shadow is put
        // behind it.
        auto *sibling = new QWidget(&parent);
        auto *panel = new TybShadowPanel(&parent);
        panel->setGeometry(20, 30, 100, 50);
        panel->SetShadowDepth(depth);
        panel->SetShadowed(true);
        EXPECT_EQ(panel->ShadowPanel(), nullptr); // not painted yet
        // The shadow panel is made on the first paint, and grab paints without showing the window.
        // The shadow keeps the panel's corner and is 10 larger each way: 100 by 50 gives 110 by 60
        // for both depths.
        panel->grab();
        ASSERT_NE(panel->ShadowPanel(), nullptr);
        EXPECT_EQ(panel->ShadowPanel()->geometry(), QRect(20, 30, 110, 60)) << depth;
        EXPECT_EQ(panel->ShadowPanel()->parentWidget(), &parent);
        EXPECT_EQ(parent.children().indexOf(panel->ShadowPanel()), 0); // behind every sibling
        QWidget *shadow = panel->ShadowPanel();
        panel->grab();
        EXPECT_EQ(panel->ShadowPanel(), shadow); // made once
        (void)sibling;
    }
    // Without SetShadowed, painting makes no shadow panel.
    QWidget parent;
    auto *plain = new TybShadowPanel(&parent);
    plain->grab();
    EXPECT_EQ(plain->ShadowPanel(), nullptr);
}

TEST(qzDropDownTreeEdit, ThePopupOpensItsClosedTable)
{
    // Declared before the form, so the table outlives the tree that points to it.
    TDADataTable classes;
    classes.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::LargeInt));
    classes.AddField(TDAFieldDef(QStringLiteral("PARENTID"), TDADataType::LargeInt));
    classes.AddField(TDAFieldDef(QStringLiteral("NAME_"), TDADataType::String, 20));
    ASSERT_FALSE(classes.Active());

    QWidget form;
    auto *edit = new TqzDropDownTreeEdit(&form);
    TcxDBTreeList *tree = edit->Properties()->TreeList();
    EXPECT_EQ(tree->objectName(), QStringLiteral("InnerTreeList"));
    EXPECT_TRUE(tree->isHidden());
    tree->DataSet = &classes;
    form.show();
    // Nothing in the test opens the table; dropping down must do it.
    edit->DropDown();
    EXPECT_TRUE(classes.Active());
    EXPECT_TRUE(edit->DroppedDown());

    // The rows arrive while the popup is open, so it is closed and dropped down again to show
    // them. The null PARENTID makes row 1 a root, and row 2 hangs below it.
    classes.AddLoadedRow({qint64(1), QVariant(), QStringLiteral("文具")});
    classes.AddLoadedRow({qint64(2), qint64(1), QStringLiteral("钢笔")});
    edit->CloseUp();
    edit->DropDown();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("钢笔"));
    edit->CloseUp();
}

// The test registers nothing itself, so the entries must already be there. A description is the
// editor's name and a text, parted by a bar; a class without an entry, as in the last check, gives
// an empty string.
TEST(EditRegistry, TheFrameworksEditorsAreRegisteredWhileLoaded)
{
    EXPECT_EQ(cxEditPropertiesDescription(TqzSpinEditProperties::staticMetaObject),
              QStringLiteral("qzSpinEdit|SpinEditor with DblClick on cxGrid"));
    EXPECT_EQ(cxEditPropertiesDescription(TqzCalcEditProperties::staticMetaObject),
              QStringLiteral("qzCalcEdit|Calculator Editor for Nolvo"));
    EXPECT_EQ(cxEditPropertiesDescription(TybBaseInfoEditProperties::staticMetaObject),
              QStringLiteral("BaseInfoEdit|Base info object editor"));
    EXPECT_EQ(cxEditPropertiesDescription(TcxSpinEditProperties::staticMetaObject), QString());
}

} // namespace
