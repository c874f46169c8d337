#pragma once
// Where the tests keep their files: temporary folders under the build's
// folder for test files (QZ_TEST_TMP, which CTest sets; the system's
// temporary folder otherwise), and the files the build makes in its program
// folder (the demo profile "Data/Demo.WDB", the templates under
// "Template/").

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace TestSupport {

// The folder of the tests' temporary files, made when missing.
QString TempRoot();

// A new folder of its own under TempRoot, named "<prefix>-XXXXXX", removed
// with everything in it when the object goes.
class TempDir : public QTemporaryDir
{
public:
    explicit TempDir(const QString &prefix = QStringLiteral("test"));
};

// The build's program folder (where the programs, libraries and the built
// templates and demo profile are), and a path under it.
QString BinDir();
QString BinFile(const QString &relative);

// A path under the tree's sources ("Tests/ServerCore/OlderDemoProfile.sql")
// or under the build folder ("testdata/modules"). The two folders are
// looked up when the program runs, not compiled into the tests' units, so
// that trees at different paths compile the same code.
QString SourceFile(const QString &relative);
QString BuildFile(const QString &relative);

// Copies a file over the destination (its folder is made), writable by its
// owner as a file a user copied would be; raises when it cannot. Answers the
// destination.
QString CopyFile(const QString &source, const QString &destination);
// A copy of the build's demo profile at the destination.
QString CopyDemoProfile(const QString &destination);

// The whole file; empty when it cannot be read.
QByteArray ReadFile(const QString &fileName);
// Writes the bytes as the whole file, making its folder; raises when it
// cannot. Answers the file.
QString WriteFile(const QString &fileName, const QByteArray &bytes);

} // namespace TestSupport
