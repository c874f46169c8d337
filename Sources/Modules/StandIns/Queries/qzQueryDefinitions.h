#pragma once
// What each query of qzQueries.so asks the server for and shows: its
// action (id, name, permit group), the query service's dataset or stored
// procedure, the class tree beside its grid, the parameters it sends, and
// the bands and columns of its result. One row per query; the form and
// the actions read them by the action's id.

#include "qzConsts.h"
#include "qzTypes.h"

#include <span>

namespace qzQueryIds {
inline constexpr qint64 BillSearch = 10101;          // "单据搜索"
inline constexpr qint64 SaleByGoods = 10102;         // "商品销售汇总"
inline constexpr qint64 StockByClass = 10103;        // "库存收发汇总"
inline constexpr qint64 Stock = 10104;               // "库存数量查询"
inline constexpr qint64 PartnerAccount = 10105;      // "单位应收应付查询"
inline constexpr qint64 PurchaseGoods = 10111;       // "采购统计(按商品)"
inline constexpr qint64 PurchaseDetail = 10112;      // "采购明细列表"
inline constexpr qint64 PurchaseVendor = 10113;      // "采购统计(按供应商)"
inline constexpr qint64 SaleReturnGoods = 10114;     // "销售退货统计(按商品)"
inline constexpr qint64 PurchaseEmployee = 10115;    // "采购统计(按职员)"
inline constexpr qint64 SaleReturnPartner = 10116;   // "销售退货统计(按客户)"
inline constexpr qint64 SendIn = 10117;              // "其它入库单统计"
inline constexpr qint64 SaleGoods = 10121;           // "销售统计(按商品)"
inline constexpr qint64 SaleDetail = 10122;          // "销售明细列表"
inline constexpr qint64 SaleCustomer = 10123;        // "销售统计(按客户)"
inline constexpr qint64 PurchaseReturnGoods = 10124; // "采购退货统计(按商品)"
inline constexpr qint64 SaleEmployee = 10125;        // "销售统计(按职员)"
inline constexpr qint64 PurchaseReturnVendor = 10126; // "采购退货统计(按供应商)"
inline constexpr qint64 SendOut = 10127;             // "其它出库单统计"
inline constexpr qint64 ProduceOut = 10131;          // "生产领料统计"
inline constexpr qint64 ProduceIn = 10132;           // "成品入库统计"
inline constexpr qint64 MoveGoods = 10141;           // "调拨单统计"
inline constexpr qint64 Overflow = 10142;            // "报溢单统计"
inline constexpr qint64 Loss = 10143;                // "报损单统计"
inline constexpr qint64 GoodsOverDate = 10144;       // "商品保质期查询"
inline constexpr qint64 RetailMoney = 10161;         // "零售收款统计"
// The details of the home page's reminders and warnings.
inline constexpr qint64 TipBills = 10151;            // "单据查询"
inline constexpr qint64 StockWarn = 10152;           // "商品库存上下限报警"
inline constexpr qint64 PartnerCreditWarn = 10153;   // "往来单位信用额度报警"
inline constexpr qint64 OverdueWarn = 10154;         // "往来账超期报警"
} // namespace qzQueryIds

class TcxDataFilterCriteria;
class TqzParams;
class TqzQueryParamObject;

struct TqzQueryBand
{
    const char *caption;
    int parent; // -1: a top band
};

struct TqzQueryColumn
{
    const char *field;
    const char *caption;
    int band;
    const char *style; // the host's spin style of a figure; nullptr for text
    bool sum;
};

// A parameter the query always sends with the same value.
struct TqzQueryFixedParam
{
    const char *name;
    int value;
};

// How the date range of the form reaches the query.
enum class TqzQueryDates {
    None,    // no range: the form hides its date editors
    Between, // one condition over the bill date ("Y_BILLDATE")
    Params   // a first and a last day (the day after the last) as parameters
};

struct TqzQueryDefinition
{
    qint64 id;
    const char *name;
    TqzActionType group;
    const char *dataSetName;
    bool storedProcedure;         // ExecuteQueryBySP; ExecuteQuery otherwise
    int tree;                     // a TqzTreeType, or -1 for no tree
    const char *treeParam;        // the parameter the tree's node goes to
    TqzQueryDates dates;
    const char *beginParam;       // the parameters of the range (or the
    const char *endParam;         // condition's field for Between)
    std::span<const TqzQueryFixedParam> fixed;
    std::span<const TqzQueryBand> bands;
    std::span<const TqzQueryColumn> columns;
    // The conditions taken from the parameters the action was opened with
    // (the home page's details name a kind of bill, a store house ...);
    // nullptr for none.
    void (*fromAction)(TqzQueryParamObject &params, const TqzParams &actionParams) = nullptr;
    // The rows of the answer the grid shows, from the same parameters: a
    // stored procedure takes no conditions beside its own parameters, so
    // such a detail filters what it answers; nullptr for every row.
    void (*rowsFromAction)(TcxDataFilterCriteria &filter, const TqzParams &actionParams) = nullptr;
};

// Every query, in registration order.
std::span<const TqzQueryDefinition> QueryDefinitions();
// The query of that action id; nullptr for another id.
const TqzQueryDefinition *FindQueryDefinition(qint64 id);
// The caption of a tree's classes in the printed header ("商品类别" ...).
QString QueryTreeCaption(int tree);
