/*
 * A manager is the QObject parent of both its bars and its items, so they live as long as it does,
 * while bars and drop-downs hold only guarded pointers to the items they show. A change to an
 * item's group flag or sub-items emits Changed, and a bar that has had the item added answers by
 * emptying its toolbar and filling it again from its links. Icons come from the manager's image
 * list by index and are set anew when that list is replaced. A list item keeps plain texts and
 * makes its menu entries each time the drop-down opens.
 */
#include "dxBar.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

TdxBarItem::TdxBarItem(TdxBarManager *manager) : QAction(manager) {}

// The cast is unchecked: an item must keep the manager it was made with as its parent.
TdxBarManager *TdxBarItem::BarManager() const
{
    return static_cast<TdxBarManager *>(parent());
}

void TdxBarItem::SetHint(const QString &hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

// The index is kept even when the manager has no such image yet, which gives an empty icon;
// SetImages looks it up again later.
void TdxBarItem::SetImageIndex(int index)
{
    m_imageIndex = index;
    setIcon(BarManager()->Image(index));
}

// The separator is a toolbar action of its own, not part of the item, so the bars must rebuild to
// show the change.
void TdxBarItem::SetBeginGroup(bool on)
{
    if (m_beginGroup == on)
        return;
    m_beginGroup = on;
    emit Changed();
}

void TdxBarItem::AddSubItem(TdxBarItem *item)
{
    m_subItems << item;
    rebuildMenu();
}

void TdxBarItem::ClearSubItems()
{
    m_subItems.clear();
    rebuildMenu();
}

// The drop-down shows the sub-items that are still there, a separator before
// each that begins a group.
void TdxBarItem::rebuildMenu()
{
    if (!m_menu)
        m_menu = new QMenu();
    m_menu->clear();
    for (const QPointer<TdxBarItem> &item : m_subItems) {
        if (!item)
            continue;
        if (item->BeginGroup() && !m_menu->isEmpty())
            m_menu->addSeparator();
        m_menu->addAction(item);
    }
    // Without sub-items the menu is taken off, so that the bar shows a plain button. Changed
    // follows setMenu because the bars choose the button's popup mode by whether a menu is set.
    setMenu(m_subItems.isEmpty() ? nullptr : m_menu);
    emit Changed();
}

TdxBarListItem::TdxBarListItem(TdxBarManager *manager) : TdxBarItem(manager), m_list(new QMenu())
{
    // The texts are put into the drop-down when it opens, so that long
    // lists change cheaply.
    QObject::connect(m_list, &QMenu::aboutToShow, this, &TdxBarListItem::fillMenu);
    setMenu(m_list);
}

// The menu was made without a parent, so the item has to free it.
TdxBarListItem::~TdxBarListItem()
{
    delete m_list;
}

void TdxBarListItem::AddItem(const QString &text)
{
    m_items << text;
}

void TdxBarListItem::DeleteItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    // Keeps the current index inside the shorter list: with three texts and index 2 current,
    // deleting index 2 leaves two texts and makes index 1 current. An emptied list gives -1.
    if (m_itemIndex >= m_items.size())
        m_itemIndex = int(m_items.size()) - 1;
}

void TdxBarListItem::ClearItems()
{
    m_items.clear();
    m_itemIndex = -1;
}

void TdxBarListItem::SetItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < m_items.size() ? index : -1;
}

// The index is set first so that OnClick can read ItemIndex and CurrentText. An index out of range
// still runs OnClick, with no text current.
void TdxBarListItem::Click(int index)
{
    SetItemIndex(index);
    if (OnClick)
        OnClick(this);
}

void TdxBarListItem::fillMenu()
{
    m_list->clear();
    for (int i = 0; i < m_items.size(); ++i) {
        QAction *entry = m_list->addAction(m_items.at(i));
        entry->setCheckable(true);
        entry->setChecked(i == m_itemIndex);
        // An entry may capture its index because the entries are made afresh at each opening.
        QObject::connect(entry, &QAction::triggered, this, [this, i] { Click(i); });
    }
}

TdxBar::TdxBar(TdxBarManager *manager, const QString &name, QToolBar *control)
    : QObject(manager), m_control(control)
{
    setObjectName(name);
}

QString TdxBar::Caption() const
{
    return m_control ? m_control->windowTitle() : QString();
}

void TdxBar::SetVisible(bool visible)
{
    if (m_control)
        m_control->setVisible(visible);
}

bool TdxBar::Visible() const
{
    // isHidden() does not depend on the window being on screen, so a bar shown in a window that is
    // not open yet counts as visible.
    return m_control && !m_control->isHidden();
}

// An item to insert before that is not on this bar puts the new one at the end. The unique
// connection keeps a repeated add from causing two rebuilds per change.
void TdxBar::AddItem(TdxBarItem *item, TdxBarItem *before)
{
    const qsizetype at = before ? m_items.indexOf(before) : -1;
    if (at >= 0)
        m_items.insert(at, item);
    else
        m_items << item;
    connect(item, &TdxBarItem::Changed, this, &TdxBar::rebuild, Qt::UniqueConnection);
    rebuild();
}

// With three items, position 1 inserts before the second, while position 5 yields a null pointer
// and so appends, as a negative position does.
void TdxBar::InsertItem(int position, TdxBarItem *item)
{
    AddItem(item, position >= 0 ? m_items.value(position).data() : nullptr);
}

void TdxBar::RemoveItem(TdxBarItem *item)
{
    m_items.removeAll(item);
    rebuild();
}

void TdxBar::rebuild()
{
    if (!m_control)
        return;
    m_control->clear();
    for (const QPointer<TdxBarItem> &item : m_items) {
        if (!item)
            continue;
        if (item->BeginGroup() && !m_control->actions().isEmpty())
            m_control->addSeparator();
        m_control->addAction(item);
        if (item->menu()) {
            // The toolbar makes a button for the action when it is added, so the popup mode has to
            // be set again after each rebuild.
            if (auto *button = qobject_cast<QToolButton *>(m_control->widgetForAction(item)))
                button->setPopupMode(item->DropDownButton ? QToolButton::MenuButtonPopup
                                                          : QToolButton::InstantPopup);
        }
    }
}

TdxBarManager::TdxBarManager(QObject *owner) : QObject(owner) {}

TdxBar *TdxBarManager::AddBar(const QString &name, QMainWindow *window)
{
    auto *toolBar = new QToolBar(name, window);
    toolBar->setObjectName(name);
    if (window)
        window->addToolBar(toolBar);
    return new TdxBar(this, name, toolBar);
}

TdxBar *TdxBarManager::BarByName(const QString &name) const
{
    return cxChildByName<TdxBar>(this, name);
}

QList<TdxBar *> TdxBarManager::Bars() const
{
    return findChildren<TdxBar *>(QString(), Qt::FindDirectChildrenOnly);
}

namespace {

template <class T>
T *newNamedItem(TdxBarManager *manager, const QString &name, const QString &caption)
{
    auto *item = new T(manager);
    item->setObjectName(name);
    item->SetCaption(caption);
    return item;
}

} // namespace

TdxBarItem *TdxBarManager::AddItem(const QString &name, const QString &caption)
{
    return newNamedItem<TdxBarItem>(this, name, caption);
}

TdxBarSubItem *TdxBarManager::AddSubItem(const QString &name, const QString &caption)
{
    return newNamedItem<TdxBarSubItem>(this, name, caption);
}

TdxBarListItem *TdxBarManager::AddListItem(const QString &name, const QString &caption)
{
    return newNamedItem<TdxBarListItem>(this, name, caption);
}

TdxBarItem *TdxBarManager::ItemByName(const QString &name) const
{
    return cxChildByName<TdxBarItem>(this, name);
}

void TdxBarManager::SetImages(const QList<QIcon> &images)
{
    m_images = images;
    for (TdxBarItem *item : findChildren<TdxBarItem *>(QString(), Qt::FindDirectChildrenOnly))
        item->setIcon(Image(item->ImageIndex()));
}

// Calls nest, and only the outermost pair switches painting: after two BeginUpdate calls the first
// EndUpdate leaves the count at 1 and the bars still frozen.
void TdxBarManager::BeginUpdate()
{
    if (m_updates++ > 0)
        return;
    for (TdxBar *bar : Bars()) {
        if (bar->Control())
            bar->Control()->setUpdatesEnabled(false);
    }
}

void TdxBarManager::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (m_updates == 0 || --m_updates > 0)
        return;
    for (TdxBar *bar : Bars()) {
        if (bar->Control()) {
            bar->Control()->setUpdatesEnabled(true);
            bar->Control()->update();
        }
    }
}
