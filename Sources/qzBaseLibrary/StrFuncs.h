#pragma once
// Text routines: Chinese conversions (full/half width, digits, box drawing,
// amounts in words, GB2312/BIG5, simplified/traditional, pinyin, HZ) and
// general string routines (case, trimming, code pages, UTF-7, Base64,
// similarity, wildcards, HTML extraction, number bases, wrapping, a small
// expression evaluator).
//
// 8-bit text is GBK bytes (QByteArray); wide text is QString. The conversion
// tables are read from the library's resources on first use and kept.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <stdexcept>

namespace StrFuncs {

// A text that should hold a number or UTF-7 does not ("'1.2.3' is not a
// valid floating point value", "Invalid UTF7").
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// ---- Chinese text -------------------------------------------------------

QString SBCCase(const QString &text);       // ASCII 32..126 to full width ("." to "。")
QString DBCCase(const QString &text);       // full width back to ASCII
QString StrTrim(const QString &text);       // every blank of both widths removed
QString StrTrimLeft(const QString &text);
QString StrTrimRight(const QString &text);

// Digit sets: 1 "○一二三四五六七八九零壹贰叁肆伍陆柒捌玖", 2 "○一…九",
// 3 "零壹…玖", 4 "01234567890123456789".
QString NumberSwitch(const QString &text, int fromSet, int toSet);
// Box-drawing styles: 1 double, 2 heavy, 3 light.
QString TabulationSwitch(const QString &text, int style);

// Amount in words. Styles: 1 "一千二百三十四元五角", 2 "壹仟贰佰叁拾肆圆伍角",
// 3 "一千二百三十四点五", 4 "壹仟贰佰叁拾肆點伍".
QString CurrencySwitch(double amount, int style);
// Every number in the text replaced by its words; EConvertError for "1.2.3".
QByteArray CurrencySwitch(const QByteArray &text, int style);

QByteArray GBToBIG5(const QByteArray &text);
QByteArray BIG5ToGB(const QByteArray &text);
QString GBKToTraditional(const QString &text);
QString GBKToSimplified(const QString &text);

bool IsGB(const QByteArray &text);
bool IsGBK(const QByteArray &text);
bool IsBIG5(const QByteArray &text);

// " zhōng guó" for "中国": a blank and the reading per Chinese character.
QString GBKToSpell(const QString &text);
// "ZG" for "中国": the initial of each GB2312 level-1 character.
QString GBKToSpellIndex(const QString &text);

QString ChinesePunctuation(const QString &text);
QString EnglishPunctuation(const QString &text);
QByteArray DecodeHZ(const QByteArray &text);

// ---- General routines ---------------------------------------------------

QByteArray UpperCase(const QByteArray &text);
QByteArray LowerCase(const QByteArray &text);
QByteArray MutualCase(const QByteArray &text);
QByteArray FirstUpperCase(const QByteArray &text);
QString StrTrimCtrlChar(const QString &text);
QString StrTrimLineBreak(const QString &text);

QByteArray OemToAnsi(const QByteArray &text);
QByteArray AnsiToOem(const QByteArray &text);
QByteArray Utf8ToAnsi(const QByteArray &utf8);
QByteArray AnsiToUtf8(const QByteArray &text);
QByteArray AnsiToUtf7(const QString &text);
QString Utf7ToAnsi(const QByteArray &utf7);         // EConvertError "Invalid UTF7"
QByteArray AnsiToUnicode(const QString &text);      // UTF-16LE bytes
QString UnicodeToAnsi(const QByteArray &utf16le);

QByteArray DosToUnix(const QByteArray &text);
QByteArray UnixToDos(const QByteArray &text);
QByteArray DecodeMime(const QByteArray &base64);
QByteArray DecodeQP(const QByteArray &text);

int StrSimilar(const QByteArray &a, const QByteArray &b); // percent
bool StrCompare(const QByteArray &text, const QByteArray &pattern); // "*" and "?"
QString StrUpset(const QString &text);

struct TStrStatistic {
    qint32 Length = 0;
    qint32 LowerCase = 0;
    qint32 UpperCase = 0;
    qint32 Space = 0;
    qint32 Tab = 0;
    qint32 LineBreak = 0;   // CR immediately followed by LF
    qint32 Control = 0;     // codes up to 31
    qint32 Digit = 0;
    qint32 DoubleByte = 0;
    qint32 SingleByte = 0;
};
TStrStatistic StrStatistic(const QString &text);

QByteArray ExtractHtml(const QByteArray &html);
QByteArray ExtractURL(const QByteArray &text, const QByteArray &separator);
QByteArray ExtractEmail(const QByteArray &text, const QByteArray &separator);

QByteArray GetRandomStr(const QByteArray &characters, int count);

QByteArray Dec2Bin(qint64 value, int width);
qint64 Bin2Dec(const QByteArray &text);
qint64 Hex2Dec(const QByteArray &text);
QByteArray Hex2Str(const QByteArray &hex);
QByteArray Mem2Hex(const void *buffer, qsizetype count);
QByteArray Str2Hex(const QByteArray &text);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
QByteArray StrAlignment(const QByteArray &text, int width, TAlignment alignment);

// Word wrapping. A paragraph's first line is indented by leftIndent +
// firstIndent blanks, a line continued after an automatic break by
// leftIndent + firstIndent + hangIndent when hangIndent > 0, else firstIndent.
// An occurrence of breakText ends a paragraph (or is dropped with joinLines);
// an occurrence of mark ends the paragraph too, written out with markBreak.
QByteArray StrWrap(const QByteArray &text, const QByteArray &breakText, bool joinLines,
                   int hangIndent, int leftIndent, int firstIndent, int lineWidth,
                   const QByteArray &mark, bool markBreak);

// Operators, loosest last: ! & | ^ < > * / $ % + -; functions abs sqrt sqr
// sin cos arctan ln log exp fact frac int round trunc.
long double ExpressionEval(const QByteArray &text, bool &error);

QByteArray NumToStr(qint64 value, int base);
qint64 StrToNum(const QByteArray &text, int base);
QByteArray RomanNumerals(int value);

} // namespace StrFuncs
