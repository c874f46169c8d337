#include "DurableFile.h"

#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// A backup written beside its name and renamed into place replaces what
// was there, across folders too; what cannot be synced or renamed says why
// and leaves the files as they were.
TEST(DurableFile, RenamesIntoPlaceAndSaysWhyWhenItCannot)
{
    TestSupport::TempDir dir;
    const QString target = dir.filePath(QStringLiteral("a.WBK"));
    write(target, "old");
    write(target + QStringLiteral(".part"), "new");
    QString error;
    EXPECT_TRUE(RenameDurably(target + QStringLiteral(".part"), target, &error)) << error.toStdString();
    EXPECT_EQ(read(target), "new");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString moved = dir.filePath(QStringLiteral("sub/b.WBK"));
    EXPECT_TRUE(RenameDurably(target, moved, &error)) << error.toStdString();
    EXPECT_EQ(read(moved), "new");

    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(RenameDurably(missing, target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    error.clear();
    EXPECT_FALSE(RenameDurably(moved, dir.filePath(QStringLiteral("no/such/folder/c.WBK")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(moved), "new");
    EXPECT_FALSE(SyncFolderToDisk(moved, &error));
    EXPECT_TRUE(SyncFolderToDisk(dir.path()));
}

} // namespace
