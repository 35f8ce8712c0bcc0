#include "quillmere/text_delta.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere {

namespace {

constexpr size_t RECORD = 94;
constexpr size_t PIECE = 1 << 16;  // units gathered before they go to a builder

std::u16string_view lineBreakOf(const char16_t* units, size_t n) { return {units, n}; }

}  // namespace

size_t TextDelta::cost() const {
    const size_t pool = pool_.isAscii() ? pool_.bytes().size() : pool_.units().size() * sizeof(char16_t);
    return sizeof(*this) + runs_.capacity() * sizeof(Run) + pool;
}

bool TextDelta::readsSource() const {
    return std::any_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.records; });
}

// ---- Building -------------------------------------------------------------------

void TextDeltaBuilder::records(size_t from, size_t stride, size_t count, std::u16string_view lineBreak) {
    if (lineBreak.size() > 2) throw std::logic_error("text delta: a line break of more than two units");
    if (count == 0) return;
    std::vector<TextDelta::Run>& runs = delta_.runs_;
    TextDelta::Run* last = runs.empty() ? nullptr : &runs.back();
    if (last && last->records && last->stride == stride && last->from + size_t{last->count} * stride == from &&
        lineBreakOf(last->lineBreak, last->breakUnits) == lineBreak) {
        last->count += static_cast<uint32_t>(count);
    } else {
        TextDelta::Run run;
        run.count = static_cast<uint32_t>(count);
        run.from = static_cast<uint32_t>(from);
        run.stride = static_cast<uint32_t>(stride);
        run.records = true;
        run.breakUnits = static_cast<uint8_t>(lineBreak.size());
        std::copy(lineBreak.begin(), lineBreak.end(), run.lineBreak);
        runs.push_back(run);
    }
    delta_.size_ += count * (RECORD + lineBreak.size());
}

void TextDeltaBuilder::own(size_t count) {
    if (count == 0) return;
    std::vector<TextDelta::Run>& runs = delta_.runs_;
    if (!runs.empty() && !runs.back().records) {
        runs.back().count += static_cast<uint32_t>(count);
    } else {
        TextDelta::Run run;
        run.count = static_cast<uint32_t>(count);
        run.from = static_cast<uint32_t>(pooled_);
        runs.push_back(run);
    }
    pooled_ += count;
    delta_.size_ += count;
}

void TextDeltaBuilder::units(std::u16string_view units) {
    pool_.appendUnits(units);
    own(units.size());
}

void TextDeltaBuilder::units(std::string_view asciiBytes) {
    pool_.appendUtf8(asciiBytes);
    own(asciiBytes.size());
}

TextDelta TextDeltaBuilder::finish(size_t sourceSize) {
    delta_.sourceSize_ = sourceSize;
    delta_.pool_ = pool_.finish();
    delta_.runs_.shrink_to_fit();
    return std::move(delta_);
}

void UndoBuilder::stood(size_t from, size_t to) {
    if (from != at_ || to < from || to > earlier_.size())
        throw std::logic_error("text delta: units given out of order");
    if (earlier_.ascii) {
        delta_.units(earlier_.bytes.substr(from, to - from));
    } else {
        delta_.units(earlier_.units.substr(from, to - from));
    }
    at_ = to;
}

void UndoBuilder::kept(size_t from, size_t to, size_t next, size_t changedAt) {
    if (from != at_ || to - from != RECORD || next < to || next > earlier_.size()) {
        throw std::logic_error("text delta: a kept record out of order");
    }
    // A break of more than two units (trailing empty lines) stands as it was.
    const size_t breakUnits = next - to > 2 ? 0 : next - to;
    char16_t lineBreak[2] = {};
    for (size_t i = 0; i < breakUnits; ++i) lineBreak[i] = earlier_[to + i];
    delta_.record(changedAt, RECORD + 2, std::u16string_view(lineBreak, breakUnits));
    at_ = to + breakUnits;
    if (at_ < next) stood(at_, next);
}

void UndoBuilder::keptRun(size_t from, size_t stride, size_t count, size_t changedAt) {
    if (from != at_ || stride < RECORD || stride > RECORD + 2 || from + count * stride > earlier_.size()) {
        throw std::logic_error("text delta: a kept run out of order");
    }
    char16_t lineBreak[2] = {};
    for (size_t i = RECORD; i < stride; ++i) lineBreak[i - RECORD] = earlier_[from + i];
    delta_.records(changedAt, RECORD + 2, count, std::u16string_view(lineBreak, stride - RECORD));
    at_ = from + count * stride;
}

TextDelta UndoBuilder::finish(size_t changedSize) {
    if (at_ != earlier_.size()) throw std::logic_error("text delta: the earlier text was not given whole");
    return delta_.finish(changedSize);
}

// ---- Writing in new memory ---------------------------------------------------------

namespace {

// Whether every record of a run stands in the source followed by the line
// break the run writes (then the run is the source's units as they stand).
bool keepsItsBreaks(const AchText& source, const TextDelta::Run& run) {
    if (run.stride != TextDelta::RECORD + run.breakUnits) return false;
    for (uint32_t k = 0; k < run.count; ++k)
        for (size_t i = 0; i < run.breakUnits; ++i)
            if (source[run.from + size_t{k} * run.stride + TextDelta::RECORD + i] != run.lineBreak[i]) return false;
    return true;
}

void checkSource(const AchText& source, const TextDelta& delta, bool readsSource) {
    if (readsSource && source.size() != delta.sourceSize()) {
        throw std::out_of_range("text delta: not the source it was made with");
    }
}

}  // namespace

AchText written(const AchText& source, const TextDelta& delta) {
    checkSource(source, delta, delta.readsSource());
    AchTextBuilder out;
    // Room to grow: a later change may then be written over the text where it is.
    out.reserve(delta.size_ + delta.size_ / 64 + PIECE);
    const TextView pool = TextView::of(delta.pool_);
    std::string piece;
    for (const TextDelta::Run& run : delta.runs_) {
        if (!run.records) {
            if (pool.ascii) out.appendUtf8(pool.bytes.substr(run.from, run.count));
            else out.appendUnits(pool.units.substr(run.from, run.count));
            continue;
        }
        const std::u16string_view lineBreak = lineBreakOf(run.lineBreak, run.breakUnits);
        if (keepsItsBreaks(source, run)) {  // as the source has them: one piece
            const size_t length = static_cast<size_t>(run.count) * run.stride;
            if (source.isAscii()) out.appendUtf8(source.bytes().substr(run.from, length));
            else out.appendUnits(source.units().substr(run.from, length));
            continue;
        }
        for (uint32_t k = 0; k < run.count; ++k) {
            const size_t at = run.from + static_cast<size_t>(k) * run.stride;
            if (!source.isAscii()) {
                out.appendUnits(source.units().substr(at, RECORD));
                out.appendUnits(lineBreak);
                continue;
            }
            piece.append(source.bytes().substr(at, RECORD));
            for (char16_t c : lineBreak) piece.push_back(static_cast<char>(c));
            if (piece.size() >= PIECE || k + 1 == run.count) {
                out.appendUtf8(piece);
                piece.clear();
            }
        }
    }
    return out.finish();
}

// ---- Writing over the source ----------------------------------------------------------
//
// Each record of the source moves from its place to the place the delta gives
// it, in the same order; the delta's own units go where nothing of the source
// is read any more. A record that moves toward the end of the text must go
// before the records after it are overwritten, one that moves toward the
// start after those before it: so the records that move toward the end go
// first, from the last to the first, then those that stay or move toward the
// start, from the first to the last, then the delta's own units. A record
// never lands on a record that has yet to move.

namespace {

struct Placed {
    const TextDelta::Run* run;
    size_t at;  // where the run's text begins in the result
};

// The 94 bytes of a record at `from` written at `to`, which may overlap them.
// With SSE2 (WebAssembly SIMD in the wasm build) they go as six 16-byte
// pieces, the last reaching back over the one before, all read before any is
// written: in the wasm build a memmove of a record is a call out of the
// compiled code, and a first save of an LF file moves every record.
void moveRecordBytes(char* to, const char* from) {
#ifdef __SSE2__
    constexpr size_t LAST = RECORD - 16;
    const auto load = [from](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)); };
    const __m128i p0 = load(0), p1 = load(16), p2 = load(32), p3 = load(48), p4 = load(64), p5 = load(LAST);
    const auto store = [to](size_t at, __m128i piece) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), piece); };
    store(0, p0);
    store(16, p1);
    store(32, p2);
    store(48, p3);
    store(64, p4);
    store(LAST, p5);
#else
    std::memmove(to, from, RECORD);
#endif
}

// Moves record k of a run to its place and writes its line break after it.
void moveRecord(char* text, const TextDelta::Run& run, size_t at, uint32_t k) {
    const size_t from = run.from + static_cast<size_t>(k) * run.stride;
    const size_t to = at + static_cast<size_t>(k) * (RECORD + run.breakUnits);
    moveRecordBytes(text + to, text + from);
    for (size_t i = 0; i < run.breakUnits; ++i) text[to + RECORD + i] = static_cast<char>(run.lineBreak[i]);
}

// The records of `placed` that move toward the end (forward = false, from the
// last) or that stay or move toward the start (forward = true, from the first).
void moveRecords(char* text, const Placed& placed, bool forward, bool whole) {
    const TextDelta::Run& run = *placed.run;
    if (whole) {
        const bool towardEnd = placed.at > run.from;
        if (towardEnd != forward) std::memmove(text + placed.at, text + run.from, run.written());
        return;
    }
    const size_t written = RECORD + run.breakUnits;
    for (uint32_t i = 0; i < run.count; ++i) {
        const uint32_t k = forward ? i : run.count - 1 - i;
        const bool towardEnd =
            placed.at + static_cast<size_t>(k) * written > run.from + static_cast<size_t>(k) * run.stride;
        if (towardEnd != forward) moveRecord(text, run, placed.at, k);
    }
}

}  // namespace

bool writeOver(AchText& text, const TextDelta& delta) {
    const bool readsSource = delta.readsSource();
    checkSource(text, delta, readsSource);
    TextBytes* bytes = text.bytesToRewrite();
    if (bytes == nullptr || !delta.pool_.isAscii() || delta.size_ > bytes->capacity()) return false;

    std::vector<Placed> placed;
    placed.reserve(delta.runs_.size());
    size_t at = 0;
    for (const TextDelta::Run& run : delta.runs_) {
        placed.push_back({&run, at});
        at += run.written();
    }
    std::vector<bool> whole(placed.size());
    // A run whose records keep their line break as the source has it moves as one block.
    for (size_t r = 0; r < placed.size(); ++r)
        whole[r] = placed[r].run->records && keepsItsBreaks(text, *placed[r].run);

    const size_t before = bytes->size();
    if (delta.size_ > before) bytes->resize(delta.size_);  // within its capacity: the bytes stay where they are
    char* out = bytes->data();
    for (size_t r = placed.size(); r-- > 0;)
        if (placed[r].run->records) moveRecords(out, placed[r], false, whole[r]);
    for (size_t r = 0; r < placed.size(); ++r)
        if (placed[r].run->records) moveRecords(out, placed[r], true, whole[r]);
    const std::string_view pool = delta.pool_.bytes();
    for (const Placed& p : placed)
        if (!p.run->records) std::memcpy(out + p.at, pool.data() + p.run->from, p.run->count);
    if (delta.size_ < before) bytes->resize(delta.size_);
    return true;
}

}  // namespace quillmere
