#include <gtest/gtest.h>

#include <cmath>

#include "../src/tools/fix_messages.hpp"
#include "../src/model/messages.hpp"
#include "edit_checks.hpp"
#include "quillmere/edits.hpp"

using namespace quillmere;
using namespace edit_checks;
namespace msg = quillmere::edit_messages;

namespace {

// The clean sample with line `line` (1-based) replaced.
std::u16string withLine(int line, std::u16string_view record) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs[static_cast<size_t>(line - 1)] = std::u16string(record);
    return joinCrLf(recs);
}

std::u16string lineOf(std::u16string_view text, int line) { return records(text)[static_cast<size_t>(line - 1)]; }

// A failed edit gives its message and the input text exactly.
void expectRefused(std::u16string_view input, const EditResult& r, const std::u16string& message) {
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(*r.error, message);
    EXPECT_EQ(r.text, input);
}

struct Columns {
    int first;
    int last;
    std::u16string expected;
};

TEST(UpdateAchEntry, WritesEachMemberOrRefusesWithItsMessage) {
    struct Case {
        const char* what;
        int line;
        EntryPatch patch;
        std::u16string error;         // empty when the edit succeeds
        std::vector<Columns> expect;  // columns of the edited line afterwards
    };
    const std::vector<Case> cases = {
        {"routing with dashes", 3, {.routing = u"021-000-021"}, u"", {{4, 12, u"021000021"}}},
        {"routing of five digits",
         3,
         {.routing = u"12345"},
         fillMessage(msg::ROUTING_CHECK_DIGIT, {{u"routing", u"12345"}}),
         {}},
        {"routing with a wrong check digit",
         3,
         {.routing = u"021000022"},
         fillMessage(msg::ROUTING_CHECK_DIGIT, {{u"routing", u"021000022"}}),
         {}},
        {"unknown code",
         3,
         {.transactionCode = u"99"},
         fillMessage(msg::INVALID_TRANSACTION_CODE, {{u"code", u"99"}}),
         {}},
        {"empty code", 3, {.transactionCode = u""}, fillMessage(msg::INVALID_TRANSACTION_CODE, {{u"code", u""}}), {}},
        {"code and amount",
         3,
         {.transactionCode = u"27", .amountCents = 1234.5},
         u"",
         {{2, 3, u"27"}, {30, 39, u"0000001235"}}},
        {"account trimmed", 3, {.account = u"  98765  "}, u"", {{13, 29, u"98765            "}}},
        {"account blank", 3, {.account = u"   "}, std::u16string(msg::ACCOUNT_BLANK), {}},
        {"account of 18 characters",
         3,
         {.account = u"123456789012345678"},
         fillMessage(msg::ACCOUNT_TOO_LONG, {{u"account", u"123456789012345678"}}),
         {}},
        {"negative amount", 3, {.amountCents = -1}, std::u16string(msg::AMOUNT_NEGATIVE), {}},
        {"amount not a number", 3, {.amountCents = NAN}, std::u16string(msg::AMOUNT_NEGATIVE), {}},
        {"largest amount", 3, {.amountCents = 9999999999.0}, u"", {{30, 39, u"9999999999"}}},
        {"amount past ten digits", 3, {.amountCents = 10000000000.0}, std::u16string(msg::AMOUNT_TOO_LARGE), {}},
        {"blank name", 3, {.receiverName = u""}, u"", {{55, 76, std::u16string(22, u' ')}}},
        {"name and id upper-cased, cut",
         3,
         {.receiverName = u"stra\u00DFe and a very long name", .identificationNumber = u"emp-000000000012345"},
         u"",
         {{55, 76, u"STRASSE AND A VERY LON"}, {40, 54, u"EMP-00000000001"}, {77, 94, u"  0021000020000001"}}},
        {"first failing check wins",
         3,
         {.transactionCode = u"99", .routing = u"1"},
         fillMessage(msg::INVALID_TRANSACTION_CODE, {{u"code", u"99"}}),
         {}},
        {"a Batch Header", 2, {.receiverName = u"X"}, std::u16string(msg::NOT_ENTRY_DETAIL), {}},
        {"line 0", 0, {}, std::u16string(msg::NOT_ENTRY_DETAIL), {}},
        {"past the last line", 21, {}, std::u16string(msg::NOT_ENTRY_DETAIL), {}},
    };
    const std::u16string input = cleanSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditResult r = updateAchEntry(input, c.line, c.patch);
        if (!c.error.empty()) {
            expectRefused(input, r, c.error);
            continue;
        }
        ASSERT_FALSE(r.error.has_value()) << encodeUtf8(*r.error);
        expectWellFormed(r.text);
        const std::u16string edited = lineOf(r.text, c.line);
        for (const Columns& k : c.expect) EXPECT_EQ(cols(edited, k.first, k.last), k.expected);
    }
}

TEST(UpdateAchEntry, AnEmptyPatchStillNormalisesAndRecalculates) {
    std::u16string input = cleanSample();  // LF line ends, controls right
    std::vector<std::u16string> recs = records(input);
    recs[7].replace(20, 12, u"000000000001");  // a wrong Batch Control total debit
    input.clear();
    for (const auto& r : recs) input += r + u"\n";
    const EditResult r = updateAchEntry(input, 3, {});
    ASSERT_FALSE(r.error.has_value());
    expectWellFormed(r.text);
    EXPECT_EQ(lineOf(r.text, 3), recs[2]);
    EXPECT_EQ(cols(lineOf(r.text, 8), 21, 32), u"000000000000");
}

TEST(UpdateAchEntry, CtxNameGoesToItsOwnColumns) {
    std::u16string header = lineOf(cleanSample(), 9);
    header.replace(50, 3, u"CTX");
    std::u16string entry = lineOf(cleanSample(), 10);
    entry.replace(54, 4, u"0001");  // the CTX entry's addenda count
    std::vector<std::u16string> recs = records(cleanSample());
    recs[8] = header;
    recs[9] = entry;
    const EditResult r = updateAchEntry(joinCrLf(recs), 10, {.receiverName = u"globex supply company"});
    ASSERT_FALSE(r.error.has_value());
    const std::u16string edited = lineOf(r.text, 10);
    EXPECT_EQ(cols(edited, 55, 58), u"0001");
    EXPECT_EQ(cols(edited, 59, 74), u"GLOBEX SUPPLY CO");
    EXPECT_EQ(cols(edited, 75, 76), u"  ");
}

TEST(AddAchEntry, BuildsTheEntryBeforeTheBatchControl) {
    const EntryPatch entry{.transactionCode = u"22",
                           .routing = u"021000021",
                           .account = u" 55-12 ",
                           .amountCents = 1000,
                           .receiverName = u"  new payee ",
                           .identificationNumber = u"id 9"};
    const EditResult r = addAchEntry(cleanSample(), entry);
    ASSERT_FALSE(r.error.has_value());
    expectWellFormed(r.text);
    const std::u16string added = lineOf(r.text, 8);  // the batch's control moved to line 9
    EXPECT_EQ(added,
              u"622021000021"
              u"55-12            "
              u"0000001000"
              u"ID 9           "
              u"NEW PAYEE             "
              u"  0"
              u"02100002"
              u"0000008");
    EXPECT_EQ(lineOf(r.text, 9)[0], u'8');
    EXPECT_EQ(cols(lineOf(r.text, 9), 5, 10), u"000006");
}

TEST(AddAchEntry, TracePrefixSequenceAndRefusals) {
    const EntryPatch good{
        .transactionCode = u"27", .routing = u"021000021", .account = u"1", .amountCents = 5, .receiverName = u"A"};
    struct Case {
        const char* what;
        int line;  // 0: the sample as it is
        std::u16string record;
        EntryPatch entry;
        int64_t batch;
        std::u16string error;
        std::u16string trace;  // of the added entry, at `addedLine`
        int addedLine;
    };
    std::u16string blankOdfi = lineOf(cleanSample(), 2);
    blankOdfi.replace(79, 8, u"        ");
    std::u16string otherOdfi = lineOf(cleanSample(), 9);
    otherOdfi.replace(79, 8, u"12345678");
    std::u16string highSequence = lineOf(cleanSample(), 12);
    highSequence.replace(87, 7, u"9999999");
    std::u16string noControl = lineOf(cleanSample(), 8);
    noControl[0] = u'X';  // batch 1 loses its Batch Control
    const std::vector<Case> cases = {
        {"highest sequence in another batch", 0, u"", good, 1, u"", u"021000020000008", 8},
        {"blank originating DFI", 2, blankOdfi, good, 1, u"", u"021000020000008", 8},
        {"second batch's own DFI", 9, otherOdfi, good, 2, u"", u"123456780000008", 13},
        {"no sequence left", 12, highSequence, good, 1, std::u16string(msg::NO_TRACE_LEFT), u"", 0},
        {"no Batch Control", 8, noControl, good, 1, std::u16string(msg::NO_BATCH), u"", 0},
        {"no such batch", 0, u"", good, 3, std::u16string(msg::NO_BATCH), u"", 0},
        {"blank name",
         0,
         u"",
         {.transactionCode = u"22", .routing = u"021000021", .account = u"1", .amountCents = 1, .receiverName = u"   "},
         1,
         std::u16string(msg::NAME_BLANK),
         u"",
         0},
        {"name missing",
         0,
         u"",
         {.transactionCode = u"22", .routing = u"021000021", .account = u"1", .amountCents = 1},
         1,
         std::u16string(msg::NAME_BLANK),
         u"",
         0},
        {"amount missing",
         0,
         u"",
         {.transactionCode = u"22", .routing = u"021000021", .account = u"1"},
         1,
         std::u16string(msg::AMOUNT_NEGATIVE),
         u"",
         0},
        {"account blank after folding",
         0,
         u"",
         {.transactionCode = u"22", .routing = u"021000021", .account = u"  ", .amountCents = 1, .receiverName = u"A"},
         1,
         std::u16string(msg::ACCOUNT_BLANK),
         u"",
         0},
        {"code checked first",
         0,
         u"",
         {.transactionCode = u"2", .receiverName = u""},
         1,
         fillMessage(msg::INVALID_TRANSACTION_CODE, {{u"code", u"2"}}),
         u"",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string input = c.line ? withLine(c.line, c.record) : cleanSample();
        const EditResult r = addAchEntry(input, c.entry, c.batch);
        if (!c.error.empty()) {
            expectRefused(input, r, c.error);
            continue;
        }
        ASSERT_FALSE(r.error.has_value()) << encodeUtf8(*r.error);
        EXPECT_EQ(cols(lineOf(r.text, c.addedLine), 80, 94), c.trace);
        EXPECT_EQ(controlFindings(r.text), std::vector<std::u16string>{});
    }
}

TEST(AddAchEntry, CtxEntryCarriesNoAddendaAndItsNameColumns) {
    std::u16string header = lineOf(cleanSample(), 9);
    header.replace(50, 3, u"CTX");
    const EditResult r = addAchEntry(withLine(9, header),
                                     {.transactionCode = u"22",
                                      .routing = u"021000021",
                                      .account = u"1",
                                      .amountCents = 1,
                                      .receiverName = u"a receiving company name"},
                                     2);
    ASSERT_FALSE(r.error.has_value());
    const std::u16string added = lineOf(r.text, 13);
    EXPECT_EQ(cols(added, 55, 58), u"0000");
    EXPECT_EQ(cols(added, 59, 74), u"A RECEIVING COMP");
    EXPECT_EQ(cols(added, 75, 79), u"    0");
}

TEST(UpdateAchRawLine, PatchesColumnsAndTheRecalculationWins) {
    struct Case {
        const char* what;
        int line;
        std::vector<FieldPatch> patches;
        std::vector<Columns> expect;  // on `line` unless `at` is given
        int at;
    };
    const std::vector<Case> cases = {
        {"right-aligned zero fill", 3, {{30, 39, u"1234", u'0', Align::Right}}, {{30, 39, u"0000001234"}}, 0},
        {"left-aligned blank fill", 3, {{55, 59, u"AB", std::nullopt, Align::Left}}, {{55, 59, u"AB   "}}, 0},
        {"right keeps the last units", 3, {{30, 32, u"98765", u'0', Align::Right}}, {{30, 32, u"765"}}, 0},
        {"folded to ASCII", 3, {{55, 60, u"JOS\u00C9", std::nullopt, Align::Left}}, {{55, 60, u"JOSE  "}}, 0},
        {"later patch wins", 3, {{55, 58, u"AAAA"}, {57, 58, u"BB"}}, {{55, 58, u"AABB"}}, 0},
        {"start 0 and end 95 skipped",
         3,
         {{0, 3, u"XXX"}, {90, 95, u"XXXXXX"}, {5, 4, u"X"}},
         {{1, 3, u"622"}, {90, 94, u"00001"}},
         0},
        {"control total replaced by the recalculation",
         8,
         {{21, 32, u"1", u'0', Align::Right}},
         {{21, 32, u"000000000000"}},
         0},
        {"header batch number carried to its control",
         2,
         {{88, 94, u"42", u'0', Align::Right}},
         {{88, 94, u"0000042"}},
         8},
    };
    const std::u16string input = cleanSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditResult r = updateAchRawLine(input, c.line, c.patches);
        ASSERT_FALSE(r.error.has_value());
        expectWellFormed(r.text);
        const std::u16string edited = lineOf(r.text, c.at ? c.at : c.line);
        for (const Columns& k : c.expect) EXPECT_EQ(cols(edited, k.first, k.last), k.expected);
    }
    expectRefused(input, updateAchRawLine(input, 21, {}), fillMessage(msg::LINE_MISSING, {{u"lineNumber", u"21"}}));
    EXPECT_EQ(fillMessage(msg::LINE_MISSING, {{u"lineNumber", u"21"}}), u"Line 21 does not exist.");
}

// A patch of exactly an Amount field's columns takes digits (cents, as the
// field holds them) or a dollar amount converted exactly, zero-filled to the
// field's width however the caller aligns and fills it; anything else, or an
// amount too wide for the field, refuses the edit and writes nothing.
TEST(UpdateAchRawLine, TypedAmountsAreDigitsOrDollars) {
    struct Case {
        std::u16string typed;
        std::u16string written;  // columns 30-39 of line 3; empty when refused
        std::u16string_view error = {};
    };
    const std::vector<Case> cases = {
        {u"900", u"0000000900"},
        {u"0000090000", u"0000090000"},
        {u" 900 ", u"0000000900"},
        {u"00000000000900", u"0000000900"},
        {u"0", u"0000000000"},
        {u"900.00", u"0000090000"},
        {u"$900", u"0000090000"},
        {u"900.5", u"0000090050"},
        {u"$1,250.00", u"0000125000"},
        {u"99999999.99", u"9999999999"},
        {u"900.5x", u"", msg::AMOUNT_TYPED},
        {u"", u"", msg::AMOUNT_TYPED},
        {u"1e3", u"", msg::AMOUNT_TYPED},
        {u"9.5", u"0000000950"},
        {u"$", u"", msg::AMOUNT_TYPED},
        {u"900.001", u"", msg::AMOUNT_TYPED},
        {u"12,50", u"", msg::AMOUNT_TYPED},
        {u"-5", u"", msg::AMOUNT_TYPED},
        {u"12.345", u"", msg::AMOUNT_TYPED},
        {u"0x10", u"", msg::AMOUNT_TYPED},
        {u"12345678901", u"", msg::AMOUNT_TOO_WIDE},
        {u"$100,000,000.00", u"", msg::AMOUNT_TOO_WIDE},
    };
    const std::u16string input = cleanSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.typed));
        for (const FieldPatch& patch : {FieldPatch{30, 39, c.typed, u'0', Align::Right}, FieldPatch{30, 39, c.typed}}) {
            const EditResult r = updateAchRawLine(input, 3, {patch});
            if (c.error.empty()) {
                ASSERT_FALSE(r.error.has_value()) << encodeUtf8(*r.error);
                EXPECT_EQ(cols(lineOf(r.text, 3), 30, 39), c.written);
            } else {
                const std::u16string message = c.error == msg::AMOUNT_TOO_WIDE
                                                   ? fillMessage(c.error, {{u"value", c.typed}, {u"width", u"10"}})
                                                   : fillMessage(c.error, {{u"value", c.typed}});
                expectRefused(input, r, message);
            }
        }
    }
    EXPECT_EQ(fillMessage(msg::AMOUNT_TYPED, {{u"value", u"900.5x"}}),
              u"Amount \"900.5x\" must be digits (cents) or a dollar amount such as 900.00.");
    // A Batch Control's totals (12 digits) are amounts too; a refused patch
    // refuses the edit with the line's other patches.
    expectRefused(input, updateAchRawLine(input, 8, {{21, 32, u"900.5x", u'0', Align::Right}}),
                  fillMessage(msg::AMOUNT_TYPED, {{u"value", u"900.5x"}}));
    expectRefused(input, updateAchRawLine(input, 3, {{55, 60, u"NEW"}, {30, 39, u"1.2.3"}}),
                  fillMessage(msg::AMOUNT_TYPED, {{u"value", u"1.2.3"}}));
    // Columns that are not exactly an Amount field are written as typed.
    EXPECT_EQ(cols(lineOf(updateAchRawLine(input, 3, {{30, 35, u"9.5", u'0', Align::Right}}).text, 3), 30, 35),
              u"0009.5");
}

// The IAT fixture (tests/fixtures/iat-credits.ach): its entries hold the
// foreign account in columns 40-74, a layout that the entry editor, the record
// detail's field edits and the check-digit fix (updateAchRawLine) do not
// write: they refuse, whatever the patch. The batch's other records, and the
// deletion of an entry with its addenda, go as in any batch.
TEST(EditFrame, EntriesOfAnIatBatchAreRefused) {
    const std::u16string iat = readText(QUILLMERE_SOURCE_DIR "/tests/fixtures/iat-credits.ach");
    ASSERT_EQ(records(iat).size(), 20u);
    std::vector<std::u16string> lower = records(iat);
    lower[1].replace(50, 3, u"iat");
    const std::u16string refusal(msg::IAT_ENTRY);
    EntryPatch entry{
        .transactionCode = u"22", .routing = u"021000021", .account = u"1", .amountCents = 100, .receiverName = u"NEW"};
    for (const std::u16string& text : {iat, joinCrLf(lower)}) {
        expectRefused(text, updateAchEntry(text, 3, {.receiverName = u"JANE"}), refusal);
        expectRefused(text, updateAchEntry(text, 11, {}), refusal);
        expectRefused(text, updateAchRawLine(text, 3, {{55, 76, u"JANE"}}), refusal);
        expectRefused(text, updateAchRawLine(text, 11, {{12, 12, u"1", u'0', Align::Right}}), refusal);
        expectRefused(text, addAchEntry(text, entry, 1), refusal);
    }
    const EditResult header = updateAchRawLine(iat, 2, {{54, 63, u"INVOICES"}});
    ASSERT_FALSE(header.error.has_value());
    EXPECT_EQ(cols(lineOf(header.text, 2), 54, 63), u"INVOICES  ");
    const EditResult addenda = updateAchRawLine(iat, 4, {{47, 81, u"OLIVIA SMITH"}});
    ASSERT_FALSE(addenda.error.has_value());
    const EditResult deleted = deleteAchEntry(iat, 3);
    EXPECT_EQ(records(deleted.text).size(), 20u);  // eight records gone, the padding rebuilt
    EXPECT_EQ(cols(lineOf(deleted.text, 3), 40, 74), u"GB82WEST12345698765432             ");
    EXPECT_EQ(cols(lineOf(deleted.text, 11), 1, 10), u"8220000008");
}

TEST(DeleteAchEntry, RemovesTheEntryAndItsAddenda) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs.insert(recs.begin() + 11, u"705SECOND" + std::u16string(74, u' ') + u"00020000006");
    const std::u16string twoAddenda = joinCrLf(recs);
    const EditResult r = deleteAchEntry(twoAddenda, 10);
    EXPECT_FALSE(r.error.has_value());
    expectWellFormed(r.text);
    const auto after = records(r.text);
    EXPECT_EQ(after[9], recs[12]);  // the offset entry moved up by three
    EXPECT_EQ(cols(after[10], 1, 10), u"8200000001");

    const std::u16string lf = cleanSample();
    for (int line : {0, 2, 11, 21}) EXPECT_EQ(deleteAchEntry(lf, line).text, lf) << line;

    // The last entry of a batch goes; the batch keeps its header and control.
    const EditResult last = deleteAchEntry(deleteAchEntry(cleanSample(), 12).text, 10);
    expectWellFormed(last.text);
    EXPECT_EQ(cols(lineOf(last.text, 10), 1, 10), u"8200000000");
}

// The Batch Controls and File Control of a text, in order.
std::vector<std::u16string> controlsOf(std::u16string_view text) {
    std::vector<std::u16string> out;
    for (const auto& r : records(text))
        if (r[0] == u'8' || isFileControlRecord(r)) out.push_back(r);
    return out;
}

// A text that holds an ADV batch (its SEC code in any case) keeps its controls
// as they stand through every edit; the entries of the ADV batch are neither
// changed nor added to with the layout of other entries. Once no ADV batch is
// left, the controls are recalculated again.
TEST(EditFrame, AFileWithAnAdvBatchKeepsItsControls) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs[8].replace(50, 3, u"adv");  // the second batch, lines 9 to 13
    const std::u16string adv = joinCrLf(recs);
    const std::vector<std::u16string> kept = controlsOf(adv);
    const std::vector<std::u16string> note = {std::u16string(fix_messages::KEPT_ADV_CONTROLS)};
    EntryPatch entry{
        .transactionCode = u"22", .routing = u"021000021", .account = u"1", .amountCents = 100, .receiverName = u"NEW"};

    const EditResult changed = updateAchEntry(adv, 3, {.amountCents = 1});
    ASSERT_FALSE(changed.error.has_value());
    EXPECT_EQ(cols(lineOf(changed.text, 3), 30, 39), u"0000000001");
    const EditResult added = addAchEntry(adv, entry, 1);
    ASSERT_FALSE(added.error.has_value());
    EXPECT_EQ(records(added.text).size(), 20u);
    const EditResult header = updateAchRawLine(adv, 1, {{.start = 87, .end = 94, .value = u"REF"}});
    ASSERT_FALSE(header.error.has_value());
    const EditResult deleted = deleteAchEntry(adv, 10);
    EXPECT_EQ(records(deleted.text).size(), 20u);
    for (const EditResult* r : {&changed, &added, &header, &deleted}) {
        EXPECT_EQ(controlsOf(r->text), kept);
        EXPECT_EQ(r->warnings, note);
        EXPECT_EQ(records(r->text).size() % 10, 0u);
    }

    expectRefused(adv, updateAchEntry(adv, 10, {.amountCents = 1}), std::u16string(msg::ADV_ENTRY));
    expectRefused(adv, addAchEntry(adv, entry, 2), std::u16string(msg::ADV_ENTRY));
    expectRefused(adv, updateAchRawLine(adv, 10, {{55, 60, u"NEW"}}), std::u16string(msg::ADV_ENTRY));

    // A raw edit that makes a batch ADV keeps the controls; one that leaves none recalculates them.
    const EditResult toAdv = updateAchRawLine(changed.text, 2, {{.start = 51, .end = 53, .value = u"ADV"}});
    EXPECT_EQ(controlsOf(toAdv.text), kept);
    const EditResult plain = updateAchRawLine(toAdv.text, 2, {{.start = 51, .end = 53, .value = u"PPD"}});
    EXPECT_EQ(controlsOf(plain.text), kept);
    const EditResult none = updateAchRawLine(plain.text, 9, {{.start = 51, .end = 53, .value = u"CCD"}});
    EXPECT_TRUE(none.warnings.empty());
    expectWellFormed(none.text);
    EXPECT_NE(controlsOf(none.text), kept);
}

TEST(EditFrame, PaddingBeforeTheFileControlStaysAndNinesAfterItAreRebuilt) {
    std::vector<std::u16string> recs = records(cleanSample());
    recs.insert(recs.begin() + 8, std::u16string(94, u'9'));  // padding between the batches
    recs.resize(15);                                          // drop the block padding ...
    recs.push_back(u"999");                                   // ... a short run of nines after the File Control
    const EditResult r = updateAchEntry(joinCrLf(recs), 3, {});
    ASSERT_FALSE(r.error.has_value());
    const auto after = records(r.text);
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after[8], std::u16string(94, u'9'));
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& s) { return s[0] == u'9' && s[1] != u'9'; }), 1);
}

}  // namespace
