// Federal Reserve holidays and banking days.
#include "quillmere/banking_days.hpp"

#include <array>

namespace quillmere {

namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kThursday = 4;
constexpr int kSaturday = 6;

// Juneteenth became a federal holiday in June 2021, on a Saturday; the banks
// first closed for it in 2022.
constexpr int kFirstJuneteenthClosing = 2022;

// A holiday on the same month and day every year.
struct FixedHoliday {
    int month;
    int day;
    std::u16string_view name;
};

constexpr std::array<FixedHoliday, 5> kFixed{{
    {1, 1, u"New Year's Day"},
    {6, 19, u"Juneteenth National Independence Day"},
    {7, 4, u"Independence Day"},
    {11, 11, u"Veterans Day"},
    {12, 25, u"Christmas Day"},
}};

// A holiday on the nth given weekday of a month; n = -1 is the last one.
struct FloatingHoliday {
    int month;
    int weekday;
    int nth;
    std::u16string_view name;
};

constexpr std::array<FloatingHoliday, 6> kFloating{{
    {1, kMonday, 3, u"Birthday of Martin Luther King, Jr."},
    {2, kMonday, 3, u"Washington's Birthday"},
    {5, kMonday, -1, u"Memorial Day"},
    {9, kMonday, 1, u"Labor Day"},
    {10, kMonday, 2, u"Columbus Day"},
    {11, kThursday, 4, u"Thanksgiving Day"},
}};

// The fixed-date holiday on this date, if the banks keep it that year.
std::optional<std::u16string_view> fixedHolidayOn(const CalendarDate& d) {
    for (const FixedHoliday& h : kFixed) {
        if (h.month != d.month || h.day != d.day) continue;
        if (h.month == 6 && d.year < kFirstJuneteenthClosing) return std::nullopt;
        return h.name;
    }
    return std::nullopt;
}

// Whether `d` is the nth `weekday` of its month (counted from the end for n = -1).
bool isNthWeekday(const CalendarDate& d, int weekdayWanted, int nth) {
    if (weekday(d) != weekdayWanted) return false;
    if (nth > 0) return (d.day - 1) / 7 + 1 == nth;
    return addDays(d, 7).month != d.month;
}

std::optional<std::u16string_view> floatingHolidayOn(const CalendarDate& d) {
    for (const FloatingHoliday& h : kFloating)
        if (h.month == d.month && isNthWeekday(d, h.weekday, h.nth)) return h.name;
    return std::nullopt;
}

}  // namespace

std::optional<FedHoliday> federalReserveHoliday(const CalendarDate& date) {
    const int wd = weekday(date);
    if (wd == kSunday || wd == kSaturday) return std::nullopt;
    if (auto name = fixedHolidayOn(date)) return FedHoliday{*name, false};
    if (auto name = floatingHolidayOn(date)) return FedHoliday{*name, false};
    // The floating holidays fall on Mondays and Thursdays, never on a Sunday.
    if (wd == kMonday)
        if (auto name = fixedHolidayOn(addDays(date, -1))) return FedHoliday{*name, true};
    return std::nullopt;
}

bool isBankingDay(const CalendarDate& date) {
    const int wd = weekday(date);
    return wd != kSunday && wd != kSaturday && !federalReserveHoliday(date);
}

CalendarDate nextBankingDay(const CalendarDate& date) {
    CalendarDate next = addDays(date, 1);
    while (!isBankingDay(next)) next = addDays(next, 1);
    return next;
}

}  // namespace quillmere
