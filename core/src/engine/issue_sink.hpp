// Where the engine's checks put their findings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issue_catalogue.hpp"
#include "quillmere/issue.hpp"
#include "quillmere/layouts.hpp"

namespace quillmere {

// Where validators put their findings: the issue list of one analysis.
struct IssueSink {
    IssueList* issues;

    // The record being checked (see IssueList::setWindow).
    void setWindow(TextWindow window) { issues->setWindow(window); }

    // Appends one finding of `kind` with its message as it stands; `field` (when
    // given) supplies start, end and label.
    void add(const IssueKind& kind, std::optional<int32_t> line = std::nullopt, const FieldDef* field = nullptr) {
        issues->add(kind, line, field, {});
    }
    // The same with the message's placeholders filled, in order, by `values`.
    void add(const IssueKind& kind, std::initializer_list<IssueArg> values, std::optional<int32_t> line = std::nullopt,
             const FieldDef* field = nullptr) {
        issues->add(kind, line, field, values);
    }
};

}  // namespace quillmere
