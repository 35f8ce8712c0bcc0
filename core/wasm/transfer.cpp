#include "transfer.hpp"

#include <emscripten/bind.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/analyze.hpp"
#include "../src/model/within_memory.hpp"
#include "registry.hpp"

namespace quillmere::wasm {

// ---- A whole text, in chunks ------------------------------------------------

namespace {

// The room to reserve for a text of `units`: a change may later be written
// over it where it is held (text_delta.hpp), and one that ends every record
// with CR LF where a file had LF grows it by about 1 %. Memory reserved and
// never written costs nothing until it is used.
size_t withRoom(size_t units) { return units + units / 32; }

// Takes in texts arriving in chunks of UTF-8. A chunk may end inside a
// multi-byte sequence: those bytes are carried to the front of the staging
// buffer and go in with the next chunk, so the result equals taking in the
// whole input at once. The text is kept as bytes while it is all ASCII
// (AchTextBuilder).
struct TextBuilder {
    std::vector<AchText> done;  // the texts sent for the coming call
    AchTextBuilder text;
    std::vector<char> stage;
    size_t carry = 0;
    bool bomPending = false;

    void reset() {
        done.clear();
        text = AchTextBuilder();
        carry = 0;
    }

    void begin(uint32_t capacityUnits, bool dropBom) {
        text = AchTextBuilder();
        text.reserve(withRoom(capacityUnits));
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
            text.appendUtf8({stage.data(), cut}, bomPending);
            bomPending = false;
        }
        std::copy(stage.begin() + static_cast<std::ptrdiff_t>(cut), stage.begin() + static_cast<std::ptrdiff_t>(n),
                  stage.begin());
        carry = n - cut;
        if (last) {
            carry = 0;
            std::vector<char>().swap(stage);
            done.push_back(text.finish());
        }
    }
};

TextBuilder& builder() {
    static TextBuilder b;
    return b;
}

// The page's side: reset before the first text of a call; for each text begin
// with the expected size in code units (and whether a leading BOM is dropped,
// as for a file's bytes), then for each chunk ask for room, write the UTF-8
// bytes there and push them (the last push ends the text).
void textsReset() { builder().reset(); }
void textBegin(uint32_t capacityUnits, bool dropBom) { builder().begin(capacityUnits, dropBom); }
uintptr_t textStage(uint32_t bytes) { return reinterpret_cast<uintptr_t>(builder().stageFor(bytes)); }
void textPush(uint32_t bytes, bool last) { builder().push(bytes, last); }

}  // namespace

namespace {

std::vector<AchText> takeHeldTexts() {
    std::vector<AchText> texts;
    texts.swap(builder().done);
    return texts;
}

}  // namespace

TextArgs takeTexts() {
    std::vector<AchText> held = takeHeldTexts();
    std::vector<std::u16string> texts;
    texts.reserve(held.size());
    for (AchText& t : held) texts.push_back(std::move(t).takeStr());
    return TextArgs(std::move(texts));
}

std::u16string takeText() { return std::move(takeTexts()[0]); }

AchText takeAchText() {
    std::vector<AchText> texts = takeHeldTexts();
    return texts.empty() ? AchText() : std::move(texts.front());
}

// ---- Out -----------------------------------------------------------------------

namespace {

// The out slot: what the last call produced, owned here or viewed where the core keeps it.
struct OutSlot {
    std::u16string text;
    std::vector<int32_t> ints;
    TextBytes utf8;
    AchText held;  // a held text moved here as it was held
    const void* at = nullptr;
    uint32_t length = 0;  // code units, bytes or integers
    bool bytes = false;   // the block is UTF-8 bytes (ASCII when the core holds them)

    uint32_t point(const void* where, size_t n, bool asBytes = false) {
        at = where;
        length = static_cast<uint32_t>(n);
        bytes = asBytes;
        return length;
    }

    void clear() {
        std::u16string().swap(text);
        std::vector<int32_t>().swap(ints);
        TextBytes().swap(utf8);
        held = AchText();
        point(nullptr, 0);
    }
};

OutSlot& out() {
    static OutSlot slot;
    return slot;
}

AchText& held() {
    static AchText text;
    return text;
}

// Counts the times a text was held or taken: the page notes the count when it
// is told of a held text, and a different count tells it that the text has
// been taken or another has taken its place.
uint32_t& heldCount() {
    static uint32_t count = 0;
    return count;
}

uintptr_t outPtr() { return reinterpret_cast<uintptr_t>(out().at); }
uint32_t outLength() { return out().length; }
bool outBytes() { return out().bytes; }
// Releases the slot's memory once the page has read a large block.
void outClear() { out().clear(); }

}  // namespace

uint32_t textOut(std::u16string text) {
    OutSlot& o = out();
    o.text = std::move(text);
    return o.point(o.text.data(), o.text.size());
}

uint32_t textViewOut(std::u16string_view text) { return out().point(text.data(), text.size()); }

uint32_t textViewOut(const AchText& text, size_t pos, size_t n) {
    if (pos > text.size()) pos = text.size();
    n = std::min(n, text.size() - pos);
    if (text.isAscii()) return out().point(text.bytes().data() + pos, n, true);
    return out().point(text.units().data() + pos, n);
}

uint32_t intsOut(std::vector<int32_t> values) {
    OutSlot& o = out();
    o.ints = std::move(values);
    return o.point(o.ints.data(), o.ints.size());
}

uint32_t utf8Out(TextBytes bytes) {
    OutSlot& o = out();
    o.utf8 = std::move(bytes);
    return o.point(o.utf8.data(), o.utf8.size(), true);
}

uint32_t holdText(std::u16string text) { return holdText(AchText::fromUnits(std::move(text), TextRoad::Utf16)); }

uint32_t holdText(AchText text) {
    held() = std::move(text);
    ++heldCount();
    return static_cast<uint32_t>(held().size());
}

AchText takeHeld() {
    AchText text = std::move(held());
    held() = AchText();
    ++heldCount();
    return text;
}

namespace {

// Moves the held text to the out slot: as its bytes when it is held as bytes.
uint32_t heldText() {
    AchText text = takeHeld();
    if (!text.isAscii()) return textOut(std::move(text).takeStr());
    OutSlot& o = out();
    o.held = std::move(text);
    return textViewOut(o.held, 0, o.held.size());
}
// The count of heldCount now.
uint32_t heldId() { return heldCount(); }

}  // namespace

uint32_t intsOut(std::span<const int32_t> values) {
    return intsOut(std::vector<int32_t>(values.begin(), values.end()));
}

// ---- A file's bytes, written in place ------------------------------------------

namespace {

// Buffers sized once from a file's length, into which the page writes the
// file's pieces as they are read; each stays until an analysis takes it over
// or the page releases it. Several may be under way at once (two reads that
// overlap), so each has a number.
Registry<TextBytes>& files() {
    static Registry<TextBytes> f;
    return f;
}

TextBytes* fileBuffer(uint32_t handle) { return files().find(handle); }

// A buffer of `size` bytes, not cleared (the page writes every byte of it);
// 0 when there is no memory for it, with the analysis's sentence that says so
// in the out slot.
uint32_t bytesBegin(uint32_t size) {
    Within<uint32_t> handle = tryWithin(analysisOutOfMemoryMessage(), [size] {
        TextBytes bytes;
        bytes.reserve(withRoom(size));
        bytes.resize(size);
        return files().put(std::move(bytes));
    });
    if (handle) return *handle.value;
    textViewOut(handle.failure);
    return 0;
}

// Where the buffer's bytes start. The address stays put while other calls come
// and go (growing the memory only detaches the page's view of it).
uintptr_t bytesAt(uint32_t handle) {
    TextBytes* bytes = fileBuffer(handle);
    return bytes ? reinterpret_cast<uintptr_t>(bytes->data()) : 0;
}

// The page wrote `written` bytes (fewer than asked for when the file shrank
// while it was read); the rest is cut off.
void bytesEnd(uint32_t handle, uint32_t written) {
    TextBytes* bytes = fileBuffer(handle);
    if (bytes && written < bytes->size()) bytes->resize(written);
}

void bytesRelease(uint32_t handle) { files().release(handle); }

}  // namespace

TextBytes takeFileBytes(uint32_t handle) {
    std::optional<TextBytes> bytes = files().take(handle);
    return bytes ? std::move(*bytes) : TextBytes();
}

std::string_view fileBytesOf(uint32_t handle) {
    const TextBytes* bytes = fileBuffer(handle);
    return bytes ? std::string_view(bytes->data(), bytes->size()) : std::string_view();
}

EMSCRIPTEN_BINDINGS(quillmere_transfer) {
    emscripten::function("textsReset", &textsReset);
    emscripten::function("textBegin", &textBegin);
    emscripten::function("textStage", &textStage);
    emscripten::function("textPush", &textPush);
    emscripten::function("bytesBegin", &bytesBegin);
    emscripten::function("bytesAt", &bytesAt);
    emscripten::function("bytesEnd", &bytesEnd);
    emscripten::function("bytesRelease", &bytesRelease);
    emscripten::function("outPtr", &outPtr);
    emscripten::function("outLength", &outLength);
    emscripten::function("outBytes", &outBytes);
    emscripten::function("outClear", &outClear);
    emscripten::function("heldText", &heldText);
    emscripten::function("heldId", &heldId);
}

}  // namespace quillmere::wasm
