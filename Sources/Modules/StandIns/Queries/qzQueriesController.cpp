/*
 * Registers the module's queries as actions, with one handler class made from a template for each
 * query id. The id is the link between the parts: registerQuery looks up the definition for the
 * name and permit group, and methodOf looks up the same definition for the service method to call.
 * Plain queries and those beside a class tree differ in their base class, so each has its own
 * template. Opened with parameters, both show the form first and then run the query.
 */
#include "qzQueriesController.h"

#include "qzQueryDefinitions.h"
#include "qzQueryForm.h"

#include "Actions/qzTreeQueryAction.h"
#include "HYModuleExports.h"
#include "qzActionManager.h"

namespace {

// Registers the action of the query with that id on the module's form.
void registerQuery(const TqzActionClass &cls, qint64 id)
{
    // An id without a definition is passed over silently, and its query then has no action.
    const TqzQueryDefinition *query = FindQueryDefinition(id);
    if (query)
        ActionRepository()->RegisterAction(id, QString::fromUtf8(query->name), cls, &TfmQuery::staticMetaObject,
                                           query->group);
}

// Queries of the service's named datasets run ExecuteQuery, those of its
// stored procedures ExecuteQueryBySP.
QString methodOf(qint64 id)
{
    // An id without a definition falls back to ExecuteQuery.
    const TqzQueryDefinition *query = FindQueryDefinition(id);
    return query && query->storedProcedure ? QStringLiteral("ExecuteQueryBySP") : QStringLiteral("ExecuteQuery");
}

// One class per query: an action class is registered once. Opened with
// parameters (a detail of the home page), the query runs at once.
template <qint64 Id>
class TQueryAction : public TqzQueryActionHandler
{
public:
    static void RegisterSelf(const TqzActionClass &cls) { registerQuery(cls, Id); }
    void OnInit() override
    {
        // The method name is set after the base has initialised, so that the name chosen for this
        // id is the one that stays.
        TqzQueryActionHandler::OnInit();
        MethodName = methodOf(Id);
    }
    bool ExecuteWithParams(const TqzParams &params) override
    {
        // The query runs only once the form is shown. The answer tells whether it was shown, not
        // whether the query found anything.
        const bool shown = TqzQueryActionHandler::ExecuteWithParams(params);
        if (shown)
            DoQuery();
        return shown;
    }
};

// A query beside a class tree: the node focused narrows it.
template <qint64 Id>
class TTreeQueryAction : public TqzTreeQueryActionHandler
{
public:
    // The same steps as in TQueryAction, repeated because the two base classes differ; a change to
    // one most likely belongs in the other too.
    static void RegisterSelf(const TqzActionClass &cls) { registerQuery(cls, Id); }
    void OnInit() override
    {
        TqzTreeQueryActionHandler::OnInit();
        MethodName = methodOf(Id);
    }
    bool ExecuteWithParams(const TqzParams &params) override
    {
        const bool shown = TqzTreeQueryActionHandler::ExecuteWithParams(params);
        if (shown)
            DoQuery();
        return shown;
    }
    // Zero is a usable tree type, so only a negative number in the definition means that none is
    // given. That case, like an id without a definition, gets the goods tree.
    TqzTreeType GetDefaultTreeType() const override
    {
        const TqzQueryDefinition *query = FindQueryDefinition(Id);
        return query && query->tree >= 0 ? TqzTreeType(query->tree) : ttGoods;
    }
};

} // namespace

TqzQueriesController::TqzQueriesController() : TqzClientModuleController(QStringLiteral("qzQueries.Library")) {}

void TqzQueriesController::RegisterModuleActions()
{
    TqzClientModuleController::RegisterModuleActions();
    namespace I = qzQueryIds;
    // The template chosen here decides whether a query has a class tree beside it. A new query
    // needs a definition with its id as well as an entry in this list, since registerQuery takes
    // the name and group from the definition. Each id should be listed once, under one of the two
    // templates, because both would register the same action id.
    RegisterActions({&ActionClassOf<TQueryAction<I::BillSearch>>(),
                     &ActionClassOf<TQueryAction<I::SaleByGoods>>(),
                     &ActionClassOf<TTreeQueryAction<I::StockByClass>>(),
                     &ActionClassOf<TTreeQueryAction<I::Stock>>(),
                     &ActionClassOf<TTreeQueryAction<I::PartnerAccount>>(),
                     &ActionClassOf<TTreeQueryAction<I::PurchaseGoods>>(),
                     &ActionClassOf<TQueryAction<I::PurchaseDetail>>(),
                     &ActionClassOf<TTreeQueryAction<I::PurchaseVendor>>(),
                     &ActionClassOf<TTreeQueryAction<I::SaleReturnGoods>>(),
                     &ActionClassOf<TTreeQueryAction<I::PurchaseEmployee>>(),
                     &ActionClassOf<TTreeQueryAction<I::SaleReturnPartner>>(),
                     &ActionClassOf<TQueryAction<I::SendIn>>(),
                     &ActionClassOf<TTreeQueryAction<I::SaleGoods>>(),
                     &ActionClassOf<TQueryAction<I::SaleDetail>>(),
                     &ActionClassOf<TTreeQueryAction<I::SaleCustomer>>(),
                     &ActionClassOf<TTreeQueryAction<I::PurchaseReturnGoods>>(),
                     &ActionClassOf<TTreeQueryAction<I::SaleEmployee>>(),
                     &ActionClassOf<TTreeQueryAction<I::PurchaseReturnVendor>>(),
                     &ActionClassOf<TQueryAction<I::SendOut>>(),
                     &ActionClassOf<TQueryAction<I::ProduceOut>>(),
                     &ActionClassOf<TQueryAction<I::ProduceIn>>(),
                     &ActionClassOf<TQueryAction<I::MoveGoods>>(),
                     &ActionClassOf<TQueryAction<I::Overflow>>(),
                     &ActionClassOf<TQueryAction<I::Loss>>(),
                     &ActionClassOf<TQueryAction<I::GoodsOverDate>>(),
                     &ActionClassOf<TQueryAction<I::TipBills>>(),
                     &ActionClassOf<TQueryAction<I::StockWarn>>(),
                     &ActionClassOf<TQueryAction<I::PartnerCreditWarn>>(),
                     &ActionClassOf<TQueryAction<I::OverdueWarn>>()});
}

HY_MODULE_EXPORTS(TqzQueriesController)
