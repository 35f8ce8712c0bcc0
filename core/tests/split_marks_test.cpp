#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

// The records that the split lists as holding a unit outside printable ASCII
// are exactly those that do, whatever the line ends, and the split is the same.
TEST(SplitRecordsMarks, ListsTheRecordsWithUnprintableUnits) {
    const std::u16string a94(94, u'A');
    const std::u16string bad94 = std::u16string(93, u'A') + u"\u00E9";
    struct Case {
        std::u16string text;
        std::vector<uint32_t> marks;
    };
    const Case cases[] = {
        {u"", {}},
        {u"AB\r\nC\tD\r\nEF", {1}},
        {u"\tA\nB\nC\x7F\n\n", {0, 2}},
        {u"\uFEFFA\u00E9\rB\r\u0001", {0, 2}},
        {u"ABCDEFGH\u2028IJ\nKLMNOPQRSTUV\n", {0}},
        {a94 + bad94 + a94, {1}},
        {bad94 + u"\u0085", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.text));
        std::vector<uint32_t> marks{99};
        const SplitResult marked = splitRecords(c.text, marks);
        const SplitResult plain = splitRecords(c.text);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(marked.lines, plain.lines);
        EXPECT_EQ(marked.lineEnding, plain.lineEnding);
        EXPECT_EQ(marked.issues.size(), plain.issues.size());
    }
}
