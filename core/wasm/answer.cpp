/*
 * Each factory stores only the members that follow "ok", beginning with a comma, so close() can
 * join them between the flag and the final brace without inspecting the JSON.
 */
#include "answer.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "quillmere/result_json.hpp"

namespace quillmere::wasm {

Answer Answer::json(std::u16string valueJson) { return Answer(true, u",\"value\":" + valueJson); }

Answer Answer::number(double value) {
    // JSON has no words for NaN and the infinities; the page reads null as "no number".
    if (!std::isfinite(value)) return null();
    char digits[32];
    // Seventeen significant digits let a finite double read back unchanged: 0.1 goes out as
    // 0.10000000000000001. The longest result has 24 characters, so it fits with its terminator.
    const int n = std::snprintf(digits, sizeof digits, "%.17g", value);
    return json(std::u16string(digits, digits + n));
}

Answer Answer::boolean(bool value) { return json(value ? u"true" : u"false"); }

Answer Answer::text(std::u16string_view value) {
    std::u16string out;
    json::appendString(out, value);
    return json(std::move(out));
}

Answer Answer::null() { return json(u"null"); }

Answer Answer::outText() { return Answer(true, u",\"out\":\"text\""); }

Answer Answer::outInts() { return Answer(true, u",\"out\":\"ints\""); }

Answer Answer::failure(std::u16string_view sentence) {
    std::u16string out = u",\"error\":";
    json::appendString(out, sentence);
    return Answer(false, std::move(out));
}

std::u16string Answer::close() const { return (ok_ ? u"{\"ok\":true" : u"{\"ok\":false") + body_ + u"}"; }

}  // namespace quillmere::wasm
