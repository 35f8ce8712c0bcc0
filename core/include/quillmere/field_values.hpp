// Reading and showing the values of record fields: trimming, digits and whole
// numbers, routing numbers and their check digit, YYMMDD dates, money and
// account masking. The engine, the repair and the tools share them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/lanes.hpp"

namespace quillmere {

inline constexpr int64_t HASH_MOD = 10'000'000'000LL;

// White space above U+007F removed by every trim in the system.
bool isTrimSpaceWide(char16_t c);
// White space removed by every trim in the system: in ASCII the blank and TAB
// to CR, answered here without a call.
inline bool isTrimSpace(char16_t c) {
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return isTrimSpaceWide(c);
}
// trimAll for text that starts or ends with a unit that may be white space.
std::u16string_view trimAllSlow(std::u16string_view s);

// Printable ASCII other than the blank: never white space.
inline bool isSolidAscii(char16_t c) { return c > u' ' && c < 0x7F; }

// Most fields end in such units and come back as they are without a call.
inline std::u16string_view trimAll(std::u16string_view s) {
    if (s.empty() || (isSolidAscii(s.front()) && isSolidAscii(s.back()))) return s;
    return trimAllSlow(s);
}

// Whether trimAll(s) is empty: at once when either end is solid (a filled
// field with trailing blanks is the common case).
inline bool trimsToEmpty(std::u16string_view s) {
    if (!s.empty() && (isSolidAscii(s.front()) || isSolidAscii(s.back()))) return false;
    return trimAll(s).empty();
}

// Not empty and only ASCII digits. No early exit: fields are short, and the
// loop without one vectorises where the vector test is not written out.
inline bool isDigits(std::u16string_view s) {
#ifdef __SSE2__
    if (s.size() >= 8) return vec::all(s, [](__m128i v) { return vec::within(v, u'0', u'9'); });
#endif
    unsigned outside = 0;
    for (char16_t c : s) outside |= static_cast<unsigned>(static_cast<uint16_t>(c - u'0') > 9);
    return !s.empty() && outside == 0;
}

// Decimal value when isDigits holds, otherwise nothing (the Parts' not-a-number).
std::optional<int64_t> toIntLong(std::u16string_view s);
inline std::optional<int64_t> toInt(std::u16string_view s) {
    if (s.size() > 18) return toIntLong(s);  // more digits may not fit in 64 bits
    if (!isDigits(s)) return std::nullopt;
    int64_t v = 0;
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        v = v * 10000 + static_cast<int64_t>(lanes::fourDigits(w));
    }
    for (; i < s.size(); ++i) v = v * 10 + (s[i] - u'0');
    return v;
}

// A whole number in plain decimal (no grouping, no leading zeros; "-" when negative).
std::u16string decimal(int64_t v);
void appendDecimal(std::u16string& out, int64_t v);
// decimal(v) zero-filled on the left to `width` units (never cut).
std::u16string zeroFilled(int64_t v, int width);

// The ASCII digits of `s` in order, everything else left out.
std::u16string digitsOf(std::u16string_view s);
// The same written into `out` (its storage reused).
void digitsInto(std::u16string& out, std::u16string_view s);
// Upper-cases "a" to "z" in `s`; every other unit stays.
void upperAscii(std::u16string& s);

int abaCheckDigit(std::u16string_view eightDigits);
// The same for eight units known to be ASCII digits, four to a word: one
// multiply by the weights in reverse lane order leaves four digits' weighted
// sum in the top lane (no lane sum reaches 2^16, so none carries).
inline int abaCheckDigitOfDigits(const char16_t* eightDigits) {
    constexpr uint64_t kFirst = 3ULL << 48 | 7ULL << 32 | 1ULL << 16 | 3;   // weights 3 7 1 3
    constexpr uint64_t kSecond = 7ULL << 48 | 1ULL << 32 | 3ULL << 16 | 7;  // weights 7 1 3 7
    uint64_t a, b;
    std::memcpy(&a, eightDigits, sizeof a);
    std::memcpy(&b, eightDigits + 4, sizeof b);
    a -= lanes::kOnes * u'0';
    b -= lanes::kOnes * u'0';
    const auto sum = static_cast<int>(((a * kFirst) >> 48) + ((b * kSecond) >> 48));
    return (10 - sum % 10) % 10;
}
bool isValidRouting(std::u16string_view r9);

struct CalendarDate {
    int year;
    int month;
    int day;
    auto operator<=>(const CalendarDate&) const = default;
};
std::optional<CalendarDate> parseYYMMDD(std::u16string_view yymmdd);
// The days of `month` (1-12) in `year` of the Gregorian calendar: 28 to 31.
int daysInMonth(int year, int month);
int weekday(const CalendarDate& d);             // 0 = Sunday .. 6 = Saturday
std::u16string isoDate(const CalendarDate& d);  // YYYY-MM-DD
std::u16string yymmdd(const CalendarDate& d);   // YYMMDD

// "$1,234.56", "-$1,234.56"; nothing gives "—".
std::u16string formatMoney(std::optional<int64_t> cents);
std::u16string maskAccount(std::u16string_view s);
// The same, appended to `out` (no text of its own).
void appendMaskedAccount(std::u16string& out, std::u16string_view s);
// What maskAccount writes for an account of `length` units once trimmed: this
// many bullets (MASK_BULLET), then its last four units; 0 when it is shown whole.
size_t maskedBullets(size_t length);
inline constexpr char16_t MASK_BULLET = u'\u2022';

}  // namespace quillmere
