// The main window's menus built from the menu data that the test server
// answers over TCP ("Menus.dat" in its home folder), and its toolbar bound
// to the actions of qzTestRun.so.
#include "ActionRunFixture.h"

#include "qzExceptions.h"
#include "qzFrameworkHooks.h"
#include "qzMenuController.h"

#include "AnsiCodePage.h"


namespace {

using TestSupport::Text;

// The entries cover the odd cases: a NodeId of "x" and an empty ImageIndex on one item, BeginGroup
// given as 1, as 0 and not at all, and a group and a whole menu whose single item names an action
// that is not registered.
const char *const kMenus = R"(<?xml version="1.0" encoding="GB2312"?>
<Menus>
  <Menu DisplayName="业务">
    <Item ActionName="测试.表单" DisplayName="表单" NodeId="101" ImageIndex="3" BigImageIndex="4"/>
    <Item ActionName="测试.表单二" DisplayName="表单二" NodeId="x" ImageIndex="" BeginGroup="1"/>
    <Group DisplayName="更多">
      <Item ActionName="测试.表单三" DisplayName="表单三" NodeId="103"/>
    </Group>
    <Group DisplayName="未注册" BeginGroup="0">
      <Item ActionName="没有注册的功能" DisplayName="无" NodeId="104"/>
    </Group>
  </Menu>
  <Menu DisplayName="空菜单">
    <Item ActionName="没有注册的功能" DisplayName="无" NodeId="105"/>
  </Menu>
</Menus>
)";

// Each test logs in first and then calls BuildUI, since what is visible depends on the permits of
// the user. Menu() and Item() then find the results by caption, so captions within one level of
// the test data must differ.
class qzMenuController : public ActionRunFixture
{
protected:
    // Runs once for the suite, so the tests share these buttons, while the menu data is written
    // anew for each test. The base class's function is hidden by this one and has to be called by
    // name, before barManager and toolBar are used.
    static void SetUpTestSuite()
    {
        ActionRunFixture::SetUpTestSuite();
        // Buttons designed on the toolbar: one per action, found by caption
        // or (tag 2) by hint; one of an action on no menu; one of no action;
        // one with tag 1, which is left alone.
        for (auto [name, caption, hint, tag] : std::initializer_list<std::tuple<const char *, const char *, const char *, int>>{
                 {"tbForm3", "测试.表单三", "", 0},
                 {"tbForm", "打开表单", "测试.表单", 2},
                 {"tbFormless", "测试.无窗体", "", 0},
                 {"tbNothing", "没有这个功能", "", 0},
                 {"tbSave", "保存", "", 1},
             }) {
            TdxBarItem *item = barManager->AddItem(QString::fromLatin1(name), Text(caption));
            item->SetHint(Text(hint));
            item->Tag = tag;
            toolBar->AddItem(item);
        }
        // Hidden beforehand, so that a build which touched the visibility of a button with tag 1
        // would show up in TheToolbarIsBoundToTheActions.
        barManager->ItemByName(QStringLiteral("tbSave"))->SetVisibleAlways(false);
    }
    void SetUp() override
    {
        ActionRunFixture::SetUp();
        // Needed before every test, because some tests overwrite the file with menus of their own.
        WriteMenus(Text(kMenus));
    }

    static void WriteMenus(const QString &text)
    {
        TestSupport::WriteFile(QDir(ServerTest::Home()).filePath(QStringLiteral("Menus.dat")),
                               AnsiCodePage::fromUnicode(text));
    }
    static TdxBarItem *Button(const char *name) { return barManager->ItemByName(QString::fromLatin1(name)); }
    // The generated top menus, by caption.
    static TdxBarSubItem *Menu(const char *caption)
    {
        // The links are QPointers, which turn null when their item is deleted, hence the check
        // before the caption is read. The result is null for a caption that is not there and also
        // for an item that is no sub-menu.
        for (const QPointer<TdxBarItem> &item : mainMenu->ItemLinks())
            if (item && item->Caption() == Text(caption))
                return qobject_cast<TdxBarSubItem *>(item.data());
        return nullptr;
    }
    static TdxBarItem *Item(TdxBarItem *menu, const char *caption)
    {
        // Looks one level down only. Deeper items are reached by nesting the calls, as in
        // Item(Item(business, "更多"), "表单三").
        for (const QPointer<TdxBarItem> &item : menu->SubItems())
            if (item && item->Caption() == Text(caption))
                return item;
        return nullptr;
    }
};

TEST_F(qzMenuController, TheMenusFollowTheMenuData)
{
    LogInAsAdministrator();
    MenuController()->BuildUI();
    // The designed menu plus the two from the data; "空菜单" counts although it is hidden. This is an
    // ASSERT because the lines below index into the list.
    ASSERT_EQ(mainMenu->ItemLinks().size(), 3);
    EXPECT_EQ(mainMenu->ItemLinks().at(0), designedMenu);
    TdxBarSubItem *business = Menu("业务");
    ASSERT_NE(business, nullptr);
    EXPECT_EQ(mainMenu->ItemLinks().at(1), business);

    // Caption, tag, images and groups of the items.
    QStringList captions;
    for (const QPointer<TdxBarItem> &item : business->SubItems())
        captions << item->Caption();
    EXPECT_EQ(captions, QStringList({Text("表单"), Text("表单二"), Text("更多"), Text("未注册")}));
    TdxBarItem *form = Item(business, "表单");
    EXPECT_EQ(form->Tag, 101);
    EXPECT_EQ(form->ImageIndex(), 3);
    // The big image goes to the action's descriptor, not to the menu item.
    EXPECT_EQ(Descriptor("测试.表单").BigImageIndex, 4);
    EXPECT_FALSE(form->BeginGroup());
    TdxBarItem *second = Item(business, "表单二");
    // NodeId becomes the tag: "x" is no number and gives 0, while the empty ImageIndex gives -1,
    // meaning no image rather than image 0.
    EXPECT_EQ(second->Tag, 0);
    EXPECT_EQ(second->ImageIndex(), -1);
    EXPECT_TRUE(second->BeginGroup());
    EXPECT_TRUE(Item(business, "更多")->BeginGroup()) << "a sub-menu without BeginGroup begins a group";
    EXPECT_FALSE(Item(business, "未注册")->BeginGroup());
    EXPECT_TRUE(Item(business, "未注册")->SubItems().isEmpty()) << "an unregistered action is left out";

    // What holds nothing is hidden.
    EXPECT_FALSE(Item(business, "未注册")->VisibleAlways());
    EXPECT_FALSE(Menu("空菜单")->VisibleAlways());
    EXPECT_TRUE(business->VisibleAlways());
    EXPECT_TRUE(Item(business, "更多")->VisibleAlways());

    EXPECT_EQ(MenuController()->GetActionNameByTag(101), Text("测试.表单"));
    // 103 stands inside the group "更多", so the lookup has to cover nested items too.
    EXPECT_EQ(MenuController()->GetTagByActionName(Text("测试.表单三")), 103);
}

TEST_F(qzMenuController, AClerkDoesNotSeeWhatHeMayNotRun)
{
    LogInAsClerk();
    MenuController()->BuildUI();
    TdxBarSubItem *business = Menu("业务");
    EXPECT_TRUE(Item(business, "表单")->VisibleAlways());
    // Hiding works upwards: the clerk may not run "表单三", and as it is the only item of "更多", the
    // group goes with it.
    EXPECT_FALSE(Item(Item(business, "更多"), "表单三")->VisibleAlways());
    EXPECT_FALSE(Item(business, "更多")->VisibleAlways());
    EXPECT_FALSE(Button("tbForm3")->VisibleAlways());
    EXPECT_TRUE(Button("tbForm")->VisibleAlways());

    // New permits show through the update the module loading ends with.
    LogInAsAdministrator();
    // BuildUI is not called again, so the update must change the existing items in place; the
    // pointer taken before the second login is still used below.
    FrameworkHooks().UpdateUIStatus(QString());
    EXPECT_TRUE(Item(business, "更多")->VisibleAlways());
    EXPECT_TRUE(Button("tbForm3")->VisibleAlways());
}

TEST_F(qzMenuController, TheToolbarIsBoundToTheActions)
{
    LogInAsAdministrator();
    MenuController()->BuildUI();
    // Bound through its caption, the button takes over the NodeId of the menu item with the same
    // action.
    EXPECT_EQ(Button("tbForm3")->Tag, 103);
    EXPECT_EQ(Button("tbForm3")->Caption(), Text("测试.表单三"));
    EXPECT_EQ(Button("tbForm")->Tag, 101) << "found by its hint";
    // The action is registered but has no menu item, so there is no NodeId to take and the tag
    // stays 0.
    EXPECT_EQ(Button("tbFormless")->Tag, 0);
    EXPECT_FALSE(Button("tbNothing")->VisibleAlways());
    EXPECT_EQ(Button("tbSave")->Tag, 1);
    EXPECT_FALSE(Button("tbSave")->VisibleAlways());
    EXPECT_EQ(Button("tbSave")->Caption(), Text("保存"));

    // A button whose action is on no menu runs its own action.
    qApp->setProperty("qzLiveInside", 0);
    Button("tbFormless")->trigger();
    EXPECT_EQ(qApp->property("qzLiveInside").toInt(), 1);
    Button("tbForm")->trigger();
    EXPECT_TRUE(Descriptor("测试.表单").GetIsRunning());
}

TEST_F(qzMenuController, BuildingAgainLeavesOneSetOfMenus)
{
    LogInAsAdministrator();
    MenuController()->BuildUI();
    MenuController()->BuildUI();
    EXPECT_EQ(mainMenu->ItemLinks().size(), 3);
    EXPECT_EQ(Menu("业务")->SubItems().size(), 4);
    // By the second build the first has already replaced the designed tag 2 with 101, and the
    // button must still end up bound to the same action.
    EXPECT_EQ(Button("tbForm")->Tag, 101);
    EXPECT_TRUE(Button("tbFormless")->VisibleAlways());
}

TEST_F(qzMenuController, MenuDataThatDoesNotReadLeavesTheMenus)
{
    LogInAsAdministrator();
    MenuController()->BuildUI();
    WriteMenus(Text("<?xml version=\"1.0\"?>\n<Menus>\n  <Menu DisplayName=\"坏\">\n</Menus>\n"));
    try {
        MenuController()->BuildUI();
        ADD_FAILURE() << "no error";
    } catch (const EqzError &e) {
        EXPECT_TRUE(e.message().startsWith(Text("菜单数据格式错误：第4行"))) << e.message().toStdString();
    }
    // An update begun on the bar manager has to be ended on the error path as well.
    EXPECT_FALSE(barManager->Updating());
    EXPECT_EQ(mainMenu->ItemLinks().size(), 3);
    EXPECT_NE(Menu("业务"), nullptr);
}

TEST_F(qzMenuController, NestingBeyondSixteenLevelsIsCut)
{
    LogInAsAdministrator();
    QString menus = QStringLiteral("<?xml version=\"1.0\"?><Menus><Menu DisplayName=\"深\">");
    for (int level = 1; level <= 18; ++level)
        menus += QStringLiteral("<G DisplayName=\"L%1\"><I ActionName=\"%2\" DisplayName=\"A%1\" NodeId=\"%1\"/>")
                     .arg(level)
                     .arg(Text("测试.表单"));
    for (int level = 1; level <= 18; ++level)
        menus += QStringLiteral("</G>");
    WriteMenus(menus + QStringLiteral("</Menu></Menus>"));
    MenuController()->BuildUI();
    TdxBarItem *menu = Menu("深");
    int depth = 0;
    // The top menu counts as level 1 and L1 as level 2, so L15 is level 16 and the search for L16
    // ends the loop.
    for (TdxBarItem *next = menu; next; next = Item(next, qPrintable(QStringLiteral("L%1").arg(depth))))
        ++depth;
    EXPECT_EQ(depth, TqzMenuController::MaxDepth);
    EXPECT_EQ(MenuController()->GetActionNameByTag(15), Text("测试.表单"));
    // Item 15 sits in L15, the last level kept. Item 16 would sit in L16, which is cut, so its tag
    // is unknown and gives an empty name.
    EXPECT_EQ(MenuController()->GetActionNameByTag(16), QString());
}

} // namespace
