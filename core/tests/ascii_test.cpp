#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quillmere/ascii.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

std::u16string u16(const std::string& utf8) { return decodeUtf8Lenient(utf8, false); }

// The same table drives the page test of the wasm build, so both NFKD services
// must give these answers.
TEST(ToAsciiSafe, FoldsTheSharedTable) {
    std::ifstream in(QUILLMERE_SOURCE_DIR "/core/tests/fixtures/ascii-fold.json");
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto table = nlohmann::json::parse(buffer.str());
    ASSERT_GT(table.size(), 10u);
    for (const auto& row : table) {
        const std::u16string input = u16(row["input"].get<std::string>());
        EXPECT_EQ(encodeUtf8(toAsciiSafe(input)), row["output"].get<std::string>()) << row["name"].get<std::string>();
    }
}

TEST(ToAsciiSafe, UnpairedSurrogatesBecomeOneBlankEach) {
    const std::u16string lone{u'A', char16_t(0xD835), u'B', char16_t(0xDC00)};
    EXPECT_EQ(toAsciiSafe(lone), u"A B ");
    // The rest of the text is still normalised around them.
    EXPECT_EQ(toAsciiSafe(std::u16string{u'\u00E9', char16_t(0xD800), u'\u00C5'}), u"e A");
}

TEST(ToAsciiSafe, ResultIsAlwaysPrintableAscii) {
    std::u16string every;
    for (char32_t c = 1; c < 0x3000; ++c) every.push_back(static_cast<char16_t>(c));
    for (char16_t c : toAsciiSafe(every)) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << int(c);
}

}  // namespace
