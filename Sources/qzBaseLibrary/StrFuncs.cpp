/*
 * Converts, measures and formats text held in one of two forms: GBK bytes in a QByteArray or
 * UTF-16 units in a QString, with AnsiCodePage as the bridge between them. Byte routines that look
 * at letters or character edges walk from the start of the text with charLen, because a trail byte
 * cannot be told from a letter on its own. The BIG5, simplified/traditional and pinyin routines
 * share one set of tables, built by tables() from compiled-in resources on the first call that
 * needs them. A style, digit set or number base out of range raises std::invalid_argument, and
 * amounts or UTF-7 that cannot be converted raise EConvertError. The expression evaluator at the
 * end stands apart: it reads its text recursively with one cursor and reports failure through a
 * flag instead of an exception.
 */
#include "StrFuncs.h"

#include "AnsiCodePage.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QResource>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace StrFuncs {

// toStdString gives UTF-8, so what() holds UTF-8 bytes, also for the Chinese messages; read it
// back with QString::fromUtf8.
EConvertError::EConvertError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// ---- GBK bytes ----------------------------------------------------------

inline uchar byteAt(const QByteArray &s, qsizetype i) { return uchar(s[i]); }

// The range takes in ASCII letters and signs such as "A" (0x41), "@" and "|", so the test means
// something only for a byte that follows a lead byte.
inline bool isTrailByte(uchar b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the GBK character starting at i: 2 for a lead byte with a trail
// byte after it, else 1. Routines that look at ASCII letters step over whole
// characters, so the trail byte of a Chinese character ("A" in 0x8141) is
// never taken for a letter.
inline qsizetype charLen(const QByteArray &s, qsizetype i)
{
    // A lead byte at the end of the text, or before a byte that cannot be a trail byte, counts as
    // one: 81 41 gives 2, 81 20 gives 1. The result is at least 1 and never reaches past the end,
    // so loops that add it to their index advance and stay inside the text.
    return AnsiCodePage::isLeadByte(byteAt(s, i)) && i + 1 < s.size() && isTrailByte(byteAt(s, i + 1)) ? 2 : 1;
}

// For every byte: whether it is the trail byte of a double-byte character.
std::vector<bool> trailMap(const QByteArray &s)
{
    // Needed by routines that search backwards or jump to a found byte: whether a byte is a trail
    // byte depends on the whole walk from the start.
    std::vector<bool> trail(size_t(s.size()), false);
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = charLen(s, i);
        if (len == 2)
            trail[size_t(i + 1)] = true;
        i += len;
    }
    return trail;
}

inline bool isAsciiLetter(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(uchar c) { return c >= '0' && c <= '9'; }

QByteArray gbk(QStringView text) { return AnsiCodePage::fromUnicode(text); }

constexpr char16_t kWideBlank = u'\u3000';
// The same blank as its two GBK bytes, for the routines that work on byte strings.
const QByteArray kGbkWideBlank("\xA1\xA1", 2);

// ---- Compiled-in tables -------------------------------------------------

const QString kFullWidth = QStringLiteral(
    "　！＂＃＄％＆＇（）＊＋，－。／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"
    "ＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～");

// Runs parallel to kChinesePunct, so both must keep the same length and order. The ASCII quotes
// stand twice because each has an opening and a closing Chinese form; a search by ASCII quote
// finds the first of the two places only.
const QString kEnglishPunct = QStringLiteral("\\.,;:?!_-|()[]{}<>\"\"''");
const QString kChinesePunct = QStringLiteral("、。，；：？！＿—｜〔〕［］｛｝《》“”‘’");

// The place in a set modulo 10 is the digit's value. The first set holds both Chinese ways of
// writing digits, and the last repeats 0 to 9 so that both ways find a partner there; the two
// middle sets have ten characters.
const QString kDigitSets[4] = {
    QStringLiteral("○一二三四五六七八九零壹贰叁肆伍陆柒捌玖"),
    QStringLiteral("○一二三四五六七八九"),
    QStringLiteral("零壹贰叁肆伍陆柒捌玖"),
    QStringLiteral("01234567890123456789"),
};

// Each group collects the weights and dash forms of one part of a box: lines, corners, tees,
// cross. The group's index is also the index of its replacement in a kBoxStyles entry, so the
// order here and there must agree.
const QString kBoxGroups[11] = {
    QStringLiteral("─━┄┅┈┉"), QStringLiteral("│┃┆┇┊┋"),
    QStringLiteral("┌┍┎┏"), QStringLiteral("┐┑┒┓"), QStringLiteral("└┕┖┗"), QStringLiteral("┘┙┚┛"),
    QStringLiteral("├┝┞┟┠┡┢┣"), QStringLiteral("┤┥┦┧┨┩┪┫"),
    QStringLiteral("┬┭┮┯┰┱┲┳"), QStringLiteral("┴┵┶┷┸┹┺┻"),
    QStringLiteral("┼┽┾┿╀╁╂╃╄╅╆╇╈╉╊╋"),
};
// One string per style, one character per group of kBoxGroups.
const QString kBoxStyles[3] = {
    QStringLiteral("═║╔╗╚╝╠╣╦╩╬"),
    QStringLiteral("━┃┏┓┗┛┣┫┳┻╋"),
    QStringLiteral("─│┌┐└┘├┤┬┴┼"),
};

// One string per amount style. Index 0 is the money unit or the decimal point, 1 to 3 are the
// places within a group of four, 4 is the word for ten thousand and 8 the word for a hundred
// million; CurrencySwitch depends on these positions.
const QString kPlaceUnits[4] = {
    QStringLiteral("元十百千万十百千亿十百千"),
    QStringLiteral("圆拾佰仟萬拾佰仟億拾佰仟"),
    QStringLiteral("点十百千万十百千亿十百千"),
    QStringLiteral("點拾佰仟萬拾佰仟億拾佰仟"),
};
// Indexed by the decimal place: 0 for tenths, 1 for hundredths. Further places have no unit.
const QString kDecimalUnits = QStringLiteral("角分");

// Initials of the GB2312 level-1 characters, which that code orders by
// reading: c = lead byte * 256 + trail byte, ranges inclusive.
struct InitialRange {
    int first;
    int last;
    char initial;
};
// No range stands for I, U or V, since no pinyin reading begins with them. The first limit, 45217,
// is the code B0 A1: 176 * 256 + 161.
constexpr InitialRange kInitials[] = {
    {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
    {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
    {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
    {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
    {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
    // X runs up to the character before 压 (D1B9); 薛 to 迅 (D189..D1B8) are X too.
    {52980, 53688, 'X'}, {53689, 54480, 'Y'}, {54481, 55289, 'Z'},
};

// ---- Resources of the library -------------------------------------------

// A binary resource compiled into the library (tools/gen_strfuncs_tables.py).
QByteArray resource(const char *name, qsizetype expectedSize)
{
    const QResource res(QStringLiteral(":/qzBaseLibrary/") + QLatin1String(name));
    if (!res.isValid())
        throw std::runtime_error(std::string("Resource ") + name + " not found");
    // The resource compiler may store a file compressed; uncompressedData gives the plain bytes in
    // either case, so the size check compares like with like.
    QByteArray data = res.uncompressedData();
    if (data.size() != expectedSize)
        throw std::runtime_error(std::string("Resource ") + name + " is damaged");
    return data;
}

// The code that stands at entry 0 of each table, two bytes per entry. 48316 bytes are 24158
// entries, so the first table ends at code FFFE; 45438 bytes are 22719 entries, so the second ends
// at F9FE.
constexpr int kGBToBIG5First = 0xA1A1;
constexpr int kBIG5ToGBFirst = 0xA140;

// The conversion tables, built on first use and kept for the process.
struct Tables {
    QByteArray gbToBig5 = resource("GBToBIG5", 48316);
    QByteArray big5ToGb = resource("BIG5ToGB", 45438);
    std::vector<char16_t> toTraditional;
    std::vector<char16_t> toSimplified;
    // Readings: all of them in one text; per character its offset << 4 | length.
    QString readings;
    // The length has four bits, so a reading can have up to 15 characters. 0 means no reading: a
    // stored entry has a length of at least 1 and so differs from 0 even at offset 0.
    std::vector<quint32> reading;
    // Per character: the initial of its GB2312 level-1 code, or 0.
    std::vector<char> initial;

    Tables()
    {
        // Every character maps to itself; the pairs overwrite in file order,
        // so a later pair wins where one character has two partners.
        toTraditional.resize(0x10000);
        // The counter is an int because a char16_t would wrap to 0 before it could reach 0x10000
        // and the loop would not end.
        for (int c = 0; c < 0x10000; ++c)
            toTraditional[size_t(c)] = char16_t(c);
        toSimplified = toTraditional;
        // The two texts are parallel: the character at one place in the first is the partner of
        // the character at the same place in the second.
        const QString simple = AnsiCodePage::toUnicode(resource("GBKSimple", 5192));
        const QString tradition = AnsiCodePage::toUnicode(resource("GBKTradition", 5192));
        for (qsizetype i = 0; i < simple.size() && i < tradition.size(); ++i) {
            toTraditional[simple[i].unicode()] = tradition[i].unicode();
            toSimplified[tradition[i].unicode()] = simple[i].unicode();
        }

        // Lines "<character><reading>" separated by CR LF.
        reading.assign(0x10000, 0);
        const QString lines = AnsiCodePage::toUnicode(resource("GBKSpell", 31275));
        for (QStringView line : QStringView(lines).split(u"\r\n", Qt::SkipEmptyParts))
            if (line.size() > 1 && line.size() <= 16) {
                // Packs where the reading will start, taken before it is appended, with its
                // length: offset 5 and length 3 give 5 << 4 | 3 = 83. Lines of more than 16 units
                // are left out because their length would spill into the offset bits.
                reading[line[0].unicode()] = quint32(readings.size()) << 4 | quint32(line.size() - 1);
                readings += line.mid(1);
            }

        // The code ranges are in GBK codes; look each code's character up once.
        initial.assign(0x10000, 0);
        for (const auto &r : kInitials)
            for (int code = r.first; code <= r.last; ++code) {
                // The ranges run over every number between their limits, including pairs that form
                // no character, such as a trail byte below 40. The round trip through Unicode and
                // back weeds those out.
                const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
                const QString c = AnsiCodePage::toUnicode(bytes, 2);
                // Only a character that GBK writes with this very code.
                if (c.size() == 1 && AnsiCodePage::fromUnicode(c) == QByteArrayView(bytes, 2))
                    initial[c[0].unicode()] = r.initial;
            }
    }
};

const Tables &tables()
{
    // A function-local static is built once even when several threads arrive together. When the
    // constructor throws, the static stays unbuilt and the next call tries again.
    static const Tables t;
    return t;
}

// Each character found in `from` becomes the character of `to` at the same
// position, when `to` has one.
QString translate(const QString &text, const QString &from, const QString &to)
{
    QString out = text;
    for (QChar &c : out) {
        // The first occurrence decides when a character stands twice in the source set: in digit
        // set 4 a "3" is at 3 and 13, and 3 is used. A character without a partner stays as it is.
        const qsizetype p = from.indexOf(c);
        if (p >= 0 && p < to.size())
            c = to[p];
    }
    return out;
}

} // namespace

// ==== Full and half width, blanks, digits, box drawing =====================

QString SBCCase(const QString &text)
{
    // kFullWidth holds one character for each code from 32 to 126 in code order: "A" is 65 and
    // takes index 33. The place of the full stop holds "。", so "1.5" becomes "１。５".
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 32 && c.unicode() <= 126)
            c = kFullWidth[c.unicode() - 32];
    return out;
}

QString DBCCase(const QString &text)
{
    // The 95 printable ASCII characters in the order of kFullWidth, which makes this the exact
    // reverse of SBCCase. Built once, on the first call.
    static const QString ascii = [] {
        QString s;
        for (char16_t c = 32; c <= 126; ++c)
            s += QChar(c);
        return s;
    }();
    return translate(text, kFullWidth, ascii);
}

namespace {
// Just the half-width and the full-width blank; the trimming functions leave tabs and line breaks
// alone.
inline bool isBlank(QChar c) { return c == u' ' || c == kWideBlank; }
} // namespace

// Removes the blanks inside the text too, not just those at the ends: " a b " gives "ab".
QString StrTrim(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out.append(c);
    return out;
}

// A text of nothing but blanks leaves the index at the end, where mid returns an empty text.
QString StrTrimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.mid(i);
}

QString StrTrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text[n - 1]))
        --n;
    return text.left(n);
}

namespace {
// Callers count sets and styles from 1, the arrays from 0. This check has to come before the
// subtraction and the array access, which would otherwise read outside the array.
void checkChoice(int value, int count, const char *what)
{
    if (value < 1 || value > count)
        throw std::invalid_argument(std::string(what) + " must be 1 to " + std::to_string(count) + ", not "
                                    + std::to_string(value));
}
} // namespace

// From set 1 to set 4, "壹" stands at place 11 and becomes "1". From set 1 to set 2, the places 10
// to 19 have no partner, so the formal digits stay unchanged.
QString NumberSwitch(const QString &text, int fromSet, int toSet)
{
    checkChoice(fromSet, 4, "digit set");
    checkChoice(toSet, 4, "digit set");
    return translate(text, kDigitSets[fromSet - 1], kDigitSets[toSet - 1]);
}

// A character is looked up by its group and replaced by the one of the wanted style: "┏" is in
// group 2 and becomes "╔" in style 1. The double lines of style 1 belong to no group, so text
// already in that style stays as it is.
QString TabulationSwitch(const QString &text, int style)
{
    checkChoice(style, 3, "box style");
    const QString &chars = kBoxStyles[style - 1];
    QString out = text;
    for (QChar &c : out)
        for (int g = 0; g < 11; ++g)
            if (kBoxGroups[g].contains(c)) {
                c = chars[g];
                break;
            }
    return out;
}

// ==== Amounts in words ====================================================

namespace {

// The amount as the shortest general float text with up to 15 significant
// digits, never with an exponent: "1234.5", "0.05", "100000".
QByteArray plainFloatText(double value)
{
    // Expects a finite value that is not negative. 1234.5 prints as 1.23450000000000e+03, which
    // leaves the digits "12345" and the exponent 3, hence "1234" and "5". 0.05 has the digit "5"
    // and the exponent -2, hence "0" and "05".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value); // d.dddddddddddddde±xx
    // Collecting digits only drops the decimal sign, whichever character the locale uses for it.
    QByteArray mantissa;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (isAsciiDigit(uchar(*p)))
            mantissa.append(*p);
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.endsWith('0'))
        mantissa.chop(1);
    if (value == 0)
        return "0";
    QByteArray intPart, fracPart;
    if (exponent >= 0) {
        intPart = mantissa.left(exponent + 1);
        // Puts back zeros that were cut from the end or lie beyond the 15 digits: 100000 has the
        // digits "1" and the exponent 5, so five zeros follow.
        intPart.append(QByteArray(qMax<qsizetype>(0, exponent + 1 - mantissa.size()), '0'));
        fracPart = mantissa.mid(exponent + 1);
    } else {
        intPart = "0";
        fracPart = QByteArray(-exponent - 1, '0') + mantissa;
    }
    return fracPart.isEmpty() ? intPart : intPart + '.' + fracPart;
}

} // namespace

// The integer part is written by groups of four places (units, 万, 亿, 万亿).
// A zero run is written as one "零" before the next non-zero digit, so it
// never lands in front of a group word: 100000 is "一十万", 1005000 is
// "一百万零五千". An integer part of 0 is written "零" ("零元五角", "零点五").
QString CurrencySwitch(double amount, int style)
{
    checkChoice(style, 4, "amount style");
    // Infinity and not-a-number have no digits to split, so they are refused before the number is
    // turned into text.
    if (!std::isfinite(amount))
        throw EConvertError(QStringLiteral("金额无效，无法转换为大写"));
    const bool money = style <= 2;
    const QString &units = kPlaceUnits[style - 1];
    // The sign is taken off here and put in front as a word at the very end.
    const QByteArray number = plainFloatText(std::fabs(amount));
    const qsizetype point = number.indexOf('.');
    const QByteArray intPart = point < 0 ? number : number.left(point);
    const QByteArray fracPart = point < 0 ? QByteArray() : number.mid(point + 1);
    const qsizetype n = intPart.size();
    // Sixteen places are four groups of four, the most that the two group words can name.
    if (n > 16)
        throw EConvertError(QStringLiteral("金额太大，无法转换为大写"));

    // Tells whether a group word is due. The first group may have fewer than four places, so the
    // start is held at 0.
    const auto groupHasDigits = [&](qsizetype last) { // the four places ending at index last
        for (qsizetype j = qMax<qsizetype>(0, last - 3); j <= last; ++j)
            if (intPart[j] != '0')
                return true;
        return false;
    };

    // The text is built with ASCII digits, which are exchanged for the style's characters in one
    // go at the end. The units contain no ASCII digits, so that exchange cannot touch them.
    QString out;
    if (intPart == "0") {
        out += u'0';
    } else {
        // A zero is only noted, and written when a later digit of the integer part needs it.
        // Trailing zeros therefore leave no trace, and several zeros in a row give one.
        bool zeroPending = false;
        for (qsizetype i = 0; i < n; ++i) {
            const int place = int(n - i); // 1 = units
            const char d = intPart[i];
            if (d != '0') {
                if (zeroPending)
                    out += u'0';
                zeroPending = false;
                out += QLatin1Char(d);
                // Units places of a group get no word of their own; their group word follows
                // below.
                if ((place - 1) % 4)
                    out += units[(place - 1) % 4];
            } else {
                zeroPending = true;
            }
            // The fourth group has no word of its own and is named by the two others together: for
            // 1000000000000 the place 13 adds "万", and place 9 adds "亿" although its own four
            // places are zeros, giving "一万亿".
            if (place == 5 || place == 13) { // 万, 万亿: when its four places hold a digit
                if (groupHasDigits(i))
                    out += units[4];
            } else if (place == 9) { // 亿: also when only places above it hold digits
                if (groupHasDigits(i) || n > 12)
                    out += units[8];
            }
        }
    }
    // Money names its unit even without decimals; a plain number gets the point only when decimals
    // follow.
    if (money || !fracPart.isEmpty())
        out += units[0];
    if (fracPart.isEmpty())
        out += u'整';

    // For money, a run of zeros is written once and without a unit, and digits after the second
    // place follow without one: 0.05 ends in "零五分" in style 2's digits apart from their formal
    // shapes, and 1.005 reads its last digit bare.
    for (qsizetype j = 0; j < fracPart.size(); ++j) {
        const char d = fracPart[j];
        if (!money) {
            out += QLatin1Char(d); // a plain number reads every decimal digit
        } else if (d == '0') {
            if (j == 0 || fracPart[j - 1] != '0')
                out += u'0';
        } else {
            out += QLatin1Char(d);
            if (j < 2)
                out += kDecimalUnits[j];
        }
    }

    // Odd styles use the everyday digits with "○" for 0, even styles the formal ones with "零":
    // 1005000 is "一百万○五千元整" in style 1 and "壹佰萬零伍仟圆整" in style 2.
    const QString &digits = kDigitSets[style % 2 == 1 ? 1 : 2];
    for (QChar &c : out)
        if (c >= u'0' && c <= u'9')
            c = digits[c.unicode() - u'0'];
    if (amount < 0)
        out.prepend(u'负');
    return out;
}

// Replaces each number inside a GBK text by its words and copies everything else. A minus sign is
// not part of the number: it is copied and the digits after it are converted as a positive amount.
QByteArray CurrencySwitch(const QByteArray &text, int style)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        if (!isAsciiDigit(byteAt(text, i))) {
            const qsizetype len = charLen(text, i);
            out.append(text.mid(i, len));
            i += len;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && (isAsciiDigit(byteAt(text, j)) || text[j] == '.'))
            ++j;
        // This cannot run back past the start, since the run begins with a digit. "12." converts
        // 12, and the next round copies the full stop.
        while (text[j - 1] == '.') // a full stop after a number is not part of it
            --j;
        const QByteArray run = text.mid(i, j - i);
        bool ok = false;
        // A run with two or more points, such as "1.2.3", is not parsed at all, so ok stays false
        // and the exception below names the run.
        const double value = run.count('.') <= 1 ? run.toDouble(&ok) : 0;
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(QLatin1String(run)));
        out.append(gbk(CurrencySwitch(value, style)));
        i = j;
    }
    return out;
}

// ==== GB2312 and BIG5 ======================================================

namespace {

// Bytes up to A0 are copied; a byte above A0 and the next one form a code
// that the table replaces (two blanks when the table has no entry). A lead
// byte 81..A0 keeps its trail byte, so text with other double-byte
// characters is never thrown out of step.
QByteArray convertByTable(const QByteArray &text, const QByteArray &table, int firstCode)
{
    // data() gives this copy its own buffer, so the caller's text is not changed by the writes
    // through p.
    QByteArray out = text; // every code keeps its length: convert in place
    char *p = out.data();
    const qsizetype entries = table.size() / 2;
    // The condition asks for a second byte, so a single byte left at the end is copied, even when
    // it is a lead byte.
    for (qsizetype i = 0; i + 1 < out.size();) {
        const uchar b = uchar(p[i]);
        if (b < 0x81) {
            ++i;
            continue;
        }
        if (b > 0xA0) {
            // With the GB table, A1 A1 is index 0. A1 40 gives 41280 - 41377 = -97, which lies
            // before the table, and becomes two blanks.
            const qsizetype index = ((b << 8) | uchar(p[i + 1])) - firstCode;
            const char *entry = index >= 0 && index < entries ? table.constData() + 2 * index : "  ";
            p[i] = entry[0];
            p[i + 1] = entry[1];
        }
        i += 2;
    }
    return out;
}

} // namespace

QByteArray GBToBIG5(const QByteArray &text)
{
    return convertByTable(text, tables().gbToBig5, kGBToBIG5First);
}

QByteArray BIG5ToGB(const QByteArray &text)
{
    return convertByTable(text, tables().big5ToGb, kBIG5ToGBFirst);
}

// ==== Simplified and traditional ===========================================

namespace {
QString mapChars(const QString &text, const std::vector<char16_t> &table)
{
    // The table has an entry for each of the 65536 possible units, so no unit can index outside
    // it, and the length of the text does not change.
    QString out = text;
    for (QChar &c : out)
        c = QChar(table[c.unicode()]);
    return out;
}
} // namespace

QString GBKToTraditional(const QString &text)
{
    return mapChars(text, tables().toTraditional);
}

// Not an exact inverse of GBKToTraditional: where several characters share a partner, a round trip
// can come back with a different one.
QString GBKToSimplified(const QString &text)
{
    return mapChars(text, tables().toSimplified);
}

// Looks at the first character only, and accepts the lead bytes of the Chinese characters, so a
// text that opens with GB2312 punctuation gives false. A text shorter than two bytes gives true.
bool IsGB(const QByteArray &text)
{
    if (text.size() < 2)
        return true;
    const uchar a = byteAt(text, 0), b = byteAt(text, 1);
    return a >= 0xB0 && a <= 0xF7 && b >= 0xA1 && b <= 0xFE;
}

// Also judges by the first two bytes. The three ranges overlap: B0 A1 passes IsGB, IsGBK and
// IsBIG5 alike, so a true answer does not settle the encoding.
bool IsGBK(const QByteArray &text)
{
    if (text.size() < 2)
        return true;
    const uchar a = byteAt(text, 0), b = byteAt(text, 1);
    return a >= 0x81 && a <= 0xFE && ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE));
}

// Unlike the two tests above, a text too short to hold a character gives false here.
bool IsBIG5(const QByteArray &text)
{
    if (text.size() < 2)
        return false;
    const uchar a = byteAt(text, 0), b = byteAt(text, 1);
    return a >= 0x81 && a <= 0xFE && ((b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE));
}

// ==== Pinyin ===============================================================

QString GBKToSpell(const QString &text)
{
    // Each character that is kept gets a blank in front, so a result that is not empty begins with
    // one. ASCII is left out, and a character without a reading stands for itself.
    const Tables &t = tables();
    QString out;
    out.reserve(text.size() * 5);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Both halves of a surrogate pair are copied together; handled singly, a blank would come
        // between them and break the character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += u' ';
            out += QStringView(text).mid(i, 2);
            ++i;
            continue;
        }
        if (c.unicode() < 0x80 || c == QChar(0x20AC)) // one byte in GBK
            continue;
        out += u' ';
        if (const quint32 r = t.reading[c.unicode()])
            out += QStringView(t.readings).mid(r >> 4, r & 0xF);
        else
            out += c;
    }
    return out;
}

QString GBKToSpellIndex(const QString &text)
{
    // Gives one letter per character that has an initial. Others, ASCII letters among them, add
    // nothing, so the result can be shorter than the text and places in it do not match places in
    // the text.
    const Tables &t = tables();
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (const char initial = t.initial[c.unicode()])
            out += QLatin1Char(initial);
    return out;
}

// ==== Punctuation and HZ ====================================================

QString ChinesePunctuation(const QString &text)
{
    // Quotes alternate between opening and closing, each kind with its own state, which runs on
    // over line breaks. An apostrophe counts as a single quote and flips that state too.
    bool doubleOpen = true, singleOpen = true;
    QString out = text;
    for (QChar &c : out) {
        if (c == u'"') {
            c = doubleOpen ? u'“' : u'”';
            doubleOpen = !doubleOpen;
        } else if (c == u'\'') {
            c = singleOpen ? u'‘' : u'’';
            singleOpen = !singleOpen;
        } else {
            // Quotes are dealt with above, so their doubled places in the table are not reached
            // here.
            const qsizetype p = kEnglishPunct.indexOf(c);
            if (p >= 0)
                c = kChinesePunct[p];
        }
    }
    return out;
}

// Opening and closing Chinese quotes both come back as the same ASCII quote.
QString EnglishPunctuation(const QString &text)
{
    return translate(text, kChinesePunct, kEnglishPunct);
}

// HZ writes GB2312 codes with the high bit cleared between "~{" and "~}"; setting the bit restores
// them, so 30 becomes B0. Bytes inside such a section that already have the high bit are dropped.
QByteArray DecodeHZ(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == '~' && i + 1 < text.size() && text[i + 1] == '{') {
            qsizetype end = text.indexOf("~}", i + 2);
            // A section that is not closed runs to the end of the text; the index then ends up
            // past the end and stops the loop.
            if (end < 0)
                end = text.size();
            for (qsizetype j = i + 2; j < end; ++j)
                if (!(byteAt(text, j) & 0x80))
                    out.append(char(byteAt(text, j) | 0x80));
            i = end + 2;
        } else {
            out.append(text[i++]);
        }
    }
    return out;
}

// ==== Letter case and trimming =============================================

namespace {
// The function is called for each single-byte character, letter or not, so it has to return other
// bytes unchanged. Double-byte characters are skipped whole: in 81 61 the "a" stays.
template<typename F>
QByteArray mapLetters(const QByteArray &text, F f)
{
    QByteArray out = text;
    for (qsizetype i = 0; i < out.size();) {
        const qsizetype len = charLen(out, i);
        if (len == 1)
            out[i] = char(f(byteAt(out, i)));
        i += len;
    }
    return out;
}
inline uchar upper(uchar c) { return c >= 'a' && c <= 'z' ? uchar(c - 32) : c; }
inline uchar lower(uchar c) { return c >= 'A' && c <= 'Z' ? uchar(c + 32) : c; }
} // namespace

QByteArray UpperCase(const QByteArray &text) { return mapLetters(text, upper); }
QByteArray LowerCase(const QByteArray &text) { return mapLetters(text, lower); }

// Swaps the case of letters, "aBc1" to "AbC1". Bytes that are not lower-case letters go to lower,
// which changes capitals alone.
QByteArray MutualCase(const QByteArray &text)
{
    return mapLetters(text, [](uchar c) { return c >= 'a' && c <= 'z' ? upper(c) : lower(c); });
}

QByteArray FirstUpperCase(const QByteArray &text)
{
    QByteArray out = text;
    // A letter starts a word unless a letter or digit comes directly before it: "hello WORLD 3d"
    // gives "Hello World 3d". An apostrophe or a Chinese character opens a new word, so "don't"
    // becomes "Don'T".
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size();) {
        const qsizetype len = charLen(out, i);
        const uchar c = byteAt(out, i);
        if (len == 1 && isAsciiLetter(c)) {
            out[i] = char(wordStart ? upper(c) : lower(c));
            wordStart = false;
        } else {
            wordStart = !(len == 1 && isAsciiDigit(c));
        }
        i += len;
    }
    return out;
}

// Tabs and line breaks are below 32 and go too, which joins the lines; the delete character 127
// stays.
QString StrTrimCtrlChar(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32)
            out.append(c);
    return out;
}

// Takes out single CR and LF characters as well as pairs, and puts nothing between the joined
// lines.
QString StrTrimLineBreak(const QString &text)
{
    QString out = text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

// ==== Code pages ===========================================================

// A Chinese Windows uses code page 936 for both its OEM and its ANSI text,
// so these conversions leave GBK text as it is.
QByteArray OemToAnsi(const QByteArray &text) { return text; }
QByteArray AnsiToOem(const QByteArray &text) { return text; }

// Both directions go through UTF-16, the form AnsiCodePage converts from and to.
QByteArray Utf8ToAnsi(const QByteArray &utf8) { return gbk(QString::fromUtf8(utf8)); }
QByteArray AnsiToUtf8(const QByteArray &text) { return AnsiCodePage::toUnicode(text).toUtf8(); }

namespace {

const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0 to 63, or -1 for a character outside the alphabet. The padding sign "=" is outside it,
// which makes it end a UTF-7 section; DecodeMime tests for it separately.
int base64Value(uchar c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// RFC 2152: set D and the optional direct characters of set O, plus blank,
// tab, CR and LF, are written as they are. "\" and "~" are not.
bool utf7Direct(char16_t c)
{
    // Has to come first: the casts below keep the low byte only, and U+0141 would pass for "A".
    if (c >= 0x80)
        return false;
    if (isAsciiLetter(uchar(c)) || isAsciiDigit(uchar(c)))
        return true;
    static const char direct[] = "'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}";
    // strchr also finds the terminating zero of the list, so a zero character must be ruled out
    // separately.
    return c != 0 && std::strchr(direct, char(c)) != nullptr;
}

} // namespace

QByteArray AnsiToUtf7(const QString &text)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == u'+') {
            // "+" opens a shifted section, so a plus sign in the text is written as "+-".
            out += "+-";
            ++i;
            continue;
        }
        if (utf7Direct(c)) {
            out += char(c);
            ++i;
            continue;
        }
        out += '+';
        // Units are fed in 16 bits at a time and taken out 6 at a time. U+4E2D is 010011 100010
        // 1101, filled up with 00 to the values 19, 34, 52, so the section is "+Ti0".
        quint32 bits = 0;
        int nbits = 0;
        while (i < text.size() && text[i] != u'+' && !utf7Direct(text[i].unicode())) {
            // Fewer than 6 bits wait here, so with the new 16 at most 21 matter; older bits shift
            // out at the top of the 32 without harm.
            bits = (bits << 16) | text[i].unicode();
            nbits += 16;
            while (nbits >= 6) {
                nbits -= 6;
                out += kBase64Chars[(bits >> nbits) & 0x3F];
            }
            ++i;
        }
        // The last 2 or 4 bits are filled up with zeros on the right, which Utf7ToAnsi checks for.
        if (nbits > 0)
            out += kBase64Chars[(bits << (6 - nbits)) & 0x3F];
        // Close with "-" only when the next character would read as base64.
        if (i < text.size() && (base64Value(uchar(text[i].unicode())) >= 0 || text[i] == u'-'))
            out += '-';
    }
    return out;
}

QString Utf7ToAnsi(const QByteArray &utf7)
{
    const auto invalid = [] { return EConvertError(QStringLiteral("Invalid UTF7")); };
    QString out;
    qsizetype i = 0;
    while (i < utf7.size()) {
        const uchar c = byteAt(utf7, i);
        if (c >= 0x80)
            throw invalid();
        ++i;
        if (c != '+') {
            out += QChar(c);
            continue;
        }
        // "+-" stands for a plus sign and opens no section.
        if (i < utf7.size() && utf7[i] == '-') {
            out += u'+';
            ++i;
            continue;
        }
        quint32 bits = 0;
        int nbits = 0;
        qsizetype start = i;
        while (i < utf7.size() && base64Value(byteAt(utf7, i)) >= 0) {
            bits = (bits << 6) | quint32(base64Value(byteAt(utf7, i)));
            nbits += 6;
            // After "+Ti0" there are 18 bits: the upper 16 become the unit 4E2D and 2 zero bits
            // stay behind, which the check below accepts.
            if (nbits >= 16) {
                nbits -= 16;
                out += QChar(char16_t((bits >> nbits) & 0xFFFF));
            }
            ++i;
        }
        // A shifted sequence holds whole UTF-16 units: what is left over is
        // fewer than six zero bits.
        if (i == start || nbits >= 6 || (bits & ((1u << nbits) - 1)) != 0)
            throw invalid();
        // A "-" that closes a section belongs to it and is dropped; any other closing character is
        // read as text in the next round.
        if (i < utf7.size() && utf7[i] == '-')
            ++i;
    }
    return out;
}

// Writes each unit low byte first and without a byte order mark: "A" becomes 41 00.
QByteArray AnsiToUnicode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A single byte left at the end is ignored. A byte order mark at the start is not removed and
// comes out as the character U+FEFF.
QString UnicodeToAnsi(const QByteArray &utf16le)
{
    QString out;
    out.reserve(utf16le.size() / 2);
    for (qsizetype i = 0; i + 1 < utf16le.size(); i += 2)
        out.append(QChar(char16_t(byteAt(utf16le, i) | byteAt(utf16le, i + 1) << 8)));
    return out;
}

// ==== Line breaks, Base64, quoted-printable ==================================

namespace {
// Every `from` byte becomes `to`; an end-of-file mark becomes the other
// system's mark and ends the text.
QByteArray convertLineEnds(const QByteArray &text, char from, QByteArrayView to, char eof, char otherEof)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    // Works on bare bytes without charLen: line ends and the two marks are below 0x40 and so
    // cannot be the trail byte of a GBK character.
    for (char c : text) {
        if (c == eof) {
            out.append(otherEof);
            break;
        }
        if (c == from)
            out.append(to);
        else
            out.append(c);
    }
    return out;
}
} // namespace

// Drops each CR and keeps the LF that follows it.
QByteArray DosToUnix(const QByteArray &text) { return convertLineEnds(text, '\r', "", 26, 4); }
// Expects lines that end in LF alone; an LF that already has a CR before it gets a second one.
QByteArray UnixToDos(const QByteArray &text) { return convertLineEnds(text, '\n', "\r\n", 4, 26); }

QByteArray DecodeMime(const QByteArray &base64)
{
    QByteArray out;
    quint32 bits = 0;
    int nbits = 0;
    for (char ch : base64) {
        // "=" feeds in six zero bits, so the output counts three bytes for each four characters:
        // "QQ==" gives "A" and two zero bytes. Line breaks and other characters outside the
        // alphabet are passed over.
        const int v = ch == '=' ? 0 : base64Value(uchar(ch));
        if (v < 0)
            continue;
        bits = (bits << 6) | quint32(v);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out.append(char((bits >> nbits) & 0xFF));
        }
    }
    return out;
}

namespace {
// Accepts capitals only, unlike hexValue; DecodeQP and Hex2Dec go by this stricter form.
int upperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
int hexValue(char c)
{
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : upperHexValue(c);
}
} // namespace

QByteArray DecodeQP(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // An equals sign without two hex digits in capitals after it is copied as it stands, which
        // includes a soft line break. "=41" becomes "A".
        if (text[i] == '=' && i + 2 < text.size() && upperHexValue(text[i + 1]) >= 0
            && upperHexValue(text[i + 2]) >= 0) {
            out.append(char(upperHexValue(text[i + 1]) << 4 | upperHexValue(text[i + 2])));
            i += 3;
        } else {
            out.append(text[i++]);
        }
    }
    return out;
}

// ==== Comparison ============================================================

// Each character of the shorter text is looked for in the longer one, going
// forward from the previous match and no further than w places from where
// it stands; two empty texts are alike.
int StrSimilar(const QByteArray &a, const QByteArray &b)
{
    // Counts bytes, so a Chinese character weighs two. For "abcd" and "abxd" the window is 4 / 3 +
    // 0 = 1 place; a, b and d are found, which gives 3 * 100 / 4 = 75. With one text empty the
    // result is 0.
    const QByteArray &longer = b.size() > a.size() ? b : a;
    const QByteArray &shorter = b.size() > a.size() ? a : b;
    if (longer.isEmpty())
        return 100;
    const qsizetype w = longer.size() / 3 + (longer.size() - shorter.size());
    std::vector<bool> matched(size_t(longer.size()), false);
    qsizetype from = 0, count = 0;
    for (qsizetype i = 0; i < shorter.size(); ++i) {
        for (qsizetype j = qMax(from, i - w); j < longer.size() && j <= i + w; ++j) {
            if (!matched[size_t(j)] && longer[j] == shorter[i]) {
                matched[size_t(j)] = true;
                ++count;
                // The next search begins after this match, so matches keep the order of both
                // texts.
                from = j + 1;
                break;
            }
        }
    }
    return int(count * 100 / longer.size());
}

namespace {
// GBK characters of a text as numbers: a byte, or lead << 8 | trail.
std::vector<int> gbkChars(const QByteArray &s)
{
    // A double-byte code is at least 0x8140 and cannot equal a single byte, so a trail byte is not
    // taken for a wildcard or a letter.
    std::vector<int> out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = charLen(s, i);
        out.push_back(len == 2 ? (byteAt(s, i) << 8 | byteAt(s, i + 1)) : byteAt(s, i));
        i += len;
    }
    return out;
}
} // namespace

// Wildcards stand for whole characters, so "?" matches one Chinese
// character and "*A" never ends inside one.
bool StrCompare(const QByteArray &text, const QByteArray &pattern)
{
    if (pattern == "*")
        return true;
    const std::vector<int> t = gbkChars(text), p = gbkChars(pattern);
    // starP remembers the last "*" and starT where in the text the part after it was last tried;
    // SIZE_MAX means no "*" so far.
    size_t ti = 0, pi = 0, starP = SIZE_MAX, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starT = ti;
        } else if (starP != SIZE_MAX) {
            // On a mismatch the last "*" takes one character more and the rest of the pattern
            // starts over. For "aab" and "*ab" the try at the first a fails on the second
            // character, the one at the second a succeeds.
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match nothing and are allowed; any other leftover
    // makes the match fail.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

QString StrUpset(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = text.size(); i > 0;) {
        --i;
        // Keeps the two halves of a surrogate pair in their order, since a reversed pair is no
        // valid character.
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) {
            out.append(text[i - 1]);
            out.append(text[i]);
            --i;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

TStrStatistic StrStatistic(const QString &text)
{
    // Counts UTF-16 units, so a character outside the basic plane adds 2 to Length and to
    // DoubleByte.
    TStrStatistic s;
    s.Length = qint32(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 'a' && c <= 'z')
            ++s.LowerCase;
        else if (c >= 'A' && c <= 'Z')
            ++s.UpperCase;
        else if (c == ' ')
            ++s.Space;
        else if (c >= '0' && c <= '9')
            ++s.Digit;
        // These counts overlap with one another: a tab is counted under Tab, Control and
        // SingleByte, and CR LF is one LineBreak but two Control. A lone CR or LF is no LineBreak.
        // SingleByte and DoubleByte together make up Length.
        if (c == '\t')
            ++s.Tab;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++s.LineBreak;
        if (c <= 31)
            ++s.Control;
        if (c >= 0x80)
            ++s.DoubleByte;
        else
            ++s.SingleByte;
    }
    return s;
}

// ==== HTML, links and e-mail addresses ======================================

namespace {

// The name of a tag token in lower case, "/" included for a closing tag:
// "<TD class=x>" gives "td", "</Pre>" gives "/pre".
QByteArray tagName(const QByteArray &tag)
{
    // Starts behind the "<". A comment or declaration has neither letter nor digit there and gives
    // an empty name, which matches no branch in ExtractHtml, so it adds no text.
    qsizetype i = 1;
    QByteArray name;
    if (i < tag.size() && tag[i] == '/')
        name.append(tag[i++]);
    while (i < tag.size() && (isAsciiLetter(byteAt(tag, i)) || isAsciiDigit(byteAt(tag, i))))
        name.append(char(lower(byteAt(tag, i++))));
    return name;
}

// From the end of an opening <script> tag to the start of its </script>:
// a "</script>" inside a double-quoted text or an HTML comment does not count.
qsizetype scriptEnd(const QByteArray &lowerHtml, qsizetype from)
{
    bool quoted = false;
    for (qsizetype i = from; i < lowerHtml.size(); ++i) {
        const char c = lowerHtml[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (lowerHtml.mid(i, 4) == "<!--") {
            const qsizetype close = lowerHtml.indexOf("-->", i + 4);
            if (close < 0)
                return lowerHtml.size();
            // Together with the loop's own step this goes on right after the "-->".
            i = close + 2;
        } else if (lowerHtml.mid(i, 8) == "</script") {
            return i;
        }
    }
    return lowerHtml.size();
}

// The address of an <a> tag: the text between its first two double quotes
// when "href" stands before them, unless it is a page anchor or a script.
QByteArray linkAddress(const QByteArray &tag)
{
    // `<a href="page.htm">` gives page.htm. Without two double quotes, or with a quoted attribute
    // before href, the result is empty, which ExtractHtml takes as no link.
    const qsizetype q1 = tag.indexOf('"');
    const qsizetype q2 = q1 < 0 ? -1 : tag.indexOf('"', q1 + 1);
    const qsizetype href = tag.toUpper().indexOf("HREF");
    if (q2 < 0 || href < 0 || href > q1)
        return {};
    const QByteArray address = tag.mid(q1 + 1, q2 - q1 - 1);
    if (address.startsWith('#') || address.toLower().startsWith("javascript:"))
        return {};
    return address;
}

// The keys include the "&" and the ";". An entity that is not listed, or has no semicolon, gives
// an empty text and so disappears from the output.
QByteArray entityText(const QByteArray &entity)
{
    static const QHash<QByteArray, QByteArray> entities = {
        {"&nbsp;", " "},    {"&quot;", "\""},   {"&gt;", ">"},        {"&lt;", "<"},
        {"&middot;", gbk(u"·")}, {"&trade;", " TM "}, {"&copy;", "(c)"}, {"&reg;", "(R)"},
        {"&amp;", "&"},
    };
    return entities.value(entity.toLower());
}

} // namespace

QByteArray ExtractHtml(const QByteArray &html)
{
    QByteArray text = html;
    // The order matters: all three kinds of line end are first brought to LF and then written as
    // CR LF, so existing pairs are not doubled.
    text.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    // Used just to search for closing tags. Lowering changes no length, so a position found here
    // holds in text as well.
    const QByteArray lowered = text.toLower();
    static const QByteArray crlf("\r\n");

    QByteArray out, address;
    bool pre = false;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i + 1;
        const char c = text[i];
        if (c == '&') {
            // The entity ends at its semicolon, or before a blank, a line end or the start of
            // another entity or tag.
            while (j < text.size() && !QByteArrayView("\r &<;").contains(text[j]))
                ++j;
            if (j < text.size() && text[j] == ';')
                ++j;
            out.append(entityText(text.mid(i, j - i)));
            i = j;
            continue;
        }
        if (c != '<') {
            // "&" and "<" are below 0x40 and cannot be trail bytes, so the run can be cut here
            // without splitting a Chinese character.
            while (j < text.size() && text[j] != '&' && text[j] != '<')
                ++j;
            QByteArray run = text.mid(i, j - i);
            // Outside pre, line breaks of the source are removed and nothing takes their place;
            // breaks in the output come from tags.
            if (!pre)
                run.replace(crlf, "");
            out.append(run);
            i = j;
            continue;
        }
        j = text.indexOf('>', i);
        // A tag without ">" reaches to the end of the text.
        j = j < 0 ? text.size() : j + 1;
        const QByteArray tag = text.mid(i, j - i);
        const QByteArray name = tagName(tag);
        i = j;
        if (name == "style") {
            const qsizetype close = lowered.indexOf("</style>", i);
            i = close < 0 ? text.size() : close + 8;
        } else if (name == "script") {
            const qsizetype close = scriptEnd(lowered, i);
            // scriptEnd stops at the "</script", so the rest of that tag up to its ">" is skipped
            // too. Without a closing tag the search starts at the end and the remaining text is
            // dropped.
            const qsizetype gt = lowered.indexOf('>', close);
            i = gt < 0 ? text.size() : gt + 1;
        } else if (name == "br") {
            out.append(crlf);
        } else if (name == "pre") {
            out.append(crlf);
            pre = true;
        } else if (name == "/pre") {
            pre = false;
        } else if (name == "p") {
            out.append(crlf + crlf);
        } else if (name == "hr") {
            out.append(crlf + QByteArray(40, '-') + crlf);
        } else if (name == "ol" || name == "ul" || name == "/li" || name == "/tr" || name == "table") {
            out.append(crlf);
        } else if (name == "li") {
            out.append(gbk(u"·"));
        } else if (name == "/td") {
            out.append('\t');
        } else if (name == "title") {
            out.append(gbk(u"《"));
        } else if (name == "/title") {
            out.append(gbk(u"》") + crlf + crlf);
        } else if (name == "a") {
            // The address is held until the closing tag: `<a href="page.htm">Home</a>` becomes
            // "[Home page.htm ]".
            address = linkAddress(tag);
            if (!address.isEmpty())
                out.append('[');
        } else if (name == "/a" && !address.isEmpty()) {
            out.append(' ' + address + " ]");
            // Clearing keeps a stray closing tag from writing the address a second time.
            address.clear();
        }
    }
    return out;
}

namespace {
const char *const kUrlPrefixes[] = {"http://", "ftp://", "news:", "mailto:", "https://", "telnet:"};

qsizetype urlPrefixAt(const QByteArray &text, qsizetype i)
{
    // A quick test before the comparisons: these are the first letters of the prefixes. A new
    // prefix needs its first letter here and a higher limit in the loop below.
    if (!QByteArrayView("fhmnt").contains(text[i]))
        return -1;
    for (int p = 0; p < 6; ++p)
        if (QByteArrayView(text).sliced(i).startsWith(kUrlPrefixes[p]))
            return p;
    return -1;
}
} // namespace

QByteArray ExtractURL(const QByteArray &text, const QByteArray &separator)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype p = urlPrefixAt(text, i);
        if (p < 0) {
            ++i;
            continue;
        }
        const qsizetype start = i + qsizetype(std::strlen(kUrlPrefixes[p]));
        qsizetype j = start;
        // An address ends at the first byte that is not a letter, a digit or one of the listed
        // signs, so "?", "-" and "_" end it. It also ends where another prefix begins, which
        // separates addresses written without a gap.
        while (j < text.size() && (isAsciiLetter(byteAt(text, j)) || isAsciiDigit(byteAt(text, j))
                                   || QByteArrayView("./:@\\").contains(text[j]))
               && urlPrefixAt(text, j) < 0)
            ++j;
        // A prefix with nothing behind it is not an address. The separator follows each address,
        // the last one included.
        if (j > start)
            out.append(text.mid(i, j - i) + separator);
        i = j;
    }
    return out;
}

QByteArray ExtractEmail(const QByteArray &text, const QByteArray &separator)
{
    // The search jumps to "@" and then walks backwards, where charLen cannot help. "@" is 0x40 and
    // can itself be the trail byte of a Chinese character.
    const std::vector<bool> trail = trailMap(text);
    const auto addressChar = [&](qsizetype i) {
        const uchar c = byteAt(text, i);
        return !trail[size_t(i)]
               && (isAsciiLetter(c) || isAsciiDigit(c) || c == 0x7F || QByteArrayView("!#$%&'+-./<=>\\^_|~`").contains(char(c)));
    };
    QByteArray out;
    for (qsizetype at = text.indexOf('@'); at >= 0; at = text.indexOf('@', at + 1)) {
        if (trail[size_t(at)])
            continue;
        // Spreads out from the "@" in both directions and needs at least one character on each
        // side. The search goes on behind this "@", so "a@b@c" gives both a@b and b@c.
        qsizetype from = at, to = at + 1;
        while (from > 0 && addressChar(from - 1))
            --from;
        while (to < text.size() && addressChar(to))
            ++to;
        if (from < at && to > at + 1)
            out.append(text.mid(from, to - from) + separator);
    }
    return out;
}

// Whole characters (a Chinese one is never cut in two), any of the given ones.
QByteArray GetRandomStr(const QByteArray &characters, int count)
{
    // The count is in characters, not bytes. Characters can come up repeatedly, and one that is
    // listed twice is twice as likely.
    QList<QByteArray> chars;
    for (qsizetype i = 0; i < characters.size();) {
        const qsizetype len = charLen(characters, i);
        chars.append(characters.mid(i, len));
        i += len;
    }
    QByteArray out;
    // With nothing to choose from there is no valid index, so this has to return before the
    // drawing starts.
    if (chars.isEmpty())
        return out;
    for (int i = 0; i < count; ++i)
        out.append(chars[QRandomGenerator::global()->bounded(int(chars.size()))]);
    return out;
}

// ==== Number bases ===========================================================

QByteArray Dec2Bin(qint64 value, int width)
{
    // 5 with width 8 gives 00000101. Negative values are written like 0, as padding only, and a
    // result longer than the width is not cut.
    QByteArray out;
    for (quint64 v = value > 0 ? quint64(value) : 0; v; v >>= 1)
        out.prepend(char('0' + (v & 1)));
    if (out.size() < width)
        out.prepend(QByteArray(width - out.size(), '0'));
    return out;
}

// Reads from the right, so "101" is 1 + 4 = 5. Characters other than "1" count as 0, and places
// beyond 64 are ignored; a "1" in place 64 makes the result negative.
qint64 Bin2Dec(const QByteArray &text)
{
    quint64 sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[text.size() - 1 - i] == '1' && i < 64)
            sum += quint64(1) << i;
    return qint64(sum);
}

qint64 Hex2Dec(const QByteArray &text)
{
    // "1F" is 1 * 16 + 15 = 31. Any other character, lower-case letters included, counts as the
    // digit 0 and still shifts the rest. Beyond 16 digits the upper ones fall out of the 64 bits.
    quint64 sum = 0;
    for (char c : text)
        sum = sum * 16 + quint64(qMax(0, upperHexValue(c)));
    return qint64(sum);
}

QByteArray Hex2Str(const QByteArray &hex)
{
    const QByteArray t = hex.trimmed();
    QByteArray out;
    // Pairs are counted from the start, and a pair with a foreign character is skipped whole. A
    // blank inside therefore shifts the pairs: "41 42" gives just "A". An odd last digit is
    // ignored.
    for (qsizetype i = 0; i + 1 < t.size(); i += 2) {
        const int hi = hexValue(t[i]), lo = hexValue(t[i + 1]);
        if (hi >= 0 && lo >= 0)
            out.append(char(hi << 4 | lo));
    }
    return out;
}

QByteArray Mem2Hex(const void *buffer, qsizetype count)
{
    if (!buffer || count <= 0)
        return {};
    // fromRawData reads the caller's memory without copying it, so count bytes must be readable;
    // toHex makes the copy that is returned.
    return QByteArray::fromRawData(static_cast<const char *>(buffer), count).toHex().toUpper();
}

QByteArray Str2Hex(const QByteArray &text)
{
    return text.toHex().toUpper();
}

namespace {
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
void checkBase(int base)
{
    if (base < 2 || base > 36)
        throw std::invalid_argument("number base must be 2 to 36, not " + std::to_string(base));
}
} // namespace

QByteArray NumToStr(qint64 value, int base)
{
    checkBase(base);
    if (value == 0)
        return "0";
    QByteArray out;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive value
    // does not fit the signed type.
    quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
    for (; v; v /= quint64(base))
        out.prepend(kDigits[v % quint64(base)]);
    if (value < 0)
        out.prepend('-');
    return out;
}

qint64 StrToNum(const QByteArray &text, int base)
{
    checkBase(base);
    quint64 sum = 0;
    for (char c : text.toUpper()) {
        // The test for zero is needed because strchr would find the terminator of kDigits. For
        // digits of the base the sum builds from the left: "ff" in base 16 is 15 * 16 + 15 = 255.
        const char *d = c ? std::strchr(kDigits, c) : nullptr;
        sum = sum * quint64(base) + quint64(d ? qint64(d - kDigits) : -1);
    }
    return qint64(sum);
}

QByteArray RomanNumerals(int value)
{
    // Ordered from large to small with the subtractive pairs as entries of their own, so taking
    // the largest that fits is enough: 1994 is M, CM, XC, IV. 0 and negative values give an empty
    // text.
    static const struct {
        int value;
        const char *text;
    } numerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                    {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QByteArray out;
    for (const auto &n : numerals)
        for (; value >= n.value; value -= n.value)
            out.append(n.text);
    return out;
}

// ==== Alignment and wrapping ==================================================

namespace {
// Blanks of both widths off both ends of a GBK line.
QByteArray trimBlanks(const QByteArray &line)
{
    // Goes forward only and notes the first and the end of the last character that is not blank;
    // from the right end, a trail byte could not be recognised.
    qsizetype from = 0, to = 0;
    bool content = false;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype len = charLen(line, i);
        const bool blank = (len == 1 && line[i] == ' ') || (len == 2 && line.mid(i, 2) == kGbkWideBlank);
        if (!blank) {
            if (!content)
                from = i;
            content = true;
            to = i + len;
        }
        i += len;
    }
    return content ? line.mid(from, to - from) : QByteArray();
}
} // namespace

QByteArray StrAlignment(const QByteArray &text, int width, TAlignment alignment)
{
    QByteArray normal = text;
    normal.replace("\r\n", "\n");
    QList<QByteArray> lines = normal.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line, it opens no new one
    QByteArray out;
    for (const QByteArray &raw : lines) {
        const QByteArray line = trimBlanks(raw);
        // Width and length are in bytes, so a Chinese character takes two columns. A line longer
        // than the width gets no padding and is not cut.
        const qsizetype room = qMax<qsizetype>(0, width - line.size());
        if (alignment == taRightJustify)
            out.append(QByteArray(room, ' '));
        else if (alignment == taCenter)
            out.append(QByteArray(room / 2, ' '));
        out.append(line + "\r\n");
    }
    return out;
}

QByteArray StrWrap(const QByteArray &text, const QByteArray &breakText, bool joinLines, int hangIndent,
                   int leftIndent, int firstIndent, int lineWidth, const QByteArray &mark, bool markBreak)
{
    // With a left indent of 2 and a first indent of 2, a paragraph starts after 4 blanks; a
    // hanging indent of 4 moves its further lines to 8.
    const QByteArray paragraphStart(qMax(0, leftIndent + firstIndent), ' ');
    const QByteArray continuation(qMax(0, hangIndent > 0 ? leftIndent + firstIndent + hangIndent : firstIndent), ' ');
    QByteArray out;
    QByteArray line = paragraphStart;
    // Lets the width checks tell a line that has text from one that holds just its indentation.
    // The latter is not flushed for width, so an indentation as wide as the line still takes one
    // character instead of giving blank lines.
    qsizetype lineStart = line.size(); // where the line's own text begins
    const auto flush = [&](const QByteArray &end, const QByteArray &next) {
        out.append(line + end);
        line = next;
        lineStart = line.size();
    };

    for (qsizetype i = 0; i < text.size();) {
        // Tested at whole characters only and before the mark, so a break wins when both would
        // match. When lines are joined, the break is dropped and nothing replaces it.
        if (!breakText.isEmpty() && QByteArrayView(text).sliced(i).startsWith(breakText)) {
            i += breakText.size();
            if (!joinLines)
                flush(breakText, paragraphStart);
            continue;
        }
        if (!mark.isEmpty() && QByteArrayView(text).sliced(i).startsWith(mark)) {
            i += mark.size();
            if (markBreak) {
                // The mark stays at the end of its paragraph and moves to a continuation line when
                // it would not fit. Without markBreak it is removed and just ends the paragraph.
                if (line.size() + mark.size() > lineWidth && line.size() > lineStart)
                    flush(breakText, continuation);
                flush(mark + breakText, paragraphStart);
            } else {
                flush(breakText, paragraphStart);
            }
            continue;
        }
        // One whole character; it opens the next line when it would not fit.
        const qsizetype len = charLen(text, i);
        if (line.size() + len > lineWidth && line.size() > lineStart)
            flush(breakText, continuation);
        line.append(text.mid(i, len));
        i += len;
    }
    // The last line is added without a break. For an empty text the result is the paragraph's
    // indentation alone.
    out.append(line);
    return out;
}

// ==== Expression evaluator ====================================================

namespace {

using Real = long double;

struct Operand {
    char op = 0; // the operator before the operand; 0 for the first
    Real value = 0;
    bool negate = false;
};

// list reads operands, operand calls closeGroup for a bracket, and closeGroup calls list again,
// with m_pos as the shared cursor. An empty optional means an error and is handed up unchanged.
// The cursor is not set back, so an object serves for one run.
class Evaluator
{
public:
    explicit Evaluator(const QByteArray &text) : m_text(text) {}

    // The value of the whole text, or nothing after an error.
    std::optional<Real> run()
    {
        const auto v = list();
        // list also stops at a ")", so text left over here means a closing bracket without an
        // opening one.
        if (!v || m_pos < m_text.size())
            return std::nullopt;
        return v;
    }

private:
    // The first test keeps the zero that peek returns at the end from matching the terminator of
    // the list.
    static bool isOperator(char c) { return c && std::strchr("&|^<>*/$%+-", c); }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    // Moves the cursor past blanks before it looks, so that after a match m_pos++ skips exactly
    // the character returned. 0 means the end.
    char peek()
    {
        skipBlanks();
        return m_pos < m_text.size() ? m_text[m_pos] : 0;
    }

    // Operands and operators up to the end of the text or a ")".
    std::optional<Real> list()
    {
        std::vector<Operand> items;
        for (;;) {
            Operand item;
            if (!items.empty()) {
                const char c = peek();
                if (!c || c == ')')
                    break;
                // Two operands side by side, as in "2 3", are an error; there is no implied
                // multiplication.
                if (!isOperator(c))
                    return std::nullopt;
                item.op = c;
                ++m_pos;
            }
            while (peek() == '!') {
                item.negate = true;
                ++m_pos;
            }
            const auto v = operand();
            if (!v)
                return std::nullopt;
            item.value = *v;
            items.push_back(item);
        }
        if (items.empty())
            return std::nullopt;
        return combine(items);
    }

    // One operand: a signed number, a sub-expression, or a function of one.
    std::optional<Real> operand()
    {
        QByteArray sign;
        // Lets a sign follow an operator, as in "2*-3", which gives -6. Other operators are taken
        // too but are refused later by signed_ or number.
        if (isOperator(peek()))
            sign.append(m_text[m_pos++]);
        const char c = peek();
        if (c == '(') {
            ++m_pos;
            const auto v = closeGroup();
            return v ? signed_(sign, *v) : std::nullopt;
        }
        const qsizetype start = m_pos;
        // Reads numbers and function names alike; a "(" after the word decides which it is. "1e5"
        // is one word and a valid number, while "1e-5" stops at the minus with "1e", which is an
        // error.
        while (m_pos < m_text.size() && (isAsciiLetter(byteAt(m_text, m_pos)) || isAsciiDigit(byteAt(m_text, m_pos))
                                         || m_text[m_pos] == '.'))
            ++m_pos;
        const QByteArray word = m_text.mid(start, m_pos - start);
        if (peek() == '(') {
            ++m_pos;
            const auto v = closeGroup();
            if (!v)
                return std::nullopt;
            const auto f = function(word.toLower(), *v);
            return f ? signed_(sign, *f) : std::nullopt;
        }
        return number(sign + word);
    }

    std::optional<Real> closeGroup()
    {
        const auto v = list();
        if (!v)
            return std::nullopt;
        if (peek() == ')')
            ++m_pos; // an unclosed group ends with the text
        return v;
    }

    static std::optional<Real> signed_(const QByteArray &sign, Real v)
    {
        if (sign.isEmpty() || sign == "+")
            return v;
        if (sign == "-")
            return -v;
        return std::nullopt;
    }

    static std::optional<Real> number(const QByteArray &text)
    {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || text.isEmpty() || !std::isfinite(v))
            return std::nullopt;
        return Real(v);
    }

    // Turns an overflow or an undefined result into an error, so infinity does not travel on
    // through the expression.
    static std::optional<Real> finite(Real v)
    {
        return std::isfinite(v) ? std::optional<Real>(v) : std::nullopt;
    }

    // Angles are in radians; ln is the natural logarithm and log the decimal one. Arguments
    // outside the domain of a root or logarithm give an error.
    static std::optional<Real> function(const QByteArray &name, Real v)
    {
        if (name == "abs")
            return std::fabs(v);
        if (name == "sqrt")
            return v < 0 ? std::nullopt : finite(std::sqrt(v));
        if (name == "sqr")
            return finite(v * v);
        if (name == "sin")
            return std::sin(v);
        if (name == "cos")
            return std::cos(v);
        if (name == "arctan")
            return std::atan(v);
        if (name == "ln")
            return v <= 0 ? std::nullopt : finite(std::log(v));
        if (name == "log")
            return v <= 0 ? std::nullopt : finite(std::log10(v));
        if (name == "exp")
            return finite(std::exp(v));
        if (name == "fact") {
            Real f = 1;
            // Fractions are cut off, so fact(3.7) is 6, and values below 2 give 1. Stopping once
            // the product is infinite keeps a huge argument from running for ages.
            for (Real i = 2; i <= std::trunc(v) && std::isfinite(f); ++i)
                f *= i;
            return finite(f);
        }
        if (name == "frac")
            return v - std::trunc(v);
        // Cuts towards zero: -2.7 gives -2.
        if (name == "int" || name == "trunc")
            return std::trunc(v);
        if (name == "round")
            return std::nearbyint(v); // halves to even
        return v;                     // an unknown name leaves the value
    }

    static std::optional<qint64> integer(Real v)
    {
        // The limit lies just below 2 to the power of 63, so the conversion cannot overflow.
        // Written as a negated comparison it also catches not-a-number.
        if (!(std::fabs(v) < 9.2e18L))
            return std::nullopt;
        // Rounds to the nearest whole number, halves to even in the default rounding mode: 2.5
        // becomes 2 and 3.5 becomes 4.
        return qint64(std::llrint(v));
    }

    static std::optional<Real> apply(char op, Real a, Real b)
    {
        switch (op) {
        case '*': return finite(a * b);
        case '/': return b == 0 ? std::nullopt : finite(a / b);
        case '+': return finite(a + b);
        case '-': return finite(a - b);
        default: break;
        }
        // The remaining operators work on 64-bit integers, so both sides are rounded first: 7.6$2
        // is 8 / 2 = 4.
        const auto x = integer(a), y = integer(b);
        if (!x || !y)
            return std::nullopt;
        switch (op) {
        case '&': return Real(*x & *y);
        case '|': return Real(*x | *y);
        case '^': return Real(*x ^ *y);
        // C++ does not define shifts by a negative count or by 64 and more, so those give 0 here.
        // Shifting as unsigned makes ">" fill with zeros: -1>1 is a large positive number.
        case '<': return *y < 0 || *y > 63 ? Real(0) : Real(qint64(quint64(*x) << *y));
        case '>': return *y < 0 || *y > 63 ? Real(0) : Real(qint64(quint64(*x) >> *y));
        // Whole-number division cuts towards zero and "%" takes the sign of the left side: -7$2 is
        // -3 and -7%2 is -1. The range kept by integer excludes the one quotient that would
        // overflow.
        case '$': return *y == 0 ? std::nullopt : std::optional<Real>(Real(*x / *y));
        case '%': return *y == 0 ? std::nullopt : std::optional<Real>(Real(*x % *y));
        }
        return std::nullopt;
    }

    // One pass per operator, in a fixed order. Each pass folds every operand
    // carrying its operator into the one before it: the result replaces the
    // later operand (keeping its operator) and the earlier one is dropped.
    // The answer is the last operand left, so 10-2+3 gives 5 and the order
    // of the passes, not of the text, decides.
    static std::optional<Real> combine(std::vector<Operand> &items)
    {
        for (size_t i = 1; i < items.size(); ++i)
            if (items[i].negate) {
                // The complement is taken before the first operator pass: in 1+!0 the 0 becomes -1
                // and the sum is 0.
                const auto x = integer(items[i].value);
                if (!x)
                    return std::nullopt;
                items[i].value = Real(~*x);
            }
        for (const char op : {'&', '|', '^', '<', '>', '*', '/', '$', '%', '+', '-'}) {
            for (size_t i = 1; i < items.size();) {
                if (items[i].op != op) {
                    ++i;
                    continue;
                }
                const auto v = apply(op, items[i - 1].value, items[i].value);
                if (!v)
                    return std::nullopt;
                items[i].value = *v;
                // Erasing moves the following operand to index i, so i must not advance. A chain
                // of one operator is thus worked from left to right: 8/2/2 becomes 4/2 and then 2.
                items.erase(items.begin() + qsizetype(i - 1));
            }
        }
        return items.back().value;
    }

    QByteArray m_text;
    qsizetype m_pos = 0;
};

} // namespace

long double ExpressionEval(const QByteArray &text, bool &error)
{
    const auto v = Evaluator(text.trimmed()).run();
    // An error returns 0, which is also a valid result, so callers have to look at the flag. An
    // empty text is an error.
    error = !v;
    return v.value_or(0);
}

} // namespace StrFuncs
