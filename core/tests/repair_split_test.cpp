// The repair never drops text silently: a line holding several whole records
// is split into them, and any other cut of non-blank characters is named.
#include <gtest/gtest.h>

#include <filesystem>

#include "../src/tools/fix_messages.hpp"
#include "../src/model/messages.hpp"
#include "corpus_required.hpp"
#include "edit_checks.hpp"
#include "quillmere/edits.hpp"

using namespace quillmere;
using namespace edit_checks;
namespace m = quillmere::fix_messages;

namespace {

TEST(RepairFit, LongLinesAreSplitTrimmedOrCutWithAWarning) {
    const std::vector<std::u16string> recs = records(cleanSample());
    const std::u16string header = recs[0];
    const std::u16string batch = recs[1];
    struct Case {
        const char* what;
        std::u16string line;  // stands in place of the File Header (and of the Batch Header after it when split)
        std::vector<std::u16string> fixes;
        std::vector<std::u16string> warnings;
    };
    // Only a line made of whole records is split: 188 units with a second record in them give two.
    // A tail of blanks is trimmed without a warning. A tail with text in it is cut and counted by
    // its full length, so a record plus 47 units (141 in all) warns of 47.
    const std::vector<Case> cases = {
        {"two records on one line",
         header + batch,
         {fillMessage(m::SPLIT_LINES, {{u"lines", u"1"}, {u"records", u"2"}})},
         {}},
        {"blanks beyond column 94",
         header + std::u16string(10, u' '),
         {fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}})},
         {}},
        {"a record and 94 blanks",
         header + std::u16string(94, u' '),
         {fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}})},
         {}},
        {"one character too many",
         header + u"X",
         {fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}})},
         {fillMessage(m::CUT_CHARACTERS, {{u"line", u"1"}, {u"count", u"1"}})}},
        {"a record and a half",
         header + batch.substr(0, 47),
         {fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}})},
         {fillMessage(m::CUT_CHARACTERS, {{u"line", u"1"}, {u"count", u"47"}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length alone does not tell a split, since a header followed by 94 blanks is 188
        // units too.
        const bool split = c.line.size() == 188 && c.line.substr(94) == batch;
        std::vector<std::u16string> input = recs;
        input[0] = c.line;
        // The joined line already holds the Batch Header, so its own line goes. This way it is the
        // second record of the result in every case and appears once.
        if (split) input.erase(input.begin() + 1);
        const FixResult r = autoFixAch(joinCrLf(input));
        std::vector<std::u16string> fixes = r.fixes;
        // The split's extra record takes the place of one padding line.
        std::erase_if(fixes, [](const std::u16string& f) { return f.starts_with(u"Adjusted block-padding"); });
        EXPECT_EQ(fixes, c.fixes);
        EXPECT_EQ(r.warnings, c.warnings);
        const auto out = records(r.text);
        EXPECT_EQ(out[0], header);
        EXPECT_EQ(out[1], batch);
        expectWellFormed(r.text);
    }
}

TEST(RepairFit, FiveRecordsOnOneLineOfTheCorpusAreKept) {
    const std::filesystem::path path =
        std::filesystem::path(QUILLMERE_CORPUS_DIR) / "moov-ach/testdata/ppd-debit-fixedLength.ach";
    // Without the corpus the test is skipped, unless the run demands the corpus, in which case its
    // absence is a failure.
    if (!std::filesystem::exists(path)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << path;
        GTEST_SKIP() << "third-party corpus not found";
    }
    const std::u16string input = readText(path);
    const std::u16string_view line = splitRecords(input).lines.at(0);
    // 470 units are five records of 94, the count named in the message below.
    ASSERT_EQ(line.size(), 470u);
    const FixResult r = autoFixAch(input);
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_FALSE(r.fixes.empty());
    EXPECT_EQ(r.fixes[0], fillMessage(m::SPLIT_LINES, {{u"lines", u"1"}, {u"records", u"5"}}));
    const auto out = records(r.text);
    // Ten records are one whole block.
    ASSERT_EQ(out.size(), 10u);
    // Record i starts at unit i * 94 of the long line, so the fourth is at 282. Only the kind
    // digit is compared, which leaves the repair free to rewrite other columns.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out[i][0], line[i * 94]) << i;
    const AnalysisResult before = analyzeAch(input);
    const AnalysisResult after = analyzeAch(r.text);
    EXPECT_FALSE(hasCode(after, u"LINE_LENGTH"));
    // The split may bring records to light that the analysis could not read before, yet it must
    // not raise the number of errors.
    EXPECT_LE(after.summary.errors, before.summary.errors);
    EXPECT_EQ(after.batches.size(), 1u);
    ASSERT_EQ(after.entriesOf(after.batches[0]).size(), 1u);
}

TEST(EditFit, AnEditKeepsTheRecordsOfALongLineToo) {
    std::vector<std::u16string> recs = records(cleanSample());
    // The append has to come before the erase, which would otherwise move another record into
    // place 3.
    recs[2] += recs[3];  // two entries on one line
    recs.erase(recs.begin() + 3);
    recs.pop_back();
    const EditResult r = updateAchEntry(joinCrLf(recs), 3, {.receiverName = u"FIRST"});
    ASSERT_FALSE(r.error.has_value());
    EXPECT_TRUE(r.warnings.empty());
    const auto out = records(r.text);
    EXPECT_EQ(cols(out[2], 55, 59), u"FIRST");
    EXPECT_EQ(out[3], records(cleanSample())[3]);
    expectWellFormed(r.text);
}

}  // namespace
