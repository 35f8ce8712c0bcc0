// The edits, the merge and the reversal on large deterministic files: each is
// one split and one walk (the merge and the reversal one more, their repair).
// 2,200,000 records is about the 200 MiB limit; the merge joins two files of
// half that size.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "generate.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

// A valid file with CR LF ends (as the repair leaves it), generated once per size.
const std::u16string& settled(int64_t records) {
    static std::map<int64_t, std::u16string> cache;
    auto& text = cache[records];
    if (text.empty()) text = autoFixAch(decodeUtf8Lenient(bench::generateValid(records), false)).text;
    return text;
}

template <class Op>
void run(benchmark::State& state, int64_t records, Op op) {
    const std::u16string& text = settled(records);
    for (auto _ : state) benchmark::DoNotOptimize(op(text).text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_UpdateAchEntry(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) { return updateAchEntry(t, 3, {.amountCents = 4242}); });
}
void BM_AddAchEntry(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) {
        return addAchEntry(t, {.transactionCode = u"22",
                               .routing = u"021000021",
                               .account = u"1",
                               .amountCents = 1,
                               .receiverName = u"BENCH"});
    });
}
void BM_UpdateAchRawLine(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) { return updateAchRawLine(t, 3, {{55, 76, u"RAW NAME"}}); });
}
void BM_DeleteAchEntry(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) { return deleteAchEntry(t, 3); });
}
void BM_ReverseAchFile(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) { return reverseAchFile(t); });
}
// Two copies of a file of s.range(0) records: every trace repeats, so they are renumbered too.
void BM_MergeAchFilesTwoCopies(benchmark::State& s) {
    run(s, s.range(0), [](const std::u16string& t) { return mergeAchFiles({t, t}); });
}

}  // namespace

BENCHMARK(BM_UpdateAchEntry)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAchEntry)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAchRawLine)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAchEntry)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseAchFile)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAchFilesTwoCopies)->Arg(100'000)->Arg(1'100'000)->Unit(benchmark::kMillisecond);
