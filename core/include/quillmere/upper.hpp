// Unicode upper-casing, a platform service: ICU in the native build, the
// page's String.prototype.toUpperCase in the wasm build, so a name written by
// an edit reads as the page would upper-case it ("ß" becomes "SS").
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// `text` upper-cased by Unicode's full, locale-independent case mapping; text
// of printable ASCII is mapped here without the platform.
std::u16string toUpperUnicode(std::u16string_view text);

}  // namespace quillmere
