/*
 * Answers the client's goods reads by opening named datasets, narrowing them with conditions or
 * procedure parameters, and streaming the rows back in one binary. Where a list of texts or a
 * count is enough, it runs a plain query on the service's connection instead. Writes take two
 * routes: deltas sent by the client go through ApplyDeltas with the names of the datasets they may
 * hold, while direct statements run inside RunInTransaction with a TqzClientRights object in
 * place. The shop and the user come from the session unless an operation takes a shop as its
 * argument.
 */
#include "qzGoodsService_Impl.h"

#include "fServerDataModule.h"
#include "qzIdValue.h"
#include "qzPushMoneyPlanCheck.h"

#include "qzLibrary_qzGoodsService_Invk.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "qzExceptions.h"
#include "qzTypes.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

// A constant at namespace scope: the service is registered while the program's static objects are
// set up, without a call from elsewhere, and the factory lives as long as the program.
const std::unique_ptr<TROClassFactory> kGoodsServiceFactory = qzServiceRegistration::PooledBusinessService<TqzGoodsService>(
    QStringLiteral("qzGoodsService"), TqzGoodsService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// The deltas of a goods record, in the order they are applied: the goods
// row first, its units, then the rows that hang on them.
const QStringList kGoodsDeltas = {
    QStringLiteral("Goods"),         QStringLiteral("GoodsUnits"),         QStringLiteral("GoodsPrices"),
    QStringLiteral("GoodsDiscs"),    QStringLiteral("GoodsPushMoneyPlan"), QStringLiteral("GoodsBarCodes"),
    QStringLiteral("QSReport"),
};

// A value of a list of texts: dates without a time of day as the date
// alone, other times with the time; null as an empty item.
QString listItem(const TIBCField &field)
{
    // A null keeps its place in the list as an empty item, so the number of items still equals the
    // number of rows.
    if (field.IsNull())
        return QString();
    // A time of exactly midnight counts as having no time of day. A timestamp column that holds
    // plain dates therefore reads as dates, while a real midnight time in it loses its time part.
    if (field.DataType() == TIBCFieldType::TimeStamp || field.DataType() == TIBCFieldType::Date) {
        const QDateTime at = field.AsDateTime();
        return at.time() == QTime(0, 0) ? at.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return field.AsString();
}

// The first column of every row of the statement, joined by ";".
QString joinedColumn(TIBCConnection &connection, const QString &sql, const QList<std::pair<const char *, qint64>> &params)
{
    // Runs on the connection passed in, so it sees what that connection sees. Each name in params
    // must be a placeholder of the statement, and the values are bound as 64-bit integers before
    // the query opens.
    TIBCQuery query(connection);
    query.SetSQL(sql);
    for (const auto &[name, value] : params)
        query.ParamByName(QLatin1String(name)).SetAsLargeInt(value);
    QStringList items;
    // Rows keep the order of the statement, so sorting is up to its ORDER BY. No rows give an
    // empty text; the three rows null, A and B give ";A;B".
    for (query.Open(); !query.Eof(); query.Next())
        items << listItem(query.Field(0));
    return items.join(u';');
}

} // namespace

TqzGoodsService::TqzGoodsService()
{
    // The schema file compiled into the program, read once with the
    // server's data dictionary and shared by every instance of the pool.
    SetSchema(ClassSchema<TqzGoodsService>(QStringLiteral(":/qzServer/Schemas/qzGoodsService.xml"),
                                           ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzGoodsService::~TqzGoodsService() = default;

// --- reads ---------------------------------------------------------------------

ROBinary TqzGoodsService::GetGoodsPriceInfo(qint64 AGoodsid, qint64 AShopId)
{
    // The shop is the caller's argument here, unlike GetGoodsInfoById and GetAllGoodsPrices, which
    // take the session's shop. Prices of another shop can therefore be asked for.
    const auto ds = NewDataSet(QStringLiteral("PRICEANDDISCOUNTDICT"));
    ds->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsid))
        .AddCondition(QStringLiteral("SHOPID"), Op::Equal, idValue(AShopId));
    return StreamDataSets({ds.get()});
}

// Collects the whole goods record as seven datasets in one answer. The list of table names is left
// unnamed and is not used: the same seven datasets are sent whatever it holds. Prices, discounts
// and plans are limited to the session's shop; the goods row, units, bar codes and reports are
// not.
ROBinary TqzGoodsService::GetGoodsInfoById(qint64 AGoodsId, const StringArray *)
{
    const qint64 shopId = SessionObject()->GetShopId();

    const auto goods = NewDataSet(QStringLiteral("Goods"));
    // Matches the row's own id, so this gives the one goods row. The other units of the article
    // come from the GoodsUnits dataset below, which matches BASEGOODSID instead.
    goods->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(AGoodsId));

    const auto prices = NewDataSet(QStringLiteral("GoodsPrices"));
    // The prefixes A and B are table aliases inside the dataset's own SQL. They have to agree with
    // the schema file: renaming an alias there breaks the conditions here and in the plans and bar
    // codes below.
    prices->Where().AddCondition(QStringLiteral("B.BASEGOODSID"), Op::Equal, idValue(AGoodsId))
        .AddCondition(QStringLiteral("A.SHOPID"), Op::Equal, idValue(shopId));

    // The discounts of every unit of the article in the caller's shop.
    const auto discs = NewDataSet(QStringLiteral("GoodsDiscs"));
    // The parameter is declared by hand because it appears only in the condition text added below.
    // Without the declaration, :ABASEGOODSID would have no value when the dataset opens.
    discs->Params().Add(TDAParamDef{QStringLiteral("ABASEGOODSID"), TDADataType::LargeInt}).SetValue(idValue(AGoodsId));
    // Discount rows carry the id of a unit, not of the article, so the units are found through
    // GOODS. For article 10 with a further unit 11 whose BASEGOODSID is 10, the discounts stored
    // under 11 are included.
    discs->Where().AddCondition(QStringLiteral("SHOPID"), Op::Equal, idValue(shopId))
        .AddText(QStringLiteral("EXISTS (SELECT 1 FROM GOODS WHERE GOODSDISCS.GOODSID = GOODS.ID_ "
                                "AND GOODS.BASEGOODSID = :ABASEGOODSID)"));

    const auto units = NewDataSet(QStringLiteral("GoodsUnits"));
    units->Where().AddCondition(QStringLiteral("BASEGOODSID"), Op::Equal, idValue(AGoodsId));

    const auto plans = NewDataSet(QStringLiteral("GOODSPUSHMONEYPLAN"));
    // Plans are matched on the goods id itself, not through the base goods id as prices and bar
    // codes are.
    plans->Where().AddCondition(QStringLiteral("A.GOODSID"), Op::Equal, idValue(AGoodsId))
        .AddCondition(QStringLiteral("B.SHOPID"), Op::Equal, idValue(shopId));

    const auto barCodes = NewDataSet(QStringLiteral("GoodsBarCodes"));
    barCodes->Where().AddCondition(QStringLiteral("B.BASEGOODSID"), Op::Equal, idValue(AGoodsId));

    const auto reports = NewDataSet(QStringLiteral("QSReport"));
    reports->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsId));

    // The list holds plain pointers; the datasets stay owned by the local variables above, which
    // live until the answer has been built.
    return StreamDataSets({goods.get(), prices.get(), discs.get(), units.get(), plans.get(), barCodes.get(), reports.get()});
}

// Shared by GetPrePrices and GetPreDiscs, which differ only in the procedure. The name passed in
// must be a dataset of the schema that has the parameters AGOODSID, AUSERID and ASHOPID.
ROBinary TqzGoodsService::presets(const QString &procedure, qint64 goodsId)
{
    const auto ds = NewDataSet(procedure);
    ds->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(goodsId));
    // User and shop are read from the session and not from arguments, so a client chooses only the
    // goods and gets the presets that apply to its own login.
    ds->ParamByName(QStringLiteral("AUSERID")).SetValue(idValue(SessionObject()->UserId()));
    ds->ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(SessionObject()->GetShopId()));
    return StreamDataSets({ds.get()});
}

ROBinary TqzGoodsService::GetPrePrices(qint64 AGoodsId)
{
    return presets(QStringLiteral("P_GETPREPRICES"), AGoodsId);
}

ROBinary TqzGoodsService::GetPreDiscs(qint64 AGoodsId)
{
    return presets(QStringLiteral("P_GETPREDISCS"), AGoodsId);
}

ROBinary TqzGoodsService::GetAllGoodsPrices()
{
    const auto ds = NewDataSet(QStringLiteral("GOODSALLPRICES"));
    // The shop is the only condition, so the answer covers every goods the dataset holds for it
    // and grows with the shop's range.
    ds->Where().AddCondition(QStringLiteral("SHOPID"), Op::Equal, idValue(SessionObject()->GetShopId()));
    return StreamDataSets({ds.get()});
}

ROBinary TqzGoodsService::GetGoodsBatch(qint64 AGoodsId, qint64 AStorehouseId, bool AIncludeZeroQty)
{
    const auto ds = NewDataSet(QStringLiteral("STOCK_BATCH"));
    ds->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsId));
    // A storehouse id of 0 or below means all storehouses: the condition is then left out
    // altogether.
    if (AStorehouseId > 0)
        ds->Where().AddCondition(QStringLiteral("STOREHOUSE_ID"), Op::Equal, idValue(AStorehouseId));
    // The test is "greater than 0", so without AIncludeZeroQty batches with a negative quantity
    // are left out too, and with it both zero and negative ones appear.
    if (!AIncludeZeroQty)
        ds->Where().AddCondition(QStringLiteral("QTY"), Op::Greater, 0);
    return StreamDataSets({ds.get()});
}

ROBinary TqzGoodsService::GetGoodsPhoto(qint64 AGoodsId)
{
    const auto ds = NewDataSet(QStringLiteral("GOODSPHOTO"));
    ds->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsId));
    return StreamDataSets({ds.get()});
}

ROBinary TqzGoodsService::GetGoodsBatchForSelect(qint64 AGoodsId, qint64 AStorehouseId, RODateTime ADate)
{
    const auto ds = NewDataSet(QStringLiteral("P_BATCHSELECTOR"));
    ds->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(AGoodsId));
    // The storehouse id goes to the procedure as it is. The "0 or below means all" rule of
    // GetGoodsBatch is not applied here, so what such an id means is up to the procedure.
    ds->ParamByName(QStringLiteral("ASTOREHOUSEID")).SetValue(idValue(AStorehouseId));
    ds->ParamByName(QStringLiteral("ADATE")).SetValue(ADate.toDateTime());
    return StreamDataSets({ds.get()});
}

std::unique_ptr<GoodsInfo> TqzGoodsService::GetGoodsInfoBySeqCode(qint64 AGoodsId, const QString &ASeqCode)
{
    // The serial number is looked up first, together with the goods id, because the same code may
    // be asked for under different goods. If several rows match, the first one counts.
    const auto serial = NewDataSet(QStringLiteral("SEQUENCESTOCK"));
    serial->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsId))
        .AddCondition(QStringLiteral("SEQUENCECODE"), Op::Equal, ASeqCode);
    serial->Open();
    // A null answer means that the serial number is not in this stock table for the goods, or,
    // further down, that its goods row is gone. Callers have to check for it.
    if (serial->Eof())
        return nullptr;

    const auto goods = NewDataSet(QStringLiteral("Goods"));
    goods->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(serial->FieldByName(QStringLiteral("GOODSID")).AsLargeInt()));
    goods->Open();
    if (goods->Eof())
        return nullptr;

    auto info = std::make_unique<GoodsInfo>();
    // Gives the field of the goods dataset's current row; goods must stay open on that row until
    // the last value has been copied.
    const auto field = [&](const char *name) -> TDAField & { return goods->FieldByName(QLatin1String(name)); };
    info->id = field("ID_").AsLargeInt();
    info->code = field("CODE_").AsString();
    info->name = field("NAME_").AsString();
    info->barcode = field("BARCODE").AsString();
    info->unitname = field("UNIT").AsString();
    info->Special = field("SPECIAL").AsString();
    info->BaseGoodsId = field("BASEGOODSID").AsLargeInt();
    info->UnitRate = field("RATE").AsFloat();
    // Only the value 1 switches serial-number management on; any other number reads as off.
    info->SequenceManage = field("SEQUENCEMANAGE").AsInteger() == 1;
    info->CostEcc = field("COSTECC").AsInteger();
    info->GuaranteeDays = field("GUARANTEEDAYS").AsInteger();
    info->Brand = field("BRAND").AsString();
    // The batch comes from the serial number's row, not from the goods row: it tells which batch
    // this single piece belongs to.
    info->BatchId = serial->FieldByName(QStringLiteral("BATCH_ID")).AsLargeInt();
    return info;
}

ROBinary TqzGoodsService::GetGoodsUsedInfo(qint64 ABaseGoodsId)
{
    const auto ds = NewDataSet(QStringLiteral("GOODSUSEDINFO"));
    ds->Where().AddCondition(QStringLiteral("F.BASEGOODSID"), Op::Equal, idValue(ABaseGoodsId));
    return StreamDataSets({ds.get()});
}

void TqzGoodsService::GetGoodsBatchInfos(qint64 AGoodsId, qint64 AStorehouseId, QString &ABatchCodeList,
                                         QString &AAreaList, QString &AMadeDateList, QString &AOverDateList)
{
    // Each list on its own, distinct and in order: the n-th items of two
    // lists need not belong to one batch.
    const auto distinctOf = [&](const char *column) {
        // The column name is put into the text because SQL cannot bind one as a parameter; it
        // comes only from the four literals below, while the ids are bound. The storehouse must
        // match exactly: unlike GetGoodsBatch, 0 does not stand for all storehouses.
        return joinedColumn(Connection(),
                            QStringLiteral("select distinct %1 from stock_batch where goodsid = :GOODSID "
                                           "and storehouse_id = :STOREHOUSEID order by 1")
                                .arg(QLatin1String(column)),
                            {{"GOODSID", AGoodsId}, {"STOREHOUSEID", AStorehouseId}});
    };
    // Four separate queries fill the four lists. A batch X in area 2 and a batch Y in area 1 give
    // "X;Y" and "1;2", so pairing items by position would put X into area 1.
    AAreaList = distinctOf("Area");
    ABatchCodeList = distinctOf("BATCH_CODE");
    AMadeDateList = distinctOf("Made_Date");
    AOverDateList = distinctOf("Over_Date");
}

void TqzGoodsService::GetGoodsPlaceInfos(qint64 AGoodsId, QString &AStorePlaceList)
{
    AStorePlaceList = joinedColumn(
        Connection(), QStringLiteral("select distinct StorePlace from GoodsStorePlace where goodsid = :GOODSID order by 1"),
        {{"GOODSID", AGoodsId}});
}

ROBinary TqzGoodsService::GetGoodsStorePalce(qint64 AGoodsId)
{
    const auto ds = NewDataSet(QStringLiteral("GOODSSTOREPLACE"));
    ds->Where().AddCondition(QStringLiteral("GOODSID"), Op::Equal, idValue(AGoodsId));
    return StreamDataSets({ds.get()});
}

// --- checks --------------------------------------------------------------------

bool TqzGoodsService::CanChangeSequenceFlag(qint64 AGoodsId, bool ANewCan, QString &AMessage)
{
    // The database procedure decides; this method passes the question on and reads one answer row.
    // AMessage is filled whether the change is allowed or not, so the result, not an empty
    // message, tells the outcome.
    const auto ds = NewDataSet(QStringLiteral("P_CANCHANGE_SEQUENCEMANAGE"));
    ds->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(AGoodsId));
    ds->ParamByName(QStringLiteral("ANEWMANAGE")).SetValue(ANewCan ? 1 : 0);
    ds->Open();
    AMessage = ds->FieldByName(QStringLiteral("AMESSAGE")).AsString();
    return ds->FieldByName(QStringLiteral("ACANCHANGE")).AsInteger() == 1;
}

bool TqzGoodsService::IsGoodsUsed(qint64 AGoodsId)
{
    TIBCQuery query(Connection());
    // Counts bill lines under exactly this id. Lines entered with another unit of the same article
    // have that unit's id and do not count. A count answers one row even when nothing matches, so
    // no test for the end is needed.
    query.SetSQL(QStringLiteral("select count(1) as cnt from billdetail where goods_id = :GOODSID"));
    query.ParamByName(QStringLiteral("GOODSID")).SetAsLargeInt(AGoodsId);
    query.Open();
    return query.Field(0).AsLargeInt() > 0;
}

bool TqzGoodsService::CanChangeCostEcc(qint64 AGoodsId, QString &AMessage)
{
    // Works like CanChangeSequenceFlag, but the procedure gets no new value: it answers whether
    // the cost method may change at all.
    const auto ds = NewDataSet(QStringLiteral("P_CANCHANGE_COSTECC"));
    ds->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(AGoodsId));
    ds->Open();
    AMessage = ds->FieldByName(QStringLiteral("AMESSAGE")).AsString();
    return ds->FieldByName(QStringLiteral("ACANCHANGE")).AsInteger() == 1;
}

// --- writes --------------------------------------------------------------------

void TqzGoodsService::SaveGoodsInfo(qint64 AGoodsId, const ROBinary &ADeltas)
{
    // The commission plan check is handed to ApplyDeltas as its follow-up step instead of being
    // called after it returns. That keeps it part of the save, where a failed check can still undo
    // the deltas.
    ApplyDeltas(ADeltas, kGoodsDeltas, {.then = [&] {
                    // The plan and the employee stay unset: every plan of
                    // the goods is checked.
                    const auto check = NewDataSet(QStringLiteral("P_VALIDATEPUSHMONEYPLAN"));
                    check->ParamByName(QStringLiteral("AGOODSID")).SetValue(idValue(AGoodsId));
                    CheckPushMoneyPlans(*check);
                }});
}

void TqzGoodsService::DeleteGoods(qint64 AGoodsId)
{
    // Whoever has the goods open in an editor, the caller too, keeps it;
    // goods of the same id in another profile are other goods.
    if (SessionObjectList().GetSessionObject(bitGoods, AGoodsId, SessionObject()->ConnectionName()))
        throw EqzError(QStringLiteral("此商品正在被编辑，不能删除！"));
    RunInTransaction([&] {
        // Declared ahead of the statement, so it is built before the delete runs and destroyed
        // after the query object. The other direct writes of this service keep the same order.
        const TqzClientRights rights(Connection(), SessionUserId());
        TIBCQuery del(Connection());
        // Matching on basegoodsid removes the rows of all units of the article with one statement.
        // An id that matches nothing deletes nothing and raises no error here.
        del.SetSQL(QStringLiteral("delete from goods where basegoodsid = :BASEGOODSID"));
        del.ParamByName(QStringLiteral("BASEGOODSID")).SetAsLargeInt(AGoodsId);
        del.ExecSQL();
    });
}

void TqzGoodsService::ChangeGoodsClass(const QString &AGoodsIdList, qint64 ANewClassId)
{
    // The id list is written inside the transaction: it goes with the
    // rollback when the change fails, and its rows are deleted before the
    // commit when it succeeds.
    RunInTransaction([&] {
        // The id list goes into a table row instead of the statement, so its length does not
        // affect the SQL. The returned number marks this call's rows in SELECTEDIDS.
        const qint64 listId = InsertIdList(AGoodsIdList);
        const TqzClientRights rights(Connection(), SessionUserId());
        TIBCQuery update(Connection());
        // Each id is searched for with a tilde on both sides: goods 12 looks for "~12~", which
        // "~112~" does not contain. The stored text therefore needs a tilde before and after every
        // id. The comparison uses basegoodsid, so all units of a chosen article change class
        // together.
        update.SetSQL(QStringLiteral(
            "update goods g set g.goodsclass_id = :CLASSID where exists (select 1 from SELECTEDIDS s "
            "where s.sessionid = :LISTID and s.idtext containing '~'||cast(g.basegoodsid as varchar(20))||'~')"));
        update.ParamByName(QStringLiteral("CLASSID")).SetAsLargeInt(ANewClassId);
        update.ParamByName(QStringLiteral("LISTID")).SetAsLargeInt(listId);
        update.ExecSQL();
        TIBCQuery del(Connection());
        // Has to follow the update, which still reads these rows.
        del.SetSQL(QStringLiteral("delete from selectedids where sessionid = :LISTID"));
        del.ParamByName(QStringLiteral("LISTID")).SetAsLargeInt(listId);
        del.ExecSQL();
    });
}

void TqzGoodsService::SaveAdjustedPrices(const ROBinary &ABinary)
{
    // GoodsPrices is the only dataset named, and the commission plan check of SaveGoodsInfo is not
    // part of this save.
    ApplyDeltas(ABinary, {QStringLiteral("GoodsPrices")});
}

void TqzGoodsService::SaveGoodsBarCodes(const ROBinary &ABinary)
{
    // Uses the dataset GoodsAllBarCodes, not the GoodsBarCodes of a goods record; the deltas sent
    // by the client must carry that name.
    ApplyDeltas(ABinary, {QStringLiteral("GoodsAllBarCodes")});
}

void TqzGoodsService::ChangeBarCode(qint64 AGoodsId, const QString &ABarCode)
{
    RunInTransaction([&] {
        const TqzClientRights rights(Connection(), SessionUserId());
        TIBCQuery update(Connection());
        // Changes the BARCODE column of this one unit's row: the match is on id_, so other units
        // of the article keep theirs.
        update.SetSQL(QStringLiteral("UPDATE GOODS SET BARCODE = :BARCODE where id_ = :GOODSID"));
        update.ParamByName(QStringLiteral("BARCODE")).SetAsString(ABarCode);
        update.ParamByName(QStringLiteral("GOODSID")).SetAsLargeInt(AGoodsId);
        update.ExecSQL();
    });
}
