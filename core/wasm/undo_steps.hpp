// The undo steps the page holds, by number: for each in-place change of the
// loaded file (an edit, the repair), the TextDelta that rebuilds the text
// before it from the text it made. Kept by bindings_undo.cpp; the other
// bindings add the steps their changes make.
#pragma once

#include <cstdint>

#include "quillmere/text_delta.hpp"

namespace quillmere::wasm {

// Keeps `undo`; its number (never 0).
uint32_t keepUndo(TextDelta undo);

}  // namespace quillmere::wasm
