#pragma once
// A temporary folder made the program's home folder ("Config/", "Data/",
// "Template/" are looked up under it) for the rest of the run.

#include "TestFolders.h"

#include <QtCore/QStringList>

namespace TestSupport {

class TempHome : public TempDir
{
public:
    // Makes the folder, with the sub-folders named (e.g. "Data", "Config"),
    // and makes it the home folder. The home folder stays set when the
    // object goes: the framework's singletons live on and keep their paths.
    explicit TempHome(const QString &prefix, const QStringList &subFolders = {});

    // A path under the home folder.
    QString File(const QString &relative) const { return filePath(relative); }
};

} // namespace TestSupport
