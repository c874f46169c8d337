#pragma once
// The client side of the framework tests that log in for real: the build's
// system module qzSystem.so in a program folder of the test's own, and a
// module host that calls the in-process server through it.

#include "EarlierClients.h"
#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "qzClientClasses.h"
#include "qzClientModuleManager.h"
#include "qzFramework.h"
#include "qzFrameworkHooks.h"
#include "qzLogin.h"
#include "qzUtils.h"

#include "TRORemoteService.h"

#include <utility>

namespace FrameworkTest {

// A program folder holding qzSystem.so, which the client then takes as its
// own folder; nothing of an earlier client of the process stays. The
// caller owns it.
inline TestSupport::TempDir *NewProgramFolder()
{
    TestSupport::ForgetEarlierClients();
    auto *folder = new TestSupport::TempDir(QStringLiteral("program"));
    TestSupport::CopyFile(TestSupport::BinFile(QStringLiteral("qzSystem.so")),
                          folder->filePath(QStringLiteral("qzSystem.so")));
    GlobClientAppPath = folder->path() + QLatin1Char('/');
    return folder;
}

// A module host on a channel to the in-process server; modules get their
// services from the system module. The caller owns it.
inline TqzClientModuleManager *NewSystemModuleHost()
{
    auto *host = new TqzClientModuleManager();
    host->SetChannel(ServerTest::NewChannel());
    host->OnGetROService = [host](const QString &name, std::shared_ptr<TRORemoteService> &service) {
        service = host->GetSystemIntf()->GetROService(name);
    };
    return host;
}

// Frees the client singletons built on a host and folder of the two above
// (login object, framework, hooks, configuration), then the host and the
// folder, in the order the client program frees them.
inline void FreeClientProgram(TqzClientModuleManager *&host, TestSupport::TempDir *&folder)
{
    TqzLoginObject::FreeInstance();
    TqzFramework::DestroyInstance();
    delete std::exchange(host, nullptr);
    FrameworkHooks() = TqzFrameworkHooks::Defaults();
    TqzClientConfig::DestroyInstance();
    delete std::exchange(folder, nullptr);
}

} // namespace FrameworkTest
