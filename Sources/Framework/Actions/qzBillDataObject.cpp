/*
 * Reads and writes a bill's header and lines, and keeps stamps, keys and defaults right while
 * records are inserted and posted. Callers use either field names on the data object or an
 * accessor, which turns a kind and an index into a field name through the tables below and then
 * goes to the data table. InitDataTableEvents connects the tables to the Do… methods, so those run
 * as part of an insert or post and not by direct call. The handler supplies the bill's status,
 * number and new-bill flag, on which the line events and the modified checks depend.
 */
#include "qzBillDataObject.h"

#include "qzBillActionBase.h"
#include "qzBillConfig.h"

#include "qzFramework.h"

#include "qzExceptions.h"

namespace {

// The name tables: row = kind, column = index; an empty entry is no field.
// Row 6 is empty in both.
const QString kBillFields[7][50] = {
    {"id_", "SrcStorehouse_Id", "DestStorehouse_Id", "BillMaker_Id", "billType_Id", "refbill_Id", "card_Id",
     "operator_Id", "auditor_id", "partner_id", "materialflowcompany_id", "reforderbill_id", "posid", "srcshop_id",
     "destshop_id"},
    {"totalmoney", "giveupmoney", "curmoney", "leftmoney", "leftmaterialflowmoney", "taxmoney", "costsum", "Handlefee",
     "MaterialFlowMoney"},
    {"code_", "customcode", "remark"},
    {"billstatus", "movemode", "refcompleted", "forcestoped", "ischecked"},
    {"cd_", "md_", "billdate", "hopedate"},
    {"discrate", "vipscore"},
    {},
};

// The position of a name is its index for the accessors: row 1, index 0 means "price" here but
// "totalmoney" in the header table. A new name belongs at the end of its row, since one put in the
// middle would shift the later indexes to other fields. Rows are padded with empty strings up to
// 50, and FieldName treats those as no field.
const QString kDetailFields[7][50] = {
    {"id_", "SrcStorehouse_Id", "DestStorehouse_Id", "bill_id", "billType_Id", "refbill_Id", "account_Id", "goods_Id",
     "basegoodsid", "partner_id", "batch_id", "TEMPLETEID", "FactoryId"},
    {"price", "price2", "price3", "costprice", "costprice2", "costprice3", "totalmoney", "totalmoney2", "totalmoney3",
     "discprice", "TAXPRICE", "detailSum", "RetailPrice", "RetailSum"},
    {"code_", "MULTIUNITDESCRIPT", "MULTIUNITQTY", "OLDSEQUENCECODE", "NEWSEQUENCECODE", "REMARK", "GOODSINPUT", "AREA",
     "BATCH_CODE"},
    {"INOUT", "SELECTED", "ISPROMOTIONPRICE", "ISPROMOTIONDISCOUNT", "ischecked", "CostEcc"},
    {"cd_", "md_", "MADE_DATE", "OVER_DATE"},
    {"qty", "qty2", "qty3", "discrate", "taxrate", "GOODSRATE", "HelpQty", "HelpQty2", "HelpQty3"},
    {},
};

// Index 0 to 2 for GetValue and SetValue, which use these names for whatever table the accessor
// holds and need no name table.
const QString kCommonFields[3] = {QStringLiteral("Id_"), QStringLiteral("cd_"), QStringLiteral("md_")};

[[noreturn]] void noSuchBillField()
{
    throw EqzError(QStringLiteral("字段不存在！"));
}

// Turns the optional table pointer into a reference, so a data object may lack a table and the
// error comes at first use, before anything is dereferenced.
TDADataTable &billTableOf(TDADataTable *table, const char *which)
{
    if (!table)
        throw EqzError(QStringLiteral("单据数据对象没有%1表！").arg(QLatin1StringView(which)));
    return *table;
}

// Unposted modifications or changes not yet sent.
bool billTableModified(const TDADataTable *table)
{
    return table && (table->Modified() || table->HasDelta());
}

} // namespace

// --- accessors ---------------------------------------------------------------

TqzAbstractBillDataSetAccessor::TqzAbstractBillDataSetAccessor(TqzBillDataObject *billDataObject,
                                                               TDADataTable *table, const QString (*names)[50])
    : m_dataObject(billDataObject), m_table(table), m_names(names)
{
}

TqzBillActionBase *TqzAbstractBillDataSetAccessor::GetBillAction() const
{
    return m_dataObject->ActionHandler();
}

// The range checks come before the lookup, because the short-circuit keeps a bad kind or index
// from reading outside the 7 by 50 array. An accessor made without a name table raises for every
// kind and index. For a header, row 0 with index 3 gives "BillMaker_Id", while index 15 is an
// empty entry and raises.
QString TqzAbstractBillDataSetAccessor::FieldName(TqzBillFieldKind kind, int index) const
{
    if (!m_names || kind < bfkLargeInt || kind > bfkDouble || index < 0 || index >= 50 ||
        m_names[kind][index].isEmpty())
        noSuchBillField();
    return m_names[kind][index];
}

TDAField &TqzAbstractBillDataSetAccessor::typed(TqzBillFieldKind kind, int index) const
{
    // The name is resolved before the table is tested, so a bad index is reported even when the
    // table is missing.
    const QString name = FieldName(kind, index);
    return billTableOf(m_table, "访问的").FieldByName(name);
}

QVariant TqzAbstractBillDataSetAccessor::GetValue(int index) const
{
    // Reading an index outside 0 to 2 gives an invalid QVariant, whereas SetValue raises for the
    // same index, so a write is not lost silently.
    if (index < 0 || index > 2)
        return QVariant();
    return billTableOf(m_table, "访问的").FieldByName(kCommonFields[index]).Value();
}

void TqzAbstractBillDataSetAccessor::SetValue(int index, const QVariant &value)
{
    if (index < 0 || index > 2)
        noSuchBillField();
    billTableOf(m_table, "访问的").FieldByName(kCommonFields[index]).SetValue(value);
}

// clang-format off
qint32 TqzAbstractBillDataSetAccessor::GetIntValue(int index) const { return typed(bfkInteger, index).AsInteger(); }
// The typed setters write straight to the field and do not call Edit. The caller puts the table
// into edit or insert state first, or uses SetValues, which does so itself.
void TqzAbstractBillDataSetAccessor::SetIntValue(int index, qint32 value) { typed(bfkInteger, index).SetValue(value); }
qint64 TqzAbstractBillDataSetAccessor::GetLargeIntValue(int index) const { return typed(bfkLargeInt, index).AsLargeInt(); }
void TqzAbstractBillDataSetAccessor::SetLargeIntValue(int index, qint64 value) { typed(bfkLargeInt, index).SetValue(value); }
QDateTime TqzAbstractBillDataSetAccessor::GetDateTimeValue(int index) const { return typed(bfkDateTime, index).AsDateTime(); }
void TqzAbstractBillDataSetAccessor::SetDateTimeValue(int index, const QDateTime &value) { typed(bfkDateTime, index).SetValue(value); }
double TqzAbstractBillDataSetAccessor::GetCurrencyValue(int index) const { return typed(bfkCurrency, index).AsFloat(); }
void TqzAbstractBillDataSetAccessor::SetCurrencyValue(int index, double value) { typed(bfkCurrency, index).SetValue(value); }
QString TqzAbstractBillDataSetAccessor::GetStringValue(int index) const { return typed(bfkString, index).AsString(); }
void TqzAbstractBillDataSetAccessor::SetStringValue(int index, const QString &value) { typed(bfkString, index).SetValue(value); }
double TqzAbstractBillDataSetAccessor::GetDoubleValue(int index) const { return typed(bfkDouble, index).AsFloat(); }
void TqzAbstractBillDataSetAccessor::SetDoubleValue(int index, double value) { typed(bfkDouble, index).SetValue(value); }

void TqzAbstractBillDataSetAccessor::Append() { billTableOf(m_table, "访问的").Append(); }
void TqzAbstractBillDataSetAccessor::Cancel() { billTableOf(m_table, "访问的").Cancel(); }
void TqzAbstractBillDataSetAccessor::Close() { billTableOf(m_table, "访问的").Close(); }
void TqzAbstractBillDataSetAccessor::Open() { billTableOf(m_table, "访问的").Open(); }
void TqzAbstractBillDataSetAccessor::Edit() { billTableOf(m_table, "访问的").Edit(); }
void TqzAbstractBillDataSetAccessor::Post() { billTableOf(m_table, "访问的").Post(); }
void TqzAbstractBillDataSetAccessor::First() { billTableOf(m_table, "访问的").First(); }
void TqzAbstractBillDataSetAccessor::Next() { billTableOf(m_table, "访问的").Next(); }
void TqzAbstractBillDataSetAccessor::Last() { billTableOf(m_table, "访问的").Last(); }
bool TqzAbstractBillDataSetAccessor::Bof() const { return billTableOf(m_table, "访问的").Bof(); }
bool TqzAbstractBillDataSetAccessor::Eof() const { return billTableOf(m_table, "访问的").Eof(); }
bool TqzAbstractBillDataSetAccessor::IsEmpty() const { return billTableOf(m_table, "访问的").IsEmpty(); }
int TqzAbstractBillDataSetAccessor::RecordCount() const { return billTableOf(m_table, "访问的").RecordCount(); }
// Takes a field name and not an index, so neither the name table nor the common fields play a part
// here.
bool TqzAbstractBillDataSetAccessor::IsNull(const QString &fieldName) const { return billTableOf(m_table, "访问的").FieldByName(fieldName).IsNull(); }
TDABookmark TqzAbstractBillDataSetAccessor::GetBookmark() const { return billTableOf(m_table, "访问的").GetBookmark(); }
void TqzAbstractBillDataSetAccessor::GotoBookmark(const TDABookmark &bookmark) { billTableOf(m_table, "访问的").GotoBookmark(bookmark); }
void TqzAbstractBillDataSetAccessor::FreeBookmark(TDABookmark &bookmark) { billTableOf(m_table, "访问的").FreeBookmark(bookmark); }
bool TqzAbstractBillDataSetAccessor::GetActive() const { return billTableOf(m_table, "访问的").Active(); }
QString TqzAbstractBillDataSetAccessor::GetFilter() const { return billTableOf(m_table, "访问的").Filter(); }
void TqzAbstractBillDataSetAccessor::SetFilter(const QString &filter) { billTableOf(m_table, "访问的").SetFilter(filter); }
bool TqzAbstractBillDataSetAccessor::GetFiltered() const { return billTableOf(m_table, "访问的").Filtered(); }
void TqzAbstractBillDataSetAccessor::SetFiltered(bool filtered) { billTableOf(m_table, "访问的").SetFiltered(filtered); }
bool TqzAbstractBillDataSetAccessor::GetReadOnly() const { return billTableOf(m_table, "访问的").ReadOnly(); }
void TqzAbstractBillDataSetAccessor::SetReadOnly(bool readOnly) { billTableOf(m_table, "访问的").SetReadOnly(readOnly); }
bool TqzAbstractBillDataSetAccessor::HasDelta() const { return billTableOf(m_table, "访问的").HasDelta(); }
void TqzAbstractBillDataSetAccessor::DisableControls() { billTableOf(m_table, "访问的").DisableControls(); }
void TqzAbstractBillDataSetAccessor::EnableControls() { billTableOf(m_table, "访问的").EnableControls(); }
// clang-format on

bool TqzAbstractBillDataSetAccessor::Locate(const QString &keyFields, const QVariantList &keyValues,
                                            TDALocateOptions options)
{
    return billTableOf(m_table, "访问的").Locate(keyFields, keyValues, options);
}

void TqzAbstractBillDataSetAccessor::SetActive(bool active)
{
    TDADataTable &table = billTableOf(m_table, "访问的");
    if (active)
        table.Open();
    else
        table.Close();
}

// An inactive or empty table is left alone, so callers need not test for a current record; a
// missing table still raises.
void TqzAbstractBillDataSetAccessor::Delete()
{
    TDADataTable &table = billTableOf(m_table, "访问的");
    if (table.Active() && !table.IsEmpty())
        table.Delete();
}

void TqzAbstractBillDataSetAccessor::SetValues(TqzFieldValues values)
{
    // Goes through the data object's static batch method, which calls Edit when needed and leaves
    // the posting to the caller.
    TqzBillDataObject::SetDataSetValuesBatch(m_table, values);
}

// The table pointer is taken here, at construction, and kept; a header table given to the data
// object afterwards is not picked up by this accessor.
TqzBillDataSetAccessor::TqzBillDataSetAccessor(TqzBillDataObject *billDataObject)
    : TqzAbstractBillDataSetAccessor(billDataObject, billDataObject->GetBillDataSet(), kBillFields)
{
}

bool TqzBillDataSetAccessor::Modified() const
{
    return billTableModified(m_table);
}

TqzDetailDataSetAccessor::TqzDetailDataSetAccessor(TqzBillDataObject *billDataObject)
    : TqzAbstractBillDataSetAccessor(billDataObject, billDataObject->GetDetailDataSet(), kDetailFields)
{
}

bool TqzDetailDataSetAccessor::Modified() const
{
    // For a new bill the number of lines decides: two lines give true, and none gives false even
    // with changes pending. For a stored bill the line count does not matter, and unposted or
    // unsent changes decide. TqzBillDataObject::GetModified applies the same rule to header and
    // lines together.
    const bool newBill = GetBillAction() && GetBillAction()->NewBillPending;
    if (m_table && m_table->Active() && m_table->RecordCount() > 0 && newBill)
        return true;
    return billTableModified(m_table) && !newBill;
}

// No name table is passed, so fields by kind and index are not available on this table. GetValue
// and SetValue with 0 to 2, and the calls that take field names, do work.
TqzExtraDataSetAccessor::TqzExtraDataSetAccessor(TqzBillDataObject *billDataObject)
    : TqzAbstractBillDataSetAccessor(billDataObject, billDataObject->GetBillExtraDataSet())
{
}

TqzSequenceDataSetAccessor::TqzSequenceDataSetAccessor(TqzBillDataObject *billDataObject)
    : TqzAbstractBillDataSetAccessor(billDataObject, billDataObject->GetSequenceDetailDataSet())
{
}

bool TqzSequenceDataSetAccessor::Modified() const
{
    // Unlike the lines' accessor, this one does not look at the new-bill flag: pending changes
    // count in a new bill too.
    return billTableModified(m_table);
}

// --- data object -------------------------------------------------------------

TqzBillDataObject::TqzBillDataObject(TqzBillActionBase *actionHandler) : m_handler(actionHandler) {}

TqzBillDataObject::~TqzBillDataObject() = default;

TqzBillConfiguration *TqzBillDataObject::GetBillConfig() const
{
    if (!m_handler || !m_handler->BillConfig)
        throw EqzError(QStringLiteral("单据没有配置对象！"));
    return m_handler->BillConfig;
}

// Spares callers the null test before text or number work: a null text field reads as an empty
// string and a null numeric field as 0. Other types, such as dates, give an invalid QVariant,
// since no neutral value exists for them. Where null and 0 must be told apart, BillValueIsNull or
// DetailValueIsNull answers that.
QVariant TqzBillDataObject::GetFieldValue(const TDAField &field)
{
    if (!field.IsNull())
        return field.Value();
    if (TDAIsTextType(field.DataType()))
        return QString();
    if (TDAIsNumericType(field.DataType()))
        return 0;
    return QVariant();
}

QVariant TqzBillDataObject::GetBillValue(const QString &fieldName)
{
    return GetFieldValue(billTableOf(m_bill, "单据").FieldByName(fieldName));
}

QVariant TqzBillDataObject::GetDetailValue(const QString &fieldName)
{
    return GetFieldValue(billTableOf(m_detail, "明细").FieldByName(fieldName));
}

namespace {

void setBillTableValue(TDADataTable &table, const QString &fieldName, const QVariant &value)
{
    // Edit is called only when the record cannot be written yet. CalcFields is left out as well,
    // because a calculation handler writes its fields in that state and must not start an edit
    // from within it. The record stays unposted afterwards.
    const TDADatasetState state = table.State();
    if (state != TDADatasetState::Edit && state != TDADatasetState::Insert && state != TDADatasetState::CalcFields)
        table.Edit();
    table.FieldByName(fieldName).SetValue(value);
}

} // namespace

void TqzBillDataObject::SetBillValue(const QString &fieldName, const QVariant &value)
{
    setBillTableValue(billTableOf(m_bill, "单据"), fieldName, value);
}

void TqzBillDataObject::SetDetailValue(const QString &fieldName, const QVariant &value)
{
    setBillTableValue(billTableOf(m_detail, "明细"), fieldName, value);
}

// clang-format off
int TqzBillDataObject::GetBillFieldCount() { return billTableOf(m_bill, "单据").FieldCount(); }
int TqzBillDataObject::GetDetailFieldCount() { return billTableOf(m_detail, "明细").FieldCount(); }
int TqzBillDataObject::GetBillRecordCount() { return billTableOf(m_bill, "单据").RecordCount(); }
int TqzBillDataObject::GetDetailRecordCount() { return billTableOf(m_detail, "明细").RecordCount(); }
bool TqzBillDataObject::GetBillIsEmpty() { return billTableOf(m_bill, "单据").IsEmpty(); }
bool TqzBillDataObject::GetDetailIsEmpty() { return billTableOf(m_detail, "明细").IsEmpty(); }
bool TqzBillDataObject::GetBillIsActive() { return billTableOf(m_bill, "单据").Active(); }
bool TqzBillDataObject::GetDetailIsActive() { return billTableOf(m_detail, "明细").Active(); }
bool TqzBillDataObject::BillValueIsNull(const QString &fieldName) { return billTableOf(m_bill, "单据").FieldByName(fieldName).IsNull(); }
bool TqzBillDataObject::DetailValueIsNull(const QString &fieldName) { return billTableOf(m_detail, "明细").FieldByName(fieldName).IsNull(); }
bool TqzBillDataObject::BillInEdit() { return DataSetInEdit(m_bill); }
bool TqzBillDataObject::DetailInEdit() { return DataSetInEdit(m_detail); }
void TqzBillDataObject::EditBillDataSet() { billTableOf(m_bill, "单据").Edit(); }
void TqzBillDataObject::EditDetailDataSet() { billTableOf(m_detail, "明细").Edit(); }
void TqzBillDataObject::PostBillDataSet() { billTableOf(m_bill, "单据").Post(); }
void TqzBillDataObject::PostDetailDataSet() { billTableOf(m_detail, "明细").Post(); }
void TqzBillDataObject::EnableBillControls() { billTableOf(m_bill, "单据").EnableControls(); }
void TqzBillDataObject::EnableDetailControls() { billTableOf(m_detail, "明细").EnableControls(); }
void TqzBillDataObject::DisableBillControls() { billTableOf(m_bill, "单据").DisableControls(); }
void TqzBillDataObject::DisableDetailControls() { billTableOf(m_detail, "明细").DisableControls(); }
void TqzBillDataObject::SetBillValueBatch(TqzFieldValues values) { SetDataSetValuesBatch(m_bill, values); }
void TqzBillDataObject::SetDetailValueBatch(TqzFieldValues values) { SetDataSetValuesBatch(m_detail, values); }
// clang-format on

bool TqzBillDataObject::DataSetInEdit(const TDADataTable *table)
{
    // CalcFields does not count as editing here, unlike in setBillTableValue. A missing table
    // answers false and does not raise.
    return table && (table->State() == TDADatasetState::Edit || table->State() == TDADatasetState::Insert);
}

void TqzBillDataObject::SetDataSetValuesBatch(TDADataTable *table, TqzFieldValues values)
{
    TDADataTable &t = billTableOf(table, "访问的");
    // One Edit covers the whole batch, and a record already in edit or insert state keeps its
    // earlier unposted changes. The values are written in the order given, which matters if a
    // field's change handler reads another field. Nothing is posted, and an empty batch still puts
    // the table into edit state.
    if (!DataSetInEdit(&t))
        t.Edit();
    for (const auto &[name, value] : values)
        t.FieldByName(name).SetValue(value);
}

void TqzBillDataObject::SetDataSetValues(TDADataTable *table, const QStringList &fieldNames,
                                         const QVariantList &values)
{
    // Tested before Edit, so a mismatch such as three names with two values leaves the record and
    // the table's state untouched. Names and values are paired by position.
    if (fieldNames.isEmpty() || fieldNames.size() != values.size())
        throw EqzError(QStringLiteral("SetDataSetValues: 字段名和值的个数必须相同且不为零！"));
    TDADataTable &t = billTableOf(table, "访问的");
    if (!DataSetInEdit(&t))
        t.Edit();
    for (int i = 0; i < fieldNames.size(); ++i)
        t.FieldByName(fieldNames[i]).SetValue(values[i]);
}

// Made at the first request and owned by this object; callers get a plain pointer that they must
// not delete. The accessor keeps the table it finds at that moment, so the header table has to be
// in place before the first call. The lines' accessor below follows the same pattern.
TqzBillDataSetAccessor *TqzBillDataObject::GetBillDataSetAccessor()
{
    if (!m_billAccessor)
        m_billAccessor = std::make_unique<TqzBillDataSetAccessor>(this);
    return m_billAccessor.get();
}

TqzDetailDataSetAccessor *TqzBillDataObject::GetDetailDataSetAccessor()
{
    if (!m_detailAccessor)
        m_detailAccessor = std::make_unique<TqzDetailDataSetAccessor>(this);
    return m_detailAccessor.get();
}

// A new bill counts as modified only once it has lines: the defaults that
// NewBill writes into the header alone never ask the user to save.
bool TqzBillDataObject::GetModified()
{
    const bool newBill = m_handler && m_handler->NewBillPending;
    // Collected for header and lines together, but it only counts below when the bill is not new.
    const bool changed = billTableModified(m_bill) || billTableModified(m_detail);
    bool result;
    // A new bill with a filled header and no lines gives changed = true and still ends as false;
    // with one line it is true. A stored bill with the same header change is true whatever its
    // line count.
    if (m_detail && m_detail->Active() && m_detail->RecordCount() > 0 && newBill)
        result = true;
    else
        result = changed && !newBill;
    // Unsent changes in the sequence table make even a new bill without lines count as modified.
    // Just HasDelta is asked, so a sequence record still being edited does not count until it is
    // posted.
    if (!result && m_sequence)
        result = m_sequence->HasDelta();
    return result;
}

// The events call the virtual operations, so a plug-in module's data object
// gets its own.
void TqzBillDataObject::InitDataTableEvents()
{
    // A missing table is skipped, so this has to run after the tables are assigned. The handlers
    // capture this object's pointer, and the tables must therefore not raise events after it is
    // destroyed.
    if (m_bill) {
        m_bill->SetBeforeInsert([this](TDADataTable &t) { DoBillBeforeInsert(t); });
        m_bill->SetAfterInsert([this](TDADataTable &t) { DoBillAfterInsert(t); });
        m_bill->SetBeforePost([this](TDADataTable &t) { DoBillBeforePost(t); });
        m_bill->SetOnCalcFields([this](TDADataTable &t) { DoBillOnCalcFields(t); });
    }
    if (m_detail) {
        m_detail->SetBeforeInsert([this](TDADataTable &t) { DoDetailBeforeInsert(t); });
        m_detail->SetAfterInsert([this](TDADataTable &t) { DoDetailAfterInsert(t); });
        m_detail->SetBeforePost([this](TDADataTable &t) { DoDetailBeforePost(t); });
        m_detail->SetOnCalcFields([this](TDADataTable &t) { DoDetailOnCalcFields(t); });
    }
}

void TqzBillDataObject::DoBillBeforePost(TDADataTable &table)
{
    // The field is required here, and each post of the header renews the stamp.
    table.FieldByName(QStringLiteral("md_")).SetValue(QDateTime::currentDateTime());
    // Looked up with FindField because a header table may come without this field. A null value
    // stays null and does not become an empty string.
    if (TDAField *mission = table.FindField(QStringLiteral("Mission")); mission && !mission->IsNull())
        mission->SetValue(mission->AsString().trimmed());
}

void TqzBillDataObject::DoDetailBeforeInsert(TDADataTable &table)
{
    // Lines can be added only while the bill's status is bsNormal. The test comes first, so a
    // refused insert does not remove a blank line below.
    if (m_handler && m_handler->BillStatus != bsNormal)
        Abort();
    // DoDetailAfterInsert posts each new line at once, so a goods line may be in the table before
    // any goods are chosen. When the next insert starts on such a line, it is removed here, which
    // keeps blank lines from piling up. Only the current line is looked at. Bills without goods
    // keep their lines, as an empty GOODS_ID is normal there.
    if (GetBillConfig()->IsGoodsBill && table.RecordCount() > 0 &&
        table.FieldByName(QStringLiteral("GOODS_ID")).IsNull())
        table.Delete();
}

void TqzBillDataObject::DoDetailAfterInsert(TDADataTable &table)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Field names in this unit differ in letter case, CD_ here and cd_ in DoDetailBeforePost for
    // the same table, which relies on FieldByName ignoring case.
    table.FieldByName(QStringLiteral("CD_")).SetValue(now);
    table.FieldByName(QStringLiteral("MD_")).SetValue(now);
    table.FieldByName(QStringLiteral("DISCRATE")).SetValue(100);
    // These writes go to the table held by the accessor, which is the data object's line table,
    // and need no Edit because the new record is already in insert state.
    TqzDetailDataSetAccessor *line = GetDetailDataSetAccessor();
    line->SetCurrencyValue(qzDetailField::Price, 0);
    line->SetStringValue(qzDetailField::BatchCode, QString());
    line->SetStringValue(qzDetailField::Area, QString());
    line->SetLargeIntValue(qzDetailField::FactoryId, 0);
    line->SetDoubleValue(qzDetailField::HelpQty, 0);
    if (m_bill) {
        for (const QString &name : {QStringLiteral("SRCSTOREHOUSE_ID"), QStringLiteral("DESTSTOREHOUSE_ID")}) {
            // A line starts with the header's store houses. With 5 as source and 0 as destination,
            // the line gets 5 as its source and its destination field is left as it was.
            const qint64 store = m_bill->FieldByName(name).AsLargeInt();
            if (store > 0)
                table.FieldByName(name).SetValue(store);
        }
    }
    // The post runs DoDetailBeforePost, which fills BILL_ID and, for bills without goods, id_, so
    // the line has them before the user types anything. Edit then reopens the same line for input.
    // The defaults above must be set before this point to be part of the posted line.
    table.Post();
    table.Edit();
}

void TqzBillDataObject::DoDetailBeforePost(TDADataTable &table)
{
    // Lines of bills without goods draw their number here, once, since a line that already has an
    // id_ skips this. For goods bills a null id_ passes through unchanged.
    if (!GetBillConfig()->IsGoodsBill && table.FieldByName(QStringLiteral("id_")).IsNull()) {
        table.Edit();
        // Raising here stops the post, so such a line is not stored without a number.
        if (!Framework())
            throw EqzError(QStringLiteral("没有取得新的记录编号！"));
        table.FieldByName(QStringLiteral("id_")).SetValue(Framework()->GetId());
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The creation stamp is written only when empty and survives later posts, while md_ is renewed
    // at each one. Both use the same moment, so a line whose cd_ was empty gets two equal stamps.
    if (table.FieldByName(QStringLiteral("cd_")).IsNull())
        table.FieldByName(QStringLiteral("cd_")).SetValue(now);
    table.FieldByName(QStringLiteral("md_")).SetValue(now);
    // An existing link is kept, so posting a line again does not move it to another bill. Without
    // a handler the field stays null.
    if (table.FieldByName(QStringLiteral("BILL_ID")).IsNull() && m_handler)
        table.FieldByName(QStringLiteral("BILL_ID")).SetValue(m_handler->BillId);
}
