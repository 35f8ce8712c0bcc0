// Where the edits and the repair write a changed text. Both walk the earlier
// text's lines in order and hand each record they keep or make to a sink;
// around each earlier line they mark which line the records come from
// (lineBegin, lineDone), so that a sink can tell what the change left as it was.
//
//   PlainText       records joined with CR LF, as UTF-16 (the marks are ignored)
//   ChangedText     the same text on the road its records allow (bytes while
//                   every unit is ASCII), and the TextDelta that rebuilds the
//                   earlier text from it: an earlier line that became one
//                   record equal to it is named by that record's place, any
//                   other earlier line is kept as it stood
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "control_walk.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/text_delta.hpp"

namespace quillmere::detail {

struct PlainText : CrLfText {
    void lineBegin(size_t, std::u16string_view) {}
    void lineDone() {}
    // A record of 94 ASCII bytes, given with the line break it had.
    void verbatim(std::string_view line) {
        for (char c : line.substr(0, WIDTH)) out.push_back(static_cast<char16_t>(c));
        out += u"\r\n";
    }
};

template <class Lines>
class ChangedText {
public:
    // `sizeHint`: about the units the changed text will have.
    ChangedText(const Lines& lines, size_t sizeHint) : lines_(lines), undo_(lines.text()) {
        out_.reserve(sizeHint);
        piece_.reserve(PIECE + WIDTH + 2);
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
            undo_.kept(lines_.start(index_), lines_.end(index_), next, static_cast<uint32_t>(written_ - 1));
        } else {
            undo_.stood(lines_.start(index_), next);
        }
        open_ = false;
    }

    void record(std::u16string_view r) {
        if (open_ && emitted_++ == 0) same_ = line_.size() == WIDTH && r == line_;
        flush();
        record_.assign(r);
        record_ += u"\r\n";
        out_.appendUnits(record_);
        ++written_;
    }

    // The open line as it stands: a record of 94 ASCII bytes, with the line
    // break it had. Records that stand one after another with CR LF go to the
    // builder as one piece of the earlier text.
    void verbatim(std::string_view line) {
        if (open_ && emitted_++ == 0) same_ = true;
        ++written_;
        if (line.size() == WIDTH + 2 && line.substr(WIDTH) == "\r\n") {
            if (run_.data() + run_.size() != line.data()) {
                flush();
                run_ = line.substr(0, 0);
            }
            run_ = std::string_view(run_.data(), run_.size() + line.size());
            return;
        }
        flushRun();
        piece_.append(line.substr(0, WIDTH));
        piece_.append("\r\n");
        if (piece_.size() >= PIECE) flush();
    }

    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines; ++i) record(paddingLine());
    }

    // No record at all: the empty join still ends with its one CR LF.
    void end() {
        if (written_ == 0) out_.appendUnits(u"\r\n");
        flush();
    }

    AchText takeText() {
        flush();
        return out_.finish();
    }
    TextDelta takeUndo() { return undo_.finish(written_ == 0 ? 2 : written_ * (WIDTH + 2)); }

private:
    static constexpr size_t PIECE = 1 << 16;  // bytes gathered before they go to the builder

    void flushRun() {
        if (run_.empty()) return;
        out_.appendUtf8(run_);
        run_ = {};
    }
    void flush() {
        flushRun();
        if (piece_.empty()) return;
        out_.appendUtf8(piece_);
        piece_.clear();
    }

    const Lines& lines_;
    AchTextBuilder out_;
    std::string piece_;
    std::string_view run_;  // records of the earlier text, with their CR LF, not yet given to the builder
    TextDeltaBuilder undo_;
    std::u16string record_;
    std::u16string_view line_;
    size_t index_ = 0;
    bool open_ = false;
    size_t emitted_ = 0;
    bool same_ = false;
    size_t written_ = 0;
};

}  // namespace quillmere::detail
