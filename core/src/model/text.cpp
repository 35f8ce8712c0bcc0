#include "quillmere/text.hpp"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace quillmere {

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Valid range of the second byte of a sequence led by `lead`: narrower after
// E0 and F0 (no overlong forms), ED (no surrogates) and F4 (nothing past U+10FFFF).
void secondByteRange(unsigned char lead, unsigned char& lo, unsigned char& hi) {
    lo = 0x80;
    hi = 0xBF;
    if (lead == 0xE0) lo = 0xA0;
    else if (lead == 0xED) hi = 0x9F;
    else if (lead == 0xF0) lo = 0x90;
    else if (lead == 0xF4) hi = 0x8F;
}

// Appends ASCII bytes as code units, widened in a small buffer and appended in
// blocks: no step writes the output twice (as filling it with zeros first would).
void appendWidened(std::u16string& out, const unsigned char* p, size_t n) {
    constexpr size_t kBlock = 16384;
    char16_t block[kBlock];
    for (size_t done = 0; done < n; done += kBlock) {
        const size_t m = std::min(kBlock, n - done);
        for (size_t k = 0; k < m; ++k) block[k] = static_cast<char16_t>(p[done + k]);
        out.append(block, m);
    }
}

}  // namespace

std::u16string decodeUtf8Lenient(std::string_view bytes, bool dropBom) {
    std::u16string out;
    out.reserve(bytes.size());
    appendUtf8Lenient(out, bytes, dropBom);
    return out;
}

void appendUtf8Lenient(std::u16string& out, std::string_view bytes, bool dropBom) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    if (dropBom && n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // Runs of ASCII are the common case: find the run eight bytes at a
            // time, then widen it in one tight (vectorisable) loop.
            size_t j = i;
            while (j + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, p + j, 8);
                if (word & 0x8080808080808080ULL) break;
                j += 8;
            }
            while (j < n && p[j] < 0x80) ++j;
            appendWidened(out, p + i, j - i);
            i = j;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
        } else {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        unsigned char lo, hi;
        secondByteRange(b, lo, hi);
        size_t k = i + 1;
        int got = 0;
        while (got < need && k < n) {
            const unsigned char c = p[k];
            const unsigned char minC = got == 0 ? lo : 0x80;
            const unsigned char maxC = got == 0 ? hi : 0xBF;
            if (c < minC || c > maxC) break;
            cp = (cp << 6) | (c & 0x3F);
            ++k;
            ++got;
        }
        if (got == need) appendCodePoint(out, cp);
        else out.push_back(REPLACEMENT);
        i = k;
    }
}

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string decodeUtf16Lenient(std::string_view bytes, bool bigEndian, bool dropBom) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t units = bytes.size() / 2;
    const auto unitAt = [&](size_t i) {
        const unsigned char a = p[2 * i];
        const unsigned char b = p[2 * i + 1];
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::u16string out;
    out.reserve(units + 1);
    size_t i = dropBom && units > 0 && unitAt(0) == 0xFEFF ? 1 : 0;
    for (; i < units; ++i) {
        const char16_t c = unitAt(i);
        if (isHighSurrogate(c) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            out.push_back(c);
            out.push_back(unitAt(++i));
        } else {
            out.push_back(isHighSurrogate(c) || isLowSurrogate(c) ? REPLACEMENT : c);
        }
    }
    // An odd last byte is one more U+FFFD, unless it ends a pair cut short (one for both).
    const bool cutPair = units > 0 && isHighSurrogate(unitAt(units - 1));
    if (bytes.size() % 2 != 0 && !cutPair) out.push_back(REPLACEMENT);
    return out;
}

namespace {

// Writes the code point's UTF-8 at `out`; returns where it ends.
char* putUtf8(char* out, uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

void Utf8Writer::grow(size_t n) { buffer_.resize(std::max(buffer_.size() * 2, used_ + n)); }

// Each unit gives at most three bytes (a pair gives four for its two), and a
// surrogate left waiting before them three more.
void Utf8Writer::appendSlow(std::u16string_view text) {
    char* const start = room(3 * text.size() + 3);
    char* out = start;
    for (const char16_t c : text) {
        if (pending_ != 0) {
            const char16_t high = pending_;
            pending_ = 0;
            if (isLowSurrogate(c)) {
                out = putUtf8(out, 0x10000 + ((high - 0xD800u) << 10) + (c - 0xDC00u));
                continue;
            }
            out = putUtf8(out, REPLACEMENT);
        }
        if (isHighSurrogate(c)) pending_ = c;
        else out = putUtf8(out, isLowSurrogate(c) ? REPLACEMENT : c);
    }
    used_ += static_cast<size_t>(out - start);
}

void Utf8Writer::dropPending() {
    pending_ = 0;
    char* const at = room(3);
    used_ += static_cast<size_t>(putUtf8(at, REPLACEMENT) - at);
}

TextBytes Utf8Writer::take() {
    if (pending_ != 0) dropPending();
    buffer_.resize(used_);
    TextBytes out;
    out.swap(buffer_);
    used_ = 0;
    return out;
}

std::string encodeUtf8(std::u16string_view text) {
    Utf8Writer out(text.size());
    out.append(text);
    const TextBytes bytes = out.take();
    return std::string(bytes.data(), bytes.size());
}

std::u16string widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace quillmere
