#pragma once
// What a client program leaves behind in its process: the files it keeps
// under its home folder (its settings, its recent actions, the bill forms'
// layouts, the query headers) and the module catalogue's marks (each module
// loaded or refused). In a test program the clients share the home folder
// with the in-process server and share the process, so a client a test
// starts would find what an earlier client left: ForgetEarlierClients
// removes it, as a newly installed client program has none (header-only,
// for programs that link qzBaseLibrary).

#include "qzHomeFolder.h"
#include "qzModules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace TestSupport {

inline void ForgetEarlierClients()
{
    for (const char *file : {"Config/qzClient.xml", "Config/qzActionHistory.xml", "Config/qzQueryHeaderFooter.xml"})
        QFile::remove(HomeFilePath(QString::fromLatin1(file)));
    QDir(HomeFilePath(QStringLiteral("Config/LayoutConfig"))).removeRecursively();
    qzModuleCatalog()->Reset();
}

} // namespace TestSupport
