// The client's decimal rounding over 1,000,000 values, beside binary
// rounding (value × 10^d, round, divide) as the yardstick, and the
// rounding of a listed field as it is set, beside setting the field
// without it. Every result is checked against an independent decimal
// rounding of the value's 15-digit text; a mismatch fails the run.
#include "qzNumericUtiles.h"

#include "DADataTable.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kValues = 1000000;
constexpr int kDigits = 2;

// Amounts as users type them: up to four decimals, many ending in 5, so
// that halves are common.
const std::vector<double> &values()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 random(20261214);
        std::uniform_int_distribution<std::int64_t> units(-99999999, 99999999);
        std::uniform_int_distribution<int> scale(1, 4);
        std::vector<double> out;
        out.reserve(kValues);
        for (int i = 0; i < kValues; ++i) {
            const int s = scale(random);
            std::int64_t n = units(random);
            if (i % 2 == 0)
                n = n / 10 * 10 + 5; // ends in 5
            out.push_back(double(n) / std::pow(10.0, s));
        }
        return out;
    }();
    return v;
}

// The reference: the value's 15-significant-digit text as an integer
// mantissa and exponent, rounded half away from zero at the digits by
// integer arithmetic, written back as text and read.
double reference(double value, int digits)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);
    const bool negative = text[0] == '-';
    const char *p = text + (negative ? 1 : 0);
    std::int64_t mantissa = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p != '.')
            mantissa = mantissa * 10 + (*p - '0');
    }
    const int exponent = std::atoi(p + 1) - 14; // value = mantissa × 10^exponent
    const int drop = -exponent - digits;       // digits below the precision
    if (drop > 0) {
        if (drop > 15)
            return 0.0;
        std::int64_t power = 1;
        for (int i = 0; i < drop; ++i)
            power *= 10;
        const std::int64_t rest = mantissa % power;
        mantissa /= power;
        if (rest * 2 >= power)
            ++mantissa;
        std::snprintf(text, sizeof text, "%s%" PRId64 "e%d", negative ? "-" : "", mantissa, -digits);
    } else {
        std::snprintf(text, sizeof text, "%s%" PRId64 "e%d", negative ? "-" : "", mantissa, exponent);
    }
    const double result = std::strtod(text, nullptr);
    return result == 0 ? 0.0 : result;
}

const std::vector<double> &expected()
{
    static const std::vector<double> e = [] {
        std::vector<double> out;
        out.reserve(kValues);
        for (double v : values())
            out.push_back(reference(v, kDigits));
        return out;
    }();
    return e;
}

void BM_RoundEx(benchmark::State &state)
{
    const std::vector<double> &v = values();
    const std::vector<double> &want = expected();
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            const double r = TqzNumericUtiles::RoundEx(v[i], kDigits);
            if (r != want[i]) {
                state.SkipWithError("RoundEx differs from decimal rounding");
                return;
            }
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_RoundEx)->Unit(benchmark::kMillisecond);

// The yardstick: rounding the binary value, which is fast and wrong on
// many halves (2.675 gives 2.67); the count of those is reported.
void BM_BinaryRound(benchmark::State &state)
{
    const std::vector<double> &v = values();
    const std::vector<double> &want = expected();
    std::int64_t wrong = 0;
    for (auto _ : state) {
        wrong = 0;
        for (int i = 0; i < kValues; ++i) {
            const double r = std::round(v[i] * 100) / 100;
            wrong += r != want[i];
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["wrong"] = double(wrong);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BinaryRound)->Unit(benchmark::kMillisecond);

// A one-row line table in edit state with a money field.
struct Line
{
    Line()
    {
        table.AddField(TDAFieldDef(QStringLiteral("TotalMoney"), TDADataType::Float));
        table.Open();
        table.Append();
    }
    TDADataTable table;
};

void BM_SyncNumbericValue(benchmark::State &state)
{
    Line line;
    TqzNumericUtiles rounding;
    rounding.SetFieldsHandler(&line.table, {QStringLiteral("TotalMoney")}, {}, {}, {}, {});
    TDAField &field = line.table.FieldByName(QStringLiteral("TotalMoney"));
    const std::vector<double> &v = values();
    const std::vector<double> &want = expected();
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            field.SetValue(v[i]);
            if (field.AsFloat() != want[i]) {
                state.SkipWithError("the field differs from decimal rounding");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SyncNumbericValue)->Unit(benchmark::kMillisecond);

// The yardstick: setting the same field without the rounding.
void BM_SetField(benchmark::State &state)
{
    Line line;
    TDAField &field = line.table.FieldByName(QStringLiteral("TotalMoney"));
    const std::vector<double> &v = values();
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            field.SetValue(v[i]);
            benchmark::DoNotOptimize(field.AsFloat());
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetField)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
