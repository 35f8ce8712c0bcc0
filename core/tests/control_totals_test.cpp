// Control figures at their edges, checked three ways: the analysis accepts the
// figures when the records hold them and names them when they do not, the
// repair writes them back, and the generator writes them. The edges: entry hashes that pass 10^10 (a batch's,
// and the File Control's sum of batch hashes) and a File Control on the last
// line of a block.
#include <gtest/gtest.h>

#include "../src/tools/fix_messages.hpp"
#include "../src/model/messages.hpp"
#include "engine_fixture.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/repair.hpp"

using namespace quillmere;
using namespace fixture;
using Codes = std::vector<std::string>;

namespace {

std::string zeroFilled(int64_t value, size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width - digits.size(), '0') + digits;
}

// The control figures a file's records state.
struct Stated {
    std::string batchHash;  // every batch's Entry Hash (10 digits)
    std::string fileHash;   // the File Control's Entry Hash (10 digits)
    std::string blocks;     // the File Control's Block Count (6 digits)
};

// `batches` credit batches of `entries` one-cent entries each, every entry to
// RDFI 99999999 (so each adds 99,999,999 to the hash), then the File Control
// and the padding to a whole block. The counts and money totals are right; the
// hashes and the block count are as `stated` says.
std::vector<std::string> achFile(int batches, int entries, const Stated& stated) {
    std::vector<std::string> f{fileHeader()};
    int trace = 0;
    for (int b = 1; b <= batches; ++b) {
        const std::string number = zeroFilled(b, 7);
        f.push_back(batchHeader("220", "PPD", number));
        for (int e = 0; e < entries; ++e) {
            const std::string t = "02100002" + zeroFilled(++trace, 7);
            f.push_back(entry("22", "999999992", t.substr(8), "0000000001", t));
        }
        f.push_back(batchControl("220", zeroFilled(entries, 6), stated.batchHash, zeroFilled(0, 12),
                                 zeroFilled(entries, 12), number));
    }
    f.push_back(fileControl(zeroFilled(batches, 6), stated.blocks, zeroFilled(int64_t{batches} * entries, 8),
                            stated.fileHash, zeroFilled(0, 12), zeroFilled(int64_t{batches} * entries, 12)));
    while (f.size() % 10 != 0) f.push_back(padding());
    return f;
}

std::vector<std::string> controlFindings(const AnalysisResult& r) {
    Codes out;
    for (const std::string& c : found(r))
        if (c.rfind("BC_", 0) == 0 || c.rfind("FC_", 0) == 0) out.push_back(c);
    return out;
}

struct Case {
    const char* name;
    int batches;
    int entries;
    Stated right;
    int64_t batchHash;
    int64_t fileHash;
    int fileControlLine;
    int64_t blocks;
};

// Each file's figures worked out by hand: n entries to RDFI 99999999 hash to
// n * 99,999,999, reduced to its last ten digits.
const Case kCases[] = {
    // 101 * 99,999,999 = 10,099,999,899.
    {"batch hash past 10^10", 1, 101, {"0099999899", "0099999899", "000011"}, 99'999'899, 99'999'899, 105, 11},
    // Each batch: 60 * 99,999,999 = 5,999,999,940; the two together 11,999,999,880.
    {"file hash past 10^10", 2, 60, {"5999999940", "1999999880", "000013"}, 5'999'999'940, 1'999'999'880, 126, 13},
    // Header, batch header, 6 entries, batch control: the File Control ends the first block.
    {"File Control on line 10", 1, 6, {"0599999994", "0599999994", "000001"}, 599'999'994, 599'999'994, 10, 1},
    {"File Control on line 20", 1, 16, {"1599999984", "1599999984", "000002"}, 1'599'999'984, 1'599'999'984, 20, 2},
};

}  // namespace

TEST(ControlTotals, AnalysisAcceptsTheRightFiguresAndNamesWrongOnes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const AnalysisResult right = analyze(achFile(c.batches, c.entries, c.right));
        EXPECT_EQ(controlFindings(right), Codes{});
        ASSERT_TRUE(right.fileControl && right.computed);
        EXPECT_EQ(right.fileControl->line, c.fileControlLine);
        EXPECT_EQ(right.computed->entryHash, c.fileHash);
        EXPECT_EQ(right.computed->blockCount, c.blocks);
        for (const ParsedBatch& b : right.batches) EXPECT_EQ(right.totals(b)->entryHash, c.batchHash);

        const AnalysisResult wrong = analyze(achFile(c.batches, c.entries, {"0000000000", "0000000000", "000000"}));
        Codes expected;
        for (const ParsedBatch& b : wrong.batches)
            expected.push_back("BC_HASH@" + std::to_string(wrong.control(b)->line));
        const std::string fc = std::string("@").append(std::to_string(c.fileControlLine));
        expected.push_back("FC_BLOCK_COUNT" + fc);
        expected.push_back("FC_HASH" + fc);
        EXPECT_EQ(controlFindings(wrong), expected);
        EXPECT_EQ(message(wrong, u"FC_BLOCK_COUNT"),
                  "Block Count is 0 but the records add up to " + std::to_string(c.blocks) + ".");
        EXPECT_EQ(message(wrong, u"FC_HASH"),
                  "Entry Hash is 0 but the records add up to " + std::to_string(c.fileHash) + ".");
    }
}

TEST(ControlTotals, RepairWritesTheFiguresBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::u16string right = join(achFile(c.batches, c.entries, c.right), "\r\n");
        const std::u16string wrong =
            join(achFile(c.batches, c.entries, {"0000000000", "0000000000", "000000"}), "\r\n");
        const FixResult fixed = autoFixAch(wrong);
        EXPECT_EQ(utf8(fixed.text), utf8(right));
        EXPECT_EQ(fixed.fixes, (std::vector<std::u16string>{fillMessage(fix_messages::RECALCULATED_BATCH_CONTROLS,
                                                                        {{u"records", decimal(c.batches)}}),
                                                            std::u16string(fix_messages::RECALCULATED_FILE_CONTROL)}));
        EXPECT_EQ(fixed.warnings, std::vector<std::u16string>{});
        EXPECT_FALSE(autoFixAch(right).changed);
    }
}

TEST(ControlTotals, GeneratorWritesTheFigures) {
    GeneratorConfig config;
    config.destRouting = u"021000021";
    config.destName = u"JPMORGAN CHASE";
    config.originId = u"1234567890";
    config.companyName = u"ACME WIDGETS INC";
    config.effectiveDate = u"2026-12-01";
    const LocalMoment now{{2026, 11, 27}, 9, 15};
    for (const Case& c : kCases) {
        if (c.batches != 1) continue;  // the generator writes one batch
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::u16string>> rows;
        for (int e = 0; e < c.entries; ++e)
            rows.push_back({u"RECEIVER", u"999999992", u"1", u"0.01", u"credit", u"", u""});
        const GenerateResult g = csvToAch(rows, ColumnMap{}, config, now);
        ASSERT_EQ(g.errors, std::vector<std::u16string>{});
        const AnalysisResult r = analyzeAch(g.text, kToday);
        EXPECT_EQ(controlFindings(r), Codes{});
        ASSERT_TRUE(r.fileControl && r.batches.size() == 1 && r.control(r.batches[0]));
        EXPECT_EQ(r.fileControl->line, c.fileControlLine);
        EXPECT_EQ(utf8(r.control(r.batches[0])->value(u"entryHash")), c.right.batchHash);
        EXPECT_EQ(utf8(r.fileControl->value(u"entryHash")), c.right.fileHash);
        EXPECT_EQ(utf8(r.fileControl->value(u"blockCount")), c.right.blocks);
    }
}
