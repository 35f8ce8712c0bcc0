/*
 * Checks the findings on file header and batch header records, and the lower-case rule that also
 * reaches entries. The table tests hand a list of edits to runEdits, which applies them one at a
 * time to a clean file, analyses it and compares the codes on the edited line. The remaining tests
 * look at what depends on more than one field: dates against the creation date and today, the
 * position a finding points at, and the layout an entry is read with. The day counted as today is
 * passed in and not taken from the clock, so results do not change with the date of the run.
 */
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

using namespace quillmere;
using namespace fixture;
using Codes = std::vector<std::string>;

namespace {

// One change to one record. An empty codes list means the change must be accepted, and an empty
// firstMessage leaves the wording unchecked.
struct Edit {
    const char* name;
    // Counted from 1, as in the record layout.
    int col;
    std::string text;
    Codes codes;               // the findings on the edited record, in order
    std::string firstMessage;  // the first finding's message, when checked
};

// The first batch's Effective Entry Date as the result reads it.
std::optional<CalendarDate> effectiveDate(const AnalysisResult& r) { return r.effectiveDate(r.batches.at(0)); }

// Runs each edit on its own clean file, so a row does not depend on the rows before it. The line
// is counted from 1 and turned into an index by subtracting 1. The rows imply that kToday is 27
// November 2026: an effective date of 261126 lies before today and 261127 does not.
void runEdits(int line, const std::vector<Edit>& edits, std::optional<CalendarDate> today = kToday) {
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        std::vector<std::string> f = cleanFile();
        f[static_cast<size_t>(line - 1)] = put(f[static_cast<size_t>(line - 1)], e.col, e.text);
        const AnalysisResult r = analyzeAch(join(f), today);
        // Looks at the edited line alone but compares its full list in order, so a side effect on
        // the same record fails the row.
        EXPECT_EQ(codesOn(r, line), e.codes);
        if (!e.firstMessage.empty() && !e.codes.empty()) {
            const auto it =
                std::find_if(r.issues.begin(), r.issues.end(), [&](const Issue& i) { return i.line == line; });
            EXPECT_EQ(utf8(it->message), e.firstMessage);
        }
    }
}

}  // namespace

// Rows close to a limit show where it lies. Time 2359 passes and 2400 does not, 0960 fails on its
// minutes, and a blank time is accepted. A destination of ten digits raises nothing, while
// 021000022 fails because its digits weighted 3, 7, 1 add up to 31, which is not a multiple of
// ten. The date 260229 fails because 2026 is not a leap year.
TEST(ValidateFileHeader, RowsOfTheFileHeaderTable) {
    runEdits(
        1, {
               {"priority blank-1", 2, " 1", {"PRIORITY_CODE"}, "Priority Code is \" 1\"; it is normally \"01\"."},
               {"destination left-aligned",
                4,
                "021000021 ",
                {"IMMEDIATE_DESTINATION_PAD"},
                "Immediate Destination is normally a space followed by the 9-digit routing number."},
               {"destination bad check digit",
                4,
                " 021000022",
                {"IMMEDIATE_DESTINATION_CHECK"},
                "Immediate Destination 021000022 fails the ABA routing check digit. Confirm it with your bank."},
               {"destination of ten digits", 4, "0210000219", {}, ""},
               {"destination of eight digits",
                4,
                "  02100002",
                {"IMMEDIATE_DESTINATION"},
                "Immediate Destination \"  02100002\" must be a 9-digit routing number (usually preceded by a space)."},
               {"origin blank", 14, std::string(10, ' '), {"IMMEDIATE_ORIGIN"}, "Immediate Origin is blank."},
               {"creation date 260229",
                24,
                "260229",
                {"FILE_DATE"},
                "File Creation Date \"260229\" is not a valid YYMMDD date."},
               {"time blank", 30, "    ", {}, ""},
               {"time 2359", 30, "2359", {}, ""},
               {"time 2400", 30, "2400", {"FILE_TIME"}, "File Creation Time \"2400\" is not a valid HHMM time."},
               {"time 0960", 30, "0960", {"FILE_TIME"}, ""},
               {"time blank-930", 30, " 930", {"FILE_TIME"}, ""},
               {"modifier lower case",
                34,
                "a",
                {"FILE_ID_MODIFIER", "LOWERCASE"},
                "File ID Modifier \"a\" must be an uppercase letter A\u2013Z or digit 0\u20139."},
               {"modifier blank", 34, " ", {"FILE_ID_MODIFIER"}, ""},
               {"record size 94-blank", 35, "94 ", {"RECORD_SIZE"}, "Record Size must be \"094\" (found \"94 \")."},
               {"blocking factor", 38, "20", {"BLOCKING_FACTOR"}, "Blocking Factor must be \"10\" (found \"20\")."},
               {"format code", 40, "2", {"FORMAT_CODE"}, "Format Code must be \"1\" (found \"2\")."},
               {"lower-case reference code",
                87,
                "ref",
                {"LOWERCASE"},
                "Reference Code contains lowercase letters; some banks only accept uppercase."},
           });
}

// The finding covers the whole ten-column field, 4 to 13, and not just the digits found inside it.
TEST(ValidateFileHeader, FindingsPointAtTheirField) {
    std::vector<std::string> f = cleanFile();
    f[0] = put(f[0], 4, "  02100002");
    const AnalysisResult r = analyze(f);
    const Issue& i = issue(r, u"IMMEDIATE_DESTINATION");
    EXPECT_EQ(i.severity, Severity::Error);
    EXPECT_EQ(i.start, 4);
    EXPECT_EQ(i.end, 13);
    EXPECT_EQ(i.field, u"Immediate Destination");
}

// The date rows show which findings exclude each other. A weekend hides a holiday: 271225 is a
// Saturday and raises EFFECTIVE_WEEKEND alone. A Sunday holiday moves to Monday, so 270705 is
// flagged, but a Saturday holiday does not move back, so Friday 271224 passes. Being in the past
// is judged separately and adds its codes after these.
TEST(ValidateBatchHeader, RowsOfTheBatchHeaderTable) {
    // The row with two lower-case fields writes 16 + 20 + 10 + 3 + 7 characters from column 5,
    // which puts "payroll" at column 54. Company name and description are then both lower case,
    // yet one finding is raised, naming the first.
    runEdits(
        2,
        {
            {"service class",
             2,
             "201",
             {"SERVICE_CLASS"},
             "Service Class Code \"201\" is invalid (expected 200, 220, 225 or 280)."},
            {"company name blank", 5, std::string(16, ' '), {"COMPANY_NAME"}, "Company Name is blank."},
            {"company id blank", 41, std::string(10, ' '), {"COMPANY_ID"}, "Company Identification is blank."},
            {"SEC unknown", 51, "XYZ", {"SEC_CODE"}, "Standard Entry Class code \"XYZ\" is not recognised."},
            {"SEC lower case", 51, "ppd", {"SEC_CODE", "LOWERCASE"}, ""},
            {"IAT",
             51,
             "IAT",
             {"IAT_LIMITED"},
             "IAT (international) batches use different record layouts; only structural checks and control totals are "
             "validated for this batch."},
            {"description blank",
             54,
             std::string(10, ' '),
             {"ENTRY_DESCRIPTION"},
             "Company Entry Description is blank (e.g. PAYROLL, VENDOR PMT)."},
            {"effective 260229",
             70,
             "260229",
             {"EFFECTIVE_DATE"},
             "Effective Entry Date \"260229\" is not a valid YYMMDD date."},
            {"effective Saturday",
             70,
             "261205",
             {"EFFECTIVE_WEEKEND"},
             "Effective Entry Date 2026-12-05 falls on a weekend; it will settle on the next banking day."},
            {"effective before creation and today",
             70,
             "261125",
             {"EFFECTIVE_PAST", "EFFECTIVE_BEFORE_TODAY"},
             "Effective Entry Date 2026-11-25 is before the file creation date; the bank will treat it as "
             "stale-dated."},
            {"effective on a Friday holiday",
             70,
             "261225",
             {"EFFECTIVE_HOLIDAY"},
             "Effective Entry Date 2026-12-25 falls on a Federal Reserve holiday (Christmas Day); it will settle on "
             "the next banking day."},
            {"effective on Thanksgiving, in the past",
             70,
             "261126",
             {"EFFECTIVE_HOLIDAY", "EFFECTIVE_PAST", "EFFECTIVE_BEFORE_TODAY"},
             "Effective Entry Date 2026-11-26 falls on a Federal Reserve holiday (Thanksgiving Day); it will settle "
             "on the next banking day."},
            {"effective on the Monday after a Sunday holiday",
             70,
             "270705",
             {"EFFECTIVE_HOLIDAY"},
             "Effective Entry Date 2027-07-05 falls on a Federal Reserve holiday (Independence Day, observed); it "
             "will settle on the next banking day."},
            {"effective on a Saturday holiday: a weekend", 70, "271225", {"EFFECTIVE_WEEKEND"}, ""},
            {"effective on the Friday before a Saturday holiday", 70, "271224", {}, ""},
            {"effective Sunday in the past",
             70,
             "261122",
             {"EFFECTIVE_WEEKEND", "EFFECTIVE_PAST", "EFFECTIVE_BEFORE_TODAY"},
             ""},
            {"effective on the creation day", 70, "261127", {}, ""},
            {"settlement date set",
             76,
             "123",
             {"SETTLEMENT_DATE_SET"},
             "Settlement Date is filled in. It is normally left blank for the ACH operator to insert."},
            {"originator status", 79, "3", {"ORIGINATOR_STATUS"}, "Originator Status Code \"3\" must be 0, 1 or 2."},
            {"ODFI with a blank",
             80,
             "0210000 ",
             {"ODFI_ID"},
             "Originating DFI Identification \"0210000 \" must be 8 digits."},
            {"batch number", 88, "000001X", {"BATCH_NUMBER"}, "Batch Number \"000001X\" must be 7 digits."},
            {"two lower-case fields",
             5,
             "Acme Widgets Inc" + std::string(20, ' ') + "1234567890PPDpayroll",
             {"LOWERCASE"},
             "Company Name contains lowercase letters; some banks only accept uppercase."},
            // Trimming removes white space beyond ASCII (here U+00A0) but not U+0085; digits are ASCII only (U+00B2).
            {"company name of no-break spaces", 5, std::string(16, '\xA0'), {"BAD_CHAR", "COMPANY_NAME"}, ""},
            {"company name of next-line units", 5, std::string(16, '\x85'), {"BAD_CHAR"}, ""},
            {"settlement date of no-break spaces", 76, std::string(3, '\xA0'), {"BAD_CHAR"}, ""},
            {"batch number with a superscript two", 88, "000000\xB2", {"BAD_CHAR", "BATCH_NUMBER"}, ""},
        });
}

// The same file is read with today one day after the effective date, on it, and not given. Only
// the first raises a finding, so the comparison is strict and is skipped without a today.
TEST(ValidateBatchHeader, TodayIsOptionalAndComparedByCalendarDay) {
    std::vector<std::string> f = cleanFile();
    // Moves creation back to 1 November, so that the effective date cannot also raise
    // EFFECTIVE_PAST.
    f[0] = put(f[0], 24, "261101");
    f[1] = put(f[1], 70, "261201");
    EXPECT_EQ(codesOn(analyzeAch(join(f), CalendarDate{2026, 12, 2}), 2), Codes{"EFFECTIVE_BEFORE_TODAY"});
    EXPECT_EQ(message(analyzeAch(join(f), CalendarDate{2026, 12, 2}), u"EFFECTIVE_BEFORE_TODAY"),
              "Effective Entry Date 2026-12-01 is in the past.");
    EXPECT_EQ(codesOn(analyzeAch(join(f), CalendarDate{2026, 12, 1}), 2), Codes{});
    EXPECT_EQ(codesOn(analyzeAch(join(f)), 2), Codes{});
}

// The result holds a date only when the field is a real calendar day: 260229 leaves it empty and
// 280229 is kept, as 2028 is a leap year.
TEST(ValidateBatchHeader, EffectiveDateIsStoredOnlyWhenValid) {
    std::vector<std::string> f = cleanFile();
    EXPECT_EQ(effectiveDate(analyze(f)), (CalendarDate{2026, 12, 1}));
    f[1] = put(f[1], 70, "260229");
    EXPECT_FALSE(effectiveDate(analyze(f)).has_value());
    f[1] = put(f[1], 70, "280229");
    EXPECT_EQ(effectiveDate(analyze(f)), (CalendarDate{2028, 2, 29}));
}

// Month 13 makes the creation date unusable, so 261125 is compared with today alone and
// EFFECTIVE_PAST is not raised.
TEST(ValidateBatchHeader, NoStaleDateCheckWithoutAValidCreationDate) {
    std::vector<std::string> f = cleanFile();
    f[0] = put(f[0], 24, "261399");
    f[1] = put(f[1], 70, "261125");
    EXPECT_EQ(codesOn(analyze(f), 2), Codes{"EFFECTIVE_BEFORE_TODAY"});
    // A batch before any File Header gets no stale-date check either.
    EXPECT_EQ(codesOn(analyze({f[1]}), 1),
              (Codes{"NO_FILE_HEADER", "MISSING_BATCH_CONTROL", "EFFECTIVE_BEFORE_TODAY"}));
}

// The lower-case test goes by the fields of the entry's layout, which depends on the batch's SEC
// code, so the same columns can be reported under different names.
TEST(CheckLowercase, AccountNumberIsNeverCheckedAndCtxLooksAtItsOwnFields) {
    std::vector<std::string> f = cleanFile();
    f[2] = put(f[2], 13, "abc-def");
    EXPECT_EQ(codesOn(analyze(f), 3), Codes{});
    // The account number is still in lower case here, so the single finding shows that the name
    // caused it.
    f[2] = put(f[2], 55, "Alice Johnson");
    const AnalysisResult r = analyze(f);
    EXPECT_EQ(codesOn(r, 3), Codes{"LOWERCASE"});
    EXPECT_EQ(issue(r, u"LOWERCASE").field, u"Receiver Name");
    EXPECT_EQ(issue(r, u"LOWERCASE").start, 55);

    std::vector<std::string> ctx = cleanFile();
    // The SEC code must change first: under PPD, columns 55 to 76 are one receiver name and would
    // not count as blank.
    ctx[1] = put(ctx[1], 51, "CTX");
    ctx[2] = put(ctx[2], 55, "0000" + std::string(16, ' ') + "ab");  // lower case in Reserved (75-76)
    const AnalysisResult rc = analyze(ctx);
    EXPECT_EQ(codesOn(rc, 3), (Codes{"RECEIVER_NAME", "LOWERCASE"}));
    EXPECT_EQ(issue(rc, u"LOWERCASE").field, u"Reserved");
    EXPECT_EQ(issue(rc, u"RECEIVER_NAME").field, u"Receiving Company Name");
    // The 16 blanks fill columns 59 to 74, after the four-digit addenda count. The "ab" behind
    // them does not count as part of the name.
    EXPECT_EQ(issue(rc, u"RECEIVER_NAME").start, 59);
    EXPECT_EQ(issue(rc, u"RECEIVER_NAME").end, 74);
}
