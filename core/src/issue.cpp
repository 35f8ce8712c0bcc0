#include "quillmere/issue.hpp"

#include "issue_sink.hpp"

namespace quillmere {

std::u16string_view severityName(Severity s) {
    switch (s) {
        case Severity::Error: return u"error";
        case Severity::Warning: return u"warning";
        case Severity::Info: return u"info";
    }
    return u"error";
}

void IssueSink::add(Severity severity, std::u16string_view code, std::u16string message, std::optional<int32_t> line,
                    const FieldDef* field) {
    Issue issue{severity, code, std::move(message), line, std::nullopt, std::nullopt, {}};
    if (field) {
        issue.start = field->start;
        issue.end = field->end;
        issue.field = field->label;
    }
    issues->push_back(std::move(issue));
}

}  // namespace quillmere
