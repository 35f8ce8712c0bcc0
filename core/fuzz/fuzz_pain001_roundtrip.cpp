// A file the engine passes (no errors, no warnings), written as pain.001 and
// read back, keeps the number of its entries and their amounts in order;
// every entry comes back as a credit. The input is the ACH text (UTF-8).
// (A warning can stand for a value the reader refuses: an Immediate
// Destination that fails its check digit is written as the debtor agent, and
// the generator refuses it, as it should.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/pain001.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

std::vector<std::optional<int64_t>> amounts(const AnalysisResult& r) {
    std::vector<std::optional<int64_t>> out;
    for (const ParsedEntry& e : r.entries) out.push_back(e.amountCents());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CalendarDate today{2026, 11, 27};
    const AnalysisResult original = analyzeAch(decodeUtf8Lenient(fuzz::bytesOf(data, size), true), today);
    if (original.summary.status != AnalysisStatus::Pass || original.summary.entryCount == 0) return 0;
    const std::u16string xml = achToPain001(original, {u"fuzz.ach", false}, 1796000000);
    require(xml.size() == pain001Length(original, {u"fuzz.ach", false}), "the length is worked out exactly");
    const ConversionResult back = pain001ToAch(xml, LocalMoment{today, 9, 15});
    require(back.errors.empty(), "an accepted file converts back without errors");
    const AnalysisResult again = analyzeAch(back.text, today);
    require(amounts(again) == amounts(original), "entries and amounts survive the round trip");
    for (const ParsedEntry& e : again.entries)
        require(e.tx() != nullptr && e.tx()->direction == TransactionDirection::Credit, "every entry is a credit");
    return 0;
}
