/*
 * Runs the ACH analyser over small files built record by record and checks what it finds, how it
 * orders the findings and which model and totals it returns. Tests start from a valid ten-record
 * file or from single records, edit them by one-based column and join them into one text. Findings
 * are mostly compared as strings such as CODE@4, the code and its line, with no suffix when a
 * finding has no line. Later tests send the same text down several routes, as bytes, as UTF-16 and
 * as raw file bytes, and compare digests of the results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine_fixture.hpp"
#include "result_digest.hpp"

using namespace quillmere;
using namespace fixture;
using Codes = std::vector<std::string>;

TEST(AnalyzeWalk, EmptyTextsGiveOneErrorAndNoModel) {
    // The second text holds only line breaks, in both styles. It must count as empty too, not as
    // three blank records with a LINE_LENGTH finding each.
    for (const char16_t* text : {u"", u"\r\n\n\r\n"}) {
        const AnalysisResult r = analyzeAch(text);
        EXPECT_EQ(found(r), Codes{"EMPTY"});
        EXPECT_EQ(message(r, u"EMPTY"), "The file is empty.");
        EXPECT_EQ(r.summary.status, AnalysisStatus::Fail);
        EXPECT_EQ(r.summary.errors, 1);
        // None of these counts can be negative, so a sum of 0 proves that each one is 0.
        EXPECT_EQ(r.summary.entryCount + r.summary.batchCount + r.lineCount + r.paddingLines, 0);
        EXPECT_FALSE(r.fileHeader || r.fileControl || r.computed);
    }
}

TEST(AnalyzeWalk, CleanFilePassesWithItsModelAndSummary) {
    const AnalysisResult r = analyze(cleanFile());
    EXPECT_EQ(found(r), Codes{});
    EXPECT_EQ(r.summary.status, AnalysisStatus::Pass);
    EXPECT_EQ(statusName(r.summary.status), u"pass");
    EXPECT_EQ(r.lineCount, 10);
    EXPECT_EQ(r.paddingLines, 4);
    EXPECT_EQ(r.lineEnding, LineEnding::LF);
    ASSERT_TRUE(r.fileHeader && r.fileControl && r.computed);
    EXPECT_EQ(r.fileHeader->line, 1);
    // raw keeps the full column width, here ten characters with a leading blank, while value drops
    // the blanks around the content. The name below likewise stays 23 wide in raw.
    EXPECT_EQ(r.fileHeader->raw(u"immediateDestination"), u" 021000021");
    EXPECT_EQ(r.fileHeader->value(u"immediateDestination"), u"021000021");
    EXPECT_EQ(r.fileHeader->value(u"immediateDestinationName"), u"JPMORGAN CHASE");
    EXPECT_EQ(r.fileHeader->raw(u"immediateDestinationName").size(), 23u);
    // Asking a record for a field its layout lacks is allowed: has answers false and raw gives an
    // empty text instead of failing.
    EXPECT_FALSE(r.fileHeader->has(u"amount"));
    EXPECT_EQ(r.fileHeader->raw(u"amount"), u"");
    ASSERT_EQ(r.batches.size(), 1u);
    const ParsedBatch& b = r.batches[0];
    EXPECT_EQ(b.line, 2);
    EXPECT_EQ(r.header(b).value(u"secCode"), u"PPD");
    EXPECT_EQ(r.effectiveDate(b), (CalendarDate{2026, 12, 1}));
    ASSERT_TRUE(r.control(b) && r.totals(b));
    EXPECT_EQ(r.control(b)->line, 5);
    ASSERT_EQ(r.entriesOf(b).size(), 2u);
    const ParsedEntry& e = r.entriesOf(b)[1];
    EXPECT_EQ(r.record(e).line, 4);
    EXPECT_EQ(r.routing(e), u"111000614");
    // The routing number is the full nine digits, check digit included; the entry hash below uses
    // only the first eight.
    EXPECT_EQ(e.amountCents(), 198320);
    ASSERT_NE(e.tx(), nullptr);
    EXPECT_EQ(e.tx()->label, u"Checking credit");
    EXPECT_EQ(r.record(e).value(u"receiverName"), u"BRIAN MILLER");
    // Six records and four padding lines make ten, which is exactly one block.
    EXPECT_EQ(r.computed->blockCount, 1);
    // The hash adds the first eight digits of each routing number: 02100002 + 11100061 = 13200063.
    EXPECT_EQ(r.computed->entryHash, 13200063);
    const AnalysisSummary& s = r.summary;
    EXPECT_EQ(s.batchCount, 1);
    EXPECT_EQ(s.entryCount, 2);
    EXPECT_EQ(s.creditCount, 2);
    EXPECT_EQ(s.debitCount, 0);
    EXPECT_EQ(s.totalCreditCents, 443395);
    EXPECT_EQ(s.netCents, 443395);
}

TEST(AnalyzeWalk, ResultOwnsItsTextAcrossMovesAndCopies) {
    // Short texts sit inside the string object; the result must still keep its views valid.
    AnalysisResult moved;
    {
        // r dies at the end of this block, so anything in moved that still pointed into r's own
        // string object would dangle. Three characters are short enough for common libraries to
        // store them inside that object.
        AnalysisResult r = analyzeAch(std::u16string(u"5\n6"));
        moved = std::move(r);
    }
    const AnalysisResult copy = moved;
    ASSERT_EQ(copy.lines.size(), 2u);
    EXPECT_EQ(copy.lineText(0), u"5");
    ASSERT_EQ(copy.batches.size(), 1u);
    // The entry was written as the single character 6, yet its text reads 94 wide. The blanks that
    // fill it must also survive the move and the copy.
    EXPECT_EQ(copy.record(copy.entriesOf(copy.batches[0])[0]).text(), u"6" + std::u16string(93, u' '));
    std::u16string owned = join(cleanFile());
    // This call is handed the string itself, so owned must not be read afterwards.
    const AnalysisResult big = analyzeAchOwned(std::move(owned), kToday);
    EXPECT_EQ(big.summary.status, AnalysisStatus::Pass);
}

TEST(AnalyzeWalk, ShortRecordsReadBlankFilled) {
    const AnalysisResult r = analyzeAch(std::u16string(u"5B\n5A\n5B\n5\n5A"));
    // A batch header opens a new batch even when the one before has no control, so five headers in
    // a row give five batches.
    ASSERT_EQ(r.batches.size(), 5u);
    const char16_t* written[] = {u"5B", u"5A", u"5B", u"5", u"5A"};
    // Offsets of each record's first character in the whole text. A two-character record and its
    // line feed take 3, so the starts run 0, 3, 6, 9; the lone 5 takes only 2, which puts the last
    // at 11.
    const uint32_t origins[] = {0, 3, 6, 9, 11};
    for (size_t i = 0; i < 5; ++i) {
        const std::u16string own(written[i]);
        const ParsedRecord h = r.header(r.batches[i]);
        EXPECT_EQ(h.text(), own + std::u16string(94 - own.size(), u' ')) << i;
        // written keeps the length found in the file, before the blanks were added, so the two can
        // still be told apart.
        EXPECT_EQ(h.written, own.size()) << i;
        EXPECT_EQ(h.origin, origins[i]) << i;
    }
}

TEST(AnalyzeWalk, LengthAndCharacterChecks) {
    std::vector<std::string> f = cleanFile();
    f[2].pop_back();                       // 93 units
    f[3] += "X";                           // 95 units, parsed from its first 94
    f[1] = put(f[1], 5, "\t");             // tab at position 5
    // This is the first padding line: 94 nines and five blanks put the control character at
    // position 100, beyond the part of the record that gets parsed.
    f[6] += std::string(5, ' ') + "\x01";  // control character at position 100
    f.insert(f.begin() + 3, "");           // an empty record between the entries
    const AnalysisResult r = analyze(f);
    EXPECT_EQ(codesOn(r, 2), (Codes{"BAD_CHAR"}));
    EXPECT_EQ(message(r, u"BAD_CHAR"),
              "Invalid character (code 9, tab) at position 5. Only printable ASCII is allowed.");
    EXPECT_EQ(codesOn(r, 3), (Codes{"LINE_LENGTH", "TRACE_FORMAT"}));
    EXPECT_EQ(message(r, u"LINE_LENGTH"),
              "Record is 93 characters long; every record must be exactly 94. Trailing spaces may have been stripped "
              "by a text editor or spreadsheet.");
    // An empty record is read as 94 blanks, so its record type is a blank, and that is what the
    // UNKNOWN_RECORD message quotes.
    EXPECT_EQ(codesOn(r, 4), (Codes{"LINE_LENGTH", "UNKNOWN_RECORD"}));
    EXPECT_EQ(message(r, u"UNKNOWN_RECORD"), "Unknown record type \" \". Records must start with 1, 5, 6, 7, 8 or 9.");
    EXPECT_EQ(codesOn(r, 5), (Codes{"LINE_LENGTH"}));
    EXPECT_EQ(codesOn(r, 8), (Codes{"LINE_LENGTH", "BAD_CHAR"}));  // after the File Control: counted as padding
    std::vector<std::string> messages;
    // Four findings share the code LINE_LENGTH, so the messages are gathered and searched by their
    // full text. The exact match also shows that the hint about stripped trailing spaces is absent
    // at 0, 95 and 100 characters.
    for (const Issue& i : r.issues) messages.push_back(utf8(i.message));
    for (const char* expected : {"Record is 0 characters long; every record must be exactly 94.",
                                 "Record is 95 characters long; every record must be exactly 94.",
                                 "Record is 100 characters long; every record must be exactly 94.",
                                 "Invalid character (code 1) at position 100. Only printable ASCII is allowed."}) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end()) << expected;
    }
    // The overlong padding line still counts as padding, although its length and its control
    // character were reported.
    EXPECT_EQ(r.paddingLines, 4);
    // The line index keeps the length as written, 93, while the parsed text of a record is brought
    // to 94 from either side, as the 95-character entry shows next.
    EXPECT_EQ(r.lines.length(2), 93u);
    EXPECT_EQ(r.record(r.entries[1]).text().size(), 94u);
    EXPECT_EQ(r.entries[1].amountCents(), 198320);
}

TEST(AnalyzeWalk, BadCharactersFromDecodingAreReportedByCode) {
    std::vector<std::string> f = cleanFile();
    // The bad byte becomes one replacement character, so the columns after it do not shift and the
    // position stays 60. Its code is reported in decimal: 0xFFFD is 65533.
    f[2] = put(f[2], 60, "\xC3");  // a lone lead byte decodes to U+FFFD
    std::string bytes;
    for (const std::string& r : f) bytes += r + "\n";
    const AnalysisResult r = analyzeAch(decodeUtf8Lenient(bytes, true), kToday);
    EXPECT_EQ(message(r, u"BAD_CHAR"),
              "Invalid character (code 65533) at position 60. Only printable ASCII is allowed.");
}

TEST(AnalyzeWalk, StructuralFindings) {
    const std::string fh = fileHeader(), bh = batchHeader(), pad9 = padding();
    const std::string e1 = entry("22", "021000021", "1", "0000000100", "021000020000001");
    // The same entry as e1 but with its addenda indicator set to 1, which promises an addenda
    // record right after it.
    const std::string e1Ind = entry("22", "021000021", "1", "0000000100", "021000020000001", "1");
    const std::string bc = batchControl("220", "000001", "0002100002", "000000000000", "000000000100");
    const std::string fc = fileControl("000001", "000001", "00000001", "0002100002", "000000000000", "000000000100");
    const std::string a1 = addenda05("NOTE", "0001", "0000001");
    // One file and the findings expected from it. The codes are listed in the order of the sorted
    // result, so those without a line come before those with one.
    struct Case {
        const char* name;
        std::vector<std::string> records;
        Codes structural;  // findings of these codes only, in order
    };
    const Case cases[] = {
        {"two batch headers", {fh, bh, e1, bh, fc}, {"MISSING_BATCH_CONTROL@4", "MISSING_BATCH_CONTROL@5"}},
        {"file control right after an entry", {fh, bh, e1, fc}, {"MISSING_BATCH_CONTROL@4"}},
        {"batch still open at the end", {fh, bh, e1}, {"NO_FILE_CONTROL", "MISSING_BATCH_CONTROL@2"}},
        {"orphans outside a batch",
         {fh, e1, a1, bc, fc},
         {"ENTRY_OUTSIDE_BATCH@2", "ADDENDA_ORPHAN@3", "CONTROL_OUTSIDE_BATCH@4"}},
        {"addenda right after a batch header", {fh, bh, a1, e1, bc, fc}, {"ADDENDA_ORPHAN@3"}},
        {"duplicate file header", {fh, fh, bh, e1, bc, fc}, {"DUP_FILE_HEADER@2"}},
        {"no file header at all", {bh, e1, bc, fc}, {"NO_FILE_HEADER", "NO_FILE_HEADER@1"}},
        {"file header late", {bh, e1, bc, fh, fc}, {"NO_FILE_HEADER@1"}},
        {"records after the file control",
         {fh, bh, e1, bc, fc, fh, bh, e1, pad9},
         {"AFTER_FILE_CONTROL@6", "AFTER_FILE_CONTROL@7", "AFTER_FILE_CONTROL@8"}},
        {"padding between entry and addenda",
         {fh, bh, e1Ind, pad9, a1, bc, fc},
         {"ADDENDA_MISSING@3", "PADDING_BEFORE_CONTROL@4"}},
        {"indicator 1 followed by the control", {fh, bh, e1Ind, bc, fc}, {"ADDENDA_MISSING@3"}},
        {"indicator 1 on the last record", {fh, bh, e1Ind}, {"NO_FILE_CONTROL", "MISSING_BATCH_CONTROL@2"}},
        {"unknown record", {fh, bh, "X" + e1.substr(1), e1, bc, fc}, {"UNKNOWN_RECORD@3"}},
    };
    // The made-up files also raise findings about totals and blocking. Only these codes are
    // compared, so a row need not list the others.
    const Codes structural = {"MISSING_BATCH_CONTROL",  "NO_FILE_CONTROL",       "ENTRY_OUTSIDE_BATCH",
                              "ADDENDA_ORPHAN",         "CONTROL_OUTSIDE_BATCH", "DUP_FILE_HEADER",
                              "NO_FILE_HEADER",         "AFTER_FILE_CONTROL",    "ADDENDA_MISSING",
                              "PADDING_BEFORE_CONTROL", "UNKNOWN_RECORD"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalysisResult r = analyze(c.records);
        Codes got;
        // A finding without a line has no @ in it; find then returns npos and substr keeps the
        // whole string, so such codes are matched too.
        for (const std::string& f : found(r)) {
            if (std::find(structural.begin(), structural.end(), f.substr(0, f.find('@'))) != structural.end())
                got.push_back(f);
        }
        EXPECT_EQ(got, c.structural);
    }
}

TEST(AnalyzeWalk, StructuralMessagesAndModel) {
    const std::string e1 = entry("22", "021000021", "1", "0000000100", "021000020000001", "1");
    const std::string fc = fileControl("000002", "000001", "00000001", "0002100002", "000000000000", "000000000100");
    const std::string a1 = addenda05("NOTE", "0001", "0000001");
    // The lines are 1 file header, 2 batch header, 3 entry promising an addenda, 4 padding, 5 the
    // addenda, 6 second batch header, 7 file control, 8 stray file header, 9 padding.
    const AnalysisResult r = analyze({fileHeader(), batchHeader(), e1, padding(), a1,
                                      batchHeader("220", "PPD", "0000002"), fc, fileHeader(), padding()});
    EXPECT_EQ(message(r, u"MISSING_BATCH_CONTROL"),
              "Batch starting on line 2 has no Batch Control record before the next Batch Header.");
    // Neither batch has a control, so the File Control's figures are compared with zero.
    EXPECT_EQ(codesOn(r, 7), (Codes{"MISSING_BATCH_CONTROL", "FC_COUNT", "FC_HASH", "FC_CREDIT", "NOT_BLOCKED"}));
    // MISSING_BATCH_CONTROL occurs twice here, and looking it up by code gave the one for the
    // first batch. The second is found by its line, where it is the first finding.
    const auto onSeven = std::find_if(r.issues.begin(), r.issues.end(), [](const Issue& i) { return i.line == 7; });
    EXPECT_EQ(utf8(onSeven->message), "Batch starting on line 6 has no Batch Control record.");
    EXPECT_EQ(message(r, u"PADDING_BEFORE_CONTROL"), "Padding line (all 9s) appears before the File Control record.");
    EXPECT_EQ(message(r, u"AFTER_FILE_CONTROL"),
              "Unexpected record after the File Control record (only 9-filled padding lines may follow).");
    // Columns are one-based and include both ends, so a field one character wide has start and end
    // 79.
    const Issue& missing = issue(r, u"ADDENDA_MISSING");
    EXPECT_EQ(utf8(missing.message), "Addenda Record Indicator is 1 but no addenda record follows this entry.");
    EXPECT_EQ(missing.start, 79);
    EXPECT_EQ(missing.end, 79);
    EXPECT_EQ(missing.field, u"Addenda Record Indicator");
    EXPECT_EQ(r.paddingLines, 2);
    EXPECT_EQ(r.lineCount, 9);
    ASSERT_EQ(r.batches.size(), 2u);
    EXPECT_FALSE(r.control(r.batches[0]) || r.totals(r.batches[0]));
    ASSERT_EQ(r.entriesOf(r.batches[0])[0].addendaCount, 1u);  // the addenda still joins its entry
    EXPECT_EQ(r.addenda(r.entriesOf(r.batches[0])[0], 0).value(u"paymentRelatedInfo"), u"NOTE");
    // The summary counts the entries and addenda that were read, so it sees them even in a batch
    // without a control. The computed figures below leave that batch's records out.
    EXPECT_EQ(r.summary.entryCount, 1);
    EXPECT_EQ(r.summary.addendaCount, 1);
    EXPECT_EQ(r.summary.totalCreditCents, 100);
    // The model keeps the file control where it stood, even though more records follow it.
    EXPECT_EQ(r.fileControl->line, 7);
    EXPECT_EQ(r.computed->batchCount, 2);
    EXPECT_EQ(r.computed->entryAddendaCount, 0);  // no batch has a control
}

TEST(AnalyzeWalk, FirstRecordNotAHeaderMessages) {
    const AnalysisResult r = analyze({batchHeader()});
    ASSERT_EQ(found(r), (Codes{"NO_FILE_HEADER", "NO_FILE_CONTROL", "NO_FILE_HEADER@1", "MISSING_BATCH_CONTROL@1"}));
    EXPECT_EQ(utf8(r.issues[0].message), "No File Header (record type 1) found.");
    EXPECT_FALSE(r.issues[0].line.has_value());
    EXPECT_EQ(utf8(r.issues[1].message), "No File Control (record type 9) found.");
    EXPECT_EQ(utf8(r.issues[2].message), "The first record must be a File Header (record type 1).");
    EXPECT_EQ(r.issues[2].line, 1);
}

TEST(AnalyzeWalk, BatchOrder) {
    auto run = [](std::vector<std::string> numbers) {
        std::vector<std::string> f{fileHeader()};
        for (const std::string& n : numbers) {
            f.push_back(batchHeader("220", "PPD", n));
            f.push_back(batchControl("220", "000000", "0000000000", "000000000000", "000000000000", n));
        }
        return analyze(f);
    };
    const AnalysisResult r = run({"0000001", "0000003", "0000002", "0000004"});
    EXPECT_EQ(codesOn(r, 6), (Codes{"EMPTY_BATCH", "BATCH_ORDER"}));
    const Issue& order = issue(r, u"BATCH_ORDER");
    EXPECT_EQ(utf8(order.message),
              "Batch number 0000002 is not greater than the previous batch number; batch numbers should ascend.");
    EXPECT_EQ(order.start, 88);
    EXPECT_EQ(order.end, 94);
    EXPECT_EQ(order.field, u"Batch Number");
    const auto count = [](const AnalysisResult& a) {
        return std::count_if(a.issues.begin(), a.issues.end(), [](const Issue& i) { return i.code == u"BATCH_ORDER"; });
    };
    // An equal number is reported as well, since each must be greater than the one before. A first
    // number of zero is no finding by itself.
    EXPECT_EQ(count(run({"0000001", "0000001"})), 1);
    EXPECT_EQ(count(run({"0000000", "0000001"})), 0);
    EXPECT_EQ(count(run({"0000005", "00000X1", "0000006"})), 0);  // a number that is not all digits is passed over
}

TEST(AnalyzeWalk, PossibleDuplicatesSpanBatches) {
    // Routing, account and transaction code are fixed, so entries differ only in amount and trace
    // number.
    const auto e = [](const std::string& amount, const std::string& trace) {
        return entry("22", "021000021", "5551234", amount, trace);
    };
    const std::string bc = batchControl("220", "000000", "0000000000", "000000000000", "000000000000");
    const AnalysisResult r =
        analyze({fileHeader(), batchHeader(), e("0000000100", "021000020000001"), e("0000000100", "021000020000002"),
                 bc, batchHeader("220", "PPD", "0000002"), e("0000000100", "021000020000003"),
                 e("0000000000", "021000020000004"), e("0000000000", "021000020000005")});
    Codes dups;
    for (const Issue& i : r.issues) {
        if (i.code == u"POSSIBLE_DUPLICATE") dups.push_back(utf8(i.message) + "@" + std::to_string(*i.line));
    }
    EXPECT_EQ(dups, (Codes{"Possible duplicate payment: same routing, account, amount and transaction code on lines "
                           "3, 4, 7.@4"}));
}

TEST(AnalyzeWalk, SummaryCountsByCodeAndAmount) {
    const std::string bc = batchControl("200", "000000", "0000000000", "000000000000", "000000000000");
    const AnalysisResult r = analyze({fileHeader(), batchHeader("200"),
                                      entry("23", "021000021", "1", "0000000100", "021000020000001"),  // prenote, $1
                                      entry("27", "021000021", "2", "0000000500", "021000020000002"),  // debit
                                      entry("21", "021000021", "3", "0000000700", "021000020000003"),  // return credit
                                      entry("99", "021000021", "4", "0000000900", "021000020000004"),  // unlisted
                                      entry("22", "021000021", "5", "00000001.0", "021000020000005"),  // bad amount
                                      entry("28", "021000021", "6", "00000000 0", "021000020000006"),  // prenote, bad
                                      bc});
    // Six entries are counted, including the unlisted code and the unreadable amounts. Credits
    // come to 100 + 700 = 800, so the prenote's dollar is part of the total; 800 less the debit of
    // 500 leaves 300. Of the two prenotes only the one with a readable amount is counted.
    const AnalysisSummary& s = r.summary;
    EXPECT_EQ(s.entryCount, 6);
    EXPECT_EQ(s.creditCount, 2);
    EXPECT_EQ(s.debitCount, 1);
    EXPECT_EQ(s.prenotes, 1);
    EXPECT_EQ(s.totalCreditCents, 800);
    EXPECT_EQ(s.totalDebitCents, 500);
    EXPECT_EQ(s.netCents, 300);
    EXPECT_EQ(codesOn(r, 3), (Codes{"PRENOTE_AMOUNT"}));
    // An unlisted transaction code gives a null tx, so callers must test it before use.
    EXPECT_FALSE(r.entriesOf(r.batches[0])[3].tx());
    // An amount with a character that is not a digit has no value at all, which keeps it distinct
    // from an amount of zero.
    EXPECT_FALSE(r.entriesOf(r.batches[0])[4].amountCents().has_value());
    // Each finding has exactly one of the three severities, so the three counts add up to the
    // list's size.
    EXPECT_EQ(s.errors + s.warnings + s.infos, static_cast<int64_t>(r.issues.size()));
}

TEST(AnalyzeWalk, IssuesSortBySeverityThenLineKeepingRaiseOrder) {
    std::vector<std::string> f = cleanFile();
    f[4] = put(f[4], 45, "9999999999");       // BC_COMPANY_ID on line 5 (error)
    f[1] = put(f[1], 76, "123");              // SETTLEMENT_DATE_SET on line 2 (info)
    f[0] = put(f[0], 2, "02");                // PRIORITY_CODE on line 1 (warning)
    f.pop_back();                             // 9 records: NOT_BLOCKED on line 6 (warning)
    f.push_back(fileHeader().substr(0, 50));  // AFTER_FILE_CONTROL and LINE_LENGTH on line 10
    const AnalysisResult r = analyze(f);
    EXPECT_EQ(found(r), (Codes{"BC_COMPANY_ID@5", "LINE_LENGTH@10", "AFTER_FILE_CONTROL@10", "PRIORITY_CODE@1",
                               "SETTLEMENT_DATE_SET@2"}));
    EXPECT_EQ(r.summary.status, AnalysisStatus::Fail);
}

TEST(AnalyzeWalk, NoLineBreaksAndNotesKeepThePass) {
    // Ten records run together as 940 characters. Without line breaks the text is cut every 94
    // characters, so the line count is still 10.
    std::string text;
    for (const std::string& rec : cleanFile()) text += rec;
    const AnalysisResult r = analyzeAch(widen(text), kToday);
    EXPECT_EQ(r.lineEnding, LineEnding::None);
    EXPECT_EQ(r.lineCount, 10);
    EXPECT_EQ(found(r), Codes{"NO_LINE_BREAKS"});
    // An info finding leaves the status at Pass; it only shows in the infos count.
    EXPECT_EQ(r.summary.status, AnalysisStatus::Pass);
    EXPECT_EQ(r.summary.infos, 1);
}

TEST(AnalyzeWalk, CtxLayoutOnlyForExactUpperCaseSec) {
    const std::string e = entry("22", "021000021", "1", "0000000100", "021000020000001");
    // Lower-case ctx must fall back to the ordinary entry layout, which has no numberOfAddenda
    // field.
    for (const auto& [sec, ctx] : {std::pair<std::string, bool>{"CTX", true}, {"ctx", false}}) {
        const AnalysisResult r = analyze({fileHeader(), batchHeader("220", sec), e});
        const ParsedRecord rec = r.record(r.entriesOf(r.batches[0])[0]);
        EXPECT_EQ(rec.has(u"numberOfAddenda"), ctx) << sec;
        // Layouts are shared constants, so comparing their addresses shows which one the record
        // was parsed with.
        EXPECT_EQ(rec.layout, ctx ? &ENTRY_DETAIL_CTX : &ENTRY_DETAIL);
    }
}

// The text held as bytes (ASCII) and held as UTF-16 give the same analysis:
// every finding with its columns and message, the batches, entries and summary.
TEST(AnalyzeRoads, BytesAndUtf16GiveOneResult) {
    const auto edited = [](std::vector<std::pair<size_t, std::pair<int, std::string>>> edits) {
        std::vector<std::string> f = cleanFile();
        for (const auto& [record, at] : edits) f[record] = put(f[record], at.first, at.second);
        return f;
    };
    std::vector<std::string> shortRecords = cleanFile();
    shortRecords[2].resize(60);
    shortRecords[3].resize(39);
    shortRecords.insert(shortRecords.begin() + 4, {"", "5", "7"});
    const std::string ctxEntry = put(entry("22", "021000021", "1", "0000000100", "021000020000001", "1"), 55, "0002");
    const std::vector<std::string> ctx = {fileHeader(),
                                          batchHeader("220", "CTX"),
                                          ctxEntry,
                                          addenda05("ONE", "0001", "0000001"),
                                          padding(),
                                          addenda05("two", "0002", "0000001"),
                                          "X",
                                          addenda05("THREE", "0003", "0000002"),
                                          batchControl("220", "000004", "0002100002", "000000000000", "000000000100")};
    const auto same = [](const std::string& trace) { return entry("22", "021000021", "5551234", "0000000100", trace); };
    // The third entry repeats even the trace number of the first. The last two carry the same
    // account with a blank after or before it, so both roads must treat such blanks alike.
    const std::vector<std::string> duplicates = {fileHeader(),
                                                 batchHeader(),
                                                 same("021000020000001"),
                                                 same("021000020000002"),
                                                 same("021000020000001"),
                                                 entry("22", "021000021", "5551234 ", "0000000100", "021000020000004"),
                                                 entry("22", "021000021", " 5551234", "0000000100", "021000020000005")};
    // The name's literal is split before EZ because E is a hex digit and would otherwise be read
    // as part of the escape before it.
    const struct {
        const char* name;
        std::u16string text;
        const char* shows;  // a line of the digest that shows the case does what it is for
    } cases[] = {
        {"valid", join(cleanFile()), "summary pass"},
        {"valid, CR LF", join(cleanFile(), "\r\n"), "ending CRLF"},
        {"broken",
         join(edited({{0, {2, "02"}},
                      {1, {5, "\t"}},
                      {1, {55, "payroll"}},
                      {2, {12, "9"}},
                      {3, {80, "02100002000000X"}},
                      {4, {21, "1"}},
                      {5, {40, "000000000001"}}})),
         "LOWERCASE warning @2 54-63"},
        {"short records", join(shortRecords), "LINE_LENGTH error @4"},
        {"CTX with addenda", join(ctx), "  addenda 8"},
        {"duplicates", join(duplicates), "POSSIBLE_DUPLICATE warning @4"},
        {"a name that is not ASCII",
         join(edited({{2,
                       {55,
                        "JOS\xC9 N\xDA\xD1"
                        "EZ"}}})),
         "BAD_CHAR error @3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalysisResult bytes = analyzeAch(c.text, kToday);
        // Forces UTF-16 storage even for pure ASCII text, which the call above would hold as
        // bytes. Without it both results would come from the same code path.
        const AnalysisResult units = analyzeAch(c.text, kToday, TextRoad::Utf16);
        EXPECT_FALSE(units.text->isAscii());
        EXPECT_EQ(digest::of(bytes), digest::of(units));
        // Equal digests alone would also pass if both roads missed the finding, so one line
        // typical of the case must be present.
        EXPECT_NE(digest::of(bytes).find(c.shows), std::string::npos) << digest::of(bytes);
    }
    EXPECT_TRUE(analyzeAch(join(cleanFile()), kToday).text->isAscii());
}

// A file's bytes analysed where they are (the ASCII check made by the split)
// give what the text fromFileBytes holds gives: held as bytes exactly when
// all ASCII, else decoded, whichever record holds the first byte from 0x80 on.
TEST(AnalyzeRoads, FileBytesGiveWhatTheirHeldTextGives) {
    // Ends each record with eol, the last one included; an empty eol gives the text without line
    // breaks.
    const auto text = [](const std::vector<std::string>& records, const std::string& eol = "\n") {
        std::string out;
        for (const std::string& r : records) out += r + eol;
        return out;
    };
    // The accented letter takes two bytes but one character, so columns counted in bytes and in
    // decoded text differ from there on.
    std::vector<std::string> accented = cleanFile();
    accented[3] = put(accented[3], 55, "JOS\xC3\x89");
    // The tab comes first, so a bad character has already been met as ASCII when the byte 0xFF
    // later in the record shows the text must be decoded.
    std::vector<std::string> controlThenHigh = cleanFile();
    controlThenHigh[2] = put(put(controlThenHigh[2], 50, "\t"), 60, "\xFF");
    std::vector<std::string> lastHigh = cleanFile();
    lastHigh.back() = put(lastHigh.back(), 94, "\xC3\x89");
    const std::string unbroken = text(controlThenHigh, "");
    // ascii is the expected storage. A tab is still ASCII, so the CR LF case swaps only 0xFF for
    // X. The UTF-16 bytes contain zeros, hence the explicit length of 8, and the literal is split
    // so that the digits do not join the escapes before them.
    const struct {
        const char* name;
        std::string bytes;
        bool ascii;
    } cases[] = {
        {"valid", text(cleanFile()), true},
        {"valid, CR LF, a tab",
         text(controlThenHigh, "\r\n").replace(text(controlThenHigh, "\r\n").find('\xFF'), 1, 1, 'X'), true},
        {"empty", "", true},
        {"UTF-8 name", text(accented, "\r\n"), false},
        {"a tab then a malformed byte in one record", text(controlThenHigh), false},
        {"the same without line breaks", unbroken, false},
        {"a byte from 0x80 on in the last record", text(lastHigh) + "\n\n", false},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + text(cleanFile()), false},
        {"UTF-16 byte-order mark",
         std::string("\xFF\xFE"
                     "1\0"
                     "0\0\n\0",
                     8),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh buffer for each route, since each call is given a buffer of its own to
        // take over.
        const auto bytesOf = [&] { return TextBytes(c.bytes.begin(), c.bytes.end()); };
        const AnalysisResult held = analyzeAchText(AchText::fromFileBytes(bytesOf()), kToday);
        const AnalysisResult direct = analyzeFileBytes(bytesOf(), kToday);
        EXPECT_EQ(direct.text->isAscii(), c.ascii);
        EXPECT_EQ(held.text->isAscii(), c.ascii);
        EXPECT_EQ(digest::of(direct), digest::of(held));
        // The attempt may come back without a result, so that is asserted before it is
        // dereferenced.
        const AnalysisAttempt attempt = tryAnalyzeFileBytes(bytesOf(), kToday);
        ASSERT_TRUE(attempt.result);
        EXPECT_EQ(digest::of(*attempt.result), digest::of(held));
    }
}

TEST(AnalyzeToday, LocalCalendarDateFollowsTheTimeZone) {
    // The value is copied at once because setenv may invalidate the pointer getenv returned.
    // Afterwards old only tells whether TZ was set at all.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // EST5 is five hours behind UTC, so 03:00 on 2 December is still 22:00 on 1 December there.
    // tzset makes the C library take up the changed variable.
    setenv("TZ", "EST5", 1);
    tzset();
    const int64_t moment = 1796180400;  // 2026-12-02 03:00 UTC
    EXPECT_EQ(localCalendarDate(moment), (CalendarDate{2026, 12, 1}));
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(localCalendarDate(moment), (CalendarDate{2026, 12, 2}));
    // The variable belongs to the whole process, so later tests would see the change. A TZ that
    // was not set is removed again, because an empty value is not the same as none.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
