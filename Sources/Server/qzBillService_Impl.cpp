/*
 * Reads bills for the client in two forms: datasets streamed together in one binary, and records
 * or single values filled column by column. NewBill turns a type code into a type id, takes a
 * fresh bill id and passes it through GetBillData, so a new bill and a stored one arrive in the
 * same shape. Single values of a bill are looked up by its id through FirstValue, and stepping to
 * a neighbouring bill goes through BrowseBills. A bill that is not there is answered differently
 * by each kind of method: empty datasets, a default record, no array, -1 or an empty text.
 */
#include "qzBillService_Impl.h"

#include "fServerDataModule.h"
#include "qzExceptions.h"
#include "qzLibrary_qzBillService_Invk.h"
#include "qzServiceRegistration.h"
#include "qzSessions.h"

#include "IBCConnection.h"
#include "IBCQuery.h"

namespace {

// Kept for the effect of its initializer, which runs when the program's static objects are built;
// no other code here reads it. The name given is the one the service is registered under.
const std::unique_ptr<TROClassFactory> kBillServiceFactory = qzServiceRegistration::PooledBusinessService<TqzBillService>(
    QStringLiteral("qzBillService"), TqzBillService_Invoker::ServiceInfo());

using Op = TDAWhereOperator;

// A missing name array counts as asking for nothing, so the optional datasets are left out. Case
// is ignored: "billpayment" asks for BillPayment.
bool asksFor(const StringArray *names, const char *name)
{
    if (!names)
        return false;
    for (int i = 0; i < names->Count(); ++i) {
        if (names->Items(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TqzBillService::TqzBillService()
{
    // The ":/" path is a Qt resource, so a change to the schema takes effect only after a rebuild.
    // Datasets and commands are found in it by name at run time: renaming one there without its
    // NewDataSet, ReadDataSet or CommandByName call still compiles and fails when the operation is
    // called.
    SetSchema(ClassSchema<TqzBillService>(QStringLiteral(":/qzServer/Schemas/qzBillService.xml"),
                                          ServerDataDictionary()));
    SetAllowExecuteSQL(true);
    SetAllowWhereSQL(true);
    SetAllowExecuteCommands(true);
}

TqzBillService::~TqzBillService() = default;

// The shop comes from the session and not from a call's parameters; the split templates, price
// protections and agency stock are filtered by it.
qint64 TqzBillService::SessionShopId()
{
    return SessionObject()->GetShopId();
}

// The statement must have a parameter named ID and should select one column, as the rest are
// ignored. Within an open transaction the read belongs to it and sees its uncommitted changes,
// which checks made between writes depend on.
QVariant TqzBillService::FirstValue(const QString &sql, qint64 id)
{
    TIBCQuery query(Connection());
    // Outside the call's transaction (a save's checks before its lock) a
    // read runs in the connection's read-only one: a transaction of its
    // own would write the database's header and wait for the disk.
    if (!Connection().InTransaction())
        query.SetTransaction(&Connection().ReadTransaction());
    query.SetSQL(sql);
    query.ParamByName(QStringLiteral("ID")).SetAsLargeInt(id);
    query.Open();
    // No row gives an invalid value, while a row whose column is null gives that field's null.
    // CheckBillExists and ModifyVIPScore tell a missing row from an empty column by isValid, so
    // the two must not be merged.
    return query.Eof() ? QVariant() : query.Field(0).Value();
}

// A procedure's name cannot be bound as a parameter, so it is put into the text; pass fixed names
// here, as both callers do, and no client input. The bill, type code and user are bound. A
// RESULTID is handed on unchanged, and 0 stands for a procedure that returns no row.
qint64 TqzBillService::BrowseBills(const QString &procedure, qint64 billId, const QString &typeCode)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT RESULTID FROM %1(:ABILLID, :ATYPECODE, :AUSERID)").arg(procedure));
    query.ParamByName(QStringLiteral("ABILLID")).SetAsLargeInt(billId);
    query.ParamByName(QStringLiteral("ATYPECODE")).SetAsString(typeCode);
    query.ParamByName(QStringLiteral("AUSERID")).SetAsLargeInt(SessionUserId());
    query.Open();
    return query.Eof() ? 0 : query.Field(0).AsLargeInt();
}

// --- bill reads -----------------------------------------------------------------------

ROBinary TqzBillService::GetBillData(qint64 ABillId, const StringArray *aTableNameArray)
{
    const auto bill = NewDataSet(QStringLiteral("Bill"));
    bill->Where().AddCondition(QStringLiteral("ID_"), Op::Equal, IdValue(ABillId));
    const auto lines = NewDataSet(QStringLiteral("BillDetail"));
    lines->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(ABillId));
    const auto extra = NewDataSet(QStringLiteral("BillExtra"));
    extra->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(ABillId));

    // The list holds bare pointers, so the optional datasets are owned by variables declared
    // outside their if blocks: they must live until StreamDataSets has read them.
    QList<TDAAbstractDataset *> datasets = {bill.get(), lines.get()};
    std::unique_ptr<TDADataset> payments;
    if (asksFor(aTableNameArray, "BillPayment")) {
        payments = NewDataSet(QStringLiteral("BillPayment"));
        payments->Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(ABillId));
        datasets << payments.get();
    }
    std::unique_ptr<TDADataset> serials;
    if (asksFor(aTableNameArray, "SequenceDetail")) {
        serials = NewDataSet(QStringLiteral("SequenceDetail"));
        serials->Where().AddCondition(QStringLiteral("BILLID"), Op::Equal, IdValue(ABillId));
        datasets << serials.get();
    }
    // Added last so that the extra row follows the optional datasets. With both asked for, the
    // stream holds Bill, BillDetail, BillPayment, SequenceDetail, BillExtra.
    datasets << extra.get();
    return StreamDataSets(datasets);
}

ROBinary TqzBillService::NewBill(const QString &ABillTypeCode, std::unique_ptr<BillInfo> &ABillInfo,
                                 const StringArray *aTableNameArray)
{
    auto info = std::make_unique<BillInfo>();
    info->BillTypeCode = ABillTypeCode;
    // Looked up before an id is issued: an unknown type code throws here, leaving no id used and
    // the caller's ABillInfo untouched.
    info->BillTypeId = BillTypeCodeToId(ABillTypeCode);
    // Ids are 64-bit end to end: the record carries the whole id, one the
    // session was given, which the bill is saved under.
    info->BillId = IssueId();
    // Copied out because info is empty once it has been moved into ABillInfo on the next line.
    const qint64 billId = info->BillId;
    ABillInfo = std::move(info);
    // No bill is stored under the new id yet, so the filters match no rows and the client gets the
    // datasets empty, ready to be filled and saved under that id.
    return GetBillData(billId, aTableNameArray);
}

qint32 TqzBillService::BillTypeCodeToId(const QString &ATypeCode)
{
    const auto types = NewDataSet(QStringLiteral("BillTypeByCode"));
    types->ParamByName(QStringLiteral("TYPECODE")).SetValue(ATypeCode);
    types->Open();
    if (types->Eof())
        throw EqzError(QStringLiteral("找不到单据类别！%1").arg(ATypeCode));
    // The result is 32 bits wide, so a type id has to fit in that range; a larger one would be cut
    // without an error.
    return qint32(types->FieldByName(QStringLiteral("ID_")).AsLargeInt());
}

qint64 TqzBillService::NextBillId(qint64 ABillId, const QString &ABillTypeCode)
{
    return BrowseBills(QStringLiteral("P_NEXTBILLID_EX"), ABillId, ABillTypeCode);
}

qint64 TqzBillService::PrevBillId(qint64 ABillId, const QString &ABillTypecode)
{
    return BrowseBills(QStringLiteral("P_PREVBILLID_EX"), ABillId, ABillTypecode);
}

std::unique_ptr<GoodsBaseInfoArray> TqzBillService::GetBillGoodsInfo(qint64 ABillId)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT * FROM P_BILL_GOODSINFO(:ABILLID)"));
    query.ParamByName(QStringLiteral("ABILLID")).SetAsLargeInt(ABillId);
    query.Open();
    // Tested before the array is made, so that a bill without goods answers no array and not an
    // empty one.
    if (query.Eof())
        return nullptr;
    auto goods = std::make_unique<GoodsBaseInfoArray>();
    for (; !query.Eof(); query.Next()) {
        // Columns are found by name, so their order in the procedure's result does not matter, but
        // a renamed one breaks this read. The returned reference is to the field of the current
        // row; its value has to be taken before Next.
        const auto f = [&](const char *name) -> TIBCField & { return query.FieldByName(QLatin1String(name)); };
        GoodsBaseInfo *info = goods->Add();
        info->id = f("GOODSID").AsLargeInt();
        info->BaseGoodsId = f("BASEGOODSID").AsLargeInt();
        info->code = f("CODE").AsString();
        info->barcode = f("BARCODE").AsString();
        info->name = f("NAME").AsString();
        info->unitname = f("UNITNAME").AsString();
        info->createtime = RODateTime::fromDateTime(f("CREATETIME").AsDateTime());
        info->modifytime = RODateTime::fromDateTime(f("MODIFYTIME").AsDateTime());
        info->Special = f("SPECIAL").AsString();
        info->MinPrice = f("MINPRICE").AsFloat();
        info->SequenceManage = f("SEQUENCEMANAGE").AsInteger() != 0;
        info->ExpProperty1 = f("EXPPROPERTY1").AsString();
        info->ExpProperty2 = f("EXPPROPERTY2").AsString();
        info->ExpProperty3 = f("EXPPROPERTY3").AsString();
        info->ExpProperty4 = f("EXPPROPERTY4").AsString();
        info->HelpUnit = f("HELPUNIT").AsString();
        info->HelpRate = f("HELPRATE").AsFloat();
        info->GuaranteeDays = f("GUARANTEEDAYS").AsInteger();
        info->Brand = f("BRAND").AsString();
        info->CostEcc = f("COSTECC").AsInteger();
    }
    return goods;
}

std::unique_ptr<BillInfo> TqzBillService::GetBillInfo(qint64 ABillId)
{
    auto info = std::make_unique<BillInfo>();
    const auto bill = NewDataSet(QStringLiteral("BillInfo"));
    bill->Where().AddCondition(QStringLiteral("Bill.ID_"), Op::Equal, IdValue(ABillId));
    bill->Open();
    // The record made above goes back with its defaults, so callers can use the result without a
    // null check but must look at BillId to see whether a bill was found.
    if (bill->Eof())
        return info;
    const auto f = [&](const char *name) -> TDAField & { return bill->FieldByName(QLatin1String(name)); };
    info->BillId = f("BILLID").AsLargeInt();
    info->BillCode = f("BILLCODE").AsString();
    info->BillDate = RODateTime::fromDateTime(f("BILLDATE").AsDateTime());
    info->BillTypeCode = f("BILLTYPECODE").AsString();
    info->BillTypeId = f("BILLTYPEID").AsLargeInt();
    info->BillTypeName = f("BILLTYPENAME").AsString();
    info->BillMakerId = f("BILLMAKERID").AsLargeInt();
    info->BillMakerName = f("BILLMAKERNAME").AsString();
    info->TotalMoney = ROCurrency::fromRaw(f("TOTALMONEY").AsCurrency());
    info->CurMoney = ROCurrency::fromRaw(f("CURMONEY").AsCurrency());
    info->LeftMoney = ROCurrency::fromRaw(f("LEFTMONEY").AsCurrency());
    info->TaxMoney = ROCurrency::fromRaw(f("TAXMONEY").AsCurrency());
    info->PosId = f("POSID").AsLargeInt();
    info->OperatorId = f("OPERATOR_ID").AsLargeInt();
    info->PartnerId = f("PARTNER_ID").AsLargeInt();
    info->CardId = f("CARD_ID").AsLargeInt();
    return info;
}

// The same dataset and filter that GetBillData adds for "BillPayment", streamed alone.
ROBinary TqzBillService::GetBillPaymentType(qint64 ABillId)
{
    return ReadDataSet(QStringLiteral("BillPayment"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(ABillId));
    });
}

ROBinary TqzBillService::GetBillCredence(qint64 ABillId)
{
    // A red-worded bill's credences are those of its red-word copy, the bill
    // whose SPECIAL_ID names it.
    qint64 billId = ABillId;
    const auto copy = NewDataSet(QStringLiteral("Bill"));
    copy->Where().AddCondition(QStringLiteral("SPECIAL_ID"), Op::Equal, IdValue(ABillId));
    copy->Open();
    // With bill 205 holding SPECIAL_ID 100, a call for 100 reads the credences of 205; without
    // such a bill it reads those of 100 itself.
    if (!copy->Eof())
        billId = copy->FieldByName(QStringLiteral("ID_")).AsLargeInt();
    copy->Close();
    return ReadDataSet(QStringLiteral("Credence"), [&](TDADataset &ds) {
        ds.Where().AddCondition(QStringLiteral("BILL_ID"), Op::Equal, IdValue(billId));
    });
}

bool TqzBillService::CheckBillExists(qint64 ABillId)
{
    return FirstValue(QStringLiteral("SELECT 1 FROM BILL WHERE ID_ = :ID"), ABillId).isValid();
}

// Has its own query because FirstValue binds a number as :ID and the key here is a text. The code
// must match as stored, and no order is given, so the result relies on a code belonging to one
// bill.
qint64 TqzBillService::BillCodeToId(const QString &ABillCode)
{
    TIBCQuery query(Connection());
    query.SetSQL(QStringLiteral("SELECT ID_ FROM BILL WHERE CODE_ = :CODE"));
    query.ParamByName(QStringLiteral("CODE")).SetAsString(ABillCode);
    query.Open();
    return query.Eof() ? -1 : query.Field(0).AsLargeInt();
}

QString TqzBillService::BillIdToCode(qint64 ABillId)
{
    // An invalid value turns into an empty text, so an unknown id and a bill whose code is null
    // look the same to the caller.
    return FirstValue(QStringLiteral("SELECT CODE_ FROM BILL WHERE ID_ = :ID"), ABillId).toString();
}

qint64 TqzBillService::GetBillTypeIdByBillId(qint64 ABillId)
{
    const QVariant type = FirstValue(QStringLiteral("SELECT BILLTYPE_ID FROM BILL WHERE ID_ = :ID"), ABillId);
    // Both a missing bill and a bill with a null type give -1; without the null test the latter
    // would come out as 0.
    return type.isValid() && !type.isNull() ? type.toLongLong() : -1;
}
