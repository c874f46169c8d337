/*
 * Checks the client's helper routines: message dialogs, server error texts, character tests, cost
 * permits, the wait cursor, layout lookups, control styles, shadows and in-memory tables. Several
 * of them ask the program through the shared ClientHooks() object. A test that sets hooks fills
 * them with lambdas, some over its own locals, and assigns a default TqzClientHooks at its end, so
 * that later tests neither see those answers nor call into locals that are gone. Dialogs get their
 * answers from a ModalAnswers object that must exist before the routine is called. Many tests walk
 * a table of cases that pairs inputs with expected results.
 */
#include "qzClientDBUtils.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzDialogForm.h"
#include "qzExceptions.h"

#include "ModalAnswers.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

// What the message routines asked of the message dialog.
struct Shown
{
    QString title;
    TqzDialogType type = pdtHint;
    QStringList buttons;
    // Remains empty when no shown button has the focus, which none of the cases accepts.
    QString focused;
};

// Wraps an answer so that the dialog is recorded before it is answered; afterwards the window may
// be closed. The record is held by reference and has to outlive the returned function, while the
// wrapped answer is copied into it.
ModalAnswers::Answer note(Shown &shown, ModalAnswers::Answer then)
{
    return [&shown, then](QWidget *window) {
        auto *box = qobject_cast<TfmMessageDialog *>(window);
        ASSERT_NE(box, nullptr);
        shown.title = box->windowTitle();
        shown.type = box->DialogType();
        // The names are collected in the order ShownButtons() gives them, so the comparison with
        // the expected list checks order too.
        for (QPushButton *button : box->ShownButtons()) {
            shown.buttons << button->objectName();
            if (button->hasFocus())
                shown.focused = button->objectName();
        }
        then(window);
    };
}

TEST(qzClientUtils, MessageRoutinesAskTheDialogAndAnswer)
{
    // Of the cases below only ShowTip is expected to carry this caption; the others show a fixed
    // title or the one passed in.
    ClientHooks().MainCaption = [] { return QStringLiteral("商贸通 - 演示账套"); };
    const struct
    {
        // Everything is returned as a QVariant so that calls without a result, with a bool and
        // with an enum fit one table. Enums are cast to int, and a call without a result gives an
        // invalid variant.
        std::function<QVariant()> call;
        // Button(n) counts from zero: Button(1) on yes, no and cancel gives pdrNo. Closing the
        // window is a different answer from a button: AskWithCancel turns it into false, and
        // Choice into pdrNone.
        ModalAnswers::Answer answer;
        QString title;
        TqzDialogType type;
        QStringList buttons;
        QVariant result;
    } cases[] = {
        {[] { TqzClientUtils::ShowTip(QStringLiteral("t")); return QVariant(); }, ModalAnswers::Button(0),
         QStringLiteral("商贸通 - 演示账套"), pdtNormal, {QStringLiteral("btnOk")}, QVariant()},
        {[] { TqzClientUtils::ShowWarn(QStringLiteral("w")); return QVariant(); }, ModalAnswers::Button(0),
         QStringLiteral("业务管理系统"), pdtWarn, {QStringLiteral("btnOk")}, QVariant()},
        {[] { return QVariant(TqzClientUtils::AskWithCancel(QStringLiteral("a"), QStringLiteral("b"))); },
         ModalAnswers::Button(0), QStringLiteral("提示"), pdtWarn, {QStringLiteral("btnOk"), QStringLiteral("btnCancel")},
         true},
        {[] { return QVariant(TqzClientUtils::AskWithCancel(QStringLiteral("a"))); }, ModalAnswers::Close(),
         QStringLiteral("提示"), pdtWarn, {QStringLiteral("btnOk"), QStringLiteral("btnCancel")}, false},
        {[] { return QVariant(TqzClientUtils::AskWithExit(QStringLiteral("a"))); }, ModalAnswers::Button(1),
         QStringLiteral("提示"), pdtWarn, {QStringLiteral("btnOk"), QStringLiteral("btnExit")}, false},
        {[] { return QVariant(int(TqzClientUtils::Choice(QStringLiteral("c"), QStringLiteral("选择")))); },
         ModalAnswers::Button(1), QStringLiteral("选择"), pdtHint,
         {QStringLiteral("btnYes"), QStringLiteral("btnNo"), QStringLiteral("btnCancel")}, int(pdrNo)},
        {[] { return QVariant(int(TqzClientUtils::Choice(QStringLiteral("c"), QStringLiteral("选择")))); },
         ModalAnswers::Close(), QStringLiteral("选择"), pdtHint,
         {QStringLiteral("btnYes"), QStringLiteral("btnNo"), QStringLiteral("btnCancel")}, int(pdrNone)},
        {[] { return QVariant(TqzClientUtils::ChoiceYesNo(QStringLiteral("c"), QStringLiteral("确认"))); },
         ModalAnswers::Button(0), QStringLiteral("确认"), pdtHint, {QStringLiteral("btnYes"), QStringLiteral("btnNo")},
         true},
    };
    for (const auto &c : cases) {
        Shown shown;
        QVariant result;
        {
            // The inner block limits the prepared answer to this one call. The record and the
            // result are declared outside it because they are checked afterwards.
            ModalAnswers answers({note(shown, c.answer)});
            result = c.call();
        }
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.type, c.type);
        EXPECT_EQ(shown.buttons, c.buttons);
        // The first button must have the focus in each case, so the Enter key confirms rather than
        // cancels.
        EXPECT_EQ(shown.focused, c.buttons.first());
        EXPECT_EQ(result, c.result) << c.title.toStdString();
    }
    ClientHooks() = TqzClientHooks();
}

TEST(qzClientUtils, ShowTipFormatsItsArguments)
{
    ModalAnswers answers({ModalAnswers::Button(0)});
    // Placeholders are filled in order: %d takes 3, %s takes 钢笔, and the doubled %% comes out as a
    // single percent sign.
    ShowTip(QStringLiteral("第%d行的商品%s库存不足(100%%)"), {3, QStringLiteral("钢笔")});
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("第3行的商品钢笔库存不足(100%)")});
}

TEST(qzClientUtils, ServerErrorTextsLoseTheirPrefix)
{
    const QString prefix = TqzClientUtils::ServerErrorPrefix();
    // Pins the length of the prefix, because the cases below are built from the prefix itself and
    // would not notice a change in it.
    ASSERT_EQ(prefix.size(), 38);
    const struct
    {
        // The space after the prefix is kept. When the prefix occurs twice only the first one
        // goes, so a later one inside the message survives.
        QString message, expected;
    } cases[] = {
        {prefix + QStringLiteral(" 单据不存在"), QStringLiteral(" 单据不存在")},
        {QStringLiteral("单据不存在"), QStringLiteral("单据不存在")},
        // Not at the start: only the prefix goes, not the text before it.
        {QStringLiteral("保存失败：") + prefix + QStringLiteral(" 锁定"), QStringLiteral("保存失败： 锁定")},
        {prefix + QStringLiteral(" a ") + prefix, QStringLiteral(" a ") + prefix},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetErrorMessage(c.message), c.expected) << c.message.toStdString();
        QString processed;
        // The second routine returns its text through the out parameter and must agree with
        // GetErrorMessage on each case.
        ProcessServerError(c.message, processed);
        EXPECT_EQ(processed, c.expected);
    }
}

TEST(qzClientUtils, HasNonGBTellsCharactersOutsideGB2312)
{
    const struct
    {
        // Bytes are read as ASCII singles or lead and trail pairs, and the reading has to keep
        // step. In "ab B0 A1 A1 40" the pair B0 A1 is fine and only the next pair, A1 40, is
        // outside the set.
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"plain ASCII 123", false},
        {"\xA1\xA1", false},            // the first GB2312 code
        {"\xB0\xA1\xF7\xFE", false},    // 啊 and the last code of the last row
        {"\xF8\xA1", true},             // a lead byte past GB2312
        {"\x81\x40", true},             // GBK only
        {"ab\xB0\xA1\xA1\x40", true},   // a trail byte below A1
        {"abc\xB0", false},             // a lone lead byte at the end is not read
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TqzClientUtils::HasNonGB(c.bytes), c.expected) << c.bytes.toHex().toStdString();
    // The string overload judges characters by their GBK code, so a character that has none counts
    // as outside too.
    EXPECT_FALSE(HasNonGB(QStringLiteral("销售单")));
    EXPECT_TRUE(HasNonGB(QStringLiteral("丂")));  // GBK 81 40
    EXPECT_TRUE(HasNonGB(QStringLiteral("😀"))); // no GBK code at all
    EXPECT_TRUE(TqzClientUtils::HasMultiByteChar(QStringLiteral("a销")));
    EXPECT_FALSE(TqzClientUtils::HasMultiByteChar(QStringLiteral("abc")));
}

TEST(qzClientUtils, CostPermitByBillTypeCodeAndName)
{
    bool viewCost = false, admin = false;
    // The hooks read the two locals by reference, so changing the locals in the loop changes the
    // answers without setting the hooks again.
    ClientHooks().ViewCost = [&] { return viewCost; };
    ClientHooks().IsAdministrator = [&] { return admin; };
    const struct
    {
        bool viewCost, admin;
        // Codes match whatever the letter case: "PURCHASE" and "purchase" are the same bill type.
        const char *code;
        bool byCode;
        // Spaces around the name must be ignored. A type without costs passes freely, as 销售单 does,
        // so if "采购订单 " were taken for an unknown name it would pass without the permit.
        const char *name;
        bool byName;
    } cases[] = {
        {false, false, "purchase", false, "采购入库单", false},
        {false, true, "PURCHASE", true, "采购入库单", false}, // the administrator passes by code only
        {true, false, "StockCheck", true, "盘点单", true},
        {false, false, "Sale", true, "销售单", true},          // not a bill type with costs
        {false, false, "PurchaseOrder", false, "采购订单", false},
        {false, false, "PurchaseOrder", false, "采购订单 ", false},
        {true, false, "PurchaseOrder", true, " 采购订单 ", true},
    };
    for (const auto &c : cases) {
        viewCost = c.viewCost;
        admin = c.admin;
        EXPECT_EQ(TqzClientUtils::HasCostPermitByBillType(QString::fromUtf8(c.code)), c.byCode) << c.code;
        EXPECT_EQ(TqzClientUtils::HasCostPermitByBillTypeName(QString::fromUtf8(c.name)), c.byName) << c.name;
    }
    ClientHooks() = TqzClientHooks();
}

TEST(qzClientUtils, WaitCursorDoesNotNest)
{
    // Qt keeps override cursors on a stack. This one lies underneath to show whether the wait
    // routines remove more than they added.
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    BeginWait();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The second BeginWait must not push another cursor, because the single EndWait after it
    // already has to bring the pointing hand back.
    BeginWait();
    EndWait();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    EndWait(); // not waiting: nothing to restore
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QGuiApplication::restoreOverrideCursor();
    // Null means the stack is empty, so no wait cursor was left behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(qzClientUtils, FindLayOutItemByItemOrControlNameAndNamesAMissingOne)
{
    QWidget form;
    TdxLayoutControl layout(&form);
    auto *edit = new TcxButtonEdit();
    edit->setObjectName(QStringLiteral("edtName"));
    TdxLayoutItem *item = layout.Root()->AddItem(QStringLiteral("liName"), QStringLiteral("名称"), edit);
    // Both the item's own name and the name of the control inside it lead to the same layout item,
    // in any letter case.
    EXPECT_EQ(TqzClientUtils::FindLayOutItem(&form, QStringLiteral("LINAME")), item);
    EXPECT_EQ(TqzClientUtils::FindLayOutItem(&form, QStringLiteral("edtname")), item);
    // A missing item is an exception, not a null result, and its message has to name what was
    // looked for.
    try {
        TqzClientUtils::FindLayOutItem(&form, QStringLiteral("liCode"));
        ADD_FAILURE() << "no failure";
    } catch (const EqzError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("liCode"))) << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("FindLayOutItem查找失败!")));
    }
}

TEST(qzClientUtils, ExtensionPropertiesCaptionTheFormsItems)
{
    TDADataTable properties;
    properties.AddField(TDAFieldDef(QStringLiteral("BaseInfoType"), TDADataType::Integer));
    for (int n = 1; n <= 4; ++n)
        properties.AddField(TDAFieldDef(QStringLiteral("PROPERTYNAME%1").arg(n), TDADataType::String, 20));
    // Row 0 is the current row, yet the captions expected for bitPartner come from row 1. The
    // routine therefore has to find the row by BaseInfoType; taking the current one would give 颜色
    // instead of 行业.
    properties.AddLoadedRow({0, QStringLiteral("颜色"), QStringLiteral("尺码"), QStringLiteral("产地"), QString()});
    properties.AddLoadedRow({1, QStringLiteral("行业"), QStringLiteral("等级"), QString(), QString()});
    properties.First();
    // Only this one table is known to the hook; for any other name it answers null.
    ClientHooks().LookupTable = [&](const QString &name) {
        return name == u"BASEINFOEXPPROPERTIES" ? &properties : nullptr;
    };
    QWidget form;
    TdxLayoutControl layout(&form);
    // The digit at the end of the name picks the property: ExtPropItem1 takes PROPERTYNAME1, and
    // the grid column clExtProp2 takes PROPERTYNAME2, which is 等级 in the partner row.
    TdxLayoutItem *item1 = layout.Root()->AddItem(QStringLiteral("ExtPropItem1"), QStringLiteral("扩展1"), new QWidget());
    TcxGrid grid(&form);
    TcxGridDBColumn *column2 = grid.CreateView()->CreateColumn(QStringLiteral("EXP2"));
    column2->setObjectName(QStringLiteral("clExtProp2"));

    TqzClientUtils::RefreshExpProperties(&form, bitPartner);
    EXPECT_EQ(item1->Caption(), QStringLiteral("行业"));
    EXPECT_EQ(column2->Caption(), QStringLiteral("等级"));
    // A kind without extension properties changes nothing.
    TqzClientUtils::RefreshExpProperties(&form, bitAccount);
    // The caption set by the earlier call stays; it neither goes blank nor returns to 扩展1.
    EXPECT_EQ(item1->Caption(), QStringLiteral("行业"));
    ClientHooks() = TqzClientHooks();
}

TEST(qzClientUtils, IndicatorWidthFollowsTheRowCount)
{
    TDADataTable rows;
    rows.AddField(TDAFieldDef(QStringLiteral("ID_"), TDADataType::Integer));
    TcxGrid grid;
    TcxGridDBTableView *view = grid.CreateView();
    view->SetDataTable(&rows);
    TqzClientUtils::SetControlStyle(view, lfOffice11);
    // Styling the view is what installs this handler. Without it the widths below would not follow
    // the rows, so the test stops here if it is missing.
    ASSERT_TRUE(view->OnDataChanged);
    const struct
    {
        // The widths fit nine per digit of the row count with at least two digits: 99 gives 2 × 9
        // = 18, 999 gives 27 and 12345 gives 45. An empty table keeps the two-digit width.
        int rows, width;
    } cases[] = {{0, 18}, {99, 18}, {999, 27}, {12345, 45}};
    for (const auto &c : cases) {
        // Keeps the view from being told about each of up to 12345 rows; it catches up when the
        // controls are enabled again.
        rows.DisableControls();
        rows.ClearRows();
        for (int i = 0; i < c.rows; ++i)
            rows.AddLoadedRow({i});
        rows.EnableControls();
        EXPECT_EQ(view->IndicatorWidth(), c.width) << c.rows;
    }
    // Sections count from zero while the indicator counts from one, so section 4 shows "5".
    EXPECT_EQ(view->model()->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("5"));
}

TEST(qzClientUtils, ControlStyleByLookAndFeel)
{
    const struct
    {
        TcxLookAndFeelKind kind;
        // Flat, ultra flat and Office 11 share the bottom edge and transparency 3; only the
        // standard look draws all edges.
        int border, button, edges, transparency;
    } cases[] = {
        {lfFlat, 5, 5, TcxEditStyle::bBottom, 3},
        {lfStandard, 3, 2, TcxEditStyle::bAll, 2},
        {lfUltraFlat, 5, 5, TcxEditStyle::bBottom, 3},
        {lfOffice11, 6, 6, TcxEditStyle::bBottom, 3},
    };
    for (const auto &c : cases) {
        TcxSpinEdit edit;
        TqzClientUtils::SetControlStyle(&edit, c.kind);
        EXPECT_EQ(edit.Style.LookAndFeel.Kind, c.kind);
        EXPECT_FALSE(edit.Style.LookAndFeel.NativeStyle);
        EXPECT_EQ(edit.Style.BorderStyle, c.border) << c.kind;
        EXPECT_EQ(edit.Style.ButtonStyle, c.button) << c.kind;
        EXPECT_EQ(edit.Style.Edges, c.edges) << c.kind;
        EXPECT_EQ(edit.Style.ButtonTransparency, c.transparency) << c.kind;
        EXPECT_EQ(edit.Style.FocusedColor, ClientHooks().FocusedEditColor);
    }
    TcxDateEdit date;
    TqzClientUtils::SetControlStyle(&date, lfOffice11);
    TcxCustomEdit check(nullptr, new TcxCheckBoxProperties());
    TqzClientUtils::SetControlStyle(&check, lfOffice11);
    // An invalid QColor means no colour is set: a check box gets no focus colour, unlike the spin
    // edits above.
    EXPECT_FALSE(check.Style.FocusedColor.isValid());
}

TEST(qzClientUtils, DropShadowBlendsRingsTowardTheColour)
{
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    TqzClientUtils::DrawDropShadow(canvas, QRect(0, 0, 20, 20), 4, Qt::black);
    // Ring 1 at weight 128, ring 4 at 128 - 3 × 32 = 32.
    EXPECT_EQ(canvas.pixelColor(10, 20), QColor(127, 127, 127));
    // Weights are parts of 256. White toward black at 128 is 255 × 128 / 256 = 127.5, cut to 127;
    // at 32 it is 255 × 224 / 256 = 223.1, cut to 223. The rectangle ends at row 19, so row 20 is
    // ring 1 and row 23 is ring 4.
    EXPECT_EQ(canvas.pixelColor(10, 23), QColor(223, 223, 223));
    EXPECT_EQ(canvas.pixelColor(20, 10), QColor(127, 127, 127));
    // With depth 4 the shadow begins at column 8, so column 7 is the last one left white. The next
    // check shows that the inside of the rectangle is not painted either.
    EXPECT_EQ(canvas.pixelColor(7, 20), QColor(Qt::white)); // starts 2 × depth in
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));
    QImage untouched = canvas;
    // Depth 0 means no rings, and the image must come out identical.
    TqzClientUtils::DrawDropShadow(canvas, QRect(0, 0, 20, 20), 0, Qt::black);
    EXPECT_EQ(canvas, untouched);
}

TEST(qzClientDBUtils, ValuesInPairsAndClearingRows)
{
    TDADataTable table;
    table.AddField(TDAFieldDef(QStringLiteral("A"), TDADataType::Integer));
    table.AddField(TDAFieldDef(QStringLiteral("B"), TDADataType::Integer));
    table.AddLoadedRow({1, 2});
    table.First();
    // The list alternates names and values. The last name has no value, so B is left at 2 instead
    // of being cleared.
    TqzClientDBUtils::SetDataSetValuesBatch(table, {QStringLiteral("A"), 10, QStringLiteral("B")});
    // The routine leaves the row in edit state; posting it is up to the caller.
    EXPECT_TRUE(TqzClientDBUtils::DataSetInEdit(table));
    EXPECT_EQ(table.FieldByName(QStringLiteral("A")).AsInteger(), 10);
    EXPECT_EQ(table.FieldByName(QStringLiteral("B")).AsInteger(), 2);
    table.Post();

    int told = 0;
    table.AddDataListener([&] { ++told; });
    table.AddLoadedRow({3, 4});
    // Set back to zero so that only notifications from the clearing are counted, not any caused by
    // adding the row.
    told = 0;
    TqzClientDBUtils::ClearMemDataset(table);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(told, 1); // the controls heard once, at the end
}

} // namespace
