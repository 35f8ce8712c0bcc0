// The possible-duplicate check of analyzeAch: entries that share routing,
// account, amount and transaction code.
#pragma once

#include <cstdint>
#include <vector>

#include "issue_sink.hpp"
#include "quillmere/analyze.hpp"

namespace quillmere {

// Raises one POSSIBLE_DUPLICATE warning per group of two or more entries with
// a valid, non-zero amount and the same key, on the group's second line.
void checkDuplicates(const AnalysisResult& r, IssueSink& add);

// The hash that orders the grouping: a mix of the entry's key, read from `r`'s text.
uint32_t duplicateKeyHash(const AnalysisResult& r, const ParsedEntry& e);

// For each of `entries` (rows of `r`, each with an amount), the index of the
// first entry with the same key (routing, account, amount, transaction code).
// The keys are read in place from `r`'s text. `hashOf` only orders the work:
// the answer is exact whatever it gives, and no input makes it cost more than a sort.
std::vector<uint32_t> groupByKey(const AnalysisResult& r, const std::vector<const ParsedEntry*>& entries,
                                 uint32_t (*hashOf)(const AnalysisResult&, const ParsedEntry&));

}  // namespace quillmere
