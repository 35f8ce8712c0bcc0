// Splitting a file's text into records, and the small value helpers the
// engine and the tools share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/issue.hpp"
#include "quillmere/layouts.hpp"

namespace quillmere {

enum class LineEnding { CRLF, LF, CR, None };
std::u16string_view lineEndingName(LineEnding e);  // "CRLF", "LF", "CR", "none"

struct SplitResult {
    std::vector<std::u16string_view> lines;  // views into the text given to splitRecords
    LineEnding lineEnding = LineEnding::None;
    std::vector<Issue> issues;
};

// The records of `text`. The views point into `text`, which must outlive the result.
SplitResult splitRecords(std::u16string_view text);

inline constexpr int64_t HASH_MOD = 10'000'000'000LL;

// White space removed by every trim in the system.
bool isTrimSpace(char16_t c);
std::u16string_view trimAll(std::u16string_view s);

bool isDigits(std::u16string_view s);
// Decimal value when isDigits holds, otherwise nothing (the Parts' not-a-number).
std::optional<int64_t> toInt(std::u16string_view s);

int abaCheckDigit(std::u16string_view eightDigits);
bool isValidRouting(std::u16string_view r9);

struct CalendarDate {
    int year;
    int month;
    int day;
    auto operator<=>(const CalendarDate&) const = default;
};
std::optional<CalendarDate> parseYYMMDD(std::u16string_view yymmdd);
int weekday(const CalendarDate& d);  // 0 = Sunday .. 6 = Saturday
std::u16string isoDate(const CalendarDate& d);  // YYYY-MM-DD

// "$1,234.56", "-$1,234.56"; nothing gives "—".
std::u16string formatMoney(std::optional<int64_t> cents);
std::u16string maskAccount(std::u16string_view s);

}  // namespace quillmere
