// The smaller tasks of the bill screens: unit texts, manual changes of a
// VIP card's score, deleting drafts, split templates, agency stock, price
// protections and attachments.

#include "qzBillService_Impl.h"

#include "qzClientLimits.h"

#include "qzDecimal.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzSessions.h"

#include "DACommand.h"
#include "DADelta.h"
#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

using Op = TDAWhereOperator;

// The administrator passes every owner check.
constexpr qint64 kAdministrator = 0;

} // namespace

std::unique_ptr<MultiUnitInfo> TqzBillService::GetMultiInfo(qint64 AGoodsId, double AQty)
{
    auto info = std::make_unique<MultiUnitInfo>();
    const auto units = NewDataSet(QStringLiteral("P_BUILDUNITSRELATION_EX"));
    units->ParamByName(QStringLiteral("ASESSIONID")).SetValue(IdValue(GenSessionId()));
    units->ParamByName(QStringLiteral("AGOODSID")).SetValue(IdValue(AGoodsId));
    units->ParamByName(QStringLiteral("AQTY")).SetValue(AQty);
    units->Open();
    if (!units->Eof()) {
        info->MultiUnitDescript = units->FieldByName(QStringLiteral("RELATIONDESCRIPT")).AsString();
        info->MultiUnitQty = units->FieldByName(QStringLiteral("QTYDESCRIPT")).AsString();
    }
    return info;
}

void TqzBillService::ModifyVIPScore(qint64 ACardID, double ADeltaScore, qint64 AOperatorId,
                                    const QString &AProcessDescript)
{
    RunInTransaction(
        [&] {
            // The change is recorded as the operator's: it can only be the
            // user of the session.
            if (AOperatorId != SessionUserId())
                throw EqzError(QStringLiteral("只能以当前登录的操作员修改积分！"));
            const QVariant score = FirstValue(QStringLiteral("SELECT CURSCORE FROM VIPCARD WHERE ID_ = :ID"), ACardID);
            if (!score.isValid())
                throw EqzError(QStringLiteral("该VIP已被删除，请刷新重试！"));
            // The card keeps its score as a sum of doubles, so a score shown
            // as 0.3 may be held as 0.29999999999999716: the new score counts
            // to four places, and taking what the card shows brings it to 0,
            // not below.
            const double current = score.isNull() ? 0 : score.toDouble();
            if ((TqzDecimal::FromDouble(current) + TqzDecimal::FromDouble(ADeltaScore)).Rounded(4) < 0)
                throw EqzError(QStringLiteral("手工冲减积分出现负数!"));
            TDACommand change(Connection(), Schema()->CommandByName(QStringLiteral("P_DealWithVIPScore")));
            change.ParamByName(QStringLiteral("CARDID")).SetValue(IdValue(ACardID));
            change.ParamByName(QStringLiteral("DELTASCORE")).SetValue(ADeltaScore);
            change.ParamByName(QStringLiteral("BILLID")).SetValue(IdValue(-1));
            change.ParamByName(QStringLiteral("OPERATORID")).SetValue(IdValue(AOperatorId));
            change.ParamByName(QStringLiteral("TOTALMONEY")).SetValue(0.0);
            change.ParamByName(QStringLiteral("PROCESSDESCRIPT")).SetValue(AProcessDescript);
            change.Execute();
        },
        QStringLiteral("错误:"));
}

void TqzBillService::BatchDeleteBills(const LargeIntArray *ABillIds)
{
    qzClientLimits::RequireAtMost(ABillIds ? ABillIds->Count() : 0, qzClientLimits::MaxBillsAtOnce,
                                  QStringLiteral("一次最多只能删除%1张单据！"));
    // One bill that may not go (a posted one) keeps every bill of the call.
    RunInTransaction([&] {
        TDACommand remove(Connection(), Schema()->CommandByName(QStringLiteral("P_DELETE_BILL")));
        for (int i = 0; ABillIds && i < ABillIds->Count(); ++i) {
            // As the bill form discards one: a bill the user may change, of
            // a type whose bills he may discard.
            if (const std::optional<TqzStoredBill> bill = ReadStoredBill(ABillIds->Items(i))) {
                RequireModifyBillOf(Connection(), SessionUserId(), bill->maker);
                RequireBillTypePermit(Connection(), SessionUserId(), bill->type, ptDelete);
            }
            remove.ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(ABillIds->Items(i)));
            remove.Execute();
        }
    });
}

ROBinary TqzBillService::GetSplitTemplete()
{
    return ReadDataSet(QStringLiteral("SplitTemplete"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("SHOPID"), Op::Equal, IdValue(SessionShopId()));
    });
}

ROBinary TqzBillService::GetSplitTempleteDetail(qint64 ATempleteId)
{
    return ReadDataSet(QStringLiteral("SplitTempleteDetail"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("A.TEMPLETEID"), Op::Equal, IdValue(ATempleteId));
    });
}

void TqzBillService::SaveSplitTemplete(const ROBinary &ADeltas)
{
    ApplyDeltas(ADeltas, {QStringLiteral("SplitTemplete"), QStringLiteral("SplitTempleteDetail")});
}

std::unique_ptr<goodsStockInfo> TqzBillService::GetAngencyGoodsInfo(qint32 AAngencyType, qint64 AParnterId,
                                                                    qint64 AGoodsId)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT QTY, TOTALMONEY FROM ANGENCYSTOCK WHERE GOODSID = :GOODSID "
                                "AND PARTNERID = :PARTNERID AND ANGENCYTYPE = :ANGENCYTYPE AND SHOPID = :SHOPID"));
    query.ParamByName(QStringLiteral("GOODSID")).SetAsLargeInt(AGoodsId);
    query.ParamByName(QStringLiteral("PARTNERID")).SetAsLargeInt(AParnterId);
    query.ParamByName(QStringLiteral("ANGENCYTYPE")).SetAsInteger(AAngencyType);
    query.ParamByName(QStringLiteral("SHOPID")).SetAsLargeInt(SessionShopId());
    query.Open();
    // No row, or a row of nulls, is no agency stock.
    if (query.Eof() || (query.Field(0).IsNull() && query.Field(1).IsNull()))
        return nullptr;
    auto info = std::make_unique<goodsStockInfo>();
    info->Qty = query.Field(0).AsFloat();
    info->CostSum = ROCurrency::fromRaw(TqzDecimal::FromDouble(query.Field(1).AsFloat()).Rounded(4));
    return info;
}

ROBinary TqzBillService::GetPriceProtect(qint32 AType)
{
    return ReadDataSet(QStringLiteral("PriceProtect"), [&](TDADataset &ds) {
        ds.Where()
            .AddCondition(QStringLiteral("SHOPID"), Op::Equal, IdValue(SessionShopId()))
            .AddCondition(QStringLiteral("TYPE"), Op::Equal, AType);
    });
}

ROBinary TqzBillService::GetPriceProtectDetail(qint64 APriceProtectId)
{
    return ReadDataSet(QStringLiteral("PriceProtectDetail"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("A.PRICEPROTECTID"), Op::Equal, IdValue(APriceProtectId));
    });
}

bool TqzBillService::AttachmentAllowed(qint64 attachmentId, bool forReading)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT TOALL, FILEOWNER FROM ATTACHMENT WHERE ID_ = :ID"));
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(attachmentId);
    query.Open();
    if (query.Eof())
        return true;
    if (forReading && query.Field(0).AsInteger() == 1)
        return true;
    const qint64 user = SessionUserId();
    return user == kAdministrator || (!query.Field(1).IsNull() && query.Field(1).AsLargeInt() == user);
}

ROBinary TqzBillService::GetBillAttachment(qint64 AttachmentId)
{
    // A file that is not shown to all is its owner's.
    if (!AttachmentAllowed(AttachmentId, true))
        throw EqzError(QStringLiteral("该附件未公开，只有上传者才能查看！"));
    return ReadDataSet(QStringLiteral("Attachment"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(AttachmentId));
    });
}

void TqzBillService::AttachmentControl(qint32 AControlType, qint64 AId, qint32 AToAll)
{
    RunInTransaction([&] {
        // Only the owner shows, hides or deletes his file: showing it would
        // otherwise open another user's file to everyone.
        if (!AttachmentAllowed(AId, false))
            throw EqzError(QStringLiteral("只有上传者才能修改或删除该附件！"));
        TIBCQuery statement(Connection());
        if (AControlType != 0) {
            statement.SetSQL(QStringLiteral("DELETE FROM ATTACHMENT WHERE ID_ = :ID"));
        } else {
            statement.SetSQL(QStringLiteral("UPDATE ATTACHMENT SET TOALL = :TOALL WHERE ID_ = :ID"));
            statement.ParamByName(QStringLiteral("TOALL")).SetAsInteger(AToAll);
        }
        statement.ParamByName(QStringLiteral("ID")).SetAsLargeInt(AId);
        statement.ExecSQL();
    });
}

void TqzBillService::CheckAttachmentRows(TDADelta &delta)
{
    const QString owner = QStringLiteral("FILEOWNER");
    const QString refusal = QStringLiteral("只有上传者才能修改或删除该附件！");
    const qint64 user = SessionUserId();
    for (int i = 0; i < delta.Count(); ++i) {
        const TDADeltaChange &change = delta.Change(i);
        if (change.ChangeType == TDAChangeType::Insert) {
            // The uploader is who the session says, whatever the row says.
            if (!delta.HasField(owner))
                throw EqzError(QStringLiteral("上传的附件没有上传者！"));
            const QVariant given = delta.NewValue(i, owner);
            if (given.isNull())
                delta.SetNewValue(i, owner, QVariant::fromValue<qlonglong>(user));
            else if (given.toLongLong() != user)
                throw EqzError(QStringLiteral("只能以当前用户的身份上传附件！"));
            continue;
        }
        const QVariant id = delta.OldValue(i, QStringLiteral("ID_"));
        if (!id.isNull() && !AttachmentAllowed(id.toLongLong(), false))
            throw EqzError(refusal);
        if (change.ChangeType == TDAChangeType::Update && delta.HasField(owner)
            && delta.NewValue(i, owner) != delta.OldValue(i, owner))
            throw EqzError(refusal);
    }
}
