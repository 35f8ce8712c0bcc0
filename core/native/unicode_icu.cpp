// NFKD through ICU's normaliser (native build).
#include "quillmere/nfkd.hpp"

#include <unicode/unorm2.h>

namespace quillmere {

std::u16string nfkd(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status) || text.empty()) return std::u16string(text);
    // A decomposition rarely grows past three units per unit; retry once with
    // the exact size ICU asks for when it does.
    std::u16string out(text.size() * 3 + 8, u'\0');
    const auto length = static_cast<int32_t>(text.size());
    int32_t written = unorm2_normalize(normalizer, text.data(), length, out.data(),
                                       static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<size_t>(written), u'\0');
        written = unorm2_normalize(normalizer, text.data(), length, out.data(), written, &status);
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(written));
    return out;
}

}  // namespace quillmere
