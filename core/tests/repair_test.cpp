#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../src/tools/fix_messages.hpp"
#include "../src/model/messages.hpp"
#include "corpus_required.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
namespace m = quillmere::fix_messages;

namespace {

// A 94-blank record with values put at 1-based columns.
struct Rec {
    std::u16string s = std::u16string(94, u' ');
    Rec& at(int col, std::u16string_view v) {
        s.replace(static_cast<size_t>(col - 1), v.size(), v);
        return *this;
    }
    operator std::u16string() const { return s; }
};

const std::u16string NINES(94, u'9');

std::u16string fileHeader() {
    return Rec{}.at(1, u"101 02100002112345678902611270915A094101JPMORGAN CHASE").at(64, u"ACME WIDGETS INC");
}
std::u16string batchHeader(std::u16string_view sc, std::u16string_view sec, std::u16string_view desc,
                           std::u16string_view number) {
    return Rec{}
        .at(1, u"5")
        .at(2, sc)
        .at(5, u"ACME WIDGETS INC")
        .at(41, u"1234567890")
        .at(51, sec)
        .at(54, desc)
        .at(70, u"261201")
        .at(79, u"102100002")
        .at(88, number);
}
std::u16string entry(std::u16string_view code, std::u16string_view routing, std::u16string_view account,
                     std::u16string_view amount, std::u16string_view id, std::u16string_view name,
                     std::u16string_view addenda, std::u16string_view trace) {
    return Rec{}
        .at(1, u"6")
        .at(2, code)
        .at(4, routing)
        .at(13, account)
        .at(30, amount)
        .at(40, id)
        .at(55, name)
        .at(79, addenda)
        .at(80, trace);
}

// The clean payroll file: two batches, every control right, 20 records.
std::vector<std::u16string> cleanRecords() {
    return {
        fileHeader(),
        batchHeader(u"220", u"PPD", u"PAYROLL", u"0000001"),
        entry(u"22", u"021000021", u"000123456789", u"0000245075", u"EMP0001", u"JANE DOE", u"0", u"021000020000001"),
        entry(u"22", u"111000614", u"9876543210", u"0000198320", u"EMP0002", u"JOHN ROE", u"0", u"021000020000002"),
        entry(u"32", u"321070780", u"55500011", u"0000312500", u"EMP0003", u"MARY MAJOR", u"0", u"021000020000003"),
        entry(u"22", u"071000013", u"44400022", u"0000087645", u"EMP0004", u"RICHARD MILES", u"0", u"021000020000004"),
        entry(u"23", u"121000358", u"33300077", u"0000000000", u"EMP0005", u"ALEX PRENOTE", u"0", u"021000020000005"),
        Rec{}.at(1, u"82200000050064507177000000000000000000843540123456789").at(54, u"0").at(80, u"021000020000001"),
        batchHeader(u"200", u"CCD", u"VENDOR PMT", u"0000002"),
        entry(u"22", u"026009593", u"7788990011", u"0001250000", u"INV-20931", u"GLOBEX SUPPLY CO", u"1",
              u"021000020000006"),
        Rec{}.at(1, u"705INV 20931 NET30 PO 4471").at(84, u"00010000006"),
        entry(u"27", u"021000021", u"000999888777", u"0001250000", u"OFFSET", u"ACME WIDGETS OPERATING", u"0",
              u"021000020000007"),
        Rec{}.at(1, u"82000000030004700961000001250000000001250000123456789").at(54, u"0").at(80, u"021000020000002"),
        Rec{}.at(1, u"9000002000002000000080069208138000001250000000002093540"),
        NINES,
        NINES,
        NINES,
        NINES,
        NINES,
        NINES,
    };
}

std::u16string join(const std::vector<std::u16string>& records, std::u16string_view sep = u"\r\n",
                    bool finalBreak = true) {
    std::u16string out;
    for (size_t i = 0; i < records.size(); ++i) {
        out += records[i];
        if (i + 1 < records.size() || finalBreak) out += sep;
    }
    return out;
}

std::vector<std::u16string> lines(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (auto v : splitRecords(text).lines) out.emplace_back(v);
    return out;
}

std::u16string col(std::u16string_view record, int first, int last) {
    return std::u16string(record.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

// Every repaired text: 94-unit records ended by CR LF, in whole blocks when
// it has a File Control (without one it gets no padding), and a second repair
// changes nothing. The preview and the offer check, on the text and on its
// analysis, agree with the full repair.
void expectSettled(std::u16string_view input, const FixResult& fixed) {
    const FixResult preview = autoFixPreview(input);
    EXPECT_EQ(preview.fixes, fixed.fixes);
    EXPECT_EQ(preview.changed, fixed.changed);
    EXPECT_EQ(preview.warnings, fixed.warnings);
    EXPECT_EQ(autoFixWouldChange(input), fixed.changed);
    EXPECT_EQ(autoFixWouldChange(analyzeAch(input)), fixed.changed);
    if (splitRecords(input).lines.empty()) return;
    const auto records = lines(fixed.text);
    if (std::any_of(records.begin(), records.end(), [](const auto& r) { return isFileControlRecord(r); })) {
        EXPECT_EQ(records.size() % 10, 0u);
    }
    EXPECT_EQ(fixed.text, records.empty() ? u"\r\n" : join(records));
    for (const auto& r : records) EXPECT_EQ(r.size(), 94u);
    const FixResult again = autoFixAch(fixed.text);
    EXPECT_TRUE(again.fixes.empty()) << encodeUtf8(again.fixes.empty() ? u"" : again.fixes[0]);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.text, fixed.text);
    EXPECT_FALSE(autoFixPreview(fixed.text).changed);
}

// Whether the repair left the controls as they stood (the text holds an ADV batch).
bool keptControls(const FixResult& fix) {
    return std::find(fix.warnings.begin(), fix.warnings.end(), std::u16string(m::KEPT_ADV_CONTROLS)) !=
           fix.warnings.end();
}

// The Batch Controls and File Controls of a text, in order.
std::vector<std::u16string> controlRecords(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (auto v : splitRecords(text).lines)
        if (!v.empty() && (v[0] == u'8' || isFileControlRecord(v))) out.emplace_back(v);
    return out;
}

TEST(FieldWriters, PadZpSetSlice) {
    EXPECT_EQ(pad(u"AB", 4), u"AB  ");
    EXPECT_EQ(pad(u"ABCDEF", 4), u"ABCD");
    EXPECT_EQ(pad(u"", 0), u"");
    EXPECT_EQ(zp(int64_t{42}, 6), u"000042");
    EXPECT_EQ(zp(int64_t{-5}, 3), u"000");
    EXPECT_EQ(zp(int64_t{1234567}, 6), u"1234567");  // never cut
    EXPECT_EQ(zp(2.5, 3), u"003");
    EXPECT_EQ(zp(2.4999, 3), u"002");
    EXPECT_EQ(zp(std::nan(""), 2), u"00");
    // Rounding is exact: just under a half goes down, and odd whole numbers
    // past 2^52 stay as they are.
    EXPECT_EQ(zp(0.49999999999999994, 1), u"0");
    EXPECT_EQ(zp(4503599627370497.0, 16), u"4503599627370497");
    EXPECT_EQ(setSlice(u"ABCDEFGH", 3, 5, u"xy"), u"ABxy FGH");
    EXPECT_EQ(setSlice(u"ABCDEFGH", 3, 5, u"wxyz"), u"ABwxyFGH");
    EXPECT_EQ(setSlice(u"AB", 5, 6, u"z"), u"AB  z ");
}

TEST(UppercaseLayoutFields, TouchesAlphanumericFieldsOnly) {
    const std::u16string e =
        entry(u"22", u"021000021", u"acct9x", u"0000000100", u"id7", u"jane doe", u"0", u"021000020000001");
    const auto up = uppercaseLayoutFields(e, ENTRY_DETAIL, {u"dfiAccountNumber"});
    EXPECT_TRUE(up.changed);
    EXPECT_EQ(col(up.line, 13, 18), u"acct9x");
    EXPECT_EQ(col(up.line, 40, 42), u"ID7");
    EXPECT_EQ(col(up.line, 55, 62), u"JANE DOE");
    const auto withAccount = uppercaseLayoutFields(e, ENTRY_DETAIL);
    EXPECT_EQ(col(withAccount.line, 13, 18), u"ACCT9X");
    EXPECT_FALSE(uppercaseLayoutFields(up.line, ENTRY_DETAIL, {u"dfiAccountNumber"}).changed);
}

// A changed field is written back whole, as setSlice writes it: a record that
// ends inside that field is filled with blanks to the field's end.
TEST(UppercaseLayoutFields, WritesAChangedFieldBackToItsFullWidth) {
    const std::u16string shortEntry =
        entry(u"22", u"021000021", u"1", u"0000000100", u"", u"jane d", u"0", u"").substr(0, 60);
    const auto up = uppercaseLayoutFields(shortEntry, ENTRY_DETAIL, {u"dfiAccountNumber"});
    EXPECT_TRUE(up.changed);
    EXPECT_EQ(up.line, shortEntry.substr(0, 54) + pad(u"JANE D", 22));
    const std::u16string upperShort = up.line.substr(0, 60);
    const auto same = uppercaseLayoutFields(upperShort, ENTRY_DETAIL);
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.line, upperShort);  // nothing changed: nothing written, nothing filled
}

TEST(AutoFix, CleanFileIsLeftAlone) {
    const std::u16string text = join(cleanRecords());
    const FixResult r = autoFixAch(text);
    EXPECT_TRUE(r.fixes.empty());
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.text, text);
    expectSettled(text, r);
}

struct Case {
    const char* name;
    std::u16string input;
    std::vector<std::u16string> fixes;
};

std::vector<std::u16string> with(std::vector<std::u16string> records, size_t at, std::u16string record) {
    records[at] = std::move(record);
    return records;
}
std::vector<std::u16string> without(std::vector<std::u16string> records, size_t from, size_t to) {
    records.erase(records.begin() + static_cast<long>(from), records.begin() + static_cast<long>(to));
    return records;
}
std::vector<std::u16string> inserted(std::vector<std::u16string> records, size_t at, std::u16string record) {
    records.insert(records.begin() + static_cast<long>(at), std::move(record));
    return records;
}

TEST(AutoFix, MessagesForEachKindOfFault) {
    const auto clean = cleanRecords();
    const auto head = std::vector<std::u16string>(clean.begin(), clean.begin() + 14);
    std::u16string lowerName = clean[5];
    lowerName.replace(54, 13, u"Richard Miles");
    const std::vector<Case> cases = {
        {"LF line ends", join(clean, u"\n"), {std::u16string(m::NORMALIZED_LINE_ENDINGS)}},
        {"no line breaks at all", join(clean, u"", false), {std::u16string(m::NORMALIZED_LINE_ENDINGS)}},
        {"missing final line end only", join(clean, u"\r\n", false), {}},
        {"BOM", u"\uFEFF" + join(clean), {std::u16string(m::REMOVED_BOM)}},
        {"empty record in the middle",
         join(inserted(head, 14, u"")) + join({NINES, NINES, NINES, NINES, NINES}),
         {fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}})}},
        {"mixed case name", join(with(clean, 5, lowerName)), {fillMessage(m::UPPERCASED, {{u"records", u"1"}})}},
        {"padding before the File Control",
         join(inserted(clean, 13, NINES)),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"1"}})}},
        {"short run of nines after the File Control counts as found", join(with(clean, 19, u"999")), {}},
        {"too little padding after the File Control",
         join(head) + join({NINES, NINES}),
         {fillMessage(m::ADJUSTED_BLOCK_PADDING, {{u"found", u"2"}, {u"added", u"6"}})}},
        {"too much padding after the File Control",
         join(clean) + join({NINES, NINES, NINES, NINES, NINES, NINES, NINES, NINES, NINES, NINES}),
         {fillMessage(m::ADJUSTED_BLOCK_PADDING, {{u"found", u"16"}, {u"added", u"6"}})}},
        {"single record: no File Control, no padding", fileHeader() + u"\r\n", {}},
        {"nothing but padding",
         join({NINES, NINES, NINES}),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"3"}})}},
        {"stale Batch Control and File Control",
         join(with(clean, 4,
                   entry(u"32", u"321070780", u"55500011", u"0000312600", u"EMP0003", u"MARY MAJOR", u"0",
                         u"021000020000003"))),
         {fillMessage(m::RECALCULATED_BATCH_CONTROLS, {{u"records", u"1"}}),
          std::u16string(m::RECALCULATED_FILE_CONTROL)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixResult r = autoFixAch(c.input);
        EXPECT_EQ(r.fixes, c.fixes);
        EXPECT_EQ(r.changed, !c.fixes.empty());
        expectSettled(c.input, r);
    }
}

// A file read with a byte-order mark, UTF-8 or UTF-16, keeps it: the analysis
// warns of it, the repair removes it with its message, and the repaired file
// analyses without it (held as bytes again when the rest is ASCII).
TEST(AutoFix, AByteOrderMarkReadFromAFileIsReportedAndRemoved) {
    const std::string ascii = encodeUtf8(join(cleanRecords()));
    std::string utf16le = "\xFF\xFE";
    for (char c : ascii) utf16le += std::string{c, '\0'};
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"UTF-8", "\xEF\xBB\xBF" + ascii},
                                      std::pair<const char*, std::string>{"UTF-16", utf16le}}) {
        SCOPED_TRACE(name);
        const AnalysisResult a = analyzeFileBytes(TextBytes(bytes.begin(), bytes.end()));
        ASSERT_EQ(a.issues.size(), 1u);
        EXPECT_EQ(a.issues[0].code, u"BOM");
        EXPECT_EQ(a.issues[0].line, 1);
        const FixResult fixed = autoFixAch(a.text->str());
        EXPECT_EQ(fixed.fixes, std::vector<std::u16string>{std::u16string(m::REMOVED_BOM)});
        EXPECT_EQ(fixed.text, join(cleanRecords()));
        const AnalysisResult again = analyzeAch(fixed.text);
        EXPECT_TRUE(again.text->isAscii());
        EXPECT_EQ(again.issues.size(), 0u);
    }
}

TEST(AutoFix, TextsWithoutRecordsComeBackUnchanged) {
    for (std::u16string text : {std::u16string(), std::u16string(u"\n\r\n\n"), std::u16string(u"\uFEFF")}) {
        const FixResult r = autoFixAch(text);
        EXPECT_EQ(r.text, text);
        EXPECT_TRUE(r.fixes.empty());
        EXPECT_FALSE(r.changed);
        EXPECT_FALSE(autoFixPreview(text).changed);
    }
}

TEST(AutoFix, EmptyRecordStaysAsBlanksOfUnknownKind) {
    auto records = cleanRecords();
    records.insert(records.begin() + 14, u"");
    const auto out = lines(autoFixAch(join(records)).text);
    EXPECT_EQ(out[14], std::u16string(94, u' '));
}

TEST(AutoFix, MixedLineEndsComeBackCrLfWithoutTheLineEndingMessage) {
    const auto clean = cleanRecords();
    std::u16string text;
    for (size_t i = 0; i < clean.size(); ++i) text += clean[i] + (i % 2 ? u"\n" : u"\r\n");
    const FixResult r = autoFixAch(text);
    EXPECT_EQ(r.text, join(clean));
    EXPECT_TRUE(r.fixes.empty());
}

TEST(AutoFix, FoldingKeepsEveryFieldInItsColumns) {
    auto records = cleanRecords();
    // A name that grows past its 22 units when folded; a full-width amount digit.
    records[2].replace(54, 22, u"STRAẞENBAHN GRÜN ÜBERö");
    records[3].replace(38, 1, u"\uFF10");
    records[5].replace(39, 4, u"€½AB");
    const FixResult r = autoFixAch(join(records));
    const auto out = lines(r.text);
    EXPECT_EQ(col(out[2], 55, 76), u"STRASSENBAHN GRUN UBER");
    EXPECT_EQ(col(out[2], 77, 94), col(records[2], 77, 94));
    EXPECT_EQ(col(out[3], 30, 39), u"0000198320");
    EXPECT_EQ(col(out[5], 40, 45), u" 1 2AB");
    EXPECT_EQ(r.fixes, (std::vector<std::u16string>{fillMessage(m::CONVERTED_NON_ASCII, {{u"records", u"3"}})}));
    expectSettled(join(records), r);
}

TEST(AutoFix, LowercaseOutsideHeaderAndEntryTextFieldsStays) {
    auto records = cleanRecords();
    records[0].replace(3, 10, u" 02100002a");     // Immediate Destination
    records[2].replace(12, 12, u"abc123456789");  // account number
    records[10].replace(3, 5, u"inv x");          // addenda
    records[7].replace(54, 3, u"mac");            // Batch Control MAC
    const FixResult r = autoFixAch(join(records));
    const auto out = lines(r.text);
    EXPECT_EQ(col(out[0], 4, 13), u" 02100002a");
    EXPECT_EQ(col(out[2], 13, 24), u"abc123456789");
    EXPECT_EQ(col(out[10], 4, 8), u"inv x");
    EXPECT_EQ(col(out[7], 55, 57), u"mac");
    EXPECT_TRUE(r.fixes.empty());
}

TEST(AutoFix, LowercaseCtxHeaderIsUppercasedButItsEntriesUseTheStandardLayout) {
    auto records = cleanRecords();
    records[1].replace(50, 3, u"ctx");
    records[2].replace(54, 22, u"abcdefghijklmnopqrstuv");
    const auto out = lines(autoFixAch(join(records)).text);
    EXPECT_EQ(col(out[1], 51, 53), u"CTX");
    EXPECT_EQ(col(out[2], 55, 76), u"ABCDEFGHIJKLMNOPQRSTUV");  // 55-58 would stay in a CTX layout
}

// An ADV batch's controls have a layout of their own (20-digit totals): a file
// that holds one, its SEC code in any case, keeps every Batch and File Control
// as it stands, a wrong one of another batch too; every other fix still applies.
TEST(AutoFix, AFileWithAnAdvBatchKeepsEveryControlAndSaysWhy) {
    std::vector<std::u16string> recs = cleanRecords();
    recs[7].replace(20, 12, u"000000000001");  // a wrong debit total in the PPD batch's control
    const std::vector<std::u16string> adv = {
        batchHeader(u"280", u"adv", u"ACCOUNTING", u"0000003"),
        Rec{}.at(1, u"681231380104744-5678-99    000000050000121042882").at(55, u"Name").at(79, u"0011000010500001"),
        Rec{}.at(1, u"828000000100231380100000000000000000000000000000000000050000").at(80, u"121042880000003"),
    };
    recs.insert(recs.begin() + 13, adv.begin(), adv.end());
    const std::u16string text = join(recs, u"\n");
    const FixResult r = autoFixAch(text);
    EXPECT_EQ(controlRecords(r.text), controlRecords(text));
    EXPECT_EQ(r.fixes, (std::vector<std::u16string>{
                           std::u16string(m::NORMALIZED_LINE_ENDINGS), fillMessage(m::UPPERCASED, {{u"records", u"2"}}),
                           fillMessage(m::ADJUSTED_BLOCK_PADDING, {{u"found", u"6"}, {u"added", u"3"}})}));
    EXPECT_EQ(r.warnings, std::vector<std::u16string>{std::u16string(m::KEPT_ADV_CONTROLS)});
    EXPECT_EQ(col(lines(r.text)[13], 51, 53), u"ADV");
    expectSettled(text, r);

    const RecalcResult recalc = recalcControlsAndPad(recs, true);
    EXPECT_EQ(controlRecords(join(recalc.body)), controlRecords(text));
    EXPECT_EQ(recalc.batchFixed, 0);
    EXPECT_FALSE(recalc.fileControlFixed);
    EXPECT_EQ(recalc.warnings, std::vector<std::u16string>{std::u16string(m::KEPT_ADV_CONTROLS)});

    // Without the ADV batch the same file has its controls recalculated.
    recs.erase(recs.begin() + 13, recs.begin() + 16);
    EXPECT_EQ(autoFixAch(join(recs)).fixes,
              std::vector<std::u16string>{fillMessage(m::RECALCULATED_BATCH_CONTROLS, {{u"records", u"1"}})});
}

TEST(Recalc, BatchControlTakesItsHeadersFieldsAndTheFileControlItsTotals) {
    auto records = cleanRecords();
    // Batch 1 is 220 (credits only) yet holds a debit; its control disagrees on everything.
    records[3].replace(1, 2, u"27");
    records[7] = Rec{}.at(1, u"8225999999").at(45, u"9999999999").at(55, u"KEEP MAC").at(80, u"999999999999999");
    const RecalcResult r = recalcControlsAndPad(records);
    EXPECT_EQ(r.batchFixed, 1);
    EXPECT_TRUE(r.fileControlFixed);
    EXPECT_EQ(r.padAdded, 0);
    const std::u16string& bc = r.body[7];
    EXPECT_EQ(col(bc, 2, 4), u"220");
    EXPECT_EQ(col(bc, 5, 44),
              u"000005"
              u"0064507177"
              u"000000198320"
              u"000000645220");
    EXPECT_EQ(col(bc, 45, 54), u"1234567890");
    EXPECT_EQ(col(bc, 55, 62), u"KEEP MAC");
    EXPECT_EQ(col(bc, 80, 94), u"021000020000001");
    EXPECT_EQ(col(r.body[13], 2, 55),
              u"000002"
              u"000002"
              u"00000008"
              u"0069208138"
              u"000001448320"
              u"000001895220");
}

TEST(Recalc, OpenBatchesAndStrayRecords) {
    const auto clean = cleanRecords();
    // Batch 2 loses its control: it gets none and counts nowhere.
    auto records = without(clean, 12, 13);
    const RecalcResult r = recalcControlsAndPad(records);
    EXPECT_EQ(r.body.size(), 20u);
    EXPECT_EQ(r.padAdded, 1);
    EXPECT_EQ(col(r.body[12], 2, 55), u"000001000002000000050064507177000000000000000000843540");
    // A record of unknown kind after the File Control stays and counts for padding.
    records = inserted(clean, 14, u"X unknown");
    const RecalcResult r2 = recalcControlsAndPad(records, true);
    EXPECT_EQ(r2.body[14], pad(u"X unknown", 94));
    EXPECT_EQ(r2.body.size(), 20u);  // the six old padding lines dropped first, five added
    EXPECT_EQ(r2.padAdded, 5);
}

// Every File Control is rewritten from the batches closed before it; a batch
// open at a File Control stays open and closes at its own control.
TEST(Recalc, EachFileControlTakesTheBatchesClosedBeforeIt) {
    const std::vector<std::u16string> records{
        fileHeader(),
        batchHeader(u"220", u"PPD", u"X", u"0000001"),
        entry(u"22", u"021000021", u"1", u"0000000100", u"", u"X", u"0", u"021000020000001"),
        Rec{}.at(1, u"9"),
        Rec{}.at(1, u"8"),
        Rec{}.at(1, u"90")};  // "9" and blanks alone would be padding after the first
    const RecalcResult r = recalcControlsAndPad(records);
    EXPECT_EQ(col(r.body[3], 2, 55), u"000000000001000000000000000000000000000000000000000000");
    EXPECT_EQ(col(r.body[4], 5, 44),
              u"000001"
              u"0002100002"
              u"000000000000"
              u"000000000100");
    EXPECT_EQ(col(r.body[5], 2, 55), u"000001000001000000010002100002000000000000000000000100");
    const FixResult fixed = autoFixAch(join(records));
    EXPECT_EQ(lines(fixed.text), r.body);
    expectSettled(join(records), fixed);
}

TEST(Recalc, BlockCountCountsRecordsUpToTheFileControl) {
    for (int entries : {6, 7}) {
        std::vector<std::u16string> records{fileHeader(), batchHeader(u"220", u"PPD", u"X", u"0000001")};
        for (int i = 0; i < entries; ++i)
            records.push_back(entry(u"22", u"021000021", u"1", u"0000000001", u"", u"X", u"0", u"021000020000001"));
        records.push_back(Rec{}.at(1, u"8"));
        records.push_back(Rec{}.at(1, u"9"));
        const RecalcResult r = recalcControlsAndPad(records);
        EXPECT_EQ(col(r.body[records.size() - 1], 8, 13), entries == 6 ? u"000001" : u"000002");
    }
}

TEST(Recalc, StripsOnlyPaddingAfterTheFirstFileControl) {
    auto records = cleanRecords();
    records.insert(records.begin() + 2, NINES);
    const RecalcResult r = recalcControlsAndPad(records, true);
    EXPECT_EQ(r.body[2], NINES);    // before the File Control: kept where it stands
    EXPECT_EQ(r.body.size(), 20u);  // 15 kept, 5 added
    EXPECT_EQ(r.padAdded, 5);
}

// Figures too wide for their fields are left as they stood and reported.
TEST(Recalc, TotalsThatDoNotFitAreNeverCut) {
    auto records = std::vector<std::u16string>{fileHeader(), batchHeader(u"225", u"PPD", u"BIG", u"0000001")};
    for (int i = 0; i < 101; ++i)
        records.push_back(entry(u"27", u"021000021", u"1", u"9999999999", u"", u"X", u"0", u"021000020000001"));
    const std::u16string oldControl = Rec{}.at(1, u"8225000000000000000000000000000001000000000000");
    records.push_back(oldControl);
    records.push_back(Rec{}.at(1, u"9"));
    const RecalcResult r = recalcControlsAndPad(records);
    const std::u16string& bc = r.body[103];
    EXPECT_EQ(col(bc, 5, 10), u"000101");
    EXPECT_EQ(col(bc, 21, 32), col(oldControl, 21, 32));  // 1,009,999,999,899 cents: 13 digits
    EXPECT_EQ(col(bc, 33, 44), u"000000000000");
    EXPECT_EQ(col(r.body[104], 32, 43), u"            ");  // File Control debit left blank as it stood
    EXPECT_EQ(r.warnings, (std::vector<std::u16string>{
                              fillMessage(m::FIGURE_TOO_WIDE, {{u"line", u"104"},
                                                               {u"label", u"Total Debit Entry Dollar Amount"},
                                                               {u"value", u"1009999999899"},
                                                               {u"width", u"12"}}),
                              fillMessage(m::FIGURE_TOO_WIDE, {{u"line", u"105"},
                                                               {u"label", u"Total Debit Entry Dollar Amount"},
                                                               {u"value", u"1009999999899"},
                                                               {u"width", u"12"}})}));
    // The repair reports the same, and repairing its result again changes nothing.
    const FixResult fixed = autoFixAch(join(records));
    EXPECT_EQ(fixed.warnings, r.warnings);
    expectSettled(join(records), fixed);
}

TEST(Recalc, CountsThatDoNotFitAreNeverCut) {
    std::vector<std::u16string> records{
        fileHeader(), batchHeader(u"220", u"PPD", u"BIG", u"0000001"),
        entry(u"22", u"021000021", u"1", u"0000000001", u"", u"X", u"1", u"021000020000001")};
    const std::u16string addenda = Rec{}.at(1, u"705").at(84, u"00010000001");
    records.insert(records.end(), 999'999, addenda);
    records.push_back(Rec{}.at(1, u"8220123456"));
    records.push_back(Rec{}.at(1, u"9"));
    const RecalcResult r = recalcControlsAndPad(std::move(records));
    const size_t bc = 1'000'002;
    EXPECT_EQ(col(r.body[bc], 5, 10), u"123456");
    EXPECT_EQ(col(r.body[bc], 11, 20), u"0002100002");
    EXPECT_EQ(col(r.body[bc + 1], 14, 21), u"01000000");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], fillMessage(m::FIGURE_TOO_WIDE, {{u"line", u"1000003"},
                                                              {u"label", u"Entry/Addenda Count"},
                                                              {u"value", u"1000000"},
                                                              {u"width", u"6"}}));
}

// The error codes of the engine's findings on a text.
std::set<std::u16string> errorCodes(std::u16string_view text) {
    std::set<std::u16string> codes;
    for (const Issue& i : analyzeAch(text).issues)
        if (i.severity == Severity::Error) codes.emplace(i.code);
    return codes;
}

// The error codes the engine finds in the repaired text but not in the input:
// none, for every case of the repair's edges.
std::vector<std::u16string> errorsAdded(std::u16string_view input, std::u16string_view repaired) {
    const std::set<std::u16string> before = errorCodes(input);
    std::vector<std::u16string> added;
    for (const std::u16string& code : errorCodes(repaired))
        if (!before.count(code)) added.push_back(code);
    return added;
}

// A text without a File Control gets no padding, which would stand before the
// File Control it lacks (PADDING_BEFORE_CONTROL): every padding line in it is
// misplaced and goes. Repairing it a second time changes nothing.
TEST(AutoFix, PaddingWithoutAFileControlIsRemovedAndNoneIsAdded) {
    const auto clean = cleanRecords();
    auto noControl = without(clean, 13, 14);  // 13 records then 6 padding lines
    noControl.push_back(NINES);               // 20 in all: whole blocks
    const std::vector<Case> cases = {
        {"single record", join({fileHeader()}), {}},
        {"single record with its padding",
         join({fileHeader(), NINES, NINES, NINES, NINES, NINES, NINES, NINES, NINES, NINES}),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"9"}})}},
        {"no File Control, whole blocks",
         join(noControl),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"7"}})}},
        {"no File Control, padding short",
         join(without(noControl, 15, 20)),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"2"}})}},
        {"no File Control, padding between records",
         join(inserted(without(noControl, 13, 20), 5, NINES)),
         {fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", u"1"}})}},
        {"no File Control, no padding", join(without(noControl, 13, 20)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixResult r = autoFixAch(c.input);
        EXPECT_EQ(r.fixes, c.fixes);
        expectSettled(c.input, r);
        const auto records = lines(r.text);
        EXPECT_EQ(std::count(records.begin(), records.end(), NINES), 0);
        EXPECT_FALSE(errorCodes(r.text).count(u"PADDING_BEFORE_CONTROL"));
        EXPECT_EQ(errorsAdded(c.input, r.text), std::vector<std::u16string>{});
    }
}

// After the File Control, a line of nines and blanks (a run of nines filled
// with blanks, or cut short) is block padding, rebuilt as such: never a second
// File Control. DOS end-of-file marks (U+001A) that end the text (the last
// line's line break aside) go, with one message; one anywhere else is folded
// to a blank as any control character is. The repair adds no error of its own.
TEST(AutoFix, EdgesOfTheText) {
    const auto clean = cleanRecords();
    const auto upToControl = std::vector<std::u16string>(clean.begin(), clean.begin() + 14);
    const std::u16string cleanText = join(clean);
    const std::u16string eof = std::u16string(m::REMOVED_EOF_MARK);
    struct Edge {
        const char* name;
        std::u16string input;
        std::vector<std::u16string> fixes;
        std::u16string repaired;  // the repaired text, when it is not the clean file
    };
    const std::vector<Edge> cases = {
        {"nines filled with blanks after the File Control", join(with(clean, 15, Rec{}.at(1, u"999999999"))), {}, u""},
        {"a single nine and blanks, and a short run",
         join(with(with(clean, 14, Rec{}.at(1, u"9")), 16, u"9999  ")),
         {},
         u""},
        {"blanks before nines", join(with(clean, 19, u"   99999999")), {}, u""},
        {"every padding line blank-filled",
         join(upToControl) + join({u"999 ", u"99 ", u"9999999999 ", u"9 ", u"999999 ", u"9  "}),
         {},
         u""},
        {"nines and blanks, too few",
         join(upToControl) + join({u"9999   "}),
         {fillMessage(m::ADJUSTED_BLOCK_PADDING, {{u"found", u"1"}, {u"added", u"6"}})},
         u""},
        {"DOS end-of-file mark alone on the last line", cleanText + u"\x1A", {eof}, u""},
        {"DOS end-of-file mark at the end of the last record", join(clean, u"\r\n", false) + u"\x1A", {eof}, u""},
        {"DOS end-of-file mark after LF line ends",
         join(clean, u"\n") + u"\x1A",
         {eof, std::u16string(m::NORMALIZED_LINE_ENDINGS)},
         u""},
        {"DOS end-of-file mark alone on the last line, its line break after it", cleanText + u"\x1A\r\n", {eof}, u""},
        {"two DOS end-of-file marks at the end", cleanText + u"\x1A\x1A", {eof}, u""},
        {"DOS end-of-file mark between the last record and its line break",
         join(clean, u"\r\n", false) + u"\x1A\r\n",
         {eof},
         u""},
        {"DOS end-of-file mark ending a File Header alone", fileHeader() + u"\x1A", {eof}, join({fileHeader()})},
        {"a mark that does not end the text is a blank",
         join(upToControl) + join({u"\x1A" + std::u16string(93, u' ')}) + join({NINES, NINES, NINES, NINES, NINES}),
         {fillMessage(m::CONVERTED_NON_ASCII, {{u"records", u"1"}})},
         join(upToControl) + join({std::u16string(94, u' '), NINES, NINES, NINES, NINES, NINES})},
    };
    for (const Edge& c : cases) {
        SCOPED_TRACE(c.name);
        const FixResult r = autoFixAch(c.input);
        EXPECT_EQ(r.fixes, c.fixes);
        EXPECT_EQ(r.text, c.repaired.empty() ? cleanText : c.repaired);
        expectSettled(c.input, r);
        EXPECT_EQ(errorsAdded(c.input, r.text), std::vector<std::u16string>{});
        // The held repair, the one the page takes, agrees.
        const AnalysisResult analysed = analyzeAch(c.input);
        const HeldFixResult held = autoFixAch(*analysed.text, analysed.lines, analysed.lineEnding);
        EXPECT_EQ(held.fixes, r.fixes);
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(AutoFix, BrokenSampleRepairsWithExactlyFiveMessages) {
    const std::filesystem::path path = QUILLMERE_SOURCE_DIR "/src/samples/broken-payroll.ach";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::u16string text = decodeUtf8Lenient(readFile(path), true);
    const FixResult r = autoFixAch(text);
    EXPECT_EQ(r.fixes, (std::vector<std::u16string>{std::u16string(m::NORMALIZED_LINE_ENDINGS),
                                                    fillMessage(m::PADDED_TRIMMED, {{u"records", u"1"}}),
                                                    fillMessage(m::UPPERCASED, {{u"records", u"1"}}),
                                                    fillMessage(m::RECALCULATED_BATCH_CONTROLS, {{u"records", u"1"}}),
                                                    std::u16string(m::RECALCULATED_FILE_CONTROL)}));
    EXPECT_TRUE(r.changed);
    expectSettled(text, r);
}

// Every third-party file: the repair never fails, gives 94-unit CR LF records
// in whole blocks, and repairing the result changes nothing.
TEST(AutoFix, CorpusRoundTrip) {
    const std::filesystem::path dir = QUILLMERE_CORPUS_DIR;
    if (!std::filesystem::is_directory(dir)) {
        if (fixture::corpusRequired()) FAIL() << "no corpus at " << dir;
        GTEST_SKIP() << "no corpus at " << dir;
    }
    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().extension() != ".ach") continue;
        SCOPED_TRACE(item.path().string());
        const std::u16string text = decodeUtf8Lenient(readFile(item.path()), true);
        expectSettled(text, autoFixAch(text));
        ++files;
    }
    EXPECT_GT(files, 50);
}

}  // namespace

// ---- What the engine reports after a repair -------------------------------------

namespace {

// Findings of the kinds the repair mends: record length, case, characters,
// padding and blocking, and every control figure it recomputes.
const std::vector<std::u16string_view> MENDED = {u"LINE_LENGTH",    u"LOWERCASE",        u"BAD_CHAR",
                                                 u"NOT_BLOCKED",    u"EXTRA_PADDING",    u"PADDING_BEFORE_CONTROL",
                                                 u"BC_COUNT",       u"BC_HASH",          u"BC_DEBIT",
                                                 u"BC_CREDIT",      u"BC_SERVICE_CLASS", u"BC_COMPANY_ID",
                                                 u"BC_ODFI",        u"BC_BATCH_NUMBER",  u"FC_BATCH_COUNT",
                                                 u"FC_BLOCK_COUNT", u"FC_COUNT",         u"FC_HASH",
                                                 u"FC_DEBIT",       u"FC_CREDIT",        u"FC_RESERVED"};

std::vector<std::string> mendedFindings(std::u16string_view text) {
    std::vector<std::string> found;
    for (const Issue& i : analyzeAch(text).issues)
        for (auto code : MENDED)
            if (i.code == code) found.push_back(encodeUtf8(code) + " line " + std::to_string(i.line.value_or(0)));
    return found;
}

bool reports(std::u16string_view text, std::u16string_view code, int line) {
    for (const Issue& i : analyzeAch(text).issues)
        if (i.code == code && i.line == line) return true;
    return false;
}

TEST(AutoFixAndEngine, BrokenSampleKeepsOnlyWhatRepairCannotMend) {
    const std::filesystem::path path = QUILLMERE_SOURCE_DIR "/src/samples/broken-payroll.ach";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::u16string text = decodeUtf8Lenient(readFile(path), true);
    EXPECT_GE(mendedFindings(text).size(), 3u);
    const std::u16string fixed = autoFixAch(text).text;
    EXPECT_EQ(mendedFindings(fixed), std::vector<std::string>{});
    EXPECT_TRUE(reports(fixed, u"ROUTING_CHECK_DIGIT", 4));
    EXPECT_TRUE(reports(fixed, u"PRENOTE_AMOUNT", 7));
}

// Files whose structure the repair cannot mend are left out: without a File
// Control the appended padding stands before none; a batch without its control
// and an addenda record with no entry before it are counted differently by the
// engine (every batch; addenda of entries only) than by the recalculation.
// So are files with an ADV batch, whose controls the repair keeps as they stand.
bool structurallyBroken(std::u16string_view text) {
    for (const Issue& i : analyzeAch(text).issues)
        if (i.code == u"NO_FILE_CONTROL" || i.code == u"MISSING_BATCH_CONTROL" || i.code == u"ADDENDA_ORPHAN")
            return true;
    return false;
}

TEST(AutoFixAndEngine, CorpusFilesKeepNoMendedFinding) {
    const std::filesystem::path dir = QUILLMERE_CORPUS_DIR;
    if (!std::filesystem::is_directory(dir)) {
        if (fixture::corpusRequired()) FAIL() << "no corpus at " << dir;
        GTEST_SKIP() << "no corpus at " << dir;
    }
    int checked = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
        if (!item.is_regular_file() || item.path().extension() != ".ach") continue;
        const FixResult fix = autoFixAch(decodeUtf8Lenient(readFile(item.path()), true));
        const std::u16string& fixed = fix.text;
        if (structurallyBroken(fixed) || keptControls(fix)) continue;
        EXPECT_EQ(mendedFindings(fixed), std::vector<std::string>{}) << item.path();
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

}  // namespace

namespace {

std::u16string iatFixture() {
    return decodeUtf8Lenient(readFile(QUILLMERE_SOURCE_DIR "/tests/fixtures/iat-credits.ach"), true);
}

}  // namespace

// An IAT entry's columns 40-74 hold the foreign receiver's account, which the
// upper-casing leaves as written (as it leaves every account), also when the
// batch's SEC code is written in lower case and upper-cased in the same
// repair; the engine raises no lower-case warning for it either.
TEST(AutoFix, IatAccountsKeepTheirCase) {
    const std::u16string iat = iatFixture();
    std::vector<std::u16string> lowerSec = lines(iat);
    lowerSec[1].replace(50, 3, u"iat");
    std::vector<std::u16string> lowerText = lines(iat);
    lowerText[1].replace(53, 10, u"tradepaymt");
    const std::vector<Case> cases = {
        {"the fixture", join(lines(iat)), {}},
        {"its SEC code in lower case", join(lowerSec), {fillMessage(m::UPPERCASED, {{u"records", u"1"}})}},
        {"its entry description in lower case", join(lowerText), {fillMessage(m::UPPERCASED, {{u"records", u"1"}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixResult r = autoFixAch(c.input);
        EXPECT_EQ(r.fixes, c.fixes);
        EXPECT_EQ(r.text, join(lines(iat)));
        EXPECT_EQ(col(lines(r.text)[2], 40, 61), u"gb29nwbk60161331926819");
        expectSettled(c.input, r);
    }
    for (const Issue& i : analyzeAch(iat).issues) EXPECT_NE(i.code, u"LOWERCASE");
}
