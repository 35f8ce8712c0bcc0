// The small arguments of one call from the page, as one JSON object read by
// member name (the page builds it with callArgs in src/core/wasm-loader.js),
// so that no argument order is kept in step by hand in two languages. Bulk
// text never comes this way: it goes through the text builder (transfer.hpp).
//
// Members the page leaves out, sets to null or gives the wrong kind of value
// read as their fallback; a text that cannot be read as JSON reads as an
// empty object. Strings arrive as UTF-8 and are read as UTF-16; an unpaired
// surrogate becomes U+FFFD, as it does for a text sent through the builder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/field_values.hpp"
#include "quillmere/generate.hpp"

namespace quillmere::wasm {

// A moment of the page's clock: the instant (for stamps in UTC) and the wall
// clock the page's time zone shows then (for local dates and times). The page
// sends it as { ms, date: YYYYMMDD, time: HHMM } (timeStamp in wasm-loader.js).
struct PageMoment {
    int64_t unixSeconds = 0;
    LocalMoment local;
};

class CallArgs {
public:
    // Reads `json`, the text of one object.
    static CallArgs parse(std::string_view json);

    // Whether `key` is present and not null.
    bool has(std::string_view key) const;
    // A number, NaN and the infinities included.
    double number(std::string_view key, double fallback = 0) const;
    // A number cut to a whole one in int32 range, else the fallback.
    int32_t integer(std::string_view key, int32_t fallback = 0) const;
    // A number cut to a whole one in uint32 range, else the fallback.
    uint32_t count(std::string_view key, uint32_t fallback = 0) const;
    bool flag(std::string_view key) const;
    std::u16string text(std::string_view key) const;
    // The text, or nothing when the member is absent or null.
    std::optional<std::u16string> optionalText(std::string_view key) const;
    // The texts of a member list (other items are left out).
    std::vector<std::u16string> texts(std::string_view key) const;
    // A member object, or an empty one.
    CallArgs object(std::string_view key) const;
    // The objects of a member list (other items are left out).
    std::vector<CallArgs> objects(std::string_view key) const;
    // The moment of member `key`, or nothing when there is none.
    std::optional<PageMoment> moment(std::string_view key = "now") const;
    // The local calendar date of member `key`, or nothing (no date comparison wanted).
    std::optional<CalendarDate> date(std::string_view key = "now") const;

    struct Value;

private:
    explicit CallArgs(std::shared_ptr<const Value> root, const Value* at) : root_(std::move(root)), at_(at) {}
    const Value* member(std::string_view key) const;

    std::shared_ptr<const Value> root_;
    const Value* at_ = nullptr;
};

}  // namespace quillmere::wasm
