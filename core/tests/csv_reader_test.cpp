/*
 * Pins down how parseCsv turns text into a header row and data rows: quoting, trimming, line ends,
 * dropped rows, the line kept for each data row, and the refusal of rows that are too wide. The
 * tests run tables of named cases, and the name is printed when one fails. The built-in sample is
 * parsed the same way, and its routing numbers and amounts are then checked as payment data.
 */
#include <gtest/gtest.h>

#include "quillmere/csv_reader.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

using namespace quillmere;
using Row = std::vector<std::u16string>;

namespace {

// All retained rows, the header row first.
std::vector<Row> allRows(std::u16string_view text) {
    // Puts the header back in front of the data rows, so a case can list its rows in file order.
    // If no row is kept, the result is empty.
    CsvTable t = parseCsv(text);
    std::vector<Row> out;
    if (!t.headers.empty()) out.push_back(t.headers);
    for (auto& r : t.rows) out.push_back(r);
    return out;
}

// The view is enough here because the texts are literals, which outlive the table.
struct Case {
    const char* name;
    std::u16string_view text;
    std::vector<Row> rows;
};

}  // namespace

TEST(ParseCsv, ReadsQuotingTrimmingAndLineEnds) {
    // A row is dropped when its cells are all empty after trimming, which also removes blank
    // lines. Quotes can open in the middle of a cell: in ab"c,d"e the comma is protected and the
    // quotes vanish, leaving abc,de. Trimming reaches blanks that stood inside quotes too, but not
    // a line break between other characters.
    const Case cases[] = {
        {"empty", u"", {}},
        {"blank lines and bare commas", u"\n  \r\n,\n,,,\r", {}},
        {"header alone", u"Name,Routing\n", {{u"Name", u"Routing"}}},
        {"comma inside quotes", u"\"Supply, Co\",021000021", {{u"Supply, Co", u"021000021"}}},
        {"doubled quotes", u"\"He said \"\"hi\"\"\"", {{u"He said \"hi\""}}},
        {"empty quoted cell next to text", u"\"\",x", {{u"", u"x"}}},
        {"a lone quote character", u"\"\"\"\",x", {{u"\"", u"x"}}},
        {"quotes inside a cell", u"ab\"c,d\"e", {{u"abc,de"}}},
        {"line break kept inside quotes", u"\" a\nb \",c", {{u"a\nb", u"c"}}},
        {"quoted blanks trimmed", u"  a  ,\"  b  \" ", {{u"a", u"b"}}},
        {"CRLF, LF and CR alike", u"a\r\nb\nc\rd", {{u"a"}, {u"b"}, {u"c"}, {u"d"}}},
        {"LF CR leaves a dropped empty row", u"a\n\rb\n\n", {{u"a"}, {u"b"}}},
        {"byte-order mark dropped", u"\uFEFFName,x", {{u"Name", u"x"}}},
        {"unclosed quote runs to the end", u"a,\"b\nc,d\n", {{u"a", u"b\nc,d"}}},
        {"semicolons are ordinary", u"a;b;c\n1;2;3", {{u"a;b;c"}, {u"1;2;3"}}},
        {"no-break space and tabs trimmed", u"\u00A0\tx\u3000,y", {{u"x", u"y"}}},
        {"short and long rows kept as they are",
         u"a,b,c\n1\n1,2,3,4",
         {{u"a", u"b", u"c"}, {u"1"}, {u"1", u"2", u"3", u"4"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(allRows(c.text), c.rows) << c.name;
}

TEST(ParseCsv, SplitsHeaderFromRows) {
    // The header is the first row that is kept, not the first line, so the leading blank lines
    // don't produce an empty header.
    CsvTable t = parseCsv(u"\n\nh1,h2\n\nv1,v2\n");
    EXPECT_EQ(t.headers, (Row{u"h1", u"h2"}));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], (Row{u"v1", u"v2"}));
}

// Each row is named by the line of the file it starts on: blank lines, rows
// of empty cells and line breaks inside quotes count, CR LF is one break.
TEST(ParseCsv, KeepsTheLineEachRowStartsOn) {
    struct Lines {
        const char* name;
        std::u16string_view text;
        std::vector<uint32_t> lines;
    };
    const Lines cases[] = {
        {"no blank line", u"h\na\nb", {2, 3}},
        {"blank lines before the header and between rows", u"\n\nh\n\na\n\n\nb\n", {5, 8}},
        {"a row of empty cells", u"h\n,,\na", {3}},
        {"CR LF, CR and LF", u"h\r\na\rb\nc\r\n\r\nd", {2, 3, 4, 6}},
        {"line breaks inside quotes", u"h\n\"a\r\n\nb\",x\ny\n\"q\r\"\nz", {2, 5, 6, 8}},
        {"a byte-order mark", u"\uFEFFh\n\na", {3}},
        {"header alone", u"h\n", {}},
    };
    for (const auto& c : cases) {
        const CsvTable t = parseCsv(c.text);
        EXPECT_EQ(t.rowLines, c.lines) << c.name;
        // rowLines runs parallel to rows, one number per data row; the header's line is not in it.
        EXPECT_EQ(t.rowLines.size(), t.rows.size()) << c.name;
    }
}

TEST(SampleCsv, HasSevenColumnsAndFiveValidRows) {
    EXPECT_TRUE(SAMPLE_CSV.starts_with(u"Name,Routing,Account,Amount,Type,ID,Addenda\n"));
    EXPECT_NE(SAMPLE_CSV.back(), u'\n');
    CsvTable t = parseCsv(SAMPLE_CSV);
    ASSERT_EQ(t.headers.size(), 7u);
    ASSERT_EQ(t.rows.size(), 5u);
    int64_t creditCents = 0;
    for (const auto& r : t.rows) {
        ASSERT_EQ(r.size(), 7u);
        EXPECT_TRUE(isValidRouting(r[1])) << std::string(r[1].begin(), r[1].end());
        std::u16string digits;
        // Dropping the point turns dollars into cents, which holds only for amounts written with
        // two decimals.
        for (char16_t c : r[3])
            if (c != u'.') digits.push_back(c);
        // Prenotes are left out of the sum, which comes to $8,808.95.
        if (r[4] != u"prenote") creditCents += *toInt(digits);
    }
    EXPECT_EQ(creditCents, 880895);
    EXPECT_EQ(t.rows[3][4], u"prenote");
    EXPECT_EQ(t.rows[4][6], u"INV 20931 NET30");
}

namespace {

// A row of `cells` cells "c0,c1,...".
std::u16string wideRow(size_t cells) {
    std::u16string row;
    for (size_t i = 0; i < cells; ++i) {
        if (i) row += u',';
        row += u'c';
        // The digit makes no cell empty, so a wide row can't be dropped as blank before its cells
        // are counted.
        row += decimal(static_cast<int64_t>(i % 10));
    }
    return row;
}

}  // namespace

TEST(ParseCsv, RefusesARowOfMoreThanAThousandCells) {
    // Owns its text, unlike Case, because the wide rows are built at run time.
    struct Wide {
        const char* name;
        std::u16string text;
        std::u16string refusal;  // empty: read as usual
    };
    const std::u16string ok = wideRow(MAX_CSV_COLUMNS);
    // The row number in the message is the line in the file, blank lines included, and the count
    // is the row's full width, not the point where the limit was passed. The 5,000 bare commas
    // would make 5,001 cells, yet such a row is dropped without a refusal.
    const Wide cases[] = {
        {"a header of exactly 1,000 cells", ok + u"\n" + ok, u""},
        {"a header of 1,001 cells", wideRow(1001) + u"\nx",
         u"CSV file has too many columns: row 1 has 1001 cells, and at most 1,000 are allowed."},
        {"a data row of 100,000 cells on line 4, after a blank line", u"a,b\n\n1,2\n" + wideRow(100000) + u"\n3,4",
         u"CSV file has too many columns: row 4 has 100000 cells, and at most 1,000 are allowed."},
        {"a wide last row without a line break", u"a\n" + wideRow(2000),
         u"CSV file has too many columns: row 2 has 2000 cells, and at most 1,000 are allowed."},
        {"commas inside quotes are one cell", u"\"" + std::u16string(5000, u',') + u"\",b\nx", u""},
        {"a row of bare commas is dropped, not refused", u"a\n" + std::u16string(5000, u',') + u"\nb", u""},
    };
    for (const auto& c : cases) {
        const CsvTable t = parseCsv(c.text);
        EXPECT_EQ(t.refusal, c.refusal) << c.name;
        if (c.refusal.empty()) {
            EXPECT_FALSE(t.headers.empty()) << c.name;
            EXPECT_FALSE(t.rows.empty()) << c.name;
        } else {
            EXPECT_TRUE(t.headers.empty() && t.rows.empty()) << c.name;
        }
    }
}
