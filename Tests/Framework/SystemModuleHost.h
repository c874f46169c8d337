#pragma once
// The client side of the framework tests that log in for real: the build's
// system module qzSystem.so in a program folder of the test's own, and a
// module host that calls the in-process server through it.

#include "ServerEnvironment.h"
#include "TestFolders.h"

#include "qzClientModuleManager.h"
#include "qzUtils.h"

#include "TRORemoteService.h"

namespace FrameworkTest {

// A program folder holding qzSystem.so, which the client then takes as its
// own folder. The caller owns it.
inline TestSupport::TempDir *NewProgramFolder()
{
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

} // namespace FrameworkTest
