/*
 * Fixes the results of the string functions by tables of input and expected output, including
 * results that look odd but are relied on as they are. Functions on QString are fed through u,
 * those on bytes through gbk, which gives the two-byte codes that their byte-wise rules work on.
 * The GB2312 and BIG5 tables are compared with iconv as an independent reference, over the whole
 * code range. Errors show up in three ways: std::invalid_argument for a style or base out of
 * range, EConvertError for unusable data, and a flag from the expression evaluator.
 */
#include "StrFuncs.h"

#include "AnsiCodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cmath>
#include <set>

using namespace StrFuncs;

namespace {

// The literals in this source are UTF-8. u decodes them, and gbk takes that text on to the ANSI
// code page, where 中 becomes D6 D0.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
QByteArray gbk(const char *utf8) { return AnsiCodePage::fromUnicode(u(utf8)); }
QByteArray code2(int lead, int trail) { return QByteArray(1, char(lead)) + char(trail); }

// glibc's own conversion of one code, or an empty array when it has none.
class Iconv
{
public:
    // iconv_open reports an unknown encoding as -1, not as null, and valid tests for that.
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(m_cd); }
    bool valid() const { return m_cd != iconv_t(-1); }
    QByteArray convert(const QByteArray &in)
    {
        // A call with null buffers puts the converter back into its initial state, so a code that
        // failed before does not affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray src = in;
        char out[16];
        char *ip = src.data(), *op = out;
        size_t il = size_t(src.size()), ol = sizeof out;
        // Input left over counts as failure too, so the result is either the whole conversion or
        // empty. The loops below read empty as "no such character".
        if (iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1) || il)
            return {};
        // iconv moves op past the last byte written, so its distance from the start of out is the
        // length.
        return QByteArray(out, qsizetype(op - out));
    }

private:
    iconv_t m_cd;
};

// ---- Full and half width, digits, box drawing ----------------------------

TEST(StrFuncs, WidthAndBlanks)
{
    EXPECT_EQ(SBCCase(u("Ab 1.~")), u("Ａｂ　１。～")); // the full stop becomes 。
    EXPECT_EQ(DBCCase(u("Ａｂ　１。～中")), u("Ab 1.~中"));
    // StrTrim also removes the blanks inside the text, ASCII and ideographic alike; the left and
    // right forms work on their own end only.
    EXPECT_EQ(StrTrim(u(" a　b c　")), u("abc"));
    EXPECT_EQ(StrTrimLeft(u("　 a b　 ")), u("a b　 "));
    EXPECT_EQ(StrTrimRight(u("　 a b　 ")), u("　 a b"));
}

TEST(StrFuncs, NumberSwitchMapsByPositionInTheSets)
{
    // A character is looked up in the set "from" and replaced by the one at the same position in
    // the set "to". What is in neither set, such as 年, or has no counterpart stays as it is.
    struct Case {
        const char *in;
        int from, to;
        const char *out;
    } cases[] = {
        {"2024年", 4, 2, "二○二四年"},
        {"一九零五", 1, 4, "1905"},      // 零 is the 11th of set 1: "0" of set 4
        {"一二", 1, 3, "壹贰"},
        {"零壹", 1, 3, "零壹"},         // positions 11 and 12: set 3 has ten, unchanged
        {"叁拾", 3, 4, "3拾"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberSwitch(u(c.in), c.from, c.to), u(c.out)) << c.in;
    EXPECT_THROW(NumberSwitch(u("1"), 0, 1), std::invalid_argument);
}

TEST(StrFuncs, TabulationSwitchStyles)
{
    // Style 1 draws double lines, 2 heavy and 3 light ones. Mixed and dashed forms fall back to
    // the plain shape of the style, and other text passes through.
    EXPECT_EQ(TabulationSwitch(u("┌─┐\n│x│\n└┴┘"), 1), u("╔═╗\n║x║\n╚╩╝"));
    EXPECT_EQ(TabulationSwitch(u("┍┄╋"), 3), u("┌─┼"));
    EXPECT_EQ(TabulationSwitch(u("─┼"), 2), u("━╋"));
    EXPECT_THROW(TabulationSwitch(u("─"), 4), std::invalid_argument);
}

// ---- Amounts in words ----------------------------------------------------

TEST(StrFuncs, CurrencySwitchAmounts)
{
    // Styles 1 and 2 read money with 角 and 分, styles 3 and 4 a plain number with a point; 2 and 4
    // use the formal numerals. For example 20.05 in style 2 is 贰拾圆, then 零 for the missing 角, then
    // 伍分.
    struct Case {
        double amount;
        int style;
        const char *words;
    } cases[] = {
        {1234.5, 1, "一千二百三十四元五角"},
        {1234.5, 2, "壹仟贰佰叁拾肆圆伍角"},
        {1234.5, 3, "一千二百三十四点五"},
        {1234.5, 4, "壹仟贰佰叁拾肆點伍"},
        {1001, 2, "壹仟零壹圆整"},
        {1001, 4, "壹仟零壹整"},
        {12345678.9, 1, "一千二百三十四万五千六百七十八元九角"},
        {-20.3, 1, "负二十元三角"},
        {0.01, 1, "○元○一分"},
        {20.05, 2, "贰拾圆零伍分"},
        {100000000, 1, "一亿元整"},
        {200000010, 1, "二亿○一十元整"},
        // Styles 1 and 3 write zero as ○. A zero run before a group word is
        // written once, after it.
        {100000, 1, "一十万元整"},
        {1000000, 2, "壹佰萬圆整"},
        {1005000, 1, "一百万○五千元整"},
        {100500, 1, "一十万○五百元整"},
        {1000000000000.0, 1, "一万亿元整"},
        {1000100000000.0, 1, "一万○一亿元整"},
        // An integer part of 0 is 零; a plain number reads every decimal.
        {0, 1, "○元整"},
        {0.5, 3, "○点五"},
        {1.005, 3, "一点○○五"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CurrencySwitch(c.amount, c.style), u(c.words)) << c.amount << " style " << c.style;
    // Too large an amount and NaN are errors of the data, a style of 5 is an error of the caller,
    // hence the two exception types.
    EXPECT_THROW(CurrencySwitch(1e17, 1), EConvertError);
    EXPECT_THROW(CurrencySwitch(NAN, 1), EConvertError);
    EXPECT_THROW(CurrencySwitch(1.0, 5), std::invalid_argument);
}

TEST(StrFuncs, CurrencySwitchInText)
{
    // Each number in the text is converted as an amount and the rest is copied. The 元 that
    // followed 12.5 therefore stays behind 五角, and the 3 of "3件" becomes 三元整.
    EXPECT_EQ(CurrencySwitch(gbk("合计12.5元, 共3件."), 1), gbk("合计一十二元五角元, 共三元整件."));
    EXPECT_EQ(CurrencySwitch(gbk("no digits"), 2), QByteArray("no digits"));
    // Caught by hand because the message matters: it quotes the whole run "1.2.3", without the
    // letter before it.
    try {
        CurrencySwitch(QByteArray("v1.2.3"), 1);
        FAIL() << "no error for 1.2.3";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u("'1.2.3' is not a valid floating point value"));
    }
}

// ---- GB2312 and BIG5 ------------------------------------------------------

TEST(StrFuncs, GBAndBIG5Samples)
{
    Iconv toBig5("BIG5", "GB2312"), toGb("GB2312", "BIG5");
    ASSERT_TRUE(toBig5.valid() && toGb.valid());
    for (const char *text : {"中文", "汉字转换", "发展", "后来", "，。！", "ＡＢＣ"}) {
        const QByteArray gb = gbk(text);
        const QByteArray big5 = toBig5.convert(gb);
        ASSERT_FALSE(big5.isEmpty()) << text;
        EXPECT_EQ(GBToBIG5(gb), big5) << text;
        EXPECT_EQ(BIG5ToGB(big5), toGb.convert(big5)) << text;
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(GBToBIG5(gbk("a中b")), QByteArray("a\xA4\xA4" "b"));
    // A traditional character outside GB2312 comes back as its simplified form.
    const QByteArray guoBig5 = Iconv("BIG5", "UTF-8").convert(u("國").toUtf8());
    EXPECT_EQ(BIG5ToGB(guoBig5), gbk("国"));
    // No BIG5 character: two blanks. A GBK character keeps its two bytes, and
    // a last lone byte is copied.
    EXPECT_EQ(GBToBIG5(gbk("ぁ")), QByteArray("  "));
    // 丂 is 81 40, with a lead byte below the A1 where GB2312 starts, so it is passed on instead of
    // being blanked.
    EXPECT_EQ(GBToBIG5(gbk("丂中")), gbk("丂") + QByteArray("\xA4\xA4"));
    EXPECT_EQ(GBToBIG5(QByteArray("x\xD6")), QByteArray("x\xD6"));
    EXPECT_EQ(BIG5ToGB(QByteArray("\xFE\xFE")), QByteArray("  ")); // beyond the table
}

TEST(StrFuncs, GBToBIG5AgreesWithIconvForEveryGB2312Character)
{
    Iconv toBig5("BIG5", "GB2312"), toUtf8("UTF-8", "GB2312");
    int compared = 0;
    for (int lead = 0xA1; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QByteArray code = code2(lead, trail);
            // Converting to UTF-8 first tells codes that GB2312 does not assign from characters
            // that BIG5 merely lacks; both are left out of the comparison.
            if (toUtf8.convert(code).isEmpty())
                continue; // not a GB2312 character
            const QByteArray expected = toBig5.convert(code);
            if (expected.size() != 2)
                continue;
            ++compared;
            ASSERT_EQ(GBToBIG5(code), expected) << std::hex << lead << trail;
        }
    // Makes sure that the loop did compare and did not skip its way to success.
    EXPECT_GT(compared, 6000);
}

TEST(StrFuncs, BIG5ToGBAgreesWithIconvWhereItConverts)
{
    Iconv toGb("GB2312", "BIG5");
    for (int lead = 0xA1; lead <= 0xF9; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray code = code2(lead, trail);
            const QByteArray expected = toGb.convert(code);
            // Only codes iconv can convert are compared. BIG5ToGB goes further and gives 国 for 國,
            // for which GB2312 has no code.
            if (expected.size() == 2) {
                ASSERT_EQ(BIG5ToGB(code), expected) << std::hex << lead << trail;
            }
        }
}

// ---- Simplified and traditional, code tests --------------------------------

TEST(StrFuncs, SimplifiedAndTraditional)
{
    EXPECT_EQ(GBKToTraditional(u("国家发展, abc")), u("國家發展, abc"));
    // Characters are replaced one by one without regard to the word: 后 always becomes 後, even
    // where 后 itself would be right.
    EXPECT_EQ(GBKToTraditional(u("后干台")), u("後幹臺"));
    EXPECT_EQ(GBKToSimplified(u("國家發展與頭")), u("国家发展与头"));
    EXPECT_EQ(GBKToSimplified(u("后來")), u("后来"));
    // 餘 is the traditional form of both 余 and 馀; it simplifies to 余.
    EXPECT_EQ(GBKToSimplified(u("多餘的鍾")), u("多余的钟"));
    EXPECT_EQ(GBKToTraditional(u("余馀")), u("餘餘"));
    EXPECT_EQ(GBKToSimplified(u("😀")), u("😀"));
}

TEST(StrFuncs, CodeTestsLookAtTheFirstTwoBytes)
{
    // The code ranges overlap, so a true answer only means the bytes could be of that code: 中 (D6
    // D0) passes all three tests. Text shorter than two bytes counts as GB and GBK, but not as
    // BIG5.
    struct Case {
        QByteArray text;
        bool gb, gbkCode, big5;
    } cases[] = {
        {"", true, true, false},
        {"A", true, true, false},
        {gbk("中"), true, true, true},
        {gbk("丂"), false, true, true},       // 81 40
        {QByteArray("\xA1\xA1"), false, true, true},
        {QByteArray("\x81\x7F"), false, false, false},
        {QByteArray("\x81\x80"), false, true, false},
        {"ab", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsGB(c.text), c.gb) << c.text.toHex().constData();
        EXPECT_EQ(IsGBK(c.text), c.gbkCode) << c.text.toHex().constData();
        EXPECT_EQ(IsBIG5(c.text), c.big5) << c.text.toHex().constData();
    }
}

// ---- Pinyin -----------------------------------------------------------------

TEST(StrFuncs, SpellWithTones)
{
    // A blank comes before every reading, including the first.
    EXPECT_EQ(GBKToSpell(u("a啊")), u(" ā")); // the ASCII letter is dropped
    EXPECT_EQ(GBKToSpell(u("中国人民")), u(" zhōng guó rén mín"));
    EXPECT_EQ(GBKToSpell(u("女绿")), u(" nǚ lǜ"));
    EXPECT_EQ(GBKToSpell(u("，😀")), u(" ， 😀")); // no reading: the character itself
    // The index drops whatever is not a Chinese character with a code range: blanks, Latin letters
    // and the full-width １.
    EXPECT_EQ(GBKToSpellIndex(u("中国 Bank 银行１")), u("ZGYX")); // 行 sits among the X codes
    EXPECT_EQ(GBKToSpellIndex(u("啊座亍")), u("AZ")); // level 2 has no code range
}

TEST(StrFuncs, SpellIndexAgreesWithTheReadingsOfLevelOne)
{
    // Characters with two readings, ordered in GB2312 by the one not cited.
    const QString polyphones = u("辟泊长匙脯蛤槛咯咳傀埔茄炔伺厦畜吁曾轧辗椎");
    // Counts the characters compared, so that the total can be checked at the end.
    int checked = 0;
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const QString ch = AnsiCodePage::toUnicode(code2(lead, trail));
            if ((lead == 0xD7 && trail > 0xF9) || polyphones.contains(ch))
                continue; // level 1 ends at D7F9
            // Decomposition separates the tone mark from its vowel, so ā starts with a plain a.
            // Position 0 holds the blank before the reading, and position 1 its first letter.
            const QString reading = GBKToSpell(ch).normalized(QString::NormalizationForm_D);
            ASSERT_EQ(GBKToSpellIndex(ch), reading.mid(1, 1).toUpper()) << ch.toStdString();
            ++checked;
        }
    // The rows B0 to D7 have 40 * 94 = 3760 places, less the five after D7F9; the 21 characters
    // listed above are left out.
    EXPECT_EQ(checked, 3755 - 21);
}

// ---- Punctuation and HZ -------------------------------------------------------

TEST(StrFuncs, Punctuation)
{
    // Straight quotes have no direction, so they take turns: the first opens, the second closes,
    // and so on.
    EXPECT_EQ(ChinesePunctuation(u("\"a\" \"b\", 'c'. (x)<y>")), u("“a” “b”， ‘c’。 〔x〕《y》"));
    EXPECT_EQ(EnglishPunctuation(u("“a” ‘b’，《c》—")), u("\"a\" 'b',<c>-"));
}

TEST(StrFuncs, DecodeHZ)
{
    // Between ~{ and ~} each byte stands for a GB2312 byte without its high bit: "VP" is 56 50,
    // which gives D6 D0, 中.
    EXPECT_EQ(DecodeHZ("This ~{<:Ky2;S{#,NpJ)l6HK!#~} end"),
              QByteArray("This ") + gbk("己所不欲，勿施於人。") + " end");
    EXPECT_EQ(DecodeHZ(QByteArray("~{VP\xB9~}")), gbk("中")); // a byte with the high bit is dropped
    // The closing ~} may be missing at the end of the text.
    EXPECT_EQ(DecodeHZ("~{VP"), gbk("中"));
}

// ---- Letter case, trimming, code pages ----------------------------------------

TEST(StrFuncs, LetterCaseLeavesChineseCharactersAlone)
{
    // Raising this trail byte would turn 81 61 into 81 41, another character, so pairs have to be
    // stepped over whole.
    const QByteArray trailA = gbk("乤"); // 81 61: its trail byte is "a"
    EXPECT_EQ(UpperCase("abc" + trailA + "xY"), "ABC" + trailA + "XY");
    EXPECT_EQ(LowerCase("ABC" + gbk("丄") + "Xy"), "abc" + gbk("丄") + "xy");
    EXPECT_EQ(MutualCase("aBc1" + trailA), "AbC1" + trailA);
    EXPECT_EQ(FirstUpperCase("hELLO wORLD 3rd"), QByteArray("Hello World 3rd"));
    // A Chinese character or a hyphen starts a new word, whereas the digit in "3rd" above does
    // not.
    EXPECT_EQ(FirstUpperCase(gbk("中a") + "-b"), gbk("中A") + "-B");
    EXPECT_EQ(StrTrimCtrlChar(u("a\tb\x01\r\nc中")), u("abc中"));
    EXPECT_EQ(StrTrimLineBreak(u("a\r\nb\nc\r")), u("abc"));
}

TEST(StrFuncs, CodePages)
{
    EXPECT_EQ(Utf8ToAnsi(u("中文abc").toUtf8()), gbk("中文abc"));
    EXPECT_EQ(AnsiToUtf8(gbk("中文abc")), u("中文abc").toUtf8());
    EXPECT_EQ(OemToAnsi(gbk("中")), gbk("中"));
    // The result is UTF-16 with the low byte first: 中, U+4E2D, is 2D 4E. The length is given
    // because the text contains a zero byte.
    EXPECT_EQ(AnsiToUnicode(u("A中")), QByteArray("A\0\x2D\x4E", 4));
    // The fifth byte is half a character and is dropped.
    EXPECT_EQ(UnicodeToAnsi(QByteArray("A\0\x2D\x4E\x42", 5)), u("A中"));
}

TEST(StrFuncs, Utf7)
{
    // A "-" closes an encoded run only where the next character could be taken for part of it:
    // before "abc", but not before "." or at the end of the text. "+-" stands for a plain plus.
    struct Case {
        const char *text, *utf7;
    } cases[] = {
        {"Hi Mom -☺-!", "Hi Mom -+Jjo--!"},
        {"A≢Α.", "A+ImIDkQ."},
        {"日本語", "+ZeVnLIqe"},
        {"1 + 1 = 2", "1 +- 1 = 2"},
        {"中文abc", "+Ti1lhw-abc"},
        {"~\\", "+AH4AXA"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AnsiToUtf7(u(c.text)), QByteArray(c.utf7)) << c.text;
        EXPECT_EQ(Utf7ToAnsi(c.utf7), u(c.text)) << c.utf7;
    }
    // A closing "-" that the encoder would have left out is accepted on reading.
    EXPECT_EQ(Utf7ToAnsi("+ZeVnLIqe-"), u("日本語"));
    for (const char *bad : {"+ZeV", "+", "+!", "caf\xE9"})
        EXPECT_THROW(Utf7ToAnsi(bad), EConvertError) << bad;
}

TEST(StrFuncs, LineEndsBase64AndQuotedPrintable)
{
    // Byte 1A is the DOS end-of-file mark and 04 its Unix counterpart. Each is translated into the
    // other and ends the text, so the "c" is dropped.
    EXPECT_EQ(DosToUnix("a\r\nb\r\n\x1A" "c"), QByteArray("a\nb\n\x04"));
    EXPECT_EQ(UnixToDos("a\nb\n\x04" "c"), QByteArray("a\r\nb\r\n\x1A"));
    // Padding is not cut off: every four characters give three bytes, with zeros in place of the
    // missing ones.
    EXPECT_EQ(DecodeMime("QQ=="), QByteArray("A\0\0", 3));
    EXPECT_EQ(DecodeMime("SGVs\r\nbG8h"), QByteArray("Hello!"));
    // A "=" is decoded only before two upper-case hex digits. "=4G" and the cut-off "=4" are
    // copied as they stand.
    EXPECT_EQ(DecodeQP("a=3D=4G=41=4"), QByteArray("a==4GA=4"));
    EXPECT_EQ(DecodeQP("=d6=D6"), QByteArray("=d6\xD6"));
}

// ---- Comparison and statistics ------------------------------------------------

TEST(StrFuncs, StrSimilar)
{
    EXPECT_EQ(StrSimilar("", ""), 100);
    EXPECT_EQ(StrSimilar("abc", ""), 0);
    EXPECT_EQ(StrSimilar("abcd", "abcd"), 100);
    // The characters that match in order are counted against the longer text: 3 of 4 gives 75, 3
    // of 6 gives 50 and 1 of 9 gives 11.
    EXPECT_EQ(StrSimilar("abcd", "abxd"), 75);
    EXPECT_EQ(StrSimilar("abc", "abcdef"), 50);
    EXPECT_EQ(StrSimilar("abcdefghi", "ihgfedcba"), 11); // only "f" lies within reach, in order
}

TEST(StrFuncs, StrCompareWildcards)
{
    // The pattern must cover the whole text. In "abcbcd" the "bc" found first does not lead to
    // "bcd", so the star has to try again further on. The texts of 300 bytes go beyond a length
    // that fits in one byte.
    struct Case {
        QByteArray text, pattern;
        bool match;
    } cases[] = {
        {"anything at all", "*", true},
        {"", "*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"report.txt", "*.txt", true},
        {"report.txt", "*.TXT", false},
        {"abcbcd", "a*bcd", true},
        {"abc", "a*x*", false},
        {gbk("a中c"), "a?c", true},           // ? is one character
        {gbk("丄"), "*A", false},              // 81 41 does not end in "A"
        {QByteArray(300, 'x') + "y", QByteArray(300, 'x'), false},
        {QByteArray(300, 'x') + "y", "*y", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrCompare(c.text, c.pattern), c.match) << c.text.left(20).constData() << " ~ " << c.pattern.left(20).constData();
}

TEST(StrFuncs, UpsetAndStatistic)
{
    // Reversing keeps the two halves of a surrogate pair in order, or the emoji would be
    // destroyed.
    EXPECT_EQ(StrUpset(u("ab中😀")), u("😀中ba"));
    // The groups overlap: the tab, CR, LF and 01 make up the 4 control characters, while CR LF is
    // a single line break. Single and double bytes add up to the length: 8 + 1 = 9.
    const TStrStatistic s = StrStatistic(u("aB 1\t中\r\n\x01"));
    EXPECT_EQ(s.Length, 9);
    EXPECT_EQ(s.LowerCase, 1);
    EXPECT_EQ(s.UpperCase, 1);
    EXPECT_EQ(s.Space, 1);
    EXPECT_EQ(s.Digit, 1);
    EXPECT_EQ(s.Tab, 1);
    EXPECT_EQ(s.LineBreak, 1);
    EXPECT_EQ(s.Control, 4);
    EXPECT_EQ(s.DoubleByte, 1);
    EXPECT_EQ(s.SingleByte, 8);
}

// ---- HTML, links, addresses ---------------------------------------------------

TEST(StrFuncs, ExtractHtml)
{
    // The script holds "</script>" in a string and in a comment, and neither may end it. An
    // unknown entity vanishes, a line feed counts only inside pre, and of the three links just the
    // http one keeps its address.
    const QByteArray html = gbk(
        "<html><head><TITLE>价格</TITLE><style>p {color: red}</style>\n"
        "<script>var s = \"</script>\"; <!-- </script> --></script></head>\n"
        "<body><P>A&amp;B&nbsp;&lt;c&gt; &unknown; x&copy;\n"
        "line<br/>next<hr><ul><li>one</li><li>two</li></ul>"
        "<table><tr><td>1</td><td>2</td></tr></table>"
        "<a href=\"http://x.cn/a\">link</a> <a href=\"#top\">top</a> <a href=\"javascript:go()\">js</a>"
        "<pre>keep\n  this</pre>"
        "</body></html>");
    const QByteArray expected = gbk(
        "《价格》\r\n\r\n"
        "\r\n\r\nA&B <c>  x(c)line\r\nnext"
        "\r\n----------------------------------------\r\n"
        "\r\n·one\r\n·two\r\n"
        "\r\n1\t2\t\r\n"
        "[link http://x.cn/a ] top js"
        "\r\nkeep\r\n  this");
    EXPECT_EQ(ExtractHtml(html), expected);
}

TEST(StrFuncs, ExtractLinksAndAddresses)
{
    EXPECT_EQ(ExtractURL("see http://a.cn/x:8 and ftp://f.org, mailto:me@x.cn; http:// none", ";"),
              QByteArray("http://a.cn/x:8;ftp://f.org;mailto:me@x.cn;"));
    // A new scheme ends the link before it, even without a blank between them.
    EXPECT_EQ(ExtractURL("http://a.cnhttp://b.cn", "|"), QByteArray("http://a.cn|http://b.cn|"));
    // Both sides of the "@" need at least one character.
    EXPECT_EQ(ExtractEmail(gbk("联系：张三 zhang.san@qz.cn，或 a+b@x 以及 @none 和 x@"), "\n"),
              QByteArray("zhang.san@qz.cn\na+b@x\n"));
    EXPECT_EQ(ExtractEmail(gbk("乤@x.cn"), ","), QByteArray()); // "a" here is a trail byte
}

TEST(StrFuncs, GetRandomStrUsesEveryCharacter)
{
    EXPECT_TRUE(GetRandomStr("", 5).isEmpty());
    EXPECT_EQ(GetRandomStr("abc", 0), QByteArray());
    const QByteArray set = "ab" + gbk("中");
    std::set<QByteArray> seen;
    // 1600 characters are drawn from a set of three, so one that can be drawn at all is
    // practically certain to turn up.
    for (int i = 0; i < 200; ++i) {
        // The length counts characters, not bytes, so the result is decoded before it is measured.
        const QString s = AnsiCodePage::toUnicode(GetRandomStr(set, 8));
        ASSERT_EQ(s.size(), 8);
        for (QChar c : s) {
            ASSERT_TRUE(u("ab中").contains(c));
            seen.insert(AnsiCodePage::fromUnicode(QString(c)));
        }
    }
    EXPECT_EQ(seen.size(), 3u); // the last one, 中, is drawn too
}

// ---- Number bases ------------------------------------------------------------------

TEST(StrFuncs, NumberBases)
{
    EXPECT_EQ(Dec2Bin(5, 8), QByteArray("00000101"));
    EXPECT_EQ(Dec2Bin(0, 3), QByteArray("000"));
    EXPECT_EQ(Dec2Bin(-4, 0), QByteArray());
    EXPECT_EQ(Bin2Dec("1101"), 13);
    // As in Hex2Dec, a character that is no digit counts as 0 in its place: 4 + 0 + 1.
    EXPECT_EQ(Bin2Dec("1x1"), 5);
    EXPECT_EQ(Hex2Dec("1F"), 31);
    EXPECT_EQ(Hex2Dec("1f"), 16); // lower case counts as 0 in its place
    EXPECT_EQ(Hex2Str("4142"), QByteArray("AB"));
    // Characters that are no hex digits are skipped, 61 and 6A give "a" and "j", and the single 7
    // left at the end is dropped.
    EXPECT_EQ(Hex2Str(" 61zz6A7 "), QByteArray("aj"));
    EXPECT_EQ(Str2Hex("AB"), QByteArray("4142"));
    EXPECT_EQ(Str2Hex(gbk("中")), QByteArray("D6D0"));
    const unsigned char mem[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(Mem2Hex(mem, 3), QByteArray("00AB7F"));
    EXPECT_EQ(NumToStr(255, 16), QByteArray("FF"));
    EXPECT_EQ(NumToStr(-35, 36), QByteArray("-Z"));
    EXPECT_EQ(NumToStr(0, 2), QByteArray("0"));
    EXPECT_EQ(StrToNum("ff", 16), 255);
    EXPECT_EQ(StrToNum("z", 36), 35);
    // 1 * 10 - 1 = 9.
    EXPECT_EQ(StrToNum("1?", 10), 9); // no digit counts as -1
    // Digits and letters together give 36 signs, which makes 36 the largest base.
    EXPECT_THROW(NumToStr(1, 37), std::invalid_argument);
    EXPECT_EQ(RomanNumerals(1994), QByteArray("MCMXCIV"));
    EXPECT_EQ(RomanNumerals(3888), QByteArray("MMMDCCCLXXXVIII"));
    EXPECT_EQ(RomanNumerals(0), QByteArray());
}

// ---- Alignment and wrapping -----------------------------------------------------------

TEST(StrFuncs, StrAlignment)
{
    // Widths are in bytes, so 中文 takes 4: at 6 it gets two blanks in front, and centred at 7 it
    // gets (7 - 4) / 2 = 1. Old blanks of both kinds are removed first, and no line is filled up
    // on the right.
    const QByteArray text = "  ab \r\n" + gbk("　中文　") + "\n";
    EXPECT_EQ(StrAlignment(text, 6, taRightJustify), "    ab\r\n  " + gbk("中文") + "\r\n");
    EXPECT_EQ(StrAlignment(text, 7, taCenter), "  ab\r\n " + gbk("中文") + "\r\n");
    EXPECT_EQ(StrAlignment(text, 6, taLeftJustify), "ab\r\n" + gbk("中文") + "\r\n");
    // A line longer than the width is neither cut nor wrapped.
    EXPECT_EQ(StrAlignment("toolong", 3, taRightJustify), QByteArray("toolong\r\n"));
}

TEST(StrFuncs, StrWrap)
{
    // The last character is kept; a Chinese character is never split.
    EXPECT_EQ(StrWrap("abcdefg", "\n", false, 0, 0, 0, 3, "", false), QByteArray("abc\ndef\ng"));
    // After "ab" one byte of the three is left, too little for 中, so the line ends early.
    EXPECT_EQ(StrWrap("ab" + gbk("中文"), "\n", false, 0, 0, 0, 3, "", false), "ab\n" + gbk("中") + "\n" + gbk("文"));
    // Paragraph and continuation indents; an explicit break starts a paragraph.
    EXPECT_EQ(StrWrap("abcdef\nxy", "\n", false, 1, 1, 1, 5, "", false), QByteArray("  abc\n   de\n   f\n  xy"));
    // The width of 5 includes the indent: 2 blanks and "abc", then 1 blank and "defg". With the
    // first number at 1, as above, continuation lines are indented by 3.
    EXPECT_EQ(StrWrap("abcdefghi\nxy", "\n", false, 0, 1, 1, 5, "", false), QByteArray("  abc\n defg\n hi\n  xy"));
    // The flag set here removes the explicit breaks, so both lines run together.
    EXPECT_EQ(StrWrap("ab\ncd", "\n", true, 0, 0, 0, 10, "", false), QByteArray("abcd"));
    // A mark ends the paragraph: written out with the flag, in place of a break without.
    EXPECT_EQ(StrWrap("ab.cd", "\n", false, 0, 0, 0, 10, ".", true), QByteArray("ab.\ncd"));
    // The mark counts towards the width: "abc" already fills the line, so the point goes onto one
    // of its own.
    EXPECT_EQ(StrWrap("abc.d", "\n", false, 0, 0, 0, 3, ".", true), QByteArray("abc\n.\nd"));
    EXPECT_EQ(StrWrap("ab.cd", "\n", false, 0, 0, 0, 10, ".", false), QByteArray("ab\ncd"));
    EXPECT_EQ(StrWrap("", "\n", false, 0, 0, 0, 3, "", false), QByteArray());
}

// ---- Expression evaluator -------------------------------------------------------------------

TEST(StrFuncs, ExpressionEval)
{
    // These values are the evaluator's own rules, not those of arithmetic. "<" and ">" shift, "$"
    // divides without remainder and "%" gives the remainder. An unknown function returns its
    // argument, and a missing closing parenthesis is accepted.
    struct Case {
        const char *text;
        long double value;
    } cases[] = {
        {"1+2+3", 6},
        {"10-2-3", 5},
        {"2*3*4", 24},
        {" -5+2 ", -3},
        {"2*-3", -6},
        {"10-2+3", 5},  // passes go by operator: 2+3 first, and the earlier 10 is dropped
        {"1+2*3", 6},   // likewise: 2*3, then nothing is left to add to
        {"6&3|8", 10},  // & before |
        {"1<4", 16},
        {"-1>60", 15},  // logical shift
        {"7$2", 3},
        {"7%4", 3},
        {"7/2", 3.5L},
        {"3+!0", 2},    // !0 is -1
        {"!0", 0},      // negation leaves the first operand alone
        {"(1+2)*(3+4)", 21},
        {"SQRT(16)+0", 4},
        {"sqr(3)", 9},
        {"fact(5.9)", 120},
        {"abs(-2.5)", 2.5L},
        {"int(2.7)", 2},
        {"frac(2.75)", 0.75L},
        {"round(2.5)", 2},
        {"log(1000)", 3},
        {"foo(7)", 7},
        {"((2)", 2},
    };
    for (const auto &c : cases) {
        // Set to the opposite of the expected outcome, here and in the loop below, so that a call
        // which leaves the flag alone fails the test.
        bool error = true;
        const long double v = ExpressionEval(c.text, error);
        EXPECT_FALSE(error) << c.text;
        EXPECT_NEAR(double(v), double(c.value), 1e-12) << c.text;
    }
    // A closing parenthesis too many is an error, though one too few is not. fact(5000) fails
    // because the result exceeds the number range.
    for (const char *bad : {"", "1+x", "1+", "*5", "2 3", "1/0", "7$0", "7%0", "sqrt(-1)", "ln(0)", "1)", "fact(5000)"}) {
        bool error = false;
        ExpressionEval(bad, error);
        EXPECT_TRUE(error) << bad;
    }
}

} // namespace
