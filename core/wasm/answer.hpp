// One call's answer to the page, in one shape for every binding:
//
//     {"ok":true,"value":<JSON>}      the call's value
//     {"ok":false,"error":"<text>"}   the call gave nothing; the sentence says why
//
// A value too large to go as JSON (a file's text, one of its lines, a list of
// indices) waits in the out slot (transfer.hpp): the answer then names its
// kind ({"ok":true,"out":"text"} or "ints") and the page's invoke reads the
// block as the value in the same step. A tool's answer (its errors and
// warnings, written by json::toolResult) is a value: a tool that refuses its
// input has run and says why in its own words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::wasm {

class Answer {
public:
    // A value already written as JSON text.
    static Answer json(std::u16string valueJson);
    static Answer number(double value);
    static Answer boolean(bool value);
    static Answer text(std::u16string_view value);
    static Answer null();
    // The block the call left in the out slot: a text (UTF-16, or ASCII bytes) or integers.
    static Answer outText();
    static Answer outInts();
    static Answer failure(std::u16string_view sentence);

    bool ok() const { return ok_; }
    // The whole answer as the page reads it.
    std::u16string close() const;

private:
    Answer(bool ok, std::u16string body) : ok_(ok), body_(std::move(body)) {}
    bool ok_;
    std::u16string body_;  // the members after "ok"
};

}  // namespace quillmere::wasm
