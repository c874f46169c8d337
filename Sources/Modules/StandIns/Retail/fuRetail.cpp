/*
 * Runs a retail till window on top of a TqzRetailSale, which holds the goods, card, price and
 * return state while the form only shows them. Open() must come first: it creates the service,
 * fills the terminal and store house lists, registers the terminal and only then makes the sale.
 * The single input line is read by EnterInput() according to m_step, as goods text or as a number
 * for quantity, price or allowance. Commands that change the sale run inside guarded(), which
 * reports errors and redraws from the sale. Pay() settles first and prints afterwards, so a
 * receipt failure does not undo a sale.
 */
#include "fuRetail.h"

#include "fuRetailDialogs.h"
#include "qzRetailAction.h"
#include "qzRetailPrinter.h"

#include "Selectors/qzGoodsSelector.h"
#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzLogin.h"

#include "qzExceptions.h"
#include "qzHomeFolder.h"
#include "qzLibrary_Intf.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "TROBinMessage.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

QFont largeFont(int points)
{
    QFont font;
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

// The object name matters beyond styling: GetFormControl() and GetFormComponent() find children by
// it.
QLabel *newLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QString kindText(TqzRetailPriceKind kind)
{
    switch (kind) {
    case TqzRetailPriceKind::Member:
        return QStringLiteral("会员价");
    case TqzRetailPriceKind::CardDiscount:
        return QStringLiteral("会员折扣");
    case TqzRetailPriceKind::Promotion:
        return QStringLiteral("促销价");
    case TqzRetailPriceKind::ByHand:
        return QStringLiteral("改价");
    default:
        // Plain retail and any kind not listed above share this text.
        return QStringLiteral("零售价");
    }
}

// A field of a look-up list, whatever the letter case of its name.
QVariant valueOf(TDADataTable &table, const QString &field)
{
    // A field the table lacks gives a null QVariant, just as an empty value does. Callers rely on
    // this: a null SHOP_ID counts as open to all shops, and a null STOPED converts to 0, not
    // stopped.
    TDAField *found = table.FindField(field);
    return found ? found->Value() : QVariant();
}

// Throws instead of returning null, so callers use the result without a check.
IqzBaseInfoLookupEx *lookups()
{
    IqzBaseInfoLookupEx *lookup = Framework()->GetLookupInterface();
    if (!lookup)
        throw EqzError(QStringLiteral("系统模块没有提供基本信息列表！"));
    return lookup;
}

// User id 0 is the administrator. EnterInput() uses this to lift the limit on the allowance.
bool isAdministrator()
{
    return LoginObject()->GetLoginInfo()->UserId == 0;
}

// The order is shared with refresh(), which fills its cells by the same positions. Column 2 is the
// one stretched, and columns 4 to 6 are right-aligned, so a column added or moved here has to be
// followed there and in the constructor.
const QStringList kLineColumns = {QStringLiteral("序号"), QStringLiteral("条码"),   QStringLiteral("商品名称"),
                                  QStringLiteral("单位"), QStringLiteral("数量"),   QStringLiteral("单价"),
                                  QStringLiteral("金额"), QStringLiteral("价格类型")};

} // namespace

TfmRetail::TfmRetail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmRetail"));
    setWindowTitle(QStringLiteral("零售单"));
    auto *layout = new QVBoxLayout(this);

    // The head: terminal, store house, cashier, shift, sale or return.
    auto *head = new QHBoxLayout();
    head->addWidget(new QLabel(QStringLiteral("收银台"), this));
    cbPos = new QComboBox(this);
    cbPos->setObjectName(QStringLiteral("cbPos"));
    head->addWidget(cbPos);
    head->addWidget(new QLabel(QStringLiteral("仓库"), this));
    cbStoreHouse = new QComboBox(this);
    cbStoreHouse->setObjectName(QStringLiteral("cbStoreHouse"));
    head->addWidget(cbStoreHouse);
    lbOperator = newLabel(this, "lbOperator");
    head->addWidget(lbOperator);
    lbShift = newLabel(this, "lbShift");
    head->addWidget(lbShift);
    head->addStretch();
    lbMode = newLabel(this, "lbMode", QStringLiteral("销售"));
    lbMode->setFont(largeFont(16));
    head->addWidget(lbMode);
    layout->addLayout(head);

    auto *body = new QHBoxLayout();
    gdLines = new QTableWidget(this);
    gdLines->setObjectName(QStringLiteral("gdLines"));
    gdLines->setColumnCount(int(kLineColumns.size()));
    gdLines->setHorizontalHeaderLabels(kLineColumns);
    gdLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdLines->setSelectionMode(QAbstractItemView::SingleSelection);
    gdLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid takes no keyboard focus, so typing and scanning stay in edInput. The selected row
    // moves by the Up and Down commands instead.
    gdLines->setFocusPolicy(Qt::NoFocus);
    gdLines->verticalHeader()->setVisible(false);
    gdLines->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gdLines->setColumnWidth(0, 48);
    gdLines->setColumnWidth(1, 140);
    body->addWidget(gdLines, 3);

    // The right: the total in large type, the card, the last sale.
    auto *side = new QVBoxLayout();
    auto *totals = new QGroupBox(QStringLiteral("应收金额"), this);
    auto *totalsLayout = new QVBoxLayout(totals);
    lbTotal = newLabel(totals, "lbTotal", QStringLiteral("0.00"));
    lbTotal->setFont(largeFont(36));
    lbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalsLayout->addWidget(lbTotal);
    lbQty = newLabel(totals, "lbQty");
    totalsLayout->addWidget(lbQty);
    lbGiveUp = newLabel(totals, "lbGiveUp");
    totalsLayout->addWidget(lbGiveUp);
    side->addWidget(totals);

    auto *card = new QGroupBox(QStringLiteral("会员"), this);
    auto *cardLayout = new QGridLayout(card);
    // Takes the label member by reference and sets it, so one call both builds the row and fills
    // the pointer that showCard() uses later.
    const auto cardRow = [&](int row, const QString &caption, QLabel *&label, const char *name) {
        cardLayout->addWidget(new QLabel(caption, card), row, 0);
        label = newLabel(card, name);
        cardLayout->addWidget(label, row, 1);
    };
    cardRow(0, QStringLiteral("卡号"), lbCardCode, "lbCardCode");
    cardRow(1, QStringLiteral("姓名"), lbCardName, "lbCardName");
    cardRow(2, QStringLiteral("积分"), lbCardScore, "lbCardScore");
    cardRow(3, QStringLiteral("余额"), lbCardBalance, "lbCardBalance");
    side->addWidget(card);

    auto *last = new QGroupBox(QStringLiteral("上一单"), this);
    auto *lastLayout = new QVBoxLayout(last);
    lbLastBill = newLabel(last, "lbLastBill");
    lbLastBill->setWordWrap(true);
    lastLayout->addWidget(lbLastBill);
    lbChange = newLabel(last, "lbChange");
    lbChange->setFont(largeFont(16));
    lastLayout->addWidget(lbChange);
    side->addWidget(last);
    side->addStretch();
    body->addLayout(side, 1);
    layout->addLayout(body, 1);

    // The input line and its step.
    auto *input = new QHBoxLayout();
    lbPrompt = newLabel(this, "lbPrompt");
    lbPrompt->setFont(largeFont(12));
    input->addWidget(lbPrompt);
    edInput = new QLineEdit(this);
    edInput->setObjectName(QStringLiteral("edInput"));
    edInput->setFont(largeFont(14));
    connect(edInput, &QLineEdit::returnPressed, this, [this] { EnterInput(); });
    input->addWidget(edInput, 1);
    layout->addLayout(input);

    lbStatus = newLabel(this, "lbStatus");
    layout->addWidget(lbStatus);
    layout->addWidget(newLabel(this, "lbKeys",
                               QStringLiteral("F2 数量  F3 改价  F4 会员  F5 挂单  F6 取单  F7 折让  F8 退货  "
                                              "F9 整单取消  F11 重打小票  F12 收款  Del 删除行  Esc 取消当前操作")));

    addCommand("actQty", QStringLiteral("数量"), QKeySequence(Qt::Key_F2), &TfmRetail::BeginQty);
    addCommand("actPrice", QStringLiteral("改价"), QKeySequence(Qt::Key_F3), &TfmRetail::BeginPrice);
    addCommand("actCard", QStringLiteral("会员"), QKeySequence(Qt::Key_F4), &TfmRetail::AskCard);
    addCommand("actHangUp", QStringLiteral("挂单"), QKeySequence(Qt::Key_F5), &TfmRetail::HangUp);
    addCommand("actPickUp", QStringLiteral("取单"), QKeySequence(Qt::Key_F6), &TfmRetail::PickUp);
    addCommand("actGiveUp", QStringLiteral("折让"), QKeySequence(Qt::Key_F7), &TfmRetail::BeginGiveUp);
    addCommand("actReturn", QStringLiteral("退货"), QKeySequence(Qt::Key_F8), &TfmRetail::ToggleReturn);
    addCommand("actCancelBill", QStringLiteral("整单取消"), QKeySequence(Qt::Key_F9), &TfmRetail::CancelBill);
    addCommand("actReprint", QStringLiteral("重打小票"), QKeySequence(Qt::Key_F11), &TfmRetail::Reprint);
    addCommand("actPay", QStringLiteral("收款"), QKeySequence(Qt::Key_F12), &TfmRetail::Pay);
    addCommand("actDeleteLine", QStringLiteral("删除行"), QKeySequence(Qt::Key_Delete), &TfmRetail::DeleteLine);
    addCommand("actLineUp", QStringLiteral("上一行"), QKeySequence(Qt::Key_Up), &TfmRetail::LineUp);
    addCommand("actLineDown", QStringLiteral("下一行"), QKeySequence(Qt::Key_Down), &TfmRetail::LineDown);
    addCommand("actCancelStep", QStringLiteral("取消"), QKeySequence(Qt::Key_Escape), &TfmRetail::CancelStep);

    // activated fires on the user's choice only, so putting the index back in code does not start
    // this again. It also fires when the same entry is picked, which the comparison with
    // m_registeredPos filters out.
    connect(cbPos, &QComboBox::activated, this, [this] {
        guarded([this] {
            if (!m_sale || PosId() == m_registeredPos)
                return;
            // A change of terminal replaces the sale object in registerPos(), so entered lines
            // would be lost. The list is set back to the registered terminal before the error is
            // raised.
            if (!m_sale->IsEmpty()) {
                cbPos->setCurrentIndex(cbPos->findData(m_registeredPos));
                throw EqzError(QStringLiteral("请先结束当前单据，再更换收银台！"));
            }
            registerPos(PosId());
        });
    });
    connect(cbStoreHouse, &QComboBox::activated, this, [this] {
        guarded([this] {
            if (m_sale)
                m_sale->SetStoreHouse(cbStoreHouse->currentData().toLongLong());
            refresh();
        });
        edInput->setFocus();
    });
    // Comes last because setStep() writes to lbPrompt and edInput, which have to exist by then.
    setStep(Step::Goods, QStringLiteral("商品条码/编码："));
}

TfmRetail::~TfmRetail()
{
    unregisterPos();
}

// The shortcut works while the focus is on the form or one of its children, and needs addAction()
// to be active there. The object name is what FindAction() looks up.
QAction *TfmRetail::addCommand(const char *name, const QString &caption, const QKeySequence &key,
                               void (TfmRetail::*run)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    addAction(action);
    return action;
}

// The frame for user commands: an EqzAbort ends the step silently, other standard exceptions are
// shown as a tip, and nothing is passed on to Qt's event loop from the step. The redraw follows in
// all these cases, because a step may have changed the sale before it failed, and the focus
// returns to the input line for the next scan.
void TfmRetail::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EqzAbort &) {
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
    refresh();
    edInput->setFocus();
}

TqzActionHandler *TfmRetail::GetActionObject()
{
    return m_action;
}

void TfmRetail::SetActionObject(TqzActionHandler *action)
{
    // An action of another class leaves m_action null, which is why Pay() and Reprint() test it
    // before asking for permits.
    m_action = qobject_cast<TqzRetailAction *>(action);
}

QWidget *TfmRetail::GetFormControl(const QString &name)
{
    return findChild<QWidget *>(name);
}

QObject *TfmRetail::GetFormComponent(const QString &name)
{
    return findChild<QObject *>(name);
}

QAction *TfmRetail::FindAction(const QString &name)
{
    return findChild<QAction *>(name);
}

void TfmRetail::SetControlFocus(const QString &name)
{
    if (QWidget *control = GetFormControl(name))
        control->setFocus();
}

// With an empty list currentData() is invalid and this gives 0.
qint64 TfmRetail::PosId() const
{
    return cbPos->currentData().toLongLong();
}

// Fills both lists from the look-up tables for the configured shop. A row without a shop belongs
// to all shops; a row of another shop is left out. Either table may be missing, which leaves its
// list empty, and Open() then refuses to start.
void TfmRetail::fillPlaces()
{
    IqzBaseInfoLookupEx *lookup = lookups();
    const qint64 shop = ClientConfig()->ShopId;
    cbPos->clear();
    if (TDADataTable *terminals = lookup->GetPOSTable()) {
        QList<std::pair<QString, qint64>> found;
        for (terminals->First(); !terminals->Eof(); terminals->Next()) {
            const QVariant shopId = valueOf(*terminals, QStringLiteral("SHOP_ID"));
            if (!shopId.isNull() && shopId.toLongLong() != shop)
                continue;
            found.append({valueOf(*terminals, QStringLiteral("CODE_")).toString() + u' ' +
                              valueOf(*terminals, QStringLiteral("NAME_")).toString(),
                          valueOf(*terminals, QStringLiteral("ID_")).toLongLong()});
        }
        // Pairs compare by text first and id second, so terminals appear by code and name, and
        // equal texts still have a fixed order.
        std::sort(found.begin(), found.end());
        for (const auto &[name, id] : found)
            cbPos->addItem(name, id);
    }
    cbStoreHouse->clear();
    if (TDADataTable *stores = lookup->GetStoreHouseTable()) {
        QList<std::pair<QString, std::pair<QString, qint64>>> found;
        for (stores->First(); !stores->Eof(); stores->Next()) {
            const qint64 id = valueOf(*stores, QStringLiteral("ID_")).toLongLong();
            const QVariant shopId = valueOf(*stores, QStringLiteral("SHOP_ID"));
            // Stopped store houses and ids of 0 or less are not offered. takeTerminalsStoreHouse()
            // depends on this: an id of 0 is never found in the list and so counts as no store
            // house named.
            if (id <= 0 || (!shopId.isNull() && shopId.toLongLong() != shop) ||
                valueOf(*stores, QStringLiteral("STOPED")).toInt() == 1)
                continue;
            found.append({valueOf(*stores, QStringLiteral("CODE_")).toString(),
                          {valueOf(*stores, QStringLiteral("NAME_")).toString(), id}});
        }
        // Sorted by code, though only the name is shown: codes 01 and 02 keep that order whatever
        // their names are.
        std::sort(found.begin(), found.end());
        for (const auto &[code, store] : found)
            cbStoreHouse->addItem(store.first, store.second);
    }
}

// Moves the till to another terminal. The new one is registered before the old one is released, so
// if RegisterPos() throws, m_registeredPos still names the old terminal. Called by Open() before a
// sale exists, and by the terminal list only while the sale is empty.
void TfmRetail::registerPos(qint64 posId)
{
    QString holder;
    const QString me = LoginObject()->GetLoginInfo()->UserName;
    // The question comes up only if somebody else holds the terminal. A cashier who finds it under
    // the same user name, for instance after a restart, goes straight on.
    if (m_service->IsPosRegistered(posId, holder) && holder != me &&
        !TqzClientUtils::AskWithCancel(
            QStringLiteral("收银台<%1>正在由<%2>使用，是否在此收银台继续收银？").arg(cbPos->currentText(), holder)))
        Abort();
    m_service->RegisterPos(posId);
    takeTerminalsStoreHouse(posId);
    // The first registration has 0 or less as the old id, and registering the same terminal again
    // gives equal ids. Neither may lead to an unregister call, which would release the terminal
    // just taken.
    const qint64 old = std::exchange(m_registeredPos, posId);
    if (old > 0 && old != posId)
        try {
            m_service->UnregisterPos(old);
        } catch (const std::exception &) {
            // Taken off line with the session at the latest.
        }
    // The sale is made anew for the new place, keeping shop and user from the old one. In Open()
    // there is no sale yet, so this is passed over.
    if (m_sale) {
        TqzRetailPlace place = m_sale->Place();
        place.PosId = posId;
        place.StoreHouseId = cbStoreHouse->currentData().toLongLong();
        m_sale = std::make_unique<TqzRetailSale>(m_service, place);
    }
}

// A terminal that names its store house sells from it alone; one that
// names none leaves the choice to the cashier.
void TfmRetail::takeTerminalsStoreHouse(qint64 posId)
{
    TDADataTable terminal(QStringLiteral("POS"));
    TDARemoteDataAdapter adapter(Framework()->GetROBaseInfoService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetBaseInfoById"));
    adapter.GetDataCall().ParamByName(u"ALogicalName").SetValue(QStringLiteral("POS"));
    adapter.GetDataCall().ParamByName(u"AObjectId").SetValue(posId);
    adapter.Fill({&terminal}, true);
    terminal.First();
    // Three outcomes: a store house found in the list is selected and the list locked; none named
    // (no row, null or 0) leaves the selection alone and the list open; one named but not in the
    // list, because it is stopped or belongs to another shop, is an error. With 3 and 5 in the
    // list, a terminal naming 5 selects it, and one naming 8 throws.
    const QVariant store = terminal.IsEmpty() ? QVariant() : valueOf(terminal, QStringLiteral("STOREHOUSE_ID"));
    const int index = store.isNull() ? -1 : cbStoreHouse->findData(store.toLongLong());
    if (!store.isNull() && store.toLongLong() > 0 && index < 0)
        throw EqzError(QStringLiteral("收银台<%1>的仓库不能零售出货！").arg(cbPos->currentText()));
    if (index >= 0)
        cbStoreHouse->setCurrentIndex(index);
    // Set on each change of terminal, so the list opens again when the next terminal names no
    // store house.
    cbStoreHouse->setEnabled(index < 0);
}

void TfmRetail::unregisterPos()
{
    if (m_registeredPos <= 0 || !m_service)
        return;
    // The id is cleared before the call, so a second call does nothing even when the first one
    // failed. The destructor calls this, so no exception may leave it.
    const qint64 pos = std::exchange(m_registeredPos, 0);
    try {
        m_service->UnregisterPos(pos);
    } catch (const std::exception &) {
        // The server takes the terminal off line when the session ends.
    }
}

// The sale marks the till as open: a second call returns at once, while a call that failed halfway
// leaves m_sale null and the next one starts from the beginning. Errors are not caught here but go
// to the caller.
void TfmRetail::Open()
{
    if (m_sale)
        return;
    m_service = CoqzRetailService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
    fillPlaces();
    if (cbPos->count() == 0)
        throw EqzError(QStringLiteral("零售配置不正确，没有可用的POS机！请先配置后再处理零售单据！"));
    if (cbStoreHouse->count() == 0)
        throw EqzError(QStringLiteral("没有可以零售出货的仓库！"));
    const TqzLoginContext *login = LoginObject()->GetLoginInfo();
    // Has to run before the sale is made, since it may select the terminal's own store house in
    // cbStoreHouse, which the next statement reads.
    registerPos(PosId());
    m_sale = std::make_unique<TqzRetailSale>(
        m_service, TqzRetailPlace{PosId(), cbStoreHouse->currentData().toLongLong(), ClientConfig()->ShopId,
                                  login->UserId});
    m_openedAt = QDateTime::currentDateTime();
    lbOperator->setText(QStringLiteral("收银员：%1").arg(login->UserName));
    lbShift->setText(QStringLiteral("班次：%1 起").arg(m_openedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    refresh();
    edInput->setFocus();
}

// Clears the input line, so a caller that offers a current value sets the text after this call.
void TfmRetail::setStep(Step step, const QString &prompt)
{
    m_step = step;
    lbPrompt->setText(prompt);
    edInput->clear();
    edInput->setFocus();
}

// The line a command works on: the selected row, or the last line if the grid has no valid
// selection. With three lines and no selection it gives 2. It gives -1 without a sale or without
// lines, and callers check for that before using it as an index.
int TfmRetail::currentLine() const
{
    const int row = gdLines->currentRow();
    if (!m_sale || m_sale->IsEmpty())
        return -1;
    return row >= 0 && row < m_sale->Lines().size() ? row : int(m_sale->Lines().size()) - 1;
}

// An exact code or bar code is taken as a bill takes it; any other text
// opens the chooser unless it names one goods.
void TfmRetail::addGoods(const QString &text)
{
    // The selector is shared with other users of it, so the OnlyBaseGoods setting is kept here and
    // put back after the search, whether or not goods were chosen.
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
    const bool onlyBase = selector->OnlyBaseGoods;
    const qint64 store = selector->StoreHouseId;
    selector->OnlyBaseGoods = false;
    selector->MultiSelect = false;
    selector->StoreHouseId = m_sale->Place().StoreHouseId;
    bool chosen = selector->FindExact(text, ClientConfig()->BarCodeFirst);
    if (chosen) {
        selector->StoreHouseId = store;
    } else {
        selector->QueryText = text;
        chosen = selector->Execute();
    }
    selector->OnlyBaseGoods = onlyBase;
    // A chooser closed without a choice, or one with no goods in it, ends quietly and leaves the
    // sale as it is.
    if (!chosen || selector->IsEmpty())
        return;
    selector->FillResult();
    const TqzGoodsInfo *info = selector->GoodsInfo.get();
    if (!info || info->id <= 0)
        return;
    // The till takes no serial numbers: such goods are sold on a bill.
    if (info->SequenceManage)
        throw EqzError(QStringLiteral("商品<%1>按序列号管理，不能在零售中销售，请使用销售出库单！").arg(info->name));
    TqzRetailLine line;
    line.GoodsId = info->id;
    // Goods without a base of their own count as their own base, and a missing or non-positive
    // unit rate becomes 1.0, so one unit sold is one base unit.
    line.BaseGoodsId = info->BaseGoodsId > 0 ? info->BaseGoodsId : info->id;
    line.Rate = info->UnitRate > 0 ? info->UnitRate : 1.0;
    line.Code = info->code;
    line.BarCode = info->barcode;
    line.Name = info->name;
    line.Unit = info->unitname;
    // Pay() leaves the last customer's card on show. When the next goods come in, a shown card
    // whose id differs from the sale's is replaced by the sale's own card.
    if (!m_shownCard.IsValid() || m_shownCard.Id != m_sale->Card().Id)
        m_shownCard = m_sale->Card();
    const int row = m_sale->Add(line, 1);
    // The grid is redrawn before the row is selected, because a newly added row does not exist in
    // the table until then.
    refresh();
    gdLines->setCurrentCell(row, 0);
}

// Handles Enter for all steps. The text is read before guarded() starts, since the goods step
// clears the line at once to be ready for the next scan.
void TfmRetail::EnterInput()
{
    const QString text = edInput->text().trimmed();
    guarded([&] {
        if (!m_sale)
            throw EqzError(QStringLiteral("收银台尚未打开！"));
        if (m_step == Step::Goods) {
            edInput->clear();
            if (!text.isEmpty())
                addGoods(text);
            return;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Empty text is no number either and ends here. The step is kept and the text selected, so
        // the cashier can type over it.
        if (!ok) {
            edInput->selectAll();
            throw EqzError(QStringLiteral("请输入正确的数字！"));
        }
        const int line = currentLine();
        switch (m_step) {
        case Step::Qty:
            m_sale->SetQty(line, value);
            break;
        case Step::Price:
            m_sale->SetPrice(line, value);
            break;
        case Step::GiveUp: {
            // The 0.0001 absorbs rounding in the double: with a limit of 5, an entry of 5.00
            // passes and 5.01 is refused. The administrator has no limit.
            const double most = UserPermit()->RetailMaxGiveupMoney.toDouble();
            if (!isAdministrator() && value > most + 0.0001)
                throw EqzError(QStringLiteral("折让金额不能超过%1！").arg(RetailMoneyText(most)));
            m_sale->SetGiveUp(value);
            break;
        }
        default:
            break;
        }
        // Reached only when the value was accepted. A refused one has thrown before this, which
        // leaves the step and the typed text in place for correction.
        setStep(Step::Goods, QStringLiteral("商品条码/编码："));
        if (line >= 0)
            gdLines->setCurrentCell(line, 0);
    });
}

void TfmRetail::CancelStep()
{
    // Esc leaves the step, never the bill.
    setStep(Step::Goods, QStringLiteral("商品条码/编码："));
}

// The current quantity is offered already selected, so typing replaces it and Enter alone keeps
// it.
void TfmRetail::BeginQty()
{
    guarded([this] {
        const int line = currentLine();
        if (line < 0)
            throw EqzError(QStringLiteral("请先录入商品！"));
        setStep(Step::Qty, QStringLiteral("数量："));
        edInput->setText(RetailQtyText(m_sale->Lines()[line].Qty));
        edInput->selectAll();
    });
}

void TfmRetail::BeginPrice()
{
    guarded([this] {
        const int line = currentLine();
        if (line < 0)
            throw EqzError(QStringLiteral("请先录入商品！"));
        // The permit is checked when the step begins; EnterInput() does not ask again.
        if (!UserPermit()->GetCanModifyRetailPrice())
            throw EqzError(QStringLiteral("您没有修改零售价格的权限！"));
        setStep(Step::Price, QStringLiteral("单价："));
        edInput->setText(RetailMoneyText(m_sale->Lines()[line].Price));
        edInput->selectAll();
    });
}

// No value is offered here, so Enter on the empty line is refused as not being a number. The
// amount is checked against the user's limit in EnterInput().
void TfmRetail::BeginGiveUp()
{
    guarded([this] {
        if (!m_sale || m_sale->IsEmpty())
            throw EqzError(QStringLiteral("请先录入商品！"));
        if (!UserPermit()->GetCanRetailGiveup())
            throw EqzError(QStringLiteral("您没有零售折让的权限！"));
        setStep(Step::GiveUp, QStringLiteral("折让金额："));
    });
}

// The card goes into the sale only after it was found and its password accepted. Any failure
// before that leaves the sale's earlier card in place.
void TfmRetail::AskCard()
{
    guarded([this] {
        if (!m_sale)
            return;
        TfmRetailCard dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const TqzRetailCard card = m_sale->FindCard(dialog.Code());
        if (!card.IsValid())
            throw EqzError(QStringLiteral("会员卡<%1>不存在或已过期！").arg(dialog.Code()));
        // The password is the server's to compare.
        if (!m_sale->CheckPassword(card.Id, dialog.Password()))
            throw EqzError(QStringLiteral("会员卡密码不正确！"));
        m_sale->SetCard(card);
        m_shownCard = card;
    });
}

void TfmRetail::HangUp()
{
    guarded([this] {
        if (!m_sale)
            return;
        // Comes first so that if it throws, the shown card and the step stay as they are.
        m_sale->HangUp();
        m_shownCard = TqzRetailCard();
        setStep(Step::Goods, QStringLiteral("商品条码/编码："));
        lbStatus->setText(QStringLiteral("已挂单，按F6可以取单。"));
    });
}

void TfmRetail::PickUp()
{
    guarded([this] {
        if (!m_sale)
            return;
        // A bill can be picked up only into an empty sale and not in return mode, so the lines of
        // two bills are not mixed and a hung-up sale does not turn into a return.
        if (!m_sale->IsEmpty())
            throw EqzError(QStringLiteral("请先收款或挂起当前单据，再取单！"));
        if (m_sale->IsReturn())
            throw EqzError(QStringLiteral("退货状态下不能取单！"));
        TfmRetailPickup dialog(*m_sale, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_sale->PickUp(dialog.BillId());
        // The shown card follows the picked-up bill, which may have one or none.
        m_shownCard = m_sale->Card();
        lbStatus->setText(QStringLiteral("已取单。"));
    });
}

void TfmRetail::ToggleReturn()
{
    guarded([this] {
        if (!m_sale)
            return;
        // The permit is needed only for switching to return; going back to sale is open to
        // everyone.
        if (!m_sale->IsReturn() && !UserPermit()->GetCanDoRetailReturn())
            throw EqzError(QStringLiteral("您无权使用零售退货功能！"));
        m_sale->SetReturn(!m_sale->IsReturn());
    });
}

void TfmRetail::CancelBill()
{
    guarded([this] {
        if (!m_sale || m_sale->IsEmpty())
            return;
        // Asked only when there are lines. Declining leaves lines, card and step untouched.
        if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要取消当前整单吗？")))
            return;
        m_sale->Clear();
        m_shownCard = TqzRetailCard();
        setStep(Step::Goods, QStringLiteral("商品条码/编码："));
    });
}

// Without a selected row this removes the last line, as currentLine() falls back to it.
void TfmRetail::DeleteLine()
{
    guarded([this] {
        const int line = currentLine();
        if (line >= 0)
            m_sale->Remove(line);
    });
}

// Moves the selection only and stops at the first line; LineDown() stops at the last. The sale is
// not touched, so neither needs guarded().
void TfmRetail::LineUp()
{
    const int line = currentLine();
    if (line > 0)
        gdLines->setCurrentCell(line - 1, 0);
}

void TfmRetail::LineDown()
{
    const int line = currentLine();
    if (line >= 0 && line + 1 < gdLines->rowCount())
        gdLines->setCurrentCell(line + 1, 0);
}

QObject *TfmRetail::ReceiptPrinter()
{
    return Printer();
}

TqzRetailPrinter *TfmRetail::Printer()
{
    // Made at first use and then kept, so the settings of its print device last from one receipt
    // to the next. printReceipt() has to undo its changes for that reason.
    if (!m_printer)
        m_printer = NewPrinter<TqzRetailPrinter>(m_action, m_service);
    return m_printer.get();
}

QList<TqzRetailPaymentType> TfmRetail::paymentTypes() const
{
    QList<TqzRetailPaymentType> types;
    TDADataSource *source = lookups()->GetPaymentTypeSource();
    TDADataTable *table = source ? source->DataTable() : nullptr;
    const qint64 shop = ClientConfig()->ShopId;
    if (table)
        for (table->First(); !table->Eof(); table->Next()) {
            const QVariant shopId = valueOf(*table, QStringLiteral("SHOP_ID"));
            if (valueOf(*table, QStringLiteral("STOPED")).toInt() == 1 ||
                (!shopId.isNull() && shopId.toLongLong() != shop))
                continue;
            types.append({valueOf(*table, QStringLiteral("ID_")).toLongLong(),
                          valueOf(*table, QStringLiteral("NAME_")).toString(),
                          valueOf(*table, QStringLiteral("ISDEFAULT")).toInt() == 1});
        }
    // Cash first.
    std::stable_sort(types.begin(), types.end(),
                     [](const TqzRetailPaymentType &a, const TqzRetailPaymentType &b) { return a.Cash && !b.Cash; });
    if (types.isEmpty())
        throw EqzError(QStringLiteral("没有可用的付款方式，请先设置付款方式！"));
    return types;
}

// Settles the sale and shows the result. Closing the dialog changes nothing, and if Settle()
// throws, none of the labels or last-bill fields below are touched.
void TfmRetail::Pay()
{
    guarded([this] {
        if (!m_sale || m_sale->IsEmpty())
            throw EqzError(QStringLiteral("没有商品，不能收款！"));
        TfmRetailPay dialog(m_sale->Due(), paymentTypes(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Card and return mode are read before Settle(), because the lines below need their values
        // from the sale being paid.
        const TqzRetailCard card = m_sale->Card();
        const bool wasReturn = m_sale->IsReturn();
        const TqzRetailReceipt receipt = m_sale->Settle(dialog.Payments(), dialog.Received());
        // Stored before printing, so that Reprint() can still reach this bill if its receipt
        // fails.
        m_lastBillId = receipt.BillId;
        m_lastCode = receipt.Code;
        // Return mode lasts for one bill; the next one starts as a sale.
        if (wasReturn)
            m_sale->SetReturn(false);
        lbLastBill->setText(QStringLiteral("%1%2  应收 %3  实收 %4")
                                .arg(wasReturn ? QStringLiteral("退货 ") : QString(), receipt.Code,
                                     RetailMoneyText(receipt.Due), RetailMoneyText(receipt.Received)));
        lbChange->setText(QStringLiteral("找零：%1").arg(RetailMoneyText(receipt.Change)));
        lbStatus->setText(QStringLiteral("收款完成。"));
        // The card with the score the sale earned.
        m_shownCard = card.IsValid() ? m_sale->FindCard(card.Code) : TqzRetailCard();
        setStep(Step::Goods, QStringLiteral("商品条码/编码："));
        // Drawn before printing, so the window already shows the finished sale if the receipt
        // brings up a question.
        refresh();
        if (m_action && m_action->HasPermit(ptPrint))
            printReceipt(receipt.BillId, receipt.Code, false);
    });
}

namespace {

// Compared with ReceiptOutput and written back to the settings, so the numbers must keep their
// meaning.
enum TReceiptOutput { roPrinter = 0, roFile = 1, roNone = 2 };

QString receiptFolder()
{
    // A folder of blanks counts as not set and gives Receipts under the home folder.
    const QString folder = ClientConfig()->ReceiptFolder.trimmed();
    return folder.isEmpty() ? QDir(HomeFolder()).filePath(QStringLiteral("Receipts")) : folder;
}

} // namespace

// A sale is not held up by its receipt: a printer that does not print is
// told once, with the choice for the receipts to come (PDF files or none),
// which the settings keep; the till asks no one at each sale again.
void TfmRetail::printReceipt(qint64 billId, const QString &code, bool reprint)
{
    TqzClientConfig *config = ClientConfig();
    // A reprint is an explicit wish and goes on even when receipts are switched off; it then tries
    // the printer first.
    if (config->ReceiptOutput == roNone && !reprint)
        return;
    TqzRetailPrinter *printer = Printer();
    printer->BillId = billId;
    printer->AskForPrinter = false;
    const bool toFile = config->ReceiptOutput == roFile;
    QString file;
    // A receipt's file is its own: the printer is the printer again after
    // it (a reprint then goes to no earlier receipt's file).
    QPrinter &device = printer->PrintDevice();
    const QPrinter::OutputFormat format = device.outputFormat();
    const QString output = device.outputFileName();
    const auto restore = qScopeGuard([&] {
        if (toFile) {
            // The order matters: setOutputFileName() can change the format by itself, native for
            // an empty name and PDF for a .pdf name, so the saved format is set last. The guard
            // also runs on the early returns below.
            device.setOutputFileName(output);
            device.setOutputFormat(format);
        }
    });
    if (toFile) {
        QDir().mkpath(receiptFolder());
        // Named after the bill's code, or its id if there is none: id 57 without a code gives
        // 57.pdf. A reprint to file uses the same name again.
        file = QDir(receiptFolder()).filePath((code.isEmpty() ? QString::number(billId) : code) + QStringLiteral(".pdf"));
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(file);
    }
    QString failure;
    try {
        printer->Print();
    } catch (const EqzAbort &) {
        // A cancelled print is no failure: no tip, no question and no change of settings.
        return;
    } catch (const std::exception &e) {
        failure = TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what()));
    }
    if (failure.isEmpty()) {
        if (toFile)
            lbStatus->setText(QStringLiteral("收款完成，小票已保存：%1").arg(file));
        return;
    }
    // A failure while writing a file is only reported. This also ends the repeat at the bottom of
    // the function, which runs with file output and so cannot ask again.
    if (toFile) {
        TqzClientUtils::ShowTip(QStringLiteral("小票打印失败：%1").arg(failure));
        return;
    }
    // The choice is offered again at a reprint (F11), where a till that
    // chose no receipts gets its files back.
    const bool files = TqzClientUtils::ChoiceYesNo(
        QStringLiteral("小票打印失败：%1\r\n\r\n以后的小票是否保存为PDF文件（%2）？\r\n%3")
            .arg(failure, QDir::toNativeSeparators(receiptFolder()),
                 reprint ? QStringLiteral("选“否”则不打印此小票。")
                         : QStringLiteral("选“否”则不再打印小票；F11可以重打小票。")),
        QStringLiteral("小票"));
    // Declining at a reprint concerns this receipt alone and leaves the setting as it was. After a
    // sale, declining switches later receipts off.
    if (reprint && !files)
        return;
    config->ReceiptOutput = files ? roFile : roNone;
    // If saving fails, the user is told and the new choice still holds in the loaded settings, so
    // the receipt below goes to a file all the same.
    try {
        config->SaveXMLConfig();
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
    }
    // The same receipt once more, now as a file, because ReceiptOutput was just set to roFile.
    if (files)
        printReceipt(billId, code, reprint);
}

void TfmRetail::Reprint()
{
    guarded([this] {
        // Knows only the last bill paid in this window; before the first payment there is nothing
        // to print.
        if (m_lastBillId <= 0)
            throw EqzError(QStringLiteral("没有可以重打的小票！"));
        if (m_action && !m_action->HasPermit(ptPrint))
            throw EqzError(QStringLiteral("您没有打印的权限！"));
        printReceipt(m_lastBillId, m_lastCode, true);
    });
}

void TfmRetail::PreviewBill(qint64 billId)
{
    guarded([this, billId] {
        // Printer() creates the printer if needed, which is what makes the direct use of m_printer
        // on the next line valid.
        Printer()->BillId = billId;
        m_printer->PrintPreview();
    });
}

// A card that is not valid blanks all four labels, so no details of an earlier customer stay
// behind.
void TfmRetail::showCard(const TqzRetailCard &card)
{
    lbCardCode->setText(card.IsValid() ? card.Code : QString());
    lbCardName->setText(card.IsValid() ? card.Name : QString());
    lbCardScore->setText(card.IsValid() ? RetailQtyText(card.Score) : QString());
    lbCardBalance->setText(card.IsValid() ? RetailMoneyText(card.Balance) : QString());
}

// Redraws the whole window from the sale and changes nothing in it. Without a sale only the grid
// is emptied.
void TfmRetail::refresh()
{
    if (!m_sale) {
        gdLines->setRowCount(0);
        return;
    }
    // Read before the row count changes, since shrinking the table can move or drop the selection.
    const int current = gdLines->currentRow();
    const QList<TqzRetailLine> &lines = m_sale->Lines();
    gdLines->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const TqzRetailLine &line = lines[row];
        const QStringList cells = {QString::number(row + 1), line.BarCode.isEmpty() ? line.Code : line.BarCode,
                                   line.Name, line.Unit, RetailQtyText(line.Qty), RetailMoneyText(line.Price),
                                   RetailMoneyText(line.Money()), kindText(line.Kind)};
        for (int column = 0; column < cells.size(); ++column) {
            // The table owns the item given to setItem() and deletes the one it replaces, so
            // redrawing does not pile up items.
            auto *item = new QTableWidgetItem(cells[column]);
            if (column >= 4 && column <= 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gdLines->setItem(row, column, item);
        }
    }
    // The selection is put back by row number, not by goods: after a line is deleted, the same
    // position is selected if it still exists.
    if (current >= 0 && current < lines.size())
        gdLines->setCurrentCell(current, 0);
    lbTotal->setText(RetailMoneyText(m_sale->Due()));
    lbQty->setText(QStringLiteral("共 %1 件  商品金额 %2")
                       .arg(RetailQtyText(m_sale->Qty()), RetailMoneyText(m_sale->Total())));
    lbGiveUp->setText(m_sale->GiveUp() > 0 ? QStringLiteral("折让 %1").arg(RetailMoneyText(m_sale->GiveUp()))
                                           : QString());
    lbMode->setText(m_sale->IsReturn() ? QStringLiteral("退货") : QStringLiteral("销售"));
    lbMode->setStyleSheet(m_sale->IsReturn() ? QStringLiteral("color: red;") : QString());
    // The sale's own card comes first. Without one, m_shownCard fills in, which keeps the card of
    // the sale just paid visible with its new score.
    showCard(m_sale->Card().IsValid() ? m_sale->Card() : m_shownCard);
}

// Asks only when there are unpaid lines; an empty or unopened till closes without a question.
bool TfmRetail::CanExit()
{
    if (!m_sale || m_sale->IsEmpty())
        return true;
    return TqzClientUtils::AskWithCancel(QStringLiteral("当前单据还没有收款，关闭后这些商品将不被保存，确定要关闭收银台吗？"));
}
