/*
 * Keeps a constant table with one row per query: the dataset or stored procedure that answers it,
 * the parameters it sends and the bands and columns of its result. The rows hold spans over the
 * constant arrays above them, so the arrays must live as long as the table does. Small functions
 * hang in some rows and turn the parameters an action was opened with into conditions or a row
 * filter. Three builders fill in the rows that differ in little more than id, caption and
 * procedure. Columns name their band by its position, so a band list and the column lists used
 * with it have to change together.
 */
#include "qzQueryDefinitions.h"

#include "Actions/qzQueryClasses.h"
#include "qzClientClasses.h"
#include "qzParams.h"

#include "cxFilter.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace {

using enum TqzQueryDates;
namespace Ids = qzQueryIds;

// The form builds a class tree for 0 and above, so a negative value leaves the grid alone in its
// splitter.
constexpr int kNoTree = -1;

// --- parameters ------------------------------------------------------------------------

constexpr TqzQueryFixedParam kLineMode[] = {{"LINEMODE", 1}};
// Purchases without their returns.
constexpr TqzQueryFixedParam kPurchases[] = {{"ISWITHRETURN", 0}, {"LINEMODE", 1}};
// Returns are asked for beside the purchases here, unlike kPurchases, and no LINEMODE is sent. The
// detail list can therefore hold lines that the summaries leave out.
constexpr TqzQueryFixedParam kPurchaseLines[] = {{"INCLUDEPURCHASEBILL", 1}, {"INCLUDEPURCHASERETURNBILL", 1}};
// Sales at the counter and on bills, without their returns.
constexpr TqzQueryFixedParam kSales[] = {{"INCLUDESALEBILL", 1},
                                        {"INCLUDESALERETURNBILL", 0},
                                        {"INCLUDERETAILBILL", 1},
                                        {"INCLUDERETAILRETURNBILL", 0},
                                        {"LINEMODE", 1}};
// Every kind of sale, the returns taken off.
constexpr TqzQueryFixedParam kNetSales[] = {{"INCLUDESALEBILL", 1},
                                           {"INCLUDESALERETURNBILL", 1},
                                           {"INCLUDERETAILBILL", 1},
                                           {"INCLUDERETAILRETURNBILL", 1},
                                           {"LINEMODE", 1}};
// Sale bills and their returns, but nothing from the counter. kSales asks for the opposite pair
// beside the sale bills, so the detail list and the summaries by kSales do not cover the same
// lines.
constexpr TqzQueryFixedParam kSaleLines[] = {{"INCLUDESALEBILL", 1},
                                            {"INCLUDESALERETURNBILL", 1},
                                            {"INCLUDERETAILBILL", 0},
                                            {"INCLUDERETAILRETURNBILL", 0}};
// Shared by the stock list and the stock history, so a value changed here reaches both queries.
constexpr TqzQueryFixedParam kStock[] = {{"LINEMODE", 1}, {"APRICEMODE", 0}, {"NOSTOPED", 0}};
// Not empty in spite of its name: the queries using it still send AMULTIUNITDESCRIPT as 0. A row
// that sends no fixed parameter has {} instead.
constexpr TqzQueryFixedParam kNoParams[] = {{"AMULTIUNITDESCRIPT", 0}};
// Every terminal and every cashier.
constexpr TqzQueryFixedParam kAllTills[] = {{"APOSID", 0}, {"AOPERATORID", 0}};

// --- conditions from the action's parameters ----------------------------------------------

QVariant actionValue(const TqzParams &actionParams, const char *name)
{
    // A parameter that is absent and one that is null both come back as an invalid QVariant, so
    // the callers need a single isValid() test.
    const TDAParam *param = actionParams.Find(QLatin1String(name));
    return param && !param->IsNull() ? param->Value() : QVariant();
}

// The bills of the client's shop; with "p1", those a reminder of the home
// page counts (the kinds of P_BILLCOUNTTIP): drafts of a kind, or
// yesterday's posted sales or purchases.
void tipBills(TqzQueryParamObject &params, const TqzParams &actionParams)
{
    // Added before "p1" is looked at, so the list stays within the client's shop whether or not a
    // reminder opened it.
    params.AddParamMap(QStringLiteral("Y_SRCSHOP_ID"), pcEqual, QVariant(ClientConfig()->ShopId));
    const QVariant tip = actionValue(actionParams, "p1");
    if (!tip.isValid())
        return;
    // Each reminder needs a status and a list of bill types together. The types are
    // comma-separated ids for pcIn: "118,1665" takes bills of either type.
    const auto kinds = [&](int status, const char *types) {
        params.AddParamMap(QStringLiteral("Y_BILLSTATUS"), pcEqual, QVariant(status));
        params.AddParamMap(QStringLiteral("Y_BILLTYPE_ID"), pcIn, QVariant(QString::fromLatin1(types)));
    };
    // Midnight at the start of today, which serves as the upper end of yesterday's range below.
    const QDateTime today = QDate::currentDate().startOfDay();
    switch (tip.toInt()) {
    case 0: kinds(0, "41"); break;
    case 1: kinds(0, "109"); break;
    case 4: kinds(0, "1664"); break;
    case 5: kinds(0, "1663"); break;
    case 8: kinds(0, "118,1665"); break;
    case 9: kinds(0, "120"); break;
    // Both kinds want status 1 and yesterday's date and differ in the type alone: 10 takes type
    // 109, 11 takes type 41.
    case 10:
    case 11:
        kinds(1, tip.toInt() == 10 ? "109" : "41");
        // Opened on 15 May, the range runs from 14 May 00:00 to 15 May 00:00.
        params.AddBetweenMap(QStringLiteral("Y_BILLDATE"), today.addDays(-1), today);
        break;
    // An unknown kind adds nothing more, which leaves the bills of the shop in every status and
    // type.
    default: break;
    }
}

// The goods outside their limits in the store house named (all store
// houses without one, or with a shop's own limits, a negative id).
void warnedStoreHouse(TqzQueryParamObject &params, const TqzParams &actionParams)
{
    const QVariant store = actionValue(actionParams, "StoreHouseId");
    // An id of 12 adds A.STOREHOUSE_ID = 12, while 0 and -1 add no condition. Text that is no
    // number converts to 0 and so also means no condition.
    if (store.isValid() && store.toLongLong() > 0)
        params.AddParamMap(QStringLiteral("A.STOREHOUSE_ID"), pcEqual, QVariant(store.toLongLong()));
}

// The batches of the home page's expiry warning: "p1" 0 those near their
// last day (STATUS '报警'), 1 those past it ('过期').
void batchesOfWarning(TcxDataFilterCriteria &filter, const TqzParams &actionParams)
{
    // Without "p1" the filter is left as it is. With it, any number but 0 selects the batches past
    // their day. The two texts are compared with the STATUS the procedure answers, so they must be
    // spelled exactly as it spells them.
    const QVariant warning = actionValue(actionParams, "p1");
    if (warning.isValid())
        filter.SetFieldCondition(QStringLiteral("STATUS"), TcxFilterOperatorKind::Equal,
                                 warning.toInt() == 0 ? QStringLiteral("报警") : QStringLiteral("过期"));
}

// The partners of the client's shop.
void shopPartners(TqzQueryParamObject &params, const TqzParams &)
{
    // The action's parameters are not needed, but the argument has to stay for the function to fit
    // the fromAction pointer of a row.
    params.AddParamMap(QStringLiteral("A.SHOP_ID"), pcEqual, QVariant(ClientConfig()->ShopId));
}

// --- bands -----------------------------------------------------------------------------

constexpr TqzQueryBand kGoodsBands[] = {{"商品", -1}, {"数量与金额", -1}};
// The third band has index 2 and carries the cost, profit and profit rate of kSaleGoodsColumns.
// With kGoodsBands, which ends at index 1, those columns would name a band that does not exist.
constexpr TqzQueryBand kProfitBands[] = {{"商品", -1}, {"数量与金额", -1}, {"成本", -1}};
constexpr TqzQueryBand kObjectBands[] = {{"对象", -1}, {"数量与金额", -1}};
// Matches kObjectProfitColumns, whose last three columns sit in band 2; byObject picks the two
// together.
constexpr TqzQueryBand kObjectProfitBands[] = {{"对象", -1}, {"数量与金额", -1}, {"成本", -1}};
// Three bands, in the order bill, goods, figures, for the indexes 0 to 2 of kLineColumns.
constexpr TqzQueryBand kLineBands[] = {{"单据", -1}, {"商品", -1}, {"数量与金额", -1}};
constexpr TqzQueryBand kMoveBands[] = {{"商品", -1}, {"出入库", -1}};
constexpr TqzQueryBand kBillSearchBands[] = {{"单据", -1}, {"往来", -1}, {"金额", -1}};
// Same shape as kProfitBands with another caption in the middle, so kSaleGoodsColumns fits both
// lists.
constexpr TqzQueryBand kSaleByGoodsBands[] = {{"商品", -1}, {"销售", -1}, {"成本", -1}};
// The only nested bands here. Receipts (index 3) and issues (index 4) name index 2 as their
// parent, and the form creates bands in this order, so the parent has to come first. A band
// inserted before them shifts the parent numbers as well as the indexes in kStockHistoryColumns.
constexpr TqzQueryBand kStockHistoryBands[] = {{"商品", -1}, {"期初", -1}, {"收发", -1},
                                               {"入库", 2},   {"出库", 2},   {"期末", -1}};
constexpr TqzQueryBand kStockBands[] = {{"商品", -1}, {"库存", -1}};
constexpr TqzQueryBand kAccountBands[] = {{"往来单位", -1}, {"期初", -1}, {"本期", -1}, {"余额", -1}};
// Shared by the stock, credit and overdue warnings: who or what is concerned, its figures, and the
// limit or reason. All three column lists rely on this order.
constexpr TqzQueryBand kWarnBands[] = {{"对象", -1}, {"数量与金额", -1}, {"报警", -1}};
constexpr TqzQueryBand kBatchBands[] = {{"商品", -1}, {"批次", -1}, {"保质期", -1}};

// --- columns ---------------------------------------------------------------------------

constexpr TqzQueryColumn kPurchaseGoodsColumns[] = {
    {"CODE_", "商品编号", 0, nullptr, false},      {"NAME_", "商品名称", 0, nullptr, false},
    {"SPECIAL", "规格型号", 0, nullptr, false},    {"UNIT", "单位", 0, nullptr, false},
    {"QTY", "数量", 1, "StyleQty", true},          {"PRICE", "均价", 1, "StylePrice", false},
    {"TOTALMONEY", "金额", 1, "StyleMoney", true}, {"TAXTOTALMONEY", "含税金额", 1, "StyleMoney", true}};
// Prices and rates are not summed, because their totals would mean nothing: two goods with profit
// rates of 10 and 30 do not make 40. Bands 0 to 2 are used, so a list of three bands is needed.
constexpr TqzQueryColumn kSaleGoodsColumns[] = {
    {"CODE_", "商品编号", 0, nullptr, false},        {"NAME_", "商品名称", 0, nullptr, false},
    {"SPECIAL", "规格型号", 0, nullptr, false},      {"UNIT", "单位", 0, nullptr, false},
    {"QTY", "数量", 1, "StyleQty", true},            {"PRICE", "均价", 1, "StylePrice", false},
    {"TOTALMONEY", "金额", 1, "StyleMoney", true},   {"TAXTOTALMONEY", "含税金额", 1, "StyleMoney", true},
    {"COSTSUM", "成本", 2, "StyleCostSum", true},    {"PROFIT", "毛利", 2, "StyleCostSum", true},
    {"PROFITRATE", "毛利率(%)", 2, "StyleProfitRate", false}};
// BILLCOUNT has no style, so the form gives it no figure editor and no right alignment, yet it is
// still added up in the footer.
constexpr TqzQueryColumn kObjectColumns[] = {
    {"CODE_", "编号", 0, nullptr, false},           {"NAME_", "名称", 0, nullptr, false},
    {"BILLCOUNT", "单据数", 1, nullptr, true},      {"QTY", "数量", 1, "StyleQty", true},
    {"TOTALMONEY", "金额", 1, "StyleMoney", true}, {"TAXTOTALMONEY", "含税金额", 1, "StyleMoney", true}};
// Begins with the same six columns as kObjectColumns; a change to those usually belongs in both
// lists. The cost and profit figures keep the cost styles, since the form takes the footer's
// format from the style, and costs hidden from the user must stay hidden in their sum too.
constexpr TqzQueryColumn kObjectProfitColumns[] = {
    {"CODE_", "编号", 0, nullptr, false},            {"NAME_", "名称", 0, nullptr, false},
    {"BILLCOUNT", "单据数", 1, nullptr, true},       {"QTY", "数量", 1, "StyleQty", true},
    {"TOTALMONEY", "金额", 1, "StyleMoney", true},  {"TAXTOTALMONEY", "含税金额", 1, "StyleMoney", true},
    {"COSTSUM", "成本", 2, "StyleCostSum", true},    {"PROFIT", "毛利", 2, "StyleCostSum", true},
    {"PROFITRATE", "毛利率(%)", 2, "StyleProfitRate", false}};
// Serves the purchase and the sale detail alike, so both procedures have to answer with these
// field names.
constexpr TqzQueryColumn kLineColumns[] = {
    {"BILLCODE", "单据编号", 0, nullptr, false},      {"BILLDATE", "单据日期", 0, nullptr, false},
    {"BILLTYPENAME", "单据类型", 0, nullptr, false},  {"PARTNERNAME", "往来单位", 0, nullptr, false},
    {"OPERATORNAME", "经手人", 0, nullptr, false},    {"STOREHOUSENAME", "仓库", 0, nullptr, false},
    {"GOODSCODE", "商品编号", 1, nullptr, false},     {"GOODSNAME", "商品名称", 1, nullptr, false},
    {"SPECIAL", "规格型号", 1, nullptr, false},       {"LINEUNIT", "单位", 1, nullptr, false},
    {"LINEQTY", "数量", 2, "StyleQty", true},         {"PRICE", "单价", 2, "StylePrice", false},
    {"TOTALMONEY", "金额", 2, "StyleMoney", true},    {"TAXTOTALMONEY", "含税金额", 2, "StyleMoney", true}};
// Used by every stockMoves query, whose procedures must all answer with these fields. The unit
// cost is left out of the sums, the cost amount is added up.
constexpr TqzQueryColumn kMoveColumns[] = {
    {"CODE_", "商品编号", 0, nullptr, false},        {"NAME_", "商品名称", 0, nullptr, false},
    {"SPECIAL", "规格型号", 0, nullptr, false},      {"UNIT", "单位", 0, nullptr, false},
    {"BILLCOUNT", "单据数", 1, nullptr, true},       {"QTY", "数量", 1, "StyleQty", true},
    {"COSTPRICE", "成本价", 1, "StyleCostPrice", false}, {"COSTSUM", "成本金额", 1, "StyleCostSum", true}};
// The bill's internal id is not listed here: the form adds it as a hidden column for the
// BillSearch dataset, to open a bill on a double click.
constexpr TqzQueryColumn kBillSearchColumns[] = {
    {"CODE_", "单据编号", 0, nullptr, false},       {"BILLDAY", "单据日期", 0, nullptr, false},
    {"BILLTYPENAME", "单据类型", 0, nullptr, false}, {"BILLSTATUSNAME", "状态", 0, nullptr, false},
    {"PARTNERNAME", "往来单位", 1, nullptr, false},  {"OPERATORNAME", "经办人", 1, nullptr, false},
    {"TOTALMONEY", "金额", 2, "StyleMoney", true},  {"REMARK", "备注", 2, nullptr, false}};
// Band 2 has no column of its own, as it only spans the receipts and issues below it. That is why
// the indexes go from 1 to 3.
constexpr TqzQueryColumn kStockHistoryColumns[] = {
    {"CODE_", "商品编号", 0, nullptr, false},          {"NAME_", "商品名称", 0, nullptr, false},
    {"SPECIAL", "规格型号", 0, nullptr, false},        {"UNIT", "单位", 0, nullptr, false},
    {"INIQTY", "期初数量", 1, "StyleQty", true},       {"INICOSTSUM", "期初成本", 1, "StyleCostSum", true},
    {"INQTY", "入库数量", 3, "StyleQty", true},        {"INCOSTSUM", "入库成本", 3, "StyleCostSum", true},
    {"OUTQTY", "出库数量", 4, "StyleQty", true},       {"OUTCOSTSUM", "出库成本", 4, "StyleCostSum", true},
    {"QTY", "期末数量", 5, "StyleQty", true},          {"COSTSUM", "期末成本", 5, "StyleCostSum", true}};
constexpr TqzQueryColumn kStockColumns[] = {
    {"CODE_", "商品编号", 0, nullptr, false},            {"NAME_", "商品名称", 0, nullptr, false},
    {"BARCODE", "条码", 0, nullptr, false},              {"SPECIAL", "规格型号", 0, nullptr, false},
    {"UNIT", "单位", 0, nullptr, false},                 {"QTY", "库存数量", 1, "StyleQty", true},
    {"COSTPRICE", "成本价", 1, "StyleCostPrice", false}, {"COSTSUM", "库存金额", 1, "StyleCostSum", true}};
// Opening, current and closing amounts lie in bands 1, 2 and 3 of kAccountBands, each with a
// receivable beside a payable.
constexpr TqzQueryColumn kAccountColumns[] = {
    {"CODE_", "单位编号", 0, nullptr, false},         {"NAME_", "单位名称", 0, nullptr, false},
    {"INIRECIEVE", "期初应收", 1, "StyleMoney", true}, {"INIPAY", "期初应付", 1, "StyleMoney", true},
    {"RECIEVE", "本期应收", 2, "StyleMoney", true},    {"PAY", "本期应付", 2, "StyleMoney", true},
    {"TOTALRECIEVE", "应收账款", 3, "StyleMoney", true}, {"TOTALPAY", "应付账款", 3, "StyleMoney", true},
    {"REMAIN", "核销后余额", 3, "StyleMoney", true}};
// No column is summed, so the form shows no footer for this list.
constexpr TqzQueryColumn kStockWarnColumns[] = {
    {"GOODSCODE", "商品编号", 0, nullptr, false},  {"GOODSNAME", "商品名称", 0, nullptr, false},
    {"SPECIAL", "规格型号", 0, nullptr, false},    {"UNIT", "单位", 0, nullptr, false},
    {"STOREHOUSENAME", "仓库", 0, nullptr, false}, {"QTY", "库存数量", 1, "StyleQty", false},
    {"UPLIMIT", "上限", 2, "StyleQty", false},     {"DOWNLIMIT", "下限", 2, "StyleQty", false},
    {"WARNTYPE", "报警类型", 2, nullptr, false}};
// The balances are added up, but the limits are not, since a limit holds for one partner alone.
constexpr TqzQueryColumn kCreditWarnColumns[] = {
    {"PARTNERCODE", "单位编号", 0, nullptr, false}, {"PARTNERNAME", "单位名称", 0, nullptr, false},
    {"RECIEVE", "应收账款", 1, "StyleMoney", true}, {"PAY", "应付账款", 1, "StyleMoney", true},
    {"DELTA", "核销后余额", 1, "StyleMoney", true}, {"MAXRECIEVE", "应收上限", 2, "StyleMoney", false},
    {"MAXPAY", "应付上限", 2, "StyleMoney", false}, {"MAXDELTA", "余额上限", 2, "StyleMoney", false},
    {"WARNTYPE", "超出", 2, nullptr, false}};
// Only the open amount is summed; dates and days overdue are shown as the server answers them.
constexpr TqzQueryColumn kOverdueColumns[] = {
    {"CODE_", "单据编号", 0, nullptr, false},        {"BILLTYPENAME", "单据类型", 0, nullptr, false},
    {"PARTNERNAME", "往来单位", 0, nullptr, false},  {"LEFTMONEY", "未结金额", 1, "StyleMoney", true},
    {"HOPEDATE", "到期日期", 2, nullptr, false},     {"OVERDAYS", "超期天数", 2, nullptr, false},
    {"WARNTYPE", "报警类型", 2, nullptr, false}};
// The money of the tills per terminal and cashier.
constexpr TqzQueryBand kRetailMoneyBands[] = {{"收银", -1}, {"金额", -1}};
// The counts and all the money columns are summed, so the footer gives the takings of all tills
// listed.
constexpr TqzQueryColumn kRetailMoneyColumns[] = {
    {"POSNAME", "收银台", 0, nullptr, false},       {"OPERATORNAME", "收银员", 0, nullptr, false},
    {"BILLCOUNT", "单据数", 1, nullptr, true},      {"TOTALMONEY", "零售金额", 1, "StyleMoney", true},
    {"CASHTOTAL", "现金", 1, "StyleMoney", true},   {"BANKMONEYTOTAL", "银行", 1, "StyleMoney", true},
    {"GIVEUPMONEY", "折让", 1, "StyleMoney", true}};
// STATUS is the field batchesOfWarning puts its condition on, so its name must stay the same in
// both places.
constexpr TqzQueryColumn kOverDateColumns[] = {
    {"GOODSCODE", "商品编号", 0, nullptr, false},   {"GOODSNAME", "商品名称", 0, nullptr, false},
    {"UNIT", "单位", 0, nullptr, false},            {"STOREHOUSENAME", "仓库", 1, nullptr, false},
    {"BATCH_CODE", "批号", 1, nullptr, false},      {"QTY", "数量", 1, "StyleQty", true},
    {"MADE_DATE", "生产日期", 2, nullptr, false},   {"OVER_DATE", "过期日期", 2, nullptr, false},
    {"DAYSLEFT", "剩余天数", 2, nullptr, false},    {"STATUS", "状态", 2, nullptr, false}};

// A summary by goods of a kind of lines, with the goods-class tree.
TqzQueryDefinition byGoods(qint64 id, const char *name, TqzActionType group, const char *procedure,
                           std::span<const TqzQueryFixedParam> fixed, bool profit)
{
    // The values are matched to the members of TqzQueryDefinition by position, so a new member
    // there shifts them unless it is added at the end. Each choice is written out as a span
    // because arrays of different lengths would decay to plain pointers in ?: and lose their
    // sizes. The profit flag switches bands and columns together, which keeps the band indexes
    // valid.
    return {id,       name,   group, procedure,
            true,     ttGoods, "TREE_ID", Params, "STARTDATE", "ENDDATE", fixed,
            profit ? std::span<const TqzQueryBand>(kProfitBands) : std::span<const TqzQueryBand>(kGoodsBands),
            profit ? std::span<const TqzQueryColumn>(kSaleGoodsColumns)
                   : std::span<const TqzQueryColumn>(kPurchaseGoodsColumns)};
}

// A summary by partner (tree ttPartner) or employee (ttDepartment).
TqzQueryDefinition byObject(qint64 id, const char *name, TqzActionType group, const char *procedure, int tree,
                            std::span<const TqzQueryFixedParam> fixed, bool profit)
{
    // The tree only selects which classes are offered; its node goes out as TREE_ID for partners
    // and employees alike. As in byGoods, profit must switch bands and columns as a pair.
    return {id,    name, group,     procedure, true, tree, "TREE_ID", Params, "STARTDATE", "ENDDATE", fixed,
            profit ? std::span<const TqzQueryBand>(kObjectProfitBands) : std::span<const TqzQueryBand>(kObjectBands),
            profit ? std::span<const TqzQueryColumn>(kObjectProfitColumns)
                   : std::span<const TqzQueryColumn>(kObjectColumns)};
}

// A summary by goods of stock bills of one kind (no tree).
TqzQueryDefinition stockMoves(qint64 id, const char *name, const char *procedure)
{
    // These procedures name their range ASTARTDATE and AENDDATE, not STARTDATE and ENDDATE as the
    // builders above do. The names are sent as written.
    return {id,   name, atStockReport, procedure,   true,     kNoTree, nullptr,
            Params, "ASTARTDATE", "AENDDATE", kNoParams, kMoveBands, kMoveColumns};
}

// The order of the rows is the order QueryDefinitions hands out, and ids must be unique, since a
// lookup stops at the first match. Members left out at the end of a row are null, so a row with
// only a row filter has to write nullptr for fromAction before it. The builders are not constexpr,
// so the table may be filled while the module loads; static initialisers in other files must not
// read it.
const TqzQueryDefinition kDefinitions[] = {
    {Ids::BillSearch, "单据搜索", atOtherReport, "BillSearch", false, kNoTree, nullptr, Between, "Y_BILLDATE",
     nullptr, {}, kBillSearchBands, kBillSearchColumns},
    {Ids::SaleByGoods, "商品销售汇总", atSaleReport, "P_REPORT_SALE_GOODS", true, kNoTree, nullptr, Params,
     "STARTDATE", "ENDDATE", kNetSales, kSaleByGoodsBands, kSaleGoodsColumns},
    {Ids::StockByClass, "库存收发汇总", atStockReport, "P_REPORT_STOCK_HISTORY", true, ttGoods, "AGOODSCLASS_ID",
     Params, "ABEGINDATE", "AENDDATE", kStock, kStockHistoryBands, kStockHistoryColumns},
    {Ids::Stock, "库存数量查询", atStockReport, "P_REPORT_STOCK", true, ttGoods, "AGOODSCLASS_ID", None, nullptr,
     nullptr, kStock, kStockBands, kStockColumns},
    {Ids::PartnerAccount, "单位应收应付查询", atFinanceReport, "P_REPORT_PARTNERACCOUNT", true, ttPartner, "TREE_ID",
     None, nullptr, nullptr, kLineMode, kAccountBands, kAccountColumns},
    byGoods(Ids::PurchaseGoods, "采购统计(按商品)", atPurchaseReport, "P_REPORT_PURCHASE_GOODS", kPurchases, false),
    {Ids::PurchaseDetail, "采购明细列表", atPurchaseReport, "P_REPORT_PURCHASE_BILLDETAIL", true, kNoTree, nullptr,
     Params, "STARTDATE", "ENDDATE", kPurchaseLines, kLineBands, kLineColumns},
    byObject(Ids::PurchaseVendor, "采购统计(按供应商)", atPurchaseReport, "P_REPORT_PURCHASE_VENDOR", ttPartner,
             kPurchases, false),
    byGoods(Ids::SaleReturnGoods, "销售退货统计(按商品)", atSaleReport, "P_REPORT_SALERETURN_GOODS", kLineMode, true),
    byObject(Ids::PurchaseEmployee, "采购统计(按职员)", atPurchaseReport, "P_REPORT_PURCHASE_EMPLOYEE", ttDepartment,
             kPurchases, false),
    byObject(Ids::SaleReturnPartner, "销售退货统计(按客户)", atSaleReport, "P_REPORT_SALERETURN_PARTNER", ttPartner,
             kLineMode, true),
    stockMoves(Ids::SendIn, "其它入库单统计", "P_REPORT_SENDIN"),
    byGoods(Ids::SaleGoods, "销售统计(按商品)", atSaleReport, "P_REPORT_SALE_GOODS", kSales, true),
    {Ids::SaleDetail, "销售明细列表", atSaleReport, "P_REPORT_SALE_BILLDETAIL", true, kNoTree, nullptr, Params,
     "STARTDATE", "ENDDATE", kSaleLines, kLineBands, kLineColumns},
    byObject(Ids::SaleCustomer, "销售统计(按客户)", atSaleReport, "P_REPORT_SALE_CUSTOMER", ttPartner, kSales, true),
    byGoods(Ids::PurchaseReturnGoods, "采购退货统计(按商品)", atPurchaseReport, "P_REPORT_PURCHASERETURN_GOODS",
            kLineMode, false),
    byObject(Ids::SaleEmployee, "销售统计(按职员)", atSaleReport, "P_REPORT_SALE_EMPLOYEE", ttDepartment, kSales,
             true),
    byObject(Ids::PurchaseReturnVendor, "采购退货统计(按供应商)", atPurchaseReport, "P_REPORT_PURCHASERETURN_PARTNER",
             ttPartner, kLineMode, false),
    stockMoves(Ids::SendOut, "其它出库单统计", "P_REPORT_SENDOUT"),
    stockMoves(Ids::ProduceOut, "生产领料统计", "P_REPORT_PRODUCEOUT"),
    stockMoves(Ids::ProduceIn, "成品入库统计", "P_REPORT_PRODUCEIN"),
    stockMoves(Ids::MoveGoods, "调拨单统计", "P_REPORT_MOVEGOODS"),
    stockMoves(Ids::Overflow, "报溢单统计", "P_REPORT_OVERFLOW"),
    stockMoves(Ids::Loss, "报损单统计", "P_REPORT_LOSS"),
    {Ids::GoodsOverDate, "商品保质期查询", atStockReport, "P_REPORT_GOODSOVERDATE", true, kNoTree, nullptr, None,
     nullptr, nullptr, kNoParams, kBatchBands, kOverDateColumns, nullptr, batchesOfWarning},
    {Ids::TipBills, "单据查询", atOtherReport, "BillSearch", false, kNoTree, nullptr, None, nullptr, nullptr, {},
     kBillSearchBands, kBillSearchColumns, tipBills},
    {Ids::StockWarn, "商品库存上下限报警", atStockReport, "STOCKWARNED", false, kNoTree, nullptr, None, nullptr,
     nullptr, {}, kWarnBands, kStockWarnColumns, warnedStoreHouse},
    {Ids::PartnerCreditWarn, "往来单位信用额度报警", atFinanceReport, "PartnerAccountWarn", false, kNoTree, nullptr,
     None, nullptr, nullptr, {}, kWarnBands, kCreditWarnColumns, shopPartners},
    {Ids::RetailMoney, "零售收款统计", atRetailReport, "P_REPORT_RETAILMONEY", true, kNoTree, nullptr, Params,
     "ASTARTDATE", "AENDDATE", kAllTills, kRetailMoneyBands, kRetailMoneyColumns},
    // Its shop is the server's (the dataset's SHOPID parameter).
    {Ids::OverdueWarn, "往来账超期报警", atFinanceReport, "OverLimitDayWarn", true, kNoTree, nullptr, None, nullptr,
     nullptr, {}, kWarnBands, kOverdueColumns},
};

} // namespace

std::span<const TqzQueryDefinition> QueryDefinitions()
{
    // A view of the static table, not a copy: it stays valid while the module is loaded.
    return kDefinitions;
}

const TqzQueryDefinition *FindQueryDefinition(qint64 id)
{
    // A plain scan is enough for a table this small. The pointer goes into the table itself, so
    // the caller may keep it but must not delete it.
    for (const TqzQueryDefinition &definition : kDefinitions)
        if (definition.id == id)
            return &definition;
    // The form turns this into an error naming the action.
    return nullptr;
}

QString QueryTreeCaption(int tree)
{
    // Goods fall to the default, as does every other value, -1 included. A caller should therefore
    // ask only for a query that has a tree.
    switch (tree) {
    case ttPartner: return QStringLiteral("单位类别");
    case ttDepartment: return QStringLiteral("部门");
    case ttStoreHouse: return QStringLiteral("仓库类别");
    default: return QStringLiteral("商品类别");
    }
}
