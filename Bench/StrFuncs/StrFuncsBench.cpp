// GBK <-> Unicode through the library's code page and the pinyin routines,
// beside glibc's iconv, on 1 MB of mixed Chinese text, and on 100 MB
// converted into a buffer kept from one conversion to the next.
//
// Bench/run-all.sh pinyin, Release, three repetitions, on a quiet machine
// (load 1.2 -> 1.1 on 8 processors), medians (MB/s, the code page's beside
// iconv's): 100 MB GBK -> Unicode 1,578 / 490 (3.22), 100 MB Unicode ->
// GBK 1,883 / 305 (6.17), 100 MB GetPYCode 1,709 against iconv's decoding
// (3.49), 1 MB GetPYCode 1,710 / 495 (3.45); 1 MB GBK -> Unicode 1,492 /
// 470 (3.17) and Unicode -> GBK 1,850 / 295 (6.26) by the filter
// 'GbkToUnicode|UnicodeToGbk'. Decoding widens runs of ASCII 16 bytes at a
// time and takes two two-byte codes at once, encoding writes a character's
// bytes without a decision per character, and the search code looks its
// initials up in a table of the lead byte.

#include "StrFuncs.h"

#include "AnsiCodePage.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <QtCore/QRandomGenerator>

// The search code of base information (pinyin initials), where the library
// has it.
#if __has_include("qzUtils.h")
#include "qzUtils.h"
#define QZ_BENCH_PYCODE 1
#endif

namespace {

// Whether glibc's iconv converts the GBK code: the code page also decodes
// codes iconv refuses (the user-defined areas, as the engine does).
bool iconvConverts(const QByteArray &code)
{
    static const iconv_t cd = iconv_open("UTF-16LE", "GBK");
    char16_t out[4];
    char *ip = const_cast<char *>(code.constData()), *op = reinterpret_cast<char *>(out);
    size_t il = size_t(code.size()), ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
}

// About 1 MB of GBK text: runs of GB2312 characters (both levels), a few
// GBK-only ones, ASCII words and digits, full-width punctuation and line
// breaks, drawn from a fixed seed so every run measures the same bytes.
// Only codes both the code page and iconv convert are drawn, so iconv
// converts the whole text too.
QByteArray randomChar(QRandomGenerator &rng, int leadFirst, int leadCount, int trailFirst, int trailCount)
{
    for (;;) {
        QByteArray code(1, char(leadFirst + int(rng.bounded(leadCount))));
        code.append(char(trailFirst + int(rng.bounded(trailCount))));
        const QString c = AnsiCodePage::toUnicode(code);
        if (c.size() == 1 && c != u"?" && iconvConverts(code))
            return code;
    }
}

const QByteArray &mixedGbk()
{
    static const QByteArray text = [] {
        QRandomGenerator rng(20240607);
        const QByteArray punct[] = {"\xA3\xAC", "\xA1\xA3", "\xA3\xBA", "\r\n"};
        const QByteArray ascii[] = {"ID ", "2024", " ok ", "Qty=12 ", "abc"};
        QByteArray out;
        while (out.size() < (1 << 20)) {
            const int run = 4 + int(rng.bounded(12));
            for (int i = 0; i < run; ++i)
                out.append(rng.bounded(20) == 0 ? randomChar(rng, 0x81, 0x20, 0x40, 0x3F)  // GBK only
                                                : randomChar(rng, 0xB0, 0x48, 0xA1, 0x5E)); // GB2312
            out.append(rng.bounded(3) ? punct[rng.bounded(4)] : ascii[rng.bounded(5)]);
        }
        return out;
    }();
    return text;
}

const QString &mixedText()
{
    static const QString text = AnsiCodePage::toUnicode(mixedGbk());
    return text;
}

// One glibc conversion of a whole buffer; with skipping, codes iconv
// refuses are left out instead.
size_t iconvAll(iconv_t cd, const char *in, size_t inSize, std::vector<char> &out, bool skipping = false)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = const_cast<char *>(in), *op = out.data();
    size_t il = inSize, ol = out.size();
    if ((iconv(cd, &ip, &il, &op, &ol) == size_t(-1) && !skipping) || il)
        throw std::runtime_error("iconv stopped before the end of the text");
    return out.size() - ol;
}

// iconv converting the same input again and again into one buffer, which
// it has written once before the clock runs; bytes: the GBK size measured.
void iconvRuns(benchmark::State &state, const char *to, const char *from, const char *in, size_t inSize,
               qint64 bytes)
{
    iconv_t cd = iconv_open(to, from);
    std::vector<char> out(inSize * 2 + 16);
    iconvAll(cd, in, inSize, out);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll(cd, in, inSize, out));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void GbkToUnicode_AnsiCodePage(benchmark::State &state)
{
    const QByteArray &gbk = mixedGbk();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiCodePage::toUnicode(gbk));
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

void GbkToUnicode_Iconv(benchmark::State &state)
{
    const QByteArray &gbk = mixedGbk();
    iconvRuns(state, "UTF-16LE", "GBK", gbk.constData(), size_t(gbk.size()), gbk.size());
}

void UnicodeToGbk_AnsiCodePage(benchmark::State &state)
{
    const QString &text = mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiCodePage::fromUnicode(text));
    state.SetBytesProcessed(state.iterations() * mixedGbk().size());
}

void UnicodeToGbk_Iconv(benchmark::State &state)
{
    const QString &text = mixedText();
    iconvRuns(state, "GBK", "UTF-16LE", reinterpret_cast<const char *>(text.utf16()), size_t(text.size()) * 2,
              mixedGbk().size());
}

void SpellIndex(benchmark::State &state)
{
    const QString &text = mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(StrFuncs::GBKToSpellIndex(text));
    state.SetBytesProcessed(state.iterations() * mixedGbk().size());
}

#ifdef QZ_BENCH_PYCODE
void GetPYCode(benchmark::State &state)
{
    const QString &text = mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(TqzUtils::GetPYCode(text));
    state.SetBytesProcessed(state.iterations() * mixedGbk().size());
}
BENCHMARK(GetPYCode)->Unit(benchmark::kMillisecond);
#endif

void Spell(benchmark::State &state)
{
    const QString &text = mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(StrFuncs::GBKToSpell(text));
    state.SetBytesProcessed(state.iterations() * mixedGbk().size());
}

// The mixed text without its GBK-only characters.
const QByteArray &gb2312Only()
{
    static const QByteArray text = [] {
        const QByteArray &gbk = mixedGbk();
        QByteArray out;
        for (qsizetype i = 0; i < gbk.size(); ++i) {
            const uchar b = uchar(gbk[i]);
            if (b < 0x80)
                out.append(char(b));
            else if (b >= 0xA1)
                out.append(gbk.mid(i, 2));
            i += b >= 0x80;
        }
        return out;
    }();
    return text;
}

void GBToBIG5(benchmark::State &state)
{
    const QByteArray &gbk = gb2312Only();
    for (auto _ : state)
        benchmark::DoNotOptimize(StrFuncs::GBToBIG5(gbk));
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

void GBToBIG5_Iconv(benchmark::State &state)
{
    // glibc's GB2312->BIG5 refuses GBK-only codes and characters BIG5 lacks.
    const QByteArray &gbk = gb2312Only();
    iconv_t cd = iconv_open("BIG5//IGNORE", "GB2312");
    std::vector<char> out(size_t(gbk.size()) + 16);
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll(cd, gbk.constData(), size_t(gbk.size()), out, true));
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

// 100 MB: the mixed text a hundred times. Each side converts into a buffer
// it keeps from one iteration to the next, as a program converting large
// files one after the other does.
constexpr int kLargeCopies = 100;

const QByteArray &largeGbk()
{
    static const QByteArray text = mixedGbk().repeated(kLargeCopies);
    return text;
}

const QString &largeText()
{
    static const QString text = mixedText().repeated(kLargeCopies);
    return text;
}

void GbkToUnicode100M_AnsiCodePage(benchmark::State &state)
{
    const QByteArray &gbk = largeGbk();
    QString out;
    AnsiCodePage::toUnicode(gbk.constData(), gbk.size(), out); // the buffer, made once
    for (auto _ : state) {
        AnsiCodePage::toUnicode(gbk.constData(), gbk.size(), out);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * gbk.size());
}

void GbkToUnicode100M_Iconv(benchmark::State &state)
{
    const QByteArray &gbk = largeGbk();
    iconvRuns(state, "UTF-16LE", "GBK", gbk.constData(), size_t(gbk.size()), gbk.size());
}

void UnicodeToGbk100M_AnsiCodePage(benchmark::State &state)
{
    const QString &text = largeText();
    QByteArray out;
    AnsiCodePage::fromUnicode(text, out);
    for (auto _ : state) {
        AnsiCodePage::fromUnicode(text, out);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * largeGbk().size());
}

void UnicodeToGbk100M_Iconv(benchmark::State &state)
{
    const QString &text = largeText();
    iconvRuns(state, "GBK", "UTF-16LE", reinterpret_cast<const char *>(text.utf16()), size_t(text.size()) * 2,
              largeGbk().size());
}

#ifdef QZ_BENCH_PYCODE
void GetPYCode100M(benchmark::State &state)
{
    const QString &text = largeText();
    QString code;
    TqzUtils::GetPYCode(text, code);
    for (auto _ : state) {
        TqzUtils::GetPYCode(text, code);
        benchmark::DoNotOptimize(code.constData());
    }
    state.SetBytesProcessed(state.iterations() * largeGbk().size());
}
BENCHMARK(GetPYCode100M)->Unit(benchmark::kMillisecond)->MinTime(2);
#endif

} // namespace

BENCHMARK(GbkToUnicode100M_AnsiCodePage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GbkToUnicode100M_Iconv)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(UnicodeToGbk100M_AnsiCodePage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(UnicodeToGbk100M_Iconv)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(GbkToUnicode_AnsiCodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(GbkToUnicode_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(UnicodeToGbk_AnsiCodePage)->Unit(benchmark::kMillisecond);
BENCHMARK(UnicodeToGbk_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(SpellIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(Spell)->Unit(benchmark::kMillisecond);
BENCHMARK(GBToBIG5)->Unit(benchmark::kMillisecond);
BENCHMARK(GBToBIG5_Iconv)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
