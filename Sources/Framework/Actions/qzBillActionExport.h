#pragma once
// The exchange workbooks of a bill action: TqzBillExport writes the bill on
// screen into a protected ".qzp" workbook (sheets "FileInfo", "单据表头",
// "单据明细"), TqzBillImport reads such a workbook, or the lines of any
// ".xls" workbook, into the bill form through the mapping dialog
// (TfmImportMapping). The bill action handler makes both from its
// ImportClass and ExportClass and runs them from its commands.
//
// A header control takes part when it carries the property "DataField"
// (the name of the bill field it shows, empty when bound to none); a
// control without that property has no data binding.

#include "qzExportClasses.h"

#include "cxXlsWorkbook.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;
class TdxLayoutItem;
class TDADataTable;
class TqzBillActionHandler;
class TqzBillExport;
class TqzBillImport;

// The file kind of an exchange workbook: A2 of its first sheet.
extern const QString kQzpFileMarker;
// The password of the workbook's protection.
extern const QString kQzpPassword;

// How the goods of an ordinary workbook's rows are found.
enum TqzImportBaseInfoType { ibtName = 0, ibtCode = 1, ibtBarCode = 2 };

// An ordered list of name=value pairs (first name found without regard to
// case).
class TqzNameValueList
{
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const QString &Name(int i) const { return m_items[size_t(i)].first; }
    const QString &Value(int i) const { return m_items[size_t(i)].second; }
    int IndexOfName(const QString &name) const;
    int IndexOfValue(const QString &value) const;
    QString ValueOf(const QString &name) const;
    // A name already listed keeps its place and takes the value.
    void Set(const QString &name, const QString &value);
    // Appended unless the name is listed already.
    void AddUnique(const QString &name, const QString &value);
    void Remove(int i) { m_items.erase(m_items.begin() + i); }

private:
    std::vector<std::pair<QString, QString>> m_items;
};

// One mapped column of the workbook.
struct TqzBillExchangeItem
{
    QString SourceCaption, SourceField, DestCaption, DestField;
    bool ImportIt = false;
    int Cell = 0; // 1-based column of the sheet
    bool IsGoodsField = false;
};

class TqzBillExchangeItemList
{
public:
    void AddItem(const TqzBillExchangeItem &item) { m_items.push_back(item); }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TqzBillExchangeItem &Item(int i) const { return m_items[size_t(i)]; }
    const TqzBillExchangeItem *FindItemByDestField(const QString &field) const;
    bool DestFieldExists(const QString &field) const { return FindItemByDestField(field) != nullptr; }
    int GetColIndexByDestField(const QString &field) const;

private:
    std::vector<TqzBillExchangeItem> m_items;
};

class TqzBillDataExchange : public QObject, public TqzActionExport
{
    Q_OBJECT
public:
    explicit TqzBillDataExchange(TqzBillActionHandler *handler);
    ~TqzBillDataExchange() override;

    virtual void Execute() {}

    TqzBillActionHandler *GetActionHandler() const { return m_handler; }
    TDADataTable *GetBillDataSet() const;
    TDADataTable *GetDetailDataSet() const;

    // The header controls, registered by the bill form.
    void AddHeader(const QString &caption, QWidget *edit);
    void AddControls(const QList<QWidget *> &controls);
    void AddLayoutItem(TdxLayoutItem *item);
    void AddLayoutItems(const QList<TdxLayoutItem *> &items);
    QWidget *FindHeader(const QString &caption) const;
    int HeaderCount() const { return int(m_headers.size()); }
    QString HeaderCaption(int i) const { return m_headers[size_t(i)].caption; }
    QWidget *HeaderControl(int i) const { return m_headers[size_t(i)].control; }

    // The file dialogs: the proposed name in, the chosen file out (empty
    // when cancelled). Tests and unattended runs replace them.
    using FileDialog = std::function<QString(const QString &proposedName)>;
    static void SetExportFileDialog(FileDialog dialog);
    static void SetImportFileDialog(FileDialog dialog);
    static QString AskExportFile(const QString &proposedName);
    static QString AskImportFile();

private:
    struct Header
    {
        QString caption;
        QString name;
        QPointer<QWidget> control;
    };
    TqzBillActionHandler *m_handler;
    std::vector<Header> m_headers;
};

// What an exchange object works on: the workbook, the goods attributes a
// line column may name and the line fields of the workbook.
class TqzBillExchangeDataObject
{
public:
    explicit TqzBillExchangeDataObject(TqzBillDataExchange *exchange, bool forImport);
    virtual ~TqzBillExchangeDataObject() = default;

    TcxXlsWorkbook &Workbook() { return m_workbook; }
    // name=caption of the line fields in workbook order.
    const TqzNameValueList &DetailFields() const { return m_detailFields; }
    // caption=field of the goods attributes.
    const TqzNameValueList &BaseInfoFieldMap() const { return m_baseInfoMap; }
    bool IsGoodsBaseField(const QString &field) const;

protected:
    virtual void BuildDetailFieldList(bool forImport);
    void InitBaseInfoFieldMap(bool forImport);
    TqzBillDataExchange *m_exchange;
    TcxXlsWorkbook m_workbook;
    TqzNameValueList m_detailFields;
    TqzNameValueList m_baseInfoMap;
};

class TqzBillExportDataObject : public TqzBillExchangeDataObject
{
public:
    explicit TqzBillExportDataObject(TqzBillDataExchange *exchange) : TqzBillExchangeDataObject(exchange, false) {}
    // Replaces the file.
    virtual void SaveToFile(const QString &fileName);
};

class TqzBillExport : public TqzBillDataExchange
{
    Q_OBJECT
public:
    explicit TqzBillExport(TqzBillActionHandler *handler) : TqzBillDataExchange(handler) {}
    void DoQuickExportToExcel() override { TqzBillDataExchange::DoQuickExportToExcel(); }
    // Checks the bill (unless a stock count or not a normal bill), asks for
    // the file and writes it.
    void Execute() override;
    virtual void DoExportBill();
    virtual void DoExportBillInfo(TcxXlsSheet &sheet);
    virtual void DoExportDetailInfo(TcxXlsSheet &sheet);
    virtual void DoExportHeaderInfo(TcxXlsSheet &sheet);
    TqzBillExportDataObject *GetExportDataObject();
    // The file of the last export.
    QString ExportedFile() const { return m_file; }

protected:
    virtual std::unique_ptr<TqzBillExportDataObject> CreateExportDataObject();

private:
    std::unique_ptr<TqzBillExportDataObject> m_data;
    QString m_file;
};

class TqzBillImport;

// What an import reads: the workbook, its key values, the source columns
// and the mapping the dialog made.
class TqzBillImportDataObject : public TqzBillExchangeDataObject
{
public:
    explicit TqzBillImportDataObject(TqzBillImport *import);

    QString FileName;
    QStringList KeyFields;
    QStringList BillFields;
    // name=caption of the source columns, with each one's column (1-based).
    TqzNameValueList SourceFields;
    QList<int> SourceColumns;
    TqzBillExchangeItemList Items;
    bool CreateBaseInfo = false;
    qint64 GoodsClassId = -1;
    int CostEcc = 2;

    // Asks for the file; false when cancelled.
    virtual bool GetImportFileName();
    // Opens the file and reads its kind and fields; refuses a workbook
    // without sheets with "非法的导出文件！" (silent abort after the box).
    virtual void DoImport();
    virtual void ReloadFile();
    virtual bool IsSameBillType();
    virtual bool IsWorkBookValid();
    bool IsInternal();
    qint64 GetImpBillId();
    QString GetImpBillCode();
    QString GetImpBillTypeCode();
    QString GetImpBillTypeName();
    QVariant GetImportBillKeyValue(const QString &name);
    void BuildImportKeyBillFields();
    void BuildInternalDetailFields();
    void BuildImportBillFields();
    // The header row of the sheet (0-based index): every non-empty cell
    // with its own column number.
    void BuildExternalDetailFields(int sheet);
    // The goods-table column of a goods attribute.
    static QString GetImportGoodsField(const QString &name);

private:
    TqzBillImport *m_import;
};

class TqzBillImport : public TqzBillDataExchange
{
    Q_OBJECT
public:
    explicit TqzBillImport(TqzBillActionHandler *handler) : TqzBillDataExchange(handler) {}
    ~TqzBillImport() override;

    bool CreateIt = false;
    TqzImportBaseInfoType MatchType = ibtName;
    int SheetIndex = 1; // 1-based

    // Asks for the file, shows the mapping dialog and imports; an import
    // error shows its text and the dialog again.
    void Execute() override;
    // The goods of a data row (0-based below the header): matched, or
    // created when CreateIt; 0 when none.
    virtual qint64 DoImportBaseInfo(int row);
    // The goods of count data rows from firstRow on, in one server call;
    // one id per row, in order.
    virtual std::vector<qint64> DoImportBaseInfos(int firstRow, int count);
    virtual void DoImportBill();
    virtual void DoImportBillHeader(TcxXlsWorkbook &book);
    virtual void DoImportBillDetail(TcxXlsWorkbook &book);
    virtual void DoImportBillDetailExternal();
    QString CreateExternalDataAsXml(int row);
    // The import document of count data rows from firstRow on: one
    // "GoodsInfo" per row.
    QString CreateExternalRowsAsXml(int firstRow, int count);
    TqzBillImportDataObject *GetImportDataObject();

    // The mapping dialog: true on OK. Tests replace it (nullptr restores
    // TfmImportMapping).
    using MappingDialog = std::function<bool(TqzBillImport *import)>;
    static void SetMappingDialog(MappingDialog dialog);

protected:
    virtual std::unique_ptr<TqzBillImportDataObject> CreateImportDataObject();

private:
    // The lines of the workbook's rows into the line table: rowGoods[k] is
    // the goods of data row k, firstRow the sheet row of data row 0.
    void fillLines(const TcxXlsSheet &sheet, int firstRow, const std::vector<qint64> &rowGoods,
                   const QSet<int> &before);
    std::unique_ptr<TqzBillImportDataObject> m_data;
};
