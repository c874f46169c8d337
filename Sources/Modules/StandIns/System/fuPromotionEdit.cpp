/*
 * Edits one promotion: its head, its goods with price or discount, and the partners and warehouses
 * it applies to. load reads four tables and fills the widgets, which then hold the user's changes
 * until Save. Save validates, asks about goods held by competing promotions, writes the widgets
 * back into the tables and sends their logged changes in one call. If that call fails, the changes
 * are cancelled in the tables while the widgets keep them, so saving can be repeated. Ids for new
 * rows come from the framework on the client.
 */
#include "fuPromotionEdit.h"

#include "qzSystemCalls.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "Selectors/qzGoodsSelector.h"
#include "Selectors/qzSelectorInterfaces.h"

#include "qzLibrary_Intf.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "TROBinMessage.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The order must match the header labels set in the constructor; colCount is the number of
// columns, not a column.
enum GoodsColumn { colCode, colName, colUnit, colBarCode, colPrice, colDiscount, colVipOnly, colCount };
// Holds the goods id on the colCode cell of a grid row, and the partner or warehouse id on an item
// of the tick lists.
constexpr int kRowIdRole = Qt::UserRole;

// Index 0 is Monday. The stored number is the index plus 1, so 一 is 1 and 日 is 7.
const char *const kWeekDays[7] = {"一", "二", "三", "四", "五", "六", "日"};

// Reads by row number, unlike set below, which writes to the table's current record.
QVariant valueOf(TDADataTable &table, int row, const char *field)
{
    return table.RowValues(row).value(table.Fields().IndexOf(QLatin1String(field)));
}

// The callers put the table into Append or Edit first and Post after the last field.
void set(TDADataTable &table, const char *field, const QVariant &value)
{
    table.FieldByName(QLatin1String(field)).SetValue(value);
}

// The ids a list table names in its field.
QList<qint64> idsIn(TDADataTable &table, const char *field)
{
    QList<qint64> ids;
    for (int row = 0; row < table.RecordCount(); ++row)
        ids << valueOf(table, row, field).toLongLong();
    return ids;
}

// The ids of the ticked items.
QList<qint64> tickedIds(const QListWidget &list)
{
    QList<qint64> ids;
    // Unticked items are left out, so a list without a tick gives no ids; the page's label
    // explains that as applying to all.
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            ids << list.item(i)->data(kRowIdRole).toLongLong();
    return ids;
}

// The rows of the lookup list (those of ids above 0) as items to tick,
// the promotion's own ticked.
void fillChoices(QListWidget &list, TDADataTable *lookup, const QList<qint64> &ticked, bool editable)
{
    list.clear();
    QList<qint64> shown;
    const auto add = [&](qint64 id, const QString &name) {
        // Passing the list to the constructor adds the item to it and makes the list its owner.
        auto *item = new QListWidgetItem(name, &list);
        item->setData(kRowIdRole, id);
        item->setCheckState(ticked.contains(id) ? Qt::Checked : Qt::Unchecked);
        // Taking the flag away leaves the tick visible but stops the user from changing it.
        if (!editable)
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        shown << id;
    };
    // A null or inactive lookup table is passed over, and then just the ids already ticked are
    // shown, by number.
    for (int row = 0; lookup && lookup->Active() && row < lookup->RecordCount(); ++row)
        if (const qint64 id = valueOf(*lookup, row, "ID_").toLongLong(); id > 0)
            add(id, valueOf(*lookup, row, "NAME_").toString());
    // One the lists no longer hold stays, as it is stored.
    for (const qint64 id : ticked)
        if (!shown.contains(id))
            add(id, QStringLiteral("（编号%1）").arg(id));
}

// The list table made to hold the ids: the rows of others deleted, the
// new ones appended.
void keepIds(TDADataTable &table, const char *field, const QList<qint64> &ids, qint64 promotionId)
{
    // idsIn returns a list of its own, so deleting from the table does not disturb this loop. With
    // 3 and 5 stored and 5 and 8 ticked, 3 is deleted, 5 stays untouched and 8 is appended below.
    for (const qint64 id : idsIn(table, field))
        if (!ids.contains(id) && table.Locate(QLatin1String(field), {id}))
            table.Delete();
    // Read again after the deletions, so an id counts as stored only if its row is still there.
    const QList<qint64> stored = idsIn(table, field);
    for (const qint64 id : ids) {
        if (stored.contains(id))
            continue;
        table.Append();
        set(table, "ID_", Framework()->GetId());
        set(table, "PROMOTIONID", promotionId);
        set(table, field, id);
        table.Post();
    }
}

// A missing cell or a text that is no number gives 0. Save runs invalidity first, which has
// refused such texts by the time writeGoods calls this.
double number(const QTableWidgetItem *item)
{
    return item ? item->text().trimmed().toDouble() : 0;
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// An id of 0 or less means a new promotion, which gets its id here and keeps it through repeated
// saves. The constructor also loads the data and lets the errors of load pass to the caller, so no
// window appears for a promotion that cannot be read.
TfmPromotionEdit::TfmPromotionEdit(qint64 promotionId, bool editable, QWidget *parent)
    : QDialog(parent), m_id(promotionId > 0 ? promotionId : Framework()->GetId()), m_new(promotionId <= 0),
      m_head(std::make_unique<TDADataTable>()), m_goods(std::make_unique<TDADataTable>()),
      m_partners(std::make_unique<TDADataTable>()), m_storeHouses(std::make_unique<TDADataTable>())
{
    setObjectName(QStringLiteral("fmPromotionEdit"));
    setWindowTitle(m_new ? QStringLiteral("新增促销") : QStringLiteral("促销"));
    auto *layout = new QVBoxLayout(this);

    auto *head = new QHBoxLayout();
    auto *left = new QFormLayout();
    // Kept as a member because showRepetition hides and shows rows of this form.
    auto *right = m_repetition = new QFormLayout();
    head->addLayout(left);
    head->addLayout(right);
    layout->addLayout(head);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(100);
    left->addRow(QStringLiteral("促销名称"), edName);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The index is what gets stored in PROMOTIONTYPE: 0 for 销售, 1 for 零售. Reordering the texts
    // would change the meaning of stored promotions.
    cbType->addItems({QStringLiteral("销售"), QStringLiteral("零售")});
    left->addRow(QStringLiteral("促销类型"), cbType);
    const auto dateEdit = [this](const char *name) {
        auto *edit = new QDateEdit(QDate::currentDate(), this);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    edBeginDate = dateEdit("edBeginDate");
    left->addRow(QStringLiteral("开始日期"), edBeginDate);
    edEndDate = dateEdit("edEndDate");
    edEndDate->setDate(QDate::currentDate().addMonths(1));
    left->addRow(QStringLiteral("结束日期"), edEndDate);
    cbFlag = new QComboBox(this);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));
    // The index is stored in FLAG, so 0 is stopped and 1 is running; conflicts relies on the 1.
    cbFlag->addItems({QStringLiteral("中止"), QStringLiteral("正常")});
    cbFlag->setCurrentIndex(1);
    left->addRow(QStringLiteral("状态"), cbFlag);

    ckHours = new QCheckBox(QStringLiteral("限定时段"), this);
    ckHours->setObjectName(QStringLiteral("ckHours"));
    auto *hours = new QHBoxLayout();
    edBeginTime = new QTimeEdit(QTime(8, 0), this);
    edBeginTime->setObjectName(QStringLiteral("edBeginTime"));
    edEndTime = new QTimeEdit(QTime(22, 0), this);
    edEndTime->setObjectName(QStringLiteral("edEndTime"));
    for (QTimeEdit *edit : {edBeginTime, edEndTime})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    hours->addWidget(ckHours);
    hours->addWidget(edBeginTime);
    hours->addWidget(new QLabel(QStringLiteral("至"), this));
    hours->addWidget(edEndTime);
    right->addRow(QStringLiteral("时段"), hours);
    cbDateKind = new QComboBox(this);
    cbDateKind->setObjectName(QStringLiteral("cbDateKind"));
    // The index is stored in DATEKIND: 0 daily, 1 weekly, 2 monthly. showRepetition, invalidity
    // and writeHead all test these numbers.
    cbDateKind->addItems({QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")});
    right->addRow(QStringLiteral("重复"), cbDateKind);
    auto *week = m_week = new QHBoxLayout();
    for (int day = 0; day < 7; ++day) {
        ckWeekDays[day] = new QCheckBox(QString::fromUtf8(kWeekDays[day]), this);
        ckWeekDays[day]->setObjectName(QStringLiteral("ckWeekDay%1").arg(day + 1));
        week->addWidget(ckWeekDays[day]);
    }
    right->addRow(QStringLiteral("星期"), week);
    edMonthDays = new QLineEdit(this);
    edMonthDays->setObjectName(QStringLiteral("edMonthDays"));
    edMonthDays->setMaxLength(400);
    edMonthDays->setPlaceholderText(QStringLiteral("如 1,15,28"));
    right->addRow(QStringLiteral("每月日期"), edMonthDays);
    edRemark = new QLineEdit(this);
    edRemark->setObjectName(QStringLiteral("edRemark"));
    edRemark->setMaxLength(4000);
    right->addRow(QStringLiteral("备注"), edRemark);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcLists"));
    auto *goodsPage = new QWidget(pages);
    auto *goodsLayout = new QVBoxLayout(goodsPage);
    auto *goodsBar = new QHBoxLayout();
    edGoods = new QLineEdit(goodsPage);
    edGoods->setObjectName(QStringLiteral("edGoods"));
    edGoods->setPlaceholderText(QStringLiteral("输入商品编号或条码后回车"));
    auto *choose = new QPushButton(QStringLiteral("选择商品"), goodsPage);
    choose->setObjectName(QStringLiteral("btnChooseGoods"));
    auto *remove = new QPushButton(QStringLiteral("删除商品"), goodsPage);
    remove->setObjectName(QStringLiteral("btnDeleteGoods"));
    goodsBar->addWidget(edGoods, 1);
    goodsBar->addWidget(choose);
    goodsBar->addWidget(remove);
    goodsLayout->addLayout(goodsBar);
    gdGoods = new QTableWidget(0, colCount, goodsPage);
    gdGoods->setObjectName(QStringLiteral("gdGoods"));
    gdGoods->setHorizontalHeaderLabels({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                        QStringLiteral("条码"), QStringLiteral("促销价"), QStringLiteral("折扣(%)"),
                                        QStringLiteral("仅限会员")});
    gdGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
    gdGoods->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gdGoods->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
    goodsLayout->addWidget(gdGoods, 1);
    pages->addTab(goodsPage, QStringLiteral("促销商品"));
    // Both tick pages are built alike; the list is returned so that the constructor can fill it
    // after load.
    const auto listPage = [&](const char *name, const QString &title) {
        auto *page = new QWidget(pages);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QLabel(QStringLiteral("不选则适用于全部%1").arg(title), page));
        auto *list = new QListWidget(page);
        list->setObjectName(QLatin1String(name));
        pageLayout->addWidget(list, 1);
        pages->addTab(page, QStringLiteral("适用") + title);
        return list;
    };
    lvPartners = listPage("lvPartners", QStringLiteral("往来单位"));
    lvStoreHouses = listPage("lvStoreHouses", QStringLiteral("仓库"));
    layout->addWidget(pages, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存[&S]"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(editable ? QStringLiteral("取消[&C]") : QStringLiteral("关闭[&C]"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSave);
    buttons->addWidget(cancel);
    // Enter belongs to the edits (a code typed, a price): no button takes it.
    for (QPushButton *button : {choose, remove, btnSave, cancel})
        button->setAutoDefault(false);
    layout->addLayout(buttons);
    resize(900, 620);

    // Connected before load, so the rows already follow the values that load sets.
    connect(cbDateKind, &QComboBox::currentIndexChanged, this, [this] { showRepetition(); });
    connect(ckHours, &QCheckBox::toggled, this, [this] { showRepetition(); });
    // The edit is emptied before AddGoods, which may open the chooser, and is ready for the next
    // code. Enter on an empty edit does nothing, as an empty text would open the chooser.
    connect(edGoods, &QLineEdit::returnPressed, this, [this] {
        const QString text = edGoods->text().trimmed();
        edGoods->clear();
        if (!text.isEmpty())
            AddGoods(text);
    });
    // An empty text skips the exact search in AddGoods and goes straight to the chooser.
    connect(choose, &QPushButton::clicked, this, [this] { AddGoods(QString()); });
    // Removes the line from the grid alone; writeGoods deletes the stored row when the promotion
    // is saved.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (gdGoods->currentRow() >= 0)
            gdGoods->removeRow(gdGoods->currentRow());
    });
    // The window closes after a successful save; a refusal, a failure or a no to the conflict
    // question keeps it open.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Must come before fillChoices, which ticks the ids found in m_partners and m_storeHouses.
    load();
    // Without the permit to change promotions the window only shows one.
    for (QWidget *edit : std::initializer_list<QWidget *>{edName, cbType, edBeginDate, edEndDate, cbFlag, ckHours,
                                                          edBeginTime, edEndTime, cbDateKind, edMonthDays, edRemark,
                                                          edGoods, choose, remove, btnSave})
        edit->setEnabled(editable && edit->isEnabled());
    // The loop above does not cover the weekday boxes, so they are locked here.
    for (QCheckBox *day : ckWeekDays)
        day->setEnabled(editable);
    if (!editable)
        gdGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without a lookup interface the lists still show the ids stored with the promotion.
    IqzBaseInfoLookupEx *lookups = Framework()->GetLookupInterface();
    fillChoices(*lvPartners, lookups ? lookups->GetPartnerTable() : nullptr, idsIn(*m_partners, "PARTNERID"), editable);
    fillChoices(*lvStoreHouses, lookups ? lookups->GetStoreHouseTable() : nullptr,
                idsIn(*m_storeHouses, "STOREHOUSEID"), editable);
    // Called last because it also looks at whether ckHours is enabled, which has just been
    // settled. For a new promotion it is also what hides the weekday and month-day rows at first.
    showRepetition();
}

// Defined here, where TDADataTable is a complete type, as unique_ptr needs that to delete the
// tables.
TfmPromotionEdit::~TfmPromotionEdit() = default;

// Static, so the list window can read and delete promotions through it without an editor. It makes
// a new message object for each call.
std::shared_ptr<IqzPromotionService> TfmPromotionEdit::Service()
{
    return CoqzPromotionService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
}

// Reads the four tables for a new promotion too, since writeHead and the others append to them and
// need their fields. Throws on a missing dataset or a deleted promotion, which ends the
// constructor.
void TfmPromotionEdit::load()
{
    // The promotion and its three lists; a new one's are empty.
    const ROBinary stream = TfmPromotionEdit::Service()->GetPromotion(m_id, nullptr);
    TDADataStreamer reader;
    reader.Initialize(stream.Bytes());
    const QStringList names = reader.DatasetNames();
    const std::pair<const char *, TDADataTable *> tables[] = {{"PROMOTION", m_head.get()},
                                                             {"PROMOTIONWITHGOODS", m_goods.get()},
                                                             {"PROMOTIONWITHPARTNER", m_partners.get()},
                                                             {"PROMOTIONWITHSTOREHOUSE", m_storeHouses.get()}};
    for (const auto &[name, table] : tables) {
        // Dataset names are compared without regard to case, so Promotion matches PROMOTION.
        const auto found = std::find_if(names.begin(), names.end(), [name = name](const QString &n) {
            return n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
        if (found == names.end())
            throw EqzError(QStringLiteral("促销数据不完整：缺少%1！").arg(QLatin1String(name)));
        reader.ReadDataset(*found, *table);
        table->SetLogicalName(QLatin1String(name));
        // Logging starts after the rows are read, so the delta that Save sends holds the user's
        // changes and not the rows as loaded. CancelUpdates goes back to this point.
        table->SetLogChanges(true);
    }
    reader.Finalize();
    // A new promotion keeps the defaults set in the constructor, such as the end one month after
    // today.
    if (m_new)
        return;
    // A missing head row for an existing id means it was deleted after the list was read.
    if (m_head->IsEmpty())
        throw EqzError(QStringLiteral("促销已被删除，请刷新！"));
    m_head->First();
    const auto field = [this](const char *name) -> const TDAField & { return m_head->FieldByName(QLatin1String(name)); };
    edName->setText(field("NAME_").AsString());
    setWindowTitle(QStringLiteral("促销：") + edName->text());
    cbType->setCurrentIndex(field("PROMOTIONTYPE").AsInteger() == 1 ? 1 : 0);
    edBeginDate->setDate(field("BEGINDATE").AsDateTime().date());
    edEndDate->setDate(field("ENDDATE").AsDateTime().date());
    // The hours count as limited when both ends are stored; otherwise the box stays clear and the
    // default times remain in the edits.
    const bool hours = !field("BEGINTIME").IsNull() && !field("ENDTIME").IsNull();
    ckHours->setChecked(hours);
    if (hours) {
        edBeginTime->setTime(field("BEGINTIME").AsDateTime().time());
        edEndTime->setTime(field("ENDTIME").AsDateTime().time());
    }
    // A stored kind outside the list is brought to the nearest end: 5 becomes 2 and a negative one
    // 0.
    cbDateKind->setCurrentIndex(qBound(0, field("DATEKIND").AsInteger(), 2));
    // The text 1,3,5 ticks Monday, Wednesday and Friday, as each box looks for its own number, the
    // index plus 1, among the parts.
    const QStringList weekDays = field("WEEK_DAYS").AsString().split(u',', Qt::SkipEmptyParts);
    for (int day = 0; day < 7; ++day)
        ckWeekDays[day]->setChecked(weekDays.contains(QString::number(day + 1)));
    edMonthDays->setText(field("MONTHDAYS").AsString());
    // Anything but 0 shows as 正常.
    cbFlag->setCurrentIndex(field("FLAG").AsInteger() == 0 ? 0 : 1);
    edRemark->setText(field("REMARK").AsString());
    // The goods rows go through the same helper as goods added by hand, so grid lines look alike
    // whichever way they came.
    for (int row = 0; row < m_goods->RecordCount(); ++row)
        addGoodsLine(valueOf(*m_goods, row, "GOODSID").toLongLong(), valueOf(*m_goods, row, "GOODSCODE").toString(),
                     valueOf(*m_goods, row, "BARCODE").toString(), valueOf(*m_goods, row, "GOODSNAME").toString(),
                     valueOf(*m_goods, row, "GOODSUNIT").toString(), valueOf(*m_goods, row, "PRICE").toDouble(),
                     valueOf(*m_goods, row, "DISCOUNT").toDouble(), valueOf(*m_goods, row, "VIPONLY").toInt() == 1);
}

// Shows the weekdays for the weekly kind and the month days for the monthly one. A hidden row
// keeps its input, but writeHead stores null for it.
void TfmPromotionEdit::showRepetition()
{
    m_repetition->setRowVisible(m_week, cbDateKind->currentIndex() == 1);
    m_repetition->setRowVisible(edMonthDays, cbDateKind->currentIndex() == 2);
    // Testing isEnabled too keeps the times locked in a window that only shows the promotion, even
    // if its hours box is ticked.
    edBeginTime->setEnabled(ckHours->isChecked() && ckHours->isEnabled());
    edEndTime->setEnabled(ckHours->isChecked() && ckHours->isEnabled());
}

// Appends one line to the grid and does not look for duplicates; AddGoods does that before calling
// it. Price and discount are the cells that can be typed into.
void TfmPromotionEdit::addGoodsLine(qint64 goodsId, const QString &code, const QString &barCode, const QString &name,
                                    const QString &unit, double price, double discount, bool vipOnly)
{
    const int row = gdGoods->rowCount();
    gdGoods->insertRow(row);
    const auto cell = [&](int column, const QString &text, bool editable) {
        auto *item = new QTableWidgetItem(text);
        if (!editable)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        gdGoods->setItem(row, column, item);
        return item;
    };
    // The id travels on the code cell. AddGoods, writeGoods and conflicts read it from there, so
    // this cell must exist in each row.
    cell(colCode, code, false)->setData(kRowIdRole, goodsId);
    cell(colName, name, false);
    cell(colUnit, unit, false);
    cell(colBarCode, barCode, false);
    cell(colPrice, money(price), true)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell(colDiscount, money(discount), true)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // No text can be typed here; the cell is used for its tick alone.
    QTableWidgetItem *vip = cell(colVipOnly, QString(), false);
    vip->setFlags(vip->flags() | Qt::ItemIsUserCheckable);
    vip->setCheckState(vipOnly ? Qt::Checked : Qt::Unchecked);
}

// Finds one goods by text or through the chooser and adds it with price and discount 0. A goods
// already in the grid is focused instead of being added again.
void TfmPromotionEdit::AddGoods(const QString &text)
{
    qzGoodsSelector::TqzGoodsSelector *selector = qzGoodsSelector::GoodsSelector();
    // The selector is obtained from a shared accessor, so its OnlyBaseGoods setting is put back on
    // each way out, early returns included.
    const bool onlyBase = selector->OnlyBaseGoods;
    const auto restore = qScopeGuard([&] { selector->OnlyBaseGoods = onlyBase; });
    // Any unit of a goods has its own price at the till.
    selector->OnlyBaseGoods = false;
    // One goods is taken from GoodsInfo below, so choosing several would make no sense here.
    selector->MultiSelect = false;
    // An exact code or bar code is that goods; any other text opens the
    // chooser unless it names one goods.
    if (text.isEmpty() || !selector->FindExact(text, ClientConfig()->BarCodeFirst)) {
        // The text is handed to the chooser as its query; a chooser that is cancelled adds
        // nothing.
        selector->QueryText = text;
        if (!selector->Execute())
            return;
    }
    if (selector->IsEmpty())
        return;
    // FillResult has to run before GoodsInfo is read.
    selector->FillResult();
    const TqzGoodsInfo *info = selector->GoodsInfo.get();
    if (!info || info->id <= 0)
        return;
    // One line per goods id is a rule writeGoods depends on, as it finds the stored row by
    // GOODSID.
    for (int row = 0; row < gdGoods->rowCount(); ++row)
        if (gdGoods->item(row, colCode)->data(kRowIdRole).toLongLong() == info->id) {
            gdGoods->setCurrentCell(row, colPrice);
            return;
        }
    addGoodsLine(info->id, info->code, info->barcode, info->name, info->unitname, 0, 0, false);
    // Puts the cursor on the price, since a line with neither price nor discount is refused by
    // invalidity.
    gdGoods->setCurrentCell(gdGoods->rowCount() - 1, colPrice);
}

// Returns the message for the first problem found, or an empty text when the input can be saved.
// writeHead and writeGoods convert the texts without checking them again, so Save must call this
// first.
QString TfmPromotionEdit::invalidity() const
{
    if (edName->text().trimmed().isEmpty())
        return QStringLiteral("请输入促销名称！");
    // Equal dates pass, which allows a promotion of a single day.
    if (edEndDate->date() < edBeginDate->date())
        return QStringLiteral("结束日期不能早于开始日期！");
    // A weekly promotion without a weekday would never apply.
    if (cbDateKind->currentIndex() == 1 &&
        std::none_of(std::begin(ckWeekDays), std::end(ckWeekDays), [](QCheckBox *day) { return day->isChecked(); }))
        return QStringLiteral("请选择促销的星期！");
    if (cbDateKind->currentIndex() == 2) {
        // Empty parts are skipped and blanks trimmed, so "1, 15,,28" passes, while "0", "32" or
        // "1;15" are refused. A text of commas alone leaves no day and is refused too.
        const QStringList days = edMonthDays->text().split(u',', Qt::SkipEmptyParts);
        const bool valid = !days.isEmpty() && std::all_of(days.begin(), days.end(), [](const QString &day) {
            bool ok = false;
            const int value = day.trimmed().toInt(&ok);
            return ok && value >= 1 && value <= 31;
        });
        if (!valid)
            return QStringLiteral("请输入正确的每月日期（1到31，以逗号分隔）！");
    }
    if (gdGoods->rowCount() == 0)
        return QStringLiteral("请增加促销商品！");
    for (int row = 0; row < gdGoods->rowCount(); ++row) {
        const QString name = gdGoods->item(row, colName)->text();
        bool priceOk = false, discountOk = false;
        const double price = gdGoods->item(row, colPrice)->text().trimmed().toDouble(&priceOk);
        const double discount = gdGoods->item(row, colDiscount)->text().trimmed().toDouble(&discountOk);
        if (!priceOk || price < 0)
            return QStringLiteral("商品“%1”的促销价不正确！").arg(name);
        // 0 is allowed and 100 is not, so 99.5 passes.
        if (!discountOk || discount < 0 || discount >= 100)
            return QStringLiteral("商品“%1”的折扣必须在0到100之间！").arg(name);
        // One of the two is enough: price 0 with discount 20 passes, as does price 9.90 with
        // discount 0.
        if (price == 0 && discount == 0)
            return QStringLiteral("商品“%1”没有促销价或折扣！").arg(name);
    }
    return QString();
}

// Copies the upper part of the window into the one row of the head table. Nothing reaches the
// server until Save sends the delta.
void TfmPromotionEdit::writeHead()
{
    // Id, shop and operator are written for a new promotion alone; changing an existing one leaves
    // its shop and its maker as they are.
    if (m_new) {
        m_head->Append();
        set(*m_head, "ID_", m_id);
        set(*m_head, "SHOPID", ClientConfig()->ShopId);
        set(*m_head, "OPERATOR", ClientConfig()->UserId);
    } else {
        m_head->First();
        m_head->Edit();
    }
    set(*m_head, "NAME_", edName->text().trimmed());
    set(*m_head, "PROMOTIONTYPE", cbType->currentIndex());
    set(*m_head, "BEGINDATE", edBeginDate->date().startOfDay());
    set(*m_head, "ENDDATE", edEndDate->date().startOfDay());
    // The hours are kept as times of the day of the beginning.
    const bool hours = ckHours->isChecked();
    set(*m_head, "BEGINTIME", hours ? QVariant(QDateTime(edBeginDate->date(), edBeginTime->time())) : QVariant());
    set(*m_head, "ENDTIME", hours ? QVariant(QDateTime(edBeginDate->date(), edEndTime->time())) : QVariant());
    set(*m_head, "DATEKIND", cbDateKind->currentIndex());
    // Monday and Sunday ticked give 1,7, the form load splits again. For any kind but the weekly
    // one the field is set to null.
    QStringList weekDays;
    for (int day = 0; day < 7; ++day)
        if (ckWeekDays[day]->isChecked())
            weekDays << QString::number(day + 1);
    set(*m_head, "WEEK_DAYS", cbDateKind->currentIndex() == 1 ? QVariant(weekDays.join(u',')) : QVariant());
    // The days are rebuilt from their numbers, so " 1, 15,028" is stored as 1,15,28. invalidity
    // has checked them if the kind is monthly; for the other kinds the result is dropped for null.
    QStringList monthDays;
    for (const QString &day : edMonthDays->text().split(u',', Qt::SkipEmptyParts))
        monthDays << QString::number(day.trimmed().toInt());
    set(*m_head, "MONTHDAYS", cbDateKind->currentIndex() == 2 ? QVariant(monthDays.join(u',')) : QVariant());
    set(*m_head, "FLAG", cbFlag->currentIndex());
    set(*m_head, "REMARK", edRemark->text());
    m_head->Post();
}

// Brings the goods table in line with the grid: rows no longer shown are deleted, changed ones
// edited and new ones appended.
void TfmPromotionEdit::writeGoods()
{
    // Filled in grid order, so shown[row] is the goods of that grid row in the second loop.
    QList<qint64> shown;
    for (int row = 0; row < gdGoods->rowCount(); ++row)
        shown << gdGoods->item(row, colCode)->data(kRowIdRole).toLongLong();
    // The deletions walk over a copy of the ids, as Delete changes the table underneath.
    for (const qint64 id : idsIn(*m_goods, "GOODSID"))
        if (!shown.contains(id) && m_goods->Locate(QStringLiteral("GOODSID"), {id}))
            m_goods->Delete();
    for (int row = 0; row < gdGoods->rowCount(); ++row) {
        const double price = number(gdGoods->item(row, colPrice));
        const double discount = number(gdGoods->item(row, colDiscount));
        const int vipOnly = gdGoods->item(row, colVipOnly)->checkState() == Qt::Checked ? 1 : 0;
        if (m_goods->Locate(QStringLiteral("GOODSID"), {shown[row]})) {
            // A line with the same price, discount and tick is left alone, which keeps it out of
            // the delta. Locate has already made it the current record for these reads.
            if (m_goods->FieldByName(QStringLiteral("PRICE")).AsFloat() == price &&
                m_goods->FieldByName(QStringLiteral("DISCOUNT")).AsFloat() == discount &&
                m_goods->FieldByName(QStringLiteral("VIPONLY")).AsInteger() == vipOnly)
                continue;
            m_goods->Edit();
        } else {
            // The code, bar code, unit and name are copied in when the line is first stored; later
            // edits change price, discount and the member tick.
            m_goods->Append();
            set(*m_goods, "ID_", Framework()->GetId());
            set(*m_goods, "PROMOTIONID", m_id);
            set(*m_goods, "GOODSID", shown[row]);
            set(*m_goods, "GOODSCODE", gdGoods->item(row, colCode)->text());
            set(*m_goods, "BARCODE", gdGoods->item(row, colBarCode)->text());
            set(*m_goods, "GOODSUNIT", gdGoods->item(row, colUnit)->text());
            set(*m_goods, "GOODSNAME", gdGoods->item(row, colName)->text());
        }
        set(*m_goods, "PRICE", price);
        set(*m_goods, "DISCOUNT", discount);
        set(*m_goods, "VIPONLY", vipOnly);
        m_goods->Post();
    }
}

// Returns one line of text per goods and competing promotion, empty when there is none. It looks
// at the grid and the dates as they stand in the window, so it can run before anything is saved.
QStringList TfmPromotionEdit::conflicts() const
{
    // A stopped promotion prices nothing, so it competes with none.
    if (cbFlag->currentIndex() != 1)
        return {};
    // The goods go to the server as an id set of their own, with this
    // promotion (IDTYPE 1) left out of the check; the check removes the
    // set. P_PARSEIDLIST takes a list of up to 32000 characters.
    const qint64 set = Framework()->GetId();
    QStringList ids;
    for (int row = 0; row < gdGoods->rowCount(); ++row)
        ids << QString::number(gdGoods->item(row, colCode)->data(kRowIdRole).toLongLong());
    const std::shared_ptr<IqzPromotionService> service = TfmPromotionEdit::Service();
    // A qint64 id has at most 19 digits, so 1000 ids with their separators take at most 19999
    // characters and stay below the limit.
    constexpr int kIdsPerList = 1000;
    // 2500 goods go out as three inserts of 1000, 1000 and 500 ids, all under the same set id.
    for (int first = 0; first < ids.size(); first += kIdsPerList) {
        // The texts put into the statement are numbers turned into strings, never something typed
        // by the user.
        QString sql = QStringLiteral("INSERT INTO PROMOTION_IDS (SESSION_ID, KEYID, IDTYPE) "
                                     "SELECT CAST(%1 AS BIGINT), ID, 0 FROM P_PARSEIDLIST('%2')")
                          .arg(set)
                          .arg(ids.mid(first, kIdsPerList).join(u';'));
        // The promotion's own id goes along with the first list alone, so the set holds it once.
        if (first == 0)
            sql += QStringLiteral(" UNION ALL SELECT CAST(%1 AS BIGINT), ID, 1 FROM P_PARSEIDLIST('%2')").arg(set).arg(m_id);
        service->SQLExecuteCommand(sql);
    }
    // Runs after the last insert, since it works on the id set just stored. Kind and dates are the
    // ones in the window, not the stored ones.
    const ROBinary found =
        service->GoodsPromotionCheck(set, cbType->currentIndex(),
                                     RODateTime::fromDateTime(edBeginDate->date().startOfDay()),
                                     RODateTime::fromDateTime(edEndDate->date().startOfDay()));
    TDADataTable rows;
    TDADataStreamer reader;
    reader.Initialize(found.Bytes());
    if (!reader.DatasetNames().isEmpty())
        reader.ReadDataset(reader.DatasetNames().first(), rows);
    reader.Finalize();
    QStringList lines;
    // The answer may hold rows for goods that do not clash; those with AINPROMOTION 1 are
    // reported.
    for (int row = 0; row < rows.RecordCount(); ++row)
        if (valueOf(rows, row, "AINPROMOTION").toInt() == 1)
            lines << QStringLiteral("商品“%1”已在促销“%2”中")
                         .arg(valueOf(rows, row, "AGOODSNAME").toString().trimmed(),
                              valueOf(rows, row, "APROMOTIONNAME").toString().trimmed());
    // The same goods and promotion can come back in several rows, and the user should read the
    // pair once.
    lines.removeDuplicates();
    return lines;
}

// Goes from cheap to costly: the local checks, the conflict query with its question, then the
// writing. It returns true only after the server has taken the changes.
bool TfmPromotionEdit::Save()
{
    if (const QString wrong = invalidity(); !wrong.isEmpty()) {
        TqzClientUtils::ShowTip(wrong);
        return false;
    }
    // Goods that another running promotion of the kind holds on some of
    // these days: the one that began last prices them, so the user says
    // whether this one is meant to.
    QStringList found;
    // If the check itself fails the save stops here, rather than going on without knowing about
    // conflicts.
    if (!RunShownCall([&] { found = conflicts(); }))
        return false;
    if (!found.isEmpty()) {
        // Keeps the question readable: with 13 lines found it lists 10 and adds the total, 13.
        constexpr int kShown = 10;
        QString text = found.mid(0, kShown).join(u'\n');
        if (found.size() > kShown)
            text += QStringLiteral("\n……等%1种商品").arg(found.size());
        if (!TqzClientUtils::ChoiceYesNo(
                QStringLiteral("以下商品在这段日期已有正在进行的促销：\n%1\n\n保存后以开始较晚的促销为准，是否继续保存？").arg(text),
                QStringLiteral("促销冲突")))
            return false;
    }
    // The table changes are made inside the call as well, so an error while drawing ids or posting
    // rows also ends in the rollback below.
    const bool saved = RunShownCall([&] {
        writeHead();
        writeGoods();
        keepIds(*m_partners, "PARTNERID", tickedIds(*lvPartners), m_id);
        keepIds(*m_storeHouses, "STOREHOUSEID", tickedIds(*lvStoreHouses), m_id);
        QByteArray bytes;
        TDADataStreamer writer;
        writer.Initialize(bytes, TDAStreamerInitialization::WriteAccess);
        // Tables without logged changes are left out. The head comes first, ahead of the lists
        // that refer to it.
        for (TDADataTable *table : {m_head.get(), m_partners.get(), m_storeHouses.get(), m_goods.get()})
            if (table->HasDelta())
                writer.WriteDelta(table->GetDelta());
        // Finishes the stream before bytes is wrapped and sent in the next line.
        writer.Finalize();
        TfmPromotionEdit::Service()->SavePromotion(m_id, ROBinary(bytes));
    });
    // m_id and m_new are unchanged after a failure. A new promotion's head row disappears with the
    // rollback, and writeHead appends it again under the same id on the next try.
    if (!saved) {
        // The tables go back to what was read: the next 保存 sends the
        // window's changes again.
        for (TDADataTable *table : {m_head.get(), m_goods.get(), m_partners.get(), m_storeHouses.get()})
            table->CancelUpdates();
        return false;
    }
    return true;
}
