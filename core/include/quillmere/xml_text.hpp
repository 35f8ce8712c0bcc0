// Small text helpers for reading and writing the pain.001 XML. There is no
// XML parser here: elements are found by name, their inner text is taken as
// written, and the five predefined entities are decoded. Nesting is not
// tracked and no entity is ever expanded beyond those five, so no document,
// however deep or hostile, costs more than a linear scan.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" (lower case exactly) become
// their characters in one pass, so "&amp;lt;" gives "&lt;"; every other
// entity and every numeric reference stays as written. The result is trimmed.
std::u16string xmlDecode(std::u16string_view text);

// "&" first, then "<", ">", the double quote and the apostrophe as entities.
std::u16string xmlEscape(std::u16string_view text);

// Where one element lies in a text (offsets into it).
struct XmlElement {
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
