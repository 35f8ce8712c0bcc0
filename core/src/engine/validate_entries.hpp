// Checks of every Entry Detail inside a batch and of every addenda record
// that follows an entry. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "issue_sink.hpp"
#include "quillmere/analysis_result.hpp"
#include "trace_map.hpp"

namespace quillmere {

// What the entry and addenda checks read from their batch's Batch Header,
// worked out once per batch.
struct BatchContext {
    std::u16string_view sec;           // the Standard Entry Class code, trimmed
    std::u16string_view serviceClass;  // the Service Class Code, trimmed
    std::u16string_view odfi;          // the Originating DFI as written when it is 8 digits, else empty
    uint64_t odfiBytes = 0;            // those 8 digits as bytes, the first in the low byte (when odfi is set)
    bool creditClass = false;          // serviceClass is "220" (credits only)
    bool debitClass = false;           // serviceClass is "225" (debits only)
    bool ctx = false;                  // sec is "CTX": entries are cut with ENTRY_DETAIL_CTX
    bool iat = false;                  // sec reads "IAT", in any case
    bool debitOnly = false;            // sec allows debits only
    bool singleAddenda = false;        // sec allows one addenda record per entry
    uint32_t nameBits = 0;             // for acceptCleanEntry: the receiver name's bytes (see there)
};
// The views point into `header`, which must outlive the context.
BatchContext batchContext(const ParsedRecord& header);

// What the entry checks carry from one entry to the next.
struct EntryRun {
    const std::vector<ParsedEntry>* entries = nullptr;  // the analysis's entries; the one checked is a row of them
    TraceMap traceSeen;          // every valid trace number of the file, with the row it was first on
    int64_t previousTrace = -1;  // the previous entry's trace in this batch when 15 digits, else -1
    int64_t entryHash = 0;       // this batch's 8-digit RDFI numbers summed, modulo HASH_MOD

    void startBatch() {
        previousTrace = -1;
        entryHash = 0;
    }
};

// Checks the Entry Detail `record` of the open batch and fills its row
// `entry` (transaction code, amount); adds its trace number and its RDFI to `run`.
void validateEntry(const ParsedRecord& record, ParsedEntry& entry, const BatchContext& context, EntryRun& run,
                   IssueSink& add);

// The same for an Entry Detail whose first 94 units lie in the text as the
// bytes at `record`, when it raises no finding: every field of the form its
// check asks for, the code allowed in the batch, the trace new and in order.
// Then fills `entry` and `run` as validateEntry would and gives true. When any
// check might raise a finding, gives false having changed nothing, and the
// record goes to validateEntry. Most entries of a large file are of this kind.
bool acceptCleanEntry(const char* record, ParsedEntry& entry, const BatchContext& context, EntryRun& run);

// Whether the addenda whose first 94 units lie in the text as the bytes at
// `addenda`, the `n`th (1-based) after the Entry Detail held likewise at
// `entry`, raises no finding: type "05", its sequence number `n` in 4 digits,
// the entry's sequence number (the last 7 digits of its trace) as written, an
// entry whose Addenda Record Indicator is not "0", a batch that is not CTX and
// allows this many. When false, the addenda goes to validateAddenda.
bool acceptCleanAddenda(const char* addenda, const char* entry, uint32_t n, const BatchContext& context);

// Checks the addenda record `addenda` (cut with the layout its type code names),
// the `n`th (1-based) after the Entry Detail `entry`.
void validateAddenda(const ParsedAddenda& addenda, const ParsedRecord& entry, uint32_t n, const BatchContext& context,
                     IssueSink& add);

}  // namespace quillmere
