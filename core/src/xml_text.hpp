// Small text helpers for reading and writing the pain.001 XML. There is no
// XML parser here: elements are found by name, their inner text is taken as
// written, and the five predefined entities are decoded. Nesting is not
// tracked and no entity is ever expanded beyond those five, so no document,
// however deep or hostile, costs more than a linear scan. Comments,
// processing instructions, CDATA sections and declarations (a DOCTYPE and its
// internal subset) are stepped over: nothing inside them is read as an
// element, as an XML reader shows only what lies outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" (lower case exactly) become
// their characters in one pass, so "&amp;lt;" gives "&lt;"; every other
// entity and every numeric reference stays as written. Comments and
// processing instructions are dropped and a CDATA section's text is taken as
// written (entities and all). The result is trimmed.
std::u16string xmlDecode(std::u16string_view text);

// How xmlEscape writes the unit at `i` of `text`: "&", "<", ">", the double
// quote and the apostrophe as their entities; a blank for a character that
// XML 1.0 does not allow (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F,
// U+FFFE, U+FFFF and a surrogate without its pair); empty when the unit is
// written as it is.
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

// Where one element lies in a text (offsets into it).
struct XmlElement {
    size_t begin = 0;       // the "<" of the opening tag
    size_t innerBegin = 0;  // just after the opening tag
    size_t innerEnd = 0;    // where the closing tag begins
    size_t end = 0;         // just after the closing tag
};

// The first element named `name` at or after `from`: its first opening tag
// (any letter case; an optional prefix of letters, digits, "_" or "-" and a
// colon; attributes allowed; "<x/>" opens nothing), closed by the first
// closing tag of that name after it (the prefixes need not agree). Elements of
// one name are not paired by nesting. Nothing when either tag is missing.
std::optional<XmlElement> xmlFind(std::u16string_view xml, std::u16string_view name, size_t from = 0);

// The decoded value of the attribute `name` (any letter case, an optional
// prefix) of the opening tag `tag`, the text from its "<" to its ">";
// nothing when the tag has no such attribute.
std::optional<std::u16string> xmlAttribute(std::u16string_view tag, std::u16string_view name);

// The raw inner text of the first element `name` (empty when there is none):
// what the reader narrows with before it takes a value.
std::u16string_view xmlInner(std::u16string_view xml, std::u16string_view name);

// The inner text of the first element `name`, through xmlDecode.
std::u16string xmlTag(std::u16string_view xml, std::u16string_view name);

// The raw inner texts of every element `name` in document order, each search
// going on after the closing tag of the one before: views into `xml`.
std::vector<std::u16string_view> xmlBlocks(std::u16string_view xml, std::u16string_view name);

// Where the first opening tag of each of `names` begins (npos when there is
// none), all found in one pass: xmlFind from there finds what it would find
// from the start, so one scan serves several look-ups of one element.
void xmlFirstOpenTags(std::u16string_view xml, std::span<const std::u16string_view> names, std::span<size_t> at);

// Whether `xml` holds an opening tag `name` (prefix of letters, digits or "_"
// and a colon allowed, any letter case), closed or not.
bool xmlHasOpenTag(std::u16string_view xml, std::u16string_view name);

}  // namespace quillmere
