/*
 * Builds findings from an issue kind and appends them to the sink's list. Both IssueSink::add
 * overloads go through issueOf; they differ only in whether fillMessage first puts values into the
 * kind's text. A finding without a field keeps start, end and label empty.
 */
#include "quillmere/issue.hpp"

#include "issue_sink.hpp"

namespace quillmere {

std::u16string_view severityName(Severity s) {
    switch (s) {
        case Severity::Error: return u"error";
        case Severity::Warning: return u"warning";
        case Severity::Info: return u"info";
    }
    // Reached only by a value outside the three cases above, which then reads as an error.
    return u"error";
}

Issue issueOf(const IssueKind& kind, std::u16string message, std::optional<int32_t> line, const FieldDef* field) {
    Issue issue{kind.severity, kind.code, std::move(message), line, std::nullopt, std::nullopt, {}};
    if (field) {
        issue.start = field->start;
        issue.end = field->end;
        issue.field = field->label;
    }
    return issue;
}

void IssueSink::add(const IssueKind& kind, std::optional<int32_t> line, const FieldDef* field) {
    issues->push_back(issueOf(kind, std::u16string(kind.message), line, field));
}

void IssueSink::add(const IssueKind& kind, std::initializer_list<std::u16string_view> values,
                    std::optional<int32_t> line, const FieldDef* field) {
    issues->push_back(issueOf(kind, fillMessage(kind.message, values), line, field));
}

}  // namespace quillmere
