// Print data of a bill and the stored print styles (report templates).

#include "qzBillService_Impl.h"

namespace {

using Op = TDAWhereOperator;

} // namespace

// Puts four datasets into one stream in a fixed order: header, lines, partner, extra rows. The
// string array argument is unnamed because it is ignored. The first two datasets take the bill
// through their ABILLID parameter, the other two through a where condition.
ROBinary TqzBillService::GetBillPrintData(qint64 ABillId, const StringArray *)
{
    // The partner's address block: -1, no row, when the bill has no partner.
    const QVariant partner = FirstValue(QStringLiteral("SELECT PARTNER_ID FROM BILL WHERE ID_ = :ID"), ABillId);
    // Without the null test a stored NULL would convert to 0, and the partner filter would look
    // for ID_ 0 instead of -1.
    const qint64 partnerId = partner.isValid() && !partner.isNull() ? partner.toLongLong() : -1;

    const auto header = NewDataSet(QStringLiteral("bill_print"));
    header->ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(ABillId));
    const auto lines = NewDataSet(QStringLiteral("BillDetail_Print"));
    lines->ParamByName(QStringLiteral("ABILLID")).SetValue(IdValue(ABillId));
    const auto partnerData = NewDataSet(QStringLiteral("Partner"));
    partnerData->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(partnerId));
    const auto extra = NewDataSet(QStringLiteral("BillExtra_Print"));
    extra->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(ABillId));
    return StreamDataSets({header.get(), lines.get(), partnerData.get(), extra.get()});
}

// Filters on OWNER, so one object can yield several styles, while GetStyle reads the same dataset
// by its key.
ROBinary TqzBillService::GetStyles(qint64 AObjectId)
{
    return ReadDataSet(QStringLiteral("PrintStyles"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("OWNER"), Op::Equal, IdValue(AObjectId));
    });
}

ROBinary TqzBillService::GetStyle(qint64 AStyleId)
{
    return ReadDataSet(QStringLiteral("PrintStyles"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(AStyleId));
    });
}
