// The Unicode services of the native build, through ICU: NFKD with its
// normaliser, case mapping with the root locale's full mappings.
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "quillmere/case_mapping.hpp"
#include "quillmere/nfkd.hpp"

namespace quillmere {

namespace {

// Runs `convert(out, capacity, status)` into a buffer of a first guess at the
// size, and once more with the exact size ICU asks for when that is short.
// Gives `text` unchanged when ICU fails.
template <class Convert>
std::u16string withIcu(std::u16string_view text, size_t guess, Convert convert) {
    if (text.empty()) return {};
    std::u16string out(guess, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = convert(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<size_t>(written), u'\0');
        written = convert(out.data(), written, status);
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(written));
    return out;
}

}  // namespace

std::u16string nfkd(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) return std::u16string(text);
    const auto length = static_cast<int32_t>(text.size());
    // A decomposition rarely grows past three units per unit.
    return withIcu(text, text.size() * 3 + 8, [&](char16_t* out, int32_t capacity, UErrorCode& s) {
        return unorm2_normalize(normalizer, text.data(), length, out, capacity, &s);
    });
}

std::u16string toLowerUnicode(std::u16string_view text) {
    if (auto ascii = caseMappedAscii(text, false)) return *std::move(ascii);
    const auto length = static_cast<int32_t>(text.size());
    return withIcu(text, text.size() + 8, [&](char16_t* out, int32_t capacity, UErrorCode& s) {
        return u_strToLower(out, capacity, text.data(), length, "", &s);
    });
}

std::u16string toUpperUnicode(std::u16string_view text) {
    if (auto ascii = caseMappedAscii(text, true)) return *std::move(ascii);
    const auto length = static_cast<int32_t>(text.size());
    // Full mappings grow a unit to at most three.
    return withIcu(text, text.size() * 3 + 8, [&](char16_t* out, int32_t capacity, UErrorCode& s) {
        return u_strToUpper(out, capacity, text.data(), length, "", &s);
    });
}

}  // namespace quillmere
