// Unicode NFKD (compatibility decomposition), a platform service: ICU in the
// native build, the page's String.prototype.normalize('NFKD') in the wasm build.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// The NFKD form of `text`. Unpaired surrogates pass through unchanged.
std::u16string nfkd(std::u16string_view text);

}  // namespace quillmere
