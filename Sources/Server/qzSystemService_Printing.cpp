// Print styles, print aliases and the print log. The styles' templates are
// opaque blobs here; the reads answer them with their rows.

#include "qzSystemService_Impl.h"

#include "qzExceptions.h"
#include "qzSessions.h"

#include "DADataset.h"
#include "IBCQuery.h"

namespace {

using Op = TDAWhereOperator;

} // namespace

// Reads the style through the same PRINTSTYLES dataset as GetStyles, but by the row's own id
// instead of its owner.
ROBinary TqzSystemService::GetStyle(qint64 AStyleId)
{
    return ReadDataSet(QStringLiteral("PRINTSTYLES"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(AStyleId));
    });
}

ROBinary TqzSystemService::GetStyles(qint64 AObjectId)
{
    return ReadDataSet(QStringLiteral("PRINTSTYLES"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("OWNER"), Op::Equal, IdValue(AObjectId));
    });
}

ROBinary TqzSystemService::GetBarCodePrintStyles()
{
    return ReadDataSet(QStringLiteral("PRINTBARCODESTYLES"));
}

ROBinary TqzSystemService::GetBarCodePrintStyle(qint64 AStyleId)
{
    return ReadDataSet(QStringLiteral("PRINTBARCODESTYLES"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(AStyleId));
    });
}

// The name is compared exactly as it comes in. GetBaseInfoPrintAliases goes through here too,
// after turning the name into capitals.
ROBinary TqzSystemService::GetReportAliasesDataSet(const QString &ATableName)
{
    return ReadDataSet(QStringLiteral("REPORT_ALIASES"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("TABLENAME"), Op::Equal, ATableName);
    });
}

ROBinary TqzSystemService::GetBaseInfoPrintAliases(const QString &ATableName)
{
    // Base-information aliases are stored under the table's name in
    // capitals, whatever case the client spells it in.
    return GetReportAliasesDataSet(ATableName.toUpper());
}

// Both checks, of the operator and of the bill id, come before the transaction begins, so a
// refused call writes nothing.
void TqzSystemService::LogPrint(qint64 AOperatorId, const QVariant &ABillId, const QString &AActionName,
                                const QString &APrinterName)
{
    // The log says who printed: that can only be the session's user.
    if (AOperatorId != SessionObject()->UserId())
        throw EqzError(QStringLiteral("只能以当前登录的操作员记录打印日志！"));
    // Stays null for a print that belongs to no bill; the log row's BILLID is then bound as NULL
    // further down, not as 0.
    QVariant billId;
    if (ABillId.isValid() && !ABillId.isNull()) {
        bool ok = false;
        // The id may also come as text: "123" gives 123, while "12a" leaves ok false and is
        // refused.
        const qint64 id = ABillId.toLongLong(&ok);
        if (!ok)
            throw EqzError(QStringLiteral("单据编号“%1”无效！").arg(ABillId.toString()));
        billId = IdValue(id);
    }
    RunInTransaction([&] {
        TIBCQuery log(Connection());
        log.SetSQL(QStringLiteral("EXECUTE PROCEDURE P_LOGPRINT(:OPERATORID, :ACTIONNAME, :BILLID, :IP, :PRINTERNAME)"));
        log.ParamByName(QStringLiteral("OPERATORID")).SetAsLargeInt(AOperatorId);
        log.ParamByName(QStringLiteral("ACTIONNAME")).SetAsString(AActionName);
        if (billId.isNull())
            log.ParamByName(QStringLiteral("BILLID")).Clear();
        else
            log.ParamByName(QStringLiteral("BILLID")).SetAsLargeInt(billId.toLongLong());
        // The address is taken from the session, since the caller has no parameter for it.
        log.ParamByName(QStringLiteral("IP")).SetAsString(SessionObject()->ClientAddress());
        log.ParamByName(QStringLiteral("PRINTERNAME")).SetAsString(APrinterName);
        log.ExecSQL();
    });
}

// One query serves all three values: the rows come newest first, so the first names the last print
// and the number of rows is the count. Two prints of the same time are ordered by the higher ID_.
// The inner join leaves out prints whose operator has no row in EMPLOYEES.
std::unique_ptr<BILLPRINTEDINFO> TqzSystemService::GetBillPrintedInfo(qint64 ABillId)
{
    auto info = std::make_unique<BILLPRINTEDINFO>();
    TIBCQuery prints(Connection());
    prints.SetSQL(QStringLiteral("SELECT E.NAME_, P.PRINTTIME FROM PRINTLOG P "
                                 "INNER JOIN EMPLOYEES E ON P.OPERATOR_ID = E.ID_ "
                                 "WHERE P.BILL_ID = :BILLID ORDER BY P.PRINTTIME DESC, P.ID_ DESC"));
    prints.ParamByName(QStringLiteral("BILLID")).SetAsLargeInt(ABillId);
    prints.Open();
    // A bill without prints gets the object as it was constructed, not a null pointer.
    if (prints.Eof())
        return info;
    // Must be read before the counting loop, which moves the cursor off the newest row.
    info->LASTOPERATORNAME = prints.Field(0).AsString();
    info->LASTPRINTDATE = RODateTime::fromDateTime(prints.Field(1).AsDateTime());
    int count = 0;
    // Starts on the row already read above, so a single print counts as 1.
    for (; !prints.Eof(); prints.Next())
        ++count;
    info->PRINTCOUNT = count;
    return info;
}

// The table names the client passes are ignored: the answer holds the same four datasets in the
// order of the list below.
ROBinary TqzSystemService::GetBillPrintAliases(qint64 AActionId, const StringArray *)
{
    const struct
    {
        const char *name;
        const char *table;
        // Where false, the action id is not applied, so those aliases are the same for every
        // action.
        bool ofAction;
    } parts[] = {{"BillAliases", "BILL", true},
                 {"DetailAliases", "BILLDETAIL", true},
                 {"PartnerAliases", "BILLPARTNER", false},
                 {"ExtraAliases", "BILLEXTRA", false}};
    // Owns the datasets while the list below only points at them; it has to live until
    // StreamDataSets has returned. Moving a unique_ptr into it leaves the dataset at its address,
    // so the pointers stay good.
    std::vector<std::unique_ptr<TDADataset>> datasets;
    QList<TDAAbstractDataset *> order;
    for (const auto &part : parts) {
        auto ds = NewDataSet(QStringLiteral("REPORT_ALIASES"));
        // All four parts come from the same schema dataset; the logical name tells them apart.
        ds->SetLogicalName(QLatin1String(part.name));
        if (part.ofAction)
            ds->Where().AddCondition(QStringLiteral("ACTION_ID"), Op::Equal, IdValue(AActionId));
        ds->Where().AddCondition(QStringLiteral("TABLENAME"), Op::Equal, QLatin1String(part.table));
        order << ds.get();
        datasets.push_back(std::move(ds));
    }
    return StreamDataSets(order);
}

qint32 TqzSystemService::GetTotalPrintCount()
{
    TIBCQuery count(Connection());
    count.SetSQL(QStringLiteral("SELECT COUNT(1) CNT FROM PRINTLOG"));
    count.Open();
    // COUNT answers one row even for an empty log, which gives 0. The number covers the whole
    // PRINTLOG, with no filter by shop, user or bill.
    return count.Eof() ? 0 : count.Field(0).AsInteger();
}
