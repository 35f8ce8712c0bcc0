#include "quillmere/issue.hpp"

namespace quillmere {

std::u16string_view severityName(Severity s) {
    switch (s) {
        case Severity::Error: return u"error";
        case Severity::Warning: return u"warning";
        case Severity::Info: return u"info";
    }
    return u"error";
}

}  // namespace quillmere
