#include <gtest/gtest.h>

#include "../src/model/messages.hpp"
#include "edit_checks.hpp"
#include "quillmere/file_kind.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/reversal.hpp"

using namespace quillmere;
using namespace edit_checks;
namespace msg = quillmere::merge_messages;

namespace {

std::vector<std::u16string> kindsOf(std::u16string_view text, char16_t kind, int first, int last) {
    std::vector<std::u16string> out;
    for (const auto& r : records(text))
        if (r[0] == kind) out.push_back(cols(r, first, last));
    return out;
}

// The sample with every trace sequence raised by `by`, so that two copies repeat none.
std::u16string renumbered(int by) {
    std::vector<std::u16string> recs = records(cleanSample());
    for (auto& r : recs) {
        if (r[0] == u'6') r.replace(87, 7, zp(static_cast<int64_t>(std::stoll(encodeUtf8(r.substr(87, 7))) + by), 7));
        if (r[0] == u'7') r.replace(87, 7, zp(static_cast<int64_t>(std::stoll(encodeUtf8(r.substr(87, 7))) + by), 7));
    }
    return joinCrLf(recs);
}

TEST(MergeAchFiles, TwoCopiesOfTheSampleNumberBatchesAndTracesAfresh) {
    const std::u16string sample = cleanSample();
    const MergeResult r = mergeAchFiles({sample, sample});
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.batchCount, 4);
    expectWellFormed(r.text);
    EXPECT_EQ(kindsOf(r.text, u'5', 88, 94),
              (std::vector<std::u16string>{u"0000001", u"0000002", u"0000003", u"0000004"}));
    EXPECT_EQ(kindsOf(r.text, u'8', 88, 94),
              (std::vector<std::u16string>{u"0000001", u"0000002", u"0000003", u"0000004"}));
    // Every trace is unique, keeps its DFI, and the addenda follow their entries.
    const auto traces = kindsOf(r.text, u'6', 80, 94);
    ASSERT_EQ(traces.size(), 14u);
    for (size_t i = 0; i < traces.size(); ++i) EXPECT_EQ(traces[i], u"02100002" + zp(static_cast<int64_t>(i + 1), 7));
    EXPECT_EQ(kindsOf(r.text, u'7', 88, 94), (std::vector<std::u16string>{u"0000006", u"0000013"}));
    EXPECT_EQ(r.warnings, std::vector<std::u16string>{fillMessage(
                              msg::RENUMBERED_TRACES, {{u"entries", u"14"}, {u"lastSequence", u"0000014"}})});
    const AnalysisResult a = analyzeAch(r.text);
    EXPECT_FALSE(hasCode(a, u"TRACE_DUPLICATE"));
    EXPECT_FALSE(hasCode(a, u"ADDENDA_ENTRY_SEQ"));
    // The merged File Header is the first file's, creation date and time included.
    EXPECT_EQ(records(r.text)[0], records(sample)[0]);
}

TEST(MergeAchFiles, TracesThatDoNotRepeatStayAsTheyWere) {
    const MergeResult r = mergeAchFiles({cleanSample(), renumbered(100)});
    ASSERT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.warnings.empty());
    const auto traces = kindsOf(r.text, u'6', 88, 94);
    EXPECT_EQ(traces.front(), u"0000001");
    EXPECT_EQ(traces.back(), u"0000107");
    EXPECT_EQ(analyzeAch(r.text).summary.errors, 0);
}

// The merge reads held texts where they are: texts held as bytes and the same
// texts held as UTF-16 give the same file; a name in accents (folded by the
// repair) gives the file its ASCII spelling gives; and the first file's File
// Header leads wherever that file holds it.
TEST(MergeAchFiles, HeldTextsMergeAlikeOnEitherRoad) {
    const std::u16string sample = cleanSample();
    const MergeResult plain = mergeAchFiles({sample, sample});
    ASSERT_TRUE(plain.errors.empty());
    for (const TextRoad road : {TextRoad::Auto, TextRoad::Utf16}) {
        SCOPED_TRACE(road == TextRoad::Auto ? "bytes" : "UTF-16");
        std::vector<AchText> held;
        for (int i = 0; i < 2; ++i) held.push_back(AchText::fromUnits(std::u16string(sample), road));
        HeldMergeResult r = mergeAchFiles(std::move(held));
        ASSERT_TRUE(r.text.has_value());
        EXPECT_TRUE(r.text->isAscii());
        EXPECT_EQ(r.text->str(), plain.text);
        EXPECT_EQ(r.batchCount, plain.batchCount);
        EXPECT_EQ(r.warnings, plain.warnings);
    }

    std::vector<std::u16string> recs = records(sample);
    std::u16string accented = sample;
    accented.replace(accented.find(u"ALICE"), 5, u"AL\u00CECE");
    EXPECT_EQ(mergeAchFiles({accented, sample}).text, plain.text);
    std::vector<std::u16string> late(recs.begin() + 1, recs.begin() + 7);
    late.push_back(recs[0]);
    late.insert(late.end(), recs.begin() + 7, recs.end());
    EXPECT_EQ(mergeAchFiles({joinCrLf(late), sample}).text, plain.text);
}

TEST(MergeAchFiles, RefusalsAndWhatATextGives) {
    const std::u16string sample = cleanSample();
    std::vector<std::u16string> recs = records(sample);
    const std::u16string header = recs[0];
    const std::u16string control = recs[13];
    const std::u16string noControl = joinCrLf({recs.begin(), recs.begin() + 13});
    const std::u16string noBatch = joinCrLf({header, control});
    // A batch without its control: its entries are merged without one.
    std::vector<std::u16string> open(recs.begin(), recs.begin() + 7);
    open.push_back(control);
    const std::u16string openBatch = joinCrLf(open);

    struct Case {
        const char* what;
        std::vector<std::u16string_view> texts;
        std::vector<std::u16string> errors;
        int64_t batches;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {std::u16string(msg::TOO_FEW_FILES)}, 0},
        {"one file", {sample}, {std::u16string(msg::TOO_FEW_FILES)}, 0},
        {"second and third lack a File Control",
         {sample, noControl, noControl},
         {fillMessage(msg::MISSING_HEADER_OR_CONTROL, {{u"fileNo", u"2"}}),
          fillMessage(msg::MISSING_HEADER_OR_CONTROL, {{u"fileNo", u"3"}})},
         0},
        {"no batch anywhere", {noBatch, noBatch}, {std::u16string(msg::NO_BATCHES)}, 0},
        {"a file without batches adds none", {sample, noBatch}, {}, 2},
        {"a batch without a control counts", {openBatch, sample}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MergeResult r = mergeAchFiles(c.texts);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(r.batchCount, c.batches);
        if (!c.errors.empty()) EXPECT_EQ(r.text, u"");
        else EXPECT_EQ(records(r.text).size() % 10, 0u);
    }
    EXPECT_EQ(std::u16string(msg::TOO_FEW_FILES), u"Select at least 2 ACH files to merge.");
    EXPECT_EQ(fillMessage(msg::MISSING_HEADER_OR_CONTROL, {{u"fileNo", u"2"}}),
              u"File #2 is missing a File Header or File Control record.");
}

// A chosen file's byte-order mark, UTF-8 or UTF-16, is dropped: the merge
// rewrites every record, and an ASCII file is held as its bytes again.
TEST(MergeAchFiles, ChosenFilesLoseTheirByteOrderMark) {
    const std::string ascii = encodeUtf8(cleanSample());
    std::string utf16be = "\xFE\xFF";
    for (char c : ascii) utf16be += std::string{'\0', c};
    for (const std::string& bytes : {"\xEF\xBB\xBF" + ascii, utf16be}) {
        const AchText t = fileText(TextBytes(bytes.begin(), bytes.end()));
        EXPECT_TRUE(t.isAscii());
        EXPECT_EQ(t.str(), cleanSample());
    }
}

// The sample with its File Header's Immediate Destination (columns 4-13) and
// Immediate Origin (14-23) as given.
std::u16string addressedTo(std::u16string_view destination, std::u16string_view origin) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs[0].replace(3, 10, destination);
    recs[0].replace(13, 10, origin);
    return joinCrLf(recs);
}

// A file for another bank or from another originator is merged under the
// first file's File Header, with a warning naming both values; padding around
// the same digits is no difference.
TEST(MergeAchFiles, FilesOfOtherAddressesAreNamedFirstAmongTheWarnings) {
    const std::u16string first = addressedTo(u" 021000021", u"1234567890");
    struct Case {
        const char* what;
        std::u16string second;
        std::vector<std::u16string> warnings;
    };
    const std::vector<Case> cases = {
        {"same addresses", addressedTo(u" 021000021", u"1234567890"), {}},
        {"same digits, padded otherwise", addressedTo(u"021000021 ", u"1234567890"), {}},
        {"another destination",
         addressedTo(u" 026009593", u"1234567890"),
         {u"File #2's Immediate Destination \"026009593\" differs from File #1's \"021000021\"; the merged file goes "
          u"out under File #1's File Header"}},
        {"another destination and origin",
         addressedTo(u" 026009593", u"9876543210"),
         {u"File #2's Immediate Destination \"026009593\" differs from File #1's \"021000021\"; the merged file goes "
          u"out under File #1's File Header",
          u"File #2's Immediate Origin \"9876543210\" differs from File #1's \"1234567890\"; the merged file goes out "
          u"under File #1's File Header"}},
        {"a blank origin",
         addressedTo(u" 021000021", u"          "),
         {u"File #2's Immediate Origin \"\" differs from File #1's \"1234567890\"; the merged file goes out under "
          u"File #1's File Header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MergeResult r = mergeAchFiles({first, c.second});
        ASSERT_TRUE(r.errors.empty());
        std::vector<std::u16string> warnings = c.warnings;
        warnings.push_back(fillMessage(
            msg::RENUMBERED_TRACES, {{u"entries", u"14"}, {u"lastSequence", u"0000014"}}));  // two copies repeat traces
        EXPECT_EQ(r.warnings, warnings);
        EXPECT_EQ(records(r.text)[0], records(first)[0]);
    }
    // A third file is compared with the first, not with the second.
    const std::u16string other = addressedTo(u" 026009593", u"1234567890");
    const MergeResult three = mergeAchFiles({first, other, other});
    ASSERT_GE(three.warnings.size(), 2u);
    EXPECT_EQ(three.warnings[1],
              u"File #3's Immediate Destination \"026009593\" differs from File #1's \"021000021\"; the merged file "
              u"goes out under File #1's File Header");
}

// The sample with its second batch made an automated accounting advice (ADV).
std::u16string withAdvBatch() {
    std::vector<std::u16string> recs = records(cleanSample());
    recs[8].replace(50, 3, u"ADV");
    return joinCrLf(recs);
}

// ADV controls have a layout of their own, which neither the merged File
// Control nor the reversal's recalculation could keep: such files are refused.
TEST(MergeAchFiles, AFileWithAnAdvBatchIsRefused) {
    const std::u16string adv = withAdvBatch();
    const MergeResult r = mergeAchFiles({cleanSample(), adv, adv});
    EXPECT_EQ(r.errors, (std::vector<std::u16string>{fillMessage(msg::ADV_BATCH_IN_FILE, {{u"fileNo", u"2"}}),
                                                     fillMessage(msg::ADV_BATCH_IN_FILE, {{u"fileNo", u"3"}})}));
    EXPECT_EQ(r.text, u"");
    EXPECT_EQ(r.batchCount, 0);
}

TEST(ReverseAchFile, AFileWithAnAdvBatchIsRefusedAndLeftAsItWas) {
    const std::u16string adv = withAdvBatch();
    const ReversalResult r = reverseAchFile(adv);
    EXPECT_EQ(r.error, std::u16string(reversal_messages::ADV_BATCH_REVERSAL));
    EXPECT_EQ(r.text, adv);
    EXPECT_EQ(r.flippedCount, 0);
    EXPECT_FALSE(reverseAchFile(cleanSample()).error.has_value());
}

// A run of nines after the File Control is padding, shorter than a record or
// not, as the edits take it: never a second File Control.
TEST(ReverseAchFile, NinesAfterTheFileControlArePadding) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs.resize(14);
    for (const std::u16string& nines : {std::u16string(u"999"), std::u16string(u"9"), std::u16string(188, u'9')}) {
        std::vector<std::u16string> with = recs;
        with.push_back(nines);
        const ReversalResult r = reverseAchFile(joinCrLf(with));
        SCOPED_TRACE(nines.size());
        expectWellFormed(r.text);
        EXPECT_EQ(kindsOf(r.text, u'9', 1, 2),
                  (std::vector<std::u16string>{u"90", u"99", u"99", u"99", u"99", u"99", u"99"}));
    }
}

TEST(ReverseAchFile, FlipsCodesAndClassesAndReversingTwiceRestoresThem) {
    const std::u16string sample = cleanSample();
    const ReversalResult once = reverseAchFile(sample);
    EXPECT_EQ(once.flippedCount, 7);
    expectWellFormed(once.text);
    EXPECT_EQ(kindsOf(once.text, u'6', 2, 3),
              (std::vector<std::u16string>{u"27", u"27", u"37", u"27", u"28", u"27", u"22"}));
    EXPECT_EQ(kindsOf(once.text, u'5', 2, 4), (std::vector<std::u16string>{u"225", u"200"}));
    EXPECT_EQ(kindsOf(once.text, u'8', 2, 4), (std::vector<std::u16string>{u"225", u"200"}));
    EXPECT_EQ(kindsOf(once.text, u'5', 54, 63), (std::vector<std::u16string>{u"REVERSAL  ", u"REVERSAL  "}));
    // Debit and credit totals change places.
    EXPECT_EQ(cols(records(once.text)[13], 32, 55),
              cols(records(sample)[13], 44, 55) + cols(records(sample)[13], 32, 43));

    const ReversalResult twice = reverseAchFile(once.text);
    EXPECT_EQ(twice.flippedCount, 7);
    EXPECT_EQ(kindsOf(twice.text, u'6', 2, 3), kindsOf(sample, u'6', 2, 3));
    EXPECT_EQ(kindsOf(twice.text, u'5', 2, 4), kindsOf(sample, u'5', 2, 4));
    EXPECT_EQ(kindsOf(twice.text, u'5', 54, 63), (std::vector<std::u16string>{u"REVERSAL  ", u"REVERSAL  "}));
}

// The reversal is a new file: its File Header takes the present moment as its
// File Creation Date and Time, on either road, and says what it wrote; every
// other column of the header stays.
TEST(ReverseAchFile, TheFileHeaderTakesTheMomentOfTheReversal) {
    const std::u16string sample = cleanSample();
    const LocalMoment now{{2027, 1, 4}, 7, 5};
    const ReversalResult r = reverseAchFile(sample, now);
    const std::u16string header = records(r.text)[0];
    EXPECT_EQ(cols(header, 24, 29), u"270104");
    EXPECT_EQ(cols(header, 30, 33), u"0705");
    EXPECT_EQ(cols(header, 1, 23), cols(records(sample)[0], 1, 23));
    EXPECT_EQ(cols(header, 34, 94), cols(records(sample)[0], 34, 94));
    ASSERT_TRUE(r.created.has_value());
    EXPECT_EQ(r.created->date, (CalendarDate{2027, 1, 4}));
    EXPECT_EQ(r.created->hour, 7);
    EXPECT_EQ(r.created->minute, 5);

    const AnalysisResult a = analyzeAch(sample);
    const HeldReversalResult held = reverseAchFile(*a.text, a.lines, now);
    ASSERT_TRUE(held.text.has_value());
    EXPECT_EQ(held.text->str(), r.text);
    ASSERT_TRUE(held.created.has_value());
    EXPECT_EQ(held.created->date, r.created->date);

    // Without a File Header nothing is stamped; without a moment the clock is read.
    std::vector<std::u16string> recs = records(sample);
    EXPECT_FALSE(reverseAchFile(joinCrLf({recs.begin() + 1, recs.end()}), now).created.has_value());
    EXPECT_TRUE(reverseAchFile(sample).created.has_value());
}

TEST(ReverseAchFile, CodesOutsideTheMapAndFilesWithoutEntries) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs[2].replace(1, 2, u"21");  // a return stays and is not counted
    recs[3].replace(1, 2, u"24");  // so does a zero-dollar code
    const ReversalResult r = reverseAchFile(joinCrLf(recs));
    EXPECT_EQ(r.flippedCount, 5);
    EXPECT_EQ(kindsOf(r.text, u'6', 2, 3).front(), u"21");

    const ReversalResult bare = reverseAchFile(joinCrLf({recs[0], recs[1], recs[7], recs[13]}));
    EXPECT_EQ(bare.flippedCount, 0);
    EXPECT_EQ(kindsOf(bare.text, u'5', 54, 63), std::vector<std::u16string>{u"REVERSAL  "});
    EXPECT_EQ(reverseAchFile(u"").text, u"\r\n");
}

}  // namespace
