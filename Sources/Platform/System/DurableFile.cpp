/*
 * Gets file contents and folder entries onto the disk with fsync: each sync opens the path, syncs
 * the descriptor and closes it again. A durable rename is a chain of file sync, rename, then sync
 * of the target's folder before the source's. The first step that fails ends the chain, and its
 * errno becomes the caller's message.
 */
#include "DurableFile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool fail(QString *error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

bool syncPath(const QString &path, int flags, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(error, errno);
    int rc;
    do
        rc = ::fsync(fd);
    while (rc < 0 && errno == EINTR);
    // Taken before close, which may change errno.
    const int code = errno;
    ::close(fd);
    return rc == 0 || fail(error, code);
}

} // namespace

bool SyncFileToDisk(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY, error);
}

bool SyncFolderToDisk(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY, error);
}

bool RenameDurably(const QString &from, const QString &to, QString *error)
{
    if (!SyncFileToDisk(from, error))
        return false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(error, errno);
    const QString target = QFileInfo(to).absolutePath(), source = QFileInfo(from).absolutePath();
    // By now the rename has happened, so false here means only that its durability is not assured.
    return SyncFolderToDisk(target, error) && (source == target || SyncFolderToDisk(source, error));
}
