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
