// The grouping behind POSSIBLE_DUPLICATE: exact whatever the hash gives, so
// keys crafted to share one hash change the cost (a sort) but never the answer.
#include <gtest/gtest.h>

#include <map>
#include <set>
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

// The hash read straight from a record the walk takes from its bytes is the
// hash of its trimmed key; and keys that differ anywhere, however far into
// the account, spread over the hash (a few chance collisions at most). Here
// the accounts share their first 4 or 12 characters and differ in the next four.
TEST(DuplicateGrouping, KeyHashOfTheBytesAgreesAndSpreads) {
    std::vector<std::string> records = {fileHeader(), batchHeader("200")};
    const char* routings[] = {"021000021", "011000015"};
    for (int i = 0; i < 6000; ++i) {
        char account[18];
        std::snprintf(account, sizeof account, "%s%04d", i % 2 == 0 ? "5551" : "555123456789", i);
        char trace[16];
        std::snprintf(trace, sizeof trace, "02100002%07d", i + 1);
        const std::string code = i % 3 == 0 ? "27" : "22";
        records.push_back(
            entry(code, routings[i / 2 % 2], i % 5 == 0 ? std::string(account) + "-1" : account, "0000000100", trace));
    }
    const AnalysisResult r = analyze(records);
    ASSERT_TRUE(r.text->isAscii());
    std::set<uint32_t> hashes;
    for (const ParsedEntry& e : r.entries) {
        const uint32_t hash = duplicateKeyHash(r, e);
        const char* record = r.text->bytes().data() + r.lines.start(static_cast<size_t>(e.line - 1));
        ASSERT_EQ(cleanEntryKeyHash(record), hash) << "line " << e.line;
        hashes.insert(hash);
    }
    EXPECT_GE(hashes.size(), r.entries.size() - 3);
}
