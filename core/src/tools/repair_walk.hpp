// The repair's walk with a change made to each record before the repair's
// own steps, for the tools that end in the repair (the reversal): one walk
// over a held text, read where it is held, writes the changed and repaired
// text on the road its records allow.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/split.hpp"

namespace quillmere::detail {

struct RecordChange {
    // Whether a record of 94 ASCII bytes, an Entry Detail or an addenda record, is left as it stands.
    std::function<bool(std::string_view record)> leaves;
    // The change of a record of 94 units, fitted from its line.
    std::function<void(std::u16string& record)> apply;
};

struct RepairedText {
    AchText text;
    std::vector<std::u16string> warnings;  // as FixResult's
};

// The repair of `text` (its line table as the analysis found it) with
// `change` made to each record first. A text without records gives nothing.
std::optional<RepairedText> repairChanging(const AchText& text, const LineTable& lines, const RecordChange& change);

}  // namespace quillmere::detail
