/*
 * Shows how a bill is paid and keeps the payment rows, the bill's amount and the edit's text and
 * hint in step. The button, or Enter, opens a dialog on the rows and writes its total back to the
 * bill. A change in the linked fast edit takes the short way: it replaces the rows with a single
 * one of the default payment type. Both ways borrow the dialog object, hang its handlers on the
 * payment table for the duration and free it at the end.
 */
#include "qzPaymentBox.h"

#include "qzClientUtils.h"
#include "qzEditStyleController.h"
#include "qzFramework.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "cxEditRepository.h"
#include "cxGrid.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

namespace {

// The bill field that the fast edit writes to and is reset from.
const QString kCurMoney = QStringLiteral("CurMoney");

TDADataTable *tableOf(TDADataSource *source)
{
    return source ? source->DataTable() : nullptr;
}

// The dialog's hooks on the payment table, given back when the dialog goes:
// a table must not call into a freed dialog.
struct PaymentTableHooks
{
    // The table's own handlers are saved before HandTo replaces them; with a null table the whole
    // struct does nothing.
    explicit PaymentTableHooks(TDADataTable *table) : table(table)
    {
        if (table) {
            afterInsert = table->AfterInsert();
            beforePost = table->BeforePost();
        }
    }
    ~PaymentTableHooks()
    {
        if (table) {
            table->SetAfterInsert(afterInsert);
            table->SetBeforePost(beforePost);
        }
    }
    // The handlers hold the dialog by reference, so this object must be destroyed before the
    // dialog is freed.
    void HandTo(TfmPaymentTypeEditor &dialog)
    {
        if (!table)
            return;
        table->SetAfterInsert([&dialog](TDADataTable &t) { dialog.DoNewRecord(t); });
        table->SetBeforePost([&dialog](TDADataTable &t) { dialog.DoBeforePost(t); });
    }
    TDADataTable *table;
    TDADataTable::TableEvent afterInsert, beforePost;
};

} // namespace

TqzPaymentBox::TqzPaymentBox(QWidget *parent) : TcxButtonEdit(parent)
{
    // The text is a summary of the payment rows, so it changes through the dialog or a refresh and
    // not by typing.
    Properties()->ReadOnly = true;
    InnerEdit()->setReadOnly(true);
    setToolTipDuration(-1);
}

TDADataTable *TqzPaymentBox::payments() const { return tableOf(DataSource); }
TDADataTable *TqzPaymentBox::bill() const { return tableOf(BillDataSource); }
TDADataTable *TqzPaymentBox::types() const { return tableOf(ListSource); }

void TqzPaymentBox::SetFastEdit(TcxCustomEdit *edit)
{
    if (m_fastEdit == edit)
        return;
    // The former edit must lose both handlers, as they call into this box and would go on changing
    // its bill and rows.
    if (m_fastEdit) {
        m_fastEdit->Properties()->OnChange = nullptr;
        m_fastEdit->OnValidate = nullptr;
    }
    m_fastEdit = edit;
    if (!edit)
        return;
    attachFastEdit(true);
    edit->OnValidate = [this](TcxCustomEdit *sender, QVariant &display, QString &text, bool &error) {
        DoValidateFastEditValue(sender, display, text, error);
    };
}

// Switches just the change handler; the validation handler stays. It is off while code here sets
// the edit's value, so that such a write is not taken for an amount the user entered.
void TqzPaymentBox::attachFastEdit(bool attach)
{
    if (!m_fastEdit)
        return;
    if (attach)
        m_fastEdit->Properties()->OnChange = [this](TcxCustomEdit *sender) {
            RunEventHandler([&] { DoFastEditValueChanged(sender); });
        };
    else
        m_fastEdit->Properties()->OnChange = nullptr;
}

void TqzPaymentBox::DoDblClick()
{
    TcxButtonEdit::DoDblClick();
    DblClick();
}

bool TqzPaymentBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == InnerEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The key's result comes out through this variable. It stays false unless DoEditKeyDown
        // returned true, and the key then goes on to the base class.
        bool taken = false;
        RunEventHandler([&] { taken = DoEditKeyDown(key->key(), key->modifiers()); });
        if (taken)
            return true;
    }
    return TcxButtonEdit::eventFilter(watched, event);
}

bool TqzPaymentBox::DoEditKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Plain Enter opens the dialog just while the box is empty; once it shows payments, Enter
    // keeps its normal use and Ctrl+Enter opens the dialog.
    if (!Text().isEmpty() && !(shift & Qt::ControlModifier))
        return false;
    DoButtonClick(0);
    return true;
}

void TqzPaymentBox::DoButtonClick(int)
{
    TDADataTable *billTable = bill();
    // A box without a bill source may still open the dialog, with bill id 0 and no total written
    // back. Once a bill source is set, its table must be open and writable.
    if (BillDataSource && (!billTable || !billTable->Active() || billTable->ReadOnly()))
        return;
    TfmPaymentTypeEditor &dialog = TfmPaymentTypeEditor::Instance();
    const auto free = qScopeGuard([] { TfmPaymentTypeEditor::Free(); });
    if (TqzEditStyleController *styles = EditStyleController()) {
        try {
            if (TcxEditRepositorySpinItem *money = styles->GetEditStyle(QStringLiteral("StyleMoney"))) {
                styles->SetColumnEditingStyle(dialog.AmountColumn(), QStringLiteral("StyleMoney"));
                // The footer needs a part for positive and one for negative totals, parted by ";":
                // the display format "0.00" becomes "合计: ￥0.00 ;-0.00".
                if (!money->DisplayFormat.isEmpty())
                    dialog.AmountColumn()->FooterFormat = QStringLiteral("合计: ￥") + money->DisplayFormat +
                                                          QStringLiteral(" ;-") + money->DisplayFormat;
            }
        } catch (const EqzError &) {
            // A client without the style keeps the dialog's own format.
        }
    }
    if (!DataSource)
        throw EqzError(QStringLiteral("没有设置DataSource属性"));
    if (!ListSource)
        throw EqzError(QStringLiteral("没有设置ListDataSource属性"));
    TDADataTable *rows = payments();
    if (!rows || !rows->Active())
        return;
    dialog.SetDataSource(DataSource);
    dialog.SetListSource(ListSource);
    dialog.BillId = billTable && billTable->Active() ? billTable->FieldByName(QStringLiteral("ID_")).Value().toLongLong() : 0;
    dialog.AllowNegative = refundsAllowed();
    dialog.OnGetNewId = OnGetNewId;
    dialog.SetCanEdit(!rows->ReadOnly());
    // Declared after the guard that frees the dialog, so it is destroyed first and the table has
    // its own handlers back before the dialog goes.
    PaymentTableHooks hooks(rows);
    hooks.HandTo(dialog);
    // Off until the method ends, as the total is written to the fast edit below. Handled as user
    // input, that write would replace a payment split into 60 and 40 with one row of 100.
    attachFastEdit(false);
    const auto reattach = qScopeGuard([this] { attachFastEdit(true); });
    if (dialog.exec() != QDialog::Accepted || !dialog.CanEdit())
        return;
    dialog.SaveToBillPaymentDataSet();
    SetEditValue(dialog.Summary);
    RefreshHintText();
    // The payment rows are saved by now. Without a bill table there is no field to take the total,
    // and the box just shows the new summary.
    if (rows->ReadOnly() || !rows->Active() || !billTable)
        return;
    if (!billTable->FindField(FieldName))
        throw EqzError(QStringLiteral("找不到字段 \"%1\"").arg(FieldName));
    // A bill already being inserted or edited stays in that state; just a browsed one has to be
    // opened for editing before its field is set.
    if (billTable->State() == TDADatasetState::Browse)
        billTable->Edit();
    billTable->FieldByName(FieldName).SetValue(dialog.Total);
    // The amount edit shows the bill's field.
    if (m_fastEdit && FieldName.compare(kCurMoney, Qt::CaseInsensitive) == 0)
        m_fastEdit->SetEditValue(dialog.Total);
}

// The first type marked default and not stopped, or -1 when there is none or the list is closed.
qint64 TqzPaymentBox::GetDefaultPaymentTypeId()
{
    TDADataTable *list = types();
    if (!list || !list->Active())
        return -1;
    const TDABookmark where = list->GetBookmark();
    // Runs on the early return inside the loop too, so the list's current row is the same after
    // the search as before it.
    const auto back = qScopeGuard([&] {
        if (list->BookmarkValid(where))
            list->GotoBookmark(where);
    });
    for (list->First(); !list->Eof(); list->Next())
        if (list->FieldByName(QStringLiteral("IsDefault")).Value().toInt() == 1 &&
            list->FieldByName(QStringLiteral("Stoped")).Value().toInt() == 0)
            return list->FieldByName(QStringLiteral("ID_")).Value().toLongLong();
    return -1;
}

// An id that is not in the list gives an empty name. The list's current row is put back
// afterwards.
QString TqzPaymentBox::PaymentTypeIdToName(qint64 id)
{
    TDADataTable *list = types();
    if (!list || !list->Active())
        return QString();
    const TDABookmark where = list->GetBookmark();
    QString name;
    for (list->First(); !list->Eof(); list->Next())
        if (list->FieldByName(QStringLiteral("ID_")).Value().toLongLong() == id) {
            name = list->FieldByName(QStringLiteral("NAME_")).AsString();
            break;
        }
    if (list->BookmarkValid(where))
        list->GotoBookmark(where);
    return name;
}

// One text per payment row, with two decimals: a row of type "现金" with 12.5 gives "现金 ￥12.50". It
// walks the table itself, so the current row is remembered and put back.
QStringList TqzPaymentBox::entries()
{
    QStringList list;
    TDADataTable *rows = payments();
    if (!rows || !rows->Active())
        return list;
    const TDABookmark where = rows->GetBookmark();
    for (rows->First(); !rows->Eof(); rows->Next())
        list << QStringLiteral("%1 ￥%2")
                    .arg(PaymentTypeIdToName(rows->FieldByName(QStringLiteral("PaymentType_Id")).Value().toLongLong()))
                    .arg(rows->FieldByName(QStringLiteral("Money")).AsFloat(), 0, 'f', 2);
    if (rows->BookmarkValid(where))
        rows->GotoBookmark(where);
    return list;
}

// A bill whose amount edit takes amounts below zero pays money back.
bool TqzPaymentBox::refundsAllowed() const
{
    // Without a fast edit, or with one that is no spin edit, negative amounts are refused. A
    // minimum of -100 allows them, a minimum of 0 does not.
    const auto *spin = m_fastEdit ? qobject_cast<const TcxSpinEditProperties *>(m_fastEdit->Properties()) : nullptr;
    return spin && spin->MinValue < 0;
}

void TqzPaymentBox::RefreshDisplayText()
{
    // Emptied first, so that the text set next differs from the held value even when the payments
    // read the same as before.
    SetEditValue(QVariant());
    SetEditValue(entries().join(u';'));
}

void TqzPaymentBox::RefreshHintText()
{
    setToolTip(entries().join(u'\r'));
}

// Writes the amount to the bill first and then rebuilds the payment rows from it. Rows entered
// earlier in the dialog are lost: after 60 and 40, typing 30 leaves one row of 30.
void TqzPaymentBox::DoFastEditValueChanged(TcxCustomEdit *sender)
{
    TcxCustomEdit *edit = sender ? sender : m_fastEdit;
    TDADataTable *billTable = bill();
    if (!edit || !billTable || !billTable->Active())
        return;
    const auto setAmount = [&](const QVariant &value) {
        if (billTable->State() == TDADatasetState::Browse)
            billTable->Edit();
        billTable->FieldByName(kCurMoney).SetValue(value);
    };
    setAmount(edit->EditValue());
    const qint64 defaultType = GetDefaultPaymentTypeId();
    if (defaultType == -1) {
        ShowTip(QStringLiteral("请先在基本信息中配置缺省支付方式!"));
        // Setting the edit to 0 with the handler on could lead back here and show the tip again.
        // It is attached again before Abort(), so that the next input is still handled.
        attachFastEdit(false);
        edit->SetEditValue(0);
        setAmount(0);
        attachFastEdit(true);
        Abort();
    }
    TDADataTable *rows = payments();
    if (!rows || !rows->Active())
        return;
    // The dialog object gives the new row its id, times and bill.
    TfmPaymentTypeEditor &dialog = TfmPaymentTypeEditor::Instance();
    // The guard comes before the hooks, so that the table drops the dialog's handlers before the
    // dialog is freed.
    const auto free = qScopeGuard([] { TfmPaymentTypeEditor::Free(); });
    dialog.BillId = billTable->FieldByName(QStringLiteral("ID_")).Value().toLongLong();
    dialog.AllowNegative = refundsAllowed();
    dialog.OnGetNewId = OnGetNewId;
    // Must be in place before Append and Post below, which set off the dialog's DoNewRecord and
    // DoBeforePost.
    PaymentTableHooks hooks(rows);
    hooks.HandTo(dialog);
    // Goes to the first row before each delete, so the loop does not depend on where a delete
    // leaves the cursor.
    while (!rows->IsEmpty()) {
        rows->First();
        rows->Delete();
    }
    rows->Append();
    rows->FieldByName(QStringLiteral("PaymentType_Id")).SetValue(defaultType);
    // Read back from the bill and not from the edit, so that row and bill hold the same amount
    // even if setting the field adjusted it.
    rows->FieldByName(QStringLiteral("Money")).SetValue(billTable->FieldByName(kCurMoney).Value());
    rows->Post();
    RefreshDisplayText();
    RefreshHintText();
}

// Acts just on input the edit has already refused, and leaves the error flag set. The user is told
// the range, the bill's amount comes back into the edit, and its text is selected so that typing
// replaces it.
void TqzPaymentBox::DoValidateFastEditValue(TcxCustomEdit *sender, QVariant &, QString &, bool &error)
{
    if (!error)
        return;
    auto *spin = qobject_cast<TcxSpinEditProperties *>(sender->Properties());
    // An edit that is no spin edit has no range to tell, so both limits show as 0.
    ShowTip(QStringLiteral("输入金额错误，输入值应该在 %f 和 %f 之间!"),
            {spin ? spin->MinValue : 0.0, spin ? spin->MaxValue : 0.0});
    TDADataTable *billTable = bill();
    if (billTable && billTable->Active())
        sender->SetEditValue(billTable->FieldByName(kCurMoney).Value());
    sender->setFocus();
    sender->InnerEdit()->selectAll();
}
