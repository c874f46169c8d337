/*
 * Edits the rights of one user at a time: whether he may log in, the kinds of permit for each
 * function, his shops and store houses, and a fixed set of named permits. Choosing a user runs
 * SelectUser, which offers to save pending changes, loads his rows from the server and fills the
 * editors through showPermits. Save works the other way, turning the editors into row changes,
 * sending them and loading the rows again. m_userId says whose rows the tables hold, m_modified
 * that something was edited, and m_showing that the editors are being filled by code and not by
 * the user.
 */
#include "fuUserPermit.h"

#include "fuChangePassword.h"

#include "Selectors/qzSelectorInterfaces.h"
#include "qzActionManager.h"
#include "qzActions.h"
#include "qzClientUtils.h"
#include "qzFramework.h"

#include "qzLibrary_Intf.h"

#include "DARemoteDataAdapter.h"
#include "TROBinMessage.h"
#include "TRORemoteService.h"

#include "dxLayoutControl.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The item data role that holds the server id, in the lists as well as in the action tree. In the
// user list the next role holds the plain name.
constexpr int kIdRole = Qt::UserRole;
// How many permit kinds the tree has columns for. A kind's number is also its bit in PERMITFLAGS,
// so the loops over it cover bits 0 to 12.
constexpr int kKindCount = 13;

// The named permits with the value a user without a row has (as the
// client's permit controller has them: the same names and defaults).
struct NamedPermitDef
{
    // Serves as the key of the stored value, the caption and the editor's object name at once, so
    // changing it breaks the link to values already stored.
    const char *name;
    // Chooses the editor: a spin box when true, a check box otherwise. The maximum is used for the
    // spin box alone.
    bool number;
    double defaultValue;
    double maximum;
};

const NamedPermitDef kNamedPermits[] = {
    {"查看成本", false, 0, 1},
    {"可补单", false, 0, 1},
    {"查看其它人单据", false, 1, 1},
    {"修改其它人单据", false, 1, 1},
    {"最低销售折扣权限", true, 100, 100},
    {"可修改采购单价", false, 1, 1},
    {"可修改销售单价", false, 1, 1},
    {"允许低于最低售价", false, 0, 1},
    {"允许零售折让", false, 0, 1},
    {"零售最高折让金额", true, 0, 999999999},
    {"零售价格修改", false, 0, 1},
    {"允许零售退货", false, 0, 1},
    {"只允许使用本人创建的往来单位", false, 0, 1},
};

// Gives -1 for no item, so callers may pass a current item that is null.
qint64 idOf(const QListWidgetItem *item)
{
    return item ? item->data(kIdRole).toLongLong() : -1;
}

// A number as the permit rows keep it: "1"/"0" for a switch, the plain
// decimal text for a figure.
QString numberText(double value)
{
    // Two decimals are written first, so there is a decimal point and the pattern cannot eat zeros
    // of the whole part: 100.00 becomes "100", 0.50 becomes "0.5", 0.00 becomes "0" and 10.05
    // stays as it is.
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Ticks the items whose id is in the set and clears the others; ids that are not in the list are
// ignored. Setting a state is also what gives a new item its box.
void checkIds(QListWidget *list, const QSet<qint64> &ids)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ids.contains(idOf(list->item(i))) ? Qt::Checked : Qt::Unchecked);
}

// The ids in one column of a table, duplicates merged. A missing column gives an empty set and not
// an error.
QSet<qint64> idsOf(TDADataTable &rows, const char *field)
{
    QSet<qint64> ids;
    const int column = rows.Fields().IndexOf(QLatin1String(field));
    for (int row = 0; column >= 0 && row < rows.RecordCount(); ++row)
        ids.insert(rows.RowValues(row).at(column).toLongLong());
    return ids;
}

// Makes a new proxy at each call, with its own message object, on the channel the framework
// already holds.
std::shared_ptr<IqzSystemService> systemService()
{
    return CoqzSystemService::Create(std::make_shared<TROBinMessage>(), Framework()->GetChannel());
}

} // namespace

// Ties a named permit to its editor. Exactly one of check and spin is set, by def->number, and the
// methods pick their branch by whether check is null.
struct TfmUserPermit::NamedPermit
{
    const NamedPermitDef *def;
    QCheckBox *check = nullptr;
    QDoubleSpinBox *spin = nullptr;
    // The value as shown for the stored row (or the default without one).
    QString shown;

    QString text() const { return check ? QString::fromLatin1(check->isChecked() ? "1" : "0") : numberText(spin->value()); }
    // A null string means no stored row and brings the default. An existing value is read as it
    // stands: a switch is on for "1" and off for anything else.
    void show(const QString &stored)
    {
        if (check)
            check->setChecked(stored.isNull() ? def->defaultValue != 0 : stored.trimmed() == QStringLiteral("1"));
        else
            spin->setValue(stored.isNull() ? def->defaultValue : stored.toDouble());
        // Taken back from the editor and not from the stored text, so a difference in writing is
        // no change: a stored "0.50" is remembered as "0.5", which is also what text() gives
        // later.
        shown = text();
    }
};

// Builds the pages, connects the editors and then loads the data. The editors are connected before
// they are filled, so the loading code has to block signals or set m_showing to keep m_modified
// from being set.
TfmUserPermit::TfmUserPermit(QWidget *parent) : TqzDialogActionForm(nullptr, parent)
{
    setObjectName(QStringLiteral("fmUserPermit"));
    setWindowTitle(QStringLiteral("用户权限"));
    resize(1000, 640);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("spUsers"));
    lvUsers = new QListWidget(splitter);
    lvUsers->setObjectName(QStringLiteral("lvUsers"));
    lvUsers->setMinimumWidth(160);
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *userLine = new QHBoxLayout();
    ckCanLogin = new QCheckBox(QStringLiteral("允许登录系统"), right);
    ckCanLogin->setObjectName(QStringLiteral("ckCanLogin"));
    btnSetPassword = new QPushButton(QStringLiteral("设置密码..."), right);
    btnSetPassword->setObjectName(QStringLiteral("btnSetPassword"));
    // Keeps Enter in another field of the dialog from pressing this button.
    btnSetPassword->setAutoDefault(false);
    userLine->addWidget(ckCanLogin);
    userLine->addWidget(btnSetPassword);
    userLine->addStretch();
    rightLayout->addLayout(userLine);

    pcPermits = new QTabWidget(right);
    pcPermits->setObjectName(QStringLiteral("pcPermits"));
    auto *actionsPage = new QWidget(pcPermits);
    auto *actionsLayout = new QVBoxLayout(actionsPage);
    tvActions = new QTreeWidget(actionsPage);
    tvActions->setObjectName(QStringLiteral("tvActions"));
    QStringList headers{QStringLiteral("功能")};
    // The function's name takes column 0, so kind k stands in column k + 1; KindColumn has to give
    // the same column.
    for (int kind = 0; kind < kKindCount; ++kind)
        headers << TqzPermitTypeCaption[kind];
    tvActions->setHeaderLabels(headers);
    tvActions->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    actionsLayout->addWidget(tvActions, 1);
    auto *grantLine = new QHBoxLayout();
    btnGrantAll = new QPushButton(QStringLiteral("全部授权"), actionsPage);
    btnGrantAll->setObjectName(QStringLiteral("btnGrantAll"));
    btnRevokeAll = new QPushButton(QStringLiteral("全部取消"), actionsPage);
    btnRevokeAll->setObjectName(QStringLiteral("btnRevokeAll"));
    for (QPushButton *button : {btnGrantAll, btnRevokeAll}) {
        button->setAutoDefault(false);
        grantLine->addWidget(button);
    }
    grantLine->addStretch();
    actionsLayout->addLayout(grantLine);
    pcPermits->addTab(actionsPage, QStringLiteral("功能权限"));

    auto *placesPage = new QWidget(pcPermits);
    auto *placesLayout = new QFormLayout(placesPage);
    lvShops = new QListWidget(placesPage);
    lvShops->setObjectName(QStringLiteral("lvShops"));
    lvStoreHouses = new QListWidget(placesPage);
    lvStoreHouses->setObjectName(QStringLiteral("lvStoreHouses"));
    placesLayout->addRow(QStringLiteral("门店"), lvShops);
    placesLayout->addRow(QStringLiteral("仓库"), lvStoreHouses);
    pcPermits->addTab(placesPage, QStringLiteral("门店与仓库"));

    auto *namedPage = new QWidget(pcPermits);
    auto *namedLayout = new QFormLayout(namedPage);
    // The definitions are static, so the entries can point at them for as long as the window
    // lives.
    for (const NamedPermitDef &def : kNamedPermits) {
        auto permit = std::make_unique<NamedPermit>();
        permit->def = &def;
        const QString name = QString::fromUtf8(def.name);
        if (def.number) {
            permit->spin = new QDoubleSpinBox(namedPage);
            permit->spin->setObjectName(name);
            permit->spin->setRange(0, def.maximum);
            permit->spin->setDecimals(2);
            namedLayout->addRow(name, permit->spin);
            connect(permit->spin, &QDoubleSpinBox::valueChanged, this, [this] { markModified(); });
        } else {
            permit->check = new QCheckBox(name, namedPage);
            permit->check->setObjectName(name);
            namedLayout->addRow(permit->check);
            connect(permit->check, &QCheckBox::toggled, this, [this] { markModified(); });
        }
        m_named.push_back(std::move(permit));
    }
    pcPermits->addTab(namedPage, QStringLiteral("其它权限"));
    rightLayout->addWidget(pcPermits, 1);
    splitter->setStretchFactor(1, 4);
    lcMainBodyGroup->AddControl(splitter);

    actOk->setText(QStringLiteral("保 存[&S]"));
    btnOk->setText(actOk->text());
    // Drops what is already connected from this action to the dialog, so that it now only saves.
    // The window stays open for the next user.
    disconnect(actOk, &QAction::triggered, this, nullptr);
    connect(actOk, &QAction::triggered, this, [this] { Save(); });
    connect(ckCanLogin, &QCheckBox::toggled, this, [this] { markModified(); });
    connect(tvActions, &QTreeWidget::itemChanged, this, [this] { markModified(); });
    connect(lvShops, &QListWidget::itemChanged, this, [this] { markModified(); });
    connect(lvStoreHouses, &QListWidget::itemChanged, this, [this] { markModified(); });
    connect(btnGrantAll, &QPushButton::clicked, this, [this] { setAllKinds(true); });
    connect(btnRevokeAll, &QPushButton::clicked, this, [this] { setAllKinds(false); });
    connect(btnSetPassword, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *user = lvUsers->currentItem())
            TfmChangePassword::SetPasswordOf(m_userId, user->data(Qt::UserRole + 1).toString(), this);
    });
    // Moving through the list asks SelectUser first. It may refuse, when the user cancels, a save
    // fails or the new rows cannot be loaded, and the list then goes back to the row it came from.
    connect(lvUsers, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current, QListWidgetItem *previous) {
        if (m_showing || !current)
            return;
        if (!SelectUser(idOf(current))) {
            // Stay with the user whose changes are not kept yet.
            const QSignalBlocker quiet(lvUsers);
            // Signals are blocked so that this step back does not run the handler again.
            lvUsers->setCurrentItem(previous);
        }
    });

    // The tree must exist before the users are loaded, because loadUsers selects the first user
    // and that sets the states of the tree's boxes. An exception from loading the employees leaves
    // the constructor and reaches the caller.
    buildActionTree();
    loadUsers();
}

TfmUserPermit::~TfmUserPermit() = default;

// Fills the user list from the employees and the shop list from the framework's lookup tables,
// then selects the first user. The shops are listed once here and ticked anew for each user; the
// store houses come with each user's permits.
void TfmUserPermit::loadUsers()
{
    TDARemoteDataAdapter baseInfo(Framework()->GetROBaseInfoService());
    baseInfo.Fill({&m_employees});
    {
        const QSignalBlocker quiet(lvUsers);
        lvUsers->clear();
        const int id = m_employees.Fields().IndexOf(QStringLiteral("ID_"));
        const int name = m_employees.Fields().IndexOf(QStringLiteral("NAME_"));
        const int code = m_employees.Fields().IndexOf(QStringLiteral("CODE_"));
        const int canLogin = m_employees.Fields().IndexOf(QStringLiteral("CANLOGIN"));
        for (int row = 0; row < m_employees.RecordCount(); ++row) {
            const QList<QVariant> &values = m_employees.RowValues(row);
            // Rows with an id of 0 or less are not offered as users. Save likewise does nothing
            // for such an id.
            if (values.at(id).toLongLong() <= 0)
                continue;
            // With name N, code 01 and login allowed this gives "N (01) 允许登录". Save removes and
            // adds the same ending, so the two places must keep the same text.
            const QString text = QStringLiteral("%1 (%2)%3")
                                     .arg(values.at(name).toString(), values.at(code).toString(),
                                          values.at(canLogin).toInt() == 1 ? QStringLiteral(" 允许登录") : QString());
            auto *item = new QListWidgetItem(text, lvUsers);
            item->setData(kIdRole, values.at(id).toLongLong());
            // The name alone, for the password dialog, as the visible text also carries the code
            // and the login mark.
            item->setData(Qt::UserRole + 1, values.at(name).toString());
        }
    }
    // The places a user may be given: the shops of the lookup list.
    {
        const QSignalBlocker quiet(lvShops);
        lvShops->clear();
        // Without a lookup interface or a shop table the ids stay at -1 and the list is left
        // empty.
        TDADataTable *shops = Framework()->GetLookupInterface() ? Framework()->GetLookupInterface()->GetShopTable()
                                                                : nullptr;
        const int shopId = shops ? shops->Fields().IndexOf(QStringLiteral("ID_")) : -1;
        const int shopName = shops ? shops->Fields().IndexOf(QStringLiteral("NAME_")) : -1;
        for (int row = 0; shopId >= 0 && row < shops->RecordCount(); ++row) {
            auto *item = new QListWidgetItem(shops->RowValues(row).at(shopName).toString(), lvShops);
            item->setData(kIdRole, shops->RowValues(row).at(shopId).toLongLong());
            item->setCheckState(Qt::Unchecked);
        }
    }
    // With no users nothing is selected, and no permits are loaded.
    if (lvUsers->count() > 0)
        SelectUser(idOf(lvUsers->item(0)));
}

// Makes one branch for each action type and under it one line for each action, with a box in the
// columns of the kinds that action knows. The states are set later, for each user, by showPermits.
void TfmUserPermit::buildActionTree()
{
    const QSignalBlocker quiet(tvActions);
    tvActions->clear();
    QMap<int, QTreeWidgetItem *> groups;
    for (TqzActionDescriptor *action : ActionRepository()->GetFullActionList()) {
        // A reference into the map: the first action of a type finds a null entry, and the new
        // group assigned below is stored in the map through it.
        QTreeWidgetItem *&group = groups[int(action->ActionType)];
        if (!group) {
            group = new QTreeWidgetItem(QStringList{PERMIT_GROUP[int(action->ActionType)]});
            group->setFirstColumnSpanned(false);
        }
        auto *item = new QTreeWidgetItem(group, QStringList{action->Name});
        item->setData(0, kIdRole, action->Id);
        std::vector<TqzPermitType> kinds = action->PermitTypes.Types();
        // An action that names no kinds still gets one box, ptDo, so that it can be granted at
        // all.
        if (kinds.empty())
            kinds.push_back(ptDo);
        // Whether a cell has a check state is what showPermits, setAllKinds and Save later use to
        // tell if the action has that kind. A state must not be set in other columns.
        for (TqzPermitType kind : kinds)
            item->setCheckState(KindColumn(kind), Qt::Unchecked);
    }
    // The map is ordered by key, so the groups appear in the order of the type numbers and not in
    // that of the action list.
    for (QTreeWidgetItem *group : groups)
        tvActions->addTopLevelItem(group);
    tvActions->expandAll();
}

// The line of an action, or null when the tree has none. Groups are not compared, as they carry no
// id.
QTreeWidgetItem *TfmUserPermit::ActionItem(qint64 actionId) const
{
    for (int g = 0; g < tvActions->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tvActions->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, kIdRole).toLongLong() == actionId)
                return group->child(i);
    }
    return nullptr;
}

// The check box or spin box of a named permit, found by its exact name; null for an unknown name.
QWidget *TfmUserPermit::NamedPermitEditor(const QString &name) const
{
    for (const auto &permit : m_named)
        if (QString::fromUtf8(permit->def->name) == name)
            return permit->check ? static_cast<QWidget *>(permit->check) : permit->spin;
    return nullptr;
}

// Makes a user the one being edited. True when he is shown now, false when the former user stays
// because of a cancel, a failed save or a failed load. Asking for the user already shown returns
// at once and keeps his unsaved edits.
bool TfmUserPermit::SelectUser(qint64 userId)
{
    if (userId == m_userId)
        return true;
    // Save writes for m_userId, so the question has to be settled before that changes. With the
    // answer "no" the edits are dropped, as showPermits fills the editors anew and clears
    // m_modified.
    if (m_modified && m_userId > 0) {
        const TqzDialogResult answer = Choice(QStringLiteral("是否保存对当前用户权限的修改？"), windowTitle());
        if (answer == pdrCancel)
            return false;
        if (answer == pdrYes && !Save())
            return false;
    }
    try {
        loadPermits(userId);
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        return false;
    }
    // Set only after the load succeeded, since showPermits and Save take the tables to be this
    // user's rows.
    m_userId = userId;
    showPermits();
    // When the call did not come from the list itself, its current row still has to follow.
    // Signals are blocked so that this does not select the user a second time.
    for (int i = 0; i < lvUsers->count(); ++i)
        if (idOf(lvUsers->item(i)) == userId && lvUsers->currentRow() != i) {
            const QSignalBlocker quiet(lvUsers);
            lvUsers->setCurrentRow(i);
        }
    return true;
}

// One call brings all five tables for the user: function flags, shops, store houses granted, named
// values and the store houses to choose from. Failures are thrown to the caller.
void TfmUserPermit::loadPermits(qint64 userId)
{
    TDARemoteDataAdapter system(Framework()->GetROSystemService());
    system.GetDataCall().SetMethodName(QStringLiteral("GetPermit"));
    system.GetDataCall().ParamByName(u"AUserId").SetValue(userId);
    system.Fill({&m_permits, &m_shopPermits, &m_storePermits, &m_values, &m_storeHouses});
}

// The bits stored for an action, or 0 without a row, so a missing row and no rights at all read
// the same.
qint64 TfmUserPermit::storedFlags(qint64 actionId)
{
    const int action = m_permits.Fields().IndexOf(QStringLiteral("ACTIONID"));
    const int flags = m_permits.Fields().IndexOf(QStringLiteral("PERMITFLAGS"));
    for (int row = 0; action >= 0 && row < m_permits.RecordCount(); ++row)
        if (m_permits.RowValues(row).at(action).toLongLong() == actionId)
            return m_permits.RowValues(row).at(flags).toLongLong();
    return 0;
}

// Returns a null string when there is no row, and NamedPermit::show takes that as the sign to use
// the default.
QString TfmUserPermit::storedValue(const QString &name)
{
    const int nameColumn = m_values.Fields().IndexOf(QStringLiteral("NAME_"));
    const int value = m_values.Fields().IndexOf(QStringLiteral("VALUE"));
    for (int row = 0; nameColumn >= 0 && row < m_values.RecordCount(); ++row)
        if (m_values.RowValues(row).at(nameColumn).toString() == name)
            return m_values.RowValues(row).at(value).toString();
    return QString();
}

// Fills the editors from the loaded tables. While it runs m_showing makes markModified do nothing,
// and the guard clears both flags on the way out, by an exception too, so a user just shown counts
// as unchanged.
void TfmUserPermit::showPermits()
{
    m_showing = true;
    const auto done = qScopeGuard([this] {
        m_showing = false;
        m_modified = false;
    });
    // The user's row number in the employee table, or -1, which leaves the login box unticked.
    const int employee = [this] {
        const int id = m_employees.Fields().IndexOf(QStringLiteral("ID_"));
        for (int row = 0; row < m_employees.RecordCount(); ++row)
            if (m_employees.RowValues(row).at(id).toLongLong() == m_userId)
                return row;
        return -1;
    }();
    ckCanLogin->setChecked(employee >= 0 &&
                           m_employees.RowValues(employee)
                                   .at(m_employees.Fields().IndexOf(QStringLiteral("CANLOGIN")))
                                   .toInt() == 1);
    {
        const QSignalBlocker quiet(tvActions);
        for (int g = 0; g < tvActions->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tvActions->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                QTreeWidgetItem *item = group->child(i);
                const qint64 flags = storedFlags(item->data(0, kIdRole).toLongLong());
                // Bit k of the flags is the box of kind k: flags 5 (binary 101) tick kinds 0 and
                // 2. Cells without a check state are skipped, as setting one there would add a box
                // for a kind the action does not have.
                for (int kind = 0; kind < kKindCount; ++kind)
                    if (item->data(KindColumn(TqzPermitType(kind)), Qt::CheckStateRole).isValid())
                        item->setCheckState(KindColumn(TqzPermitType(kind)),
                                            (flags >> kind) & 1 ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    {
        const QSignalBlocker quietShops(lvShops);
        checkIds(lvShops, idsOf(m_shopPermits, "SHOP_ID"));
        const QSignalBlocker quietStores(lvStoreHouses);
        // Built again for each user, because the choice of store houses is part of that user's
        // answer.
        lvStoreHouses->clear();
        const int id = m_storeHouses.Fields().IndexOf(QStringLiteral("ID_"));
        const int name = m_storeHouses.Fields().IndexOf(QStringLiteral("NAME_"));
        for (int row = 0; id >= 0 && row < m_storeHouses.RecordCount(); ++row) {
            auto *item = new QListWidgetItem(m_storeHouses.RowValues(row).at(name).toString(), lvStoreHouses);
            item->setData(kIdRole, m_storeHouses.RowValues(row).at(id).toLongLong());
        }
        // Must follow the filling above: the new items have no check state yet and get their boxes
        // here.
        checkIds(lvStoreHouses, idsOf(m_storePermits, "STOREHOUSE_ID"));
    }
    for (const auto &permit : m_named) {
        const QSignalBlocker quiet(permit->check ? static_cast<QObject *>(permit->check) : permit->spin);
        permit->show(storedValue(QString::fromUtf8(permit->def->name)));
    }
}

// Sets the boxes of the tree alone; shops, store houses and named permits stay as they are, and
// nothing is sent until Save.
void TfmUserPermit::setAllKinds(bool granted)
{
    {
        const QSignalBlocker quiet(tvActions);
        for (int g = 0; g < tvActions->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tvActions->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i)
                for (int kind = 0; kind < kKindCount; ++kind)
                    if (group->child(i)->data(KindColumn(TqzPermitType(kind)), Qt::CheckStateRole).isValid())
                        group->child(i)->setCheckState(KindColumn(TqzPermitType(kind)),
                                                       granted ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Called by hand, since the blocked tree did not report the changes.
    markModified();
}

// Ignores changes that showPermits makes itself, so only edits by the user lead to the question
// about saving.
void TfmUserPermit::markModified()
{
    if (!m_showing)
        m_modified = true;
}

// Brings the id rows of a table in line with the ticked items by deleting and appending as few
// rows as needed. With rows 1, 1, 2 and ticks 1, 3 the first 1 stays, the second 1 and the 2 are
// deleted, and 3 is appended.
void TfmUserPermit::syncIdRows(TDADataTable &rows, const char *idField, QListWidget *list)
{
    QSet<qint64> wanted;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            wanted.insert(idOf(list->item(i)));
    const QString field = QLatin1String(idField);
    // The loop has no step of its own: a kept row is passed with Next, while Delete is relied on
    // to leave the cursor on the following row.
    for (rows.First(); !rows.Eof();) {
        const qint64 id = rows.FieldByName(field).AsLargeInt();
        // Removing the id both tests for it and uses it up, so a repeated row no longer finds it
        // and is deleted.
        if (wanted.remove(id))
            rows.Next();
        else
            rows.Delete();
    }
    // What is left was ticked but had no row yet.
    for (qint64 id : wanted) {
        rows.Append();
        rows.FieldByName(QStringLiteral("ID_")).SetValue(Framework()->GetId());
        rows.FieldByName(QStringLiteral("USER_ID")).SetValue(m_userId);
        rows.FieldByName(field).SetValue(id);
        rows.Post();
    }
}

// Sends the changes in several calls: the login mark, then the tables of functions and places,
// then the named permits one by one. True when all went through or no user is selected; on an
// error it tells the user and returns false, which callers take as a reason not to leave this
// user.
bool TfmUserPermit::Save()
{
    if (m_userId <= 0)
        return true;
    try {
        TqzClientUtils::BeginWait();
        // Ends the wait state on an exception too, and before the handler below runs, so the
        // message is not shown under it.
        const auto restore = qScopeGuard([] { TqzClientUtils::EndWait(); });
        // Whether he may log in.
        if (m_employees.Locate(QStringLiteral("ID_"), {m_userId})) {
            const int wanted = ckCanLogin->isChecked() ? 1 : 0;
            // Locate has moved the cursor to the user's row, so the fields read here are his. An
            // unchanged mark makes no edit and no call to the server.
            if (m_employees.FieldByName(QStringLiteral("CANLOGIN")).AsInteger() != wanted) {
                m_employees.Edit();
                m_employees.FieldByName(QStringLiteral("CANLOGIN")).SetValue(wanted);
                m_employees.Post();
                TDARemoteDataAdapter baseInfo(Framework()->GetROBaseInfoService());
                baseInfo.UpdateDataCall().SetMethodName(QStringLiteral("SaveEmployee"));
                baseInfo.UpdateDataCall().ParamByName(u"AId").SetValue(m_userId);
                baseInfo.SetDeltaParam(QStringLiteral("ADeltas"));
                baseInfo.ApplyUpdates({&m_employees});
            }
        }
        // The functions: the kinds shown take the boxes' states, kinds the
        // tree does not show keep theirs.
        for (int g = 0; g < tvActions->topLevelItemCount(); ++g) {
            QTreeWidgetItem *group = tvActions->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i) {
                QTreeWidgetItem *item = group->child(i);
                const qint64 actionId = item->data(0, kIdRole).toLongLong();
                // Two masks over the kinds: shown has the bits that have a box, granted those that
                // are ticked.
                qint64 shown = 0, granted = 0;
                for (int kind = 0; kind < kKindCount; ++kind) {
                    const int column = KindColumn(TqzPermitType(kind));
                    if (!item->data(column, Qt::CheckStateRole).isValid())
                        continue;
                    shown |= qint64(1) << kind;
                    if (item->checkState(column) == Qt::Checked)
                        granted |= qint64(1) << kind;
                }
                // With stored 11 (binary 1011), shown 3 (0011) and granted 2 (0010), 11 & ~3
                // leaves 8, and | 2 gives 10: the hidden bit 3 survives and bit 0 is taken away.
                const qint64 flags = (storedFlags(actionId) & ~shown) | granted;
                const bool found = m_permits.Locate(QStringLiteral("ACTIONID"), {actionId});
                // A row without any bit left is deleted, not kept with 0, as storedFlags reads a
                // missing row as 0 anyway.
                if (found && flags == 0) {
                    m_permits.Delete();
                } else if (found && m_permits.FieldByName(QStringLiteral("PERMITFLAGS")).AsLargeInt() != flags) {
                    m_permits.Edit();
                    m_permits.FieldByName(QStringLiteral("PERMITFLAGS")).SetValue(flags);
                    m_permits.Post();
                } else if (!found && flags != 0) {
                    // A row is added only when there is a right to store, so the many functions a
                    // user may not use take no rows.
                    m_permits.Append();
                    m_permits.FieldByName(QStringLiteral("ID_")).SetValue(Framework()->GetId());
                    m_permits.FieldByName(QStringLiteral("USER_ID")).SetValue(m_userId);
                    m_permits.FieldByName(QStringLiteral("ACTIONID")).SetValue(actionId);
                    m_permits.FieldByName(QStringLiteral("OWNER_TYPE")).SetValue(0);
                    m_permits.FieldByName(QStringLiteral("PERMITFLAGS")).SetValue(flags);
                    m_permits.Post();
                }
            }
        }
        syncIdRows(m_shopPermits, "SHOP_ID", lvShops);
        syncIdRows(m_storePermits, "STOREHOUSE_ID", lvStoreHouses);
        TDARemoteDataAdapter system(Framework()->GetROSystemService());
        // Sent after both syncIdRows calls, so their added and deleted rows go along with the
        // function flags in one update.
        system.ApplyUpdates({&m_permits, &m_shopPermits, &m_storePermits});
        // The named permits that changed.
        const auto service = systemService();
        // Compares with the text remembered when the permit was shown. A permit without a row that
        // is left at its default is therefore not sent, for example "0" for 可补单.
        for (const auto &permit : m_named)
            if (permit->text() != permit->shown)
                service->SetUserPermit(m_userId, QString::fromUtf8(permit->def->name), permit->text());
        // Reads the rows back, so that showPermits below remembers the new values; otherwise the
        // next save would send the same named permits again.
        loadPermits(m_userId);
    } catch (const std::exception &e) {
        TqzClientUtils::ShowTip(QStringLiteral("保存用户权限失败：") +
                                TqzClientUtils::GetErrorMessage(QString::fromUtf8(e.what())));
        // The editors and m_modified are left alone, so the user can correct something and save
        // again.
        return false;
    }
    // The list shows who may log in.
    for (int i = 0; i < lvUsers->count(); ++i)
        if (idOf(lvUsers->item(i)) == m_userId) {
            // The mark is removed before it is added, so saving twice does not write it twice.
            QString text = lvUsers->item(i)->text().remove(QStringLiteral(" 允许登录"));
            if (ckCanLogin->isChecked())
                text += QStringLiteral(" 允许登录");
            lvUsers->item(i)->setText(text);
        }
    // Fills the editors from the rows just read and clears m_modified through its guard.
    showPermits();
    return true;
}

// Stands in the way of closing: accept and reject both end in done, so the question about unsaved
// changes comes up here. Returning without calling the base keeps the window open; the answer "no"
// closes it and drops the edits.
void TfmUserPermit::done(int result)
{
    if (m_modified && m_userId > 0) {
        const TqzDialogResult answer = Choice(QStringLiteral("是否保存对当前用户权限的修改？"), windowTitle());
        if (answer == pdrCancel)
            return;
        if (answer == pdrYes && !Save())
            return;
    }
    TqzDialogActionForm::done(result);
}

// Runs the window until done lets it close. What was saved is on the server by then, since Save
// sends it at once and does not wait for the closing.
bool TfmUserPermit::Execute(QWidget *parent)
{
    TfmUserPermit dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
