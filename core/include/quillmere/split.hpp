// Splitting a file's text into records: where each record starts and ends, the
// line ending in use, and the findings about the breaks themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/issue.hpp"

namespace quillmere {

enum class LineEnding { CRLF, LF, CR, None };
std::u16string_view lineEndingName(LineEnding e);  // "CRLF", "LF", "CR", "none"

struct SplitResult {
    std::vector<std::u16string_view> lines;  // views into the text given to splitRecords
    LineEnding lineEnding = LineEnding::None;
    std::vector<Issue> issues;
};

// The records of `text`. The views point into `text`, which must outlive the result.
SplitResult splitRecords(std::u16string_view text);
// The same, also listing in `unprintable` (ascending) the records that hold a
// unit outside printable ASCII (U+0020 to U+007E), found in the same pass.
SplitResult splitRecords(std::u16string_view text, std::vector<uint32_t>& unprintable);
}  // namespace quillmere
