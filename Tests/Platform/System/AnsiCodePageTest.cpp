#include "AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

struct Sample {
    const char *utf8;
    QByteArray gbk;
};

TEST(AnsiCodePage, KnownCodesBothWays)
{
    const Sample samples[] = {
        {"abc", QByteArray("abc")},
        {"中文", QByteArray("\xD6\xD0\xCE\xC4")},
        {"演示账套", QByteArray("\xD1\xDD\xCA\xBE\xD5\xCB\xCC\xD7")},
        {"镕", QByteArray("\xE9\x46")},      // GBK, outside GB2312
        {"€", QByteArray("\x80")},           // the single byte of code page 936
        {"·", QByteArray("\xA1\xA4")},
        {"ＡＢ", QByteArray("\xA3\xC1\xA3\xC2")},
        // The user-defined areas and 0xFF: the private use area, as the
        // database engine and Windows decode them.
        {"\uE000", QByteArray("\xAA\xA1")},
        {"\uE234", QByteArray("\xF8\xA1")},
        {"\uE4C5", QByteArray("\xFE\xFE")},
        {"\uE4C6", QByteArray("\xA1\x40")},
        {"\uF8F5", QByteArray("\xFF")},
    };
    for (const auto &s : samples) {
        const QString text = QString::fromUtf8(s.utf8);
        EXPECT_EQ(AnsiCodePage::fromUnicode(text), s.gbk) << s.utf8;
        EXPECT_EQ(AnsiCodePage::toUnicode(s.gbk), text) << s.utf8;
    }
}

TEST(AnsiCodePage, UnmappableTextBecomesDefaultChar)
{
    EXPECT_EQ(AnsiCodePage::fromUnicode(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(AnsiCodePage::fromUnicode(QString::fromUtf8("ش")), QByteArray("?"));
    EXPECT_FALSE(AnsiCodePage::canEncode(QString::fromUtf8("ش")));
    EXPECT_TRUE(AnsiCodePage::canEncode(QString::fromUtf8("镕abc")));
}

TEST(AnsiCodePage, BadBytesDecodeWithoutSwallowingText)
{
    // lead byte with a trail that is not one, lead byte at the end, and a
    // lead byte before 0x7F (no trail byte)
    EXPECT_EQ(AnsiCodePage::toUnicode(QByteArray("\x81 x")), QStringLiteral("? x"));
    EXPECT_EQ(AnsiCodePage::toUnicode(QByteArray("ab\xD6")), QStringLiteral("ab?"));
    EXPECT_EQ(AnsiCodePage::toUnicode(QByteArray("\x81\x7F")), QStringLiteral("?\x7F"));
    EXPECT_EQ(AnsiCodePage::toUnicode(QByteArray("a\0b", 3)), QString(QStringLiteral("a")) + QChar(0) + u'b');
}

TEST(AnsiCodePage, EveryDoubleByteCodeRoundTrips)
{
    int mapped = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            QByteArray code;
            code.append(char(lead)).append(char(trail));
            const QString text = AnsiCodePage::toUnicode(code);
            if (text.startsWith(u'?')) // not a GBK code
                continue;
            ++mapped;
            ASSERT_EQ(text.size(), 1);
            EXPECT_EQ(AnsiCodePage::fromUnicode(text), code) << lead << ' ' << trail;
        }
    EXPECT_GT(mapped, 21000); // GBK holds 21886 characters and symbols
}

} // namespace
