// What rebuilds a text from the text a change made of it (the undo of an
// edit, the repair or the reversal), at the cost of what changed rather than
// of a copy.
//
// Every changed text is written one way: each record 94 units followed by CR
// LF, so record j starts at unit 96 j. The earlier text is described in its
// own order as runs: records the change left as they were (named by their
// place in the changed text, each followed by the line break the earlier text
// had there), and units kept as they stood (everything else: changed and
// removed lines, a byte-order mark, trailing empty lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"

namespace quillmere {

// A text on either road, viewed: its bytes when they are all ASCII, else its UTF-16 units.
struct TextView {
    std::string_view bytes;
    std::u16string_view units;
    bool ascii = false;

    static TextView of(const AchText& text) { return {text.bytes(), text.units(), text.isAscii()}; }
    static TextView of(std::u16string_view units) { return {{}, units, false}; }
    size_t size() const { return ascii ? bytes.size() : units.size(); }
    char16_t operator[](size_t i) const { return ascii ? static_cast<char16_t>(bytes[i]) : units[i]; }
};

class TextDelta {
public:
    // The memory the delta holds, in bytes.
    size_t cost() const;
    // The length of the earlier text, in code units.
    size_t earlierSize() const { return size_; }
    // The length of the changed text it was made with.
    size_t changedSize() const { return changedSize_; }

private:
    friend class TextDeltaBuilder;
    friend AchText rebuildEarlier(const AchText& changed, const TextDelta& delta);

    struct Run {
        uint32_t count = 0;        // records of the changed text, or units of the pool
        uint32_t from = 0;         // the first of them
        bool kept = false;         // records of the changed text (else units of the pool)
        uint8_t breakUnits = 0;    // kept: the units of the line break after each record (0 to 2)
        char16_t lineBreak[2] = {};
    };

    std::vector<Run> runs_;
    std::string bytePool_;         // units kept as they stood, when the earlier text was ASCII
    std::u16string unitPool_;      // the same otherwise
    bool ascii_ = true;
    size_t size_ = 0;
    size_t changedSize_ = 0;
};

// Builds a TextDelta from the earlier text, in its order: every unit of it is
// given once, by `kept` or `stood`, from the first to the last.
class TextDeltaBuilder {
public:
    explicit TextDeltaBuilder(TextView earlier);

    // Units [from, to) of the earlier text are record `record` of the changed
    // text (94 units), and [to, next) is the line break after them.
    void kept(size_t from, size_t to, size_t next, uint32_t record);
    // Units [from, to) of the earlier text are not in the changed text as they stood.
    void stood(size_t from, size_t to);
    // `changedSize`: the length of the changed text.
    TextDelta finish(size_t changedSize);

private:
    void pool(size_t from, size_t to);

    TextView earlier_;
    TextDelta delta_;
    size_t at_ = 0;  // the units given so far
};

// The earlier text, rebuilt from `changed` (the text the change made, as it
// stands) and the delta the change made. Throws std::out_of_range for a
// changed text of another length than the one the delta was made with (a
// delta that names no record of it, such as a copy of the whole earlier text,
// reads none of it).
AchText rebuildEarlier(const AchText& changed, const TextDelta& delta);

}  // namespace quillmere
