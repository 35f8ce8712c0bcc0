// How grave a finding is, and the name results give it.
#pragma once

#include <string_view>

namespace quillmere {

enum class Severity { Error, Warning, Info };

// "error", "warning", "info".
constexpr std::u16string_view severityName(Severity s) {
    switch (s) {
        case Severity::Error: return u"error";
        case Severity::Warning: return u"warning";
        case Severity::Info: return u"info";
    }
    return u"error";
}

}  // namespace quillmere
