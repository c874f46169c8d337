/*
 * Reads, saves and deletes promotions and answers which goods are under one. Reads bind ids and
 * moments into the schema's datasets or stored procedures and return their rows as one stream. A
 * save passes the client's deltas through the authorities of TqzDeltaGuard, extended here with a
 * rule for the operator, and then fills in the operator of new promotions that came without one.
 * Deleting and the promotion check run in a transaction of their own.
 */
#include "qzPromotionService_Impl.h"

#include "qzGuardedActions.h"

#include "fServerDataModule.h"
#include "qzIdValue.h"
#include "qzLibrary_qzPromotionService_Invk.h"
#include "qzServiceRegistration.h"

#include "DADataset.h"
#include "DADelta.h"
#include "DATypes.h"
#include "IBCQuery.h"

#include <QtCore/QSet>

#include <optional>

namespace {

const std::unique_ptr<TROClassFactory> kPromotionServiceFactory = qzServiceRegistration::PooledBusinessService<TqzPromotionService>(
    QStringLiteral("qzPromotionService"), TqzPromotionService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// A client's moment to the second, as promotions' creation times are
// compared.
QDateTime toSecond(RODateTime value)
{
    QDateTime moment = value.toDateTime();
    moment.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return moment;
}

// The order in which a promotion's tables are saved: the head before the
// lists that name it.
const QStringList kPromotionDeltas = {QStringLiteral("PROMOTION"), QStringLiteral("PROMOTIONWITHPARTNER"),
                                      QStringLiteral("PROMOTIONWITHSTOREHOUSE"),
                                      QStringLiteral("PROMOTIONWITHGOODS")};

} // namespace

TqzPromotionService::TqzPromotionService()
{
    SetSchema(ClassSchema<TqzPromotionService>(QStringLiteral(":/qzServer/Schemas/qzPromotionService.xml"),
                                               ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzPromotionService::~TqzPromotionService() = default;

ROBinary TqzPromotionService::GetPromotion(qint64 APromotionId, const StringArray *)
{
    // A negative id is answered with an empty binary and no query. An id from 0 up that matches
    // nothing still gets the four datasets, only without rows.
    if (APromotionId < 0)
        return ROBinary();
    const auto head = NewDataSet(QStringLiteral("PROMOTION"));
    head->Where().AddCondition(QStringLiteral("P.ID_"), Op::Equal, idValue(APromotionId));
    const auto goods = NewDataSet(QStringLiteral("PROMOTIONWITHGOODS"));
    const auto partners = NewDataSet(QStringLiteral("PROMOTIONWITHPARTNER"));
    const auto storeHouses = NewDataSet(QStringLiteral("PROMOTIONWITHSTOREHOUSE"));
    // The three lists carry the promotion's id in the same column, so one condition serves them
    // all; the head is found by its own key, P.ID_.
    for (TDADataset *list : {goods.get(), partners.get(), storeHouses.get()})
        list->Where().AddCondition(QStringLiteral("PROMOTIONID"), Op::Equal, idValue(APromotionId));
    // The stream holds the head, goods, partners and store houses in this order, which is not the
    // saving order of kPromotionDeltas. Changing one does not call for changing the other.
    return StreamDataSets({head.get(), goods.get(), partners.get(), storeHouses.get()});
}

ROBinary TqzPromotionService::GetPromotionGoods(qint64 APromotionId)
{
    return ReadDataSet(QStringLiteral("P_GETPROMOTIONGOODS"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("APROMOTIONID")).SetValue(idValue(APromotionId));
    });
}

void TqzPromotionService::SavePromotion(qint64, const ROBinary &ADataSetDeltas)
{
    // The promotions' tables are the service's to write, for the
    // administrator and the holders of the permit of promotions. The
    // operator of a promotion is who made it: the session's user for a
    // new one (taken when it names none), kept by every change.
    const qint64 user = SessionUserId();
    const QString operatorField = QStringLiteral("OPERATOR");
    // The check below captures this list and operatorField by reference, so both must outlive the
    // ApplyDeltas call. The check fills the list while the deltas are examined, and the closing
    // step reads it.
    QList<qint64> unnamed; // new promotions whose delta has no operator
    TqzDeltaAuthorities authorities = TqzDeltaGuard::PromotionAuthorities(Connection(), user);
    // The loop goes by reference because it replaces the check inside the list that is later
    // handed to ApplyDeltas; with a copy the added rule would be lost.
    for (TqzDeltaAuthority &authority : authorities) {
        if (authority.Table != QLatin1String("PROMOTION"))
            continue;
        // The authority's own check is copied into the new one and runs first, so the operator
        // rule adds to it and does not replace it. If it raises, none of the rows below are looked
        // at.
        authority.Check = [check = authority.Check, &operatorField, &unnamed, user](TDADelta &delta) {
            check(delta);
            // Whether the operator is named is a property of the whole delta, not of a row: either
            // all its changes carry the field or none do.
            const bool named = delta.HasField(operatorField);
            for (int i = 0; i < delta.Count(); ++i) {
                // Without the field only inserts need care, since an update or delete cannot alter
                // an operator it does not mention. A delta that inserts promotion 12 and updates
                // promotion 9 leaves just 12 in the list.
                if (!named) {
                    if (delta.Change(i).ChangeType == TDAChangeType::Insert)
                        unnamed << delta.NewValue(i, QStringLiteral("ID_")).toLongLong();
                    continue;
                }
                TqzDeltaGuard::KeepMaker(delta, i, operatorField, user,
                                         QStringLiteral("促销的操作员只能是当前登录的用户，保存后不能修改！"));
            }
        };
    }
    // The operator is filled in by the closing step because the UPDATE can only find the new rows
    // after their inserts have been applied.
    ApplyDeltas(ADataSetDeltas, kPromotionDeltas,
                {.then =
                     [&] {
                         TIBCQuery name(Connection());
                         name.SetSQL(QStringLiteral("UPDATE PROMOTION SET OPERATOR = :USERID WHERE ID_ = :ID"));
                         // One query serves all the ids with its parameters bound anew each time;
                         // when every new promotion named its operator, nothing is executed.
                         for (const qint64 id : unnamed) {
                             name.ParamByName(QStringLiteral("USERID")).SetAsLargeInt(user);
                             name.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
                             name.ExecSQL();
                         }
                     },
                 .authorities = authorities});
}

ROBinary TqzPromotionService::GetPromotions(RODateTime AStartDate, RODateTime AEndDate, qint64 AGoodsId,
                                            qint64 AStorehouseId, qint64 APartnerId, qint64)
{
    // The promotions whose lists hold the goods, store house and partner
    // asked for (each only when asked), found with bound values first.
    std::optional<QSet<qint64>> chosen;
    // A negative id means the filter was not asked for and leaves the set untouched, while 0 is
    // looked up like any other id. Afterwards a missing set means no filter at all, and an empty
    // one means that filters were asked for and nothing met them.
    const auto holding = [&](const char *table, const char *column, qint64 id) {
        if (id < 0)
            return;
        TIBCQuery query(Connection());
        // Table and column are put into the text because names cannot be bound; they come only
        // from the literals of the three calls below. The id, which the client sends, is bound.
        query.SetSQL(QStringLiteral("SELECT DISTINCT PROMOTIONID FROM %1 WHERE %2 = :ID")
                         .arg(QLatin1String(table), QLatin1String(column)));
        query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
        QSet<qint64> ids;
        for (query.Open(); !query.Eof(); query.Next())
            ids.insert(query.Field(0).AsLargeInt());
        // The first filter sets the ids and each later one narrows them: goods in promotions 3, 5
        // and 8 and a store house in 5, 8 and 9 leave 5 and 8.
        if (chosen)
            chosen->intersect(ids);
        else
            chosen = ids;
    };
    holding("PROMOTIONWITHGOODS", "GOODSID", AGoodsId);
    holding("PROMOTIONWITHSTOREHOUSE", "STOREHOUSEID", AStorehouseId);
    holding("PROMOTIONWITHPARTNER", "PARTNERID", APartnerId);

    return ReadDataSet(QStringLiteral("PROMOTION"), [&](TDADataset &ds) {
        // The creation time is compared with the two moments taken to the
        // second.
        ds.Where()
            .AddCondition(QStringLiteral("P.CD_"), Op::GreaterOrEqual, toSecond(AStartDate))
            .AddCondition(QStringLiteral("P.CD_"), Op::LessOrEqual, toSecond(AEndDate));
        // The two cases must stay apart: without a set only the dates limit the answer, with an
        // empty set no promotion may come back.
        if (chosen) {
            if (chosen->isEmpty()) {
                // An In over an empty list is not valid SQL, so a condition that a key does not
                // meet stands in for it. The client still gets the dataset with its fields, only
                // without rows.
                ds.Where().AddCondition(QStringLiteral("P.ID_"), Op::IsNull);
            } else {
                QVariantList ids;
                for (qint64 id : *chosen)
                    ids << idValue(id);
                ds.Where().AddCondition(QStringLiteral("P.ID_"), Op::In, ids);
            }
        }
    });
}

std::unique_ptr<PromotionGoods> TqzPromotionService::GetGoodsPromotion(RODateTime, qint64, qint64, qint64, qint64)
{
    return std::make_unique<PromotionGoods>();
}

void TqzPromotionService::DeletePromotion(qint64 APromotionId)
{
    // The permit is asked for before the transaction begins, so a refusal has touched nothing in
    // the database.
    RequirePermit(qzGuardedActions::DeletePromotion);
    // The lists go with the head (the profile's keys cascade).
    RunInTransaction([&] {
        TIBCQuery remove(Connection());
        remove.SetSQL(QStringLiteral("DELETE FROM PROMOTION WHERE ID_ = :ID"));
        remove.ParamByName(QStringLiteral("ID")).SetAsLargeInt(APromotionId);
        // An id that no longer exists removes no row and is not reported as an error.
        remove.ExecSQL();
    });
}

ROBinary TqzPromotionService::QueryPromotionGoods(qint64 AGoodsId, qint64 AStorehouseId, qint64 APartnerId,
                                                  qint64 AShopId, qint32 APromotionType)
{
    return ReadDataSet(QStringLiteral("P_QUERYPROMOTIONGOODS"), [&](TDADataset &ds) {
        ds.ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(AShopId));
        ds.ParamByName(QStringLiteral("ASTOREHOUSEID")).SetValue(idValue(AStorehouseId));
        ds.ParamByName(QStringLiteral("APARTNERID")).SetValue(idValue(APartnerId));
        // This procedure calls its goods parameter AGOODSID_IN, where the one behind
        // IsGoodsInPromotion uses AGOODSID; each name has to match its own procedure.
        ds.ParamByName(QStringLiteral("AGOODSID_IN")).SetValue(idValue(AGoodsId));
        ds.ParamByName(QStringLiteral("APROMOTIONTYPE")).SetValue(APromotionType);
    });
}

bool TqzPromotionService::IsGoodsInPromotion(qint64 AShopId, qint64 AGoodsId, qint64 AStorehouseId,
                                             qint64 APartnerId, qint32 APromotionType, qint64 &APromotionId,
                                             QString &APromotionName)
{
    const auto check = NewDataSet(QStringLiteral("P_GOODS_INPROMOTION"));
    check->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(AGoodsId));
    check->ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(AShopId));
    check->ParamByName(QStringLiteral("ASTOREHOUSEID")).SetValue(idValue(AStorehouseId));
    check->ParamByName(QStringLiteral("APARTNERID")).SetValue(idValue(APartnerId));
    check->ParamByName(QStringLiteral("APROMOTIONTYPE")).SetValue(APromotionType);
    check->Open();
    // The end of the rows is tested first, as the flag can only be read from a row. Any flag other
    // than 1 also counts as no promotion, and in both cases APromotionId and APromotionName keep
    // what the caller had in them.
    if (check->Eof() || check->FieldByName(QStringLiteral("AINPROMOTION")).AsInteger() != 1)
        return false;
    APromotionId = check->FieldByName(QStringLiteral("APROMOTIONID")).AsLargeInt();
    APromotionName = check->FieldByName(QStringLiteral("APROMOTIONNAME")).AsString();
    return true;
}

ROBinary TqzPromotionService::GoodsPromotionCheck(qint64 ASessionId, qint32 APromotionType, RODateTime ABeginDate,
                                                  RODateTime AEndDate)
{
    // The procedure removes the id set once its rows are read: the rows are
    // read and the removal committed together.
    ROBinary answer;
    // The answer is declared outside so that it outlives the transaction's body. ReadDataSet
    // returns the finished binary, so all the rows have been fetched before the transaction ends,
    // and the client receives them only once it has ended without raising.
    RunInTransaction([&] {
        answer = ReadDataSet(QStringLiteral("P_PROMOTION_CHECK"), [&](TDADataset &ds) {
            ds.ParamByName(QStringLiteral("ASESSIONID")).SetValue(idValue(ASessionId));
            ds.ParamByName(QStringLiteral("APROMOTIONTYPE")).SetValue(APromotionType);
            ds.ParamByName(QStringLiteral("ABEGINDATE")).SetValue(ABeginDate.toDateTime());
            ds.ParamByName(QStringLiteral("AENDDATE")).SetValue(AEndDate.toDateTime());
        });
    });
    return answer;
}
