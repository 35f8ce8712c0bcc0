// The Unicode services of the wasm build, through the page's own string
// functions: NFKD through String.prototype.normalize, case mapping through
// String.prototype.toLowerCase and toUpperCase. The text crosses as UTF-16 code units in wasm
// memory both ways; the result is written into a buffer that this side frees.
// Pointers reach this code as signed 32-bit numbers: they are read unsigned
// (>>>), so memory above 2 GiB works.
#include <emscripten.h>

#include <cstdlib>

#include "quillmere/case_mapping.hpp"
#include "quillmere/nfkd.hpp"

// Applies operation `op` (0: NFKD, 1: lower case, 2: upper case) to `length` units at `units`;
// returns a malloc'd buffer and stores its length. The body is JavaScript, which the
// formatter would read as C++ (it splits `===`), so it is left as written.
// clang-format off
EM_JS(char16_t*, quillmere_unicode_js, (int op, const char16_t* units, int length, int* outLength), {
    const first = units >>> 1;
    let source = "";
    for (let i = 0; i < length; i += 8192) {
        source += String.fromCharCode.apply(null, HEAPU16.subarray(first + i, first + Math.min(length, i + 8192)));
    }
    const result = op === 0 ? source.normalize('NFKD') : op === 1 ? source.toLowerCase() : source.toUpperCase();
    const out = _malloc(result.length * 2 + 2);
    const at = out >>> 1;
    for (let i = 0; i < result.length; i++) HEAPU16[at + i] = result.charCodeAt(i);
    HEAP32[outLength >>> 2] = result.length;
    return out;
});
// clang-format on

namespace quillmere {

namespace {

std::u16string viaPage(int op, std::u16string_view text) {
    if (text.empty()) return {};
    int length = 0;
    char16_t* units = quillmere_unicode_js(op, text.data(), static_cast<int>(text.size()), &length);
    if (units == nullptr) return std::u16string(text);
    std::u16string out(units, static_cast<size_t>(length));
    std::free(units);
    return out;
}

}  // namespace

std::u16string nfkd(std::u16string_view text) { return viaPage(0, text); }

std::u16string toLowerUnicode(std::u16string_view text) {
    if (auto ascii = caseMappedAscii(text, false)) return *std::move(ascii);
    return viaPage(1, text);
}

std::u16string toUpperUnicode(std::u16string_view text) {
    if (auto ascii = caseMappedAscii(text, true)) return *std::move(ascii);
    return viaPage(2, text);
}

}  // namespace quillmere
