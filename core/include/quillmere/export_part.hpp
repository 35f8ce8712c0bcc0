// A part of an export written piece by piece (the entries and issues CSV, the
// pain.001 XML), so that no export needs one text of its whole length.
#pragma once

#include <cstddef>

#include "quillmere/ach_text.hpp"

namespace quillmere {

// A part's UTF-8 bytes (as the saved file holds them), the steps it took (rows
// or entries: what progress is counted in) and whether it is the last part.
struct ExportPart {
    TextBytes bytes;
    size_t steps = 0;
    bool done = false;
};

// The size a part is written to (it ends with the step that reaches it): a few
// MiB, so that a part costs little memory and the page can show progress often.
inline constexpr size_t EXPORT_PART_BYTES = size_t{4} << 20;

}  // namespace quillmere
