// Small helpers shared by the walk and the validators of analyzeAch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "quillmere/ach_text.hpp"
#include "quillmere/issue.hpp"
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

// Reads record `index` cut or blank-filled to 94 units into `out` (a
// ParsedRecord), which is then the record on line index + 1 cut with `layout`.
template <class Record>
void readRecord(const AchText& text, const LineTable& lines, size_t index, const RecordLayout* layout, Record& out) {
    constexpr auto kRecordLength = static_cast<size_t>(RECORD_LENGTH);
    out.line = static_cast<int32_t>(index + 1);
    out.layout = layout;
    const uint32_t length = lines.length(index);
    out.origin = lines.start(index);
    out.written = std::min<uint32_t>(length, static_cast<uint32_t>(kRecordLength));
    readUnits(text, out.origin, length, 0, kRecordLength, out.units.data());
}

// Field `f` of record `index` read into `buffer` (at least f.width() units):
// its trimmed value, and the window of findings that quote it.
struct FieldRead {
    std::u16string_view value;
    TextWindow window;
};
inline FieldRead readField(const AchText& text, const LineTable& lines, size_t index, const FieldDef& f,
                           char16_t* buffer) {
    const auto width = static_cast<size_t>(f.width());
    const auto col = static_cast<size_t>(f.start - 1);
    const size_t have = readUnits(text, lines, index, col, width, buffer);
    return {trimAll(std::u16string_view(buffer, width)),
            {buffer, static_cast<uint32_t>(have), static_cast<uint32_t>(lines.start(index) + col)}};
}

// The first unit of record `index`; a blank for an empty record (as blank-filled).
inline char16_t firstUnit(const AchText& text, const LineTable& lines, size_t index) {
    return lines.length(index) > 0 ? text[lines.start(index)] : u' ';
}

}  // namespace quillmere
