// The held text: bytes while all ASCII, else UTF-16, built from pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using namespace std::string_literals;

namespace {

// Builds one text from the pieces with a fresh builder. `dropBom` goes along with every piece, so
// it is left to the builder to tell the leading mark from a later one; `road` matters only at
// finish.
AchText built(const std::vector<std::string>& pieces, bool dropBom = false, TextRoad road = TextRoad::Auto) {
    AchTextBuilder b;
    for (const std::string& piece : pieces) b.appendUtf8(piece, dropBom);
    return b.finish(road);
}

}  // namespace

TEST(AchText, AsciiIsFoundAWordAtATime) {
    const std::string ascii(200, 'A');
    EXPECT_TRUE(AchText::allAscii(""));
    EXPECT_TRUE(AchText::allAscii(ascii));
    // The length is given because the literal holds a NUL, which would otherwise end it at once.
    // 0x00 and 0x7F are the two ends of the ASCII range.
    EXPECT_TRUE(AchText::allAscii(std::string("\x00\x7F", 2)));
    // A high byte anywhere: in the wide steps, in the word steps, in the tail.
    for (size_t at : {0u, 63u, 64u, 130u, 199u}) {
        // A new copy each round, so the text holds exactly one high byte.
        std::string s = ascii;
        // 0x80 is the lowest value outside ASCII.
        s[at] = '\x80';
        EXPECT_FALSE(AchText::allAscii(s)) << at;
        // Here the high byte comes first and the length varies: 200 bytes for `at` 0, a single
        // byte for 199.
        EXPECT_FALSE(AchText::allAscii(std::string_view(s).substr(at))) << at;
        // The view stops just before the high byte, so a read past its end would give the wrong
        // answer. For `at` 0 it is empty.
        EXPECT_TRUE(AchText::allAscii(std::string_view(s).substr(0, at))) << at;
    }
}

TEST(AchText, UnitsAreNarrowedOnlyWhenAllAsciiAndReadTheSameOnEitherRoad) {
    const std::u16string ascii = u"101 ACH\r\n5220";
    const AchText bytes = AchText::fromUnits(std::u16string(ascii));
    // The characters are the same, but this road keeps them as units. `isAscii` therefore tells
    // how the text is held, not merely what it contains.
    const AchText wide = AchText::fromUnits(std::u16string(ascii), TextRoad::Utf16);
    EXPECT_TRUE(bytes.isAscii());
    EXPECT_EQ(bytes.bytes(), "101 ACH\r\n5220");
    EXPECT_TRUE(bytes.units().empty());
    EXPECT_FALSE(wide.isAscii());
    EXPECT_TRUE(wide.bytes().empty());
    for (const AchText* t : {&bytes, &wide}) {
        EXPECT_EQ(t->size(), ascii.size());
        EXPECT_EQ((*t)[4], u'A');
        EXPECT_EQ(t->str(), ascii);
        // Both forms count offsets in characters: "101 " fills 0 to 3, so "ACH" begins at 4, and
        // of the 13 units only "20" is left from 11.
        EXPECT_EQ(t->substr(4, 3), u"ACH");
        EXPECT_EQ(t->substr(11), u"20");
        EXPECT_EQ(t->substr(11, 99), u"20");  // clamped
        // A start past the end gives an empty text, where the standard string views would throw.
        EXPECT_EQ(t->substr(99), u"");
        char16_t out[4] = {};
        t->copy(0, 3, out);
        EXPECT_EQ(std::u16string_view(out, 3), u"101");
    }
    // U+00E9 would fit in one byte but lies above 0x7F, so the text stays as units.
    const AchText accented = AchText::fromUnits(u"caf\u00E9");
    EXPECT_FALSE(accented.isAscii());
    EXPECT_EQ(accented.units(), u"caf\u00E9");
    EXPECT_EQ(AchText::fromAscii("ABC").str(), u"ABC");
}

TEST(AchTextBuilder, PiecesStayBytesUntilOneIsNotAscii) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool dropBom;
        bool ascii;
        std::u16string text;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\xACB"
    // would be read as one escape. In the lenient case 0xFF gives one U+FFFD and the unfinished E2
    // 82 together give one more.
    const Case cases[] = {
        {"nothing", {}, false, true, u""},
        {"ASCII pieces", {"101 ", "", "ACH\r\n"}, false, true, u"101 ACH\r\n"},
        {"later piece widens", {"AB", "C\xC3\xA9", "D"}, false, false, u"ABC\u00E9D"},
        // The caller cuts between whole sequences: one that arrived in two
        // chunks goes whole into the next piece; a sequence cut inside decodes as errors.
        {"sequence carried to the next piece",
         {"A",
          "\xE2\x82\xAC"
          "B"},
         false,
         false,
         u"A\u20AC"
         u"B"},
        {"cut inside a sequence", {"A\xC3", "\xA9"}, false, false, u"A\uFFFD\uFFFD"},
        {"lenient decoding", {"A\xFF\xE2\x82"}, false, false, u"A\uFFFD\uFFFD"},
        {"BOM dropped, rest ASCII",
         {"\xEF\xBB\xBF"
          "AB",
          "C"},
         true,
         true,
         u"ABC"},
        {"BOM dropped after an empty piece",
         {"",
          "\xEF\xBB\xBF"
          "A"},
         true,
         true,
         u"A"},
        {"BOM kept",
         {"\xEF\xBB\xBF"
          "A"},
         false,
         false,
         u"\uFEFF"
         u"A"},
        {"only the leading BOM dropped", {"A", "\xEF\xBB\xBF"}, true, false, u"A\uFEFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AchText t = built(c.pieces, c.dropBom);
        EXPECT_EQ(t.isAscii(), c.ascii);
        EXPECT_EQ(t.str(), c.text);
        // The UTF-16 road holds the same text as units, whatever was sent.
        const AchText wide = built(c.pieces, c.dropBom, TextRoad::Utf16);
        // This holds for the case without pieces too: on this road even an empty text does not
        // count as ASCII.
        EXPECT_FALSE(wide.isAscii());
        EXPECT_EQ(wide.units(), c.text);
    }
}

TEST(AchTextBuilder, UnitPiecesAndTheBuilderStartsAfreshAfterFinish) {
    AchTextBuilder b;
    b.reserve(16);
    b.appendUnits(u"AB");
    b.appendUtf8("C");
    // `finish` hands over the text and leaves the builder empty, so what follows starts from bytes
    // again and "ABC" must not show up in the second text.
    const AchText ascii = b.finish();
    EXPECT_TRUE(ascii.isAscii());
    EXPECT_EQ(ascii.bytes(), "ABC");

    // The text begins as bytes, is widened by the unit piece, and the last UTF-8 piece is then
    // decoded onto the units: two bytes become one U+00E9.
    b.appendUtf8("A");
    b.appendUnits(u"\u00E9");
    b.appendUtf8("\xC3\xA9");
    const AchText wide = b.finish();
    EXPECT_FALSE(wide.isAscii());
    EXPECT_EQ(wide.units(), u"A\u00E9\u00E9");
    // With nothing appended since the last `finish`, the result is empty.
    EXPECT_TRUE(b.finish().empty());
}

TEST(AchText, FileBytesAreTakenOverWhenAsciiElseDecodedLeniently) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ascii;
        std::u16string text;
    };
    // Cases with NUL bytes need the `s` suffix, or the string would end at the first one. In the
    // lone surrogates case D800, DC00 and the odd last byte each become one U+FFFD; in the last
    // case the cut high surrogate and the odd byte after it share one.
    const Case cases[] = {
        {"empty", "", true, u""},
        {"ASCII", "101 ACH\r\n5220", true, u"101 ACH\r\n5220"},
        // A UTF-8 mark is kept, as a UTF-16 one is, for the analysis to report and the repair to remove.
        {"BOM kept, rest ASCII",
         "\xEF\xBB\xBF"
         "AB",
         false, u"\uFEFFAB"},
        {"only a BOM", "\xEF\xBB\xBF", false, u"\uFEFF"},
        {"two BOMs kept",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A",
         false,
         u"\uFEFF\uFEFF"
         u"A"},
        {"not ASCII", "caf\xC3\xA9", false, u"caf\u00E9"},
        {"malformed", "A\xFF\xE2\x82", false, u"A\uFFFD\uFFFD"},
        {"BOM, then not ASCII", "\xEF\xBB\xBF\xC3\xA9", false, u"\uFEFF\u00E9"},
        // UTF-16 files, their mark kept for the analysis to report; as browsers decode them.
        {"UTF-16 LE",
         "\xFF\xFE"
         "A\0\xE9\0"s,
         false, u"\uFEFFA\u00E9"},
        {"UTF-16 BE", "\xFE\xFF\0A\0\r\0\n"s, false, u"\uFEFFA\r\n"},
        {"UTF-16 LE, lone surrogates and an odd byte",
         "\xFF\xFE\x00\xD8"
         "A\0\x00\xDC"
         "B"s,
         false, u"\uFEFF\uFFFDA\uFFFD\uFFFD"},
        {"UTF-16 LE, a pair, then one cut by the end",
         "\xFF\xFE\x3D\xD8\x00\xDE\x3D\xD8"
         "x"s,
         false, u"\uFEFF\U0001F600\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBytes bytes(c.bytes.begin(), c.bytes.end());
        // Taken before the move and only compared afterwards, never read through.
        const char* buffer = bytes.data();
        const AchText t = AchText::fromFileBytes(std::move(bytes));
        EXPECT_EQ(t.isAscii(), c.ascii);
        EXPECT_EQ(t.str(), c.text);
        // An ASCII file without a mark is held in the very buffer it was read into.
        if (c.ascii && !c.text.empty() && c.bytes[0] != '\xEF') {
            // An equal address shows that the bytes were moved and not copied. The empty text is
            // left out, as it has no content whose place could be compared.
            EXPECT_EQ(t.bytes().data(), buffer);
        }
    }
}
