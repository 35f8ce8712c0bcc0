#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using Row = std::vector<std::u16string>;

namespace {

const LocalMoment kNow{{2025, 3, 14}, 20, 5};

// The CSV screen's default settings.
GeneratorConfig defaults() {
    GeneratorConfig c;
    c.destRouting = u"021000021";
    c.destName = u"JPMORGAN CHASE";
    c.originId = u"1234567890";
    c.originName = u"ACME WIDGETS INC";
    c.companyName = u"ACME WIDGETS INC";
    c.companyId = u"1234567890";
    c.secCode = u"PPD";
    c.entryDesc = u"PAYROLL";
    c.effectiveDate = u"2025-03-17";
    c.offsetRouting = u"021000021";
    return c;
}

std::string utf8(std::u16string_view s) { return encodeUtf8(s); }

std::vector<std::string> utf8(const std::vector<std::u16string>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(encodeUtf8(s));
    return out;
}

// The records of a generated text (CR LF after each).
std::vector<std::string> records(const GenerateResult& r) { return fixture::crlfRecords(r.text); }

// Columns first..last (1-based) of a record.
std::string cols(const std::string& record, int first, int last) {
    return record.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

GenerateResult run(const std::vector<Row>& rows, const GeneratorConfig& c = defaults(), ColumnMap map = {}) {
    return csvToAch(rows, map, c, kNow);
}

Row row(std::u16string name, std::u16string routing, std::u16string account, std::u16string amount,
        std::u16string type = u"", std::u16string id = u"", std::u16string addenda = u"") {
    return {name, routing, account, amount, type, id, addenda};
}

std::vector<std::string> engineErrors(const GenerateResult& r) {
    std::vector<std::string> out;
    for (const Issue& i : analyzeAch(r.text).issues)
        if (i.severity == Severity::Error) out.push_back(utf8(i.code) + ": " + utf8(i.message));
    return out;
}

}  // namespace

TEST(CsvToAch, SampleWithScreenDefaultsGivesTheKnownFile) {
    const GenerateResult r = run(parseCsv(SAMPLE_CSV).rows);
    ASSERT_TRUE(r.errors.empty()) << utf8(r.errors.front());
    const auto rec = records(r);
    ASSERT_EQ(rec.size(), 10u);  // 2 headers, 5 entries, 1 addenda, 2 controls: no padding
    for (const auto& line : rec) EXPECT_EQ(line.size(), 94u);

    EXPECT_EQ(rec[0],
              "101 021000021123456789025031420"
              "05A094101JPMORGAN CHASE         ACME WIDGETS INC               ");
    EXPECT_EQ(rec[1], "5220ACME WIDGETS INC                    1234567890PPDPAYROLL         250317   1021000020000001");
    EXPECT_EQ(rec[2], "622021000021000123456789     0000245075EMP0001        MARIA GONZALEZ          0021000020000001");
    EXPECT_EQ(cols(rec[5], 2, 3), "23");   // the prenote row
    EXPECT_EQ(cols(rec[6], 79, 79), "1");  // the fifth row carries a note
    EXPECT_EQ(rec[7], "705" + std::string("INV 20931 NET30") + std::string(65, ' ') + "00010000005");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cols(rec[2 + i], 80, 94), "02100002000000" + std::to_string(i + 1));
    EXPECT_EQ(rec[8],
              "822000000600600081350000000000000000008808951234567890" + std::string(25, ' ') + "021000020000001");
    EXPECT_EQ(rec[9], "9000001000001000000060060008135000000000000000000880895" + std::string(39, ' '));

    EXPECT_EQ(r.entryCount, 5);
    EXPECT_EQ(r.totalCreditCents, 880895);
    EXPECT_EQ(r.totalDebitCents, 0);
    EXPECT_EQ(utf8(r.summaryLabel.value()), "5 entries \u00B7 CR $8,808.95 \u00B7 DR $0.00");
    EXPECT_EQ(engineErrors(r), std::vector<std::string>{});
}

TEST(CsvToAch, PadsToWholeBlocksWithNines) {
    std::vector<Row> rows(7, row(u"A", u"021000021", u"1", u"1.00"));
    const auto rec = records(run(rows));
    ASSERT_EQ(rec.size(), 20u);  // 11 records, 9 of padding
    EXPECT_EQ(rec[10].substr(0, 1), "9");
    EXPECT_EQ(rec[10].substr(7, 6), "000002");  // block count
    for (size_t i = 11; i < 20; ++i) EXPECT_EQ(rec[i], std::string(94, '9'));
}

TEST(ParseCents, ReadsDollarTextStrictly) {
    struct Case {
        std::u16string_view text;
        std::optional<int64_t> cents;
    };
    const Case cases[] = {
        {u"$2,450.75", 245075},
        {u"2450.75", 245075},
        {u"2450.7", 245070},
        {u"0.00", 0},
        {u"12,5", std::nullopt},  // no thousands separator (money_test.cpp has the comma cases)
        {u" 1 000 ", 100000},
        {u"-0", 0},
        {u"-0.00", 0},
        {u"7", 700},
        {u"2450.", std::nullopt},
        {u".75", std::nullopt},
        {u"2450.755", std::nullopt},
        {u"(100.00)", std::nullopt},
        {u"1e3", std::nullopt},
        {u"-5.00", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"\uFF11", std::nullopt},
        {u"99999999999999999999999999", 1'000'000'000'000'000},  // no bound here; the generator refuses it
    };
    for (const auto& c : cases) EXPECT_EQ(parseCents(c.text), c.cents) << utf8(c.text);
}

TEST(ResolveTxCode, WordsAndCodesInTheirOrder) {
    struct Case {
        std::u16string_view type;
        std::optional<std::u16string_view> code;
    };
    const Case cases[] = {
        {u"", u"22"},
        {u"DR", u"27"},
        {u"Savings Debit", u"37"},
        {u"SAVINGS", u"32"},
        {u"prenote", u"23"},
        {u"debit prenote", u"28"},
        {u"savings debit prenote", u"38"},
        {u"savings prenote", u"33"},
        {u" 27 ", u"27"},
        {u"ACH credit", u"22"},
        {u"cr", u"22"},
        {u"21", u"21"},
        {u"24", u"24"},
        {u"53", u"53"},
        {u"99", std::nullopt},
        {u"wire", std::nullopt},
        {u"drawing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveTxCode(c.type), c.code) << utf8(c.type);
}

TEST(CsvToAch, RowChecksReportEveryFaultInOrderAndReadOn) {
    const std::vector<Row> rows = {
        row(u"", u"21000021", u" ", u"(1.00)", u"wire"),
        row(u"OK", u"021000021", u"1", u"5.00", u"23"),
        row(u"OK", u"021000021", u"1", u"0.00", u"23"),
        row(u"OK", u"021000021", u"123456789012345678", u"100000000.00"),
        row(u"OK", u"021000021", u"12345678901234567", u"99999999.99"),
        row(u"OK", u"021000021", u"1", u"0.00", u"24"),
        row(u"OK", u"021000021", u"1", u"0.00", u"24", u"", u"REMIT"),
        {u"SHORT ROW"},
    };
    const GenerateResult r = run(rows);
    EXPECT_EQ(utf8(r.errors),
              (std::vector<std::string>{
                  "CSV row 2: Receiver Name is blank.",
                  "CSV row 2: Invalid routing number \"21000021\".",
                  "CSV row 2: Account number is blank.",
                  "CSV row 2: Invalid amount \"(1.00)\".",
                  "CSV row 2: Unrecognized transaction type \"wire\".",
                  "CSV row 3: Prenote/zero-dollar transaction code 23 must have $0.00 amount.",
                  "CSV row 5: Account number \"123456789012345678\" is longer than 17 characters.",
                  "CSV row 5: Amount \"100000000.00\" is too large for one entry (at most $99,999,999.99).",
                  "CSV row 7: Zero-dollar transaction code 24 needs an addenda note.",
                  "CSV row 9: Invalid routing number \"\".",
                  "CSV row 9: Account number is blank.",
                  "CSV row 9: Invalid amount \"\".",
              }));
    EXPECT_TRUE(r.text.empty());
    EXPECT_FALSE(r.summaryLabel);
    EXPECT_EQ(r.entryCount, 8);
    EXPECT_EQ(r.totalCreditCents, 500 + 9'999'999'999);  // rows with a code and a valid amount
    EXPECT_EQ(r.totalDebitCents, 0);
}

// Rows read from a CSV file are named by the line they start on, blank lines
// and line breaks inside quotes counted; the preview and the written file
// agree, and rows given without lines keep their position plus 2.
TEST(CsvToAch, RowsOfACsvFileAreNamedByTheirLine) {
    const CsvTable table = parseCsv(
        u"Name,Routing,Account,Amount\n"
        u"\n"
        u"A,021000021,1,1.00\n"
        u"\r\n"
        u",,,\n"
        u"\"B\nC\",021000021,1,1.00\n"
        u"D,021000021,1,oops\n"
        u"\n"
        u"E,21000021,1,2.00\n");
    const ColumnMap map{0, 1, 2, 3, -1, -1, -1};
    const std::vector<std::string> named = {
        "CSV row 8: Invalid amount \"oops\".",
        "CSV row 10: Invalid routing number \"21000021\".",
    };
    EXPECT_EQ(utf8(csvToAch(table, map, defaults(), kNow).errors), named);
    EXPECT_EQ(utf8(previewCsvToAch(table, map, defaults()).errors), named);
    EXPECT_EQ(utf8(csvToAch(table.rows, map, defaults(), kNow).errors),
              (std::vector<std::string>{"CSV row 4: Invalid amount \"oops\".",
                                        "CSV row 5: Invalid routing number \"21000021\"."}));
}

TEST(CsvToAch, SettingsMessagesComeFirstAndInOrder) {
    GeneratorConfig c = defaults();
    c.destRouting = u"021000022";
    c.originId = u"  ";
    c.companyName = u"\u0001               ACME";  // folds to blanks in its 16 columns
    c.effectiveDate = u"2025/3/14";
    const GenerateResult r = run({}, c);
    EXPECT_EQ(utf8(r.errors), (std::vector<std::string>{
                                  "Destination bank routing number must be a valid 9-digit ABA routing number.",
                                  "Originator ID / Tax ID is required.",
                                  "Company Name is required.",
                                  "Effective date must be YYMMDD or YYYY-MM-DD.",
                                  "CSV contains no data rows.",
                              }));
    EXPECT_EQ(r.entryCount, 0);
}

TEST(CsvToAch, BalancingOffsetEntry) {
    GeneratorConfig c = defaults();
    c.balancedOffset = true;
    c.offsetAccount = u" 999888777 ";
    const std::vector<Row> rows = {row(u"A", u"021000021", u"1", u"100.00"),
                                   row(u"B", u"111000614", u"2", u"30.00", u"debit")};
    const GenerateResult r = run(rows, c);
    ASSERT_TRUE(r.errors.empty()) << utf8(r.errors.front());
    const auto rec = records(r);
    EXPECT_EQ(cols(rec[1], 2, 4), "200");
    EXPECT_EQ(rec[4], "627021000021999888777        0000007000OFFSET         ACME WIDGETS INC        0021000020000003");
    EXPECT_EQ(r.entryCount, 3);
    EXPECT_EQ(r.totalCreditCents, 10000);
    EXPECT_EQ(r.totalDebitCents, 10000);
    EXPECT_EQ(engineErrors(r), std::vector<std::string>{});

    // Net debits: a checking credit to the offset account on the offset routing number.
    c.offsetRouting = u"121-000-248";
    const GenerateResult debits = run({row(u"B", u"111000614", u"2", u"30.00", u"27")}, c);
    EXPECT_EQ(cols(records(debits)[3], 1, 12), "622121000248");
    EXPECT_EQ(cols(records(debits)[1], 2, 4), "200");

    // Equal totals: no offset entry, and an empty offset account is not asked for.
    c.offsetAccount = u"";
    const GenerateResult prenotes = run({row(u"A", u"021000021", u"1", u"0", u"prenote")}, c);
    EXPECT_TRUE(prenotes.errors.empty());
    EXPECT_EQ(prenotes.entryCount, 1);

    c.offsetRouting = u"12";
    EXPECT_EQ(utf8(run(rows, c).errors),
              (std::vector<std::string>{
                  "Balancing offset routing number must be a valid 9-digit routing number.",
                  "Balancing offset account number is required when \"Add balancing offset\" is enabled.",
              }));
    // An empty offset routing takes the destination's.
    c.offsetRouting = u"";
    c.offsetAccount = u"5";
    EXPECT_EQ(cols(records(run(rows, c))[4], 4, 12), "021000021");
}

TEST(CsvToAch, FiguresThatCannotFitAreRefusedNotCut) {
    GeneratorConfig c = defaults();
    c.balancedOffset = true;
    c.offsetAccount = u"123456789012345678";
    std::vector<Row> rows(2, row(u"A", u"021000021", u"1", u"60000000.00"));
    EXPECT_EQ(utf8(run(rows, c).errors),
              (std::vector<std::string>{
                  "Balancing offset account number is longer than 17 characters.",
                  "Balancing offset amount $120,000,000.00 is too large for one entry (at most $99,999,999.99).",
              }));
    std::vector<Row> many(101, row(u"A", u"021000021", u"1", u"99999999.99"));
    EXPECT_EQ(
        utf8(run(many).errors),
        (std::vector<std::string>{
            "Total credit amount $10,099,999,998.99 is more than one batch can carry (at most $9,999,999,999.99).",
        }));
}

// The counts and sums a screen shows of the file: by each entry's transaction
// code as the generator resolved it, the offset entry included.
TEST(CsvToAch, CountsEntriesByTheirTransactionCodes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> rows;  // type, amount
        bool balanced;
        std::array<int64_t, 5> figures;  // credits, credit cents, debits, debit cents, prenotes
    };
    const Case cases[] = {
        {"a debit written DR", {{u"DR", u"10.00"}}, false, {0, 0, 1, 1000, 0}},
        {"words and codes",
         {{u"credit", u"1"}, {u"22", u"2"}, {u"Savings Debit", u"3"}, {u"27", u"4"}},
         false,
         {2, 300, 2, 700, 0}},
        {"prenote words and codes",
         {{u"prenote", u"0"}, {u"28", u"0"}, {u"debit prenote", u"0"}},
         false,
         {0, 0, 0, 0, 3}},
        {"the offset entry", {{u"credit", u"100.00"}, {u"debit", u"30.00"}}, true, {1, 10000, 2, 10000, 0}},
        {"an offset credit", {{u"DR", u"10.00"}}, true, {1, 1000, 1, 1000, 0}},
        // A row refused for its type or amount is neither counted nor summed.
        {"refused rows", {{u"wire", u"5"}, {u"credit", u"12,50"}, {u"debit", u"1,250"}}, false, {0, 0, 1, 125000, 0}},
    };
    for (const auto& c : cases) {
        GeneratorConfig config = defaults();
        config.balancedOffset = c.balanced;
        config.offsetAccount = u"999888777";
        std::vector<Row> rows;
        for (const auto& [type, amount] : c.rows) rows.push_back(row(u"A", u"021000021", u"1", amount, type));
        for (const GenerateResult& r : {run(rows, config), previewCsvToAch(rows, ColumnMap{}, config)}) {
            EXPECT_EQ((std::array<int64_t, 5>{r.creditCount, r.totalCreditCents, r.debitCount, r.totalDebitCents,
                                              r.prenoteCount}),
                      c.figures)
                << c.what;
        }
    }
}

TEST(CsvToAch, ServiceClassFollowsTheDirectionsOfTheCodes) {
    struct Case {
        std::vector<std::u16string> types;
        const char* serviceClass;
    };
    const Case cases[] = {
        {{u"28", u"38"}, "225"},
        {{u"23", u"33"}, "220"},
        {{u"28", u"credit"}, "200"},
        {{u"debit"}, "225"},
    };
    for (const auto& c : cases) {
        std::vector<Row> rows;
        for (const auto& t : c.types) {
            const bool prenote = t == u"23" || t == u"33" || t == u"28" || t == u"38";
            rows.push_back(row(u"A", u"021000021", u"1", prenote ? u"0" : u"1.00", t));
        }
        const GenerateResult r = run(rows);
        ASSERT_TRUE(r.errors.empty());
        EXPECT_EQ(cols(records(r)[1], 2, 4), c.serviceClass);
        EXPECT_EQ(engineErrors(r), std::vector<std::string>{});
    }
}

TEST(CsvToAch, ReadsSettingsWithTheirDefaults) {
    GeneratorConfig c = defaults();
    c.companyId = u"";
    c.originId = u" 9876543210 ";
    c.originName = u"";
    c.companyName = u"Caf\u00E9 Stra\u00DFe Holdings Group";
    c.secCode = u"";
    c.entryDesc = u"";
    c.effectiveDate = u"250314";
    c.destName = u"small bank";
    const auto rec = records(run({row(u" \u0001j\u00F6rg  ", u"021000021", u"ab-1", u"1")}, c));
    EXPECT_EQ(cols(rec[0], 14, 23), "9876543210");
    EXPECT_EQ(cols(rec[0], 41, 63), "SMALL BANK             ");
    EXPECT_EQ(cols(rec[0], 64, 86), "CAFE STRASSE HOLDINGS G");  // the company name, folded and cut
    EXPECT_EQ(cols(rec[1], 5, 20), "CAFE STRASSE HOL");
    EXPECT_EQ(cols(rec[1], 41, 50), "9876543210");
    EXPECT_EQ(cols(rec[1], 51, 63), "PPDPAYROLL   ");
    EXPECT_EQ(cols(rec[1], 70, 75), "250314");
    EXPECT_EQ(cols(rec[2], 13, 29), "ab-1             ");  // account case kept
    EXPECT_EQ(cols(rec[2], 55, 76), "JORG                  ");

    // Blank company id, SEC code and description take their defaults like empty ones (a blank field would be refused on
    // load).
    c.companyId = u"   ";
    c.secCode = u" ";
    c.entryDesc = u"          PAY";  // blank in its 10 columns
    c.effectiveDate = u"2025-03-14";
    const auto blank = records(run({row(u"A", u"021000021", u"1", u"1")}, c));
    EXPECT_EQ(cols(blank[1], 41, 63), "9876543210PPDPAYROLL   ");
    EXPECT_EQ(cols(blank[1], 70, 75), "250314");
}

TEST(CsvToAch, ColumnMapReadsMissingColumnsAsEmpty) {
    ColumnMap map{3, 2, 1, 0, -1, -1, 9};
    const GenerateResult r = run({{u"10.00", u"42", u"021000021", u"ZED", u"debit", u"ID"}}, defaults(), map);
    ASSERT_TRUE(r.errors.empty());
    const auto rec = records(r);
    EXPECT_EQ(rec[2].substr(0, 39), "62202100002142               0000001000");
    EXPECT_EQ(cols(rec[2], 40, 54), std::string(15, ' '));
    EXPECT_EQ(cols(rec[2], 79, 79), "0");
}

TEST(BuildPrenoteBatch, PicksPrenoteCodesAndIgnoresAmountsAndNotes) {
    const std::vector<std::u16string> types = {u"credit", u"savings credit", u"debit", u"prenote", u"37", u"32",
                                               u" 27"};
    const char* codes[] = {"23", "33", "28", "23", "38", "33", "23"};
    std::vector<Row> rows;
    for (const auto& t : types) rows.push_back(row(u"A", u"021000021", u"1", u"500.00", t, u"X", u"NOTE"));
    rows.push_back({u"B", u"021000021", u"1"});  // no type, no id
    GeneratorConfig c = defaults();
    c.balancedOffset = true;
    c.entryDesc = u"SALARY";
    const GenerateResult r = buildPrenoteBatch(rows, c, kNow);
    ASSERT_TRUE(r.errors.empty()) << utf8(r.errors.front());
    const auto rec = records(r);
    ASSERT_EQ(rec.size(), 20u);  // no addenda, no offset entry
    EXPECT_EQ(cols(rec[1], 2, 4), "200");
    EXPECT_EQ(cols(rec[1], 54, 63), "PRENOTE   ");
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(cols(rec[2 + i], 2, 3), codes[i]) << utf8(types[i]);
        EXPECT_EQ(cols(rec[2 + i], 30, 39), "0000000000");
    }
    EXPECT_EQ(cols(rec[9], 2, 3), "23");
    EXPECT_EQ(r.totalCreditCents + r.totalDebitCents, 0);
    EXPECT_EQ(engineErrors(r), std::vector<std::string>{});
}

TEST(BankPresets, TableAndLookup) {
    ASSERT_EQ(BANK_PRESETS.size(), 4u);
    EXPECT_EQ(BANK_PRESETS[0].key, u"standard");
    const BankPreset* wells = bankPreset(u"wells_balanced");
    ASSERT_NE(wells, nullptr);
    EXPECT_EQ(wells->destRouting, u"121000248");
    EXPECT_EQ(wells->destName, u"WELLS FARGO BANK");
    EXPECT_TRUE(wells->balancedOffset);
    EXPECT_EQ(bankPreset(u"nope"), nullptr);
    for (const BankPreset& p : BANK_PRESETS) EXPECT_TRUE(isValidRouting(p.destRouting)) << utf8(p.key);
}

TEST(LocalMoment, ReadsTheLocalClock) {
    const LocalMoment m = localMomentAt(0);
    const CalendarDate d = localCalendarDate(0);
    EXPECT_EQ(m.date, d);
    EXPECT_TRUE(m.hour >= 0 && m.hour < 24 && m.minute >= 0 && m.minute < 60);
}

TEST(PreviewCsvToAch, ReportsWhatCsvToAchReportsWithoutTheText) {
    GeneratorConfig balanced = defaults();
    balanced.balancedOffset = true;
    const std::vector<std::pair<std::vector<Row>, GeneratorConfig>> cases = {
        {parseCsv(SAMPLE_CSV).rows, defaults()},
        {parseCsv(SAMPLE_CSV).rows, balanced},  // no offset account
        {{row(u"", u"1", u"", u"x", u"wire")}, defaults()},
    };
    for (const auto& [rows, config] : cases) {
        const GenerateResult full = run(rows, config);
        const GenerateResult preview = previewCsvToAch(rows, ColumnMap{}, config);
        EXPECT_TRUE(preview.text.empty());
        EXPECT_EQ(preview.errors, full.errors);
        EXPECT_EQ(preview.summaryLabel, full.summaryLabel);
        EXPECT_EQ(preview.entryCount, full.entryCount);
        EXPECT_EQ(preview.totalCreditCents, full.totalCreditCents);
        EXPECT_EQ(preview.totalDebitCents, full.totalDebitCents);
    }
}
