// Moving text between the page and the core in one block (or one stream) each way.
// In: the page writes UTF-8 bytes into wasm memory (TextEncoder.encodeInto) and
// passes pointer and length. Out: the core keeps the produced UTF-16 text in one
// slot that the page decodes at once (TextDecoder "utf-16le") before the next call.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere::wasm {

std::u16string textArg(uintptr_t ptr, uint32_t byteLength);

// Large texts in: the page streams a whole text in chunks of UTF-8 into the
// text builder (textBegin, textStage, textPush), which decodes each chunk as it
// arrives, so that the text never exists twice in wasm memory. The next call
// that works on a whole text takes it from there.
std::u16string takeBuiltText();

// Stores `text` as the current out-text and returns its length in code units.
uint32_t setTextOut(std::u16string text);

}  // namespace quillmere::wasm
