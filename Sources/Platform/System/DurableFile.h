#pragma once
// Files that stay written when the machine stops: what Windows'
// FlushFileBuffers does for a file, and what a rename needs besides on a
// POSIX file system (the folder's entry synced, or a crash may leave the
// file under its old name or none).

#include <QtCore/QString>

// Writes the file's data and size to the disk. False, with the system's
// reason in *error, when the file cannot be opened or synced.
bool SyncFileToDisk(const QString &path, QString *error = nullptr);
// Writes the folder's entries (names created, renamed or removed in it) to
// the disk.
bool SyncFolderToDisk(const QString &path, QString *error = nullptr);
// Renames the file over the target and syncs the folder(s) of both; the
// file itself is synced first, so that the target never names a file
// whose data is not on the disk yet.
bool RenameDurably(const QString &from, const QString &to, QString *error = nullptr);
