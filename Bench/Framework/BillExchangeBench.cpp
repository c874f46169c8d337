// Bill exchange workbooks of purchases of 1,000 and 10,000 lines, and
// ordinary workbooks of as many goods rows, on the bill screen, over
// 127.0.0.1 to the server program's data module on a copy of the demo
// profile with 10,000 goods of a hardware shop, through the
// built qzSystem.so, qzBillActions.so and the test bill module
// qzTestBills.so, logged in as the administrator; each beside its
// yardstick in the same run, at both sizes so that the ratio shows no step
// growing faster than the lines:
//
//   ExportBill         the saved bill on screen written by the handler's
//                      export to a ".qzp" workbook: the bill's check, the
//                      three sheets with the goods' attributes, fitted and
//                      protected (opening the bill is not timed)
//   WriteCellsAlone    the yardstick: the same workbook's cells saved to a
//                      file again
//   ImportBill         that workbook read into a new purchase by the
//                      handler's import: the file read, the mapping dialog
//                      set up and confirmed, the goods of the lines fetched
//                      in one call, the lines added and recalculated
//   ReadCellsAlone     the yardstick: the same workbook's file read
//   ImportWorkbook     an ordinary ".xls" workbook (商品名称, 单位, 数量,
//                      单价, 规格; one row per goods of the shop) read into a new
//                      purchase by the handler's import: the sheet chosen
//                      and paired by caption in the mapping dialog, each
//                      row's goods matched by name on the server (one
//                      BatchCreateGoodsInfoIds per 500 rows), the lines
//                      added and filled
//   ReadWorkbookAlone  the yardstick: the same workbook's file read

#include "BillScreen.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "Actions/qzBillAction.h"
#include "Actions/qzBillActionExport.h"
#include "Actions/qzBillDataObject.h"
#include "Actions/qzBillRecalc.h"
#include "fuImportMapping.h"
#include "qzClientClasses.h"
#include "qzClientDBUtils.h"

#include "DADataTable.h"
#include "cxXlsWorkbook.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

#include <benchmark/benchmark.h>

#include <map>

namespace {

const QString kProfile = QStringLiteral("交换账套");
constexpr qint64 kVendor = 10801;    // 华南饮品批发有限公司
constexpr qint64 kMainStore = 10301; // 主仓库
constexpr int kMostLines = 10000;
constexpr qint64 kFirstGoods = 400000;

// The server with the grown profile and the administrator's client with
// the purchase screen open; a saved bill and its exported workbook for
// each size.
struct Client : BillScreen
{
    TestSupport::TempDir files{QStringLiteral("exchange")};
    std::map<int, qint64> bills;
    std::map<int, QString> workbooks;
    std::map<int, QString> ordinary;

    Client()
        : BillScreen(kProfile, QStringLiteral("Purchase"), [](const QString &database) {
              TestSupport::AddHardwareGoods(database, kMostLines, kFirstGoods);
          })
    {
        ClientConfig()->NewBillAfterPost = false;
        ClientConfig()->NewBillNumberAfterPost = false;
        TqzBillImport::SetMappingDialog([](TqzBillImport *import) {
            TfmImportMapping form;
            form.SetImportObject(import);
            form.InitForm();
            // An ordinary workbook: its sheet chosen and paired by caption,
            // goods matched by name (all are known: none is created).
            if (form.cbSheets->count() > 0) {
                form.ChooseSheet(form.cbSheets->itemText(0));
                form.btnAutoMapClick();
                form.cbxImportBaseInfo->setChecked(false);
            }
            form.btnOkClick();
            return form.result() == QDialog::Accepted;
        });
        for (const int lines : {1000, kMostLines}) {
            newBill();
            AddPurchaseLines(lines, kFirstGoods);
            handler->SaveBill();
            bills[lines] = handler->BillId;
            workbooks[lines] = exportBill(lines, QStringLiteral("bill-%1.qzp").arg(lines));
            if (workbooks[lines].isEmpty())
                qFatal("the bill of %d lines was not exported", lines);
            ordinary[lines] = writeOrdinary(lines);
        }
    }
    // An ordinary workbook of the lines' goods, found by name.
    QString writeOrdinary(int rows)
    {
        TcxXlsWorkbook book;
        TcxXlsSheet &sheet = book.AddSheet(QStringLiteral("进货明细"));
        const QStringList captions{QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                                   QStringLiteral("单价"), QStringLiteral("规格")};
        for (int c = 0; c < captions.size(); ++c)
            sheet.SetCell(0, c, captions[c]);
        for (int i = 0; i < rows; ++i) {
            sheet.SetCell(i + 1, 0, QStringLiteral("不锈钢内六角螺丝 M%1").arg(i));
            sheet.SetCell(i + 1, 1, QStringLiteral("个"));
            sheet.SetCell(i + 1, 2, 1 + i % 7);
            sheet.SetCell(i + 1, 3, 0.5 + i % 13);
            // A goods is matched by its name together with its 规格 column.
            sheet.SetCell(i + 1, 4, QStringLiteral("%1mm").arg(i % 60 + 5));
        }
        const QString file = files.filePath(QStringLiteral("goods-%1.xls").arg(rows));
        book.SaveToFile(file);
        return file;
    }
    ~Client()
    {
        forget();
        TqzBillDataExchange::SetExportFileDialog(nullptr);
        TqzBillDataExchange::SetImportFileDialog(nullptr);
        TqzBillImport::SetMappingDialog(nullptr);
    }

    void forget() { DropChanges(); }
    void newBill()
    {
        forget();
        handler->NewBill();
        handler->BillDataObject->SetBillValueBatch({{QStringLiteral("Partner_Id"), kVendor},
                                                    {QStringLiteral("DestStorehouse_Id"), kMainStore},
                                                    {QStringLiteral("Operator_Id"), kAdministrator}});
        handler->BillDataObject->PostBillDataSet();
    }
    // The bill on screen exported under the name; the file written.
    QString exportBill(int lines, const QString &name)
    {
        const QString file = files.filePath(name);
        TqzBillDataExchange::SetExportFileDialog([file](const QString &) { return file; });
        handler->GetBillExport()->Execute();
        if (handler->GetDetailDataSet()->RecordCount() != lines)
            return QString();
        return handler->GetBillExport()->ExportedFile();
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

void BM_ExportBill(benchmark::State &state)
{
    Client &c = *theClient;
    const int lines = int(state.range(0));
    QString written;
    for (auto _ : state) {
        state.PauseTiming();
        c.forget();
        c.handler->OpenBill(c.bills.at(lines), false);
        state.ResumeTiming();
        written = c.exportBill(lines, QStringLiteral("export-%1.qzp").arg(lines));
    }
    if (written.isEmpty())
        state.SkipWithError("the bill was not exported");
    state.counters["lines"] = lines;
    state.counters["file_bytes"] = double(QFileInfo(written).size());
}
BENCHMARK(BM_ExportBill)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCellsAlone(benchmark::State &state)
{
    Client &c = *theClient;
    const int lines = int(state.range(0));
    const TcxXlsWorkbook book = TcxXlsWorkbook::LoadFromFile(c.workbooks.at(lines));
    const QString file = c.files.filePath(QStringLiteral("cells-%1.xls").arg(lines));
    for (auto _ : state)
        book.SaveToFile(file);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_WriteCellsAlone)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Imports the workbook of the state's size into a new bill per iteration
// and checks that every row became a line.
void ImportInto(benchmark::State &state, const QString &file, int rows)
{
    Client &c = *theClient;
    TqzBillDataExchange::SetImportFileDialog([file](const QString &) { return file; });
    for (auto _ : state) {
        state.PauseTiming();
        c.newBill();
        state.ResumeTiming();
        c.handler->GetBillImport()->Execute();
    }
    const int imported = c.handler->GetDetailDataSet()->RecordCount();
    if (imported != rows)
        state.SkipWithError(qPrintable(QStringLiteral("%1 lines imported").arg(imported)));
    state.counters["lines"] = imported;
}

void BM_ImportBill(benchmark::State &state)
{
    const int lines = int(state.range(0));
    ImportInto(state, theClient->workbooks.at(lines), lines);
}
BENCHMARK(BM_ImportBill)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCellsAlone(benchmark::State &state)
{
    Client &c = *theClient;
    const int lines = int(state.range(0));
    int rows = 0;
    for (auto _ : state)
        rows = TcxXlsWorkbook::LoadFromFile(c.workbooks.at(lines)).Sheet(2).UsedRange().RowCount();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReadCellsAlone)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportWorkbook(benchmark::State &state)
{
    const int rows = int(state.range(0));
    ImportInto(state, theClient->ordinary.at(rows), rows);
}
BENCHMARK(BM_ImportWorkbook)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWorkbookAlone(benchmark::State &state)
{
    Client &c = *theClient;
    const int rows = int(state.range(0));
    int read = 0;
    for (auto _ : state)
        read = TcxXlsWorkbook::LoadFromFile(c.ordinary.at(rows)).Sheet(0).UsedRange().RowCount();
    state.counters["rows"] = read;
}
BENCHMARK(BM_ReadWorkbookAlone)->Arg(1000)->Arg(kMostLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
