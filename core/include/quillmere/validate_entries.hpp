// Checks of every Entry Detail inside a batch and of every addenda record
// that follows an entry. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillmere/analyze.hpp"

namespace quillmere {

// From a 15-digit trace number to the line of the first entry of the file that
// carried it. Files mostly number their entries in ascending order: a trace
// above every one seen before is new and goes to the end of a sorted run,
// without a lookup; any other is looked up in that run (binary search) and in
// an open-addressing hash table that holds the rest. Millions of entries cost
// no allocation each.
class TraceMap {
public:
    // The line already held for `trace`; otherwise records `line` for it and gives nothing.
    std::optional<int32_t> findOrAdd(int64_t trace, int32_t line);
    // Room for `n` traces in the sorted run.
    void reserve(size_t n);
    size_t size() const { return run_.size() + size_; }

private:
    std::optional<int32_t> findOrAddUnordered(int64_t trace, int32_t line);
    void grow();
    std::vector<int64_t> run_;       // ascending traces
    std::vector<int32_t> runLines_;  // the line of each
    std::vector<int64_t> keys_;  // -1 marks an empty slot (trace numbers are never negative)
    std::vector<int32_t> lines_;
    size_t size_ = 0;
};

// What the entry and addenda checks read from their batch's Batch Header,
// worked out once per batch.
struct BatchContext {
    std::u16string_view sec;           // the Standard Entry Class code, trimmed
    std::u16string_view serviceClass;  // the Service Class Code, trimmed
    std::u16string_view odfi;          // the Originating DFI as written when it is 8 digits, else empty
    bool ctx = false;                  // sec is "CTX": entries are cut with ENTRY_DETAIL_CTX
    bool iat = false;                  // sec is "IAT"
    bool debitOnly = false;            // sec allows debits only
    bool singleAddenda = false;        // sec allows one addenda record per entry
};
BatchContext batchContext(const ParsedRecord& header);

// Checks an entry that was just appended to `batch.entries` (it is the last one)
// and sets its `tx`, `routing` and `amountCents`; adds its trace number to `traceSeen`.
void validateEntry(ParsedEntry& entry, const ParsedBatch& batch, const BatchContext& context, int32_t line,
                   IssueSink& add, TraceMap& traceSeen);

// Checks an addenda record that was just appended to `entry.addenda`.
void validateAddenda(const ParsedAddenda& addenda, const ParsedEntry& entry, const BatchContext& context,
                     int32_t line, IssueSink& add, const RecordLayout& layout);

}  // namespace quillmere
