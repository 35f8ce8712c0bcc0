// Splitting a file's text into records: where each record starts and ends, the
// line ending in use, and the findings about the breaks themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/issue.hpp"

namespace quillmere {

enum class LineEnding { CRLF, LF, CR, None };
std::u16string_view lineEndingName(LineEnding e);  // "CRLF", "LF", "CR", "none"

struct SplitResult {
    std::vector<std::u16string_view> lines;  // views into the text given to splitRecords
    LineEnding lineEnding = LineEnding::None;
    std::vector<Issue> issues;
};

// The records of `text`. The views point into `text`, which must outlive the result.
SplitResult splitRecords(std::u16string_view text);
// The same, also listing in `unprintable` (ascending) the records that hold a
// unit outside printable ASCII (U+0020 to U+007E), found in the same pass.
SplitResult splitRecords(std::u16string_view text, std::vector<uint32_t>& unprintable);

// Where each record of a held text lies, in 4 bytes per record: record i spans
// units [start(i), end(i)) of the text. Records hold no CR or LF, so a record's
// end is found from the next one's start (its line break is one CR, one LF or
// CR LF), or is the next start itself when the text had no line breaks.
class LineTable {
public:
    size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    uint32_t start(size_t i) const { return starts_[i]; }
    uint32_t end(size_t i) const {
        const uint32_t next = starts_[i + 1];
        if (i + 2 == starts_.size() || !breaks_) return next;
        return next - (breakUnits_ != 0 ? breakUnits_ : breakBefore(next, starts_[i]));
    }
    uint32_t length(size_t i) const { return end(i) - start(i); }
    // The first record at or after `from` whose length is not `length`, or size().
    size_t nextOtherLength(size_t from, uint32_t length) const;

    // ---- for the split ----
    void reserve(size_t records) { starts_.reserve(records + 1); }
    // The records the table has room for without growing.
    size_t room() const { return starts_.capacity() == 0 ? 0 : starts_.capacity() - 1; }
    void push(uint32_t start) { starts_.push_back(start); }
    // Closes the table: `lastEnd` is where the last record ends; `breakUnits`
    // the units of every line break when all have one length (1 or 2), else 0.
    void close(uint32_t lastEnd, uint32_t breakUnits, bool breaks, const AchText* text);

private:
    // The units of the line break that ends just before `next` (1 or 2), for a record starting at `start`.
    uint32_t breakBefore(uint32_t next, uint32_t start) const {
        const AchText& text = *text_;
        return text[next - 1] == u'\n' && next >= start + 2 && text[next - 2] == u'\r' ? 2 : 1;
    }
    std::vector<uint32_t> starts_;   // each record's start, then where the last one ends
    const AchText* text_ = nullptr;  // read for the line breaks between records
    uint32_t breakUnits_ = 0;        // every line break's units when all have one length, else 0 (read the text)
    bool breaks_ = true;             // false: cut every 94 units (no line breaks in the text)
};

struct SplitLines {
    LineTable lines;
    LineEnding lineEnding = LineEnding::None;
    bool bom = false;                   // the text began with U+FEFF (skipped)
    bool noLineBreaks = false;          // longer than one record and no line break: cut every 94 units
    std::vector<uint32_t> unprintable;  // records (0-based, ascending) holding a unit outside U+0020-U+007E
};
// The records of a held text, by the same rules as splitRecords, in one pass
// over its bytes or its units. The table reads `text`, which must outlive it.
SplitLines splitLines(const AchText& text);
}  // namespace quillmere
