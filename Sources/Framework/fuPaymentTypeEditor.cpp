/*
 * Lets the user split a bill's payment over the payment types and returns a summary text and a
 * total. Showing the dialog rebuilds a memory table with a zero row per type and then copies the
 * bill's amounts into it; the grid edits this table, not the bill. Confirming computes Summary and
 * Total, while the bill's rows change only when SaveToBillPaymentDataSet is called afterwards. The
 * bill and type tables belong to the data sources set from outside, so the two loading steps put
 * their cursors back.
 */
#include "fuPaymentTypeEditor.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"

#include "qzDecimal.h"
#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxEdit.h"
#include "cxGrid.h"

#include <QtCore/QPointer>

#include <cmath>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A QPointer turns null by itself when the dialog is destroyed, whether by Free or by its parent
// window, so a stale address is never handed out.
QPointer<TfmPaymentTypeEditor> &instance()
{
    static QPointer<TfmPaymentTypeEditor> dialog;
    return dialog;
}

// An amount as the user sees it typed: "100", "50.5".
QString amountText(double value)
{
    // Four fixed places are written first and then cut back: 50.5 gives "50.5000", then "50.5".
    // The loop stops at the point, so 100 goes from "100.0000" to "100." and keeps its own zeros.
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// An amount read as text and converted; 0 when it is not a number.
double amountOf(const TDAField &field)
{
    // A null field leaves ok false and so ends as 0, like text that does not convert. Infinity and
    // NaN also become 0, which keeps them out of the comparison and the sum.
    bool ok = false;
    const double value = field.IsNull() ? 0 : field.Value().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

TfmPaymentTypeEditor::TfmPaymentTypeEditor(QWidget *parent)
    : QDialog(parent), m_amounts(std::make_unique<TDADataTable>(QStringLiteral("mdPaymentType")))
{
    setObjectName(QStringLiteral("fmPaymentTypeEditor"));
    setWindowTitle(QStringLiteral("支付方式"));
    // The fields are defined before Open, and the table is open before the view is bound to it and
    // its columns are created.
    m_amounts->SetFieldDefs({{QStringLiteral("PaymentTypeId"), TDADataType::LargeInt},
                             {QStringLiteral("PaymentTypeName"), TDADataType::String, 100},
                             {QStringLiteral("Total"), TDADataType::Float}});
    m_amounts->Open();

    auto *layout = new QVBoxLayout(this);
    m_grid = new TcxGrid(this);
    m_grid->setObjectName(QStringLiteral("grdPaymentType"));
    m_view = m_grid->CreateView();
    m_view->setObjectName(QStringLiteral("cvPaymentType"));
    m_view->SetDataTable(m_amounts.get());
    TcxGridDBColumn *name = m_view->CreateColumn(QStringLiteral("PaymentTypeName"), QStringLiteral("支付方式"));
    name->setObjectName(QStringLiteral("cvPaymentTypePaymentTypeName"));
    // The type name is for reading: the column takes no focus and its editor is read-only, which
    // leaves the amount as the one column to type in.
    name->Focusing = false;
    auto *nameProperties = new TcxCustomEditProperties();
    nameProperties->ReadOnly = true;
    name->SetProperties(nameProperties);
    name->SetWidth(140);
    m_amountColumn = m_view->CreateColumn(QStringLiteral("Total"), QStringLiteral("支付金额"));
    m_amountColumn->setObjectName(QStringLiteral("cvPaymentTypeTotal"));
    m_amountColumn->SetProperties(new TcxSpinEditProperties());
    m_amountColumn->FooterKind = TcxSummaryKind::Sum;
    m_amountColumn->FooterFormat = QStringLiteral("合计: ￥0.00 ");
    m_amountColumn->SetWidth(120);
    m_view->SetShowFooter(true);
    // Gives Escape inside a cell editor the same effect as Escape on the dialog itself. The key is
    // passed by reference and set to 0 before the dialog is rejected.
    m_view->OnEditKeyDown = [this](QObject *, int &key) {
        if (key == Qt::Key_Escape) {
            key = 0;
            actCancelExecute();
        }
    };
    layout->addWidget(m_grid, 1);

    actOk = new QAction(QStringLiteral("确定"), this);
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel = new QAction(QStringLiteral("取消"), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));
    connect(actOk, &QAction::triggered, this, [this] { RunEventHandler([this] { actOkExecute(); }); });
    connect(actCancel, &QAction::triggered, this, [this] { actCancelExecute(); });
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    for (QAction *action : {actOk, actCancel}) {
        auto *button = new QPushButton(action->text(), this);
        // The button is named after its action: "actOk" without its first three letters gives
        // "btnOk". A click triggers the action, so button and action share one path.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(320, 260);
}

// Members are destroyed before the QWidget base deletes its children. Without this step the view
// would outlive m_amounts and still point at it.
TfmPaymentTypeEditor::~TfmPaymentTypeEditor()
{
    // The grid lets go of the table before the table goes.
    m_view->SetDataTable(nullptr);
}

TfmPaymentTypeEditor &TfmPaymentTypeEditor::Instance()
{
    if (!instance()) {
        // The parent is a top-level QMainWindow, the last one found if there are several, or none.
        // With a parent, the dialog is also destroyed along with that window.
        QWidget *mainForm = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QMainWindow"))
                mainForm = top;
        instance() = new TfmPaymentTypeEditor(mainForm);
    }
    return *instance();
}

bool TfmPaymentTypeEditor::Exists()
{
    return !instance().isNull();
}

void TfmPaymentTypeEditor::Free()
{
    // Deleting null does nothing, so calling this without a dialog is harmless. The next Instance
    // call builds a new dialog with default values, so sources, BillId and OnGetNewId must be set
    // again.
    delete instance().data();
}

void TfmPaymentTypeEditor::SetCanEdit(bool value)
{
    m_canEdit = value;
    if (auto *properties = m_amountColumn->Properties())
        properties->ReadOnly = !value;
}

TDADataTable *TfmPaymentTypeEditor::payments() const
{
    return m_dataSource ? m_dataSource->DataTable() : nullptr;
}

TDADataTable *TfmPaymentTypeEditor::types() const
{
    return m_listSource ? m_listSource->DataTable() : nullptr;
}

void TfmPaymentTypeEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Reloading on those would throw away the amounts already typed.
    if (!event->spontaneous())
        RunEventHandler([this] { FormShow(); });
}

void TfmPaymentTypeEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        actCancelExecute();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmPaymentTypeEditor::FormShow()
{
    // The order matters: loading only fills rows that already exist, so the type rows must be
    // there first.
    InitMemDataSet();
    LoadFromBillPaymentDataSet();
}

// Rebuilds the rows from the type list and leaves the table empty if the list is missing or
// closed. Controls stay disabled during the loops so that the grid does not follow each step, and
// the list's cursor returns to its bookmark.
void TfmPaymentTypeEditor::InitMemDataSet()
{
    TDADataTable &amounts = *m_amounts;
    amounts.DisableControls();
    amounts.ClearRows();
    TDADataTable *list = types();
    if (list && list->Active()) {
        const TDABookmark where = list->GetBookmark();
        list->DisableControls();
        for (list->First(); !list->Eof(); list->Next()) {
            if (list->FieldByName(QStringLiteral("Stoped")).Value().toInt() != 0)
                continue;
            amounts.Append();
            amounts.FieldByName(QStringLiteral("PaymentTypeId")).SetValue(list->FieldByName(QStringLiteral("Id_")).Value());
            amounts.FieldByName(QStringLiteral("PaymentTypeName")).SetValue(list->FieldByName(QStringLiteral("Name_")).Value());
            amounts.FieldByName(QStringLiteral("Total")).SetValue(0.0);
            amounts.Post();
        }
        if (list->BookmarkValid(where))
            list->GotoBookmark(where);
        list->EnableControls();
    }
    amounts.First();
    amounts.EnableControls();
}

void TfmPaymentTypeEditor::LoadFromBillPaymentDataSet()
{
    TDADataTable *rows = payments();
    if (!rows || !rows->Active())
        return;
    TDADataTable &amounts = *m_amounts;
    const TDABookmark where = rows->GetBookmark();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QVariant type = rows->FieldByName(QStringLiteral("PaymentType_Id")).Value();
        // A payment without a type, or with a type that InitMemDataSet left out, has no row here
        // and is skipped.
        if (type.isNull() || !amounts.Locate(QStringLiteral("PaymentTypeId"), {type}))
            continue;
        amounts.Edit();
        amounts.FieldByName(QStringLiteral("Total")).SetValue(rows->FieldByName(QStringLiteral("Money")).Value());
        amounts.Post();
    }
    if (rows->BookmarkValid(where))
        rows->GotoBookmark(where);
    amounts.First();
}

bool TfmPaymentTypeEditor::DoFilterRecord(TDADataTable &table) const
{
    return amountOf(table.FieldByName(QStringLiteral("Total"))) > 0;
}

// The total is summed as decimals: 0.1 and 0.2 make 0.3, kept to the
// currency's four places.
void TfmPaymentTypeEditor::BuildReturnValue()
{
    TDADataTable &amounts = *m_amounts;
    // An amount still being edited when the user confirms is posted first; otherwise it would not
    // be a settled row when the loop moves on.
    if (amounts.State() != TDADatasetState::Browse)
        amounts.Post();
    TqzDecimal sum;
    QStringList entries;
    for (amounts.First(); !amounts.Eof(); amounts.Next()) {
        // With amounts 100, 0 and 50.5 the middle row adds neither text nor money: Summary gets
        // two entries and Total becomes 150.5.
        if (!DoFilterRecord(amounts))
            continue;
        const double amount = amountOf(amounts.FieldByName(QStringLiteral("Total")));
        entries << QStringLiteral("%1 %2").arg(amounts.FieldByName(QStringLiteral("PaymentTypeName")).AsString(),
                                              amountText(amount));
        sum = sum + TqzDecimal::FromDouble(amount);
    }
    Summary = entries.join(u';');
    Total = sum.RoundedDouble(4, TqzDecimal::Rounding::HalfAwayFromZero);
    amounts.First();
}

void TfmPaymentTypeEditor::SaveToBillPaymentDataSet()
{
    TDADataTable *rows = payments();
    if (!rows || !rows->Active())
        return;
    TDADataTable &amounts = *m_amounts;
    for (amounts.First(); !amounts.Eof(); amounts.Next()) {
        const QVariant type = amounts.FieldByName(QStringLiteral("PaymentTypeId")).Value();
        // Locate also moves the cursor, and the Edit or Delete below acts on the row it found. A
        // stored 100 changed to 80 is edited, changed to 0 it is deleted; a type without a row
        // gets one only for an amount above 0.
        const bool found = rows->Locate(QStringLiteral("PaymentType_Id"), {type});
        if (DoFilterRecord(amounts)) {
            const double amount = amountOf(amounts.FieldByName(QStringLiteral("Total")));
            if (found) {
                rows->Edit();
            } else {
                rows->Append();
                rows->FieldByName(QStringLiteral("PaymentType_Id")).SetValue(type);
            }
            rows->FieldByName(QStringLiteral("Money")).SetValue(amount);
            rows->Post();
        } else if (found) {
            rows->Delete();
        }
    }
}

void TfmPaymentTypeEditor::DoNewRecord(TDADataTable &table)
{
    // Checked before any field is written, since a row cannot be given its id without the handler.
    if (!OnGetNewId)
        throw EqzError(QStringLiteral("请先设置TqzPaymentBox.OnGetNewId事件"));
    qint64 id = 0;
    OnGetNewId(id);
    // The time is read once, so CD_ and MD_ of a new row are equal.
    const QDateTime now = ClientObject()->ServerNow();
    table.FieldByName(QStringLiteral("ID_")).SetValue(id);
    table.FieldByName(QStringLiteral("CD_")).SetValue(now);
    table.FieldByName(QStringLiteral("MD_")).SetValue(now);
    table.FieldByName(QStringLiteral("Bill_Id")).SetValue(BillId);
    table.FieldByName(QStringLiteral("Money")).SetValue(0.0);
}

void TfmPaymentTypeEditor::DoBeforePost(TDADataTable &table)
{
    if (table.FieldByName(QStringLiteral("PAYMENTTYPE_ID")).IsNull()) {
        ShowTip(QStringLiteral("请选择支付方式！"));
        Abort();
    }
    const TDAField &money = table.FieldByName(QStringLiteral("MONEY"));
    // Zero passes, and null is refused in either mode. An amount of -5 passes only with
    // AllowNegative set.
    if (money.IsNull() || (money.AsFloat() < 0 && !AllowNegative)) {
        ShowTip(QStringLiteral("金额不能小于零或等于空值,请检查!"));
        Abort();
    }
}

void TfmPaymentTypeEditor::actOkExecute()
{
    // Runs before accept so that Summary and Total are ready when exec returns. If it throws,
    // accept is not reached and the dialog stays open.
    BuildReturnValue();
    accept();
}

void TfmPaymentTypeEditor::actCancelExecute()
{
    reject();
}
