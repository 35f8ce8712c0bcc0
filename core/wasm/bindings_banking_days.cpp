// Banking days for the page: the default effective date of its screens.
// Values cross as transfer.hpp describes: the page's moment as the call's
// named argument (call_args.hpp), the date out as text.
#include <emscripten/bind.h>

#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/banking_days.hpp"
#include "call_args.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// { now } -> the first banking day after the local date of `now` (the
// machine's date when the page sent none), as YYYY-MM-DD.
uint32_t nextBankingDayText(const std::string& json) {
    const std::optional<CalendarDate> today = CallArgs::parse(json).date();
    return textOut(isoDate(nextBankingDay(today ? *today : localToday())));
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_banking_days) { emscripten::function("nextBankingDay", &nextBankingDayText); }

}  // namespace quillmere::wasm
