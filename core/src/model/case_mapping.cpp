// The platform-free part of case mapping: text of ASCII only.
#include "quillmere/case_mapping.hpp"

namespace quillmere {

std::optional<std::u16string> caseMappedAscii(std::u16string_view text, bool upper) {
    std::u16string out(text);
    const char16_t from = upper ? u'a' : u'A';
    for (char16_t& c : out) {
        if (c > 0x7F) return std::nullopt;
        if (c >= from && c <= from + 25) c = static_cast<char16_t>(upper ? c - 32 : c + 32);
    }
    return out;
}

}  // namespace quillmere
