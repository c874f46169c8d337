#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <stdexcept>

// The tree's folders, written by CMake into a small C unit of their own
// (TestTree.c.in): the only unit of the tests that differs between trees.
extern "C" const char qzTestSourceDir[];
extern "C" const char qzTestBuildDir[];

namespace TestSupport {

QString TempRoot()
{
    const QString root = qEnvironmentVariable("QZ_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

TempDir::TempDir(const QString &prefix) : QTemporaryDir(TempRoot() + u'/' + prefix + QStringLiteral("-XXXXXX")) {}

QString BinDir()
{
    return BuildFile(QStringLiteral("bin"));
}

QString BinFile(const QString &relative)
{
    return QDir(BinDir()).filePath(relative);
}

QString SourceFile(const QString &relative)
{
    return QDir(QString::fromUtf8(qzTestSourceDir)).filePath(relative);
}

QString BuildFile(const QString &relative)
{
    return QDir(QString::fromUtf8(qzTestBuildDir)).filePath(relative);
}

QString CopyFile(const QString &source, const QString &destination)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QFile::remove(destination);
    if (!QFile::copy(source, destination))
        throw std::runtime_error("cannot copy " + source.toStdString() + " to " + destination.toStdString());
    // The build's files may be read-only; a copy is the tests' to change.
    QFile(destination).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return destination;
}

QString CopyDemoProfile(const QString &destination)
{
    return CopyFile(BinFile(QStringLiteral("Data/Demo.WDB")), destination);
}

QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
    return fileName;
}

} // namespace TestSupport
