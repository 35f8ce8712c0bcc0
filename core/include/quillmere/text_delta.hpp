// A text described over another (its source): how a change makes the new
// text from the text it changed, and how its undo makes that text again from
// the new one, each at the cost of what changed rather than of a copy.
//
// The description is a list of runs, in the order of the text it makes:
// records of the source (`count` of them, the first at unit `from`, each the
// same number of units after the one before), each written as its 94 units
// followed by a line break of the run's own; and units of the delta's own
// pool (records the change wrote, lines it removed, anything kept as it
// stood). Every changed text is written one way (each record 94 units and CR
// LF, so record j starts at unit 96 j), which is what an undo names.
//
//   written(source, delta)   the text, in new memory
//   writeOver(text, delta)   the text written over its source, in the
//                            source's own memory: when the source is held as
//                            bytes, the delta's own units are ASCII and the
//                            result fits the memory the source has (no
//                            second copy of the text exists); else false and
//                            the source as it was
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
    // The length of the text it makes, in code units.
    size_t size() const { return size_; }
    // The length of the source it reads (a delta that names no record of its source reads none).
    size_t sourceSize() const { return sourceSize_; }

    // One run of the description.
    struct Run {
        uint32_t count = 0;   // records of the source, or units of the pool
        uint32_t from = 0;    // the first record's first unit in the source, or the first unit in the pool
        uint32_t stride = 0;  // records: units from one record of the source to the next
        bool records = false;
        uint8_t breakUnits = 0;  // records: the line break written after each (0 to 2 units)
        char16_t lineBreak[2] = {};
        size_t written() const { return records ? static_cast<size_t>(count) * (RECORD + breakUnits) : count; }
    };
    static constexpr size_t RECORD = 94;

private:
    friend class TextDeltaBuilder;
    friend AchText written(const AchText& source, const TextDelta& delta);
    friend bool writeOver(AchText& text, const TextDelta& delta);

    bool readsSource() const;

    std::vector<Run> runs_;
    AchText pool_;
    size_t size_ = 0;
    size_t sourceSize_ = 0;
};

// Builds a TextDelta in the order of the text it makes.
class TextDeltaBuilder {
public:
    // The record of 94 units at unit `from` of the source, written followed
    // by `lineBreak` (at most two units); `stride` is the units from it to the
    // next record of the source (its length and line break there).
    void record(size_t from, size_t stride, std::u16string_view lineBreak) { records(from, stride, 1, lineBreak); }
    // `count` records of the source, `stride` units apart.
    void records(size_t from, size_t stride, size_t count, std::u16string_view lineBreak);
    // Units of the delta's own.
    void units(std::u16string_view units);
    void units(std::string_view asciiBytes);
    // `sourceSize`: the length of the source.
    TextDelta finish(size_t sourceSize);

private:
    void own(size_t count);

    TextDelta delta_;
    AchTextBuilder pool_;
    size_t pooled_ = 0;
};

// The undo of a change, built in the order of the earlier text: each of its
// units is given once, by `kept` or `stood`, from the first to the last.
class UndoBuilder {
public:
    explicit UndoBuilder(TextView earlier) : earlier_(earlier) {}
    // Units [from, to) of the earlier text are the record at unit `changedAt`
    // of the changed text (94 units), and [to, next) is the line break after them.
    void kept(size_t from, size_t to, size_t next, size_t changedAt);
    // `count` records of the earlier text from unit `from`, `stride` units
    // apart (94 and a line break of at most two units), are the records of
    // the changed text from unit `changedAt` on.
    void keptRun(size_t from, size_t stride, size_t count, size_t changedAt);
    // Units [from, to) of the earlier text are not in the changed text as they stood.
    void stood(size_t from, size_t to);
    // `changedSize`: the length of the changed text.
    TextDelta finish(size_t changedSize);

private:
    TextView earlier_;
    TextDeltaBuilder delta_;
    size_t at_ = 0;  // the units given so far
};

// Both throw std::out_of_range for a source of another length than the one
// the delta was made with (when it reads the source at all).
AchText written(const AchText& source, const TextDelta& delta);
bool writeOver(AchText& text, const TextDelta& delta);

}  // namespace quillmere
