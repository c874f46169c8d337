// The bill model against the server program over 127.0.0.1, logged in
// through the built qzSystem.so with the built qzBillActions.so loaded: a
// saved bill's goods, goods fetched once, the goods information of the
// system module, the bill module's header summary and new ids for lines
// of bills without goods.

#include "DemoIds.h"
#include "BillDeltas.h"
#include "BillModelFixture.h"
#include "LoggedInClient.h"

#include "qzFramework.h"
#include "qzROMapping.h"

#include "qzExceptions.h"
#include "qzLibrary_Intf.h"

#include "HYModuleManager.h"
#include "TROSuperTcpChannel.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace BillModelTest;


namespace {

using namespace DemoIds;

// Counts the requests sent; otherwise the client's channel.
class CountingChannel : public TROSuperTcpChannel
{
public:
    void Dispatch(TROBinMessage &message) override
    {
        ++requests;
        TROSuperTcpChannel::Dispatch(message);
    }
    std::atomic<int> requests = 0;
};

constexpr qint64 kSale = 109;

class BillModelRemoteTest : public FrameworkTest::LoggedInClient
{
protected:
    static void SetUpTestSuite()
    {
        LogIn(QStringLiteral("BillModel.WDB"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzBillActions.so")),
                              folder->filePath(QStringLiteral("qzBillActions.so")));
        host->LoadModule(folder->filePath(QStringLiteral("qzBillActions.so")));
    }
    static void TearDownTestSuite() { LogOut(); }

    // A sale of three goods saved as the bill form saves it.
    static qint64 SaveThreeLineBill()
    {
        // The bill's id and its lines' after it, as the form takes a block.
        const qint64 id = Framework()->GetStepId(4) - 3;
        const ROBinary deltas = TestSupport::NewBillDeltas(
            id, kSale, QDateTime::currentDateTime(), kCustomer,
            {{kCola, 2, 3.0, -1}, {kWater, 1, 1.5, -1}, {kNoodles, 5, 3.5, -1}});
        CoqzBillService::Create(std::make_shared<TROBinMessage>(), host->Channel())->SaveBillData(id, deltas, false);
        return id;
    }
};

TEST_F(BillModelRemoteTest, TheBillModuleAnswersASavedBillAndItsGoods)
{
    const qint64 billId = SaveThreeLineBill();
    IqzBillSupport *support = Framework()->GetBillSupportInterface();
    ASSERT_NE(support, nullptr);
    const std::unique_ptr<TqzBillInfo> info = support->GetBillInfo(billId);
    EXPECT_EQ(info->BillId, billId);
    EXPECT_EQ(info->BillTypeId, kSale);
    EXPECT_EQ(info->PartnerId, kCustomer);
    EXPECT_EQ(support->GetBillInfo(987654321)->BillId, 0);
    EXPECT_NE(support->GetBillDataAdapter(), nullptr);
    EXPECT_EQ(support->GetBillDataAdapter(), support->GetBillDataAdapter());
    EXPECT_NE(support->GetBillDataStreamer(), nullptr);
    const std::unique_ptr<TqzMultiUnitInfo> units = support->GetMultiInfo(kCola, 48);
    EXPECT_NE(units, nullptr);
    // Posting reaches the server, which knows no bill 0.
    EXPECT_THROW(support->PostBill(TqzBillPostInfo()), EROServerException);

    BillScreen screen;
    screen.handler.BillId = billId;
    screen.goods().Load();
    ASSERT_EQ(screen.goods().GetCount(), 3);
    QMap<qint64, QString> names;
    for (int i = 0; i < 3; ++i)
        names.insert(screen.goods().GetGoods(i)->id, screen.goods().GetGoods(i)->name);
    EXPECT_EQ(names, (QMap<qint64, QString>{{kCola, QStringLiteral("可乐")},
                                            {kWater, QStringLiteral("矿泉水")},
                                            {kNoodles, QStringLiteral("红烧牛肉面")}}));
    EXPECT_EQ(screen.goods().GetGoodsIdByCode(QStringLiteral("yl001")), kCola);
    EXPECT_EQ(screen.form->unitsCleared, 1); // the load starts from an empty list
}

TEST_F(BillModelRemoteTest, GoodsAreFetchedOnceAndUnknownIdsAnswerNone)
{
    auto counting = std::make_shared<CountingChannel>();
    const std::shared_ptr<TROSuperTcpChannel> own = host->Channel();
    counting->SetHost(own->Host());
    counting->SetPort(own->Port());
    counting->SetClientID(own->ClientID()); // the same session
    host->SetChannel(counting);

    BillScreen screen;
    TqzGoodsInfo *cola = screen.goods().AddGoods(kCola);
    ASSERT_NE(cola, nullptr);
    EXPECT_EQ(cola->name, QStringLiteral("可乐"));
    EXPECT_EQ(cola->code, QStringLiteral("YL001"));
    EXPECT_EQ(screen.goods().AddGoods(kCola), cola);
    EXPECT_EQ(counting->requests, 1);
    EXPECT_EQ(screen.goods().AddGoods(99999999), nullptr);
    EXPECT_EQ(screen.goods().GetCount(), 1);
    EXPECT_EQ(screen.goods().GetGoodsIdByCode(QStringLiteral("yl001")), kCola);
    host->SetChannel(own);
}

TEST_F(BillModelRemoteTest, TheSystemModuleAnswersGoodsInformation)
{
    IqzClientBaseInfo *baseInfo = Framework()->GetBaseInfoInterface();
    ASSERT_NE(baseInfo, nullptr);
    const std::unique_ptr<TqzGoodsBaseInfo> cola = baseInfo->GetGoodsBaseInfo(kCola);
    ASSERT_NE(cola, nullptr);
    EXPECT_EQ(cola->name, QStringLiteral("可乐"));
    EXPECT_EQ(cola->unitname, QStringLiteral("瓶"));
    EXPECT_EQ(baseInfo->GetGoodsBaseInfo(99999999), nullptr);

    const std::unique_ptr<TqzGoodsArray> list = baseInfo->GetGoodsInfoList(
        QStringLiteral("~%1~;~%2~").arg(kCola).arg(kWater), kCustomer, 10301, QDateTime::currentDateTime(),
        QDateTime::currentDateTime(), 2, -1, true, true, true, true, true, 1);
    ASSERT_EQ(list->GetCount(), 2);
    QSet<qint64> ids{list->GetItem(0)->id, list->GetItem(1)->id};
    EXPECT_EQ(ids, (QSet<qint64>{kCola, kWater}));

    const std::unique_ptr<TqzGoodsStockInfo> stock =
        baseInfo->GetGoodsStockInfo(kCola, 10301, QDateTime::currentDateTime(), 0, 1);
    EXPECT_NE(stock, nullptr);
    EXPECT_FALSE(baseInfo->GetAnyGoodsById(kCola).isEmpty());
}

TEST_F(BillModelRemoteTest, LinesOfBillsWithoutGoodsGetNewIds)
{
    BillScreen screen(false);
    screen.lines.Append();
    const qint64 first = screen.lines.FieldByName(QStringLiteral("id_")).AsLargeInt();
    EXPECT_GT(first, 0);
    // An empty line stays when the bill has no goods.
    screen.lines.Append();
    screen.lines.Post();
    EXPECT_EQ(screen.lines.RecordCount(), 2);
    EXPECT_GT(screen.lines.FieldByName(QStringLiteral("id_")).AsLargeInt(), first);
}

} // namespace
