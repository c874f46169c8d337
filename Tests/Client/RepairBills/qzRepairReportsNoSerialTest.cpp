// The repair reports of a client without the serial-number module (its
// file missing from the program folder): the stock and history tabs show
// neither the serial column nor the serial condition. A process of its own:
// the catalogue keeps a refused module refused.

#include "RepairBillClient.h"

#include "fuRepairHistoryReport.h"
#include "fuRepairStockReport.h"

#include "ybKeyValueEdit.h"

#include "cxEdit.h"
#include "cxGrid.h"

namespace {

using namespace RepairBillsTest;

class RepairReportsNoSerial : public RepairBillClient
{
};

TEST_F(RepairReportsNoSerial, WithoutSerialNumbersTheStockAndHistoryShowNoSerialColumnOrCondition)
{
    StartClient(false);
    ASSERT_FALSE(ModuleManager()->SequenceLoaded());
    auto *stock = Report<TfmRepairStockReport>("维修品库存查询");
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(stock->ColumnOf("SEQUENCECODE")->Visible());
    EXPECT_FALSE(stock->edSequenceCode->isVisibleTo(stock));
    EXPECT_FALSE(LabelShown(stock, stock->edSequenceCode));
    auto *history = Report<TfmRepairHistoryReport>("维修记录查询");
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->ColumnOf("SEQUENCECODE")->Visible());
    EXPECT_FALSE(history->edSequenceCode->isVisibleTo(history));
    EXPECT_TRUE(history->edPartner->isVisibleTo(history));
}

} // namespace
