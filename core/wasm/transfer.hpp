// How values cross between the page and the core. One convention each way:
//
// In: numbers and booleans are plain arguments. Every text goes through the
// text builder: the page first resets it, then sends each text argument in
// order (a JS string as chunks of UTF-8, a file's bytes as they are; both are
// decoded here as they arrive, so a large text never exists twice in wasm
// memory), then makes the call, which takes them with takeTexts(). A record
// layout is named by its index in allLayouts().
//
// Out: a number or a boolean is the call's value. Everything else is one block
// in the out slot that the page reads at once, before its next call: text as
// UTF-16 (a plain text, or JSON for anything structured), or 32-bit integers
// (indices, such as the pairs of batch and entry of a search). The call returns the block's length (code units
// or integers); the page reads it with takeText, takeJson or takeInts of
// src/core/wasm-loader.js. A text the core already holds (a line of an
// analysis, its whole text) goes out as a view of it, without a copy. An
// answer that pairs a large text with small parts (a repaired file and its
// messages) holds the text back and sends the small parts as JSON; the page
// then calls heldText, which moves the text to the out slot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::wasm {

// ---- In ----------------------------------------------------------------------

// The texts sent for one call, in the order sent; a text that was not sent reads as empty.
class TextArgs {
public:
    explicit TextArgs(std::vector<std::u16string> texts) : texts_(std::move(texts)) {}
    std::u16string& operator[](size_t i) { return i < texts_.size() ? texts_[i] : empty_; }
    size_t size() const { return texts_.size(); }

private:
    std::vector<std::u16string> texts_;
    std::u16string empty_;
};

// Takes the texts sent since the last reset (the builder is empty afterwards).
TextArgs takeTexts();
// The first text sent (the others are dropped).
std::u16string takeText();

// ---- Out ---------------------------------------------------------------------

// Puts `text` in the out slot; returns its length in code units.
uint32_t textOut(std::u16string text);
// Puts a view of text the core keeps (at least until the page's next call) in the out slot.
uint32_t textViewOut(std::u16string_view text);
// Puts the integers in the out slot; returns their count.
uint32_t intsOut(std::vector<int32_t> values);
uint32_t intsOut(std::span<const int32_t> values);
// Holds `text` back for the page's heldText call; returns its length in code units.
uint32_t holdText(std::u16string text);

}  // namespace quillmere::wasm
