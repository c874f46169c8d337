// The goods operations of the base-information service: the goods lines a
// bill form fills from, the basics, units and classes of goods, the free
// search, the stock figures of one goods in one store house, the duplicate
// check before a goods is saved, the goods import and the data of bar-code
// labels.
//
// A row of GOODS is one unit of an article; the base unit's row has
// ID_ = BASEGOODSID, and RATE counts the base units in a unit. The
// database keeps stock in base units of the base goods.

#include "qzBaseInfoService_Impl.h"

#include "qzClientLimits.h"

#include "qzDecimal.h"
#include "qzIdValue.h"

#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzXml.h"

#include "IBCConnection.h"

#include <QtCore/QDate>

#include <algorithm>
#include <cmath>

namespace {

using Op = TDAWhereOperator;

// A floating-point figure of the database as a Currency value reads it: the
// decimal it stands for, to four places, halves to the even neighbour.
TqzDecimal currencyOf(const TDAField &field)
{
    return TqzDecimal::FromScaled(TqzDecimal::FromDouble(field.AsFloat()).Rounded(4), 4);
}

double currencyValue(const TDAField &field)
{
    return currencyOf(field).RoundedDouble(4);
}

// A value that does not apply stays null.
QVariant nullable(const TDAField &field)
{
    return field.IsNull() ? ROVariant::Null() : QVariant(field.AsFloat());
}

// The text of the first child element of that name (any case); empty when
// there is none.
QString childText(const QDomElement &element, const char *name)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (Internal::IsName(child.tagName(), name))
            return child.text();
    }
    return QString();
}

bool hasChild(const QDomElement &element, const char *name)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (Internal::IsName(child.tagName(), name))
            return true;
    }
    return false;
}

// The number an import document's head gives in the attribute of its
// element (<MatchType MatchType="1"/>).
qint64 headNumber(const QDomElement &root, const QString &name)
{
    const QDomElement element = root.firstChildElement(name);
    if (element.isNull() || !element.hasAttribute(name))
        throw EqzError(QStringLiteral("商品资料中缺少%1！").arg(name));
    bool ok = false;
    const qint64 value = element.attribute(name).trimmed().toLongLong(&ok);
    if (!ok)
        throw EqzError(QStringLiteral("商品资料中的%1“%2”不是有效的数字！").arg(name, element.attribute(name)));
    return value;
}

} // namespace

// --- goods reads -------------------------------------------------------------------

std::unique_ptr<GoodsInfoArray> TqzBaseInfoService::GetGoodsInfoList(
    const QString &AGoodsIdList, qint64 APartnerId, qint64 AStoreHouseId, RODateTime ABillDate,
    RODateTime AStockCheckDate, qint64 AShopId, qint32 AInOutFlag, bool AGetRecentPrice, bool AGetTrackInfo,
    bool AGetOtherPriceInfo, bool AGetPromotionInfo, bool AGetStockInfo, bool AGetMultiUnitInfo, double AQTY)
{
    auto lines = std::make_unique<GoodsInfoArray>();
    // The id list lives in the call's transaction: the procedure reads and
    // removes it, and a failure rolls it back with everything else, so no
    // list outlives the call.
    RunInTransaction([&] {
        const qint64 listId = BatchInsertSelectIds(AGoodsIdList);
        const auto ds = NewDataSet(QStringLiteral("P_GOODSINFO_LIST"));
        const auto param = [&](const char *name, const QVariant &value) {
            ds->ParamByName(QLatin1String(name)).SetValue(value);
        };
        param("ASESSIONID", idValue(listId));
        param("APARTNERID", idValue(APartnerId));
        param("ASTOREHOUSEID", idValue(AStoreHouseId));
        param("ABILLDATE", ABillDate.toDateTime());
        param("ASTOCKCHECKDATE", AStockCheckDate.toDateTime());
        param("ASHOPID", idValue(AShopId));
        param("AINOUTFLAG", AInOutFlag);
        param("GETRECENTPRICE", AGetRecentPrice ? 1 : 0);
        param("GETTRACKINFO", AGetTrackInfo ? 1 : 0);
        param("GETOTHERPRICEINFO", AGetOtherPriceInfo ? 1 : 0);
        param("GETPROMOTIONINFO", AGetPromotionInfo ? 1 : 0);
        param("GETSTOCKINFO", AGetStockInfo ? 1 : 0);
        param("GETMULTIUNITINFO", AGetMultiUnitInfo ? 1 : 0);
        param("QTY", AQTY);

        for (ds->Open(); !ds->Eof(); ds->Next()) {
            const auto f = [&](const char *name) -> TDAField & { return ds->FieldByName(QLatin1String(name)); };
            GoodsInfo *line = lines->Add();
            line->id = f("GOODSID").AsLargeInt();
            line->code = f("CODE").AsString();
            line->barcode = f("BARCODE").AsString();
            line->unitname = f("UNIT").AsString();
            line->Special = f("SPECIAL").AsString();
            line->UnitRate = f("RATE").AsFloat();
            line->name = f("GOODSNAME").AsString();
            line->GoodsClassId = f("GOODSCLASSID").AsLargeInt();
            line->GoodsClassName = f("GOODSCLASSNAME").AsString();
            line->BaseGoodsId = f("BASEGOODSID").AsLargeInt();
            line->BaseBarCode = f("BASEBARCODE").AsString();
            line->RecentCostPrice = f("RECENTCOSTPRICE").AsFloat();
            line->RetailPrice = f("RETAILPRICE").AsFloat();
            line->MemberPrice = f("MEMBERPRICE").AsFloat();
            line->TrackedPrice = nullable(f("TRACKEDPRICE"));
            line->TrackedDiscount = nullable(f("TRACKEDDISCOUNT"));
            line->PrePrice = nullable(f("PREPRICE"));
            line->PreDiscount = nullable(f("PREDISCOUNT"));
            line->PromotionDiscount = nullable(f("PROMOTIONDISCOUNT"));
            line->PromotionPrice = nullable(f("PROMOTIONPRICE"));
            line->MinPrice = f("MINPRICE").AsFloat();
            line->SelectedPrePriceId = f("PREPRICEID").AsLargeInt();
            line->SelectedPreDiscountId = f("PREDISCID").AsLargeInt();
            line->StockQty = currencyValue(f("STOCKQTY"));
            line->StockPrice = currencyValue(f("COSTPRICE"));
            line->SequenceManage = f("SEQUENCEMANAGE").AsInteger() != 0;
            line->ExpProperty1 = f("EXPPROPERTY1").AsString();
            line->ExpProperty2 = f("EXPPROPERTY2").AsString();
            line->ExpProperty3 = f("EXPPROPERTY3").AsString();
            line->ExpProperty4 = f("EXPPROPERTY4").AsString();
            line->MULTIUNITDESCRIPT = f("MULTIUNITDESCRIPT").AsString();
            line->MULTIUNITQTY = f("MULTIUNITQTY").AsString();
            line->CostEcc = f("COSTECC").AsInteger();
            line->HelpUnit = f("HELPUNIT").AsString();
            line->HelpRate = f("HELPRATE").AsFloat();
            line->StockHelpQty = f("STOCKHELPQTY").AsFloat();
            line->ProductArea = f("PRODUCTAREA").AsString();
            line->FACTORYID = f("FACTORYID").AsLargeInt();
            line->GuaranteeDays = f("GUARANTEEDAYS").AsInteger();
            line->Brand = f("BRAND").AsString();
            line->StorePlace = f("STOREPLACE").AsString();
        }
        ds->Close();
        DeleteSeletedIds(listId);
    });
    return lines;
}

ROBinary TqzBaseInfoService::GetGoodsClasses()
{
    // The goods classes the schema keeps as GOODSCLASS.
    return ReadDataSet(QStringLiteral("GOODSCLASS"));
}

std::unique_ptr<GoodsBaseInfo> TqzBaseInfoService::GetGoodsBaseInfo(qint64 AGoodsId)
{
    const auto ds = NewDataSet(QStringLiteral("GOODSBASEINFO"));
    ds->Where().AddCondition(QStringLiteral("A.ID_"), Op::Equal, idValue(AGoodsId));
    ds->ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(SessionShopId()));
    ds->Open();
    if (ds->Eof())
        throw EqzError(QStringLiteral("没有找到对应的商品！"));
    const auto f = [&](const char *name) -> TDAField & { return ds->FieldByName(QLatin1String(name)); };
    auto info = std::make_unique<GoodsBaseInfo>();
    info->id = f("ID_").AsLargeInt();
    info->code = f("CODE_").AsString();
    info->name = f("NAME_").AsString();
    info->barcode = f("BARCODE").AsString();
    info->unitname = f("UNIT").AsString();
    info->BaseGoodsId = f("BASEGOODSID").AsLargeInt();
    info->MinPrice = f("PRICE").AsFloat();
    info->Special = f("SPECIAL").AsString();
    info->SequenceManage = f("SEQUENCEMANAGE").AsInteger() != 0;
    info->ExpProperty1 = f("P6").AsString();
    info->ExpProperty2 = f("P7").AsString();
    info->ExpProperty3 = f("P8").AsString();
    info->ExpProperty4 = f("P9").AsString();
    info->HelpUnit = f("HELPUNIT").AsString();
    info->HelpRate = f("HELPRATE").AsFloat();
    info->GuaranteeDays = f("GUARANTEEDAYS").AsInteger();
    info->Brand = f("BRAND").AsString();
    info->ProductArea = f("PRODUCTAREA").AsString();
    info->CostEcc = f("COSTECC").AsInteger();
    info->StorePlace = f("STOREPLACE").AsString();
    return info;
}

std::unique_ptr<GoodsInfoArray> TqzBaseInfoService::GetGoodsBaseInfoList(qint64 ABaseGoodsId, qint64 APartnerId,
                                                                          qint64 AStoreHouseId, RODateTime ABillDate,
                                                                          qint32 AInOutFlag)
{
    const auto units = NewDataSet(QStringLiteral("Goods"));
    units->Where().AddCondition(QStringLiteral("BASEGOODSID"), Op::Equal, idValue(ABaseGoodsId));
    QStringList ids;
    for (units->Open(); !units->Eof(); units->Next())
        ids << u'~' + units->FieldByName(QStringLiteral("ID_")).AsString() + u'~';
    units->Close();
    // Every unit with its other prices and its stock today, for one piece.
    return GetGoodsInfoList(ids.join(u';'), APartnerId, AStoreHouseId, ABillDate,
                            RODateTime::fromDateTime(QDate::currentDate(), QTime(0, 0)), SessionShopId(), AInOutFlag,
                            false, false, true, false, true, false, 1.0);
}

ROBinary TqzBaseInfoService::GetGoodsByClassId(qint64 AClassId, bool AShowPhoto)
{
    return ReadDataSet(AShowPhoto ? QStringLiteral("GoodsWithPhoto") : QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("GOODSCLASS_ID"), Op::Equal, idValue(AClassId))
            .AddCondition(QStringLiteral("RATE"), Op::Equal, 1);
    });
}

ROBinary TqzBaseInfoService::GetBaseGoodsById(qint64 AID)
{
    return ReadDataSet(QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(AID))
            .AddFieldCondition(QStringLiteral("BASEGOODSID"), Op::Equal, QStringLiteral("ID_"));
    });
}

ROBinary TqzBaseInfoService::GetMutiGoodsByBaseGoodsId(qint64 ABaseGoodsId)
{
    return ReadDataSet(QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("BASEGOODSID"), Op::Equal, idValue(ABaseGoodsId))
            .AddCondition(QStringLiteral("ID_"), Op::NotEqual, idValue(ABaseGoodsId));
    });
}

ROBinary TqzBaseInfoService::GetAnyGoodsById(qint64 AGoodsId)
{
    return ReadDataSet(QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(AGoodsId));
    });
}

std::unique_ptr<goodsStockInfo> TqzBaseInfoService::GetGoodsStockInfo(qint64 AGoodsId, qint64 StoreHouseId,
                                                                      RODateTime AStockCheckDate, qint64 ABatchId,
                                                                      double AQty)
{
    // Store house 0 asks for the goods in all store houses together.
    if (AGoodsId <= 0 || StoreHouseId < 0)
        return nullptr;
    const auto goods = NewDataSet(QStringLiteral("Goods"));
    goods->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(AGoodsId));
    goods->Open();
    if (goods->Eof())
        return nullptr;
    const qint64 baseGoodsId = goods->FieldByName(QStringLiteral("BASEGOODSID")).AsLargeInt();
    // A unit without a rate of its own counts as the base unit, as the
    // database's goods lines count it.
    const double rate = goods->FieldByName(QStringLiteral("RATE")).AsFloat();
    const TqzDecimal units = TqzDecimal::FromDouble(rate > 0 ? rate : 1);

    // The database answers for the base goods, in base units.
    const auto stock = NewDataSet(QStringLiteral("P_GETSTOCKINFO"));
    stock->ParamByName(QStringLiteral("ABASEGOODSID")).SetValue(idValue(baseGoodsId));
    stock->ParamByName(QStringLiteral("ASTOREHOUSEID")).SetValue(idValue(StoreHouseId));
    stock->ParamByName(QStringLiteral("ADATE")).SetValue(AStockCheckDate.toDateTime());
    stock->ParamByName(QStringLiteral("ABATCHID")).SetValue(idValue(ABatchId));
    // The quantity to take is in the goods' unit: in base units the cost
    // preview takes it as posting will.
    stock->ParamByName(QStringLiteral("AQTY")).SetValue(AQty * (rate > 0 ? rate : 1));
    stock->Open();
    if (stock->Eof())
        return nullptr;

    auto info = std::make_unique<goodsStockInfo>();
    info->CostPrice = ROCurrency::fromRaw((currencyOf(stock->FieldByName(QStringLiteral("COSTPRICE"))) * units).Rounded(4));
    info->Qty = (TqzDecimal::FromDouble(stock->FieldByName(QStringLiteral("QTY")).AsFloat()) / units).RoundedDouble(4);
    info->HelpQty = stock->FieldByName(QStringLiteral("HELPQTY")).AsFloat();
    // The stock's money, or what taking AQty base units out costs.
    info->CostSum = ROCurrency::fromRaw(currencyOf(stock->FieldByName(QStringLiteral("COSTSUM"))).Rounded(4));
    return info;
}

ROBinary TqzBaseInfoService::GetBaseGoodsByClassId(qint64 AClassId)
{
    return ReadDataSet(QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("GOODSCLASS_ID"), Op::Equal, idValue(AClassId))
            .AddFieldCondition(QStringLiteral("ID_"), Op::Equal, QStringLiteral("BASEGOODSID"));
    });
}

ROBinary TqzBaseInfoService::GetQueryAnyGoodsData(const QString &AQueryStr, bool AShowPhoto)
{
    // Letters of the search are matched in upper case; the text is a bound
    // value, its own % and _ keep their meaning in LIKE.
    QString pattern = AQueryStr;
    for (QChar &c : pattern) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return ReadDataSet(AShowPhoto ? QStringLiteral("GoodsWithPhoto") : QStringLiteral("Goods"), [&](TDADataset &ds) {
        ds.Params().Add(TDAParamDef{QStringLiteral("AQUERYPATTERN"), TDADataType::String})
            .SetValue(u'%' + pattern + u'%');
        ds.Where().AddFieldCondition(QStringLiteral("ID_"), Op::Equal, QStringLiteral("BASEGOODSID"))
            .AddText(QStringLiteral("UPPER(NAME_) LIKE :AQUERYPATTERN OR UPPER(PY_) LIKE :AQUERYPATTERN "
                                    "OR UPPER(CODE_) LIKE :AQUERYPATTERN OR UPPER(BARCODE) LIKE :AQUERYPATTERN"));
    });
}

// --- goods checks, goods import, bar-code labels -------------------------------------

void TqzBaseInfoService::CheckGoodsInfo(const QString &AObjectName, const QString &AObjectValue, qint64 AId)
{
    // Only names, codes and bar codes must be unique; no other column is
    // looked at (and none from the client goes into a statement).
    QString column;
    for (const char *name : {"NAME_", "CODE_", "BARCODE"}) {
        if (Internal::IsName(AObjectName, name))
            column = QLatin1String(name);
    }
    if (column.isEmpty())
        return;
    const auto ds = NewDataSet(QStringLiteral("Goods"));
    // The units of the article being saved do not count.
    ds->Where().AddCondition(column, Op::Equal, AObjectValue)
        .AddCondition(QStringLiteral("BASEGOODSID"), Op::NotEqual, idValue(AId))
        .AddCondition(QStringLiteral("ID_"), Op::NotEqual, idValue(AId));
    ds->Open();
    if (ds->Eof())
        return;
    if (column == u"NAME_")
        throw EqzError(QStringLiteral("系统不允许设置重复的名称，请检查！"));
    if (column == u"CODE_") {
        if (!AObjectValue.trimmed().isEmpty())
            throw EqzError(QStringLiteral("系统不允许设置重复的编码，请检查！"));
        throw EqzError(QStringLiteral("在系统不允许设置重复的条件下，编码不能为空值，请检查！"));
    }
    throw EqzError(QStringLiteral("系统不允许设置重复的条码，请检查！"));
}

void TqzBaseInfoService::CheckSequenceProperty(qint64, bool)
{
    // Serial-number management may be set either way here; the goods
    // service checks it against the stock (CanChangeSequenceFlag).
}

qint64 TqzBaseInfoService::BatchCreateGoodsInfo(const QString &AGoodsInfoXML, bool ACreateIt)
{
    const std::vector<qint64> ids = CreateGoodsOfDocument(AGoodsInfoXML, ACreateIt);
    return ids.empty() ? 0 : ids.back();
}

std::unique_ptr<LargeIntArray> TqzBaseInfoService::BatchCreateGoodsInfoIds(const QString &AGoodsInfoXML, bool ACreateIt)
{
    auto result = std::make_unique<LargeIntArray>();
    for (const qint64 id : CreateGoodsOfDocument(AGoodsInfoXML, ACreateIt))
        result->Add(id);
    return result;
}

std::vector<qint64> TqzBaseInfoService::CreateGoodsOfDocument(const QString &AGoodsInfoXML, bool ACreateIt)
{
    std::vector<qint64> goodsIds;
    // Read before the transaction begins: a text refused costs the database
    // nothing, and one beyond the bound is not read.
    qzClientLimits::RequireAtMost(AGoodsInfoXML.size(), qzClientLimits::MaxGoodsTextLength,
                                  QStringLiteral("一次新建商品的资料最多只能有%1个字符！"));
    const QDomDocument document = qzXml::XmlFromText(AGoodsInfoXML);
    qzClientLimits::RequireAtMost(
        document.documentElement().firstChildElement(QStringLiteral("GoodsList")).childNodes().size(),
        qzClientLimits::MaxGoodsAtOnce, QStringLiteral("一次最多只能新建%1种商品！"));
    if (ACreateIt)
        RequirePermit(qzGuardedActions::NewGoods);
    RunInTransaction([&] {
        goodsIds.clear();
        const QDomElement root = document.documentElement();
        const qint64 matchType = headNumber(root, QStringLiteral("MatchType"));
        const qint64 classId = headNumber(root, QStringLiteral("GoodsClassId"));
        const qint64 costEcc = headNumber(root, QStringLiteral("CostEcc"));
        const QDomElement list = root.firstChildElement(QStringLiteral("GoodsList"));
        if (list.isNull())
            return;

        const auto create = NewDataSet(QStringLiteral("P_CREATE_GOODSINFO"));
        TDAParamList &params = create->Params();
        for (QDomElement goods = list.firstChildElement(); !goods.isNull(); goods = goods.nextSiblingElement()) {
            // Each goods stands on its own: what its element does not give
            // is empty, never the value of the goods before it.
            for (int i = 0; i < params.Count(); ++i)
                params.Param(i).Clear();
            params.ByName(QStringLiteral("AMATCHTYPE")).SetValue(qint32(matchType));
            params.ByName(QStringLiteral("AGOODSCLASSID")).SetValue(idValue(classId));
            params.ByName(QStringLiteral("ACOSTECC")).SetValue(qint32(costEcc));
            params.ByName(QStringLiteral("ACREATEIT")).SetValue(ACreateIt ? 1 : 0);
            for (QDomElement value = goods.firstChildElement(); !value.isNull(); value = value.nextSiblingElement()) {
                TDAParam *param = params.Find(u'A' + value.tagName());
                if (!param)
                    throw EqzError(QStringLiteral("商品资料中有未知的项目“%1”！").arg(value.tagName()));
                if (Internal::IsName(value.tagName(), "RetailPrice") || Internal::IsName(value.tagName(), "SalePrice")) {
                    bool ok = false;
                    const double price = value.text().trimmed().toDouble(&ok);
                    param->SetValue(ok ? price : 0.0);
                } else {
                    param->SetValue(value.text());
                }
            }
            try {
                create->Close();
                create->Open();
                goodsIds.push_back(create->FieldByName(QStringLiteral("AGOODSID")).AsLargeInt());
            } catch (const std::exception &) {
                const char *label = hasChild(goods, "NAME") ? "NAME" : hasChild(goods, "CODE") ? "CODE" : "BARCODE";
                throw EqzError(QStringLiteral("插入商品<%1>时发生错误！").arg(childText(goods, label)));
            }
        }
        create->Close();
    });
    return goodsIds;
}

namespace {

// A count figured in floating point, as a count the bounds compare: a
// figure beyond any bound stays beyond it.
qint64 countOf(double figure)
{
    return qint64(std::min(figure, 1e15));
}

void requireLabelsPerGoods(qint64 labels)
{
    qzClientLimits::RequireAtMost(labels, qzClientLimits::MaxLabelsPerGoods,
                                  QStringLiteral("每种商品一次最多只能打印%1张条码！"));
}

// The labels P_PRINTBARCODEDATA would make, counted before it makes them:
// a line's no more than MaxLabelsPerGoods, all of them no more than
// MaxLabelsAtOnce. The count follows the procedure: a fixed count (kind 0)
// or a goods list takes qty labels, the bill's quantity (kind 1) the line's
// quantity rounded up, plus or times qty by the rule; at least one; a line
// with serial numbers one per number, or qty per number for a fixed count.
void requireLabelCounts(TIBCConnection &connection, qint64 billId, qint64 listId, const QString &plusRule,
                        qint32 qty, qint32 qtyKind)
{
    const bool fixed = qtyKind == 0 || billId == 0;
    TIBCQuery lines(connection);
    lines.SetSQL(billId != 0
                     ? QStringLiteral("SELECT D.QTY, (SELECT COUNT(*) FROM SEQUENCEDETAIL S WHERE S.BILLDETAILID = D.ID_) "
                                      "FROM BILLDETAIL D INNER JOIN GOODS G ON G.ID_ = D.GOODS_ID WHERE D.BILL_ID = :ID")
                     : QStringLiteral("SELECT NULL, 0 FROM TMPGOODSIDS T INNER JOIN GOODS G ON G.ID_ = T.GOODSID "
                                      "WHERE T.SESSIONID = :ID"));
    lines.ParamByName(QStringLiteral("ID")).SetAsLargeInt(billId != 0 ? billId : listId);
    double total = 0;
    for (lines.Open(); !lines.Eof(); lines.Next()) {
        double labels = qty;
        if (!fixed) {
            labels = std::ceil(std::abs(lines.Field(0).AsFloat()) - 0.000001);
            if (plusRule == u'+')
                labels += qty;
            else if (plusRule == u'*')
                labels *= qty;
        }
        labels = std::max(labels, 1.0);
        const double serials = double(lines.Field(1).AsLargeInt());
        const double made = serials > 0 ? serials * (fixed ? labels : 1) : labels;
        requireLabelsPerGoods(countOf(std::max(labels, made)));
        total += made;
    }
    lines.Close();
    qzClientLimits::RequireAtMost(countOf(total), qzClientLimits::MaxLabelsAtOnce,
                                  QStringLiteral("一次最多只能打印%1张条码！"));
}

} // namespace

ROBinary TqzBaseInfoService::GetPrintBarCodeData(qint64 ABillId, const QString &AIdText, qint64 ABarCodeTypeId,
                                                 const QString &APlusRule, qint32 AQTY, qint32 AQtyKind)
{
    requireLabelsPerGoods(AQTY);
    ROBinary labels;
    // Labels come from the lines of a bill, or from the goods of an id
    // list, which lives only in this call's transaction.
    RunInTransaction([&] {
        const qint64 listId = ABillId == 0 ? BatchInsertSelectIds(AIdText) : 0;
        requireLabelCounts(Connection(), ABillId, listId, APlusRule, AQTY, AQtyKind);
        labels = ReadDataSet(QStringLiteral("P_PRINTBARCODEDATA"), [&](TDADataset &ds) {
            ds.ParamByName(QStringLiteral("ASESSIONID")).SetValue(idValue(listId));
            ds.ParamByName(QStringLiteral("ABILLID")).SetValue(idValue(ABillId));
            ds.ParamByName(QStringLiteral("ABARCODETYPEID")).SetValue(idValue(ABarCodeTypeId));
            ds.ParamByName(QStringLiteral("APLUSRULE")).SetValue(APlusRule);
            ds.ParamByName(QStringLiteral("AQTY")).SetValue(AQTY);
            ds.ParamByName(QStringLiteral("AQTYKIND")).SetValue(AQtyKind);
        });
        if (listId != 0)
            DeleteSeletedIds(listId);
    });
    return labels;
}
