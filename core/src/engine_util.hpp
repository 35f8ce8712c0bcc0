// Small helpers shared by the walk and the validators of analyzeAch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "quillmere/ach_text.hpp"
#include "quillmere/lanes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// The field of `layout` with `key`; the keys used by the engine exist in every layout it names.
inline const FieldDef& def(const RecordLayout& layout, std::u16string_view key) { return *fieldDef(layout, key); }

// Exactly `n` ASCII digits and nothing else.
inline bool isDigitsN(std::u16string_view s, size_t n) { return s.size() == n && isDigits(s); }

// The value of `s` when it is exactly `n` ASCII digits (n <= 18), else nothing:
// isDigitsN and toInt in one pass.
inline std::optional<int64_t> digitsValue(std::u16string_view s, size_t n) {
    return s.size() == n ? toInt(s) : std::nullopt;
}

// Whether `a` and `b` hold the same units, four at a time (short fields: no call).
inline bool sameUnits(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    for (; i + 4 <= a.size(); i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Whether `s` holds a unit outside printable ASCII (U+0020 to U+007E).
inline bool hasUnprintable(std::u16string_view s) {
    return lanes::any(s, [](uint64_t w) { return lanes::below(w, 0x20) | lanes::above(w, 0x7E); });
}

// Whether `s` holds a letter "a" to "z".
inline bool hasLowerAscii(std::u16string_view s) {
#ifdef __SSE2__
    if (s.size() >= 8) return vec::any(s, [](__m128i v) { return vec::within(v, u'a', u'z'); });
#endif
    return lanes::any(s, [](uint64_t w) { return lanes::within(w, u'a', u'z'); });
}

// Units [col, col + n) (0-based) of the record that starts at `start` and
// holds `length` units, as normalised to 94 units: read from the text up to
// the record's end, blanks past it. Gives how many were read from the text.
inline size_t readUnits(const AchText& text, uint32_t start, size_t length, size_t col, size_t n, char16_t* out) {
    length = std::min<size_t>(length, static_cast<size_t>(RECORD_LENGTH));
    const size_t have = col < length ? std::min(n, length - col) : 0;
    if (have > 0) text.copy(start + col, have, out);
    std::fill(out + have, out + n, u' ');
    return have;
}
// The same for record `index`.
inline size_t readUnits(const AchText& text, const LineTable& lines, size_t index, size_t col, size_t n,
                        char16_t* out) {
    return readUnits(text, lines.start(index), lines.length(index), col, n, out);
}

// The first unit of record `index`; a blank for an empty record (as blank-filled).
inline char16_t firstUnit(const AchText& text, const LineTable& lines, size_t index) {
    return lines.length(index) > 0 ? text[lines.start(index)] : u' ';
}

}  // namespace quillmere
