/*
 * Describes an earlier text in terms of a changed one, and makes the earlier text again from the
 * two. The builder walks the earlier text from front to back: stood copies units into a pool, kept
 * names a 94-unit record by its index in the changed text, and at_ marks how far the walk has
 * come. finish hands the description over only when at_ has reached the end. rebuildEarlier then
 * plays the runs back in order, reading the changed text or the pool that ascii_ selects.
 */
#include "quillmere/text_delta.hpp"

#include <algorithm>
#include <stdexcept>

#include "quillmere/layouts.hpp"

namespace quillmere {

namespace {

constexpr size_t RECORD = RECORD_LENGTH;
constexpr size_t STRIDE = RECORD_LENGTH + 2;  // a record and its CR LF in a changed text

}  // namespace

size_t TextDelta::cost() const {
    return sizeof(*this) + runs_.capacity() * sizeof(Run) + bytePool_.capacity() +
           unitPool_.capacity() * sizeof(char16_t);
}

// ---- Building -------------------------------------------------------------------

TextDeltaBuilder::TextDeltaBuilder(TextView earlier) : earlier_(earlier) {
    delta_.ascii_ = earlier.ascii;
    delta_.size_ = earlier.size();
}

void TextDeltaBuilder::pool(size_t from, size_t to) {
    if (to <= from) return;
    TextDelta& d = delta_;
    const size_t offset = d.ascii_ ? d.bytePool_.size() : d.unitPool_.size();
    if (d.ascii_) {
        d.bytePool_.append(earlier_.bytes.substr(from, to - from));
    } else {
        d.unitPool_.append(earlier_.units.substr(from, to - from));
    }
    // The units just appended follow directly on those of a last run that was also copied, so
    // lengthening that run is enough. Copying 0 to 10 and then 10 to 25 leaves one run of 25
    // units.
    if (!d.runs_.empty() && !d.runs_.back().kept) {
        d.runs_.back().count += static_cast<uint32_t>(to - from);
        return;
    }
    TextDelta::Run run;
    run.count = static_cast<uint32_t>(to - from);
    run.from = static_cast<uint32_t>(offset);
    d.runs_.push_back(run);
}

void TextDeltaBuilder::stood(size_t from, size_t to) {
    // Each call must begin where the last one ended, so that the runs cover the earlier text with
    // no gap or overlap. An empty range at that place passes and adds nothing.
    if (from != at_ || to < from || to > earlier_.size()) throw std::logic_error("text delta: units given out of order");
    pool(from, to);
    at_ = to;
}

void TextDeltaBuilder::kept(size_t from, size_t to, size_t next, uint32_t record) {
    if (from != at_ || to - from != RECORD || next < to || next > earlier_.size()) {
        throw std::logic_error("text delta: a kept record out of order");
    }
    // A break of more than two units (trailing empty lines) stands as it was.
    const size_t breakUnits = std::min<size_t>(next - to, 2);
    // Four break units after the record give a run with breakUnits 0 and leave at_ at `to`, where
    // the call of stood below takes up the four.
    const size_t lineEnd = next - to > 2 ? to : next;
    TextDelta::Run run;
    run.count = 1;
    run.from = record;
    run.kept = true;
    run.breakUnits = static_cast<uint8_t>(next - to > 2 ? 0 : breakUnits);
    for (size_t i = 0; i < run.breakUnits; ++i) run.lineBreak[i] = earlier_[to + i];
    std::vector<TextDelta::Run>& runs = delta_.runs_;
    TextDelta::Run* last = runs.empty() ? nullptr : &runs.back();
    // Records that follow one another in the changed text with the same break share a run: 7 and
    // then 8 become from 7, count 2. A gap in the numbers or another break starts a new run, since
    // a run holds one break for all its records.
    if (last && last->kept && last->from + last->count == record && last->breakUnits == run.breakUnits &&
        std::equal(run.lineBreak, run.lineBreak + run.breakUnits, last->lineBreak)) {
        ++last->count;
    } else {
        runs.push_back(run);
    }
    at_ = lineEnd;
    if (lineEnd < next) stood(lineEnd, next);
}

TextDelta TextDeltaBuilder::finish(size_t changedSize) {
    if (at_ != earlier_.size()) throw std::logic_error("text delta: the earlier text was not given whole");
    delta_.changedSize_ = changedSize;
    delta_.runs_.shrink_to_fit();
    delta_.bytePool_.shrink_to_fit();
    delta_.unitPool_.shrink_to_fit();
    return std::move(delta_);
}

// ---- Rebuilding -------------------------------------------------------------------

namespace {

constexpr size_t PIECE = 1 << 16;  // units gathered before they go to the builder

// Appends records [first, first + count) of a changed text, each followed by `lineBreak`.
void appendRecords(AchTextBuilder& out, const AchText& changed, uint32_t first, uint32_t count,
                   std::u16string_view lineBreak) {
    // With first 2 and count 3, the records and their breaks span units 192 to 480 of the changed
    // text.
    const size_t from = static_cast<size_t>(first) * STRIDE;
    const size_t length = static_cast<size_t>(count) * STRIDE;
    if (from + length > changed.size()) throw std::out_of_range("text delta: not the changed text it was made with");
    const bool crlf = lineBreak == u"\r\n";  // as the changed text has them: one piece
    if (changed.isAscii()) {
        const std::string_view bytes = changed.bytes();
        if (crlf) return out.appendUtf8(bytes.substr(from, length));
        std::string piece;
        piece.reserve(PIECE + STRIDE);
        for (uint32_t k = 0; k < count; ++k) {
            piece.append(bytes.substr(from + k * STRIDE, RECORD));
            for (char16_t c : lineBreak) piece.push_back(static_cast<char>(c));
            // The test on k sends out what is left after the last record, which seldom fills a
            // whole piece.
            if (piece.size() >= PIECE || k + 1 == count) {
                out.appendUtf8(piece);
                piece.clear();
            }
        }
        return;
    }
    const std::u16string_view units = changed.units();
    if (crlf) return out.appendUnits(units.substr(from, length));
    for (uint32_t k = 0; k < count; ++k) {
        out.appendUnits(units.substr(from + k * STRIDE, RECORD));
        out.appendUnits(lineBreak);
    }
}

}  // namespace

AchText rebuildEarlier(const AchText& changed, const TextDelta& delta) {
    // A delta made of copied runs alone does not read the changed text, so the size is compared
    // only when some run is kept.
    const bool readsChanged = std::any_of(delta.runs_.begin(), delta.runs_.end(), [](const TextDelta::Run& r) { return r.kept; });
    if (readsChanged && changed.size() != delta.changedSize_) {
        throw std::out_of_range("text delta: not the changed text it was made with");
    }
    AchTextBuilder out;
    out.reserve(delta.size_);
    for (const TextDelta::Run& run : delta.runs_) {
        if (run.kept) {
            appendRecords(out, changed, run.from, run.count, std::u16string_view(run.lineBreak, run.breakUnits));
        } else if (delta.ascii_) {
            out.appendUtf8(std::string_view(delta.bytePool_).substr(run.from, run.count));
        } else {
            out.appendUnits(std::u16string_view(delta.unitPool_).substr(run.from, run.count));
        }
    }
    return out.finish();
}

}  // namespace quillmere
