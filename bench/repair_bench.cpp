// The repair on large deterministic files: the inspector's offer check (no
// text built) and the whole repair. 2,200,000 records is about the 200 MiB limit.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "generate.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

// Generated once per size and kind: "lf" is a valid file with LF ends, "crlf"
// the same repaired (nothing left to change), "broken" has faults on most records.
const std::u16string& sample(const std::string& kind, int64_t records) {
    static std::map<std::pair<std::string, int64_t>, std::u16string> cache;
    auto& text = cache[{kind, records}];
    if (text.empty()) {
        if (kind == "broken") text = decodeUtf8Lenient(bench::generateBroken(records), false);
        else text = decodeUtf8Lenient(bench::generateValid(records), false);
        if (kind == "crlf") text = autoFixAch(text).text;
    }
    return text;
}

void run(benchmark::State& state, const std::string& kind, bool preview) {
    const std::u16string& text = sample(kind, state.range(0));
    for (auto _ : state) {
        if (preview) benchmark::DoNotOptimize(autoFixPreview(text).changed);
        else benchmark::DoNotOptimize(autoFixAch(text).text.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_AutoFixPreviewSettled(benchmark::State& s) { run(s, "crlf", true); }
void BM_AutoFixPreviewLf(benchmark::State& s) { run(s, "lf", true); }
void BM_AutoFixAchLf(benchmark::State& s) { run(s, "lf", false); }
void BM_AutoFixAchBroken(benchmark::State& s) { run(s, "broken", false); }

}  // namespace

BENCHMARK(BM_AutoFixPreviewSettled)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFixPreviewLf)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFixAchLf)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFixAchBroken)->Arg(100'000)->Unit(benchmark::kMillisecond);
