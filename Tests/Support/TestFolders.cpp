#include "TestFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <stdexcept>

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
    return QStringLiteral(QZ_BIN_DIR);
}

QString BinFile(const QString &relative)
{
    return QDir(BinDir()).filePath(relative);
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
