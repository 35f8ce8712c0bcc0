/*
 * Collects the pieces xmlEscapeTo writes in a local sink, reserving an eighth extra for longer
 * replacements.
 */
#include "xml_text.hpp"

namespace quillmere {

std::u16string xmlEscape(std::u16string_view text) {
    struct Out {
        std::u16string s;
        void put(std::u16string_view piece) { s.append(piece); }
    } out;
    out.s.reserve(text.size() + text.size() / 8);
    xmlEscapeTo(out, text);
    return std::move(out.s);
}

}  // namespace quillmere
