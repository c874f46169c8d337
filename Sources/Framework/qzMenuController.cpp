/*
 * Builds the main menu from XML menu data, binds the tool bar's existing buttons to actions, and
 * keeps items enabled and visible as their action classes say. BuildUI reads the menus first,
 * because the tool bar looks up tags and display names that the menu pass stored, and sets states
 * last. Maps from tag, action class and action id lead back to actions and items. A click on a
 * bound item goes by action name to the action controller. The single process-wide controller
 * follows the framework's current bar manager.
 */
#include "qzMenuController.h"

#include "qzActionController.h"
#include "qzActions.h"
#include "qzClientClasses.h"
#include "qzClientUtils.h"
#include "qzExceptions.h"
#include "qzFramework.h"

#include "dxBar.h"

#include <QtCore/QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcMenus, "qz.client")

TqzMenuController *processMenus = nullptr;

// A number attribute; the default when missing or not a number.
int intAttribute(const QDomElement &node, const QString &name, int fallback)
{
    // Blanks around the number are accepted: " 12 " gives 12, while "12px" or a missing attribute
    // gives the fallback.
    bool ok = false;
    const int value = node.attribute(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool hasChildElements(const QDomElement &node)
{
    return !node.firstChildElement().isNull();
}

// Deletes a generated item with everything below it.
void deleteItemTree(TdxBarItem *item)
{
    // Children go before their parent. The guarded pointers let entries that are already deleted
    // be skipped.
    for (const QPointer<TdxBarItem> &child : item->SubItems())
        if (child)
            deleteItemTree(child);
    delete item;
}

// Holds bar updates back for a scope and releases them on each way out, also when reading the menu
// data throws. Locks nest: BuildUI holds one while UpdateUIStatus and UpdateSubItemStatus take
// their own.
class BarsLock
{
public:
    explicit BarsLock(TdxBarManager *bars) : m_bars(bars) { TqzClientUtils::LockBarUpdate(m_bars); }
    ~BarsLock() { TqzClientUtils::UnlockBarUpdate(m_bars); }
    BarsLock(const BarsLock &) = delete;
    BarsLock &operator=(const BarsLock &) = delete;

private:
    TdxBarManager *m_bars;
};

} // namespace

TqzMenuController::TqzMenuController(TdxBarManager *barManager) : m_barManager(barManager) {}

TqzMenuController *TqzMenuController::GetInstance()
{
    TqzFramework *framework = Framework();
    TdxBarManager *bars = framework ? framework->GetBarManager() : nullptr;
    if (!processMenus)
        processMenus = new TqzMenuController(bars);
    // The maps point to items of the old manager, so they are emptied rather than carried over.
    // Nothing is built here; the new window's menus need a BuildUI call.
    if (processMenus->m_barManager != bars) {
        // Another main window: what was built belongs to the old one.
        processMenus->m_barManager = bars;
        processMenus->m_tagActions.clear();
        processMenus->m_toolbarItems.clear();
        processMenus->m_classItems.clear();
    }
    return processMenus;
}

// Does not create the controller, so a status change that comes before any menus exist does
// nothing.
void TqzMenuController::UpdateBuiltMenus(const QString &actionName)
{
    if (processMenus && processMenus->m_barManager)
        processMenus->UpdateUIStatus(actionName);
}

TdxBar *TqzMenuController::mainMenu() const
{
    return m_barManager ? m_barManager->BarByName(QStringLiteral("barMainMenu")) : nullptr;
}

TdxBar *TqzMenuController::toolBar() const
{
    return m_barManager ? m_barManager->BarByName(QStringLiteral("barToolBar")) : nullptr;
}

void TqzMenuController::BuildUI()
{
    if (!m_barManager)
        return;
    BarsLock lock(m_barManager);
    // The order counts: CreateMenu fills the tag map and the descriptors' display names and
    // images, which CreateToolBar reads, and the states can be set only once both item maps are
    // filled.
    CreateMenu();
    CreateToolBar();
    UpdateUIStatus(QString());
}

// The data is read before anything is taken down, so that data which does
// not read leaves the menus as they were.
void TqzMenuController::CreateMenu()
{
    LoadMenuData();
    Clear();
    TdxBar *bar = mainMenu();
    if (!bar)
        return;
    // Starts at 1, so the bar's first item keeps place 0: three top-level elements take places 1,
    // 2 and 3. UpdateSubItemStatus skips place 0 in the same way.
    int position = 1;
    for (QDomElement node = m_menuDocument.documentElement().firstChildElement(); !node.isNull();
         node = node.nextSiblingElement()) {
        TdxBarSubItem *menu = m_barManager->AddSubItem(QString(), node.attribute(QStringLiteral("DisplayName")));
        bar->InsertItem(position++, menu);
        CreateMenuItem(node, menu);
    }
}

void TqzMenuController::CreateMenuItem(const QDomElement &node, TdxBarSubItem *parent, int depth)
{
    IqzActionRepository *repository = ActionRepository();
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Having child elements is what makes an element a submenu. One without children is taken
        // as an action, and is left out when its "ActionName" is not known to the repository.
        if (hasChildElements(child)) {
            // Bounds the recursion: a submenu that would go past the limit is dropped with
            // everything below it, while its siblings are still read.
            if (depth >= MaxDepth) {
                qCWarning(lcMenus) << "menus nested deeper than" << MaxDepth << "levels are left out below"
                                   << parent->Caption();
                continue;
            }
            TdxBarSubItem *subMenu =
                m_barManager->AddSubItem(QString(), child.attribute(QStringLiteral("DisplayName")));
            // Submenus start a group unless "BeginGroup" is "0"; buttons below start one only when
            // the attribute is present and not "0".
            subMenu->SetBeginGroup(child.attribute(QStringLiteral("BeginGroup"), QStringLiteral("1")) !=
                                   QStringLiteral("0"));
            parent->AddSubItem(subMenu);
            CreateMenuItem(child, subMenu, depth + 1);
            continue;
        }
        TqzActionDescriptor *descriptor =
            repository->GetActionProperties(child.attribute(QStringLiteral("ActionName")));
        if (!descriptor)
            continue;
        // These write into the repository's own descriptor, not a copy, and CreateToolBar later
        // reads DisplayName and BigImageIndex from it. When an action stands in the menu data
        // twice, the later element's values remain.
        descriptor->DisplayName = child.attribute(QStringLiteral("DisplayName"));
        descriptor->BeginGroup = child.attribute(QStringLiteral("BeginGroup"), QStringLiteral("0")) != QStringLiteral("0");
        descriptor->ImageIndex = intAttribute(child, QStringLiteral("ImageIndex"), -1);
        descriptor->BigImageIndex = intAttribute(child, QStringLiteral("BigImageIndex"), -1);
        TdxBarItem *button = m_barManager->AddItem(QString(), descriptor->DisplayName);
        button->Tag = intAttribute(child, QStringLiteral("NodeId"), 0);
        button->SetImageIndex(descriptor->ImageIndex);
        button->SetBeginGroup(descriptor->BeginGroup);
        // The item runs its own action: items without a "NodeId" share the
        // tag 0.
        QObject::connect(button, &QAction::triggered, button,
                         [this, button, name = descriptor->Name] { DoBarItemClicked(button, name); });
        parent->AddSubItem(button);
        // One entry per tag and per class: a later item with the same tag or action class replaces
        // the earlier one in the map.
        m_tagActions[button->Tag] = descriptor->Name;
        if (descriptor->ActionClass)
            m_classItems[descriptor->ActionClass] = button;
    }
}

void TqzMenuController::CreateToolBar()
{
    m_toolbarItems.clear();
    TdxBar *bar = toolBar();
    if (!bar)
        return;
    IqzActionRepository *repository = ActionRepository();
    for (const QPointer<TdxBarItem> &item : bar->ItemLinks()) {
        // Left alone are empty links, items tagged 1 and items that already have an action of
        // their own.
        if (!item || item->Tag == 1 || item->Action)
            continue;
        // A button found once keeps its action over later builds, as its
        // caption may have become the action's display name.
        QString name = item->property("qzActionName").toString();
        // On the first build the action's name is read from the hint for tag 2, otherwise from the
        // caption, with the hint tried as a second choice below. The tag is overwritten further
        // down, which is another reason to keep the name in a property.
        if (name.isEmpty())
            name = item->Tag == 2 ? item->Hint() : item->Caption();
        TqzActionDescriptor *descriptor = repository->GetActionProperties(name);
        if (!descriptor) {
            name = item->Hint();
            descriptor = repository->GetActionProperties(name);
        }
        if (!descriptor) {
            // Only hidden, not removed, so a later build in which the action is known can show the
            // button again.
            item->SetVisibleAlways(false);
            continue;
        }
        item->setProperty("qzActionName", descriptor->Name);
        item->Tag = GetTagByActionName(name);
        // Tag 0 here means that no menu item with a tag of its own carries this action. The
        // caption is then set from the descriptor, or from the action's name when there is no
        // display name.
        if (item->Tag == 0)
            item->SetCaption(descriptor->DisplayName.isEmpty() ? descriptor->Name : descriptor->DisplayName);
        item->AutoGrayScale = false;
        item->LargeImageIndex = descriptor->BigImageIndex;
        item->SetVisibleAlways(true);
        TdxBarItem *button = item;
        // The buttons outlive a build, unlike the menu items. Without this, a click after the
        // second build would run the action twice.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        // A button runs the action it is bound to, whether or not a menu
        // holds that action too.
        QObject::connect(button, &QAction::triggered, button,
                         [this, button, name = descriptor->Name] { DoBarItemClicked(button, name); });
        // Keyed by the action's id as text, so id 42 is stored under "42"; UpdateUIStatus turns it
        // back into a number.
        m_toolbarItems[QString::number(descriptor->Id)] = button;
    }
}

void TqzMenuController::Clear()
{
    m_tagActions.clear();
    if (TdxBar *bar = mainMenu()) {
        // A copy of the links, so removing items from the bar does not disturb the loop.
        const QList<QPointer<TdxBarItem>> links = bar->ItemLinks();
        for (qsizetype i = links.size() - 1; i >= 0; --i) {
            auto *menu = qobject_cast<TdxBarSubItem *>(links.at(i).data());
            // Only submenus with tag 0 are taken down; one with another tag, and plain items, stay
            // on the bar.
            if (!menu || menu->Tag != 0)
                continue;
            bar->RemoveItem(menu);
            deleteItemTree(menu);
        }
    }
    // Emptied together with the items it pointed to. The tool bar's map is left to CreateToolBar,
    // since its buttons are not deleted.
    m_classItems.clear();
}

void TqzMenuController::LoadMenuData()
{
    const QString text = TqzClientConfig::GetInstance()->GetMenuData();
    QDomDocument document;
    // Blank menu data is no error: the document stays empty and CreateMenu then adds no menus.
    if (!text.trimmed().isEmpty()) {
        QString error;
        int line = 0;
        if (!document.setContent(text, &error, &line))
            throw EqzError(QStringLiteral("菜单数据格式错误：第%1行：%2").arg(line).arg(error));
    }
    // Reached only when the text parsed, so after an error the earlier document is still held.
    m_menuDocument = document;
}

void TqzMenuController::applyStatus(const TqzActionClass &actionClass, TdxBarItem *item)
{
    // An item whose class has no status function keeps the state it has.
    if (!item || !actionClass.UpdateActionUIStatus)
        return;
    // Starting values for the status function: what it does not change leaves the item enabled and
    // visible.
    bool enabled = true, visible = true, needBusinessOpened = false;
    actionClass.UpdateActionUIStatus(actionClass, enabled, visible, needBusinessOpened);
    item->setEnabled(enabled);
    item->SetVisibleAlways(visible);
}

// With a name, only that action's menu item and button are asked for their state; with an empty
// name, all items in both maps are. Either way the submenus follow, as their visibility depends on
// what they hold.
void TqzMenuController::UpdateUIStatus(const QString &actionName)
{
    if (!m_barManager)
        return;
    IqzActionRepository *repository = ActionRepository();
    if (!actionName.isEmpty()) {
        TqzActionDescriptor *descriptor = repository->GetActionProperties(actionName);
        if (!descriptor || !descriptor->ActionClass)
            return;
        const auto menuItem = m_classItems.find(descriptor->ActionClass);
        const auto button = m_toolbarItems.find(QString::number(descriptor->Id));
        // An action shown nowhere ends here, which spares the walk over all submenus.
        if (menuItem == m_classItems.end() && button == m_toolbarItems.end())
            return;
        if (menuItem != m_classItems.end())
            applyStatus(*descriptor->ActionClass, menuItem->second);
        if (button != m_toolbarItems.end())
            applyStatus(*descriptor->ActionClass, button->second);
        UpdateSubItemStatus();
        return;
    }
    {
        BarsLock lock(m_barManager);
        // Dereferences the class pointers kept as keys, so each class in the map must still exist;
        // RemoveAction takes one out.
        for (const auto &[actionClass, item] : m_classItems)
            applyStatus(*actionClass, item);
        // Every bound button, those of actions on no menu too.
        for (const auto &[id, button] : m_toolbarItems) {
            const TqzActionDescriptor *descriptor = repository->GetActionProperties(id.toLongLong(), false);
            if (descriptor && descriptor->ActionClass)
                applyStatus(*descriptor->ActionClass, button);
        }
    }
    UpdateSubItemStatus();
}

// Works from the bottom up: a submenu is shown when at least one item at any depth below it is
// visible. An empty one is hidden.
bool TqzMenuController::showSubItem(TdxBarSubItem *subItem)
{
    bool any = false;
    for (const QPointer<TdxBarItem> &child : subItem->SubItems()) {
        if (!child)
            continue;
        if (auto *nested = qobject_cast<TdxBarSubItem *>(child.data()))
            any = showSubItem(nested) || any;
        else
            any = any || child->VisibleAlways();
    }
    subItem->SetVisibleAlways(any);
    return any;
}

void TqzMenuController::UpdateSubItemStatus()
{
    TdxBar *bar = mainMenu();
    if (!bar)
        return;
    BarsLock lock(m_barManager);
    const QList<QPointer<TdxBarItem>> links = bar->ItemLinks();
    // Starts after the first link, the place CreateMenu leaves free, so that item's visibility is
    // not touched.
    for (qsizetype i = 1; i < links.size(); ++i)
        if (auto *menu = qobject_cast<TdxBarSubItem *>(links.at(i).data()))
            showSubItem(menu);
}

QString TqzMenuController::GetActionNameByTag(int tag) const
{
    const auto found = m_tagActions.find(tag);
    return found == m_tagActions.end() ? QString() : found->second;
}

// Ignores letter case. The result 0 can mean either that the action is on no menu or that its item
// has no "NodeId".
int TqzMenuController::GetTagByActionName(const QString &actionName) const
{
    for (const auto &[tag, name] : m_tagActions)
        if (name.compare(actionName, Qt::CaseInsensitive) == 0)
            return tag;
    return 0;
}

TdxBarItem *TqzMenuController::GetUIItem(const TqzActionClass &actionClass) const
{
    const auto found = m_classItems.find(&actionClass);
    // Gives nullptr also when the item was deleted meanwhile, as the map holds a guarded pointer.
    return found == m_classItems.end() ? nullptr : found->second.data();
}

// Takes the class out of full status updates, which would otherwise go on using its address. The
// menu item itself stays on the bar and still runs its action.
void TqzMenuController::RemoveAction(const TqzActionClass &actionClass)
{
    m_classItems.erase(&actionClass);
}

// Finds the action by the sender's tag, unlike the connections made while building, which carry
// the name. For items sharing tag 0 that is the action read last.
void TqzMenuController::OnMenuItemClicked(TdxBarItem *sender)
{
    DoBarItemClicked(sender, GetActionNameByTag(sender->Tag));
}

void TqzMenuController::OnToolbarItemClicked(TdxBarItem *sender)
{
    DoBarItemClicked(sender, GetActionNameByTag(sender->Tag));
}

void TqzMenuController::DoBarItemClicked(TdxBarItem *, const QString &actionName)
{
    // Menu items and tool bar buttons both end here, so a click runs an action the same way from
    // either.
    TqzActionController::ExecuteFromEvent(actionName);
}

TqzMenuController *MenuController()
{
    return TqzMenuController::GetInstance();
}
