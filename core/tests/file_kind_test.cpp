#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/file_kind.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

std::string utf16le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

std::string utf16be(std::u16string_view text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) bytes += std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    return bytes;
}

}  // namespace

// The name decides first; else the text's start, after white space and a
// byte-order mark, in any of the encodings a file may come in.
TEST(FileKind, ToldByTheNameOrTheStartOfTheText) {
    struct Case {
        std::string name;
        std::string bytes;
        FileKind kind;
    };
    const std::string blank(FILE_KIND_HEAD_BYTES + 10, ' ');
    const Case cases[] = {
        {"pay.XML", "anything", FileKind::Pain001},
        {"pay.xml", "", FileKind::Pain001},
        {"payxml", "101 ...", FileKind::Ach},
        {"pay.txt", "  \n<?xml version=\"1.0\"?>", FileKind::Pain001},
        {"a.ach", "<Document xmlns=\"x\">", FileKind::Pain001},
        {"a.ach", "<document>", FileKind::Pain001},
        {"a.ach", "<Documents>", FileKind::Ach},
        {"a.ach", "<Document_x>", FileKind::Ach},
        {"a.ach", "<Document", FileKind::Pain001},
        {"a.ach", "101 094101", FileKind::Ach},
        {"a.ach", "", FileKind::Ach},
        {"a.ach", "\xEF\xBB\xBF<?xml?>", FileKind::Pain001},
        {"a.ach", "\xC2\xA0\xE2\x80\xA8\t<Document>", FileKind::Pain001},
        {"a.ach", "\xC2\xA1<Document>", FileKind::Ach},
        {"a.ach", utf16le(u"\r\n<Document>"), FileKind::Pain001},
        {"a.ach", utf16be(u"<?XML version='1.0'?>"), FileKind::Pain001},
        {"a.ach", utf16le(u"101 094101"), FileKind::Ach},
        // A head of only white space: the rest of the file decides.
        {"a.ach", blank + "<?xml?>", FileKind::Pain001},
        {"a.ach", blank + "101", FileKind::Ach},
        // Beyond the head, text after other text does not count.
        {"a.ach", std::string(FILE_KIND_HEAD_BYTES, 'x') + "<?xml?>", FileKind::Ach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.bytes.substr(0, 40));
        EXPECT_EQ(fileKind(c.name, c.bytes), c.kind);
    }
}

// A file's text for a conversion: UTF-16 either way or lenient UTF-8, the mark
// dropped; an ASCII text is held as its bytes.
TEST(FileKind, FileTextDecodesAndDropsTheMark) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xEF\xBB\xBF"
         "abc",
         u"abc"},
        {utf16le(u"Zo\u00eb"), u"Zo\u00eb"},
        {utf16be(u"Zo\u00eb"), u"Zo\u00eb"},
        {"caf\xC3\xA9 \xFF", u"caf\u00e9 \uFFFD"},
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.text));
        const AchText t = fileText(TextBytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(t.str(), c.text);
        EXPECT_EQ(t.isAscii(), AchText::allAscii(encodeUtf8(c.text)));
    }
}
