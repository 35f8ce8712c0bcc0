// Small helpers shared by the walk and the validators of analyzeAch.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "quillmere/lanes.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// The field of `layout` with `key`; the keys used by the engine exist in every layout it names.
inline const FieldDef& def(const RecordLayout& layout, std::u16string_view key) { return *fieldDef(layout, key); }

// Exactly `n` ASCII digits and nothing else.
inline bool isDigitsN(std::u16string_view s, size_t n) { return s.size() == n && isDigits(s); }

// Whether `s` holds a unit outside printable ASCII (U+0020 to U+007E).
inline bool hasUnprintable(std::u16string_view s) {
    return lanes::any(s, [](uint64_t w) { return lanes::below(w, 0x20) | lanes::above(w, 0x7E); });
}

// Whether `s` holds a letter "a" to "z".
inline bool hasLowerAscii(std::u16string_view s) {
    return lanes::any(s, [](uint64_t w) { return lanes::within(w, u'a', u'z'); });
}

}  // namespace quillmere
