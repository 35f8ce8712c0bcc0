// The trace numbers of one file, for the duplicate-trace check of the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// From a 15-digit trace number to the line of the first entry of the file that
// carried it. Files mostly number their entries in ascending order: a trace
// above every one seen before is new and goes to the end of a sorted run,
// without a lookup; any other is looked up in that run (binary search) and in
// an open-addressing hash table that holds the rest, hashed with a multiplier
// drawn at random, so no file can choose traces that collide. Millions of
// entries cost no allocation each.
class TraceMap {
public:
    TraceMap();
    // The line already held for `trace`; otherwise records `line` for it and gives nothing.
    std::optional<int32_t> findOrAdd(int64_t trace, int32_t line);
    // Room for `n` traces in the sorted run.
    void reserve(size_t n);
    size_t size() const { return run_.size() + size_; }

private:
    std::optional<int32_t> findOrAddUnordered(int64_t trace, int32_t line);
    void grow();
    size_t slotOf(int64_t key, size_t capacity) const;  // capacity: a power of two
    uint64_t multiplier_;
    std::vector<int64_t> run_;       // ascending traces
    std::vector<int32_t> runLines_;  // the line of each
    std::vector<int64_t> keys_;  // -1 marks an empty slot (trace numbers are never negative)
    std::vector<int32_t> lines_;
    size_t size_ = 0;
};

}  // namespace quillmere
