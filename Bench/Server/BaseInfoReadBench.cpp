// Reads of base information from many sessions at once, over 127.0.0.1
// through the server's own data module, on a copy of the demo profile:
//
//   GetStoreHouses        the 3 store houses of the demo, as a data stream
//   GetData/PARTNER       the inherited GetData of the PARTNER dataset, grown
//                         to 100 partners by the benchmark
//
// from 1 and from 50 client threads, each a logged-in session of its own.
// Besides the calls per second, server_cpu_us is the CPU the process spent
// per call less what the client threads spent themselves: the server's
// share of the work.
//
// The yardstick of the PARTNER read is BM_RawPartner100: the same rows read
// by the engine alone from 1 and from 50 threads, each with an attachment
// of its own: how far the engine itself lets the reads of many sessions
// go side by side.
//
// Bench/run-all.sh baseinfo, Release, three repetitions, medians: at load
// 25 to 28 on 8 processors, GetData 585 calls/s from 1 session and 3,000
// from 50 (5.12); at load 15 to 28 in the next run, 708 and 2,410 (3.40),
// the engine alone 981 and 3,980 (4.06). The ratio follows the machine's
// load more than anything in the server: what the other processes leave
// decides both the 50 sessions' throughput and how long one call waits.
// On a quiet machine (load 1 before the run, the benchmark's own 50
// threads lifting it to 26): GetData 927 calls/s from 1 session and 3,790
// from 50 (4.09); the engine alone 1,850 and 4,070 (2.19). The 50
// sessions reach 93 % of what the engine itself reads from 50 threads;
// 5 times one session would need 4,640 calls/s, more than the engine
// alone gives on these 8 processors. GetStoreHouses 8,860 and 63,300
// calls/s (7.15).
// What was looked for and found is in docs/dataaccess.md.

#include "DemoProfileRows.h"
#include "DemoProfileServer.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <firebird/Interface.h>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const QString kProfile = QStringLiteral("读取账套");
constexpr int kPartners = 100;

// Partners up to 100 (the demo has 4).
void addPartners(const QString &database)
{
    TestSupport::AddPartners(database, kPartners);
}

// Made by main and gone before the program ends.
std::unique_ptr<DemoProfileServer> gServer;

DemoProfileServer &server()
{
    return *gServer;
}

// One logged-in client per benchmark thread, kept for the whole run.
std::shared_ptr<TqzBaseInfoService_Proxy> client(int thread)
{
    static std::vector<std::shared_ptr<TqzBaseInfoService_Proxy>> clients(64);
    auto &c = clients[size_t(thread)];
    if (!c) {
        const auto channel = server().Channel();
        if (!server().LogInInTurn(channel))
            return nullptr;
        c = std::make_shared<TqzBaseInfoService_Proxy>(std::make_shared<TROBinMessage>(), channel);
    }
    return c;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the call in the timed loop and reports the server's CPU per call.
template <class Call>
void measure(benchmark::State &state, Call call)
{
    static std::atomic<double> clientCpu;
    static double processBefore;
    const auto proxy = client(state.thread_index());
    if (!proxy) {
        state.SkipWithError("the login was refused");
        return;
    }
    // Warm: the session's first call, and in the first run of a benchmark
    // with as many threads a second of calls from all of them at once,
    // in which the server's pool grows to as many connections as calls
    // come at once and each prepares its statements. What is measured is
    // the server at work, not the server starting.
    static std::array<std::atomic<bool>, 64> warmed;
    if (!warmed[size_t(state.thread_index())].exchange(true)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until)
            call(*proxy);
    } else {
        call(*proxy);
    }
    const double before = threadCpuSeconds();
    bool first = true;
    for (auto _ : state) {
        // All threads have left the warm calls: the server's CPU counts
        // from here.
        if (first && state.thread_index() == 0) {
            clientCpu = 0;
            processBefore = processCpuSeconds();
        }
        first = false;
        if (!call(*proxy))
            state.SkipWithError("wrong answer");
    }
    clientCpu = clientCpu + (threadCpuSeconds() - before);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // The other threads have left the loop at the same barrier; their
        // last addition may still come, which makes the figure a little high.
        const double server = processCpuSeconds() - processBefore - clientCpu;
        // Only this thread sets it, so the sum over threads is this value.
        state.counters["server_cpu_us"] = server * 1e6 / double(state.iterations()) / state.threads();
    }
}

void BM_GetStoreHouses(benchmark::State &state)
{
    measure(state, [](TqzBaseInfoService_Proxy &p) { return !p.GetStoreHouses().Stream().isEmpty(); });
}
BENCHMARK(BM_GetStoreHouses)->UseRealTime()->Threads(1)->Threads(50)->MinTime(3);

void BM_GetDataPartner100(benchmark::State &state)
{
    StringArray names;
    names.Add(QStringLiteral("PARTNER"));
    measure(state, [&](TqzBaseInfoService_Proxy &p) { return p.GetData(&names, nullptr).Stream().size() > 1000; });
}
BENCHMARK(BM_GetDataPartner100)->UseRealTime()->Threads(1)->Threads(50)->MinTime(3);

// The statement of the PARTNER dataset (qzBaseInfoService.xml) with no
// condition, as the service reads it.
const char kPartnerSelect[] =
    "SELECT ID_, CD_, MD_, NAME_, PY_, CODE_, ARE_ID, PARTNERCLASS_ID, PARTNERTYPE, LINKMAN, "
    "ADDRESS, TELEPHONE1, TELEPHONE2, MOBILPHONE, EMAIL, ZIP, BANKCODE, TAXCODE, MONEY, "
    "STOPED, POSINDEX, BLID, CLID, REMARK, P0, P1, P2, P3, P4, P5, P6, P7, P8, P9, MAKERID, "
    "(SELECT CODE_ FROM BL WHERE BL.ID_ = PARTNER.BLID) BLCODE, "
    "(SELECT CODE_ FROM CL WHERE CL.ID_ = PARTNER.CLID) CLCODE "
    "FROM PARTNER WHERE (1 = 1)";

// One thread's attachment through the engine's own interface, in the
// database's character set (GBK: no text is converted), with the statement
// prepared once and a read-only read-committed transaction kept open, as
// the server's reads run.
class RawPartnerReader
{
public:
    RawPartnerReader()
        : fMaster(Firebird::fb_get_master_interface()), fStatus(fMaster->getStatus()),
          fProvider(fMaster->getDispatcher())
    {
        using namespace Firebird;
        IXpbBuilder *dpb = fMaster->getUtilInterface()->getXpbBuilder(&fStatus, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&fStatus, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&fStatus, isc_dpb_lc_ctype, "GBK");
        dpb->insertString(&fStatus, isc_dpb_config, "Providers=Engine12");
        fAttachment = fProvider->attachDatabase(&fStatus, server().Database().toUtf8().constData(),
                                                dpb->getBufferLength(&fStatus), dpb->getBuffer(&fStatus));
        dpb->dispose();
        IXpbBuilder *tpb = fMaster->getUtilInterface()->getXpbBuilder(&fStatus, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&fStatus, isc_tpb_read);
        tpb->insertTag(&fStatus, isc_tpb_wait);
        tpb->insertTag(&fStatus, isc_tpb_read_committed);
        tpb->insertTag(&fStatus, isc_tpb_rec_version);
        fTransaction = fAttachment->startTransaction(&fStatus, tpb->getBufferLength(&fStatus), tpb->getBuffer(&fStatus));
        tpb->dispose();
        fStatement = fAttachment->prepare(&fStatus, fTransaction, 0, kPartnerSelect, 3,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        fMeta = fStatement->getOutputMetadata(&fStatus);
        fRow.resize(fMeta->getMessageLength(&fStatus));
        fIdOffset = fMeta->getOffset(&fStatus, 0);
    }
    ~RawPartnerReader()
    {
        fMeta->release();
        fStatement->free(&fStatus);
        fTransaction->commit(&fStatus);
        fAttachment->detach(&fStatus);
        fProvider->release();
        fStatus.dispose();
    }
    RawPartnerReader(const RawPartnerReader &) = delete;
    RawPartnerReader &operator=(const RawPartnerReader &) = delete;

    // Every row, fetched into the message; the rows read.
    int Read()
    {
        using namespace Firebird;
        IResultSet *rs = fStatement->openCursor(&fStatus, fTransaction, nullptr, nullptr, fMeta, 0);
        int rows = 0;
        qint64 sum = 0;
        while (rs->fetchNext(&fStatus, fRow.data()) == IStatus::RESULT_OK) {
            qint64 id;
            std::memcpy(&id, fRow.data() + fIdOffset, sizeof id);
            sum += id;
            ++rows;
        }
        rs->close(&fStatus);
        benchmark::DoNotOptimize(sum);
        return rows;
    }

private:
    Firebird::IMaster *fMaster;
    Firebird::ThrowStatusWrapper fStatus;
    Firebird::IProvider *fProvider;
    Firebird::IAttachment *fAttachment = nullptr;
    Firebird::ITransaction *fTransaction = nullptr;
    Firebird::IStatement *fStatement = nullptr;
    Firebird::IMessageMetadata *fMeta = nullptr;
    std::vector<unsigned char> fRow;
    unsigned fIdOffset = 0;
};

void BM_RawPartner100(benchmark::State &state)
{
    RawPartnerReader reader;
    // Warm as the reads above are: in the first run with as many threads a
    // second of reads from all of them, the pages in the cache and the
    // engine's pools grown for as many readers.
    static std::array<std::atomic<bool>, 64> warmed;
    if (!warmed[size_t(state.thread_index())].exchange(true)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until)
            reader.Read();
    } else {
        reader.Read();
    }
    for (auto _ : state)
        if (reader.Read() != kPartners)
            state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPartner100)->UseRealTime()->Threads(1)->Threads(50)->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, addPartners);
}
