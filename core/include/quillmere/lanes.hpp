// Work on UTF-16 text four code units at a time, in 64-bit words: the
// WebAssembly build has no vector instructions, and fields are short.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillmere {

// The tests give, at bit 15 of each lane (unit), whether that lane holds a
// unit of the kind; no lane carries into its neighbour. The first unit of a
// word read from memory is its low lane.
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

// Whether any unit of `s` satisfies `test`, a function of one word; the
// lanes past the end of `s` are filled with `filler`, a unit `test` rejects.
template <class Test>
bool any(std::u16string_view s, Test test, char16_t filler = u'A') {
    uint64_t hits = 0;
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        hits |= test(w);
    }
    if (i < s.size()) {
        uint64_t w = 0;
        for (unsigned k = 0; k < 4; ++k, ++i) w |= static_cast<uint64_t>(i < s.size() ? s[i] : filler) << (16 * k);
        hits |= test(w);
    }
    return hits != 0;
}

// The value of four ASCII digits in one word (the first digit in the low lane).
constexpr uint64_t fourDigits(uint64_t w) {
    const uint64_t d = w - kOnes * u'0';
    const uint64_t pairs = (d * 10 + (d >> 16)) & 0x0000FFFF0000FFFFULL;  // 10a+b and 10c+d
    return (pairs * 100 + (pairs >> 32)) & 0xFFFFFFFFULL;
}
}  // namespace lanes

}  // namespace quillmere
