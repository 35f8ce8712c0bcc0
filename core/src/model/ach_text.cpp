// The held text of a file: its bytes when all ASCII, else its UTF-16 units;
// and the builder that makes it from pieces as they arrive.
#include "quillmere/ach_text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "quillmere/lanes.hpp"
#include "quillmere/text.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere {

namespace {

// Positions are held in 32 bits: a text of 2^32 units or more cannot be placed.
void checkLength(size_t units) {
    if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
        if (units > std::numeric_limits<uint32_t>::max()) {
            throw std::length_error("text too long: 2^32 code units or more cannot be held");
        }
    }
}

// Whether every unit of `units` is below 0x80, four at a time.
bool allAsciiUnits(std::u16string_view units) {
    return !lanes::any(units, [](uint64_t w) { return lanes::above(w, 0x7F); });
}

// `n` ASCII bytes as units. Natively sixteen at a time, the last sixteen
// overlapping those before them (a record's 94 bytes are six steps and no tail
// loop); elsewhere a loop the compiler may turn into vector moves.
void widenInto(const char* from, size_t n, char16_t* out) {
#ifdef __SSE2__
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        const auto widen16 = [&](size_t i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        };
        for (size_t i = 0; i + 16 <= n; i += 16) widen16(i);
        if (n % 16 != 0) widen16(n - 16);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(from[i]));
}

// `n` units below 0x80 as bytes, the same way.
void narrowInto(const char16_t* from, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(from[i]);
}

TextBytes narrowed(std::u16string_view units) {
    TextBytes bytes(units.size());
    narrowInto(units.data(), units.size(), bytes.data());
    return bytes;
}

std::string_view viewOf(const TextBytes& bytes) { return {bytes.data(), bytes.size()}; }

void appendWidened(std::u16string& out, std::string_view bytes) {
    const size_t at = out.size();
    out.resize(at + bytes.size());
    widenInto(bytes.data(), bytes.size(), out.data() + at);
}

bool startsWithBom(std::string_view piece) { return piece.size() >= 3 && piece.substr(0, 3) == "\xEF\xBB\xBF"; }

// Whether `bytes` begin with a UTF-16 byte-order mark: big endian (true), little endian (false), or neither.
std::optional<bool> utf16Mark(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFE\xFF") return true;
    if (bytes.substr(0, 2) == "\xFF\xFE") return false;
    return std::nullopt;
}

}  // namespace

bool AchText::allAscii(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#ifdef __SSE2__
    // Sixty-four bytes per step: the high bits of four vectors or-ed, then tested once.
    for (; i + 64 <= n; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any) != 0) return false;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    }
    return true;
}

AchText AchText::fromUnits(std::u16string&& units, TextRoad road) {
    checkLength(units.size());
    AchText t;
    if (road == TextRoad::Auto && allAsciiUnits(units)) {
        t.bytes_ = narrowed(units);
        std::u16string().swap(units);
        return t;
    }
    t.ascii_ = false;
    t.units_ = std::move(units);
    return t;
}

AchText AchText::fromAscii(TextBytes&& bytes) {
    checkLength(bytes.size());
    AchText t;
    t.bytes_ = std::move(bytes);
    return t;
}

AchText AchText::fromAscii(std::string_view bytes) { return fromAscii(TextBytes(bytes.begin(), bytes.end())); }

AchText AchText::fromFileBytes(TextBytes&& bytes) {
    const std::string_view view = viewOf(bytes);
    if (const std::optional<bool> bigEndian = utf16Mark(view)) {
        std::u16string units = decodeUtf16Lenient(view, *bigEndian, false);
        TextBytes().swap(bytes);
        return fromUnits(std::move(units));
    }
    if (allAscii(view)) return fromAscii(std::move(bytes));
    std::u16string units = decodeUtf8Lenient(view, false);
    TextBytes().swap(bytes);
    return fromUnits(std::move(units), TextRoad::Utf16);
}

void AchText::copy(size_t pos, size_t n, char16_t* out) const {
    if (ascii_) {
        widenInto(bytes_.data() + pos, n, out);
    } else {
        std::memcpy(out, units_.data() + pos, n * sizeof(char16_t));
    }
}

std::u16string AchText::substr(size_t pos, size_t n) const {
    const size_t total = size();
    pos = std::min(pos, total);
    n = std::min(n, total - pos);
    std::u16string out(n, u'\0');
    copy(pos, n, out.data());
    return out;
}

// ---- The builder -------------------------------------------------------------

void AchTextBuilder::reserve(size_t units) {
    if (ascii_) {
        bytes_.reserve(units);
    } else {
        units_.reserve(units);
    }
}

void AchTextBuilder::widenSoFar() {
    if (!ascii_) return;
    std::u16string units;
    units.reserve(std::max(bytes_.capacity(), bytes_.size()));
    appendWidened(units, viewOf(bytes_));
    TextBytes().swap(bytes_);
    units_ = std::move(units);
    ascii_ = false;
}

void AchTextBuilder::appendUtf8(std::string_view piece, bool dropBom) {
    // The mark is dropped only at the start of the whole text.
    const bool atStart = !started_;
    if (!piece.empty()) started_ = true;
    if (dropBom && atStart && startsWithBom(piece)) piece.remove_prefix(3);
    if (ascii_ && AchText::allAscii(piece)) {
        checkLength(bytes_.size() + piece.size());
        bytes_.insert(bytes_.end(), piece.begin(), piece.end());
        return;
    }
    widenSoFar();
    appendUtf8Lenient(units_, piece, false);
    checkLength(units_.size());
}

void AchTextBuilder::appendUnits(std::u16string_view piece) {
    if (!piece.empty()) started_ = true;
    if (ascii_ && allAsciiUnits(piece)) {
        checkLength(bytes_.size() + piece.size());
        const size_t at = bytes_.size();
        bytes_.resize(at + piece.size());
        narrowInto(piece.data(), piece.size(), bytes_.data() + at);
        return;
    }
    widenSoFar();
    checkLength(units_.size() + piece.size());
    units_.append(piece);
}

AchText AchTextBuilder::finish(TextRoad road) {
    if (road == TextRoad::Utf16) widenSoFar();
    // Units are held only once a piece held a unit of 0x80 or above, or when UTF-16
    // was asked for: either way they stay units.
    AchText text =
        ascii_ ? AchText::fromAscii(std::move(bytes_)) : AchText::fromUnits(std::move(units_), TextRoad::Utf16);
    *this = AchTextBuilder();
    return text;
}

}  // namespace quillmere
