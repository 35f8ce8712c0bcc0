// Conversions between UTF-8 bytes and the core's UTF-16 text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "quillmere/text_bytes.hpp"

namespace quillmere {

// Lenient UTF-8 decoding as browsers do it: each malformed sequence becomes one
// U+FFFD (maximal-subpart rule); when `dropBom` is set one leading U+FEFF is dropped.
std::u16string decodeUtf8Lenient(std::string_view bytes, bool dropBom);
// The same, appended to `out` in place (no temporary text): for input that
// arrives in pieces, each cut between whole sequences.
void appendUtf8Lenient(std::u16string& out, std::string_view bytes, bool dropBom);

// Lenient decoding of UTF-16 bytes (little endian, or big endian when
// `bigEndian`) as browsers do it: an unpaired surrogate and an odd last byte
// each become U+FFFD; when `dropBom` is set one leading U+FEFF is dropped.
std::u16string decodeUtf16Lenient(std::string_view bytes, bool bigEndian, bool dropBom);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

// UTF-16 written as UTF-8 piece by piece, for texts made in many small appends
// (the exports): the bytes are those of encodeUtf8 of the pieces joined, a
// surrogate pair cut between two pieces included. It offers append and
// push_back as a std::u16string does, so writers can be templates over either.
class Utf8Writer {
public:
    // `capacity`: the bytes the text is expected to reach (it may grow past).
    explicit Utf8Writer(size_t capacity = 0) : buffer_(capacity) {}

    void append(std::u16string_view text) {
        if (pending_ != 0 || !appendAscii(text)) appendSlow(text);
    }
    void push_back(char16_t c) {
        if (c < 0x80 && pending_ == 0) {
            room(1)[0] = static_cast<char>(c);
            ++used_;
        } else {
            appendSlow({&c, 1});
        }
    }
    // UTF-8 that is whole (ASCII bytes, or what another writer wrote), copied as it is.
    void appendBytes(std::string_view utf8) {
        if (pending_ != 0) dropPending();
        std::copy(utf8.begin(), utf8.end(), room(utf8.size()));
        used_ += utf8.size();
    }
    // For writers that fill bytes themselves: room for `n` more bytes, of which
    // advance(k) then keeps the first k (the writer itself must be at the end
    // of a whole character, as it is after anything but a high surrogate).
    char* room(size_t n) {
        if (buffer_.size() - used_ < n) grow(n);
        return buffer_.data() + used_;
    }
    void advance(size_t k) { used_ += k; }
    // Bytes written so far (a surrogate still waiting for its pair not counted).
    size_t size() const { return used_; }
    // The bytes written so far.
    std::string_view bytes() const { return {buffer_.data(), used_}; }
    // The bytes; a high surrogate left waiting becomes U+FFFD. The writer is empty afterwards.
    TextBytes take();

private:
    // Appends `text` when it is all ASCII; false (nothing written) otherwise.
    bool appendAscii(std::u16string_view text) {
        char* out = room(text.size());
        char16_t seen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            seen |= text[i];
            out[i] = static_cast<char>(text[i]);
        }
        if (seen >= 0x80) return false;
        used_ += text.size();
        return true;
    }
    void grow(size_t n);
    void appendSlow(std::u16string_view text);
    // A high surrogate left waiting, written as U+FFFD.
    void dropPending();

    TextBytes buffer_;  // the bytes written, then room (not cleared first)
    size_t used_ = 0;
    char16_t pending_ = 0;  // a high surrogate whose pair may start the next piece
};

// ASCII-only convenience for tests and tables: widens each byte.
std::u16string widen(std::string_view ascii);

}  // namespace quillmere
