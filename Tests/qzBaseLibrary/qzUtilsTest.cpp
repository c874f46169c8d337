/*
 * Calls the utility functions of the base library and compares their results with values written
 * here or worked out by a second route, such as the Firebird client library or the inverse
 * function. Tables of cases are walked in a loop with EXPECT, which notes a failure and goes on,
 * while ASSERT ends the test at once. The pinyin tests build on each other: PYindex is first held
 * to the GB2312 ranges and tables and then serves as the yardstick for GetPYCode over the two-byte
 * GBK codes. The network tests run a small local server in the test's own thread, and the file
 * test works in a temporary folder.
 */
#include "qzUtils.h"

#include "AnsiCodePage.h"
#include "TestObjects.h"
#include "TestFolders.h"
#include "qzExceptions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtGui/QClipboard>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>
#include <ibase.h>

#include <ctime>

namespace {

QString u8(const char *text) { return QString::fromUtf8(text); }

// Takes ints so that callers can pass byte values above 0x7F, which would not fit a signed char;
// the cast keeps the low eight bits.
QByteArray twoBytes(int b1, int b2)
{
    QByteArray bytes;
    bytes.append(char(b1)).append(char(b2));
    return bytes;
}

// The GBK bytes of the character at a GB2312 area-position code.
QByteArray gb2312(int q)
{
    // The hundreds are the area and the rest the position, each moved up by 0xA0: 1601 gives 16 +
    // 0xA0 = 0xB0 and 1 + 0xA0 = 0xA1, the bytes B0 A1 of 啊.
    return twoBytes(q / 100 + 0xA0, q % 100 + 0xA0);
}

TEST(qzUtils, CompareInt64IsSigned)
{
    EXPECT_EQ(TqzUtils::CompareInt64(-1, 0), -1);
    EXPECT_EQ(TqzUtils::CompareInt64(0, -1), 1);
    // A comparison by subtraction would fail here: min - max wrapped to 64 bits is 1, the wrong
    // sign.
    EXPECT_EQ(TqzUtils::CompareInt64(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()), -1);
    EXPECT_EQ(TqzUtils::CompareInt64(7, 7), 0);
}

TEST(qzUtils, PinyinCodeOfTexts)
{
    // Three marks stand for characters without an initial: "[" for one that the level-2 table
    // lists without a reading, "*" for a two-byte code outside the two levels, and "?" for one
    // with no GBK code, where a surrogate pair still gives a single mark.
    const std::pair<const char *, const char *> cases[] = {
        {"中国 ＡＢ１", "ZGAB1"},          // blank removed, full-width letters and digit made ASCII
        {"abc-def", "ABC-DEF"},           // ASCII kept and upper-cased
        {"", ""},
        {" \t\r\n ", ""},                 // trimmed to nothing
        {"　", ""},                        // the full-width blank alone
        {"北京　联通 ", "BJLT"},
        {"啊座", "AZ"},                    // first and last level-1 characters
        {"亍齄", "CZ"},                    // first and last level-2 characters
        {"丨丿", "[["},                    // strokes have no reading
        {"（１）︿〉", "(1)^>"},            // symbols the table replaces
        {"＾＞", "**"},                    // full-width forms it does not
        {"丂", "*"},                       // GBK outside GB2312
        {"€x", "€X"},                      // a single GBK byte is kept
        {"a😀b", "A?B"},                   // no GBK code
        {"ａｚ｛｝", "AZ{}"},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(TqzUtils::GetPYCode(u8(text)), u8(code)) << text;
}

TEST(qzUtils, PinyinLevelOneRanges)
{
    // Area-position ranges of GB2312 level 1 and their initials.
    const std::tuple<int, int, char> ranges[] = {
        {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'},
        {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'},
        {3212, 3471, 'L'}, {3472, 3634, 'M'}, {3635, 3721, 'N'}, {3722, 3729, 'O'}, {3730, 3857, 'P'},
        {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
        {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
    };
    // Both ends of a range are tried, so a boundary moved by one fails on one side of it: 1636
    // must still be A and 1637 already B. The last range stops at 5589, the bytes D7 F9 of 座.
    for (const auto &[from, to, letter] : ranges) {
        EXPECT_EQ(TqzUtils::PYindex(gb2312(from)), QString(QLatin1Char(letter))) << from;
        EXPECT_EQ(TqzUtils::PYindex(gb2312(to)), QString(QLatin1Char(letter))) << to;
    }
    EXPECT_EQ(TqzUtils::PYindex(AnsiCodePage::fromUnicode(u"啊")), QStringLiteral("A"));
    EXPECT_EQ(TqzUtils::PYindex(AnsiCodePage::fromUnicode(u"座")), QStringLiteral("Z"));
    EXPECT_EQ(TqzUtils::PYindex(AnsiCodePage::fromUnicode(u"中")), QStringLiteral("Z"));
    EXPECT_EQ(TqzUtils::PYindex(AnsiCodePage::fromUnicode(u"国")), QStringLiteral("G"));
    // PYindex hands a single byte back as it is, in lower case here; the upper-casing seen in the
    // search codes belongs to GetPYCode. Empty input gives "*", not an empty string.
    EXPECT_EQ(TqzUtils::PYindex(QByteArray("a")), QStringLiteral("a"));
    EXPECT_EQ(TqzUtils::PYindex(QByteArray()), QStringLiteral("*"));
}

TEST(qzUtils, PinyinLevelTwoTable)
{
    // The first 24 and last 8 level-2 characters with their known initials.
    const std::pair<const char *, const char *> ends[] = {
        {"亍丌兀丐廿卅丕亘丞鬲孬噩丨禺丿匕乇夭爻卮氐囟胤馗", "CJWGNSPGCGNE[Y[BTYYZDXYK"},
        {"鼢鼬鼯鼹鼷鼽鼾齄", "FYWYXQHZ"},
    };
    for (const auto &[chars, initials] : ends) {
        QString got;
        // Walking by QChar works because these characters each take one UTF-16 unit; a character
        // outside the basic plane would be cut in two.
        for (QChar c : u8(chars))
            got += TqzUtils::PYindex(AnsiCodePage::fromUnicode(QString(c)));
        EXPECT_EQ(got, u8(initials));
    }
    for (const char *radical : {"丨", "丿", "丶", "匚", "刂", "钅", "疒", "衤"})
        EXPECT_EQ(TqzUtils::PYindex(AnsiCodePage::fromUnicode(u8(radical))), QStringLiteral("[")) << radical;

    // The whole table: 3008 entries in code order, 41 without reading, and
    // never the letters I, U or V.
    QString table;
    // 32 lead bytes times 94 trail bytes make the 3008 entries. The size check after the loop also
    // catches a lookup that returns no character or more than one.
    for (int lead = 0xD8; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            table += TqzUtils::PYindex(twoBytes(lead, trail));
    ASSERT_EQ(table.size(), 3008);
    EXPECT_EQ(table.count(u'['), 41);
    for (QChar c : table)
        EXPECT_TRUE((c >= u'A' && c <= u'Z' && c != u'I' && c != u'U' && c != u'V') || c == u'[') << int(c.unicode());
    // The trail byte 0xFF is one past the last column. Without a range check the index would be 31
    // * 94 + 94 = 3008, just beyond the last entry, 3007.
    EXPECT_EQ(TqzUtils::PYindex(QByteArray("\xF7\xFF")), QStringLiteral("*"));
}

TEST(qzUtils, SearchCodeOfEveryGbkCharacterIsItsInitial)
{
    // Every two-byte GBK character alone, and all of them in one text, give
    // the initial of their code; ASCII around them stays, upper-cased.
    QString all, expected;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray code = twoBytes(lead, trail);
            const QString c = AnsiCodePage::toUnicode(code);
            // Left out are codes that don't decode to one character or that encode back to other
            // bytes, since the text would then no longer stand for this code. The three single
            // symbols at the end are replaced before the lookup, as U+3009 and U+FE3F show in the
            // case list of PinyinCodeOfTexts, where they become ">" and "^".
            if (c.size() != 1 || c == u"?" || AnsiCodePage::fromUnicode(c) != code || (c >= u"\uFF01" && c <= u"\uFF5E")
                || c == u"\u3000" || c == u"\u3002" || c == u"\u3009" || c == u"\uFE3F")
                continue; // full-width forms become ASCII first; the blank goes
            const QString initial = TqzUtils::PYindex(code);
            // ASSERT stops at the first code that differs, which keeps a shifted table from
            // logging thousands of failures.
            ASSERT_EQ(TqzUtils::GetPYCode(c), initial) << lead << "," << trail;
            all += c;
            expected += initial;
        }
    // The leading "a" is a single GBK byte, so the pairs after it start at odd offsets. A scan
    // that lost step once would spoil the rest of the result.
    EXPECT_EQ(TqzUtils::GetPYCode(QStringLiteral("a") + all + QStringLiteral("9")), QStringLiteral("A") + expected + QStringLiteral("9"));
}

TEST(qzUtils, MoneyInChineseNumerals)
{
    // The wording is held to the letter, its 零 included: 1010 reads 壹仟零壹拾 and 100000000 ends in
    // 壹亿零元整. A fen after no jiao needs a 零 before it, and an amount without fen closes with 整. The
    // double 2.675 lies slightly below its decimal value, so rounding the binary value as it
    // stands would give 柒分 instead of 捌分.
    const std::pair<double, const char *> cases[] = {
        {0, "零元整"},
        {0.5, "伍角整"},
        {1, "壹元整"},
        {100, "壹佰元整"},
        {100.05, "壹佰元零伍分"},
        {1010, "壹仟零壹拾元整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {20000.7, "贰万元柒角整"},
        {105000, "壹拾万伍仟元整"},
        {-3.2, "负叁元贰角整"},
        {100000000, "壹亿零元整"},
        // halves of a fen go away from zero
        {0.125, "壹角叁分"},
        {-0.005, "负壹分"},
        {2.675, "贰元陆角捌分"},
        // a negative amount that rounds to nothing is zero, not "负整"
        {-0.001, "零元整"},
        // the largest amount the fifteen places hold
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {-1000000000000.0, "负壹万亿零元整"},
    };
    for (const auto &[amount, words] : cases)
        EXPECT_EQ(TqzUtils::MoneyToChinese(amount), u8(words)) << amount;
    // No number, or more places than the units name (also once rounded to
    // the fen): the invalid-amount error, never words for another amount.
    for (const double amount : {std::nan(""), 1e13, -1e13, 9999999999999.996, 1e300}) {
        // The limit has to be tested after rounding: 9999999999999.996 is below 1e13 but rounds up
        // to 10000000000000.00, which is sixteen digits counted in fen, one more than the fifteen
        // places.
        try {
            TqzUtils::MoneyToChinese(amount);
            // Reached only when nothing was thrown; the failure is noted and the loop goes on to
            // the next amount.
            ADD_FAILURE() << amount << " gave words";
        } catch (const EqzError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("金额无效")) << amount;
        }
    }
}

TEST(qzUtils, RoundingTakesHalvesAwayFromZero)
{
    // The digit is the power of ten to round to: -2 keeps hundredths, 0 units, and 2 turns 1250
    // into 1300. 0.49999999999999994 is the largest double below one half, and adding 0.5 and
    // cutting would wrongly make it 1. 1.005 is stored a little below its decimal value and must
    // still go up, while 1.004999 must not, so the tolerance has to stay narrow.
    const std::tuple<double, int, double> cases[] = {
        {2.5, 0, 3}, {-2.5, 0, -3}, {0.5, 0, 1}, {0.49999999999999994, 0, 0},
        {0.125, -2, 0.13}, {-0.125, -2, -0.13}, {2.675, -2, 2.68}, {1.005, -2, 1.01},
        {1.004999, -2, 1.0}, {1234.5, 1, 1230}, {1250, 2, 1300}, {99.995, -2, 100},
        {123.456, -6, 123.456},
    };
    for (const auto &[value, digit, rounded] : cases)
        EXPECT_EQ(TqzUtils::qzRound(value, digit), rounded) << value << " " << digit;
}

// The database's encoded timestamp, computed here, must equal what the
// Firebird client library encodes.
TEST(qzUtils, FirebirdTimestampMatchesTheClientLibrary)
{
    // Firebird counts days from 17 November 1858, which makes 30 December 1899 day 15018.
    EXPECT_EQ(TqzUtils::DateTimeToFBDouble(EncodeDateTime(1899, 12, 30, 0, 0, 0)), 15018.0);
    const QDate first(1600, 1, 1);
    // Steps of 97 days cover the years 1600 to 2147, with dates on both sides of Firebird's day
    // zero.
    for (qint64 day = 0; day < 200000; day += 97) {
        const QDate d = first.addDays(day);
        // Spreads the times over the day without random numbers, so a failure repeats. Day 97
        // gives 768143 % 86400 = 76943 seconds, which is 21:22:23.
        const int seconds = int((day * 7919) % 86400);
        std::tm tm{};
        // The tm structure counts years from 1900 and months from 0, so the year is negative for
        // the early dates: 1600 becomes -300.
        tm.tm_year = d.year() - 1900;
        tm.tm_mon = d.month() - 1;
        tm.tm_mday = d.day();
        tm.tm_hour = seconds / 3600;
        tm.tm_min = seconds / 60 % 60;
        tm.tm_sec = seconds % 60;
        ISC_TIMESTAMP ts{};
        isc_encode_timestamp(&tm, &ts);
        // The day count is the whole part and the time of day the fraction added to it. Before day
        // zero the count is negative but the time is still added, so the sum lies above the day
        // number.
        const double expected = ts.timestamp_date + ts.timestamp_time / msec_in_day;
        // Milliseconds are dropped.
        const TDateTime value = EncodeDateTime(d.year(), d.month(), d.day(), tm.tm_hour, tm.tm_min, tm.tm_sec, 999);
        ASSERT_EQ(TqzUtils::DateTimeToFBDouble(value), expected) << d.toString(Qt::ISODate).toStdString();

        // The way back is compared with the client library's own decoding, not with the date the
        // loop began from, so both directions are held to the library.
        std::tm back{};
        isc_decode_timestamp(&ts, &back);
        const TDateTime decoded = TqzUtils::FBDoubleToDateTime(expected);
        ASSERT_EQ(decoded, EncodeDateTime(back.tm_year + 1900, back.tm_mon + 1, back.tm_mday, back.tm_hour,
                                          back.tm_min, back.tm_sec))
            << d.toString(Qt::ISODate).toStdString();
    }
}

TEST(qzUtils, FirebirdTimestampBeforeItsDayZeroKeepsTheTime)
{
    // With a negative value the whole day must be found by rounding down. A day of -10 with a time
    // of 0.77 is stored as -9.23; cutting toward zero would read day -9 and a time before it.
    const TDateTime value = EncodeDateTime(1800, 6, 1, 18, 30, 15);
    const double fb = TqzUtils::DateTimeToFBDouble(value);
    EXPECT_LT(fb, 0);
    EXPECT_EQ(TqzUtils::FBDoubleToDateTime(fb), value);
    EXPECT_EQ(TqzUtils::EmptyDateTime(), 2.0);
}

TEST(qzUtils, IdsAreNeverGivenTwice)
{
    QSet<int> ints;
    for (int i = 0; i < 200000; ++i) {
        // The upper bound is one below the largest 32-bit int. Ids drawn independently at random
        // from this range would not pass: 200000 draws give about nine repeats on average.
        const int id = GetIntId();
        ASSERT_GE(id, 0);
        ASSERT_LE(id, 2147483646);
        ASSERT_FALSE(ints.contains(id)) << "repeated after " << i;
        ints.insert(id);
    }
    QSet<qint64> uniques;
    // The calls follow each other so quickly that an id taken from a millisecond clock alone would
    // repeat.
    for (int i = 0; i < 20000; ++i) {
        const qint64 id = GetUniqueId();
        ASSERT_GE(id, 0);
        ASSERT_FALSE(uniques.contains(id));
        uniques.insert(id);
    }
}

TEST(qzUtils, PublishedPropertiesByName)
{
    TqzTestBill bill;
    bill.Caption = QStringLiteral("进货单");
    bill.Count = 3;
    EXPECT_EQ(TqzUtils::GetPropertyValue(&bill, QStringLiteral("Count")).toInt(), 3);
    EXPECT_EQ(TqzUtils::GetStrPropertyValue(&bill, QStringLiteral("Caption")), QStringLiteral("进货单"));
    // An unknown name is no error: reading gives a null variant or an empty string, and writing is
    // ignored.
    EXPECT_TRUE(TqzUtils::GetPropertyValue(&bill, QStringLiteral("NoSuch")).isNull());
    EXPECT_EQ(TqzUtils::GetStrPropertyValue(&bill, QStringLiteral("NoSuch")), QString());
    // The value needs more than 32 bits, so a setter that passed it through an int would lose it.
    TqzUtils::SetPropertyValue(&bill, QStringLiteral("BillId"), qint64(1) << 40);
    TqzUtils::SetStrPropertyValue(&bill, QStringLiteral("Caption"), QStringLiteral("销售单"));
    TqzUtils::SetPropertyValue(&bill, QStringLiteral("NoSuch"), 1);
    EXPECT_EQ(bill.BillId, qint64(1) << 40);
    EXPECT_EQ(bill.Caption, QStringLiteral("销售单"));
    // QObject::setProperty creates a dynamic property when the class declares none of that name,
    // so the setter has to look the name up first. An empty list shows that "NoSuch" left nothing
    // behind.
    EXPECT_TRUE(bill.dynamicPropertyNames().isEmpty());
}

TEST(qzUtils, InterfacesLeadToTheirObjectAndGuid)
{
    TqzTestPrinter printer;
    IqzTestPrinter *intf = &printer;
    EXPECT_EQ(TqzSysUtils::GetInterfaceImplObject(intf), &printer);
    EXPECT_EQ(TqzSysUtils::GetPIMTOffset(intf),
              int(reinterpret_cast<const char *>(intf) - reinterpret_cast<const char *>(&printer)));
    // An offset above zero proves that the interface does not sit at the start of the object, so
    // finding the object really needs the pointer moved back.
    EXPECT_GT(TqzSysUtils::GetPIMTOffset(intf), 0);
    QUuid guid;
    ASSERT_TRUE(TqzSysUtils::GetInterfaceGUID(intf, guid));
    EXPECT_EQ(guid, QUuid(QStringLiteral("{6E1D2C3B-9A4F-4B8E-8C7D-1F2E3D4C5B6A}")));
    intf = nullptr;
    EXPECT_EQ(TqzSysUtils::GetInterfaceImplObject(intf), nullptr);
    // A null interface gives -1, which can't be mistaken for a real offset, since 0 could be one.
    EXPECT_EQ(TqzSysUtils::GetPIMTOffset(intf), -1);
    EXPECT_FALSE(TqzSysUtils::GetInterfaceGUID(intf, guid));
}

TEST(qzUtils, VariantsWithDefaults)
{
    // The default replaces only a null: an invalid variant and one holding nullptr both count.
    // Text that is no number throws instead, also when it merely starts with one, as "1x" does.
    EXPECT_EQ(TqzUtils::VarToFloatDef(QVariant(), 2.5), 2.5);
    EXPECT_EQ(TqzUtils::VarToFloatDef(QVariant::fromValue(nullptr), 2.5), 2.5);
    EXPECT_EQ(TqzUtils::VarToFloatDef(QStringLiteral("1.25"), 0), 1.25);
    EXPECT_EQ(TqzUtils::VarToIntegerDef(QVariant(), -1), -1);
    EXPECT_EQ(TqzUtils::VarToIntegerDef(qint64(42), 0), 42);
    EXPECT_THROW(TqzUtils::VarToFloatDef(QStringLiteral("abc"), 0), EqzError);
    EXPECT_THROW(TqzUtils::VarToIntegerDef(QStringLiteral("1x"), 0), EqzError);
}

TEST(qzUtils, StringInListFoldsAsciiOnly)
{
    const QStringList list{QStringLiteral("Abc"), u8("ａｂ")};
    EXPECT_TRUE(StringInList(QStringLiteral("aBC"), list));
    EXPECT_TRUE(TqzUtils::StringInList(u8("ａｂ"), list));
    // Folding by Unicode rules would match these full-width letters, so the comparison must limit
    // itself to A to Z. The next check shows that whole strings are compared, not beginnings.
    EXPECT_FALSE(TqzUtils::StringInList(u8("ＡＢ"), list));
    EXPECT_FALSE(TqzUtils::StringInList(QStringLiteral("Ab"), list));
}

TEST(qzUtils, DelimitedTextSplitsAtBlanksOutsideQuotes)
{
    // Blanks separate items as the delimiter does, but blanks around a delimiter add no empty
    // item. Two delimiters in a row, or one at the end, do give an empty item, while an empty text
    // gives no items at all. Inside quotes a doubled quote stands for one.
    const std::tuple<const char *, char, QStringList> cases[] = {
        {"a,b,c", ',', {"a", "b", "c"}},
        {"  a , b  ", ',', {"a", "b"}},
        {"one two,three", ',', {"one", "two", "three"}},
        {"\"one two\",\"say \"\"hi\"\"\"", ',', {"one two", "say \"hi\""}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a", ""}},
        {"x;y z", ';', {"x", "y", "z"}},
        {"", ',', {}},
    };
    for (const auto &[text, delimiter, items] : cases)
        EXPECT_EQ(CreateStringListFromString(u8(text), QLatin1Char(delimiter)), items) << text;
}

TEST(qzUtils, DelimitedTextQuotesWhatTheSplitWouldCut)
{
    // Each item after the first holds something the split would cut or lose: a blank, the
    // delimiter with quotes, nothing at all, a tab. The empty item must be written as a pair of
    // quotes, or a list holding only it would read back as a list of no items.
    const QStringList items{u8("演示账套"), u8("分店 账套"), u8("总部,\"旗舰\"店"), QString(), u8("tab\there")};
    const QString text = CreateStringFromStringList(items, u',');
    EXPECT_EQ(text, u8("演示账套,\"分店 账套\",\"总部,\"\"旗舰\"\"店\",\"\",\"tab\there\""));
    EXPECT_EQ(CreateStringListFromString(text, u','), items);
    // Only the delimiter in use forces quotes, so the comma in "c,d" stays bare when items are
    // parted by semicolons.
    EXPECT_EQ(CreateStringFromStringList({u8("a;b"), u8("c,d")}, u';'), u8("\"a;b\";c,d"));
    EXPECT_EQ(CreateStringFromStringList({}, u','), QString());
}

TEST(qzUtils, BlendColors)
{
    // The last argument is the weight of the first color out of 255. White over black at 128 gives
    // 255 * 128 / 255 = 128; dividing by 256 and cutting would give 127.
    EXPECT_EQ(TqzUtils::BlendColors(QColor(200, 100, 0), QColor(0, 0, 255), 255), QColor(200, 100, 0));
    EXPECT_EQ(TqzUtils::BlendColors(QColor(200, 100, 0), QColor(0, 0, 255), 0), QColor(0, 0, 255));
    EXPECT_EQ(TqzUtils::BlendColors(QColor(255, 255, 255), QColor(0, 0, 0), 128), QColor(128, 128, 128));
}

TEST(qzUtils, FileRoutines)
{
    TestSupport::TempDir dir(QStringLiteral("qzUtils"));
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("源.txt"));
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(70000, 'x'));
    // QFile buffers what is written, so the size on disk is complete only after closing.
    f.close();
    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The target already exists and is longer than the source. A copy that overwrote it without
    // truncating would leave 100000 bytes instead of 70000.
    old.write(QByteArray(100000, 'y'));
    old.close();

    EXPECT_EQ(TqzUtils::FileSize(source), 70000);
    EXPECT_EQ(TqzUtils::FileSize(dir.filePath(QStringLiteral("missing"))), -1);
    TqzUtils::CopyFile(source, copy);
    EXPECT_EQ(TqzUtils::FileSize(copy), 70000);
    try {
        TqzUtils::CopyFile(dir.filePath(QStringLiteral("missing")), copy);
        FAIL() << "copied a missing file";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("不能打开文件：") + dir.filePath(QStringLiteral("missing")));
    }

    // A missing file gives 0, whereas a path that exists but can't be opened throws, as the folder
    // below does.
    EXPECT_EQ(TqzUtils::GetFileCreateTime(dir.filePath(QStringLiteral("missing"))), 0);
    const QDateTime created = DateTimeToQDateTime(TqzUtils::GetFileCreateTime(source));
    // The two minutes allow for a slow machine or a coarse file time, yet a mix-up of local time
    // and UTC would normally miss by far more.
    EXPECT_LT(qAbs(created.secsTo(QDateTime::currentDateTime())), 120);
    // A folder exists but cannot be opened as a file.
    try {
        TqzUtils::GetFileCreateTime(dir.path());
        FAIL() << "opened a folder";
    } catch (const EqzError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("不能打开文件：") + dir.path());
    }
}

TEST(qzUtils, FileVersionsAreCompiledIn)
{
    const QString module = TestSupport::BuildFile(QStringLiteral("testdata/modules/qzBaseInfo.so"));
    // The two versions of this module differ in their last part, so reading one in place of the
    // other is noticed.
    EXPECT_EQ(TqzUtils::FileVersion(module), QStringLiteral("5.a.2.11"));
    EXPECT_EQ(TqzUtils::ProductVersion(module), QStringLiteral("5.a.2.b"));
    EXPECT_EQ(TqzSysUtils::GetApplicationVersion(), QStringLiteral(QZ_VERSION_TEXT));
    // A file that carries no version and a file that doesn't exist both give an empty string,
    // without an exception.
    EXPECT_EQ(TqzUtils::FileVersion(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/data/publicip.html"))), QString());
    EXPECT_EQ(TqzUtils::FileVersion(TestSupport::BuildFile(QStringLiteral("testdata/modules/missing.so"))), QString());
}

TEST(qzUtils, PortInUse)
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed number
    // being unused.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    EXPECT_TRUE(TqzUtils::IsPortUsed(port));
    server.close();
    EXPECT_FALSE(TqzUtils::IsPortUsed(port));
}

// Answers every request on 127.0.0.1 with one page.
class PageServer
{
public:
    PageServer(const QByteArray &body, const QByteArray &contentType)
    {
        // The page and its type are captured by value, because the references passed to the
        // constructor may be gone when a client connects. The handlers run from the event loop of
        // this thread, so a caller waiting for the answer here must keep events going.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, body, contentType] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body, contentType] {
                // A request may arrive in pieces. Peeking leaves the bytes in the socket, so the
                // next signal sees them together with the new ones until the blank line that ends
                // the headers is there.
                if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                    return;
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the bytes still waiting have been written, so the page is not
                // cut off.
                socket->disconnectFromHost();
            });
            // Frees the socket when the connection ends; otherwise it would stay as a child of the
            // server until that is destroyed.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    // The port is known only once the server listens, so the address is put together on request.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/ip").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

TEST(qzUtils, PublicAddressFromAPage)
{
    QFile fixture(TestSupport::SourceFile(QStringLiteral("Tests/qzBaseLibrary/data/publicip.html")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    PageServer server(fixture.readAll(), "text/html; charset=gb2312");
    EXPECT_EQ(TqzUtils::GetPublicIP(server.url(), 5000), QStringLiteral("203.0.113.7"));

    // No server on the port: empty, no exception.
    QTcpServer closed;
    // Listening first and closing again yields a port number that was free a moment ago, so the
    // connection should be refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/ip").arg(closed.serverPort()));
    closed.close();
    EXPECT_EQ(TqzUtils::GetPublicIP(nowhere, 5000), QString());
}

TEST(qzUtils, PublicAddressParser)
{
    // The blanks around the address may be written as entities in either case, and what follows
    // the dash is not part of the result.
    EXPECT_EQ(TqzUtils::ParsePublicIP(u8("<p>查询结果：&nbsp;198.51.100.2&Nbsp;-&nbsp;某地</span>")),
              QStringLiteral("198.51.100.2"));
    // The page cut before the span closes: no endless loop, the address still found.
    EXPECT_EQ(TqzUtils::ParsePublicIP(u8("查询结果： 198.51.100.3 - 某地 <b>")), QStringLiteral("198.51.100.3"));
    EXPECT_EQ(TqzUtils::ParsePublicIP(u8("<html>nothing here</html>")), QString());
    // The full-width colon belongs to the label: without it the address is not taken, though the
    // span is closed.
    EXPECT_EQ(TqzUtils::ParsePublicIP(u8("查询结果 198.51.100.4</span>")), QString());
}

TEST(qzUtils, Clipboard)
{
    // Needs a running QGuiApplication and replaces what the clipboard held before.
    TqzUtils::WriteToClipBoard(QStringLiteral("剪贴板 text"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("剪贴板 text"));
}

} // namespace
