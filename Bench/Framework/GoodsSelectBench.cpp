// What a name search in the goods selection dialog costs: on a copy of the
// demo profile grown to 50,000 more goods, of which 5,000 carry "饼干" in
// their names, the text typed into the dialog's keyword box and Enter
// pressed, until the grid shows the 5,000 rows sorted (the search through
// the lookup service, the rows read into the dialog's table, the choice
// marks restored, the sort, the focus and one paint), beside its yardstick
// in the same run: the lookup service's GetBaseGoodsByName alone, the same
// call with its answer's stream received and nothing read from it.
//
// The client is the clerk's, on the built qzSystem.so, over 127.0.0.1 to the
// server program's data module.

#include "ClerkClient.h"

#include "Selectors/fuGoodsSelect.h"
#include "Selectors/qzGoodsSelector.h"

#include "TestDatabase.h"

#include "DADataTable.h"
#include "TRODynamicRequest.h"
#include "cxGrid.h"

#include <QtWidgets/QLineEdit>

namespace {

constexpr int kGoods = 50000;
constexpr int kMatching = 5000;
const QString kSearch = QStringLiteral("饼干");

// One goods in ten is a biscuit; every goods has stock in the main store.
const char *const kGrow = R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE B BIGINT;
BEGIN
  WHILE (I < 50000) DO
  BEGIN
    B = 6000000 + I;
    INSERT INTO GOODS (ID_, NAME_, PY_, CODE_, BARCODE, SPECIAL, GOODSCLASS_ID, COSTECC, UNIT, BASEGOODSID,
        RATE, STOPED, SEQUENCEMANAGE, POSINDEX, BRAND, P6)
      VALUES (:B, IIF(MOD(:I, 10) = 0, '夹心饼干' || :I, '日用商品' || :I), 'SP' || :I, 'G' || LPAD(:I, 6, '0'),
        '68' || LPAD(:I, 11, '0'), '规格' || MOD(:I, 10), 10224, 2, '个', :B, 1, 0, 0, 1000 + :I,
        '品牌' || MOD(:I, 20), '属性' || MOD(:I, 7));
    INSERT INTO STOCK (ID_, STOREHOUSE_ID, GOODSID, INIQTY, INICOSTPRICE, INICOSTSUM, QTY, COSTPRICE, COSTSUM)
      VALUES (7000000 + :I, 10301, :B, 0, 0, 0, MOD(:I, 50), 1, MOD(:I, 50));
    I = I + 1;
  END
END
)";

struct Client : ClerkClient
{
    Client()
        : ClerkClient(nullptr, nullptr, [](ClerkClient &, const QString &database) {
              TestSupport::Database(database).Exec(QString::fromUtf8(kGrow));
          })
    {
    }
    ~Client()
    {
        qzGoodsSelector::TqzGoodsSelector::DestroyInstance();
    }
};

std::unique_ptr<Client> client;

// Enter in the keyword box of the shown dialog, until the grid has painted
// the rows.
void BM_NameSearchFromEnterToTheGridShown(benchmark::State &state)
{
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
    selector->OnlyBaseGoods = true;
    selector->StoreHouseId = 0;
    TfmGoodsSelect *form = selector->Form;
    form->show();
    QApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        // What Enter in the keyword box runs (the offscreen platform gives
        // no window the keyboard focus that the key would need).
        form->edKeyword->setText(kSearch);
        form->actQueryExecute();
        form->cvGoods->viewport()->repaint();
        QApplication::processEvents();
        rows = form->cvGoods->RecordCount();
    }
    if (rows != kMatching)
        state.SkipWithError("the search did not show the 5,000 biscuits");
    state.counters["rows"] = rows;
    form->hide();
}
BENCHMARK(BM_NameSearchFromEnterToTheGridShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the lookup operation alone, its answer received.
void BM_GetBaseGoodsByNameAlone(benchmark::State &state)
{
    TRODynamicRequest call(Framework()->GetROService(QStringLiteral("qzLookupService")));
    call.SetMethodName(QStringLiteral("GetBaseGoodsByName"));
    call.ParamByName(u"AGoodsName").SetValue(kSearch);
    call.ParamByName(u"AIsBarCodeFirst").SetValue(false);
    call.ParamByName(u"AStoreHouseId").SetValue(qint64(0));
    call.ParamByName(u"AAngencyPartnerId").SetValue(qint64(-1));
    call.ParamByName(u"AAngencyType").SetValue(qint32(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        call.Execute();
        bytes = call.ParamByName(u"Result").Value().value<ROBinary>().Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["stream bytes"] = double(bytes);
}
BENCHMARK(BM_GetBaseGoodsByNameAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    static_assert(kGoods / 10 == kMatching);
    return RunClientBenchmarks(argc, argv, client);
}
