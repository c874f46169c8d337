/*
 * Answers the read-only questions of clients: named queries, trees, warning counts, stock and
 * agency stock before a day, promotions, serial numbers and batches. It also makes a few small
 * writes, namely checked marks, repair controls and the deletion of visit records. Most methods
 * take a dataset by name from the service's schema, add conditions or set parameters, and then
 * stream it, count its rows or copy its first row into a record. Whatever the client names itself
 * goes through NewClientDataSet, while the queries fixed here use NewDataSet or ReadDataSet.
 * Writes and client-named procedures run inside RunInTransaction. Conditions and parameters have
 * to be in place before a dataset is opened or streamed.
 */
#include "qzQueryService_Impl.h"

#include "fServerDataModule.h"
#include "qzClientLimits.h"
#include "qzDecimal.h"
#include "qzExceptions.h"
#include "qzIdValue.h"
#include "qzLibrary_qzQueryService_Invk.h"
#include "qzServerUtils.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "DACommand.h"
#include "DADataset.h"
#include "DAParam.h"
#include "DataAbstractService.h"
#include "IBCQuery.h"

namespace {

// Built during static initialisation and kept until the program ends, so the service is registered
// under its name without a call from elsewhere. The invoker's ServiceInfo supplies the description
// of its methods.
const std::unique_ptr<TROClassFactory> kQueryServiceFactory = qzServiceRegistration::PooledBusinessService<TqzQueryService>(
    QStringLiteral("qzQueryService"), TqzQueryService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// Money is summed with four decimals, each addition rounded, so that the
// sum of the two stock parts is the one the books show and never carries a
// double's last bits.
ROCurrency addMoney(ROCurrency sum, double amount)
{
    // The currency's raw value counts ten-thousandths, hence the scale of 4. A sum of 12.5 is raw
    // 125000; adding 0.1 gives 12.6, which goes back as raw 126000.
    const TqzDecimal total = TqzDecimal::FromScaled(sum.value, 4) + TqzDecimal::FromDouble(amount);
    return ROCurrency::fromRaw(total.Rounded(4));
}

// The counterpart of addMoney for plain doubles. The addition is done in decimal and rounded to
// four places, so 0.1 and 0.2 give the double nearest to 0.3 and not 0.30000000000000004.
double addAmount(double sum, double amount)
{
    return (TqzDecimal::FromDouble(sum) + TqzDecimal::FromDouble(amount)).RoundedDouble(4);
}

// The day of a client's date as a date value, bound: a bill dated on the day
// itself (any time of it) is not before the day.
QVariant queryDayOf(RODateTime value)
{
    // Dropping the time matters because the callers compare with "less than". For a begin of the
    // 10th at 15:30 the bound is the 10th itself, so a bill of the 10th at 09:00 is left out and
    // one of the 9th at 23:59 is counted.
    return QVariant(value.date());
}

// The class kinds of the trees by tree type.
struct TreeKind
{
    // The schema name of the dataset to read; several tree types may share one and differ only in
    // classType.
    const char *dataset;
    const char *classType; // nullptr: no condition
};
// The tree type sent by the client is the index into this table, so the order is part of the
// interface: new kinds go at the end. Type 1 reads SYSCLASS where CLASSTYPE is GOODSCLASS; type 3
// reads DEPARTMENT unfiltered.
constexpr TreeKind kTrees[] = {
    {"SYSCLASS", "PARTNERCLASS"},
    {"SYSCLASS", "GOODSCLASS"},
    {"SYSCLASS", "STOREHOUSECLASS"},
    {"DEPARTMENT", nullptr},
};

// The tables whose rows carry the checked mark of a reconciliation, by
// object type. Only these names ever reach the statement.
constexpr const char *kCheckedTables[] = {"BILL", "BILLDETAIL", "CREDENCE"};

} // namespace

// Loads the schema in which the methods below look up their datasets and commands by name. The
// names in the code and in that file therefore have to change together.
TqzQueryService::TqzQueryService()
{
    // The leading ":/" makes this a Qt resource path, so the schema is read from the program
    // itself and a change to it takes effect only after a rebuild.
    SetSchema(ClassSchema<TqzQueryService>(QStringLiteral(":/qzServer/Schemas/qzQueryService.xml"),
                                           ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

// Counts by walking through the whole result, so its cost grows with the number of rows. The
// caller sets conditions and parameters first; afterwards the dataset is closed and has to be
// opened again before its fields can be read.
qint32 TqzQueryService::RowCount(TDADataset &dataset)
{
    qint32 count = 0;
    for (dataset.Open(); !dataset.Eof(); dataset.Next())
        ++count;
    dataset.Close();
    return count;
}

// --- named queries -----------------------------------------------------------------------

ROBinary TqzQueryService::ExecuteQuery(const QString &ADataSetName, const qzQueryParamList *AParamList)
{
    // The number of conditions is checked before a dataset is built from them. A missing list
    // counts as 0 conditions.
    qzClientLimits::RequireQueryConditions(AParamList ? AParamList->Count() : 0);
    // An empty name is no error: it answers an empty binary, whereas a name the schema doesn't
    // hold is refused below.
    if (ADataSetName.isEmpty())
        return ROBinary(QByteArray());
    if (!Schema()->FindDataset(ADataSetName))
        throw EqzError(QStringLiteral("找不到名为%1的数据集！").arg(ADataSetName));

    // The query the client names, with his conditions and order, is read
    // with the client user's rights.
    const std::unique_ptr<TDADataset> dataset = NewClientDataSet(ADataSetName);
    TqzServerDBUtils::ParamListToDAWhere(AParamList, dataset->Where());
    return StreamDataSets({dataset.get()});
}

// Unlike ExecuteQuery, the client's list fills the parameters of the named dataset and adds no
// conditions. Names and values are matched one by one, and the rows are read in the same
// transaction.
ROBinary TqzQueryService::ExecuteQueryBySP(const QString &ADataSetName, const qzQueryParamList *AParamList)
{
    qzClientLimits::RequireQueryConditions(AParamList ? AParamList->Count() : 0);
    const std::unique_ptr<TDADataset> dataset = NewClientDataSet(ADataSetName.trimmed());
    ROBinary result;
    RunInTransaction([&] {
        if (AParamList) {
            for (int i = 0; i < AParamList->Count(); ++i) {
                const qzQueryParam *item = AParamList->Items(i);
                // Null entries are skipped, as are names the dataset has no parameter for, so a
                // client may send more than the query takes.
                if (!item)
                    continue;
                if (TDAParam *param = dataset->FindParam(item->ParamName.trimmed()))
                    param->SetValue(DAVariant::FromRemote(item->ParamValue));
            }
        }
        // After the client's values: the session and the shop are the
        // server's, whatever the client sent for them.
        if (TDAParam *session = FindSessionIdParam(*dataset))
            session->SetValue(idValue(GenSessionId()));
        if (TDAParam *shop = FindShopIdParam(*dataset))
            shop->SetValue(idValue(SessionObject()->GetShopId()));
        // Streamed while the transaction is still open, so the procedure's work and the reading of
        // its rows belong together. The result is declared outside the lambda to outlive it.
        result = StreamDataSets({dataset.get()});
    });
    return result;
}

// --- trees, warnings, stock before a day ------------------------------------------------

ROBinary TqzQueryService::GetTreeDataSet(qint32 ATreeType)
{
    // Both bounds are checked because the value comes from the client and is used as an array
    // index. With four entries, 0 to 3 pass; -1 and 4 are refused.
    if (ATreeType < 0 || ATreeType >= qint32(std::size(kTrees)))
        throw EqzError(QStringLiteral("不支持的树类型：%1").arg(ATreeType));
    const TreeKind &kind = kTrees[ATreeType];
    return ReadDataSet(QLatin1String(kind.dataset), [&](TDADataset &dataset) {
        if (kind.classType)
            dataset.Where().AddCondition(QStringLiteral("CLASSTYPE"), Op::Equal, QLatin1String(kind.classType));
    });
}

// A negative store house asks for the shop-wide warnings, and then only AShopId filters. From 0
// upwards the store house alone filters and AShopId is not used. This fits CheckStockWarn, whose
// negative answer can be passed back here as the store house.
ROBinary TqzQueryService::GetStockWarnData(qint64 AStoreHouseId, qint64 AShopId)
{
    if (AStoreHouseId < 0) {
        return ReadDataSet(QStringLiteral("STOCKWARNINALLSTOREHOUSE"), [&](TDADataset &dataset) {
            dataset.Where().AddCondition(QStringLiteral("B.SHOP_ID"), Op::Equal, idValue(AShopId));
        });
    }
    return ReadDataSet(QStringLiteral("STOCKWARNED"), [&](TDADataset &dataset) {
        dataset.Where().AddCondition(QStringLiteral("A.STOREHOUSE_ID"), Op::Equal, idValue(AStoreHouseId));
    });
}

// Looks for warnings store house by store house, then shop-wide. For shop 3 with store houses 10,
// 11 and 12 holding 0, 2 and 5 warnings, it answers count 2 and store house 11. If none has any
// but the shop-wide query finds 4, it answers count 4 and store house -3. Without warnings both
// stay 0.
void TqzQueryService::CheckStockWarn(qint64 AShopId, qint32 &ACount, qint64 &AStoreHouseId)
{
    ACount = 0;
    AStoreHouseId = 0;
    QList<qint64> storeHouses;
    {
        // The ids are collected first and this dataset goes out of scope at the end of the block,
        // so it is no longer open while the warnings of each store house are read.
        const auto rows = NewDataSet(QStringLiteral("STOREHOUSE"));
        rows->Where().AddCondition(QStringLiteral("SHOP_ID"), Op::Equal, idValue(AShopId));
        for (rows->Open(); !rows->Eof(); rows->Next())
            storeHouses << rows->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    }
    // The first store house with warnings is the one answered, even when a
    // later one has more.
    for (qint64 storeHouse : storeHouses) {
        const auto warned = NewDataSet(QStringLiteral("STOCKWARNED"));
        warned->Where().AddCondition(QStringLiteral("A.STOREHOUSE_ID"), Op::Equal, idValue(storeHouse));
        // Overwritten in each round; a count of 0 from the last store house is replaced by the
        // shop-wide count below.
        ACount = RowCount(*warned);
        if (ACount > 0) {
            AStoreHouseId = storeHouse;
            return;
        }
    }
    const auto shopWide = NewDataSet(QStringLiteral("STOCKWARNINALLSTOREHOUSE"));
    shopWide->Where().AddCondition(QStringLiteral("B.SHOP_ID"), Op::Equal, idValue(AShopId));
    ACount = RowCount(*shopWide);
    // The negated shop id marks the answer as shop-wide, distinct from a positive store house id.
    // With no warnings the 0 set at the start remains.
    if (ACount > 0)
        AStoreHouseId = -AShopId;
}

// The number of rows the warning query yields for the shop, which is filtered by a condition added
// to the query.
qint32 TqzQueryService::CheckPartnerAccountWarn(qint64 AShopId)
{
    const auto dataset = NewDataSet(QStringLiteral("PartnerAccountWarn"));
    dataset->Where().AddCondition(QStringLiteral("A.SHOP_ID"), Op::Equal, idValue(AShopId));
    return RowCount(*dataset);
}

// Here the shop is a parameter the query itself declares, not an added condition as in
// CheckPartnerAccountWarn.
qint32 TqzQueryService::CheckOverLimitDayWarn(qint64 AShopId)
{
    const auto dataset = NewDataSet(QStringLiteral("OverLimitDayWarn"));
    dataset->ParamByName(QStringLiteral("SHOPID")).SetValue(idValue(AShopId));
    return RowCount(*dataset);
}

// Stock before the begin day is the opening stock plus the movements of earlier bills. An opening
// quantity of 10 and earlier movements of -3 give 7. A store house of 0 or less means all those of
// the shop, in both parts alike. Either part may have no row and then adds nothing, so the record
// is returned in any case.
std::unique_ptr<goodsStockInfo> TqzQueryService::GetPreGoodsStockInfo(qint64 AGoods_Id, qint64 AStoreHouse_id,
                                                                      qint64 AShopId, RODateTime ABeginDate)
{
    auto info = std::make_unique<goodsStockInfo>();

    const auto opening = NewDataSet(QStringLiteral("INIGOODSSTOCKINFO"));
    opening->Where().AddCondition(QStringLiteral("A.GOODSID"), Op::Equal, idValue(AGoods_Id));
    opening->Where().AddCondition(QStringLiteral("B.SHOP_ID"), Op::Equal, idValue(AShopId));
    if (AStoreHouse_id > 0)
        opening->Where().AddCondition(QStringLiteral("A.STOREHOUSE_ID"), Op::Equal, idValue(AStoreHouse_id));
    opening->Open();
    // Only the first row is read, so the query has to deliver its totals in one row; further rows
    // would be ignored.
    if (!opening->Eof()) {
        info->Qty = addAmount(info->Qty, opening->FieldByName(QStringLiteral("INIQTY")).AsFloat());
        info->CostSum = addMoney(info->CostSum, opening->FieldByName(QStringLiteral("INICOSTSUM")).AsFloat());
        info->HelpQty = addAmount(info->HelpQty, opening->FieldByName(QStringLiteral("INIHELPQTY")).AsFloat());
    }
    opening->Close();

    const auto moves = NewDataSet(QStringLiteral("PREGOODSSTOCKINFO"));
    // Strictly before the day, so that a report starting on that day can add its own movements
    // without counting them twice.
    moves->Where().AddCondition(QStringLiteral("B.BILLDATE"), Op::Less, queryDayOf(ABeginDate));
    moves->Where().AddCondition(QStringLiteral("A.GOODS_ID"), Op::Equal, idValue(AGoods_Id));
    moves->Where().AddCondition(QStringLiteral("B.SRCSHOP_ID"), Op::Equal, idValue(AShopId));
    // The same test as for the opening stock; the two must stay alike, or the sum would mix one
    // store house's opening stock with the movements of the whole shop.
    if (AStoreHouse_id > 0)
        moves->Where().AddCondition(QStringLiteral("A.STOREHOUSE_ID"), Op::Equal, idValue(AStoreHouse_id));
    moves->Open();
    if (!moves->Eof()) {
        info->Qty = addAmount(info->Qty, moves->FieldByName(QStringLiteral("QTY")).AsFloat());
        info->CostSum = addMoney(info->CostSum, moves->FieldByName(QStringLiteral("COSTSUM")).AsFloat());
        info->HelpQty = addAmount(info->HelpQty, moves->FieldByName(QStringLiteral("HELPQTY")).AsFloat());
    }
    moves->Close();
    return info;
}

// Works like GetPreGoodsStockInfo, opening stock plus movements before the day, but for one agency
// type and optionally one partner. The sums in this record are added as doubles with addAmount,
// not as currency.
std::unique_ptr<AngencyStockInfo> TqzQueryService::GetPreAngencyStockInfo(qint32 AngencyType, qint64 AGoods_Id,
                                                                         qint64 APartner_id, qint64 AShopId,
                                                                         RODateTime ABeginDate)
{
    auto info = std::make_unique<AngencyStockInfo>();

    // The goods and the partner filter both parts alike, and only when
    // given: goods 0 is the agency stock of every goods, opening stock and
    // movements together.
    const auto opening = NewDataSet(QStringLiteral("INIANGENCYSTOCKINFO"));
    if (AGoods_Id > 0)
        opening->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoods_Id));
    opening->Where().AddCondition(QStringLiteral("SHOPID"), Op::Equal, idValue(AShopId));
    opening->Where().AddCondition(QStringLiteral("ANGENCYTYPE"), Op::Equal, AngencyType);
    if (APartner_id > 0)
        opening->Where().AddCondition(QStringLiteral("PARTNERID"), Op::Equal, idValue(APartner_id));
    opening->Open();
    if (!opening->Eof()) {
        info->Qty = addAmount(info->Qty, opening->FieldByName(QStringLiteral("INIQTY")).AsFloat());
        info->AngencyStockSum =
            addAmount(info->AngencyStockSum, opening->FieldByName(QStringLiteral("INIMONEY")).AsFloat());
        info->CostSum = addAmount(info->CostSum, opening->FieldByName(QStringLiteral("INICOSTSUM")).AsFloat());
    }
    opening->Close();

    const auto moves = NewDataSet(QStringLiteral("PREANGENCYSTOCKINFO"));
    moves->Where().AddCondition(QStringLiteral("B.BILLDATE"), Op::Less, queryDayOf(ABeginDate));
    if (AGoods_Id > 0)
        moves->Where().AddCondition(QStringLiteral("A.GOODSID"), Op::Equal, idValue(AGoods_Id));
    moves->Where().AddCondition(QStringLiteral("B.SRCSHOP_ID"), Op::Equal, idValue(AShopId));
    // The agency type is always a condition, in both parts, even when it is 0; only goods and
    // partner can be left open.
    moves->Where().AddCondition(QStringLiteral("A.ANGENCYTYPE"), Op::Equal, AngencyType);
    if (APartner_id > 0)
        moves->Where().AddCondition(QStringLiteral("B.PARTNER_ID"), Op::Equal, idValue(APartner_id));
    moves->Open();
    if (!moves->Eof()) {
        info->Qty = addAmount(info->Qty, moves->FieldByName(QStringLiteral("QTY")).AsFloat());
        info->AngencyStockSum = addAmount(info->AngencyStockSum, moves->FieldByName(QStringLiteral("MONEY")).AsFloat());
        info->CostSum = addAmount(info->CostSum, moves->FieldByName(QStringLiteral("COSTSUM")).AsFloat());
    }
    moves->Close();
    return info;
}

// Both date bounds are inclusive and keep their time of day, so an end at midnight leaves out
// promotions created later that day. The conditions are joined by AND: a store house and a goods
// together find promotions that hold both.
ROBinary TqzQueryService::GetPromotions(RODateTime AStartDate, RODateTime AEndDate, qint64 AStorehouseId,
                                        qint64 APartnerId, qint64 AGoodsId)
{
    return ReadDataSet(QStringLiteral("PROMOTION"), [&](TDADataset &dataset) {
        TDAWhere &where = dataset.Where();
        where.AddCondition(QStringLiteral("CD_"), Op::GreaterOrEqual, QVariant(AStartDate.toDateTime()));
        where.AddCondition(QStringLiteral("CD_"), Op::LessOrEqual, QVariant(AEndDate.toDateTime()));
        // The ids are numbers the server writes; a negative one is no filter.
        const struct {
            // Each entry pairs an id with its test. EXISTS is used instead of a join, so a
            // promotion linked several times still appears once. The texts refer to PROMOTION.ID_,
            // so the dataset's statement has to know the table by that name.
            qint64 id;
            const char *text;
        } links[] = {
            {AStorehouseId, "EXISTS (SELECT 1 FROM PROMOTIONWITHSTOREHOUSE L WHERE L.PROMOTIONID = PROMOTION.ID_ "
                            "AND L.STOREHOUSEID = %1)"},
            {APartnerId, "EXISTS (SELECT 1 FROM PROMOTIONWITHPARTNER L WHERE L.PROMOTIONID = PROMOTION.ID_ "
                         "AND L.PARTNERID = %1)"},
            {AGoodsId, "EXISTS (SELECT 1 FROM PROMOTIONWITHGOODS L WHERE L.PROMOTIONID = PROMOTION.ID_ "
                       "AND L.GOODSID = %1)"},
        };
        for (const auto &link : links) {
            // Here 0 does filter, unlike in the stock methods above, where only ids greater than 0
            // do. With -1, -1 and 25 only the goods test is added, ending in "L.GOODSID = 25".
            if (link.id >= 0)
                where.AddText(QString::fromUtf8(link.text).arg(link.id));
        }
    });
}

// --- serial numbers, batches, flags ------------------------------------------------------

ROBinary TqzQueryService::SerialOrBatchList(const QString &datasetName, qint64 goodsId, const QVariant &storeHouseId,
                                            bool isHistory, RODateTime beginDate, RODateTime endDate)
{
    return ReadDataSet(datasetName, [&](TDADataset &dataset) {
        dataset.ParamByName(QStringLiteral("GOODSID")).SetValue(idValue(goodsId));
        // The store house arrives as a variant from the client and is converted like other remote
        // values, not through idValue, which takes the plain ids.
        dataset.ParamByName(QStringLiteral("STOREHOUSEID")).SetValue(DAVariant::FromRemote(storeHouseId));
        dataset.ParamByName(QStringLiteral("ISHISTORY")).SetValue(isHistory ? 1 : 0);
        // The period applies to the history only. Otherwise both date parameters are left unset
        // and the caller's dates have no effect.
        if (isHistory) {
            dataset.ParamByName(QStringLiteral("BEGINDATE")).SetValue(QVariant(beginDate.toDateTime()));
            dataset.ParamByName(QStringLiteral("ENDDATE")).SetValue(QVariant(endDate.toDateTime()));
        }
    });
}

ROBinary TqzQueryService::GetSequenceCode(qint64 AGoodsId, const QVariant &AStoreHouseId, bool AIsHistory,
                                          RODateTime ABeginDate, RODateTime AEndDate)
{
    return SerialOrBatchList(QStringLiteral("P_GETSEQUENCECODE"), AGoodsId, AStoreHouseId, AIsHistory, ABeginDate,
                             AEndDate);
}

ROBinary TqzQueryService::GetBatchList(qint64 AGoodsId, const QVariant &AStoreHouseId, bool AIsHistory,
                                       RODateTime ABeginDate, RODateTime AEndDate)
{
    return SerialOrBatchList(QStringLiteral("P_GETBATCHLIST"), AGoodsId, AStoreHouseId, AIsHistory, ABeginDate,
                             AEndDate);
}

// True only when the procedure returns a row with ASUCCESSED equal to 1. No row, or another value,
// means no warning.
bool TqzQueryService::CheckCompanyAccountWarn()
{
    const auto dataset = NewDataSet(QStringLiteral("P_CHECKCOMPANYACCOUNTWARN"));
    dataset->Open();
    const bool warned = !dataset->Eof() && dataset->FieldByName(QStringLiteral("ASUCCESSED")).AsInteger() == 1;
    dataset->Close();
    return warned;
}

// Sets ISCHECKED of one row to the flag given. Type 1 with id 50, for example, updates BILLDETAIL
// where ID_ is 50. An id without a row changes nothing, and this is not reported.
void TqzQueryService::SetCheckedFlag(qint32 AFlag, qint64 AObjectId, qint32 AObjectType)
{
    RunInTransaction(
        [&] {
            // Has to come before the statement is built, since the type indexes kCheckedTables.
            // Types 0 to 2 are accepted.
            if (AObjectType < 0 || AObjectType >= qint32(std::size(kCheckedTables)))
                throw EqzError(QStringLiteral("对账对象类型%1不存在").arg(AObjectType));
            TIBCQuery update(Connection());
            // A table name can't be a bound parameter, so it is put into the text from the fixed
            // list; the flag and the id are bound.
            update.SetSQL(QStringLiteral("UPDATE %1 SET ISCHECKED = :FLAG WHERE ID_ = :ID")
                              .arg(QLatin1String(kCheckedTables[AObjectType])));
            update.ParamByName(QStringLiteral("FLAG")).SetAsInteger(AFlag);
            update.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AObjectId);
            update.ExecSQL();
        },
        QStringLiteral("设置对账错误!"));
}

// Passes the plan and the flag to the procedure unchanged and streams the rows it answers.
ROBinary TqzQueryService::GetPusMoneyhPlanUsedInfo(qint64 APlanId, qint32 AFlag)
{
    return ReadDataSet(QStringLiteral("P_PUSMONEYHPLANUSEDINFO"), [&](TDADataset &dataset) {
        dataset.ParamByName(QStringLiteral("APLANID")).SetValue(idValue(APlanId));
        dataset.ParamByName(QStringLiteral("AFLAG")).SetValue(AFlag);
    });
}

// --- repair and reminders ----------------------------------------------------------------

void TqzQueryService::ApplyRepairControls(const RepairControls *ARepairControls)
{
    if (!ARepairControls)
        throw EqzError(QStringLiteral("没有维修控制信息！"));
    const RepairControls &c = *ARepairControls;
    RunInTransaction([&] {
        TDACommand command(Connection(), Schema()->CommandByName(QStringLiteral("P_REPAIRCONTROLS")));
        // Pairs of parameter name and value. A new field needs an entry here and a parameter in
        // the schema's command. The names are lookup keys, so an unusual spelling such as
        // REPAIRINDETIALIDLISTS may be changed only together with the schema. SESSIONID is
        // generated on the server and is not part of the client's record.
        const QList<std::pair<const char *, QVariant>> values = {
            {"SESSIONID", idValue(GenSessionId())},
            {"REPAIRINDETIALIDLISTS", c.REPAIRINDETIALIDLISTS},
            {"CONTROLTYPE", c.CONTROLTYPE},
            {"MODIFYREPAIRMAN", c.MODIFYREPAIRMAN},
            {"REPAIRMANID", idValue(c.REPAIRMANID)},
            {"MODIFYEMERGENCY", c.MODIFYEMERGENCY},
            {"EMERGENCY", c.EMERGENCY},
            {"COMPLETELIMIT", c.COMPLETELIMIT},
            {"REPAIRSTARTDATE", QVariant(c.RepairStartDate.toDateTime())},
            {"LIMITDAYS", c.LIMITDAYS},
            {"PREDAYS", c.PREDAYS},
            {"STOPED", c.STOPED},
            {"STOPWHY", c.STOPWHY},
            {"FBDATE", QVariant(c.FBDATE.toDateTime())},
            {"FBOPERATORID", idValue(c.FBOPERATORID)},
            {"FBTYPE", c.FBType},
            {"LINKMAN", c.LINKMAN},
            {"LINKTEL", c.LINKTEL},
            {"LINKADDR", c.LINKADDR},
            {"LINKEMAIL", c.LINKEMAIL},
            {"SATISFACTION", c.SATISFACTION},
            {"FEEDBACK", c.FEEDBACK},
        };
        for (const auto &[name, value] : values)
            command.ParamByName(QLatin1String(name)).SetValue(value);
        command.Execute();
    });
}

// Streams the feedback rows of one repair line. Changes to this dataset come back as deltas of the
// same name, which DoBeforeProcessDeltas checks.
ROBinary TqzQueryService::GetFeedBackHistory(qint64 ARepairInDetailId)
{
    return ReadDataSet(QStringLiteral("P_GETFEEDBACKHISTORY"), [&](TDADataset &dataset) {
        dataset.ParamByName(QStringLiteral("REPAIRINDETAILID")).SetValue(idValue(ARepairInDetailId));
    });
}

// Runs before deltas are applied and lets the feedback history be changed only by deleting visit
// records, that is REPAIRCONTROL rows with CONTROLTYPE 2. If a delta deletes one such row and one
// of type 1, the second raises an error and the base class is not reached. Deltas of other names
// pass to it unchecked here.
void TqzQueryService::DoBeforeProcessDeltas(QList<TDADelta *> &deltas)
{
    for (const TDADelta *delta : std::as_const(deltas)) {
        if (delta->LogicalName().compare(QStringLiteral("P_GETFEEDBACKHISTORY"), Qt::CaseInsensitive) != 0)
            continue;
        // One query serves all rows of the delta. It is closed before each new id is bound, so
        // that the next Open runs it again.
        TIBCQuery visit(Connection());
        visit.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM REPAIRCONTROL WHERE ID_ = :ID AND CONTROLTYPE = 2"));
        for (int i = 0; i < delta->Count(); ++i) {
            // Starts as false, so inserts and updates are refused without a look at the database.
            bool isVisit = false;
            if (delta->Change(i).ChangeType == TDAChangeType::Delete) {
                visit.Close();
                // A deleted row is identified by its old values. The type is then read from the
                // table, not taken from the delta, so the client can't decide it.
                visit.ParamByName(QStringLiteral("ID")).SetAsLargeInt(delta->OldValue(i, QStringLiteral("ID_")).toLongLong());
                visit.Open();
                // COUNT always yields one row, so no end-of-data test is needed; an id that no
                // longer exists counts 0 and is refused.
                isVisit = visit.FieldByName(QStringLiteral("N")).AsInteger() > 0;
            }
            if (!isVisit)
                throw EqzError(QStringLiteral("只能删除回访记录！"));
        }
    }
    TqzSuperService::DoBeforeProcessDeltas(deltas);
}

// The shop comes from the session, not from the caller as in CheckPartnerAccountWarn, so a client
// gets the figure of its own shop only.
qint32 TqzQueryService::CheckRepairUnCompleteWarn()
{
    const auto dataset = NewDataSet(QStringLiteral("P_REPORT_REPAIRUNCOMPLETEWARN"));
    dataset->ParamByName(QStringLiteral("SHOPID")).SetValue(idValue(SessionObject()->GetShopId()));
    return RowCount(*dataset);
}

// Reads the current control state of a repair line into a new record the caller owns. If the
// procedure returns no row, the record comes back with its default values, never as null.
std::unique_ptr<RepairControls> TqzQueryService::LoadRepairControlInfo(qint64 ARepairInDetailId)
{
    const auto row = NewDataSet(QStringLiteral("P_REPAIR_LOADCONTROLINFO"));
    row->ParamByName(QStringLiteral("AREPAIRINDETAILID")).SetValue(idValue(ARepairInDetailId));
    auto controls = std::make_unique<RepairControls>();
    row->Open();
    if (!row->Eof()) {
        // The explicit return type keeps this a reference to the field; plain auto would return a
        // copy.
        const auto field = [&](const char *name) -> const TDAField & { return row->FieldByName(QLatin1String(name)); };
        if (!field("COMPLETELIMIT").IsNull())
            controls->REPAIRINDETIALIDLISTS = QStringLiteral("0");
        if (!field("STOPED").IsNull())
            controls->REPAIRINDETIALIDLISTS = QStringLiteral("01");
        controls->REPAIRMANID = field("REPAIRMANID").AsLargeInt();
        controls->COMPLETELIMIT = field("COMPLETELIMIT").AsInteger();
        // The date is taken over only when there is one; otherwise the record keeps its default
        // start date.
        if (!field("REPAIRSTARTDATE").IsNull())
            controls->RepairStartDate = RODateTime::fromDateTime(field("REPAIRSTARTDATE").AsDateTime());
        controls->LIMITDAYS = field("LIMITDAYS").AsFloat();
        controls->PREDAYS = field("PREDAYS").AsFloat();
        controls->STOPED = field("STOPED").AsInteger();
        controls->STOPWHY = field("STOPWHY").AsString();
        controls->EMERGENCY = field("EMERGENCY").AsInteger();
    }
    row->Close();
    return controls;
}

// Counts the goods in one of two states for the session's shop: type 0 counts those with status
// "报警", any other value those with "过期".
qint32 TqzQueryService::CheckGoodsOverDateWarn(qint32 WarnType)
{
    // The statement is written here and not taken from the schema. It selects a constant because
    // only the number of rows is needed.
    TDADataset dataset(Connection(),
                       QStringLiteral("SELECT 1 FROM P_REPORT_GOODSOVERDATE(:ASESSIONID, :ASHOPID, 0, NULL) "
                                      "WHERE STATUS = :STATUS"));
    dataset.ParamByName(QStringLiteral("ASESSIONID")).SetValue(idValue(GenSessionId()));
    dataset.ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(SessionObject()->GetShopId()));
    // These texts must equal the status the procedure writes, character for character; otherwise
    // the count is silently 0.
    dataset.ParamByName(QStringLiteral("STATUS")).SetValue(WarnType == 0 ? QStringLiteral("报警") : QStringLiteral("过期"));
    return RowCount(dataset);
}

// The number is the value of ACOUNT in the first row, not the number of rows, so RowCount would be
// wrong here. No row gives 0.
qint32 TqzQueryService::GetTipBillCount(qint32 ATipType)
{
    const auto dataset = NewDataSet(QStringLiteral("P_BILLCOUNTTIP"));
    dataset->ParamByName(QStringLiteral("ATIPTYPE")).SetValue(ATipType);
    dataset->ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(SessionObject()->GetShopId()));
    dataset->Open();
    const qint32 count = dataset->Eof() ? 0 : dataset->FieldByName(QStringLiteral("ACOUNT")).AsInteger();
    dataset->Close();
    return count;
}
