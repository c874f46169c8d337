/*
 * Gathers a line's serial numbers in the private table cdsMain and, on OK, rewrites the ticked
 * ones into the table behind the data source. SetDataSource hooks that table's before-post event
 * and has copyDataSet fill the list, so SupportType and StocksDataSet must be set before it is
 * called. Later rows enter through appendCode and leave through the two delete handlers, which
 * keep m_codeList in step with the rows. User events pass through the bind lambda, which calls
 * RefreshUI after the handler. SaveToDataSet posts the new rows, and doBeforePost stamps the
 * line's keys on each as it is posted.
 */
#include "fuSequenceCode.h"

#include "qzClientDBUtils.h"
#include "qzClientHooks.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzGridUtils.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxGrid.h"
#include "cxMemo.h"
#include "dxLayoutControl.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QStringDecoder>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {

// Shared by the typing box and the file import, so both stop at the same length: 100 characters
// pass, 101 do not.
constexpr int kMaxCodeLength = 100;

// The one spelling used as key in m_codeList. Adding, looking up and deleting must all go through
// it, or counts go astray: "sn01" and "SN01" are one number here.
QString sequenceCodeKey(const QString &code)
{
    return code.toCaseFolded();
}

// The upper bound is the largest int, which is why actBatchAddExecute counts in a wider type. The
// lower bound differs by box: the end number may go down to 0, the other two stop at 1.
QSpinBox *newSequenceSpin(const char *name, int minimum)
{
    auto *spin = new QSpinBox();
    spin->setObjectName(QLatin1StringView(name));
    spin->setRange(minimum, 2147483647);
    spin->setValue(1);
    return spin;
}

// A text file's lines: UTF-8 when it reads as such, else the GBK of the
// system's own files.
QStringList sequenceFileLines(const QString &fileName)
{
    // Opened without the text flag, so line ends arrive as they are in the file and are evened out
    // below.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EqzError(QStringLiteral("无法打开文件“%1”！").arg(fileName));
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // The flag is known only after decoding. The second attempt starts again from the raw bytes,
    // since the first text already has replacement characters in it.
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        // A Qt build may have no GBK converter; the system's local encoding then stands in.
        text = gbk.isValid() ? gbk.decode(bytes) : QString::fromLocal8Bit(bytes);
    }
    // The pair must go before the single \r. The other way round "A\r\nB" would become three
    // lines, with an empty one in the middle.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

} // namespace

// Builds the controls and wires their signals, but loads nothing: the grid has no table until
// SetDataSource runs copyDataSet.
TfmSequenceCode::TfmSequenceCode(TqzSequenceSupportType supportType, QWidget *parent)
    : TqzDialogActionForm(nullptr, parent), SupportType(supportType),
      cdsMain(std::make_unique<TDADataTable>(QStringLiteral("cdsMain")))
{
    setObjectName(QStringLiteral("fmSequenceCode"));
    resize(640, 560);

    // The goods.
    TdxLayoutGroup *goods = lcMainHeader->AddGroup(QStringLiteral("lcGoodsGroup"), Qt::Horizontal);
    const auto label = [goods](const char *name, const QString &caption) {
        auto *made = new QLabel();
        made->setObjectName(QLatin1StringView(name));
        // The layout item takes the label's name with its first two letters swapped, so
        // "lbGoodsName" sits in "lcGoodsName".
        goods->AddItem(QStringLiteral("lc") + QString::fromLatin1(name).mid(2), caption, made);
        return made;
    };
    lbGoodsName = label("lbGoodsName", QStringLiteral("商品名称："));
    lbGoodsCode = label("lbGoodsCode", QStringLiteral("商品编码："));
    lbSpecail = label("lbSpecail", QStringLiteral("规格："));
    lbStockCheckDate = new QLabel();
    lbStockCheckDate->setObjectName(QStringLiteral("lbStockCheckDate"));
    lbStockCheckDate->setStyleSheet(QStringLiteral("color: red"));
    lcStockCheckDate = goods->AddItem(QStringLiteral("lcStockCheckDate"), QStringLiteral("截止日期："), lbStockCheckDate);
    lcStockCheckDate->setVisible(false);

    // The numbers.
    TdxLayoutGroup *list = lcMainBodyGroup->AddGroup(QStringLiteral("lgSequenceCodeList"), Qt::Vertical, 1);
    list->SetCaption(QStringLiteral("序列号列表"));
    cgSequenceCodeList = new TcxGrid();
    cgSequenceCodeList->setObjectName(QStringLiteral("cgSequenceCodeList"));
    cvSequenceCodeList = cgSequenceCodeList->CreateView();
    cvSequenceCodeList->setObjectName(QStringLiteral("cvSequenceCodeList"));
    cvSequenceCodeList->SetShowIndicator(true);
    cvSequenceCodeList->SetMultiSelect(true);
    cvSequenceCodeList->SetShowFooter(true);
    colSelected = cvSequenceCodeList->CreateColumn(QStringLiteral("Selected"));
    colSelected->setObjectName(QStringLiteral("colSelected"));
    TqzGridUtils::SetAsCheckColumn(colSelected);
    colSelected->SetCaption(QStringLiteral("选中"));
    colSelected->SetVisible(false);
    // Made without a field name, as is the remark column; SetDataSource names both once there is a
    // table.
    colSequenceCode = cvSequenceCodeList->CreateColumn(QString(), QStringLiteral("序列号"));
    colSequenceCode->setObjectName(QStringLiteral("colSequenceCode"));
    colSequenceCode->Focusing = false;
    colSequenceCode->SetWidth(260);
    colSequenceCode->FooterKind = TcxSummaryKind::Count;
    colSequenceCode->FooterFormat = QStringLiteral("总共0个序列号");
    colRemark = cvSequenceCodeList->CreateColumn(QString(), QStringLiteral("备注"));
    colRemark->setObjectName(QStringLiteral("colRemark"));
    colRemark->SetProperties(new TcxMemoProperties());
    colRemark->SetWidth(240);
    // Never shown. The column exists so that the drawing handler below can read IsNew by grid row.
    colIsNew = cvSequenceCodeList->CreateColumn(QStringLiteral("IsNew"), QStringLiteral("IsNew"));
    colIsNew->setObjectName(QStringLiteral("colIsNew"));
    colIsNew->SetVisible(false);
    // Numbers typed in selection mode that the stock does not hold: red.
    cvSequenceCodeList->OnCustomDrawCell = [this](TcxGridDBTableView *view, TcxGridDBColumn *, int row,
                                                  TcxCustomDrawCellInfo &info) {
        if (!EntryMode() && view->Value(row, colIsNew).toInt() == 1)
            info.TextColor = Qt::red;
    };
    list->AddControl(cgSequenceCodeList);

    // Input.
    auto *input = lcMainBodyGroup->AddGroup(QStringLiteral("gbInput"), Qt::Vertical);
    input->SetCaption(QStringLiteral("序列号录入"));
    gbInput = input;
    TdxLayoutGroup *single = input->AddGroup(QStringLiteral("lgSingle"), Qt::Horizontal);
    single->SetCaption(QStringLiteral("单个录入"));
    edFreecode = new QLineEdit();
    edFreecode->setObjectName(QStringLiteral("edFreecode"));
    // QLineEdit cuts longer typed or pasted text at this length, whereas a file line that is too
    // long is refused whole.
    edFreecode->setMaxLength(kMaxCodeLength);
    single->AddItem(QStringLiteral("liFreecode"), QStringLiteral("手工录入"), edFreecode);
    btnAdd = new QPushButton(QStringLiteral("添加"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    single->AddControl(btnAdd);
    TdxLayoutGroup *batch = input->AddGroup(QStringLiteral("lgBatch"), Qt::Horizontal);
    batch->SetCaption(QStringLiteral("批量录入"));
    edPrefix = new QLineEdit();
    edPrefix->setObjectName(QStringLiteral("edPrefix"));
    edStartNumber = newSequenceSpin("edStartNumber", 1);
    edEndNumber = newSequenceSpin("edEndNumber", 0);
    edDigit = newSequenceSpin("edDigit", 1);
    edPostfix = new QLineEdit();
    edPostfix->setObjectName(QStringLiteral("edPostfix"));
    batch->AddItem(QStringLiteral("liPrefix"), QStringLiteral("前缀"), edPrefix);
    batch->AddItem(QStringLiteral("liStartNumber"), QStringLiteral("开始号"), edStartNumber);
    batch->AddItem(QStringLiteral("liEndNumber"), QStringLiteral("结束号"), edEndNumber);
    batch->AddItem(QStringLiteral("liDigit"), QStringLiteral("位数"), edDigit);
    batch->AddItem(QStringLiteral("liPostfix"), QStringLiteral("后缀"), edPostfix);
    actBatchAdd = NewAction("actBatchAdd", QStringLiteral("批量添加"));
    actLoadFromFile = NewAction("actLoadFromFile", QStringLiteral("从文件导入"));
    batch->AddControl(NewActionButton(actBatchAdd));
    batch->AddControl(NewActionButton(actLoadFromFile));
    edRemark = new QPlainTextEdit();
    edRemark->setObjectName(QStringLiteral("edRemark"));
    edRemark->setMaximumHeight(60);
    lcRemark = input->AddItem(QStringLiteral("lcRemark"), QStringLiteral("缺省备注"), edRemark);

    lblTip = new QLabel(QStringLiteral("提示：已审核或红冲状态下不能编辑"));
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setStyleSheet(QStringLiteral("color: red"));
    lcMainFootGroup->AddControl(lblTip);

    actDel = NewAction("actDel", QStringLiteral("删除[&D]"), QKeySequence(Qt::Key_Delete));
    actDelAll = NewAction("actDelAll", QStringLiteral("清空[&C]"));
    auto *menu = new QMenu(cvSequenceCodeList);
    menu->setObjectName(QStringLiteral("pmSequence"));
    menu->addAction(actDel);
    menu->addAction(actDelAll);
    // Adding the action to the grid ties its Delete shortcut to the grid too, not just to the
    // popup menu.
    cvSequenceCodeList->addAction(actDel);
    cvSequenceCodeList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to do the mapping to the screen.
    connect(cvSequenceCodeList, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(cvSequenceCodeList->viewport()->mapToGlobal(at)); });

    // Ties a signal to a member handler and refreshes the buttons afterwards. A new action
    // connected some other way would leave the delete actions with a stale state, for instance
    // still greyed after the first number goes in.
    const auto bind = [this](auto *sender, auto signal, void (TfmSequenceCode::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            RunEventHandler([this, handler] { (this->*handler)(); });
            RefreshUI();
        });
    };
    bind(btnAdd, &QPushButton::clicked, &TfmSequenceCode::btnAddClick);
    bind(edFreecode, &QLineEdit::returnPressed, &TfmSequenceCode::btnAddClick);
    bind(actBatchAdd, &QAction::triggered, &TfmSequenceCode::actBatchAddExecute);
    bind(actLoadFromFile, &QAction::triggered, &TfmSequenceCode::actLoadFromFileExecute);
    bind(actDel, &QAction::triggered, &TfmSequenceCode::actDelExecute);
    bind(actDelAll, &QAction::triggered, &TfmSequenceCode::actDelAllExecute);
    // Drops the connections the OK action already has, so that a click runs actOkExecute and
    // nothing else. It has to stand before the bind below, which it would otherwise undo.
    disconnect(actOk, &QAction::triggered, nullptr, nullptr);
    bind(actOk, &QAction::triggered, &TfmSequenceCode::actOkExecute);
}

// The bill's serial table keeps no handler of a dialog that is gone.
TfmSequenceCode::~TfmSequenceCode()
{
    // cdsMain dies with this class's members, while the grid is a child widget that Qt destroys
    // later, so the view must let go of the table first. The data source must still exist here,
    // because DataSet reads through it.
    cvSequenceCodeList->SetDataTable(nullptr);
    if (TDADataTable *table = DataSet())
        table->SetBeforePost(m_previousBeforePost);
}

// Asks the source each time and gives null before a source is set. SetDataSource and the
// destructor test for that; copyDataSet and SaveToDataSet count on a table being there.
TDADataTable *TfmSequenceCode::DataSet() const
{
    return m_dataSource ? m_dataSource->DataTable() : nullptr;
}

void TfmSequenceCode::SetDataSource(TDADataSource *dataSource)
{
    // The old table gets its handler back before the saved one is overwritten. Setting the same
    // source twice therefore saves the original handler again, not the dialog's own.
    if (TDADataTable *old = DataSet())
        old->SetBeforePost(m_previousBeforePost);
    m_dataSource = dataSource;
    TDADataTable *table = DataSet();
    if (!table)
        return;
    // Kept just to be put back later: while the dialog is attached, its own handler replaces this
    // one and does not call it.
    m_previousBeforePost = table->BeforePost();
    table->SetBeforePost([this](TDADataTable &t) { doBeforePost(t); });
    colSequenceCode->FieldName = QStringLiteral("SequenceCode");
    colRemark->FieldName = QStringLiteral("Remark");
    copyDataSet();
}

// Runs for any post on the bill's table while the dialog is attached, and reads the key members at
// that moment. They must hold their final values before OK, not yet when the source is set.
void TfmSequenceCode::doBeforePost(TDADataTable &table)
{
    // Read once, so that both stamps of a row are equal.
    const QDateTime now = QDateTime::currentDateTime();
    table.FieldByName(QStringLiteral("cd_")).SetValue(now);
    table.FieldByName(QStringLiteral("md_")).SetValue(now);
    table.FieldByName(QStringLiteral("GoodsId")).SetValue(GoodsId);
    table.FieldByName(QStringLiteral("BillId")).SetValue(BillId);
    table.FieldByName(QStringLiteral("BillDetailId")).SetValue(BillDetailId);
}

// The line's rows (ticked), then in selection mode the stock (not ticked).
void TfmSequenceCode::copyDataSet()
{
    TDADataTable *source = DataSet();
    // The view is detached while fields and rows are rebuilt, so it never reads a half-made table.
    // The guard below attaches it again on each way out, an exception included.
    cvSequenceCodeList->SetDataTable(nullptr);
    cvSequenceCodeList->BeginUpdate();
    const auto resume = qScopeGuard([this] {
        cvSequenceCodeList->SetDataTable(cdsMain.get());
        cvSequenceCodeList->EndUpdate();
    });
    cdsMain->Close();
    QList<TDAFieldDef> defs;
    for (int i = 0; i < source->FieldCount(); ++i)
        if (!source->Field(i).Calculated())
            defs << source->Field(i).Def();
    // Adds a field only if the bill's table lacks it, whatever the letter case. A field that is
    // there keeps its own type and size, so the sizes below are just fallbacks.
    const auto need = [&defs](const QString &name, TDADataType type, int size) {
        for (const TDAFieldDef &def : defs)
            if (def.Name.compare(name, Qt::CaseInsensitive) == 0)
                return;
        defs << TDAFieldDef(name, type, size);
    };
    need(QStringLiteral("SequenceCode"), TDADataType::String, 200);
    need(QStringLiteral("Remark"), TDADataType::String, 400);
    need(QStringLiteral("IsNew"), TDADataType::Integer, 0);
    need(QStringLiteral("Selected"), TDADataType::Integer, 0);
    // The copied rows fill four fields and leave the others null, so required and key rules taken
    // over from the bill's table could not be met.
    for (TDAFieldDef &def : defs) {
        def.Required = false;
        def.InPrimaryKey = false;
    }
    cdsMain->SetFieldDefs(defs);
    // This is a scratch table: SaveToDataSet reads its rows directly, so no record of changes is
    // needed.
    cdsMain->SetLogChanges(false);
    cdsMain->Open();
    m_codeList.clear();
    const int code = cdsMain->Fields().IndexOf(QStringLiteral("SequenceCode"));
    const int remark = cdsMain->Fields().IndexOf(QStringLiteral("Remark"));
    const int isNew = cdsMain->Fields().IndexOf(QStringLiteral("IsNew"));
    const int selected = cdsMain->Fields().IndexOf(QStringLiteral("Selected"));
    // Puts the values in place by field index, leaves the other fields null and counts the number,
    // so that rows and m_codeList grow together.
    const auto add = [&](const QVariant &number, const QVariant &note, const QVariant &added, int tick) {
        QList<QVariant> row(cdsMain->FieldCount());
        row[code] = number;
        row[remark] = note;
        row[isNew] = added;
        row[selected] = tick;
        cdsMain->AddLoadedRow(row);
        addCode(number.toString());
    };
    const int sourceCode = source->Fields().IndexOf(QStringLiteral("SequenceCode"));
    const int sourceRemark = source->Fields().IndexOf(QStringLiteral("Remark"));
    const int sourceNew = source->Fields().IndexOf(QStringLiteral("IsNew"));
    for (int i = 0; i < source->RecordCount(); ++i) {
        const QList<QVariant> &row = source->RowValues(i);
        // A missing IsNew column gives a negative index, and the value then stays null.
        add(row.value(sourceCode), row.value(sourceRemark), sourceNew < 0 ? QVariant() : row.value(sourceNew), 1);
    }
    // The stock is read once, here. With no stock table, or a closed one, the list holds just the
    // line's own rows.
    if (!EntryMode() && StocksDataSet && StocksDataSet->Active()) {
        const int stockCode = StocksDataSet->Fields().IndexOf(QStringLiteral("SequenceCode"));
        const int stockRemark = StocksDataSet->Fields().IndexOf(QStringLiteral("Remark"));
        for (int i = 0; i < StocksDataSet->RecordCount(); ++i) {
            const QList<QVariant> &row = StocksDataSet->RowValues(i);
            add(row.value(stockCode), stockRemark < 0 ? QVariant() : row.value(stockRemark), QVariant(), 0);
        }
    }
    if (!cdsMain->IsEmpty())
        cdsMain->First();
}

void TfmSequenceCode::addCode(const QString &code)
{
    // A missing key starts at 0, so the first row makes it 1. A number that is both on the line
    // and in stock has two rows and a count of 2.
    ++m_codeList[sequenceCodeKey(code)];
}

bool TfmSequenceCode::codeExists(const QString &code) const
{
    return m_codeList.contains(sequenceCodeKey(code));
}

// Takes one row off the count and drops the key at zero. With two rows for a number, deleting one
// leaves 1 and codeExists stays true; deleting the second removes the key. An unknown number
// changes nothing.
void TfmSequenceCode::deleteCode(const QString &code)
{
    const auto found = m_codeList.find(sequenceCodeKey(code));
    if (found != m_codeList.end() && --found.value() <= 0)
        m_codeList.erase(found);
}

// Searches for the text as given, not its folded key. Callers rely on the cursor standing on the
// row found: btnAddClick edits it and focusGridRecord shows it.
bool TfmSequenceCode::locateExact(const QString &code)
{
    return cdsMain->Locate(QStringLiteral("SequenceCode"), {code});
}

// Adds one row at the end, with the default remark as it reads now; later changes to that box do
// not reach it. The row is ticked in entry mode too, where the tick column is hidden, because
// SaveToDataSet takes ticked rows only.
void TfmSequenceCode::appendCode(const QString &code)
{
    cdsMain->Append();
    cdsMain->FieldByName(QStringLiteral("SequenceCode")).SetValue(code);
    cdsMain->FieldByName(QStringLiteral("Selected")).SetValue(1);
    cdsMain->FieldByName(QStringLiteral("Remark")).SetValue(edRemark->toPlainText());
    cdsMain->FieldByName(QStringLiteral("IsNew")).SetValue(1);
    cdsMain->Post();
    // Counted after the post, so a post that throws leaves no number in m_codeList without a row.
    addCode(code);
}

void TfmSequenceCode::focusGridRecord()
{
    if (cdsMain->IsEmpty())
        return;
    // RecNo counts from 1 and record indexes from 0, so record 5 is looked up as 4. A negative
    // result means the grid has no row for it, and the focus stays where it is.
    const int row = cvSequenceCodeList->RowIndexOfRecord(cdsMain->RecNo() - 1);
    if (row >= 0) {
        cvSequenceCodeList->SetFocusedRowIndex(row);
        cvSequenceCodeList->scrollTo(cvSequenceCodeList->currentIndex());
    }
}

bool TfmSequenceCode::FormKeyDown(int key)
{
    // Goes through the button, so Enter and a mouse click take the same path. The true result
    // reports the key as dealt with.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && QApplication::focusWidget() == edFreecode) {
        btnAdd->click();
        return true;
    }
    return TqzDialogActionForm::FormKeyDown(key);
}

// A number taken leaves the box empty for the next one; one refused stays,
// selected, so that the next scan replaces it.
void TfmSequenceCode::btnAddClick()
{
    // Runs on each return below, refusals included, so the box has the focus again for the next
    // scan.
    const auto back = qScopeGuard([this] {
        focusGridRecord();
        edFreecode->setFocus();
    });
    const QString code = edFreecode->text().trimmed();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("序列号不能为空!"));
        return;
    }
    // In selection mode a number already listed is ticked instead of refused, and one not found
    // falls through to appendCode. In entry mode a listed number is a duplicate and is turned
    // away.
    if (!EntryMode()) {
        if (locateExact(code)) {
            cdsMain->Edit();
            cdsMain->FieldByName(QStringLiteral("Selected")).SetValue(1);
            cdsMain->Post();
            edFreecode->clear();
            return;
        }
    } else if (codeExists(code)) {
        ShowTip(QStringLiteral("序列号“%1”已存在!").arg(code));
        locateExact(code);
        edFreecode->selectAll();
        return;
    }
    appendCode(code);
    edFreecode->clear();
}

void TfmSequenceCode::actBatchAddExecute()
{
    const int start = edStartNumber->value();
    const int end = edEndNumber->value();
    // Equal numbers are allowed and make a single serial number.
    if (end < start) {
        ShowTip(QStringLiteral("结束号不能小于起始号!"));
        edEndNumber->setFocus();
        Abort();
    }
    cvSequenceCodeList->BeginUpdate();
    const auto resume = qScopeGuard([this] { cvSequenceCodeList->EndUpdate(); });
    const int digits = edDigit->value();
    // The end may be 2147483647; an int counter would overflow on stepping past it and the loop
    // could not end properly.
    for (qint64 n = start; n <= end; ++n) {
        // Pads with zeros to the given width and never cuts: prefix "A", 8 to 10 and three digits
        // give A008, A009 and A010, while 1000 keeps its four digits. The number is formatted
        // apart from the prefix, so a "%1" typed there stays plain text.
        const QString code =
            (edPrefix->text() + QStringLiteral("%1").arg(n, digits, 10, QChar(u'0')) + edPostfix->text()).trimmed();
        // Selection mode passes over listed numbers silently; entry mode asks each time. If the
        // answer is no, the run stops at the clash, and the numbers added before it stay.
        if (codeExists(code)) {
            if (!EntryMode())
                continue;
            if (AskWithCancel(QStringLiteral("序列号“%1”已存在,是否继续？").arg(code)))
                continue;
            locateExact(code);
            focusGridRecord();
            return;
        }
        appendCode(code);
    }
}

void TfmSequenceCode::actLoadFromFileExecute()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("文本文件 (*.txt)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadFromFile(dialog.selectedFiles().first());
}

// A line longer than a number may be is not cut to fit: it is refused by
// name, and the others go in.
void TfmSequenceCode::LoadFromFile(const QString &fileName)
{
    const QStringList lines = sequenceFileLines(fileName);
    QStringList refused;
    {
        // The inner block ends the grid's update before the focus moves and the tip opens, so the
        // new rows can be painted behind the message.
        cvSequenceCodeList->BeginUpdate();
        const auto resume = qScopeGuard([this] { cvSequenceCodeList->EndUpdate(); });
        for (const QString &line : lines) {
            const QString code = line.trimmed();
            // appendCode counts each number at once, so repeats within the file are caught as
            // well: the lines "A1", "a1" and "A1" add one row.
            if (code.isEmpty() || codeExists(code))
                continue;
            if (code.size() > kMaxCodeLength) {
                refused << code;
                continue;
            }
            appendCode(code);
        }
    }
    cvSequenceCodeList->setFocus();
    // The refused lines are put in last, so a "%2" inside one of them is not taken for a
    // placeholder.
    if (!refused.isEmpty())
        ShowTip(QStringLiteral("以下序列号超过%1个字符，未导入：\n%2").arg(kMaxCodeLength).arg(refused.join(u'\n')));
}

void TfmSequenceCode::actDelExecute()
{
    QList<int> records;
    // Grid rows and table records can be in different orders, so the selection is turned into
    // record indexes before anything is deleted.
    for (int row : cvSequenceCodeList->SelectedRows())
        records << cvSequenceCodeList->RecordIndex(row);
    // With nothing selected, the focused row is the one to delete.
    if (records.isEmpty() && cvSequenceCodeList->FocusedRowIndex() >= 0)
        records << cvSequenceCodeList->RecordIndex(cvSequenceCodeList->FocusedRowIndex());
    // Deletes from the highest index down, so the lower ones stay right: of records 2 and 5,
    // removing 2 first would shift 5 to 4. The unique call also needs equal indexes side by side.
    std::sort(records.begin(), records.end(), std::greater<int>());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    cvSequenceCodeList->BeginUpdate();
    const auto resume = qScopeGuard([this] { cvSequenceCodeList->EndUpdate(); });
    const int code = cdsMain->Fields().IndexOf(QStringLiteral("SequenceCode"));
    for (int record : records) {
        if (record < 0 || record >= cdsMain->RecordCount())
            continue;
        // The number must be read before its row goes. SetRecNo counts from 1, hence the added
        // one.
        deleteCode(cdsMain->RowValues(record).value(code).toString());
        cdsMain->SetRecNo(record + 1);
        cdsMain->Delete();
    }
    cvSequenceCodeList->ClearSelection();
}

void TfmSequenceCode::actDelAllExecute()
{
    cvSequenceCodeList->BeginUpdate();
    const auto resume = qScopeGuard([this] { cvSequenceCodeList->EndUpdate(); });
    // Rows and counts are emptied together, or codeExists would go on refusing numbers that are no
    // longer listed. The bill's table is not touched until OK.
    cdsMain->ClearRows();
    m_codeList.clear();
}

void TfmSequenceCode::actOkExecute()
{
    // With SelectOnly the bill's table is left alone and the ticks stay in cdsMain. Otherwise an
    // Abort in SaveToDataSet skips accept, so the dialog stays open.
    if (!SelectOnly)
        SaveToDataSet();
    accept();
}

// Nothing ticked is refused before the line's rows are touched, so that a
// refusal loses nothing.
void TfmSequenceCode::SaveToDataSet()
{
    TDADataTable *serials = DataSet();
    // A tick or remark still being edited is posted first, so that the rows read below include it.
    if (TqzClientDBUtils::DataSetInEdit(*cdsMain))
        cdsMain->Post();
    const int selected = cdsMain->Fields().IndexOf(QStringLiteral("Selected"));
    QList<int> chosen;
    for (int i = 0; i < cdsMain->RecordCount(); ++i)
        if (cdsMain->RowValues(i).value(selected).toInt() == 1)
            chosen << i;
    if (chosen.isEmpty()) {
        ShowTip(EntryMode() ? QStringLiteral("没有录入序列号") : QStringLiteral("请至少选择一个序列号"));
        Abort();
    }
    cvSequenceCodeList->BeginUpdate();
    serials->DisableControls();
    // Undoes both locks in reverse order, even when a post throws halfway.
    const auto resume = qScopeGuard([&] {
        serials->EnableControls();
        cvSequenceCodeList->EndUpdate();
    });
    serials->First();
    // Each row goes, including those of numbers that are kept, because the chosen ones are written
    // anew with fresh ids.
    while (!serials->IsEmpty())
        serials->Delete();
    const int count = int(chosen.size());
    // GetStepId returns the last id of the block it reserves. For 3 rows and a result of 12, the
    // first id is 12 - 3 + 1 = 10, and the rows get 10, 11 and 12.
    qint64 id = Framework()->GetStepId(count) - count + 1;
    const int code = cdsMain->Fields().IndexOf(QStringLiteral("SequenceCode"));
    const int remark = cdsMain->Fields().IndexOf(QStringLiteral("Remark"));
    const int isNew = cdsMain->Fields().IndexOf(QStringLiteral("IsNew"));
    for (int record : chosen) {
        const QList<QVariant> &row = cdsMain->RowValues(record);
        serials->Append();
        serials->FieldByName(QStringLiteral("Id_")).SetValue(id++);
        serials->FieldByName(QStringLiteral("SequenceCode")).SetValue(row.value(code));
        serials->FieldByName(QStringLiteral("Remark")).SetValue(row.value(remark));
        serials->FieldByName(QStringLiteral("IsNew")).SetValue(row.value(isNew));
        serials->FieldByName(QStringLiteral("StoreHouseId")).SetValue(StoreHouseId);
        // Zero stands for no batch and is stored as null.
        serials->FieldByName(QStringLiteral("Batch_Id")).SetValue(BatchId > 0 ? QVariant(BatchId) : QVariant());
        // This post calls doBeforePost, which fills the goods, bill and bill line keys not set
        // above.
        serials->Post();
    }
}

void TfmSequenceCode::RefreshUI()
{
    const bool readOnly = cdsMain->ReadOnly();
    // Entry mode keeps the columns as the constructor made them; the two column options count in
    // selection mode only.
    if (!EntryMode()) {
        colSequenceCode->Focusing = false;
        colRemark->Focusing = false;
        colSelected->SetVisible(ShowSelectedColumn);
        colRemark->SetVisible(ShowRemarkColumn);
        lcRemark->setVisible(false);
    }
    lblTip->setVisible(readOnly);
    gbInput->setEnabled(!readOnly);
    const bool canDelete = EntryMode() && !readOnly;
    for (QAction *action : {actDel, actDelAll}) {
        action->setVisible(canDelete);
        // An empty list has nothing to delete, so this must be worked out again after each change
        // of rows.
        action->setEnabled(canDelete && !cdsMain->IsEmpty());
    }
    actOk->setVisible(!readOnly);
    actOk->setEnabled(!readOnly);
    btnOk->setVisible(!readOnly);
}

void TfmSequenceCode::showEvent(QShowEvent *event)
{
    TqzDialogActionForm::showEvent(event);
    // The options and the read-only state may be set after construction, so they are applied when
    // the dialog appears.
    RefreshUI();
    if (!EntryMode())
        cvSequenceCodeList->setFocus();
    // Comes second on purpose: if typing is possible the box wins the focus in both modes, and the
    // grid keeps it just for a read-only selection.
    if (!cdsMain->ReadOnly())
        edFreecode->setFocus();
}
