// Unicode case mapping, a platform service like NFKD: ICU in the native build,
// the page's String.prototype.toLowerCase and toUpperCase in the wasm build, so
// the core maps case exactly as the page does (what the user types, and names
// an edit writes: "ß" becomes "SS").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// `text` by Unicode's full, locale-independent case mapping. Text of ASCII
// only is mapped without the platform.
std::u16string toLowerUnicode(std::u16string_view text);
std::u16string toUpperUnicode(std::u16string_view text);

// For the platforms' implementations: `text` with its ASCII letters mapped
// when it holds nothing beyond ASCII, otherwise nothing.
std::optional<std::u16string> caseMappedAscii(std::u16string_view text, bool upper);

}  // namespace quillmere
