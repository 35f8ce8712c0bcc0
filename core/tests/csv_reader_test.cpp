#include <gtest/gtest.h>

#include "quillmere/csv.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

using namespace quillmere;
using Row = std::vector<std::u16string>;

namespace {

// All retained rows, the header row first.
std::vector<Row> allRows(std::u16string_view text) {
    CsvTable t = parseCsv(text);
    std::vector<Row> out;
    if (!t.headers.empty()) out.push_back(t.headers);
    for (auto& r : t.rows) out.push_back(r);
    return out;
}

struct Case {
    const char* name;
    std::u16string_view text;
    std::vector<Row> rows;
};

}  // namespace

TEST(ParseCsv, ReadsQuotingTrimmingAndLineEnds) {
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
        {"short and long rows kept as they are", u"a,b,c\n1\n1,2,3,4", {{u"a", u"b", u"c"}, {u"1"}, {u"1", u"2", u"3", u"4"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(allRows(c.text), c.rows) << c.name;
}

TEST(ParseCsv, SplitsHeaderFromRows) {
    CsvTable t = parseCsv(u"\n\nh1,h2\n\nv1,v2\n");
    EXPECT_EQ(t.headers, (Row{u"h1", u"h2"}));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0], (Row{u"v1", u"v2"}));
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
        for (char16_t c : r[3]) if (c != u'.') digits.push_back(c);
        if (r[4] != u"prenote") creditCents += *toInt(digits);
    }
    EXPECT_EQ(creditCents, 880895);
    EXPECT_EQ(t.rows[3][4], u"prenote");
    EXPECT_EQ(t.rows[4][6], u"INV 20931 NET30");
}
