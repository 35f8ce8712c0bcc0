// Upper-casing through the page's String.prototype.toUpperCase (wasm build).
// The text crosses as UTF-16 code units in wasm memory both ways; pointers are
// read unsigned (>>>), so memory above 2 GiB works.
#include <emscripten.h>

#include <cstdlib>

#include "quillmere/upper.hpp"

// Upper-cases `length` units at `units`; returns a malloc'd buffer and stores its length.
EM_JS(char16_t*, quillmere_upper_js, (const char16_t* units, int length, int* outLength), {
    const first = units >>> 1;
    let source = "";
    for (let i = 0; i < length; i += 8192) {
        source += String.fromCharCode.apply(null, HEAPU16.subarray(first + i, first + Math.min(length, i + 8192)));
    }
    const result = source.toUpperCase();
    const out = _malloc(result.length * 2 + 2);
    const at = out >>> 1;
    for (let i = 0; i < result.length; i++) HEAPU16[at + i] = result.charCodeAt(i);
    HEAP32[outLength >>> 2] = result.length;
    return out;
});

namespace quillmere {

std::u16string toUpperUnicode(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c <= 0x7F;
    if (ascii) {
        std::u16string out(text);
        for (char16_t& c : out)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
        return out;
    }
    int length = 0;
    char16_t* units = quillmere_upper_js(text.data(), static_cast<int>(text.size()), &length);
    if (units == nullptr) return std::u16string(text);
    std::u16string out(units, static_cast<size_t>(length));
    std::free(units);
    return out;
}

}  // namespace quillmere
