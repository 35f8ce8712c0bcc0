// The generator on payment tables of 10,000 and 100,000 rows: a table that
// passes every check (the whole file is written), one where every row fails
// (only the checks run), and the preview of the valid one (the checks without
// the text), which the CSV converter runs on every keystroke.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "quillmere/generate.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

// Rows in the sample's shape: routing numbers that pass the check, a note on every fifth row.
const CsvRows& table(int64_t rows, bool broken) {
    static std::map<std::pair<int64_t, bool>, CsvRows> cache;
    CsvRows& t = cache[{rows, broken}];
    if (!t.empty()) return t;
    static const char* routings[] = {"021000021", "111000614", "321070780", "121000358", "026009593"};
    static const char* types[] = {"credit", "savings credit", "debit", "credit", "prenote"};
    for (int64_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        const bool prenote = i % 5 == 4;
        t.push_back({widen("EMPLOYEE NUMBER " + n), widen(broken ? "12345" : routings[i % 5]), widen("ACCT" + n),
                     widen(prenote ? "0.00" : std::to_string(100 + i % 900) + ".25"), widen(types[i % 5]),
                     widen("EMP" + n), widen(i % 5 == 0 ? "NOTE FOR ROW " + n : "")});
    }
    return t;
}

GeneratorConfig config() {
    GeneratorConfig c;
    c.destRouting = u"021000021";
    c.destName = u"JPMORGAN CHASE";
    c.originId = u"1234567890";
    c.companyName = u"ACME WIDGETS INC";
    c.effectiveDate = u"2025-03-17";
    c.balancedOffset = true;
    c.offsetAccount = u"99887766";
    return c;
}

void run(benchmark::State& state, bool broken, bool preview = false) {
    const CsvRows& rows = table(state.range(0), broken);
    const GeneratorConfig c = config();
    const LocalMoment now{{2025, 3, 14}, 20, 0};
    for (auto _ : state) {
        const GenerateResult r = preview ? previewCsvToAch(rows, ColumnMap{}, c) : csvToAch(rows, ColumnMap{}, c, now);
        benchmark::DoNotOptimize(r.text.size() + r.errors.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_CsvToAchValid(benchmark::State& s) { run(s, false); }
void BM_CsvToAchEveryRowFails(benchmark::State& s) { run(s, true); }
void BM_PreviewCsvToAchValid(benchmark::State& s) { run(s, false, true); }

}  // namespace

BENCHMARK(BM_CsvToAchValid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvToAchEveryRowFails)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewCsvToAchValid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
