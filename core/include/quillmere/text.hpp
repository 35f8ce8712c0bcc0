// Conversions between UTF-8 bytes and the core's UTF-16 text.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Lenient UTF-8 decoding as browsers do it: each malformed sequence becomes one
// U+FFFD (maximal-subpart rule); when `dropBom` is set one leading U+FEFF is dropped.
std::u16string decodeUtf8Lenient(std::string_view bytes, bool dropBom);
// The same, appended to `out` in place (no temporary text): for input that
// arrives in pieces, each cut between whole sequences.
void appendUtf8Lenient(std::u16string& out, std::string_view bytes, bool dropBom);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

// ASCII-only convenience for tests and tables: widens each byte.
std::u16string widen(std::string_view ascii);

}  // namespace quillmere
