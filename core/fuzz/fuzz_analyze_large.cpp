// analyzeAch on large texts (up to a few MiB), watching how much memory the
// analysis holds at its peak for each byte of input. A short input is taken
// as a pattern and repeated (the first two bytes choose the length), so that the fuzzer reaches large hostile files — a
// record type alone on each line, runs of short records, findings on every line — from small mutations.
// QUILLMERE_FUZZ_LARGE_KIB sets the repeated length's ceiling (256 KiB unless set; at most 8 MiB). Each new worst
// growth is printed; with QUILLMERE_FUZZ_MAX_GROWTH set, growth above it (bytes per input byte) fails.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

std::atomic<bool> watching{false};
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};

void onMalloc(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    const int64_t now =
        live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void onFree(const volatile void* p) {
    if (!watching.load(std::memory_order_relaxed) || p == nullptr) return;
    live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
                   std::memory_order_relaxed);
}

size_t maxBytes() {
    static const size_t max = [] {
        const char* v = std::getenv("QUILLMERE_FUZZ_LARGE_KIB");
        const long kib = v ? std::atol(v) : 256;
        return static_cast<size_t>(std::clamp(kib, 1L, 8192L)) << 10;
    }();
    return max;
}

// The input itself when it is large; otherwise its pattern (after two length
// bytes) repeated to the length they give.
std::string widen(const uint8_t* data, size_t size) {
    if (size > 64 * 1024 || size < 3) return std::string(reinterpret_cast<const char*>(data), size);
    const size_t want = std::min(maxBytes(), (size_t{data[0]} << 8 | data[1]) * size_t{128});
    const std::string pattern(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string out;
    out.reserve(want + pattern.size());
    while (out.size() < want) out += pattern;
    return out;
}

double worst = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = widen(data, size);
    if (bytes.empty()) return 0;
    // Held as the page holds a file: as its bytes when all ASCII (the byte road).
    AchTextBuilder builder;
    builder.appendUtf8(bytes, true);
    AchText text = builder.finish();
    live = 0;
    peak = 0;
    watching = true;
    {
        // The text is handed over, so the peak counts what the analysis adds to it.
        AnalysisResult r = analyzeAchText(std::move(text), CalendarDate{2026, 11, 27});
        size_t notes = 0;  // the findings that tell how many more were counted
        for (size_t i = 0; i < r.issues.size(); ++i) notes += r.issues.code(i) == u"MORE_FINDINGS";
        fuzz::require(r.issues.size() - notes <= r.issues.limit(), "findings listed stay within the limit");
        fuzz::require(r.summary.errors + r.summary.warnings + r.summary.infos ==
                          static_cast<int64_t>(r.issues.size() - notes) + r.issues.unlisted(),
                      "summary counts every finding, listed or not");
    }
    watching = false;
    // Small texts are dominated by fixed costs; the growth is watched from 64 KiB on.
    if (bytes.size() < 64 * 1024) return 0;
    const double growth = static_cast<double>(peak.load()) / static_cast<double>(bytes.size());
    if (growth > worst) {
        worst = growth;
        std::fprintf(stderr,
                     "fuzz_analyze_large: new worst growth %.1f bytes per input byte (%zu bytes in, peak %lld)\n",
                     growth, bytes.size(), static_cast<long long>(peak.load()));
    }
    if (const char* limit = std::getenv("QUILLMERE_FUZZ_MAX_GROWTH")) {
        fuzz::require(growth <= std::atof(limit), "memory growth per input byte within QUILLMERE_FUZZ_MAX_GROWTH");
    }
    return 0;
}
