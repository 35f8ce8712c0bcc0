// The edits, the merge and the reversal on large deterministic files: each is
// one split and one walk (the merge and the reversal one more, their repair).
// 2,200,000 records is about the 200 MiB limit; the merge joins two files of
// half that size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "generate.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/reversal.hpp"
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

// The first save of a loaded LF file as the page makes it: the edit planned on
// the held text (every record then written with CR LF), written over that text
// where it is held, and its undo written back over it (the text is as loaded
// again for the next round). Each phase's time is a counter, in milliseconds.
void BM_HeldEditOfLfFile(benchmark::State& s) {
    const std::string file = bench::generateValid(s.range(0));
    AchTextBuilder built;
    built.reserve(file.size() + file.size() / 64 + (1 << 16));
    built.appendUtf8(file);
    const AnalysisResult a = analyzeAchText(built.finish());
    AchText& held = const_cast<AchText&>(*a.text);  // shared by nothing else
    const std::vector<FieldPatch> patch{{55, 76, u"BENCH NAME", std::nullopt, Align::Left}};
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    double plan = 0, write = 0, undo = 0;
    for (auto _ : s) {
        const auto t0 = Clock::now();
        const HeldEditResult edit = updateAchRawLine(held, a.lines, 3, patch);
        const auto t1 = Clock::now();
        const bool over = writeOver(held, edit.change);
        const auto t2 = Clock::now();
        const bool back = writeOver(held, edit.undo);
        const auto t3 = Clock::now();
        if (!over || !back) s.SkipWithError("not written over the held text");
        plan += ms(t0, t1);
        write += ms(t1, t2);
        undo += ms(t2, t3);
    }
    const double n = static_cast<double>(s.iterations());
    s.counters["plan_ms"] = plan / n;
    s.counters["write_ms"] = write / n;
    s.counters["undo_ms"] = undo / n;
}

}  // namespace

BENCHMARK(BM_HeldEditOfLfFile)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAchEntry)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAchEntry)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAchRawLine)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAchEntry)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseAchFile)->Arg(100'000)->Arg(2'200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAchFilesTwoCopies)->Arg(100'000)->Arg(1'100'000)->Unit(benchmark::kMillisecond);
