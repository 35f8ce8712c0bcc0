// The entry table's search: what an entry's search text holds, lower-casing
// beyond ASCII, and the limit.
#include "quillmere/entry_search.hpp"

#include <gtest/gtest.h>

#include "engine_fixture.hpp"

using namespace fixture;
using namespace quillmere;

namespace {

// Three entries: two in a PPD batch (the second with an addenda and a name
// beyond ASCII), one in a CCD batch of another company.
AnalysisResult threeEntries() {
    std::vector<std::string> f = cleanFile();
    f[3] = put(f[3], 55, pad("JOS\xC9 \xC5NGSTR\xD6M", 22));
    f[3] = put(f[3], 79, "1");
    f.insert(f.begin() + 4, addenda05("INVOICE 77 PAID", "0001", "0000002"));
    std::string other = put(batchHeader("220", "CCD", "0000002"), 5, pad("GLOBEX LLC", 16));
    f.insert(f.begin() + 6,
             {other, entry("22", "111000614", "4444", "0000000100", "021000020000003", "0", "CAROL WHITE")});
    return analyze(f);
}

std::vector<std::pair<int32_t, int32_t>> hits(const AnalysisResult& r, std::u16string_view query, uint32_t limit = 0) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const EntryRef& h : searchEntries(r, query, limit)) out.emplace_back(h.batch, h.entry);
    return out;
}

}  // namespace

TEST(EntrySearch, MatchesEachPartOfTheSearchText) {
    const AnalysisResult r = threeEntries();
    using Hits = std::vector<std::pair<int32_t, int32_t>>;
    const std::vector<std::pair<std::u16string, Hits>> cases = {
        {u"", {{0, 0}, {0, 1}, {1, 0}}},         // an empty query matches every entry
        {u"alice", {{0, 0}}},                    // receiver name, lower-cased
        {u"emp0001", {{0, 0}, {0, 1}, {1, 0}}},  // identification
        {u"111000614", {{0, 1}, {1, 0}}},        // routing
        {u"000123456789", {{0, 0}}},             // account
        {u"021000020000003", {{1, 0}}},          // trace
        {u"2450.75", {{0, 0}}},                  // amount in plain dollars
        {u"globex", {{1, 0}}},                   // the batch's company name
        {u"invoice 77", {{0, 1}}},               // the addenda's payment information
        {u"22 2450", {{0, 0}}},                  // across parts, blank-joined
        {u"ALICE", {}},                          // the query comes lower-cased
        {u"nobody", {}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(hits(r, query), expected) << utf8(query);
}

TEST(EntrySearch, TextBeyondAsciiLowerCasesByUnicode) {
    const AnalysisResult r = threeEntries();
    EXPECT_EQ(hits(r, u"jos\u00e9 \u00e5ngstr\u00f6m"), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
    const ParsedEntry& second = r.entriesOf(r.batches[0])[1];
    EXPECT_TRUE(entryMatches(r, second, u"ACME WIDGETS INC", u"\u00e5ng"));
    EXPECT_FALSE(entryMatches(r, second, u"ACME WIDGETS INC", u"\u00c5NG"));
}

TEST(EntrySearch, StopsAtTheLimit) {
    const AnalysisResult r = threeEntries();
    EXPECT_EQ(hits(r, u"emp", 2), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(hits(r, u"emp", 1).size(), 1u);
}
