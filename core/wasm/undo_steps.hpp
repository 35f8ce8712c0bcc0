// In-place changes of an analysed text (an edit, the repair) and the undo
// steps the page holds for them, by number (kept by bindings_undo.cpp).
//
// A change comes as two TextDeltas (text_delta.hpp): the new text over the
// analysed one, and the analysed text over the new one. It is carried out by
// `carryOut`: written over the analysed text where it is held when it can be
// (the analysis released first, so the text exists once), and analysed there
// under a new handle; otherwise written in new memory and held for the page
// to analyse (transfer.hpp). Its undo step keeps both deltas: undoing writes
// the earlier text back the same way, and either road can go back when the
// new analysis finds no memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "quillmere/field_values.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/text_delta.hpp"

namespace quillmere::wasm {

// What carrying out a change gave.
struct Carried {
    uint32_t analysis = 0;                // the new text's analysis (written over the old), or 0
    double ms = 0;                        // the time that analysis took
    uint32_t length = 0;                  // otherwise the new text, held: its length
    uint32_t undo = 0;                    // the change's undo step
    std::optional<std::u16string> error;  // the new analysis found no memory: the text is as it was
};

// Carries out a change of the analysis `handle`. `today`: the page's local
// date, for the new analysis.
Carried carryOut(uint32_t handle, TextDelta change, TextDelta undo, std::optional<CalendarDate> today);

// Its members as JSON: "analysis", "ms", "length" and "undo" (its error is
// among the answer's errors: json::toolResult).
void addCarried(json::Object& out, const Carried& c);

}  // namespace quillmere::wasm
