// The records of a text as the edits and the repair read them: by index, as
// UTF-16, with where each lies in the text (so that what a change left as it
// was can be named for undo). Two kinds, one interface:
//
//   ViewLines   a UTF-16 text, split with splitRecords (views into the text)
//   HeldLines   a held text and its line table (an analysis's): a record of
//               the ASCII road is widened into a buffer that holds until the
//               next read, so nothing is widened as a whole
//
//   size()          the number of records
//   lines[i]        record i as UTF-16
//   start(i), end(i) where record i lies in the text; lineEnd(i) where its line
//                   break ends (the next record's start, or the end of the text)
//   text()          the text, viewed
//   passingRun(i, limit, accept)  the records from i (before `limit`) that
//                   may pass as they stand (a PassingRun): held as bytes, each
//                   94 long, an Entry Detail or an addenda record (records the
//                   control walk never rewrites) that `accept` takes, one after
//                   another with the same line break; empty when record i is
//                   not one
//   holdsAdvBatch()  whether a record holds an ADV batch's header
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "control_walk.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text_delta.hpp"

namespace quillmere::detail {

// Records of a text held as bytes, one after another with one line break.
struct PassingRun {
    std::string_view first;  // the first record with its line break
    size_t count = 0;

    size_t stride() const { return first.size(); }
    std::string_view record(size_t k) const { return {first.data() + k * first.size(), WIDTH}; }
    std::string_view lineBreak() const { return first.substr(WIDTH); }
};

// Takes every record (passingRun's default).
struct AcceptAll {
    bool operator()(std::string_view) const { return true; }
};

class ViewLines {
public:
    explicit ViewLines(std::u16string_view text) : text_(text), split_(splitRecords(text)) {}
    size_t size() const { return split_.lines.size(); }
    std::u16string_view operator[](size_t i) const { return split_.lines[i]; }
    size_t start(size_t i) const { return static_cast<size_t>(split_.lines[i].data() - text_.data()); }
    size_t end(size_t i) const { return start(i) + split_.lines[i].size(); }
    size_t lineEnd(size_t i) const { return i + 1 < size() ? start(i + 1) : text_.size(); }
    TextView text() const { return TextView::of(text_); }
    LineEnding lineEnding() const { return split_.lineEnding; }
    template <class Accept = AcceptAll>
    PassingRun passingRun(size_t, size_t, const Accept& = {}) const {
        return {};
    }
    bool holdsAdvBatch() const {
        for (size_t i = 0; i < size(); ++i)
            if (holdsAdvHeader(split_.lines[i])) return true;
        return false;
    }

private:
    std::u16string_view text_;
    SplitResult split_;
};

class HeldLines {
public:
    HeldLines(const AchText& text, const LineTable& lines) : text_(text), lines_(lines) {}
    size_t size() const { return lines_.size(); }
    std::u16string_view operator[](size_t i) const {
        if (!text_.isAscii()) return text_.units().substr(lines_.start(i), lines_.length(i));
        buffer_.resize(lines_.length(i));
        text_.copy(lines_.start(i), buffer_.size(), buffer_.data());
        return buffer_;
    }
    size_t start(size_t i) const { return lines_.start(i); }
    size_t end(size_t i) const { return lines_.end(i); }
    size_t lineEnd(size_t i) const { return i + 1 < size() ? lines_.start(i + 1) : text_.size(); }
    TextView text() const { return TextView::of(text_); }
    template <class Accept = AcceptAll>
    PassingRun passingRun(size_t i, size_t limit, const Accept& accept = {}) const {
        PassingRun run{passing(i), 0};
        if (run.first.empty() || !accept(run.first.substr(0, WIDTH))) return {};
        for (run.count = 1; i + run.count < limit; ++run.count) {
            const std::string_view next = passing(i + run.count);
            if (next.data() != run.first.data() + run.count * run.stride() || next.size() != run.stride() ||
                !sameBreak(next, run.first) || !accept(next.substr(0, WIDTH)))
                break;
        }
        return run;
    }
    // Read in place: nothing is widened.
    bool holdsAdvBatch() const {
        const std::string_view bytes = text_.bytes();
        for (size_t i = 0; i < size(); ++i) {
            // On the ASCII road a record that is no Batch Header is passed over at its first byte.
            if (text_.isAscii() && (lines_.start(i) >= bytes.size() || bytes[lines_.start(i)] != '5') &&
                lines_.start(i + 1) - lines_.start(i) <= WIDTH + 2)
                continue;
            if (holdsAdvHeader(text_, lines_.start(i), lines_.length(i))) return true;
        }
        return false;
    }

private:
    // Whether two records of one length, each with its line break, end with
    // the same break. A break is none, one or two bytes (LF, CR or CR LF):
    // those are compared in place, as a library call for each record would
    // cost more than the compare.
    static bool sameBreak(std::string_view a, std::string_view b) {
        switch (a.size() - WIDTH) {
            case 0: return true;
            case 1: return a[WIDTH] == b[WIDTH];
            case 2: return a[WIDTH] == b[WIDTH] && a[WIDTH + 1] == b[WIDTH + 1];
            default: return a.substr(WIDTH) == b.substr(WIDTH);
        }
    }
    // Record i with its line break, as bytes, when it may pass as it stands; else empty.
    std::string_view passing(size_t i) const {
        if (!text_.isAscii() || lines_.length(i) != WIDTH) return {};
        const std::string_view line = text_.bytes().substr(lines_.start(i), lineEnd(i) - lines_.start(i));
        return line[0] == '6' || line[0] == '7' ? line : std::string_view();
    }

    const AchText& text_;
    const LineTable& lines_;
    mutable std::u16string buffer_;
};

// Walks the records of `lines` (ViewLines or HeldLines) fitted to 94 units, in
// order: `each(record)` may change the record and returns whether to go on;
// `cut(warning)` takes the warning of each line cut to fit. With
// `dropTrailingNines`, a line of nines (and blanks) that follows a File
// Control is left out, as the edits leave it (it is padding, rebuilt by the
// repair), whatever its length.
template <class Lines, class Cut, class Each>
void eachFittedRecord(const Lines& lines, bool dropTrailingNines, Cut&& cut, Each&& each) {
    std::u16string record;
    bool fileControlSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (dropTrailingNines && fileControlSeen && isNinesAndBlanks(line)) continue;
        const Fitted fit = fitLine(line);
        if (fit.kind == FitKind::Cut) cut(cutWarning(static_cast<int64_t>(i + 1), fit));
        for (size_t k = 0; k < fit.records; ++k) {
            fittedRecord(line, fit, k, record);
            fileControlSeen = fileControlSeen || isFileControlRecord(record);
            if (!each(record)) return;
        }
    }
}

}  // namespace quillmere::detail
