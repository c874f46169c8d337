// 100,000 rows of a 15-column bill-line table streamed from an embedded
// database into the binary data stream, and read back into a data table:
// what a large GetData costs the server and the client. Firebird's own
// select of the same size is Bench/Firebird's BM_Select100k. The whole road
// of a client's GetData through the data-access service over 127.0.0.1 is
// BM_GetDataOverTcp100k.

#include "DAConnectionManager.h"
#include "DAConnectionString.h"
#include "DADataStreamer.h"
#include "DADataset.h"
#include "DataAbstractService.h"
#include "DataAbstract_Invk.h"
#include "IBCConnection.h"
#include "IBCEngine.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"
#include "TROClassFactory.h"
#include "TROSuperTcpServer.h"
#include "TestFolders.h"
#include "TestRemoting.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

struct Database
{
    TestSupport::TempDir dir{QStringLiteral("bench")};
    TIBCConnection connection;
    QByteArray stream; // the rows in the binary form, for the read benchmark

    Database()
    {
        connection.SetDatabase(dir.filePath(QStringLiteral("bench.fdb")));
        connection.SetUsername(QStringLiteral("SYSDBA"));
        connection.CreateDatabase(16384, QStringLiteral("GBK"));
        connection.ExecSQL(QStringLiteral(
            "CREATE TABLE BILLDETAIL (ID_ BIGINT NOT NULL PRIMARY KEY, BILL_ID BIGINT, GOODS_ID BIGINT, "
            "LINENO INTEGER, QTY NUMERIC(18,4), PRICE NUMERIC(18,4), TOTALMONEY NUMERIC(18,2), DISCRATE DOUBLE PRECISION, "
            "GOODSNAME VARCHAR(60), UNIT VARCHAR(10), REMARK VARCHAR(200), CD_ TIMESTAMP, MD_ TIMESTAMP, "
            "BILLDATE DATE, ISCHECKED SMALLINT)"));
        TIBCTransactionGuard guard(connection);
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral("INSERT INTO BILLDETAIL VALUES (:ID, :BILL, :GOODS, :LINE, :QTY, :PRICE, :TOTAL, "
                                ":DISC, :NAME, :UNIT, :REMARK, :CD, :MD, :BILLDATE, :CHECKED)"));
        q.Prepare();
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kRows; ++i) {
            q.ParamByName(QStringLiteral("ID")).SetAsLargeInt(i + 1);
            q.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(i / 20 + 1);
            q.ParamByName(QStringLiteral("GOODS")).SetAsLargeInt(i % 997);
            q.ParamByName(QStringLiteral("LINE")).SetAsInteger(i % 20);
            q.ParamByName(QStringLiteral("QTY")).SetAsCurrency(10000LL * (i % 50 + 1));
            q.ParamByName(QStringLiteral("PRICE")).SetAsCurrency(123456);
            q.ParamByName(QStringLiteral("TOTAL")).SetAsDecimal(TIBCDecimal{qint64(i % 50 + 1) * 1235, 2});
            q.ParamByName(QStringLiteral("DISC")).SetAsFloat(100);
            q.ParamByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("镕钢螺丝刀 规格 M6"));
            q.ParamByName(QStringLiteral("UNIT")).SetAsString(QStringLiteral("把"));
            q.ParamByName(QStringLiteral("REMARK")).SetAsString(i % 3 ? QString() : QStringLiteral("备注"));
            q.ParamByName(QStringLiteral("CD")).SetAsDateTime(now);
            q.ParamByName(QStringLiteral("MD")).SetAsDateTime(now);
            q.ParamByName(QStringLiteral("BILLDATE")).SetAsDate(now.date());
            q.ParamByName(QStringLiteral("CHECKED")).SetAsInteger(i % 2);
            q.ExecSQL();
        }
        guard.Commit();
        stream = write();
    }

    static TDASchemaDataTable definition()
    {
        TDASchemaDataTable def;
        def.Name = QStringLiteral("BillDetail");
        def.SQL = QStringLiteral("SELECT * FROM BILLDETAIL WHERE {Where}");
        def.TargetTable = QStringLiteral("BILLDETAIL");
        def.KeyFields = QStringList{QStringLiteral("ID_")};
        return def;
    }

    QByteArray write()
    {
        TDADataset ds(connection, definition());
        QByteArray bytes;
        TDADataStreamer w;
        w.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        w.WriteDataset(ds);
        w.Finalize();
        return bytes;
    }

    static int read(QByteArray &bytes)
    {
        TDADataStreamer r;
        r.Initialize(bytes, TDAStreamerInitialization::ReadAccess);
        TDADataTable table;
        r.ReadDataset(QStringLiteral("BillDetail"), table);
        return table.RecordCount();
    }
};

Database &database()
{
    static Database db;
    return db;
}

void rate(benchmark::State &state)
{
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StreamFromDatabase100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        const QByteArray bytes = db.write();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.counters["bytes"] = double(db.stream.size());
    rate(state);
}

void BM_ReadStreamIntoTable100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        if (Database::read(db.stream) != kRows)
            state.SkipWithError("wrong row count");
    }
    rate(state);
}

void BM_DatabaseToStreamAndBack100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        QByteArray bytes = db.write();
        if (Database::read(bytes) != kRows)
            state.SkipWithError("wrong row count");
    }
    rate(state);
}

// The data-access service on 127.0.0.1 serving the table's schema dataset.
struct Service
{
    TDAConnectionManager connections;
    std::shared_ptr<TDASchema> schema = std::make_shared<TDASchema>();
    TROClassFactory factory{QStringLiteral("DataAbstractService"),
                            [this] {
                                auto s = std::make_unique<TDataAbstractService>();
                                s->SetSchema(schema);
                                s->SetConnectionManager(&connections);
                                return s;
                            },
                            TDataAbstractService_Invoker::ServiceInfo()};
    TROSuperTcpServer server;
    std::shared_ptr<TDataAbstractService_Proxy> proxy;

    Service()
    {
        connections.AddConnection({QStringLiteral("Bench"),
                                   TDAConnectionString::Build(QString(), database().connection.Database(),
                                                              QStringLiteral("SYSDBA"), QString()),
                                   true});
        schema->AddDataset(Database::definition());
        TestSupport::ListenLocally(server);
        proxy = std::make_shared<TDataAbstractService_Proxy>(std::make_shared<TROBinMessage>(),
                                                             TestSupport::LocalChannel(server.Port()));
    }
};

Service &service()
{
    static Service s;
    return s;
}

void BM_GetDataOverTcp100k(benchmark::State &state)
{
    Service &s = service();
    StringArray names;
    names.Add(QStringLiteral("BillDetail"));
    for (auto _ : state) {
        QByteArray bytes = s.proxy->GetData(&names, nullptr).Bytes();
        if (Database::read(bytes) != kRows)
            state.SkipWithError("wrong row count");
    }
    rate(state);
}

} // namespace

BENCHMARK(BM_StreamFromDatabase100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadStreamIntoTable100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DatabaseToStreamAndBack100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetDataOverTcp100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // Without TZ glibc reads the time zone file again for every local time
    // it converts, which the date-time columns do per row: name the zone once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
