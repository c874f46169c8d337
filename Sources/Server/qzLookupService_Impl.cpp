/*
 * Answers the clients' list and goods queries: each call takes a dataset of the service's schema,
 * binds its parameters, adds its conditions and streams the rows back as one binary. Names sent by
 * a client go through NewClientDataSet, while the names fixed in the code go through NewDataSet.
 * NewLookupDataSet stands between the client's name and GetLookups or GetLookupByLogicalName and
 * adds the permit conditions. The user and the shop come from the session, not from the call's
 * arguments, so the session has to be there before a method that needs them runs.
 */
#include "qzLookupService_Impl.h"

#include "fServerDataModule.h"
#include "qzClientLimits.h"
#include "qzLibrary_qzLookupService_Invk.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "qzExceptions.h"

#include "DADataset.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcLookup, "qz.server.lookup")

const std::unique_ptr<TROClassFactory> kLookupServiceFactory = qzServiceRegistration::PooledBusinessService<TqzLookupService>(
    QStringLiteral("qzLookupService"), TqzLookupService_Invoker::ServiceInfo());

const QString kPartner = QStringLiteral("Partner");
const QString kGoodsSelector = QStringLiteral("P_GOODSSELECTOR");

// Case is ignored because the name comes from the client: "pricenames" and "PriceNames" must both
// reach the permit condition in NewLookupDataSet, and any spelling of "Partner" must get its shop
// parameter in GetLookups.
bool isNamed(const QString &name, const QString &expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace

TqzLookupService::TqzLookupService()
{
    SetSchema(LookupSchema());
    // What the inherited data-access operations let clients do.
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

std::shared_ptr<const TDASchema> TqzLookupService::LookupSchema()
{
    return ClassSchema<TqzLookupService>(QStringLiteral(":/qzServer/Schemas/qzLookupService.xml"),
                                         ServerDataDictionary());
}

std::unique_ptr<TDADataset> TqzLookupService::NewLookupDataSet(const QString &logicalName)
{
    // The list the client names, read with the client user's rights.
    std::unique_ptr<TDADataset> dataset = NewClientDataSet(logicalName);
    // The administrator sees every price and discount kind, a user those he
    // is permitted. The id is the session's, a number.
    const qint64 userId = SessionObject()->UserId();
    // User 0 gets the list without a condition. For user 7 the price list keeps only the rows that
    // have a PRICEPERMIT row with USERID 7. The conditions refer to the outer table as PRICENAMES
    // or DISCNAMES, so the schema's statements must go on exposing the tables under those names,
    // not under an alias.
    if (userId != 0) {
        if (isNamed(logicalName, QStringLiteral("PriceNames")))
            dataset->Where().AddText(
                QStringLiteral("Exists(SELECT 1 FROM PRICEPERMIT WHERE PRICENAMES.ID_ = PRICEPERMIT.PRICEID "
                               "AND PRICEPERMIT.USERID = %1)")
                    .arg(userId));
        else if (isNamed(logicalName, QStringLiteral("DiscNames")))
            dataset->Where().AddText(
                QStringLiteral("Exists(SELECT 1 FROM DISCPERMIT WHERE DISCNAMES.ID_ = DISCPERMIT.DISCID "
                               "AND DISCPERMIT.USERID = %1)")
                    .arg(userId));
    }
    return dataset;
}

// The four public goods methods all end here and differ only in what they pass: a search by class
// sends an empty text, a search by text sends class id 0, and the base forms set onlyBaseGoods. A
// parameter added to the procedure therefore needs binding in this one place.
ROBinary TqzLookupService::GoodsSelector(qint64 classId, qint64 storeHouseId, bool barCodeFirst, bool onlyBaseGoods,
                                         const QString &queryText, qint64 angencyPartnerId, qint32 angencyType)
{
    std::unique_ptr<TDADataset> dataset = NewDataSet(kGoodsSelector);
    dataset->ParamByName(QStringLiteral("CLASSID")).SetValue(classId);
    dataset->ParamByName(QStringLiteral("STOREHOUSEID")).SetValue(storeHouseId);
    // The procedure takes its two switches as numbers, so true is bound as 1 and false as 0.
    dataset->ParamByName(QStringLiteral("ISBARCODEFIRST")).SetValue(barCodeFirst ? 1 : 0);
    dataset->ParamByName(QStringLiteral("ONLYBASEGOODS")).SetValue(onlyBaseGoods ? 1 : 0);
    // The search text is bound as it is: the procedure sees exactly the
    // text the client typed, quotes and all.
    dataset->ParamByName(QStringLiteral("QUERYSTR")).SetValue(queryText);
    dataset->ParamByName(QStringLiteral("ANGENCYPARTNERID")).SetValue(angencyPartnerId);
    dataset->ParamByName(QStringLiteral("ANGENCYTYPE")).SetValue(angencyType);
    return StreamDataSets({dataset.get()});
}

ROBinary TqzLookupService::GetGoodsByClassId(qint64 AClassId, qint64 AStoreHouseId, qint64 AAngencyPartnerId,
                                             qint32 AAngencyType)
{
    return GoodsSelector(AClassId, AStoreHouseId, false, false, QString(), AAngencyPartnerId, AAngencyType);
}

ROBinary TqzLookupService::GetGoodsByName(const QString &AGoodsName, bool AIsBarCodeFirst, qint64 AStoreHouseId,
                                          qint64 AAngencyPartnerId, qint32 AAngencyType)
{
    // Class id 0 accompanies a search text, here and in GetBaseGoodsByName; the class forms pass
    // the caller's id with an empty text instead.
    return GoodsSelector(0, AStoreHouseId, AIsBarCodeFirst, false, AGoodsName, AAngencyPartnerId, AAngencyType);
}

ROBinary TqzLookupService::GetBaseGoodsByName(const QString &AGoodsName, bool AIsBarCodeFirst, qint64 AStoreHouseId,
                                              qint64 AAngencyPartnerId, qint32 AAngencyType)
{
    return GoodsSelector(0, AStoreHouseId, AIsBarCodeFirst, true, AGoodsName, AAngencyPartnerId, AAngencyType);
}

ROBinary TqzLookupService::GetBaseGoodsByClassId(qint64 AClassId, qint64 AStoreHouseId, qint64 AAngencyPartnerId,
                                                 qint32 AAngencyType)
{
    return GoodsSelector(AClassId, AStoreHouseId, false, true, QString(), AAngencyPartnerId, AAngencyType);
}

ROBinary TqzLookupService::GetLookups(const StringArray *ADataSetNames, const StringArray *)
{
    // A null array counts as no names: the loop is skipped and the answer is a stream without
    // datasets, not an error.
    const int count = ADataSetNames ? ADataSetNames->Count() : 0;
    // The count is checked before the streamer is started or a dataset opened, so a refused call
    // has nothing to undo.
    qzClientLimits::RequireAtMost(count, qzClientLimits::MaxDatasetsAtOnce,
                                  QStringLiteral("一次最多只能读取%1个数据集！"));
    QByteArray stream;
    TDADataStreamer &streamer = DataStreamer();
    streamer.Initialize(stream, TDAStreamerInitialization::WriteAccess);
    try {
        for (int i = 0; i < count; ++i) {
            const QString name = ADataSetNames->Items(i);
            try {
                std::unique_ptr<TDADataset> dataset = NewLookupDataSet(name);
                // These two lists take the shop as a parameter, which has to be bound before
                // WriteDataset reads the rows.
                if (isNamed(name, kPartner) || isNamed(name, QStringLiteral("MaterialFlowCompany")))
                    dataset->ParamByName(QStringLiteral("ASHOPID")).SetValue(SessionObject()->GetShopId());
                streamer.WriteDataset(*dataset);
            } catch (const std::exception &e) {
                // The client hears which list failed; the log keeps why.
                qCWarning(lcLookup) << "GetLookups" << name << e.what();
                // Raised from inside the loop, this ends the whole call: when the third of five
                // names fails, the two datasets already written are discarded with the stream.
                throw EqzError(name);
            }
        }
    } catch (...) {
        // The streamer belongs to the service, while the byte array it writes to is local to this
        // call. It has to be finished with the array before the exception unwinds and destroys it.
        streamer.Finalize();
        throw;
    }
    // The streamer must be finalized before the bytes are copied into the answer, as the stream is
    // complete only then.
    streamer.Finalize();
    return ROBinary(stream);
}

ROBinary TqzLookupService::GetLookupIncremental(const QString &ALogicalName, RODateTime ALastUpdateTime)
{
    std::unique_ptr<TDADataset> dataset = NewClientDataSet(ALogicalName);
    // The schema's datasets spell the shop parameter in different ways; the first spelling found
    // is bound and the search stops. A dataset with none of them is read without a shop.
    for (const char *name : {"AShopId", "AShop_Id", "ShopId", "Shop_Id"}) {
        if (TDAParam *shop = dataset->FindParam(QString::fromLatin1(name))) {
            shop->SetValue(SessionObject()->GetShopId());
            break;
        }
    }
    // The comparison includes the moment itself, so a row stamped exactly at the client's last
    // update is sent again and not missed.
    if (dataset->FindField(QStringLiteral("MD_")))
        dataset->Where().AddCondition(QStringLiteral("MD_"), TDAWhereOperator::GreaterOrEqual,
                                      ALastUpdateTime.toDateTime());
    return StreamDataSets({dataset.get()});
}

ROBinary TqzLookupService::GetPartnerIncremental(RODateTime ALastUpdateTime)
{
    // To the second, as the time travels in the statement's text elsewhere.
    QDateTime since = ALastUpdateTime.toDateTime();
    // A time of 10:15:30.750 becomes 10:15:30.000. Moving the limit back can only repeat rows the
    // client already has, not skip any.
    since.setTime(QTime(since.time().hour(), since.time().minute(), since.time().second()));
    std::unique_ptr<TDADataset> dataset = NewDataSet(kPartner);
    // The balances of the session's shop: a posting changes them (and the
    // finance row's MD_), so the refresh after it brings the new figures.
    dataset->ParamByName(QStringLiteral("ASHOPID")).SetValue(SessionObject()->GetShopId());
    // The brackets hold the two alternatives together, so that the Or does not reach over any
    // other condition of the statement. Either a changed partner row or a changed finance row is
    // enough.
    dataset->Where()
        .OpenBracket()
        .AddCondition(QStringLiteral("A.MD_"), TDAWhereOperator::GreaterOrEqual, since)
        .AddCondition(QStringLiteral("B.FINANCE_MD"), TDAWhereOperator::GreaterOrEqual, since, TDAWhereJoin::Or)
        .CloseBracket();
    return StreamDataSets({dataset.get()});
}

ROBinary TqzLookupService::GetPartnerById(qint64 APartnerId)
{
    std::unique_ptr<TDADataset> dataset = NewDataSet(kPartner);
    dataset->ParamByName(QStringLiteral("ASHOPID")).SetValue(SessionObject()->GetShopId());
    dataset->Where().AddCondition(QStringLiteral("A.ID_"), TDAWhereOperator::Equal, APartnerId);
    return StreamDataSets({dataset.get()});
}

ROBinary TqzLookupService::GetLookupByLogicalName(const QString &ALogicalName)
{
    // Going through NewLookupDataSet keeps the permit conditions on price and discount kinds the
    // same here as in GetLookups.
    std::unique_ptr<TDADataset> dataset = NewLookupDataSet(ALogicalName);
    return StreamDataSets({dataset.get()});
}
