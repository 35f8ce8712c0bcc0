// Robustness over third-party ACH files: nothing crashes, every finding lands on
// a real line and columns, and the files meant to be valid raise no structural
// or control-total error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "../src/tools/fix_messages.hpp"
#include "../src/model/messages.hpp"
#include "corpus_required.hpp"
#include "engine_fixture.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/repair.hpp"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUILLMERE_CORPUS_DIR) / "moov-ach";

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> corpusFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().filename() != "LICENSE") out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Findings about the file's structure and its control totals.
bool isStructuralOrTotal(std::u16string_view code) {
    static const std::set<std::u16string_view> codes = {u"EMPTY",
                                                        u"LINE_LENGTH",
                                                        u"AFTER_FILE_CONTROL",
                                                        u"NO_FILE_HEADER",
                                                        u"DUP_FILE_HEADER",
                                                        u"MISSING_BATCH_CONTROL",
                                                        u"ENTRY_OUTSIDE_BATCH",
                                                        u"ADDENDA_ORPHAN",
                                                        u"CONTROL_OUTSIDE_BATCH",
                                                        u"PADDING_BEFORE_CONTROL",
                                                        u"UNKNOWN_RECORD",
                                                        u"ADDENDA_MISSING",
                                                        u"NO_FILE_CONTROL",
                                                        u"BC_COUNT",
                                                        u"BC_HASH",
                                                        u"BC_DEBIT",
                                                        u"BC_CREDIT",
                                                        u"FC_BATCH_COUNT",
                                                        u"FC_BLOCK_COUNT",
                                                        u"FC_COUNT",
                                                        u"FC_HASH",
                                                        u"FC_DEBIT",
                                                        u"FC_CREDIT"};
    return codes.count(code) > 0;
}

}  // namespace

TEST(Corpus, EveryFileAnalysesWithFindingsOnRealLinesAndColumns) {
    if (!fs::is_directory(kCorpus)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << kCorpus;
        GTEST_SKIP() << "third-party corpus not found at " << kCorpus;
    }
    const std::vector<fs::path> files = corpusFiles(kCorpus);
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.string());
        const AnalysisResult r = analyzeAch(decodeUtf8Lenient(readBytes(p), true), fixture::kToday);
        EXPECT_EQ(r.lineCount, static_cast<int32_t>(r.lines.size()));
        for (const Issue& i : r.issues) {
            if (i.line) {
                EXPECT_GE(*i.line, 1) << fixture::utf8(i.code);
                EXPECT_LE(*i.line, r.lineCount) << fixture::utf8(i.code);
            }
            EXPECT_EQ(i.start.has_value(), i.end.has_value());
            EXPECT_EQ(i.start.has_value(), !i.field.empty());
            if (i.start) {
                EXPECT_TRUE(i.line.has_value());
                EXPECT_GE(*i.start, 1);
                EXPECT_LE(*i.start, *i.end);
                EXPECT_LE(*i.end, RECORD_LENGTH);
            }
        }
        EXPECT_EQ(r.summary.errors + r.summary.warnings + r.summary.infos, static_cast<int64_t>(r.issues.size()));
    }
}

TEST(Corpus, FilesMeantToBeValidRaiseNoStructuralOrTotalError) {
    const fs::path dir = kCorpus / "sec";
    if (!fs::is_directory(dir)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << dir;
        GTEST_SKIP() << "third-party corpus not found at " << dir;
    }
    for (const fs::path& p : corpusFiles(dir)) {
        // Automated accounting advices use entry and control layouts of their own
        // (12-digit amounts, 20-digit totals), which this record model does not describe.
        if (p.filename() == "adv-read.ach") continue;
        SCOPED_TRACE(p.filename().string());
        const AnalysisResult r = analyzeAch(decodeUtf8Lenient(readBytes(p), true), fixture::kToday);
        for (const Issue& i : r.issues) {
            if (i.severity == Severity::Error && isStructuralOrTotal(i.code)) {
                ADD_FAILURE() << fixture::utf8(i.code) << " on line " << i.line.value_or(0) << ": "
                              << fixture::utf8(i.message);
            }
        }
    }
}

// What particular corpus files must and must not raise on a given line.
TEST(Corpus, FindingsOnNamedLines) {
    if (!fs::is_directory(kCorpus)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << kCorpus;
        GTEST_SKIP() << "third-party corpus not found at " << kCorpus;
    }
    struct Case {
        const char* file;
        int32_t line;
        std::vector<std::u16string_view> present;
        std::vector<std::u16string_view> absent;
    };
    // An IAT Batch Header holds the IAT Indicator (blank) where others hold the
    // Company Name: such a batch gets the IAT note, never COMPANY_NAME.
    const std::vector<Case> cases = {
        {"sec/iat-credit.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/iat-debit.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/iat-mixedDebitCredit.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/iat-addenda99.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/20110805A.ach", 75, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/20180713-IAT.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/20180716-IAT-A17.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        {"testdata/flattenIATBatchesOneBatchHeader.ach", 2, {u"IAT_LIMITED"}, {u"COMPANY_NAME"}},
        // A header whose SEC columns do not read IAT (here shifted by one) still gets it.
        {"testdata/20110729A-invalid.ach", 275, {u"COMPANY_NAME", u"SEC_CODE"}, {u"IAT_LIMITED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path p = kCorpus / c.file;
        ASSERT_TRUE(fs::is_regular_file(p));
        const AnalysisResult r = analyzeAch(decodeUtf8Lenient(readBytes(p), true), fixture::kToday);
        const auto on = [&](std::u16string_view code) {
            return std::any_of(r.issues.begin(), r.issues.end(),
                               [&](const Issue& i) { return i.code == code && i.line == c.line; });
        };
        for (std::u16string_view code : c.present) EXPECT_TRUE(on(code)) << fixture::utf8(code);
        for (std::u16string_view code : c.absent) EXPECT_FALSE(on(code)) << fixture::utf8(code);
    }
}

namespace {

// The Batch Controls and File Control of a text, in order, as 94-unit records.
std::vector<std::u16string> controlsOf(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (std::u16string_view line : splitRecords(text).lines) {
        if (line.empty() || (line[0] != u'8' && !isFileControlRecord(line))) continue;
        out.emplace_back(line.substr(0, RECORD_LENGTH));
        out.back().resize(RECORD_LENGTH, u' ');
    }
    return out;
}

}  // namespace

// Automated accounting advices (ADV) have Batch and File Control layouts of
// their own (20-digit totals). The repair and the edits keep them as they
// stand, with the repair's other fixes, and say why; the merge and the
// reversal refuse such a file.
TEST(Corpus, AdvFilesKeepTheirControlsThroughTheRepairAndTheEdits) {
    if (!fs::is_directory(kCorpus)) {
        if (fixture::corpusRequired()) FAIL() << "third-party corpus not found at " << kCorpus;
        GTEST_SKIP() << "third-party corpus not found at " << kCorpus;
    }
    const std::vector<std::u16string> kept = {std::u16string(fix_messages::KEPT_ADV_CONTROLS)};
    for (const char* name : {"sec/adv-read.ach", "testdata/adv.ach", "testdata/flattenADVBatchesOneBatchHeader.ach"}) {
        SCOPED_TRACE(name);
        const fs::path p = kCorpus / name;
        ASSERT_TRUE(fs::is_regular_file(p));
        const std::u16string text = decodeUtf8Lenient(readBytes(p), true);
        const std::vector<std::u16string> controls = controlsOf(text);
        ASSERT_GE(controls.size(), 2u);

        const FixResult fix = autoFixAch(text);
        EXPECT_EQ(controlsOf(fix.text), controls);
        EXPECT_EQ(fix.warnings, kept);
        for (const std::u16string& f : fix.fixes) {
            EXPECT_NE(f, fix_messages::RECALCULATED_FILE_CONTROL);
            EXPECT_EQ(f.find(u"Batch Control"), std::u16string::npos) << fixture::utf8(f);
        }
        EXPECT_FALSE(autoFixAch(fix.text).changed);

        // The entry on line 3 is an ADV entry: the entry editor refuses it; the
        // other edits keep the controls.
        EXPECT_EQ(updateAchEntry(text, 3, {.amountCents = 1}).error, std::u16string(edit_messages::ADV_ENTRY));
        const EditResult header = updateAchRawLine(text, 1, {{.start = 87, .end = 94, .value = u"REF"}});
        const EditResult deleted = deleteAchEntry(text, 3);
        for (const EditResult* r : {&header, &deleted}) {
            EXPECT_FALSE(r->error.has_value());
            EXPECT_EQ(controlsOf(r->text), controls);
            EXPECT_EQ(r->warnings, kept);
        }

        EXPECT_EQ(mergeAchFiles({text, text}).errors,
                  (std::vector<std::u16string>{fillMessage(merge_messages::ADV_BATCH_IN_FILE, {{u"fileNo", u"1"}}),
                                               fillMessage(merge_messages::ADV_BATCH_IN_FILE, {{u"fileNo", u"2"}})}));
        EXPECT_EQ(reverseAchFile(text).error, std::u16string(reversal_messages::ADV_BATCH_REVERSAL));
    }
}
