#include "quillmere/ascii.hpp"

#include <cstdint>

#include "quillmere/nfkd.hpp"

namespace quillmere {

namespace {

bool printable(char16_t c) { return c >= 0x20 && c <= 0x7E; }
bool combiningMark(char16_t c) { return c >= 0x0300 && c <= 0x036F; }

// Drops combining marks and blanks every other unit outside printable ASCII.
std::u16string keepPrintable(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (combiningMark(c)) continue;
        out.push_back(printable(c) ? c : u' ');
    }
    return out;
}

}  // namespace

bool isPrintableAscii(std::u16string_view text) {
    // No early exit: the loop vectorises, and records are short.
    unsigned outside = 0;
    for (char16_t c : text) outside |= static_cast<unsigned>(static_cast<uint16_t>(c - 0x20) > 0x5E);
    return outside == 0;
}

std::u16string toAsciiSafe(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 0x80;
    // NFKD leaves ASCII as it is; only control characters remain to blank.
    if (ascii) return keepPrintable(text);

    std::u16string expanded;
    expanded.reserve(text.size() + 8);
    for (char16_t c : text) {
        if (c == u'\u00DF') expanded += u"ss";
        else if (c == u'\u1E9E') expanded += u"SS";
        else expanded.push_back(c);
    }
    return keepPrintable(nfkd(expanded));
}

}  // namespace quillmere
