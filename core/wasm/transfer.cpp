#include "transfer.hpp"

#include <emscripten/bind.h>

#include <algorithm>
#include <vector>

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

// ---- A whole text, in chunks ------------------------------------------------

namespace {

// Decodes UTF-8 arriving in chunks into one UTF-16 text. A chunk may end inside
// a multi-byte sequence: those bytes are carried to the front of the staging
// buffer and decoded with the next chunk, so the result equals decoding the
// whole input at once.
struct TextBuilder {
    std::u16string text;
    std::vector<char> stage;
    size_t carry = 0;
    bool bomPending = false;

    void begin(uint32_t capacityUnits, bool dropBom) {
        text = std::u16string();
        text.reserve(capacityUnits);
        carry = 0;
        bomPending = dropBom;
    }

    char* stageFor(uint32_t bytes) {
        if (stage.size() < carry + bytes) stage.resize(carry + bytes);
        return stage.data() + carry;
    }

    // Where to cut `n` bytes so that no sequence is split: before a lead byte
    // whose sequence runs past the end. Any non-continuation byte starts afresh
    // in the decoder, so cutting there changes nothing.
    static size_t completePrefix(const unsigned char* p, size_t n) {
        for (size_t back = 1; back <= 3 && back <= n; ++back) {
            const unsigned char b = p[n - back];
            if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
            const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return need > back ? n - back : n;
        }
        return n;
    }

    void push(uint32_t bytes, bool last) {
        const size_t n = carry + bytes;
        const auto* p = reinterpret_cast<const unsigned char*>(stage.data());
        const size_t cut = last ? n : completePrefix(p, n);
        if (cut > 0) {
            appendUtf8Lenient(text, {stage.data(), cut}, bomPending);
            bomPending = false;
        }
        std::copy(stage.begin() + static_cast<std::ptrdiff_t>(cut), stage.begin() + static_cast<std::ptrdiff_t>(n),
                  stage.begin());
        carry = n - cut;
        if (last) {
            carry = 0;
            std::vector<char>().swap(stage);
        }
    }
};

TextBuilder& builder() {
    static TextBuilder b;
    return b;
}

// The page's side: begin with the expected size in code units (and whether a
// leading BOM is dropped, as for a file's bytes), then for each chunk ask for
// room, write the UTF-8 bytes there and push them.
void textBegin(uint32_t capacityUnits, bool dropBom) { builder().begin(capacityUnits, dropBom); }
uintptr_t textStage(uint32_t bytes) { return reinterpret_cast<uintptr_t>(builder().stageFor(bytes)); }
void textPush(uint32_t bytes, bool last) { builder().push(bytes, last); }

}  // namespace

std::u16string takeBuiltText() {
    std::u16string text;
    text.swap(builder().text);
    return text;
}

// ---- Texts out ----------------------------------------------------------------

uint32_t setTextOut(std::u16string text) {
    textOut() = std::move(text);
    return static_cast<uint32_t>(textOut().size());
}

namespace {
uintptr_t textOutPtr() { return reinterpret_cast<uintptr_t>(textOut().data()); }
uint32_t textOutLength() { return static_cast<uint32_t>(textOut().size()); }
// Releases the out-text's memory once the page has read a large one.
void clearTextOut() { std::u16string().swap(textOut()); }
}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_transfer) {
    emscripten::function("textBegin", &textBegin);
    emscripten::function("textStage", &textStage);
    emscripten::function("textPush", &textPush);
    emscripten::function("textOutPtr", &textOutPtr);
    emscripten::function("textOutLength", &textOutLength);
    emscripten::function("clearTextOut", &clearTextOut);
}

}  // namespace quillmere::wasm
