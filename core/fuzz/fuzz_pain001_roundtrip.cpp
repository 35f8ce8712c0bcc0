// Any file written as pain.001 holds only characters XML 1.0 allows. A file
// the engine passes (no errors, no warnings), written and read back, keeps
// its credits to the receiver and their amounts in order (debits, prenotes,
// zero-dollar entries and returns are not written); every entry comes back as
// a credit. The input is the ACH text (UTF-8).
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
#include "quillmere/pain001_read.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

// The amounts of the entries that pay their receiver (live credits above $0.00).
std::vector<std::optional<int64_t>> creditAmounts(const AnalysisResult& r) {
    std::vector<std::optional<int64_t>> out;
    for (const ParsedEntry& e : r.entries) {
        const TransactionCodeInfo* tx = e.tx();
        if (tx == nullptr || tx->kind != TransactionKind::Live || tx->direction != TransactionDirection::Credit)
            continue;
        if (e.amountCents().value_or(0) > 0) out.push_back(e.amountCents());
    }
    return out;
}

// A code unit XML 1.0 allows (a surrogate only in a pair).
bool xmlChar(std::u16string_view s, size_t i) {
    const char16_t c = s[i];
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c < 0xDC00) return i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (c >= 0xDC00 && c <= 0xDFFF) return i > 0 && s[i - 1] >= 0xD800 && s[i - 1] < 0xDC00;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CalendarDate today{2026, 11, 27};
    const std::u16string input = decodeUtf8Lenient(fuzz::bytesOf(data, size), true);
    const AnalysisResult original = analyzeAch(input, today);
    const Pain001Options options{input.substr(0, 40), false};
    const std::u16string xml = achToPain001(original, options, 1796000000);
    require(xml.size() == pain001Length(original, options), "the length is worked out exactly");
    for (size_t i = 0; i < xml.size(); ++i) require(xmlChar(xml, i), "every character is one XML 1.0 allows");
    if (original.summary.status != AnalysisStatus::Pass || original.summary.entryCount == 0) return 0;
    const ConversionResult back =
        pain001ToAch(achToPain001(original, {u"fuzz.ach", false}, 1796000000), LocalMoment{today, 9, 15});
    const std::vector<std::optional<int64_t>> credits = creditAmounts(original);
    if (credits.empty()) {
        require(back.text.empty(), "a file without a credit to the receiver writes no transaction");
        return 0;
    }
    require(back.errors.empty(), "an accepted file converts back without errors");
    const AnalysisResult again = analyzeAch(back.text.str(), today);
    require(creditAmounts(again) == credits, "credits and their amounts survive the round trip");
    for (const ParsedEntry& e : again.entries)
        require(e.tx() != nullptr && e.tx()->direction == TransactionDirection::Credit, "every entry is a credit");
    return 0;
}
