// Retail sales saved with their posting through the retail service over
// 127.0.0.1, with the server's own data module on a copy of the demo
// profile:
//
//   RawInsertRetailBill   the yardstick: the same rows as a saved sale (one
//                         BILL row, 3 lines, its payment and its retail
//                         payment) inserted through prepared statements and
//                         committed, on the same database
//   SaveRetailBill/threads  a 3-line sale paid in cash saved with its
//                         posting (SaveRetailBill, post flag set), its code
//                         taken first, as the point of sale does it, from 1
//                         and 20 terminals, each its own; lock_timeouts
//                         counts the calls that gave up on a server lock
//
// A sale saved with its posting takes the save lock once and the retail
// posting lock inside it; a lock waits 10 ms when it is released, so at most
// 100 sales a second pass however many terminals sell.

#include "DemoProfileServer.h"
#include "RetailDeltas.h"
#include "TestDatabase.h"

#include "IBCConnection.h"
#include "IBCQuery.h"
#include "IBCTransaction.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

const QString kProfile = QStringLiteral("零售账套");
constexpr qint64 kClerk = 10101; // 张三, who the terminals log in as
constexpr qint64 kFirstTerminal = 30001;
constexpr int kTerminals = 20;

std::unique_ptr<DemoProfileServer> gServer;
QString gDatabase;
std::atomic<qint64> gNextId{0};

// The terminals, one per benchmark thread, and a block of ids the server
// gave (a sale is saved only under an id the server has given).
void addTerminals(const QString &database)
{
    gDatabase = database;
    TestSupport::Database db(database);
    constexpr qint64 kBlock = 100000000;
    gNextId = db.Value(QStringLiteral("SELECT GEN_ID(GEN_QUILLMERE_ID, %1) FROM RDB$DATABASE").arg(kBlock)).toLongLong() -
              kBlock + 1;
    for (int t = 0; t < kTerminals; ++t)
        db.Exec(QStringLiteral("INSERT INTO POS (ID_, NAME_, CODE_, SHOP_ID) VALUES (?, ?, ?, 2)"),
                {kFirstTerminal + t, QStringLiteral("收银台B%1").arg(t), QStringLiteral("B%1").arg(t)});
}

std::shared_ptr<IqzRetailService> terminal(int thread)
{
    static std::vector<std::shared_ptr<IqzRetailService>> terminals(kTerminals);
    auto &t = terminals[size_t(thread)];
    if (!t) {
        const auto channel = gServer->Channel();
        if (!gServer->LogInInTurn(channel))
            return nullptr;
        t = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), channel);
        // A sale is saved at the cashier's own terminal.
        t->RegisterPos(kFirstTerminal + thread);
    }
    return t;
}

TestSupport::RetailBill sale(qint64 id, int thread)
{
    TestSupport::RetailBill bill{id};
    bill.posId = kFirstTerminal + thread;
    bill.maker = kClerk;
    bill.lines = {{10701, 2, 3.0}, {10711, 1, 2.0}, {10721, 3, 4.5}};
    return bill;
}

// Ids for a bill: the bill, its lines, its two payments.
qint64 nextId()
{
    return gNextId.fetch_add(10);
}

void BM_RawInsertRetailBill(benchmark::State &state)
{
    TestSupport::Database db(gDatabase);
    TIBCQuery bill(db.Connection());
    bill.SetSQL(QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, SRCSTOREHOUSE_ID, "
                               "DESTSTOREHOUSE_ID, POSID, BILLSTATUS, BILLMAKER_ID, OPERATOR_ID, TOTALMONEY, CD_, MD_) "
                               "VALUES (:ID, :CODE, CURRENT_TIMESTAMP, 1670, 2, 10301, 10301, :POS, 0, 10101, 10101, "
                               ":TOTAL, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    TIBCQuery line(db.Connection());
    line.SetSQL(QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                               "DISCRATE, DISCPRICE, TOTALMONEY, INOUT, SRCSTOREHOUSE_ID, DESTSTOREHOUSE_ID, POSINDEX, "
                               "CD_, MD_) VALUES (:ID, :BILL, :GOODS, :GOODS, 1, :QTY, :PRICE, 100, :PRICE, :TOTAL, -1, "
                               "10301, 10301, :POSINDEX, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    TIBCQuery payment(db.Connection());
    payment.SetSQL(QStringLiteral("INSERT INTO BILLPAYMENT (ID_, BILL_ID, PAYMENTTYPE_ID, MONEY, CD_, MD_) "
                                  "VALUES (:ID, :BILL, 3001, :MONEY, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    TIBCQuery retailPayment(db.Connection());
    retailPayment.SetSQL(QStringLiteral("INSERT INTO RETAILPAYMENT (ID_, BILL_ID, TOTALMONEY, ACTUALRECEIVE, RECEIVED, "
                                        "CHANGE, CASHRECEIVED, CD_, MD_) VALUES (:ID, :BILL, :MONEY, :MONEY, :MONEY, "
                                        "0, :MONEY, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    for (auto _ : state) {
        const qint64 id = nextId();
        const TestSupport::RetailBill b = sale(id, 0);
        const double money = TestSupport::RetailMoney(b);
        TIBCTransactionGuard guard(db.Connection());
        bill.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
        bill.ParamByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("RAW%1").arg(id));
        bill.ParamByName(QStringLiteral("POS")).SetAsLargeInt(b.posId);
        bill.ParamByName(QStringLiteral("TOTAL")).SetAsFloat(money);
        bill.ExecSQL();
        for (int i = 0; i < b.lines.size(); ++i) {
            const TestSupport::RetailLine &l = b.lines[i];
            line.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id + 1 + i);
            line.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(id);
            line.ParamByName(QStringLiteral("GOODS")).SetAsLargeInt(l.goods);
            line.ParamByName(QStringLiteral("QTY")).SetAsFloat(l.qty);
            line.ParamByName(QStringLiteral("PRICE")).SetAsFloat(l.price);
            line.ParamByName(QStringLiteral("TOTAL")).SetAsFloat(l.qty * l.price);
            line.ParamByName(QStringLiteral("POSINDEX")).SetAsInteger(i + 1);
            line.ExecSQL();
        }
        payment.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id + 1 + b.lines.size());
        payment.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(id);
        payment.ParamByName(QStringLiteral("MONEY")).SetAsFloat(money);
        payment.ExecSQL();
        retailPayment.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id + 2 + b.lines.size());
        retailPayment.ParamByName(QStringLiteral("BILL")).SetAsLargeInt(id);
        retailPayment.ParamByName(QStringLiteral("MONEY")).SetAsFloat(money);
        retailPayment.ExecSQL();
        guard.Commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawInsertRetailBill)->UseRealTime()->MinTime(3);

void BM_SaveRetailBill(benchmark::State &state)
{
    static std::atomic<int> timeOuts;
    const auto retail = terminal(state.thread_index());
    if (!retail) {
        state.SkipWithError("the login was refused");
        return;
    }
    if (state.thread_index() == 0)
        timeOuts = 0;
    for (auto _ : state) {
        TestSupport::RetailBill b = sale(nextId(), state.thread_index());
        try {
            b.code = retail->GetRetailBillCode(QString(), b.posId, false);
            retail->SaveRetailBill(b.id, TestSupport::NewRetailDeltas(b), true, b.code, kClerk);
        } catch (const EROServerException &e) {
            if (!e.Message().contains(QStringLiteral("请稍后再试")))
                throw;
            ++timeOuts;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        state.counters["lock_timeouts"] = double(timeOuts.load());
}
BENCHMARK(BM_SaveRetailBill)->UseRealTime()->Threads(1)->Threads(kTerminals)->MinTime(10);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv, gServer, kProfile, addTerminals);
}
