#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.hpp"
#include "quillmere/csv_parts.hpp"

using namespace quillmere;
using namespace fixture;

namespace {

// The entries CSV made part by part with `maxEntries` entries a part.
std::u16string entriesInParts(const AnalysisResult& r, EntriesCsvOptions options, size_t maxEntries, int& parts) {
    std::u16string joined;
    EntriesCsvCursor at;
    parts = 0;
    for (;;) {
        CsvPart part = entriesCsvPart(r, options, at, maxEntries);
        joined += part.text;
        parts += 1;
        if (part.done) return joined;
    }
}

std::u16string issuesInParts(const AnalysisResult& r, size_t count) {
    std::u16string joined;
    for (size_t from = 0;; from += count) {
        CsvPart part = issuesCsvPart(r, from, count);
        joined += part.text;
        if (part.done) return joined;
    }
}

}  // namespace

// Parts of any size join to the whole export: across batch ends, empty
// batches, addenda and masked accounts; an empty file gives its header alone.
TEST(CsvParts, JoinToTheWholeExport) {
    auto records = cleanFile();
    records.insert(records.begin() + 3, addenda05("INV 1, \"NET30\"", "0001", "0000001"));
    records[2][78] = '1';
    const std::u16string text = join(records);
    const std::u16string broken = text + join({batchHeader("200", "CCD", "0000002"), "6", "6"});
    for (const std::u16string& t : {std::u16string(), text, broken}) {
        const AnalysisResult r = analyzeAch(t);
        for (const bool mask : {false, true}) {
            for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
                int parts = 0;
                EXPECT_EQ(entriesInParts(r, {mask}, size, parts), entriesToCsv(r, {mask}));
                EXPECT_EQ(issuesInParts(r, size), issuesToCsv(r));
            }
        }
    }
}

TEST(CsvParts, AnEntryAPartGivesOnePartPerEntry) {
    const AnalysisResult r = analyzeAch(join(cleanFile()));
    int parts = 0;
    entriesInParts(r, {}, 1, parts);
    EXPECT_EQ(parts, r.summary.entryCount);
}
