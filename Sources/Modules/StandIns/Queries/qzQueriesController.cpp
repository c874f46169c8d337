#include "qzQueriesController.h"

#include "qzQueryForm.h"

#include "Actions/qzTreeQueryAction.h"
#include "HYModuleExports.h"
#include "qzActionManager.h"

namespace {

// A bill search: the bills of the date range (ExecuteQuery on "BillSearch").
class TBillSearchAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(qzQueryIds::BillSearch, QStringLiteral("单据搜索"), cls,
                                           &TfmBillSearch::staticMetaObject, atOtherReport);
    }
};

// The sales of the date range summed by goods (P_REPORT_SALE_GOODS).
class TSaleByGoodsAction : public TqzQueryActionHandler
{
    Q_OBJECT
public:
    using TqzQueryActionHandler::TqzQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(qzQueryIds::SaleByGoods, QStringLiteral("商品销售汇总"), cls,
                                           &TfmSaleByGoods::staticMetaObject, atSaleReport);
    }
    void OnInit() override
    {
        TqzQueryActionHandler::OnInit();
        MethodName = QStringLiteral("ExecuteQueryBySP");
    }
};

// The stock movements of the date range for the goods class chosen in the
// tree (P_REPORT_STOCK_HISTORY).
class TStockByClassAction : public TqzTreeQueryActionHandler
{
    Q_OBJECT
public:
    using TqzTreeQueryActionHandler::TqzTreeQueryActionHandler;
    static void RegisterSelf(const TqzActionClass &cls)
    {
        ActionRepository()->RegisterAction(qzQueryIds::StockByClass, QStringLiteral("库存收发汇总"), cls,
                                           &TfmStockByClass::staticMetaObject, atStockReport);
    }
    TqzTreeType GetDefaultTreeType() const override { return ttGoods; }
};

} // namespace

TqzQueriesController::TqzQueriesController() : TqzClientModuleController(QStringLiteral("qzQueries.Library")) {}

void TqzQueriesController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    RegisterActions({&ActionClassOf<TBillSearchAction>(), &ActionClassOf<TSaleByGoodsAction>(),
                     &ActionClassOf<TStockByClassAction>()});
}

HY_MODULE_EXPORTS(TqzQueriesController)

#include "qzQueriesController.moc"
