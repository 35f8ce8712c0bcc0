#include <gtest/gtest.h>

#include <string>

#include "quillmere/banking_days.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

CalendarDate date(int y, int m, int d) { return {y, m, d}; }

std::string iso(const CalendarDate& d) { return encodeUtf8(isoDate(d)); }

}  // namespace

// Every Federal Reserve holiday over several years, with the days around the
// ones that fall on a weekend: a Sunday holiday closes the Monday after, a
// Saturday holiday closes nothing more (the Friday before stays open).
TEST(BankingDays, FederalReserveHolidays) {
    struct Case {
        CalendarDate date;
        const char* holiday;  // nullptr: no holiday closes the banks that day
        bool observed;
    };
    const Case cases[] = {
        // 2026: Independence Day on a Saturday.
        {date(2026, 1, 1), "New Year's Day", false},
        {date(2026, 1, 19), "Birthday of Martin Luther King, Jr.", false},
        {date(2026, 1, 12), nullptr, false},
        {date(2026, 2, 16), "Washington's Birthday", false},
        {date(2026, 5, 25), "Memorial Day", false},
        {date(2026, 5, 18), nullptr, false},
        {date(2026, 6, 19), "Juneteenth National Independence Day", false},
        {date(2026, 7, 3), nullptr, false},
        {date(2026, 7, 4), nullptr, false},
        {date(2026, 7, 6), nullptr, false},
        {date(2026, 9, 7), "Labor Day", false},
        {date(2026, 10, 12), "Columbus Day", false},
        {date(2026, 11, 11), "Veterans Day", false},
        {date(2026, 11, 26), "Thanksgiving Day", false},
        {date(2026, 11, 27), nullptr, false},
        {date(2026, 12, 24), nullptr, false},
        {date(2026, 12, 25), "Christmas Day", false},
        // 2027: Juneteenth and Christmas on Saturdays, Independence Day on a Sunday.
        {date(2027, 1, 18), "Birthday of Martin Luther King, Jr.", false},
        {date(2027, 5, 31), "Memorial Day", false},
        {date(2027, 6, 18), nullptr, false},
        {date(2027, 7, 4), nullptr, false},
        {date(2027, 7, 5), "Independence Day", true},
        {date(2027, 11, 25), "Thanksgiving Day", false},
        {date(2027, 12, 24), nullptr, false},
        {date(2027, 12, 27), nullptr, false},
        // New Year's Day 2028 on a Saturday: the last Friday of 2027 stays open.
        {date(2027, 12, 31), nullptr, false},
        {date(2028, 1, 3), nullptr, false},
        {date(2028, 6, 19), "Juneteenth National Independence Day", false},
        {date(2028, 11, 10), nullptr, false},
        // Sunday holidays in 2022, 2023 and 2033.
        {date(2022, 6, 20), "Juneteenth National Independence Day", true},
        {date(2022, 12, 26), "Christmas Day", true},
        {date(2023, 1, 2), "New Year's Day", true},
        {date(2033, 12, 26), "Christmas Day", true},
        // Juneteenth closes the banks from 2022 on (2021's fell on a Saturday).
        {date(2020, 6, 19), nullptr, false},
        {date(2021, 6, 18), nullptr, false},
        // Leap years and the last Monday of May.
        {date(2024, 5, 27), "Memorial Day", false},
        {date(2024, 5, 20), nullptr, false},
        {date(2100, 12, 24), nullptr, false},
        {date(2099, 12, 25), "Christmas Day", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(iso(c.date));
        const std::optional<FedHoliday> h = federalReserveHoliday(c.date);
        if (c.holiday == nullptr) {
            EXPECT_FALSE(h.has_value()) << encodeUtf8(h->name);
            continue;
        }
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(encodeUtf8(h->name), c.holiday);
        EXPECT_EQ(h->observed, c.observed);
    }
}

TEST(BankingDays, NextBankingDaySkipsWeekendsAndHolidays) {
    struct Case {
        CalendarDate after;
        const char* next;
    };
    const Case cases[] = {
        {date(2025, 3, 13), "2025-03-14"},  // Thursday to Friday
        {date(2025, 3, 14), "2025-03-17"},  // Friday to Monday
        {date(2025, 3, 15), "2025-03-17"},  {date(2025, 3, 16), "2025-03-17"},
        {date(2026, 12, 24), "2026-12-28"},  // Christmas on Friday, then the weekend
        {date(2026, 11, 25), "2026-11-27"},  // over Thanksgiving
        {date(2026, 7, 2), "2026-07-03"},    // Independence Day 2026 on a Saturday: Friday is open
        {date(2027, 7, 2), "2027-07-06"},    // on a Sunday in 2027: closed on the Monday
        {date(2022, 12, 23), "2022-12-27"}, {date(2022, 12, 31), "2023-01-03"},  // New Year's Day 2023 on a Sunday
        {date(2027, 12, 30), "2027-12-31"},                                      // New Year's Day 2028 on a Saturday
        {date(2026, 1, 16), "2026-01-20"},  // the weekend, then Martin Luther King's birthday
        {date(2028, 2, 28), "2028-02-29"},  {date(2099, 12, 31), "2100-01-04"},  // New Year's Day 2100 on a Friday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(iso(c.after));
        EXPECT_EQ(iso(nextBankingDay(c.after)), c.next);
    }
}

TEST(BankingDays, DayCountsRoundTripAcrossMonthsAndYears) {
    EXPECT_EQ(daysSinceEpoch(date(1970, 1, 1)), 0);
    EXPECT_EQ(daysSinceEpoch(date(2000, 3, 1)), 11017);
    EXPECT_EQ(iso(dateOfDay(-1)), "1969-12-31");
    EXPECT_EQ(iso(addDays(date(2028, 2, 28), 1)), "2028-02-29");
    EXPECT_EQ(iso(addDays(date(2026, 2, 28), 1)), "2026-03-01");
    EXPECT_EQ(iso(addDays(date(2026, 1, 1), -1)), "2025-12-31");
    for (int64_t day = daysSinceEpoch(date(1999, 12, 1)); day < daysSinceEpoch(date(2101, 1, 31)); ++day) {
        const CalendarDate d = dateOfDay(day);
        ASSERT_EQ(daysSinceEpoch(d), day);
        ASSERT_EQ(weekday(d), static_cast<int>(((day % 7) + 11) % 7));  // 1970-01-01 was a Thursday
    }
}
