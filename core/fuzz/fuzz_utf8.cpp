// decodeUtf8Lenient against a reference decoder written here after the WHATWG
// UTF-8 decoder: every maximal subpart of an ill-formed sequence becomes one
// U+FFFD. Also: the piecewise appendUtf8Lenient, cut between whole sequences,
// gives the same text, and encodeUtf8 of a decoded text gives the bytes back
// when they were well-formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

void putCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

struct Reference {
    std::u16string text;
    std::vector<size_t> cuts;  // byte offsets after each well-formed sequence
    bool wellFormed = true;
};

Reference referenceDecode(std::string_view in) {
    Reference r;
    uint32_t cp = 0;
    int needed = 0, seen = 0;
    unsigned lower = 0x80, upper = 0xBF;
    const auto error = [&] {
        r.text += u'\uFFFD';
        r.wellFormed = false;
        cp = 0;
        needed = seen = 0;
        lower = 0x80;
        upper = 0xBF;
    };
    for (size_t i = 0; i < in.size();) {
        const unsigned b = static_cast<unsigned char>(in[i]);
        if (needed == 0) {
            ++i;
            if (b <= 0x7F) {
                r.text += static_cast<char16_t>(b);
                r.cuts.push_back(i);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
                cp = b & 0xF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
                cp = b & 0x7;
            } else {
                error();
            }
            continue;
        }
        if (b < lower || b > upper) {
            error();  // the byte is read again as the start of a sequence
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        if (++seen == needed) {
            putCodePoint(r.text, cp);
            r.cuts.push_back(i);
            cp = 0;
            needed = seen = 0;
        }
    }
    if (needed != 0) error();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100'000) return 0;
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const Reference ref = referenceDecode(bytes);

    const std::u16string kept = decodeUtf8Lenient(bytes, false);
    require(kept == ref.text, "decodeUtf8Lenient matches the reference decoder");
    const std::u16string dropped = decodeUtf8Lenient(bytes, true);
    const bool bom = !ref.text.empty() && ref.text[0] == u'\uFEFF';
    require(dropped == (bom ? ref.text.substr(1) : ref.text), "dropBom drops exactly one leading U+FEFF");

    if (ref.wellFormed) require(encodeUtf8(kept) == bytes, "encodeUtf8 gives well-formed bytes back");

    // Pieces cut at sequence boundaries chosen from the input's own bytes.
    std::u16string pieces;
    size_t from = 0;
    for (size_t k = 0; k < ref.cuts.size(); ++k) {
        const size_t at = ref.cuts[k];
        if (at == bytes.size() || (data[at - 1] % 7) != 0) continue;
        appendUtf8Lenient(pieces, bytes.substr(from, at - from), from == 0);
        from = at;
    }
    appendUtf8Lenient(pieces, bytes.substr(from), from == 0);
    require(pieces == dropped, "appendUtf8Lenient in pieces equals one decode");
    return 0;
}
