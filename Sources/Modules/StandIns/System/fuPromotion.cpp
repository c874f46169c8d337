/*
 * Lists the shop's promotions in a tree and opens, creates or deletes them. Refresh rebuilds the
 * tree from the server's answer and stores the promotion's id in the item, where CurrentId,
 * openPromotion and Refresh itself find it again. Editing is left to TfmPromotionEdit, whose
 * service factory is used here for reading and deleting too. A successful save or delete sets
 * m_changed and refreshes, and the close button turns that flag into the result of Execute.
 */
#include "fuPromotion.h"

#include "fuPromotionEdit.h"
#include "qzSystemCalls.h"

#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzLibrary_Intf.h"

#include "qzExceptions.h"

#include "DADataStreamer.h"
#include "DADataTable.h"
#include "TROBinMessage.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The same role is used on two columns of an item: column 0 holds the promotion's id, column 1 the
// time it was made, which serves for sorting.
constexpr int kPromotionIdRole = Qt::UserRole;

// A null date becomes an empty cell instead of some default day.
QString day(const TDAField &field)
{
    return field.IsNull() ? QString() : field.AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The two permits are passed in by the caller and stay fixed for the life of the window. Refresh
// is called last, as it needs the tree and the buttons.
TfmPromotion::TfmPromotion(bool mayEdit, bool mayDelete, QWidget *parent)
    : QDialog(parent), m_mayEdit(mayEdit), m_mayDelete(mayDelete)
{
    setObjectName(QStringLiteral("fmPromotion"));
    setWindowTitle(QStringLiteral("促销管理"));
    auto *layout = new QVBoxLayout(this);
    tvPromotions = new QTreeWidget(this);
    tvPromotions->setObjectName(QStringLiteral("tvPromotions"));
    tvPromotions->setRootIsDecorated(false);
    tvPromotions->setHeaderLabels({QStringLiteral("促销名称"), QStringLiteral("类型"), QStringLiteral("开始日期"),
                                   QStringLiteral("结束日期"), QStringLiteral("时段"), QStringLiteral("重复"),
                                   QStringLiteral("状态"), QStringLiteral("制单人"), QStringLiteral("备注")});
    tvPromotions->header()->resizeSection(0, 180);
    layout->addWidget(tvPromotions, 1);

    auto *buttons = new QHBoxLayout();
    btnNew = new QPushButton(QStringLiteral("新增[&N]"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    // Without the permit the button keeps working under the caption 查看: openPromotion hands
    // m_mayEdit to the editor, which then locks its fields.
    btnEdit = new QPushButton(mayEdit ? QStringLiteral("修改[&E]") : QStringLiteral("查看[&E]"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete = new QPushButton(QStringLiteral("删除[&D]"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    auto *refresh = new QPushButton(QStringLiteral("刷新[&R]"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *close = new QPushButton(QStringLiteral("关闭[&C]"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *button : {btnNew, btnEdit, btnDelete, refresh})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    btnNew->setEnabled(mayEdit);

    // The id 0 makes the editor take a new id and start an empty promotion.
    connect(btnNew, &QPushButton::clicked, this, [this] { openPromotion(0); });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        if (const qint64 id = CurrentId())
            openPromotion(id);
    });
    connect(tvPromotions, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (const qint64 id = CurrentId())
            openPromotion(id);
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] { remove(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? Accepted : Rejected); });
    // Keeps the buttons in step with the focused row. Refresh blocks this signal while it fills
    // the tree and therefore sets the same two buttons itself.
    connect(tvPromotions, &QTreeWidget::currentItemChanged, this, [this] {
        btnEdit->setEnabled(CurrentId() != 0);
        btnDelete->setEnabled(m_mayDelete && CurrentId() != 0);
    });
    resize(900, 480);
    Refresh();
}

qint64 TfmPromotion::CurrentId() const
{
    const QTreeWidgetItem *item = tvPromotions->currentItem();
    return item ? item->data(0, kPromotionIdRole).toLongLong() : 0;
}

void TfmPromotion::Refresh()
{
    // Read before the tree is cleared, since clearing drops the current item and with it the id.
    const qint64 current = CurrentId();
    // Every promotion ever made (the service lists them by the time they
    // were made), of this shop or of every shop.
    TDADataTable rows;
    const QByteArray stream = TfmPromotionEdit::Service()
                                  ->GetPromotions(RODateTime::fromDateTime(QDate(1900, 1, 1).startOfDay()),
                                                  RODateTime::fromDateTime(QDate(2999, 12, 31).startOfDay()), -1, -1,
                                                  -1, ClientConfig()->ShopId)
                                  .Bytes();
    if (!stream.isEmpty()) {
        TDADataStreamer reader;
        reader.Initialize(stream);
        if (const QStringList names = reader.DatasetNames(); !names.isEmpty())
            reader.ReadDataset(names.first(), rows);
        reader.Finalize();
    }
    // Without the blocker, clearing and refilling would run the currentItemChanged handler on
    // half-built contents.
    const QSignalBlocker quiet(tvPromotions);
    tvPromotions->clear();
    QList<QTreeWidgetItem *> items;
    for (rows.First(); rows.Active() && !rows.Eof(); rows.Next()) {
        const auto field = [&rows](const char *name) -> const TDAField & { return rows.FieldByName(QLatin1String(name)); };
        // A null SHOPID counts as 0, which means every shop. For shop 3 the rows with null, 0 or 3
        // are listed and a row with 5 is skipped.
        const qint64 shop = field("SHOPID").IsNull() ? 0 : field("SHOPID").AsLargeInt();
        if (shop > 0 && shop != ClientConfig()->ShopId)
            continue;
        // Hours are shown when both ends are stored, as in 08:00-22:00; with one of them null the
        // cell stays empty.
        QString hours;
        if (!field("BEGINTIME").IsNull() && !field("ENDTIME").IsNull())
            hours = field("BEGINTIME").AsDateTime().time().toString(QStringLiteral("HH:mm")) + u'-' +
                    field("ENDTIME").AsDateTime().time().toString(QStringLiteral("HH:mm"));
        auto *item = new QTreeWidgetItem(QStringList{
            field("NAME_").AsString(),
            field("PROMOTIONTYPE").AsInteger() == 1 ? QStringLiteral("零售") : QStringLiteral("销售"),
            day(field("BEGINDATE")), day(field("ENDDATE")), hours, field("DATEKINDNAME").AsString(),
            field("FLAGNAME").AsString(), field("OPERATORNAME").AsString(), field("REMARK").AsString()});
        item->setData(0, kPromotionIdRole, field("ID_").AsLargeInt());
        item->setData(1, kPromotionIdRole, field("CD_").AsDateTime());
        items << item;
    }
    // Newest first by the time kept in column 1. The stable sort leaves promotions made at the
    // same time in the server's order.
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return a->data(1, kPromotionIdRole).toDateTime() > b->data(1, kPromotionIdRole).toDateTime();
    });
    // From here the tree owns the items; until now they hung in the list alone.
    tvPromotions->addTopLevelItems(items);
    for (QTreeWidgetItem *item : std::as_const(items))
        if (item->data(0, kPromotionIdRole).toLongLong() == current)
            tvPromotions->setCurrentItem(item);
    // Reached on the first reading, or when the promotion focused before is gone, for instance
    // after a delete.
    if (!tvPromotions->currentItem() && !items.isEmpty())
        tvPromotions->setCurrentItem(items.first());
    btnEdit->setEnabled(CurrentId() != 0);
    btnDelete->setEnabled(m_mayDelete && CurrentId() != 0);
}

// The editor's constructor already loads the promotion and throws if it is incomplete or deleted,
// so it is built inside RunShownCall. On failure there is no editor to run.
bool TfmPromotion::openPromotion(qint64 id)
{
    std::unique_ptr<TfmPromotionEdit> editor;
    if (!RunShownCall([&] { editor = std::make_unique<TfmPromotionEdit>(id, m_mayEdit, this); }))
        return false;
    if (editor->exec() != QDialog::Accepted)
        return false;
    m_changed = true;
    // For a new promotion this is the id the editor drew itself, not the 0 passed in. Refresh puts
    // the focus back on the earlier row, and the loop after it moves the focus to the saved one.
    const qint64 saved = editor->PromotionId();
    Refresh();
    for (int i = 0; i < tvPromotions->topLevelItemCount(); ++i)
        if (tvPromotions->topLevelItem(i)->data(0, kPromotionIdRole).toLongLong() == saved)
            tvPromotions->setCurrentItem(tvPromotions->topLevelItem(i));
    return true;
}

// Tests the permit again besides the button's enabled state, and does nothing without a focused
// promotion.
void TfmPromotion::remove()
{
    const QTreeWidgetItem *item = tvPromotions->currentItem();
    const qint64 id = CurrentId();
    if (!item || !id || !m_mayDelete)
        return;
    if (!TqzClientUtils::AskWithCancel(QStringLiteral("确定要删除促销“%1”吗？").arg(item->text(0))))
        return;
    // The delete goes by the id taken before the question; a failed call leaves the list and
    // m_changed as they were.
    if (!RunShownCall([&] { TfmPromotionEdit::Service()->DeletePromotion(id); }))
        return;
    m_changed = true;
    Refresh();
}

bool TfmPromotion::Execute(bool mayEdit, bool mayDelete, QWidget *parent)
{
    TfmPromotion dialog(mayEdit, mayDelete, parent);
    return dialog.exec() == QDialog::Accepted;
}
