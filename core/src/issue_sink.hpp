// Where the engine's checks put their findings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/issue.hpp"
#include "quillmere/layouts.hpp"

namespace quillmere {

// Where validators put their findings: the issue list of one analysis.
struct IssueSink {
    std::vector<Issue>* issues;
    // Appends one finding; `field` (when given) supplies start, end and label.
    void add(Severity severity, std::u16string_view code, std::u16string message,
             std::optional<int32_t> line = std::nullopt, const FieldDef* field = nullptr);
};

}  // namespace quillmere
