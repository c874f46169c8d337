/*
 * Answers balance questions about the books and saves their opening amounts. Balances are added as
 * whole ten-thousandths in qint64 and become ROCurrency at the end, so floating-point error does
 * not build up over the rows. A balance before a date joins an opening figure with the movements
 * of earlier days, read from two datasets in turn. Saving follows a fixed order: the permit, a
 * transaction holding the opened-business check and the stored procedure, then the announcement.
 * The list of periods and both saves take the shop from the session, not from the caller.
 */
#include "qzFinanceService_Impl.h"

#include "fServerDataModule.h"
#include "qzBusinessOpened.h"
#include "qzDecimal.h"
#include "qzExceptions.h"
#include "qzGuardedActions.h"
#include "qzIdValue.h"
#include "qzLibrary_qzFinanceService_Invk.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "DACommand.h"
#include "DADataset.h"

namespace {

const std::unique_ptr<TROClassFactory> kFinanceServiceFactory = qzServiceRegistration::PooledBusinessService<TqzFinanceService>(
    QStringLiteral("qzFinanceService"), TqzFinanceService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// A float of the database as Currency counts it: rounded to four places
// (halves to the even neighbour) before it is added; null is 0.
qint64 currencyUnits(const TDAField &field)
{
    if (field.IsNull())
        return 0;
    // 1.23456 becomes 12346 units. Going through TqzDecimal rounds the decimal value as written,
    // not the binary approximation stored in the double.
    return TqzDecimal::FromDouble(field.AsFloat()).Rounded(4);
}

// Opens the dataset and adds its first row's two amounts (Currency units)
// to the sums; nothing when it has no row.
void addAmounts(TDADataset &ds, const QString &first, const QString &second, qint64 &firstSum, qint64 &secondSum)
{
    // The filters have to be in place before the call, since the dataset is opened here. Rows
    // after the first are not read.
    ds.Open();
    if (ds.Eof())
        return;
    firstSum += currencyUnits(ds.FieldByName(first));
    secondSum += currencyUnits(ds.FieldByName(second));
}

// Both arguments are raw Currency units, so 25000 stands for 2.5; passing whole money amounts
// would shrink them ten-thousandfold.
std::unique_ptr<PartnerAccountPreremain> premain(qint64 recieve, qint64 pay)
{
    auto result = std::make_unique<PartnerAccountPreremain>();
    result->Recieve = ROCurrency::fromRaw(recieve);
    result->Pay = ROCurrency::fromRaw(pay);
    return result;
}

// Date filters compare the date alone: a day's first moment, and the first
// moment of the day after.
QDate dayOf(RODateTime value)
{
    return value.toDateTime().date();
}

// The columns of the books GetAccountFieldValue reads (the datasets ACCOUNT
// and MONTHBALANCE).
const QStringList &accountFields()
{
    // This list decides which names GetAccountFieldValue accepts. HISTORYID is absent because it
    // is allowed for a closed month alone, and is tested separately there.
    static const QStringList fields = {
        QStringLiteral("ID_"),        QStringLiteral("CD_"),        QStringLiteral("MD_"),
        QStringLiteral("NAME_"),      QStringLiteral("PY_"),        QStringLiteral("CODE_"),
        QStringLiteral("SHOP_ID"),    QStringLiteral("PARENT_ID"),  QStringLiteral("INIDEBIT"),
        QStringLiteral("INICREDIT"),  QStringLiteral("INIREMAIN"),  QStringLiteral("DEBIT"),
        QStringLiteral("CREDIT"),     QStringLiteral("TOTALSUM"),   QStringLiteral("TOTALREMAIN"),
        QStringLiteral("DIRECTION"),  QStringLiteral("ISSYSACCOUNT")};
    return fields;
}

} // namespace

TqzFinanceService::TqzFinanceService()
{
    // The commands that the two saving methods look up by name through Schema() come from this
    // schema, so a renamed command must change in both places.
    SetSchema(ClassSchema<TqzFinanceService>(QStringLiteral(":/qzServer/Schemas/qzFinanceService.xml"),
                                             ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzFinanceService::~TqzFinanceService() = default;

// Without a session the answer is 0, so callers filter or save with shop 0 instead of
// dereferencing a null session.
qint64 TqzFinanceService::SessionShopId()
{
    return SessionObject() ? SessionObject()->GetShopId() : 0;
}

ROBinary TqzFinanceService::GetCredenceData(qint64 AccountId, RODateTime ABeginDate, RODateTime AEndDate)
{
    return ReadDataSet(QStringLiteral("Credences"), [&](TDADataset &ds) {
        // The range is half-open so that the whole last day counts: an end of 31 May 18:00 becomes
        // "before 1 June", which takes in a bill dated 31 May 23:00.
        ds.Where()
            .AddCondition(QStringLiteral("CREDENCE.ACCOUNT_ID"), Op::Equal, idValue(AccountId))
            .AddCondition(QStringLiteral("BILL.BILLDATE"), Op::GreaterOrEqual, dayOf(ABeginDate))
            .AddCondition(QStringLiteral("BILL.BILLDATE"), Op::Less, dayOf(AEndDate).addDays(1));
    });
}

// Reads one column of one account's row: from the current books when AHistoryId is 0, otherwise
// from the month balance stored under that id. The name is checked before any dataset is opened.
ROCurrency TqzFinanceService::GetAccountFieldValue(const QString &AFieldName, const QString &AAccountCode,
                                                   qint64 AHistoryId, qint64 AShopId)
{
    // The name goes into the statement's reading, never into its text; a
    // name the books do not have is the caller's mistake and is said so.
    const QString field = AFieldName.trimmed().toUpper();
    const bool closedMonth = AHistoryId != 0;
    // The comparison uses the trimmed, upper-cased name, so " debit " is accepted as DEBIT, while
    // the error message quotes the name as the caller gave it.
    if (!accountFields().contains(field) && !(closedMonth && field == QLatin1String("HISTORYID")))
        throw EqzError(QStringLiteral("科目没有字段“%1”！").arg(AFieldName));

    const auto books = NewDataSet(closedMonth ? QStringLiteral("MONTHBALANCE") : QStringLiteral("ACCOUNT"));
    books->Where()
        .AddCondition(QStringLiteral("SHOP_ID"), Op::Equal, idValue(AShopId))
        .AddCondition(QStringLiteral("CODE_"), Op::Equal, AAccountCode);
    // A closed month needs this third condition, because shop and code alone do not say which
    // period's row is meant.
    if (closedMonth)
        books->Where().AddCondition(QStringLiteral("HISTORYID"), Op::Equal, idValue(AHistoryId));
    books->Open();
    // A missing account answers zero without an error, so the caller cannot tell it from an
    // account whose amount is zero.
    if (books->Eof())
        return ROCurrency{};
    return ROCurrency::fromRaw(currencyUnits(books->FieldByName(field)));
}

// The balance before ADate is the opening remainder plus debits less credits, multiplied by
// ADirection. With an opening of 1000, debits of 300, credits of 500 and a direction of -1, it is
// 1000 + (-200 × -1) = 1200. The direction is used as given, without a check.
ROCurrency TqzFinanceService::GetPreRemain(qint64 AccountId, RODateTime ADate, qint32 ADirection)
{
    qint64 remain = 0;
    {
        const auto account = NewDataSet(QStringLiteral("ACCOUNT"));
        account->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, idValue(AccountId));
        account->Open();
        // An unknown account leaves the opening at 0, and the movements are still added up.
        if (!account->Eof())
            remain = currencyUnits(account->FieldByName(QStringLiteral("INIREMAIN")));
    }
    const auto lines = NewDataSet(QStringLiteral("Credences"));
    lines->Where()
        .AddCondition(QStringLiteral("CREDENCE.ACCOUNT_ID"), Op::Equal, idValue(AccountId))
        .AddCondition(QStringLiteral("BILL.BILLDATE"), Op::Less, dayOf(ADate));
    qint64 moved = 0;
    // Rounding happens per line, before adding: two debits of 0.00005 count as 0, not 0.0001.
    // Summing in the database first could therefore give a different result.
    for (lines->Open(); !lines->Eof(); lines->Next())
        moved += currencyUnits(lines->FieldByName(QStringLiteral("DEBIT")))
                 - currencyUnits(lines->FieldByName(QStringLiteral("CREDIT")));
    return ROCurrency::fromRaw(remain + moved * ADirection);
}

// Adds the opening amounts and the earlier movements into the same two sums. A partner or employee
// id that is not positive sets no filter, so the sums then cover the shop's partners or operators
// together.
std::unique_ptr<PartnerAccountPreremain> TqzFinanceService::GetPartnerAccountPremain(RODateTime ADate,
                                                                                     qint64 APartnerId,
                                                                                     qint64 AEmployeeId,
                                                                                     qint64 AShopId)
{
    qint64 recieve = 0;
    qint64 pay = 0;
    // Openings are filtered by shop and partner, with no employee to narrow them by. They are left
    // out when partner -1 is paired with an employee; a specific partner keeps its full opening
    // even when an employee is given.
    if (!(APartnerId == -1 && AEmployeeId > 0)) {
        const auto opening = NewDataSet(QStringLiteral("PartnerIniRemain"));
        opening->Where().AddCondition(QStringLiteral("SHOP_ID"), Op::Equal, idValue(AShopId));
        if (APartnerId > 0)
            opening->Where().AddCondition(QStringLiteral("PARTNER_ID"), Op::Equal, idValue(APartnerId));
        addAmounts(*opening, QStringLiteral("INIRECIEVE"), QStringLiteral("INIPAY"), recieve, pay);
    }

    const auto moved = NewDataSet(QStringLiteral("PartnerPreRemain"));
    if (APartnerId > 0)
        moved->Where().AddCondition(QStringLiteral("A.PARTNER_ID"), Op::Equal, idValue(APartnerId));
    // The employee narrows the movements alone, through the operator of the bill.
    if (AEmployeeId > 0)
        moved->Where().AddCondition(QStringLiteral("B.OPERATOR_ID"), Op::Equal, idValue(AEmployeeId));
    moved->Where()
        .AddCondition(QStringLiteral("A.SHOP_ID"), Op::Equal, idValue(AShopId))
        .AddCondition(QStringLiteral("B.BILLDATE"), Op::Less, dayOf(ADate));
    addAmounts(*moved, QStringLiteral("RECIEVESUM"), QStringLiteral("PAYSUM"), recieve, pay);
    return premain(recieve, pay);
}

// Works like the partner version, but the company filter is always set: an id of -1 is matched
// literally and does not mean all companies.
std::unique_ptr<PartnerAccountPreremain>
TqzFinanceService::GetMaterialFlowAccountPremain(RODateTime ADate, qint64 AMaterialFlowCompanyId, qint64 AShopId)
{
    qint64 recieve = 0;
    qint64 pay = 0;
    {
        const auto opening = NewDataSet(QStringLiteral("MATERIALFLOWFINACIAL"));
        opening->Where()
            .AddCondition(QStringLiteral("MATERIALFLOWCOMPANY_ID"), Op::Equal, idValue(AMaterialFlowCompanyId))
            .AddCondition(QStringLiteral("SHOP_ID"), Op::Equal, idValue(AShopId));
        addAmounts(*opening, QStringLiteral("INIRECIEVE"), QStringLiteral("INIPAY"), recieve, pay);
    }
    const auto moved = NewDataSet(QStringLiteral("MaterialFlowPreRemain"));
    // Movements count when the bill's source shop matches, its date lies before the day of ADate
    // and its status is 1 or 2. Bills of another status leave the balance unchanged.
    moved->Where()
        .AddCondition(QStringLiteral("BILL.MATERIALFLOWCOMPANY_ID"), Op::Equal, idValue(AMaterialFlowCompanyId))
        .AddCondition(QStringLiteral("BILL.SRCSHOP_ID"), Op::Equal, idValue(AShopId))
        .AddCondition(QStringLiteral("BILL.BILLDATE"), Op::Less, dayOf(ADate))
        .AddCondition(QStringLiteral("BILL.BILLSTATUS"), Op::In, QVariantList{1, 2});
    addAmounts(*moved, QStringLiteral("RECIEVESUM"), QStringLiteral("PAYSUM"), recieve, pay);
    return premain(recieve, pay);
}

std::unique_ptr<MonthBalanceInfoArray> TqzFinanceService::GetMonthBalanceInfo()
{
    auto periods = std::make_unique<MonthBalanceInfoArray>();
    const auto history = NewDataSet(QStringLiteral("MONTHBALANCEHISTORY"));
    // No sort order is requested here, so a caller that needs the periods in sequence should not
    // take it from this method.
    history->Where().AddCondition(QStringLiteral("H.SHOPID"), Op::Equal, idValue(SessionShopId()));
    for (history->Open(); !history->Eof(); history->Next()) {
        // Add supplies the new element, which is then filled in place; a shop without history
        // gives an empty array, not null.
        MonthBalanceInfo *period = periods->Add();
        period->Name = history->FieldByName(QStringLiteral("NAME_")).AsString();
        period->BeginDate = RODateTime::fromDateTime(history->FieldByName(QStringLiteral("BEGINDATE")).AsDateTime());
        period->EndDate = RODateTime::fromDateTime(history->FieldByName(QStringLiteral("ENDDATE")).AsDateTime());
    }
    return periods;
}

void TqzFinanceService::SaveIniPartnerAccount(qint64 APartnerId, double AIniReceive, double AInipay)
{
    // A partner's opening amounts are the books' start, as the accounts'
    // are: the administrator's, or a user's with the permit of "往来单位期初",
    // before the shop's business is opened (afterwards 1131 and 2121 would
    // open with amounts nothing balances).
    RequirePermit(qzGuardedActions::IniPartnerAccount);
    // The check shares the connection and the transaction with the write. When it throws, the
    // command has not been built yet, so the procedure is not run.
    RunInTransaction(
        [&] {
            if (businessOpened(Connection(), SessionShopId()))
                throw EqzError(QStringLiteral("本账套已经开账，不能再修改往来单位的期初应收应付！"));
            TDACommand save(Connection(), Schema()->CommandByName(QStringLiteral("P_INI_PARTNERACCOUNT_SAVE")));
            save.ParamByName(QStringLiteral("APARTNERID")).SetValue(idValue(APartnerId));
            // The shop comes from the session, so a caller cannot name another shop's books.
            save.ParamByName(QStringLiteral("ASHOPID")).SetValue(idValue(SessionShopId()));
            save.ParamByName(QStringLiteral("AINIRECEIVE")).SetValue(AIniReceive);
            save.ParamByName(QStringLiteral("AINIPAY")).SetValue(AInipay);
            save.Execute();
        },
        QStringLiteral("保存期初应收应付发生错误!"));
    // Stands after the transaction so that a save ending in an exception announces nothing.
    AnnounceChanged(QStringLiteral("Partner"));
}

void TqzFinanceService::SaveIniAccount(const QString &AAccountCode, double AIniDebit, double AIniCredit)
{
    // The opening amounts are the books' start: the administrator's, or a
    // user's with the permit of "科目期初余额", before the shop's business
    // is opened (afterwards one account's opening would change with no
    // other side, and the trial balance of the openings with it).
    RequirePermit(qzGuardedActions::IniAccount);
    // The same sequence as for a partner's opening: a refusal leaves the lambda before
    // P_WRITEACCOUNTS is prepared.
    RunInTransaction(
        [&] {
            if (businessOpened(Connection(), SessionShopId()))
                throw EqzError(QStringLiteral("本账套已经开账，不能再修改科目的期初余额！"));
            TDACommand save(Connection(), Schema()->CommandByName(QStringLiteral("P_WRITEACCOUNTS")));
            save.ParamByName(QStringLiteral("ACCOUNTCODE")).SetValue(AAccountCode);
            save.ParamByName(QStringLiteral("SHOPID")).SetValue(idValue(SessionShopId()));
            save.ParamByName(QStringLiteral("INIDEBIT")).SetValue(AIniDebit);
            save.ParamByName(QStringLiteral("INICREDIT")).SetValue(AIniCredit);
            // The procedure also takes movements and deltas. They are passed as zero with INIFLAG
            // at 1, so the two opening amounts are the only sums that carry the caller's values.
            save.ParamByName(QStringLiteral("DEBIT")).SetValue(0.0);
            save.ParamByName(QStringLiteral("CREDIT")).SetValue(0.0);
            save.ParamByName(QStringLiteral("INIFLAG")).SetValue(1);
            save.ParamByName(QStringLiteral("INIDEBITDELTA")).SetValue(0.0);
            save.ParamByName(QStringLiteral("INICREDITDELTA")).SetValue(0.0);
            save.ParamByName(QStringLiteral("PARENTFLAG")).SetValue(0);
            save.Execute();
        },
        QStringLiteral("保存期初发生错误!"));
    // Announced under "Account", not "Partner", and again only once the transaction has returned
    // without an exception.
    AnnounceChanged(QStringLiteral("Account"));
}
