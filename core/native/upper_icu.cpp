// Upper-casing through ICU's root-locale full case mapping (native build).
#include <unicode/ustring.h>

#include "quillmere/text.hpp"
#include "quillmere/upper.hpp"

namespace quillmere {

namespace {

bool asciiOnly(std::u16string_view text) {
    for (char16_t c : text)
        if (c > 0x7F) return false;
    return true;
}

}  // namespace

std::u16string toUpperUnicode(std::u16string_view text) {
    std::u16string out(text);
    if (asciiOnly(text)) {
        for (char16_t& c : out)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(text.size());
    out.assign(text.size() * 3 + 8, u'\0');  // full mappings grow a unit to at most three
    const int32_t written = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(), length, "", &status);
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(written));
    return out;
}

}  // namespace quillmere
