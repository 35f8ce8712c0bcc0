// Dollar amounts written as text: one scan that both readings share.
#include "quillmere/money.hpp"

#include <algorithm>

#include "quillmere/field_values.hpp"

namespace quillmere {

namespace {

constexpr int64_t kCentsCeiling = 1'000'000'000'000'000;  // where parseCents stops counting
constexpr size_t kMaxInputDollarDigits = 21;              // dollarInput: below 10^21

// Where the scan stands: before anything, after the sign, in the dollars,
// right after the point, in the decimals.
enum class At { Start, Sign, Dollars, Point, Cents };

// Reads `input` once, dropping "$" and white space: an optional "-", dollars
// with comma separators where they are ones, and optionally "." with one or
// two digits. Each digit goes to `digit(c, inCents)`; `negative` tells
// whether there was a sign. False when the text is not such an amount.
template <typename Digit>
bool scanDollars(std::u16string_view input, bool& negative, Digit digit) {
    At at = At::Start;
    int decimals = 0;
    int group = -1;  // digits since the last comma; -1 before the first
    negative = false;
    for (char16_t c : input) {
        if (c == u'$' || isTrimSpace(c)) continue;
        const bool isDigit = c >= u'0' && c <= u'9';
        if (at == At::Start && c == u'-') {
            negative = true;
            at = At::Sign;
        } else if ((at == At::Start || at == At::Sign || at == At::Dollars) && isDigit) {
            if (group >= 0 && ++group > 3) return false;
            digit(c, false);
            at = At::Dollars;
        } else if (at == At::Dollars && c == u',') {
            if (group >= 0 && group != 3) return false;
            group = 0;
        } else if (at == At::Dollars && c == u'.') {
            if (group >= 0 && group != 3) return false;
            at = At::Point;
        } else if ((at == At::Point || at == At::Cents) && isDigit && decimals < 2) {
            digit(c, true);
            ++decimals;
            at = At::Cents;
        } else {
            return false;
        }
    }
    if (at == At::Dollars) return group < 0 || group == 3;
    return at == At::Cents;
}

}  // namespace

std::optional<int64_t> parseCents(std::u16string_view input) {
    bool negative = false;
    int64_t dollars = 0;
    int64_t cents = 0;
    int decimals = 0;
    const bool read = scanDollars(input, negative, [&](char16_t c, bool inCents) {
        if (!inCents) {
            dollars = std::min(dollars * 10 + (c - u'0'), kCentsCeiling);
            return;
        }
        cents = cents * 10 + (c - u'0');
        ++decimals;
    });
    if (!read) return std::nullopt;
    if (decimals == 1) cents *= 10;
    const int64_t total = std::min(dollars * 100 + cents, kCentsCeiling);
    if (negative && total != 0) return std::nullopt;
    return total;
}

std::optional<std::u16string> dollarInput(std::u16string_view input) {
    bool negative = false;
    bool tooLong = false;
    std::u16string dollars;
    std::u16string cents;
    const bool read = scanDollars(input, negative, [&](char16_t c, bool inCents) {
        if (inCents) cents += c;
        else if (dollars.size() >= kMaxInputDollarDigits) tooLong = true;
        else if (c != u'0' || !dollars.empty()) dollars += c;  // leading zeros go
    });
    if (!read || negative || tooLong) return std::nullopt;
    if (dollars.empty()) dollars.push_back(u'0');
    cents.resize(2, u'0');
    return dollars + u"." + cents;
}

}  // namespace quillmere
