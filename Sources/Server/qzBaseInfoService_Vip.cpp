// The base-information service's operations on VIP (member) cards and
// their classes, and the test whether a point of sale is in use.

#include "qzBaseInfoService_Impl.h"

#include "qzClientLimits.h"

#include "qzServerOnlinePos.h"

#include "IBCQuery.h"

namespace {

using Op = TDAWhereOperator;

// A text as an SQL string literal (quotes doubled), for conditions that
// cannot be written with a bound value.
QString sqlString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The cards whose holder's name, pinyin initials or code contain the text,
// in any case of its ASCII letters. The columns are upper-cased by the
// database, so the condition is a text with the pattern as a literal.
void addFreeSearch(TDADataset &cards, const QString &alias, const QString &text)
{
    QString pattern = text;
    for (QChar &c : pattern) {
        if (c.unicode() < 128)
            c = c.toUpper();
    }
    const QString like = QStringLiteral(") LIKE ") + sqlString(QLatin1Char('%') + pattern + QLatin1Char('%'));
    cards.Where().OpenBracket();
    for (const char *column : {"NAME_", "PY_", "CODE_"})
        cards.Where().AddText(QStringLiteral("UPPER(") + alias + QLatin1String(column) + like, TDAWhereJoin::Or);
    cards.Where().CloseBracket();
}

} // namespace

bool TqzBaseInfoService::CheckVIPUniq(const QString &CardCode, qint64 ASelfId)
{
    auto cards = NewDataSet(QStringLiteral("VIPCard"));
    cards->Where()
        .AddCondition(QStringLiteral("Code_"), Op::Equal, CardCode)
        .AddCondition(QStringLiteral("Id_"), Op::NotEqual, ASelfId);
    cards->Open();
    return cards->Eof();
}

ROBinary TqzBaseInfoService::GetVIPsByClassId(qint64 AClassId)
{
    auto cards = NewDataSet(QStringLiteral("VIPCard"));
    cards->Where().AddCondition(QStringLiteral("VIPCARDCLASS_ID"), Op::Equal, AClassId);
    return StreamDataSets({cards.get()});
}

ROBinary TqzBaseInfoService::GetScoreVIPsByClassId(qint64 AClassId)
{
    auto cards = NewDataSet(QStringLiteral("SCOREVIPCARD"));
    cards->Where().AddCondition(QStringLiteral("A.VIPCARDCLASS_ID"), Op::Equal, AClassId);
    return StreamDataSets({cards.get()});
}

ROBinary TqzBaseInfoService::GetQueryAnyVIPData(const QString &AQueryStr)
{
    auto cards = NewDataSet(QStringLiteral("VIPCard"));
    addFreeSearch(*cards, QString(), AQueryStr);
    return StreamDataSets({cards.get()});
}

ROBinary TqzBaseInfoService::GetQueryAnyScoreVIPData(const QString &AQueryStr)
{
    auto cards = NewDataSet(QStringLiteral("SCOREVIPCard"));
    addFreeSearch(*cards, QStringLiteral("A."), AQueryStr);
    return StreamDataSets({cards.get()});
}

ROBinary TqzBaseInfoService::GetVIPPhoto(qint64 AVIPID)
{
    auto photo = NewDataSet(QStringLiteral("VIPPhoto"));
    photo->Where().AddCondition(QStringLiteral("VIPID"), Op::Equal, AVIPID);
    return StreamDataSets({photo.get()});
}

bool TqzBaseInfoService::CheckVIPCardUsed(qint64 ACardId)
{
    // A card with score history is in use.
    TIBCQuery used(Connection());
    used.SetSQL(QStringLiteral("SELECT 1 FROM VIPCARD A WHERE ID_ = ? "
                               "AND EXISTS(SELECT 1 FROM VIPSCOREHISTORY B WHERE A.ID_ = B.CARDID)"));
    used.Param(0).SetAsLargeInt(ACardId);
    used.Open();
    return !used.Eof();
}

std::unique_ptr<VIPInfo> TqzBaseInfoService::GetVIPCardInfo(const QString &ACode)
{
    auto cards = NewDataSet(QStringLiteral("VIPCARD"));
    cards->Where().AddCondition(QStringLiteral("Code_"), Op::Equal, ACode);
    cards->Open();
    if (cards->Eof())
        return nullptr;
    auto info = std::make_unique<VIPInfo>();
    info->Id = cards->FieldByName(QStringLiteral("Id_")).AsLargeInt();
    info->Code = cards->FieldByName(QStringLiteral("Code_")).AsString();
    info->HolderName = cards->FieldByName(QStringLiteral("Name_")).AsString();
    info->TEL = cards->FieldByName(QStringLiteral("TEL")).AsString();
    info->Sex = cards->FieldByName(QStringLiteral("Sex")).AsString();
    return info;
}

double TqzBaseInfoService::GetPreScore(qint64 ACardId, RODateTime ABeginDate)
{
    auto card = NewDataSet(QStringLiteral("VIPCARD"));
    card->Where().AddCondition(QStringLiteral("Id_"), Op::Equal, ACardId);
    card->Open();
    double score = card->Eof() ? 0 : card->FieldByName(QStringLiteral("IniScore")).AsFloat();
    card->Close();

    // The changes recorded before the day began (the day's date alone
    // counts, not its time).
    TIBCQuery before(Connection());
    before.SetSQL(QStringLiteral("Select Sum(DeltaScore) PreScore from VIPSCOREHISTORY where cd_ < ? and CardId = ?"));
    before.Param(0).SetAsDateTime(QDateTime(ABeginDate.date(), QTime(0, 0)));
    before.Param(1).SetAsLargeInt(ACardId);
    before.Open();
    if (!before.Eof() && !before.Field(0).IsNull())
        score += before.Field(0).AsFloat();
    return score;
}

bool TqzBaseInfoService::IsPosUsed(qint64 APosId)
{
    // Bills with a code made at the point of sale, or a terminal of it
    // online now.
    auto bills = NewDataSet(QStringLiteral("CheckPosUsed"));
    bills->Where()
        .AddCondition(QStringLiteral("Code_"), Op::NotEqual, QString(QLatin1String("")))
        .AddCondition(QStringLiteral("PosId"), Op::Equal, APosId);
    bills->Open();
    if (!bills->Eof() && bills->FieldByName(QStringLiteral("A")).AsLargeInt() > 0)
        return true;
    TqzPosList &terminals = *OnlinePosList();
    terminals.Lock();
    const bool online = terminals.FindPos(APosId) != nullptr;
    terminals.Unlock();
    return online;
}

void TqzBaseInfoService::DeleteVipCardType(qint64 AVipCardTypeId)
{
    DeleteAndAnnounce(QStringLiteral("VipCardClass"), AVipCardTypeId, QStringLiteral("删除VIP卡类型发生错误!"), true);
}

void TqzBaseInfoService::DeleteVip(qint64 AVipCardId)
{
    DeleteAndAnnounce(QStringLiteral("VipCard"), AVipCardId, QStringLiteral("删除VIP卡发生错误!"));
}

ROBinary TqzBaseInfoService::GetVIPBirthPrompt(qint32 ABeforeDays)
{
    qzClientLimits::RequirePromptDays(ABeforeDays);
    // Cards whose holders want a prompt and whose prompt window (from
    // ABeforeDays days before the coming birthday to the birthday) holds
    // today.
    auto cards = NewDataSet(QStringLiteral("VIPCard"));
    cards->Where()
        .AddText(QStringLiteral("coalesce(BIRTHPROMPT, 0) = 1"))
        .AddText(
            QStringLiteral("exists (SELECT APROMPTDATE, ANEWBIRTHDAY FROM P_BIRTHDAY_PROMPTDATE(vipcard.BIRTHDAY, %1) "
                           "where apromptdate <= current_date and current_date <= anewbirthday)")
                .arg(ABeforeDays));
    return StreamDataSets({cards.get()});
}

QString TqzBaseInfoService::GetBirthdayVIPInfo(qint32 ABeforeDays)
{
    qzClientLimits::RequirePromptDays(ABeforeDays);
    auto prompt = NewDataSet(QStringLiteral("VIPBIRTHPROMPTINFO"));
    prompt->ParamByName(QStringLiteral("ABeforeDays")).SetValue(ABeforeDays);
    prompt->Open();
    if (prompt->Eof())
        return QStringLiteral("没有会员即将过生日");
    return QStringLiteral("%1[%2]").arg(prompt->FieldByName(QStringLiteral("Name_")).AsString(),
                                        prompt->FieldByName(QStringLiteral("Code_")).AsString());
}
