#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "result_digest.hpp"

using namespace quillmere;
using namespace fixture;
using Codes = std::vector<std::string>;

namespace {

struct Case {
    const char* name;
    std::string serviceClass;
    std::string sec;
    // Pairs of a 1-based column and the text written from there, applied in order. Text shorter
    // than the field leaves the field's remaining columns as they were.
    std::vector<std::pair<int, std::string>> edits;  // on the first entry (line 3)
    Codes codes;                                     // findings on line 3, in order
    std::string firstMessage;
};

AnalysisResult runCase(const Case& c) {
    std::vector<std::string> f = cleanFile();
    f[1] = batchHeader(c.serviceClass, c.sec);
    for (const auto& [col, text] : c.edits) f[2] = put(f[2], col, text);
    return analyze(f);
}

}  // namespace

// Some rows show how checks combine. The unlisted code 99 comes with a zero amount, yet raises one
// finding, because the zero-amount rule needs a known code. The clean entry is a credit, code 22,
// so a TEL batch of class 225 breaks both the service class rule and the TEL rule, while class 200
// leaves just the second.
TEST(ValidateEntry, RowsOfTheEntryTable) {
    // The expected check digit 4 comes from weighting 11100061 by 3, 7, 1 in turn: 3 + 7 + 1 + 18
    // + 7 = 36, and 4 more reaches a multiple of ten. The last row breaks several rules at once to
    // pin the reporting order, which is not column order: the account finding (column 13) comes
    // after the amount and indicator findings.
    const Case cases[] = {
        {"unlisted code",
         "220",
         "PPD",
         {{2, "99"}, {30, "0000000000"}, {79, "0"}},
         {"TRANSACTION_CODE"},
         "Transaction Code \"99\" is not valid."},
        {"debit in credits-only batch",
         "220",
         "PPD",
         {{2, "27"}},
         {"DEBIT_IN_CREDIT_BATCH"},
         "Debit entry (code 27) in a credits-only batch (service class 220)."},
        {"credit in TEL batch of class 225",
         "225",
         "TEL",
         {},
         {"CREDIT_IN_DEBIT_BATCH", "CREDIT_NOT_ALLOWED"},
         "Credit entry (code 22) in a debits-only batch (service class 225)."},
        {"credit in TEL batch",
         "200",
         "TEL",
         {},
         {"CREDIT_NOT_ALLOWED"},
         "TEL entries must be debits, but transaction code 22 is a credit."},
        {"return code",
         "220",
         "PPD",
         {{2, "21"}},
         {"RETURN_CODE"},
         "Transaction code 21 is a return/NOC code, which is normally created by a receiving bank, not an originator."},
        {"bad check digit",
         "220",
         "PPD",
         {{4, "111000615"}},
         {"ROUTING_CHECK_DIGIT"},
         "Routing number 111000615 fails the ABA check digit (expected 4). This entry will be rejected."},
        {"letter as check digit",
         "220",
         "PPD",
         {{4, "02100002X"}},
         {"RDFI_ID"},
         "Receiving routing number \"02100002X\" must be 9 digits."},
        {"account blank",
         "220",
         "PPD",
         {{13, std::string(17, ' ')}},
         {"ACCOUNT_BLANK"},
         "DFI Account Number is blank."},
        {"account unusual",
         "220",
         "PPD",
         {{13, "123/45           "}},
         {"ACCOUNT_CHARS"},
         "Account number contains unusual characters."},
        {"account right-aligned",
         "220",
         "PPD",
         {{13, "   12345         "}},
         {"ACCOUNT_ALIGN"},
         "Account number should be left-justified."},
        {"account lower case and hyphens", "220", "PPD", {{13, "ab-cd            "}}, {}, ""},
        {"amount with a point",
         "220",
         "PPD",
         {{30, "00002450.7"}},
         {"AMOUNT_FORMAT"},
         "Amount \"00002450.7\" must be 10 digits (cents, zero-padded, no decimal point)."},
        {"prenote with an amount",
         "220",
         "PPD",
         {{2, "23"}, {30, "0000000100"}},
         {"PRENOTE_AMOUNT"},
         "Transaction code 23 (Checking credit prenote) must have a zero amount."},
        {"live zero amount", "220", "PPD", {{30, "0000000000"}}, {"ZERO_AMOUNT"}, "Live entry has a $0.00 amount."},
        {"zero-dollar without addenda",
         "220",
         "PPD",
         {{2, "24"}, {30, "0000000000"}},
         {"ZERO_NEEDS_ADDENDA"},
         "Zero-dollar remittance entries must carry an addenda record."},
        {"receiver blank", "220", "PPD", {{55, std::string(22, ' ')}}, {"RECEIVER_NAME"}, "Receiver name is blank."},
        {"receiver blank in IAT", "220", "IAT", {{55, std::string(22, ' ')}}, {}, ""},
        {"indicator 2",
         "220",
         "PPD",
         {{79, "2"}},
         {"ADDENDA_INDICATOR"},
         "Addenda Record Indicator \"2\" must be 0 or 1."},
        {"trace with a letter",
         "220",
         "PPD",
         {{80, "02100002000000A"}},
         {"TRACE_FORMAT"},
         "Trace Number \"02100002000000A\" must be 15 digits."},
        {"trace of another ODFI",
         "220",
         "PPD",
         {{80, "021000030000001"}},
         {"TRACE_ODFI"},
         "Trace Number should start with the Originating DFI ID 02100002 (found 02100003)."},
        {"rows in table order",
         "220",
         "PPD",
         {{2, "23"}, {4, "111000615"}, {13, "  1"}, {30, "0000000001"}, {79, "1"}},
         {"ROUTING_CHECK_DIGIT", "PRENOTE_AMOUNT", "ADDENDA_MISSING", "ACCOUNT_ALIGN"},
         ""},
    };
    for (const Case& c : cases) {
        // Puts the row's name into a failure report, since the rows share the same assertion
        // lines.
        SCOPED_TRACE(c.name);
        const AnalysisResult r = runCase(c);
        // Compares the complete list, so an extra finding, a missing one or a changed order fails
        // the row.
        EXPECT_EQ(codesOn(r, 3), c.codes);
        if (!c.firstMessage.empty()) {
            const auto it = std::find_if(r.issues.begin(), r.issues.end(), [](const Issue& i) { return i.line == 3; });
            // Leaves the test when nothing is found, because the next line dereferences the
            // iterator. The rows after this one are then not run.
            ASSERT_NE(it, r.issues.end());
            EXPECT_EQ(utf8(it->message), c.firstMessage);
        }
    }
}

// The checks that read a field several units at a time (the last step
// overlapping the one before) must see a stray unit in every column.
TEST(ValidateEntry, AStrayUnitIsFoundInEveryColumnOfTheField) {
    // A run of columns, both ends included, with one character that is wrong there and the single
    // code it must raise.
    struct Span {
        int first, last;
        const char* unit;
        const char* code;
    };
    // The spans give 8 + 17 + 10 + 22 + 15 = 72 files. Column 12, the check digit, lies outside
    // the first span; the entry table puts a letter there instead.
    const Span spans[] = {
        {4, 11, "X", "RDFI_ID"},         // 8 digits
        {13, 29, "*", "ACCOUNT_CHARS"},  // 17 letters, digits, blanks or hyphens
        {30, 39, "X", "AMOUNT_FORMAT"},  // 10 digits
        {55, 76, "q", "LOWERCASE"},      // the receiver name, in the whole-record test
        {80, 94, "X", "TRACE_FORMAT"},   // 15 digits
    };
    for (const Span& s : spans) {
        for (int col = s.first; col <= s.last; ++col) {
            // Rebuilt for each column so that the record holds exactly one stray character. With
            // strays left over from earlier columns, a check that misses this column would still
            // raise the code and pass.
            std::vector<std::string> f = cleanFile();
            f[2] = put(f[2], col, s.unit);
            EXPECT_EQ(codesOn(analyze(f), 3), Codes{s.code}) << s.code << " at column " << col;
        }
    }
}

// A wrong check digit and a non-digit raise different codes under different labels, but both mark
// the full nine columns.
TEST(ValidateEntry, RoutingFindingsCoverColumnsFourToTwelve) {
    // The list takes its type from the element that names the tuple, and the plain braces are
    // converted to it, so at least one element must keep the type written out.
    for (const auto& [routing, code, label] : {std::tuple<std::string, std::u16string, std::u16string>{
                                                   "111000615", u"ROUTING_CHECK_DIGIT", u"Routing Number"},
                                               {"02100002X", u"RDFI_ID", u"Receiving DFI Identification"}}) {
        std::vector<std::string> f = cleanFile();
        f[2] = put(f[2], 4, routing);
        const AnalysisResult r = analyze(f);
        const Issue& i = issue(r, code);
        EXPECT_EQ(i.start, 4);
        EXPECT_EQ(i.end, 12);
        EXPECT_EQ(i.field, label);
        // The routing number reads back exactly as written, wrong digit or letter included.
        EXPECT_EQ(utf8(r.routing(r.entries[0])), routing);
    }
}

// Neither entry can be totalled, for different reasons. The first keeps its amount of 245075
// cents, but code 99 has no table row to say whether it is a credit; the second has no amount
// because of the blank inside the field. Total credit is therefore 0, yet both still count towards
// the entry and addenda count of 2.
TEST(ValidateEntry, UnlistedCodeAndBadAmountLeaveNoRowAndNoAmount) {
    std::vector<std::string> f = cleanFile();
    f[2] = put(f[2], 2, "99");
    f[3] = put(f[3], 30, "00001983 0");
    const AnalysisResult r = analyze(f);
    // A code outside the table gives a null row, so code that uses tx() must test it first.
    EXPECT_EQ(r.entriesOf(r.batches[0])[0].tx(), nullptr);
    EXPECT_EQ(r.entriesOf(r.batches[0])[0].amountCents(), 245075);
    EXPECT_FALSE(r.entriesOf(r.batches[0])[1].amountCents().has_value());
    EXPECT_EQ(r.totals(r.batches[0])->totalCredit, 0);
    EXPECT_EQ(r.totals(r.batches[0])->entryAddendaCount, 2);
}

TEST(ValidateEntry, TraceNumbersAreOrderedInTheBatchAndUniqueInTheFile) {
    int account = 0;
    // Gives each entry its own account number, so that entries with the same trace still differ as
    // payments. A braced list is evaluated left to right, so the five calls below get accounts 1
    // to 5 in file order.
    const auto e = [&account](const std::string& trace) {
        return entry("22", "021000021", std::to_string(++account), "0000000100", trace);
    };
    const std::string bc = batchControl("220", "000000", "0000000000", "000000000000", "000000000000");
    const AnalysisResult r =
        analyze({fileHeader(), batchHeader(), e("021000020000005"), e("021000020000005"), e("02100002000000A"),
                 e("021000020000001"), bc, batchHeader("220", "PPD", "0000002"), e("021000020000005")});
    // The outer parentheses stop the preprocessor from taking the comma between the codes as a
    // separator of macro arguments.
    EXPECT_EQ(codesOn(r, 4), (Codes{"TRACE_ORDER", "TRACE_DUPLICATE"}));
    EXPECT_EQ(message(r, u"TRACE_DUPLICATE"), "Duplicate trace number 021000020000005 (also on line 3).");
    EXPECT_EQ(codesOn(r, 5), (Codes{"TRACE_FORMAT"}));
    EXPECT_EQ(codesOn(r, 6), Codes{});  // no order check against a malformed trace
    EXPECT_EQ(codesOn(r, 9), (Codes{"TRACE_DUPLICATE"}));
    for (const Issue& i : r.issues) {
        if (i.code == u"TRACE_DUPLICATE") {
            EXPECT_NE(utf8(i.message).find("(also on line 3)"), std::string::npos);
        }
    }
}

TEST(ValidateEntry, NoTraceOdfiCheckWhenTheBatchOdfiIsMalformed) {
    std::vector<std::string> f = cleanFile();
    f[1] = put(f[1], 80, "0210000A");
    f[2] = put(f[2], 80, "999999990000001");
    const AnalysisResult r = analyze(f);
    EXPECT_EQ(codesOn(r, 2), Codes{"ODFI_ID"});
    EXPECT_EQ(codesOn(r, 3), Codes{});
}

// On the byte road most entries are taken by a quick test of their bytes and
// only the rest go through the full checks; the UTF-16 road checks every entry
// in full. Entries that break each check in turn, in batches of each kind,
// between clean entries that share one duplicate-payment key (some of the
// broken ones share it too once trimmed) must give the same findings, rows and
// totals on both roads.
TEST(ValidateEntry, EntriesTakenQuicklyAsBytesRaiseWhatTheFullChecksRaise) {
    using Edits = std::vector<std::pair<int, std::string>>;
    // Each element is the set of edits for one broken entry. Some come in pairs that differ by one
    // condition: code 23 with and without the zero amount a prenote needs, code 24 at zero with
    // and without the indicator for an addenda record. A new element adds twelve records to the
    // file, one clean and one broken in each of the six batches.
    const std::vector<Edits> breaks = {{{2, "99"}},
                                       {{2, "27"}},
                                       {{2, "21"}},
                                       {{2, "23"}},
                                       {{2, "24"}},
                                       {{2, "2 "}},
                                       {{2, "32"}},
                                       {{2, "42"}},
                                       {{2, "23"}, {30, "0000000000"}},
                                       {{2, "24"}, {30, "0000000000"}},
                                       {{2, "24"}, {30, "0000000000"}, {79, "1"}},
                                       {{2, "27"}, {30, "0000000000"}},
                                       {{4, "111000615"}},
                                       {{4, "02100002X"}},
                                       {{4, " 21000002"}},
                                       {{4, "0210000 2"}},
                                       {{12, " "}},
                                       {{13, std::string(17, ' ')}},
                                       {{13, "123/45"}},
                                       {{13, "   12345"}},
                                       {{13, "ab-cd"}},
                                       {{13, "5551234\t"}},
                                       {{13, "5551234\x7f"}},
                                       {{29, "\v"}},
                                       {{30, "00002450.7"}},
                                       {{30, "0000000000"}},
                                       {{30, " 000000100"}},
                                       {{40, "emp"}},
                                       {{54, "\t"}},
                                       {{55, std::string(22, ' ')}},
                                       {{55, "alice"}},
                                       {{55, "00a1"}},
                                       {{59, std::string(16, ' ')}},
                                       {{55, std::string(22, ' ')}, {77, "AB"}},
                                       {{55, std::string(22, ' ')}, {54, "X"}},
                                       {{59, std::string(16, ' ')}, {75, "AB"}, {58, "1"}},
                                       {{75, "x"}},
                                       {{77, "ab"}},
                                       {{77, "\t1"}},
                                       {{78, "~"}},
                                       {{79, "2"}},
                                       {{79, " "}},
                                       {{79, "1"}},
                                       {{80, "0210000X"}},
                                       {{80, "031000020000001"}},
                                       {{80, "021000020000000"}},
                                       {{94, "\t"}},
                                       {{94, "X"}}};
    // The clean entry the others are made from. Its trace is left empty because traced writes one
    // in before a record is used.
    const std::string key = entry("22", "021000021", "5551234", "0000000100", "");
    std::vector<std::string> f = {fileHeader()};
    int trace = 0;
    // Writes a new 15-digit trace at column 80: 02100002 and a seven-digit sequence, so the first
    // call gives 021000020000001. The count runs on across batches, with 96 calls in the inner
    // loop and 2 after it per batch, 588 in total. Clean entries therefore ascend within a batch
    // and stay unique in the file, and a trace finding comes from a break.
    const auto traced = [&trace](std::string record) {
        char digits[12];  // room for any int, though the sequence stays within seven digits
        std::snprintf(digits, sizeof digits, "%07d", ++trace);
        return put(record, 80, std::string("02100002") + digits);
    };
    // Covers a credits-only, a debits-only and several mixed batches. PPD stands both first and
    // last, and the last one loses its ODFI below.
    const std::vector<std::pair<std::string, std::string>> batches = {{"220", "PPD"}, {"225", "TEL"}, {"200", "TEL"},
                                                                      {"200", "CTX"}, {"200", "IAT"}, {"200", "PPD"}};
    for (const auto& [serviceClass, sec] : batches) {
        std::string header = batchHeader(serviceClass, sec);
        // Finds the last pair by address, because comparing the text "PPD" would match the first
        // pair too. This relies on sec referring into batches: if the loop bound copies, the
        // addresses would not match and no header would be changed.
        if (&sec == &batches.back().second) header = put(header, 80, "0210000A");  // no ODFI to match
        f.push_back(header);
        for (const Edits& edits : breaks) {
            f.push_back(traced(key));
            // The trace goes in before the edits. The other way round, it would overwrite the
            // edits at column 80 and beyond.
            std::string broken = traced(key);
            for (const auto& [col, text] : edits) broken = put(broken, col, text);
            f.push_back(broken);
        }
        // Eighty characters keep the indicator in column 79 and a single digit of the trace.
        f.push_back(traced(key).substr(0, 80));  // cut short
        f.push_back(traced(key) + "XYZ");        // longer than 94
        f.push_back(f[f.size() - 3]);            // the same trace again
        f.push_back(batchControl(serviceClass, "000000", "0000000000", "000000000000", "000000000000"));
    }
    const std::u16string text = join(f);
    const AnalysisResult bytes = analyzeAch(text, kToday);
    // Same text and same day, so the road is the one difference between the two runs.
    const AnalysisResult units = analyzeAch(text, kToday, TextRoad::Utf16);
    // The comparison tells something about the byte road only while the text is ASCII. A break
    // with a non-ASCII character added above would stop the test here.
    ASSERT_TRUE(bytes.text->isAscii());
    // Two results without findings would have equal digests as well, so this floor shows that the
    // breaks were noticed.
    EXPECT_GT(bytes.issues.size(), 300u);
    EXPECT_EQ(digest::of(bytes), digest::of(units));
}

// Addenda taken quickly from the bytes raise what the full checks raise: in
// batches of four kinds, after entries that do and do not announce addenda
// (and one cut short), addenda right and wrong in each part the checks read.
TEST(ValidateAddenda, AddendaTakenQuicklyAsBytesRaiseWhatTheFullChecksRaise) {
    using Addenda = std::vector<std::string>;
    // The runs after an entry whose sequence number (its trace's last 7 digits) is `seq`.
    const auto runs = [](const std::string& seq) {
        // The valid record that several runs alter: sequence 0001 and the entry's own last seven
        // digits.
        const std::string one = addenda05("ONE", "0001", seq);
        // Twelve runs, from a valid one to records with a wrong sequence, entry sequence, type or
        // length. The cut at 90 leaves three digits of the entry sequence number, which fills
        // columns 88 to 94.
        return std::vector<Addenda>{{one},
                                    {one, addenda05("TWO", "0002", seq)},
                                    {addenda05("ONE", "0002", seq)},
                                    {addenda05("ONE", " 001", seq)},
                                    {addenda05("ONE", "000A", seq)},
                                    {addenda05("ONE", "0001", "9999999")},
                                    {addenda05("ONE", "0001", seq.substr(0, 6) + " ")},
                                    {put(one, 2, "98")},
                                    {put(one, 2, "12")},
                                    {put(one, 2, "5 ")},
                                    {one.substr(0, 90)},
                                    {one + "Z"}};
    };
    std::vector<std::string> f = {fileHeader()};
    int batch = 0;
    int entries = 0;
    // Naming std::string converts the literals, so the comparison with "CTX" below compares text
    // and not pointers.
    for (const std::string sec : {"PPD", "TEL", "CTX", "IAT"}) {
        char number[8];
        std::snprintf(number, sizeof number, "%07d", ++batch);
        f.push_back(batchHeader("200", sec, number));
        // Each batch gets 2 indicators x 12 runs x 2 lengths = 48 entries, so 192 over the four
        // batches. The entry count is not reset, which keeps traces unique in the file.
        for (const std::string indicator : {"1", "0"}) {
            // Called with an empty sequence just to count the runs; substr(0, 6) accepts an empty
            // string, so this does not throw.
            for (size_t k = 0; k < runs("").size(); ++k) {
                for (const bool cut : {false, true}) {
                    char seq[12];  // room for any int, though the sequence stays within seven digits
                    std::snprintf(seq, sizeof seq, "%07d", ++entries);
                    std::string e =
                        entry("22", "021000021", "5551234", "0000000100", std::string("02100002") + seq, indicator);
                    if (sec == "CTX") e = put(e, 55, "0001");  // one addenda declared
                    // Ninety-two characters keep the indicator but drop the last two trace digits,
                    // so the addenda then follow an entry whose sequence number is incomplete.
                    f.push_back(cut ? e.substr(0, 92) : e);
                    // Must be a copy of the element: the vector returned by runs is destroyed at
                    // the end of this statement.
                    const Addenda run = runs(seq)[k];
                    f.insert(f.end(), run.begin(), run.end());
                }
            }
        }
        f.push_back(batchControl("200", "000000", "0000000000", "000000000000", "000000000000", number));
    }
    const std::u16string text = join(f);
    const AnalysisResult bytes = analyzeAch(text, kToday);
    const AnalysisResult units = analyzeAch(text, kToday, TextRoad::Utf16);
    ASSERT_TRUE(bytes.text->isAscii());
    EXPECT_EQ(digest::of(bytes), digest::of(units));
    const std::string found = digest::of(bytes);
    // Equal digests could also mean that neither road raised a thing, so these codes must be
    // present. The check relies on the digest spelling out finding codes as text.
    for (const char* code : {"ADDENDA_SEQUENCE", "ADDENDA_ENTRY_SEQ", "UNEXPECTED_ADDENDA", "TOO_MANY_ADDENDA",
                             "ADDENDA_TYPE", "CTX_ADDENDA_COUNT"}) {
        EXPECT_NE(found.find(code), std::string::npos) << code;
    }
}

namespace {

// One entry with its addenda records in a batch of the given SEC code; findings by line.
AnalysisResult withAddenda(const std::string& sec, const std::string& indicator, const std::string& declared,
                           const std::vector<std::string>& addenda) {
    std::string e = entry("22", "021000021", "1", "0000000100", "021000020000001", indicator);
    // CTX holds the number of addenda in columns 55 to 58 and the name after it, so "0002" gives
    // "0002ACME CO". With another SEC code, declared has no effect.
    if (sec == "CTX") e = put(e, 55, declared + "ACME CO");
    std::vector<std::string> f{fileHeader(), batchHeader("220", sec), e};
    f.insert(f.end(), addenda.begin(), addenda.end());
    return analyze(f);
}

}  // namespace

// PPD and CCD allow one addenda, CTX as many as the entry declares: with 0001 declared and three
// present, the second and the third are each flagged. The sequence " 001" passes as 1, but four
// blanks do not. In the last row the type 02 record takes up the one place, so the 05 after it is
// one too many.
TEST(ValidateAddenda, RowsOfTheAddendaTable) {
    const std::string first = addenda05("NOTE", "0001", "0000001");
    const std::string second = addenda05("NOTE", "0002", "0000001");
    const std::string third = addenda05("NOTE", "0003", "0000001");
    // Holds one code list for each addenda record, so {{}} stands for one addenda without
    // findings. The outer list must be as long as addenda, or the comparison fails.
    struct AddendaCase {
        const char* name;
        std::string sec;
        std::string indicator;
        std::string declared;
        std::vector<std::string> addenda;
        std::vector<Codes> codes;  // per addenda line
        std::string firstMessage;
    };
    const AddendaCase cases[] = {
        {"two in PPD",
         "PPD",
         "1",
         "",
         {first, second},
         {{}, {"TOO_MANY_ADDENDA"}},
         "PPD entries may carry only one addenda record."},
        {"two in CCD", "CCD", "1", "", {first, second}, {{}, {"TOO_MANY_ADDENDA"}}, ""},
        {"two in CTX declaring 2", "CTX", "1", "0002", {first, second}, {{}, {}}, ""},
        {"three in CTX declaring 1",
         "CTX",
         "1",
         "0001",
         {first, second, third},
         {{}, {"CTX_ADDENDA_COUNT"}, {"CTX_ADDENDA_COUNT"}},
         "CTX entry declares 1 addenda but more follow."},
        {"indicator 0",
         "PPD",
         "0",
         "",
         {first},
         {{"UNEXPECTED_ADDENDA"}},
         "Addenda record follows an entry whose Addenda Record Indicator is 0."},
        {"sequence blank",
         "PPD",
         "1",
         "",
         {addenda05("NOTE", "    ", "0000001")},
         {{"ADDENDA_SEQUENCE"}},
         "Addenda Sequence Number should be 0001 (found \"    \")."},
        {"sequence blank-001", "PPD", "1", "", {addenda05("NOTE", " 001", "0000001")}, {{}}, ""},
        {"entry sequence",
         "PPD",
         "1",
         "",
         {addenda05("NOTE", "0001", "0000002")},
         {{"ADDENDA_ENTRY_SEQ"}},
         "Entry Detail Sequence Number should be 0000001 (last 7 digits of the entry's trace number), found "
         "\"0000002\"."},
        {"type 12 in PPD",
         "PPD",
         "1",
         "",
         {"712" + std::string(91, ' ')},
         {{"ADDENDA_TYPE_SEC"}},
         "Addenda type 12 is only used with IAT entries."},
        {"type 12 in IAT", "IAT", "1", "", {"712" + std::string(91, ' ')}, {{}}, ""},
        {"type 02", "PPD", "1", "", {"702" + std::string(91, ' ')}, {{}}, ""},
        {"type 99", "PPD", "1", "", {"799R01" + std::string(88, ' ')}, {{}}, ""},
        {"type 07",
         "PPD",
         "1",
         "",
         {"707" + std::string(91, ' ')},
         {{"ADDENDA_TYPE"}},
         "Addenda Type Code \"07\" is not recognised."},
        {"other type before a 05",
         "PPD",
         "1",
         "",
         {"702" + std::string(91, ' '), second},
         {{}, {"TOO_MANY_ADDENDA"}},
         ""},
    };
    for (const AddendaCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalysisResult r = withAddenda(c.sec, c.indicator, c.declared, c.addenda);
        std::vector<Codes> got;
        for (size_t i = 0; i < c.addenda.size(); ++i) {
            Codes line = codesOn(r, static_cast<int>(4 + i));
            // Structural findings of the unfinished fixture file are not this table's concern.
            std::erase_if(line, [](const std::string& code) { return code == "MISSING_BATCH_CONTROL"; });
            got.push_back(line);
        }
        EXPECT_EQ(got, c.codes);
        if (!c.firstMessage.empty()) {
            // A finding may have no line; value_or(0) places it below 4, so it is passed over.
            const auto it =
                std::find_if(r.issues.begin(), r.issues.end(), [](const Issue& i) { return i.line.value_or(0) >= 4; });
            ASSERT_NE(it, r.issues.end());
            EXPECT_EQ(utf8(it->message), c.firstMessage);
        }
        // Flagged addenda still belong to their entry: three in a CTX entry that declares 1 give a
        // count of 3.
        EXPECT_EQ(r.entriesOf(r.batches[0])[0].addendaCount, c.addenda.size());
    }
}

TEST(ValidateAddenda, ReturnAddendaAreCutWithTheReturnLayout) {
    // The record is 21 + 58 + 15 = 94 characters: 799, the reason R01, the original trace in
    // columns 7 to 21 and the record's own trace in 80 to 94.
    const AnalysisResult r =
        withAddenda("PPD", "1", "", {"799R01021000020000001" + std::string(58, ' ') + "021000020000009"});
    const ParsedAddenda a = r.addenda(r.entriesOf(r.batches[0])[0], 0);
    // Compares addresses, so the addenda must point at the shared layout object itself; an equal
    // copy would fail.
    EXPECT_EQ(a.layout, &ADDENDA_RETURN);
    EXPECT_EQ(a.value(u"reasonCode"), u"R01");
    EXPECT_EQ(a.value(u"originalTraceNumber"), u"021000020000001");
    // A field name that belongs to the type 05 layout counts as absent here, although the same
    // columns hold text.
    EXPECT_FALSE(a.has(u"paymentRelatedInfo"));
}
