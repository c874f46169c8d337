/*
 * Checks that a version can be read out of a program file and parsed from text. The running test
 * program serves as the sample: its own version is the reference, and its bytes are cut short or
 * overwritten, saved to a temporary folder and read again. A file without a readable version has
 * to give an empty result, not a wrong number.
 */
#include "FileVersionInfo.h"

#include "TestFolders.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

namespace {

TEST(FileVersionInfo, ReadsTheVersionCompiledIntoABinary)
{
    const auto own = FileVersionInfo::ofRunningProgram();
    // Two empty results would compare equal below, so a value is required first.
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own, FileVersionInfo::parse(u"" QZ_VERSION_TEXT));
    EXPECT_EQ(FileVersionInfo::read(QStringLiteral("/no/such/file")), std::nullopt);
}

TEST(FileVersionInfo, ParsesVersionTexts)
{
    using V = FileVersionInfo::Version;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(FileVersionInfo::parse(u"5.10.2.11"), (V{5, 10, 2, 11}));
    EXPECT_EQ(FileVersionInfo::parse(u"3.1"), (V{3, 1, 0, 0}));
    for (const char16_t *bad : {u"", u"1.2.3.4.5", u"1.x", u"70000", u"1..2"})
        EXPECT_EQ(FileVersionInfo::parse(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
}

// Damaged or foreign files are read without crashing and without a version
// that is not there.
TEST(FileVersionInfo, DamagedFilesHaveNoVersion)
{
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray binary = self.readAll();
    TestSupport::TempDir dir(QStringLiteral("fileversion"));
    ASSERT_TRUE(dir.isValid());

    // The static counter gives each sample a file name of its own, and the file is closed before
    // the caller gets to read it.
    auto write = [&](const QByteArray &bytes) {
        static int n = 0;
        const QString name = dir.filePath(QString::number(n++));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    };
    for (const QByteArray &sample : {QByteArray(), QByteArray("\x7f" "ELF"), binary.left(64),
                                     binary.left(binary.size() / 2), QByteArray("#!/bin/sh\n")})
        EXPECT_EQ(FileVersionInfo::read(write(sample)), std::nullopt) << sample.size();

    // Random damage to the header's section fields and to the section
    // table: the true version or none, never a crash or another version.
    const auto truth = FileVersionInfo::ofRunningProgram();
    // In a 64-bit ELF header, the eight bytes at 0x28 hold the file offset of the section table.
    const quint64 shoff = qFromLittleEndian<quint64>(binary.constData() + 0x28);
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        QByteArray mangled = binary;
        for (int j = 0; j < 6; ++j) {
            // Odd rounds hit header bytes 0x28 to 0x3F, even rounds the first 2560 bytes of the
            // table, room for 40 entries of 64 bytes. A shorter table can end before that, hence
            // the bounds check.
            const qsizetype at = i % 2 ? 0x28 + random.bounded(0x18) : qsizetype(shoff) + random.bounded(64 * 40);
            if (at < mangled.size())
                mangled[at] = char(random.bounded(256));
        }
        const auto got = FileVersionInfo::read(write(mangled));
        EXPECT_TRUE(!got || got == truth) << i;
    }
}

} // namespace
