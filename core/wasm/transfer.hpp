// How values cross between the page and the core. One road for every call,
// and the bulk roads it leans on:
//
// The road: the page calls invoke (src/core/wasm-loader.js) with a binding's
// name, its small arguments and its bulk texts. The name is a place in the one
// table (binding_table.cpp); the small arguments (numbers, switches, short
// texts such as a field's new value, a moment of the page's clock, handles)
// are ONE JSON object whose members are read by name (call_args.hpp), so no
// argument order is kept in step by hand in two languages. A moment of the
// page's clock is always the one object { ms, date: YYYYMMDD, time: HHMM }
// (timeStamp in wasm-loader.js, from a Date; decoded by CallArgs::moment). A
// record layout is named by its index in allLayouts(). Every binding answers
// one Answer (answer.hpp): {"ok":true,"value":...} or {"ok":false,"error":...}.
//
// Bulk text (a file's text, a CSV table, rows, XML) goes through the text
// builder before the call: the page resets it, then sends each text (a JS
// string as chunks of UTF-8, taken in as they arrive, so a large text never
// exists twice in wasm memory), then invokes the binding, which takes them with
// takeText(s)(), or, for an analysis, takeAchText(). A text is kept as its
// bytes while every byte is ASCII, else decoded to UTF-16 (AchTextBuilder).
//
// A file's bytes take a road of their own, so that they are copied once: the
// core sizes a buffer from the file's length (bytesBegin gives its number,
// bytesAt its address), the page writes the pieces straight into it as it
// reads them (over as many calls and awaits as it likes: the address stays
// put, only the page's view of the memory must be taken anew after any call),
// marks the end (bytesEnd), and a binding takes it over by its number
// (takeFileBytes): held as it is when all ASCII, else decoded. A buffer the
// page no longer wants is given back with bytesRelease.
//
// Lifetime: what the core keeps for the page (analyses, undo steps, CSV tables,
// generated files, file buffers, export runs) is kept in a Registry
// (registry.hpp) under a number; the page holds it as a CoreHandle
// (wasm-loader.js), which releases it once, through invoke.
//
// Failures: nothing is thrown to the page. Memory running out (the heap is
// bounded) is caught where the work is done, by tryWithin
// (core/src/model/within_memory.hpp), and becomes the plain sentence the page
// shows; invoke turns anything that still escapes a binding into a failure
// with a sentence. A tool (the repair, an edit, the reversal, the merge, the
// pain.001 conversion, the generator) answers its errors and warnings as its
// value, written by json::toolResult (result_json.hpp): "errors" (empty on
// success), "warnings", "errorCount", "warningCount", then its own figures; a
// cap on the messages sent lives there too, never in a binding.
//
// Out: a value too large for JSON waits in the out slot, and the answer says
// so (Answer::outText, Answer::outInts); invoke reads it in the same step:
// text as UTF-16, text as UTF-8 bytes (ASCII bytes the core holds on the byte
// road: an analysed text, one of its lines; outBytes() tells), or 32-bit
// integers (indices, such as the pairs of batch and entry of a search). A text
// the core already holds goes out as a view of it, without a copy. The parts
// of an export are read in place in a loop (exportNext, export-parts.js), the
// one bulk road out besides the slot. An answer that pairs a large text with
// small parts (a repaired file and its messages) holds the text back and
// answers the small parts; the page then has the core analyse the held text
// where it is (takeHeld), or reads it with heldText, so it never crosses when
// it need not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"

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
// The first text sent as the builder kept it (bytes when all ASCII), for an
// analysis that takes it over without a copy.
AchText takeAchText();
// The bytes written into buffer `handle`, taken over for an analysis
// (tryAnalyzeFileBytes); none when there is no such buffer. The buffer is
// gone afterwards.
TextBytes takeFileBytes(uint32_t handle);
// The bytes written into buffer `handle`, read where they are (none when there
// is no such buffer); good until the buffer is taken over or released.
std::string_view fileBytesOf(uint32_t handle);

// ---- Out ---------------------------------------------------------------------

// Puts `text` in the out slot; returns its length in code units.
uint32_t textOut(std::u16string text);
// Puts a view of text the core keeps (at least until the page's next call) in the out slot.
uint32_t textViewOut(std::u16string_view text);
// Units [pos, pos + n) of a held text, viewed in place: as bytes on its ASCII
// road, else as UTF-16. Returns the length.
uint32_t textViewOut(const AchText& text, size_t pos, size_t n);
// Puts the integers in the out slot; returns their count.
uint32_t intsOut(std::vector<int32_t> values);
uint32_t intsOut(std::span<const int32_t> values);
// Puts UTF-8 bytes in the out slot; returns their count.
uint32_t utf8Out(TextBytes bytes);
// Holds `text` back for the page's heldText call; returns its length in code units.
uint32_t holdText(std::u16string text);
// The same for a text held on either road (an edit's or the repair's: bytes when all ASCII).
uint32_t holdText(AchText text);
// Takes the held text over (nothing is held afterwards).
AchText takeHeld();

}  // namespace quillmere::wasm
