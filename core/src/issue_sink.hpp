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

// One finding of `kind`; `field` (when given) supplies start, end and label.
Issue issueOf(const IssueKind& kind, std::u16string message, std::optional<int32_t> line = std::nullopt,
              const FieldDef* field = nullptr);

// Where validators put their findings: the issue list of one analysis.
struct IssueSink {
    IssueList* issues;

    // The record being checked (see IssueList::setWindow).
    void setWindow(TextWindow window) { issues->setWindow(window); }

    // Appends one finding of `kind` with its message as it stands; `field` (when
    // given) supplies start, end and label.
    void add(const IssueKind& kind, std::optional<int32_t> line = std::nullopt, const FieldDef* field = nullptr);
    // The same with the message's placeholders filled, in order, by `values`.
    void add(const IssueKind& kind, std::initializer_list<IssueArg> values,
             std::optional<int32_t> line = std::nullopt, const FieldDef* field = nullptr);
};

}  // namespace quillmere
