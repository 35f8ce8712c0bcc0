// The trace numbers of one file, for the duplicate-trace check of the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// From a 15-digit trace number to the row (index among the analysis's
// entries) of the first entry of the file that carried it. Files mostly
// number their entries in ascending order, one apart: a trace above every one
// seen before is new and needs no lookup, and a stretch of traces one apart on
// consecutive rows is kept as one range (a valid file of millions of entries
// mostly fits in a handful). Any other trace is looked up in those ranges
// (binary search) and in an open-addressing hash table that holds the rest,
// hashed with a multiplier drawn at random, so no file can choose traces that
// collide. Millions of entries cost no allocation each.
class TraceMap {
public:
    TraceMap();
    // The row already held for `trace`; otherwise records `row` for it and gives nothing.
    std::optional<uint32_t> findOrAdd(int64_t trace, uint32_t row) {
        if (ranges_.empty()) {
            addRange(trace, row);
            return std::nullopt;
        }
        Range& last = ranges_.back();
        if (trace == last.end() && row == last.row + last.count) {  // the usual case
            ++last.count;
            return std::nullopt;
        }
        if (trace >= last.end()) {
            addRange(trace, row);
            return std::nullopt;
        }
        return findOrAddBelow(trace, row);
    }
    // At most `n` traces will be added (bounds the ranges' growth).
    void reserve(size_t n) { bound_ = n; }
    size_t size() const;

private:
    struct Range {
        int64_t first;   // the first trace
        uint32_t count;  // traces first .. first + count - 1
        uint32_t row;    // the row of `first`; trace first + k is on row + k
        int64_t end() const { return first + count; }
    };
    void addRange(int64_t trace, uint32_t row);
    std::optional<uint32_t> findOrAddBelow(int64_t trace, uint32_t row);
    std::optional<uint32_t> findOrAddUnordered(int64_t trace, uint32_t row);
    void grow();
    size_t slotOf(int64_t key, size_t capacity) const;  // capacity: a power of two
    uint64_t multiplier_;
    size_t bound_ = 0;
    std::vector<Range> ranges_;  // ascending and apart
    std::vector<int64_t> keys_;  // -1 marks an empty slot (trace numbers are never negative)
    std::vector<uint32_t> rows_;
    size_t size_ = 0;
};

}  // namespace quillmere
