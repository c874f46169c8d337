// The goods-batch selector and its dialog on a logged-in client
// (offscreen), over the goods service's batches of a copy of the demo
// profile to which the tests add batches and serial numbers: the missing
// store house and goods, OK without a choice, expired batches refused,
// expiry colours, adding a batch, the batch focused on opening and the
// serial numbers of the focused batch.
#include "DemoIds.h"
#include "ModalAnswers.h"
#include "SelectorFixture.h"

#include "Selectors/fuGoodsBatchSelect.h"
#include "Selectors/qzGoodsBatchSelector.h"
#include "qzROMapping.h"

#include "qzExceptions.h"

#include "TROBinMessage.h"

#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace DemoIds;

// This must stay equal to the literal 10791 in the SQL of SetUpTestSuite. The goods row and its
// four dated batches are stored under that number.
constexpr qint64 kBatchGoods = 10791;

// The database is filled once for the whole suite, while the goods description and the sale
// setting are set again for each test. A test that needs other stock data has to add it in
// SetUpTestSuite without changing the rows of goods 10791, because several tests count on exactly
// four batches in a fixed order.
class qzGoodsBatchSelectorTest : public SelectorTest::SelectorFixture
{
protected:
    static void SetUpTestSuite()
    {
        // Start has to come first, because the inserts below run against the database it prepares.
        Start(QStringLiteral("GoodsBatchSelector.WDB"));
        const auto exec = [](const QString &sql) { ServerTest::ExecSQL(database, sql); };
        // Two values here steer later tests. WARNDAYS is 10, so a batch with 5 days left is
        // coloured and one with 11 is not, and COSTECC is 3, the same value SetUp gives the goods
        // description.
        exec(QStringLiteral("INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, UNIT, SPECIAL, GOODSCLASS_ID, BASEGOODSID, RATE, "
                            "COSTECC, WARNDAYS, POSINDEX) VALUES (10791, '批次饼干', 'PCBG', 'SP091', '盒', '200g', "
                            "10223, 10791, 1, 3, 10, 91)"));
        // Expired yesterday, expiring today, in 5 and in 11 days.
        const struct
        {
            qint64 id;
            const char *code;
            // The expiry is stored as an offset from the day of the run, so the batches keep their
            // distance to expiry whenever the tests are run. A negative offset means already
            // expired.
            int overInDays;
        } batches[] = {{40001, "B-EXP", -1}, {40002, "B-TODAY", 0}, {40003, "B-5", 5}, {40004, "B-11", 11}};
        for (const auto &batch : batches)
            exec(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, BATCH_CODE, "
                                "MADE_DATE, OVER_DATE, AREA) VALUES (%1, 10791, 10301, 10, 2, 20, '%2', "
                                "DATEADD(DAY, -100, CURRENT_DATE), DATEADD(DAY, %3, CURRENT_DATE), '广州')")
                     .arg(batch.id)
                     .arg(QLatin1StringView(batch.code))
                     .arg(batch.overInDays));
        // The quantity equals the number of serial numbers stored for the batch below, and the
        // cost sum follows from it: S-1 has 2 pieces at 1500, giving 3000, and S-2 has 1, giving
        // 1500. These batches get no made or expiry date.
        for (const auto &[id, code, serials] : {std::tuple{40011, "S-1", 2}, std::tuple{40012, "S-2", 1}})
            exec(QStringLiteral("INSERT INTO STOCK_BATCH (ID_, GOODSID, STOREHOUSE_ID, QTY, COSTPRICE, COSTSUM, BATCH_CODE) "
                                "VALUES (%1, 10751, 10301, %2, 1500, %3, '%4')")
                     .arg(id)
                     .arg(serials)
                     .arg(serials * 1500)
                     .arg(QLatin1StringView(code)));
        // SN0002 is stored before SN0001 and with the lower id. The serial number test expects
        // them the other way round, so a list in order of insertion or id would fail there.
        exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, REMARK, BATCH_ID) "
                            "VALUES (40021, 10301, 10751, 'SN0002', '黑色', 40011)"));
        exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, REMARK, BATCH_ID) "
                            "VALUES (40022, 10301, 10751, 'SN0001', '', 40011)"));
        // The only serial number of the second batch, so that moving the focus from S-1 to S-2
        // changes the list visibly.
        exec(QStringLiteral("INSERT INTO SEQUENCESTOCK (ID_, STOREHOUSEID, GOODSID, SEQUENCECODE, REMARK, BATCH_ID) "
                            "VALUES (40023, 10301, 10751, 'SN0003', '', 40012)"));
    }
    static void TearDownTestSuite() { Stop(); }
    void SetUp() override
    {
        // The description is filled by hand instead of being looked up, so it has to agree with
        // the row inserted for the suite.
        goods.id = kBatchGoods;
        goods.name = QStringLiteral("批次饼干");
        goods.code = QStringLiteral("SP091");
        goods.unitname = QStringLiteral("盒");
        goods.Special = QStringLiteral("200g");
        goods.CostEcc = 3;
        goods.SequenceManage = false;
        // With this setting off, a selector created to refuse expired batches does so. It belongs
        // to the client configuration and not to the fixture, so it outlasts the test and TearDown
        // has to set it back.
        ClientConfig()->CanSaleOverDateGoods = false;
    }
    void TearDown() override { ClientConfig()->CanSaleOverDateGoods = true; }

    // Wraps a step as an answer to a modal window. The step is moved into the closure because it
    // runs only later, inside Execute, when the shown dialog is answered. Whatever a step captures
    // by reference must therefore live until Execute has returned.
    static ModalAnswers::Answer OnDialog(std::function<void(TfmGoodsBatchSelect &)> step)
    {
        return [step = std::move(step)](QWidget *window) {
            auto *form = qobject_cast<TfmGoodsBatchSelect *>(window);
            // Another window, such as a message box, gives a null cast. It is reported and
            // dismissed so that the modal call can return, and the explicit return is needed
            // because ADD_FAILURE does not leave the function.
            if (!form) {
                ADD_FAILURE() << "not the batch dialog: " << DialogTest::Describe(window);
                DialogTest::Dismiss(window);
                return;
            }
            step(*form);
            // A step that triggered OK successfully has closed the dialog already, and its result
            // must not be overwritten. Only a dialog left open is rejected here, since Execute
            // would otherwise keep waiting.
            if (form->isVisible())
                form->done(QDialog::Rejected);
        };
    }
    // Gives the row as the grid shows it, or -1 when no batch has the code. It is a view row, so
    // it suits SetFocusedRowIndex, while calls that want a record need it converted with
    // RecordIndex.
    static int RowOf(TfmGoodsBatchSelect &form, const QString &batchCode)
    {
        TcxGridDBColumn *column = form.cvBatch->GetColumnByFieldName(QStringLiteral("batch_code"));
        for (int row = 0; row < form.cvBatch->RecordCount(); ++row) {
            if (form.cvBatch->Value(row, column).toString() == batchCode)
                return row;
        }
        return -1;
    }
    // Marks the batch through the dataset, as a posted edit of SELECTED. Locate also moves the
    // current record, so the batch chosen last is the focused one afterwards. A failed ASSERT_TRUE
    // leaves only this helper and the calling step goes on.
    static void Choose(TfmGoodsBatchSelect &form, const QString &batchCode)
    {
        ASSERT_TRUE(form.cdsBatch->Locate(QStringLiteral("batch_code"), {batchCode}));
        form.cdsBatch->Edit();
        form.cdsBatch->FieldByName(QStringLiteral("SELECTED")).SetValue(1);
        form.cdsBatch->Post();
    }
    // Lists the codes in the order of the result, to be read after Execute. A batch without a code
    // appears as an empty string and is not left out.
    static QStringList Chosen(TqzGoodsBatchSelector &selector)
    {
        QStringList codes;
        for (int i = 0; i < selector.BatchInfo->GetItemCount(); ++i)
            codes << selector.BatchInfo->GetItem(i)->BatchCode;
        return codes;
    }

    // The selectors are given the address of this member, so it has to outlive them. It does, as
    // they are locals of the test body.
    TqzGoodsInfo goods;
};

TEST_F(qzGoodsBatchSelectorTest, WithoutAStoreHouseOnlyTheTipAndNothingSent)
{
    // The arguments are the store house, the goods, a date left null throughout these tests,
    // whether several batches may be chosen, the batch to focus on opening, and whether expired
    // batches are refused. A store house of 0 means none was chosen.
    auto selector = CreateGoodsBatchSelector(0, &goods, QDateTime(), true, 0, false);
    QStringList sent;
    // Notes each request passing through the channel as interface and message name. The hook
    // refers to a local list, so it is taken off again below before that list goes out of scope.
    host->Channel()->SetOnDispatch([&sent](const TROBinMessage &request) {
        sent << request.InterfaceName() + u'.' + request.MessageName();
    });
    {
        // Answers are used up in the order the windows appear, and Button(0) presses the first
        // button. The object covers just this block, and its texts hold the messages that were
        // shown.
        ModalAnswers tip({ModalAnswers::Button(0)});
        EXPECT_FALSE(selector->Execute());
        EXPECT_EQ(tip.texts, QStringList{QStringLiteral("选择批次前必须有确定的仓库，请先选择仓库！")});
    }
    host->Channel()->SetOnDispatch(nullptr);
    // The client's own polls (time, notices) may go meanwhile; nothing of the goods.
    EXPECT_TRUE(sent.filter(QStringLiteral("qzGoodsService")).isEmpty()) << sent.join(u' ').toStdString();

    // Here the store house is valid and the goods pointer is null, which is reported by an
    // exception and not by a tip.
    auto noGoods = CreateGoodsBatchSelector(kMainStore, nullptr, QDateTime(), true, 0, false);
    EXPECT_THROW(noGoods->Execute(), EqzError);
}

TEST_F(qzGoodsBatchSelectorTest, OkWithNothingChosenAnswersTheFocusedBatch)
{
    auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), true, 0, false);
    QStringList listed;
    {
        ModalAnswers dialog({OnDialog([&listed](TfmGoodsBatchSelect &form) {
            for (int row = 0; row < form.cvBatch->RecordCount(); ++row)
                listed << form.cvBatch->Value(row, form.cvBatch->GetColumnByFieldName(QStringLiteral("batch_code"))).toString();
            // Nothing is marked, only the focus moves. The third row is taken because the first
            // would also be the answer if the focus were ignored.
            form.cvBatch->SetFocusedRowIndex(RowOf(form, QStringLiteral("B-5")));
            form.actOk->trigger();
        })});
        // ASSERT_TRUE and not EXPECT_TRUE, so the result is not read when the selector gave none.
        ASSERT_TRUE(selector->Execute());
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("B-EXP"), QStringLiteral("B-TODAY"), QStringLiteral("B-5"),
                                   QStringLiteral("B-11")}));
    ASSERT_EQ(Chosen(*selector), QStringList{QStringLiteral("B-5")});
    const TqzGoodsBatchItem *item = selector->BatchInfo->GetItem(0);
    EXPECT_EQ(item->BatchId, 40003);
    EXPECT_EQ(item->Qty, 10);
    EXPECT_EQ(item->CostPrice, 2);
    EXPECT_EQ(item->Area, QStringLiteral("广州"));
    EXPECT_EQ(item->OverDate.date(), QDate::currentDate().addDays(5));
    // An index past the last item gives null, which also shows that a single batch was returned.
    EXPECT_EQ(selector->BatchInfo->GetItem(1), nullptr);
}

TEST_F(qzGoodsBatchSelectorTest, AnExpiredBatchIsRefusedWhereTheCallerAsksAndOneExpiringTodayIsNot)
{
    auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), true, 0, true);
    QStringList tips;
    {
        // The tip opens while the step is still inside its first OK, so the second answer is used
        // before the first one has finished.
        ModalAnswers dialog({OnDialog([](TfmGoodsBatchSelect &form) {
                                 Choose(form, QStringLiteral("B-EXP"));
                                 Choose(form, QStringLiteral("B-TODAY"));
                                 form.actOk->trigger();
                                 EXPECT_TRUE(form.isVisible()) << "the expired batch is refused";
                                 // The expired batch was marked first and this one second, so this
                                 // one was current when OK was pressed. Refusing the other must
                                 // not move the focus to it.
                                 EXPECT_EQ(form.cdsBatch->FieldByName(QStringLiteral("batch_code")).AsString(),
                                           QStringLiteral("B-TODAY"))
                                     << "the focused row is kept";
                                 // The refusal has taken the mark off the expired batch, so the
                                 // same OK now goes through with the remaining one.
                                 form.actOk->trigger();
                             }),
                             ModalAnswers::Button(0)});
        ASSERT_TRUE(selector->Execute());
        tips = dialog.texts;
    }
    // Exactly one tip is expected. A second would mean that the batch expiring today was refused
    // as well.
    EXPECT_EQ(tips, QStringList{QStringLiteral("不能选择已过期的批次，请重新选择批次！")});
    EXPECT_EQ(Chosen(*selector), QStringList{QStringLiteral("B-TODAY")}) << "the expired one was unchosen";

    // The setting outweighs the refusal the selector was created with. The same selector is run
    // again, and its result holds just the two batches of this run, so the earlier choice is
    // replaced and not added to.
    ClientConfig()->CanSaleOverDateGoods = true;
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsBatchSelect &form) {
            Choose(form, QStringLiteral("B-EXP"));
            Choose(form, QStringLiteral("B-TODAY"));
            form.actOk->trigger();
        })});
        ASSERT_TRUE(selector->Execute());
    }
    EXPECT_EQ(Chosen(*selector), (QStringList{QStringLiteral("B-EXP"), QStringLiteral("B-TODAY")}));
}

TEST_F(qzGoodsBatchSelectorTest, BatchesNearExpiryTakeTheWarningColour)
{
    auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), true, 0, false);
    ModalAnswers dialog({OnDialog([](TfmGoodsBatchSelect &form) {
        const QDate today = QDate::currentDate();
        // ExpiryColor wants a record index, hence the conversion from the view row. The day is
        // passed in, so all the checks are made against one date.
        const auto colour = [&](const char *code) {
            return form.ExpiryColor(form.cvBatch->RecordIndex(RowOf(form, QString::fromLatin1(code))), today);
        };
        const QColor near = colour("B-5");
        EXPECT_EQ(near, TfmGoodsBatchSelect::DefaultNearColor());
        // The red part sits in the lowest byte: 255 + 179 * 256 + 102 * 65536 = 6730751.
        EXPECT_EQ(near.red() + (near.green() << 8) + (near.blue() << 16), 6730751) << "as the colour value";
        // An invalid colour means that the row takes no warning colour.
        EXPECT_FALSE(colour("B-11").isValid()) << "WarnDays 10, 11 days left";
        EXPECT_EQ(colour("B-EXP"), QColor(255, 0, 0));
        EXPECT_EQ(colour("B-TODAY"), near) << "expiring today is not yet expired";
        form.SetNearColor(Qt::green);
        EXPECT_EQ(colour("B-5"), QColor(Qt::green));
        form.actDefaultColorExecute();
        EXPECT_EQ(colour("B-5"), near);
    })});
    selector->Execute();
}

TEST_F(qzGoodsBatchSelectorTest, AddingABatchTwiceIsRefusedAndAnEmptyBatchAsksFirst)
{
    auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), true, 0, false);
    // Has to be set before Execute, because the step already expects the group for adding a batch
    // to be visible.
    selector->CanAddBatch = true;
    QStringList tips;
    {
        ModalAnswers dialog({OnDialog([](TfmGoodsBatchSelect &form) {
                                 EXPECT_FALSE(form.lcAddBatchGroup->isHidden());
                                 // The question is answered with the second button, so the count
                                 // stays at 4. The next call gets the first button and brings it
                                 // to 5.
                                 form.actAddBatchExecute(); // empty: refused
                                 EXPECT_EQ(form.cdsBatch->RecordCount(), 4);
                                 form.actAddBatchExecute(); // empty: accepted
                                 EXPECT_EQ(form.cdsBatch->RecordCount(), 5);
                                 // The blanks around the code are dropped when the batch is added,
                                 // as the check for N-1 below shows.
                                 form.edBatchCode->setText(QStringLiteral(" N-1 "));
                                 form.edArea->setText(QStringLiteral("上海"));
                                 form.edCostPrice->SetEditValue(3.5);
                                 form.edMadeDate->SetDate(QDate(2026, 1, 1));
                                 form.edOverDate->SetDate(QDate(2026, 12, 31));
                                 form.actAddBatchExecute();
                                 // The fields still hold the same values, so this call ends in the
                                 // tip about an existing batch and the count stays at 6.
                                 form.actAddBatchExecute(); // the same again
                                 EXPECT_EQ(form.cdsBatch->RecordCount(), 6);
                                 EXPECT_EQ(form.cdsBatch->FieldByName(QStringLiteral("Batch_Code")).AsString(),
                                           QStringLiteral("N-1"));
                                 EXPECT_EQ(form.cdsBatch->FieldByName(QStringLiteral("CostEcc")).AsInteger(), 3);
                                 // An added batch is marked at once. This is why OK returns the
                                 // empty batch and N-1, and none of the four stored batches.
                                 EXPECT_EQ(form.cdsBatch->FieldByName(QStringLiteral("SELECTED")).AsInteger(), 1);
                                 // The expiry date stays filled in, so only the made date is
                                 // lacking. The call ends in a tip, and the result below still has
                                 // just two batches.
                                 form.edMadeDate->SetDate(QDate());
                                 form.actAddBatchExecute(); // expiry without made date
                                 form.actOk->trigger();
                             }),
                             ModalAnswers::Button(1), ModalAnswers::Button(0), ModalAnswers::Button(0),
                             ModalAnswers::Button(0)});
        ASSERT_TRUE(selector->Execute());
        tips = dialog.texts;
    }
    EXPECT_EQ(tips, (QStringList{QStringLiteral("没有填入任何批次信息，您确定要添加一条空批次吗？"),
                                 QStringLiteral("没有填入任何批次信息，您确定要添加一条空批次吗？"),
                                 QStringLiteral("增加批次失败：批次信息已存在！"), QStringLiteral("请输入生产日期")}));
    EXPECT_EQ(Chosen(*selector), (QStringList{QString(), QStringLiteral("N-1")}));
}

TEST_F(qzGoodsBatchSelectorTest, TheBatchAskedForIsFocusedAndTheFirstOtherwise)
{
    // Only a positive id asks for a batch. Both 0 and -1 leave the focus on the first row, which
    // is B-EXP, and it may be returned because the last argument does not ask for expired batches
    // to be refused.
    for (const qint64 batchId : {qint64(40004), qint64(0), qint64(-1)}) {
        SCOPED_TRACE(batchId);
        auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), false, batchId, false);
        ModalAnswers dialog({OnDialog([](TfmGoodsBatchSelect &form) {
            EXPECT_FALSE(form.cvBatchSelected->Visible()) << "single choice";
            form.actOk->trigger();
        })});
        ASSERT_TRUE(selector->Execute());
        EXPECT_EQ(Chosen(*selector), QStringList{batchId > 0 ? QStringLiteral("B-11") : QStringLiteral("B-EXP")});
    }
}

TEST_F(qzGoodsBatchSelectorTest, ASerialManagedGoodsListsTheFocusedBatchsSerialNumbers)
{
    TqzGoodsInfo phone;
    // Has to be the goods that S-1 and S-2 were stored under, or the dialog would have no such
    // batches to focus.
    phone.id = kPhone;
    phone.name = QStringLiteral("智能手机");
    phone.SequenceManage = true;
    auto selector = CreateGoodsBatchSelector(kMainStore, &phone, QDateTime(), true, 40011, false);
    QStringList first, second;
    ModalAnswers dialog({OnDialog([&](TfmGoodsBatchSelect &form) {
        EXPECT_FALSE(form.lcSequenceGroup->isHidden());
        const auto serials = [&form] {
            QStringList codes;
            for (int row = 0; row < form.cvSequence->RecordCount(); ++row)
                codes << form.cvSequence->Value(row, form.cvSequence->Column(0)).toString();
            return codes;
        };
        first = serials();
        // Moving the focus is enough to refill the serial number list, and it is read straight
        // afterwards without waiting for events.
        form.cvBatch->SetFocusedRowIndex(RowOf(form, QStringLiteral("S-2")));
        second = serials();
    })});
    selector->Execute();
    EXPECT_EQ(first, (QStringList{QStringLiteral("SN0001"), QStringLiteral("SN0002")}));
    EXPECT_EQ(second, QStringList{QStringLiteral("SN0003")});
}

TEST_F(qzGoodsBatchSelectorTest, ShotOfTheDialog)
{
    // Writes a picture of the dialog for looking at, and is skipped unless the environment
    // variable names a folder.
    const QString folder = qEnvironmentVariable("QZ_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QZ_SHOT_DIR is not set";
    auto selector = CreateGoodsBatchSelector(kMainStore, &goods, QDateTime(), true, 0, true);
    selector->CanAddBatch = true;
    selector->ShowStockCheckDate = true;
    selector->StockCheckDate = QDateTime::currentDateTime();
    ModalAnswers dialog({OnDialog([folder](TfmGoodsBatchSelect &form) {
        Choose(form, QStringLiteral("B-5"));
        // Lets the event loop run for a moment so that pending layout and painting are done before
        // the dialog is grabbed.
        QTest::qWait(200);
        form.grab().save(QDir(folder).filePath(QStringLiteral("fmGoodsBatchSelect.png")));
    })});
    selector->Execute();
}

} // namespace
