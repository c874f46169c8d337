// The store-place dialog on a logged-in client (offscreen), over the goods
// service's store places and the framework service's selects of a copy of
// the demo profile, where 可乐 (10701) has a stock of 240 lying in A-01-01:
// the stock and the assignable quantity, adding, saving, refusing and
// deleting places, the colours, OK and the close button, the place's
// details through the two procedures, and another goods chosen.
#include "DemoIds.h"
#include "ModalAnswers.h"
#include "SelectorFixture.h"

#include "BaseInfoObjects/fuStorePlaceManage.h"
#include "ybKeyValueEdit.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace DemoIds;

// Start and Stop run once for the whole suite, so what one test writes to the database is still
// there for the next. A test that changes places or quantities other tests count on has to put
// them back itself.
class fuStorePlaceManageTest : public SelectorTest::SelectorFixture
{
protected:
    static void SetUpTestSuite() { Start(QStringLiteral("StorePlaces.WDB")); }
    static void TearDownTestSuite() { Stop(); }

    // Wraps a test step as a modal answer that runs while GetStorePlace is still waiting for the
    // dialog. The step has to close the dialog itself, with OK or the close button, or the call
    // does not return. The step is moved into the lambda, but whatever it captures by reference
    // must outlive the ModalAnswers object.
    static ModalAnswers::Answer OnDialog(std::function<void(TfmStorePlaceManage &)> step)
    {
        return [step = std::move(step)](QWidget *window) {
            auto *form = qobject_cast<TfmStorePlaceManage *>(window);
            // ADD_FAILURE records the failure and carries on, so the unexpected window is still
            // dismissed. Without that the modal call would keep waiting.
            if (!form) {
                ADD_FAILURE() << "not the store-place dialog: " << DialogTest::Describe(window);
                DialogTest::Dismiss(window);
                return;
            }
            step(*form);
        };
    }
    // An empty or non-numeric value also reads as 0 here, so a 0 from this helper does not prove
    // that the edit was filled.
    static double Number(TcxCustomEdit *edit) { return edit->EditValue().toDouble(); }
    static int RowOf(TfmStorePlaceManage &form, const QString &place)
    {
        // The search covers the rows the grid shows, including added ones not yet saved. It gives
        // -1 when the place is missing, and callers pass the result straight on as a row, so the
        // place has to be in the grid.
        for (int row = 0; row < form.cvStorePlace->RecordCount(); ++row) {
            if (form.cvStorePlace->Value(row, form.cvStorePlaceName).toString() == place)
                return row;
        }
        return -1;
    }
    // Types into a cell of the place grid as the in-place editor does.
    static void Type(TfmStorePlaceManage &form, int row, TcxGridDBColumn *column, const QVariant &value)
    {
        // Writing through the view's model with the edit role lets the dialog's own checks and
        // posting run. The result of setData is dropped, so a refused value shows only in the
        // dataset state and the message texts.
        QAbstractItemModel *model = form.cvStorePlace->model();
        model->setData(model->index(row, column->Index()), value, Qt::EditRole);
    }
    static int LastRow(TfmStorePlaceManage &form) { return form.cvStorePlace->RecordCount() - 1; }
    // A sum over no rows is NULL in SQL, so a null answer means that no such place is stored,
    // while 0 means that it is stored and empty. Quantities of different goods in the same place
    // are added together.
    static QVariant PlaceQty(const QString &place)
    {
        return Value(QStringLiteral("select sum(QTY) from GOODSSTOREPLACE where STOREPLACE = '%1'").arg(place));
    }
};

TEST_F(fuStorePlaceManageTest, OkAnswersTheCurrentPlaceWithTheStockAndNothingLeftToAssign)
{
    // The start values differ from the expected 240 and 0, so the checks fail if the step never
    // ran.
    double stock = -1, assignable = -1;
    bool selectShown = false;
    QString answer;
    {
        // The answers have to be set up before GetStorePlace is called, because the dialog opens
        // and closes inside that call.
        ModalAnswers dialog({OnDialog([&](TfmStorePlaceManage &form) {
            stock = Number(form.edStockQty);
            assignable = Number(form.edCanAssignQty);
            selectShown = !form.lcMainItem4->isHidden();
            EXPECT_FALSE(form.actSave->isEnabled());
            form.btnOk->click();
        })});
        answer = GetStorePlace(kCola, true);
    }
    EXPECT_EQ(stock, 240);
    EXPECT_EQ(assignable, 0);
    EXPECT_TRUE(selectShown);
    EXPECT_EQ(answer, QStringLiteral("A-01-01"));
}

// The assignable quantity is the stock less everything placed: with 240 in A-01-01 and 10 in B-01
// it is 240 - 250 = -10, and saving is refused until it is back at 0.
TEST_F(fuStorePlaceManageTest, ANegativeAssignableQuantityIsRefusedAndTheDialogKeepsTheEdits)
{
    QString answer = QStringLiteral("not asked");
    QStringList tips;
    {
        // The answers are used in order. The first drives the dialog, and the four buttons answer
        // the refusal on save, the question raised by OK, the second refusal and the success
        // message, as the list of tips below confirms.
        ModalAnswers dialog({OnDialog([](TfmStorePlaceManage &form) {
                                 form.actAdd->trigger();
                                 // The name goes in before the quantity, because typing a quantity
                                 // posts the row and a row without a name is refused.
                                 Type(form, LastRow(form), form.cvStorePlaceName, QStringLiteral("B-01"));
                                 Type(form, LastRow(form), form.cvStorePlaceQty, 10);
                                 EXPECT_EQ(form.cdsGoodsStorePlace->State(), TDADatasetState::Browse)
                                     << "a quantity posts at once";
                                 EXPECT_EQ(Number(form.edCanAssignQty), -10);
                                 EXPECT_TRUE(form.actSave->isEnabled());
                                 form.actSave->trigger();
                                 EXPECT_TRUE(PlaceQty(QStringLiteral("B-01")).isNull()) << "nothing saved";
                                 // OK, "save" answered: refused again, and the dialog stays with B-01.
                                 form.btnOk->click();
                                 EXPECT_TRUE(form.isVisible());
                                 EXPECT_NE(RowOf(form, QStringLiteral("B-01")), -1);
                                 // Nothing left to assign: saved.
                                 Type(form, RowOf(form, QStringLiteral("B-01")), form.cvStorePlaceQty, 0);
                                 // With 0 in B-01 the assignable quantity is 240 - 240 = 0, which
                                 // passes the check. The save leaves no pending changes, so the
                                 // action is disabled again.
                                 form.actSave->trigger();
                                 EXPECT_FALSE(form.actSave->isEnabled());
                                 form.btnExit->click();
                             }),
                             ModalAnswers::Button(0), ModalAnswers::Button(0), ModalAnswers::Button(0),
                             ModalAnswers::Button(0)});
        answer = GetStorePlace(kCola, true);
        tips = dialog.texts;
    }
    // The answer started as "not asked", so an empty text can only have come from the call itself.
    EXPECT_TRUE(answer.isEmpty()) << "the close button answers nothing";
    EXPECT_EQ(tips, (QStringList{QStringLiteral("可分配数量不能<0,请调整货位存放数量！"),
                                 QStringLiteral("货位信息已改变，是否保存？"),
                                 QStringLiteral("可分配数量不能<0,请调整货位存放数量！"),
                                 QStringLiteral("货位信息保存成功!")}));
    EXPECT_EQ(PlaceQty(QStringLiteral("B-01")).toDouble(), 0) << "the saved place stays after closing";
    // Later tests expect A-01-01 to be the only place of this goods; the colour test counts
    // exactly one record.
    ServerTest::ExecSQL(database, QStringLiteral("delete from GOODSSTOREPLACE where STOREPLACE = 'B-01'"));
}

TEST_F(fuStorePlaceManageTest, WithoutChoosingThereIsNoSelectButtonAndADoubleClickStays)
{
    QString answer;
    {
        ModalAnswers dialog({OnDialog([](TfmStorePlaceManage &form) {
            EXPECT_TRUE(form.lcMainItem4->isHidden());
            // The handler itself is unset, so a double click has nothing to run that could choose
            // a place and close the dialog.
            EXPECT_FALSE(form.cvStorePlace->OnCellDblClick);
            form.btnOk->click();
        })});
        answer = GetStorePlace(kCola, false);
    }
    EXPECT_EQ(answer, QStringLiteral("A-01-01")) << "OK still answers the current place";
}

TEST_F(fuStorePlaceManageTest, EmptyPlacesAreOrangeNegativeOnesRedAndANamelessPlaceIsNotPosted)
{
    QStringList tips;
    {
        ModalAnswers dialog({OnDialog([](TfmStorePlaceManage &form) {
                                 // Calls the draw handler directly with fresh cell info. A colour
                                 // the handler leaves alone stays invalid, which stands for the
                                 // normal background.
                                 const auto background = [&form](int row) {
                                     TcxCustomDrawCellInfo info;
                                     form.cvStorePlace->OnCustomDrawCell(form.cvStorePlace, form.cvStorePlaceName, row, info);
                                     return info.Color;
                                 };
                                 EXPECT_FALSE(background(0).isValid()) << "A-01-01 holds 240";
                                 form.actAdd->trigger();
                                 const QColor orange = background(LastRow(form));
                                 // The colour is packed with red in the lowest byte: 255 + 165 *
                                 // 256 + 0 = 42495, which is red 255, green 165 and blue 0.
                                 EXPECT_EQ(orange.red() + (orange.green() << 8) + (orange.blue() << 16), 42495);
                                 Type(form, LastRow(form), form.cvStorePlaceQty, 0); // no name: refused
                                 EXPECT_EQ(form.cdsGoodsStorePlace->State(), TDADatasetState::Insert);
                                 // Saving tries to post the open row first, so it meets the same
                                 // name check as typing a quantity. The row stays in insert state
                                 // and can still be corrected.
                                 form.actSave->trigger(); // refused again
                                 EXPECT_EQ(form.cdsGoodsStorePlace->State(), TDADatasetState::Insert);
                                 Type(form, LastRow(form), form.cvStorePlaceName, QStringLiteral("   "));
                                 Type(form, LastRow(form), form.cvStorePlaceQty, 0); // blanks: refused
                                 // Deleting asks for confirmation even for a row that was never
                                 // posted. That question is the fourth tip, after the three
                                 // refusals for the missing name.
                                 form.actDelete->trigger();                          // the new row goes
                                 EXPECT_EQ(form.cdsGoodsStorePlace->State(), TDADatasetState::Browse);
                                 EXPECT_EQ(form.cvStorePlace->RecordCount(), 1);
                                 Type(form, 0, form.cvStorePlaceQty, -5);
                                 EXPECT_EQ(background(0), QColor(255, 0, 0));
                                 // The -5 is still unsaved here, yet the close button asks
                                 // nothing: the tips end with the delete question, and the
                                 // database keeps 240.
                                 form.btnExit->click();
                             }),
                             ModalAnswers::Button(0), ModalAnswers::Button(0), ModalAnswers::Button(0),
                             ModalAnswers::Button(0)});
        GetStorePlace(kCola, true);
        tips = dialog.texts;
    }
    EXPECT_EQ(tips, (QStringList{QStringLiteral("请输入货位名称！"), QStringLiteral("请输入货位名称！"),
                                 QStringLiteral("请输入货位名称！"), QStringLiteral("是否删除当前货位?")}));
    EXPECT_EQ(PlaceQty(QStringLiteral("A-01-01")).toDouble(), 240) << "closing discarded the change";
}

// Saving refuses a negative assignable quantity, but a delete does not check it. The delete also
// sends the other pending edits, so the 250 is stored although the stock is 240.
TEST_F(fuStorePlaceManageTest, ADeleteAppliesAtOnceWithThePendingChangesWhateverIsLeftToAssign)
{
    ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE, QTY, INTIMES, "
                                                 "OUTTIMES) VALUES (40101, 10701, 'C-09', 0, 0, 0)"));
    {
        ModalAnswers dialog({OnDialog([](TfmStorePlaceManage &form) {
                                 Type(form, RowOf(form, QStringLiteral("A-01-01")), form.cvStorePlaceQty, 250);
                                 EXPECT_EQ(Number(form.edCanAssignQty), -10);
                                 // The delete action works on the current row, so C-09 has to be
                                 // focused first; the edit above was made in another row.
                                 form.cvStorePlace->SetFocusedRowIndex(RowOf(form, QStringLiteral("C-09")));
                                 form.actDelete->trigger();
                                 EXPECT_FALSE(form.actSave->isEnabled()) << "everything applied";
                                 form.btnExit->click();
                             }),
                             ModalAnswers::Button(0)});
        GetStorePlace(kCola, true);
    }
    EXPECT_TRUE(PlaceQty(QStringLiteral("C-09")).isNull());
    EXPECT_EQ(PlaceQty(QStringLiteral("A-01-01")).toDouble(), 250);
    // Other tests read 240 in A-01-01 and work out the assignable quantity from it.
    ServerTest::ExecSQL(database, QStringLiteral("update GOODSSTOREPLACE set QTY = 240 where STOREPLACE = 'A-01-01'"));
}

TEST_F(fuStorePlaceManageTest, APlaceNamedWithAQuoteReachesBothProcedures)
{
    // The doubled quote in the SQL text stands for a single one, so the place is named A'1. It
    // holds two goods, 7 of 10711 and 3 of 10721, which gives the total of 10 and the class count
    // of 2 checked below.
    ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE, QTY, INTIMES, "
                                                 "OUTTIMES) VALUES (40111, 10711, 'A''1', 7, 2, 1)"));
    ServerTest::ExecSQL(database, QStringLiteral("INSERT INTO GOODSSTOREPLACE (ID_, GOODSID, STOREPLACE, QTY, INTIMES, "
                                                 "OUTTIMES) VALUES (40112, 10721, 'A''1', 3, 1, 0)"));
    QStringList goods;
    {
        ModalAnswers dialog({OnDialog([&goods](TfmStorePlaceManage &form) {
            EXPECT_FALSE(form.lcMainGroup9->Expanded()) << "the details start collapsed";
            // The details belong to the focused place, so the row is chosen before the group is
            // expanded.
            form.cvStorePlace->SetFocusedRowIndex(RowOf(form, QStringLiteral("A'1")));
            form.lcMainGroup9->SetExpanded(true);
            // Called directly, so the details are loaded whether or not expanding from code raises
            // the event.
            form.lcMainGroup9Expanded();
            EXPECT_EQ(form.edStorePlaceName->text(), QStringLiteral("A'1"));
            EXPECT_EQ(Number(form.edTotalQty), 10);
            EXPECT_EQ(Number(form.edClassCount), 2);
            EXPECT_FALSE(form.edLastGoods->text().isEmpty());
            for (int row = 0; row < form.cvGoodsInfo->RecordCount(); ++row)
                goods << form.cvGoodsInfo->Value(row, form.cvGoodsInfo->GetColumnByFieldName(QStringLiteral("GOODSNAME")))
                             .toString();
            EXPECT_EQ(form.cvGoodsInfo->FooterValue(form.cvGoodsInfoQty).toDouble(), 10);
            form.btnExit->click();
        })});
        // The dialog is opened for 10711 only, yet the details list both goods, because they
        // describe the place and not the chosen goods.
        GetStorePlace(10711, true);
    }
    EXPECT_EQ(goods, (QStringList{QStringLiteral("矿泉水"), QStringLiteral("红烧牛肉面")}));
}

TEST_F(fuStorePlaceManageTest, AnotherGoodsIsQueriedAtOnceAndOneWithoutStockShowsNone)
{
    QStringList places;
    double stock = -1;
    {
        ModalAnswers dialog({OnDialog([&](TfmStorePlaceManage &form) {
            // Setting the value only changes the edit; AfterSelect is then called as it would be
            // after a choice in the selector, and the places and stock are read right after it.
            form.edGoods->SetEditValue(10721);
            form.edGoods->Properties()->AfterSelect(10721);
            for (int row = 0; row < form.cvStorePlace->RecordCount(); ++row)
                places << form.cvStorePlace->Value(row, form.cvStorePlaceName).toString();
            stock = Number(form.edStockQty);
            form.btnExit->click();
        })});
        GetStorePlace(kCola, true);
    }
    EXPECT_TRUE(places.contains(QStringLiteral("A-02-01")));
    EXPECT_FALSE(places.contains(QStringLiteral("A-01-01")));
    EXPECT_EQ(stock, 120);

    QString answer = QStringLiteral("not asked");
    {
        // The variable still holds 120 from the first dialog, so the 0 checked at the end must
        // have been read in this one.
        ModalAnswers dialog({OnDialog([&stock](TfmStorePlaceManage &form) {
            stock = Number(form.edStockQty);
            EXPECT_EQ(form.edStockQty->EditValue().toDouble(), 0);
            form.btnOk->click();
        })});
        answer = GetStorePlace(10741, true); // 中性笔: no stock rows, no places
    }
    EXPECT_EQ(stock, 0);
    // With no places there is no current row, so even OK answers an empty text.
    EXPECT_TRUE(answer.isEmpty());
}

TEST_F(fuStorePlaceManageTest, ShotOfTheDialog)
{
    // Without the variable the test is skipped. The folder has to exist already, since saving an
    // image does not create it.
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    ModalAnswers dialog({OnDialog([folder](TfmStorePlaceManage &form) {
        form.actAdd->trigger();
        form.lcMainGroup9->SetExpanded(true);
        form.cvStorePlace->SetFocusedRowIndex(0);
        form.lcMainGroup9Expanded();
        // Runs the event loop for 200 ms so that layout and painting can settle before the window
        // is grabbed.
        QTest::qWait(200);
        form.grab().save(QDir(folder).filePath(QStringLiteral("fmStorePlaceManage.png")));
        form.btnExit->click();
    })});
    GetStorePlace(kCola, true);
}

} // namespace
