// The action table of qzRepair.so as the client registers it after login:
// the rows in table order with their fixed ids, the bill actions with
// their bill type codes and goods lines; an id registered before keeps its
// first registration, and the bill action then sets nothing on it.

#include "RepairBillClient.h"

#include "Actions/qzQueryActions.h"

#include <algorithm>

namespace {

using namespace RepairBillsTest;

class RepairController : public RepairBillClient
{
};

TEST_F(RepairController, TheActionsAreRegisteredInTableOrderWithTheirIdsAndBillTypes)
{
    StartClient();
    struct Row
    {
        qint64 hex;
        qint64 decimal;
        const char *name;
        const char *billType; // nullptr: a row another part of the module checks
    };
    const Row rows[] = {
        {0x48D9471B01735078, 5249305021991047288, "维修管理", nullptr},
        {0x6FA169E6016D5078, 8043826846047752312, "维修接件单", nullptr},
        {0x1E3E455E016A5078, 2179255539746885752, "维修单", nullptr},
        {0x490BEC5101705078, 5263560422173200504, "维修取件单", "RepairOver"},
        {0x477A0CBC01705078, 5150443125469106296, "维修品转库单", "RepairConvert"},
        {0x329AB028016C5078, 3646420534178893944, "维修品库存查询", ""},
        {0x5C854004017A5078, 6666805209340727416, "维修品报损单", "RepairLoss"},
        {0x5C5F96C0017A5078, 6656204525679562872, "维修品报溢单", "RepairOverflow"},
        {0x204733C701655078, 2325884662375075960, "维修故障类别", ""},
        {0x53AC6E0F01785078, 6029315011870478456, "维修故障", ""},
        {0x76DDC0E900915078, 8565214173297987704, "维修时限报警", ""},
        {0x513831EB01785078, 5852482601179697272, "维修记录查询", ""},
    };
    // The repository's descriptors in the order they were registered.
    std::vector<TqzActionDescriptor *> all;
    for (const auto &factory : static_cast<TqzActionManager *>(ActionRepository())->Factories())
        if (factory->Descriptor())
            all.push_back(factory->Descriptor());
    int last = -1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.hex, row.decimal);
        const auto found = std::find_if(all.begin(), all.end(), [&](TqzActionDescriptor *d) { return d->Id == row.hex; });
        ASSERT_NE(found, all.end());
        const TqzActionDescriptor &d = **found;
        EXPECT_EQ(d.Name, QString::fromUtf8(row.name));
        const int at = int(found - all.begin());
        EXPECT_GT(at, last) << "out of order";
        last = at;
        if (!row.billType)
            continue;
        EXPECT_EQ(d.ActionType, atRepair);
        EXPECT_EQ(d.ModuleKind, mtRepair);
        EXPECT_EQ(d.BillTypeCode, QString::fromUtf8(row.billType));
        EXPECT_EQ(d.HasGoodsDetail, *row.billType != 0);
    }
}

TEST_F(RepairController, AnIdRegisteredBeforeKeepsItsFirstRegistration)
{
    constexpr qint64 kLossId = 0x5C854004017A5078;
    const QString first = QStringLiteral("先注册的功能");
    StartClient(true, [&] {
        ASSERT_NE(ActionRepository()->RegisterAction(kLossId, first, ActionClassOf<TqzQueryActionHandler>(), nullptr,
                                                     atStockReport),
                  nullptr);
    });
    ASSERT_TRUE(ModuleManager()->RepairLoaded());
    const TqzActionDescriptor *kept = ActionRepository()->GetActionProperties(first);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Id, kLossId);
    EXPECT_EQ(kept->ActionType, atStockReport);
    EXPECT_TRUE(kept->BillTypeCode.isEmpty());
    EXPECT_FALSE(kept->HasGoodsDetail);
    EXPECT_FALSE(ActionController()->CanExecute(QStringLiteral("维修品报损单")));
    // The module's other actions are there.
    EXPECT_TRUE(ActionController()->CanExecute(QStringLiteral("维修品报溢单")));
}

} // namespace
