// The serial-number module as the client uses it, over 127.0.0.1 to the
// server program's data module on a copy of the demo profile, logged in as
// the administrator through the built qzSystem.so with every module of the
// catalogue loaded (qzSequence.so among them), a sale of the built
// qzBillActions.so open for 东方便利店 in 主仓库; each beside its
// yardstick in the same run:
//
//   TrackQueryIntoTheGrid    the track query ("序列号跟踪查询") of the
//                            numbers holding "TK" in March 2021: 10,000
//                            moves of ten posted purchases, from its query
//                            command (ExecuteQueryBySp of
//                            "P_REPORT_SEQUENCETRACK ") to the grid painted
//                            with its footer count
//   TrackProcedureAlone      the yardstick: the same procedure with the same
//                            parameters through the query service's adapter
//                            into a table
//   FastInputOfNumbers       250 and 1,000 numbers of a posted purchase of
//                            智能手机 scanned one after another into the
//                            sale's fast input (each: P_GETSEQLIST_BYCODE,
//                            the goods put on a new line, the number on the
//                            line), to show how a scan's cost grows with the
//                            lines before it
//   StockLookupAlone         the yardstick: the same numbers looked up by
//                            the same P_GETSEQLIST_BYCODE call alone
//
// The run fails when the grid lacks a move, or the sale a line or number.

#include "BenchGuard.h"
#include "BillScreen.h"
#include "TestDatabase.h"

#include "fuBillAction.h"
#include "fuSequenceFastInput.h"

#include "Actions/qzBillDataObject.h"
#include "Actions/qzQueryActions.h"
#include "Actions/qzQueryClasses.h"
#include "Selectors/qzBaseInfoSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientClasses.h"
#include "qzClientIntf.h"
#include "qzFormIntf.h"
#include "qzServiceProxy.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const QString kProfile = QStringLiteral("序列号账套");
constexpr qint64 kPhone = 10751;     // 智能手机, with serial numbers
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr qint64 kVendor = 10801;
constexpr qint64 kCustomer = 10803; // 东方便利店
constexpr qint64 kPurchaseType = 41;
constexpr int kMoves = 10000;
constexpr int kMovesPerBill = 1000;
constexpr qint64 kFirstMoveBill = 800000;
constexpr int kScans = 1000;
constexpr qint64 kScanBill = 900000;
const QDate kFirstDay(2021, 3, 1);
const QDate kLastDay(2021, 3, 31);

QString scanned(int i)
{
    return QStringLiteral("FI%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Ten purchases of 1,000 numbers each ("TK00000" …), posted, dated in March
// 2021: the moves of the track query. They are written as posted rows
// straight away: the track query reads the bills' serial rows, not the
// stock.
void addMoves(const QString &database)
{
    TestSupport::Exec(
        database,
        QStringLiteral("EXECUTE BLOCK AS DECLARE B INTEGER = 0; DECLARE I INTEGER; DECLARE ID BIGINT; BEGIN "
                       "WHILE (B < %1) DO BEGIN "
                       "ID = %2 + B * 2000; "
                       "INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, BILLSTATUS, PARTNER_ID, "
                       "TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) VALUES (:ID, 'TK' || :B, "
                       "DATEADD(:B * 3 DAY TO TIMESTAMP '2021-03-01 10:00:00'), %3, 2, 1, %4, %5, %6, 10101); "
                       "INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, PRICE, "
                       "DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, POSINDEX) VALUES (:ID + 1, "
                       ":ID, %7, %7, 1, %8, 1500, 100, 1500, %5, 0, 1, %6, 1); "
                       "I = 0; "
                       "WHILE (I < %8) DO BEGIN "
                       "INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, SEQUENCECODE, "
                       "STOREHOUSEID, ISNEW) VALUES (:ID + 10 + :I, %7, :ID, :ID + 1, "
                       "'TK' || LPAD(:B * %8 + :I, 5, '0'), %6, 1); "
                       "I = I + 1; END "
                       "B = B + 1; END END")
            .arg(kMoves / kMovesPerBill)
            .arg(kFirstMoveBill)
            .arg(kPurchaseType)
            .arg(kVendor)
            .arg(1500.0 * kMovesPerBill, 0, 'f', 0)
            .arg(kMainStore)
            .arg(kPhone)
            .arg(kMovesPerBill));
}

// A purchase of the 1,000 numbers to be scanned ("FI0000" …), posted by
// the profile's engine: they are in stock in the main store.
void addScannedNumbers(const QString &database)
{
    const QString when = QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    TestSupport::Exec(database, QStringLiteral("INSERT INTO BILL (ID_, CODE_, BILLDATE, BILLTYPE_ID, SRCSHOP_ID, "
                                               "BILLSTATUS, PARTNER_ID, TOTALMONEY, DESTSTOREHOUSE_ID, OPERATOR_ID) "
                                               "VALUES (%1, 'FI%1', '%2', %3, 2, 0, %4, %5, %6, 10101)")
                                    .arg(kScanBill)
                                    .arg(when)
                                    .arg(kPurchaseType)
                                    .arg(kVendor)
                                    .arg(1500.0 * kScans, 0, 'f', 0)
                                    .arg(kMainStore));
    TestSupport::Exec(database,
                      QStringLiteral("INSERT INTO BILLDETAIL (ID_, BILL_ID, GOODS_ID, BASEGOODSID, GOODSRATE, QTY, "
                                     "PRICE, DISCRATE, DISCPRICE, TOTALMONEY, TAX, INOUT, DESTSTOREHOUSE_ID, "
                                     "POSINDEX) VALUES (%1 + 1, %1, %2, %2, 1, %3, 1500, 100, 1500, %4, 0, 1, %5, 1)")
                          .arg(kScanBill)
                          .arg(kPhone)
                          .arg(kScans)
                          .arg(1500.0 * kScans, 0, 'f', 0)
                          .arg(kMainStore));
    TestSupport::Exec(database, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                               "WHILE (I < %1) DO BEGIN "
                                               "INSERT INTO SEQUENCEDETAIL (ID_, GOODSID, BILLID, BILLDETAILID, "
                                               "SEQUENCECODE, STOREHOUSEID, ISNEW) VALUES (%2 + 10 + :I, %3, %2, "
                                               "%2 + 1, 'FI' || LPAD(:I, 4, '0'), %4, 1); "
                                               "I = I + 1; END END")
                                    .arg(kScans)
                                    .arg(kScanBill)
                                    .arg(kPhone)
                                    .arg(kMainStore));
    const QString refusal =
        TestSupport::Value(database, QStringLiteral("EXECUTE PROCEDURE P_AUDITBILL_EX(%1, 0, '', 0, 1)").arg(kScanBill))
            .toString();
    if (!refusal.isEmpty())
        qFatal("the purchase of the scanned numbers was refused: %s", qPrintable(refusal));
    const qint64 inStock =
        TestSupport::Value(database, QStringLiteral("SELECT COUNT(*) FROM SEQUENCESTOCK WHERE SEQUENCECODE STARTING "
                                                    "'FI' AND STOREHOUSEID = %1")
                                         .arg(kMainStore))
            .toLongLong();
    if (inStock != kScans)
        qFatal("%lld of the scanned numbers in stock", inStock);
}

struct Client : BillScreen
{
    TqzBillActionForm *sale = nullptr;
    TqzQueryActionHandler *track = nullptr;
    QWidget *trackForm = nullptr;
    TcxGridDBTableView *trackView = nullptr;
    QAction *trackQuery = nullptr;

    Client()
        : BillScreen(
              kProfile, QStringLiteral("销售出库单"),
              [](const QString &database) {
                  addMoves(database);
                  addScannedNumbers(database);
              },
              true)
    {
        BaseInfoSelectController()->RegisterAllSelectors();
        SetSelectController(BaseInfoSelectController());
        ClientObject()->InitSysData();
        LoginObject()->LoggedIn = true;
        if (!ModuleManager()->SequenceLoaded())
            qFatal("qzSequence.so did not load");
        // Made by the bill module from the form base of the fast input.
        sale = static_cast<TqzBillActionForm *>(handler->GetActionForm());
        newBill();
        openTrackQuery();
    }
    ~Client()
    {
        dropBill();
        std::optional<ModalAnswers> no;
        if (asksToSave())
            no.emplace(QList<ModalAnswers::Answer>{ModalAnswers::Button(1)});
        ActionController()->CloseAll();
        TqzBaseInfoSelectController::DestroyInstance();
        ServiceProxy().SetChannel(nullptr);
    }

    // The lines and numbers of the sale on screen dropped unsaved.
    void dropBill()
    {
        QApplication::processEvents();
        DropChanges();
        if (TDADataTable *numbers = handler->BillDataObject->GetSequenceDetailDataSet())
            TqzClientDBUtils::ClearDeltas({numbers});
    }
    // Whether leaving the sale asks to save it: its save command is
    // enabled, the form's actions brought up to date as the question does.
    bool asksToSave() const
    {
        QWidget *form = handler->GetActionForm();
        auto *save = form->findChild<QAction *>(QStringLiteral("actSave"));
        if (form->metaObject()->indexOfMethod("UpdateActions()") >= 0)
            QMetaObject::invokeMethod(form, "UpdateActions");
        return save && save->isEnabled();
    }
    // A new sale for the customer in the main store; the question whether
    // to save the last one answered "否", as the user who only measures
    // would.
    void newBill()
    {
        dropBill();
        std::optional<ModalAnswers> no;
        if (asksToSave())
            no.emplace(QList<ModalAnswers::Answer>{ModalAnswers::Button(1)});
        handler->NewBill();
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kCustomer},
                                                    {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                                    {QStringLiteral("Operator_Id"), kAdministrator}});
        handler->BillDataObject->PostBillDataSet();
        QApplication::processEvents();
    }

    void openTrackQuery()
    {
        const QString name = QStringLiteral("序列号跟踪查询");
        if (!ActionController()->ExecuteAction(name))
            qFatal("the track query did not open");
        track = qobject_cast<TqzQueryActionHandler *>(ActionRepository()->GetActionHandler(name));
        if (!track || !track->GetFormIntf())
            qFatal("no track query form");
        trackForm = track->GetActionForm();
        trackView = track->GetFormIntf()->GetQueryView();
        trackQuery = trackForm->findChild<QAction *>(QStringLiteral("actQuery"));
        auto *code = trackForm->findChild<TcxCustomEdit *>(QStringLiteral("edSequenceCode"));
        auto *begin = trackForm->findChild<TcxDateEdit *>(QStringLiteral("edBeginDate"));
        auto *end = trackForm->findChild<TcxDateEdit *>(QStringLiteral("edEndDate"));
        if (!trackView || !trackQuery || !code || !begin || !end)
            qFatal("the track query lacks its grid, command or conditions");
        code->SetText(QStringLiteral("TK"));
        code->PostEditValue();
        begin->SetDate(kFirstDay);
        end->SetDate(kLastDay);
    }

    // The query command, and the grid painted with its count.
    void queryTrack()
    {
        trackQuery->trigger();
        trackView->viewport()->repaint();
        QApplication::processEvents();
    }

    // The lines of the sale with a goods, and its serial rows.
    int goodsLines() const
    {
        TDADataTable *lines = handler->GetDetailDataSet();
        const int goods = lines->Fields().IndexOf(QStringLiteral("Goods_Id"));
        int count = 0;
        for (int i = 0; i < lines->RecordCount(); ++i)
            count += lines->RowValues(i).value(goods).toLongLong() == kPhone;
        return count;
    }
    int serialRows() const
    {
        TDADataTable *numbers = handler->BillDataObject->GetSequenceDetailDataSet();
        numbers->SetFiltered(false);
        return numbers->RecordCount();
    }
};

std::unique_ptr<Client> theClient;

void BM_TrackQueryIntoTheGrid(benchmark::State &state)
{
    Client &c = *theClient;
    QString footer;
    for (auto _ : state) {
        c.queryTrack();
        footer = c.trackView->FooterText(c.trackView->GetColumnByFieldName(QStringLiteral("SEQUENCECODE")));
    }
    if (c.trackView->RecordCount() != kMoves) {
        std::fprintf(stderr, "%d moves shown, not %d\n", c.trackView->RecordCount(), kMoves);
        std::exit(1);
    }
    if (footer != QStringLiteral("共计:%1条明细").arg(kMoves)) {
        std::fprintf(stderr, "footer \"%s\"\n", qPrintable(footer));
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_TrackQueryIntoTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the procedure with the parameters the form sends (the
// end date's whole day, the shop of the login), through the query
// service's adapter into a table of its own.
void BM_TrackProcedureAlone(benchmark::State &state)
{
    Client &c = *theClient;
    TDARemoteDataAdapter *adapter = Framework()->GetQueryInterface()->GetQueryDataAdapter();
    TDADataTable moves(QStringLiteral("P_REPORT_SEQUENCETRACK "));
    TqzQueryParamObject params;
    for (auto _ : state) {
        moves.Close();
        params.Clear();
        params.AddParamMap(QStringLiteral("ASTARTDATE"), pcMajorOrEqual, QVariant(QDateTime(kFirstDay, QTime())));
        params.AddParamMap(QStringLiteral("AENDDATE"), pcLessOrEqual,
                           QVariant(QDateTime(kLastDay.addDays(1), QTime())));
        params.AddParamMap(QStringLiteral("ASequenceCode"), pcEqual, QVariant(QStringLiteral("TK")));
        adapter->GetDataCall().SetMethodName(QStringLiteral("ExecuteQueryBySp"));
        adapter->GetDataCall().ParamByName(u"ADataSetName").SetValue(moves.LogicalName());
        adapter->GetDataCall().ParamByName(u"AParamList").SetAsArray(std::unique_ptr<TROArray>(params.BuildParamList()));
        adapter->Fill({&moves}, true);
    }
    if (moves.RecordCount() != kMoves) {
        std::fprintf(stderr, "%d moves read, not %d\n", moves.RecordCount(), kMoves);
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    benchmark::DoNotOptimize(c.track);
}
BENCHMARK(BM_TrackProcedureAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FastInputOfNumbers(benchmark::State &state)
{
    Client &c = *theClient;
    const int scans = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        c.newBill();
        auto dialog = std::make_unique<TfmSequenceFastInput>(c.sale);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < scans; ++i) {
            dialog->edSequenceCode->setText(scanned(i));
            dialog->actOk->trigger();
        }
        state.PauseTiming();
        dialog->close();
        dialog.reset();
        if (c.goodsLines() != scans || c.serialRows() != scans) {
            std::fprintf(stderr, "%d lines and %d numbers, not %d\n", c.goodsLines(), c.serialRows(), scans);
            std::exit(1);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * scans);
}
BENCHMARK(BM_FastInputOfNumbers)
    ->Arg(250)
    ->Arg(kScans)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The yardstick: the fast input's own look-up of each number alone.
void BM_StockLookupAlone(benchmark::State &state)
{
    theClient.get();
    const int scans = int(state.range(0));
    TDADataTable rows;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < scans; ++i) {
            TfmSequenceFastInput::QueryStock(scanned(i), kMainStore, rows);
            found += rows.RecordCount();
        }
    }
    if (found != scans) {
        std::fprintf(stderr, "%d of %d numbers found\n", found, scans);
        std::exit(1);
    }
    state.SetItemsProcessed(state.iterations() * scans);
}
BENCHMARK(BM_StockLookupAlone)->Arg(250)->Arg(kScans)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return RunGuardedClientBenchmarks(argc, argv, theClient, std::chrono::seconds(600), std::chrono::seconds(3600));
}
