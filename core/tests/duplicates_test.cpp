// The grouping behind POSSIBLE_DUPLICATE: exact whatever the hash gives, so
// keys crafted to share one hash change the cost (a sort) but never the answer.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../src/engine/duplicates.hpp"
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

namespace {

// An IAT batch of entries (code, foreign account, amount), each with the
// number of its addenda (0000) in columns 13-16, as make-fixtures.py writes
// them; the routing and the amount of all of them are one.
std::vector<std::string> iatEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> records = {fileHeader(), batchHeader("220", "IAT")};
    int seq = 0;
    for (const auto& [code, account] : entries) {
        char trace[24];  // room for any int, though the sequence stays within seven digits
        std::snprintf(trace, sizeof trace, "02100002%07d", ++seq);
        records.push_back("6" + code + "021000021" + "0000" + std::string(13, ' ') + "0000125000" + pad(account, 35) +
                          "  " + "  " + "0" + trace);
    }
    return records;
}

// The lines the check names as one payment's repeats, one text per finding.
std::vector<std::string> duplicateGroups(const AnalysisResult& r) {
    std::vector<std::string> out;
    for (const Issue& i : r.issues)
        if (i.code == u"POSSIBLE_DUPLICATE") out.push_back(utf8(i.message));
    return out;
}

}  // namespace

// An IAT entry's account is its foreign receiver's account in columns 40-74
// (columns 13-16 count its addenda): credits of one amount to different
// foreign accounts are not repeats, to one account they are. Alike on both
// roads (the text held as bytes, and as UTF-16), and exact when every key
// shares one hash.
TEST(DuplicateGrouping, IatEntriesAreKeyedByTheirForeignAccount) {
    struct Case {
        const char* what;
        std::vector<std::string> records;
        size_t groups;  // POSSIBLE_DUPLICATE findings
    };
    const std::string longA = "GB29NWBK60161331926819", longB = "GB82WEST12345698765432";
    std::vector<std::string> beside = iatEntries({{"22", longA}});
    beside.push_back(batchControl("220", "000001", "0002100002", "000000000000", "000000125000"));
    beside.push_back(batchHeader("220", "PPD", "0000002"));
    // A PPD entry whose columns 2-39 are those of the IAT entry: its account is "0000".
    beside.push_back(entry("22", "021000021", "0000", "0000125000", "021000020000009"));
    // The batch read as IAT whatever the case of its SEC code (the repair upper-cases it).
    const auto withSec = [](std::vector<std::string> records, const std::string& sec) {
        records[1] = batchHeader("220", sec);
        return records;
    };
    const Case cases[] = {
        {"two foreign accounts", iatEntries({{"22", longA}, {"22", longB}}), 0},
        {"two foreign accounts, SEC code \"iat\"", withSec(iatEntries({{"22", longA}, {"22", longB}}), "iat"), 0},
        {"one foreign account twice, SEC code \"Iat\"", withSec(iatEntries({{"22", longA}, {"22", longA}}), "Iat"), 1},
        {"one foreign account twice", iatEntries({{"22", longA}, {"22", longA}}), 1},
        {"accounts of 17 units or fewer", iatEntries({{"22", "DE89370400440532"}, {"22", "DE89370400440533"}}), 0},
        {"differing past column 56", iatEntries({{"22", longA + "0000001"}, {"22", longA + "0000002"}}), 0},
        {"lower and upper case", iatEntries({{"22", "gb29nwbk60161331926819"}, {"22", longA}}), 0},
        {"an IAT entry beside a PPD entry of the same columns 2-39", beside, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> wide = [&] {
            std::vector<std::string> w = c.records;
            w[0] = put(w[0], 87, "\xE9");  // U+00E9 in the File Header's Reference Code: the UTF-16 road
            return w;
        }();
        for (const std::vector<std::string>* records : {&c.records, &wide}) {
            const AnalysisResult r = analyze(*records);
            EXPECT_EQ(r.text->isAscii(), records == &c.records);
            EXPECT_EQ(duplicateGroups(r).size(), c.groups) << ::testing::PrintToString(found(r));
            std::vector<const ParsedEntry*> entries;
            for (const ParsedEntry& e : r.entries)
                if (e.amountCents()) entries.push_back(&e);
            EXPECT_EQ(groupByKey(r, entries, oneHash), groupByKey(r, entries, duplicateKeyHash));
        }
    }
    // A lower-case SEC code: the entry's account is still the foreign one.
    const AnalysisResult lower = analyze(withSec(iatEntries({{"22", longB}}), "iat"));
    ASSERT_EQ(lower.entries.size(), 1u);
    EXPECT_EQ(lower.record(lower.entries[0]).value(u"dfiAccountNumber"), u"GB82WEST12345698765432");
    // The grouping's answer for two IAT entries that differ only beyond column 39.
    const AnalysisResult r = analyze(iatEntries({{"22", longA}, {"22", longB}, {"22", longA}}));
    std::vector<const ParsedEntry*> entries;
    for (const ParsedEntry& e : r.entries) entries.push_back(&e);
    EXPECT_EQ(groupByKey(r, entries, oneHash), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(duplicateGroups(r), (std::vector<std::string>{"Possible duplicate payment: same routing, account, "
                                                            "amount and transaction code on lines 3, 5."}));
}
