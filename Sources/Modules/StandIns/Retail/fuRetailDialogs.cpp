/*
 * Builds the till's card, payment and pick-up dialogs in code, along with the two formatters that
 * turn money and quantities into text. The dialogs share okCancel, whose default button answers
 * Enter, and each holds its result for the caller to read once it was accepted. The payment dialog
 * checks the typed amounts in its own accept() and stores the payments only when every check has
 * passed; the pick-up dialog refuses to be accepted without a bill. Only the pick-up dialog works
 * on the sale itself, listing its hung-up bills and clearing them on request.
 */
#include "fuRetailDialogs.h"

#include "qzClientUtils.h"

#include <QtGui/QKeyEvent>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

// Goes through TqzRetailSale::Cents like the amounts the payment dialog adds up, so the text shown
// and the sum behind it agree.
QString RetailMoneyText(double money)
{
    return QString::number(TqzRetailSale::Cents(money), 'f', 2);
}

// Rounding comes first: 2.50004 becomes 25000 / 10000 and prints as "2.5". The 'g' format turns to
// exponents only below 0.0001 or beyond 15 digits, so the smallest quantity kept, 0.0001, still
// prints plainly.
QString RetailQtyText(double qty)
{
    // Four decimals at most, without trailing zeros: "3", "2.5".
    return QString::number(std::round(qty * 10000.0) / 10000.0, 'g', 15);
}

namespace {

// The accepted signal is wired to QDialog::accept, which is virtual, so a dialog that overrides
// accept() has its checks run for Enter and for a click alike. The box is returned for the caller
// to place in its layout and, if needed, to extend with more buttons.
QDialogButtonBox *okCancel(QDialog *dialog, const QString &okText)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消(Esc)"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QFont large(int points)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

} // namespace

TfmRetailCard::TfmRetailCard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRetailCard"));
    setWindowTitle(QStringLiteral("会员卡"));
    auto *form = new QFormLayout(this);
    edCardCode = new QLineEdit(this);
    edCardCode->setObjectName(QStringLiteral("edCardCode"));
    edCardCode->setMaxLength(40);
    form->addRow(QStringLiteral("会员卡号"), edCardCode);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(40);
    form->addRow(QStringLiteral("密码"), edPassword);
    form->addRow(okCancel(this, QStringLiteral("确定(Enter)")));
    // A card reader types the code and Enter: the password comes next.
    edCardCode->installEventFilter(this);
    edCardCode->setFocus();
}

// Swallows Enter, main and keypad, while the code has the focus; passed on, the key would press
// the default button and accept the dialog before a password was typed. Enter in the password
// field is not filtered and does confirm.
bool TfmRetailCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edCardCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edPassword->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Blanks around the code are dropped, while Password() returns its text untouched. Either may be
// empty, as the dialog itself checks neither.
QString TfmRetailCard::Code() const
{
    return edCardCode->text().trimmed();
}

QString TfmRetailCard::Password() const
{
    return edPassword->text();
}

// Edits and m_types run in parallel: index i means the same payment type in both, and typed() and
// accept() rely on that.
TfmRetailPay::TfmRetailPay(double due, const QList<TqzRetailPaymentType> &types, QWidget *parent)
    : QDialog(parent), m_due(TqzRetailSale::Cents(due)), m_types(types)
{
    setObjectName(QStringLiteral("fmRetailPay"));
    setWindowTitle(QStringLiteral("收款"));
    auto *form = new QFormLayout(this);
    lbDue = new QLabel(RetailMoneyText(m_due), this);
    lbDue->setObjectName(QStringLiteral("lbDue"));
    lbDue->setFont(large(20));
    form->addRow(QStringLiteral("应收金额"), lbDue);
    for (const TqzRetailPaymentType &type : m_types) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edPay%1").arg(type.Id));
        edit->setAlignment(Qt::AlignRight);
        edit->setFont(large(14));
        form->addRow(type.Name, edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        Edits << edit;
    }
    lbReceived = new QLabel(this);
    lbReceived->setObjectName(QStringLiteral("lbReceived"));
    form->addRow(QStringLiteral("实收合计"), lbReceived);
    lbChange = new QLabel(this);
    lbChange->setObjectName(QStringLiteral("lbChange"));
    lbChange->setFont(large(20));
    form->addRow(QStringLiteral("找零"), lbChange);
    form->addRow(okCancel(this, QStringLiteral("确认收款(Enter)")));
    // The cash (else the first) type takes the whole due, ready to be
    // typed over with what the customer hands over.
    int first = 0;
    for (int i = 0; i < m_types.size(); ++i)
        if (m_types[i].Cash) {
            first = i;
            break;
        }
    // Setting the text fires textChanged and with it refresh(), which writes to lbReceived and
    // lbChange, so this has to stay below the creation of both labels.
    if (!Edits.isEmpty()) {
        Edits[first]->setText(RetailMoneyText(m_due));
        Edits[first]->selectAll();
        Edits[first]->setFocus();
    }
    refresh();
}

double TfmRetailPay::typed(int index) const
{
    bool ok = false;
    const double value = Edits[index]->text().trimmed().toDouble(&ok);
    return ok ? TqzRetailSale::Cents(value) : 0.0;
}

void TfmRetailPay::refresh()
{
    double received = 0;
    for (int i = 0; i < Edits.size(); ++i)
        received += typed(i);
    lbReceived->setText(RetailMoneyText(received));
    // Shows 0.00 instead of a negative change while the amounts are still short of what is due.
    lbChange->setText(RetailMoneyText(std::max(0.0, received - m_due)));
}

void TfmRetailPay::accept()
{
    double received = 0, cash = 0, other = 0;
    for (int i = 0; i < Edits.size(); ++i) {
        const QString text = Edits[i]->text().trimmed();
        // A blank field is a valid 0; anything else must parse as a number and not be negative.
        bool ok = text.isEmpty();
        const double value = text.isEmpty() ? 0 : text.toDouble(&ok);
        if (!ok || value < 0) {
            TqzClientUtils::ShowTip(QStringLiteral("请输入正确的金额！"));
            Edits[i]->selectAll();
            Edits[i]->setFocus();
            return;
        }
        received += TqzRetailSale::Cents(value);
        (m_types[i].Cash ? cash : other) += TqzRetailSale::Cents(value);
    }
    // The 0.001 here and below is well under a cent: it absorbs the binary rounding of the sums,
    // yet 79.99 against 80.00 still fails, as 79.991 < 80.
    if (received + 0.001 < m_due) {
        TqzClientUtils::ShowTip(QStringLiteral("实收金额不足，还差%1！").arg(RetailMoneyText(m_due - received)));
        return;
    }
    if (other > m_due + 0.001) {
        TqzClientUtils::ShowTip(QStringLiteral("非现金收款不能超过应收金额，只有现金可以找零！"));
        return;
    }
    const double change = TqzRetailSale::Cents(received - m_due);
    if (change > cash + 0.001) {
        TqzClientUtils::ShowTip(QStringLiteral("找零不能超过现金金额！"));
        return;
    }
    // Results are touched only from here on, so a refused attempt leaves none behind. Each type
    // gets an entry, zero amounts included.
    m_payments.clear();
    for (int i = 0; i < Edits.size(); ++i)
        m_payments.append({m_types[i].Id, typed(i), m_types[i].Cash});
    // Take the change off the cash payments, first to last.
    double left = change;
    // With 80.00 due, 50.00 by card and 50.00 in cash, the change is 20.00 and the cash entry
    // drops to 30.00, so the entries add up to the due while Received() stays 100.00.
    for (TqzRetailPayment &payment : m_payments)
        if (payment.Cash && left > 0) {
            const double off = std::min(payment.Money, left);
            payment.Money = TqzRetailSale::Cents(payment.Money - off);
            left = TqzRetailSale::Cents(left - off);
        }
    m_received = TqzRetailSale::Cents(received);
    QDialog::accept();
}

// Keeps a reference to the sale, which therefore has to outlive the dialog.
TfmRetailPickup::TfmRetailPickup(TqzRetailSale &sale, QWidget *parent) : QDialog(parent), m_sale(sale)
{
    setObjectName(QStringLiteral("fmRetailPickup"));
    setWindowTitle(QStringLiteral("取单"));
    resize(520, 320);
    auto *layout = new QVBoxLayout(this);
    gdBills = new QTableWidget(this);
    gdBills->setObjectName(QStringLiteral("gdBills"));
    gdBills->setColumnCount(4);
    gdBills->setHorizontalHeaderLabels(
        {QStringLiteral("挂单时间"), QStringLiteral("单号"), QStringLiteral("商品行数"), QStringLiteral("金额")});
    gdBills->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdBills->setSelectionMode(QAbstractItemView::SingleSelection);
    gdBills->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdBills->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(gdBills);
    QDialogButtonBox *buttons = okCancel(this, QStringLiteral("取单(Enter)"));
    QPushButton *clear = buttons->addButton(QStringLiteral("清除挂单"), QDialogButtonBox::ActionRole);
    clear->setObjectName(QStringLiteral("btnClear"));
    // Keeps this button from becoming the default when it has the focus, so Enter does not start
    // the deletion.
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] { ClearAll(); });
    layout->addWidget(buttons);
    connect(gdBills, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    load();
    gdBills->setFocus();
}

// Row n of the grid is entry n of m_bills, and BillId() depends on it, so the grid must not be
// sorted on its own. Selecting the first row also makes it current, which lets Enter take it at
// once.
void TfmRetailPickup::load()
{
    m_bills = m_sale.HungUpBills();
    gdBills->setRowCount(int(m_bills.size()));
    for (int row = 0; row < m_bills.size(); ++row) {
        const TqzHungUpBill &bill = m_bills[row];
        const QStringList cells = {bill.Date.toString(QStringLiteral("HH:mm:ss")), bill.Code,
                                   QString::number(bill.Lines), RetailMoneyText(bill.Money)};
        for (int column = 0; column < cells.size(); ++column)
            gdBills->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Each column as wide as its widest text: the codes are read whole.
    gdBills->resizeColumnsToContents();
    if (!m_bills.isEmpty())
        gdBills->selectRow(0);
}

qint64 TfmRetailPickup::BillId() const
{
    const int row = gdBills->currentRow();
    return row >= 0 && row < m_bills.size() ? m_bills[row].BillId : 0;
}

void TfmRetailPickup::ClearAll()
{
    if (m_bills.isEmpty())
        return;
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要删除本收银台的全部挂单吗？")))
        return;
    // Reading the list again keeps rows and m_bills in step; with nothing left, BillId() is 0 and
    // accept() refuses.
    m_sale.ClearHungUp();
    load();
}

void TfmRetailPickup::accept()
{
    if (BillId() <= 0) {
        TqzClientUtils::ShowTip(QStringLiteral("没有可以取的挂单！"));
        return;
    }
    QDialog::accept();
}
