#include <gtest/gtest.h>

#include "engine_fixture.hpp"

using namespace quillmere;
using namespace fixture;
using Codes = std::vector<std::string>;

namespace {

AnalysisResult oneBatch(const std::vector<std::string>& entries, const std::string& control,
                        const std::string& sec = "PPD") {
    std::vector<std::string> f{fileHeader(), batchHeader("200", sec)};
    f.insert(f.end(), entries.begin(), entries.end());
    f.push_back(control);
    return analyze(f);
}

// The trace has 15 digits, and substr(8) takes its last seven, so entries with different sequence
// numbers differ in that field too. A trace of fewer than eight characters would make substr
// throw.
std::string credit(const std::string& routing, const std::string& trace, const std::string& amount = "0000000100") {
    return entry("22", routing, trace.substr(8), amount, trace);
}

}  // namespace

TEST(BatchTotals, HashSumsEightDigitPrefixesModuloTenDigits) {
    const AnalysisResult r = oneBatch({credit("021000021", "021000020000001"), credit("111000614", "021000020000002"),
                                       credit("321070780", "021000020000003"), credit("071000013", "021000020000004"),
                                       credit("121000358", "021000020000005")},
                                      batchControl("200", "000005", "0064507177", "000000000000", "000000000500"));
    EXPECT_EQ(codesOn(r, 8), Codes{});
    EXPECT_EQ(r.totals(r.batches[0])->entryHash, 64507177);

    std::vector<std::string> many;
    for (int i = 1; i <= 101; ++i) {
        std::string trace = std::to_string(i);
        trace = "02100002" + std::string(7 - trace.size(), '0') + trace;
        many.push_back(entry("22", "999999990", trace.substr(8), "0000000001", trace));
    }
    const AnalysisResult big =
        oneBatch(many, batchControl("200", "000101", "0099999899", "000000000000", "000000000101"));
    EXPECT_EQ(big.totals(big.batches[0])->entryHash, 99999899);
    EXPECT_EQ(codesOn(big, 104), Codes{});
}

// The count, the hash and the money each have their own rule for leaving a record out, so one
// flawed field does not drop the entry from the other totals. The control is all zeros because
// only the computed totals are read here.
TEST(BatchTotals, WhatCountsWhere) {
    const AnalysisResult r = oneBatch(
        {entry("22", "02100A021", "1", "0000000100", "021000020000001"),  // letter in 4-11: no hash
         entry("99", "021000021", "2", "0000000200", "021000020000002"),  // unlisted: no money
         entry("22", "021000021", "3", "000000030.", "021000020000003"),  // bad amount: no money
         entry("28", "021000021", "4", "0000000400", "021000020000004"),  // debit prenote with an amount
         entry("22", "021000021", "5", "0000000500", "021000020000005", "1"), addenda05("X", "0001", "0000005")},
        batchControl("200", "000000", "0000000000", "000000000000", "000000000000"));
    const BatchTotals& t = *r.totals(r.batches[0]);
    // Five entries and one addenda; the entries with a bad routing, code or amount still count.
    EXPECT_EQ(t.entryAddendaCount, 6);
    EXPECT_EQ(t.entryCount, 5);
    // Only the entry with the letter is left out. The unlisted code 99 and the unreadable amount
    // still add their routing prefix.
    EXPECT_EQ(t.entryHash, 4 * 2100002);
    // The debit is the 400 of the prenote, counted although a prenote should carry no amount. The
    // credit is 100 + 500, so the entry left out of the hash still adds its money.
    EXPECT_EQ(t.totalDebit, 400);
    EXPECT_EQ(t.totalCredit, 600);
}

TEST(BatchControl, RowsOfTheBatchControlTable) {
    const std::string e = credit("021000021", "021000020000001");
    struct Case {
        const char* name;
        std::string control;
        Codes codes;
        std::vector<std::string> messages;
    };
    // Agrees with the single entry in every field, so each row below that changes one field
    // through put must yield just the finding for that field.
    const std::string bc = batchControl("200", "000001", "0002100002", "000000000000", "000000000100");
    // A field that is not all digits gets the format finding in place of the comparison, as the
    // hash with a blank shows. The last row breaks several fields at once to fix the order of the
    // findings, which follows the columns; its credit is left right, so no BC_CREDIT appears.
    const Case cases[] = {
        {"matching", bc, {}, {}},
        {"service class",
         put(bc, 2, "220"),
         {"BC_SERVICE_CLASS"},
         {"Batch Control service class 220 does not match the Batch Header (200)."}},
        {"count", put(bc, 5, "000004"), {"BC_COUNT"}, {"Entry/Addenda Count is 4 but the records add up to 1."}},
        {"hash with a blank",
         put(bc, 11, "00021 0002"),
         {"BC_HASH_FORMAT"},
         {"Entry Hash \"00021 0002\" must be numeric and zero-padded."}},
        {"money",
         put(bc, 21, "000012345678"),
         {"BC_DEBIT"},
         {"Total Debit is $123,456.78 but the records add up to $0.00."}},
        {"credit sign",
         put(bc, 33, "-00000000100"),
         {"BC_CREDIT_FORMAT"},
         {"Total Credit \"-00000000100\" must be numeric and zero-padded."}},
        {"company id",
         put(bc, 45, "999999999 "),
         {"BC_COMPANY_ID"},
         {"Batch Control Company Identification \"999999999\" does not match the Batch Header (\"1234567890\")."}},
        {"odfi",
         put(bc, 80, "02100003"),
         {"BC_ODFI"},
         {"Batch Control Originating DFI does not match the Batch Header."}},
        {"batch number",
         put(bc, 88, "0000009"),
         {"BC_BATCH_NUMBER"},
         {"Batch Control batch number 0000009 does not match the Batch Header (0000001)."}},
        {"every row in order",
         "8225000009000000000X000000000001000000000100ZZZ" + std::string(52, ' ').substr(0, 47),
         {"BC_SERVICE_CLASS", "BC_COUNT", "BC_HASH_FORMAT", "BC_DEBIT", "BC_COMPANY_ID", "BC_ODFI", "BC_BATCH_NUMBER"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalysisResult r = oneBatch({e}, c.control);
        EXPECT_EQ(codesOn(r, 4), c.codes);
        std::vector<std::string> messages;
        for (const Issue& i : r.issues) {
            if (i.line == 4) messages.push_back(utf8(i.message));
        }
        // The last row leaves its messages empty, which means they are not compared, not that none
        // are expected. For the matching row the empty code list already settles it.
        if (!c.messages.empty()) {
            EXPECT_EQ(messages, c.messages);
        }
    }
}

TEST(BatchControl, FindingsPointAtTheControlFieldUnderItsOwnLabel) {
    const std::string bc = batchControl("200", "000001", "0002100002", "000000000000", "000000000999");
    const AnalysisResult r = oneBatch({credit("021000021", "021000020000001")}, bc);
    const Issue& i = issue(r, u"BC_CREDIT");
    EXPECT_EQ(i.line, 4);
    // Columns count from 1 and the end is included, so 33 to 44 spans the twelve digits of the
    // amount.
    EXPECT_EQ(i.start, 33);
    EXPECT_EQ(i.end, 44);
    EXPECT_EQ(i.field, u"Total Credit Entry Dollar Amount");
    EXPECT_EQ(utf8(i.message), "Total Credit is $9.99 but the records add up to $1.00.");
}

TEST(BatchControl, EmptyBatchOnTheHeaderLine) {
    const AnalysisResult r = oneBatch({}, batchControl("200", "000000", "0000000000", "000000000000", "000000000000"));
    EXPECT_EQ(codesOn(r, 2), Codes{"EMPTY_BATCH"});
    EXPECT_EQ(message(r, u"EMPTY_BATCH"), "Batch contains no entries.");
    EXPECT_EQ(codesOn(r, 3), Codes{});
    // A header followed by another header is a missing control, not an empty batch.
    const AnalysisResult two = analyze({fileHeader(), batchHeader(), batchHeader("220", "PPD", "0000002")});
    for (const Issue& i : two.issues) EXPECT_NE(i.code, u"EMPTY_BATCH");
}

TEST(BatchControl, CtxDeclaredCountIsComparedWhenTheControlIsRead) {
    // Columns 55 to 58 hold the declared number of addenda, here 0001, and the name follows
    // directly. Column 79 is set to 1 below so that the entry announces its addenda.
    const std::string e = put(credit("021000021", "021000020000001"), 55, "0001ACME CO");
    const std::string a1 = addenda05("X", "0001", "0000001"), a2 = addenda05("X", "0002", "0000001"),
                      a3 = addenda05("X", "0003", "0000001");
    const std::string bc = batchControl("200", "000004", "0002100002", "000000000000", "000000000100");
    const AnalysisResult r = oneBatch({put(e, 79, "1"), a1, a2, a3}, bc, "CTX");
    EXPECT_EQ(codesOn(r, 3), Codes{"CTX_ADDENDA_COUNT"});
    const Issue& i = issue(r, u"CTX_ADDENDA_COUNT");
    EXPECT_EQ(utf8(i.message), "CTX entry declares 1 addenda records but has 3.");
    EXPECT_EQ(i.start, 55);
    EXPECT_EQ(i.end, 58);
    EXPECT_EQ(codesOn(r, 5), Codes{"CTX_ADDENDA_COUNT"});
    EXPECT_EQ(codesOn(r, 6), Codes{"CTX_ADDENDA_COUNT"});
    EXPECT_EQ(codesOn(r, 7), Codes{});

    // A declared count that is not a number is reported under the same code, and the message
    // quotes the field as written.
    const AnalysisResult letters = oneBatch({put(put(e, 55, "00X1"), 79, "1"), a1}, put(bc, 5, "000002"), "CTX");
    EXPECT_EQ(message(letters, u"CTX_ADDENDA_COUNT"), "CTX entry declares 00X1 addenda records but has 1.");
}

TEST(FileControl, TotalsSpanBatchesWithAControl) {
    const std::string e1 = credit("021000021", "021000020000001");
    const std::string e2 = entry("27", "111000614", "7", "0000000250", "021000020000002");
    const AnalysisResult r =
        analyze({fileHeader(), batchHeader("200"), e1, batchHeader("200", "PPD", "0000002"), e2,
                 batchControl("200", "000001", "0011100061", "000000000250", "000000000000", "0000002"),
                 fileControl("000002", "000001", "00000001", "0011100061", "000000000250", "000000000000"), padding(),
                 padding(), padding()});
    EXPECT_EQ(codesOn(r, 7), Codes{});
    const FileTotals& t = *r.computed;
    EXPECT_EQ(t.batchCount, 2);
    EXPECT_EQ(t.blockCount, 1);
    EXPECT_EQ(t.entryAddendaCount, 1);
    EXPECT_EQ(t.totalDebit, 250);
    EXPECT_EQ(t.totalCredit, 0);
    EXPECT_EQ(r.summary.totalCreditCents, 100);  // the summary counts every parsed entry
}

TEST(FileControl, RowsOfTheFileControlTable) {
    std::vector<std::string> f = cleanFile();
    // Each figure is one more than the computed one, for instance 443396 against 443395, and the X
    // in column 94 falls in the reserved area. The record stays 94 characters long: 55 of figures,
    // 38 blanks and the X.
    f[5] = "9000002000002000000030013200064000000000001000000443396" + std::string(38, ' ') + "X";
    const AnalysisResult r = analyze(f);
    EXPECT_EQ(codesOn(r, 6), (Codes{"FC_BATCH_COUNT", "FC_BLOCK_COUNT", "FC_COUNT", "FC_HASH", "FC_DEBIT", "FC_CREDIT",
                                    "FC_RESERVED"}));
    std::vector<std::string> messages;
    // Takes the messages of the whole file, so the comparison also proves that no other line has a
    // finding.
    for (const Issue& i : r.issues) messages.push_back(utf8(i.message));
    EXPECT_EQ(messages, (std::vector<std::string>{"Batch Count is 2 but the records add up to 1.",
                                                  "Block Count is 2 but the records add up to 1.",
                                                  "Entry/Addenda Count is 3 but the records add up to 2.",
                                                  "Entry Hash is 13200064 but the records add up to 13200063.",
                                                  "Total Debit is $0.01 but the records add up to $0.00.",
                                                  "Total Credit is $4,433.96 but the records add up to $4,433.95.",
                                                  "Reserved area of the File Control record should be blank."}));
    // Starts again from the clean control, so only the batch count is at fault.
    f[5] = put(cleanFile()[5], 2, "00000 ");
    EXPECT_EQ(message(analyze(f), u"FC_BATCH_COUNT_FORMAT"), "Batch Count \"00000 \" must be numeric and zero-padded.");
}

TEST(FileControl, Blocking) {
    // A File Control on line 14 expects two blocks whatever padding follows.
    const auto file = [](int paddingCount) {
        std::vector<std::string> f{fileHeader(), batchHeader("200")};
        std::string trace = "021000020000001";
        for (int i = 0; i < 10; ++i) {
            // The prefix has 13 digits and the number two, with a zero before 1 to 9, so every
            // trace has 15 digits and they ascend.
            trace = "0210000200000" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
            f.push_back(entry("22", "021000021", std::to_string(i + 1), "0000000100", trace));
        }
        f.push_back(batchControl("200", "000010", "0021000020", "000000000000", "000000001000"));
        f.push_back(fileControl("000001", "000002", "00000010", "0021000020", "000000000000", "000000001000"));
        for (int i = 0; i < paddingCount; ++i) f.push_back(padding());
        return analyze(f);
    };
    // Two headers, ten entries and two controls make 14 records, so six padding lines fill the
    // second block at 20.
    EXPECT_EQ(found(file(6)), Codes{});
    EXPECT_EQ(found(file(5)), Codes{"NOT_BLOCKED@14"});
    EXPECT_EQ(message(file(5), u"NOT_BLOCKED"),
              "File has 19 records, which is not a multiple of 10. Many banks require padding with lines of 94 nines.");
    // With 16 padding lines the file has 30 records, a multiple of ten, but ten of them are a
    // block nobody needs. The computed block count stays at 2, because it comes from the position
    // of the File Control and not from the padding.
    EXPECT_EQ(found(file(16)), Codes{"EXTRA_PADDING@14"});
    EXPECT_EQ(message(file(16), u"EXTRA_PADDING"), "File contains a full block or more of unnecessary padding lines.");
    EXPECT_EQ(file(16).computed->blockCount, 2);
}
