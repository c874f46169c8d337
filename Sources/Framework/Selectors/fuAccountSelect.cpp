/*
 * Lets the user pick one account from a tree, or picks it without showing the dialog when the
 * search text fits exactly one selectable account. GetSelectedId is the entry: it sets the
 * options, calls TestFuzzyQuery, which also loads the accounts, and opens the dialog only if that
 * settles nothing. Tree and cdsAccount must stay on the same account, because the selection rules
 * start from the tree's current node while GetResultId reads the table's current row. Double click
 * and Enter accept through actOk.
 */
#include "fuAccountSelect.h"

#include "qzActionPermit.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"

#include "qzExceptions.h"

#include "DADataSource.h"
#include "DADataTable.h"
#include "DARemoteDataAdapter.h"
#include "cxEditRepository.h"
#include "cxFormatFloat.h"
#include "cxTreeList.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kMustAddSubAccount =
    QStringLiteral("对不起，只能选择此科目下的子科目，如没有请在基本信息的会计科目里添加！");
const QString kHasSubAccounts = QStringLiteral("所选科目包含有子科目，不能选择!");
const QString kAccountsFunction = QStringLiteral("会计科目");

// The first is for an account that some row names as its parent, the second for the rest.
constexpr int kImageParent = 22;
constexpr int kImageLeaf = 66;

QPushButton *buttonFor(QAction *action, QWidget *parent)
{
    auto *button = new QPushButton(action->text(), parent);
    // Swaps the prefix, so actOk yields btnOk; action names need a prefix of exactly three
    // letters.
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    // Enter presses an auto-default button in a QDialog, but tlAccountKeyDown gives that key its
    // own meaning.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

TfmAccountSelect::TfmAccountSelect(QWidget *parent)
    : QDialog(parent), cdsAccount(std::make_unique<TDADataTable>(QStringLiteral("Account"))),
      dsAccount(std::make_unique<TDADataSource>(cdsAccount.get()))
{
    setObjectName(QStringLiteral("fmAccountSelect"));
    setWindowTitle(QStringLiteral("会计科目选择"));
    resize(560, 460);

    tlAccount = new TcxDBTreeList(this);
    tlAccount->setObjectName(QStringLiteral("tlAccount"));
    tlAccount->DataSet = cdsAccount.get();
    tlAccount->KeyField = QStringLiteral("Id_");
    tlAccount->ParentField = QStringLiteral("Parent_Id");
    tlAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Balances show as money for those who may run the chart of accounts,
    // as "***" for everyone else.
    const bool showAmounts = PermitController()->CanDoAction(kAccountsFunction);
    TcxEditRepositorySpinItem *money = showAmounts ? Framework()->GetEditStyle(QStringLiteral("StyleMoney")) : nullptr;
    const QString format = money ? money->DisplayFormat : QStringLiteral("0.00");
    // Without the permission even a null balance reads "***". With it, a null stays blank instead
    // of becoming 0.00.
    const auto amount = [showAmounts, format](const QVariant &value) {
        if (!showAmounts)
            return QStringLiteral("***");
        return value.isNull() ? QString() : cxFormatFloat(format, value.toDouble());
    };
    tlAccount->Columns = {
        {QStringLiteral("NAME_"), QStringLiteral("科目名称"), nullptr},
        {QStringLiteral("CODE_"), QStringLiteral("科目编码"), nullptr},
        {QStringLiteral("PY_"), QStringLiteral("拼音编码"), nullptr},
        {QStringLiteral("INIREMAIN"), QStringLiteral("期初余额"), amount},
        {QStringLiteral("TOTALREMAIN"), QStringLiteral("余  额"), amount},
    };
    // Scans the table until a row names this key as its parent, so each call can cost a pass over
    // all rows. Without a Parent_Id field the leaf image stays.
    tlAccount->OnGetNodeImageIndex = [this](const QVariant &key, int &index) {
        index = kImageLeaf;
        const int parent = cdsAccount->Fields().IndexOf(QStringLiteral("Parent_Id"));
        for (int row = 0; parent >= 0 && row < cdsAccount->RecordCount(); ++row) {
            if (cdsAccount->RowValues(row).at(parent).toString() == key.toString()) {
                index = kImageParent;
                return;
            }
        }
    };
    connect(tlAccount, &QTreeWidget::itemDoubleClicked, this, [this] { tlAccountDblClick(); });
    // Keeps the table on the chosen node, which GetResultId relies on. The item is null when the
    // tree has no current node any more.
    connect(tlAccount, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            cdsAccount->Locate(QStringLiteral("Id_"), {current->data(0, Qt::UserRole)});
    });
    tlAccount->installEventFilter(this);

    const auto action = [this](const char *name, const QString &caption) {
        auto *made = new QAction(caption, this);
        made->setObjectName(QLatin1StringView(name));
        return made;
    };
    actOk = action("actOk", QStringLiteral("确 定[&Y]"));
    actExit = action("actExit", QStringLiteral("退 出[&X]"));
    actExpand = action("actExpand", QStringLiteral("展 开[&E]"));
    actCollaps = action("actCollaps", QStringLiteral("折 叠[&C]"));
    actEditBaseInfo = action("actEditBaseInfo", QStringLiteral("进入编辑[&N] "));
    connect(actOk, &QAction::triggered, this, &TfmAccountSelect::actOkExecute);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actExpand, &QAction::triggered, tlAccount, &TcxDBTreeList::FullExpand);
    connect(actCollaps, &QAction::triggered, tlAccount, &TcxDBTreeList::FullCollapse);
    connect(actEditBaseInfo, &QAction::triggered, this, &TfmAccountSelect::actEditBaseInfoExecute);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tlAccount, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(buttonFor(actExpand, this));
    buttons->addWidget(buttonFor(actCollaps, this));
    buttons->addWidget(buttonFor(actEditBaseInfo, this));
    buttons->addStretch(1);
    buttons->addWidget(buttonFor(actOk, this));
    buttons->addWidget(buttonFor(actExit, this));
    layout->addLayout(buttons);
}

TfmAccountSelect::~TfmAccountSelect()
{
    // The tree is a child widget, deleted by the base class destructor after cdsAccount is gone,
    // so it must let go of the table here.
    tlAccount->DataSet = nullptr;
}

// The whole code is compared, so 1001 is refused but 100101 is not.
bool TfmAccountSelect::IsAccountMustAdded(const QString &code)
{
    static const QStringList codes = {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1501"),
                                      QStringLiteral("5104"), QStringLiteral("5506")};
    return codes.contains(code);
}

// True when the text occurs in one of the three columns, in either letter case: "ca" finds "Cash".
// A column missing from the table is passed over.
bool TfmAccountSelect::cdsAccountFilterRecord(int row) const
{
    if (FilterText.isEmpty())
        return true;
    const QString wanted = FilterText.toUpper();
    const QList<QVariant> &values = cdsAccount->RowValues(row);
    for (const char *name : {"NAME_", "CODE_", "PY_"}) {
        const int field = cdsAccount->Fields().IndexOf(QLatin1StringView(name));
        if (field >= 0 && values.at(field).toString().toUpper().contains(wanted))
            return true;
    }
    return false;
}

// A quick match is refused, as OK refuses it, for an account with
// sub-accounts and for the accounts that take only sub-accounts: the
// dialog then opens on it.
bool TfmAccountSelect::TestFuzzyQuery(const QString &text)
{
    // The accounts are fetched even for an empty text, because the dialog shown afterwards uses
    // the same table.
    TDARemoteDataAdapter adapter(Framework()->GetROBaseInfoService());
    adapter.GetDataCall().SetMethodName(QStringLiteral("GetChildAccountsByParentCodeList"));
    adapter.GetDataCall().ParamByName(u"AParentCodeList").SetValue(ParentCodeList);
    adapter.GetDataCall().ParamByName(u"AHistoryId").SetValue(qint64(0));
    adapter.GetDataCall().ParamByName(u"AShopId").SetValue(ClientConfig()->ShopId);
    adapter.Fill({cdsAccount.get()});
    tlAccount->Refresh();
    tlAccount->FullCollapse();

    bool chosen = false;
    FilterText = text;
    if (!text.isEmpty() && !cdsAccount->IsEmpty()) {
        int matches = 0;
        int match = -1;
        for (int row = 0; row < cdsAccount->RecordCount(); ++row) {
            if (cdsAccountFilterRecord(row)) {
                ++matches;
                match = row;
            }
        }
        // With no match or several, nothing is focused and the user chooses in the dialog.
        if (matches == 1) {
            const int id = cdsAccount->Fields().IndexOf(QStringLiteral("Id_"));
            focusAccount(id < 0 ? 0 : cdsAccount->RowValues(match).at(id).toLongLong());
            // Evaluated after focusAccount, since both checks read the tree's current node.
            // Sub-accounts rule a match out here even when OnlyLeaf is false; the dialog then
            // opens on that account and OK decides.
            chosen = !focusedHasChildren() && !IsAccountMustAdded(focusedCode());
        }
    }
    FilterText.clear();
    return chosen;
}

void TfmAccountSelect::focusAccount(qint64 id)
{
    // Selecting the node also does this through currentItemChanged, but that signal does not come
    // if the node is already current.
    cdsAccount->Locate(QStringLiteral("Id_"), {id});
    if (QTreeWidgetItem *node = tlAccount->NodeByKey(id)) {
        // TestFuzzyQuery has just collapsed the tree, so the ancestors are opened to bring the
        // node into view.
        for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
            up->setExpanded(true);
        tlAccount->setCurrentItem(node);
    }
}

// Reads the table's row, not the tree's node; 0 stands for an empty table.
qint64 TfmAccountSelect::GetResultId() const
{
    if (cdsAccount->IsEmpty())
        return 0;
    return cdsAccount->FieldByName(QStringLiteral("ID_")).Value().toLongLong();
}

// Searches the rows by key and leaves the table's cursor alone. The result is empty without a
// current node, and IsAccountMustAdded then answers false.
QString TfmAccountSelect::focusedCode() const
{
    QTreeWidgetItem *node = tlAccount->currentItem();
    if (!node)
        return QString();
    const int code = cdsAccount->Fields().IndexOf(QStringLiteral("CODE_"));
    const int id = cdsAccount->Fields().IndexOf(QStringLiteral("Id_"));
    const QString key = node->data(0, Qt::UserRole).toString();
    for (int row = 0; code >= 0 && id >= 0 && row < cdsAccount->RecordCount(); ++row) {
        if (cdsAccount->RowValues(row).at(id).toString() == key)
            return cdsAccount->RowValues(row).at(code).toString();
    }
    return QString();
}

bool TfmAccountSelect::focusedHasChildren() const
{
    QTreeWidgetItem *node = tlAccount->currentItem();
    return node && node->childCount() > 0;
}

// Each refusal with a current node shows its reason and leaves the dialog open. The sub-account
// check depends on OnlyLeaf; the list of codes applies either way.
void TfmAccountSelect::actOkExecute()
{
    if (!tlAccount->currentItem())
        return;
    if (OnlyLeaf && focusedHasChildren()) {
        ShowTip(kHasSubAccounts);
        return;
    }
    if (IsAccountMustAdded(focusedCode())) {
        ShowTip(kMustAddSubAccount);
        return;
    }
    accept();
}

// Tests the rules of actOkExecute beforehand, so a refused double click shows no tip.
void TfmAccountSelect::tlAccountDblClick()
{
    if (OnlyLeaf && focusedHasChildren())
        return;
    if (!IsAccountMustAdded(focusedCode()))
        actOk->trigger();
}

// True means the key is used up and the tree does not get it, even when there was nothing to do.
bool TfmAccountSelect::tlAccountKeyDown(int key)
{
    QTreeWidgetItem *node = tlAccount->currentItem();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OnlyLeaf && focusedHasChildren())
            node->setExpanded(true);
        else
            tlAccountDblClick();
        return true;
    case Qt::Key_Right:
        if (node)
            node->setExpanded(true);
        return true;
    case Qt::Key_Left:
        // Left closes the level the node belongs to, not the node's own children; on a top-level
        // account it does nothing.
        if (node && node->parent())
            node->parent()->setExpanded(false);
        return true;
    default:
        return false;
    }
}

void TfmAccountSelect::actEditBaseInfoExecute()
{
    // Closing comes first, so the dialog is out of sight while the account function runs and
    // GetSelectedId returns -1 afterwards.
    reject();
    hide();
    if (FrameworkHooks().ExecuteAction)
        FrameworkHooks().ExecuteAction(kAccountsFunction);
}

bool TfmAccountSelect::eventFilter(QObject *watched, QEvent *event)
{
    // The type test must precede the cast, as only a key event may be read as a QKeyEvent.
    if (watched == tlAccount && event->type() == QEvent::KeyPress && tlAccountKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Returns the account's id, or -1 when the user leaves without choosing. TestFuzzyQuery must come
// before exec(), as it fills the tree.
qint64 GetSelectedId(const QString &parentCodeList, bool onlyLeaf, const QString &text)
{
    TfmAccountSelect dialog;
    dialog.ParentCodeList = parentCodeList;
    dialog.OnlyLeaf = onlyLeaf;
    if (dialog.TestFuzzyQuery(text))
        return dialog.GetResultId();
    if (dialog.exec() == QDialog::Accepted)
        return dialog.GetResultId();
    return -1;
}
