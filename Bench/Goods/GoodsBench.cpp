// What a bill form and the goods selector ask of the server, on a profile
// of 100,000 goods: a copy of the demo profile to which the benchmark adds
// 50,000 articles of two units each (a piece and a box of 12), with their
// retail, member, lowest and wholesale prices, a box bar code and stock.
// Everything goes over 127.0.0.1 through the program's own data module and
// services, for a logged-in session.
//
//   GetGoodsInfoList/1, /200  the goods lines of 1 and 200 ids with every
//                             figure a sale bill asks for (recent price,
//                             tracked and preset prices, promotion, stock,
//                             unit texts)
//   GoodsSelector/...         the selector's rows (P_GOODSSELECTOR) as the
//                             lookup service streams them: a search text,
//                             an exact bar code, and a whole class

#include "ServerProgram.h"
#include "TestDatabase.h"
#include "TestHome.h"

#include "qzLibrary_Intf.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "IBCEngine.h"
#include "TROSuperTcpChannel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kArticles = 50000;
constexpr qint64 kFirstId = 5000000; // article i: base unit kFirstId + 2i, box + 1
const QString kProfile = QStringLiteral("性能测试账套");

// The articles, their prices, bar codes and stock, in one transaction.
const char *const kGrow = R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE B BIGINT;
DECLARE C BIGINT;
BEGIN
  WHILE (I < 50000) DO
  BEGIN
    B = 5000000 + 2 * I;
    C = CASE MOD(I, 4) WHEN 0 THEN 10222 WHEN 1 THEN 10223 WHEN 2 THEN 10224 ELSE 10225 END;
    INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, COSTECC, RECENTPRICE,
        UNIT, BASEGOODSID, RATE, STOPED, SEQUENCEMANAGE, POSINDEX, BRAND)
      VALUES (:B, '测试商品' || :I, 'CSSP' || :I, 'T' || LPAD(:I, 6, '0'), '69' || LPAD(:I, 11, '0'),
        '规格' || MOD(:I, 10), :C, 2, 1.5, '个', :B, 1, 0, 0, 100 + :I, '品牌' || MOD(:I, 20));
    INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, COSTECC, RECENTPRICE,
        UNIT, BASEGOODSID, RATE, STOPED, SEQUENCEMANAGE, POSINDEX, BRAND)
      VALUES (:B + 1, '测试商品' || :I, 'CSSP' || :I, 'T' || LPAD(:I, 6, '0') || 'X', '16' || LPAD(:I, 11, '0'),
        '规格' || MOD(:I, 10) || '*12', :C, 2, 18, '箱', :B, 12, 0, 0, 100 + :I, '品牌' || MOD(:I, 20));
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B, 6, 3, 2);
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B, 5, 2.8, 2);
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B, 1, 2.5, 2);
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B + 1, 6, 34, 2);
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B + 1, 7, 30, 2);
    INSERT INTO GOODSPRICES (ID_, GOODSID, PRICEID, PRICE, SHOPID) VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B + 1, 1, 29, 2);
    INSERT INTO GOODSBARCODES (ID_, GOODSID, BARCODETYPEID, BARCODE)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), :B + 1, 10501, '26' || LPAD(:I, 11, '0'));
    INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, INICOSTPRICE, INICOSTSUM, QTY, COSTPRICE, COSTSUM)
      VALUES (GEN_ID(GEN_QUILLMERE_ID, 1), 10301, :B, 0, 0, 0, MOD(:I, 500), 1.5, MOD(:I, 500) * 1.5);
    I = I + 1;
  END
END
)";

struct Server
{
    Server()
    {
        database = TestSupport::CopyDemoProfile(home.File(QStringLiteral("Data/Bench.WDB")));
        grow();
        program = std::make_unique<TestSupport::ServerProgram>();
        program->ListProfiles({{kProfile, database}});
        // A session as the login leaves it.
        program->LogIn(client, 0, kProfile, QStringLiteral("超级用户"));
    }

    void grow()
    {
        QElapsedTimer timer;
        timer.start();
        TestSupport::Database db(database);
        db.Exec(QString::fromUtf8(kGrow));
        db.Exec(QStringLiteral("SET STATISTICS INDEX IDX_GOODS_BASEGOODSID"));
        std::fprintf(stderr, "profile of %d goods made in %.1f s\n", 2 * kArticles, timer.elapsed() / 1000.0);
    }

    std::shared_ptr<TROSuperTcpChannel> NewChannel() const { return program->NewChannel(client); }

    TestSupport::TempHome home{QStringLiteral("bench"), {QStringLiteral("Data"), QStringLiteral("Config")}};
    QString database;
    QUuid client = QUuid::createUuid();
    std::unique_ptr<TestSupport::ServerProgram> program;
};

Server &server()
{
    static Server s;
    return s;
}

// Ids spread over the whole profile, a box now and then.
QString idList(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(kFirstId + 2 * qint64((i * 7919) % kArticles) + (i % 5 == 0 ? 1 : 0));
    return ids.join(u';');
}

void GetGoodsInfoList(benchmark::State &state)
{
    const auto service = CoqzBaseInfoService::Create(std::make_shared<TROBinMessage>(), server().NewChannel());
    const QString ids = idList(int(state.range(0)));
    const RODateTime today = RODateTime::fromDateTime(QDateTime::currentDateTime());
    for (auto _ : state) {
        const auto lines = service->GetGoodsInfoList(ids, 10803, 10301, today, today, 2, -1, true, true, true, true,
                                                     true, true, 1.0);
        if (!lines || lines->Count() != state.range(0))
            state.SkipWithError("wrong number of goods lines");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(GetGoodsInfoList)->Arg(1)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// The selector's statement as the lookup service builds it.
void GoodsSelector(benchmark::State &state, const char *statement)
{
    const auto service = CoqzGoodsService::Create(std::make_shared<TROBinMessage>(), server().NewChannel());
    qint64 rows = 0;
    for (auto _ : state) {
        const ROBinary stream = service->SQLGetData(QString::fromUtf8(statement), true, -1);
        TDADataStreamer reader;
        reader.Initialize(stream.Bytes(), TDAStreamerInitialization::ReadAccess);
        TDADataTable table;
        reader.ReadDataset(QStringLiteral("SQLData"), table);
        rows = table.RecordCount();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK_CAPTURE(GoodsSelector, SearchText, "SELECT * FROM P_GOODSSELECTOR(0,0,0,0,'测试商品4999',0,0)")
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GoodsSelector, ExactBarCode, "SELECT * FROM P_GOODSSELECTOR(0,0,1,0,'6900000031415',0,0)")
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GoodsSelector, BaseGoodsOfAClass, "SELECT * FROM P_GOODSSELECTOR(10225,10301,0,1,'',0,0)")
    ->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Without TZ glibc reads the time zone file again for every local time.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    server();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
