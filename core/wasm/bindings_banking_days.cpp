// Banking days for the page: the default effective date of its screens.
// Values cross as transfer.hpp describes: the page's moment as the call's
// named argument (call_args.hpp), the date answered as text (answer.hpp).
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/banking_days.hpp"
#include "bindings.hpp"

namespace quillmere::wasm {

// { now } -> the first banking day after the local date of `now` (the
// machine's date when the page sent none), as YYYY-MM-DD.
Answer binding::nextBankingDay(const CallArgs& args) {
    const std::optional<CalendarDate> today = args.date();
    return Answer::text(isoDate(quillmere::nextBankingDay(today ? *today : localToday())));
}

}  // namespace quillmere::wasm
