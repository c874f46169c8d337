/*
 * Pairs the columns of a workbook sheet with the line fields of a bill and, on OK, turns the
 * ticked pairs into items of the import. InitForm lists the sheets; a change of sheet rebuilds the
 * grid through FillFields, and from then on the grid itself holds the state of the mapping, with
 * field names in hidden columns beside the captions. AutoMap and the destination boxes both change
 * a row through setDestination. btnOkClick runs the checks in CreateItemMapping, which writes the
 * result into the import. The import must be set before InitForm, and most steps branch on whether
 * its file is internal.
 */
#include "fuImportMapping.h"

#include "Actions/qzBillActionExport.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataTable.h"
#include "cxXlsWorkbook.h"

#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Both arrays are indexed by the place in cbMatchType, which is also cast to
// TqzImportBaseInfoType, so the two arrays and that enum must keep the same order. Place 1, for
// example, shows 商品编码 and looks for the field "Code".
const char *const kMatchLabels[] = {"商品名称", "商品编码", "商品条码"};
const char *const kMatchFields[] = {"Name", "Code", "BarCode"};

} // namespace

TfmImportMapping::TfmImportMapping(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmImportMapping"));
    setWindowTitle(QStringLiteral("单据导入设置"));
    auto *layout = new QVBoxLayout(this);

    auto *info = new QGroupBox(QStringLiteral("导入信息"), this);
    auto *infoLayout = new QFormLayout(info);
    lbImportFileName = new QLabel(info);
    lbBillType = new QLabel(QStringLiteral("<外部文件>"), info);
    lbBillCode = new QLabel(QStringLiteral("<未知>"), info);
    QFont bold = lbBillType->font();
    bold.setBold(true);
    lbBillType->setFont(bold);
    lbBillCode->setFont(bold);
    // The file's name, bill type and code are shown as written, never read
    // as markup.
    for (QLabel *label : {lbImportFileName, lbBillType, lbBillCode})
        label->setTextFormat(Qt::PlainText);
    infoLayout->addRow(QStringLiteral("文件名"), lbImportFileName);
    infoLayout->addRow(QStringLiteral("单据类别"), lbBillType);
    infoLayout->addRow(QStringLiteral("单据编号"), lbBillCode);
    layout->addWidget(info);

    plOptions = new QWidget(this);
    auto *options = new QVBoxLayout(plOptions);
    options->setContentsMargins(0, 0, 0, 0);
    auto *row1 = new QHBoxLayout;
    cbSheets = new QComboBox(plOptions);
    cbxImportBaseInfo = new QCheckBox(QStringLiteral("建立商品基本信息"), plOptions);
    cbMatchType = new QComboBox(plOptions);
    row1->addWidget(new QLabel(QStringLiteral("Excel页面(sheet)"), plOptions));
    row1->addWidget(cbSheets, 1);
    row1->addWidget(cbxImportBaseInfo);
    row1->addWidget(new QLabel(QStringLiteral("匹配字段"), plOptions));
    row1->addWidget(cbMatchType);
    options->addLayout(row1);
    plBaseInfo = new QWidget(plOptions);
    auto *row2 = new QHBoxLayout(plBaseInfo);
    row2->setContentsMargins(0, 0, 0, 0);
    lcbTargetClassId = new QComboBox(plBaseInfo);
    edCostMethod = new QComboBox(plBaseInfo);
    edCostMethod->addItems({QStringLiteral("先进先出"), QStringLiteral("后进先出"), QStringLiteral("移动加权平均"),
                            QStringLiteral("手工指定")});
    row2->addWidget(new QLabel(QStringLiteral("导入商品类别"), plBaseInfo));
    row2->addWidget(lcbTargetClassId, 1);
    row2->addWidget(new QLabel(QStringLiteral("成本算法"), plBaseInfo));
    row2->addWidget(edCostMethod);
    options->addWidget(plBaseInfo);
    auto *note = new QLabel(QStringLiteral("说明：系统根据\"匹配字段\"来确定是否需要建立新商品，如果勾选了“建立商品基本信息”，"
                                           "则基本信息中没有的商品将会自动创建，否则，此行不导入"),
                            plOptions);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red"));
    options->addWidget(note);
    layout->addWidget(plOptions);

    cvMapping = new QTableWidget(0, ColumnCount, this);
    cvMapping->setObjectName(QStringLiteral("cvMapping"));
    cvMapping->setHorizontalHeaderLabels({QStringLiteral("文件中的字段名称 "), QString(), QStringLiteral("单据中的字段名称 "),
                                          QString(), QStringLiteral("是否导入"), QStringLiteral("电子表格列号"),
                                          QStringLiteral("是否商品属性")});
    // The two field name columns are hidden but still read: AutoMap and CreateItemMapping work on
    // the names, while the user sees the captions.
    cvMapping->setColumnHidden(cvMappingSourceField, true);
    cvMapping->setColumnHidden(cvMappingDestField, true);
    cvMapping->horizontalHeader()->setSectionResizeMode(cvMappingSourceCaption, QHeaderView::Stretch);
    cvMapping->horizontalHeader()->setSectionResizeMode(cvMappingDestCaption, QHeaderView::Stretch);
    cvMapping->verticalHeader()->setVisible(false);
    layout->addWidget(cvMapping, 1);

    auto *buttons = new QHBoxLayout;
    btnAutoMap = new QPushButton(QStringLiteral("自动对应"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnAutoMap);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(640, 480);

    // The signals are connected only after the widgets exist, because the handlers use cvMapping,
    // plBaseInfo and the other controls without testing them.
    connect(btnAutoMap, &QPushButton::clicked, this, &TfmImportMapping::btnAutoMapClick);
    connect(btnOk, &QPushButton::clicked, this, &TfmImportMapping::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbSheets, &QComboBox::currentIndexChanged, this, &TfmImportMapping::cbSheetsPropertiesChange);
    connect(cbxImportBaseInfo, &QCheckBox::toggled, this, &TfmImportMapping::cbxImportBaseInfoPropertiesChange);

    // The goods classes of the lookup lists; the first one shown.
    if (IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface()) {
        if (TDADataTable *classes = lookup->GetGoodsClassTable(); classes && classes->Active()) {
            // IndexOf is tested for a negative result in the loop's condition, so a table that
            // lacks either field adds no class at all instead of blank entries.
            const int id = classes->Fields().IndexOf(QStringLiteral("Id_"));
            const int name = classes->Fields().IndexOf(QStringLiteral("Name_"));
            for (int i = 0; id >= 0 && name >= 0 && i < classes->RecordCount(); ++i)
                lcbTargetClassId->addItem(classes->RowValues(i).value(name).toString(), classes->RowValues(i).value(id));
        }
    }
    // With no classes the index is -1, which CreateItemMapping refuses when goods are to be
    // created.
    lcbTargetClassId->setCurrentIndex(lcbTargetClassId->count() > 0 ? 0 : -1);
}

TfmImportMapping::~TfmImportMapping() = default;

bool TfmImportMapping::Run(TqzBillImport *import)
{
    // The dialog lives on the stack for the length of the modal loop. Its result is not returned
    // but written into the import by btnOkClick, so after false the caller should not count on the
    // import's items.
    TfmImportMapping form;
    form.SetImportObject(import);
    form.InitForm();
    return form.exec() == QDialog::Accepted;
}

TqzBillImportDataObject *TfmImportMapping::GetImportDataObject() const
{
    return m_import ? m_import->GetImportDataObject() : nullptr;
}

QString TfmImportMapping::GetFileName() const
{
    return GetImportDataObject() ? GetImportDataObject()->FileName : QString();
}

TcxXlsWorkbook *TfmImportMapping::GetWorkbook() const
{
    return GetImportDataObject() ? &GetImportDataObject()->Workbook() : nullptr;
}

void TfmImportMapping::InitForm()
{
    // Without an import there is nothing to show and the dialog keeps its initial texts. The type
    // and code labels likewise keep their placeholders when the file gives an empty text.
    TqzBillImportDataObject *data = GetImportDataObject();
    if (!data)
        return;
    lbImportFileName->setText(data->FileName);
    const bool internal = data->IsInternal();
    if (const QString type = data->GetImpBillTypeName(); !type.isEmpty())
        lbBillType->setText(type);
    if (const QString code = data->GetImpBillCode(); !code.isEmpty())
        lbBillCode->setText(code);
    // Internal files take neither goods creation nor a match field. Clearing cbMatchType leaves
    // its index at -1, and CreateItemMapping then leaves the import's MatchType as it was.
    if (internal) {
        cbxImportBaseInfo->setChecked(false);
        cbxImportBaseInfo->setEnabled(false);
        cbMatchType->clear();
        cbMatchType->setEnabled(false);
        lcbTargetClassId->setEnabled(false);
        cvMapping->setColumnHidden(cvMappingCell, true);
        cvMapping->setColumnHidden(cvMappingIsGoodsField, true);
        plOptions->setVisible(false);
    } else {
        cbMatchType->clear();
        for (const char *label : kMatchLabels)
            cbMatchType->addItem(QString::fromUtf8(label));
    }
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged.
    // The flag keeps cbSheetsPropertiesChange from building the grid for a sheet nobody chose.
    m_filling = true;
    cbSheets->clear();
    const TcxXlsWorkbook &book = data->Workbook();
    // Internal files skip their first two sheets. The workbook index is stored as the item's data
    // because the place in the list can differ from it: sheet 2 of an internal file can stand at
    // place 0.
    for (int i = internal ? 2 : 0; i < book.SheetCount(); ++i) {
        // A sheet whose used range is a single cell or less is left out: 1 x 1 gives 1 and is
        // skipped, while 1 x 2 gives 2 and is listed.
        const TcxXlsSheet::Range used = book.Sheet(i).UsedRange();
        if (used.RowCount() * used.ColumnCount() > 1)
            cbSheets->addItem(book.Sheet(i).Name(), i);
    }
    // The index goes back to -1 while the flag is still set, so that choosing place 0 below is a
    // real change and fires the handler. With several sheets none is chosen and the grid stays
    // empty until the user picks one.
    cbSheets->setCurrentIndex(-1);
    m_filling = false;
    if (cbSheets->count() == 1)
        cbSheets->setCurrentIndex(0);
    // This follows the choice of the sheet because AutoMap works on the rows that FillFields made;
    // with no sheet chosen it finds no rows and changes nothing.
    if (internal) {
        AutoMap();
    } else {
        cbxImportBaseInfo->setChecked(true);
        cbMatchType->setCurrentIndex(ibtName);
        // Place 2 of the list filled in the constructor is 移动加权平均.
        edCostMethod->setCurrentIndex(2);
    }
    // The toggled signal comes only when the check state changes, so the panel is brought into
    // step by hand for a box that already had the wanted state.
    cbxImportBaseInfoPropertiesChange();
}

void TfmImportMapping::cbSheetsPropertiesChange()
{
    if (m_filling || cbSheets->currentIndex() < 0)
        return;
    // For an external file the fields are built from the chosen sheet first, since FillFields
    // reads the data object's field lists right afterwards. The argument is the workbook index
    // kept in the item's data, not the place in the list.
    TqzBillImportDataObject *data = GetImportDataObject();
    if (data && !data->IsInternal())
        data->BuildExternalDetailFields(cbSheets->currentData().toInt());
    FillFields();
}

void TfmImportMapping::cbxImportBaseInfoPropertiesChange()
{
    plBaseInfo->setEnabled(cbxImportBaseInfo->isChecked());
}

void TfmImportMapping::FillFields()
{
    TqzBillImportDataObject *data = GetImportDataObject();
    if (!data)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool internal = data->IsInternal();
    // The destination lists must be ready before the rows, because each row's combo box is filled
    // from m_destCaptions.
    FillDestFields();
    // The old rows go together with their combo boxes, so choosing another sheet drops the pairs
    // made so far.
    cvMapping->setRowCount(0);
    // Internal files also skip their first two source fields, so the grid row and the field index
    // differ by two there: row 0 is field 2.
    for (int i = internal ? 2 : 0; i < data->SourceFields.Count(); ++i) {
        const int row = cvMapping->rowCount();
        cvMapping->insertRow(row);
        auto text = [](const QString &t, bool editable) {
            auto *item = new QTableWidgetItem(t);
            if (!editable)
                item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
            return item;
        };
        cvMapping->setItem(row, cvMappingSourceCaption, text(data->SourceFields.Value(i), false));
        cvMapping->setItem(row, cvMappingSourceField, text(data->SourceFields.Name(i), false));
        cvMapping->setItem(row, cvMappingDestField, text(QString(), false));
        // The sheet's own column number (ordinary sheets keep the numbers
        // of columns after an empty header cell).
        cvMapping->setItem(row, cvMappingCell, text(QString::number(data->SourceColumns.value(i, i + 1)), false));
        cvMapping->item(row, cvMappingCell)->setTextAlignment(Qt::AlignCenter);
        auto *dest = new QComboBox(cvMapping);
        // The empty first entry means "no destination" and shifts the box by one against
        // m_destFields. That is why the handler passes index - 1: entry 0 becomes -1 and entry 3
        // becomes field 2.
        dest->addItem(QString());
        dest->addItems(m_destCaptions);
        dest->setMaxVisibleItems(16);
        cvMapping->setCellWidget(row, cvMappingDestCaption, dest);
        // The activated signal comes from the user's choice only, not from setCurrentIndex, so
        // setDestination can set the box without calling itself again. The row is found by looking
        // for the box in the grid.
        connect(dest, &QComboBox::activated, this, [this, dest](int index) {
            for (int r = 0; r < cvMapping->rowCount(); ++r)
                if (cvMapping->cellWidget(r, cvMappingDestCaption) == dest)
                    setDestination(r, index - 1);
        });
        auto *importIt = new QTableWidgetItem;
        importIt->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        importIt->setCheckState(Qt::Unchecked);
        cvMapping->setItem(row, cvMappingImportIt, importIt);
        // Without ItemIsUserCheckable the goods mark is shown but cannot be changed by the user.
        // It starts from the source field's name and is worked out again from the destination when
        // one is set.
        auto *goods = new QTableWidgetItem;
        goods->setFlags(Qt::ItemIsEnabled);
        cvMapping->setItem(row, cvMappingIsGoodsField, goods);
        setBool(row, cvMappingIsGoodsField, data->IsGoodsBaseField(data->SourceFields.Name(i)));
    }
    QGuiApplication::restoreOverrideCursor();
}

void TfmImportMapping::FillDestFields()
{
    // The two lists are filled side by side, so one index gives the caption and the field name of
    // the same field. The data object is not tested here; FillFields has done so before the call.
    m_destCaptions.clear();
    m_destFields.clear();
    const TqzNameValueList &fields = GetImportDataObject()->DetailFields();
    for (int i = 0; i < fields.Count(); ++i) {
        m_destCaptions << fields.Value(i);
        m_destFields << fields.Name(i);
    }
}

void TfmImportMapping::setBool(int row, int column, bool on)
{
    // Cells without an item are passed over silently, which makes the call harmless for a row or
    // column that does not exist.
    if (QTableWidgetItem *item = cvMapping->item(row, column))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The destination of the row by its place in the list (-1: none).
void TfmImportMapping::setDestination(int row, int index)
{
    // The visible box, the hidden field name and both marks are changed together here, so they
    // agree after each call. The row must have been made by FillFields, as its field name item is
    // used without a test.
    auto *dest = qobject_cast<QComboBox *>(cvMapping->cellWidget(row, cvMappingDestCaption));
    // An index past the end is treated like -1: the row loses its destination and both marks.
    if (index < 0 || index >= m_destFields.size()) {
        if (dest)
            dest->setCurrentIndex(0);
        cvMapping->item(row, cvMappingDestField)->setText(QString());
        setBool(row, cvMappingImportIt, false);
        setBool(row, cvMappingIsGoodsField, false);
        return;
    }
    if (dest)
        dest->setCurrentIndex(index + 1);
    cvMapping->item(row, cvMappingDestField)->setText(m_destFields[index]);
    setBool(row, cvMappingIsGoodsField, GetImportDataObject()->IsGoodsBaseField(m_destFields[index]));
    // Choosing a destination also ticks the row for import; the user may untick it afterwards and
    // the destination stays.
    setBool(row, cvMappingImportIt, true);
}

void TfmImportMapping::ChooseDestination(int row, const QString &caption)
{
    // A caption that is not in the list gives -1 from indexOf and so clears the row, just as an
    // empty one does.
    setDestination(row, caption.isEmpty() ? -1 : int(m_destCaptions.indexOf(caption)));
}

void TfmImportMapping::SetImportIt(int row, bool on)
{
    // Only the mark changes, not the destination. A row ticked without a destination is refused
    // later in CreateItemMapping.
    setBool(row, cvMappingImportIt, on);
}

void TfmImportMapping::ChooseSheet(const QString &name)
{
    // An unknown name gives -1, which deselects the sheet. The grid then keeps its rows, but
    // btnOkClick refuses until a sheet is chosen.
    cbSheets->setCurrentIndex(cbSheets->findText(name));
}

void TfmImportMapping::btnAutoMapClick()
{
    AutoMap();
}

void TfmImportMapping::AutoMap()
{
    // The source field's name is compared without regard to case, with the destination names for
    // an internal file and with the destination captions otherwise. In an internal file "unitname"
    // therefore finds "UnitName". The first match wins, and a row without a match only loses its
    // import mark, keeping a destination chosen earlier.
    const bool internal = GetImportDataObject()->IsInternal();
    for (int row = 0; row < RowCount(); ++row) {
        const QString source = ValueAsString(row, cvMappingSourceField);
        const QStringList &among = internal ? m_destFields : m_destCaptions;
        int found = -1;
        for (int i = 0; i < among.size() && found < 0; ++i)
            if (among[i].compare(source, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            setBool(row, cvMappingImportIt, false);
        else
            setDestination(row, found);
    }
}

int TfmImportMapping::RowCount() const
{
    return cvMapping->rowCount();
}

QString TfmImportMapping::ValueAsString(int row, int column) const
{
    // This column holds a combo box instead of an item, so its text has to come from the cell
    // widget.
    if (column == cvMappingDestCaption) {
        auto *dest = qobject_cast<QComboBox *>(cvMapping->cellWidget(row, column));
        return dest ? dest->currentText() : QString();
    }
    const QTableWidgetItem *item = cvMapping->item(row, column);
    return item ? item->text() : QString();
}

int TfmImportMapping::ValueAsInteger(int row, int column) const
{
    // Text that is no number, an empty cell included, gives 0.
    return ValueAsString(row, column).toInt();
}

bool TfmImportMapping::ValueAsBoolean(int row, int column) const
{
    const QTableWidgetItem *item = cvMapping->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

void TfmImportMapping::CreateItemMapping()
{
    // The order matters: first the choices for creating goods, then the content of the sheet, then
    // each ticked row. Every refusal shows its tip and leaves through Abort, which btnOkClick
    // catches, so nothing after it runs.
    TqzBillImport *import = m_import;
    TqzBillImportDataObject *data = GetImportDataObject();
    const bool internal = data->IsInternal();
    // Only rows that are ticked and have a destination count as chosen. A ticked row without one
    // is left to the last loop, which refuses it with its own message.
    QStringList chosen;
    for (int row = 0; row < RowCount(); ++row)
        if (!ValueAsString(row, cvMappingDestField).isEmpty() && ValueAsBoolean(row, cvMappingImportIt))
            chosen << ValueAsString(row, cvMappingDestField);
    import->CreateIt = cbxImportBaseInfo->isChecked();
    if (import->CreateIt) {
        const int match = cbMatchType->currentIndex();
        if (match < 0) {
            ShowTip(QStringLiteral("请选择匹配字段！"));
            Abort();
        }
        // The match field must itself be imported, or there would be no value to compare goods by.
        if (!chosen.contains(QString::fromLatin1(kMatchFields[match]), Qt::CaseInsensitive)) {
            ShowTip(QStringLiteral("在勾选了“是否导入”的“单据中的字段名称”列中没有出现与【匹配字段】所指定的相符的字段！"));
            Abort();
        }
        // Name and unit are needed whatever the match field is. Matching by 商品编码 thus takes three
        // ticked destinations: Code, Name and UnitName.
        if (!chosen.contains(QStringLiteral("Name"), Qt::CaseInsensitive)
            || !chosen.contains(QStringLiteral("UnitName"), Qt::CaseInsensitive)) {
            ShowTip(QStringLiteral("要建立基本信息，必须在“单据中的字段名称”列中指定商品名称字段和单位字段，并勾选“是否导入”！"));
            Abort();
        }
        import->MatchType = TqzImportBaseInfoType(match);
        if (lcbTargetClassId->currentIndex() < 0) {
            ShowTip(QStringLiteral("请选择要导入的商品类别！"));
            Abort();
        }
        data->GoodsClassId = lcbTargetClassId->currentData().toLongLong();
        // The cost method is stored as its place in the list, 0 to 3, so reordering the entries in
        // the constructor would change what is stored.
        data->CostEcc = edCostMethod->currentIndex();
    } else if (cbMatchType->currentIndex() >= 0) {
        import->MatchType = TqzImportBaseInfoType(cbMatchType->currentIndex());
    }
    // This is the 0-based workbook index; the import receives it plus one at the end, so the first
    // sheet is stored as 1.
    const int sheetIndex = cbSheets->currentData().toInt();
    if (!internal) {
        const TcxXlsSheet &sheet = data->Workbook().Sheet(sheetIndex);
        const TcxXlsSheet::Range used = sheet.UsedRange();
        if (sheet.HasMergedCellsIn(used)) {
            ShowTip(QStringLiteral("您选择的电子表格页面包含有合并单元格，这种表格不能导入，请先去掉合并单元格！"));
            Abort();
        }
        // The search for duplicates covers the match column alone and runs for external files even
        // when no goods are to be created.
        const QString matchField = QString::fromLatin1(kMatchFields[import->MatchType]);
        for (int row = 0; row < RowCount(); ++row) {
            if (!ValueAsBoolean(row, cvMappingImportIt)
                || ValueAsString(row, cvMappingDestField).compare(matchField, Qt::CaseInsensitive) != 0)
                continue;
            // The grid shows column numbers from 1 while Cell counts from 0: column 3 in the grid
            // is read as 2.
            const int column = ValueAsInteger(row, cvMappingCell) - 1;
            QSet<QString> seen;
            // The first used row holds the headers and is not compared.
            for (int r = used.firstRow + 1; r <= used.lastRow; ++r) {
                const QVariant cell = sheet.Cell(r, column);
                // Fifteen digits keep long numeric codes apart. With the default six,
                // 6901234567890 and 6901234567906 would both become 6.90123e+12 and be reported as
                // duplicates. A numeric 100 and a text "100" still count as equal.
                const QString value = cell.typeId() == QMetaType::Double ? QString::number(cell.toDouble(), 'g', 15)
                                                                         : cell.toString().trimmed();
                // Blank cells are not compared, so several goods may lack a value in this column.
                if (value.isEmpty())
                    continue;
                // Case is ignored, so "ab1" and "AB1" are duplicates; the message shows the value
                // as it stands in the cell.
                if (seen.contains(value.toLower())) {
                    ShowTip(QStringLiteral("您已选择按<%1>匹配基本信息，但导入文件中该列有重复数据【%2】，不能导入!")
                                .arg(QString::fromUtf8(kMatchLabels[import->MatchType]), value));
                    Abort();
                }
                seen.insert(value.toLower());
            }
            // Only the first ticked row with the match field as its destination is examined.
            break;
        }
    }
    // The items of an earlier press of OK go first; otherwise a second try after a refusal would
    // add the same rows again.
    data->Items.Clear();
    for (int row = 0; row < RowCount(); ++row) {
        if (!ValueAsBoolean(row, cvMappingImportIt))
            continue;
        const QString dest = ValueAsString(row, cvMappingDestField);
        if (dest.isEmpty()) {
            ShowTip(QStringLiteral("选择了导入但没有指定目标字段，请检查!"));
            Abort();
        }
        // Rows are matched to goods by the match field, so the id fields are not accepted as
        // destinations.
        if (dest.compare(QStringLiteral("Goods_Id"), Qt::CaseInsensitive) == 0
            || dest.compare(QStringLiteral("BaseGoodsId"), Qt::CaseInsensitive) == 0) {
            ShowTip(QStringLiteral("目标字段不能指定为ID类型，请检查!"));
            Abort();
        }
        TqzBillExchangeItem item;
        item.SourceCaption = ValueAsString(row, cvMappingSourceCaption);
        item.SourceField = ValueAsString(row, cvMappingSourceField);
        item.DestCaption = ValueAsString(row, cvMappingDestCaption);
        item.DestField = dest;
        item.ImportIt = true;
        item.Cell = ValueAsInteger(row, cvMappingCell);
        item.IsGoodsField = ValueAsBoolean(row, cvMappingIsGoodsField);
        data->Items.AddItem(item);
    }
    import->SheetIndex = sheetIndex + 1;
    data->CreateBaseInfo = cbxImportBaseInfo->isChecked();
}

void TfmImportMapping::btnOkClick()
{
    try {
        TqzBillImportDataObject *data = GetImportDataObject();
        // ReloadFile comes before the checks, so they read the workbook as it stands after that
        // call and not as it was when the grid was filled.
        data->ReloadFile();
        if (cbSheets->currentIndex() < 0) {
            ShowTip(QStringLiteral("请选择要导入的电子表格页面！"));
            Abort();
        }
        CreateItemMapping();
        // This is reached with no items only when goods creation is off, since creation already
        // demands a ticked name and unit.
        if (data->Items.Count() == 0) {
            ShowTip(QStringLiteral("没有指定要导入的字段，不能导入！"));
            Abort();
        }
        accept();
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        ShowTip(GetErrorMessage(QString::fromUtf8(e.what())));
    }
}
