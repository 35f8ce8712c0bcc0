// Work on UTF-16 text four code units at a time, in 64-bit words: the
// WebAssembly build has no vector instructions, and fields are short.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// The same natively, eight units to a vector: a test gives all ones in the
// lanes that hold a unit of the kind. Texts of eight units or more are read
// in whole vectors, the last one overlapping those before it (no tail loop).
namespace vec {
inline __m128i load(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i splat(char16_t c) { return _mm_set1_epi16(static_cast<short>(c)); }

// Units from `lo` to `hi` (unsigned: the distance from `lo` is at most hi - lo).
inline __m128i within(__m128i v, char16_t lo, char16_t hi) {
    const __m128i over = _mm_subs_epu16(_mm_sub_epi16(v, splat(lo)), splat(static_cast<char16_t>(hi - lo)));
    return _mm_cmpeq_epi16(over, _mm_setzero_si128());
}

// Whether any unit of `s` (at least 8 units) passes `test`, a function of one vector.
template <class Test>
bool any(std::u16string_view s, Test test) {
    __m128i hits = test(load(s.data() + s.size() - 8));
    for (size_t i = 0; i + 8 <= s.size(); i += 8) hits = _mm_or_si128(hits, test(load(s.data() + i)));
    return _mm_movemask_epi8(hits) != 0;
}

// Whether every unit of `s` (at least 8 units) passes `test`.
template <class Test>
bool all(std::u16string_view s, Test test) {
    __m128i pass = test(load(s.data() + s.size() - 8));
    for (size_t i = 0; i + 8 <= s.size(); i += 8) pass = _mm_and_si128(pass, test(load(s.data() + i)));
    return _mm_movemask_epi8(pass) == 0xFFFF;
}
}  // namespace vec
#endif

}  // namespace quillmere
