// 100,000 rows of a 15-column bill-line table streamed from an embedded
// database into the binary data stream, and read back into a data table:
// what a large GetData costs the server and the client. The yardstick is
// BM_RawSelect100k: the same select through the engine's own interface,
// fetching every row into its message buffer and touching one value of it,
// in the same run. BM_LayerSelect100k reads every field of every row
// through TIBCQuery's typed accessors. The whole road of a client's GetData
// through the data-access service over 127.0.0.1 is BM_GetDataOverTcp100k.
//
// TZ is left as the environment has it: a library that reads date-time
// columns must not depend on the time zone being named.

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

#include <firebird/Interface.h>

#include <cstring>
#include <vector>

namespace {

// The number of rows inserted, the count each benchmark that checks its result expects, and the
// basis of the rows/s counter.
constexpr int kRows = 100000;

// The filled table and its ready-made stream, shared by all the benchmarks. The members are
// destroyed in reverse order, so the connection goes before the folder that holds its file.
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
        // The service reads a dataset as the client user.
        connection.ExecSQL(QStringLiteral("GRANT SELECT ON BILLDETAIL TO USER %1")
                               .arg(TDAConnectionManager::DefaultClientUserName));
        // All the inserts share one transaction, which saves a commit per row.
        TIBCTransactionGuard guard(connection);
        TIBCQuery q(connection);
        q.SetSQL(QStringLiteral("INSERT INTO BILLDETAIL VALUES (:ID, :BILL, :GOODS, :LINE, :QTY, :PRICE, :TOTAL, "
                                ":DISC, :NAME, :UNIT, :REMARK, :CD, :MD, :BILLDATE, :CHECKED)"));
        // Prepared once; the loop then only sets parameters and executes.
        q.Prepare();
        // Taken once, so every row carries the same timestamps and date.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kRows; ++i) {
            q.ParamByName(QStringLiteral("ID")).SetAsLargeInt(i + 1);
            q.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(i / 20 + 1);
            q.ParamByName(QStringLiteral("GOODS")).SetAsLargeInt(i % 997);
            q.ParamByName(QStringLiteral("LINE")).SetAsInteger(i % 20);
            // Currency values are whole numbers of ten-thousandths, so QTY runs from 1 to 50 and
            // PRICE is 12.3456.
            q.ParamByName(QStringLiteral("QTY")).SetAsCurrency(10000LL * (i % 50 + 1));
            q.ParamByName(QStringLiteral("PRICE")).SetAsCurrency(123456);
            // The total is given in hundredths with a scale of 2, at the price rounded to 12.35: i
            // = 7 has quantity 8 and the value 9880, which is 98.80.
            q.ParamByName(QStringLiteral("TOTAL")).SetAsDecimal(TIBCDecimal{qint64(i % 50 + 1) * 1235, 2});
            q.ParamByName(QStringLiteral("DISC")).SetAsFloat(100);
            q.ParamByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("镕钢螺丝刀 规格 M6"));
            q.ParamByName(QStringLiteral("UNIT")).SetAsString(QStringLiteral("把"));
            // Every third row, starting with the first, has a remark; the others get an empty one,
            // so the column is mostly without text.
            q.ParamByName(QStringLiteral("REMARK")).SetAsString(i % 3 ? QString() : QStringLiteral("备注"));
            q.ParamByName(QStringLiteral("CD")).SetAsDateTime(now);
            q.ParamByName(QStringLiteral("MD")).SetAsDateTime(now);
            q.ParamByName(QStringLiteral("BILLDATE")).SetAsDate(now.date());
            q.ParamByName(QStringLiteral("CHECKED")).SetAsInteger(i % 2);
            q.ExecSQL();
        }
        // The commit must come before the other attachments read: the raw benchmark opens its own,
        // and a transaction there does not see uncommitted rows. The stream is made last, from the
        // complete table.
        guard.Commit();
        stream = write();
    }

    // Used both for the direct stream and for the service's schema, so the two serve the same
    // dataset. The name is the key to the data: read() and the GetData call ask for exactly
    // "BillDetail", and a change here must be made there too.
    static TDASchemaDataTable definition()
    {
        TDASchemaDataTable def;
        def.Name = QStringLiteral("BillDetail");
        def.SQL = QStringLiteral("SELECT * FROM BILLDETAIL WHERE {Where}");
        def.TargetTable = QStringLiteral("BILLDETAIL");
        def.KeyFields = QStringList{QStringLiteral("ID_")};
        return def;
    }

    // Runs the select on the open connection and streams its result. The streamer writes into the
    // local array, so Finalize has to come before the array is returned.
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

    // Builds a new table from the stream and answers its row count, which the callers compare with
    // kRows to notice a short or empty result.
    static int read(QByteArray &bytes)
    {
        TDADataStreamer r;
        r.Initialize(bytes, TDAStreamerInitialization::ReadAccess);
        TDADataTable table;
        r.ReadDataset(QStringLiteral("BillDetail"), table);
        return table.RecordCount();
    }
};

// The first call creates and fills the database. Each benchmark reaches it before its timing loop,
// so the set-up is not in the measured time.
Database &database()
{
    static Database db;
    return db;
}

void rate(benchmark::State &state)
{
    // The library multiplies the value by the number of iterations and divides by the elapsed
    // time: three iterations in 1.5 seconds give 200,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// The engine alone: attach, prepare, fetch every row into the message the
// statement describes, add up the first column so the rows are used.
void BM_RawSelect100k(benchmark::State &state)
{
    using namespace Firebird;
    Database &db = database();
    IMaster *master = fb_get_master_interface();
    // This wrapper turns an engine error into an exception, which is why the calls below do not
    // check the status themselves.
    ThrowStatusWrapper status(master->getStatus());
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // Limits the attachment to the embedded engine provider, so no network provider is tried.
    dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
    IProvider *provider = master->getDispatcher();
    // The attachment is opened once, outside the loop; only transaction, prepare, fetch and commit
    // are timed. The parameter block can be disposed of as soon as the attach has returned.
    IAttachment *att = provider->attachDatabase(&status, db.connection.Database().toUtf8().constData(),
                                                dpb->getBufferLength(&status), dpb->getBuffer(&status));
    dpb->dispose();
    for (auto _ : state) {
        ITransaction *tra = att->startTransaction(&status, 0, nullptr);
        // The length 0 means the text ends at its null character, and 3 is the SQL dialect. The
        // flag fetches the column descriptions along with the prepare, as they are needed right
        // after.
        IStatement *stmt = att->prepare(&status, tra, 0, "SELECT * FROM BILLDETAIL", 3,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata *meta = stmt->getOutputMetadata(&status);
        // One buffer of the message length is reused for every row; each fetch overwrites the row
        // before.
        std::vector<unsigned char> row(meta->getMessageLength(&status));
        const unsigned idOffset = meta->getOffset(&status, 0);
        IResultSet *rs = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
        qint64 sum = 0;
        int rows = 0;
        while (rs->fetchNext(&status, row.data()) == IStatus::RESULT_OK) {
            qint64 id;
            // Copied byte by byte, so the offset need not suit a qint64 pointer. ID_ is a BIGINT
            // and NOT NULL, so eight bytes are right and no null flag has to be looked at. The IDs
            // add up to 5,000,050,000, more than 32 bits hold.
            std::memcpy(&id, row.data() + idOffset, sizeof id);
            sum += id;
            ++rows;
        }
        // The cursor is closed before its statement is freed and the transaction committed. On
        // success, close, free and commit also release their interfaces, while the metadata needs
        // its own release.
        rs->close(&status);
        meta->release();
        stmt->free(&status);
        tra->commit(&status);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    att->detach(&status);
    provider->release();
    status.dispose();
    rate(state);
}

// Every field of every row through the layer's typed accessors.
void BM_LayerSelect100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        // The query is new in each iteration but the connection stays open, so attaching is left
        // out here as in the raw benchmark.
        TIBCQuery q(db.connection);
        q.SetSQL(QStringLiteral("SELECT * FROM BILLDETAIL"));
        qint64 sum = 0;
        int rows = 0;
        for (q.Open(); !q.Eof(); q.Next(), ++rows) {
            // The field numbers follow the column order of CREATE TABLE, and each accessor suits
            // its column's type; moving a column means changing these lines. The sum has no
            // meaning of its own: it makes sure every value is fetched and used.
            sum += q.Field(0).AsLargeInt() + q.Field(1).AsLargeInt() + q.Field(2).AsLargeInt() + q.Field(3).AsInteger();
            sum += q.Field(4).AsCurrency() + q.Field(5).AsCurrency() + q.Field(6).AsDecimal().Value;
            sum += qint64(q.Field(7).AsFloat());
            sum += q.Field(8).AsString().size() + q.Field(9).AsString().size() + q.Field(10).AsString().size();
            sum += q.Field(11).AsDateTime().time().msec() + q.Field(12).AsDateTime().date().day();
            sum += q.Field(13).AsDate().day() + q.Field(14).AsInteger();
        }
        if (rows != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    }
    rate(state);
}

// Measures only the writing half: select, dataset and streamer. The byte counter comes from the
// stream made at set-up, which holds the same rows.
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

// Measures only the reading half, decoding the same prepared stream each time, with no database
// work in the loop.
void BM_ReadStreamIntoTable100k(benchmark::State &state)
{
    Database &db = database();
    for (auto _ : state) {
        if (Database::read(db.stream) != kRows)
            state.SkipWithError("wrong row count");
    }
    rate(state);
}

// Both halves in one process without a network, so the difference from the TCP benchmark shows
// what the service and the transport add.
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
    // The connection manager and the schema are declared before the factory and the server that
    // use them. Destruction runs the other way: first the proxy, then the server, and the shared
    // objects last.
    TDAConnectionManager connections;
    std::shared_ptr<TDASchema> schema = std::make_shared<TDASchema>();
    // The creator gives each new service instance the same schema and connection manager. It
    // captures this, so the Service object must stay where it is while the factory can be called.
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
        // Calling database() here completes that static object before this one, so it is also
        // destroyed after it and the file outlasts the server.
        connections.AddConnection({QStringLiteral("Bench"),
                                   TDAConnectionString::Build(QString(), database().connection.Database(),
                                                              QStringLiteral("SYSDBA"), QString()),
                                   true});
        schema->AddDataset(Database::definition());
        // The server has to listen before the channel is made, because the channel needs its port.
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
    // Server and proxy are set up here, before the loop. The timed part is the request, the
    // server's select and streaming, the transfer, and building the client's table from the
    // answer.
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

// Registration order is the running order, with the raw yardstick first. The iteration count is
// fixed at three, and wall-clock time is used so that work on other threads, such as the server's,
// is counted.
BENCHMARK(BM_RawSelect100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LayerSelect100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StreamFromDatabase100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadStreamIntoTable100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DatabaseToStreamAndBack100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetDataOverTcp100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // The engine guard comes before the benchmarks run, and the database is only created by the
    // first of them, so the engine is ready by then.
    TIBCEngine::Guard engine;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
