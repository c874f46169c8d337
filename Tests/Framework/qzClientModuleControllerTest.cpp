// Module controllers registering their actions into the process's
// repository: two real modules (qzTestActionsA.so, qzTestActionsB.so)
// loaded by a client host, after a module that offers the system interface.
#include "qzClientModuleController.h"

#include "Raised.h"
#include "TestApplication.h"
#include "TestFolders.h"
#include "TestText.h"

#include "qzActionManager.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"

#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using TestSupport::Text;

namespace {

// Nothing reads this constant; it exists for the side effect of its initialiser, which sets up the
// application at namespace scope, before the suite below creates its page control.
[[maybe_unused]] const bool application =
    TestSupport::UseApplication(TestSupport::ApplicationKind::Widgets, "qzActionsTest", QStringLiteral("业务管理系统"));

// The name must carry its own ".so" suffix, and it is read as Latin-1.
QString moduleFile(const char *name)
{
    return QDir(TestSupport::BuildFile(QStringLiteral("testdata/clientmodules"))).filePath(QLatin1StringView(name));
}

// A client host with its bar manager and page control, the system module
// loaded, and the framework on it.
class qzClientModuleController : public ::testing::Test
{
protected:
    // The bar manager and page control go onto the host before any module that brings actions is
    // loaded, since such a module is refused when either is missing. The framework is attached
    // last, to a host that already has its system module.
    static void SetUpTestSuite()
    {
        barManager = new TdxBarManager();
        pages = new TcxPageControl();
        host = new TqzClientModuleManager();
        host->BarManager = barManager;
        host->PageControl = pages;
        host->LoadModule(moduleFile("qzTestSystemA.so"));
        TqzFramework::AttachFramework(host);
    }
    // Teardown runs in reverse: the framework goes while its host still exists, and the host goes
    // before the bar manager and page control it points to. The exchange leaves each static
    // pointer null instead of dangling.
    static void TearDownTestSuite()
    {
        TqzFramework::DestroyInstance();
        delete std::exchange(host, nullptr);
        delete std::exchange(pages, nullptr);
        delete std::exchange(barManager, nullptr);
    }

    // These three are shared by the whole suite, so a test has to unload the modules it loads. The
    // other tests expect an empty action list once they are done.
    static inline TdxBarManager *barManager = nullptr;
    static inline TcxPageControl *pages = nullptr;
    static inline TqzClientModuleManager *host = nullptr;
};

} // namespace

TEST_F(qzClientModuleController, EachModulesActionsCarryThatModuleAndKind)
{
    THYModule *a = host->LoadModule(moduleFile("qzTestActionsA.so"));
    THYModule *b = host->LoadModule(moduleFile("qzTestActionsB.so"));
    IqzActionRepository *repository = ActionRepository();

    struct Case {
        const char *name;
        // The ids need 64 bits: 9000000000 is beyond the 32-bit maximum of 2147483647, so an id
        // cut short on its way to the repository fails here.
        qint64 id;
        THYModule *module;
        TqzModuleType kind;
        // Compared as a whole vector, so the order of the permits counts as well as their
        // presence.
        std::vector<TqzPermitType> permits;
    };
    for (const Case &c : {
             Case{"TestActionsA.Library.打开", -7, a, mtSequence, {ptDo}},
             Case{"TestActionsA.Library.单据", -6, a, mtSequence, {ptDo, ptNew, ptEdit}},
             Case{"TestActionsB.Library.打开", 9000000000LL, b, mtRepair, {ptDo}},
             Case{"TestActionsB.Library.单据", 9000000001LL, b, mtRepair, {ptDo, ptNew, ptEdit}},
         }) {
        SCOPED_TRACE(c.name);
        const TqzActionDescriptor *descriptor = repository->GetActionProperties(Text(c.name));
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->Id, c.id);
        EXPECT_EQ(descriptor->Module, c.module);
        EXPECT_EQ(descriptor->ModuleController, c.module->Controller());
        EXPECT_EQ(descriptor->ModuleName, c.module->ModuleName());
        EXPECT_EQ(descriptor->ModuleFileName, c.module->FileName());
        EXPECT_EQ(descriptor->ModuleKind, c.kind);
        EXPECT_EQ(descriptor->PermitTypes.Types(), c.permits);
    }
    // Both actions of module B are registered by now. The lower-case code has to lead to 单据 with
    // id 9000000001, not to 打开 with 9000000000.
    const TqzActionDescriptor *bill = repository->GetActionPropertiesByBillTypeCode(QStringLiteral("testactionsb.library"));
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->Id, 9000000001LL);
    EXPECT_TRUE(bill->HasGoodsDetail);
    EXPECT_EQ(bill->ActionType, atSaleBill);
    EXPECT_TRUE(repository->GetActionClass(-7)->NonForm);
    EXPECT_FALSE(repository->GetActionClass(-6)->NonForm);

    // The module's controller took the host's bar manager and page control.
    auto *controller = qobject_cast<IqzClientModuleController *>(a->Controller());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetBarManager(), barManager);
    EXPECT_EQ(controller->GetPageControl(), pages);

    // Unloading a module unregisters its actions; the other's stay.
    host->UnloadModule(a);
    // Negative ids are valid here, so ActionExists is the way to ask about an id. The -1 below is
    // GetActionId's answer for a name it no longer knows.
    EXPECT_FALSE(repository->ActionExists(-7));
    EXPECT_FALSE(repository->ActionExists(-6));
    EXPECT_EQ(repository->GetActionId(Text("TestActionsA.Library.打开")), -1);
    EXPECT_TRUE(repository->ActionExists(9000000000LL));
    host->UnloadModule(b);
    EXPECT_TRUE(repository->GetFullActionList().empty());
}

// Each case gives the host one of the two parts and withholds the other. The list is still empty
// after the failure, which shows that the check comes before the first action is registered.
TEST_F(qzClientModuleController, AHostWithoutBarManagerOrPageControlIsRefusedBeforeAnyRegistration)
{
    struct Case {
        bool bars;
        bool pages;
        const char *error;
    };
    for (const Case &c : {Case{false, true, "ModuleManager没有指定BarManager!"},
                          Case{true, false, "ModuleManager没有指定PageControl!"}}) {
        SCOPED_TRACE(c.error);
        // A new host for each case, so that neither a part nor a module carries over from the case
        // before.
        TqzClientModuleManager other;
        if (c.bars)
            other.BarManager = barManager;
        if (c.pages)
            other.PageControl = pages;
        // This load stands outside the try: the system module has to load even on a host that
        // lacks a part.
        other.LoadModule(moduleFile("qzTestSystemB.so"));
        // Stays empty if nothing is raised, and then the check for the expected text fails.
        QString error;
        try {
            other.LoadModule(moduleFile("qzTestActionsA.so"));
        } catch (const EHYModuleError &e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(Text(c.error))) << error.toStdString();
        EXPECT_TRUE(ActionRepository()->GetFullActionList().empty());
    }
}

TEST_F(qzClientModuleController, NoHostRegistersNothingAndUnknownNamesUnregisterNothing)
{
    THYModule *a = host->LoadModule(moduleFile("qzTestActionsA.so"));
    auto *controller = qobject_cast<TqzClientModuleController *>(a->Controller());
    ASSERT_NE(controller, nullptr);
    // Taken while the module's actions are registered, so equality later means that nothing was
    // added and nothing removed.
    const auto before = ActionRepository()->GetFullActionList();

    controller->SetHost(nullptr);
    EXPECT_EQ(ActionRepository()->GetFullActionList(), before);
    // An unknown name and a null string are both passed over without touching the registered
    // actions.
    controller->UnRegisterActions(QStringList{QStringLiteral("NoSuchAction"), QString()});
    EXPECT_EQ(ActionRepository()->GetFullActionList(), before);

    controller->UnRegisterActions(QStringList{Text("TestActionsA.Library.打开")});
    EXPECT_FALSE(ActionRepository()->ActionExists(-7));
    // The host is put back before unloading. The module then goes with one of its actions already
    // unregistered by name, and the list must still end up empty.
    controller->SetHost(host);
    host->UnloadModule(a);
    EXPECT_TRUE(ActionRepository()->GetFullActionList().empty());
}

// The client frees the framework first and then the host, which unloads
// the modules.
TEST_F(qzClientModuleController, AModuleUnloadedAfterTheFrameworkWentStillTakesItsActionsAway)
{
    THYModule *a = host->LoadModule(moduleFile("qzTestActionsA.so"));
    ASSERT_TRUE(ActionRepository()->ActionExists(-7));
    // The module is still loaded when the framework goes, so its actions have to be unregistered
    // without one.
    TqzFramework::DestroyInstance();
    host->UnloadModule(a);
    // Attached again because ActionRepository() raises without a framework, and because later
    // tests of the suite share this host.
    TqzFramework::AttachFramework(host);
    EXPECT_TRUE(ActionRepository()->GetFullActionList().empty());
}

// A plain TEST in a suite of its own, so it has no fixture to attach a framework. By then the
// suite above has destroyed its instance, which the first assertion confirms.
TEST(qzActionsAccess, TheRepositoryNeedsTheFrameworksHost)
{
    ASSERT_EQ(Framework(), nullptr);
    EXPECT_EQ(TestSupport::Raised([] { ActionRepository(); }), Text("未指定ModuleManager!"));
}
