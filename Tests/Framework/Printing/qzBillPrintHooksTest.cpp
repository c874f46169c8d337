// The bill form's print guards and printed count, over 127.0.0.1 to the
// server program on copies of the demo profile.

#include "BillPrintFixture.h"

#include "ModalAnswers.h"

#include "Actions/qzBillConfig.h"
#include "Printers/qzPrinter.h"
#include "qzClientUtils.h"

#include "qzDBUtils.h"

#include "dxLayoutControl.h"

namespace {

using namespace BillPrintTest;

// With AllowEmptyDetail a bill without lines gets past the first guard and
// still stops at its unsaved changes.
TEST_F(BillPrintFixture, AnEmptyBillThatMayPrintStillWantsToBeSaved)
{
    StartClient();
    // A saved sale whose lines were all deleted since.
    TqzBillActionHandler *sale = Sale({{kCola, 1, 3.0}});
    ASSERT_NE(sale, nullptr);
    sale->BillConfig->AllowEmptyDetail = true;
    TqzDBUtils::ClearRows(*sale->GetDetailDataSet());
    ASSERT_TRUE(sale->GetDetailDataSet()->IsEmpty());
    ASSERT_TRUE(sale->Modified());
    ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
    sale->Print();
    sale->PrintPreview();
    EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("请先保存数据再打印！"), QStringLiteral("请先保存数据再打印预览！")}));
    EXPECT_EQ(PrintLogCount(sale->BillId), 0);
    sale->OpenBill(sale->BillId, false); // the deletions dropped
}

// The guards in their order: a bill without lines is refused for that
// before its unsaved changes are looked at (unless it may be empty); a
// changed bill with lines asks to be saved first. Nothing is printed.
TEST_F(BillPrintFixture, PrintGuardsAskForLinesFirstThenForSaving)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 1, 3.0}});
    ASSERT_NE(sale, nullptr);
    struct Case
    {
        bool lines, mayBeEmpty;
        QStringList tips;
    } cases[] = {
        {false, false, {QStringLiteral("没有明细数据，不能打印！"), QStringLiteral("没有明细数据，不能打印预览！")}},
        {false, true, {QStringLiteral("请先保存数据再打印！"), QStringLiteral("请先保存数据再打印预览！")}},
        {true, false, {QStringLiteral("请先保存数据再打印！"), QStringLiteral("请先保存数据再打印预览！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tips.first().toStdString() + (c.mayBeEmpty ? " (may be empty)" : ""));
        sale->OpenBill(sale->BillId, false);
        sale->BillConfig->AllowEmptyDetail = c.mayBeEmpty;
        if (c.lines)
            sale->BillDataObject->SetBillValueBatch({{QStringLiteral("Remark"), QStringLiteral("改过")}});
        else
            TqzDBUtils::ClearRows(*sale->GetDetailDataSet());
        ASSERT_TRUE(sale->Modified());
        ModalAnswers answers({ModalAnswers::Button(0), ModalAnswers::Button(0)});
        sale->Print();
        sale->PrintPreview();
        EXPECT_EQ(answers.texts, c.tips);
    }
    sale->BillConfig->AllowEmptyDetail = false;
    EXPECT_EQ(PrintLogCount(sale->BillId), 0);
    sale->OpenBill(sale->BillId, false); // the changes dropped
}

// The count shows "0" for a bill never printed and "3" after three logged
// prints.
TEST_F(BillPrintFixture, ThePrintedCountFollowsThePrintLog)
{
    StartClient();
    TqzBillActionHandler *sale = Sale({{kCola, 2, 3.0}});
    ASSERT_NE(sale, nullptr);
    TdxLayoutItem *count = TqzClientUtils::FindLayOutItem(sale->GetActionForm(), QStringLiteral("lcBillPrintCount"));
    count->SetCaption(QStringLiteral("?"));
    sale->RefreshPrintCount();
    EXPECT_EQ(count->Caption(), QStringLiteral("0"));
    for (int i = 0; i < 3; ++i)
        sale->GetBillPrinter()->LogPrint();
    EXPECT_EQ(PrintLogCount(sale->BillId), 3);
    sale->RefreshPrintCount();
    EXPECT_EQ(count->Caption(), QStringLiteral("3"));
}

} // namespace
