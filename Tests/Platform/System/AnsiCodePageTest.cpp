#include "AnsiCodePage.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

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

// Long texts are converted many characters at a time; whatever the mix and
// wherever a run stops, a text converts as its characters one by one do.
struct Piece {
    QByteArray gbk;
    QString text;
};

// Pieces that read back as themselves side by side: ASCII, two-byte codes
// (trails below 0x80 and 0x80 too), single GBK bytes, a lead byte before
// a byte that is no trail, and a pair that is no code.
std::vector<Piece> decodingPieces()
{
    std::vector<Piece> pieces;
    for (int b : {0x00, 0x09, 0x20, 0x3F, 0x41, 0x7A, 0x7F})
        pieces.push_back({QByteArray(1, char(b)), QString(QChar(b))});
    for (int lead = 0x81; lead <= 0xFE; lead += 5)
        for (int trail : {0x40, 0x46, 0x7E, 0x80, 0xA1, 0xB5, 0xFE}) {
            QByteArray code;
            code.append(char(lead)).append(char(trail));
            const QString text = AnsiCodePage::toUnicode(code);
            if (text.size() == 1 && text != u"?")
                pieces.push_back({code, text});
            else if (trail < 0x80) // no code: the trail is read on its own
                pieces.push_back({code, QStringLiteral("?") + QChar(trail)});
        }
    pieces.push_back({QByteArray("\x80"), QString::fromUtf8("€")});
    pieces.push_back({QByteArray("\xFF"), QStringLiteral("\uF8F5")});
    pieces.push_back({QByteArray("\x81\x20"), QStringLiteral("? ")});
    pieces.push_back({QByteArray("\xD6\x7F"), QStringLiteral("?\x7F")});
    return pieces;
}

TEST(AnsiCodePage, LongMixedTextsDecodeAsTheirPieces)
{
    const std::vector<Piece> pieces = decodingPieces();
    QRandomGenerator rng(7);
    for (int round = 0; round < 400; ++round) {
        // Runs of one kind of piece (ASCII, Chinese, ...) as texts have them.
        QByteArray gbk(int(rng.bounded(16)), 'x'); // moves where blocks start
        QString expected = QString(gbk.size(), u'x');
        const int runs = 1 + int(rng.bounded(12));
        for (int r = 0; r < runs; ++r) {
            const Piece &kind = pieces[rng.bounded(int(pieces.size()))];
            const bool sameKind = rng.bounded(2) == 0;
            for (int n = int(rng.bounded(24)); n >= 0; --n) {
                const Piece &piece = sameKind ? kind : pieces[rng.bounded(int(pieces.size()))];
                gbk += piece.gbk;
                expected += piece.text;
            }
        }
        if (rng.bounded(4) == 0) { // a lead byte at the end
            gbk += '\xB0';
            expected += u'?';
        }
        ASSERT_EQ(AnsiCodePage::toUnicode(gbk), expected) << gbk.toHex().toStdString();
    }
}

TEST(AnsiCodePage, LongMixedTextsEncodeAsTheirCharacters)
{
    // ASCII, Chinese with its code, characters without one, surrogate
    // pairs and lone halves, the euro sign and NUL.
    const std::vector<Piece> pieces = {
        {QByteArray("a"), QStringLiteral("a")},
        {QByteArray("\x7F"), QStringLiteral("\x7F")},
        {QByteArray("\0", 1), QString(QChar(0))},
        {QByteArray("\xD6\xD0"), QString::fromUtf8("中")},
        {QByteArray("\xE9\x46"), QString::fromUtf8("镕")},
        {QByteArray("\xA1\xA4"), QString::fromUtf8("·")},
        {QByteArray("\x80"), QString::fromUtf8("€")},
        {QByteArray("\xFF"), QStringLiteral("\uF8F5")},
        {QByteArray("?"), QString::fromUtf8("ش")},
        {QByteArray("?"), QString::fromUtf8("가")},
        {QByteArray("?"), QString::fromUtf8("😀")},
        {QByteArray("?"), QString(QChar(0xD800))},
        {QByteArray("?"), QString(QChar(0xDC00))},
    };
    QRandomGenerator rng(11);
    for (int round = 0; round < 400; ++round) {
        QString text(int(rng.bounded(8)), u'x');
        QByteArray expected(text.size(), 'x');
        const int runs = 1 + int(rng.bounded(12));
        for (int r = 0; r < runs; ++r) {
            const Piece &kind = pieces[rng.bounded(int(pieces.size()))];
            const bool sameKind = rng.bounded(2) == 0;
            for (int n = int(rng.bounded(20)); n >= 0; --n) {
                const Piece &piece = sameKind ? kind : pieces[rng.bounded(int(pieces.size()))];
                // A lone high half before a low half would make a pair.
                if (!text.isEmpty() && text.back().isHighSurrogate() && piece.text.front().isLowSurrogate())
                    continue;
                text += piece.text;
                expected += piece.gbk;
            }
        }
        ASSERT_EQ(AnsiCodePage::fromUnicode(text), expected) << text.toStdString();
        const bool encodable = !text.contains(QChar(0xD800)) && !text.contains(QChar(0xDC00)) && !expected.contains('?');
        EXPECT_EQ(AnsiCodePage::canEncode(text), encodable);
    }
}

} // namespace
