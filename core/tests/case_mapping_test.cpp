// Case mapping as the page maps case: full Unicode mappings, ASCII without the platform.
#include "quillmere/case_mapping.hpp"

#include <gtest/gtest.h>

#include "quillmere/text.hpp"

using namespace quillmere;

TEST(CaseMapping, FullMappingsBothWays) {
    struct Case {
        std::u16string text, lower, upper;
    };
    const Case cases[] = {
        {u"", u"", u""},
        {u"Acme 42 Inc.", u"acme 42 inc.", u"ACME 42 INC."},
        {u"Stra\u00dfe", u"stra\u00dfe", u"STRASSE"},  // one unit becomes two
        {u"\u00c5NGSTR\u00d6M", u"\u00e5ngstr\u00f6m", u"\u00c5NGSTR\u00d6M"},
        {u"\u0130", u"i\u0307", u"\u0130"},             // dotted capital I, root locale
        {u"\U0001D400", u"\U0001D400", u"\U0001D400"},  // astral, uncased
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLowerUnicode(c.text), c.lower) << encodeUtf8(c.text);
        EXPECT_EQ(toUpperUnicode(c.text), c.upper) << encodeUtf8(c.text);
    }
}

TEST(CaseMapping, AsciiIsMappedWithoutThePlatform) {
    EXPECT_EQ(caseMappedAscii(u"aZ-09", true), std::u16string(u"AZ-09"));
    EXPECT_EQ(caseMappedAscii(u"aZ-09", false), std::u16string(u"az-09"));
    EXPECT_EQ(caseMappedAscii(u"caf\u00e9", true), std::nullopt);
}
