// The plug-in host over small modules built beside the tests.
#include "qzClientModuleManager.h"

#include "Actions/qzBillIntf.h"

#include "TestFolders.h"
#include "TestText.h"

using TestSupport::Text;

#include "qzExceptions.h"

#include "cxPageControl.h"
#include "dxBar.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace {

// Adds the suffix itself, so callers pass the bare module name.
QString moduleFile(const QString &name)
{
    return QDir(TestSupport::BuildFile(QStringLiteral("testdata/clientmodules"))).filePath(name + QStringLiteral(".so"));
}

// Turns a failure into its message so that tests can compare texts. Both exception types are
// caught because the steps may raise either; any other type passes through and fails the test. The
// closing text stands for a step that raised nothing.
QString hostFailure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EqzError &e) {
        return e.message();
    } catch (const EHYModuleError &e) {
        return e.message();
    }
    return QStringLiteral("(nothing raised)");
}

TEST(qzClientModuleManager, TheFirstLoadedSystemModuleWinsAndIsCachedUntilItGoes)
{
    TqzClientModuleManager host;
    // Loaded first, this module takes index 0, which makes the first system module index 1. The
    // search for the system interface has to pass over it.
    THYModule *plain = host.LoadModule(moduleFile(QStringLiteral("qzTestPlain")));
    THYModule *a = host.LoadModule(moduleFile(QStringLiteral("qzTestSystemA")));
    THYModule *b = host.LoadModule(moduleFile(QStringLiteral("qzTestSystemB")));
    ASSERT_EQ(host.ModuleCount(), 3);
    EXPECT_EQ(host.Module(1), a);
    EXPECT_EQ(host.FindModuleByFileName(QStringLiteral("QZTESTSYSTEMB.so")), b);
    EXPECT_EQ(host.FindModuleByName(QStringLiteral("testsystema.library")), a);
    // Loading the same file again gives back the module already there instead of a second one.
    EXPECT_EQ(host.LoadModule(moduleFile(QStringLiteral("qzTestSystemA"))), a) << "loaded once";
    EXPECT_EQ(a->GetState(), THYModule::State::ActionsRegistered);
    EXPECT_EQ(a->Controller()->Host(), &host);

    IqzClientSystem *system = host.GetSystemIntf();
    // Both system modules offer the interface; the one loaded earlier answers, and a repeated call
    // returns the same pointer.
    EXPECT_EQ(system, qobject_cast<IqzClientSystem *>(a->MainObject()));
    EXPECT_EQ(host.GetSystemIntf(), system);

    // The module that answered goes: the next search finds the other one.
    host.UnloadModule(a);
    // The remembered interface belonged to the unloaded module, so the host has to drop it with
    // that module or this call would return a dangling pointer.
    EXPECT_EQ(host.GetSystemIntf(), qobject_cast<IqzClientSystem *>(b->MainObject()));
    EXPECT_EQ(host.FindModuleByName(QStringLiteral("TestPlain.Library")), plain);
}

TEST(qzClientModuleManager, WithoutASystemModuleTheSearchFailsUntilOneIsLoaded)
{
    TqzClientModuleManager host;
    host.LoadModule(moduleFile(QStringLiteral("qzTestPlain")));
    // Each interface has its own message. The failure is not remembered either: the same call
    // succeeds once a system module is loaded.
    EXPECT_EQ(hostFailure([&] { host.GetSystemIntf(); }), Text("系统模块没有载入，系统不能运行！"));
    EXPECT_EQ(hostFailure([&] { host.GetBillSupportIntf(); }), Text("单据模块没有载入，系统不能运行！"));
    host.LoadModule(moduleFile(QStringLiteral("qzTestSystemB")));
    EXPECT_NE(host.GetSystemIntf(), nullptr);
}

TEST(qzClientModuleManager, BrokenModulesFailAloneNamingTheirFile)
{
    TestSupport::TempDir folder;
    const QString notALibrary = TestSupport::WriteFile(folder.filePath(QStringLiteral("qzNotALibrary.so")), "text");
    // The first entry is a text file with a library's suffix, and the last was never created in
    // the folder. One host tries them all, so a failure that left something behind would show in
    // the next round.
    const QString broken[] = {
        notALibrary,
        moduleFile(QStringLiteral("qzTestNoExports")),
        moduleFile(QStringLiteral("qzTestNullController")),
        moduleFile(QStringLiteral("qzTestHostRaises")),
        folder.filePath(QStringLiteral("qzMissing.so")),
    };
    TqzClientModuleManager host;
    // BeforeLoadModule is sent for failing files too: five broken files and one good one make 6.
    // AfterLoadModule follows a success only, hence 1.
    int before = 0, after = 0;
    QObject::connect(&host, &THYModuleManager::BeforeLoadModule, [&](const QString &, bool &) { ++before; });
    QObject::connect(&host, &THYModuleManager::AfterLoadModule, [&](THYModule *) { ++after; });
    for (const QString &file : broken) {
        const QString message = hostFailure([&] { host.LoadModule(file); });
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_EQ(host.ModuleCount(), 0) << file.toStdString();
    }
    EXPECT_NE(host.LoadModule(moduleFile(QStringLiteral("qzTestSystemA"))), nullptr);
    EXPECT_EQ(host.ModuleCount(), 1);
    EXPECT_EQ(before, 6);
    EXPECT_EQ(after, 1);

    // A module that the owner refuses is not loaded.
    QObject::connect(&host, &THYModuleManager::BeforeLoadModule, [](const QString &, bool &allow) { allow = false; });
    // A refusal through the bool reference is no error: LoadModule returns null, raises nothing
    // and leaves the count at 1.
    EXPECT_EQ(host.LoadModule(moduleFile(QStringLiteral("qzTestPlain"))), nullptr);
    EXPECT_EQ(host.ModuleCount(), 1);
}

TEST(qzClientModuleManager, LoadsNoListOfItsOwnAndForgetsWhatIsFreed)
{
    TqzClientModuleManager host;
    // Even with AutoLoad set and a loadable file in the list, Loaded() loads nothing on this host.
    host.AutoLoad = true;
    host.ModuleList = {moduleFile(QStringLiteral("qzTestPlain"))};
    host.Loaded();
    EXPECT_EQ(host.ModuleCount(), 0);

    auto *bars = new TdxBarManager();
    auto *pages = new TcxPageControl();
    host.BarManager = bars;
    host.PageControl = pages;
    IqzClientHost *asHost = &host;
    EXPECT_EQ(asHost->GetBarManager(), bars);
    // The host must notice when an object it was given is freed: its getter then answers null,
    // while the page control, still alive, stays available.
    delete bars;
    EXPECT_EQ(asHost->GetBarManager(), nullptr);
    EXPECT_EQ(asHost->GetPageControl(), pages);
    delete pages;
    EXPECT_EQ(asHost->GetPageControl(), nullptr);

    EXPECT_EQ(asHost->GetROService(QStringLiteral("qzService")), nullptr) << "no one answers services";
    // With nothing connected to the host, closing an action counts as done and the active action's
    // name is empty.
    EXPECT_TRUE(asHost->CloseAction(QStringLiteral("商品信息")));
    EXPECT_EQ(asHost->GetActiveActionName(), QString());
}

} // namespace
