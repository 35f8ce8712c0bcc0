// The readers of an analysis give the same on both roads of the held text:
// an ASCII file held as its bytes and the same file held as UTF-16 units. The
// fixture has what the in-place reading must get right: a CTX batch, addenda
// of three layouts, an entry record cut short in its name and a field holding a tab.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/csv_parts.hpp"
#include "quillmere/entry_search.hpp"
#include "quillmere/line_index.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/result_json.hpp"

using namespace fixture;
using namespace quillmere;

namespace {

std::vector<std::string> mixedFile() {
    std::vector<std::string> f = cleanFile();
    f[2] = put(f[2], 79, "1");
    f.insert(f.begin() + 3, {addenda05("INVOICE 77\tPAID", "0001", "0000001"), "799R01" + std::string(88, ' ')});
    f[5] = f[5].substr(0, 60);  // the second entry ends in its receiver name
    std::string ctx =
        put(put(entry("22", "111000614", "4444", "0000000100", "021000020000003", "1"), 55, "0001" + pad("BIG CO", 16)),
            40, pad("", 15));
    f.insert(f.begin() + 7,
             {batchHeader("220", "CTX", "0000002"), ctx, "702" + pad("TERMINAL 42", 80) + "0001" + "0000003"});
    return f;
}

struct Both {
    AnalysisResult bytes;
    AnalysisResult units;
};

Both analyzedBothWays(const std::u16string& text) {
    Both b{analyzeAch(text, kToday), analyzeAch(text, kToday, TextRoad::Utf16)};
    EXPECT_TRUE(b.bytes.text->isAscii());
    EXPECT_FALSE(b.units.text->isAscii());
    return b;
}

std::u16string entriesJson(const AnalysisResult& r) {
    std::u16string out;
    for (const ParsedBatch& b : r.batches) {
        json::appendBatch(out, r, b);
        for (const ParsedEntry& e : r.entriesOf(b)) json::appendEntry(out, r, e);
    }
    return out;
}

std::vector<int32_t> hitRows(const AnalysisResult& r, std::u16string_view query) {
    std::vector<int32_t> out;
    for (const EntryRef& h : searchEntries(r, query)) out.push_back(h.batch * 100 + h.entry);
    return out;
}

}  // namespace

TEST(ReaderRoads, EveryReaderGivesTheSameOnBytesAsOnUnits) {
    const Both r = analyzedBothWays(join(mixedFile(), "\r\n"));
    ASSERT_EQ(r.bytes.entries.size(), 3u);
    EXPECT_EQ(entriesToCsv(r.bytes), entriesToCsv(r.units));
    EXPECT_EQ(entriesToCsv(r.bytes, {true}), entriesToCsv(r.units, {true}));
    EXPECT_EQ(entriesJson(r.bytes), entriesJson(r.units));
    EXPECT_EQ(json::head(r.bytes), json::head(r.units));
    EXPECT_EQ(achToPain001(r.bytes, {u"pay.ach", true}, 1796000000),
              achToPain001(r.units, {u"pay.ach", true}, 1796000000));
    for (std::u16string_view q : {u"", u"invoice 77\tpaid", u"big co", u"terminal", u"brian", u"111000614", u"1.00"})
        EXPECT_EQ(hitRows(r.bytes, q), hitRows(r.units, q)) << utf8(q);
    const std::vector<int32_t> lastBytes = batchLastLines(r.bytes);
    EXPECT_EQ(lastBytes, batchLastLines(r.units));
    for (int32_t line = 0; line <= r.bytes.lineCount + 1; ++line)
        EXPECT_EQ(secOfLine(r.bytes, lastBytes, line), secOfLine(r.units, lastBytes, line)) << line;
}

// The in-place reading gives what the record read on request gives, the
// short record's blank fill included.
TEST(ReaderRoads, CsvCellsAreTheFieldsOfTheRecordReadOnRequest) {
    const Both r = analyzedBothWays(join(mixedFile(), "\r\n"));
    const std::u16string csv = entriesToCsv(r.bytes);
    const ParsedEntry& shortEntry = r.bytes.entries[1];
    const ParsedRecord rec = r.bytes.record(shortEntry);
    const std::u16string name(rec.value(u"receiverName"));
    EXPECT_EQ(name, u"BRIAN");
    EXPECT_NE(csv.find(u"," + name + u"," + std::u16string(rec.value(u"identificationNumber")) + u","),
              std::u16string::npos);
    EXPECT_EQ(r.bytes.routing(shortEntry), std::u16string(rec.raw(u"rdfiId")) + std::u16string(rec.raw(u"checkDigit")));
}

// The repair offer check reads the held text on either road: a settled CR LF
// file has nothing to change; one lower-case name or LF line ends change it.
TEST(ReaderRoads, RepairOfferOnEitherRoad) {
    const std::u16string settled = autoFixAch(join(cleanFile(), "\r\n")).text;
    std::u16string lower = settled;
    lower.replace(lower.find(u"ALICE"), 5, u"alice");
    std::u16string lf = settled;
    for (size_t at; (at = lf.find(u"\r\n")) != std::u16string::npos;) lf.erase(at, 1);
    const std::pair<std::u16string, bool> cases[] = {{settled, false}, {lower, true}, {lf, true}, {u"", false}};
    for (const auto& [text, changes] : cases) {
        const Both r{analyzeAch(text), analyzeAch(text, std::nullopt, TextRoad::Utf16)};
        EXPECT_EQ(autoFixWouldChange(r.bytes), changes) << utf8(text.substr(0, 20));
        EXPECT_EQ(autoFixWouldChange(r.units), changes) << utf8(text.substr(0, 20));
        EXPECT_EQ(autoFixWouldChange(text), changes);
    }
}
