// The grouping behind POSSIBLE_DUPLICATE: exact whatever the hash gives, so
// keys crafted to share one hash change the cost (a sort) but never the answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../src/duplicates.hpp"
#include "engine_fixture.hpp"

using namespace quillmere;
using namespace fixture;

namespace {

// Entries whose keys come from a few values per part, so that many keys repeat
// and many differ from another in one part only (a blank after the account,
// a check digit, a cent, a code).
std::vector<std::string> manyEntries(int n) {
    // "0210000 2" and "02100002 " are one routing once trimmed ("02100002"); the
    // accounts with a blank or TAB at an edge are one with "5551234".
    const char* routings[] = {"021000021", "011000015", "021000021", "0210000 2", "02100002 "};
    const char* accounts[] = {"5551234", "5551234 ", "5551243", "12", " 5551234", "5551234\t"};
    const char* codes[] = {"22", "32", "27"};
    std::vector<std::string> records = {fileHeader(), batchHeader("200")};
    for (int i = 0; i < n; ++i) {
        char amount[11];
        std::snprintf(amount, sizeof amount, "%010d", 100 + (i * 7) % 5);
        char trace[16];
        std::snprintf(trace, sizeof trace, "02100002%07d", i + 1);
        records.push_back(entry(codes[(i / 3) % 3], routings[(i / 2) % 5], accounts[(i * 5) % 6], amount, trace));
    }
    return records;
}

uint32_t oneHash(const AnalysisResult&, const ParsedEntry&) { return 0x9E3779B9u; }

}  // namespace

TEST(DuplicateGrouping, ExactWhenEveryKeySharesOneHash) {
    const AnalysisResult r = analyze(manyEntries(10000));
    std::vector<const ParsedEntry*> entries;
    for (const ParsedEntry& e : r.entriesOf(r.batches.at(0))) entries.push_back(&e);
    ASSERT_EQ(entries.size(), 10000u);

    // The answer worked out plainly: the first entry of each key in file order.
    using Key = std::tuple<std::u16string, std::u16string, int64_t, std::u16string>;
    std::map<Key, uint32_t> firstOf;
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParsedRecord rec = r.record(*entries[i]);
        const Key key{std::u16string(rec.value(u"rdfiId")) + std::u16string(rec.value(u"checkDigit")),
                      std::u16string(rec.value(u"dfiAccountNumber")), *entries[i]->amountCents(),
                      std::u16string(rec.value(u"transactionCode"))};
        expected.push_back(firstOf.emplace(key, static_cast<uint32_t>(i)).first->second);
    }
    ASSERT_GT(firstOf.size(), 50u);
    ASSERT_LT(firstOf.size(), 500u);

    EXPECT_EQ(groupByKey(r, entries, duplicateKeyHash), expected);
    EXPECT_EQ(groupByKey(r, entries, oneHash), expected);
}
