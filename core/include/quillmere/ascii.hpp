// Folding text to printable 7-bit ASCII.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// "ß" becomes "ss" and "ẞ" "SS"; the text is brought to NFKD; combining marks
// U+0300-U+036F are dropped; every other code unit outside U+0020-U+007E becomes
// one blank (so a character outside the BMP becomes two). The result may be
// longer or shorter than `text`: callers fit it to their field.
std::u16string toAsciiSafe(std::u16string_view text);

// Whether every code unit of `text` is printable ASCII (toAsciiSafe leaves it as is).
bool isPrintableAscii(std::u16string_view text);

}  // namespace quillmere
