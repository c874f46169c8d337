/*
 * Creates the temporary folder, checks that it exists before making it the home folder, then adds
 * the requested sub-folders under it.
 */
#include "TestHome.h"

#include "qzHomeFolder.h"

#include <QtCore/QDir>

#include <stdexcept>

namespace TestSupport {

TempHome::TempHome(const QString &prefix, const QStringList &subFolders) : TempDir(prefix)
{
    if (!isValid())
        throw std::runtime_error("no temporary home folder");
    SetHomeFolder(path());
    for (const QString &folder : subFolders)
        QDir(path()).mkpath(folder);
}

} // namespace TestSupport
