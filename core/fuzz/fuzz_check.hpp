// Helpers the fuzz targets share: how a broken property is reported (a line on
// standard error and an abort, which libFuzzer records as a crash with its
// input), the two ways the raw bytes become text, and a held text with room to
// change it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillmere/ach_text.hpp"

namespace fuzz {

inline void require(bool ok, const char* property) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The bytes read as little-endian UTF-16 code units (a trailing odd byte is dropped):
// reaches lone surrogates and units that no UTF-8 decoding produces.
inline std::u16string rawUtf16(const uint8_t* data, size_t size) {
    std::u16string out(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2) out[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return out;
}

// `text` with room for `extra` more units, held as an analysis holds it.
inline quillmere::AchText withRoom(const quillmere::AchText& text, size_t extra) {
    quillmere::AchTextBuilder b;
    b.reserve(text.size() + extra);
    if (text.isAscii()) b.appendUtf8(text.bytes());
    else b.appendUnits(text.units());
    return b.finish();
}

}  // namespace fuzz
