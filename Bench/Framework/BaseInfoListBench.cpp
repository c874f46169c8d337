// What a base-information list of 10,000 goods costs the client, over
// 127.0.0.1 to the server program's data module on a copy of the demo
// profile with a goods class of 10,000 goods, the clerk (张三) logged in
// through the built qzSystem.so and the goods tab of the built qzBaseInfo.so
// open:
//
// - the class loaded into the list tab (the class chosen: GetBaseInfoByClassId
//   into the form's table, the grid told);
// - the list printed to a PDF file (the style loaded, GetBaseInfoPrintData,
//   the captions, the report's two passes, the pages painted, the print log);
// - beside the yardstick of GetBaseInfoByClassId filled into a table alone,
//   and, to show where the print's time goes, GetBaseInfoPrintData alone.

#include "ClerkClient.h"
#include "DemoProfileRows.h"
#include "TestDatabase.h"

#include "BaseInfoObjects/qzBaseInfoAction.h"
#include "BaseInfoObjects/qzBaseInfoPrinter.h"
#include "qzActionController.h"
#include "qzActionManager.h"
#include "qzClientIntf.h"
#include "qzLogin.h"

#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxPageControl.h"
#include "dxBar.h"
#include "frxClass.h"
#include "frxDBSet.h"

#include <QtCore/QFileInfo>
#include <QtPrintSupport/QPrinter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kGoods = 10000;
constexpr qint64 kClass = 10299; // "五金", a class of the 10,000 goods alone
constexpr qint64 kFirstGoods = 400000;
constexpr qint64 kGoodsAction = 10001; // "商品信息" of qzBaseInfo.so

// The clerk's client with the goods tab open on the class and a designed
// default style of the list.
struct Client
{
    TdxBarManager barManager;
    TcxPageControl pages;
    ClerkClient clerk{&barManager, &pages, [](ClerkClient &, const QString &database) {
                          TestSupport::Exec(database, QStringLiteral("INSERT INTO SYSCLASSES (ID_, NAME_, PY_, CODE_, "
                                                                     "PARENTID, CLASSTYPE) VALUES (%1, '五金', 'WJ', "
                                                                     "'04', NULL, 'GOODSCLASS')")
                                                          .arg(kClass));
                          TestSupport::AddHardwareGoods(database, kGoods, kFirstGoods);
                          TestSupport::Exec(database, QStringLiteral("UPDATE GOODS SET GOODSCLASS_ID = %1 "
                                                                     "WHERE ID_ >= %2")
                                                          .arg(kClass)
                                                          .arg(kFirstGoods));
                          TestSupport::Exec(database, QStringLiteral("INSERT INTO PERMIT (ID_, USER_ID, ACTIONID, "
                                                                     "PERMITFLAGS) VALUES (91000001, %1, %2, 8191)")
                                                          .arg(kClerk)
                                                          .arg(kGoodsAction));
                      }};
    TqzBaseInfoAction *action = nullptr;
    QString pdf;

    Client()
    {
        LoginObject()->GetLoginInfo()->UserId = kClerk;
        const QString module = clerk.program.filePath(QStringLiteral("qzBaseInfo.so"));
        TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzBaseInfo.so")), module);
        clerk.host.LoadModule(module);
        const QString name = QStringLiteral("商品信息");
        if (!ActionController()->ExecuteAction(name))
            qFatal("the goods tab did not open");
        action = qobject_cast<TqzBaseInfoAction *>(ActionRepository()->GetActionHandler(name));
        chooseClass();
        if (action->ListTable->RecordCount() != kGoods)
            qFatal("%d goods listed", action->ListTable->RecordCount());
        addDefaultStyle();
        pdf = clerk.program.filePath(QStringLiteral("goods.pdf"));
        action->GetPrinter()->PrintDevice().setOutputFileName(pdf);
    }
    // The tab and its printer go while the framework is there.
    ~Client() { ActionController()->CloseAll(); }

    // As a click on the class in the tree: the action's class query.
    void chooseClass()
    {
        action->QueryKind = biqtClass;
        action->QueryClassId = kClass;
        action->LoadBaseInfoByClassId(kClass);
        QApplication::processEvents();
    }

    // The list's default layout stored as the action's default style, as
    // the style manager adds and designs it.
    void addDefaultStyle()
    {
        TqzBaseInfoPrinter *printer = action->GetPrinter();
        printer->InitReportDataSets();
        printer->ProcessAlias();
        printer->CreateTemplateReport();
        TDADataTable *styles = printer->Styles;
        const QDateTime now = QDateTime::currentDateTime();
        styles->Append();
        styles->FieldByName(QStringLiteral("ID_")).SetValue(Framework()->GetId());
        styles->FieldByName(QStringLiteral("CD_")).SetValue(now);
        styles->FieldByName(QStringLiteral("MD_")).SetValue(now);
        styles->FieldByName(QStringLiteral("NAME_")).SetValue(QStringLiteral("商品列表"));
        styles->FieldByName(QStringLiteral("OWNER")).SetValue(action->GetActionId());
        styles->FieldByName(QStringLiteral("ISDEFAULT")).SetValue(1);
        styles->FieldByName(QStringLiteral("ISENDLESS")).SetValue(0);
        styles->FieldByName(QStringLiteral("PRINTBLANKLINE")).SetValue(0);
        styles->FieldByName(QStringLiteral("STYLE")).SetValue(printer->Report->SaveToBytes());
        styles->Post();
        printer->GetSystemAdapter()->ApplyUpdates({styles});
        printer->LoadStyles();
    }
};

// Made in main after the application, and gone before it.
std::unique_ptr<Client> theClient;

Client &client()
{
    return *theClient;
}

void BM_ClassIntoTheListTab(benchmark::State &state)
{
    Client &c = client();
    for (auto _ : state)
        c.chooseClass();
    if (c.action->ListTable->RecordCount() != kGoods)
        state.SkipWithError("not every goods was listed");
    state.SetItemsProcessed(state.iterations() * kGoods);
}
BENCHMARK(BM_ClassIntoTheListTab)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListPrintedToPdf(benchmark::State &state)
{
    Client &c = client();
    c.chooseClass();
    for (auto _ : state)
        c.action->Print();
    TqzBaseInfoPrinter *printer = c.action->GetPrinter();
    if (printer->PrintDataSet->RecordCount() != kGoods)
        state.SkipWithError("not every goods was printed");
    state.counters["pages"] = double(printer->Report->PreparedPages().Count());
    state.counters["pdf_kB"] = double(QFileInfo(c.pdf).size()) / 1024;
    state.SetItemsProcessed(state.iterations() * kGoods);
}
BENCHMARK(BM_ListPrintedToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the class's rows read into a table, nothing shown.
void BM_GetBaseInfoByClassIdAlone(benchmark::State &state)
{
    client();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROBaseInfoService());
    TDADataTable goods(QStringLiteral("Goods"));
    for (auto _ : state) {
        goods.Close();
        adapter.GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoByClassId"));
        adapter.GetDataCall().ParamByName(u"ALogicalName").SetValue(QStringLiteral("Goods"));
        adapter.GetDataCall().ParamByName(u"AClassId").SetValue(kClass);
        adapter.Fill({&goods});
    }
    if (goods.RecordCount() != kGoods)
        state.SkipWithError("not every goods was read");
    state.SetItemsProcessed(state.iterations() * kGoods);
}
BENCHMARK(BM_GetBaseInfoByClassIdAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The print table's rows alone, as the printer reads them.
void BM_GetBaseInfoPrintDataAlone(benchmark::State &state)
{
    client();
    TDARemoteDataAdapter adapter;
    adapter.SetRemoteService(Framework()->GetROBaseInfoService());
    TDADataTable goods(QStringLiteral("PRINT_GOODS"));
    for (auto _ : state) {
        goods.Close();
        adapter.GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoPrintData"));
        adapter.GetDataCall().ParamByName(u"ADataTableName").SetValue(QStringLiteral("PRINT_GOODS"));
        adapter.GetDataCall().ParamByName(u"AQueryType").SetValue(int(biqtClass));
        adapter.GetDataCall().ParamByName(u"AQueryCondition").SetValue(kClass);
        adapter.GetDataCall().ParamByName(u"AQueryFields").SetValue(QString());
        adapter.Fill({&goods});
    }
    if (goods.RecordCount() != kGoods)
        state.SkipWithError("not every goods was read");
    state.SetItemsProcessed(state.iterations() * kGoods);
}
BENCHMARK(BM_GetBaseInfoPrintDataAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunClientBenchmarks(argc, argv, theClient);
}
