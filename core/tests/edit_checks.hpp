// Checks every changed text must pass (edits, merge, reversal), and the small
// helpers their tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillmere/analyze.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

namespace edit_checks {

using namespace quillmere;

inline std::u16string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return decodeUtf8Lenient(bytes.str(), true);
}

// The embedded clean sample: two batches, seven entries (one with an addenda), LF line ends.
inline std::u16string cleanSample() { return readText(QUILLMERE_SOURCE_DIR "/src/samples/valid-payroll.ach"); }

inline std::vector<std::u16string> records(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (std::u16string_view line : splitRecords(text).lines) out.emplace_back(line);
    return out;
}

inline std::u16string joinCrLf(const std::vector<std::u16string>& recs) {
    std::u16string out;
    for (const auto& r : recs) out += r + u"\r\n";
    return out;
}

inline std::u16string cols(std::u16string_view record, int first, int last) {
    return std::u16string(record.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

inline bool hasCode(const AnalysisResult& a, std::u16string_view code) {
    return std::any_of(a.issues.begin(), a.issues.end(), [&](const Issue& i) { return i.code == code; });
}

// The engine's findings about control records and blocking.
inline std::vector<std::u16string> controlFindings(std::u16string_view text) {
    static const std::u16string_view codes[] = {
        u"LINE_LENGTH",    u"NOT_BLOCKED", u"EXTRA_PADDING", u"BC_SERVICE_CLASS", u"BC_COUNT",        u"BC_HASH",
        u"BC_DEBIT",       u"BC_CREDIT",   u"BC_COMPANY_ID", u"BC_ODFI",          u"BC_BATCH_NUMBER", u"FC_BATCH_COUNT",
        u"FC_BLOCK_COUNT", u"FC_COUNT",    u"FC_HASH",       u"FC_DEBIT",         u"FC_CREDIT",       u"FC_RESERVED"};
    const AnalysisResult a = analyzeAch(text);
    std::vector<std::u16string> found;
    for (std::u16string_view code : codes)
        if (hasCode(a, code)) found.emplace_back(code);
    return found;
}

// CR LF after every record, 94-unit records in whole blocks of ten, controls
// the engine accepts, and a repair of it changes nothing.
inline void expectWellFormed(std::u16string_view text) {
    const std::vector<std::u16string> recs = records(text);
    EXPECT_EQ(text, joinCrLf(recs));
    EXPECT_EQ(recs.size() % 10, 0u);
    for (const auto& r : recs) EXPECT_EQ(r.size(), 94u);
    EXPECT_EQ(controlFindings(text), std::vector<std::u16string>{});
    const FixResult again = autoFixAch(text);
    EXPECT_FALSE(again.changed) << (again.fixes.empty() ? "" : encodeUtf8(again.fixes[0]));
}

}  // namespace edit_checks
