// Dollar amounts written as text, read one way everywhere: the generator's
// amount cells (parseCents) and the amounts users type or import in the vault
// and the wizard (dollarInput).
//
// "$" and white space are dropped wherever they stand. A comma is taken as a
// thousands separator only where it is one: after at least one digit of the
// dollars, and followed by exactly three digits before the next comma, the
// decimal point or the end. So "1,250" and "1,234.50" read as 1250.00 and
// 1234.50, while "12,50", "12,5", "1,2345", "1,23,456.00" and ",250" are no
// amount (never 1250.00).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Cents of a dollar text: an optional "-", dollars, and optionally "." with one
// or two digits. Below zero, or any other text, gives nothing ("-0" reads as 0).
// No upper bound is applied (values beyond 10^15 cents read as 10^15, far above
// anything a file can carry).
std::optional<int64_t> parseCents(std::u16string_view text);

// A typed amount as text with exactly two decimals ("$ 5.5" gives "5.50",
// "007.5" gives "7.50"), exact in every digit; nothing for a sign, for
// anything parseCents refuses, and for 10^21 dollars or more.
std::optional<std::u16string> dollarInput(std::u16string_view text);

}  // namespace quillmere
