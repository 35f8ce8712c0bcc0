#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.hpp"
#include "quillmere/csv_parts.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using namespace fixture;

namespace {

// The entries CSV made part by part with parts of `maxBytes` bytes.
std::string entriesInParts(const AnalysisResult& r, EntriesCsvOptions options, size_t maxBytes, int& parts) {
    std::string joined;
    EntriesCsvCursor at;
    size_t rows = 0;
    parts = 0;
    for (;;) {
        ExportPart part = entriesCsvPart(r, options, at, maxBytes);
        joined.append(part.bytes.data(), part.bytes.size());
        rows += part.steps;
        parts += 1;
        if (part.done) {
            EXPECT_EQ(rows, static_cast<size_t>(r.summary.entryCount));
            return joined;
        }
    }
}

std::string issuesInParts(const AnalysisResult& r, size_t maxBytes) {
    std::string joined;
    size_t from = 0;
    for (;;) {
        ExportPart part = issuesCsvPart(r, from, maxBytes);
        joined.append(part.bytes.data(), part.bytes.size());
        if (part.done) {
            EXPECT_EQ(from, r.issues.size());
            return joined;
        }
    }
}

}  // namespace

// Parts of any size join to the whole export as UTF-8: across batch ends,
// empty batches, addenda and masked accounts; an empty file gives its header alone.
TEST(CsvParts, JoinToTheWholeExport) {
    auto records = cleanFile();
    records.insert(records.begin() + 3, addenda05("INV 1, \"NET30\"", "0001", "0000001"));
    records[2][78] = '1';
    const std::u16string text = join(records);
    const std::u16string broken = text + join({batchHeader("200", "CCD", "0000002"), "6", "6"});
    for (const std::u16string& t : {std::u16string(), text, broken}) {
        const AnalysisResult r = analyzeAch(t);
        for (const bool mask : {false, true}) {
            for (const size_t size : {size_t{1}, size_t{200}, size_t{500}, size_t{100000}}) {
                int parts = 0;
                EXPECT_EQ(entriesInParts(r, {mask}, size, parts), encodeUtf8(entriesToCsv(r, {mask})));
                EXPECT_EQ(issuesInParts(r, size), encodeUtf8(issuesToCsv(r)));
            }
        }
    }
}

// A part ends with the row that reaches its size, so a size of one byte gives a row a part.
// Names read from the held bytes go through the cell rule wherever a comma or
// a quote falls in them (the bytes are checked a word at a time).
TEST(CsvParts, NamesFromTheHeldBytesQuoteWhereverTheCharacterFalls) {
    auto records = cleanFile();
    for (const char special : {',', '"'}) {
        for (size_t length = 1; length <= 22; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string name(length, 'N');
                name[at] = special;
                records[2] = put(records[2], 55, pad(name, 22));
                const AnalysisResult r = analyze(records);
                int parts = 0;
                ASSERT_EQ(entriesInParts(r, {}, 100000, parts), encodeUtf8(entriesToCsv(r, {}))) << name;
            }
        }
    }
}

TEST(CsvParts, AByteAPartGivesOnePartPerEntry) {
    const AnalysisResult r = analyzeAch(join(cleanFile()));
    int parts = 0;
    entriesInParts(r, {}, 1, parts);
    EXPECT_EQ(parts, r.summary.entryCount);
}

// A file held as UTF-16 (characters past ASCII, a pair, a lone surrogate)
// gives in parts the bytes of its whole export, whatever the parts' size.
TEST(CsvParts, TextPastAsciiIsWrittenAsUtf8) {
    std::u16string text = join(cleanFile());
    const size_t name1 = 2 * 95 + 54;  // the Receiver Name of line 3
    const size_t name2 = 3 * 95 + 54;  // and of line 4
    text.replace(name1, 8, u"JOS\u00C9 \U0001F600 ");
    text.replace(name2, 3, std::u16string{u'X', char16_t(0xD800), u'Y'});
    const AnalysisResult r = analyzeAch(text, kToday);
    ASSERT_FALSE(r.text->isAscii());
    for (const bool mask : {false, true}) {
        const std::string whole = encodeUtf8(entriesToCsv(r, {mask}));
        ASSERT_NE(whole.find("JOS\xC3\x89 \xF0\x9F\x98\x80"), std::string::npos);
        ASSERT_NE(whole.find("X\xEF\xBF\xBDY"), std::string::npos);
        for (const size_t size : {size_t{1}, size_t{300}}) {
            int parts = 0;
            EXPECT_EQ(entriesInParts(r, {mask}, size, parts), whole);
        }
    }
}

// The writer gives encodeUtf8 of the pieces joined: a pair cut between two
// pieces stays one character; a lone surrogate, also one left at the end, is U+FFFD.
TEST(Utf8Writer, WritesThePiecesJoined) {
    const std::u16string text = u"a\u00E9\U0001F600\u20AC" + std::u16string{char16_t(0xDC00), u'b', char16_t(0xD83D)};
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        Utf8Writer out;
        out.append(std::u16string_view(text).substr(0, cut));
        for (const char16_t c : std::u16string_view(text).substr(cut)) out.push_back(c);
        const TextBytes bytes = out.take();
        EXPECT_EQ(std::string(bytes.data(), bytes.size()),
                  "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\xEF\xBF\xBD"
                  "b\xEF\xBF\xBD")
            << cut;
    }
}
