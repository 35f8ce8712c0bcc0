// The possible-duplicate check of analyzeAch: entries that share routing,
// account, amount and transaction code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "issue_sink.hpp"
#include "quillmere/analysis_result.hpp"

namespace quillmere {

// Whether the entry takes part: its amount is valid and not zero.
inline bool hasDuplicateKey(const ParsedEntry& e) { return e.amount != ParsedEntry::kNoAmount && e.amount != 0; }

// The duplicate-payment keys of a file's entries, gathered by the walk while
// each entry's record is at hand: for each entry that has a key, in file
// order, the hash of its key (bit 0 cleared), and in bit 0 a mark when the
// entry's columns 2-39 repeat those of the first entry with that hash, which
// then has the same key: the grouping need not read the two again. The first
// entry of each hash is remembered in a small table (the first to take a slot
// keeps it), so a payee that recurs all through a large file is marked on
// every entry after the first. Entries without a key cost nothing.
class DuplicateKeys {
public:
    explicit DuplicateKeys(const AnalysisResult& r) : r_(r) {}
    // Room for the keys of a text of `units` with `entries` entries (a key's
    // entry holds an amount, so has 39 units or more).
    void reserve(size_t entries, size_t units) { values_.reserve(std::min(entries, units / 39)); }
    // The last entry of `r.entries`, taken by acceptCleanEntry from the held bytes at `record`.
    void addClean(const char* record, const ParsedEntry& e);
    // The last entry of `r.entries`, read through the full checks (or on the UTF-16 road).
    void addChecked(const ParsedEntry& e);
    // The values, one per entry with a key; the collector is spent.
    std::vector<uint32_t> take() { return std::move(values_); }

private:
    // Where the record of the first entry with `hash` starts, when a slot
    // holds it; otherwise the record at `start` takes the slot if it is empty.
    std::optional<uint32_t> firstWith(uint32_t hash, uint32_t start);
    static constexpr unsigned kSlotBits = 11;
    // The start a slot holds for an entry whose columns 2-39 are not its key.
    static constexpr uint32_t kNoColumns = UINT32_MAX - 1;
    const AnalysisResult& r_;
    std::vector<uint32_t> values_;
    std::vector<uint64_t> slots_;  // hash << 32 | (record start + 1); 0 while empty
};

// Raises one POSSIBLE_DUPLICATE warning per group of two or more entries with
// a valid, non-zero amount and the same key, on the group's second line.
// `keys` holds the values DuplicateKeys gave the entries that have a key.
void checkDuplicates(const AnalysisResult& r, std::vector<uint32_t>&& keys, IssueSink& add);

// The hash that orders the grouping: a mix of the entry's key, read from `r`'s text.
uint32_t duplicateKeyHash(const AnalysisResult& r, const ParsedEntry& e);
// The same for an entry held as bytes whose record `record` acceptCleanEntry
// took (routing of 9 digits, a code of 2, the account left-justified in
// printable ASCII, an amount of 10 digits): the same value, hashed from the
// record's columns 2-39 as they stand.
uint32_t cleanEntryKeyHash(const char* record);

// For each of `entries` (rows of `r`, each with an amount), the index of the
// first entry with the same key (routing, account, amount, transaction code).
// The keys are read in place from `r`'s text. `hashOf` only orders the work:
// the answer is exact whatever it gives, and no input makes it cost more than a sort.
std::vector<uint32_t> groupByKey(const AnalysisResult& r, const std::vector<const ParsedEntry*>& entries,
                                 uint32_t (*hashOf)(const AnalysisResult&, const ParsedEntry&));

}  // namespace quillmere
