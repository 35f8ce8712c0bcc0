// Writing text into the pain.001 XML: the five markup characters as their
// entities and characters XML 1.0 forbids as blanks, so that what the writer
// makes is always well-formed. Reading is xml_reader.hpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// How xmlEscape writes the unit at `i` of `text`: "&", "<", ">", the double
// quote and the apostrophe as their entities; a blank for a character that
// XML 1.0 does not allow (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F,
// U+FFFE, U+FFFF and a surrogate without its pair); U+FFFD as a character
// reference, since the reader refuses it written as itself (it stands for
// bytes that did not decode); empty when the unit is written as it is.
inline std::u16string_view xmlReplacement(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (c >= 0x3F && c < 0xD800) return {};
    switch (c) {
        case u'&': return u"&amp;";
        case u'<': return u"&lt;";
        case u'>': return u"&gt;";
        case u'"': return u"&quot;";
        case u'\'': return u"&apos;";
        case u'\t':
        case u'\n':
        case u'\r': return {};
        default: break;
    }
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) return u" ";
    if (c == 0xFFFD) return u"&#xFFFD;";
    if (c < 0xD800 || c > 0xDFFF) return {};
    const bool high = c < 0xDC00;
    const bool paired = high ? i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF
                             : i > 0 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
    return paired ? std::u16string_view{} : std::u16string_view{u" "};
}

// Whether xmlReplacement leaves the unit as it is whatever its neighbours:
// printable ASCII but the five markup characters, tab, LF and CR, and the
// units from U+007F up to the surrogates (the common case, told at once).
inline bool xmlPlainUnit(char16_t c) {
    constexpr auto bit = [](int k) { return uint64_t{1} << k; };
    // Bit k set: the unit k (below 0x40) is written as it is.
    constexpr uint64_t low = (0xFFFFFFFF00000000ULL & ~bit('"') & ~bit('&') & ~bit('\'') & ~bit('<') & ~bit('>')) |
                             bit('\t') | bit('\n') | bit('\r');
    if (c < 0x40) return (low >> c) & 1;
    return c < 0xD800;
}

// Writes `text` as xmlEscape gives it to `sink` (anything with
// put(std::u16string_view)), in pieces, without a copy of its own.
template <class Sink>
void xmlEscapeTo(Sink& sink, std::u16string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (xmlPlainUnit(text[i])) continue;
        const std::u16string_view r = xmlReplacement(text, i);
        if (r.empty()) continue;
        sink.put(text.substr(from, i - from));
        sink.put(r);
        from = i + 1;
    }
    sink.put(text.substr(from));
}

// The text with every unit written as xmlReplacement says: markup characters
// as entities, characters XML 1.0 forbids as blanks.
std::u16string xmlEscape(std::u16string_view text);

}  // namespace quillmere
