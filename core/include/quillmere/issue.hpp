// One finding of the analysis engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

enum class Severity { Error, Warning, Info };

std::u16string_view severityName(Severity s);  // "error", "warning", "info"

struct Issue {
    Severity severity;
    std::u16string_view code;     // stable upper-case identifier, e.g. u"ROUTING_CHECK_DIGIT"
    std::u16string message;
    std::optional<int32_t> line;  // 1-based
    std::optional<int32_t> start; // 1-based columns, inclusive
    std::optional<int32_t> end;
    std::u16string_view field;    // label of the field concerned; empty when none
};

}  // namespace quillmere
