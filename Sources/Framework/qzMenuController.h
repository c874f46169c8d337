#pragma once
// The main window's menus, built from the menu data the server keeps
// (IqzFrameworkService.GetMenuData), and its toolbar bound to actions; the
// enabled and visible state of every item follows what its action allows
// the user. A click runs the action through the action controller.
//
//     MenuController()->BuildUI();             // after the login
//     MenuController()->UpdateUIStatus("");    // after the permits changed
//
// Menu data: the root's children are the top menus ("DisplayName"); below
// them an element with children is a sub-menu ("DisplayName",
// "BeginGroup"), one without is an action item ("ActionName",
// "DisplayName", "BeginGroup", "ImageIndex", "BigImageIndex", "NodeId").

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtXml/QDomDocument>

#include <map>

class TdxBar;
class TdxBarItem;
class TdxBarManager;
class TdxBarSubItem;
struct TqzActionClass;

class TqzMenuController
{
public:
    // The process's controller on the framework's bar manager.
    static TqzMenuController *GetInstance();
    // Updates the built menus' state; nothing while none were built.
    static void UpdateBuiltMenus(const QString &actionName);

    explicit TqzMenuController(TdxBarManager *barManager);

    // Builds the menus and the toolbar and updates their state. Menu data
    // that is no XML raises "菜单数据格式错误：第<n>行：<reason>" and the
    // menus stay as they were; the bars are unlocked in every case.
    void BuildUI();
    void CreateMenu();
    // Fills the menu of the given level (a top menu is level 1).
    void CreateMenuItem(const QDomElement &node, TdxBarSubItem *parent, int depth = 1);
    void CreateToolBar();
    // Drops the generated menus (designed ones carry a tag and stay).
    void Clear();
    // Reads the menu data from the server into the menu document.
    void LoadMenuData();
    // One action's items, or every item when the name is empty.
    void UpdateUIStatus(const QString &actionName);
    // Shows a sub-menu exactly when something below it shows.
    void UpdateSubItemStatus();

    // "" when the tag is unknown.
    QString GetActionNameByTag(int tag) const;
    // The first tag of the name (letter case ignored); 0 when none.
    int GetTagByActionName(const QString &actionName) const;
    TdxBarItem *GetUIItem(const TqzActionClass &actionClass) const;
    void RemoveAction(const TqzActionClass &actionClass);

    // Run the action of the item's tag. The built items run their own
    // action instead, as items without "NodeId" share the tag 0.
    void OnMenuItemClicked(TdxBarItem *sender);
    void OnToolbarItemClicked(TdxBarItem *sender);

    // Sub-menus below this level are left out (with a line in the log).
    static constexpr int MaxDepth = 16;

private:
    void DoBarItemClicked(TdxBarItem *sender, const QString &actionName);
    void applyStatus(const TqzActionClass &actionClass, TdxBarItem *item);
    bool showSubItem(TdxBarSubItem *subItem);
    TdxBar *mainMenu() const;
    TdxBar *toolBar() const;

    QPointer<TdxBarManager> m_barManager;
    QDomDocument m_menuDocument;
    std::map<int, QString> m_tagActions;
    std::map<QString, QPointer<TdxBarItem>> m_toolbarItems; // by action id in decimal
    std::map<const TqzActionClass *, QPointer<TdxBarItem>> m_classItems;
};

TqzMenuController *MenuController();
