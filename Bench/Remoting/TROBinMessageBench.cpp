// Encoding and decoding a GoodsInfoArray of 10,000 goods, the largest
// structure list the services answer, with and without compression.
// Throughput counts the message's uncompressed size.

#include "TROBinMessage.h"
#include "qzServerCoreLib_Intf.h"

#include <benchmark/benchmark.h>

namespace {

// Length of the list both benchmarks build, and the count the decoder must get back.
constexpr int kGoods = 10000;

// Each field is a constant or follows from the index alone, so every call builds an equal list and
// the encoded sizes can be compared between runs.
std::unique_ptr<GoodsInfoArray> makeGoods()
{
    auto goods = std::make_unique<GoodsInfoArray>();
    const RODateTime created = RODateTime::fromDateTime(QDate(2023, 5, 6), QTime(9, 30, 15, 250));
    for (int i = 0; i < kGoods; ++i) {
        GoodsInfo *g = goods->Add();
        g->id = 100000000000LL + i;
        g->code = QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0'));
        g->name = QStringLiteral("商品名称%1号 规格型号").arg(i);
        g->createtime = created;
        g->modifytime = created;
        // The product stays within int, at most 9999 * 7 = 69993, and the number keeps ten digits,
        // so every bar code has twelve.
        g->barcode = QStringLiteral("69%1").arg(1000000000LL + i * 7);
        g->unitname = QStringLiteral("个");
        g->Special = QStringLiteral("500ml×12");
        // Three neighbours share a base id: offsets 3, 4 and 5 all give 100000000003.
        g->BaseGoodsId = 100000000000LL + i - i % 3;
        g->MinPrice = 9.5;
        g->CostEcc = i % 3;
        g->Brand = QStringLiteral("品牌%1").arg(i % 50);
        g->ProductArea = QStringLiteral("广东");
        g->BaseUnitName = QStringLiteral("个");
        g->UnitRate = 1;
        g->GoodsClassId = 2000 + i % 40;
        g->GoodsClassName = QStringLiteral("饮料类");
        g->RecentCostPrice = 8.25 + i % 10;
        g->SalePrice = 12.5 + i % 10;
        g->RetailPrice = 15;
        g->MemberPrice = 14;
        g->StockQty = i % 200;
        g->StockPrice = 8.3;
        g->TrackedPrice = i % 2 ? QVariant(11.5) : ROVariant::Null();
        g->PreDiscount = ROVariant::Null();
        // Only indexes divisible by 5 carry a price; the others hold a default-constructed
        // QVariant, not the ROVariant::Null() used above.
        g->PromotionPrice = i % 5 ? QVariant() : QVariant(10.0);
        g->MULTIUNITDESCRIPT = QStringLiteral("1箱=12个");
        g->MULTIUNITQTY = QStringLiteral("%1箱%2个").arg(i % 200 / 12).arg(i % 12);
        g->BatchId = -1;
        g->FACTORYID = 100000000000LL + i % 20;
    }
    return goods;
}

// Uses a new message for each call, so its setup is part of the encoding time.
QByteArray encode(const GoodsInfoArray &goods, bool compress)
{
    TROBinMessage m;
    m.SetUseCompression(compress);
    m.InitializeResponseMessage(u"qzLibrary"_qs, u"qzBaseInfoService"_qs, u"GetGoodsInfoList"_qs);
    m.Write(u"Result").WriteArray(&goods);
    return m.Finalize();
}

// Encodes the list once more without compression; the benchmarks call it after their loops, so
// this pass is not timed.
qint64 plainSize(const GoodsInfoArray &goods)
{
    return encode(goods, false).size();
}

void BM_EncodeGoodsInfoArray(benchmark::State &state)
{
    const bool compress = state.range(0);
    const auto goods = makeGoods();
    qint64 wire = 0;
    for (auto _ : state) {
        const QByteArray bytes = encode(*goods, compress);
        // Kept for the counter, which shows the size after any compression while the throughput
        // does not.
        wire = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * plainSize(*goods));
    state.counters["wire_bytes"] = double(wire);
}

void BM_DecodeGoodsInfoArray(benchmark::State &state)
{
    const bool compress = state.range(0);
    const auto goods = makeGoods();
    const QByteArray bytes = encode(*goods, compress);
    for (auto _ : state) {
        // A new message for each pass; creating it and freeing the decoded list are timed too.
        TROBinMessage m;
        m.ReadFromStream(bytes);
        // The name must match the one encode() writes.
        const auto read = m.Read(u"Result").ReadArray<GoodsInfoArray>();
        if (read->Count() != kGoods)
            state.SkipWithError("wrong count");
    }
    state.SetBytesProcessed(state.iterations() * plainSize(*goods));
    state.counters["wire_bytes"] = double(bytes.size());
}

BENCHMARK(BM_EncodeGoodsInfoArray)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGoodsInfoArray)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
