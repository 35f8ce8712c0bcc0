/*
 * Holds the CSV exports of an analysis to exact text: the cell rule, the rows of entries and
 * issues, and plain dollar amounts. A typical test takes the records of a clean file, overwrites
 * columns with put or inserts records, analyzes the result and compares rows as UTF-8. The record
 * at index i is line i + 1 of the file, so an insertion moves the lines after it, and the columns
 * given to put count from 1. The helper rows drops the header and the line ends, so those are
 * compared on the whole text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine_fixture.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/entry_search.hpp"

using namespace quillmere;
using namespace fixture;

namespace {

const std::string ENTRIES_HEADER =
    "Batch,Company,SEC,Effective Date,Line,Transaction Code,Type,Direction,Routing,Account,Amount,Receiver Name,"
    "Identification,Trace Number,Addenda\r\n";
const std::string ISSUES_HEADER = "Severity,Line,Field,Positions,Code,Message\r\n";

// The CSV rows of a text, without the header row and without the final CR LF.
std::vector<std::string> rows(const std::u16string& csv) {
    std::vector<std::string> out;
    std::string s = utf8(csv);
    // Needs a header ended by CR LF, and the same after each row. With the header alone, this is
    // already the end of the text and no row is returned.
    size_t at = s.find("\r\n") + 2;
    while (at < s.size()) {
        // The split knows nothing of quotes: a CR LF inside a quoted cell would cut its row in
        // two, so test data must not hold one.
        const size_t end = s.find("\r\n", at);
        out.push_back(s.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

}  // namespace

// The order shows in "=a,b": the apostrophe goes in first and the quotes then enclose it. Only a
// leading character calls for the guard, so "a-b=c" stays as it is. A comma, a quote or an LF
// brings quotes; a CR or TAB within the text does not.
TEST(CsvCell, GuardsFormulasThenQuotes) {
    const std::pair<std::u16string_view, std::string> cases[] = {
        {u"", ""},
        {u"plain text", "plain text"},
        {u"=SUM(A1)", "'=SUM(A1)"},
        {u"+1", "'+1"},
        {u"-5", "'-5"},
        {u"@x", "'@x"},
        {u"\tx", "'\tx"},
        {u"\rx", "'\rx"},
        {u"a-b=c", "a-b=c"},
        {u"Supply, Co", "\"Supply, Co\""},
        {u"say \"hi\"", "\"say \"\"hi\"\"\""},
        {u"two\nlines", "\"two\nlines\""},
        {u"cr\ralone\ttab", "cr\ralone\ttab"},
        {u"=a,b", "\"'=a,b\""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(utf8(csvCell(in)), want) << utf8(in);
}

TEST(EntriesCsv, EmptyResultGivesHeaderRowOnly) {
    const AnalysisResult r = analyzeAch(u"");
    EXPECT_EQ(utf8(entriesToCsv(r)), ENTRIES_HEADER);
    // A finding about the file as a whole leaves Line, Field and Positions empty, hence the four
    // commas in a row.
    EXPECT_EQ(utf8(issuesToCsv(r)), ISSUES_HEADER + "error,,,,EMPTY,The file is empty.\r\n");
}

TEST(EntriesCsv, WritesOneRowPerEntryWithMaskingAndAddenda) {
    auto records = cleanFile();
    records[3] = entry("22", "026009593", "7788990011", "0001250000", "021000020000002", "1", "GLOBEX SUPPLY CO");
    // Index 4 is right behind the changed entry, and "0000002" repeats the last seven digits of
    // its trace number.
    records.insert(records.begin() + 4, addenda05("INV 20931 NET30", "0001", "0000002"));
    records.erase(records.end() - 1);  // keep ten records
    const AnalysisResult r = analyze(records);

    const auto full = rows(entriesToCsv(r));
    ASSERT_EQ(full.size(), 2u);
    // The row ends in a comma because the Addenda cell is there even when the entry has none.
    EXPECT_EQ(full[0],
              "0000001,ACME WIDGETS INC,PPD,2026-12-01,3,22,Checking credit,credit,021000021,000123456789,2450.75,"
              "ALICE JOHNSON,EMP0001,021000020000001,");
    EXPECT_EQ(full[1],
              "0000001,ACME WIDGETS INC,PPD,2026-12-01,4,22,Checking credit,credit,026009593,7788990011,12500.00,"
              "GLOBEX SUPPLY CO,EMP0001,021000020000002,INV 20931 NET30");
    const auto masked = rows(entriesToCsv(r, {true}));
    // The account has ten characters: six become bullets (U+2022, three bytes each) and the last
    // four stay. The literal is split before "0011" because a hex escape would otherwise take the
    // digits after it.
    EXPECT_NE(masked[1].find(",\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                             "0011,"),
              std::string::npos);
    // Checked on the whole text, since rows has already cut off the last line end.
    EXPECT_TRUE(utf8(entriesToCsv(r)).ends_with("\r\n"));
}

TEST(EntriesCsv, OddValuesKeepTheirRow) {
    auto records = cleanFile();
    records[1] = put(records[1], 70, "260230");                  // not a date
    records[2] = put(records[2], 2, "99");                       // unlisted code
    records[2] = put(records[2], 40, pad("-ID", 15));            // formula-like identification
    records[2] = put(records[2], 55, pad("SMITH, \"JO\"", 22));  // comma and quotes
    records[3] = put(records[3], 30, "00001 8320");              // amount with a blank
    records[3] = put(records[3], 13, pad("1234", 17));           // short account stays in full when masked
    const auto out = rows(entriesToCsv(analyze(records), {true}));
    ASSERT_EQ(out.size(), 2u);
    // What can't be interpreted is shown rather than dropped: the impossible date stays as its six
    // digits, and code 99 becomes "Unknown" with an empty direction. The account of 12 characters
    // shows eight bullets and 6789.
    EXPECT_EQ(out[0],
              "0000001,ACME WIDGETS INC,PPD,260230,3,99,Unknown,,021000021,\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
              "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
              "6789,2450.75,\"SMITH, \"\"JO\"\"\",'-ID,"
              "021000020000001,");
    // The blank among its digits leaves the amount without a value, so its cell is empty between
    // the account and the name.
    EXPECT_NE(out[1].find(",1234,,BRIAN MILLER,"), std::string::npos) << out[1];
}

// A masked account is still one cell through csvCell: a comma among its last
// four characters quotes it; with masking off a leading hyphen is guarded.
TEST(EntriesCsv, MaskedAccountsGoThroughTheCellRule) {
    auto records = cleanFile();
    // Eight characters give four bullets and "5,43". The comma that remains forces the quotes.
    records[2] = put(records[2], 13, pad("98765,43", 17));
    records[3] = put(records[3], 13, pad("-12", 17));
    const AnalysisResult r = analyze(records);
    const auto masked = rows(entriesToCsv(r, {true}));
    ASSERT_EQ(masked.size(), 2u);
    EXPECT_NE(masked[0].find(",\"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                             "5,43\","),
              std::string::npos)
        << masked[0];
    // Three characters are too few to mask, so the hyphen still leads the cell and gets its
    // apostrophe with masking on or off.
    EXPECT_NE(masked[1].find(",'-12,"), std::string::npos) << masked[1];
    EXPECT_NE(rows(entriesToCsv(r))[1].find(",'-12,"), std::string::npos);
}

TEST(EntriesCsv, ReturnAddendaGiveEmptyPieces) {
    auto records = cleanFile();
    records[2] = put(records[2], 79, "1");
    // A type-99 addenda of 94 characters, placed between the entry and its type-05 addenda.
    records.insert(records.begin() + 3, "799R01" + std::string(88, ' '));
    records.insert(records.begin() + 4, addenda05("X", "0002", "0000001"));
    const auto out = rows(entriesToCsv(analyze(records)));
    ASSERT_FALSE(out.empty());
    // Pieces are joined by " | ", and the return addenda adds an empty one instead of being
    // skipped, so the cell starts with the separator.
    EXPECT_TRUE(out[0].ends_with(", | X")) << out[0];
}

TEST(EntriesCsv, RowsComeOnlyFromEntriesInsideBatches) {
    // An entry before any batch, a batch without entries, then a batch of one debit.
    const std::vector<std::string> records = {
        fileHeader(),
        entry("22", "021000021", "1", "0000000100", "021000020000001"),
        batchHeader(),
        batchControl("220", "000000", "0000000000", "000000000000", "000000000000"),
        batchHeader("225", "PPD", "0000002"),
        entry("27", "021000021", "12345", "0000000100", "021000020000001"),
        batchControl("225", "000001", "0002100002", "000000000100", "000000000000", "0000002"),
        fileControl("000002", "000001", "00000001", "0002100002", "000000000100", "000000000000")};
    const AnalysisResult r = analyze(records);
    EXPECT_EQ(rows(entriesToCsv(r)),
              std::vector<std::string>{"0000002,ACME WIDGETS INC,PPD,2026-12-01,6,27,Checking debit,debit,021000021,"
                                       "12345,1.00,ALICE JOHNSON,EMP0001,021000020000001,"});
    const auto issues = rows(issuesToCsv(r));
    EXPECT_NE(std::find(issues.begin(), issues.end(), "warning,3,,,EMPTY_BATCH,Batch contains no entries."),
              issues.end());
    EXPECT_EQ(utf8(issuesToCsv(analyze(cleanFile()))), ISSUES_HEADER);
}

TEST(EntriesCsv, CtxNameAndAddendaOfOtherTypes) {
    auto records = cleanFile();
    records[1] = batchHeader("220", "CTX");
    // In a CTX entry columns 55-58 count the addenda and the name takes the 16 columns after them,
    // so "0001" must not show up in the name cell.
    records[2] = put(put(records[2], 55, "0001" + pad("BIG CO", 16)), 79, "1");
    // 3 + 80 + 4 + 7 characters make a full record of 94. The last 11 digits come back at the end
    // of the expected cell.
    records.insert(records.begin() + 3, "702" + pad("TERMINAL 42", 80) + "0001" + "0000001");
    const auto out = rows(entriesToCsv(analyze(records)));
    ASSERT_FALSE(out.empty());
    // Receiving Company Name (59-74) in a CTX batch; a type-02 addenda gives its whole content (4-94).
    EXPECT_TRUE(out[0].ends_with(",BIG CO,EMP0001,021000020000001,TERMINAL 42" + std::string(69, ' ') + "00010000001"))
        << out[0];
}

TEST(IssuesCsv, WritesLinesFieldsAndPositions) {
    auto records = cleanFile();
    records[0] = put(records[0], 2, " 1");         // PRIORITY_CODE, quotes in message
    records[3] = put(records[3], 4, "111000615");  // ROUTING_CHECK_DIGIT
    const auto out = rows(issuesToCsv(analyze(records)));
    // Looks for a whole row at any position, so other findings that the changed records cause do
    // no harm.
    const auto has = [&](const std::string& row) { return std::find(out.begin(), out.end(), row) != out.end(); };
    // Weights 3, 7, 1 over 11100061 give 3 + 7 + 1 + 18 + 7 = 36, and 4 is missing to the next
    // ten, while the record has 5.
    EXPECT_TRUE(
        has("error,4,Routing Number,4-12,ROUTING_CHECK_DIGIT,Routing number 111000615 fails the ABA check "
            "digit (expected 4). This entry will be rejected."));
    EXPECT_TRUE(
        has("warning,1,Priority Code,2-3,PRIORITY_CODE,\"Priority Code is \"\" 1\"\"; it is normally "
            "\"\"01\"\".\""));
    const auto fileWide = rows(issuesToCsv(analyze({fileHeader()})));
    EXPECT_NE(
        std::find(fileWide.begin(), fileWide.end(), "error,,,,NO_FILE_CONTROL,No File Control (record type 9) found."),
        fileWide.end());
}

// Amounts as plain dollars, at the edges of the digits' 32-bit and 64-bit roads.
TEST(PlainDollars, WritesEveryAmount) {
    // The pair around 429496729600 steps from 2^32 - 1 dollars to 2^32. INT64_MIN has no positive
    // counterpart in 64 signed bits, so its sign can't be removed by plain negation. -1 checks
    // that the sign survives when the dollars are zero.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {100, "1.00"},
        {-1, "-0.01"},
        {-12345, "-123.45"},
        {999999999999, "9999999999.99"},
        {429496729599, "4294967295.99"},
        {429496729600, "4294967296.00"},
        {INT64_MIN, "-92233720368547758.08"},
        {INT64_MAX, "92233720368547758.07"},
    };
    for (const auto& [cents, text] : cases) EXPECT_EQ(utf8(plainDollars(cents)), text) << cents;
}

// The IAT fixture: two credits of one amount through one gateway to different
// foreign accounts (columns 40-74; columns 13-16 hold "0007", the number of
// addenda). Each row, and the entry search, reads the foreign account; an IAT
// entry has no receiver name or identification number in its record.
TEST(EntriesCsv, IatRowsShowTheForeignAccount) {
    // Binary mode keeps the line ends as they are in the file.
    std::ifstream in(QUILLMERE_SOURCE_DIR "/tests/fixtures/iat-credits.ach", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open reads as no bytes, so a missing fixture stops here.
    ASSERT_FALSE(bytes.empty());
    const AnalysisResult r = analyzeAch(decodeUtf8Lenient(bytes, true), kToday);
    EXPECT_EQ(found(r), (std::vector<std::string>{"IAT_LIMITED@2"}));
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.record(r.entries[0]).value(u"dfiAccountNumber"), u"gb29nwbk60161331926819");
    EXPECT_EQ(r.record(r.entries[1]).value(u"dfiAccountNumber"), u"GB82WEST12345698765432");

    const auto full = rows(entriesToCsv(r));
    ASSERT_EQ(full.size(), 2u);
    // Company, Receiver Name and Identification are empty cells. The text stops before the Addenda
    // cell, which is why the row is compared with starts_with.
    const std::string row =
        "0000001,,IAT,2026-12-01,3,22,Checking credit,credit,021000021,gb29nwbk60161331926819,1250.00,,,"
        "021000020000001,";
    EXPECT_TRUE(full[0].starts_with(row)) << full[0];
    const auto masked = rows(entriesToCsv(r, {true}));
    EXPECT_NE(masked[1].find("5432,1250.00,"), std::string::npos) << masked[1];
    EXPECT_EQ(masked[1].find("GB82WEST"), std::string::npos) << masked[1];

    // The search ignores case, so the query in small letters finds the account in capitals. "0007"
    // stands in both records but is not part of what is searched.
    EXPECT_EQ(searchEntries(r, u"gb82west").size(), 1u);
    EXPECT_EQ(searchEntries(r, u"0007").size(), 0u);
}
