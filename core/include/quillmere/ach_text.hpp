// The text of a file as the core holds it, once: as its bytes when every byte
// is ASCII (the common case: no decode, no wider copy), else as UTF-16 code
// units. For ASCII text a byte and a UTF-16 unit are the same count, so
// positions, lengths and columns read the same on either road.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/text_bytes.hpp"

namespace quillmere {

// Which road a text takes. `Auto`: ASCII text is held as bytes, any other as
// UTF-16. `Utf16`: held as UTF-16 whatever it holds (to compare the roads).
enum class TextRoad { Auto, Utf16 };

class AchText {
public:
    AchText() = default;
    // Takes over UTF-16 text; with `TextRoad::Auto`, text whose units are all
    // below 0x80 is narrowed to bytes (and the wide copy given back).
    static AchText fromUnits(std::u16string&& units, TextRoad road = TextRoad::Auto);
    // Takes over bytes that are all ASCII (every byte below 0x80; checked by the caller).
    static AchText fromAscii(TextBytes&& bytes);
    // A copy of bytes that are all ASCII (checked by the caller).
    static AchText fromAscii(std::string_view bytes);
    // Takes over a file's bytes as the viewer reads a file's text: held as
    // they are when they are all ASCII; otherwise decoded leniently to UTF-16
    // (malformed sequences become U+FFFD) and the bytes given back. A file
    // that begins with a UTF-16 mark (either byte order) is decoded as
    // UTF-16. A byte-order mark, UTF-8 or UTF-16, is kept as U+FEFF for the
    // analysis to report and the repair to remove (banks reject such files).
    static AchText fromFileBytes(TextBytes&& bytes);
    // Whether every byte of `bytes` is below 0x80 (a word at a time).
    static bool allAscii(std::string_view bytes);

    bool isAscii() const { return ascii_; }
    // Length in code units (bytes on the ASCII road).
    size_t size() const { return ascii_ ? bytes_.size() : units_.size(); }
    bool empty() const { return size() == 0; }
    char16_t operator[](size_t i) const { return ascii_ ? static_cast<char16_t>(bytes_[i]) : units_[i]; }

    // The held form: bytes on the ASCII road (else empty), units on the UTF-16 road (else empty).
    std::string_view bytes() const {
        return ascii_ ? std::string_view(bytes_.data(), bytes_.size()) : std::string_view();
    }
    std::u16string_view units() const { return ascii_ ? std::u16string_view() : std::u16string_view(units_); }
    // The bytes of the ASCII road, for a change written over them in place
    // (writeOver of text_delta.hpp, which keeps them ASCII); null on the UTF-16 road.
    TextBytes* bytesToRewrite() { return ascii_ ? &bytes_ : nullptr; }

    // Writes units [pos, pos + n) as UTF-16 to `out` (widened on the ASCII road).
    void copy(size_t pos, size_t n, char16_t* out) const;
    // Units [pos, pos + n) as UTF-16 (clamped to the text, like substr).
    std::u16string substr(size_t pos, size_t n = std::u16string::npos) const;
    // The whole text as UTF-16 (a copy).
    std::u16string str() const { return substr(0); }
    // The whole text as UTF-16, taking over the units on the UTF-16 road (no
    // second wide copy); the text is left empty.
    std::u16string takeStr() && {
        std::u16string out = ascii_ ? str() : std::move(units_);
        *this = AchText();
        return out;
    }

private:
    bool ascii_ = true;
    TextBytes bytes_;
    std::u16string units_;
};

// Builds a held text from pieces as they arrive: bytes while every byte is
// ASCII; at the first piece that is not, what came before is widened once and
// the rest is decoded to UTF-16 (leniently, as browsers decode UTF-8).
class AchTextBuilder {
public:
    // Room for about `units` code units (a hint).
    void reserve(size_t units);
    // A piece of UTF-8, cut between whole sequences. When `dropBom` is set a
    // leading U+FEFF of the whole text is dropped (as a browser decoding a file).
    void appendUtf8(std::string_view piece, bool dropBom = false);
    // A piece of UTF-16.
    void appendUnits(std::u16string_view piece);
    // The text built so far (the builder is empty afterwards).
    AchText finish(TextRoad road = TextRoad::Auto);

private:
    void widenSoFar();
    bool ascii_ = true;
    bool started_ = false;
    TextBytes bytes_;
    std::u16string units_;
};

}  // namespace quillmere
