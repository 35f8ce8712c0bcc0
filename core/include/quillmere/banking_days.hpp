// The days the Federal Reserve Banks settle ACH entries: every Monday to
// Friday that is not a Federal Reserve holiday. The holidays are computed for
// any year from their rules (a fixed date, or the nth weekday of a month); a
// holiday that falls on a Sunday closes the banks the Monday after, and one
// that falls on a Saturday closes nothing more (the banks are open the Friday
// before). The engine's effective-date warnings and the default effective
// date of every screen read them here.
#pragma once

#include <optional>
#include <string_view>

#include "quillmere/field_values.hpp"

namespace quillmere {

// A Federal Reserve holiday for which the banks close on a weekday.
struct FedHoliday {
    std::u16string_view name;  // "Christmas Day"
    bool observed = false;     // the Monday after the holiday itself, which fell on a Sunday
};

// The holiday for which the Federal Reserve Banks are closed on `date`, a
// Monday to Friday; nothing on any other weekday and on Saturdays and Sundays
// (closed for the weekend, whatever falls on them).
std::optional<FedHoliday> federalReserveHoliday(const CalendarDate& date);

// Monday to Friday and no Federal Reserve holiday.
bool isBankingDay(const CalendarDate& date);

// The first banking day after `date` (never `date` itself).
CalendarDate nextBankingDay(const CalendarDate& date);

}  // namespace quillmere
