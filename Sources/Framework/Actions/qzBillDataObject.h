#pragma once
// The data of one bill screen: its tables (bill, lines, payments, extra
// data, batches, serial numbers, all the bill form's), the bill service's
// data adapter and streamer, and the table events that stamp and default
// new rows. Typed accessors read and write the common bill and line columns
// by (kind, index) over fixed name tables, so that callers never spell
// those column names.
//
//     TqzBillDataObject data(handler);
//     data.SetBillDataSet(&bill);
//     data.SetDetailDataSet(&lines);
//     data.InitDataTableEvents();
//     data.GetDetailDataSetAccessor()->GetCurrencyValue(qzBillPrice);  // "price"

#include "qzBillIntf.h"

#include "DADataTable.h"

#include <QtCore/QDateTime>

#include <initializer_list>
#include <memory>
#include <utility>

class TDADataSource;
class TqzBillActionBase;
class TqzBillConfiguration;
class TqzBillDataObject;

// The kinds of the accessors' name tables, each read and written in its
// own type.
enum TqzBillFieldKind {
    bfkLargeInt = 0, // ids
    bfkCurrency = 1, // four decimals
    bfkString = 2,
    bfkInteger = 3,  // flags, states
    bfkDateTime = 4,
    bfkDouble = 5,
};

using TqzFieldValues = std::initializer_list<std::pair<QString, QVariant>>;

class TqzAbstractBillDataSetAccessor
{
public:
    // The table is taken from the data object now: set the tables first.
    explicit TqzAbstractBillDataSetAccessor(TqzBillDataObject *billDataObject, TDADataTable *table,
                                            const QString (*names)[50] = nullptr);
    virtual ~TqzAbstractBillDataSetAccessor() = default;

    TDADataTable *Table() const { return m_table; }
    TqzBillActionBase *GetBillAction() const;

    // The common fields "Id_", "cd_", "md_" by index 0 to 2; another index
    // reads Null.
    virtual QVariant GetValue(int index) const;
    virtual void SetValue(int index, const QVariant &value);
    // Typed access by index within the kind; an index the kind does not
    // name raises EqzError "字段不存在！". Setters need the table in edit or
    // insert state already.
    virtual qint32 GetIntValue(int index) const;
    virtual void SetIntValue(int index, qint32 value);
    virtual qint64 GetLargeIntValue(int index) const;
    virtual void SetLargeIntValue(int index, qint64 value);
    virtual QDateTime GetDateTimeValue(int index) const;
    virtual void SetDateTimeValue(int index, const QDateTime &value);
    virtual double GetCurrencyValue(int index) const;
    virtual void SetCurrencyValue(int index, double value);
    virtual QString GetStringValue(int index) const;
    virtual void SetStringValue(int index, const QString &value);
    virtual double GetDoubleValue(int index) const;
    virtual void SetDoubleValue(int index, double value);
    // The field name of (kind, index); raises "字段不存在！" for an empty entry.
    QString FieldName(TqzBillFieldKind kind, int index) const;
    virtual bool Modified() const { return false; }

    // Pairs of field name and value, the table put into edit state first.
    void SetValues(TqzFieldValues values);

    // The table's own operations.
    void Append();
    void Cancel();
    void Close();
    void Open();
    void Edit();
    void Post();
    void First();
    void Next();
    void Last();
    bool Bof() const;
    bool Eof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    bool IsNull(const QString &fieldName) const;
    bool Locate(const QString &keyFields, const QVariantList &keyValues, TDALocateOptions options = {});
    TDABookmark GetBookmark() const;
    void GotoBookmark(const TDABookmark &bookmark);
    void FreeBookmark(TDABookmark &bookmark);
    bool GetActive() const;
    void SetActive(bool active);
    QString GetFilter() const;
    void SetFilter(const QString &filter);
    bool GetFiltered() const;
    void SetFiltered(bool filtered);
    bool GetReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool HasDelta() const;
    void DisableControls();
    void EnableControls();
    // Deletes the current row when the table is open and not empty.
    void Delete();

protected:
    TqzBillDataObject *m_dataObject;
    TDADataTable *m_table;
    const QString (*m_names)[50];

private:
    TDAField &typed(TqzBillFieldKind kind, int index) const;
};

class TqzBillDataSetAccessor : public TqzAbstractBillDataSetAccessor
{
public:
    explicit TqzBillDataSetAccessor(TqzBillDataObject *billDataObject);
    // Unposted modifications or changes not yet sent.
    bool Modified() const override;
};

class TqzDetailDataSetAccessor : public TqzAbstractBillDataSetAccessor
{
public:
    explicit TqzDetailDataSetAccessor(TqzBillDataObject *billDataObject);
    // A new bill's lines count once there is one; otherwise any change.
    bool Modified() const override;
};

// The extra and serial-number tables have no name table.
class TqzExtraDataSetAccessor : public TqzAbstractBillDataSetAccessor
{
public:
    explicit TqzExtraDataSetAccessor(TqzBillDataObject *billDataObject);
};

class TqzSequenceDataSetAccessor : public TqzAbstractBillDataSetAccessor
{
public:
    explicit TqzSequenceDataSetAccessor(TqzBillDataObject *billDataObject);
    bool Modified() const override;
};

class TqzBillDataObject : public QObject, public IqzBillDataObject
{
    Q_OBJECT
    Q_INTERFACES(IqzBillDataObject)
public:
    // Stores the handler, which owns neither the tables nor this object's
    // borrowed pointers.
    explicit TqzBillDataObject(TqzBillActionBase *actionHandler);
    ~TqzBillDataObject() override;

    TqzBillActionBase *ActionHandler() const { return m_handler; }
    // The handler's configuration; raises EqzError while there is none.
    TqzBillConfiguration *GetBillConfig() const;

    // IqzBillDataObject. Values read through GetFieldValue; a setter puts
    // the table into edit state unless it is in edit, insert or
    // calculating state.
    QVariant GetBillValue(const QString &fieldName) override;
    void SetBillValue(const QString &fieldName, const QVariant &value) override;
    QVariant GetDetailValue(const QString &fieldName) override;
    void SetDetailValue(const QString &fieldName, const QVariant &value) override;
    int GetBillFieldCount() override;
    int GetDetailFieldCount() override;
    int GetBillRecordCount() override;
    int GetDetailRecordCount() override;
    bool GetBillIsEmpty() override;
    bool GetDetailIsEmpty() override;
    bool GetBillIsActive() override;
    bool GetDetailIsActive() override;
    bool BillValueIsNull(const QString &fieldName) override;
    bool DetailValueIsNull(const QString &fieldName) override;
    bool BillInEdit() override;
    bool DetailInEdit() override;
    TDARemoteDataAdapter *GetDataAdapter() override { return m_adapter; }
    void SetDataAdapter(TDARemoteDataAdapter *value) override { m_adapter = value; }
    TDADataStreamer *GetDataStreamer() override { return m_streamer; }
    void SetDataStreamer(TDADataStreamer *value) override { m_streamer = value; }
    TDADataTable *GetBillDataSet() override { return m_bill; }
    void SetBillDataSet(TDADataTable *value) override { m_bill = value; }
    TDADataTable *GetDetailDataSet() override { return m_detail; }
    void SetDetailDataSet(TDADataTable *value) override { m_detail = value; }
    TDADataTable *GetPaymentDataSet() override { return m_payment; }
    void SetPaymentDataSet(TDADataTable *value) override { m_payment = value; }
    TDADataTable *GetBillExtraDataSet() override { return m_extra; }
    void SetBillExtraDataSet(TDADataTable *value) override { m_extra = value; }
    TDADataTable *GetBillBatchDataSet() override { return m_batch; }
    void SetBillBatchDataSet(TDADataTable *value) override { m_batch = value; }
    // Whether the bill asks to be saved: a new bill once it has a line;
    // another bill once a header, line or serial number changed.
    bool GetModified() override;
    void InitDataTableEvents() override;
    QVariant BillValues(const QString &fieldName) override { return GetBillValue(fieldName); }
    QVariant DetailValues(const QString &fieldName) override { return GetDetailValue(fieldName); }

    TDADataTable *GetSequenceDetailDataSet() const { return m_sequence; }
    void SetSequenceDetailDataSet(TDADataTable *value) { m_sequence = value; }
    TDARemoteDataAdapter *GetAttachmentDataAdapter() const { return m_attachmentAdapter; }
    void SetAttachmentDataAdapter(TDARemoteDataAdapter *value) { m_attachmentAdapter = value; }
    TDADataSource *GetSequenceDetailDataSource() const { return m_sequenceSource; }
    void SetSequenceDetailDataSource(TDADataSource *value) { m_sequenceSource = value; }

    void SetBillValueBatch(TqzFieldValues values);
    void SetDetailValueBatch(TqzFieldValues values);
    static void SetDataSetValuesBatch(TDADataTable *table, TqzFieldValues values);
    // Both lists of the same, non-zero length (EqzError otherwise).
    static void SetDataSetValues(TDADataTable *table, const QStringList &fieldNames, const QVariantList &values);
    static bool DataSetInEdit(const TDADataTable *table);

    void EditBillDataSet();
    void EditDetailDataSet();
    void PostBillDataSet();
    void PostDetailDataSet();
    void EnableBillControls();
    void EnableDetailControls();
    void DisableBillControls();
    void DisableDetailControls();

    // Made on first use, owned.
    TqzBillDataSetAccessor *GetBillDataSetAccessor();
    TqzDetailDataSetAccessor *GetDetailDataSetAccessor();

    // A null field reads as "" (texts), 0 (numbers) or Null (dates,
    // Booleans, blobs).
    static QVariant GetFieldValue(const TDAField &field);

protected:
    virtual void DoBillBeforeInsert(TDADataTable &) {}
    virtual void DoBillAfterInsert(TDADataTable &) {}
    // Stamps "md_" and trims "Mission".
    virtual void DoBillBeforePost(TDADataTable &table);
    virtual void DoBillOnCalcFields(TDADataTable &) {}
    // No line on a bill that is not in status normal (a silent abort); an
    // empty current line of a goods bill goes first.
    virtual void DoDetailBeforeInsert(TDADataTable &table);
    // Defaults of a new line, and the bill's store houses.
    virtual void DoDetailAfterInsert(TDADataTable &table);
    // Ids of lines of bills without goods, the time stamps and the bill id.
    virtual void DoDetailBeforePost(TDADataTable &table);
    virtual void DoDetailOnCalcFields(TDADataTable &) {}

private:
    TqzBillActionBase *m_handler;
    TDADataTable *m_bill = nullptr;
    TDADataTable *m_detail = nullptr;
    TDADataTable *m_payment = nullptr;
    TDADataTable *m_sequence = nullptr;
    TDADataTable *m_extra = nullptr;
    TDADataTable *m_batch = nullptr;
    TDARemoteDataAdapter *m_adapter = nullptr;
    TDARemoteDataAdapter *m_attachmentAdapter = nullptr;
    TDADataStreamer *m_streamer = nullptr;
    TDADataSource *m_sequenceSource = nullptr;
    std::unique_ptr<TqzBillDataSetAccessor> m_billAccessor;
    std::unique_ptr<TqzDetailDataSetAccessor> m_detailAccessor;
};

// Indexes of the line accessor's name table that the bill handling uses.
namespace qzDetailField {
enum LargeInt { Id = 0, SrcStorehouseId = 1, DestStorehouseId = 2, BillId = 3, GoodsId = 7, BatchId = 10, FactoryId = 12 };
enum Currency { Price = 0, TotalMoney = 6, TotalMoney3 = 8, DiscPrice = 9, TaxPrice = 10, DetailSum = 11 };
enum String { Area = 7, BatchCode = 8 };
enum Double { Qty = 0, DiscRate = 3, TaxRate = 4, HelpQty = 6 };
} // namespace qzDetailField
