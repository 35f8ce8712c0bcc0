// Small helpers shared by the walk and the validators of analyzeAch.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "quillmere/layouts.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// The field of `layout` with `key`; the keys used by the engine exist in every layout it names.
inline const FieldDef& def(const RecordLayout& layout, std::u16string_view key) { return *fieldDef(layout, key); }

// Exactly `n` ASCII digits and nothing else.
inline bool isDigitsN(std::u16string_view s, size_t n) { return s.size() == n && isDigits(s); }

// Tests on four code units at a time, in 64-bit words (the WebAssembly build
// has no vector instructions). Each gives, at bit 15 of each lane, whether
// that lane holds a unit of the kind; no lane carries into its neighbour.
namespace lanes {
inline constexpr uint64_t kOnes = 0x0001000100010001ULL;
inline constexpr uint64_t kHigh = 0x8000800080008000ULL;
inline constexpr uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFULL;

// Units below `n` (n <= 0x8000).
constexpr uint64_t below(uint64_t w, uint64_t n) { return ~((w | kHigh) - kOnes * n) & ~w & kHigh; }
// Units above `n` (n < 0x8000).
constexpr uint64_t above(uint64_t w, uint64_t n) { return (((w & kLow15) + kOnes * (0x7FFF - n)) | w) & kHigh; }
// Units from `lo` to `hi` (hi < 0x8000).
constexpr uint64_t within(uint64_t w, uint64_t lo, uint64_t hi) { return ~(below(w, lo) | above(w, hi)) & ~w & kHigh; }

// Whether any unit of `s` satisfies `test`, a function of one word.
template <class Test>
bool any(std::u16string_view s, Test test) {
    uint64_t hits = 0;
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        hits |= test(w);
    }
    if (i < s.size()) {
        uint64_t w = 0x0041004100410041ULL;  // "AAAA": a filler no test here looks for
        std::memcpy(&w, s.data() + i, (s.size() - i) * sizeof(char16_t));
        hits |= test(w);
    }
    return hits != 0;
}
}  // namespace lanes

// Whether `s` holds a unit outside printable ASCII (U+0020 to U+007E).
inline bool hasUnprintable(std::u16string_view s) {
    return lanes::any(s, [](uint64_t w) { return lanes::below(w, 0x20) | lanes::above(w, 0x7E); });
}

// Whether `s` holds a letter "a" to "z".
inline bool hasLowerAscii(std::u16string_view s) {
    return lanes::any(s, [](uint64_t w) { return lanes::within(w, u'a', u'z'); });
}

}  // namespace quillmere
