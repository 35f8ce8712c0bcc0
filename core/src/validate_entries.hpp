// Checks of every Entry Detail inside a batch and of every addenda record
// that follows an entry. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "issue_sink.hpp"
#include "quillmere/analyze.hpp"
#include "trace_map.hpp"

namespace quillmere {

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
