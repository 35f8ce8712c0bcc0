// The benchmark tool. Subcommands serve scripts/bench.sh and the page's parity test:
//   core_bench generate valid|valid-crlf|broken <records> <out-file>
//   core_bench generate repeated|repeated-distinct <MiB> <out-file>   the corpus file's batches
//       repeated (see `engine`), as a file
//   core_bench scan <file> [repeats]      newline count with memchr (the physical floor)
//   core_bench analyze <file> [repeats] [bytes|utf16]   the analysis from the file's bytes:
//       bytes (the default, the page's road): held as the bytes when all ASCII, else decoded;
//       utf16: decoded and held as UTF-16 whatever it holds (the old road, for reference)
//   core_bench engine <file> [repeats] [corpus-file]   the analysis against a memchr pass over the
//       same bytes, in one process; then the corpus file's batches repeated to 50 MiB (repeated
//       payees) against the same file with an account of its own on every entry (skipped
//       when the corpus file is missing); prints a table, the two side by side
//   core_bench cli <quillmere-binary> <file> [repeats]   `quillmere check FILE` (its lines to
//       /dev/null) as a process against one read of the file plus the analysis in this
//       process, taking turns; prints the best times, their ratio and the program's peak memory
//   core_bench dump <unix-seconds> <file>...   per file one JSON line: summary and issues
//   core_bench dump-utf16 <unix-seconds> <file>...   the same, every text held as UTF-16
// Each measuring subcommand prints one JSON line with its best time and the
// process's peak resident memory. Without a subcommand, the Google Benchmark
// cases below run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "../core/src/engine/duplicates.hpp"
#include "generate.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/entry_search.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

// The file's bytes, read into one buffer of its size (no second copy, so the
// peak memory figures count the file once).
template <class Bytes = std::string>
Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes;
    bytes.resize(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TextBytes textBytes(std::string_view bytes) { return TextBytes(bytes.begin(), bytes.end()); }

// The text the analysis holds, made from a file's bytes. `Auto` is the page's
// road: the bytes themselves when every byte is ASCII, else the lenient
// decode (AchText::fromFileBytes). `Utf16`: the same text held as UTF-16
// whatever it holds.
AchText heldText(TextBytes&& bytes, TextRoad road) {
    AchText text = AchText::fromFileBytes(std::move(bytes));
    if (road == TextRoad::Auto) return text;
    return AchText::fromUnits(std::move(text).takeStr(), road);
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The text with CR LF in place of each LF: the generator's valid file as the
// repair leaves it (nothing left to change).
std::string withCrlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 90);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// The corpus file whose batches make the repeated-payee file, beside the checkout.
std::string defaultCorpusFile() {
    return (std::filesystem::path(__FILE__).parent_path() / "../../shared/corpus/moov-ach/testdata/20110805A.ach")
        .lexically_normal()
        .string();
}

int generate(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string kind = argv[2];
    const int64_t records = std::stoll(argv[3]);
    std::string text;
    if (kind == "repeated" || kind == "repeated-distinct") {
        // <records> counts MiB here: the corpus file's batches repeated (defaultCorpusFile).
        text = bench::repeatBatches(readFile(defaultCorpusFile().c_str()), static_cast<size_t>(records) << 20,
                                    kind == "repeated-distinct");
    } else {
        text = kind == "broken" ? bench::generateBroken(records) : bench::generateValid(records);
    }
    if (kind == "valid-crlf") text = withCrlf(text);
    std::ofstream(argv[4], std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}

int scan(const char* path, int repeats) {
    const std::string bytes = readFile(path);
    double best = 1e9;
    size_t lines = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        lines = 0;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        best = std::min(best, seconds(t0));
    }
    std::printf("{\"mode\":\"scan\",\"bytes\":%zu,\"lines\":%zu,\"seconds\":%.6f,\"peakRssKb\":%ld}\n", bytes.size(),
                lines, best, peakRssKb());
    return 0;
}

// Each repeat reads the file again (not timed), so that the peak memory is
// one copy of the file and what the analysis holds, as on the page.
int analyze(const char* path, int repeats, TextRoad road) {
    double best = 1e9, bestText = 0;
    size_t size = 0;
    AnalysisSummary summary;
    int32_t lineCount = 0;
    bool ascii = false;
    const CalendarDate today = localToday();
    for (int i = 0; i < repeats; ++i) {
        TextBytes bytes = readFile<TextBytes>(path);
        size = bytes.size();
        const auto t0 = std::chrono::steady_clock::now();
        AchText text = heldText(std::move(bytes), road);
        const double held = seconds(t0);
        ascii = text.isAscii();
        AnalysisResult r = analyzeAchText(std::move(text), today);
        const double total = seconds(t0);
        if (total < best) {
            best = total;
            bestText = held;
        }
        summary = r.summary;
        lineCount = r.lineCount;
    }
    std::printf(
        "{\"mode\":\"analyze\",\"road\":\"%s\",\"heldAsBytes\":%s,\"bytes\":%zu,\"lineCount\":%d,\"seconds\":%.6f,"
        "\"textSeconds\":%.6f,\"mbPerSecond\":%.1f,\"errors\":%lld,\"warnings\":%lld,\"infos\":%lld,"
        "\"entryCount\":%lld,\"peakRssKb\":%ld}\n",
        road == TextRoad::Utf16 ? "utf16" : "bytes", ascii ? "true" : "false", size, lineCount, best, bestText,
        static_cast<double>(size) / 1e6 / best, static_cast<long long>(summary.errors),
        static_cast<long long>(summary.warnings), static_cast<long long>(summary.infos),
        static_cast<long long>(summary.entryCount), peakRssKb());
    return 0;
}

// The newlines of `bytes` counted with memchr: the pass every analysis must at least make.
size_t countNewlines(std::string_view bytes) {
    size_t lines = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
        ++lines;
        ++p;
    }
    return lines;
}

// Best times of a memchr pass and of the analysis over the same bytes (each
// analysis from a fresh copy of them, made before its clock starts), as the
// page's road takes them (analyzeFileBytes: held as bytes when all ASCII).
struct EngineRun {
    double scan = 1e9;
    double analysis = 1e9;
    size_t findings = 0;
};

// One memchr pass and one analysis of `bytes`, each kept in `run` when faster.
void timeOnce(const std::string& bytes, EngineRun& run) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(countNewlines(bytes));
    run.scan = std::min(run.scan, seconds(t0));
    TextBytes copy = textBytes(bytes);
    t0 = std::chrono::steady_clock::now();
    AnalysisResult r = analyzeFileBytes(std::move(copy), localToday());
    run.analysis = std::min(run.analysis, seconds(t0));
    run.findings = static_cast<size_t>(r.summary.errors + r.summary.warnings + r.summary.infos);
}

void printEngineRow(const char* label, size_t size, const EngineRun& run) {
    std::printf("| %s | %.1f | %.1f | %.1f | %.1fx | %.0f | %zu |\n", label, static_cast<double>(size) / (1 << 20),
                run.scan * 1e3, run.analysis * 1e3, run.analysis / run.scan,
                static_cast<double>(size) / 1e6 / run.analysis, run.findings);
}

int engine(const char* path, int repeats, const std::string& corpusFile) {
    std::printf("| text | MiB | memchr (ms) | analysis (ms) | analysis / memchr | MB/s | findings |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    {
        const std::string bytes = readFile(path);
        EngineRun run;
        for (int i = 0; i < repeats; ++i) timeOnce(bytes, run);
        printEngineRow(std::filesystem::path(path).filename().c_str(), bytes.size(), run);
    }
    if (!std::filesystem::is_regular_file(corpusFile)) {
        std::printf("\nrepeated payees: skipped, no corpus file at %s\n", corpusFile.c_str());
        return 0;
    }
    constexpr size_t kRepeatedBytes = size_t{50} << 20;
    const std::string corpus = readFile(corpusFile.c_str());
    const std::string name = std::filesystem::path(corpusFile).filename().string();
    // The two files take turns, so that both see the same load on a shared machine.
    const std::string repeatedBytes = bench::repeatBatches(corpus, kRepeatedBytes, false);
    const std::string distinctBytes = bench::repeatBatches(corpus, kRepeatedBytes, true);
    const size_t size = repeatedBytes.size();
    EngineRun repeated, distinct;
    for (int i = 0; i < repeats; ++i) {
        timeOnce(repeatedBytes, repeated);
        timeOnce(distinctBytes, distinct);
    }
    printEngineRow((name + " batches to 50 MiB, repeated payees").c_str(), size, repeated);
    printEngineRow((name + " batches to 50 MiB, every account distinct").c_str(), size, distinct);
    std::printf("\nrepeated payees take %.2fx the time of distinct accounts (best of %d)\n",
                repeated.analysis / distinct.analysis, repeats);
    return 0;
}

// The processor time (user and system) in `u`, in seconds.
double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

struct ProgramRun {
    double wall = -1;
    double cpu = 0;
    long peakKb = 0;
};

// One run of `program check path` with standard output on /dev/null: its wall
// time, its processor time and its peak resident memory in KiB.
ProgramRun timeProgram(const char* program, const char* path) {
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("check"), const_cast<char*>(path), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &io, nullptr, argv, environ) != 0) return {};
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    const double took = seconds(t0);
    posix_spawn_file_actions_destroy(&io);
    return {took, cpuSeconds(u), u.ru_maxrss};
}

// Best wall and processor times of each side (processor time tells more on a
// loaded machine, where wall time is mostly waiting for a processor).
int cli(const char* program, const char* path, int repeats) {
    double read = 1e9, inProcess = 1e9, inProcessCpu = 1e9;
    ProgramRun best{1e9, 1e9, 0};
    size_t size = 0;
    for (int i = 0; i < repeats; ++i) {
        const double cpu0 = ownCpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        TextBytes bytes = readFile<TextBytes>(path);
        const double took = seconds(t0);
        size = bytes.size();
        t0 = std::chrono::steady_clock::now();
        {
            const AnalysisResult r = analyzeFileBytes(std::move(bytes), localToday());
            benchmark::DoNotOptimize(r.summary.errors);
        }
        if (took + seconds(t0) < read + inProcess) {
            read = took;
            inProcess = seconds(t0);
        }
        inProcessCpu = std::min(inProcessCpu, ownCpuSeconds() - cpu0);
        const ProgramRun run = timeProgram(program, path);
        if (run.wall < 0) return 1;
        best.wall = std::min(best.wall, run.wall);
        best.cpu = std::min(best.cpu, run.cpu);
        best.peakKb = std::max(best.peakKb, run.peakKb);
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    std::printf(
        "| file | MiB | read + analysis in process, wall (ms) | quillmere check, wall (ms) | ratio | "
        "in process, CPU (ms) | quillmere check, CPU (ms) | ratio | program peak (MiB) | peak / file |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| %s | %.1f | %.0f | %.0f | %.2fx | %.0f | %.0f | %.2fx | %.0f | %.2fx |\n",
                std::filesystem::path(path).filename().c_str(), mib, (read + inProcess) * 1e3, best.wall * 1e3,
                best.wall / (read + inProcess), inProcessCpu * 1e3, best.cpu * 1e3, best.cpu / inProcessCpu,
                static_cast<double>(best.peakKb) / 1024, static_cast<double>(best.peakKb) / 1024 / mib);
    return 0;
}

int dump(int64_t unixSeconds, int count, char** paths, TextRoad road) {
    const CalendarDate today = localCalendarDate(unixSeconds);
    for (int i = 0; i < count; ++i) {
        const AnalysisResult r = analyzeAchText(heldText(readFile<TextBytes>(paths[i]), road), today);
        std::cout << encodeUtf8(u"{\"head\":" + json::head(r) + u",\"issues\":" + json::issues(r) + u"}\n");
    }
    return 0;
}

// Google Benchmark cases on generated files held in memory.
void BM_AnalyzeValid(benchmark::State& state) {
    const std::string bytes = bench::generateValid(state.range(0));
    const std::u16string text = decodeUtf8Lenient(bytes, true);
    for (auto _ : state) benchmark::DoNotOptimize(analyzeAch(text).summary.entryCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AnalyzeValid)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_AnalyzeBroken(benchmark::State& state) {
    const std::u16string text = decodeUtf8Lenient(bench::generateBroken(state.range(0)), true);
    for (auto _ : state) benchmark::DoNotOptimize(analyzeAch(text).issues.size());
}
BENCHMARK(BM_AnalyzeBroken)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The duplicate-payment grouping over every entry of the valid file (all keys
// distinct), with its own hash (Arg 0) and with one hash for every key (Arg 1):
// what keys crafted to collide would cost. Both are a sort; the second
// compares keys instead of hashes.
uint32_t sameHashForAll(const AnalysisResult&, const ParsedEntry&) { return 0; }

void BM_DuplicateGrouping(benchmark::State& state) {
    const AnalysisResult r = analyzeAch(decodeUtf8Lenient(bench::generateValid(160'000), true));
    std::vector<const ParsedEntry*> entries;
    for (const ParsedEntry& e : r.entries)
        if (e.amountCents()) entries.push_back(&e);
    const auto hash = state.range(0) == 0 ? duplicateKeyHash : sameHashForAll;
    for (auto _ : state) benchmark::DoNotOptimize(groupByKey(r, entries, hash).size());
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_DuplicateGrouping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8(benchmark::State& state) {
    const std::string bytes = bench::generateValid(100'000);
    for (auto _ : state) benchmark::DoNotOptimize(decodeUtf8Lenient(bytes, true).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

// The readers that go over every entry, on the valid 100 k file held as its
// bytes (Arg 0) or as UTF-16 (Arg 1).
AnalysisResult analysedValid100k(int64_t road) {
    return analyzeAchText(
        heldText(textBytes(bench::generateValid(100'000)), road == 0 ? TextRoad::Auto : TextRoad::Utf16));
}

void BM_EntriesCsv(benchmark::State& state) {
    const AnalysisResult r = analysedValid100k(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(entriesToCsv(r, {true}).size());
    state.counters["entries"] = static_cast<double>(r.entries.size());
}
BENCHMARK(BM_EntriesCsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A query no entry holds: every entry's search text is built and searched.
void BM_SearchEntries(benchmark::State& state) {
    const AnalysisResult r = analysedValid100k(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(searchEntries(r, u"no such payee").size());
    state.counters["entries"] = static_cast<double>(r.entries.size());
}
BENCHMARK(BM_SearchEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every entry as the JSON row the page reads.
void BM_EntryJson(benchmark::State& state) {
    const AnalysisResult r = analysedValid100k(state.range(0));
    std::u16string out;
    for (auto _ : state) {
        size_t units = 0;
        for (const ParsedEntry& e : r.entries) {
            out.clear();
            json::appendEntry(out, r, e);
            units += out.size();
        }
        benchmark::DoNotOptimize(units);
    }
    state.counters["entries"] = static_cast<double>(r.entries.size());
}
BENCHMARK(BM_EntryJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParseCsv(benchmark::State& state) {
    std::u16string text(SAMPLE_CSV);
    const std::u16string_view body = SAMPLE_CSV.substr(SAMPLE_CSV.find(u'\n'));
    for (int i = 0; i < 20'000; ++i) text.append(body);
    for (auto _ : state) benchmark::DoNotOptimize(parseCsv(text).rows.size());
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    if (cmd == "generate") return generate(argc, argv);
    if (cmd == "cli" && argc > 3) return cli(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 1);
    if (cmd == "scan" && argc > 2) return scan(argv[2], repeats);
    if (cmd == "analyze" && argc > 2)
        return analyze(argv[2], repeats,
                       argc > 4 && std::string(argv[4]) == "utf16" ? TextRoad::Utf16 : TextRoad::Auto);
    if (cmd == "engine" && argc > 2) return engine(argv[2], repeats, argc > 4 ? argv[4] : defaultCorpusFile());
    if (cmd == "dump" && argc > 2) return dump(std::stoll(argv[2]), argc - 3, argv + 3, TextRoad::Auto);
    if (cmd == "dump-utf16" && argc > 2) return dump(std::stoll(argv[2]), argc - 3, argv + 3, TextRoad::Utf16);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
