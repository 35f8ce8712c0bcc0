// A reader of well-formed XML 1.0 with namespaces, for the pain.001 import.
// It accepts what a conforming reader accepts of a message without a DTD, and
// refuses anything else with the first fault and its line: one root element,
// every element closed in order, attributes with quoted values and no name
// given twice, the five predefined entities and character references, only
// characters XML allows (and no U+FFFD written as itself: the caller's
// decoding puts it for bytes that are not valid UTF-8 or UTF-16), comments,
// processing instructions and CDATA sections where they may stand, and the
// XML declaration at the very start (version 1.0; a declared encoding other
// than UTF-8 or UTF-16 is refused). A DOCTYPE is refused: a payment message
// carries none, and without one no entity beyond the five and no default
// attribute exists. Names are ASCII
// (letters, digits, ".", "-", "_", one ":" between a prefix and the local
// part); every prefix must be declared. Elements nest at most
// XML_MAX_DEPTH deep.
//
// The reader walks the text once, in order, and tells what it meets: an
// element opening (its local name, its namespace and its attributes), its
// character data (references decoded, line ends read as LF, CDATA taken as
// written; comments and processing instructions are not told) and its end.
// It holds nothing but the open elements and their namespace declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr size_t XML_MAX_DEPTH = 256;

// One attribute of an opening tag, as written.
struct XmlAttribute {
    std::u16string_view name;   // the qualified name
    std::u16string_view value;  // between the quotes, references not yet decoded
};

struct XmlOpenTag {
    std::u16string_view local;  // the name without its prefix
    std::u16string_view uri;    // the namespace (empty: none)
    std::span<const XmlAttribute> attributes;
};

// The value of the attribute whose qualified name is exactly `name` (so an
// unprefixed name finds only an attribute without a prefix), decoded and
// normalised as XML reads attribute values; nothing when there is none.
std::optional<std::u16string> xmlAttributeValue(const XmlOpenTag& tag, std::u16string_view name);

struct XmlEvents {
    std::function<void(const XmlOpenTag&)> open;
    std::function<void(std::u16string_view)> text;  // one piece of an element's character data
    std::function<void()> close;
};

// Why a text is not well-formed XML, and the line (from 1) where that shows.
struct XmlFault {
    int64_t line = 0;
    std::u16string_view reason;
};

// Walks `xml`, telling `events` what it meets, until its end or its first
// fault. A leading U+FEFF is skipped. Linear in the text's length.
std::optional<XmlFault> readXml(std::u16string_view xml, const XmlEvents& events);

}  // namespace quillmere
