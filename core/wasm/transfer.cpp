#include "transfer.hpp"

#include <emscripten/bind.h>

#include "quillmere/text.hpp"

namespace quillmere::wasm {

namespace {
std::u16string& textOut() {
    static std::u16string slot;
    return slot;
}
}  // namespace

std::u16string textArg(uintptr_t ptr, uint32_t byteLength) {
    return decodeUtf8Lenient({reinterpret_cast<const char*>(ptr), byteLength}, false);
}

std::u16string bytesArgDroppingBom(uintptr_t ptr, uint32_t byteLength) {
    return decodeUtf8Lenient({reinterpret_cast<const char*>(ptr), byteLength}, true);
}

uint32_t setTextOut(std::u16string text) {
    textOut() = std::move(text);
    return static_cast<uint32_t>(textOut().size());
}

namespace {
uintptr_t textOutPtr() { return reinterpret_cast<uintptr_t>(textOut().data()); }
uint32_t textOutLength() { return static_cast<uint32_t>(textOut().size()); }
// Releases the out-text's memory once the page has read a large one.
void clearTextOut() { std::u16string().swap(textOut()); }
// Decodes file bytes (lenient UTF-8, one BOM dropped) into the out slot.
uint32_t decodeFileBytes(uintptr_t ptr, uint32_t len) { return setTextOut(bytesArgDroppingBom(ptr, len)); }
}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_transfer) {
    emscripten::function("textOutPtr", &textOutPtr);
    emscripten::function("textOutLength", &textOutLength);
    emscripten::function("clearTextOut", &clearTextOut);
    emscripten::function("decodeFileBytes", &decodeFileBytes);
}

}  // namespace quillmere::wasm
