// Where the edits and the repair write a changed text. Both walk the earlier
// text's lines in order and hand each record they keep or make to a sink;
// around each earlier line they mark which line the records come from
// (lineBegin, lineDone), so that a sink can tell what the change left as it was.
//
//   PlainText       records joined with CR LF, as UTF-16 (the marks are ignored)
//   WrittenText     the same text held on the road its records allow (bytes
//                   while every unit is ASCII), for a change that rewrites
//                   most records (the reversal): no description is kept
//   ChangedText     the changed text described over the earlier one (a
//                   TextDelta: the records that pass as they stand named by
//                   their place, the others written), to be written in new
//                   memory or over the earlier text; and the TextDelta that
//                   makes the earlier text again from the changed one: an
//                   earlier line that became one record equal to it is named
//                   by that record's place, any other is kept as it stood
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "control_walk.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/text_delta.hpp"
#include "text_lines.hpp"

namespace quillmere::detail {

struct PlainText : CrLfText {
    void lineBegin(size_t, std::u16string_view) {}
    void lineDone() {}
    // Records of 94 ASCII bytes, as they stand.
    void verbatim(const PassingRun& run) {
        for (size_t k = 0; k < run.count; ++k) {
            for (char c : run.record(k)) out.push_back(static_cast<char16_t>(c));
            out += u"\r\n";
        }
    }
};

class WrittenText {
public:
    explicit WrittenText(size_t sizeHint) { out_.reserve(sizeHint); }
    void lineBegin(size_t, std::u16string_view) {}
    void lineDone() {}
    void record(std::u16string_view r) {
        record_.assign(r);
        record_ += u"\r\n";
        out_.appendUnits(record_);
        ++written_;
    }
    // Records of 94 ASCII bytes, as they stand: those that stand with CR LF go as one piece.
    void verbatim(const PassingRun& run) {
        written_ += run.count;
        if (run.lineBreak() == "\r\n")
            return out_.appendUtf8(std::string_view(run.first.data(), run.count * run.stride()));
        std::string piece;
        for (size_t k = 0; k < run.count; ++k) piece.append(run.record(k)).append("\r\n");
        out_.appendUtf8(piece);
    }
    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines; ++i) record(paddingLine());
    }
    // No record at all: the empty join still ends with its one CR LF.
    void end() {
        if (written_ == 0) out_.appendUnits(u"\r\n");
    }
    AchText take() { return out_.finish(); }

private:
    AchTextBuilder out_;
    std::u16string record_;
    size_t written_ = 0;
};

template <class Lines>
class ChangedText {
public:
    explicit ChangedText(const Lines& lines) : lines_(lines), undo_(lines.text()) {
        undo_.stood(0, lines.size() > 0 ? lines.start(0) : lines.text().size());
        record_.reserve(WIDTH + 2);
    }

    void lineBegin(size_t i, std::u16string_view line) {
        line_ = line;
        index_ = i;
        open_ = true;
        emitted_ = 0;
        same_ = false;
    }

    void lineDone() {
        const size_t next = lines_.lineEnd(index_);
        if (emitted_ == 1 && same_) {
            undo_.kept(lines_.start(index_), lines_.end(index_), next, (written_ - 1) * (WIDTH + 2));
        } else {
            undo_.stood(lines_.start(index_), next);
        }
        open_ = false;
    }

    void record(std::u16string_view r) {
        const bool first = open_ && emitted_++ == 0;
        if (first) same_ = line_.size() == WIDTH && r == line_;
        record_.assign(r);
        record_ += u"\r\n";
        if (first && same_) {  // the line as it stands: named by its place, not copied
            change_.record(lines_.start(index_), lines_.lineEnd(index_) - lines_.start(index_), u"\r\n");
        } else {
            change_.units(record_);
        }
        follow(record_);
        ++written_;
    }

    // Whole lines of the earlier text that pass as they stand (no line is
    // open): records of 94 ASCII bytes, each written with CR LF.
    void verbatim(const PassingRun& run) {
        const std::string_view earlier = lines_.text().bytes;
        const size_t from = static_cast<size_t>(run.first.data() - earlier.data());
        change_.records(from, run.stride(), run.count, u"\r\n");
        undo_.keptRun(from, run.stride(), run.count, written_ * (WIDTH + 2));
        if (unchanged_ && !(from == at_ && run.lineBreak() == "\r\n")) {
            for (size_t k = 0; k < run.count && unchanged_; ++k) {
                const size_t at = at_ + k * (WIDTH + 2);
                unchanged_ = earlier.substr(at, WIDTH) == run.record(k) && earlier.substr(at + WIDTH, 2) == "\r\n";
            }
        }
        at_ += run.count * (WIDTH + 2);
        written_ += run.count;
    }

    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines; ++i) record(paddingLine());
    }

    // No record at all: the empty join still ends with its one CR LF.
    void end() {
        if (written_ != 0) return;
        change_.units(std::u16string_view(u"\r\n"));
        follow(u"\r\n");
    }

    // Whether the changed text is the earlier one, unit for unit.
    bool unchanged() const { return unchanged_ && at_ == lines_.text().size(); }

    // The changed text over the earlier one, and the undo; the sink is spent.
    TextDelta takeChange() { return change_.finish(lines_.text().size()); }
    TextDelta takeUndo() { return undo_.finish(written_ == 0 ? 2 : written_ * (WIDTH + 2)); }

private:
    // Follows the written units against the earlier text.
    void follow(std::u16string_view units) {
        const TextView earlier = lines_.text();
        for (size_t i = 0; unchanged_ && i < units.size(); ++i)
            unchanged_ = at_ + i < earlier.size() && earlier[at_ + i] == units[i];
        at_ += units.size();
    }

    const Lines& lines_;
    TextDeltaBuilder change_;
    UndoBuilder undo_;
    std::u16string record_;
    std::u16string_view line_;
    size_t index_ = 0;
    bool open_ = false;
    size_t emitted_ = 0;
    bool same_ = false;
    size_t written_ = 0;
    size_t at_ = 0;          // units written
    bool unchanged_ = true;  // so far the units written are the earlier text's
};

}  // namespace quillmere::detail
