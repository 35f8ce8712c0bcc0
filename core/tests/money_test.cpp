/*
 * Checks the two readers of typed dollar amounts against tables of texts: parseCents, which yields
 * whole cents, and dollarInput, which yields a normalized decimal text. The first test runs both
 * over the same inputs and feeds the text from dollarInput back into parseCents, so that the two
 * cannot drift apart; the second fixes the exact text. A refused input gives nullopt, which is
 * distinct from zero.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quillmere/money.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

std::string utf8(std::u16string_view s) { return encodeUtf8(s); }

}  // namespace

// A comma is a thousands separator only where it is one; both readings share the rule.
TEST(DollarText, CommasOnlyAsThousandsSeparators) {
    struct Case {
        std::u16string_view text;
        std::optional<int64_t> cents;
    };
    const Case cases[] = {
        {u"1,250", 125000},          {u"1,234.50", 123450},
        {u"$2,450.75", 245075},      {u"1,234,567.8", 123456780},
        {u"12,345,678", 1234567800}, {u"1234,567", 123456700},  // each comma is followed by three digits
        {u"1, 250", 125000},                                    // blanks go first
        {u"12,50", std::nullopt},    {u"12,5", std::nullopt},
        {u"1,2345", std::nullopt},   {u"1,23,456.00", std::nullopt},
        {u"1,234,56", std::nullopt}, {u",250", std::nullopt},
        {u"1,", std::nullopt},       {u"1,,250", std::nullopt},
        {u"1,250,", std::nullopt},   {u"1,.50", std::nullopt},
        {u"1.234,50", std::nullopt}, {u"1.50,", std::nullopt},
        {u"-,100", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseCents(c.text), c.cents) << utf8(c.text);
        const std::optional<std::u16string> typed = dollarInput(c.text);
        // Both readers must refuse the same texts, and an accepted one must keep its value through
        // the rewrite: "1,234,567.8" gives 123456780 cents directly and again from the normalized
        // text.
        EXPECT_EQ(typed.has_value(), c.cents.has_value()) << utf8(c.text);
        if (typed && c.cents) {
            EXPECT_EQ(parseCents(*typed), c.cents) << utf8(c.text);
        }
    }
}

TEST(DollarInput, TwoDecimalsExactlyOrNothing) {
    struct Case {
        std::u16string_view text;
        std::optional<std::u16string_view> amount;
    };
    // The result stays text, so amounts too large for int64_t cents keep all their digits. The
    // bound is on the value: 10^21 - 1 passes, 10^21 is refused.
    const Case cases[] = {
        {u"1,250", u"1250.00"},
        {u"$ 5.5", u"5.50"},
        {u"007.5", u"7.50"},
        {u"0", u"0.00"},
        {u"000", u"0.00"},
        {u" 12.34\t", u"12.34"},
        {u"99999999999999999999.99", u"99999999999999999999.99"},  // exact, never rounded
        {u"999,999,999,999,999,999,999", u"999999999999999999999.00"},
        {u"1000000000000000000000", std::nullopt},  // 10^21
        {u"12.", std::nullopt},
        {u".5", std::nullopt},
        {u"-1", std::nullopt},
        {u"-0", std::nullopt},
        {u"1.234", std::nullopt},
        {u"1e3", std::nullopt},
        {u"", std::nullopt},
        {u"\u0661\u0662", std::nullopt},
        {u"CarolDavis", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> got = dollarInput(c.text);
        // Both sides become UTF-8 so that a mismatch prints readable text; nullopt stays nullopt.
        EXPECT_EQ(got ? std::optional<std::string>(utf8(*got)) : std::nullopt,
                  c.amount ? std::optional<std::string>(utf8(*c.amount)) : std::nullopt)
            << utf8(c.text);
    }
}
