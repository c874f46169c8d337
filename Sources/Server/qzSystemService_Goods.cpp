// Stock limits, the goods lists of the price manager and the bar-code list,
// commission (push-money) plans and price protections. Plans and
// protections are edited on the client and saved as deltas; the database
// checks a plan before its save commits.

#include "qzSystemService_Impl.h"

#include "qzExceptions.h"
#include "qzSessions.h"

#include "DADataset.h"
#include "IBCQuery.h"

namespace {

using Op = TDAWhereOperator;

// What P_VALIDATEPUSHMONEYPLAN's flag says, with the goods or employee it
// names; empty for a valid plan.
QString pushMoneyPlanProblem(int flag, const QString &objectName)
{
    // FLAG picks the text and objectName fills its %1: flag 2 with goods "X" names X as already
    // using the plan. Flag 1 concerns the plan's own ranges, so it names no object.
    switch (flag) {
    case 1: return QStringLiteral("上下限区间不连续或出现交叉, 请检查!");
    case 2: return QStringLiteral("商品“%1”已使用了此方案，提成类别不能改为职员方式!").arg(objectName);
    case 3: return QStringLiteral("商品“%1”已使用了此方案，且与此商品使用的其它方案的起止日期有重叠!").arg(objectName);
    case 4: return QStringLiteral("职员“%1”已使用了此方案，提成类别不能改为商品方式!").arg(objectName);
    case 5: return QStringLiteral("职员“%1”已使用了此方案，且与此职员使用的其它方案的起止日期有重叠!").arg(objectName);
    // Any flag outside 1 to 5 gives the empty text, which SavePushMoneyPlan takes as no objection.
    // A new flag in the procedure needs its own case here, or its refusal passes unnoticed.
    default: return QString();
    }
}

// The same dataset names that GetPushMoneyPlan streams, head before detail. Keep the two in step,
// so that what a client loads can also be saved.
const QStringList kPlanDeltas = {QStringLiteral("PushMoneyPlan"), QStringLiteral("PushMoneyPlanDetail")};
const QStringList kProtectDeltas = {QStringLiteral("PriceProtect"), QStringLiteral("PriceProtectDetail")};

} // namespace

// Lists one storehouse's stock limits, either by goods class or by search text. The prefixes A and
// G are aliases in the dataset's own SQL, so a change of that statement must keep them.
ROBinary TqzSystemService::GetStockLimitGoods(qint64 AStoreHouseId, qint64 AGoodsClassId, const QString &AQueryStr)
{
    return ReadDataSet(QStringLiteral("StockLimit"), [&](TDADataset &ds) {
        TDAWhere &where = ds.Where();
        where.AddCondition(QStringLiteral("A.STOREHOUSE_ID"), Op::Equal, IdValue(AStoreHouseId));
        // Without a search text the class alone narrows the list, and goods no longer in use are
        // not filtered out here.
        if (AQueryStr.isEmpty()) {
            where.AddCondition(QStringLiteral("A.GOODSCLASS_ID"), Op::Equal, IdValue(AGoodsClassId));
            return;
        }
        // A search ignores the class and passes over goods no longer in use;
        // the text is a bound value, matched in any case.
        where.AddText(QStringLiteral("COALESCE(G.STOPED, 0) = 0"));
        where.OpenBracket();
        // Only the first column joins with And, the other five with Or. For "ab" the bracket
        // reads: name contains "ab", or PY_ does, and so on to SPECIAL. With And throughout, a row
        // would have to match in all six columns.
        bool first = true;
        for (const char *column : {"G.NAME_", "G.PY_", "G.CODE_", "G.BARCODE", "G.UNIT", "G.SPECIAL"}) {
            where.AddCondition(QLatin1String(column), Op::Containing, AQueryStr,
                               first ? TDAWhereJoin::And : TDAWhereJoin::Or);
            first = false;
        }
        where.CloseBracket();
    });
}

// Chooses between two datasets instead of building a condition: the one for an empty text takes
// the class, the other takes the text and has no class parameter, so a search disregards
// AGoodsClassId.
ROBinary TqzSystemService::FillStockLimitGoods(qint64 AStoreHouseId, qint64 AGoodsClassId, const QString &AQueryStr)
{
    if (AQueryStr.isEmpty()) {
        return ReadDataSet(QStringLiteral("STOCKLIMITGOODSFROMGOODSINFO"), [&](TDADataset &ds) {
            ds.ParamByName(QStringLiteral("GOODSCLASSID")).SetValue(IdValue(AGoodsClassId));
            ds.ParamByName(QStringLiteral("STOREHOUSEID")).SetValue(IdValue(AStoreHouseId));
        });
    }
    return ReadDataSet(QStringLiteral("STOCKLIMITGOODSFROMGOODSBYQUERYANY"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("QUERYSTR")).SetValue(AQueryStr);
        ds.ParamByName(QStringLiteral("STOREHOUSEID")).SetValue(IdValue(AStoreHouseId));
    });
}

ROBinary TqzSystemService::GetGoodsForPriceManager(qint64 AGoodsClassId, const QString &AQueryStr, bool ALineMode,
                                                   bool AOnlyBaseGoods)
{
    return ReadDataSet(QStringLiteral("P_GetGoods"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("AGOODSCLASS_ID")).SetValue(IdValue(AGoodsClassId));
        // An empty text goes in as null, not as an empty string, so the statement can tell "no
        // search" by a null test.
        ds.ParamByName(QStringLiteral("QUERYSTR")).SetValue(AQueryStr.isEmpty() ? QVariant() : QVariant(AQueryStr));
        ds.ParamByName(QStringLiteral("ASESSIONID")).SetValue(IdValue(GenSessionId()));
        ds.ParamByName(QStringLiteral("LINEMODE")).SetValue(ALineMode ? 1 : 0);
        ds.ParamByName(QStringLiteral("ONLYBASEGOODS")).SetValue(AOnlyBaseGoods ? 1 : 0);
    });
}

// The bar-code list is the price manager's list, so a change to that query changes both.
ROBinary TqzSystemService::GetGoodsBarCodes(qint64 AGoodsClassId, const QString &AQueryStr, bool ALineMode,
                                            bool AOnlyBaseGoods)
{
    return GetGoodsForPriceManager(AGoodsClassId, AQueryStr, ALineMode, AOnlyBaseGoods);
}

// Streams the plan's row and its detail rows together. The unnamed array argument is ignored: both
// datasets are always sent.
ROBinary TqzSystemService::GetPushMoneyPlan(qint64 APlanId, const StringArray *)
{
    const auto plan = NewDataSet(QStringLiteral("PushMoneyPlan"));
    plan->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(APlanId));
    const auto details = NewDataSet(QStringLiteral("PushMoneyPlanDetail"));
    details->Where().AddCondition(QStringLiteral("PLANID"), Op::Equal, IdValue(APlanId));
    return StreamDataSets({plan.get(), details.get()});
}

void TqzSystemService::DeletePushMoneyPlan(qint64 APlanId)
{
    // The plan's ranges and assignments go with it (the tables' cascades).
    DeleteHeadRow(QStringLiteral("DELETE FROM PUSHMONEYPLAN WHERE ID_ = :ID"), APlanId);
}

void TqzSystemService::DeletePriceProtect(qint64 AId)
{
    DeleteHeadRow(QStringLiteral("DELETE FROM PRICEPROTECT WHERE ID_ = :ID"), AId);
}

// Shared by the plan and price protection deletes. The statement must call its parameter ID, and
// an id that matches no row deletes nothing and raises no error.
void TqzSystemService::DeleteHeadRow(const QString &sql, qint64 id)
{
    RunInTransaction([&] {
        TIBCQuery remove(Connection());
        remove.SetSQL(sql);
        remove.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
        remove.ExecSQL();
    });
}

void TqzSystemService::SavePushMoneyPlan(qint64 APlanId, const ROBinary &ADeltas)
{
    // The check runs inside the save's transaction: a plan it refuses is
    // rolled back whole.
    ApplyDeltas(ADeltas, kPlanDeltas, {.then = [&] {
                    // The zeros leave the goods and employee parameters null, so the check is
                    // asked about the plan alone.
                    const QString problem = ValidatePushMoneyPlan(APlanId, 0, 0);
                    // Throwing is what stops the commit; the text becomes the error's message.
                    if (!problem.isEmpty())
                        throw EqzError(problem);
                }});
}

bool TqzSystemService::CheckPushMoneyPlanUsed(qint64 AId, qint32 AType)
{
    // Kinds 0 and 1 are commissions on goods, the others on employees.
    const auto uses = NewDataSet(AType == 0 || AType == 1 ? QStringLiteral("GoodsPushMoneyPlan")
                                                          : QStringLiteral("EmployeePushMoneyPlan"));
    // Finding one row settles the question, so nothing is counted. AType 2, for example, looks in
    // EmployeePushMoneyPlan.
    uses->Where().AddCondition(QStringLiteral("PLANID"), Op::Equal, IdValue(AId));
    uses->Open();
    return !uses->Eof();
}

// Returns the text of the first row's objection, or an empty string when there is none; it does
// not throw, so the caller decides what a refusal means.
QString TqzSystemService::ValidatePushMoneyPlan(qint64 APlanId, qint64 AGoodsId, qint64 AEmployeeId)
{
    const auto check = NewDataSet(QStringLiteral("P_VALIDATEPUSHMONEYPLAN"));
    // An id of 0 or below is no id: the parameter stays unset (null).
    const std::pair<const char *, qint64> ids[] = {{"APLANID", APlanId}, {"AGOODSID", AGoodsId},
                                                   {"AEMPLOYEEID", AEmployeeId}};
    // For the ids 12, 0, 0 only APLANID is set.
    for (const auto &[name, id] : ids) {
        if (id > 0)
            check->ParamByName(QLatin1String(name)).SetValue(IdValue(id));
    }
    check->Open();
    // No row at all counts as a valid plan.
    if (check->Eof())
        return QString();
    return pushMoneyPlanProblem(check->FieldByName(QStringLiteral("FLAG")).AsInteger(),
                                check->FieldByName(QStringLiteral("OBJECTNAME")).AsString());
}

ROBinary TqzSystemService::GetPriceProtect(qint64 APriceProtectId, const StringArray *)
{
    const auto protect = NewDataSet(QStringLiteral("PriceProtect"));
    protect->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(APriceProtectId));
    const auto details = NewDataSet(QStringLiteral("PriceProtectDetail"));
    details->Where().AddCondition(QStringLiteral("A.PRICEPROTECTID"), Op::Equal, IdValue(APriceProtectId));
    return StreamDataSets({protect.get(), details.get()});
}

// The id is not used: what gets written is determined by the deltas alone. Unlike
// SavePushMoneyPlan, no check is passed along to run before the commit.
void TqzSystemService::SavePriceProtect(qint64, const ROBinary &ADeltas)
{
    ApplyDeltas(ADeltas, kProtectDeltas);
}
