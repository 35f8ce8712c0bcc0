// Unicode lower-casing, a platform service: ICU in the native build, the
// page's String.prototype.toLowerCase in the wasm build, so the core folds
// text exactly as the page folds what the user types.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// `text` lower-cased by Unicode's full, locale-independent case mapping.
std::u16string toLowerUnicode(std::u16string_view text);

}  // namespace quillmere
