/*
 * Checks the cutting of a text into records and the small value helpers used with it: routing
 * numbers, dates, money, masking and trimming. Tables of inputs run through splitRecords, whose
 * lines, line ending and issues are compared with expected values. The last test then takes
 * splitRecords as the reference and holds splitLines to it for both ways of storing a text. The
 * lines of a SplitResult point into the caller's text, so that text must outlive the result read
 * from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using namespace std::string_view_literals;

namespace {

// Copies each view into a string of its own, so the result compares with expected strings and
// stays valid after the split text is gone.
std::vector<std::u16string> records(const SplitResult& s) { return {s.lines.begin(), s.lines.end()}; }

// Keeps the order in which the issues were reported, so a comparison also fails when two codes
// change places.
std::vector<std::u16string> codes(const SplitResult& s) {
    std::vector<std::u16string> out;
    for (const Issue& i : s.issues) out.emplace_back(i.code);
    return out;
}

}  // namespace

TEST(SplitRecords, LineBreaksAndLineEndings) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
        LineEnding ending;
    };
    // In these rows the reported ending is that of the first break, even when other kinds follow.
    // Empty records at the start or in the middle stay, so A after two LFs is the third record,
    // while empty ones at the end are dropped. A record of two blanks is not empty and stays. LF
    // followed by CR is two breaks with an empty record between them, unlike CR LF.
    const Case cases[] = {
        {u"", {}, LineEnding::None},
        {u"A\r\nB\nC\rD", {u"A", u"B", u"C", u"D"}, LineEnding::CRLF},
        {u"A\n\rB", {u"A", u"", u"B"}, LineEnding::LF},
        {u"A\rB\r", {u"A", u"B"}, LineEnding::CR},
        {u"A\r\n\r\n", {u"A"}, LineEnding::CRLF},
        {u"\n\nA", {u"", u"", u"A"}, LineEnding::LF},
        {u"\r\n\n\r", {}, LineEnding::CRLF},
        {u"A\n  \n\n", {u"A", u"  "}, LineEnding::LF},
        {u"A\n\nB\n", {u"A", u"", u"B"}, LineEnding::LF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.text));
        const SplitResult s = splitRecords(c.text);
        EXPECT_EQ(records(s), c.lines);
        EXPECT_EQ(s.lineEnding, c.ending);
        EXPECT_TRUE(s.issues.empty());
    }
}

// Exactly 94 units make one record and raise nothing, while 95 units give records of 94 and 1 and
// a note. The short remainder is kept as it is, without padding.
TEST(SplitRecords, TextWithoutLineBreaksIsCutEvery94Units) {
    const std::u16string a(94, u'A');
    const std::u16string b(94, u'B');
    EXPECT_EQ(records(splitRecords(a)), std::vector<std::u16string>{a});
    EXPECT_TRUE(splitRecords(a).issues.empty());

    // Named, not passed as a temporary, because the lines of s95 point into it and are read in
    // later statements.
    const std::u16string text95 = a + u"Z";
    const SplitResult s95 = splitRecords(text95);
    EXPECT_EQ(records(s95), (std::vector<std::u16string>{a, u"Z"}));
    ASSERT_EQ(s95.issues.size(), 1u);
    EXPECT_EQ(s95.issues[0].code, u"NO_LINE_BREAKS");
    EXPECT_EQ(s95.issues[0].severity, Severity::Info);
    EXPECT_FALSE(s95.issues[0].line.has_value());
    EXPECT_EQ(s95.issues[0].message, u"File has no line breaks; records were split every 94 characters.");

    const std::u16string text188 = a + b;
    EXPECT_EQ(records(splitRecords(text188)), (std::vector<std::u16string>{a, b}));
}

TEST(SplitRecords, ByteOrderMarkIsDroppedBeforeDetectionAndCutting) {
    const SplitResult only = splitRecords(u"\uFEFF");
    EXPECT_TRUE(only.lines.empty());
    EXPECT_EQ(only.lineEnding, LineEnding::None);
    ASSERT_EQ(only.issues.size(), 1u);
    EXPECT_EQ(only.issues[0].code, u"BOM");
    EXPECT_EQ(only.issues[0].severity, Severity::Warning);
    EXPECT_EQ(only.issues[0].line, 1);
    EXPECT_EQ(only.issues[0].message,
              u"File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain "
              u"ASCII.");

    // The mark does not shift the 94-unit cutting; a second mark stays in the text.
    const std::u16string a(94, u'A');
    // After the mark there are 94 + 94 + 1 = 189 units. Were the mark counted, the first record
    // would hold it and 93 units of A, and the last would be AB.
    const std::u16string text = u"\uFEFF" + a + a + u"B";
    const SplitResult cut = splitRecords(text);
    EXPECT_EQ(records(cut), (std::vector<std::u16string>{a, a, u"B"}));
    EXPECT_EQ(codes(cut), (std::vector<std::u16string>{u"BOM", u"NO_LINE_BREAKS"}));
    EXPECT_EQ(records(splitRecords(u"\uFEFF\uFEFFA\n")), std::vector<std::u16string>{u"\uFEFFA"});
}

// The check digit brings the sum weighted 3, 7, 1 up to a multiple of ten. For 02100002 the sum is
// 2*7 + 1*1 + 2*7 = 29, so the digit is 1; for 11100061 it is 36, so 4. A sum that is already a
// multiple, as with eight zeros, gives 0 and not 10.
TEST(RoutingNumbers, CheckDigitAndValidity) {
    EXPECT_EQ(abaCheckDigit(u"02100002"), 1);
    EXPECT_EQ(abaCheckDigit(u"00000000"), 0);
    EXPECT_EQ(abaCheckDigit(u"11100061"), 4);
    EXPECT_TRUE(isValidRouting(u"021000021"));
    // Surrounding blanks are not trimmed away first. The last entry is 021000021 in fullwidth
    // digits, which has the right check digit and must fail only because the digits are not ASCII.
    for (const char16_t* bad : {u"021000022", u"021000020", u"02100002", u"021000021 ", u" 021000021", u"",
                                u"\uFF10\uFF12\uFF11\uFF10\uFF10\uFF10\uFF10\uFF12\uFF11"}) {
        EXPECT_FALSE(isValidRouting(bad)) << encodeUtf8(bad);
    }
}

TEST(ParseYYMMDD, ValidAndInvalidDates) {
    EXPECT_EQ(parseYYMMDD(u"261201"), (CalendarDate{2026, 12, 1}));
    EXPECT_EQ(parseYYMMDD(u"000229"), (CalendarDate{2000, 2, 29}));
    EXPECT_EQ(parseYYMMDD(u"280229"), (CalendarDate{2028, 2, 29}));
    // The two-digit year lands in 20yy even at its upper end, so 99 is 2099 and not 1999.
    EXPECT_EQ(parseYYMMDD(u"991231"), (CalendarDate{2099, 12, 31}));
    for (const char16_t* bad : {u"260229", u"260001", u"261301", u"261200", u"261232", u"260431", u"26120", u"2612011",
                                u"26 201", u"26A201", u""}) {
        EXPECT_FALSE(parseYYMMDD(bad).has_value()) << encodeUtf8(bad);
    }
    // Monday counts as 1: 5 December 2026 is a Saturday and gives 6, 1 December a Tuesday and
    // gives 2.
    EXPECT_EQ(weekday({2026, 12, 5}), 6);
    EXPECT_EQ(weekday({2026, 12, 1}), 2);
    EXPECT_EQ(weekday({2000, 1, 1}), 6);
    EXPECT_EQ(isoDate({2026, 12, 1}), u"2026-12-01");
}

// The years 1900, 2100 and 2400 cannot be written as the two-digit dates tested above, so the
// century rule is tried on daysInMonth directly.
TEST(DaysInMonth, CenturyYearsAreLeapOnlyEveryFourHundred) {
    const struct {
        int year, month, days;
    } cases[] = {{2026, 1, 31}, {2026, 2, 28}, {2028, 2, 29}, {2000, 2, 29}, {1900, 2, 28},
                 {2100, 2, 28}, {2400, 2, 29}, {2026, 4, 30}, {2026, 12, 31}};
    for (const auto& c : cases) EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(FormatMoney, GroupsDollarsAndShowsMissingAsDash) {
    EXPECT_EQ(formatMoney(123456), u"$1,234.56");
    EXPECT_EQ(formatMoney(-123456), u"-$1,234.56");
    EXPECT_EQ(formatMoney(5), u"$0.05");
    EXPECT_EQ(formatMoney(0), u"$0.00");
    EXPECT_EQ(formatMoney(100000000000), u"$1,000,000,000.00");
    EXPECT_EQ(formatMoney(99999), u"$999.99");
    // A missing amount must stay distinct from zero, which shows as $0.00.
    EXPECT_EQ(formatMoney(std::nullopt), u"\u2014");
    // The magnitude of INT64_MIN does not fit in int64_t, so negating the value before formatting
    // would overflow.
    EXPECT_EQ(formatMoney(INT64_MIN), u"-$92,233,720,368,547,758.08");
}

TEST(MaskAccount, ShowsLastFourBehindAtMostEightBullets) {
    EXPECT_EQ(maskAccount(u"12345"), u"\u20222345");
    EXPECT_EQ(maskAccount(u"1234"), u"1234");
    EXPECT_EQ(maskAccount(u"  1234  "), u"1234");
    EXPECT_EQ(maskAccount(u""), u"");
    EXPECT_EQ(maskAccount(u"123456789"), u"\u2022\u2022\u2022\u2022\u20226789");
    // Of 17 digits 13 are hidden, yet only 8 bullets appear; from there on the mask no longer
    // tells the length. Nine digits hide 5 and show 5.
    EXPECT_EQ(maskAccount(u"12345678901234567"), std::u16string(8, u'\u2022') + u"4567");
}

TEST(ValueHelpers, DigitsIntegersAndTrimming) {
    // Views of known length: their vector path is plainly not taken.
    EXPECT_TRUE(isDigits(u"0"sv));
    // Empty text is no number: it is refused here, and toInt below gives no value for it, not 0.
    EXPECT_FALSE(isDigits(u""sv));
    EXPECT_FALSE(isDigits(u"12 3"sv));
    EXPECT_EQ(toInt(u"0000001"), 1);
    EXPECT_EQ(toInt(u""), std::nullopt);
    EXPECT_EQ(toInt(u"1 2"), std::nullopt);
    EXPECT_EQ(toInt(u"-1"), std::nullopt);
    EXPECT_EQ(toInt(u"99999999999999999999"), std::nullopt);  // beyond 64 bits

    const std::u16string spaces = u"\t\n\v\f\r \u00A0\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF";
    EXPECT_EQ(trimAll(spaces + u"A B" + spaces), u"A B");
    EXPECT_EQ(trimAll(u"\u200BA"), u"\u200BA");  // zero-width space is not white space here
    EXPECT_EQ(trimAll(spaces), u"");
}

// splitLines, on the byte road and on the UTF-16 road of the same text, finds
// the records, line ending, mark, cutting and unprintable records splitRecords does.
TEST(SplitLines, BothRoadsAgreeWithSplitRecords) {
    const std::u16string a(94, u'A');
    const std::u16string texts[] = {
        u"",
        u"A\r\nB\nC\rD",
        u"A\n\rB",
        u"A\rB\r",
        u"A\r\n\r\n",
        u"\n\nA",
        u"\r\n\n\r",
        u"A\n  \n\n",
        u"A\n\nB\n",
        a,
        a + u"Z",
        a + a + u"\tB",
        u"\uFEFF",
        u"\uFEFF" + a + a + u"B",
        u"\uFEFF\uFEFFA\n",
        u"A\rB\r\nC\r\n",       // CR, then CR LF
        u"A\nB\rC\nD\n",        // a lone CR inside LF text
        u"A\r\r\nB\n\r\n\r\n",  // empty records between mixed breaks, trailing breaks
        u"\tA\nB\nC\x7F\n\n",
        u"AB\r\nC\u00E9D\r\nEF",
        u"ABCDEFGH\u2028IJ\nKLMNOPQRSTUV\n",
        a + u"\n" + a + u"\x01" + a + u"\n\n" + a,  // long records past the wide steps
        // Runs of 94-unit records, which the byte road takes whole while the break stays the same.
        a + u"\n" + a + u"\n" + a + u"\n" + a + u"\n",
        a + u"\r\n" + a + u"\r\n" + a + u"\r\n" + a,
        a + u"\r" + a + u"\n" + a + u"\n" + a + u"\r",      // a lone CR before and after LF records
        a + u"\n" + a + u"\r\n" + a + u"\n" + a + u"\r\n",  // the break changes within the run
        a + u"\r\n" + a + u"\r" + a + u"\r\n" + a + u"\n",
        a + u"\n" + a + u"\t\n" + a + u"Z\n" + a.substr(1) + u"\n" + a + u"\n",  // 95 and 93 units
        a + u"\n" + a.substr(0, 93) + u"\x7F\n" + u"\x1F" + a.substr(1) + u"\n" + a + u"\n",
        a + u"\n\n" + a + u"\n\n\n" + a + u"\n" + a + u"\r\n\r\n",  // empty records among them
        a + u"\r\n" + a + u"\r" + u"\n" + a + u"\r\r\n" + a,
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(encodeUtf8(text));
        std::vector<uint32_t> marks;
        const SplitResult expected = splitRecords(text, marks);
        for (const TextRoad road : {TextRoad::Auto, TextRoad::Utf16}) {
            // The road gets a copy, because the expected lines still point into text and are
            // measured against it below.
            const AchText held = AchText::fromUnits(std::u16string(text), road);
            const SplitLines got = splitLines(held);
            // Stops here on a mismatch, since the loop indexes expected.lines by the size of
            // got.lines.
            ASSERT_EQ(got.lines.size(), expected.lines.size());
            for (size_t i = 0; i < got.lines.size(); ++i) {
                // The held text has storage of its own, so offsets are compared, not pointers.
                // They count from the start of the whole text, mark included: a mark followed by
                // 189 units gives starts at 1, 95 and 189.
                EXPECT_EQ(got.lines.start(i), expected.lines[i].data() - text.data()) << i;
                EXPECT_EQ(got.lines.end(i), expected.lines[i].data() + expected.lines[i].size() - text.data()) << i;
            }
            EXPECT_EQ(got.lineEnding, expected.lineEnding);
            EXPECT_EQ(got.unprintable, marks);
            // SplitLines carries flags where SplitResult carries issues, so the codes are rebuilt
            // in the order splitRecords reports them, the mark first.
            std::vector<std::u16string> flags;
            if (got.bom) flags.emplace_back(u"BOM");
            if (got.noLineBreaks) flags.emplace_back(u"NO_LINE_BREAKS");
            EXPECT_EQ(flags, codes(expected));
        }
    }
}
