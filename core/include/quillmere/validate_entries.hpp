// Checks of every Entry Detail inside a batch and of every addenda record
// that follows an entry. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere/analyze.hpp"

namespace quillmere {

// From a 15-digit trace number to the line of the first entry of the file that
// carried it: an open-addressing hash table, so that millions of entries cost no
// allocation each.
class TraceMap {
public:
    // The line already held for `trace`; otherwise records `line` for it and gives nothing.
    std::optional<int32_t> findOrAdd(int64_t trace, int32_t line);
    size_t size() const { return size_; }

private:
    void grow();
    std::vector<int64_t> keys_;  // -1 marks an empty slot (trace numbers are never negative)
    std::vector<int32_t> lines_;
    size_t size_ = 0;
};

// Checks an entry that was just appended to `batch.entries` (it is the last one)
// and sets its `tx`, `routing` and `amountCents`; adds its trace number to `traceSeen`.
void validateEntry(ParsedEntry& entry, const ParsedBatch& batch, int32_t line, IssueSink& add,
                   const RecordLayout& layout, TraceMap& traceSeen);

// Checks an addenda record that was just appended to `entry.addenda`.
void validateAddenda(const ParsedAddenda& addenda, const ParsedEntry& entry, const ParsedBatch& batch,
                     int32_t line, IssueSink& add, const RecordLayout& layout);

}  // namespace quillmere
