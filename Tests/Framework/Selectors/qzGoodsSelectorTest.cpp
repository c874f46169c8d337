// The goods selector and its dialog on a logged-in client (offscreen),
// over the lookup service's goods searches on a copy of the demo profile:
// the quick match, single and multiple choice, marks kept across classes,
// the unit rows' colour and stock sum, ids above 2^31, and the goods kind
// of the select controller choosing through it.
#include "ModalAnswers.h"
#include "SelectorFixture.h"

#include "BaseInfoObjects/qzBaseInfoEdit.h"
#include "Selectors/fuGoodsSelect.h"
#include "Selectors/qzGoodsSelector.h"

#include "DADataTable.h"
#include "cxGrid.h"
#include "cxTreeList.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace {

using qzGoodsSelector::GoodsSelector;
using qzGoodsSelector::TqzGoodsSelector;

// The tests share one selector, reached through GoodsSelector(), and one dialog belonging to it.
// State left by one test can therefore be met by the next.
class qzGoodsSelectorTest : public SelectorTest::SelectorFixture
{
protected:
    static void SetUpTestSuite() { Start(QStringLiteral("GoodsSelector.WDB")); }
    static void TearDownTestSuite() { Stop(); }
    void SetUp() override
    {
        // Puts the shared selector back to single choice among base goods, with no query and no
        // callback. The class and goods chosen last are not reset here, so a test that depends on
        // the class shown has to go to it with ShowClass.
        TqzGoodsSelector *selector = GoodsSelector();
        selector->OnlyBaseGoods = true;
        selector->MultiSelect = false;
        selector->QueryText.clear();
        selector->OnSelected = nullptr;
    }

    // The dialog still exists after Execute has returned, which lets a test look at it once it is
    // closed.
    static TfmGoodsSelect *Form() { return GoodsSelector()->Form; }
    // The dialog's answer: the step runs on the shown dialog, which it
    // closes itself or which is closed after it.
    static ModalAnswers::Answer OnDialog(std::function<void(TfmGoodsSelect &)> step)
    {
        return [step = std::move(step)](QWidget *window) {
            auto *form = qobject_cast<TfmGoodsSelect *>(window);
            if (!form) {
                // A message box in place of the dialog fails the test here. Dismissing it lets the
                // modal call return instead of leaving the test waiting.
                ADD_FAILURE() << "not the goods dialog: " << DialogTest::Describe(window);
                DialogTest::Dismiss(window);
                return;
            }
            step(*form);
            if (form->isVisible())
                form->done(QDialog::Rejected);
        };
    }
    // The field's values in the rows the grid shows.
    static QStringList Shown(TfmGoodsSelect &form, const QString &field)
    {
        // The values are collected as text in the order of the grid, so a mark is compared as "1"
        // or "0" and an id as its digits.
        QStringList values;
        TcxGridDBColumn *column = form.cvGoods->GetColumnByFieldName(field);
        for (int row = 0; row < form.cvGoods->RecordCount(); ++row)
            values << form.cvGoods->Value(row, column).toString();
        return values;
    }
    // Finds the row by id and gives -1 when the grid does not show it. The position depends on the
    // query and the class, so it is looked up again each time it is needed.
    static int RowOf(TfmGoodsSelect &form, qint64 id)
    {
        TcxGridDBColumn *column = form.cvGoods->GetColumnByFieldName(QStringLiteral("ID_"));
        for (int row = 0; row < form.cvGoods->RecordCount(); ++row) {
            if (form.cvGoods->Value(row, column).toLongLong() == id)
                return row;
        }
        return -1;
    }
    // The dialog keeps the mark of a row in the field STOPED. Only a loaded row can be marked, so
    // the class or query that brings it has to be shown first. A failed ASSERT_TRUE ends this
    // helper but not the step that called it.
    static void Mark(TfmGoodsSelect &form, qint64 id)
    {
        ASSERT_TRUE(form.cdsGoods->Locate(QStringLiteral("ID_"), {id}));
        form.cdsGoods->Edit();
        form.cdsGoods->FieldByName(QStringLiteral("STOPED")).SetValue(1);
        form.cdsGoods->Post();
    }
    static void ShowClass(TfmGoodsSelect &form, qint64 classId)
    {
        // Setting the key moves the focus in the tree. The click handler is then called directly,
        // as no mouse click takes place.
        ASSERT_TRUE(form.tlGoodsClass->SetFocusedKey(classId));
        form.tlGoodsClassClick();
    }
};

TEST_F(qzGoodsSelectorTest, OneMatchIsTakenWithoutTheDialogSeveralShowIt)
{
    TqzGoodsSelector *selector = GoodsSelector();
    selector->QueryText = QStringLiteral("sp001");
    {
        // An empty list of answers, because a single match has to be taken without opening a
        // window.
        ModalAnswers none({});
        ASSERT_TRUE(selector->Execute()) << "红烧牛肉面 alone among the base goods";
    }
    EXPECT_EQ(selector->GoodsInfo->id, 10721);
    EXPECT_EQ(selector->GoodsInfo->name, QStringLiteral("红烧牛肉面"));
    EXPECT_EQ(selector->GoodsInfo->unitname, QStringLiteral("袋"));
    EXPECT_EQ(selector->GoodsInfo->BaseGoodsId, 10721);
    EXPECT_EQ(selector->GoodsInfo->CostEcc, 0);
    // Execute uses up the query, so each further search has to set it again.
    EXPECT_TRUE(selector->QueryText.isEmpty());

    QStringList shown;
    selector->QueryText = QStringLiteral("ml");
    {
        // The step only reads the rows and leaves the dialog open. OnDialog then rejects it, and
        // Execute answers false.
        ModalAnswers dialog({OnDialog([&shown](TfmGoodsSelect &form) { shown = Shown(form, QStringLiteral("NAME_")); })});
        EXPECT_FALSE(selector->Execute()) << "closed without a choice";
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("可乐"), QStringLiteral("矿泉水")}));
    EXPECT_TRUE(Form()->edKeyword->text().isEmpty()) << "closing empties the keyword box";
}

TEST_F(qzGoodsSelectorTest, SingleChoiceOkTakesTheFocusedGoodsAndAnEmptyGridRefuses)
{
    TqzGoodsSelector *selector = GoodsSelector();
    selector->QueryText = QStringLiteral("ml");
    QStringList tips;
    {
        // Two tips appear while the step is running, and each is closed by one of the buttons
        // listed after it. Their texts are checked below without regard to order.
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
                                 form.edKeyword->setText(QStringLiteral("没有这种商品"));
                                 form.actQueryExecute();
                                 // With no rows in the grid, OK must not close the dialog, so the
                                 // step can go on and search again.
                                 form.actOk->trigger();
                                 EXPECT_TRUE(form.isVisible()) << "nothing to choose";
                                 form.edKeyword->setText(QStringLiteral("ml"));
                                 form.actQueryExecute();
                                 // This is the second of the two matches, so taking the first row
                                 // regardless of the focus would fail the test.
                                 form.cvGoods->SetFocusedRowIndex(RowOf(form, 10711));
                                 form.actOk->trigger();
                             }),
                             ModalAnswers::Button(0), ModalAnswers::Button(0)});
        EXPECT_TRUE(selector->Execute());
        tips = dialog.texts;
    }
    EXPECT_EQ(selector->GoodsInfo->id, 10711);
    EXPECT_TRUE(tips.contains(QStringLiteral("没有商品可以选择！")));
    EXPECT_TRUE(tips.contains(QStringLiteral("请选择一种商品！")));
}

TEST_F(qzGoodsSelectorTest, MultipleChoiceOkWithNothingMarkedTakesTheCurrentRow)
{
    TqzGoodsSelector *selector = GoodsSelector();
    selector->MultiSelect = true;
    selector->QueryText = QStringLiteral("ml");
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
            EXPECT_TRUE(form.cvGoodsSelected->Visible());
            // The row is focused but not marked. With an empty set of marks, OK falls back to the
            // focused row even in multiple choice.
            form.cvGoods->SetFocusedRowIndex(RowOf(form, 10711));
            form.actOk->trigger();
        })});
        EXPECT_TRUE(selector->Execute());
    }
    EXPECT_EQ(selector->ChosenIds, QStringList{QStringLiteral("10711")});
    // The list is built from the ids chosen, and asking for an index past its end gives null.
    const auto results = selector->BuildResultList();
    ASSERT_EQ(results->GetCount(), 1);
    EXPECT_EQ(results->GetGoods(0)->Name, QStringLiteral("矿泉水"));
    EXPECT_EQ(results->GetGoods(0)->StockQty, 480);
    EXPECT_EQ(results->GetGoods(1), nullptr);
}

TEST_F(qzGoodsSelectorTest, MarksSurviveOtherClassesAndEnterAddsAnIdOnce)
{
    TqzGoodsSelector *selector = GoodsSelector();
    selector->MultiSelect = true;
    QStringList marksWhenBack;
    {
        ModalAnswers dialog({OnDialog([&marksWhenBack](TfmGoodsSelect &form) {
            // The marks are made in one class, left for another and looked at on return. The grid
            // then shows 10701 marked and 10711 not, giving "1" and "0", so marks are kept apart
            // from the rows that happen to be loaded.
            ShowClass(form, 10222); // 饮料
            Mark(form, 10701);
            ShowClass(form, 10223); // 方便食品
            EXPECT_EQ(Shown(form, QStringLiteral("ID_")), QStringList{QStringLiteral("10721")});
            ShowClass(form, 10222);
            marksWhenBack = Shown(form, QStringLiteral("STOPED"));
            Mark(form, 10711);
            // Enter on the rows selected: 可乐 was chosen already.
            form.cvGoods->SetFocusedRowIndex(RowOf(form, 10701));
            // Enter works on the selected rows, so the selection is cleared first and holds only
            // the row under test.
            form.cvGoods->ClearSelection();
            form.cvGoods->SelectRow(RowOf(form, 10701));
            // Enter adds the selected rows and accepts the dialog, so no OK follows. As 10701 is
            // marked already, it must not be counted twice.
            EXPECT_TRUE(form.cvGoodsKeyDown(Qt::Key_Return));
        })});
        EXPECT_TRUE(selector->Execute());
    }
    EXPECT_EQ(marksWhenBack, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    int count = 0;
    // The first argument receives the number of ids. With true as the second, each id is put
    // between tildes; with false the ids are joined by semicolons alone.
    EXPECT_EQ(selector->ResultAsDelimiterText(count, true), QStringLiteral("~10701~;~10711~"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(selector->ResultAsDelimiterText(count, false), QStringLiteral("10701;10711"));
}

TEST_F(qzGoodsSelectorTest, SpaceAndSelectAllAndReverseMarkTheRows)
{
    TqzGoodsSelector *selector = GoodsSelector();
    selector->MultiSelect = true;
    selector->QueryText = QStringLiteral("ml");
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
            // Two rows match, so selecting all gives 2 ids and reversing gives none. The ids
            // chosen follow each action at once and do not wait for OK.
            form.actSelectAll->trigger();
            EXPECT_EQ(GoodsSelector()->ChosenIds.size(), 2);
            form.actReverse->trigger();
            EXPECT_TRUE(GoodsSelector()->ChosenIds.isEmpty());
            form.cvGoods->ClearSelection();
            form.cvGoods->SelectRow(RowOf(form, 10711));
            EXPECT_TRUE(form.cvGoodsKeyDown(Qt::Key_Space));
            EXPECT_EQ(GoodsSelector()->ChosenIds, QStringList{QStringLiteral("10711")});
        })});
        // One id is still marked at this point, but the dialog was closed without OK, so the
        // answer is false.
        EXPECT_FALSE(selector->Execute());
    }
}

TEST_F(qzGoodsSelectorTest, UnitRowsAreBlueAndCountNothingInTheStockSum)
{
    TqzGoodsSelector *selector = GoodsSelector();
    // Lets rows of other units in beside the base goods, so the query finds the cola both as 10701
    // and as its box 10702.
    selector->OnlyBaseGoods = false;
    selector->QueryText = QStringLiteral("可乐");
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
            ASSERT_EQ(form.cvGoods->RecordCount(), 2);
            const auto textColor = [&form](qint64 id) {
                TcxCustomDrawCellInfo info;
                // The drawing handler is called directly with an empty cell description, so the
                // colour can be read without painting. A colour that stays invalid means the row
                // keeps its normal text colour.
                form.cvGoods->OnCustomDrawCell(form.cvGoods, form.cvGoodsStockQty, RowOf(form, id), info);
                return info.TextColor;
            };
            EXPECT_EQ(textColor(10702), QColor(0, 0, 255)) << "the box of 24";
            EXPECT_FALSE(textColor(10701).isValid());
            EXPECT_EQ(form.cvGoods->Value(RowOf(form, 10702), form.cvGoodsStockQty).toDouble(), 10);
            // The box row shows 10, which at 24 to a box is the same 240 pieces already counted in
            // the base row. Adding both would give 250.
            EXPECT_EQ(form.cvGoods->FooterValue(form.cvGoodsStockQty).toDouble(), 240);
            EXPECT_EQ(form.cvGoods->FooterText(form.cvGoods->GetColumnByFieldName(QStringLiteral("NAME_"))),
                      QStringLiteral("总共2条记录"));
        })});
        EXPECT_FALSE(selector->Execute());
    }
}

TEST_F(qzGoodsSelectorTest, AGoodsIdAbove2Pow31ComesBackWholeAlsoThroughTheGoodsKind)
{
    // Moves the generator past the 32-bit range. The id is then drawn from it and not assumed, and
    // the assertion below makes sure that it really is large enough.
    ServerTest::ExecSQL(database, QStringLiteral("ALTER SEQUENCE GEN_QUILLMERE_ID RESTART WITH 5000000000"));
    const qint64 id = Value(QStringLiteral("select gen_id(GEN_QUILLMERE_ID, 1) from rdb$database")).toLongLong();
    ASSERT_GT(id, qint64(1) << 31);
    // The marker %1 stands twice and both are replaced by the same id. The goods is thus its own
    // base goods, which it has to be for a search limited to base goods to find it.
    ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, UNIT, GOODSCLASS_ID, "
                                                 "BASEGOODSID, RATE, POSINDEX) VALUES (%1, '大编号商品', 'DBHSP', "
                                                 "'BIG001', '个', 10224, %1, 1, 99)")
                                      .arg(id));
    TqzGoodsSelector *selector = GoodsSelector();
    selector->QueryText = QStringLiteral("BIG001");
    {
        ModalAnswers none({});
        ASSERT_TRUE(selector->Execute());
    }
    // Cut to 32 bits, an id of 5000000000 would come back as 705032704, so comparing the whole
    // value shows such a loss.
    EXPECT_EQ(selector->GoodsInfo->id, id);

    // The same search again by way of the select controller, whose selector gives back the id
    // through GetResultId.
    IqzBaseInfoSelector *goodsKind = Controller()->GetSelector(stGoods, false);
    {
        ModalAnswers none({});
        ASSERT_TRUE(goodsKind->Select(QStringLiteral("BIG001"), QString(), 0));
    }
    EXPECT_EQ(goodsKind->GetResultId(), id);
}

TEST_F(qzGoodsSelectorTest, TheGoodsKindShowsTheDialogForSeveralMatchesAndTakesTheChoice)
{
    IqzBaseInfoSelector *goodsKind = Controller()->GetSelector(stGoods, false);
    // Needed for the box 10702 to be listed at all. It is set back at the end because the selector
    // was obtained from the controller and not created by this test.
    goodsKind->SetOnlyBaseGoods(false);
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
            EXPECT_FALSE(form.CanMultiSelect());
            form.cvGoods->SetFocusedRowIndex(RowOf(form, 10702));
            // A double click takes the focused row and closes the dialog, so no OK is needed.
            form.cvGoodsDblClick();
        })});
        ASSERT_TRUE(goodsKind->Select(QStringLiteral("可乐"), QString(), 0));
    }
    EXPECT_EQ(goodsKind->GetResultId(), 10702) << "all units, the box chosen";
    goodsKind->SetOnlyBaseGoods(true);
}

// An editor that notes what it was opened for instead of showing a window.
class NotedGoodsEditor : public TqzBaseInfoEditor
{
public:
    NotedGoodsEditor(const QString &logicalName, TqzBaseInfoType kind) : TqzBaseInfoEditor(logicalName, kind) {}
    // Answers true as if the edit had been accepted, so the dialog goes on as it would after a
    // real change.
    bool Execute(qint64 id) override
    {
        opened << QStringLiteral("%1 %2").arg(LogicalName).arg(id);
        return true;
    }
    // Static, because the factory creates the editor and the test never holds the object itself.
    static inline QStringList opened;
};

TEST_F(qzGoodsSelectorTest, EditOpensTheGoodsEditorOnTheBaseGoodsAndFindsTheRowAgain)
{
    // The same object is used to register and to unregister the editor, so it is kept in a
    // variable.
    static const TqzBaseInfoEditorClass noted{
        nullptr, [](const QString &logicalName, TqzBaseInfoType kind) -> std::unique_ptr<TqzBaseInfoEditor> {
            return std::make_unique<NotedGoodsEditor>(logicalName, kind);
        }};
    BaseInfoEditorFactory()->RegisterEditor(bitGoods, noted);
    SelectorTest::RegisteredFunction goodsFunction(9643, QStringLiteral("商品信息"));
    TqzGoodsSelector *selector = GoodsSelector();
    selector->OnlyBaseGoods = false;
    selector->QueryText = QStringLiteral("可乐");
    qint64 focusedAfter = 0;
    {
        ModalAnswers dialog({OnDialog([&focusedAfter](TfmGoodsSelect &form) {
            EXPECT_FALSE(form.lcEditItem->isHidden()) << "the administrator may edit goods";
            // The focus is on the box, yet the editor is expected to open for 10701, its base
            // goods.
            form.cvGoods->SetFocusedRowIndex(RowOf(form, 10702));
            form.actEditGoods->trigger();
            // Read while the dialog is still open and after the editor has returned. It shows that
            // the focus is on the box again and not on the base goods that was edited.
            focusedAfter = GoodsSelector()->GetResultId();
        })});
        selector->Execute();
    }
    BaseInfoEditorFactory()->UnregisterEditor(bitGoods, noted);
    EXPECT_EQ(NotedGoodsEditor::opened, QStringList{QStringLiteral("Goods 10701")});
    EXPECT_EQ(focusedAfter, 10702);
}

TEST_F(qzGoodsSelectorTest, TheDialogReopensOnTheClassAndGoodsChosenLast)
{
    TqzGoodsSelector *selector = GoodsSelector();
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsSelect &form) {
            // The first run leaves a class and a goods behind by choosing them with OK. The second
            // run sets neither, so what it finds on opening can only come from the first.
            ShowClass(form, 10223);
            form.cvGoods->SetFocusedRowIndex(RowOf(form, 10721));
            form.actOk->trigger();
        })});
        ASSERT_TRUE(selector->Execute());
    }
    qint64 focused = 0;
    {
        ModalAnswers dialog({OnDialog([&focused](TfmGoodsSelect &form) {
            EXPECT_EQ(form.tlGoodsClass->FocusedKey().toLongLong(), 10223);
            // Asked inside the step, before anything is clicked, so it gives the row the dialog
            // focused by itself.
            focused = GoodsSelector()->GetResultId();
        })});
        selector->Execute();
    }
    EXPECT_EQ(focused, 10721);
}

// Photographs the dialog into QZ_SHOT_DIR when it is set (run under an X
// server to look at it).
TEST_F(qzGoodsSelectorTest, ShotOfTheDialog)
{
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    TqzGoodsSelector *selector = GoodsSelector();
    // Multiple choice and all units are switched on so that the picture includes the mark column
    // and the unit rows.
    selector->MultiSelect = true;
    selector->OnlyBaseGoods = false;
    selector->QueryText = QStringLiteral("l");
    ModalAnswers dialog({OnDialog([folder](TfmGoodsSelect &form) {
        Mark(form, 10701);
        // Gives the event loop time to finish painting before the window is grabbed.
        QTest::qWait(200);
        form.grab().save(QDir(folder).filePath(QStringLiteral("fmGoodsSelect.png")));
    })});
    selector->Execute();
}

} // namespace
