// Checks of every Entry Detail inside a batch and of every addenda record
// that follows an entry. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "quillmere/analyze.hpp"

namespace quillmere {

// From a 15-digit trace number to the line of the first entry of the file that carried it.
using TraceMap = std::unordered_map<int64_t, int32_t>;

// Checks an entry that was just appended to `batch.entries` (it is the last one)
// and sets its `tx`, `routing` and `amountCents`; adds its trace number to `traceSeen`.
void validateEntry(ParsedEntry& entry, const ParsedBatch& batch, int32_t line, IssueSink& add,
                   const RecordLayout& layout, TraceMap& traceSeen);

// Checks an addenda record that was just appended to `entry.addenda`.
void validateAddenda(const ParsedAddenda& addenda, const ParsedEntry& entry, const ParsedBatch& batch,
                     int32_t line, IssueSink& add, const RecordLayout& layout);

}  // namespace quillmere
