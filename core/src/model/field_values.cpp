// The field value helpers: trimming, numbers, routing, dates, money, masking.
#include "quillmere/field_values.hpp"

#include <array>
#include <cstring>
#include <limits>

namespace quillmere {

// Covers the blanks from U+00A0 upward; an ASCII space or tab gets false here, so a caller has to
// test those itself.
bool isTrimSpaceWide(char16_t c) {
    switch (c) {
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

// The result is a view into s, not a copy, so the text behind s must outlive it.
std::u16string_view trimAllSlow(std::u16string_view s) {
    size_t b = 0;
    size_t e = s.size();
    // Fields are mostly blank-filled on the right: skip blanks four at a time first.
    constexpr uint64_t kFourBlanks = lanes::kOnes * u' ';
    // Each round copies the last four 16-bit units into one word; memcpy puts no alignment demand
    // on s, and e >= 4 keeps the read inside it. Ten blanks leave e at 2, and the loop below takes
    // the rest.
    while (e >= 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + e - 4, sizeof w);
        if (w != kFourBlanks) break;
        e -= 4;
    }
    while (e > 0 && s[e - 1] == u' ') --e;
    if (e == 0) return s.substr(0, 0);  // all blank: the common case of an empty field
    while (b < e && isTrimSpace(s[b])) ++b;
    while (e > b && isTrimSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::optional<int64_t> toIntLong(std::u16string_view s) {
    if (!isDigits(s)) return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (char16_t c : s) {
        const int d = c - u'0';
        // Tested before the multiplication, because signed overflow is undefined. With v =
        // 922337203685477580, a next digit of 7 gives exactly kMax and passes, while 8 lowers the
        // limit to 922337203685477579 and is refused.
        if (v > (kMax - d) / 10) return std::nullopt;  // beyond 64 bits: not a usable number
        v = v * 10 + d;
    }
    return v;
}

void appendDecimal(std::u16string& out, int64_t v) {
    const bool negative = v < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // Filled from the back, since division yields the last digit first. The longest value needs 19
    // digits and a sign, so 24 units are enough.
    char16_t buf[24];
    size_t i = sizeof(buf) / sizeof(buf[0]);
    // The body runs before the test so that zero still writes one digit.
    do {
        buf[--i] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative) buf[--i] = u'-';
    out.append(buf + i, sizeof(buf) / sizeof(buf[0]) - i);
}

std::u16string decimal(int64_t v) {
    std::u16string out;
    appendDecimal(out, v);
    return out;
}

// The width is a minimum: 7 at width 2 gives "07", but 123 at width 2 stays "123".
std::u16string zeroFilled(int64_t v, int width) {
    std::u16string digits = decimal(v);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), u'0');
    return digits;
}

std::u16string digitsOf(std::u16string_view s) {
    std::u16string out;
    digitsInto(out, s);
    return out;
}

// s must not view out itself, because out is emptied before s is read.
void digitsInto(std::u16string& out, std::u16string_view s) {
    out.clear();
    for (char16_t c : s)
        if (c >= u'0' && c <= u'9') out.push_back(c);
}

void upperAscii(std::u16string& s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
}

// Expects digits. For 12345678 the weighted sum is 3+14+3+12+35+6+21+56 = 150, a multiple of ten,
// and the outer % 10 turns the resulting 10 into 0. For 11111111 the sum is 32 and the digit 8.
int abaCheckDigit(std::u16string_view eightDigits) {
    static constexpr std::array<int, 8> kWeights{3, 7, 1, 3, 7, 1, 3, 7};
    int sum = 0;
    for (size_t i = 0; i < kWeights.size() && i < eightDigits.size(); ++i) {
        sum += (eightDigits[i] - u'0') * kWeights[i];
    }
    return (10 - sum % 10) % 10;
}

bool isValidRouting(std::u16string_view r9) {
    // The length test comes first, so that r9[8] exists when the last comparison reads it.
    return r9.size() == 9 && isDigits(r9) && abaCheckDigit(r9.substr(0, 8)) == r9[8] - u'0';
}

namespace {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int twoDigits(std::u16string_view s, size_t at) { return (s[at] - u'0') * 10 + (s[at + 1] - u'0'); }

void appendPadded(std::u16string& out, int64_t v, int width) { out += zeroFilled(v, width); }

}  // namespace

// month must be 1 to 12, as it indexes the table; parseYYMMDD checks it before calling.
int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

std::optional<CalendarDate> parseYYMMDD(std::u16string_view yymmdd) {
    if (yymmdd.size() != 6 || !isDigits(yymmdd)) return std::nullopt;
    const CalendarDate d{2000 + twoDigits(yymmdd, 0), twoDigits(yymmdd, 2), twoDigits(yymmdd, 4)};
    // The month tests stand before daysInMonth and short-circuit it. 240229 passes because 2024 is
    // a leap year; 230229 does not.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
    return d;
}

int weekday(const CalendarDate& d) {
    // Sakamoto's method for the proleptic Gregorian calendar.
    static constexpr std::array<int, 12> kOffsets{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day takes effect from March on.
    // 2024-01-01 gives 2023+505-20+5+0+1 = 2514, and 2514 % 7 = 1, a Monday; Sunday is 0.
    const int y = d.month < 3 ? d.year - 1 : d.year;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[static_cast<size_t>(d.month - 1)] + d.day) % 7;
}

int64_t daysSinceEpoch(const CalendarDate& d) {
    // The March-based year, so that a leap day ends its year.
    const int64_t y = d.month <= 2 ? d.year - 1 : d.year;
    // Division truncates toward zero, so 399 is taken off a negative year to round down and keep
    // yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m, counted from March as 0: 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (d.month > 2 ? d.month - 3 : d.month + 9) + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01, era is 4 and doe 135080, which comes to 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysSinceEpoch. Day 0 becomes 719468, then era 4, doe 135080, yoe 369, doy 306
// and mp 10, which is 1 January 1970.
CalendarDate dateOfDay(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of doe first, so that dividing by 365 cannot run into the next year
    // on a leap day.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Going through the day number carries over month and year ends; negative days count backward.
CalendarDate addDays(const CalendarDate& d, int64_t days) { return dateOfDay(daysSinceEpoch(d) + days); }

std::u16string isoDate(const CalendarDate& d) {
    std::u16string out;
    appendPadded(out, d.year, 4);
    out += u'-';
    appendPadded(out, d.month, 2);
    out += u'-';
    appendPadded(out, d.day, 2);
    return out;
}

std::u16string yymmdd(const CalendarDate& d) {
    std::u16string out;
    // The century is dropped, and parseYYMMDD reads every year as 20xx, so only 2000 to 2099
    // survive the round trip.
    appendPadded(out, d.year % 100, 2);
    appendPadded(out, d.month, 2);
    appendPadded(out, d.day, 2);
    return out;
}

std::u16string formatMoney(std::optional<int64_t> cents) {
    if (!cents) return u"\u2014";
    const bool negative = *cents < 0;
    // Magnitude as unsigned so that the most negative value does not overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(*cents) : static_cast<uint64_t>(*cents);
    uint64_t dollars = magnitude / 100;
    const uint64_t rest = magnitude % 100;
    std::u16string digits;
    int group = 0;
    do {
        // The comma waits until a further digit is due, so none ends up in front. For -123456
        // cents digits becomes "432,1", which reversed gives "-$1,234.56".
        if (group == 3) {
            digits += u',';
            group = 0;
        }
        digits += static_cast<char16_t>(u'0' + dollars % 10);
        dollars /= 10;
        ++group;
    } while (dollars > 0);
    std::u16string out = negative ? u"-$" : u"$";
    out.append(digits.rbegin(), digits.rend());
    out += u'.';
    out += static_cast<char16_t>(u'0' + rest / 10);
    out += static_cast<char16_t>(u'0' + rest % 10);
    return out;
}

std::u16string maskAccount(std::u16string_view s) {
    std::u16string out;
    appendMaskedAccount(out, s);
    return out;
}

// Ten units give 6 bullets; from 12 on the count stays at 8 and no longer tells the length.
size_t maskedBullets(size_t length) { return length <= 4 ? 0 : std::min<size_t>(length - 4, 8); }

void appendMaskedAccount(std::u16string& out, std::u16string_view s) {
    // Trimmed first, so that the last four units come from the account and not from the blank
    // fill.
    const std::u16string_view t = trimAll(s);
    out.append(maskedBullets(t.size()), MASK_BULLET);
    out.append(t.substr(t.size() - std::min<size_t>(t.size(), 4)));
}

}  // namespace quillmere
