/*
 * Carries a bill out to a .qzp workbook and back, and also takes bill lines from an ordinary
 * spreadsheet. The export writes three sheets: a marker with the bill's keys, the header, and the
 * lines; the last two have captions in row 0, field names in row 1 and values from row 2. The
 * import knows such a workbook by its marker; elsewhere it reads the first used row as captions
 * and asks the server for the goods. After the mapping dialog the form adds the lines, and only
 * then are their cells filled in.
 */
#include "qzBillActionExport.h"

#include "qzBillAction.h"
#include "qzBillConfig.h"
#include "qzBillDataObject.h"
#include "qzBillGoodsList.h"
#include "qzBillValidator.h"
#include "qzGridColumnController.h"

#include "fuImportMapping.h"
#include "qzClientDBUtils.h"
#include "qzClientUtils.h"
#include "qzDisabledControls.h"
#include "qzFramework.h"
#include "qzROMapping.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "qzDBUtils.h"
#include "qzExceptions.h"
#include "qzProgressBar.h"
#include "qzUtils.h"
#include "qzXml.h"

#include "TROArray.h"
#include "TRODynamicRequest.h"
#include "qzServerCoreLib_Types.h"

#include "DADataTable.h"
#include "TXlsRange.h"
#include "cxGrid.h"
#include "dxLayoutControl.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaProperty>
#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

// Stands in row 1, column 0 of the first sheet of an exported workbook, where IsInternal looks for
// it; if it changed, workbooks written earlier would be read as ordinary ones.
const QString kQzpFileMarker = QStringLiteral("Nolvo{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}");
const QString kQzpPassword = QStringLiteral("{5C7E1F29-6B3A-47D2-8E05-3A9F6C21B7E4}");

namespace {

// Rows of an ordinary workbook whose goods one server call finds or creates.
constexpr int kGoodsRowsPerCall = 500;

// Returns by reference the one dialog function that the exports share, so that SetExportFileDialog
// can assign over it. As a local static it is built on first use.
TqzBillDataExchange::FileDialog &exportFileDialog()
{
    static TqzBillDataExchange::FileDialog dialog = TqzBillDataExchange::AskExportFile;
    return dialog;
}

// Shared in the same way as the export dialog. The lambda drops the proposed name, since
// AskImportFile takes none while FileDialog passes one.
TqzBillDataExchange::FileDialog &importFileDialog()
{
    static TqzBillDataExchange::FileDialog dialog = [](const QString &) { return TqzBillDataExchange::AskImportFile(); };
    return dialog;
}

// The goods attributes a line column may name, caption and field.
const std::pair<const char *, const char *> kGoodsAttributes[] = {
    {"商品编码", "Code"},       {"条形码", "barcode"},        {"商品名称", "Name"},         {"单位", "UnitName"},
    {"规格", "Special"},         {"保质期", "GuaranteeDays"},  {"品牌", "Brand"},            {"产地", "ProductArea"},
    {"货位", "StorePlace"},      {"扩展属性一", "ExpProperty1"}, {"扩展属性二", "ExpProperty2"}, {"扩展属性三", "ExpProperty3"},
    {"扩展属性四", "ExpProperty4"},
};
const std::pair<const char *, const char *> kImportGoodsAttributes[] = {
    {"零售价", "RetailPrice"}, {"批发价", "SalePrice"}, {"商品备注", "Remark"}};

// A field's value as a cell takes it: numbers as numbers, dates as dates.
QVariant cellValue(const TDAField &field)
{
    // A null field gives an invalid QVariant, so that an unset value is not written as 0 or as an
    // empty text.
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::LargeInt:
    case TDADataType::AutoInc:
    case TDADataType::LargeAutoInc:
        return field.AsLargeInt();
    case TDADataType::Float:
    case TDADataType::Currency:
    case TDADataType::Decimal:
        return field.AsFloat();
    case TDADataType::DateTime:
    case TDADataType::Date:
    case TDADataType::Time:
        return field.AsDateTime();
    case TDADataType::Boolean:
        return field.AsBoolean();
    default:
        return field.AsString();
    }
}

// A published property of the object by name, without regard to case.
QVariant propertyValue(const QObject *object, const QString &name)
{
    if (!object)
        return {};
    // The properties are compared one by one because QMetaObject::indexOfProperty tells upper from
    // lower case: here "barcode" also finds a property spelled BarCode. The first match wins, and
    // an unknown name gives an invalid QVariant, as a null object does.
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return property.read(object);
    }
    return {};
}

} // namespace

// ---- name=value lists -------------------------------------------------

int TqzNameValueList::IndexOfName(const QString &name) const
{
    // The first match counts and -1 means none. Set and AddUnique both ask here before they
    // append, which keeps them from adding a name twice in different case.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TqzNameValueList::IndexOfValue(const QString &value) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].second.compare(value, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An unknown name gives an empty string, so a caller that must tell it from an empty value has to
// ask IndexOfName.
QString TqzNameValueList::ValueOf(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : m_items[size_t(i)].second;
}

// A known name gets its new value in its old place. The detail field list relies on this: its
// order is the column order of the exported sheet, so a new caption must not move a field.
void TqzNameValueList::Set(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (i < 0)
        m_items.emplace_back(name, value);
    else
        m_items[size_t(i)].second = value;
}

// Unlike Set, leaves the value of a name already listed as it is.
void TqzNameValueList::AddUnique(const QString &name, const QString &value)
{
    if (IndexOfName(name) < 0)
        m_items.emplace_back(name, value);
}

// ---- items -------------------------------------------------------------

const TqzBillExchangeItem *TqzBillExchangeItemList::FindItemByDestField(const QString &field) const
{
    // The result points at the list's own item and lives no longer than that item.
    for (const TqzBillExchangeItem &item : m_items)
        if (item.DestField.compare(field, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

// Hands out the item's Cell as stored, which counts columns from 1; code that reads the sheet
// takes 1 off first. -1 stands for a field without an item.
int TqzBillExchangeItemList::GetColIndexByDestField(const QString &field) const
{
    const TqzBillExchangeItem *item = FindItemByDestField(field);
    return item ? item->Cell : -1;
}

// ---- the exchange base ---------------------------------------------------

TqzBillDataExchange::TqzBillDataExchange(TqzBillActionHandler *handler) : TqzActionExport(handler), m_handler(handler)
{
}

TqzBillDataExchange::~TqzBillDataExchange() = default;

// Null until the handler has a BillDataObject; the table itself may still be closed, which is why
// the export also tests Active.
TDADataTable *TqzBillDataExchange::GetBillDataSet() const
{
    return m_handler->BillDataObject ? m_handler->BillDataObject->GetBillDataSet() : nullptr;
}

TDADataTable *TqzBillDataExchange::GetDetailDataSet() const
{
    return m_handler->BillDataObject ? m_handler->BillDataObject->GetDetailDataSet() : nullptr;
}

// Records an edit under its caption, less a trailing colon of either width: "客户：" becomes "客户".
// Entries of the same edit under other captions go first, so that a relabelled edit is not
// exported twice; a hidden edit then adds nothing. A caption already present has its entry
// replaced in place, since the position in this list is the column on the exported header sheet.
void TqzBillDataExchange::AddHeader(const QString &caption, QWidget *edit)
{
    QString text = caption.trimmed();
    if (!edit || text.isEmpty())
        return;
    if (text.endsWith(u':'))
        text.chop(1);
    if (text.endsWith(u'：'))
        text.chop(1);
    const QString name = edit->objectName();
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (it->control == edit && it->caption != text)
            it = m_headers.erase(it);
        else
            ++it;
    }
    if (edit->isHidden())
        return;
    for (Header &header : m_headers) {
        if (header.caption == text) {
            header = {text, name, edit};
            return;
        }
    }
    m_headers.push_back({text, name, edit});
}

// Takes the caption from the form's layout item that holds the control, so a control outside the
// layout items is passed over. So is one without a DataField property, for which QObject::property
// gives an invalid QVariant.
void TqzBillDataExchange::AddControls(const QList<QWidget *> &controls)
{
    QWidget *form = m_handler->GetActionForm();
    if (!form)
        return;
    const QList<TdxLayoutItem *> items = form->findChildren<TdxLayoutItem *>();
    for (QWidget *control : controls) {
        if (!control || !control->property("DataField").isValid())
            continue;
        for (TdxLayoutItem *item : items)
            if (item->Control() == control)
                AddHeader(item->Caption(), control);
    }
}

void TqzBillDataExchange::AddLayoutItem(TdxLayoutItem *item)
{
    if (item && item->Control() && item->Control()->property("DataField").isValid())
        AddHeader(item->Caption(), item->Control());
}

void TqzBillDataExchange::AddLayoutItems(const QList<TdxLayoutItem *> &items)
{
    for (TdxLayoutItem *item : items)
        AddLayoutItem(item);
}

// The match is exact, on the caption as AddHeader stored it: trimmed and without its colon.
QWidget *TqzBillDataExchange::FindHeader(const QString &caption) const
{
    for (const Header &header : m_headers)
        if (header.caption == caption)
            return header.control;
    return nullptr;
}

// Replaces the dialog for all exports, not just for this object; an empty function puts
// AskExportFile back.
void TqzBillDataExchange::SetExportFileDialog(FileDialog dialog)
{
    exportFileDialog() = dialog ? std::move(dialog) : FileDialog(AskExportFile);
}

void TqzBillDataExchange::SetImportFileDialog(FileDialog dialog)
{
    importFileDialog() = dialog ? std::move(dialog) : FileDialog([](const QString &) { return AskImportFile(); });
}

QString TqzBillDataExchange::AskExportFile(const QString &proposedName)
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("单据导出"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("导出数据文件(*.qzp)"), QStringLiteral("所有文件(*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("qzp"));
    dialog.selectFile(proposedName);
    // An empty name stands for cancel; DoExportBill then leaves before it touches the workbook.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString TqzBillDataExchange::AskImportFile()
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("选择要导入的数据文件"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("导入数据文件(*.qzp)"), QStringLiteral("电子表格文件(*.xls)"),
                           QStringLiteral("所有文件(*.*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// ---- data objects ------------------------------------------------------

TqzBillExchangeDataObject::TqzBillExchangeDataObject(TqzBillDataExchange *exchange, bool forImport)
    : m_exchange(exchange)
{
    // The goods map comes first: BuildDetailFieldList copies its entries and would otherwise find
    // an empty map.
    InitBaseInfoFieldMap(forImport);
    BuildDetailFieldList(forImport);
}

// Maps caption to field name. The extra attributes join only with forImport, and IsGoodsBaseField
// follows suit: RetailPrice counts as a goods field with it and not without it.
void TqzBillExchangeDataObject::InitBaseInfoFieldMap(bool forImport)
{
    m_baseInfoMap.Clear();
    for (const auto &[caption, field] : kGoodsAttributes)
        m_baseInfoMap.Set(QString::fromUtf8(caption), QString::fromLatin1(field));
    if (forImport)
        for (const auto &[caption, field] : kImportGoodsAttributes)
            m_baseInfoMap.Set(QString::fromUtf8(caption), QString::fromLatin1(field));
}

bool TqzBillExchangeDataObject::IsGoodsBaseField(const QString &field) const
{
    return m_baseInfoMap.IndexOfValue(field) >= 0;
}

// Maps field name to caption, the reverse of the goods map, in the order of the exported columns.
// The grid then has its say: a column with a caption renames its field or adds it at the end, and
// one without a caption takes its field out. Goods_Id is exempt and so stays the first entry, on
// which DoImportBillDetail depends when it reads the goods id from column 0.
void TqzBillExchangeDataObject::BuildDetailFieldList(bool)
{
    m_detailFields.Clear();
    m_detailFields.Set(QStringLiteral("Goods_Id"), QStringLiteral("商品Id"));
    m_detailFields.Set(QStringLiteral("BaseGoodsId"), QStringLiteral("商品基本信息Id"));
    for (int i = 0; i < m_baseInfoMap.Count(); ++i)
        m_detailFields.Set(m_baseInfoMap.Value(i), m_baseInfoMap.Name(i));
    TqzGridColumnController *controller = m_exchange->GetActionHandler()->GetGridColumnController();
    if (!controller)
        return;
    for (TqzColumnProperty *property : controller->Properties()) {
        if (!property->Column || property->Column->FieldName.isEmpty()
            || property->Column->FieldName.compare(QStringLiteral("Goods_Id"), Qt::CaseInsensitive) == 0)
            continue;
        const QString field = property->Column->FieldName;
        if (property->DisplayText.isEmpty()) {
            const int at = m_detailFields.IndexOfName(field);
            if (at >= 0)
                m_detailFields.Remove(at);
        } else {
            m_detailFields.Set(field, property->DisplayText);
        }
    }
}

void TqzBillExportDataObject::SaveToFile(const QString &fileName)
{
    // The old file is removed first, so one that cannot be replaced, for instance because another
    // program holds it open, is reported by name before the workbook is written.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw EcxXlsError(QStringLiteral("不能保存文件：%1").arg(fileName));
    m_workbook.SaveToFile(fileName);
}

// ---- export ------------------------------------------------------------

TqzBillExportDataObject *TqzBillExport::GetExportDataObject()
{
    // Made on the first call and kept, together with the field list that its constructor builds.
    if (!m_data)
        m_data = CreateExportDataObject();
    return m_data.get();
}

std::unique_ptr<TqzBillExportDataObject> TqzBillExport::CreateExportDataObject()
{
    return std::make_unique<TqzBillExportDataObject>(this);
}

// A bill of normal status must pass its validator before it is exported. Bills of type STOCKCHECK,
// bills of another status and handlers without a validator go straight to the export.
void TqzBillExport::Execute()
{
    TqzBillActionHandler *handler = GetActionHandler();
    const bool stockCheck = handler->BillConfig
                            && handler->BillConfig->BillTypeCode.compare(QStringLiteral("STOCKCHECK"), Qt::CaseInsensitive) == 0;
    if (!stockCheck && handler->BillStatus == bsNormal && handler->Validator && !handler->Validator->CheckBill())
        return;
    DoExportBill();
}

void TqzBillExport::DoExportBill()
{
    QString fileName = exportFileDialog()(GetActionHandler()->GetActionName() + QStringLiteral(".qzp"));
    if (fileName.isEmpty())
        return;
    // The ending is forced to .qzp, and completeBaseName takes off only the last suffix:
    // "order.v2.xls" becomes "order.v2.qzp" in the same folder.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("qzp"), Qt::CaseInsensitive) != 0)
        fileName = QFileInfo(fileName).path() + u'/' + QFileInfo(fileName).completeBaseName() + QStringLiteral(".qzp");
    TqzBillExportDataObject *data = GetExportDataObject();
    TcxXlsWorkbook &book = data->Workbook();
    // The data object outlives one export, so the sheets of an earlier run have to go before new
    // ones are added.
    book.Clear();
    // The import finds the sheets by position, 0 for the keys, 1 for the header and 2 for the
    // lines, so their order matters and their names do not.
    DoExportHeaderInfo(book.AddSheet(QStringLiteral("FileInfo")));
    DoExportBillInfo(book.AddSheet(QStringLiteral("单据表头")));
    DoExportDetailInfo(book.AddSheet(QStringLiteral("单据明细")));
    // Done after the cells are written, since the used range and the widths follow from the
    // contents.
    for (int i = 0; i < book.SheetCount(); ++i)
        TXlsRange::Used(book.Sheet(i)).AutoFit();
    book.Protect(kQzpPassword);
    data->SaveToFile(fileName);
    // Reached only when the save did not throw, so after a failed export m_file keeps its earlier
    // value.
    m_file = fileName;
}

void TqzBillExport::DoExportHeaderInfo(TcxXlsSheet &sheet)
{
    TqzBillActionHandler *handler = GetActionHandler();
    const QStringList keys{QStringLiteral("Key"), QStringLiteral("BillID"), QStringLiteral("BillCode"),
                           QStringLiteral("BillTypeCode")};
    for (int i = 0; i < keys.size(); ++i)
        sheet.SetCell(0, i, keys[i]);
    sheet.SetCell(1, 0, kQzpFileMarker);
    // The id comes from the open bill table when it holds one and otherwise from the handler, so a
    // bill whose table is not open still gets its keys.
    TDADataTable *bill = GetBillDataSet();
    TDAField *id = bill && bill->Active() ? bill->FindField(QStringLiteral("Id_")) : nullptr;
    sheet.SetCell(1, 1, id && !id->IsNull() ? id->AsLargeInt() : handler->BillId);
    TDAField *code = bill && bill->Active() ? bill->FindField(QStringLiteral("Code_")) : nullptr;
    sheet.SetCell(1, 2, code ? code->AsString() : handler->BillCode);
    sheet.SetCell(1, 3, handler->BillConfig ? handler->BillConfig->BillTypeCode : QString());
}

void TqzBillExport::DoExportBillInfo(TcxXlsSheet &sheet)
{
    TDADataTable *bill = GetBillDataSet();
    // The column is the index in the header list, so a skipped header leaves its column blank
    // instead of moving the others. A control with an empty DataField gets its caption only, and
    // the import passes over it because row 1 is blank there.
    for (int i = 0; i < HeaderCount(); ++i) {
        QWidget *control = HeaderControl(i);
        if (!control)
            continue;
        const QVariant binding = control->property("DataField");
        if (!binding.isValid())
            continue;
        sheet.SetCell(0, i, HeaderCaption(i));
        const QString field = binding.toString();
        if (field.isEmpty())
            continue;
        sheet.SetCell(1, i, field);
        // A bill table that is closed or empty still yields captions and field names, only without
        // the values.
        TDAField *value = bill && bill->Active() && !bill->IsEmpty() ? bill->FindField(field) : nullptr;
        if (value)
            sheet.SetCell(2, i, cellValue(*value));
    }
}

void TqzBillExport::DoExportDetailInfo(TcxXlsSheet &sheet)
{
    const TqzNameValueList &fields = GetExportDataObject()->DetailFields();
    for (int c = 0; c < fields.Count(); ++c) {
        sheet.SetCell(0, c, fields.Value(c));
        sheet.SetCell(1, c, fields.Name(c));
    }
    TDADataTable *detail = GetDetailDataSet();
    if (!detail || !detail->Active())
        return;
    TqzBillGoodsList *goodsList = GetActionHandler()->GoodsList;
    // Looked up once for all lines. A null entry marks a field that the line table lacks, whose
    // value is taken from the goods instead.
    std::vector<TDAField *> lineFields;
    for (int c = 0; c < fields.Count(); ++c)
        lineFields.push_back(detail->FindField(fields.Name(c)));
    detail->DisableControls();
    // Brings the controls back on every way out, also when reading a field or writing a cell
    // throws.
    struct Restore
    {
        TDADataTable *table;
        ~Restore() { table->EnableControls(); }
    } restore{detail};
    // Rows 0 and 1 hold captions and field names, so the third line lands in row 4.
    int row = 2;
    for (detail->First(); !detail->Eof(); detail->Next(), ++row) {
        const TqzGoodsInfo *goods = nullptr;
        bool goodsLooked = false;
        for (int c = 0; c < fields.Count(); ++c) {
            if (lineFields[size_t(c)]) {
                sheet.SetCell(row, c, cellValue(*lineFields[size_t(c)]));
                continue;
            }
            // The goods are looked up at most once per line, and only if some field is missing
            // from the line table; goodsLooked also remembers a search that found nothing.
            if (!goodsLooked) {
                goodsLooked = true;
                TDAField *goodsId = detail->FindField(QStringLiteral("Goods_Id"));
                if (goodsList && goodsId && !goodsId->IsNull())
                    goods = goodsList->FindGoods(goodsId->AsLargeInt());
            }
            // Values that are not strings but convert to a number go out as doubles, an int 12 as
            // 12.0. Strings stay text, so a code such as "007" keeps its zeros, and empty strings
            // leave the cell blank.
            const QVariant value = propertyValue(goods, fields.Name(c));
            if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty()))
                sheet.SetCell(row, c, value.canConvert<double>() && value.typeId() != QMetaType::QString
                                          ? QVariant(value.toDouble())
                                          : QVariant(value.toString()));
        }
    }
}

// ---- import ------------------------------------------------------------

namespace {

// Shared by all imports and replaced through SetMappingDialog. When it returns false, DoImportBill
// ends without importing.
TqzBillImport::MappingDialog &mappingDialog()
{
    static TqzBillImport::MappingDialog dialog = TfmImportMapping::Run;
    return dialog;
}

// Decides in DoImportBillHeader whether a 0 counts as not filled in. The AutoInc types are not
// among them, so such a field counts as filled once it is not null.
bool isNumericType(TDADataType type)
{
    switch (type) {
    case TDADataType::SmallInt:
    case TDADataType::Integer:
    case TDADataType::LargeInt:
    case TDADataType::Float:
    case TDADataType::Currency:
    case TDADataType::Decimal:
        return true;
    default:
        return false;
    }
}

bool isTextType(TDADataType type)
{
    return type == TDADataType::String || type == TDADataType::WideString || type == TDADataType::Memo
           || type == TDADataType::WideMemo;
}

// A cell as a text: numbers without a needless ".0".
QString cellText(const QVariant &value)
{
    if (!value.isValid())
        return {};
    // Fifteen significant digits hide the rounding of a double: 0.1 + 0.2 becomes "0.3". They also
    // keep long codes whole, so the 13 digits of 6901234567892 come out in full and not with an
    // exponent.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value.toString();
}

// The cell into a line field: an empty cell is 0 unless the field holds
// text.
void setLineField(TDAField &field, const QVariant &cell)
{
    // Text of nothing but spaces counts as empty too, so "  " in a price column becomes 0.
    if (!cell.isValid() || (cell.typeId() == QMetaType::QString && cell.toString().trimmed().isEmpty())) {
        if (isTextType(field.DataType()))
            field.SetValue(QString());
        else
            field.SetValue(0);
        return;
    }
    // A numeric cell bound for a text field goes through cellText, so a code held as 12.0 arrives
    // as "12".
    if (isTextType(field.DataType()))
        field.SetValue(cellText(cell));
    else
        field.SetValue(cell);
}

} // namespace

TqzBillImportDataObject::TqzBillImportDataObject(TqzBillImport *import)
    : TqzBillExchangeDataObject(import, true), m_import(import)
{
}

// Translates goods field names to a second set of names, for example "Name" to "Name_" and
// "ExpProperty1" to "P6". Case does not matter, and an unlisted name gives an empty string. The
// map is built once, on the first call.
QString TqzBillImportDataObject::GetImportGoodsField(const QString &name)
{
    static const TqzNameValueList map = [] {
        TqzNameValueList m;
        for (const auto &[from, to] :
             {std::pair{"Code", "Code_"}, {"Barcode", "BarCode"}, {"Name", "Name_"}, {"UnitName", "Unit"},
              {"Special", "Special"}, {"GuaranteeDays", "GuaranteeDays"}, {"Brand", "Brand"},
              {"ProductArea", "ProductArea"}, {"StorePlace", "StorePlace"}, {"RetailPrice", "RetailPrice"},
              {"SalePrice", "SalePrice"}, {"Remark", "Remark"}, {"ExpProperty1", "P6"}, {"ExpProperty2", "P7"},
              {"ExpProperty3", "P8"}, {"ExpProperty4", "P9"}})
            m.Set(QString::fromLatin1(from), QString::fromLatin1(to));
        return m;
    }();
    return map.ValueOf(name);
}

// Keeps the chosen name in FileName for ReloadFile. A cancelled dialog returns false and leaves
// FileName empty, not at its former value.
bool TqzBillImportDataObject::GetImportFileName()
{
    FileName = importFileDialog()(QString());
    return !FileName.isEmpty();
}

void TqzBillImportDataObject::ReloadFile()
{
    // Reads from disk each time, so changes saved to the file since the last load come in.
    m_workbook = TcxXlsWorkbook::LoadFromFile(FileName);
}

bool TqzBillImportDataObject::IsWorkBookValid()
{
    return m_workbook.SheetCount() > 0;
}

bool TqzBillImportDataObject::IsInternal()
{
    // This is the cell that DoExportHeaderInfo fills with the marker. The workbook is checked
    // first, because without sheets there is no Sheet(0) to ask.
    return IsWorkBookValid() && m_workbook.Sheet(0).Cell(1, 0).toString().compare(kQzpFileMarker, Qt::CaseInsensitive) == 0;
}

void TqzBillImportDataObject::DoImport()
{
    ReloadFile();
    if (!IsWorkBookValid()) {
        ShowTip(QStringLiteral("非法的导出文件！"));
        Abort();
    }
    // The object is reused from run to run, so what the previous file left is emptied. An ordinary
    // workbook then fills only the last two lists, which leaves KeyFields empty and makes
    // GetImpBillId give 0.
    KeyFields.clear();
    BillFields.clear();
    SourceFields.Clear();
    SourceColumns.clear();
    if (IsInternal()) {
        // An exchange workbook has its three sheets.
        if (m_workbook.SheetCount() < 3) {
            ShowTip(QStringLiteral("非法的导出文件！"));
            Abort();
        }
        BuildImportKeyBillFields();
        BuildInternalDetailFields();
        BuildImportBillFields();
    } else {
        BuildExternalDetailFields(0);
    }
}

// Blank cells are kept, so that an index in KeyFields is also the column; GetImportBillKeyValue
// relies on this.
void TqzBillImportDataObject::BuildImportKeyBillFields()
{
    const TcxXlsSheet &sheet = m_workbook.Sheet(0);
    for (int c = 0; c <= sheet.UsedRange().lastColumn; ++c)
        KeyFields << cellText(sheet.Cell(0, c));
}

// SourceFields and SourceColumns run in parallel, entry i of one belonging to entry i of the
// other, so a skipped column is left out of both. Column numbers count from 1: if sheet column 1
// has no caption, columns 0 and 2 are listed as 1 and 3. A repeated field keeps its first column.
void TqzBillImportDataObject::BuildInternalDetailFields()
{
    const TcxXlsSheet &sheet = m_workbook.Sheet(2);
    for (int c = 0; c <= sheet.UsedRange().lastColumn; ++c) {
        const QString caption = cellText(sheet.Cell(0, c));
        const QString field = cellText(sheet.Cell(1, c));
        if (caption.isEmpty() || SourceFields.IndexOfName(field) >= 0)
            continue;
        SourceFields.Set(field, caption);
        SourceColumns << c + 1;
    }
}

// Blank cells are dropped here, so unlike in KeyFields an index in BillFields says nothing about
// the column.
void TqzBillImportDataObject::BuildImportBillFields()
{
    const TcxXlsSheet &sheet = m_workbook.Sheet(1);
    for (int c = 0; c <= sheet.UsedRange().lastColumn; ++c) {
        const QString field = cellText(sheet.Cell(1, c));
        if (!field.isEmpty())
            BillFields << field;
    }
}

// sheetIndex counts from 0, while the SheetIndex of TqzBillImport counts from 1. The lists are
// cleared here as well, so the method can be called again for another sheet; an index out of range
// or an empty sheet leaves them empty.
void TqzBillImportDataObject::BuildExternalDetailFields(int sheetIndex)
{
    SourceFields.Clear();
    SourceColumns.clear();
    if (sheetIndex < 0 || sheetIndex >= m_workbook.SheetCount())
        return;
    const TcxXlsSheet &sheet = m_workbook.Sheet(sheetIndex);
    const TcxXlsSheet::Range used = sheet.UsedRange();
    if (used.IsEmpty())
        return;
    // The header is the first used row; every column keeps its own number.
    for (int c = 0; c <= used.lastColumn; ++c) {
        const QString caption = cellText(sheet.Cell(used.firstRow, c)).trimmed();
        if (caption.isEmpty() || SourceFields.IndexOfName(caption) >= 0)
            continue;
        // There is no row of field names in such a sheet, so the caption serves as both name and
        // value.
        SourceFields.Set(caption, caption);
        SourceColumns << c + 1;
    }
}

QVariant TqzBillImportDataObject::GetImportBillKeyValue(const QString &name)
{
    // The anchors demand the whole name, in any case, and escape keeps its characters from acting
    // as a pattern. The values stand in row 1, below the names. An unknown name gives an invalid
    // QVariant.
    const int at = KeyFields.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                                        QRegularExpression::CaseInsensitiveOption));
    if (at < 0 || !IsWorkBookValid())
        return {};
    return m_workbook.Sheet(0).Cell(1, at);
}

qint64 TqzBillImportDataObject::GetImpBillId()
{
    return GetImportBillKeyValue(QStringLiteral("BillID")).toLongLong();
}

QString TqzBillImportDataObject::GetImpBillCode()
{
    return IsInternal() ? cellText(GetImportBillKeyValue(QStringLiteral("BillCode"))) : QString();
}

QString TqzBillImportDataObject::GetImpBillTypeCode()
{
    return IsInternal() ? cellText(GetImportBillKeyValue(QStringLiteral("BillTypeCode"))) : QString();
}

QString TqzBillImportDataObject::GetImpBillTypeName()
{
    if (!IsInternal())
        return {};
    IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface();
    return lookup ? lookup->GetBillTypeName(GetImpBillTypeCode()) : QString();
}

// Decides whether DoImportBill takes over the header. Without a configuration the types count as
// different.
bool TqzBillImportDataObject::IsSameBillType()
{
    const TqzBillConfiguration *config = m_import->GetActionHandler()->BillConfig;
    return config && GetImpBillTypeCode().compare(config->BillTypeCode, Qt::CaseInsensitive) == 0;
}

TqzBillImport::~TqzBillImport() = default;

void TqzBillImport::SetMappingDialog(MappingDialog dialog)
{
    mappingDialog() = dialog ? std::move(dialog) : MappingDialog(TfmImportMapping::Run);
}

TqzBillImportDataObject *TqzBillImport::GetImportDataObject()
{
    if (!m_data)
        m_data = CreateImportDataObject();
    return m_data.get();
}

std::unique_ptr<TqzBillImportDataObject> TqzBillImport::CreateImportDataObject()
{
    return std::make_unique<TqzBillImportDataObject>(this);
}

void TqzBillImport::Execute()
{
    DoImportBill();
}

// Loads the workbook once, then repeats mapping and import until an import succeeds, the mapping
// dialog returns false or NewBill does. An ordinary workbook goes into a new bill. An exchange
// workbook of the same bill type brings header and lines, the lines joining those present; one of
// another type brings only lines, which replace those of the bill. An abort or an error goes back
// to the mapping dialog with the recalculation on again.
void TqzBillImport::DoImportBill()
{
    TqzBillImportDataObject *data = GetImportDataObject();
    if (!data->GetImportFileName())
        return;
    // Stands outside the try, so an exception while loading ends the import instead of leading to
    // the mapping dialog.
    data->DoImport();
    TqzBillActionHandler *handler = GetActionHandler();
    for (;;) {
        if (!mappingDialog()(this))
            return;
        if (handler->Recalc)
            handler->Recalc->Disabled = false;
        try {
            if (!data->IsInternal()) {
                if (!handler->NewBill())
                    return;
                DoImportBillDetailExternal();
            } else if (data->IsSameBillType()) {
                DoImportBillHeader(data->Workbook());
                DoImportBillDetail(data->Workbook());
            } else {
                TDADataTable *lines = GetDetailDataSet();
                TqzDBUtils::ClearRows(*lines);
                DoImportBillDetail(data->Workbook());
            }
            if (handler->Recalc)
                handler->Recalc->Disabled = false;
            return;
        } catch (const EqzAbort &) {
            if (handler->Recalc)
                handler->Recalc->Disabled = false;
        } catch (const std::exception &e) {
            if (handler->Recalc)
                handler->Recalc->Disabled = false;
            // The bill keeps what was imported up to the error; the user
            // sees why and may map again.
            TDADataTable *lines = GetDetailDataSet();
            // fillLines can throw between Edit and Post; the line it was writing is then dropped,
            // while the lines posted before it stay.
            if (lines && TqzClientDBUtils::DataSetInEdit(*lines))
                lines->Cancel();
            ShowTip(GetErrorMessage(QString::fromUtf8(e.what())));
        }
    }
}

void TqzBillImport::DoImportBillHeader(TcxXlsWorkbook &book)
{
    TDADataTable *bill = GetBillDataSet();
    if (!bill || book.SheetCount() < 2)
        return;
    const TcxXlsSheet &sheet = book.Sheet(1);
    // The bill on screen keeps its own values in these fields, even when they are empty.
    static const QStringList skipped{QStringLiteral("BillDate"), QStringLiteral("code_"), QStringLiteral("BillMaker_Id"),
                                     QStringLiteral("totalMoney")};
    if (!TqzClientDBUtils::DataSetInEdit(*bill))
        bill->Edit();
    for (int c = 0; c <= sheet.UsedRange().lastColumn; ++c) {
        const QString name = cellText(sheet.Cell(1, c)).trimmed();
        if (name.isEmpty() || skipped.contains(name, Qt::CaseInsensitive))
            continue;
        TDAField *field = bill->FindField(name);
        if (!field)
            throw EqzError(QStringLiteral("单据中没有字段“%1”！").arg(name));
        const QVariant cell = sheet.Cell(2, c);
        // A value already in the bill wins over the file: a numeric field holding 5 is left alone,
        // one holding 0 or null is filled, and a field of another type is filled only when null.
        // DiscRate is exempt from this test and takes the file's value even when it is already
        // set.
        if (name.compare(QStringLiteral("DiscRate"), Qt::CaseInsensitive) != 0) {
            if (isNumericType(field->DataType()) ? !field->IsNull() && field->AsFloat() != 0 : !field->IsNull())
                continue;
        }
        if (isTextType(field->DataType())) {
            field->SetValue(cellText(cell));
        } else if (field->DataType() == TDADataType::DateTime || field->DataType() == TDADataType::Date) {
            // An empty cell leaves the date as it is. A QDate is paired with an invalid QTime,
            // which QDateTime turns into midnight.
            if (cell.isValid() && !cellText(cell).isEmpty())
                field->SetValue(cell.typeId() == QMetaType::QDate ? QDateTime(cell.toDate(), QTime()) : cell.toDateTime());
        } else {
            field->SetValue(cell);
        }
    }
    bill->Post();
}

// Writes sheet rows into the lines the form has added. rowGoods[k] is the goods id of sheet row
// firstRow + k, and before holds the ids of the lines that were there already. For the goods 7, 9,
// 7 the first row fills the first new line of goods 7, the second that of goods 9 and the third
// the second new line of goods 7. A row without goods, or one for which no new line is left, is
// skipped.
void TqzBillImport::fillLines(const TcxXlsSheet &sheet, int firstRow, const std::vector<qint64> &rowGoods,
                              const QSet<int> &before)
{
    TqzBillActionHandler *handler = GetActionHandler();
    TDADataTable *lines = GetDetailDataSet();
    TqzBillImportDataObject *data = GetImportDataObject();
    // The lines the form added, by goods in line order: the k-th row of a
    // goods fills that goods' k-th new line.
    QHash<qint64, QList<TDABookmark>> added;
    TDAField *goodsField = lines->FindField(QStringLiteral("Goods_Id"));
    if (!goodsField)
        return;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const TDABookmark mark = lines->GetBookmark();
        if (!before.contains(mark.RecId))
            added[goodsField->AsLargeInt()].append(mark);
    }
    struct Column
    {
        TDAField *field;
        int cell;
    };
    // The fields are resolved ahead of the rows, so an unknown one stops the import before a line
    // is changed. Goods columns are left out, as they describe the goods and not the line.
    std::vector<Column> columns;
    for (int i = 0; i < data->Items.Count(); ++i) {
        const TqzBillExchangeItem &item = data->Items.Item(i);
        if (item.IsGoodsField || data->IsGoodsBaseField(item.DestField))
            continue;
        TDAField *field = lines->FindField(handler->GetImportFieldName(item.DestField));
        if (!field)
            throw EqzError(QStringLiteral("单据明细中没有字段“%1”！").arg(item.DestField));
        columns.push_back({field, item.Cell});
    }
    QHash<qint64, int> used;
    for (size_t k = 0; k < rowGoods.size(); ++k) {
        const qint64 goods = rowGoods[k];
        if (goods == 0)
            continue;
        const QList<TDABookmark> &marks = added.value(goods);
        const int n = used.value(goods);
        if (n >= marks.size())
            continue;
        used[goods] = n + 1;
        lines->GotoBookmark(marks[n]);
        lines->Edit();
        // Column numbers count from 1 and the sheet's cells from 0, hence the 1 taken off.
        for (const Column &column : columns)
            setLineField(*column.field, sheet.Cell(firstRow + int(k), column.cell - 1));
        // Stands between Edit and Post, so a total set on the line goes in with the same edit.
        if (handler->Recalc)
            handler->Recalc->CalcTotalMoney(*lines);
        lines->Post();
    }
}

namespace {

// Suspends the recalculation and the table's controls while lines are
// written; both come back however the writing ends.
class TqzImportScope
{
public:
    // recalc may be null, and the recalculation is then left as it is; lines must not be null.
    TqzImportScope(TqzBillRecalc *recalc, TDADataTable *lines) : m_recalc(recalc), m_lines(lines)
    {
        if (m_recalc)
            m_recalc->Disabled = true;
        m_lines->DisableControls();
    }
    // The flag is set to false and not to its earlier value, so two such pauses must follow one
    // another: an inner one would end the outer one early.
    ~TqzImportScope()
    {
        m_lines->EnableControls();
        if (m_recalc)
            m_recalc->Disabled = false;
    }

private:
    TqzBillRecalc *m_recalc;
    TDADataTable *m_lines;
};

// The form adds the lines of the goods; the grid shows them once, when
// all are there, not after each line.
void addLines(TqzBillActionHandler *handler, TDADataTable *lines, const QString &goodsIds, int rows)
{
    // Without a bill form no lines are added, and fillLines then finds none to fill.
    IqzBillForm *form = handler->GetFormIntf();
    if (!form)
        return;
    const TqzDisabledControls off(lines);
    form->AddDetailGoods(goodsIds, rows);
}

// Taken before the form adds its lines, these ids are how fillLines tells old lines from new. The
// walk leaves the cursor at the end of the table.
QSet<int> lineIds(TDADataTable *lines)
{
    QSet<int> ids;
    for (lines->First(); !lines->Eof(); lines->Next())
        ids.insert(lines->GetBookmark().RecId);
    return ids;
}

} // namespace

void TqzBillImport::DoImportBillDetail(TcxXlsWorkbook &book)
{
    TqzBillActionHandler *handler = GetActionHandler();
    TDADataTable *lines = GetDetailDataSet();
    if (!lines || book.SheetCount() < 3)
        return;
    const TcxXlsSheet &sheet = book.Sheet(2);
    // Captions and field names take the first two rows: a last row of 6 gives 5 lines, and a sheet
    // with nothing below them gives 0.
    const int n = std::max(0, sheet.UsedRange().lastRow + 1 - 2);
    std::vector<qint64> rowGoods;
    QStringList ids;
    for (int k = 0; k < n; ++k) {
        // Column 0 holds Goods_Id, the first entry of the exported field list. A blank cell
        // converts to 0; it keeps its place in rowGoods, so that index k still means sheet row k +
        // 2, but adds no id to the list for the form.
        const qint64 goods = sheet.Cell(k + 2, 0).toLongLong();
        rowGoods.push_back(goods);
        if (goods != 0)
            ids << QStringLiteral("~%1~").arg(goods);
    }
    // A line still being edited is posted first, so that it is settled before the cursor moves and
    // the ids are taken.
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
    const QSet<int> before = lineIds(lines);
    {
        // The recalculation pauses while the form adds the lines. This block closes before
        // TqzImportScope opens, because both switch the flag back on when they end.
        if (handler->Recalc)
            handler->Recalc->Disabled = true;
        struct Restore
        {
            TqzBillRecalc *recalc;
            ~Restore()
            {
                if (recalc)
                    recalc->Disabled = false;
            }
        } restore{handler->Recalc};
        addLines(handler, lines, ids.join(u';'), n);
    }
    TqzImportScope scope(handler->Recalc, lines);
    fillLines(sheet, 2, rowGoods, before);
}

// Works in three steps: the server gives a goods id for each row, the form adds lines for those
// ids, and fillLines writes the cells. SheetIndex counts from 1, and a number outside the workbook
// ends the method without a change.
void TqzBillImport::DoImportBillDetailExternal()
{
    TqzBillActionHandler *handler = GetActionHandler();
    TDADataTable *lines = GetDetailDataSet();
    TqzBillImportDataObject *data = GetImportDataObject();
    if (!lines || SheetIndex < 1 || SheetIndex > data->Workbook().SheetCount())
        return;
    const TcxXlsSheet &sheet = data->Workbook().Sheet(SheetIndex - 1);
    const TcxXlsSheet::Range used = sheet.UsedRange();
    const int header = used.IsEmpty() ? 0 : used.firstRow;
    // The caption row is not counted: used rows 0 to 1200 give 1200 lines, and so three calls with
    // 500, 500 and 200 rows. An empty sheet gives no call at all.
    const int n = used.IsEmpty() ? 0 : used.lastRow - header;
    // Each row's goods is matched or created once, the rows sent to the
    // server in groups: a call per row cost a round trip, a transaction and
    // a prepared statement each.
    const int calls = (n + kGoodsRowsPerCall - 1) / kGoodsRowsPerCall;
    std::vector<qint64> rowGoods;
    rowGoods.reserve(size_t(n));
    TqzProgressBar *progress = TqzProgressBar::GetInstance(false);
    progress->SetTitle(QStringLiteral("正在核对Excel文件中的商品信息，请稍候..."));
    progress->SetMax(calls);
    progress->Start();
    // The progress bar is stopped on failure too, before the exception goes on to DoImportBill.
    try {
        for (int first = 0; first < n; first += kGoodsRowsPerCall) {
            const std::vector<qint64> goods = DoImportBaseInfos(first, std::min(kGoodsRowsPerCall, n - first));
            // Appended in sheet order, so rowGoods[k] belongs to sheet row header + 1 + k, the
            // pairing that fillLines expects.
            rowGoods.insert(rowGoods.end(), goods.begin(), goods.end());
            progress->StepIt();
        }
    } catch (...) {
        progress->Stop();
        throw;
    }
    progress->Stop();
    QStringList ids;
    for (const qint64 goods : rowGoods) {
        if (goods != 0)
            ids << QStringLiteral("~%1~").arg(goods);
    }
    if (TqzClientDBUtils::DataSetInEdit(*lines))
        lines->Post();
    const QSet<int> before = lineIds(lines);
    addLines(handler, lines, ids.join(u';'), n);
    // No recalculation object is handed over, so only the table's controls are suspended while the
    // lines are filled.
    TqzImportScope scope(nullptr, lines);
    fillLines(sheet, header + 1, rowGoods, before);
}

QString TqzBillImport::CreateExternalDataAsXml(int row)
{
    return CreateExternalRowsAsXml(row, 1);
}

// firstRow counts from 0 at the first row below the captions: with the captions in sheet row 2,
// row 0 is sheet row 3. Settings and field names come once, followed by one GoodsInfo per row,
// blank rows included, since DoImportBaseInfos expects as many ids as rows. SheetIndex must name
// an existing sheet; DoImportBillDetailExternal checks that before it gets here.
QString TqzBillImport::CreateExternalRowsAsXml(int firstRow, int count)
{
    TqzBillImportDataObject *data = GetImportDataObject();
    const TcxXlsSheet &sheet = data->Workbook().Sheet(SheetIndex - 1);
    const TcxXlsSheet::Range used = sheet.UsedRange();
    const int headerRow = used.IsEmpty() ? 0 : used.firstRow;
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ImportGoods"));
    document.appendChild(root);
    // Each setting becomes an element that holds its value in an attribute of the same name.
    auto head = [&](const QString &name, const QString &value) {
        QDomElement e = document.createElement(name);
        e.setAttribute(name, value);
        root.appendChild(e);
    };
    head(QStringLiteral("MatchType"), QString::number(int(MatchType)));
    head(QStringLiteral("GoodsClassId"), QString::number(data->GoodsClassId));
    head(QStringLiteral("CostEcc"), QString::number(data->CostEcc));
    QDomElement fields = document.createElement(QStringLiteral("FieldInfo"));
    root.appendChild(fields);
    QDomElement list = document.createElement(QStringLiteral("GoodsList"));
    root.appendChild(list);
    // These point into data->Items, so that list must not change while the rows are written.
    std::vector<const TqzBillExchangeItem *> goodsItems;
    for (int i = 0; i < data->Items.Count(); ++i) {
        const TqzBillExchangeItem &item = data->Items.Item(i);
        if (!item.IsGoodsField)
            continue;
        goodsItems.push_back(&item);
        QDomElement field = document.createElement(QStringLiteral("Field"));
        field.appendChild(document.createTextNode(item.DestField));
        fields.appendChild(field);
    }
    for (int row = firstRow; row < firstRow + count; ++row) {
        const int sheetRow = headerRow + 1 + row;
        QDomElement goods = document.createElement(QStringLiteral("GoodsInfo"));
        list.appendChild(goods);
        QString name;
        for (const TqzBillExchangeItem *item : goodsItems) {
            const QString text = cellText(sheet.Cell(sheetRow, item->Cell - 1)).trimmed();
            QDomElement value = document.createElement(item->DestField);
            // As a text node the cell may contain ampersands or angle brackets, which are escaped
            // when the document is written out.
            value.appendChild(document.createTextNode(text));
            goods.appendChild(value);
            // The first Name column with text in it supplies the name from which PYCODE is made.
            if (item->DestField.compare(QStringLiteral("Name"), Qt::CaseInsensitive) == 0 && name.isEmpty())
                name = text;
        }
        QDomElement py = document.createElement(QStringLiteral("PYCODE"));
        py.appendChild(document.createTextNode(TqzUtils::GetPYCode(name)));
        goods.appendChild(py);
    }
    return qzXml::XmlToText(document);
}

// Sends a single row through a server method of its own and gets one id back, where
// DoImportBaseInfos gets an array.
qint64 TqzBillImport::DoImportBaseInfo(int row)
{
    TRODynamicRequest request(Framework()->GetROBaseInfoService());
    request.SetMethodName(QStringLiteral("BatchCreateGoodsInfo"));
    request.ParamByName(u"AGoodsInfoXML").SetValue(CreateExternalDataAsXml(row));
    request.ParamByName(u"ACreateIt").SetValue(CreateIt);
    request.Execute();
    return request.Result()->Value().toLongLong();
}

// The caller takes the i-th id as that of row firstRow + i, so the order of the answer is kept as
// it comes.
std::vector<qint64> TqzBillImport::DoImportBaseInfos(int firstRow, int count)
{
    TRODynamicRequest request(Framework()->GetROBaseInfoService());
    request.SetMethodName(QStringLiteral("BatchCreateGoodsInfoIds"));
    request.ParamByName(u"AGoodsInfoXML").SetValue(CreateExternalRowsAsXml(firstRow, count));
    request.ParamByName(u"ACreateIt").SetValue(CreateIt);
    request.Execute();
    // answer owns the array and ids only looks into it, so the values are copied out before the
    // method ends. The cast gives null for a missing array as well as for one of another type, and
    // both end in the error below.
    const std::unique_ptr<TROArray> answer = request.Result()->TakeArray();
    const auto *ids = dynamic_cast<const LargeIntArray *>(answer.get());
    // One id per row sent, or the rows would fill the wrong lines.
    if (!ids || ids->Count() != count)
        throw EqzError(QStringLiteral("服务器返回的商品数与导入的行数不符！"));
    std::vector<qint64> goods;
    goods.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        goods.push_back(ids->Items(i));
    return goods;
}
